// Readers of nested structs, lists and s-expressions, offsets and style references.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FragmentIon.h"
#include "RecordingHandler.h"
#include "TestBook.h"
#include "fragments/StreamReaderUtils.h"
#include "qzsdk/Condition.h"
#include "qzsdk/PropertyList.h"

namespace {

using fragtest::RecordingHandler;
using fragtest::TestBook;
using qzsdk::ElementOffset;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::StreamReaderUtils;

// The value that the default handler operations make of field `f`.
PropertyValue readField(TestBook& book, std::string const& ion, int* result = nullptr) {
    // Each call gets a fresh handler, so no value from an earlier read can show up here; just the
    // book and its symbols carry over from call to call.
    RecordingHandler handler(&book);
    // The text becomes the value of the single field `f`, so `ion` has to be one complete value.
    int r = fragtest::parseTop(&book, fragtest::textFragment("{f: " + ion + "}"), handler);
    if (result) *result = r;
    return handler.valueOf(book.symbol("f"));
}

// Like `readField`, but under a field name the caller picks, for readings that depend on the name:
// `keep_together` and `float` fold into flags, and `condition`, `include` and `exclude` turn an
// s-expression into a condition.
PropertyValue readNamed(TestBook& book, std::string const& field, std::string const& ion,
                        int* result = nullptr) {
    RecordingHandler handler(&book);
    int r = fragtest::parseTop(&book, fragtest::textFragment("{" + field + ": " + ion + "}"),
                               handler);
    if (result) *result = r;
    return handler.valueOf(book.symbol(field));
}

// One struct that should shrink to a single number: its text, the exact kind expected and the
// number that `asFloat` should give.
struct DimensionCase {
    char const* ion;
    std::uint32_t kind;
    float number;
};

class Dimensions : public ::testing::TestWithParam<DimensionCase> {};

TEST_P(Dimensions, BecomeNumbersWithUnits) {
    TestBook book;
    DimensionCase c = GetParam();
    PropertyValue v = readField(book, c.ion);
    EXPECT_EQ(v.getKind(), c.kind) << c.ion;
    EXPECT_FLOAT_EQ(v.asFloat(), c.number) << c.ion;
}

INSTANTIATE_TEST_SUITE_P(
    StructReader, Dimensions,
    ::testing::Values(DimensionCase{"{value: 12, unit: em}", 0x403, 12},
                      DimensionCase{"{value: 1.5e0, unit: in}", 0x101, 108},
                      DimensionCase{"{value: 2, unit: cm}", 0x401, 56},
                      DimensionCase{"{value: 10, unit: mm}", 0x401, 28},
                      DimensionCase{"{unit: px}", 0x100, 0},
                      DimensionCase{"{value: 3, unit: percent}", 0x402, 3},
                      DimensionCase{"{value: 4}", 0x401, 4},
                      DimensionCase{"{value: 2, unit: vmax}", 0x40C, 2},
                      DimensionCase{"{value: 2147483647, unit: in}", 0x401, 2147483647.0f}));

TEST(StructReader, OtherStructsBecomePropertyLists) {
    TestBook book;
    // With neither `value` nor `unit` there is no dimension to form, so the result is a list with
    // nothing set, not an unset value.
    PropertyValue empty = readField(book, "{}");
    ASSERT_EQ(empty.getKind(), PropertyValue::kPropertyList);
    EXPECT_TRUE(empty.asPropertyList()->nothingSet());

    // One extra field is enough to keep the struct a property list, even with `value` and `unit`
    // present. The integer 3 then comes back with the fraction kind 0x100, and the unit as a plain
    // symbol.
    PropertyValue mixed = readField(book, "{value: 3, unit: em, color: 5}");
    ASSERT_EQ(mixed.getKind(), PropertyValue::kPropertyList);
    auto list = mixed.asPropertyList();
    EXPECT_EQ(list->getProperty(qzSymbol("color")).asInt(), 5);
    EXPECT_EQ(list->getProperty(qzSymbol("value")).getKind(), 0x100u);
    EXPECT_FLOAT_EQ(list->getProperty(qzSymbol("value")).asFloat(), 3);
    EXPECT_EQ(list->getProperty(qzSymbol("unit")).getPayload(), qzSymbol("em"));

    // A zero `value` with its unit leaves no entry behind, unlike the 3 above, so `height` is the
    // one property counted.
    PropertyValue zero = readField(book, "{value: 0, unit: pt, height: 1}");
    auto only = zero.asPropertyList();
    ASSERT_TRUE(only);
    EXPECT_EQ(only->count(), 1);
    EXPECT_TRUE(only->hasProperty(qzSymbol("height"), false));

    // The shrinking also works one level down: the inner struct arrives in the outer list as a
    // number of kind 0x403, not as a list.
    PropertyValue nested = readField(book, "{inner: {value: 2, unit: em}}");
    auto outer = nested.asPropertyList();
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->getProperty(book.symbol("inner")).getKind(), 0x403u);
}

