// The binary writer: byte-exact documents for hand-assembled cases, symbol tables, and
// round trips through the binary reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ion_alloc.h"
#include "ion_catalog.h"
#include "ion_decimal.h"
#include "ion_writer_binary.h"
#include "writer_test_support.h"

namespace {

using namespace iontest;

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. The expected bytes are the whole document, marker included.
struct ByteCase {
    const char* name;
    std::function<void(_ion_writer*)> body;
    Bytes expected;
};

// Each integer takes two bytes while the count stays below 256, so the content is twice the count:
// six integers make 12 bytes and fit a one-byte header, seven make 14 and need the long form.
void write_list_of_ints(_ion_writer* w, int count) {
    ion_writer_start_container(w, tid_LIST);
    for (int i = 1; i <= count; i++) ion_writer_write_int64(w, i);
    ion_writer_finish_container(w);
}

class BinaryBytes : public ::testing::TestWithParam<ByteCase> {};

// Comparing as hex text makes a failure show the differing bytes in readable form.
TEST_P(BinaryBytes, AreExact) {
    Bytes out = write_binary(GetParam().body);
    EXPECT_EQ(hex(out), hex(GetParam().expected));
}

// The local table that defines "a" alone: a wrapper of 7 bytes with one annotation, id 3, around a
// struct whose field 7 lists the symbols. Nine system symbols come first, so "a" is id 10, seen as
// 0x8A in field and annotation positions and as 71 0A when it is a value.
const Bytes kTableA = {0xE7, 0x81, 0x83, 0xD4, 0x87, 0xB2, 0x81, 0x61};

INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryBytes,
    ::testing::Values(
        ByteCase{"EmptyStruct",
                 [](_ion_writer* w) {
                     ion_writer_start_container(w, tid_STRUCT);
                     ion_writer_finish_container(w);
                 },
                 cat({kMarker, {0xD0}})},
        ByteCase{"ListOfOne", [](_ion_writer* w) { write_list_of_ints(w, 1); },
                 cat({kMarker, {0xB2, 0x21, 0x01}})},
        ByteCase{"AnnotatedList",
                 [](_ion_writer* w) {
                     // The wrapper's 5 bytes are the length of the annotation ids (0x81), the id
                     // (0x8A) and the three bytes of the list. The annotation must be added before
                     // the value it belongs to starts.
                     _ion_string a = str("a");
                     ion_writer_add_annotation(w, &a);
                     write_list_of_ints(w, 1);
                 },
                 cat({kMarker, kTableA, {0xE5, 0x81, 0x8A, 0xB2, 0x21, 0x01}})},
        ByteCase{"StructWithField",
                 [](_ion_writer* w) {
                     _ion_string a = str("a");
                     ion_writer_start_container(w, tid_STRUCT);
                     // The name is turned into id 10 and stands directly before its value, so the
                     // struct's three bytes are 8A 21 01.
                     ion_writer_write_field_name(w, &a);
                     ion_writer_write_int64(w, 1);
                     ion_writer_finish_container(w);
                 },
                 cat({kMarker, kTableA, {0xD3, 0x8A, 0x21, 0x01}})},
        ByteCase{"AnnotatedScalar",
                 [](_ion_writer* w) {
                     // Id 4 is a system symbol, so the document needs no local table.
                     ion_writer_add_annotation_sid(w, 4);
                     ion_writer_write_int64(w, 5);
                 },
                 cat({kMarker, {0xE4, 0x81, 0x84, 0x21, 0x05}})},
        ByteCase{"LongFormCountsInParent",
                 [](_ion_writer* w) {
                     ion_writer_start_container(w, tid_LIST);
                     // The inner list has 14 bytes of content and a two-byte header, BE 8E. The
                     // outer length must count that header too, giving 16, or 0x90; counting the
                     // content alone would give 0x8E.
                     write_list_of_ints(w, 7);
                     ion_writer_finish_container(w);
                 },
                 cat({kMarker,
                      {0xBE, 0x90, 0xBE, 0x8E, 0x21, 1, 0x21, 2, 0x21, 3, 0x21, 4, 0x21, 5,
                       0x21, 6, 0x21, 7}})},
        ByteCase{"Scalars",
                 [](_ion_writer* w) {
                     ion_writer_write_null(w);
                     ion_writer_write_typed_null(w, tid_STRING);
                     ion_writer_write_bool(w, 1);
                     ion_writer_write_int64(w, 0);
                     ion_writer_write_int64(w, -256);
                     ion_writer_write_double(w, 0.0);
                     ion_writer_write_double(w, 1.0);
                     _ion_string s = str("hi");
                     ion_writer_write_string(w, &s);
                     uint8_t b[2] = {1, 2};
                     ion_writer_write_blob(w, b, 2);
                     // With length 0 no content follows, and the clob is its descriptor 0x90
                     // alone.
                     ion_writer_write_clob(w, b, 0);
                 },
                 cat({kMarker,
                      {0x0F, 0x8F, 0x11, 0x20, 0x32, 0x01, 0x00, 0x40, 0x48, 0x3F, 0xF0, 0, 0,
                       0, 0, 0, 0, 0x82, 'h', 'i', 0xA2, 1, 2, 0x90}})},
        ByteCase{"NegativeZeroFloatKeepsItsSign",
                 [](_ion_writer* w) { ion_writer_write_double(w, -0.0); },
                 cat({kMarker, {0x48, 0x80, 0, 0, 0, 0, 0, 0, 0}})},
        ByteCase{"StringOfFourteenBytes",
                 [](_ion_writer* w) {
                     // Fourteen is the first length that does not fit the descriptor. The first
                     // 0x8E is the string type with the long-form mark, the second is the length
                     // 14 with its end bit.
                     _ion_string s = str("abcdefghijklmn");
                     ion_writer_write_string(w, &s);
                 },
                 cat({kMarker, {0x8E, 0x8E, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j',
                                'k', 'l', 'm', 'n'}})},
        ByteCase{"VersionMarkerSymbolAtTopAndInList",
                 [](_ion_writer* w) {
                     // Id 2 names the version marker, so at the top level it leaves no value
                     // behind; inside a list it is an ordinary symbol, 71 02.
                     ion_writer_write_symbol_sid(w, 2);
                     ion_writer_start_container(w, tid_LIST);
                     ion_writer_write_symbol_sid(w, 2);
                     ion_writer_finish_container(w);
                 },
                 cat({kMarker, {0xB2, 0x71, 0x02}})},
        ByteCase{"LobInPiecesWithAnnotation",
                 [](_ion_writer* w) {
                     ion_writer_add_annotation_sid(w, 5);
                     // The total is not known until the lob is finished, so both the lob's header
                     // and the wrapper's depend on all the pieces: 3 + 2 bytes give 0xA5, and with
                     // the two annotation bytes the wrapper holds 8.
                     ion_writer_start_lob(w, tid_BLOB);
                     uint8_t a[3] = {1, 2, 3};
                     ion_writer_append_lob(w, a, 3);
                     ion_writer_append_lob(w, a, 2);
                     ion_writer_finish_lob(w);
                 },
                 cat({kMarker, {0xE8, 0x81, 0x85, 0xA5, 1, 2, 3, 1, 2}})},
        ByteCase{"NothingWrittenGivesNothing", [](_ion_writer*) {}, Bytes{}}),
    [](const ::testing::TestParamInfo<ByteCase>& info) { return info.param.name; });

