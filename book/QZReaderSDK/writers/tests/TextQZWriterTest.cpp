// The writer of books converted into the text storage form: object ids in id fields become
// element ids of the map (shared between fragments and marked used), structures lose their
// annotation and gain an `id`, auxiliary data keeps its symbols, properties above the limit
// are dropped.
#include <gtest/gtest.h>

#include "writers/TextQZWriter.h"
// The writer header first: the harness relies on the Ion writer types it brings.
#include "WriterHarness.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/IonWriterPool.h"

namespace {

using namespace qzsdk;
using writertest::Output;

class TextQZWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        table_ = writertest::bookTable();
        ASSERT_NE(table_, nullptr);
        ASSERT_EQ(TextQZWriter::create(writer_, table_, nullptr, out_.stream,
                                       writertest::textOptions(), &map_, 0xFFFFFFFFu),
                  0);
    }
    SymbolID symbol(char const* text) { return table_->registerSymbol(text, -1); }
    std::string finish() {
        EXPECT_EQ(writer_->close(false), 0);
        return out_.text();
    }

    ISymbolTable* table_ = nullptr;
    VZTIDToEIDMap map_;
    Output out_;
    std::shared_ptr<TextQZWriter> writer_;
};

TEST_F(TextQZWriterTest, IdFieldsBecomeElementIdsOfTheMap) {
    ASSERT_EQ(map_.addMapping("tqw_known", 40, false), 0);
    // A structure: no annotation, `id` before `vzt_id`.
    ASSERT_EQ(writer_->addAnnotation(qzSymbol("structure")), 0);
    ASSERT_EQ(writer_->startContainer(0, tid_STRUCT), 0);
    ASSERT_EQ(writer_->writeSymbolField(qzSymbol("vzt_id"), symbol("tqw_new")), 0);
    ASSERT_EQ(writer_->finishContainer(), 0);
    // Another fragment naming the same object and a known one.
    ASSERT_EQ(writer_->addAnnotation(qzSymbol("anchor")), 0);
    ASSERT_EQ(writer_->startContainer(0, tid_STRUCT), 0);
    ASSERT_EQ(writer_->writeSymbolField(qzSymbol("target"), symbol("tqw_new")), 0);
    ASSERT_EQ(writer_->writeSymbolField(qzSymbol("source"), symbol("tqw_known")), 0);
    ASSERT_EQ(writer_->finishContainer(), 0);
    // Auxiliary data keeps its symbols.
    ASSERT_EQ(writer_->addAnnotation(qzSymbol("auxiliary_data")), 0);
    ASSERT_EQ(writer_->startContainer(0, tid_STRUCT), 0);
    ASSERT_EQ(writer_->writeSymbolField(qzSymbol("target"), symbol("tqw_aux")), 0);
    ASSERT_EQ(writer_->finishContainer(), 0);
    std::string const text = finish();

    VZTIDToEIDMap::Entry made, known;
    ASSERT_EQ(map_.find("tqw_new", made), 0);
    ASSERT_EQ(map_.find("tqw_known", known), 0);
    EXPECT_TRUE(known.referenced);
    EXPECT_EQ(known.id, 40);
    std::string const id = std::to_string(made.id);
    EXPECT_EQ(text.find("structure::"), std::string::npos) << text;
    EXPECT_NE(text.find("{id:" + id + ",vzt_id:tqw_new}"), std::string::npos) << text;
    EXPECT_NE(text.find("target:" + id), std::string::npos) << text;
    EXPECT_NE(text.find("source:40"), std::string::npos) << text;
    EXPECT_NE(text.find("target:tqw_aux"), std::string::npos) << text;
    EXPECT_EQ(map_.find("tqw_aux", made), 13);
}

// The storage's writer pool makes the same writer over the map, with no property left out.
TEST_F(TextQZWriterTest, ThePoolMakesTheWriterOverTheMap) {
    IonWriterPool pool(writertest::textOptions(), table_, nullptr, nullptr, nullptr);
    std::shared_ptr<TextQZWriter> pooled;
    Output out;
    ASSERT_EQ(pool.createTextQZWriter(out.stream, pooled, &map_), 0);
    ASSERT_NE(pooled, nullptr);
    ASSERT_EQ(pooled->addAnnotation(qzSymbol("anchor")), 0);
    ASSERT_EQ(pooled->startContainer(0, tid_STRUCT), 0);
    ASSERT_EQ(pooled->writeSymbolField(qzSymbol("target"), symbol("tqw_pooled")), 0);
    ASSERT_EQ(pooled->writePropertyValue(symbol("tqw_high_property"), PropertyValue::fromUnsignedInt(8)),
              0);
    ASSERT_EQ(pooled->finishContainer(), 0);
    ASSERT_EQ(pooled->close(false), 0);
    VZTIDToEIDMap::Entry made;
    ASSERT_EQ(map_.find("tqw_pooled", made), 0);
    EXPECT_TRUE(made.referenced);
    std::string const text = out.text();
    EXPECT_NE(text.find("target:" + std::to_string(made.id)), std::string::npos) << text;
    EXPECT_NE(text.find("tqw_high_property:8"), std::string::npos) << text;
}

TEST_F(TextQZWriterTest, PropertiesAboveTheLimitAreDropped) {
    std::shared_ptr<TextQZWriter> limited;
    Output out;
    ASSERT_EQ(TextQZWriter::create(limited, table_, nullptr, out.stream, writertest::textOptions(),
                                   &map_, 100),
              0);
    ASSERT_EQ(limited->startContainer(0, tid_STRUCT), 0);
    ASSERT_EQ(limited->writePropertyValue(100, PropertyValue::fromUnsignedInt(7)), 0);
    ASSERT_EQ(limited->writePropertyValue(101, PropertyValue::fromUnsignedInt(8)), 0);
    ASSERT_EQ(limited->finishContainer(), 0);
    ASSERT_EQ(limited->close(false), 0);
    EXPECT_NE(out.text().find(":7"), std::string::npos) << out.text();
    EXPECT_EQ(out.text().find(":8"), std::string::npos) << out.text();
}

}  // namespace
