// Serialized positions: the byte and Base64 forms of both versions, and refusal of bytes
// that are broken or of an unknown version.
#include "qzsdk/SerializedPosition.h"

#include <gtest/gtest.h>

#include <vector>

#include "storage/BookFactory.h"
#include "qzsdk/FormatSymbolTables.h"

namespace qzsdk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The factory is set up once before the first test of the suite and torn down after the last, so
// the tests share one initialized state and must not terminate it themselves.
class SerializedPositions : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { BookFactory::initialize(); }
    static void TearDownTestSuite() { BookFactory::terminate(); }
};

// Builds a raw offset of any length, including 0 and 3 bytes, which the scalar and point
// constructors used elsewhere in these tests do not give.
ElementOffset serializedPositionRaw(Bytes const& bytes) {
    return ElementOffset(
        ElementOffset::Raw,
        ElementOffset::OffsetStorage(bytes.data(), static_cast<unsigned>(bytes.size())));
}

// Builds a list of two values: a property map with x = 3 and y = 2.5, and the string "tail". It
// thus covers a nested container, an integer, a float and a string in one offset.
ElementOffset complexOffset() {
    qzds::PropertyValue x, y, list;
    x.createInt(3, qzds::PropertyValue::none);
    y.createFloat(2.5f, qzds::PropertyValue::none);  // units are not part of the Ion form
    auto props = std::make_shared<PositionPropertyList>();
    props->setProperty(kPositionX, x);
    props->setProperty(kPositionY, y);
    qzds::PropertyValue map;
    map.createPropertyList(props);
    qzds::PropertyValue text;
    text.createString("tail", 4);
    list.createList({map, text});
    ElementOffset offset;
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function that returns an offset.
    EXPECT_EQ(ElementOffset::createComplexElementOffset(offset, list, true), 0);
    return offset;
}

TEST_F(SerializedPositions, VersionOneBytes) {
    Position position(1000, ElementOffset::scalar(5));
    __SerializedPosition serialized(&position);
    // The header byte is followed by the element id and the offset, both with the low byte first:
    // 1000 is 0x3E8 and becomes E8 03 00 00, and 5 becomes 05 00 00 00.
    EXPECT_EQ(serialized.getBytes(), (Bytes{0x01, 0xE8, 0x03, 0, 0, 0x05, 0, 0, 0}));
    // The high four bits of the header hold the major version less one and the low four bits the
    // minor version, so 0x01 is 1.1, 0x11 is 2.1 and 0x21 has major 3.
    EXPECT_EQ(serialized.getMajorVersion(), 1);
    EXPECT_EQ(serialized.getMinorVersion(), 1);

    Position empty(7, serializedPositionRaw({}));
    // An offset without bytes adds nothing after the id, so the form ends after five bytes.
    EXPECT_EQ(__SerializedPosition(&empty).getBytes(), (Bytes{0x01, 7, 0, 0, 0}));
}

// Each position is read back twice, once straight from its bytes and once after a detour through
// the text form, and must equal the original both times.
TEST_F(SerializedPositions, RoundTripsThroughBytesAndText) {
    struct Case {
        char const* name;
        Position position;
    };
    Case const cases[] = {
        {"scalar", Position(1000, ElementOffset::scalar(5))},
        {"point", Position(42, ElementOffset(1.5, -2.25))},
        {"empty offset", Position(7, serializedPositionRaw({}))},
        {"three raw bytes", Position(0xFFFFFFFFu, serializedPositionRaw({1, 2, 3}))},
    };
    for (Case const& c : cases) {
        __SerializedPosition serialized(&c.position);
        // Stops here when serializing gave nothing, since the steps below would then only report
        // follow-on failures.
        ASSERT_FALSE(serialized.getBytes().empty()) << c.name;
        Position back;
        ASSERT_EQ(serialized.deserialize(back), 0) << c.name;
        EXPECT_EQ(back, c.position) << c.name;

        // The text is filled in by encodeString, so this call has to come before getText.
        serialized.encodeString();
        __SerializedPosition fromText(serialized.getText().c_str());
        EXPECT_EQ(fromText.getBytes(), serialized.getBytes()) << c.name;
        Position again;
        ASSERT_EQ(fromText.deserialize(again), 0) << c.name;
        EXPECT_EQ(again, c.position) << c.name;
    }
}

// Lists and property maps compare by identity; positions read back hold new ones.
bool sameValue(qzds::PropertyValue const& a, qzds::PropertyValue const& b) {
    // Values of different kinds never match, so an integer 3 and a float 3.0 differ. Past this
    // line one kind check covers both sides.
    if (a.kind() != b.kind()) return false;
    if (a.kind() == qzds::kKindList) {
        std::vector<qzds::PropertyValue> x, y;
        a.asListCopy(x);
        b.asListCopy(y);
        if (x.size() != y.size()) return false;
        // List order counts: items are compared pairwise by index, and nested lists or maps go
        // through the same function again.
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (!sameValue(x[i], y[i])) return false;
        }
        return true;
    }
    if (a.kind() == qzds::kKindPropertyMap) {
        auto& x = a.asPropertyList()->getProperties();
        auto& y = b.asPropertyList()->getProperties();
        // Equal sizes together with every key of x being found in y mean that both maps have the
        // same keys, so y needs no loop of its own.
        if (x.size() != y.size()) return false;
        for (auto const& [key, value] : x) {
            auto found = y.find(key);
            if (found == y.end() || !sameValue(value, found->second)) return false;
        }
        return true;
    }
    return a == b;
}