// `packed` is compared when `result` is 0; a row that expects an error leaves it at 0.
struct PackedCase {
    char const* field;
    char const* ion;
    int result;
    int packed;
};

class PackedValues : public ::testing::TestWithParam<PackedCase> {};

TEST_P(PackedValues, FoldIntoFlags) {
    TestBook book;
    PackedCase c = GetParam();
    int result = 0;
    PropertyValue v = readNamed(book, c.field, c.ion, &result);
    EXPECT_EQ(result, c.result) << c.ion;
    if (c.result == 0) {
        EXPECT_EQ(v.getKind(), 0x400u) << c.ion;
        EXPECT_EQ(v.asInt(), c.packed) << c.ion;
    }
}

// For the keep fields, `first` fills the low four bits and `last` the next four, each held to 0
// through 15: 2 and 20 give 0xF2, and -3 with 2 gives 0x20. An unknown field such as `middle`
// fails with 14. For `float`, a lone `center` gives 0x44, and a following `left` replaces the low
// digit to make 0x41. The 5 in the last list does not make the read fail.
INSTANTIATE_TEST_SUITE_P(
    KeepTogetherAndFloat, PackedValues,
    ::testing::Values(PackedCase{"keep_together", "{first: 2, last: 20}", 0, 0xF2},
                      PackedCase{"keep_lines_together", "{last: 3}", 0, 0x30},
                      PackedCase{"keep_together", "{first: -3, last: 2}", 0, 0x20},
                      PackedCase{"keep_together", "{first: 1, middle: 2}", 14, 0},
                      PackedCase{"float", "[center]", 0, 0x44},
                      PackedCase{"float", "[center, left]", 0, 0x41},
                      PackedCase{"float", "[top, right]", 0, 0x12},
                      PackedCase{"float", "[snap_block, bottom, 5]", 0, 0x120}));

TEST(ListReader, ElementsKeepTheirKinds) {
    TestBook book;
    PropertyValue v = readField(book, "[1, \"two\", three, {value: 4, unit: em}, [5], 6.5e0]");
    std::vector<PropertyValue> const* elements = nullptr;
    // The later lines index through `elements`, so the test has to stop here if the value is not a
    // list.
    ASSERT_TRUE(v.asList(&elements));
    ASSERT_EQ(elements->size(), 6u);
    EXPECT_EQ((*elements)[0].getKind(), 0x400u);
    EXPECT_EQ(book.stringText((*elements)[1].getPayload()), "two");
    EXPECT_EQ((*elements)[2].getPayload(), book.symbol("three"));
    // Elements go through the same conversions as fields: the struct becomes a dimension, while
    // the inner list stays one element and is not flattened.
    EXPECT_EQ((*elements)[3].getKind(), 0x403u);
    EXPECT_EQ((*elements)[4].getKind(), PropertyValue::kList);
    EXPECT_EQ((*elements)[5].getKind(), 0x100u);
}

TEST(SExpReader, ParametersTakeTheirType) {
    TestBook book;
    // The leading symbol sets the kind and the second one becomes the payload; with a single
    // symbol, as in `(title)`, the kind is 0x201.
    PropertyValue typed = readField(book, "(asString title)");
    EXPECT_EQ(typed.getKind(), 0x202u);
    EXPECT_EQ(typed.getPayload(), book.symbol("title"));

    PropertyValue plain = readField(book, "(title)");
    EXPECT_EQ(plain.getKind(), 0x201u);

    // A type with no name after it makes no parameter at all.
    PropertyValue none = readField(book, "(asNumber)");
    EXPECT_TRUE(none.isUnset());

    int result = 0;
    // The name has to be a symbol; a string in its place fails with 24.
    readField(book, "(asString \"title\")", &result);
    EXPECT_EQ(result, 24);
}

