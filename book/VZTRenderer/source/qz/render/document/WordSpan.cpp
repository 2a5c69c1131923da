// Word spans over the book's word iterator.
#include "qz/render/document/WordSpan.h"

#include <utility>

#include "content/IWordIterator.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerUtils.h"

namespace qz {

namespace {

// The iterator's code for having no further word, kept apart from 0 (a word was given) and from
// the other codes, which count as failures.
constexpr int kWordIteratorDone = 9;

bool takeWordBounds(const std::shared_ptr<qzsdk::IWord>& word, qzsdk::Position& start,
                    qzsdk::Position& end) {
    // The start may already be written when reading the end fails, so callers pass locals and copy
    // them into the span only on success.
    return word && word->getStartPosition(start) == 0 && word->getEndPosition(end) == 0;
}

// The text line at or below the container whose positions hold the position.
const TextLine* lineShowingPosition(const Container& container, const qzsdk::Position& position) {
    if (const auto* line = dynamic_cast<const TextLine*>(&container)) {
        const qzsdk::Position first = line->getStartPosition();
        const qzsdk::Position last = line->getEndPosition();
        const uint32_t at = position.getElementOffset().value();
        // Both ends of the line must lie in the position's element, since offsets are compared
        // only within one element. The range is inclusive: a line from 10 to 24 shows 10 and 24
        // but not 25.
        if (first.getElementID() == position.getElementID() &&
            last.getElementID() == position.getElementID() &&
            first.getElementOffset().value() <= at && at <= last.getElementOffset().value()) {
            return line;
        }
        // A text line ends the descent; its own children are not searched.
        return nullptr;
    }
    for (const Container* child : container.getChildren()) {
        if (child == nullptr) continue;
        if (const TextLine* line = lineShowingPosition(*child, position)) return line;
    }
    return nullptr;
}

}  // namespace

bool findWordRectOnPage(const Container& container, const qzsdk::Position& start,
                        const qzsdk::Position& end, Rectangle& out) {
    if (start.getElementID() != end.getElementID()) return false;
    const uint32_t from = start.getElementOffset().value();
    const uint32_t to = end.getElementOffset().value();
    // Equal offsets pass, as the range includes its end: from 7 to 7 is one character.
    if (to < from) return false;
    // Only the line that shows the start is measured, so the box never covers a second line.
    const TextLine* line = lineShowingPosition(container, start);
    if (line == nullptr) return false;
    std::vector<Rectangle> rects;
    line->getRectsForRange(from, to, rects);
    if (rects.empty()) return false;
    Rectangle box = rects.front();
    // Only the width grows; position and height stay those of the first rectangle. Widths of 30
    // and 12 give a box 42 wide.
    if (rects.size() == 2) box.width += rects[1].width;
    out = ContainerUtils::convertRect(box, line, nullptr, true, true);
    return true;
}

WordSpan::WordSpan(const qzsdk::Position& position, float threshold,
                   std::shared_ptr<qzsdk::IWordIterator> iterator)
    : threshold_(threshold), iterator_(std::move(iterator)) {
    // This must come before enclose, which uses the iterator without a check.
    if (!iterator_) throwIfFailed(1007, "WordSpan", __LINE__);
    if (!enclose(position)) throwIfFailed(1005, "WordSpan", __LINE__);
}

bool WordSpan::enclose(const qzsdk::Position& position) {
    if (iterator_->seek(position) != 0) return false;
    std::shared_ptr<qzsdk::IWord> word;
    int rc = iterator_->next(word);
    // Past the last word: the last word encloses what follows it.
    if (rc == kWordIteratorDone) rc = iterator_->previous(word);
    qzsdk::Position start;
    qzsdk::Position end;
    if (rc != 0 || !takeWordBounds(word, start, end)) return false;
    // The members change only after both positions were read, so a failure leaves the span as it
    // was.
    start_ = start;
    end_ = end;
    return true;
}

bool WordSpan::takeStep(int rc, const std::shared_ptr<qzsdk::IWord>& word, const char* tag) {
    // The end of the words is tested first because it is an ordinary answer; the other nonzero
    // codes, or a word without bounds, throw.
    if (rc == kWordIteratorDone) return false;
    qzsdk::Position start;
    qzsdk::Position end;
    if (rc != 0 || !takeWordBounds(word, start, end)) throwIfFailed(1005, tag, __LINE__);
    start_ = start;
    end_ = end;
    return true;
}

bool WordSpan::moveToNextWord() {
    // Each move seeks afresh from the span's start, so it does not depend on where an earlier call
    // left the iterator.
    if (iterator_->seek(start_) != 0) throwIfFailed(1005, "moveToNextWord", __LINE__);
    std::shared_ptr<qzsdk::IWord> word;
    // After the seek to its start, the first next gives the current word again; only the second
    // gives the following one.
    if (iterator_->next(word) != 0) return false;
    const int rc = iterator_->next(word);
    return takeStep(rc, word, "moveToNextWord");
}

bool WordSpan::moveToPrevWord() {
    if (iterator_->seek(start_) != 0) throwIfFailed(1005, "moveToPrevWord", __LINE__);
    std::shared_ptr<qzsdk::IWord> word;
    // One step is enough here, since the iterator already stands at the start of the current word.
    const int rc = iterator_->previous(word);
    return takeStep(rc, word, "moveToPrevWord");
}

}  // namespace qz
