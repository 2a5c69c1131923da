// Position-id maps (whole book and section index), section detailed maps and position
// maps, read from fragments written as Ion text and as binary Ion.
#include <gtest/gtest.h>

#include <tuple>

#include "../../fragments/tests/support/TestBook.h"
#include "positions/PositionIdMapCreator.h"
#include "positions/PositionMapCreator.h"

namespace qzsdk {
namespace {

using fragtest::TestBook;
using Entry = std::tuple<std::int32_t, ElementID, std::int32_t>;

std::vector<Entry> entriesOf(PidAccessor const& accessor) {
    std::vector<Entry> out;
    for (PidEntry const& e : accessor.entries) out.emplace_back(e.pid, e.elementId, e.offset);
    return out;
}

TEST(PositionIdMapReader, WholeBookLists) {
    struct Case {
        char const* ion;
        std::vector<Entry> entries;
        std::int32_t lastPid;
    };
    Case const cases[] = {
        {"[100, 5, 5]", {{100, 1, 0}, {105, 2, 0}, {110, 3, 0}}, 109},
        {"[{pid: 10, eid: 50, offset: 3}, 2]", {{10, 50, 3}, {12, 51, 0}}, 11},
        {"[[7, 20, 4], [3, 21]]", {{7, 20, 4}, {10, 21, 0}}, 9},
        {"[[7, 20, 4, 9]]", {{7, 20, 9}}, 6},
        {"[{pid: 1, eid: sym}, 1.9, \"skipped\"]", {{1, 0, 0}, {2, 1, 0}}, 1},
        {"[{pid: 4, eid: 2}, {pid: 5, eid: 2}]", {{4, 2, 0}, {5, 2, 0}}, 4},
    };
    for (bool binary : {false, true}) {
        for (Case const& c : cases) {
            TestBook book;
            PositionIdMapCreator creator(&book);
            PidSectionIndex index;
            std::vector<PidSectionRange> ranges;
            auto stream = binary ? fragtest::binaryFragment(book.storage(), c.ion)
                                 : fragtest::textFragment(c.ion);
            ASSERT_EQ(creator.createPositionIdMap(stream, index, ranges), 0) << c.ion;
            EXPECT_TRUE(index.empty());
            ASSERT_EQ(ranges.size(), 1u) << c.ion;
            EXPECT_EQ(ranges[0].firstPid, 0);
            EXPECT_EQ(ranges[0].lastPid, c.lastPid) << c.ion;
            EXPECT_EQ(ranges[0].section, PidSectionRange::kWholeBook);
            EXPECT_TRUE(ranges[0].loaded);
            EXPECT_EQ(entriesOf(*ranges[0].accessor), c.entries) << c.ion << " binary " << binary;
        }
    }
}

TEST(PositionIdMapReader, ElementsAreIndexed) {
    TestBook book;
    PositionIdMapCreator creator(&book);
    PidSectionIndex index;
    std::vector<PidSectionRange> ranges;
    ASSERT_EQ(creator.createPositionIdMap(
                  fragtest::textFragment("[{pid: 4, eid: 2}, {pid: 5, eid: 2}, 1]"), index, ranges),
              0);
    auto const& byElement = ranges[0].accessor->byElement;
    EXPECT_EQ(byElement.count(2), 2u);
    EXPECT_EQ(byElement.find(3)->second, 2u);
}

TEST(PositionIdMapReader, SectionIndex) {
    TestBook book;
    SymbolID s1 = book.symbol("s1"), s2 = book.symbol("s2");
    PositionIdMapCreator creator(&book);
    PidSectionIndex index;
    std::vector<PidSectionRange> ranges;
    ASSERT_EQ(creator.createPositionIdMap(
                  fragtest::textFragment("{ranges: [{section_name: s1, pid: 200, length: 50}, "
                                         "{section_name: s2, pid: 0, length: 200, other: x}, "
                                         "{section_name: s1, pid: 300, length: 1}], note: 5}"),
                  index, ranges),
              0);
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0].firstPid, 200);
    EXPECT_EQ(ranges[0].lastPid, 249);
    EXPECT_FALSE(ranges[0].loaded);
    EXPECT_EQ(index[s1], 2u);  // the later range of a section wins
    EXPECT_EQ(index[s2], 1u);
}