TEST(SExpReader, ConditionsKeepTheirExpression) {
    TestBook book;
    PropertyValue v = readNamed(book, "condition", "(my_test {a: 1} (inner 2))");
    ASSERT_EQ(v.getKind(), PropertyValue::kCondition);
    auto const* expression = v.asCondition()->getExpression();
    // These checks stop the test before a null or short expression is dereferenced below.
    ASSERT_NE(expression, nullptr);
    ASSERT_EQ(expression->size(), 3u);
    EXPECT_EQ((*expression)[0]->getValue().getPayload(), book.symbol("my_test"));
    EXPECT_EQ((*expression)[1]->getValue().getKind(), PropertyValue::kPropertyList);
    // A nested s-expression is a node with an expression of its own, here `inner` and 2, where the
    // struct before it is a node with a value.
    ASSERT_NE((*expression)[2]->getExpression(), nullptr);
    EXPECT_EQ((*expression)[2]->getExpression()->size(), 2u);

    // Empty parentheses still make a condition under this name, whereas `(asNumber)` under a plain
    // field gives nothing.
    PropertyValue empty = readNamed(book, "include", "()");
    ASSERT_EQ(empty.getKind(), PropertyValue::kCondition);
}

TEST(SExpReader, FailedConditionIsDiscarded) {
    TestBook book;
    // 300 nested levels are deep enough to make the read fail. The test pins no particular code,
    // just that the field stays unset instead of holding a half-built condition.
    std::string deep = std::string(300, '(') + std::string(300, ')');
    int result = 0;
    PropertyValue v = readNamed(book, "exclude", deep, &result);
    EXPECT_NE(result, 0);
    EXPECT_TRUE(v.isUnset());
}

// `first` and `second` are the two words of a point; a scalar uses `first` alone, and a raw offset
// is checked by kind only.
struct OffsetCase {
    char const* name;
    char const* ion;
    bool allowSize;
    int result;
    ElementOffset::Kind kind;
    std::uint32_t first, second;
};

class Offsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(Offsets, ComeFromValues) {
    TestBook book;
    OffsetCase c = GetParam();
    PropertyValue v = readField(book, c.ion);
    // The 99 is a marker: rows that expect 22 also expect this scalar back, which shows that a
    // refused conversion leaves `out` as it was.
    ElementOffset out = ElementOffset::scalar(99);
    EXPECT_EQ(StreamReaderUtils::toElementOffset(v, out, c.allowSize), c.result) << c.name;
    EXPECT_EQ(out.kind(), c.kind) << c.name;
    if (c.kind == ElementOffset::Point) {
        std::uint8_t const* data = out.storage().data();
        ASSERT_NE(data, nullptr);
        std::uint32_t words[2];
        // The storage is a byte pointer, so the two 32-bit words are copied out instead of being
        // read through a cast, which could break alignment rules.
        std::memcpy(words, data, 8);
        EXPECT_EQ(words[0], c.first) << c.name;
        EXPECT_EQ(words[1], c.second) << c.name;
    } else if (c.kind == ElementOffset::Scalar) {
        EXPECT_EQ(out.value(), c.first) << c.name;
    }
}

// 7.9 is cut to 7, not rounded. `width` and `height` stand in for `left` and `top` when
// `allowSize` is set, but one coordinate alone is refused with 22 even then.
INSTANTIATE_TEST_SUITE_P(
    ToElementOffset, Offsets,
    ::testing::Values(
        OffsetCase{"integer", "7", false, 0, ElementOffset::Scalar, 7, 0},
        OffsetCase{"float", "7.9e0", false, 0, ElementOffset::Scalar, 7, 0},
        OffsetCase{"left top", "{left: 3, top: 4}", false, 0, ElementOffset::Point, 3, 4},
        OffsetCase{"size allowed", "{width: 5, height: 6}", true, 0, ElementOffset::Point, 5, 6},
        OffsetCase{"size refused", "{width: 5, height: 6}", false, 22, ElementOffset::Scalar, 99,
                   0},
        OffsetCase{"left only", "{left: 3}", true, 22, ElementOffset::Scalar, 99, 0},
        OffsetCase{"blob", "{{AQID}}", false, 0, ElementOffset::Raw, 0, 0}));

TEST(StyleReferences, NeedAList) {
    EXPECT_EQ(StreamReaderUtils::applyStyleReferences(nullptr, false), 8);
    TestBook book;
    qzsdk::__PropertyList list(&book);
    // The test puts no style into the book under this symbol, and the call still reports 0; a null
    // list is what gives 8.
    list.setProperty(qzSymbol("style"), PropertyValue::fromBookSymbol(book.symbol("missing")));
    EXPECT_EQ(StreamReaderUtils::applyStyleReferences(&list, false), 0);
}

}  // namespace
