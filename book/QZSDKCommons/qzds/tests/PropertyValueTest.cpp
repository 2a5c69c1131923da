// Tests of the data-structure property values and property lists: kinds, units, equality,
// strings, blobs, lists, maps and time stamps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "qzds/PropertyValue.h"

using namespace qzds;
using Units = PropertyValue::eValueUnits;

namespace {

// The tests build property values through small helpers and check the kind, payload and accessors
// that result, then equality between values. Kinds are compared as plain numbers, so the tables
// pin the numbering as well as the behaviour. Accessors asked for the wrong kind are expected to
// report it through a null pointer, false or an error code. The last test covers the list that
// stores values under numeric keys.
PropertyValue intValue(int v, int unit = 0) {
    PropertyValue p;
    p.createInt(v, static_cast<Units>(unit));
    return p;
}

PropertyValue floatValue(float v, int unit = 0) {
    PropertyValue p;
    p.createFloat(v, static_cast<Units>(unit));
    return p;
}

PropertyValue boolValue(bool v) {
    PropertyValue p;
    p.createBool(v);
    return p;
}

}  // namespace

// Unit numbers and kind numbers do not run in the same order: unit 4 is kind 0x407 while unit 5 is
// 0x404. The table guards that mapping, and getMeasureUnit must lead back from the kind to the
// unit.
TEST(PropertyValue, KindsAndUnits) {
    struct Case {
        int unit;
        PropertyValueType intKind;
    } cases[] = {{0, 0x400}, {1, 0x401}, {3, 0x403}, {4, 0x407}, {5, 0x404},
                 {6, 0x408}, {7, 0x405}, {8, 0x406}, {12, 0x40C}};
    for (auto const& c : cases) {
        PropertyValue v = intValue(5, c.unit);
        EXPECT_EQ(v.kind(), c.intKind) << c.unit;
        // A float kind lies 0x300 below the integer kind of the same unit, so unit 3 gives 0x403
        // for integers and 0x103 for floats.
        EXPECT_EQ(floatValue(1.5f, c.unit).kind(), c.intKind - 0x300) << c.unit;
        Units back{};
        ASSERT_EQ(PropertyValue::getMeasureUnit(v.kind(), back), 0);
        EXPECT_EQ(back, c.unit);
    }
    PropertyValue bad = intValue(3, 13);  // no such unit
    EXPECT_EQ(bad.kind(), kKindUnset);
    // An unknown unit leaves the kind unset, yet the number is still stored in the payload.
    EXPECT_EQ(bad.payload(), 3u);
    Units unit{};
    // None of these kinds stands for a measure, so the lookup must refuse them instead of
    // returning some unit.
    for (PropertyValueType kind : {kKindUnsignedInteger, kKindString, kKindList, 0x10Du, 1u}) {
        EXPECT_EQ(PropertyValue::getMeasureUnit(kind, unit), kInvalidArgument) << kind;
    }
    PropertyValue u;
    // The number is above the signed 32-bit maximum of 2147483647, so reading the payload as a
    // signed integer would give a wrong float.
    u.createUnsignedInt(4000000000u);
    EXPECT_EQ(u.kind(), 0x40Du);
    EXPECT_FLOAT_EQ(u.asFloat(), 4e9f);
    EXPECT_FLOAT_EQ(intValue(-7).asFloat(), -7.0f);
    EXPECT_FLOAT_EQ(floatValue(2.25f).asFloat(), 2.25f);
    PropertyValue d;
    d.createDouble(0.5, PropertyValue::em);
    EXPECT_EQ(d.kind(), 0x103u);
    PropertyValue param;
    // The parameter type itself becomes the kind, and the first argument becomes the payload.
    param.createParameter(77, static_cast<PropertyValue::eParameterTypes>(513));
    EXPECT_EQ(param.kind(), 513u);
    EXPECT_EQ(param.payload(), 77u);
}

