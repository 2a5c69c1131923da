// Word enclosing against a scripted word iterator, and position-set intersection.
#include <gtest/gtest.h>

#include "content/IWordIterator.h"
#include "qz/render/tree/PositionUtilities.h"

using qzsdk::ElementOffset;
using qzsdk::Position;

namespace {

// Word enclosing is driven by a scripted iterator that hands out one scripted word, so each step
// it depends on can be made to fail alone: the seek, the fetch, the start and the end. A table
// gives the script and the expected range, and the range must come back either wholly replaced or
// untouched. The second test needs no iterator and checks set intersection and offset comparison
// directly.
struct ScriptedWord : qzsdk::IWord {
    Position start, end;
    // Zero is success. Another value is returned as it stands, and the position asked for is then
    // not written.
    int startResult = 0, endResult = 0;
    int getText(std::shared_ptr<qzds::SharedUnicodeBuf>&) const override { return 15; }
    int getStartPosition(Position& out) const override {
        if (startResult == 0) out = start;
        return startResult;
    }
    int getEndPosition(Position& out) const override {
        if (endResult == 0) out = end;
        return endResult;
    }
    bool isPrecededBySpace() const override { return false; }
};

// Hands out the same word on each successful next and never advances. Moves backwards and text
// requests, which the script does not cover, are refused with 15.
struct ScriptedIterator : qzsdk::IWordIterator {
    int seekResult = 0;
    int nextResult = 0;
    std::shared_ptr<ScriptedWord> word = std::make_shared<ScriptedWord>();
    // Keeps the last position sought, so the test can check where the lookup began.
    Position seekedTo;
    // Says yes in all cases; the case with no next word is played by an error from next instead.
    int hasNext(bool& out) override { return out = true, 0; }
    int next(std::shared_ptr<qzsdk::IWord>& out) override {
        if (nextResult == 0) out = word;
        return nextResult;
    }
    int next(int, std::vector<std::shared_ptr<qzsdk::IWord>>&) override { return 15; }
    int hasPrevious(bool&) override { return 15; }
    int previous(std::shared_ptr<qzsdk::IWord>&) override { return 15; }
    int previous(int, std::vector<std::shared_ptr<qzsdk::IWord>>&) override { return 15; }
    // The position is stored before the result is returned, so a failing seek is still seen by the
    // test.
    int seek(Position const& p) override { return seekedTo = p, seekResult; }
    int getText(Position const&, Position const&,
                std::shared_ptr<qzds::SharedUnicodeBuf>&) override {
        return 15;
    }
    int getText(Position const&, Position const&, qzds::SharedUnicodeBuf const&,
                std::shared_ptr<qzds::SharedUnicodeBuf>&) override {
        return 15;
    }
    int seekBegin() override { return 0; }
    int seekEnd() override { return 0; }
    int getPosition(Position&) override { return 15; }
};

Position positionUtilitiesAt(qzsdk::ElementID id, uint32_t offset) {
    return Position(id, ElementOffset::scalar(offset));
}

}  // namespace

