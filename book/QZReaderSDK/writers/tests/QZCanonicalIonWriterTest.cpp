// The canonical export writer: object ids for identified objects, UUIDs for long ids,
// references as integers and the closing editing data.
#include "writers/QZCanonicalIonWriter.h"

#include <gtest/gtest.h>

#include <regex>

#include "WriterHarness.h"
#include "ionsdk/IonAllocationChain.h"
#include "qzsdk/SymbolTableImpl.h"

namespace qzsdk {
namespace {

using writertest::Output;

// Drives a canonical writer over a private clone of the book's vocabulary and compares what it
// emits with expected text. A test opens a writer on out_, writes a struct and closes the writer
// before it reads the text, because the editing data follows the content. Names registered through
// symbol() go into the same table_ the writer was given, so their ids mean the same on both sides.
// LongIdsGetOneUuidEach instead asks the writer for object ids directly.
class CanonicalWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        table_ = dynamic_cast<SymbolTableImpl*>(writertest::bookTable())->clone(&chain_);
        ASSERT_TRUE(table_);
    }
    // The default limit ~0u is the largest unsigned value, so no property id lies above it and
    // nothing is left out.
    std::shared_ptr<QZCanonicalIonWriter> open(unsigned limit = ~0u) {
        std::shared_ptr<QZCanonicalIonWriter> writer;
        EXPECT_EQ(QZCanonicalIonWriter::createQZCanonicalIonWriter(
                      writer, table_.get(), nullptr, out_.stream, writertest::textOptions(), limit),
                  0);
        return writer;
    }
    SymbolID symbol(char const* text) { return table_->registerSymbol(text, -1); }
    std::string text(SymbolID id) { return table_->getSymbolString(id); }

    // Declared before table_ so that it is destroyed after the clone that was made with it.
    ionsdk::IonAllocationChain chain_;
    std::shared_ptr<SymbolTableImpl> table_;
    Output out_;
};

TEST_F(CanonicalWriter, NamedSectionTakesItsNameAsObjectId) {
    auto writer = open();
    SymbolID name = symbol("intro");
    writer->addAnnotation(qzSymbol("section"));
    writer->startContainer(0, tid_STRUCT);
    EXPECT_EQ(writer->writeSymbolField(qzSymbol("section_name"), name), 0);
    writer->finishContainer();
    ASSERT_EQ(writer->close(false), 0);
    // Only section_name was written. Its value also appears as mvzt_id in front of it, and in the
    // name map as a pair of the name with itself.
    EXPECT_EQ(out_.text(),
              "section::{mvzt_id:intro,section_name:intro} "
              "mvzt_editing_data::{name_mvzt_id_map:{intro:intro},position_id_mvzt_id_map:{}}");
}

TEST_F(CanonicalWriter, StructureIdBecomesAnIntegerReference) {
    auto writer = open();
    SymbolID id = symbol("p1");
    writer->addAnnotation(qzSymbol("structure"));
    writer->startContainer(0, tid_STRUCT);
    EXPECT_EQ(writer->writeSymbolField(qzSymbol("vzt_id"), id), 0);
    writer->finishContainer();
    ASSERT_EQ(writer->close(false), 0);
    // The symbol number depends on how many names the table already holds, so the expected text is
    // built from it. If p1 were 900, the struct would start with id:900, the position map would
    // hold '900':p1 and last_element_id would be 900.
    std::string n = std::to_string(id);
    EXPECT_EQ(out_.text(), "{id:" + n + ",mvzt_id:p1} mvzt_editing_data::{name_mvzt_id_map:{}," +
                               "position_id_mvzt_id_map:{'" + n + "':p1},last_element_id:" + n +
                               "}");
}

TEST_F(CanonicalWriter, LongIdsGetOneUuidEach) {
    auto writer = open();
    SymbolID shortId = symbol("abcdefghijklmnopqrstu");  // 21 bytes
    SymbolID longId = symbol("abcdefghijklmnopqrstuv");  // 22 bytes
    SymbolID out = 0;
    EXPECT_EQ(writer->canonicalObjectId(shortId, out), QZCanonicalIonWriter::kKeepsId);
    // A kept id is reported by the result alone; out stays at the 0 it had.
    EXPECT_EQ(out, 0u);
    ASSERT_EQ(writer->canonicalObjectId(longId, out), 0);
    // The fixed 4 and the [89ab] group are the version and variant digits of a random (version 4)
    // UUID.
    std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(text(out), uuid)) << text(out);
    SymbolID again = 0;
    // A second request for the same long id must return the first UUID, or references to one
    // object would fall apart.
    ASSERT_EQ(writer->canonicalObjectId(longId, again), 0);
    EXPECT_EQ(again, out);
    EXPECT_EQ(writer->canonicalObjectId(999999, again), 13);
    writer->close(false);
}

