// Writing symbol tables as Ion values and loading them back.
#include <gtest/gtest.h>

#include "ion_alloc.h"
#include "ion_symbol_table.h"
#include "writer_test_support.h"

using namespace iontest;

namespace {

// Writes a shared symbol table through a writer and reads it back to see that nothing changes on
// the way. The fixture builds a table named "books", version 2, with two symbols, inside an owner
// that also receives the reloaded table. Freeing that owner at the end releases both, so neither
// is closed by itself. One test fixes the text form, one makes the binary round trip, and one
// covers null arguments.
struct SharedTable : ::testing::Test {
    void* owner = _ion_alloc_owner(8);
    _ion_symbol_table* table = nullptr;

    void SetUp() override {
        ASSERT_EQ(ion_symbol_table_open(&table, owner), ION_OK);
        _ion_string name = str("books");
        ASSERT_EQ(ion_symbol_table_set_name(table, &name), ION_OK);
        ASSERT_EQ(ion_symbol_table_set_version(table, 2), ION_OK);
        for (const char* s : {"title", "author"}) {
            _ion_string text = str(s);
            int32_t sid = 0;
            ASSERT_EQ(ion_symbol_table_add_symbol(table, &text, &sid), ION_OK);
        }
    }
    void TearDown() override { _ion_free_owner(owner); }
};

TEST_F(SharedTable, UnloadsAsAnnotatedStructWithItsOwnSymbols) {
    Output out(text_options());
    ASSERT_EQ(ion_symbol_table_unload(table, out.writer), ION_OK);
    // The symbols list holds only the table's own two texts, with no system symbols among them.
    EXPECT_EQ(out.finish_text(),
              "$ion_shared_symbol_table::{name:\"books\",version:2,symbols:[\"title\",\"author\"]}");
}

TEST_F(SharedTable, BinaryFormLoadsBackAsTheSameTable) {
    Output out(binary_options());
    ASSERT_EQ(ion_symbol_table_unload(table, out.writer), ION_OK);
    Bytes bytes = out.finish();

    _ion_reader_options options{};
    // This makes the reader return the shared table as an ordinary value, so that the next call
    // stops on its struct.
    options.return_shared_symbol_tables = 1;
    _ion_reader* reader = nullptr;
    ASSERT_EQ(ion_reader_open_buffer(&reader, reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<int32_t>(bytes.size()), &options),
              ION_OK);
    ION_TYPE type;
    ASSERT_EQ(ion_reader_next(reader, &type), ION_OK);
    ASSERT_EQ(type, tid_STRUCT);
    _ion_symbol_table* loaded = nullptr;
    // Loading starts with the reader positioned on the struct but not stepped into it.
    ASSERT_EQ(ion_symbol_table_load(reader, owner, &loaded), ION_OK);
    EXPECT_EQ(text_of(loaded->name), "books");
    EXPECT_EQ(loaded->version, 2);
    EXPECT_EQ(loaded->max_id, 2);
    // A shared table numbers its own symbols from 1, in the order they were written.
    int32_t expected = 1;
    for (const char* s : {"title", "author"}) {
        _ion_string text = str(s);
        int32_t reloaded = 0;
        ASSERT_EQ(ion_symbol_table_find_by_name(loaded, &text, &reloaded), ION_OK);
        EXPECT_EQ(reloaded, expected++) << s;
    }
    ion_reader_close(reader);
}

TEST_F(SharedTable, ArgumentsAreChecked) {
    Output out(text_options());
    // A missing writer has its own error code, distinct from the one for a missing table.
    EXPECT_EQ(ion_symbol_table_unload(table, nullptr), ION_ERR_NULL_WRITER);
    EXPECT_EQ(ion_symbol_table_unload(nullptr, out.writer), ION_ERR_INVALID_ARG);
}

}  // namespace