TEST(EncloseWordTest, TableOfWordsAndFailures) {
    struct Case {
        const char* name;
        Position first, last;
        Position wordStart, wordEnd;
        int seek, next, start, end;
        Position expectFirst, expectLast;
    };
    // Elements decide, not offsets. In the second case the word starts in element 2 and ends in
    // element 3, the element of last, so both ends are replaced. In the third it lies wholly in
    // element 2, matches neither 1 nor 3, and is ignored. In the fourth it ends at 5, before
    // offset 9, and is still taken because the element is the same. In the last four one step
    // fails and nothing changes, even where the word's start could already be read.
    const Case cases[] = {
        {"inside one word", positionUtilitiesAt(1, 3), positionUtilitiesAt(1, 4),
         positionUtilitiesAt(1, 2), positionUtilitiesAt(1, 6), 0, 0, 0, 0,
         positionUtilitiesAt(1, 2), positionUtilitiesAt(1, 6)},
        {"word ends in last's element", positionUtilitiesAt(1, 9), positionUtilitiesAt(3, 4),
         positionUtilitiesAt(2, 0), positionUtilitiesAt(3, 5), 0, 0, 0, 0,
         positionUtilitiesAt(2, 0), positionUtilitiesAt(3, 5)},
        {"neither element matches", positionUtilitiesAt(1, 9), positionUtilitiesAt(3, 4),
         positionUtilitiesAt(2, 0), positionUtilitiesAt(2, 5), 0, 0, 0, 0,
         positionUtilitiesAt(1, 9), positionUtilitiesAt(3, 4)},
        {"word starts before first", positionUtilitiesAt(1, 9), positionUtilitiesAt(1, 9),
         positionUtilitiesAt(1, 2), positionUtilitiesAt(1, 5), 0, 0, 0, 0,
         positionUtilitiesAt(1, 2), positionUtilitiesAt(1, 5)},
        {"seek fails", positionUtilitiesAt(1, 3), positionUtilitiesAt(1, 4),
         positionUtilitiesAt(1, 2), positionUtilitiesAt(1, 6), 1, 0, 0, 0,
         positionUtilitiesAt(1, 3), positionUtilitiesAt(1, 4)},
        {"no next word", positionUtilitiesAt(1, 3), positionUtilitiesAt(1, 4),
         positionUtilitiesAt(1, 2), positionUtilitiesAt(1, 6), 0, 9, 0, 0,
         positionUtilitiesAt(1, 3), positionUtilitiesAt(1, 4)},
        {"start unreadable", positionUtilitiesAt(1, 3), positionUtilitiesAt(1, 4),
         positionUtilitiesAt(1, 2), positionUtilitiesAt(1, 6), 0, 0, 5, 0,
         positionUtilitiesAt(1, 3), positionUtilitiesAt(1, 4)},
        {"end unreadable", positionUtilitiesAt(1, 3), positionUtilitiesAt(1, 4),
         positionUtilitiesAt(1, 2), positionUtilitiesAt(1, 6), 0, 0, 0, 5,
         positionUtilitiesAt(1, 3), positionUtilitiesAt(1, 4)},
    };
    for (const Case& c : cases) {
        ScriptedIterator it;
        it.seekResult = c.seek;
        it.nextResult = c.next;
        it.word->start = c.wordStart;
        it.word->end = c.wordEnd;
        it.word->startResult = c.start;
        it.word->endResult = c.end;
        // Working copies, because encloseWord changes its arguments in place and the table is
        // constant.
        Position first = c.first, last = c.last;
        qz::PositionUtilities::encloseWord(&it, first, last);
        // Compared with the table and not with first, which may have moved by now. It holds for
        // the failing seek too.
        EXPECT_EQ(it.seekedTo, c.first) << c.name;
        EXPECT_EQ(first, c.expectFirst) << c.name;
        EXPECT_EQ(last, c.expectLast) << c.name;
    }
    Position first = positionUtilitiesAt(1, 3), last = positionUtilitiesAt(1, 4);
    // Without an iterator the range stays as it was.
    qz::PositionUtilities::encloseWord(nullptr, first, last);
    EXPECT_EQ(first, positionUtilitiesAt(1, 3));
    EXPECT_EQ(last, positionUtilitiesAt(1, 4));
}

TEST(PositionSetTest, IntersectionKeepsOnlySameElementOverlaps) {
    qzsdk::__PositionSet a, b;
    // Set a covers offsets 0 to 10 of element 7 and b covers 5 to 15 of it, so they share 5 to 10.
    // The range of b in element 8 has no partner and must vanish.
    a.add(qzsdk::PositionRange(positionUtilitiesAt(7, 0), ElementOffset::scalar(10)));
    b.add(qzsdk::PositionRange(positionUtilitiesAt(7, 5), ElementOffset::scalar(10)));
    b.add(qzsdk::PositionRange(positionUtilitiesAt(8, 0), ElementOffset::scalar(3)));
    qzsdk::__PositionSet r = qz::PositionUtilities::intersectPositionSets(a, b);
    // Must stop the test on failure, since the next line reads the first range.
    ASSERT_EQ(r.size(), 1u);
    const auto& [element, range] = *r.ranges().begin();
    EXPECT_EQ(element, 7u);
    EXPECT_EQ(range.first, ElementOffset::scalar(5));
    // The second value is a length, not an end: 5 to 10 is stored as start 5 and length 5.
    EXPECT_EQ(range.second, ElementOffset::scalar(5));
    // Touching ranges have no overlap.
    qzsdk::__PositionSet c;
    // Starts at 10, exactly where the range of a ends.
    c.add(qzsdk::PositionRange(positionUtilitiesAt(7, 10), ElementOffset::scalar(4)));
    EXPECT_EQ(qz::PositionUtilities::intersectPositionSets(a, c).size(), 0u);

    // Equal offsets count as ordered.
    EXPECT_TRUE(qz::PositionUtilities::offsetLessOrEqual(ElementOffset::scalar(3),
                                                         ElementOffset::scalar(3)));
    EXPECT_TRUE(qz::PositionUtilities::offsetLessOrEqual(ElementOffset::scalar(2),
                                                         ElementOffset::scalar(3)));
    EXPECT_FALSE(qz::PositionUtilities::offsetLessOrEqual(ElementOffset::scalar(4),
                                                          ElementOffset::scalar(3)));
}