TEST(BinaryWriter, LargeIntegerTakesTheLongFormInsideItsList) {
    _ion_int big;
    ASSERT_EQ(ion_int_init(&big, nullptr), ION_OK);
    // 2^120: a magnitude of 16 bytes, 0x01 then fifteen zeros.
    ASSERT_EQ(ion_int_from_chars(&big, "1329227995784915872903807060280344576", 37), ION_OK);
    Bytes out = write_binary([&](_ion_writer* w) {
        ion_writer_start_container(w, tid_LIST);
        ASSERT_EQ(ion_writer_write_ion_int(w, &big), ION_OK);
        ion_writer_finish_container(w);
    });
    Bytes magnitude(16, 0);
    magnitude[0] = 1;
    EXPECT_EQ(hex(out), hex(cat({kMarker, {0xBE, 0x92, 0x2E, 0x90}, magnitude})));
    char digits[64] = {};
    int32_t n = 0;
    ASSERT_EQ(ion_int_to_char(&big, digits, sizeof(digits), &n), ION_OK);
    EXPECT_STREQ(digits, "1329227995784915872903807060280344576");  // left unchanged
    // The number was set up without an owner, so the test has to free it itself.
    ion_int_free(&big);
}

// The count a flush reports is for that flush alone: 14 bytes for the first document, then 4, not
// a running total of 18.
TEST(BinaryWriter, FlushesOneDocumentEach) {
    Output out(binary_options());
    _ion_string a = str("a");
    ASSERT_EQ(ion_writer_write_symbol(out.writer, &a), ION_OK);
    int32_t n = 0;
    ASSERT_EQ(ion_writer_flush(out.writer, &n), ION_OK);
    // Four bytes of marker, eight of table and two for the symbol 71 0A.
    EXPECT_EQ(n, 4 + 8 + 2);
    ASSERT_EQ(ion_writer_flush(out.writer, &n), ION_OK);  // no new symbols: marker only
    EXPECT_EQ(n, 4);
    ASSERT_EQ(ion_writer_write_symbol(out.writer, &a), ION_OK);  // made anew in a new table
    Bytes bytes = out.finish();
    EXPECT_EQ(hex(bytes),
              hex(cat({kMarker, kTableA, {0x71, 0x0A}, kMarker, kMarker, kTableA, {0x71, 0x0A}})));
}

// Names written again keep their id within a document, and each flush starts a new table in
// which the same names get fresh ids in their new order.
TEST(BinaryWriter, FieldNamesAndAnnotationsAcrossFlushes) {
    Output out(binary_options());
    _ion_string a = str("a"), b = str("bb"), note = str("note");
    auto write_struct = [&](std::initializer_list<_ion_string*> names) {
        // An assertion that fails in this lambda leaves the lambda only, not the test.
        ASSERT_EQ(ion_writer_add_annotation(out.writer, &note), ION_OK);
        ASSERT_EQ(ion_writer_start_container(out.writer, tid_STRUCT), ION_OK);
        int64_t i = 0;
        for (_ion_string* name : names) {
            ASSERT_EQ(ion_writer_write_field_name(out.writer, name), ION_OK);
            ASSERT_EQ(ion_writer_write_int64(out.writer, i++), ION_OK);
        }
        ASSERT_EQ(ion_writer_finish_container(out.writer), ION_OK);
    };
    // "a" comes before "bb" in the first document and after it in the second. An id remembered
    // across the flush would therefore name the wrong field, which the reader below would show.
    write_struct({&a, &a, &b});
    ASSERT_EQ(ion_writer_flush(out.writer, nullptr), ION_OK);
    write_struct({&b, &a});
    // Both documents are read as one stream, so the reader has to replace its symbol table at the
    // second marker.
    Input in(out.finish());
    const std::vector<std::vector<std::string>> expected = {{"a", "a", "bb"}, {"bb", "a"}};
    for (const auto& names : expected) {
        ASSERT_EQ(in.next(), tid_STRUCT);
        _ion_string ann;
        ASSERT_EQ(ion_reader_get_an_annotation(in.reader, 0, &ann), ION_OK);
        EXPECT_EQ(text_of(ann), "note");
        ASSERT_EQ(ion_reader_step_in(in.reader), ION_OK);
        for (const std::string& name : names) {
            ASSERT_EQ(in.next(), tid_INT);
            _ion_string got;
            ASSERT_EQ(ion_reader_get_field_name(in.reader, &got), ION_OK);
            EXPECT_EQ(text_of(got), name);
        }
        // Inside a container, end of file means the end of that container; stepping out lets the
        // reader go on to the next document.
        EXPECT_EQ(in.next(), tid_EOF);
        ASSERT_EQ(ion_reader_step_out(in.reader), ION_OK);
    }
    EXPECT_EQ(in.next(), tid_EOF);
}

