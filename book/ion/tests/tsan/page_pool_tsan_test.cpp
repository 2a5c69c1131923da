// Owners on several threads share the page pool, and readers on several threads share the
// system symbol table once it is built.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ion_alloc.h"
#include "ion_reader.h"

namespace {

// Each thread opens and frees its own owners, so the pool is the only thing they share. Twenty
// blocks of at least 500 bytes come to 10,000, more than two pages of 4096, so each owner has to
// take several pages and give them back.
TEST(PagePoolThreads, OwnersOnManyThreadsShareThePool) {
    ion_release_page_pool();
    ion_initialize_page_pool(4096, 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; i++) {
                void* owner = _ion_alloc_owner(64);
                ASSERT_NE(owner, nullptr);
                for (int k = 0; k < 20; k++) {
                    auto* p = static_cast<uint8_t*>(_ion_alloc_with_owner(owner, 500 + t));
                    ASSERT_NE(p, nullptr);
                    p[0] = static_cast<uint8_t>(k);
                }
                _ion_free_owner(owner);
            }
        });
    }
    for (auto& th : threads) th.join();
    // The count is read without a lock, which is sound only because the threads are joined.
    // However many pages the owners returned, the pool may keep no more than the 4 it was set up
    // with.
    EXPECT_LE(g_ion_alloc_page_list.free_page_count, 4);
    ion_release_page_pool();
}

TEST(PagePoolThreads, ReadersOnManyThreads) {
    _ion_symbol_table* system = nullptr;
    ASSERT_EQ(ion_symbol_table_get_system_table(&system, 1), ION_OK);  // built before the threads
    // The version marker, symbol id 4 and the integer 5; only the symbol is read.
    const uint8_t input[] = {0xE0, 0x01, 0x00, 0xEA, 0x71, 0x04, 0x21, 0x05};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&input] {
            for (int i = 0; i < 500; i++) {
                _ion_reader* r = nullptr;
                ASSERT_EQ(ion_reader_open_buffer(&r, reinterpret_cast<const char*>(input),
                                                 sizeof input, nullptr),
                          ION_OK);
                ION_TYPE type;
                ASSERT_EQ(ion_reader_next(r, &type), ION_OK);
                _ion_string s;
                ASSERT_EQ(ion_reader_read_string(r, &s), ION_OK);
                // Id 4 is "name", so getting its four bytes takes each thread to the shared system
                // table.
                ASSERT_EQ(s.length, 4);
                ASSERT_EQ(ion_reader_close(r), ION_OK);
            }
        });
    }
    for (auto& th : threads) th.join();
}

}  // namespace
