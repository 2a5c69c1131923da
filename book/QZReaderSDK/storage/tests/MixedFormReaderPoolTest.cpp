// The reader pool of a storage whose fragments mix binary and text Ion: readers of each
// form are reused, and every input is read whole and in order however its handler cuts it
// (an input whose first block is too short to tell its form gets a reader of its own).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ion_reader.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/IonReaderPool.h"
#include "ionsdk/SymbolTable.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Open with the four-byte Ion version marker that sets binary input apart from text, followed by
// the two integers the tests expect.
Bytes const kBinaryOneTwo = {0xE0, 0x01, 0x00, 0xEA, 0x21, 0x01, 0x21, 0x02};
Bytes const kTextSevenEight = {'7', ' ', '8'};
Bytes const kTextNine = {'9'};
Bytes const kTextNineTen = {'9', ' ', '1', '0'};
Bytes const kEmpty = {};

// Hands the input out `chunk` bytes per call.
struct ChunkedInput {
    // The input keeps its own bytes because the handler hands out pointers into them, so it has to
    // outlive the reading of its stream.
    Bytes bytes;
    std::size_t chunk;
    std::size_t at = 0;
    int calls = 0;
};

// The place reached lives in the input, not in the stream, so each call goes on where the last one
// stopped. With a chunk of 3 the eight binary bytes come as 3, 3 and 2, and the fourth call
// reports the end. The chunk must be above zero, or the place would never move.
ion_error_code chunkedHandler(_ion_user_stream* stream) {
    auto* input = static_cast<ChunkedInput*>(stream->handler_state);
    ++input->calls;
    // An empty input lands here on its very first call, so its reader never sees a block.
    if (input->at >= input->bytes.size()) {
        stream->curr = stream->limit = nullptr;
        return 4;  // end of data
    }
    std::size_t n = std::min(input->chunk, input->bytes.size() - input->at);
    stream->curr = input->bytes.data() + input->at;
    stream->limit = stream->curr + n;
    input->at += n;
    return 0;
}

// A value that is no integer, or one that cannot be read, gives a lone -1, which no case expects.
// An error from ion_reader_next ends the loop like the end of data, leaving a shorter list for the
// comparison to catch.
std::vector<long long> integers(_ion_reader* reader) {
    std::vector<long long> out;
    ION_TYPE type = tid_none;
    while (ion_reader_next(reader, &type) == 0 && type != tid_EOF) {
        int64_t value = 0;
        if (type != tid_INT || ion_reader_read_int64(reader, &value) != 0) return {-1};
        out.push_back(value);
    }
    return out;
}

class MixedFormReaderPool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ionsdk::SymbolTable::createLocalSymbolTable(&chain_, table_), 0);
        pool_ = ionsdk::IonReaderPool::forMixedForms(2, table_->accessIonSymbolTable(),
                                                     ionsdk::IonParser::defaultReaderOptions());
    }

    // Members are destroyed in reverse order, so the pool goes before the table whose Ion symbols
    // it was given, and the table before the chain it was created on.
    ionsdk::IonAllocationChain chain_;
    std::shared_ptr<ionsdk::SymbolTable> table_;
    std::unique_ptr<ionsdk::IonReaderPool> pool_;
};

TEST_F(MixedFormReaderPool, EveryInputIsReadWholeWhateverItsFormAndChunks) {
    struct Case {
        Bytes const* bytes;
        std::vector<long long> values;
    };
    // Binary and text alternate, so a reader handed back after one form is followed by an input of
    // the other.
    Case const cases[] = {{&kBinaryOneTwo, {1, 2}},
                          {&kTextSevenEight, {7, 8}},
                          {&kBinaryOneTwo, {1, 2}},
                          {&kTextNine, {9}},
                          {&kEmpty, {}},
                          {&kTextSevenEight, {7, 8}}};
    // Chunks of 1 and 3 end the first block inside the binary marker, while 4096 brings any of
    // these inputs whole.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        // One pool serves all rounds and chunk sizes, so later checkouts can meet readers left by
        // earlier ones.
        for (int round = 0; round < 3; ++round) {
            for (Case const& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << "chunk " << chunk << " bytes " << c.bytes->size());
                ChunkedInput input{*c.bytes, chunk};
                _ion_reader* reader = nullptr;
                ASSERT_EQ(pool_->checkOutIonReader(&reader, &input, chunkedHandler), 0);
                EXPECT_EQ(integers(reader), c.values);
                // The right values alone would not show that the handler was drained; this does.
                EXPECT_EQ(input.at, input.bytes.size());
                ASSERT_EQ(pool_->checkInIonReader(reader), 0);
            }
        }
    }
    // The limit is the 2 given to forMixedForms in SetUp, and it holds after 54 checkouts.
    EXPECT_LE(pool_->pooledCount(), 2u);
}

TEST_F(MixedFormReaderPool, ReadersOfEachFormAreReused) {
    _ion_reader* binary = nullptr;
    _ion_reader* text = nullptr;
    ChunkedInput first{kBinaryOneTwo, 4096}, second{kTextSevenEight, 4096};
    ASSERT_EQ(pool_->checkOutIonReader(&binary, &first, chunkedHandler), 0);
    // The second checkout comes while the first reader is still out, so the pool ends up with one
    // reader of each form rather than one used twice.
    ASSERT_EQ(pool_->checkOutIonReader(&text, &second, chunkedHandler), 0);
    ASSERT_EQ(pool_->checkInIonReader(binary), 0);
    ASSERT_EQ(pool_->checkInIonReader(text), 0);
    EXPECT_EQ(pool_->pooledCount(), 2u);
    // Text, then binary: each takes the pooled reader of its own form.
    ChunkedInput third{kTextNineTen, 4096}, fourth{kBinaryOneTwo, 4096};
    _ion_reader* again = nullptr;
    ASSERT_EQ(pool_->checkOutIonReader(&again, &third, chunkedHandler), 0);
    // The count falling from 2 to 1 shows that the reader came out of the pool and was not made
    // anew.
    EXPECT_EQ(pool_->pooledCount(), 1u);
    EXPECT_EQ(again->kind, ION_READER_KIND_TEXT);
    EXPECT_EQ(integers(again), (std::vector<long long>{9, 10}));
    _ion_reader* againBinary = nullptr;
    ASSERT_EQ(pool_->checkOutIonReader(&againBinary, &fourth, chunkedHandler), 0);
    EXPECT_EQ(pool_->pooledCount(), 0u);
    EXPECT_EQ(againBinary->kind, ION_READER_KIND_BINARY);
    EXPECT_EQ(integers(againBinary), (std::vector<long long>{1, 2}));
    ASSERT_EQ(pool_->checkInIonReader(again), 0);
    ASSERT_EQ(pool_->checkInIonReader(againBinary), 0);
    EXPECT_TRUE(pool_->poolsEachForm());
}

}  // namespace