// A refused flush does no harm to the open container: the same list can still be finished
// afterwards. An open lob blocks a flush in the same way, and closing with one open reports the
// error and hands over no bytes.
TEST(BinaryWriter, FlushOrCloseWithOpenContainerIsAStateError) {
    Output out(binary_options());
    ASSERT_EQ(ion_writer_start_container(out.writer, tid_LIST), ION_OK);
    ASSERT_EQ(ion_writer_write_int64(out.writer, 1), ION_OK);
    EXPECT_EQ(ion_writer_flush(out.writer, nullptr), ION_ERR_INVALID_STATE);
    ASSERT_EQ(ion_writer_finish_container(out.writer), ION_OK);
    ASSERT_EQ(ion_writer_start_lob(out.writer, tid_CLOB), ION_OK);
    EXPECT_EQ(ion_writer_flush(out.writer, nullptr), ION_ERR_INVALID_STATE);
    Bytes bytes;
    EXPECT_EQ(out.close(&bytes), ION_ERR_INVALID_STATE);
    EXPECT_TRUE(bytes.empty());
}

// Each refusal has to leave the writer usable, since one writer goes through the whole sequence: a
// NaN decimal, a piece with no lob open, an empty piece, a value inside a lob, and an end with no
// container open.
TEST(BinaryWriter, RefusesWhatHasNoEncoding) {
    Output out(binary_options());
    decQuad nan;
    decContext ctx;
    decContextDefault(&ctx, DEC_INIT_DECIMAL128);
    decQuadFromString(&nan, "NaN", &ctx);
    EXPECT_EQ(ion_writer_write_decimal(out.writer, &nan), ION_ERR_INVALID_ARG);
    uint8_t b = 0;
    EXPECT_EQ(ion_writer_append_lob(out.writer, &b, 1), ION_ERR_INVALID_STATE);  // none open
    ASSERT_EQ(ion_writer_start_lob(out.writer, tid_BLOB), ION_OK);
    // An empty piece is refused although an empty lob is not: the lob is finished below without
    // any content, and that succeeds.
    EXPECT_EQ(ion_writer_append_lob(out.writer, &b, 0), ION_ERR_INVALID_ARG);
    EXPECT_EQ(ion_writer_write_int64(out.writer, 1), ION_ERR_INVALID_STATE);  // inside a lob
    EXPECT_EQ(ion_writer_finish_lob(out.writer), ION_OK);
    EXPECT_EQ(ion_writer_finish_container(out.writer), ION_ERR_INVALID_STATE);  // none open
}

