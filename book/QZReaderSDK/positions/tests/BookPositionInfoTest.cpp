// Positions and PIDs of a read-only book round trip over every PID, and offsets outside
// an element's span are refused.
#include <gtest/gtest.h>

#include <vector>

#include "../../fragments/tests/support/TestBook.h"
#include "SectionBook.h"
#include "positions/BookPositionInfo.h"

namespace qzsdk {
namespace {

using fragtest::TestBook;

using postest::addSectionBook;

// Every PID from 0 to the largest that has a position comes back from that position.
std::vector<unsigned> roundTrip(BookPositionInfo& info) {
    unsigned max = 0;
    EXPECT_EQ(info.getMaxPID(max), 0);
    std::vector<unsigned> converted;
    for (unsigned pid = 0; pid <= max; ++pid) {
        Position position;
        // PIDs without a position are skipped, not failed; the returned list lets the caller state
        // exactly which ones converted.
        if (info.getPositionForPID(pid, position) != 0) continue;
        unsigned back = 0;
        EXPECT_EQ(info.getPIDForPosition(position, back), 0) << pid;
        EXPECT_EQ(back, pid);
        converted.push_back(pid);
    }
    Position past;
    // One past the largest PID has to be refused, which pins the upper end of the range.
    EXPECT_EQ(info.getPositionForPID(max + 1, past), 13);
    return converted;
}

// The entries this test relies on are PID 0 at element 10 offset 0, PIDs 1 and 2 at its offsets 5
// and 6, PIDs 3 and 4 at element 20, and PIDs 5 and 6 at element 21. The jump from offset 0 to 5
// is the gap that the cases probe.
TEST(BookPositionInfo, SectionMapsRoundTripAndBoundOffsets) {
    TestBook book;
    addSectionBook(book);
    BookPositionInfo info(&book);
    // s3's detailed map is missing, so its PIDs 20 and 21 have no position.
    EXPECT_EQ(roundTrip(info), (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6}));
    Position position;
    ASSERT_EQ(info.getPositionForPID(2, position), 0);
    EXPECT_EQ(position.getElementID(), 10u);
    EXPECT_EQ(position.getElementOffset().value(), 6u);
    struct Case {
        ElementID element;
        std::uint32_t offset;
        int code;
        unsigned pid;
    };
    // Refusals cover three situations: an offset inside the gap (10/4), an offset just past an
    // element's last one (10/7 and 21/2), and elements that give no PID at all (22 and 99).
    for (Case c : {Case{10, 0, 0, 0}, Case{10, 4, 13, 0}, Case{10, 5, 0, 1}, Case{10, 7, 13, 0},
                   Case{21, 1, 0, 6}, Case{21, 2, 13, 0}, Case{22, 0, 13, 0}, Case{99, 0, 13, 0}}) {
        unsigned pid = 0;
        EXPECT_EQ(info.getPIDForPosition(Position(c.element, ElementOffset::scalar(c.offset)), pid),
                  c.code)
            << c.element << "/" << c.offset;
        // The PID column is only a filler in the refused cases, so it is compared on success
        // alone.
        if (c.code == 0) {
            EXPECT_EQ(pid, c.pid) << c.element << "/" << c.offset;
        }
    }
    // Offsets 1 to 4 of element 10 lie in the gap before its second entry.
    // A point offset takes its element's entry as it is.
    unsigned pid = 0;
    ASSERT_EQ(info.getPIDForPosition(Position(21, ElementOffset(1.0, 2.0)), pid), 0);
    EXPECT_EQ(pid, 5u);
    SymbolID section = 0;
    ASSERT_EQ(info.getSectionForPosition(Position(21, ElementOffset::scalar(0)), section), 0);
    EXPECT_EQ(section, book.symbol("s2"));
    EXPECT_EQ(info.resetSectionPositions(section), 19);

