// The stream parser: conversion of every Ion type, nulls, failures and their travel, value
// locations, and nesting limits; each for text and binary fragments where the form matters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FragmentIon.h"
#include "RecordingHandler.h"
#include "TestBook.h"
#include "fragments/IdRenameMap.h"
#include "fragments/StreamParser.h"
#include "qzsdk/PropertyValue.h"

namespace {

using fragtest::RecordingHandler;
using fragtest::TestBook;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::StreamParser;
using qzsdk::SymbolID;

// Selects the encoding in which fragment() delivers the Ion text. Tests whose result could depend
// on the encoding run the same source through both values.
enum class StreamParserForm { Text, Binary };

// Text hands the Ion source to the parser as written, while Binary encodes it first with the
// storage of the given book. Binary Ion stores symbols as numbers, so the book passed here has to
// be the one the parser reads with.
std::shared_ptr<qzio::__ISimpleIStream> fragment(TestBook& book, StreamParserForm form,
                                                 std::string const& ion) {
    return form == StreamParserForm::Text ? fragtest::textFragment(ion)
                                          : fragtest::binaryFragment(book.storage(), ion);
}

// One row of the conversion table: a piece of Ion and the kind and payload the handler must
// receive for it. The test wraps the piece as `{value: ...}`.
struct ScalarCase {
    // Shown only when an expectation fails, to tell which row it was.
    char const* name;
    char const* ion;  // the value of field `value`
    std::uint32_t kind;
    // The raw 32 bits of the value: 1 or 0 for a bool, the id for a symbol, the bit pattern for a
    // float, and 0xFFFFFFFF for -1.
    std::uint32_t payload;
};

// The parameter is a pair, so that each table row can be crossed with each encoding without
// listing the rows twice.
class ScalarConversion : public ::testing::TestWithParam<std::tuple<ScalarCase, StreamParserForm>> {
};

TEST_P(ScalarConversion, ArrivesWithKindAndPayload) {
    auto [c, form] = GetParam();
    TestBook book;
    RecordingHandler handler(&book);
    // A failed parse may leave the handler without values, so the test ends here instead of
    // indexing an empty vector further down.
    ASSERT_EQ(fragtest::parseTop(&book, fragment(book, form, std::string("{value: ") + c.ion + "}"),
                                 handler),
              0);
    ASSERT_EQ(handler.values.size(), 1u);
    EXPECT_EQ(handler.values[0].first, qzSymbol("value"));
    EXPECT_EQ(handler.values[0].second.getKind(), c.kind) << c.name;
    EXPECT_EQ(handler.values[0].second.getPayload(), c.payload) << c.name;
    // The end of the struct is reported once, after its last value.
    EXPECT_EQ(handler.finishedCalls, 1);
}

// Gives the payload expected for a float by copying its bytes, since reading a float through an
// integer pointer is undefined in C++. For 1.5f the result is 0x3FC00000.
std::uint32_t floatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The integer rows sit on the edges of the ranges: 2147483647 still has kind 0x400, and one more
// changes the kind to 0x40D with payload 0x80000000. 4294967296 is 2 to the power 32, so its low
// 32 bits, and with them the payload, are 0. An int annotated with `vzt_id` is no number at all
// but the book symbol with that id.
const ScalarCase kScalars[] = {
    {"true", "true", PropertyValue::kBool, 1},
    {"false", "false", PropertyValue::kBool, 0},
    {"largest int", "2147483647", 0x400, 0x7FFFFFFF},
    {"above int", "2147483648", 0x40D, 0x80000000},
    {"minus one", "-1", 0x400, 0xFFFFFFFF},
    {"above 32 bits", "4294967296", 0x40D, 0},
    {"float", "1.5e0", 0x100, floatBits(1.5f)},
    {"shared symbol", "color", PropertyValue::kSymbol, qzSymbol("color")},
    {"vzt_id int", "vzt_id::12", PropertyValue::kBookSymbol, 12},
};

// Combine builds the cross product, so nine rows in two forms make eighteen tests. A new row in
// kScalars is covered in both forms without further changes.
INSTANTIATE_TEST_SUITE_P(BothForms, ScalarConversion,
                         ::testing::Combine(::testing::ValuesIn(kScalars),
                                            ::testing::Values(StreamParserForm::Text,
                                                              StreamParserForm::Binary)));

// In Ion, 1.5 without an exponent is a decimal and 1.5e0 is a float. Both have to reach the
// handler with kind 0x100, so a handler needs no separate case for decimals.
TEST(StreamParser, DecimalArrivesAsFloat) {
    TestBook book;
    RecordingHandler handler(&book);
    ASSERT_EQ(fragtest::parseTop(&book, fragtest::textFragment("{value: 1.5}"), handler), 0);
    EXPECT_EQ(handler.valueOf(qzSymbol("value")).getKind(), 0x100u);
    EXPECT_FLOAT_EQ(handler.valueOf(qzSymbol("value")).asFloat(), 1.5f);
}

// A name that the format does not define gets its id from the book's symbol table and arrives as
// kBookSymbol, unlike `color` in the table above, which is kSymbol.
TEST(StreamParser, SymbolsOfTheBookAreBookSymbols) {
    for (StreamParserForm form : {StreamParserForm::Text, StreamParserForm::Binary}) {
        TestBook book;
        RecordingHandler handler(&book);
        ASSERT_EQ(fragtest::parseTop(&book, fragment(book, form, "{value: my_anchor}"), handler),
                  0);
        PropertyValue v = handler.valueOf(qzSymbol("value"));
        EXPECT_EQ(v.getKind(), PropertyValue::kBookSymbol);
        // The lookup comes after the parse and must yield the id that the value already carries,
        // which shows that parser and book share one table.
        EXPECT_EQ(v.getPayload(), book.symbol("my_anchor"));
        // Ids up to kLastQZSymbol belong to the format, so an id of the book must lie above them
        // or the two kinds could be confused.
        EXPECT_GT(v.getPayload(), qzsdk::kLastQZSymbol);
    }
}

// Field names go through the same book table as symbol values: the id passed to the handler is the
// one the book gives for `my_field`.
TEST(StreamParser, UnknownFieldNamesGetBookIds) {
    for (StreamParserForm form : {StreamParserForm::Text, StreamParserForm::Binary}) {
        TestBook book;
        RecordingHandler handler(&book);
        ASSERT_EQ(fragtest::parseTop(&book, fragment(book, form, "{my_field: 3}"), handler), 0);
        ASSERT_EQ(handler.values.size(), 1u);
        EXPECT_EQ(handler.values[0].first, book.symbol("my_field"));
    }
}

// Names new to the book that come back later in the same fragment keep the id they were
// given the first time, as values and as field names, in both forms.
TEST(StreamParser, NewNamesSeenTwiceKeepTheirIds) {
    for (StreamParserForm form : {StreamParserForm::Text, StreamParserForm::Binary}) {
        TestBook book;
        RecordingHandler handler(&book);
        ASSERT_EQ(fragtest::parseTop(&book,
                                     fragment(book, form,
                                              "{value: new_one, other: new_two, third: new_one,"
                                              " fourth: new_two, new_two: 1, new_one: 2}"),
                                     handler),
                  0);
        SymbolID one = book.symbol("new_one");
        SymbolID two = book.symbol("new_two");
        // Without this check the comparisons below would also pass if both names had been given
        // the same id.
        ASSERT_NE(one, two);
        ASSERT_EQ(handler.values.size(), 6u);
        EXPECT_EQ(handler.values[0].second.getPayload(), one);
        EXPECT_EQ(handler.values[1].second.getPayload(), two);
        EXPECT_EQ(handler.values[2].second.getPayload(), one);
        EXPECT_EQ(handler.values[3].second.getPayload(), two);
        // The last two entries use the names as fields, in reverse order, so ids handed out by
        // position instead of by name would fail here.
        EXPECT_EQ(handler.values[4].first, two);
        EXPECT_EQ(handler.values[5].first, one);
    }
}

// The payload of a string is an id in the book's string table and not the text, which has to be
// fetched through the book.
TEST(StreamParser, StringsAreInternedInTheBook) {
    for (StreamParserForm form : {StreamParserForm::Text, StreamParserForm::Binary}) {
        TestBook book;
        RecordingHandler handler(&book);
        ASSERT_EQ(fragtest::parseTop(&book, fragment(book, form, "{value: \"hello\"}"), handler),
                  0);
        PropertyValue v = handler.valueOf(qzSymbol("value"));
        ASSERT_EQ(v.getKind(), PropertyValue::kString);
        EXPECT_EQ(book.stringText(v.getPayload()), "hello");
    }
}

// The annotation `vzt_id::` turns a string into a name: the value arrives as the book symbol for
// `s1` and not as a string id.
TEST(StreamParser, NamedStringsBecomeBookSymbols) {
    TestBook book;
    RecordingHandler handler(&book);
    ASSERT_EQ(fragtest::parseTop(&book, fragtest::textFragment("{vzt_id: vzt_id::\"s1\"}"),
                                 handler),
              0);
    PropertyValue v = handler.valueOf(qzSymbol("vzt_id"));
    EXPECT_EQ(v.getKind(), PropertyValue::kBookSymbol);
    EXPECT_EQ(v.getPayload(), book.symbol("s1"));
}

// An annotated string names something, so an empty one is an error and ends the parse with 24. By
// then `a` has been delivered; `c` is not reached and the end of the struct is not reported.
TEST(StreamParser, EmptyNamedStringStops) {
    TestBook book;
    RecordingHandler handler(&book);
    EXPECT_EQ(fragtest::parseTop(&book, fragtest::textFragment("{a: 1, b: vzt_id::\"\", c: 2}"),
                                 handler),
              24);
    EXPECT_EQ(handler.values.size(), 1u);
    EXPECT_EQ(handler.finishedCalls, 0);
}

TEST(StreamParser, BlobBytesArrive) {
    for (StreamParserForm form : {StreamParserForm::Text, StreamParserForm::Binary}) {
        TestBook book;
        RecordingHandler handler(&book);
        ASSERT_EQ(fragtest::parseTop(&book, fragment(book, form, "{value: {{AQID}}}"), handler), 0);
        PropertyValue v = handler.valueOf(qzSymbol("value"));
        ASSERT_EQ(v.getKind(), PropertyValue::kBlob);
        int length = 0;
        // asBlob reports the size through its argument, and the bytes may be indexed only after
        // the length has been checked.
        std::uint8_t const* bytes = v.asBlob(&length);
        ASSERT_EQ(length, 3);
        EXPECT_EQ(bytes[0], 1);
        EXPECT_EQ(bytes[2], 3);
    }
}

TEST(StreamParser, TimestampArrivesAsTimestampValue) {
    TestBook book;
    RecordingHandler handler(&book);
    ASSERT_EQ(fragtest::parseTop(&book, fragtest::textFragment("{value: 2020-02-03T04:05:06Z}"),
                                 handler),
              0);
    PropertyValue v = handler.valueOf(qzSymbol("value"));
    ASSERT_EQ(v.getKind(), PropertyValue::kTimeStamp);
    EXPECT_EQ(v.asTimeStamp().year, 2020);
    EXPECT_EQ(v.asTimeStamp().seconds, 6);
}

// Typed and untyped nulls are skipped, containers included, so a handler cannot tell a null field
// from an absent one. The struct still counts as read to its end, which is why the finishing call
// comes once.
TEST(StreamParser, NullsReachNoCallback) {
    for (StreamParserForm form : {StreamParserForm::Text, StreamParserForm::Binary}) {
        TestBook book;
        RecordingHandler handler(&book);
        ASSERT_EQ(fragtest::parseTop(&book,
                                     fragment(book, form,
                                              "{a: null.string, b: null.struct, c: null, "
                                              "d: null.list, e: null.int}"),
                                     handler),
                  0);
        EXPECT_TRUE(handler.values.empty());
        EXPECT_EQ(handler.finishedCalls, 1);
    }
}

// A nonzero result from a handler comes back unchanged from the parse. With 77 returned for `a`,
// the field `b` is not delivered and the finishing call is left out, so that call can be taken as
// a sign of a complete container.
TEST(StreamParser, HandlerResultStopsTheContainer) {
    TestBook book;
    RecordingHandler handler(&book);
    handler.stopWith = 77;
    EXPECT_EQ(fragtest::parseTop(&book, fragtest::textFragment("{a: 1, b: 2}"), handler), 77);
    EXPECT_EQ(handler.values.size(), 1u);
    EXPECT_EQ(handler.finishedCalls, 0);
}

// 4 is what next() returns when no value is left; here that is already so at the first call.
TEST(StreamParser, EmptyStreamEndsAtNext) {
    TestBook book;
    StreamParser parser(&book, fragtest::textFragment(""), false, nullptr);
    EXPECT_EQ(parser.next(), 4);
}

// A missing stream gives 2, which keeps it apart from the 4 of a stream that is merely empty.
TEST(StreamParser, NoStreamHasNoReader) {
    TestBook book;
    StreamParser parser(&book, nullptr, false, nullptr);
    EXPECT_EQ(parser.next(), 2);
}

// Drops the failure of each nested struct and records the rest.
class DroppingHandler : public RecordingHandler {
  public:
    using RecordingHandler::RecordingHandler;
    // The nested handler returns 9 for its first value, so `{x: 1, y: 2}` is left with `y` unread.
    // Ignoring that result and returning 0 tells the outer container to go on.
    int handleStruct(qzsdk::StreamParser& parser, SymbolID) override {
        RecordingHandler failing(book_);
        failing.stopWith = 9;
        parser.parseContainer(&failing);
        ++dropped;
        return 0;
    }
    // Counts the nested structs whose failure was ignored.
    int dropped = 0;
};

TEST(StreamParser, DroppedFailureGoesOnWithTheNextSibling) {
    for (StreamParserForm form : {StreamParserForm::Text, StreamParserForm::Binary}) {
        TestBook book;
        DroppingHandler handler(&book);
        ASSERT_EQ(fragtest::parseTop(&book,
                                     fragment(book, form, "{a: 1, s: {x: 1, y: 2}, b: 2, t: {z: 3}, c: 3}"),
                                     handler),
                  0);
        EXPECT_EQ(handler.dropped, 2);
        ASSERT_EQ(handler.values.size(), 3u);
        // `c` comes after the second dropped struct. Receiving it in third place shows that the
        // parser stepped out of both structs and took none of their fields for fields of the outer
        // one.
        EXPECT_EQ(handler.values[2].first, book.symbol("c"));
        EXPECT_EQ(handler.finishedCalls, 1);
    }
}

TEST(StreamParser, UnboundedNestingEndsInAnError) {
    for (StreamParserForm form : {StreamParserForm::Text, StreamParserForm::Binary}) {
        TestBook book;
        // 5000 open brackets followed by as many closing ones are well-formed Ion, so only the
        // depth can make the parse fail.
        std::string deep = std::string(5000, '[') + std::string(5000, ']');
        RecordingHandler handler(&book);
        // The default list reader recurses into every nested list.
        EXPECT_NE(fragtest::parseTop(&book, fragment(book, form, "{a: " + deep + "}"), handler), 0);
    }
}

// Counterpart to the test above: fifty levels must still be read. Whatever the limit is, it has to
// lie between these two depths.
TEST(StreamParser, NestingWithinTheLimitIsRead) {
    TestBook book;
    std::string nested = std::string(50, '[') + "1" + std::string(50, ']');
    RecordingHandler handler(&book);
    EXPECT_EQ(fragtest::parseTop(&book, fragtest::textFragment("{a: " + nested + "}"), handler), 0);
    EXPECT_EQ(handler.valueOf(book.symbol("a")).getKind(), PropertyValue::kList);
}

// A location is useful only if the value can be found again, which takes byte offsets in a binary
// fragment and the type and id of that fragment. If either is lacking the result is -1.
TEST(StreamParser, ValueLocationOnlyForBinaryWithFragmentKey) {
    TestBook book;
    qzsdk::_stream_info info;
    StreamParser text(&book, fragtest::textFragment("{a: 1}"), qzSymbol("structure"), 800,
                      nullptr);
    ASSERT_EQ(text.next(), 0);
    EXPECT_EQ(text.getValueLocation(info), -1);
    EXPECT_EQ(text.getValueContentLength(), -1);

    // Binary this time, but built without a fragment type and id, so there is nothing the location
    // could refer to.
    StreamParser keyless(&book, fragtest::binaryFragment(book.storage(), "{a: 1}"), false,
                         nullptr);
    ASSERT_EQ(keyless.next(), 0);
    EXPECT_EQ(keyless.getValueLocation(info), -1);
}

// Records where the list under `word_boundary_list` lies.
class LocatingHandler : public RecordingHandler {
  public:
    using RecordingHandler::RecordingHandler;
    // Notes where the list lies and does not step into it, so its elements reach no callback. A
    // failure to locate the list is returned and would stop the outer container.
    int handleList(qzsdk::StreamParser& parser, SymbolID) override {
        location = std::make_shared<qzsdk::_stream_info>();
        return parser.getValueLocation(*location);
    }
    // Null until a list has been met. It is shared because the second parser is constructed from
    // this same pointer.
    std::shared_ptr<qzsdk::_stream_info> location;
};

TEST(StreamParser, RecordedValueIsReadAlone) {
    TestBook book;
    // The bytes are kept in a variable because two streams are opened over them, one to find the
    // list and one to read it.
    fragtest::Bytes bytes =
        fragtest::binaryBytes(book.storage(), "{a: 1, list: [1, 2, 3], b: 2}");
    LocatingHandler handler(&book);
    {
        // The first parser lives only in this block, so the second one cannot lean on its state
        // and has just the location to go by.
        StreamParser parser(&book, fragtest::streamOver(bytes), qzSymbol("structure"), 800,
                            nullptr);
        ASSERT_EQ(parser.next(), 0);
        ASSERT_EQ(parser.parseContainer(&handler), 0);
    }
    ASSERT_TRUE(handler.location);
    EXPECT_EQ(handler.location->fragmentType, qzSymbol("structure"));
    EXPECT_EQ(handler.location->fragmentID, 800u);

    StreamParser located(&book, fragtest::streamOver(bytes), handler.location);
    ASSERT_EQ(located.next(), 0);
    EXPECT_TRUE(located.isBinary());
    // Each of the three small integers takes two bytes in binary Ion, a type byte and a value
    // byte, which makes 6 without the header of the list.
    EXPECT_EQ(located.getValueContentLength(), 6);
    RecordingHandler elements(&book);
    ASSERT_EQ(located.parseContainer(&elements), 0);
    ASSERT_EQ(elements.values.size(), 3u);
    EXPECT_EQ(elements.values[2].second.getPayload(), 3u);
    // The located parser offers the recorded value and then ends, although `b` still follows in
    // the bytes.
    EXPECT_EQ(located.next(), 4);
}

TEST(StreamParser, LobLongerThanItsFragmentIsDropped) {
    TestBook book;
    // A list holding a blob that claims 0x7FFFFFF0 bytes but has two.
    fragtest::Bytes bytes = {0xE0, 0x01, 0x00, 0xEA, 0xB9, 0xAE, 0x07, 0x7F, 0x7F, 0x7F,
                             0xF0, 0x01, 0x02, 0x21, 0x05};
    RecordingHandler handler(&book);
    // The result is not compared with anything; the test only requires that no blob reaches the
    // handler.
    fragtest::parseTop(&book, fragtest::streamOver(bytes), handler);
    for (auto const& [field, value] : handler.values) EXPECT_NE(value.getKind(), PropertyValue::kBlob);
}

TEST(StreamParser, ParserWithoutBookReadsWithTheGivenTables) {
    TestBook book;
    qzio::__ISimpleIStream* unused = nullptr;
    (void)unused;
    RecordingHandler handler(nullptr);
    // This constructor takes the string table and the symbol manager directly in place of a book,
    // and the handler gets no book either.
    StreamParser parser(fragtest::textFragment("{value: \"x\", color: 2}"),
                        book.getStringTable(), nullptr, book.storage().getSymbolManager());
    ASSERT_EQ(parser.next(), 0);
    ASSERT_EQ(parser.parseContainer(&handler), 0);
    EXPECT_EQ(handler.valueOf(qzSymbol("color")).getPayload(), 2u);
    // The string id can be resolved through the book because the table given to the parser was the
    // book's own.
    EXPECT_EQ(book.stringText(handler.valueOf(qzSymbol("value")).getPayload()), "x");
}

}  // namespace

