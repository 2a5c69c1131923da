// Several threads taking readers of both forms from one pool at once: each reads its own
// input whole, and the pool keeps no more readers than it may.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "ion_reader.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/IonReaderPool.h"
#include "ionsdk/SymbolTable.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Input {
    Bytes const* bytes;
    bool given = false;
};

ion_error_code wholeInput(_ion_user_stream* stream) {
    auto* input = static_cast<Input*>(stream->handler_state);
    if (input->given) {
        stream->curr = stream->limit = nullptr;
        return 4;  // end of data
    }
    input->given = true;
    stream->curr = const_cast<std::uint8_t*>(input->bytes->data());
    stream->limit = stream->curr + input->bytes->size();
    return 0;
}

TEST(MixedFormReaderPoolThreads, EveryThreadReadsItsOwnInput) {
    ionsdk::IonAllocationChain chain;
    std::shared_ptr<ionsdk::SymbolTable> table;
    ASSERT_EQ(ionsdk::SymbolTable::createLocalSymbolTable(&chain, table), 0);
    auto pool = ionsdk::IonReaderPool::forMixedForms(3, table->accessIonSymbolTable(),
                                                     ionsdk::IonParser::defaultReaderOptions());
    // Each input holds its thread's number twice, binary or as text; both are long enough
    // to show their form in the first block.
    std::vector<Bytes> binary, text;
    for (std::uint8_t t = 0; t < 4; ++t) {
        binary.push_back({0xE0, 0x01, 0x00, 0xEA, 0x21, t, 0x21, t});
        text.push_back(
            {static_cast<std::uint8_t>('0' + t), ' ', ' ', static_cast<std::uint8_t>('0' + t)});
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                Input input{(i + t) % 2 == 0 ? &binary[t] : &text[t]};
                _ion_reader* reader = nullptr;
                if (pool->checkOutIonReader(&reader, &input, wholeInput) != 0) {
                    ++failures;
                    continue;
                }
                ION_TYPE type = tid_none;
                int values = 0;
                while (ion_reader_next(reader, &type) == 0 && type != tid_EOF) {
                    int64_t value = -1;
                    if (ion_reader_read_int64(reader, &value) != 0 || value != t) ++failures;
                    ++values;
                }
                if (values != 2) ++failures;
                pool->checkInIonReader(reader);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(pool->pooledCount(), 3u);
}

}  // namespace