    // PIDs 1 to 5: offsets 5 and 6 of element 10, both of 20, the first of 21.
    __PositionSet ranges;
    ASSERT_EQ(info.getPositionRanges(Position(10, ElementOffset::scalar(5)),
                                     Position(21, ElementOffset::scalar(0)), ranges),
              0);
    // Collects an element's pieces as first offset and length, not first and end: {5, 2} stands
    // for offsets 5 and 6.
    auto offsetsOf = [&](ElementID element) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        auto [first, last] = ranges.equal_range(element);
        for (auto it = first; it != last; ++it) {
            out.emplace_back(it->second.first.value(), it->second.second.value());
        }
        return out;
    };
    using Pieces = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(offsetsOf(10), (Pieces{{5, 2}}));
    EXPECT_EQ(offsetsOf(20), (Pieces{{0, 2}}));
    EXPECT_EQ(offsetsOf(21), (Pieces{{0, 1}}));
    // With the bounds reversed the call fails and also empties the set, which still held the
    // pieces of the query before.
    EXPECT_EQ(info.getPositionRanges(Position(21, ElementOffset::scalar(0)),
                                     Position(10, ElementOffset::scalar(5)), ranges),
              10);
    EXPECT_EQ(ranges.size(), 0u);
    // Both bounds are inclusive, so equal ones give a single piece of length 1.
    ASSERT_EQ(info.getPositionRanges(Position(20, ElementOffset::scalar(1)),
                                     Position(20, ElementOffset::scalar(1)), ranges),
              0);
    EXPECT_EQ(offsetsOf(20), (Pieces{{1, 1}}));
}

TEST(BookPositionInfo, AnchorsAreReadOnceAndKept) {
    TestBook book;
    book.addTextFragment(qzSymbol("anchor"), book.symbol("a1"),
                         "{anchor_name: a1, position: {id: 21, offset: 1}}");
    BookPositionInfo info(&book);
    AnchorRecord record;
    EXPECT_EQ(info.getAnchorRecord(0, record), 2);
    // Taken after the lookup of symbol 0, so the difference measured below belongs to a1 alone.
    int before = book.storage().streamRequests();
    ASSERT_EQ(info.getAnchorRecord(book.symbol("a1"), record), 0);
    EXPECT_EQ(record.position.getElementID(), 21u);
    EXPECT_EQ(record.position.getElementOffset().value(), 1u);
    int after = book.storage().streamRequests();
    std::shared_ptr<IAnchor> anchor;
    ASSERT_EQ(info.getAnchor(anchor, book.symbol("a1")), 0);
    EXPECT_TRUE(anchor);
    EXPECT_EQ(book.storage().streamRequests(), after);  // from the cache
    // Shows that the first lookup did read from storage; without it the equality above would also
    // hold if requests were never counted.
    EXPECT_GT(after, before);
    EXPECT_EQ(info.getAnchor(anchor, book.symbol("missing")), 2);
    // A failed lookup clears the pointer that the successful one had filled.
    EXPECT_FALSE(anchor);
    EXPECT_EQ(info.getAnchorRecord(book.symbol("missing"), record), 2);
    // The record is reset too and does not keep element 21 from the earlier call.
    EXPECT_EQ(record.position.getElementID(), 0u);
}

TEST(BookPositionInfo, WholeBookMapAndItsEntries) {
    TestBook book;
    // The first number is the starting PID and the others are spans: element 1 takes 100 to 104
    // and element 2 takes 105 to 109.
    book.addTextFragment(qzSymbol("position_id_map"), book.symbol("pidmap"), "[100, 5, 5]");
    BookPositionInfo info(&book);
    std::vector<unsigned> expected;
    for (unsigned pid = 100; pid <= 109; ++pid) expected.push_back(pid);
    // The round trip starts at PID 0, so this also checks that 0 to 99 have no position.
    EXPECT_EQ(roundTrip(info), expected);  // nothing lies before the first entry
    std::vector<PIDMapEntry> entries;
    ASSERT_EQ(info.getPositionIdMapEntries(entries), 0);
    // One entry for each element, not for each PID.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].pid, 105u);
    EXPECT_EQ(entries[1].elementId, 2u);

    TestBook empty;
    BookPositionInfo none(&empty);
    unsigned max = 0;
    EXPECT_EQ(none.getMaxPID(max), 13);
    // With no map in the book the two queries fail with different codes, and the vector loses the
    // two entries it held from the first book.
    EXPECT_EQ(none.getPositionIdMapEntries(entries), 1);
    EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace qzsdk