// The binary kind's own copying entry points are not what the interface calls (copying goes
// through the generic copy, whatever the kind): they check their arguments and otherwise
// answer -1, and the interface's copy of a reader is unaffected by them.
TEST(BinaryWriter, KindCopyEntryPointsOnlyCheckTheirArguments) {
    Output out(binary_options());
    uint8_t input[] = {0xE0, 0x01, 0x00, 0xEA, 0x21, 0x05};
    _ion_reader* reader = nullptr;
    ASSERT_EQ(ion_reader_open_buffer(&reader, reinterpret_cast<const char*>(input), sizeof(input),
                                     nullptr),
              ION_OK);
    // The calls run while the array is being filled, in the order written. The refused ones
    // therefore come before the interface's copy, which must still find the reader at its start
    // and the writer empty.
    struct Case {
        const char* what;
        ion_error_code got;
        ion_error_code expected;
    } cases[] = {
        {"one, null writer", _ion_writer_binary_write_one_value(nullptr, reader),
         ION_ERR_NULL_WRITER},
        {"one, null reader", _ion_writer_binary_write_one_value(out.writer, nullptr),
         ION_ERR_INVALID_ARG},
        {"one", _ion_writer_binary_write_one_value(out.writer, reader), -1},
        {"all, null writer", _ion_writer_binary_write_all_values(nullptr, reader),
         ION_ERR_NULL_WRITER},
        {"all, null reader", _ion_writer_binary_write_all_values(out.writer, nullptr),
         ION_ERR_INVALID_ARG},
        {"all", _ion_writer_binary_write_all_values(out.writer, reader), -1},
        {"interface copy", ion_writer_write_all_values(out.writer, reader), ION_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(ion_reader_close(reader), ION_OK);
    // Exactly one integer 5 after the marker shows that the direct calls neither wrote anything
    // nor used up the reader's value.
    EXPECT_EQ(hex(out.finish()), "E0 01 00 EA 21 05");
}

// "$n" names id n. An id the table does not have yet would take the meaning of whatever
// symbol later receives it in the same document, so such names are refused; ids the table
// has are written as they are.
TEST(BinaryWriter, DollarNamesBeyondTheTableAreRefused) {
    Output out(binary_options());
    _ion_string known = str("$4"), beyond = str("$22"), name = str("a");
    EXPECT_EQ(ion_writer_write_symbol(out.writer, &known), ION_OK);
    EXPECT_EQ(ion_writer_write_symbol(out.writer, &beyond), ION_ERR_INVALID_SYMBOL);
    // Adding the annotation only records the name. Its id is looked for when the value is written,
    // so that is where the refusal appears.
    EXPECT_EQ(ion_writer_add_annotation(out.writer, &beyond), ION_OK);
    EXPECT_EQ(ion_writer_write_int64(out.writer, 1), ION_ERR_INVALID_SYMBOL);
    // Makes sure that no annotation is waiting when the struct starts.
    ion_writer_clear_annotations(out.writer);
    ASSERT_EQ(ion_writer_start_container(out.writer, tid_STRUCT), ION_OK);
    // A field name is accepted and then refused in the same way, with the value that follows it.
    // After the refusal a new name has to be given before the next value.
    ASSERT_EQ(ion_writer_write_field_name(out.writer, &beyond), ION_OK);
    EXPECT_EQ(ion_writer_write_bool(out.writer, 1), ION_ERR_INVALID_SYMBOL);
    ASSERT_EQ(ion_writer_write_field_name(out.writer, &name), ION_OK);  // id 10
    EXPECT_EQ(ion_writer_write_bool(out.writer, 1), ION_OK);
    ASSERT_EQ(ion_writer_finish_container(out.writer), ION_OK);
    // "$10" is accepted now because "a" has received id 10. The refused names took no ids, or "a"
    // would have come later. The symbol is written as 71 0A, just as "a" would be.
    _ion_string ten = str("$10");
    EXPECT_EQ(ion_writer_write_symbol(out.writer, &ten), ION_OK);
    EXPECT_EQ(hex(out.finish()), hex(cat({kMarker,
                                          {0xE7, 0x81, 0x83, 0xD4, 0x87, 0xB2, 0x81, 'a', 0x71,
                                           0x04, 0xD2, 0x8A, 0x11, 0x71, 0x0A}})));
}

// A field name written before an annotation that has no id is taken back with the value.
TEST(BinaryWriter, RefusedAnnotationLeavesNoFieldBehind) {
    // Three attempts are made inside one struct and only the last succeeds, so the struct must
    // hold field 5 alone, D3 85 21 01. The table still lists "a", because the name keeps its id
    // after its field has been taken back.
    Output out(binary_options());
    _ion_string name = str("a"), beyond = str("$22");
    ASSERT_EQ(ion_writer_start_container(out.writer, tid_STRUCT), ION_OK);
    ASSERT_EQ(ion_writer_write_field_name(out.writer, &name), ION_OK);  // id 10
    ASSERT_EQ(ion_writer_add_annotation(out.writer, &beyond), ION_OK);
    EXPECT_EQ(ion_writer_write_int64(out.writer, 1), ION_ERR_INVALID_SYMBOL);
    ASSERT_EQ(ion_writer_add_annotation(out.writer, &beyond), ION_OK);
    // The refused integer took its field name with it, so the struct is waiting for a name again.
    // That is reported before the annotation is looked at, hence a state error and not a symbol
    // error.
    EXPECT_EQ(ion_writer_start_container(out.writer, tid_LIST), ION_ERR_INVALID_STATE);
    ion_writer_clear_annotations(out.writer);
    ASSERT_EQ(ion_writer_write_field_sid(out.writer, 4), ION_OK);
    ASSERT_EQ(ion_writer_add_annotation(out.writer, &beyond), ION_OK);
    // Here the field id is in place, so the annotation is what fails. Starting a container must
    // take the field back just as a scalar does.
    EXPECT_EQ(ion_writer_start_container(out.writer, tid_LIST), ION_ERR_INVALID_SYMBOL);
    ion_writer_clear_annotations(out.writer);
    ASSERT_EQ(ion_writer_write_field_sid(out.writer, 5), ION_OK);
    EXPECT_EQ(ion_writer_write_int64(out.writer, 1), ION_OK);
    ASSERT_EQ(ion_writer_finish_container(out.writer), ION_OK);
    EXPECT_EQ(hex(out.finish()), hex(cat({kMarker, kTableA, {0xD3, 0x85, 0x21, 0x01}})));
}

// Names written again are told apart by every byte: names of each length that share their
// first and last eight bytes and differ in one byte between keep their own ids.
TEST(BinaryWriter, NamesDifferingInTheMiddleKeepTheirIds) {
    for (int n = 1; n <= 41; n++) {
        // The offsets lie at the ends, in the middle and on both sides of eight-byte steps from
        // either end. With n = 20 they are 0, 8, 10, 11, 12, 15, 16 and 19; those outside the name
        // are skipped, and repeated ones only do the same work again.
        for (int at : {0, n / 2, n - 9, n - 8, n - 1, 8, 15, 16, 23, 24}) {
            if (at < 0 || at >= n) continue;
            std::string a(static_cast<size_t>(n), 'm'), b = a;
            b[static_cast<size_t>(at)] = 'z';
            _ion_string sa = str(a.c_str()), sb = str(b.c_str());
            Output out(binary_options());
            // The first round gives out the ids and the second has to find them again. Confusing
            // the two names would show as a repeated or swapped id.
            for (int round = 0; round < 2; round++) {
                ASSERT_EQ(ion_writer_write_symbol(out.writer, &sa), ION_OK);
                ASSERT_EQ(ion_writer_write_symbol(out.writer, &sb), ION_OK);
            }
            Bytes bytes = out.finish();
            ASSERT_GE(bytes.size(), 8u);
            // Four symbols of two bytes each end the document. The table before them grows with n,
            // so only this tail has fixed bytes.
            Bytes last(bytes.end() - 8, bytes.end());
            EXPECT_EQ(hex(last), hex({0x71, 0x0A, 0x71, 0x0B, 0x71, 0x0A, 0x71, 0x0B}))
                << n << " " << at;
        }
    }
}

// The header a container of content length n takes, made here independently.
Bytes header_of(int nibble, size_t n) {
    // Up to 13 the length shares the descriptor byte, so an empty list is 0xB0 and one of 13 bytes
    // is 0xBD.
    if (n <= 13) return {static_cast<uint8_t>(nibble << 4 | n)};
    Bytes length;
    for (size_t v = n; v > 0 || length.empty(); v >>= 7) {
        length.insert(length.begin(), static_cast<uint8_t>(v & 0x7F));
    }
    // The end bit goes on the last group only: 128 becomes 01 80 and 16384 becomes 01 00 80, so a
    // list of 16384 bytes starts BE 01 00 80.
    length.back() |= 0x80;
    return cat({{static_cast<uint8_t>(nibble << 4 | 14)}, length});
}

// Containers with lengths on each side of every header size, alone, annotated inside another
// container, and two to a struct: every header has its exact length and size.
TEST(BinaryWriter, ContainerHeadersAtEveryLengthBoundary) {
    // A bool takes one byte, so n is also the list's content length. The length field grows from
    // one byte to two at 128 and from two to three at 16384.
    for (size_t n : {0, 1, 13, 14, 15, 126, 127, 128, 129, 16382, 16383, 16384, 16385, 70000}) {
        Bytes bools;
        // The pattern repeats every three bytes, so content moved by one or two places would not
        // match.
        for (size_t i = 0; i < n; i++) bools.push_back(i % 3 == 0 ? 0x11 : 0x10);
        auto list = [&](_ion_writer* w) {
            ion_writer_start_container(w, tid_LIST);
            for (size_t i = 0; i < n; i++) ion_writer_write_bool(w, i % 3 == 0);
            ion_writer_finish_container(w);
        };
        Bytes one = cat({header_of(11, n), bools});
        // One byte of annotation ids, namely id 4, then the list. With n = 13 the list is 14 bytes
        // under a short header, but the wrapper holds 16 and takes the long form, so the headers
        // around it cross their limits at other values of n.
        Bytes wrapped = cat({{0x81, 0x84}, one});
        Bytes annotated = cat({header_of(14, wrapped.size()), wrapped});
        // The second list starts where the first one really ended, so a header of the wrong size
        // in the first would shift everything after it. With n = 0 the content is 84 B0 85 B0.
        Bytes pair = cat({{0x84}, one, {0x85}, one});

        EXPECT_EQ(write_binary(list), cat({kMarker, one})) << n;
        EXPECT_EQ(write_binary([&](_ion_writer* w) {
                      ion_writer_start_container(w, tid_SEXP);
                      ion_writer_add_annotation_sid(w, 4);
                      list(w);
                      ion_writer_finish_container(w);
                  }),
                  cat({kMarker, header_of(12, annotated.size()), annotated}))
            << n;
        EXPECT_EQ(write_binary([&](_ion_writer* w) {
                      ion_writer_start_container(w, tid_STRUCT);
                      ion_writer_write_field_sid(w, 4);
                      list(w);
                      ion_writer_write_field_sid(w, 5);
                      list(w);
                      ion_writer_finish_container(w);
                  }),
                  cat({kMarker, header_of(13, pair.size()), pair}))
            << n;
    }
}

TEST(BinaryWriter, NeverWritesPastTheCallersBuffer) {
    // Only the first 8 of the 16 bytes are given to the writer. The others keep the fill value
    // 0xCC, so a write beyond the limit would show.
    uint8_t buffer[16];
    std::memset(buffer, 0xCC, sizeof(buffer));
    _ion_writer* w = nullptr;
    _ion_writer_options o = binary_options();
    ASSERT_EQ(ion_writer_open_buffer(&w, buffer, 8, &o), ION_OK);
    _ion_string s = str("a string longer than eight bytes");
    ASSERT_EQ(ion_writer_write_string(w, &s), ION_OK);  // buffered in memory
    // The string alone is longer than the space given, so the error appears here, when the bytes
    // have to leave memory, and not when the value was written.
    EXPECT_EQ(ion_writer_flush(w, nullptr), ION_ERR_WRITE);
    ion_writer_close(w);
    for (size_t i = 8; i < sizeof(buffer); i++) EXPECT_EQ(buffer[i], 0xCC) << i;
}

// A caller's local table with its own symbols at 10 and 12.
_ion_symbol_table* table_with_gap(void* owner) {
    // With a null owner the caller has to close the table. The checks here are of the kind that
    // continue, since a fatal assertion cannot be used in a function that returns a value.
    _ion_symbol_table* t = nullptr;
    EXPECT_EQ(ion_symbol_table_open(&t, owner), ION_OK);
    _ion_string a = str("a"), c = str("c");
    // The helper puts each symbol at the id it is given, which leaves 11 without one. That gap
    // keeps the symbols from being written as a plain list.
    EXPECT_EQ(_ion_symbol_table_add_symbol_and_sid_helper(t, &a, 10, t), ION_OK);
    EXPECT_EQ(_ion_symbol_table_add_symbol_and_sid_helper(t, &c, 12, t), ION_OK);
    return t;
}

TEST(BinaryWriter, CallersLocalTableIsWrittenInEveryDocument) {
    _ion_symbol_table* t = table_with_gap(nullptr);
    Output out(binary_options());
    // The table is set once but serves two documents. Each has to carry it in full, because a
    // version marker makes the reader forget the symbols before it.
    ASSERT_EQ(ion_writer_set_symbol_table(out.writer, t), ION_OK);
    ASSERT_EQ(ion_writer_write_symbol_sid(out.writer, 12), ION_OK);
    ASSERT_EQ(ion_writer_flush(out.writer, nullptr), ION_OK);
    ASSERT_EQ(ion_writer_write_symbol_sid(out.writer, 10), ION_OK);
    Bytes bytes = out.finish();
    // Ids that do not follow each other are written as a struct keyed by id.
    Bytes table = {0xEB, 0x81, 0x83, 0xD8, 0x87, 0xD6, 0x8A, 0x81, 0x61, 0x8C, 0x81, 0x63};
    EXPECT_EQ(hex(bytes), hex(cat({kMarker, table, {0x71, 0x0C}, kMarker, table, {0x71, 0x0A}})));
    ion_symbol_table_close(t);
}

// With a null output the call only works out the length. The 12 bytes are those of the same table
// in the test above: the 0xEB descriptor and its 11 bytes of content.
TEST(BinaryWriter, SerialisedTableLengthMatchesWhatIsWritten) {
    _ion_symbol_table* t = table_with_gap(nullptr);
    int32_t length = 0;
    ASSERT_EQ(_ion_writer_binary_serialize_symbol_table(t, nullptr, &length), ION_OK);
    EXPECT_EQ(length, 12);
    _ion_string name = str("named");
    // A name makes it a shared table, and the serialiser accepts local ones only.
    ASSERT_EQ(ion_symbol_table_set_name(t, &name), ION_OK);
    EXPECT_EQ(_ion_writer_binary_serialize_symbol_table(t, nullptr, &length), ION_ERR_INVALID_ARG);
    ion_symbol_table_close(t);
}

// A shared table "s" version 1 with the symbols foo and bar, locked, in a catalog.
struct SharedCatalog {
    _ion_catalog* catalog = nullptr;
    _ion_symbol_table* shared = nullptr;
    SharedCatalog() {
        EXPECT_EQ(ion_catalog_open(&catalog), ION_OK);
        // The table is allocated under the catalog's owner, so closing the catalog also ends the
        // table's life. It must not be closed separately or used after that.
        EXPECT_EQ(_ion_symbol_table_open_helper(&shared, catalog->owner, nullptr), ION_OK);
        _ion_string name = str("s"), foo = str("foo"), bar = str("bar");
        EXPECT_EQ(ion_symbol_table_set_name(shared, &name), ION_OK);
        EXPECT_EQ(ion_symbol_table_set_version(shared, 1), ION_OK);
        // The symbols get ids 1 and 2 within the shared table. Imported after the nine system
        // symbols, foo becomes 10 and bar 11.
        EXPECT_EQ(ion_symbol_table_add_symbol(shared, &foo, nullptr), ION_OK);
        EXPECT_EQ(ion_symbol_table_add_symbol(shared, &bar, nullptr), ION_OK);
        // The name, version and symbols have to be in place before this, since a locked table
        // takes no more changes.
        EXPECT_EQ(ion_symbol_table_lock(shared), ION_OK);
        EXPECT_EQ(ion_catalog_add_symbol_table(catalog, shared), ION_OK);
    }
    ~SharedCatalog() { ion_catalog_close(catalog); }
};

// The first document is compared byte by byte. The second is checked by reading it back, so that
// its ids have to resolve through the import.
TEST(BinaryWriter, SharedTableIsImportedThroughTheCatalog) {
    SharedCatalog shared;
    _ion_writer_options o = binary_options();
    o.catalog = shared.catalog;
    Output out(o);
    ASSERT_EQ(ion_writer_set_symbol_table(out.writer, shared.shared), ION_OK);
    _ion_string bar = str("bar"), own = str("own");
    ASSERT_EQ(ion_writer_write_symbol(out.writer, &bar), ION_OK);
    ASSERT_EQ(ion_writer_flush(out.writer, nullptr), ION_OK);
    // The import survives the flush: the next document still uses the shared ids.
    ASSERT_EQ(ion_writer_write_symbol_sid(out.writer, 10), ION_OK);
    ASSERT_EQ(ion_writer_write_symbol(out.writer, &own), ION_OK);
    Bytes bytes = out.finish();

    // Name "s", version 1 and highest id 2 make 9 bytes, hence 0xD9. The list around it holds 10
    // (0xBA), the table struct 12 (0xDC), and the wrapper 15, which needs the long form EE 8F.
    // "bar" is 9 + 2 = 11, written 71 0B.
    Bytes import = {0xD9, 0x84, 0x81, 's', 0x85, 0x21, 0x01, 0x88, 0x21, 0x02};
    Bytes imports = cat({{0x86, 0xBA}, import});
    Bytes first = cat({kMarker, {0xEE, 0x8F, 0x81, 0x83, 0xDC}, imports, {0x71, 0x0B}});
    ASSERT_GE(bytes.size(), first.size());
    EXPECT_EQ(hex(Bytes(bytes.begin(), bytes.begin() + first.size())), hex(first));

    // The document names the shared table but does not contain its symbols, so the reader needs
    // the same catalog to find the text of ids 10 and 11.
    Input in(bytes, shared.catalog);
    const char* expected[] = {"bar", "foo", "own"};
    for (const char* e : expected) {
        ASSERT_EQ(in.next(), tid_SYMBOL);
        _ion_string s;
        ASSERT_EQ(ion_reader_read_string(in.reader, &s), ION_OK);
        EXPECT_EQ(text_of(s), e);
    }
    EXPECT_EQ(in.next(), tid_EOF);
}

TEST(BinaryWriter, OptionsTableIsImportedAtOpenAndKept) {
    SharedCatalog shared;
    _ion_writer_options o = binary_options();
    // No catalog is given to the writer here: the table in the options is enough to import it. Id
    // 11 has to mean "bar" in both documents, without setting the table again after the flush.
    o.symbol_table = shared.shared;
    Output out(o);
    for (int doc = 0; doc < 2; doc++) {
        ASSERT_EQ(ion_writer_write_symbol_sid(out.writer, 11), ION_OK);
        ASSERT_EQ(ion_writer_flush(out.writer, nullptr), ION_OK);
    }
    Input in(out.finish(), shared.catalog);
    for (int doc = 0; doc < 2; doc++) {
        ASSERT_EQ(in.next(), tid_SYMBOL);
        _ion_string s;
        ASSERT_EQ(ion_reader_read_string(in.reader, &s), ION_OK);
        EXPECT_EQ(text_of(s), "bar");
    }
}

TEST(BinaryWriter, TableOfAnotherKindIsRefused) {
    Output out(binary_options());
    _ion_symbol_table* t = nullptr;
    ASSERT_EQ(_ion_symbol_table_open_helper(&t, nullptr, nullptr), ION_OK);
    // This name with version 1 is that of the system table, which cannot serve as a writer's own
    // local or imported table.
    _ion_string name = str("$ion_1_0");
    ASSERT_EQ(ion_symbol_table_set_name(t, &name), ION_OK);
    ASSERT_EQ(ion_symbol_table_set_version(t, 1), ION_OK);
    EXPECT_EQ(ion_writer_set_symbol_table(out.writer, t), ION_ERR_INVALID_SYMBOL_TABLE);
    ion_symbol_table_close(t);
}

// Writes every kind of value, nested and annotated.
void write_sample(_ion_writer* w) {
    decContext ctx;
    decContextDefault(&ctx, DEC_INIT_DECIMAL128);
    _ion_string name = str("name"), story = str("story"),
                text = str("Once upon a time, \xC3\xA9t\xC3\xA9."), sym = str("bold"),
                ann = str("style");
    ion_writer_add_annotation(w, &ann);
    ion_writer_start_container(w, tid_STRUCT);
    ion_writer_write_field_name(w, &name);
    ion_writer_write_symbol(w, &sym);
    ion_writer_write_field_name(w, &story);
    ion_writer_write_string(w, &text);
    // Id 4 is "name", so this struct has two fields of that name and the reader must keep both.
    ion_writer_write_field_sid(w, 4);
    ion_writer_start_container(w, tid_LIST);
    ion_writer_write_int64(w, INT64_MIN);
    ion_writer_write_int64(w, INT64_MAX);
    ion_writer_write_double(w, 0.1);
    ion_writer_write_double(w, -INFINITY);
    decQuad d;
    // The trailing zeros are part of the decimal, and so are the sign and the two places of the
    // -0.00 below; all must survive the encoding.
    decQuadFromString(&d, "-12.3400", &ctx);
    ion_writer_write_decimal(w, &d);
    decQuadFromString(&d, "-0.00", &ctx);
    ion_writer_write_decimal(w, &d);
    _ion_timestamp ts;
    ion_timestamp_for_second(&ts, 2024, 2, 29, 23, 59, 58);
    ion_timestamp_set_local_offset(&ts, -90);
    ion_writer_write_timestamp(w, &ts);
    ion_writer_start_container(w, tid_SEXP);
    ion_writer_write_symbol(w, &name);
    ion_writer_write_typed_null(w, tid_LIST);
    ion_writer_finish_container(w);
    uint8_t bytes[20];
    // The values go up to 19 * 13 = 247 without wrapping, and from the eleventh byte on they are
    // above 127.
    for (int i = 0; i < 20; i++) bytes[i] = static_cast<uint8_t>(i * 13);
    ion_writer_write_clob(w, bytes, 20);
    ion_writer_write_blob(w, bytes, 20);
    ion_writer_finish_container(w);
    ion_writer_finish_container(w);
    // A value after both containers shows whether they were closed at the right place: it must
    // appear at the top level.
    ion_writer_write_bool(w, 0);
}

// Equal bytes require more than equal values: the copy has to meet new symbols in the same order
// so that they get the same ids, and keep the decimals' zeros and the timestamp's offset.
TEST(BinaryWriter, CopyingAReaderReproducesTheBytes) {
    Bytes original = write_binary(write_sample);
    Input in(original);
    Output out(binary_options());
    ASSERT_EQ(ion_writer_write_all_values(out.writer, in.reader), ION_OK);
    EXPECT_EQ(hex(out.finish()), hex(original));
}

// The reads follow the order of write_sample exactly, so a value added or moved there has to be
// matched here.
TEST(BinaryWriter, RoundTripsThroughTheReader) {
    Input in(write_binary(write_sample));
    ASSERT_EQ(in.next(), tid_STRUCT);
    _ion_string s;
    // The annotation belongs to the struct, so it is read while the reader stands on it, before
    // stepping in.
    ASSERT_EQ(ion_reader_get_an_annotation(in.reader, 0, &s), ION_OK);
    EXPECT_EQ(text_of(s), "style");
    ASSERT_EQ(ion_reader_step_in(in.reader), ION_OK);
    ASSERT_EQ(in.next(), tid_SYMBOL);
    ASSERT_EQ(ion_reader_get_field_name(in.reader, &s), ION_OK);
    EXPECT_EQ(text_of(s), "name");
    ASSERT_EQ(ion_reader_read_string(in.reader, &s), ION_OK);
    EXPECT_EQ(text_of(s), "bold");
    ASSERT_EQ(in.next(), tid_STRING);
    ASSERT_EQ(ion_reader_read_string(in.reader, &s), ION_OK);
    EXPECT_EQ(text_of(s), "Once upon a time, \xC3\xA9t\xC3\xA9.");
    ASSERT_EQ(in.next(), tid_LIST);
    ASSERT_EQ(ion_reader_get_field_name(in.reader, &s), ION_OK);
    EXPECT_EQ(text_of(s), "name");  // the system symbol 4
    ASSERT_EQ(ion_reader_step_in(in.reader), ION_OK);
    int64_t v = 0;
    ASSERT_EQ(in.next(), tid_INT);
    ASSERT_EQ(ion_reader_read_int64(in.reader, &v), ION_OK);
    EXPECT_EQ(v, INT64_MIN);
    ASSERT_EQ(in.next(), tid_INT);
    ASSERT_EQ(ion_reader_read_int64(in.reader, &v), ION_OK);
    EXPECT_EQ(v, INT64_MAX);
    double f = 0;
    ASSERT_EQ(in.next(), tid_FLOAT);
    ASSERT_EQ(ion_reader_read_double(in.reader, &f), ION_OK);
    EXPECT_EQ(f, 0.1);
    ASSERT_EQ(in.next(), tid_FLOAT);
    ASSERT_EQ(ion_reader_read_double(in.reader, &f), ION_OK);
    EXPECT_EQ(f, -INFINITY);
    decQuad d;
    char digits[DECQUAD_String];
    ASSERT_EQ(in.next(), tid_DECIMAL);
    ASSERT_EQ(ion_reader_read_decimal(in.reader, &d), ION_OK);
    // Compared as text, because -12.34 equals -12.3400 in value and the lost zeros would go
    // unnoticed. The same goes for the sign and places of -0.00 below.
    EXPECT_STREQ(decQuadToString(&d, digits), "-12.3400");
    ASSERT_EQ(in.next(), tid_DECIMAL);
    ASSERT_EQ(ion_reader_read_decimal(in.reader, &d), ION_OK);
    EXPECT_STREQ(decQuadToString(&d, digits), "-0.00");
    ASSERT_EQ(in.next(), tid_TIMESTAMP);
    _ion_timestamp ts;
    ASSERT_EQ(ion_reader_read_timestamp(in.reader, &ts), ION_OK);
    int minutes = 0;
    ASSERT_EQ(ion_timestamp_get_local_offset(&ts, &minutes), ION_OK);
    // The offset is in minutes: -90 is an hour and a half behind UTC, so neither the sign nor the
    // half hour may be lost.
    EXPECT_EQ(minutes, -90);
    EXPECT_EQ(ts.day, 29);
    EXPECT_EQ(ts.seconds, 58);
    ASSERT_EQ(in.next(), tid_SEXP);
    ASSERT_EQ(ion_reader_step_in(in.reader), ION_OK);
    ASSERT_EQ(in.next(), tid_SYMBOL);
    ASSERT_EQ(in.next(), tid_LIST);
    int is_null = 0;
    // A null list still reports the type list, so only this call tells it from an empty one.
    ASSERT_EQ(ion_reader_is_null(in.reader, &is_null), ION_OK);
    EXPECT_TRUE(is_null);
    ASSERT_EQ(ion_reader_step_out(in.reader), ION_OK);
    // The clob was written before the blob, so the types are expected in that order.
    for (ION_TYPE lob : {tid_CLOB, tid_BLOB}) {
        ASSERT_EQ(in.next(), lob);
        char bytes[32];
        int32_t n = 0;
        ASSERT_EQ(ion_reader_read_lob_bytes(in.reader, bytes, sizeof(bytes), &n), ION_OK);
        ASSERT_EQ(n, 20);
        // The last byte is 247, which is negative where char is signed; casting both sides makes
        // them comparable.
        EXPECT_EQ(static_cast<uint8_t>(bytes[19]), static_cast<uint8_t>(19 * 13));
    }
    // The first step leaves the list and the second the struct, back to the top level where the
    // bool stands.
    ASSERT_EQ(ion_reader_step_out(in.reader), ION_OK);
    ASSERT_EQ(ion_reader_step_out(in.reader), ION_OK);
    ASSERT_EQ(in.next(), tid_BOOL);
    EXPECT_EQ(in.next(), tid_EOF);
}

TEST(BinaryWriter, DeepNestingCopiesWithoutRecursion) {
    // A copy that called itself for each level would need 20,000 nested calls here.
    const int depth = 20000;
    Bytes original = write_binary([&](_ion_writer* w) {
        // The lists hold nothing but each other, so each length depends on the header inside it:
        // B0, then B1 B0, and so on up to 0xBD. The next list holds 14 bytes and is the first to
        // need the long form, BE 8E.
        for (int i = 0; i < depth; i++) ion_writer_start_container(w, tid_LIST);
        for (int i = 0; i < depth; i++) ion_writer_finish_container(w);
    });
    Input in(original);
    Output out(binary_options());
    ASSERT_EQ(ion_writer_write_all_values(out.writer, in.reader), ION_OK);
    EXPECT_EQ(out.finish(), original);
}

}  // namespace