TEST(PositionIdMapReader, FailuresLeaveEmptyOutputs) {
    for (char const* ion : {"", "5", "sym", "[1, 2", "{ranges: [{pid: 1, length: "}) {
        TestBook book;
        PositionIdMapCreator creator(&book);
        PidSectionIndex index{{1, 0}};
        std::vector<PidSectionRange> ranges(2);
        EXPECT_EQ(creator.createPositionIdMap(fragtest::textFragment(ion), index, ranges), 4)
            << ion;
        EXPECT_TRUE(index.empty());
        EXPECT_TRUE(ranges.empty());
    }
    TestBook book;
    PositionIdMapCreator creator(&book);
    PidSectionIndex index;
    std::vector<PidSectionRange> ranges;
    EXPECT_EQ(creator.createPositionIdMap(fragtest::textFragment("[]"), index, ranges), 0);
    EXPECT_TRUE(ranges.empty());
}

TEST(PositionIdMapReader, HugeStepsWrapInsteadOfOverflowing) {
    TestBook book;
    PositionIdMapCreator creator(&book);
    PidSectionIndex index;
    std::vector<PidSectionRange> ranges;
    ASSERT_EQ(creator.createPositionIdMap(fragtest::textFragment("[2147483647, 2147483647, 5]"),
                                          index, ranges),
              0);
    EXPECT_EQ(ranges[0].accessor->entries.size(), 3u);
}

TEST(SectionPositionIdMapReader, DetailedMap) {
    TestBook book;
    SectionPositionIDMapCreator creator(&book);
    auto before = std::make_shared<PidAccessor>();
    std::shared_ptr<PidAccessor> accessor = before;
    ASSERT_EQ(creator.createSectionPositionIDMap(
                  fragtest::textFragment("{map: [0, 3], more: [[2, 9]], name: x}"), accessor),
              0);
    EXPECT_NE(accessor, before);
    EXPECT_EQ(entriesOf(*accessor), (std::vector<Entry>{{0, 1, 0}, {3, 2, 0}, {2, 9, 0}}));
    EXPECT_EQ(creator.createSectionPositionIDMap(fragtest::textFragment("[1]"), accessor), 4);
    ASSERT_TRUE(accessor);
    EXPECT_TRUE(accessor->entries.empty());
}

using Mapping = std::tuple<SymbolID, std::uint32_t, std::uint32_t>;

TEST(PositionMapReader, SectionsAndRuns) {
    struct Case {
        char const* contains;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // first, last
    };
    Case const cases[] = {
        {"[5, 6, 7, 10]", {{5, 7}, {10, 10}}},
        {"[[10, 5], [12, 10], [30, 2]]", {{10, 21}, {30, 31}}},
        {"[[1, 3], [4, 2]]", {{1, 5}}},
        {"[[7]]", {{7, 6}}},
        {"[[7, 1, 3]]", {{7, 9}}},
        {"[9, \"x\", sym, [20, 2], 10]", {{9, 10}, {20, 21}}},
        {"[[4294967295, 4294967295], [5, 1]]", {{5, 5}, {4294967295u, 4294967293u}}},
    };
    for (bool binary : {false, true}) {
        for (Case const& c : cases) {
            TestBook book;
            SymbolID s = book.symbol("s");
            std::string ion = std::string("[{section_name: s, contains: ") + c.contains +
                              ", other: [1], note: 3}, 7]";
            PositionMapCreator creator(&book);
            std::vector<PositionMapping> mappings;
            auto stream = binary ? fragtest::binaryFragment(book.storage(), ion)
                                 : fragtest::textFragment(ion);
            ASSERT_EQ(creator.createPositionMap(stream, mappings), 0) << ion;
            std::vector<Mapping> got, expected;
            for (auto const& m : mappings) got.emplace_back(m.section, m.first, m.last);
            for (auto const& [first, last] : c.ranges) expected.emplace_back(s, first, last);
            EXPECT_EQ(got, expected) << ion << " binary " << binary;
        }
    }
}

TEST(PositionMapReader, MappingsSortedAcrossSectionsAndBrokenSectionsSkipped) {
    TestBook book;
    SymbolID a = book.symbol("a"), b = book.symbol("b");
    PositionMapCreator creator(&book);
    std::vector<PositionMapping> mappings;
    ASSERT_EQ(creator.createPositionMap(
                  fragtest::textFragment("[{section_name: a, contains: [50, [1, 2]]}, "
                                         "{section_name: b, contains: [10]}]"),
                  mappings),
              0);
    std::vector<Mapping> got;
    for (auto const& m : mappings) got.emplace_back(m.section, m.first, m.last);
    EXPECT_EQ(got, (std::vector<Mapping>{{a, 1, 2}, {b, 10, 10}, {a, 50, 50}}));

    for (char const* ion : {"", "{a: 1}", "[{section_name: a, contains: [1"}) {
        std::vector<PositionMapping> out(3);
        EXPECT_EQ(creator.createPositionMap(fragtest::textFragment(ion), out), 4) << ion;
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
}  // namespace qzsdk