TEST_F(SerializedPositions, ComplexOffsetIsVersionTwo) {
    Position position(9, complexOffset());
    __SerializedPosition serialized(&position);
    serialized.encodeString();
    // The object is replaced by one built from the text alone, so the checks below see only what
    // survived the Base64 form.
    serialized = __SerializedPosition(serialized.getText().c_str());
    ASSERT_GT(serialized.getBytes().size(), 1u);
    EXPECT_EQ(serialized.getBytes()[0], 0x11);
    Position back;
    ASSERT_EQ(serialized.deserialize(back), 0);
    EXPECT_EQ(serialized.getMajorVersion(), 2);
    ASSERT_EQ(back.getElementOffset().kind(), ElementOffset::Complex);
    EXPECT_EQ(back.getElementID(), 9u);
    // Compared by content with sameValue, because the list read back is a new object and would
    // differ by identity.
    EXPECT_TRUE(sameValue(back.getElementOffset().storage().complex()->data(),
                          position.getElementOffset().storage().complex()->data()));
    std::vector<qzds::PropertyValue> list;
    ASSERT_TRUE(back.getElementOffset().storage().complex()->data().asListCopy(list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].asRawString(nullptr), std::string("tail"));
}

TEST_F(SerializedPositions, PropertiesTravelInVersionTwo) {
    Position position(9, complexOffset());
    qzds::PropertyValue pid;
    pid.createInt(77, qzds::PropertyValue::none);
    // The property is set next to the complex offset, so the position has to carry both through
    // the same bytes.
    ASSERT_EQ(position.setProperty(kPositionPid, pid), 0);
    __SerializedPosition serialized(&position);
    Position back;
    ASSERT_EQ(serialized.deserialize(back), 0);
    ASSERT_TRUE(back.getProperties());
    qzds::PropertyValue read;
    ASSERT_EQ(back.getProperties()->getProperty(kPositionPid, read), 0);
    EXPECT_EQ(read.payload(), 77u);
}

TEST_F(SerializedPositions, BrokenAndUnknownBytes) {
    struct Case {
        char const* name;
        Bytes bytes;
        // The code expected from deserialize; a negative value means that the code is not
        // compared.
        int result;
    };
    Case const cases[] = {
        {"no bytes", {}, 10},
        {"header only", {0x01}, 10},
        {"element id cut short", {0x01, 0xE8, 0x03, 0}, 10},
        {"header of 0xFF bytes only", {0xFF, 0xFF, 0xFF}, 10},
        {"version 1.2 is read as version 1", {0x02, 1, 0, 0, 0}, 0},
        {"major 3", {0x21, 1, 0, 0, 0}, 18},
        {"long header, major far above 2", {0xFF, 0xFF, 0x00, 1, 0, 0, 0}, 18},
        {"version 2 without Ion", {0x11}, 10},
        {"version 2 with garbage", {0x11, 0xE0, 0x01, 0x00, 0xEA, 0xDE, 0xAD}, 10},
        // An element id given as a float far outside the id range reads as 0, not as
        // whatever the conversion happens to give.
        {"version 2 with a huge float id",
         {0x11, 0xE0, 0x01, 0x00, 0xEA, 0xDE, 0xA0, 0x86, 0x11, 0x8B,
          0x55, 0x9D, 0x91, 0xE0, 0x11, 0x43, 0xC7, 0x9C, 0x9C, 0x9C},
         -1},
    };
    for (Case const& c : cases) {
        __SerializedPosition serialized(c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
        // The target starts with 55 and 66, values that no case encodes, so an untouched position
        // can be told from one that was reset to zero.
        Position position(55, ElementOffset::scalar(66));
        int result = serialized.deserialize(position);
        if (c.result >= 0) {
            EXPECT_EQ(result, c.result) << c.name;
        }
        // Code 10, for broken bytes, must leave the caller's position as it was.
        if (c.result == 10) {
            EXPECT_EQ(position, Position(55, ElementOffset::scalar(66))) << c.name;
        }
        // Code 18, for an unknown major version, must reset the position to id 0 and scalar offset
        // 0, unlike code 10.
        if (c.result == 18) {
            EXPECT_EQ(position, Position(0, ElementOffset::scalar(0))) << c.name;
        }
    }
}

TEST_F(SerializedPositions, NullPositionAndEmptyText) {
    Position back;
    // The cast picks the constructor from a position; a bare nullptr would fit the one from text
    // just as well and be ambiguous.
    EXPECT_EQ(__SerializedPosition(static_cast<Position const*>(nullptr)).deserialize(back), 10);
    EXPECT_EQ(__SerializedPosition("").deserialize(back), 10);
    EXPECT_EQ(__SerializedPosition("!!!").deserialize(back), 10);
}

}  // namespace
}  // namespace qzsdk
