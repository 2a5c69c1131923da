// The lazily loaded position and position-id maps over a book's fragments: ranges of
// pids, sections loaded on demand, first and last positions, and pid iteration.
#include <gtest/gtest.h>

#include <tuple>

#include "../../fragments/tests/support/TestBook.h"
#include "model/IBookPositionInfo.h"
#include "positions/PositionMaps.h"

namespace qzsdk {
namespace {

using fragtest::TestBook;
using Entry = std::tuple<std::int32_t, ElementID, std::int32_t>;

class SectionIndexBook : public ::testing::Test {
  protected:
    void SetUp() override {
        s1_ = book_.symbol("s1");
        s2_ = book_.symbol("s2");
        s3_ = book_.symbol("s3");
        book_.addBinaryFragment(qzSymbol("position_id_map"), book_.symbol("pidmap"),
                                "{ranges: [{section_name: s1, pid: 0, length: 3}, "
                                "{section_name: s2, pid: 3, length: 4}, "
                                "{section_name: s3, pid: 20, length: 2}]}");
        book_.addBinaryFragment(qzSymbol("section_position_id_map"), s1_,
                                "{map: [{pid: 0, eid: 10}, {pid: 1, eid: 10, offset: 5}, "
                                "{pid: 3, eid: 11}]}");
        book_.addBinaryFragment(qzSymbol("section_position_id_map"), s2_,
                                "{map: [{pid: 0, eid: 20}, {pid: 2, eid: 21}, {pid: 4, eid: 22}]}");
    }

    TestBook book_;
    SymbolID s1_ = 0, s2_ = 0, s3_ = 0;
};

TEST_F(SectionIndexBook, RangesAndSections) {
    PositionIdMap map(&book_);
    std::int32_t last = 0;
    ASSERT_EQ(map.getLastPid(last), 0);
    EXPECT_EQ(last, 21);
    PidSectionRange range;
    struct Case {
        std::int32_t pid;
        SymbolID section;
    };
    for (Case c : {Case{0, s1_}, Case{2, s1_}, Case{3, s2_}, Case{6, s2_}}) {
        ASSERT_EQ(map.getRangeForPid(c.pid, range), 0) << c.pid;
        EXPECT_EQ(range.section, c.section) << c.pid;
        EXPECT_TRUE(range.loaded) << c.pid;
    }
    // Between two ranges: the following one, whose detailed map is missing here.
    EXPECT_EQ(map.getRangeForPid(10, range), 13);
    EXPECT_EQ(map.getRangeForPid(22, range), 13);
    EXPECT_EQ(map.getRangeForSection(s3_, range), 13);
    EXPECT_EQ(map.getRangeForSection(book_.symbol("nowhere"), range), 13);
    ASSERT_EQ(map.getRangeForSection(s2_, range), 0);
    EXPECT_EQ(range.firstPid, 3);
    EXPECT_EQ(range.lastPid, 6);
}

// Sections of positions by element: s1 holds 10 and 11, s2 holds 20 to 22.
class SectionsByElement : public IBookPositionInfo {
  public:
    SectionsByElement(SymbolID s1, SymbolID s2) : s1_(s1), s2_(s2) {}
    int getSectionForPosition(Position const& position, SymbolID& section) override {
        ElementID e = position.getElementID();
        if (e == 10 || e == 11)
            section = s1_;
        else if (e >= 20 && e <= 22)
            section = s2_;
        else
            return 13;
        return 0;
    }

