// Reader reuse: check-out and check-in, capacity, format detection, symbol-table updates,
// and parsers that borrow their reader from a pool.
#include <gtest/gtest.h>

#include <vector>

#include "IonBytes.h"
#include "Recorder.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/IonReaderPool.h"

namespace {

using namespace iontest;
using ionsdk::IonAllocationChain;
using ionsdk::IonParser;
using ionsdk::IonReaderPool;
using ionsdk::IonStreamState;
using ionsdk::SymbolTable;

// Runs readers over in-memory streams in and out of an IonReaderPool and judges the pool by how
// many readers it holds and which reader comes back. Each test builds its pool over the symbol
// table of the fixture, and checkOut wraps the bytes in a stream state through which the reader
// pulls its input. A reader that is checked out no longer counts as pooled, so a test either
// checks it in again or closes it. Parsers built on a pool do the check-in themselves when they
// are destroyed.
class Pool : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can use table_ without a
    // null check.
    void SetUp() override { ASSERT_EQ(SymbolTable::createLocalSymbolTable(&chain_, table_), 0); }
    std::unique_ptr<IonReaderPool> makePool(unsigned short capacity, bool detectEachTime = false) {
        return std::make_unique<IonReaderPool>(capacity, table_->accessIonSymbolTable(),
                                               IonParser::defaultReaderOptions(), detectEachTime);
    }
    IonStreamState* stateOver(Bytes const& bytes) {
        // The reader is given a bare pointer to the state, so the fixture owns it until the test
        // ends. Holding it by unique_ptr keeps its address fixed when the vector grows.
        states_.push_back(std::make_unique<IonStreamState>());
        states_.back()->stream = streamOf(bytes);
        return states_.back().get();
    }
    _ion_reader* checkOut(IonReaderPool& pool, Bytes const& bytes) {
        _ion_reader* reader = nullptr;
        // A failed check-out is recorded but does not stop the test, so a caller that looks inside
        // the reader has to check it for null first.
        EXPECT_EQ(
            pool.checkOutIonReader(&reader, stateOver(bytes), ionsdk::ion_stream_reader_handler),
            0);
        return reader;
    }

    // Members are destroyed in reverse order: the states first, then the table, and last the chain
    // the table was created on.
    IonAllocationChain chain_;
    std::shared_ptr<SymbolTable> table_;
    std::vector<std::unique_ptr<IonStreamState>> states_;
};

TEST_F(Pool, KeepsAtMostItsCapacity) {
    auto pool = makePool(5);
    Bytes input = cat({kMarker, integer(1)});
    std::vector<_ion_reader*> readers;
    // All six are out at once, so none can be a reused one: the pool has to open six readers
    // although its capacity is 5.
    for (int i = 0; i < 6; ++i) readers.push_back(checkOut(*pool, input));
    // The check-in that finds the pool full also returns 0; only the count shows that the reader
    // was not kept.
    for (_ion_reader* r : readers) EXPECT_EQ(pool->checkInIonReader(r), 0);
    EXPECT_EQ(pool->pooledCount(), 5u);  // the sixth was closed
    EXPECT_EQ(pool->checkInIonReader(nullptr), 4);
}

TEST_F(Pool, ReusedReaderReadsTheNewInput) {
    auto pool = makePool(2);
    _ion_reader* first = checkOut(*pool, cat({kMarker, integer(1)}));
    ASSERT_EQ(pool->checkInIonReader(first), 0);
    // The second input holds a string where the first held an int, so a reader still on its old
    // input would give the wrong type below.
    _ion_reader* again = checkOut(*pool, cat({kMarker, str("two")}));
    EXPECT_EQ(again, first);
    EXPECT_EQ(pool->pooledCount(), 0u);
    ION_TYPE type = tid_none;
    ASSERT_EQ(ion_reader_next(again, &type), 0);
    EXPECT_EQ(type, tid_STRING);
    ion_reader_close(again);
}

TEST_F(Pool, LearnsTheFormatFromTheFirstInput) {
    auto pool = makePool(5);
    EXPECT_EQ(pool->detectedFormat(), IonReaderPool::kFormatUnknown);
    _ion_reader* a = checkOut(*pool, cat({kMarker, integer(1)}));
    // No value has been read yet: the check-out alone settles the format.
    EXPECT_EQ(pool->detectedFormat(), IonReaderPool::kFormatBinary);
    // Later readers are opened as binary readers without looking at the bytes.
    _ion_reader* b = checkOut(*pool, cat({kMarker, integer(2)}));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, ION_READER_KIND_BINARY);
    ion_reader_close(a);
    ion_reader_close(b);

    auto detecting = makePool(5, true);
    // With detectEachTime set, a check-out leaves the pool's format unknown, so one binary input
    // does not decide how later ones are opened.
    ion_reader_close(checkOut(*detecting, cat({kMarker, integer(1)})));
    EXPECT_EQ(detecting->detectedFormat(), IonReaderPool::kFormatUnknown);
}

TEST_F(Pool, FailedCheckOutGivesNoReader) {
    auto pool = makePool(5);
    // The junk value shows that a failed check-out sets the pointer to null instead of leaving it
    // as it was. It is never dereferenced.
    _ion_reader* reader = reinterpret_cast<_ion_reader*>(0x1);
    EXPECT_EQ(pool->checkOutIonReader(&reader, stateOver(kMarker), nullptr), 4);
    EXPECT_EQ(reader, nullptr);
    EXPECT_EQ(
        pool->checkOutIonReader(nullptr, stateOver(kMarker), ionsdk::ion_stream_reader_handler), 4);
}

