// The caret service over the first pages of the sample book: carets placed by taps, moved by
// character, word, line boundary, line and page, and what they answer about the page.
#include <gtest/gtest.h>

#if defined(QZ_SAMPLE_BOOK) && defined(QZ_DEVICE_FONT_DIR)

#include "qz/render/session/tests/SampleBookRenderer.h"

namespace {

using qz::CaretMoveRequest;
using qz::CaretPositionInfo;
using qz::ICaretPositionInfo;
using qzsdk::Position;
using CursorHelperTest = qz::testing::SampleBookRenderer;

// What a caret move gives: element, offset and side of the moved caret.
struct Moved {
    uint32_t element;
    uint32_t offset;
    int side;
};

Moved movedOf(const std::shared_ptr<qz::ICaretInfo>& info) {
    if (!info) return {0, 0, -1};
    const auto caret = info->getCaretPosition();
    return {caret->getPosition().getElementID(),
            caret->getPosition().getElementOffset().value(), caret->getSide()};
}

// The first page shows a heading (element 11, characters 0 to 16) and a paragraph (element
// 12, "The ferry left the northern bank ...") whose first line holds characters 0 to 47 and ends in a space that hangs past the
// text; its second line starts at 48.
TEST_F(CursorHelperTest, CharacterWordAndBoundaryMovesOverThePage) {
    ASSERT_EQ(lines_[0]->getElementId(), 11u);
    ASSERT_EQ(lines_[1]->getEndPosition().getElementOffset().value(), 47u);
    ASSERT_EQ(lines_[1]->getVisibleEndPosition().getElementOffset().value(), 46u);
    constexpr int L = ICaretPositionInfo::kLeading;
    constexpr int T = ICaretPositionInfo::kTrailing;
    const struct Case {
        Moved from;
        int unit;
        bool backward;
        Moved to;
    } cases[] = {
        // Forward from a leading caret keeps the character; then on to the next one.
        {{12, 0, L}, CaretMoveRequest::kCharacter, false, {12, 0, T}},
        {{12, 0, T}, CaretMoveRequest::kCharacter, false, {12, 1, T}},
        {{12, 1, T}, CaretMoveRequest::kCharacter, true, {12, 1, L}},
        {{12, 1, L}, CaretMoveRequest::kCharacter, true, {12, 0, L}},
        // Across lines: back from a line's start stops at the previous line's visible end;
        // onto the hanging space and past a line's end goes to the next line's start.
        {{12, 48, L}, CaretMoveRequest::kCharacter, true, {12, 46, T}},
        {{12, 46, T}, CaretMoveRequest::kCharacter, false, {12, 48, L}},
        {{12, 47, T}, CaretMoveRequest::kCharacter, false, {12, 48, L}},
        {{11, 16, T}, CaretMoveRequest::kCharacter, false, {12, 0, L}},
        {{12, 0, L}, CaretMoveRequest::kCharacter, true, {11, 16, T}},
        // Line boundaries: the start, and the end of the visible text.
        {{12, 10, L}, CaretMoveRequest::kLineBoundary, true, {12, 0, L}},
        {{12, 10, L}, CaretMoveRequest::kLineBoundary, false, {12, 46, T}},
        // Words ("The ferry left"): to the end of the word after the caret, to the start of
        // the one before.
        {{12, 0, L}, CaretMoveRequest::kWord, false, {12, 2, T}},
        {{12, 10, L}, CaretMoveRequest::kWord, true, {12, 4, L}},
        // An unknown unit moves nothing.
        {{12, 10, L}, 9, false, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.element << ":" << c.from.offset << "/"
                                        << c.from.side << " unit " << c.unit
                                        << (c.backward ? " back" : " forward"));
        const auto info = helper_->moveCaret(
            caret(Position(c.from.element, qzsdk::ElementOffset::scalar(c.from.offset)),
                  c.from.side),
            CaretMoveRequest{static_cast<uint8_t>(c.backward), c.unit});
        const Moved got = movedOf(info);
        EXPECT_EQ(got.element, c.to.element);
        EXPECT_EQ(got.offset, c.to.offset);
        EXPECT_EQ(got.side, c.to.side);
        if (info) {
            EXPECT_EQ(info->getReserved(), 0.0f);
        }
    }
}

TEST_F(CursorHelperTest, ATapPlacesTheCaretAtTheNearerEdge) {
    const qz::TextLine& line = *lines_[1];
    const auto page = renderer_->getCurrentPage().getRenderDocPage();
    qz::Rectangle glyph;
    ASSERT_EQ(line.getRangeBounds(5, 1, &glyph, true), 1);
    const float y = line.getHeight() / 2;
    for (const bool right : {false, true}) {
        const float x = right ? glyph.x + glyph.width * 0.8f : glyph.x + glyph.width * 0.2f;
        const qz::Point tap =
            qz::Container::transformPointToAncestor(&line, page.get(), qz::Point{x, y});
        std::shared_ptr<ICaretPositionInfo> placed;
        ASSERT_TRUE(helper_->getCaretPositionAtPoint(tap, placed));
        EXPECT_EQ(placed->getPosition(), Position(12, qzsdk::ElementOffset::scalar(5)));
        EXPECT_EQ(placed->getSide(), right ? 1 : 0);
        // The caret is drawn at the edge tapped near.
        const auto info = helper_->getCaretInfo(placed);
        ASSERT_TRUE(info);
        const qz::Point edge = qz::Container::transformPointToAncestor(
            &line, page.get(), qz::Point{right ? glyph.x + glyph.width : glyph.x, 0});
        EXPECT_NEAR(info->getPoint().first, edge.x, 0.01f);
    }
    EXPECT_EQ(helper_->getContentTypeAt(Position(12, qzsdk::ElementOffset::scalar(5))), 19);
    EXPECT_TRUE(helper_->getContentNodeAt(Position(12, qzsdk::ElementOffset::scalar(5))));
    EXPECT_EQ(helper_->getContentTypeAt(Position(99999, qzsdk::ElementOffset::scalar(0))),
              qz::CursorHelper::kNoContainer);
    EXPECT_FALSE(helper_->getCaretInfo(caret(Position(99999, qzsdk::ElementOffset::scalar(0)), 0)));
}

TEST_F(CursorHelperTest, LineMovesKeepTheirStartingXUntilACharacterMove) {
    const auto start = caret(Position(12, qzsdk::ElementOffset::scalar(10)), 0);
    const float x = helper_->getCaretInfo(start)->getPoint().first;
    const CaretMoveRequest down{0, CaretMoveRequest::kLine};
    const CaretMoveRequest up{1, CaretMoveRequest::kLine};
    auto below = helper_->moveCaret(start, down);
    ASSERT_TRUE(below);
    const auto belowCaret = below->getCaretPosition();
    EXPECT_GE(belowCaret->getPosition().getElementOffset().value(), 48u);
    EXPECT_LE(belowCaret->getPosition().getElementOffset().value(), 95u);
    EXPECT_NEAR(below->getPoint().first, x, 12.0f);
    ASSERT_TRUE(belowCaret->getAnchor());
    // Two lines down and back up again: the caret returns to where it started.
    auto further = helper_->moveCaret(belowCaret, down);
    ASSERT_TRUE(further);
    auto back = helper_->moveCaret(helper_->moveCaret(further->getCaretPosition(), up)
                                       ->getCaretPosition(),
                                   up);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getCaretPosition()->getPosition(), start->getPosition());
    EXPECT_EQ(back->getCaretPosition()->getSide(), 0);
    // A character move forgets the anchor.
    auto stepped = helper_->moveCaret(belowCaret, CaretMoveRequest{0, 0});
    ASSERT_TRUE(stepped);
    EXPECT_FALSE(stepped->getCaretPosition()->getAnchor());
}