// Plain integers and floats compare by number, but 5em as integer and as float differ because
// their kinds do. Booleans compare by whether the other number is zero, and zeros match across
// units. An unset value equals another unset one, but not 0.
TEST(PropertyValue, NumericEquality) {
    struct Case {
        PropertyValue a, b;
        bool equal;
        char const* what;
    } cases[] = {
        {intValue(5), floatValue(5.0f), true, "5 and 5.0"},
        {intValue(5, 3), floatValue(5.0f, 3), false, "5em and 5.0em"},
        {intValue(5, 3), intValue(5, 3), true, "same kind"},
        {intValue(5, 3), intValue(5, 4), false, "different units"},
        {boolValue(true), intValue(42), true, "true and a non-zero number"},
        {boolValue(true), floatValue(0.5f, 2), true, "true and a non-zero measure"},
        {boolValue(false), intValue(0), true, "false and 0"},
        {boolValue(false), floatValue(0.0f), true, "false and 0.0"},
        {boolValue(true), intValue(0), false, "true and 0"},
        {intValue(0, 1), floatValue(0.0f, 5), true, "zeros of any unit"},
        {intValue(2), floatValue(2.5f), false, "different numbers"},
        {PropertyValue(), PropertyValue(), true, "unset"},
        {PropertyValue(), intValue(0), false, "unset and 0"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        // Most rows mix two kinds, so both orders are tried to show that equality is symmetric.
        EXPECT_EQ(c.b == c.a, c.equal) << c.what;
    }
}

TEST(PropertyValue, Strings) {
    auto table = IStringTable::create();
    PropertyValue interned;
    // A length of -1 has the table measure the text up to its terminating zero.
    interned.createString(table.get(), "hello", -1);
    EXPECT_EQ(interned.kind(), kKindString);
    int length = 0;
    EXPECT_STREQ(interned.asRawString(table.get(), length), "hello");
    EXPECT_EQ(length, 5);
    ImmutableString s;
    EXPECT_EQ(interned.asString(table.get(), s), 0);
    EXPECT_TRUE(s == "hello");
    PropertyValue same;
    // Registering the same text again must lead to the same ID, whether the value gets a raw
    // string or an already registered one.
    same.createString(table.get(), table->registerString("hello", -1));
    EXPECT_EQ(same.asStringID(), interned.asStringID());
    auto other = IStringTable::create();
    PropertyValue moved;
    moved.createString(other.get(), s);  // a string of another table is registered here
    EXPECT_STREQ(moved.asRawString(other.get()), "hello");

    PropertyValue stale;
    // No string was registered under this ID, so the raw accessor returns null and the string
    // accessor returns an error code.
    stale.createStringID(99);
    EXPECT_EQ(stale.asRawString(table.get()), nullptr);
    EXPECT_EQ(stale.asString(table.get(), s), kStringNotInTable);

    PropertyValue inline1, inline2;
    // The explicit length keeps the zero inside the text: all three characters must survive, in
    // the value and in the copy taken from it.
    inline1.createString("a\0b", 3);
    inline2.createString("a\0b", 3);
    EXPECT_EQ(inline1.kind(), kKindInlineString);
    // Inline text is held by the value, so it can be read without a table.
    EXPECT_EQ(inline1.asRawString(nullptr, length)[2], 'b');
    EXPECT_EQ(length, 3);
    // The two values were created separately, so this equality rests on their content.
    EXPECT_TRUE(inline1 == inline2);
    ImmutableString copy;
    EXPECT_EQ(inline1.asString(nullptr, copy), 0);
    EXPECT_EQ(copy.length(), 3u);
    EXPECT_EQ(intValue(1).asString(table.get(), copy), kWrongKind);
    EXPECT_EQ(intValue(1).asRawString(table.get()), nullptr);
}

TEST(PropertyValue, BlobsListsAndMaps) {
    unsigned char bytes[] = {1, 2, 3};
    PropertyValue blob, adopted;
    blob.createBlob(bytes, 3);
    auto* heap = static_cast<unsigned char*>(std::malloc(3));
    std::memcpy(heap, bytes, 3);
    // The block comes from malloc and is handed over: the test does not free it afterwards.
    adopted.adoptBlob(heap, 3);
    int length = 0;
    ASSERT_NE(blob.asBlob(&length), nullptr);
    EXPECT_EQ(length, 3);
    // Blobs compare by content, whether the bytes were copied or adopted.
    EXPECT_TRUE(blob == adopted);
    bytes[0] = 9;
    EXPECT_EQ(blob.asBlob(nullptr)[0], 1);  // a copy
    EXPECT_EQ(intValue(1).asBlob(&length), nullptr);

    PropertyValue list;
    list.createList({intValue(1), intValue(2)});
    // Copying the value does not copy the list, so an element pushed through one is seen through
    // the other.
    PropertyValue copy = list;
    std::vector<PropertyValue>* mutableList = nullptr;
    ASSERT_TRUE(copy.asList(&mutableList));
    mutableList->push_back(intValue(3));
    std::vector<PropertyValue> const* seen = nullptr;
    ASSERT_TRUE(list.asList(&seen));
    EXPECT_EQ(seen->size(), 3u);  // the data is shared
    std::vector<PropertyValue> snapshot;
    // Unlike asList, this fills a separate vector, which is then used to build a list with the
    // same elements but its own identity.
    EXPECT_TRUE(list.asListCopy(snapshot));
    EXPECT_EQ(snapshot.size(), 3u);
    EXPECT_TRUE(list == copy);
    PropertyValue otherList;
    otherList.createList(snapshot);
    EXPECT_FALSE(list == otherList);  // lists compare by identity
    // A failed asList also clears the pointer, so the earlier list cannot be used by mistake.
    EXPECT_FALSE(intValue(1).asList(&seen));
    EXPECT_EQ(seen, nullptr);

    auto map = std::make_shared<PropertyList>();
    PropertyValue mapValue;
    mapValue.createPropertyList(map);
    EXPECT_EQ(mapValue.kind(), kKindPropertyMap);
    // The very same shared object comes back, not a copy with equal content.
    EXPECT_EQ(mapValue.asPropertyList(), map);
    EXPECT_EQ(list.asPropertyList(), nullptr);
}

TEST(PropertyValue, ComplexDataKinds) {
    // A bare implementation that only reports a type number, used to see how the value picks its
    // kind from that number alone.
    struct Other : IComplexData {
        int type;
        explicit Other(int t) : type(t) {}
        int getType() const override { return type; }
    };
    // Types 1 to 6 have kinds of their own, in no regular order; 0 and 9 both fall back to kind 1.
    struct Case {
        int type;
        PropertyValueType kind;
    } cases[] = {{0, 1},     {1, 0x801}, {2, 0x800}, {3, 0x802},
                 {4, 0x803}, {5, 0x804}, {6, 0x900}, {9, 1}};
    for (auto const& c : cases) {
        PropertyValue v;
        v.createComplexData(std::make_shared<Other>(c.type));
        EXPECT_EQ(v.kind(), c.kind) << c.type;
        EXPECT_NE(v.complexData(), nullptr);
        // Foreign data of a known type is never taken for ours.
        EXPECT_EQ(v.asBlob(nullptr), nullptr);
        EXPECT_EQ(v.asPropertyList(), nullptr);
        EXPECT_EQ(v.asTimeStamp(), nullptr);
    }
    PropertyValue none;
    // A null pointer makes the value unset, unlike an object of unknown type, which is still
    // stored.
    none.createComplexData(nullptr);
    EXPECT_EQ(none.kind(), kKindUnset);
}

TEST(PropertyValue, TimeStamps) {
    unsigned char fraction[16] = {};
    fraction[15] = 5;
    auto a = TimeStampRecord::create(2024, 5, 6, 7, 8, 9, 0x77 | 0x80, 60, fraction);
    // A second record with the same fields, so that equality of the values is shown to compare
    // fields and not pointers.
    auto b = TimeStampRecord::create(2024, 5, 6, 7, 8, 9, 0x77 | 0x80, 60, fraction);
    PropertyValue va, vb;
    va.createTimeStamp(a);
    vb.createTimeStamp(b);
    EXPECT_EQ(va.kind(), kKindTimeStamp);
    EXPECT_EQ(va.asTimeStamp(), a);
    EXPECT_TRUE(va == vb);
    EXPECT_EQ(a->year, 2024);
    EXPECT_EQ(a->tz_offset, 60);

    // Fields below the precision do not count; the offset counts from minute precision on.
    auto dayOnly1 = TimeStampRecord::create(2024, 5, 6, 1, 2, 3, 0x07, 0, nullptr);
    // Hour, minute, second and offset all differ from the first record, but with flags 0x07 they
    // are ignored.
    auto dayOnly2 = TimeStampRecord::create(2024, 5, 6, 4, 5, 6, 0x07, 99, nullptr);
    EXPECT_TRUE(TimeStampRecord::equal(*dayOnly1, *dayOnly2));
    // Only the offset differs from the first record, which is enough to make them unequal at this
    // precision.
    auto otherOffset = TimeStampRecord::create(2024, 5, 6, 7, 8, 9, 0x77 | 0x80, 120, fraction);
    EXPECT_FALSE(TimeStampRecord::equal(*a, *otherOffset));
    // The array is changed after the first record was made from it, so the inequality below also
    // requires that record to hold its own copy of the fraction.
    fraction[15] = 6;
    auto otherFraction = TimeStampRecord::create(2024, 5, 6, 7, 8, 9, 0x77 | 0x80, 60, fraction);
    EXPECT_FALSE(TimeStampRecord::equal(*a, *otherFraction));
    auto noOffset = TimeStampRecord::create(2024, 5, 6, 7, 8, 9, 0x77, 60, nullptr);
    EXPECT_FALSE(TimeStampRecord::equal(*a, *noOffset));
    PropertyValue none;
    none.createTimeStamp(nullptr);
    EXPECT_EQ(none.kind(), kKindUnset);
}

TEST(PropertyList, SetGetReplace) {
    PropertyList list;
    // The preset value shows that a failed lookup leaves the output argument untouched.
    PropertyValue out = intValue(-1);
    EXPECT_EQ(list.getProperty(7, out), kPropertyNotPresent);
    EXPECT_TRUE(out == intValue(-1));
    EXPECT_EQ(list.setProperty(7, intValue(3)), 0);
    // Setting the same key again replaces the value instead of adding an entry, which the size of
    // 1 at the end confirms.
    EXPECT_EQ(list.setProperty(7, intValue(4)), 0);
    EXPECT_TRUE(list.hasProperty(7));
    EXPECT_FALSE(list.hasProperty(8));
    EXPECT_EQ(list.getProperty(7, out), 0);
    EXPECT_TRUE(out == intValue(4));
    EXPECT_EQ(list.getProperties().size(), 1u);
}