TEST_F(CanonicalWriter, ReferencesAreListedInOrder) {
    auto writer = open();
    writer->addAnnotation(qzSymbol("anchor"));
    writer->startContainer(0, tid_STRUCT);
    writer->writeSymbolField(qzSymbol("anchor_name"), symbol("a1"));
    // The order is deliberately 5 before 3: the struct keeps it, while the position map lists '3'
    // first and last_element_id is 5, not the later 3. Both numbers are Ion system symbols, hence
    // the names in the map.
    writer->writeSymbolField(qzSymbol("target"), 5);
    writer->writeSymbolField(qzSymbol("source"), 3);
    writer->finishContainer();
    ASSERT_EQ(writer->close(false), 0);
    EXPECT_EQ(out_.text(),
              "anchor::{mvzt_id:a1,anchor_name:a1,target:5,source:3} "
              "mvzt_editing_data::{name_mvzt_id_map:{a1:a1},position_id_mvzt_id_map:"
              "{'3':$ion_symbol_table,'5':version},last_element_id:5}");
}

TEST_F(CanonicalWriter, FontsAreAttachedObjects) {
    auto writer = open();
    SymbolID font = symbol("f1");
    writer->addAnnotation(qzSymbol("font"));
    writer->startContainer(0, tid_STRUCT);
    writer->writeSymbolField(qzSymbol("vzt_id"), font);
    writer->finishContainer();
    ASSERT_EQ(writer->close(false), 0);
    // A font is listed under attached_objects, and both id maps stay empty.
    EXPECT_EQ(out_.text(),
              "font::{mvzt_id:f1} mvzt_editing_data::{attached_objects:[f1],"
              "name_mvzt_id_map:{},position_id_mvzt_id_map:{}}");
}

TEST_F(CanonicalWriter, ListElementsWithoutIdGetAFreshOne) {
    auto writer = open();
    writer->addAnnotation(qzSymbol("storyline"));
    writer->startContainer(0, tid_STRUCT);
    writer->writeSymbolField(qzSymbol("story_name"), symbol("s1"));
    writer->startContainer(qzSymbol("style_events"), tid_LIST);
    // A list element has no field name, so 0 is passed. This struct is also given no id of its
    // own.
    writer->startContainer(0, tid_STRUCT);
    writer->writeInt64(qzSymbol("length"), 4);
    writer->finishContainer();
    writer->finishContainer();
    writer->finishContainer();
    ASSERT_EQ(writer->close(false), 0);
    // The number and the UUID are generated, so only their form is matched. The UUID is quoted
    // because its hyphens rule out a bare Ion symbol, and it comes after the element's own fields.
    std::regex form(
        "storyline::\\{id:[0-9]+,mvzt_id:s1,story_name:s1,style_events:\\[\\{length:4,"
        "mvzt_id:'[0-9a-f-]{36}'\\}\\]\\} mvzt_editing_data::.*");
    EXPECT_TRUE(std::regex_match(out_.text(), form)) << out_.text();
}

TEST_F(CanonicalWriter, PropertiesAboveTheLimitAreLeftOut) {
    auto writer = open(600);
    writer->startContainer(0, tid_STRUCT);
    EXPECT_EQ(writer->writePropertyValue(qzSymbol("width"), PropertyValue(0x400, 1)), 0);
    // Leaving a property out is not an error: the call still returns 0.
    EXPECT_EQ(writer->writePropertyValue(qzSymbol("render"), PropertyValue(0x400, 1)), 0);
    writer->finishContainer();
    ASSERT_EQ(writer->close(false), 0);
    // The nine characters include the closing brace, which proves that nothing follows width in
    // the struct.
    EXPECT_EQ(out_.text().substr(0, 9), "{width:1}");
}

}  // namespace
}  // namespace qzsdk
