// The storage fragment writer: names in the storage's numbering, object names as the
// storage's symbols or as annotated id texts, element-id references through the id map.
#include "writers/QZIonWriter.h"

#include <gtest/gtest.h>

#include <functional>

#include "WriterHarness.h"
#include "qzsdk/IonWriterPool.h"
#include "writers/IdTranslationContext.h"
#include "writers/QZCanonicalIonWriter.h"

namespace qzsdk {
namespace {

using writertest::Output;
using writertest::TestSymbolManager;

// Checks how the storage fragment writer turns book symbols and element ids into text.
// StorageWriter::write() runs a step inside one top-level struct on a new writer and returns the
// step's result with the finished text. What comes out depends on the manager's renumbering and
// its local table, on the id map and on the translation context; map and context are handed over
// when the writer is created, so a test sets them before calling write(). The last test goes
// through IonWriterPool instead.
constexpr SymbolID kId = qzSymbol("id");
constexpr SymbolID kTarget = qzSymbol("target");
constexpr SymbolID kWidth = qzSymbol("width");

// Stands in for the storage's id assignment: it records each text it is asked about and answers
// with consecutive numbers.
class Assigner : public IdTranslationContext {
  public:
    explicit Assigner(unsigned flags) : flags_(flags) {}
    unsigned getFlags() const override { return flags_; }
    int assignElementID(std::string const& text, std::pair<ElementID, bool>& out) override {
        assigned.push_back(text);
        // The text is already recorded here, so the first id is 101, the second 102.
        out = {static_cast<ElementID>(100 + assigned.size()), true};
        return 0;
    }
    std::vector<std::string> assigned;

  private:
    unsigned flags_;
};

class StorageWriter : public ::testing::Test {
  protected:
    struct Written {
        // The value returned by the step, usually that of its last write; earlier writes in a step
        // are checked inside it.
        int result;
        std::string text;
    };
    Written write(std::function<int(QZIonWriter&)> const& step,
                  std::shared_ptr<IdTranslationContext> context = nullptr) {
        Output out;
        std::shared_ptr<QZIonWriter> writer;
        EXPECT_EQ(QZIonWriter::createQZIonWriter(writer, &manager_, nullptr, out.stream,
                                                 writertest::textOptions(), idMap_, context),
                  0);
        // An ASSERT macro cannot be used in a function that returns a value, so a failed creation
        // is turned into a result that the caller's comparisons reject.
        if (!writer) return {-1, ""};
        writer->startContainer(0, tid_STRUCT);
        int result = step(*writer);
        writer->finishContainer();
        EXPECT_EQ(writer->close(false), 0);
        return {result, out.text()};
    }
    SymbolID mainSymbol(char const* text) { return manager_.main()->registerSymbol(text, -1); }

    TestSymbolManager manager_;
    // Null unless a test sets it. The fixture is built anew for each test, so a map never carries
    // over.
    std::shared_ptr<VZTIDToEIDMap> idMap_;
};

TEST_F(StorageWriter, NamesAndVocabularySymbolsAreTranslated) {
    // One entry is for a field name and one for a symbol value, to show that both are translated.
    // The field color has no entry and keeps its id.
    manager_.renumber[kWidth] = qzSymbol("height");
    manager_.renumber[qzSymbol("auto")] = qzSymbol("none");
    Written w = write([](QZIonWriter& writer) {
        writer.writePropertyValue(kWidth, PropertyValue::fromSymbol(qzSymbol("auto")));
        return writer.writeInt64(qzSymbol("color"), 3);
    });
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.text, "{height:none,color:3}");
}

TEST_F(StorageWriter, EditingIdFieldsAreLeftOut) {
    SymbolID mvzt = mainSymbol("mvzt_id");
    SymbolID interval = mainSymbol("interval_id");
    SymbolID name = mainSymbol("chapter");
    Written w = write([&](QZIonWriter& writer) {
        // Both calls report success although neither field reaches the output.
        EXPECT_EQ(writer.writeSymbolField(mvzt, name), 0);
        return writer.writeSymbolField(interval, name);
    });
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.text, "{}");
}

TEST_F(StorageWriter, BookSymbolsAsLocalSymbolsOrAnnotatedText) {
    SymbolID known = mainSymbol("shared_name");
    // The local table was cloned when the manager was built, so names registered in the main table
    // later are missing there. Only shared_name is added to both; own_name stays unknown to the
    // storage and has to be written as annotated text.
    manager_.local()->registerSymbol("shared_name", -1);
    SymbolID unknown = mainSymbol("own_name");
    Written w = write([&](QZIonWriter& writer) {
        EXPECT_EQ(writer.writePropertyValue(kWidth, PropertyValue::fromBookSymbol(known)), 0);
        return writer.writePropertyValue(qzSymbol("height"),
                                         PropertyValue::fromBookSymbol(unknown));
    });
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.text, "{width:shared_name,height:vzt_id::\"own_name\"}");
    // No name is registered under 99999, so there is neither a local symbol nor a text to write,
    // and the call fails.
    EXPECT_EQ(
        write([](QZIonWriter& writer) { return writer.writeSymbolField(kWidth, 99999); }).result,
        IonWriter::kWriteFailed);
}

