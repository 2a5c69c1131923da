// Anchors with their positions, and auxiliary data.
#include <gtest/gtest.h>

#include <string>

#include "FragmentIon.h"
#include "TestBook.h"
#include "fragments/AnchorCreator.h"
#include "fragments/AuxiliaryDataCreator.h"
#include "model/IBookPositionInfo.h"
#include "qzsdk/PropertyList.h"

namespace {

using fragtest::TestBook;
using qzsdk::ElementOffset;
using qzsdk::Position;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Checks how anchors and auxiliary data are read from short Ion fragments, including fields that
// repeat, conflict or have the wrong kind. Helpers run a creator and return the concrete object,
// with the result code passed out separately so that a test can check it first. A small position
// table stands in for the book's own, so that `pid` fields resolve to known places. The failure
// tests start from a pointer that is already set, which shows whether a failed read touched it.
class PidTable : public qzsdk::IBookPositionInfo {
  public:
    // Resolves pid 9 to element 77, offset 5, and refuses other pids with 13, so one table serves
    // both the resolved and the unresolved cases.
    int getPositionForPID(unsigned pid, Position& out) override {
        if (pid != 9) return 13;
        out = Position(77, ElementOffset::scalar(5));
        return 0;
    }
};

// The cast gives null when no anchor was made, so callers assert on `result` before they use the
// pointer.
std::shared_ptr<qzsdk::Anchor> readAnchor(TestBook& book, std::string const& ion, int* result) {
    qzsdk::AnchorCreator creator(&book);
    std::shared_ptr<qzsdk::IAnchor> anchor;
    *result = creator.createAnchor(fragtest::textFragment(ion), anchor, nullptr);
    return std::dynamic_pointer_cast<qzsdk::Anchor>(anchor);
}

// One `position` struct and the place expected from it. An `element` of 0 means that no position
// is expected, and `offset` is then not looked at.
struct PositionCase {
    char const* name;
    char const* position;
    std::uint32_t element;
    std::uint32_t offset;
};

class AnchorPositions : public ::testing::TestWithParam<PositionCase> {};

// Fields are applied in stream order, each replacing just the part it sets, so the order inside
// `position` decides the outcome.
TEST_P(AnchorPositions, LaterFieldsWin) {
    PositionCase c = GetParam();
    TestBook book;
    book.setPositionInfo(std::make_shared<PidTable>());
    int result = -1;
    auto anchor = readAnchor(book, std::string("{anchor_name: a1, position: ") + c.position + "}",
                             &result);
    ASSERT_EQ(result, 0) << c.name;
    Position position;
    int got = anchor->getPosition(position);
    // The anchor itself is still created when its position is unusable; the lack shows up here, as
    // code 10 from getPosition.
    if (c.element == 0) {
        EXPECT_EQ(got, 10) << c.name;
        return;
    }
    ASSERT_EQ(got, 0) << c.name;
    EXPECT_EQ(position.getElementID(), c.element) << c.name;
    EXPECT_EQ(position.getElementOffset().value(), c.offset) << c.name;
}

// In {pid: 9, id: 4} the pid first gives 77 and 5, then the id replaces the element alone, which
// leaves 4 and 5. The reverse order ends at 77 and 5, because a resolved pid sets both parts. The
// float 6.7 is cut to 6, and a string id sets nothing.
INSTANTIATE_TEST_SUITE_P(
    Anchors, AnchorPositions,
    ::testing::Values(PositionCase{"id and offset", "{id: 5, offset: 3}", 5, 3},
                      PositionCase{"float id", "{id: 6.7e0}", 6, 0},
                      PositionCase{"string id", "{id: \"5\"}", 0, 0},
                      PositionCase{"pid", "{pid: 9}", 77, 5},
                      PositionCase{"id after pid", "{pid: 9, id: 4}", 4, 5},
                      PositionCase{"pid after id", "{id: 4, offset: 1, pid: 9}", 77, 5},
                      PositionCase{"unresolved pid keeps what came before", "{id: 4, pid: 1}",
                                   4, 0}));

TEST(Anchors, NameIdAndProperties) {
    TestBook book;
    int result = -1;
    auto anchor = readAnchor(book,
                             "{anchor_name: a1, uri: \"http://x\", tags: [1, 2], other: {a: 1}, "
                             "version_info: {version: {major_version: 1}}}",
                             &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(anchor->getAnchorName(), book.symbol("a1"));
    // The anchor's id comes from `anchor_name`, so both calls must give the same symbol.
    std::shared_ptr<qzsdk::IVZTId> id;
    anchor->getVZTId(id);
    qzsdk::SymbolID symbol = 0;
    id->getSymbol(symbol);
    EXPECT_EQ(symbol, book.symbol("a1"));
    auto list = anchor->getPropertyList();
    EXPECT_EQ(list->getProperty(qzSymbol("anchor_name")).getKind(), PropertyValue::kBookSymbol);
    EXPECT_EQ(list->getProperty(book.symbol("tags")).getKind(), PropertyValue::kList);
    // The list `tags` is kept as a property, but the struct `other` is not.
    EXPECT_FALSE(list->hasProperty(book.symbol("other"), false));
    EXPECT_EQ(anchor->getCompatibility(), 0u);
    Position position;
    EXPECT_EQ(anchor->getPosition(position), 10);
}

// No position table is set on this book, so the pid cannot be looked up. The id read before it
// survives, and `after` shows that reading went on past the position.
TEST(Anchors, PidWithoutPositionInfoStopsOnlyThePosition) {
    TestBook book;
    int result = -1;
    auto anchor = readAnchor(book, "{anchor_name: a1, position: {id: 3, pid: 9}, after: 1}", &result);
    ASSERT_EQ(result, 0);
    Position position;
    ASSERT_EQ(anchor->getPosition(position), 0);
    EXPECT_EQ(position.getElementID(), 3u);
    EXPECT_EQ(anchor->getPropertyList()->getProperty(book.symbol("after")).asInt(), 1);
}

TEST(Anchors, FailuresLeaveTheCallersPointer) {
    TestBook book;
    qzsdk::AnchorCreator creator(&book);
    std::shared_ptr<qzsdk::IAnchor> before =
        std::make_shared<qzsdk::Anchor>(std::make_shared<qzsdk::__PropertyList>(&book), &book);
    for (char const* ion : {"", "{anchor_name: a1", "{n: vzt_id::\"\"}"}) {
        // Each round starts again from `before`, so a pointer changed by one fragment cannot
        // affect the check of the next.
        std::shared_ptr<qzsdk::IAnchor> out = before;
        EXPECT_EQ(creator.createAnchor(fragtest::textFragment(ion), out, nullptr), 4) << ion;
        EXPECT_EQ(out, before) << ion;
    }
}

// Reads the same Ion text either as it is or turned into binary, always for the owner symbol
// `owner`, which the creator takes from the caller and not from the fragment.
std::shared_ptr<qzsdk::AuxiliaryData> readData(TestBook& book, std::string const& ion,
                                               int* result, bool binary = false) {
    qzsdk::AuxiliaryDataCreator creator(&book);
    std::shared_ptr<qzsdk::IAuxiliaryData> data;
    auto stream = binary ? fragtest::binaryFragment(book.storage(), ion) : fragtest::textFragment(ion);
    *result = creator.createAuxiliaryData(book.symbol("owner"), stream, data);
    return std::dynamic_pointer_cast<qzsdk::AuxiliaryData>(data);
}

// Four datums remain: a, b, d and e. The second `a` replaces the first, so its value is 2; `c` has
// no value and the datum holding 4 has no key, so neither is stored. A struct value is kept as a
// property list, and `e` is found although it sits in a nested list.
TEST(AuxiliaryData, DatumsKeyedByString) {
    for (bool binary : {false, true}) {
        TestBook book;
        int result = -1;
        auto data = readData(book,
                             "{vzt_id: 's1-ad', metadata: [{key: \"a\", value: 1}, "
                             "{key: \"b\", value: \"text\"}, {key: \"a\", value: 2}, "
                             "{key: \"\", value: 3}, {key: \"c\"}, {value: 4}, "
                             "{key: \"d\", value: {x: 1}}, [{key: \"e\", value: 5}]], n: 1}",
                             &result, binary);
        ASSERT_EQ(result, 0);
        std::shared_ptr<qzsdk::IVZTId> id;
        data->getVZTId(id);
        qzsdk::SymbolID symbol = 0;
        ASSERT_TRUE(id);
        id->getSymbol(symbol);
        EXPECT_EQ(symbol, book.symbol("s1-ad"));
        EXPECT_EQ(data->getOwnerId(), book.symbol("owner"));
        EXPECT_EQ(data->size(), 4u);
        PropertyValue v;
        ASSERT_EQ(data->getValue("a", v), 0);
        EXPECT_EQ(v.asInt(), 2);
        ASSERT_EQ(data->getValue("b", v), 0);
        EXPECT_EQ(v.getKind(), PropertyValue::kInlineString);
        ASSERT_EQ(data->getValue("d", v), 0);
        EXPECT_EQ(v.getKind(), PropertyValue::kPropertyList);
        EXPECT_EQ(data->getValue("e", v), 0);
        // A key without a value behaves like an unknown one and gives 13.
        EXPECT_EQ(data->getValue("c", v), 13);
    }
}

// A `vzt_id` given as a string and not as a symbol is passed over: the read succeeds, but the data
// has no id.
TEST(AuxiliaryData, WithoutIdAndOnFailure) {
    TestBook book;
    int result = -1;
    auto data = readData(book, "{vzt_id: \"text\", metadata: []}", &result);
    ASSERT_EQ(result, 0);
    std::shared_ptr<qzsdk::IVZTId> id;
    data->getVZTId(id);
    EXPECT_FALSE(id);

    qzsdk::AuxiliaryDataCreator creator(&book);
    std::shared_ptr<qzsdk::IAuxiliaryData> before = std::make_shared<qzsdk::AuxiliaryData>(&book, 0);
    for (char const* ion : {"", "{metadata: [{key: \"a\"", "{m: [{key: vzt_id::\"\"}]}"}) {
        std::shared_ptr<qzsdk::IAuxiliaryData> out = before;
        EXPECT_EQ(creator.createAuxiliaryData(0, fragtest::textFragment(ion), out), 4) << ion;
        EXPECT_EQ(out, before);
    }
}

}  // namespace