TEST_F(Pool, UpdateKeepsReadersUnlessTheTableGrowsOrChangesVersion) {
    auto pool = makePool(5);
    // One idle reader is put in the pool as a probe: the count stays 1 when an update keeps the
    // readers and drops to 0 when it discards them.
    ASSERT_EQ(pool->checkInIonReader(checkOut(*pool, cat({kMarker, integer(1)}))), 0);
    EXPECT_EQ(pool->updateIonSymbolTable(nullptr), 4);

    EXPECT_EQ(pool->updateIonSymbolTable(table_->accessIonSymbolTable()), 0);
    EXPECT_EQ(pool->pooledCount(), 1u);

    std::shared_ptr<SymbolTable> sameSize;
    ASSERT_EQ(table_->clone(&chain_, sameSize), 0);
    // A clone of equal size is accepted with 0, yet the pool stays on its first table, as the
    // pointer check below shows.
    EXPECT_EQ(pool->updateIonSymbolTable(sameSize->accessIonSymbolTable()), 0);
    EXPECT_EQ(pool->pooledCount(), 1u);
    EXPECT_EQ(pool->symbolTable(), table_->accessIonSymbolTable());

    std::shared_ptr<SymbolTable> larger;
    ASSERT_EQ(table_->clone(&chain_, larger), 0);
    ASSERT_NE(larger->registerSymbol("extra", 0), 0u);
    // One more symbol is enough: the idle reader, set up with the smaller table, is dropped and
    // the pool moves to the new table.
    EXPECT_EQ(pool->updateIonSymbolTable(larger->accessIonSymbolTable()), 0);
    EXPECT_EQ(pool->pooledCount(), 0u);
    EXPECT_EQ(pool->symbolTable(), larger->accessIonSymbolTable());
}

TEST_F(Pool, ParsersReturnTheirReaderWhenDestroyed) {
    auto pool = makePool(3);
    for (int round = 0; round < 3; ++round) {
        std::shared_ptr<IonParser> parser;
        ASSERT_EQ(
            IonParser::getInstance(parser, streamOf(cat({kMarker, integer(round)})), pool.get()),
            0);
        // In round 0 the pool was empty anyway. In rounds 1 and 2 it held one reader before
        // getInstance, so 0 here means that the parser borrowed it.
        EXPECT_EQ(pool->pooledCount(), 0u);
        Recorder recorder;
        EXPECT_EQ(parser->parseIonSequence(&recorder), 0);
        EXPECT_EQ(recorder.events,
                  (std::vector<std::string>{"int 0 " + std::to_string(round), "finished"}));
        // Dropping the parser is what gives the reader back, so the count is read only after this.
        parser.reset();
        EXPECT_EQ(pool->pooledCount(), 1u);
    }
}

TEST_F(Pool, ReaderThatCannotBeResetIsClosed) {
    // Detection on every check-out is needed here, so that the reader has to look at the new bytes
    // when it is reused.
    auto pool = makePool(3, true);
    ASSERT_EQ(pool->checkInIonReader(checkOut(*pool, cat({kMarker, integer(1)}))), 0);
    // A binary reader detecting its input refuses text; it is closed, not handed out.
    _ion_reader* reader = nullptr;
    EXPECT_EQ(pool->checkOutIonReader(&reader, stateOver({'1', ' ', '2'}),
                                      ionsdk::ion_stream_reader_handler),
              4);
    EXPECT_EQ(reader, nullptr);
    EXPECT_EQ(pool->pooledCount(), 0u);
}

TEST_F(Pool, ConfigurationNamesThePool) {
    auto pool = makePool(2);
    auto config = std::make_shared<ionsdk::IonParserConfig>();
    config->readerPool = pool.get();
    {
        // The inner block ends the parser's life before the count is taken; the pool itself
        // outlives both the parser and the configuration.
        std::shared_ptr<IonParser> parser;
        ASSERT_EQ(IonParser::getInstance(parser, streamOf(cat({kMarker, integer(1)})), config), 0);
    }
    EXPECT_EQ(pool->pooledCount(), 1u);
}

}  // namespace

namespace {

// A text reader needs a table of its own: reading a symbol the table does not know adds it.
// The pool makes that copy once per reader and hands it back on every later check-out, so a
// reused reader neither copies the table again nor touches the pool's.
TEST_F(Pool, ReusedTextReadersKeepTheirOneCopyOfTheTable) {
    _ion_symbol_table* shared = table_->accessIonSymbolTable();
    auto pool = makePool(1);
    // The name abc is not in the table, so reading it makes the reader add a symbol, which must
    // not land in the shared table.
    Bytes text = {'a', 'b', 'c', ' ', '1'};
    _ion_reader* reader = checkOut(*pool, text);
    ASSERT_NE(reader, nullptr);
    _ion_symbol_table* own = nullptr;
    ASSERT_EQ(ion_reader_get_symbol_table(reader, &own), 0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(pool->checkInIonReader(reader), 0);
        _ion_reader* again = checkOut(*pool, text);
        // With a capacity of 1 and the reader just checked in, the pool has only this one to hand
        // out.
        ASSERT_EQ(again, reader) << round;
        _ion_symbol_table* table = nullptr;
        ASSERT_EQ(ion_reader_get_symbol_table(again, &table), 0);
        EXPECT_EQ(table, own) << round;
        ION_TYPE type = tid_none;
        // Reading abc in each round puts the private table to use, so the next round checks a copy
        // that has already been written to.
        ASSERT_EQ(ion_reader_next(again, &type), 0);
        EXPECT_EQ(type, tid_SYMBOL);
    }
    ion_reader_close(reader);
}

}  // namespace
