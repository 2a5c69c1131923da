// Tests of property values: unit tags, conversions, equality, strings through the table,
// lists, shared data, blobs, conditions and time stamps.
#include "qzsdk/PropertyValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ion_timestamp.h"
#include "qzsdk/ComplexValues.h"
#include "qzsdk/Condition.h"
#include "qzsdk/CorePropertyList.h"

namespace qzsdk {
namespace {

using PV = PropertyValue;

// The kind is a base plus the unit code: 0x400 for integers and 0x100 for floats. With em as 3 an
// integer gets 0x403, and with vmax as 12 a float gets 0x10C. Unsigned integers use 0x40D, the
// code just after the last unit.
TEST(QzsdkPropertyValue, NumberTagsCarryTheUnitCode) {
    struct Case {
        PV value;
        std::uint32_t kind;
    } cases[] = {
        {PV::fromInt(5, PV::em), 0x403},        {PV::fromFloat(1.5f, PV::rem), 0x107},
        {PV::fromInt(12, PV::point), 0x401},    {PV::fromInt(1, PV::ex), 0x404},
        {PV::fromInt(1, PV::ch), 0x408},        {PV::fromInt(1, PV::lh), 0x405},
        {PV::fromInt(1, PV::gridlines), 0x406}, {PV::fromFloat(1, PV::vmax), 0x10C},
        {PV::fromUnsignedInt(3), 0x40D},
    };
    for (auto const& c : cases) EXPECT_EQ(c.value.getKind(), c.kind);
}

TEST(QzsdkPropertyValue, UnitOutOfRangeGivesUnsetKeepingTheNumber) {
    // Unit 13 is one past vmax, and with the integer base it would form 0x40D, the kind of
    // unsigned numbers. The value becomes unset instead. Its payload stays readable, and
    // comparison with Unset ignores it.
    PV v = PV::fromInt(7, static_cast<PV::eValueUnits>(13));
    EXPECT_EQ(v.getKind(), PV::kUnset);
    EXPECT_EQ(v, PV::Unset);
    EXPECT_EQ(v.asInt(), 7);
    EXPECT_EQ(PV::fromFloat(2, static_cast<PV::eValueUnits>(-1)).getKind(), PV::kUnset);
}

TEST(QzsdkPropertyValue, Conversions) {
    // Conversion to an integer cuts toward zero, so -2.7 gives -2 and not -3.
    EXPECT_EQ(PV::fromFloat(-2.7f, PV::px).asInt(), -2);
    // A float has 24 significant bits, so 4294967295 rounds up to 4294967296.
    EXPECT_EQ(PV(PV::kUnsignedInt, 0xFFFFFFFFu).asFloat(), 4294967296.0f);
    EXPECT_EQ(PV::fromInt(-3, PV::px).asFloat(), -3.0f);
    EXPECT_EQ(PV::fromFloat(3.9f, PV::px).asUnsignedInt(), 3u);
    // Floats beyond the integer range saturate instead of overflowing.
    EXPECT_EQ(PV::fromFloat(1e20f, PV::px).asInt(), 2147483647);
    // NaN has no nearest integer to saturate to and is defined here to give 0.
    EXPECT_EQ(PV::fromFloat(NAN, PV::px).asInt(), 0);
    EXPECT_FALSE(PV::Unset.asBool());
    EXPECT_TRUE(PV::fromSymbol(5).asBool());
    EXPECT_TRUE(PV::fromBookSymbol(5).isSymbol());
    EXPECT_FALSE(PV::fromParameter(5, PV::SymbolParameter).isSymbol());
    EXPECT_EQ(PV::fromParameter(16, PV::NumberParameter).getKind(), 0x203u);
}

TEST(QzsdkPropertyValue, EqualityAcrossKinds) {
    // Pixel numbers compare by value across integer and float, while other units also need the
    // same kind, except that zero is equal in different units. Against a boolean only truth
    // counts, so 0.25 point equals True. NaN differs even from itself, and a symbol differs from a
    // book symbol with the same id.
    struct Case {
        PV a, b;
        bool equal;
    } cases[] = {
        {PV::Zero, PV::False, true},
        {PV::One, PV::True, true},
        {PV::True, PV::fromFloat(0.25f, PV::point), true},
        {PV::fromInt(4, PV::px), PV::fromFloat(4.0f, PV::px), true},
        {PV::fromInt(4, PV::point), PV::fromFloat(4.0f, PV::point), false},
        {PV::fromInt(5, PV::em), PV::fromFloat(5.0f, PV::em), false},
        {PV::fromInt(0, PV::em), PV::fromFloat(0.0f, PV::vw), true},
        {PV::fromFloat(0.0f, PV::px), PV::fromFloat(-0.0f, PV::px), true},
        {PV::fromFloat(NAN, PV::px), PV::fromFloat(NAN, PV::px), false},
        {PV::Unset, PV::Unset, true},
        {PV::Unset, PV::Zero, false},
        {PV::Unset, PV::EmptyString, false},
        {PV::fromSymbol(10), PV::fromSymbol(10), true},
        {PV::fromSymbol(10), PV::fromBookSymbol(10), false},
        {PV::fromSymbol(1), PV::True, false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << std::hex << c.a.getKind() << " " << c.b.getKind();
        // Comparison branches on the kinds of both operands, so the swapped order is checked as
        // well.
        EXPECT_EQ(c.b == c.a, c.equal) << std::hex << c.a.getKind() << " " << c.b.getKind();
    }
}

TEST(QzsdkPropertyValue, ComplexEqualityByContentOrIdentity) {
    std::uint8_t bytes[] = {1, 2, 3};
    // Blobs and inline strings compare by length and content, although each call creates separate
    // data.
    EXPECT_EQ(PV::fromBlob(bytes, 3), PV::fromBlob(bytes, 3));
    EXPECT_NE(PV::fromBlob(bytes, 3), PV::fromBlob(bytes, 2));
    EXPECT_EQ(PV::fromString("abc", 3), PV::fromString("abc", -1));
    EXPECT_NE(PV::fromString("abc", 3), PV::fromString("abd", 3));

    std::vector<PV> items{PV::One, PV::fromSymbol(320)};
    PV list1 = PV::fromList(items);
    PV list2 = PV::fromList(items);
    EXPECT_NE(list1, list2);
    // Copying shares the data, so the copy is equal, while a second list built from the same items
    // is not.
    PV copy = list1;
    EXPECT_EQ(copy, list1);

    // Lists compare by the identity of the value's data: each wrapping is its own.
    auto core = std::make_shared<CorePropertyList>();
    PV wrapped = PV::fromCorePropertyList(core);
    EXPECT_EQ(wrapped, PV(wrapped));
    EXPECT_NE(wrapped, PV::fromCorePropertyList(core));
}

TEST(QzsdkPropertyValue, StringsThroughTheTable) {
    auto table = qzds::IStringTable::create();
    // The value holds just an index into the table, so the same table is needed to read the text
    // back. A length of -1 has the text measured.
    PV v = PV::fromString(table.get(), "hello", -1);
    EXPECT_EQ(v.getKind(), PV::kString);
    EXPECT_STREQ(v.asRawString(table.get()), "hello");
    EXPECT_EQ(PV::fromString(table.get(), "", 0), PV::EmptyString);
    EXPECT_EQ(PV::fromString(table.get(), nullptr, 4), PV::EmptyString);

    qzds::ImmutableString s = table->registerString("x", 1);
    EXPECT_EQ(PV::fromString(table.get(), s).asStringID(), s.id());

    qzds::ImmutableString out;
    EXPECT_EQ(v.asString(table.get(), out), 0);
    EXPECT_TRUE(out == "hello");
    // The codes keep two failures apart: 19 for a value that is not a string, and 2 for a string
    // whose index the table does not know. The raw accessor answers the latter with nullptr.
    EXPECT_EQ(PV::True.asString(table.get(), out), 19);
    PV unknown(PV::kString, 999);
    EXPECT_EQ(unknown.asString(table.get(), out), 2);
    EXPECT_EQ(unknown.asRawString(table.get()), nullptr);

    int length = 0;
    // An inline string carries its own bytes and needs no table. It may contain a zero byte, so
    // the returned length must be used; strlen would stop after 2 of the 4 bytes.
    PV inl = PV::fromString("ab\0c", 4);
    char const* text = inl.asRawString(nullptr, length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::memcmp(text, "ab\0c", 4), 0);
}

TEST(QzsdkPropertyValue, ListAccess) {
    PV list = PV::fromList({PV::One, PV::Zero});
    EXPECT_FALSE(list.asList(static_cast<std::vector<PV> const**>(nullptr)));
    std::vector<PV> const* items = nullptr;
    ASSERT_TRUE(list.asList(&items));
    EXPECT_EQ(items->size(), 2u);
    std::vector<PV> copy{PV::True};
    // A failed copy leaves the caller's vector as it was, whereas a failed asList resets the
    // caller's pointer to null.
    EXPECT_FALSE(PV::One.asListCopy(copy));
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_TRUE(list.asListCopy(copy));
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_FALSE(PV::One.asList(&items));
    EXPECT_EQ(items, nullptr);
}

TEST(QzsdkPropertyValue, SharedDataLivesWithItsLastValue) {
    auto core = std::make_shared<CorePropertyList>();
    // The weak pointer observes the data without keeping it alive. Once core is reset just the two
    // values own it, so it must survive the first release and end with the second.
    std::weak_ptr<CorePropertyList> watch = core;
    PV v = PV::fromCorePropertyList(core);
    core.reset();
    PV copy = v;
    const PV& same = v;
    v = same;  // self-assignment keeps the data
    EXPECT_EQ(v.asCorePropertyList().get(), copy.asCorePropertyList().get());
    v = PV::Unset;
    EXPECT_FALSE(watch.expired());
    copy = PV::Unset;
    EXPECT_TRUE(watch.expired());
}

TEST(QzsdkPropertyValue, BlobsAndConditionsOwnTheirData) {
    char* buffer = static_cast<char*>(std::malloc(4));
    std::memcpy(buffer, "abcd", 4);
    // The value takes over the malloc buffer and clears the caller's pointer, so the caller must
    // not free it.
    PV blob = makeAdoptedBlobValue(buffer, 4);
    EXPECT_EQ(buffer, nullptr);
    int length = 0;
    ASSERT_NE(blob.asBlob(&length), nullptr);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(PV::One.asBlob(&length), nullptr);

    PV condition = PV::getNewCondition();
    ASSERT_NE(condition.asMutableCondition(), nullptr);
    // The parameter is pushed through the mutable view and read through the constant one, so both
    // must refer to the same condition.
    EXPECT_EQ(condition.asMutableCondition()->pushParameter(PV::fromSymbol(292)), 0);
    EXPECT_EQ(condition.asCondition()->getExpression()->size(), 1u);
    EXPECT_EQ(PV::One.asCondition(), nullptr);
}

TEST(QzsdkPropertyValue, FromComplexDataByType) {
    EXPECT_EQ(PV::fromComplexData(nullptr), PV::Unset);
    EXPECT_EQ(PV::fromComplexData(std::make_shared<StringPropertyValue>("a", 1)).getKind(),
              PV::kInlineString);
    EXPECT_EQ(PV::fromComplexData(std::make_shared<TimestampPropertyValue>(TimeStamp{})).getKind(),
              PV::kTimeStamp);
    // A type number that fromComplexData does not recognise gives an unset kind, as a null pointer
    // does.
    struct Other : IComplexData {
        int getType() const override { return 9; }
    };
    EXPECT_EQ(PV::fromComplexData(std::make_shared<Other>()).getKind(), PV::kUnset);
}

TEST(QzsdkPropertyValue, TimestampDropsTheFraction) {
    _ion_timestamp ion{};
    ASSERT_EQ(ion_timestamp_for_second(&ion, 2020, 2, 29, 23, 59, 58), 0);
    // A nonzero fraction gives the conversion something to drop.
    decQuadFromInt32(&ion.fraction, 7);
    TimeStamp ts(&ion);
    EXPECT_EQ(ts.year, 2020);
    EXPECT_EQ(ts.seconds, 58);
    PV v = PV::fromTimeStamp(ts);
    EXPECT_EQ(v.asTimeStamp(), ts);

    _ion_timestamp back{};
    // The target starts with a fraction of its own. Converting back fills in the date and
    // precision but must leave this field alone, which the byte comparison confirms.
    decQuadFromInt32(&back.fraction, 3);
    decQuad const kept = back.fraction;
    ASSERT_TRUE(v.asTimeStamp().toIonTimestamp(&back));
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.precision, ion.precision);
    EXPECT_EQ(std::memcmp(&kept, &back.fraction, sizeof kept), 0);
    EXPECT_FALSE(ts.toIonTimestamp(nullptr));
}

}  // namespace
}  // namespace qzsdk
