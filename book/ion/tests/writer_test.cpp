// The writer interface: options, argument checks, field names, annotations, symbols and
// copying from a reader, whatever the writer kind.
#include <gtest/gtest.h>

#include "ion_alloc.h"
#include "writer_test_support.h"

namespace {

using namespace iontest;

// Passing null for the options must still open a usable writer: text kind, no pretty printing, no
// escaping of non-ASCII, and a temp buffer size of 1024. The fields are read straight from the
// writer, so a changed default shows up here.
TEST(Writer, NullOptionsGiveAPlainTextWriter) {
    uint8_t buffer[64];
    _ion_writer* w = nullptr;
    ASSERT_EQ(ion_writer_open_buffer(&w, buffer, sizeof(buffer), nullptr), ION_OK);
    EXPECT_EQ(w->kind, ION_WRITER_KIND_TEXT);
    EXPECT_EQ(w->options.pretty_print, 0);
    EXPECT_EQ(w->options.escape_non_ascii, 0);
    EXPECT_EQ(w->options.temp_buffer_size, 1024);
    EXPECT_EQ(ion_writer_close(w), ION_OK);
}

// Every row makes its call while the array is being initialised, in the order written, and the
// loop compares the results afterwards. The rows share one writer, so a row that changed its state
// would affect the rows below it.
TEST(Writer, ArgumentChecks) {
    Output out(text_options());
    // A copy of the pointer, because one row passes &w to an open call that must be rejected. The
    // rows after it go on using w, so they also depend on that failed open leaving it usable.
    _ion_writer* w = out.writer;
    uint8_t byte = 0;
    _ion_string empty = str("");
    struct Case {
        const char* what;
        ion_error_code got;
        ion_error_code expected;
    } cases[] = {
        {"null writer", ion_writer_write_int64(nullptr, 1), ION_ERR_NULL_WRITER},
        {"open without out", ion_writer_open_buffer(nullptr, &byte, 1, nullptr), ION_ERR_INVALID_ARG},
        {"negative buffer", ion_writer_open_buffer(&w, &byte, -1, nullptr), ION_ERR_INVALID_ARG},
        {"empty blob", ion_writer_write_blob(w, &byte, 0), ION_ERR_INVALID_ARG},
        {"negative clob", ion_writer_write_clob(w, &byte, -1), ION_ERR_INVALID_ARG},
        {"lob of struct type", ion_writer_start_lob(w, tid_STRUCT), ION_ERR_NULL_WRITER},
        {"container of blob type", ion_writer_start_container(w, tid_BLOB), ION_ERR_INVALID_ARG},
        {"typed null datagram", ion_writer_write_typed_null(w, tid_DATAGRAM), ION_ERR_INVALID_ARG},
        {"typed null negative", ion_writer_write_typed_null(w, tid_EOF), ION_ERR_INVALID_ARG},
        {"symbol id 0", ion_writer_write_symbol_sid(w, 0), ION_ERR_INVALID_ARG},
        {"empty field name", ion_writer_write_field_name(w, &empty), ION_ERR_INVALID_ARG},
        {"field id 0", ion_writer_write_field_sid(w, 0), ION_ERR_INVALID_ARG},
        {"empty annotation", ion_writer_add_annotation(w, &empty), ION_ERR_INVALID_ARG},
        {"annotation id 0", ion_writer_add_annotation_sid(w, 0), ION_ERR_INVALID_ARG},
        {"small temp size", ion_writer_set_temp_size(w, 512), ION_OK},
        {"finish with nothing open", ion_writer_finish_container(w), ION_ERR_INVALID_STATE},
        {"copy without reader", ion_writer_write_all_values(w, nullptr), ION_ERR_NULL_WRITER},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // Empty output shows that none of the rejected calls left a partial value, annotation or field
    // name behind.
    EXPECT_EQ(out.finish_text(), "");
}

// The default limit is 10 pending annotations. Adding the same text ten times counts as ten, since
// duplicates are not merged, and the eleventh add fails without changing the count.
TEST(Writer, AnnotationCapacity) {
    Output out(text_options());
    _ion_string a = str("a");
    for (int i = 0; i < 10; i++) ASSERT_EQ(ion_writer_add_annotation(out.writer, &a), ION_OK);
    EXPECT_EQ(ion_writer_add_annotation(out.writer, &a), ION_ERR_TOO_MANY_ANNOTATIONS);
    int32_t count = 0;
    ASSERT_EQ(ion_writer_get_annotation_count(out.writer, &count), ION_OK);
    EXPECT_EQ(count, 10);
    // The limit can't be changed while annotations are pending, not even to a larger one. It has
    // to be set before the first add, as the second writer does.
    EXPECT_EQ(ion_writer_set_max_annotation_count(out.writer, 20), ION_ERR_INVALID_STATE);
    ASSERT_EQ(ion_writer_clear_annotations(out.writer), ION_OK);

    Output wide(text_options());
    ASSERT_EQ(ion_writer_set_max_annotation_count(wide.writer, 20), ION_OK);
    for (int i = 0; i < 20; i++) ASSERT_EQ(ion_writer_add_annotation_sid(wide.writer, 4), ION_OK);
    EXPECT_EQ(ion_writer_add_annotation_sid(wide.writer, 4), ION_ERR_TOO_MANY_ANNOTATIONS);
    EXPECT_EQ(ion_writer_set_max_annotation_count(wide.writer, 30), ION_ERR_INVALID_STATE);
}

TEST(Writer, AnnotationListsAreAllOrNothing) {
    Output out(text_options());
    _ion_string a = str("a");
    std::vector<_ion_string*> eight(8, &a);
    ASSERT_EQ(ion_writer_write_annotations(out.writer, eight.data(), 8), ION_OK);
    // Eight are pending and three more would make 11, over the limit of 10. The whole list is
    // refused: the count stays at 8 instead of filling up to 10 with the first two.
    EXPECT_EQ(ion_writer_write_annotations(out.writer, eight.data(), 3),
              ION_ERR_TOO_MANY_ANNOTATIONS);
    int32_t count = 0;
    ASSERT_EQ(ion_writer_get_annotation_count(out.writer, &count), ION_OK);
    EXPECT_EQ(count, 8);
    // The first id is valid and the second is not, so the list must be checked before it is
    // applied. Two more would fit (8 + 2 = 10), so the error comes from the zero id, and it is
    // reported ahead of the clash with the pending text annotations.
    int32_t ids[] = {4, 0};
    EXPECT_EQ(ion_writer_write_annotation_sids(out.writer, ids, 2), ION_ERR_INVALID_ARG);
}

// One value's annotations are given either all as text or all as symbol ids. Writing the value
// uses up the pending ones, which is why the writer accepts the other kind for the next value.
TEST(Writer, AnnotationKindsNeverMix) {
    Output out(text_options());
    _ion_string a = str("a");
    ASSERT_EQ(ion_writer_add_annotation(out.writer, &a), ION_OK);
    EXPECT_EQ(ion_writer_add_annotation_sid(out.writer, 4), ION_ERR_INVALID_STATE);
    ASSERT_EQ(ion_writer_write_int64(out.writer, 1), ION_OK);
    ASSERT_EQ(ion_writer_add_annotation_sid(out.writer, 4), ION_OK);
    EXPECT_EQ(ion_writer_add_annotation(out.writer, &a), ION_ERR_INVALID_STATE);
    _ion_string got;
    // An annotation added by id can be read back as text: id 4 resolves to "name" through the
    // symbol table. Only one is pending, so index 1 is out of range.
    ASSERT_EQ(ion_writer_get_annotation_as_string(out.writer, 0, &got), ION_OK);
    EXPECT_EQ(text_of(got), "name");
    EXPECT_EQ(ion_writer_get_annotation_as_string(out.writer, 1, &got), ION_ERR_INVALID_ARG);
    ASSERT_EQ(ion_writer_write_int64(out.writer, 2), ION_OK);
    EXPECT_EQ(out.finish_text(), "a::1\nname::2");
}

TEST(Writer, CallerMayReuseAnnotationTextAtOnce) {
    Output out(text_options());
    char buffer[] = "first";
    _ion_string a = str(buffer);
    ASSERT_EQ(ion_writer_add_annotation(out.writer, &a), ION_OK);
    // Overwrites the five letters and keeps the terminator. The output must still say "first", so
    // the writer has to take its own copy of the text during the add call.
    std::memcpy(buffer, "xxxxx", 5);
    ASSERT_EQ(ion_writer_write_bool(out.writer, 1), ION_OK);
    EXPECT_EQ(out.finish_text(), "first::true");
}

TEST(Writer, FieldNames) {
    Output out(binary_options());
    _ion_string got;
    int32_t sid = 0;
    // With no field name pending, both getters report a state error.
    EXPECT_EQ(ion_writer_get_field_name_as_string(out.writer, &got), ION_ERR_INVALID_STATE);
    EXPECT_EQ(ion_writer_get_field_name_as_sid(out.writer, &sid), ION_ERR_INVALID_STATE);
    ASSERT_EQ(ion_writer_write_field_sid(out.writer, 7), ION_OK);
    ASSERT_EQ(ion_writer_get_field_name_as_string(out.writer, &got), ION_OK);
    EXPECT_EQ(text_of(got), "symbols");
    _ion_string fresh = str("fresh");
    // No value was written in between, so this name replaces the pending id 7.
    ASSERT_EQ(ion_writer_write_field_name(out.writer, &fresh), ION_OK);
    // Cleared by hand so that the check below proves the lookup by id itself set the flag. Asking
    // for the id of unknown text adds it to the symbol table, where it gets 10, the first id after
    // the system symbols 1 to 9.
    out.writer->symbol_table_changed = 0;
    ASSERT_EQ(ion_writer_get_field_name_as_sid(out.writer, &sid), ION_OK);
    EXPECT_EQ(sid, 10);
    EXPECT_EQ(out.writer->symbol_table_changed, 1);
}

// Both writer kinds must enforce the rule. A refused value leaves the struct open and usable, and
// each field name serves exactly one value, so the second write fails until another name is given.
TEST(Writer, ValueInStructNeedsAFieldName) {
    for (_ion_writer_options o : {text_options(), binary_options()}) {
        Output out(o);
        ASSERT_EQ(ion_writer_start_container(out.writer, tid_STRUCT), ION_OK);
        EXPECT_EQ(ion_writer_write_int64(out.writer, 1), ION_ERR_INVALID_STATE);
        _ion_string a = str("a");
        ASSERT_EQ(ion_writer_write_field_name(out.writer, &a), ION_OK);
        ASSERT_EQ(ion_writer_write_int64(out.writer, 1), ION_OK);
        EXPECT_EQ(ion_writer_write_int64(out.writer, 2), ION_ERR_INVALID_STATE);  // consumed
        ASSERT_EQ(ion_writer_finish_container(out.writer), ION_OK);
    }
}

// A field name set at top level is neither used nor dropped by the values written there. It stays
// pending through the 1 and through the start of the struct, then names the first value inside,
// the 2.
TEST(Writer, FieldNameOutsideAStructWaitsForOne) {
    std::string text = write_text([](_ion_writer* w) {
        _ion_string a = str("a");
        ion_writer_write_field_name(w, &a);
        ion_writer_write_int64(w, 1);
        ion_writer_start_container(w, tid_STRUCT);
        ion_writer_write_int64(w, 2);
        ion_writer_finish_container(w);
    });
    EXPECT_EQ(text, "1\n{a:2}");
}

TEST(Writer, MakeSymbolFindsOrAdds) {
    Output out(binary_options());
    _ion_string a = str("a"), name = str("name");
    int32_t sid = 0;
    ASSERT_EQ(ion_writer_make_symbol(out.writer, &name, &sid), ION_OK);
    EXPECT_EQ(sid, 4);
    ASSERT_EQ(ion_writer_make_symbol(out.writer, &a, &sid), ION_OK);
    EXPECT_EQ(sid, 10);
    // Asking again for the same text returns the existing id. The maximum of 10 below confirms
    // that "a" was added once and that looking up "name" added nothing.
    ASSERT_EQ(ion_writer_make_symbol(out.writer, &a, &sid), ION_OK);
    EXPECT_EQ(sid, 10);
    _ion_symbol_table* t = nullptr;
    ASSERT_EQ(ion_writer_get_symbol_table(out.writer, &t), ION_OK);
    int32_t max = 0;
    ASSERT_EQ(ion_symbol_table_get_max_sid(t, &max), ION_OK);
    EXPECT_EQ(max, 10);
}

// Depth counts the open containers: 2 inside the sexp within the list, and back to 0 once both are
// finished.
TEST(Writer, DepthFollowsContainers) {
    Output out(binary_options());
    int32_t depth = -1;
    ASSERT_EQ(ion_writer_start_container(out.writer, tid_LIST), ION_OK);
    ASSERT_EQ(ion_writer_start_container(out.writer, tid_SEXP), ION_OK);
    ASSERT_EQ(ion_writer_get_depth(out.writer, &depth), ION_OK);
    EXPECT_EQ(depth, 2);
    ASSERT_EQ(ion_writer_finish_container(out.writer), ION_OK);
    ASSERT_EQ(ion_writer_finish_container(out.writer), ION_OK);
    ASSERT_EQ(ion_writer_get_depth(out.writer, &depth), ION_OK);
    EXPECT_EQ(depth, 0);
}

// A reader at its end is not an error for either copy call. The binary output is completely empty,
// without even a version marker.
TEST(Writer, CopyFromAReaderAtTheEndWritesNothing) {
    Input in(write_binary([](_ion_writer* w) { ion_writer_write_int64(w, 1); }));
    ASSERT_EQ(in.next(), tid_INT);
    ASSERT_EQ(in.next(), tid_EOF);
    Output out(binary_options());
    ASSERT_EQ(ion_writer_write_one_value(out.writer, in.reader), ION_OK);
    ASSERT_EQ(ion_writer_write_all_values(out.writer, in.reader), ION_OK);
    EXPECT_TRUE(out.finish().empty());
}

TEST(Writer, CopyOneValueCopiesTheCurrentValueDeeply) {
    Input in(write_binary([](_ion_writer* w) {
        ion_writer_start_container(w, tid_LIST);
        ion_writer_write_int64(w, 1);
        ion_writer_start_container(w, tid_STRUCT);
        _ion_string k = str("k");
        ion_writer_write_field_name(w, &k);
        ion_writer_write_int64(w, 2);
        ion_writer_finish_container(w);
        ion_writer_finish_container(w);
        ion_writer_write_int64(w, 3);
    }));
    ASSERT_EQ(in.next(), tid_LIST);
    Output out(text_options());
    ASSERT_EQ(ion_writer_write_one_value(out.writer, in.reader), ION_OK);
    // The next value is the top-level 3, which the copy did not take. The list was copied with its
    // nested struct and the field name k, and the reader was left at the outer level.
    EXPECT_EQ(in.next(), tid_INT);  // the reader is past the list
    EXPECT_EQ(out.finish_text(), "[1,{k:2}]");
}

// The source writer raises its limit to 11, while the target keeps the default of 10. Copying
// doesn't raise the target's limit, so the eleventh annotation makes the copy fail.
TEST(Writer, CopyStopsAtTheAnnotationCapacity) {
    Bytes many = write_binary([](_ion_writer* w) {
        ion_writer_set_max_annotation_count(w, 11);
        for (int i = 0; i < 11; i++) ion_writer_add_annotation_sid(w, 4);
        ion_writer_write_int64(w, 1);
    });
    Input in(many);
    Output out(text_options());
    EXPECT_EQ(ion_writer_write_all_values(out.writer, in.reader), ION_ERR_TOO_MANY_ANNOTATIONS);
}

TEST(Writer, ClosingLeavesACallersStreamOpen) {
    uint8_t buffer[32];
    _ion_stream* stream = nullptr;
    ASSERT_EQ(ion_stream_open_buffer(buffer, sizeof(buffer), 0, 0, &stream), ION_OK);
    _ion_writer* w = nullptr;
    ASSERT_EQ(ion_writer_open(&w, stream, nullptr), ION_OK);
    ASSERT_EQ(ion_writer_write_int64(w, 7), ION_OK);
    ASSERT_EQ(ion_writer_close(w), ION_OK);
    ASSERT_EQ(ion_stream_write_byte(stream, '!'), ION_OK);  // still usable
    // Closing the writer flushed "7" into the stream, so the "!" lands at offset 1 and the
    // position becomes 2. The stream still belongs to the caller, who closes it.
    EXPECT_EQ(ion_stream_get_position(stream), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "7!");
    ASSERT_EQ(ion_stream_close(stream), ION_OK);
}

TEST(Writer, TempBuffer) {
    void* owner = _ion_alloc_owner(16);
    _ion_temp_buffer tb;
    ASSERT_EQ(ion_temp_buffer_init(owner, &tb, 64), ION_OK);
    void* a = nullptr;
    ASSERT_EQ(ion_temp_buffer_alloc(&tb, 5, &a), ION_OK);
    void* b = nullptr;
    ASSERT_EQ(ion_temp_buffer_alloc(&tb, 8, &b), ION_OK);
    // The request for 5 bytes takes up 8, so the next block starts on an 8-byte boundary.
    EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), 8);
    // 16 of the 64 bytes are in use, so 48 more would end exactly at 64. An exact fit is refused
    // as well.
    EXPECT_EQ(ion_temp_buffer_alloc(&tb, 48, &b), ION_ERR_NO_MEMORY);  // must stay below end
    _ion_string src = str("copy"), dst;
    ASSERT_EQ(ion_temp_buffer_make_string_copy(&tb, &dst, &src), ION_OK);
    EXPECT_EQ(text_of(dst), "copy");
    EXPECT_NE(dst.value, src.value);
    ASSERT_EQ(ion_temp_buffer_reset(&tb), ION_OK);
    // Reset moves the position back to the base, so the space is handed out again and blocks
    // obtained earlier must no longer be used.
    EXPECT_EQ(tb.position, tb.base);
    EXPECT_EQ(ion_temp_buffer_init(nullptr, &tb, 8), ION_ERR_NULL_WRITER);
    _ion_free_owner(owner);
}

}  // namespace
