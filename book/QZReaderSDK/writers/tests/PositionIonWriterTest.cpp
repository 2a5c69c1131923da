// The position writer's data-structure values, and the format form of a position.
#include "writers/PositionIonWriter.h"

#include <gtest/gtest.h>

#include <functional>

#include "WriterHarness.h"
#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/SerializedPosition.h"
#include "writers/IonWriter.h"

namespace qzsdk {
namespace {

using writertest::Output;

// Tests the values PositionIonWriter writes with the position symbol table, and the form
// writePosition produces through a plain IonWriter. The helper runs one step inside a struct,
// returns the text and hands the step's code back through the reference. When no writer could be
// created that reference is left untouched, so the caller starts it at -1 to make the test fail.
std::string positionIonWriterWriteInStruct(std::function<int(PositionIonWriter&)> const& step,
                                           int& result) {
    Output out;
    std::shared_ptr<PositionIonWriter> writer;
    EXPECT_EQ(
        PositionIonWriter::createPositionIonWriter(writer, getPositionSymbolTable().get(), nullptr,
                                                   out.stream, writertest::textOptions()),
        0);
    if (!writer) return "";
    writer->startContainer(0, tid_STRUCT);
    result = step(*writer);
    writer->finishContainer();
    EXPECT_EQ(writer->close(false), 0);
    return out.text();
}

qzds::PropertyValue integer(int n) {
    qzds::PropertyValue v;
    // The unit is none, so the value is written as a bare number, such as -1 in a list.
    v.createInt(n, qzds::PropertyValue::none);
    return v;
}

TEST(PositionWriter, ValuesListsAndPropertyMaps) {
    auto seven = std::make_shared<qzds::PropertyList>();
    seven->setProperty(kPositionPid, integer(7));
    // Created as unsigned, the full 32 bits must come out as 4294967295 and not as -1.
    qzds::PropertyValue unsignedAll;
    unsignedAll.createUnsignedInt(0xFFFFFFFFu);
    struct Case {
        char const* name;
        std::function<int(PositionIonWriter&)> step;
        std::string expected;
    };
    // The empty list writes no field but still returns 0. The two map cases differ in the last
    // argument: true nests the map under its field, false with field 0 writes pid straight into
    // the open struct.
    Case const cases[] = {
        {"empty list", [](PositionIonWriter& w) { return w.writeList(kPositionOffset, {}); }, "{}"},
        {"list", [](PositionIonWriter& w) { return w.writeList(kPositionOffset, {integer(-1)}); },
         "{offset:[-1]}"},
        {"map as struct",
         [&](PositionIonWriter& w) { return w.writePropertyList(kPositionOffset, seven, true); },
         "{offset:{pid:7}}"},
        {"map into the open struct",
         [&](PositionIonWriter& w) { return w.writePropertyList(0, seven, false); }, "{pid:7}"},
        {"unsigned",
         [&](PositionIonWriter& w) { return w.writePropertyValue(kPositionX, unsignedAll); },
         "{x:4294967295}"},
    };
    for (Case const& c : cases) {
        int result = -1;
        EXPECT_EQ(positionIonWriterWriteInStruct(c.step, result), c.expected) << c.name;
        EXPECT_EQ(result, 0) << c.name;
    }
}

TEST(PositionWriter, FormatFormOfAPosition) {
    Output out;
    std::shared_ptr<IonWriter> writer;
    // The book table is used here because the ids of these positions are book symbols.
    ASSERT_EQ(IonWriter::createIonWriter(writer, writertest::bookTable(), nullptr, out.stream,
                                         writertest::textOptions()),
              0);
    EXPECT_EQ(writePosition(Position(qzSymbol("width"), ElementOffset::scalar(5)), *writer), 0);
    // Only the scalar offset of the first position appears in the output; this two-coordinate one
    // leaves just the id. Both positions are separate top-level values, so a space divides them.
    EXPECT_EQ(writePosition(Position(qzSymbol("height"), ElementOffset(1.0, 2.0)), *writer), 0);
    ASSERT_EQ(writer->close(false), 0);
    EXPECT_EQ(out.text(), "{id:width,offset:5} {id:height}");
}

}  // namespace
}  // namespace qzsdk