namespace {

// Names written as `vzt_id::"..."` pass through the map before they become symbols. One with a
// mapping is replaced by it, and one without gets a generated name that the map then remembers.
TEST(RenameMap, NamesAreMappedAndNewOnesGenerated) {
    TestBook book;
    qzsdk::IdRenameMap map(book.getSymbolTable());
    map.addMapping("known", "renamed");
    fragtest::RecordingHandler handler(&book);
    qzsdk::StreamParser parser(&book,
                               fragtest::textFragment("{a: vzt_id::\"known\", b: vzt_id::\"fresh\"}"),
                               false, &map);
    ASSERT_EQ(parser.next(), 0);
    ASSERT_EQ(parser.parseContainer(&handler), 0);
    EXPECT_EQ(handler.valueOf(book.symbol("a")).getPayload(), book.symbol("renamed"));
    ASSERT_TRUE(map.contains("fresh"));
    // rfind with position 0 can match only at the start, so a result of 0 means that the generated
    // name begins with `z`.
    EXPECT_EQ(map.mappedName("fresh").rfind("z", 0), 0u);
    EXPECT_EQ(handler.valueOf(book.symbol("b")).getPayload(), book.symbol(map.mappedName("fresh")));
}

// The map needs a source symbol table to look symbols up. Without one, next() still succeeds and
// parseContainer fails with 38, even for a field name that the format itself defines.
TEST(RenameMap, WithoutSourceTableSymbolsFail) {
    TestBook book;
    qzsdk::IdRenameMap map(nullptr);
    fragtest::RecordingHandler handler(&book);
    qzsdk::StreamParser parser(&book, fragtest::textFragment("{color: 1}"), false, &map);
    ASSERT_EQ(parser.next(), 0);
    EXPECT_EQ(parser.parseContainer(&handler), 38);
}

}  // namespace