TEST_F(StorageWriter, ElementIdsThroughTheIdMap) {
    idMap_ = std::make_shared<VZTIDToEIDMap>();
    idMap_->add("para17", 17);
    mainSymbol("para17");
    Written w = write([](QZIonWriter& writer) {
        // The same element id is passed once as a symbol and once as an integer; both fields must
        // resolve to the map's name for 17.
        EXPECT_EQ(writer.writeSymbolField(kId, 17), 0);
        return writer.writeInt64(kTarget, 17);
    });
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.text, "{id:vzt_id::\"para17\",target:vzt_id::\"para17\"}");

    // Now that the local table knows the name, the reference becomes a plain symbol without the
    // annotation.
    manager_.local()->registerSymbol("para17", -1);
    EXPECT_EQ(write([](QZIonWriter& writer) { return writer.writeInt64(kTarget, 17); }).text,
              "{target:para17}");

    // An id the map does not hold is already an object's name: it is written by that name.
    SymbolID named = mainSymbol("yW6");
    EXPECT_EQ(write([&](QZIonWriter& writer) { return writer.writeSymbolField(kId, named); }).text,
              "{id:vzt_id::\"yW6\"}");

    // An element id without an object name is not written.
    Written missing = write([](QZIonWriter& writer) { return writer.writeInt64(kTarget, 18); });
    // The failed write leaves no partial field behind: the struct is empty and the writer still
    // closes with 0, which write() checks.
    EXPECT_EQ(missing.result, 2);
    EXPECT_EQ(missing.text, "{}");
}

TEST_F(StorageWriter, ReferenceWithoutIdMapStaysANumber) {
    // idMap_ is null in this test, so 17 cannot be turned into a name.
    EXPECT_EQ(write([](QZIonWriter& writer) { return writer.writeInt64(kTarget, 17); }).text,
              "{target:17}");
}

TEST_F(StorageWriter, AssignedElementIds) {
    SymbolID name = mainSymbol("fresh_name");
    // With this flag the assigned number is written in place of the name; the first one handed out
    // is 101.
    auto asIntegers = std::make_shared<Assigner>(IdTranslationContext::kWriteAssignedIdsAsIntegers);
    Written w = write(
        [&](QZIonWriter& writer) {
            return writer.writePropertyValue(kTarget, PropertyValue::fromBookSymbol(name));
        },
        asIntegers);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.text, "{target:vzt_id::101}");
    // The context must be asked exactly once, with the object's name and not its symbol number.
    EXPECT_EQ(asIntegers->assigned, std::vector<std::string>{"fresh_name"});

    // Here the flag is missing and the field is width instead of target; the name is written as
    // annotated text.
    auto asText = std::make_shared<Assigner>(0);
    EXPECT_EQ(write(
                  [&](QZIonWriter& writer) {
                      return writer.writePropertyValue(kWidth, PropertyValue::fromBookSymbol(name));
                  },
                  asText)
                  .text,
              "{width:vzt_id::\"fresh_name\"}");
}

TEST_F(StorageWriter, ThePoolMakesWritersWithItsOwnSettings) {
    auto context = std::make_shared<Assigner>(IdTranslationContext::kWriteAssignedIdsAsIntegers);
    IonWriterPool pool(writertest::textOptions(), manager_.main(), nullptr, &manager_, context);
    SymbolID name = mainSymbol("pooled_name");

    Output out;
    std::shared_ptr<QZIonWriter> writer;
    // The id map is given for each writer, while options, tables and context come from the pool.
    // Null means no map.
    ASSERT_EQ(pool.createQZIonWriter(out.stream, writer, nullptr), 0);
    ASSERT_NE(writer, nullptr);
    writer->startContainer(0, tid_STRUCT);
    EXPECT_EQ(writer->writePropertyValue(kTarget, PropertyValue::fromBookSymbol(name)), 0);
    writer->finishContainer();
    ASSERT_EQ(writer->close(false), 0);
    // The pool's context assigned the element id that was written.
    EXPECT_EQ(context->assigned, (std::vector<std::string>{"pooled_name"}));
    EXPECT_EQ(out.text(), "{target:vzt_id::101}");

    auto ids = std::make_shared<VZTIDToEIDMap>();
    ids->add("para9", 9);
    mainSymbol("para9");
    Output mapped;
    // This pool has no context, so the reference can only be resolved through the map passed for
    // the writer.
    IonWriterPool plain(writertest::textOptions(), manager_.main(), nullptr, &manager_, nullptr);
    ASSERT_EQ(plain.createQZIonWriter(mapped.stream, writer, ids), 0);
    writer->startContainer(0, tid_STRUCT);
    EXPECT_EQ(writer->writeInt64(kTarget, 9), 0);
    writer->finishContainer();
    ASSERT_EQ(writer->close(false), 0);
    EXPECT_EQ(mapped.text(), "{target:vzt_id::\"para9\"}");

    Output canonical;
    std::shared_ptr<QZCanonicalIonWriter> canonicalWriter;
    ASSERT_EQ(pool.createQZCanonicalIonWriter(canonical.stream, canonicalWriter), 0);
    ASSERT_NE(canonicalWriter, nullptr);
    canonicalWriter->startContainer(0, tid_STRUCT);
    EXPECT_EQ(canonicalWriter->writeInt64(qzSymbol("color"), 3), 0);
    canonicalWriter->finishContainer();
    ASSERT_EQ(canonicalWriter->close(false), 0);
    // The canonical form closes with its editing data.
    EXPECT_EQ(canonical.text().rfind("{color:3} mvzt_editing_data::", 0), 0u) << canonical.text();
}

}  // namespace
}  // namespace qzsdk