  private:
    SymbolID s1_, s2_;
};

TEST_F(SectionIndexBook, RangeOfAPosition) {
    PositionIdMap map(&book_);
    PidSectionRange range;
    EXPECT_EQ(map.getRangeForPosition(Position(21, ElementOffset::scalar(0)), range), 13);
    book_.setPositionInfo(std::make_shared<SectionsByElement>(s1_, s2_));
    ASSERT_EQ(map.getRangeForPosition(Position(21, ElementOffset::scalar(0)), range), 0);
    EXPECT_EQ(range.section, s2_);
    EXPECT_EQ(map.getRangeForPosition(Position(99, ElementOffset::scalar(0)), range), 13);
}

TEST_F(SectionIndexBook, FirstAndLastPositions) {
    PositionIdMap map(&book_);
    Position first, last;
    ASSERT_EQ(map.getFirstPositionOfSection(s1_, first), 0);
    EXPECT_EQ(first.getElementID(), 10u);
    EXPECT_EQ(first.getElementOffset().kind(), ElementOffset::Raw);
    ASSERT_EQ(map.getLastPositionOfSection(s1_, last), 0);
    EXPECT_EQ(last, Position(10, ElementOffset::scalar(6)));
    ASSERT_EQ(map.getLastPositionOfSection(s2_, last), 0);
    EXPECT_EQ(last, Position(21, ElementOffset::scalar(1)));
    EXPECT_EQ(map.getLastPositionOfSection(s3_, last), 13);
}

TEST_F(SectionIndexBook, IteratesAcrossRanges) {
    PositionIdMap map(&book_);
    PositionIdMap::PidIterator it(map, 1, 6);
    ASSERT_FALSE(it.isEmpty());
    std::vector<Entry> got;
    PidEntry entry;
    while (it.next(entry) == 0) got.emplace_back(entry.pid, entry.elementId, entry.offset);
    // s1's end marker is left out; the last range yields its own.
    EXPECT_EQ(got, (std::vector<Entry>{{1, 10, 5}, {3, 20, 0}, {5, 21, 0}, {7, 22, 0}}));
    EXPECT_EQ(it.next(entry), 13);
}

TEST(WholeBookPositionIdMap, OneRangeOfAbsolutePids) {
    TestBook book;
    book.addTextFragment(qzSymbol("position_id_map"), book.symbol("pidmap"), "[100, 5, 5]");
    PositionIdMap map(&book);
    std::int32_t last = 0;
    ASSERT_EQ(map.getLastPid(last), 0);
    EXPECT_EQ(last, 109);
    PidSectionRange range;
    ASSERT_EQ(map.getRangeForPid(50, range), 0);
    EXPECT_EQ(range.section, PidSectionRange::kWholeBook);
    PidSectionRange anywhere;
    ASSERT_EQ(map.getRangeForPosition(Position(77, ElementOffset::scalar(0)), anywhere), 0);
    EXPECT_EQ(anywhere.lastPid, 109);
    EXPECT_EQ(map.loadSection(12345), 0);
    PositionIdMap::PidIterator it(map, 104, 109);
    std::vector<Entry> got;
    PidEntry entry;
    while (it.next(entry) == 0) got.emplace_back(entry.pid, entry.elementId, entry.offset);
    EXPECT_EQ(got, (std::vector<Entry>{{100, 1, 0}, {105, 2, 0}, {110, 3, 0}}));
}

TEST(WholeBookPositionIdMap, MissingOrBrokenMaps) {
    TestBook empty;
    PositionIdMap none(&empty);
    std::int32_t last = 0;
    EXPECT_EQ(none.getLastPid(last), 13);
    EXPECT_TRUE(none.isLoaded());
    EXPECT_EQ(none.ensureLoaded(), 13);

    TestBook broken;
    broken.addTextFragment(qzSymbol("position_id_map"), broken.symbol("m"), "[1, 2");
    PositionIdMap map(&broken);
    EXPECT_EQ(map.ensureLoaded(), 4);
    EXPECT_EQ(map.getLastPid(last), 13);
    PositionIdMap::PidIterator it(map, 0, 10);
    EXPECT_TRUE(it.isEmpty());
}

TEST(PositionMapObject, LoadsEveryFragmentOnce) {
    TestBook book;
    SymbolID a = book.symbol("a"), b = book.symbol("b");
    book.addBinaryFragment(qzSymbol("position_map"), book.symbol("pm1"),
                           "[{section_name: a, contains: [[1, 10]]}]");
    book.addBinaryFragment(qzSymbol("position_map"), book.symbol("pm2"),
                           "[{section_name: b, contains: [11, 12, 20]}]");
    PositionMap map(&book);
    SymbolID section = 0;
    ASSERT_EQ(map.findSection(5, section), 0);
    EXPECT_EQ(section, a);
    ASSERT_EQ(map.findSection(12, section), 0);
    EXPECT_EQ(section, b);
    EXPECT_EQ(map.findSection(15, section), 13);
    EXPECT_EQ(map.findSection(0, section), 13);
    int requests = book.storage().streamRequests();
    map.findSection(20, section);
    EXPECT_EQ(book.storage().streamRequests(), requests);
    EXPECT_EQ(map.mappings().size(), 3u);
}

}  // namespace
}  // namespace qzsdk