TEST_F(CursorHelperTest, MovingDownFromTheLastLineTurnsThePage) {
    const qz::TextLine& last = *lines_.back();
    const auto before = renderer_->getCurrentPage().getRenderDocPage();
    const auto from = caret(last.getStartPosition(), 0);
    auto moved = helper_->moveCaret(from, CaretMoveRequest{0, CaretMoveRequest::kLine});
    ASSERT_TRUE(moved);
    const auto after = renderer_->getCurrentPage().getRenderDocPage();
    EXPECT_NE(after, before);
    const auto top = textLines();
    ASSERT_FALSE(top.empty());
    const Position p = moved->getCaretPosition()->getPosition();
    EXPECT_EQ(p.getElementID(), top.front()->getElementId());
    EXPECT_GE(p.getElementOffset().value(),
              top.front()->getStartPosition().getElementOffset().value());
    EXPECT_LE(p.getElementOffset().value(),
              top.front()->getEndPosition().getElementOffset().value());
    // And a page move back returns to the first page, on its bottom line.
    auto backMoved = helper_->moveCaret(moved->getCaretPosition(),
                                        CaretMoveRequest{1, CaretMoveRequest::kPage});
    ASSERT_TRUE(backMoved);
    EXPECT_EQ(renderer_->getCurrentPage().getRenderDocPage(), before);
    EXPECT_EQ(backMoved->getCaretPosition()->getPosition().getElementID(),
              last.getElementId());
}

TEST_F(CursorHelperTest, TheCharacterBesideACaret) {
    Position first;
    Position last;
    const struct {
        uint32_t offset;
        int side;
        bool backward;
        uint32_t expected;
    } cases[] = {{10, 0, false, 10}, {10, 0, true, 9}, {10, 1, false, 11}, {10, 1, true, 10}};
    for (const auto& c : cases) {
        ASSERT_TRUE(helper_->getCharacterRangeNextTo(
            caret(Position(12, qzsdk::ElementOffset::scalar(c.offset)), c.side), c.backward,
            first, last));
        EXPECT_EQ(first.getElementOffset().value(), c.expected);
        EXPECT_EQ(last.getElementOffset().value(), c.expected);
    }
    // Past the end of the first line: the next line's first character.
    ASSERT_TRUE(helper_->getCharacterRangeNextTo(
        caret(Position(12, qzsdk::ElementOffset::scalar(47)), 1), false, first, last));
    EXPECT_EQ(first.getElementOffset().value(), 48u);
}

}  // namespace

#endif
