// The parser over Ion text: names and symbols unknown to every table are registered in the
// reader's symbol table, known ones keep their ids, and pools learn the text format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IonBytes.h"
#include "Recorder.h"
#include "ionsdk/IonParser.h"

namespace {

using namespace iontest;
using ionsdk::IonAllocationChain;
using ionsdk::IonParser;
using ionsdk::SymbolTable;
using Events = std::vector<std::string>;

std::shared_ptr<qzio::__ISimpleIStream> textStream(std::string const& text) {
    return streamOf(Bytes(text.begin(), text.end()));
}

class TextParse : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SymbolTable::createLocalSymbolTable(&chain_, table_), 0); }
    int parse(std::string const& text, Recorder& recorder, SymbolTable const* table) {
        std::shared_ptr<IonParser> parser;
        int result = IonParser::getInstance(parser, textStream(text), &chain_, table);
        if (result != 0) return result;
        parser_ = parser;
        return parser->parseIonSequence(&recorder);
    }
    IonAllocationChain chain_;
    std::shared_ptr<SymbolTable> table_;
    std::shared_ptr<IonParser> parser_;
};

TEST_F(TextParse, UnknownNamesGetStableIds) {
    Recorder recorder;
    ASSERT_EQ(parse("{alpha: 1, beta: \"x\", alpha: gamma, name: beta}", recorder, table_.get()),
              0);
    ASSERT_EQ(recorder.events.size(), 7u);
    // alpha and beta are new: the same id each time they come back, as field or symbol.
    std::string alpha = recorder.events[1].substr(6, 2);
    EXPECT_EQ(recorder.events[1], "  int " + alpha + " 1");
    EXPECT_EQ(recorder.events[2].substr(0, 9), "  string ");
    std::string beta = recorder.events[2].substr(9, 2);
    EXPECT_NE(alpha, beta);
    EXPECT_EQ(recorder.events[3].substr(0, 12), "  symbol " + alpha + " ");
    EXPECT_EQ(recorder.events[4], "  symbol 4 " + beta);  // "name" is a system symbol
    EXPECT_GT(std::stoi(alpha), 9);
}

TEST_F(TextParse, KnownNamesKeepTheirIds) {
    ionsdk::SymbolID margin = table_->registerSymbol("margin", 0);
    Recorder recorder;
    ASSERT_EQ(parse("{margin: 2.5e0, margin: 12.50, margin: 2024-01-02T03:04:05Z}", recorder,
                    table_.get()),
              0);
    std::string m = std::to_string(margin);
    EXPECT_EQ(recorder.events,
              (Events{"struct 0", "  double " + m + " 2.5", "  double " + m + " 12.5",
                      "  timestamp " + m + " 2024-1-2 3:4:5", "  finished", "finished"}));
}

TEST_F(TextParse, TextValuesOfEveryKind) {
    Recorder recorder;
    ASSERT_EQ(
        parse("true -3 'sym' \"s\" {{YWI=}} {{\"c\"}} [1, (2)] null.int null", recorder, nullptr),
        0);
    ASSERT_EQ(recorder.events.size(), 13u);
    EXPECT_EQ(recorder.events[0], "bool 0 true");
    EXPECT_EQ(recorder.events[1], "int 0 -3");
    EXPECT_EQ(recorder.events[2].substr(0, 9), "symbol 0 ");
    EXPECT_NE(recorder.events[2], "symbol 0 0");
    EXPECT_EQ(recorder.events[3], "string 0 s");
    EXPECT_EQ(recorder.events[4], "lob 0 ab");
    EXPECT_EQ(recorder.events[5], "lob 0 c");
    EXPECT_EQ(recorder.events[6], "list 0");
    EXPECT_EQ(recorder.events[8], "  sexp 0");
    EXPECT_EQ(recorder.events[12], "finished");
}

TEST_F(TextParse, GivenTableIsNeverChanged) {
    // The reader works on its own copy of the table: new names go there, so even a locked
    // table can be given, and it stays as it was.
    ASSERT_EQ(table_->registerSymbol("known", 0), 10u);
    ASSERT_EQ(table_->lock(), 0);
    Recorder recorder;
    ASSERT_EQ(parse("{fresh: 1, known: 2}", recorder, table_.get()), 0);
    EXPECT_EQ(recorder.events,
              (Events{"struct 0", "  int 11 1", "  int 10 2", "  finished", "finished"}));
    EXPECT_EQ(table_->stringToSymbol("fresh", 0), 0u);
}

TEST_F(TextParse, PoolLearnsTextAndSharesItsTable) {
    ionsdk::SymbolID width = table_->registerSymbol("width", 0);
    ionsdk::IonReaderPool pool(2, table_->accessIonSymbolTable(), IonParser::defaultReaderOptions(),
                               false);
    // Reused readers resolve names through the pool's table after every reset.
    for (int round = 0; round < 3; ++round) {
        std::shared_ptr<IonParser> parser;
        ASSERT_EQ(IonParser::getInstance(parser, textStream("{width: 7, other: 1}"), &pool), 0);
        Recorder recorder;
        EXPECT_EQ(parser->parseIonSequence(&recorder), 0);
        ASSERT_EQ(recorder.events.size(), 5u);
        EXPECT_EQ(recorder.events[1], "  int " + std::to_string(width) + " 7");
        EXPECT_EQ(pool.pooledCount(), 0u);
    }
    EXPECT_EQ(pool.detectedFormat(), ionsdk::IonReaderPool::kFormatText);
}

}  // namespace
