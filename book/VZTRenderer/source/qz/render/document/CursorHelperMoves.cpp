// The cursor helper's moves: by character, word, line boundary, line and page, and the
// character beside a caret.
#include <unicode/uchar.h>

#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "model/IBookPositionInfo.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/document/CaretIndex.h"
#include "qz/render/document/CursorHelper.h"
#include "qz/render/document/SessionServices.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "content/IWordIterator.h"

namespace qz {

namespace {

// Moves a caret by the requested unit and answers with where the new caret is drawn, or null when
// no move was possible. moveCaret holds the page, finds the caret's text line and dispatches to
// one method per unit. These ask the caret index for neighbouring lines and turn the page when it
// reports an edge. Character, boundary and page moves end in finishMove, which corrects carets
// left on a line feed or overflowing whitespace, while word and line moves compute the geometry
// directly. After a page turn the current page and its index are new, so lines have to be looked
// up again.
constexpr int kMoveTextLineType = 19;
constexpr int kMoveImageType = 2;
// A word move looks at no more words than this before it gives up.
constexpr int kMaxWordSteps = 100000;

// Passes null through, so callers can wrap a lookup and test once for both a missing container and
// one that is not a text line.
const TextLine* asTextLine(const Container* container) {
    if (container == nullptr || container->getContentType() != kMoveTextLineType) return nullptr;
    return dynamic_cast<const TextLine*>(container);
}

// The result has a scalar offset whatever kind the input had. At either limit the offset stays the
// same, so the caller then asks about the same character again.
qzsdk::Position shiftedBy(const qzsdk::Position& position, bool backward) {
    const uint32_t value = position.getElementOffset().value();
    // Offsets never wrap below the first or past the last one.
    const uint32_t shifted = backward ? (value == 0 ? 0 : value - 1)
                                      : (value == UINT32_MAX ? value : value + 1);
    return {position.getElementID(), qzsdk::ElementOffset::scalar(shifted)};
}

float rectLeft(const Rectangle& r) { return std::min(r.x, r.x + r.width); }
float rectRight(const Rectangle& r) { return std::max(r.x, r.x + r.width); }

}  // namespace

// The side matters as much as the position. On a line from 10 to 19, a leading caret at 10 leaves
// when moving backward, but a trailing caret at 10 first moves to the leading edge of 10. A blank
// line has nothing to step over, so every move leaves it.
bool CursorHelper::leavesLine(const TextLine& line, const ICaretPositionInfo& caret,
                              bool backward) {
    const qzsdk::Position p = caret.getPosition();
    const int side = caret.getSide();
    if (p == line.getStartPosition() && backward && side == ICaretPositionInfo::kLeading)
        return true;
    if (p == line.getEndPosition() && !backward && side == ICaretPositionInfo::kTrailing)
        return true;
    return line.isBlank();
}

bool CursorHelper::turnPage(bool backward) {
    return renderer_ != nullptr && renderer_->turnPage(true, !backward, false, 1, true);
}

std::shared_ptr<ICaretInfo> CursorHelper::moveCaret(const CaretPtr& caret,
                                                    const CaretMoveRequest& request) {
    // The page stays alive through the move, even when the move turns it.
    const auto page = currentPage();
    if (!page) return nullptr;
    // A copy, because caretContainer may put a caret on the line's placeholder in its place; the
    // moves must get that one.
    CaretPtr at = caret;
    const TextLine* line = asTextLine(caretContainer(at));
    if (line == nullptr) return nullptr;
    // Errors thrown by a move, such as those of moveByWord when the book lacks a service, become a
    // null result. A page turn made before the error is not undone.
    try {
        return dispatchMove(*line, at, request);
    } catch (const QZException&) {
        return nullptr;
    } catch (const std::invalid_argument&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

CursorHelper::InfoPtr CursorHelper::dispatchMove(const TextLine& line, const CaretPtr& caret,
                                                 const CaretMoveRequest& request) {
    const bool backward = request.backward != 0;
    switch (request.unit) {
        case CaretMoveRequest::kCharacter:
            return moveByCharacter(line, caret, backward);
        case CaretMoveRequest::kWord:
            return moveByWord(line, caret, backward, 0);
        case CaretMoveRequest::kLineBoundary:
            return moveToLineBoundary(line, caret, backward);
        case CaretMoveRequest::kLine:
            return moveByLine(line, caret, backward);
        case CaretMoveRequest::kPage: {
            // The column has to be read before the turn, while the caret's line is still on the
            // current page.
            const InfoPtr here = caretGeometry(&line, caret);
            if (!here) return nullptr;
            return moveByPage(caret, backward, here->getPoint().first, true);
        }
        default:
            return nullptr;
    }
}

CursorHelper::InfoPtr CursorHelper::moveByCharacter(const TextLine& line, const CaretPtr& caret,
                                                    bool backward) {
    const int side = caret->getSide();
    if (leavesLine(line, *caret, backward)) {
        const CaretIndex* index = caretIndex(currentPage());
        if (index == nullptr) return nullptr;
        uint8_t edge = 0;
        const Container* target = index->step(&line, backward ? CaretIndex::kPrevious
                                                              : CaretIndex::kNext,
                                              edge, row_, 0);
        // The edge flag separates the end of the page, where the move goes on across a page turn,
        // from a step that simply has no target.
        if (target == nullptr) return edge ? moveByPage(caret, backward, 0, false) : nullptr;
        auto moved = std::make_shared<CaretPositionInfo>(*caret);
        // The caret lands on the facing edge of the new line: trailing at the end of one line
        // becomes side 0 at the start of the next, and leading at a start becomes side 1 at the
        // end of the line before. A blank target always takes the leading side, and from a blank
        // line the direction alone decides.
        if (target->isBlank()) {
            moved->side = ICaretPositionInfo::kLeading;
        } else if (line.isBlank()) {
            moved->side = backward ? 1 : 0;
        } else {
            moved->side = side == ICaretPositionInfo::kTrailing ? 0 : 1;
        }
        moved->position = backward ? target->getEndPosition() : target->getStartPosition();
        return finishMove(target, moved, backward);
    }
    qzsdk::Position first;
    qzsdk::Position last;
    auto moved = std::make_shared<CaretPositionInfo>(*caret);
    const qzsdk::Position p = caret->getPosition();
    // Here the caret still has its own cluster to cross, so the position is not shifted. If
    // characters 5 and 6 form one cluster, moving forward from the leading edge of 5 gives the
    // trailing edge of 6.
    if (side == ICaretPositionInfo::kLeading && !backward) {
        if (!line.getNestedElementBoundary(p, first, last)) return nullptr;
        moved->position = last;
        moved->side = ICaretPositionInfo::kTrailing;
    } else if (side == ICaretPositionInfo::kTrailing && backward) {
        if (!line.getNestedElementBoundary(p, first, last)) return nullptr;
        moved->position = first;
        moved->side = ICaretPositionInfo::kLeading;
    } else {
        // The caret is already on the far side of its cluster in the direction of the move, so the
        // neighbour is looked up: trailing on 5 and moving forward asks about 6 and lands on its
        // trailing edge.
        if (!line.getNestedElementBoundary(shiftedBy(p, backward), first, last)) return nullptr;
        moved->position = backward ? first : last;
        moved->side = backward ? ICaretPositionInfo::kLeading : ICaretPositionInfo::kTrailing;
    }
    return finishMove(&line, moved, backward);
}

// Walks the book's words from the caret until a word boundary lies strictly beyond it, then places
// the caret there, turning the page if needed. The depth counts the turns already followed by
// another word move.
CursorHelper::InfoPtr CursorHelper::moveByWord(const TextLine& line, const CaretPtr& caret,
                                               bool backward, int depth) {
    (void)line;
    qzsdk::IDigitalBook* book = renderer_->getDigitalBook();
    if (book == nullptr) throw QZException(1005, formatExceptionMessage("moveByWord", 349));
    std::shared_ptr<qzsdk::IBookContent> content;
    throwIfError(book->getBookContent(content), "moveByWord", 349);
    if (!content) throw QZException(1005, formatExceptionMessage("moveByWord", 349));
    std::shared_ptr<qzsdk::IWordIterator> words;
    throwIfError(content->createDocumentWordIterator(renderer_->getReadingOrder(), words, 2,
                                                     sessionConditionContext(renderer_)),
                 "moveByWord", 352);
    if (!words) throw QZException(1005, formatExceptionMessage("moveByWord", 352));
    const qzsdk::Position from = caret->getPosition();
    words->seek(from);
    std::shared_ptr<qzsdk::IBookPositionInfo> positions;
    throwIfError(book->getBookPositionInfo(positions), "moveByWord", 356);
    if (!positions) throw QZException(1005, formatExceptionMessage("moveByWord", 356));
    unsigned k = 0;
    // When the caret has no position ID, 0 stands in. Going forward, the first word end above 0 is
    // then taken; going backward, no unsigned ID lies below 0, so the search ends in null.
    if (positions->getPIDForPosition(from, k) != 0) k = 0;

    std::shared_ptr<qzsdk::IWord> word;
    if (words->next(word) != 0 || !word) return nullptr;
    qzsdk::Position target;
    for (int steps = 0;; ++steps) {
        if (steps > kMaxWordSteps) return nullptr;
        const int rc = backward ? word->getStartPosition(target) : word->getEndPosition(target);
        unsigned w = 0;
        if (rc != 0 || positions->getPIDForPosition(target, w) != 0) return nullptr;
        // A boundary at the caret itself does not count, or the caret would stay put. With the
        // caret at 120, word ends at 118 and 120 are passed over moving forward and 127 is taken;
        // moving backward, a start at 120 is passed over and 112 is taken.
        const bool further = backward ? w >= k : w <= k;
        if (!further) break;
        const int step = backward ? words->previous(word) : words->next(word);
        if (step != 0 || !word) return nullptr;
    }
    auto moved = std::make_shared<CaretPositionInfo>(*caret);
    moved->side = backward ? ICaretPositionInfo::kLeading : ICaretPositionInfo::kTrailing;
    moved->position = target;

    Container* holder = containerFor(target);
    // No container on this page holds the target, so the page is turned and the word move repeated
    // from the caret's entry place. That happens once only: with depth above 0 the turned caret is
    // returned as it is.
    if (holder == nullptr) {
        const InfoPtr turned = moveByPage(caret, backward, 0, false);
        if (!turned || depth > 0) return turned;
        // A separate variable, since caretContainer may replace it; turned still holds the caret
        // to fall back on when the new place is not in a text line.
        CaretPtr entered = turned->getCaretPosition();
        const TextLine* next = asTextLine(caretContainer(entered));
        if (next == nullptr) return turned;
        return moveByWord(*next, entered, backward, depth + 1);
    }
    // An inline image has no caret geometry of its own, so the caret goes onto its placeholder
    // character in the parent line.
    if (holder->getContentType() == kMoveImageType) {
        const auto* parentLine = asTextLine(holder->getParent());
        if (parentLine == nullptr) return nullptr;
        const auto place = parentLine->findNestedElementPosition(holder->getElementId());
        if (!place.second) return nullptr;
        moved->position = parentLine->positionOf(place.first);
        return caretGeometry(parentLine, moved);
    }
    return caretGeometry(holder, moved);
}

CursorHelper::InfoPtr CursorHelper::moveToLineBoundary(const TextLine& line, const CaretPtr& caret,
                                                       bool backward) {
    if (line.isBlank()) return getCaretInfo(caret);
    auto moved = std::make_shared<CaretPositionInfo>(*caret);
    moved->position = backward ? line.getStartPosition() : line.getEndPosition();
    moved->side = backward ? ICaretPositionInfo::kLeading : ICaretPositionInfo::kTrailing;
    // Passes true in both directions. At the end of a line this pulls a caret behind a line feed
    // or overflowing whitespace back to the last visible place; with false it would go on to the
    // next line.
    return finishMove(&line, moved, true);
}

CursorHelper::InfoPtr CursorHelper::moveByLine(const TextLine& line, const CaretPtr& caret,
                                               bool backward) {
    const InfoPtr here = getCaretInfo(caret);
    if (!here) return nullptr;
    // The current caret's column picks the target line or the entry on the next page; the column
    // inside the target line comes from the anchor below.
    const float x = here->getPoint().first;
    row_ = -1;
    const CaretIndex* index = caretIndex(currentPage());
    if (index == nullptr) return nullptr;
    uint8_t edge = 0;
    const Container* target =
        index->step(&line, backward ? CaretIndex::kAbove : CaretIndex::kBelow, edge, row_, x);
    if (target == nullptr) return edge ? moveByPage(caret, backward, x, true) : nullptr;
    const TextLine* below = asTextLine(target);
    if (below == nullptr) return nullptr;

    // The anchor is the caret where a run of line moves began, so the column survives short lines:
    // starting at x 200 and passing a line that ends at 80, the caret aims for 200 again on the
    // line after. The first move has no anchor yet and makes the caret its own.
    const CaretPtr anchor = caret->getAnchor() ? caret->getAnchor() : caret;
    CaretPtr start = std::make_shared<CaretPositionInfo>(*anchor);
    // Kept apart because caretContainer may replace start, while the anchor passed on should stay
    // the caret as it was.
    const CaretPtr kept = start;
    const Container* holder = caretContainer(start);
    const InfoPtr origin = holder != nullptr ? caretGeometry(holder, start) : nullptr;
    // Also reached when the anchor's position is not on the current page, as containers are looked
    // up only there.
    if (!origin) return nullptr;
    const auto [gx, gy] = origin->getPoint();
    const Point local = ContainerUtils::convertPointFromPage(Point{gx, gy}, below);
    qzsdk::Position first;
    qzsdk::Position last;
    if (!below->hitTestPointWithOptions(local, first, last)) return nullptr;
    std::vector<Rectangle> rects;
    auto moved = std::make_shared<CaretPositionInfo>(first, ICaretPositionInfo::kLeading);
    if (rangeRects(*below, first, last, rects)) {
        const Rectangle& r = rects.front();
        // The edge nearer to the anchor's column wins, a tie going to the trailing one. Without
        // rectangles the leading edge of the first position stays.
        if (!(std::fabs(rectLeft(r) - gx) < std::fabs(rectRight(r) - gx))) {
            moved->position = last;
            moved->side = ICaretPositionInfo::kTrailing;
        }
    }
    moved->anchor = kept;
    return caretGeometry(below, moved);
}

CursorHelper::InfoPtr CursorHelper::moveByPage(const CaretPtr& caret, bool backward, float x,
                                               bool useX) {
    (void)caret;
    // The turn comes first, so that the index fetched next is built for the new page and not for
    // the one being left.
    if (!turnPage(backward)) return nullptr;
    const CaretIndex* index = caretIndex(currentPage());
    if (index == nullptr) return nullptr;
    const TextLine* entry = asTextLine(index->entryLine(!backward, x, useX));
    if (entry == nullptr) return nullptr;
    // Going back enters at the end of the line and going forward at its start, so reading goes on
    // without a gap. This place stands unless a column is given and hits a character.
    const qzsdk::Position p = backward ? entry->getEndPosition() : entry->getStartPosition();
    if (entry->isBlank()) {
        return caretGeometry(entry, std::make_shared<CaretPositionInfo>(p, 0));
    }
    auto moved = std::make_shared<CaretPositionInfo>(p, backward ? 1 : 0);
    qzsdk::Position hit;
    // Only the column matters for this test; the line has been chosen already, so y is passed as
    // 0.
    if (useX && entry->hitTestPoint(ContainerUtils::convertPointFromPage(Point{x, 0}, entry), hit)) {
        moved->position = hit;
        std::vector<Rectangle> rects;
        if (!rangeRects(*entry, hit, hit, rects)) return nullptr;
        const Rectangle& r = rects.front();
        // For a character from 40 to 50, x 45 is equally far from both edges and gives side 1, the
        // trailing one.
        moved->side = std::fabs(rectRight(r) - x) <= std::fabs(rectLeft(r) - x) ? 1 : 0;
    }
    return finishMove(entry, moved, backward);
}

// Checks that the moved caret can be seen where it landed. Behind a line feed, or on whitespace
// overflowing the line, it goes to the visible end when moving backward and to the start of the
// following line when moving forward. Otherwise only its geometry is computed.
CursorHelper::InfoPtr CursorHelper::finishMove(const Container* container, const CaretPtr& caret,
                                               bool backward) {
    const TextLine* line = asTextLine(container);
    if (line == nullptr) return nullptr;
    auto moved = std::make_shared<CaretPositionInfo>(caret->getPosition(), caret->getSide(),
                                                     caret->getAnchor());
    if (!line->isBlank()) {
        const int32_t e = line->charIndexOf(moved->position);
        const UnicodeEntry* entry = line->getCharacterEntryAt(e);
        // Only the trailing side of a line feed is corrected; a caret in front of it still belongs
        // to this line.
        const bool lineFeed = entry != nullptr && entry->codePoint == 10 &&
                              moved->side == ICaretPositionInfo::kTrailing;
        if (e >= 0 && (lineFeed || line->isOverflowingWhitespace(e))) {
            if (backward) {
                moved->position = line->getVisibleEndPosition();
                moved->side = ICaretPositionInfo::kTrailing;
            } else if (const InfoPtr next = moveByLine(*line, moved, false)) {
                // Goes through moveCaret, not the line at hand, because moveByLine may have turned
                // the page. The 1 means backward, which takes the caret to the start of the line
                // it reached.
                return moveCaret(next->getCaretPosition(),
                                 CaretMoveRequest{1, CaretMoveRequest::kLineBoundary});
            }
        }
    }
    return getCaretInfo(moved);
}

bool CursorHelper::getCharacterRangeNextTo(const CaretPtr& caret, bool backward,
                                           qzsdk::Position& first, qzsdk::Position& last) {
    if (!caret) return false;
    // Held to the end of the call, since the line found below is a raw pointer into this page.
    const auto page = currentPage();
    const TextLine* line = asTextLine(containerFor(caret->getPosition()));
    if (line == nullptr) return false;
    if (!leavesLine(*line, *caret, backward)) {
        const int side = caret->getSide();
        // The character on the caret's far side is a neighbour and needs a shift: leading on 6,
        // looking backward gives 5 and looking forward gives 6 itself.
        const bool shift = (side == ICaretPositionInfo::kLeading && backward) ||
                           (side == ICaretPositionInfo::kTrailing && !backward);
        const qzsdk::Position at = shift ? shiftedBy(caret->getPosition(), backward)
                                         : caret->getPosition();
        return line->getNestedElementBoundary(at, first, last);
    }
    const CaretIndex* index = caretIndex(page);
    if (index == nullptr) return false;
    uint8_t edge = 0;
    const Container* target = index->step(
        line, backward ? CaretIndex::kPrevious : CaretIndex::kNext, edge, row_, 0);
    // Across a line break the neighbour is the first character of the line after or the last of
    // the line before, widened to its whole cluster.
    if (const TextLine* next = asTextLine(target)) {
        return next->getNestedElementBoundary(
            backward ? next->getEndPosition() : next->getStartPosition(), first, last);
    }
    // A target that is not a text line ends the search. At the edge of the page the query really
    // turns the page, and the renderer stays on the new one even if no character is found there.
    if (target != nullptr || !edge || !turnPage(backward)) return false;
    // The index has to be fetched again: the turn changed the page, and the earlier pointer dies
    // when the index is rebuilt.
    const CaretIndex* turned = caretIndex(currentPage());
    const TextLine* entry =
        turned != nullptr ? asTextLine(turned->entryLine(!backward, 0, false)) : nullptr;
    if (entry == nullptr) return false;
    return entry->getNestedElementBoundary(
        backward ? entry->getEndPosition() : entry->getStartPosition(), first, last);
}

}  // namespace qz
