// The selection handler's state machine: starting, updating and ending a selection gesture,
// setting, adjusting and clearing a selection, word snapping, the selected text and range, and
// the answers to the renderer's notifications.
#include "qz/render/decorations/SelectionHandler.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "content/IWordIterator.h"
#include "model/IBookPositionInfo.h"
#include "qz/base/SessionResult.h"
#include "qz/render/tree/PositionUtilities.h"
#include "qzds/SharedUnicodeBuf.h"

namespace qz {

namespace {

// Runs a selection as a small state machine over two word-sized ends: an anchor that stays put and
// a focus that follows the finger. startSelection or grabHandle opens a gesture, updateSelection
// moves the focus or an area corner, and endSelection closes it; setSelection, adjustSelection and
// selectAt change the ends without opening a gesture. New positions go through refreshAndPublish
// before the listener is told, so the listener finds the new look already published. A page turn
// either replays the last point into the running gesture or clears the selection.
bool isCoordinatePosition(const qzsdk::Position& p) {
    return p.getElementOffset().kind() == qzsdk::ElementOffset::Point;
}

// Same element and equal offset.
bool samePlace(const qzsdk::Position& a, const qzsdk::Position& b) {
    // Both parts must match: equal offsets in two different elements are different places.
    return a.getElementID() == b.getElementID() && a.getElementOffset() == b.getElementOffset();
}

}  // namespace

// The navigation handler is registered by raw pointer, so the destructor has to take it out again.
// Bits 0, 1 and 10 start switched on; setOptions replaces them all.
SelectionHandler::SelectionHandler(std::shared_ptr<SelectionContext> context, uint32_t fill,
                                   float toleranceFactor, int32_t role)
    : context_(std::move(context)),
      toleranceFactor_(toleranceFactor),
      role_(role),
      published_(&records_[0]),
      drawn_(&records_[1]),
      working_(&records_[2]) {
    for (auto& record : records_) record.fillColor = fill;
    dpi_ = context_->dpi();
    resetForDocChange();
    context_->addNavigationHandler(this);
    onColorThemeChanged();
    options_.set(0);
    options_.set(1);
    options_.set(10);
}

SelectionHandler::~SelectionHandler() {
    context_->removeNavigationHandler(this);
}

// ---- Book and document ----

void SelectionHandler::resetForDocChange() {
    // The position info is replaced before the word iterator is created, so a failure in between
    // leaves the new info beside the old iterator. snapping_ is a bare pointer into wordIterator_
    // and has to be set again whenever that iterator is replaced, or it would point at a released
    // object.
    try {
        auto info = context_->positionInfo();
        if (!info) throwIfFailed(SessionResult::Failure, "resetForDocChange", 190);
        positionInfo_ = std::move(info);
        auto words = context_->createWordIterator();
        if (!words) throwIfFailed(SessionResult::Failure, "resetForDocChange", 196);
        wordIterator_ = std::move(words);
        snapping_ = wordIterator_.get();
        multipageDisabled_ = context_->metadataValue("multipage_selection") == "disabled" ? 1 : 0;
    } catch (const std::exception&) {
        // What was replaced stays replaced; the rest is kept.
    }
}

// A context without multipage support wins over the book's metadata: the result is then 1 whatever
// multipageDisabled_ holds.
int SelectionHandler::isMultipageSelectionDisabled() {
    return context_->supportsMultipageSelection() ? multipageDisabled_ : 1;
}

// False means that the position has no usable ID, either because no position info is loaded or
// because the lookup failed; pid must not be used then.
bool SelectionHandler::pidOf(const qzsdk::Position& position, unsigned& pid) const {
    return positionInfo_ && positionInfo_->getPIDForPosition(position, pid) == 0;
}

// When this is true the callers set snapping_ to null, and encloseWordAt then hands that null to
// PositionUtilities::encloseWord instead of the book's word iterator.
bool SelectionHandler::snapsWithoutHighlights(unsigned bit) {
    return options_.test(bit) && !context_->usesGraphicalHighlights();
}

// ---- Listener ----

void SelectionHandler::notifyStarted() {
    if (listener_) listener_->selectionStarted(this);
}
void SelectionHandler::notifyUpdated() {
    if (listener_) listener_->selectionUpdated(this);
}
void SelectionHandler::notifyFinalized() {
    if (listener_) listener_->selectionFinalized(this);
}

int SelectionHandler::setSelectionListener(ISelectionListener* listener) {
    listener_ = listener;
    return SessionResult::Success;
}

int SelectionHandler::removeSelectionListener() {
    listener_ = nullptr;
    return SessionResult::Success;
}

// ---- Hit tests and words ----

int SelectionHandler::anchorHitTest(float x, float y) {
    // The hit test writes straight into the anchor, so the old ends are kept here and put back
    // when it fails or when the area it found is not allowed.
    const qzsdk::Position keptStart = anchorStart_;
    const qzsdk::Position keptEnd = anchorEnd_;
    snapping_ = wordIterator_.get();
    const bool highlightsOnly = level_ == 2;
    const int flag = highlightsOnly ? 0 : (options_.test(7) ? 1 : 0);
    // The tolerance is a factor times the dots per inch: a factor of 0.1 at 300 dpi gives 30. At
    // level 2 the flag from option bit 7 is forced to 0.
    const int result = context_->hitTestPoint(x, y, toleranceFactor_ * dpi_, flag, highlightsOnly,
                                              anchorStart_, anchorEnd_);
    if (result != SessionResult::Success) {
        anchorStart_ = keptStart;
        anchorEnd_ = keptEnd;
        return result;
    }
    if (role_ == kSingleWord) return SessionResult::Success;
    area_ = isCoordinatePosition(anchorStart_) && isCoordinatePosition(anchorEnd_);
    // Areas are accepted at levels 2 and 3 only. At level 1, for example, an area hit restores the
    // old anchor, drops area_ and returns 1020.
    if (area_ && level_ != 2 && level_ != 3) {
        area_ = false;
        anchorStart_ = keptStart;
        anchorEnd_ = keptEnd;
        return 1020;
    }
    return SessionResult::Success;
}

void SelectionHandler::encloseWordAt(qzsdk::Position& start, qzsdk::Position& end) {
    // Only the start is looked up. If its container is horizontal text in a vertical line, the
    // whole container is taken as one unit, from first to last, unless option bit 11 asks for
    // ordinary word snapping.
    const SelectionContainerInfo c = context_->containerAt(start);
    if (options_.test(11) || !c.exists || !c.horizontalInVertical) {
        PositionUtilities::encloseWord(snapping_, start, end);
        return;
    }
    start = c.first;
    end = c.last;
}

// Takes p as the place to look up and returns in p and q the part of its word that lies in the
// same element. With a word at IDs 10 to 15, p at 12 and an element covering 11 to 13, the result
// is p at 11 and q at 13. Failures throw, so callers need a guard around them.
void SelectionHandler::encloseWord2(qzsdk::Position& p, qzsdk::Position& q) {
    if (!wordIterator_ || !positionInfo_)
        throwIfFailed(SessionResult::Failure, "encloseWord2", 1946);
    throwIfError(wordIterator_->seek(p), "encloseWord2", 1946);
    std::shared_ptr<qzsdk::IWord> word;
    throwIfError(wordIterator_->next(word), "encloseWord2", 1947);
    if (!word) throwIfFailed(SessionResult::Failure, "encloseWord2", 1947);
    qzsdk::Position wordStart;
    qzsdk::Position wordEnd;
    throwIfError(word->getStartPosition(wordStart), "encloseWord2", 1948);
    throwIfError(word->getEndPosition(wordEnd), "encloseWord2", 1949);
    unsigned startId = 0, endId = 0, pId = 0;
    throwIfError(positionInfo_->getPIDForPosition(wordStart, startId), "encloseWord2", 1948);
    throwIfError(positionInfo_->getPIDForPosition(wordEnd, endId), "encloseWord2", 1949);
    throwIfError(positionInfo_->getPIDForPosition(p, pId), "encloseWord2", 1946);
    const qzsdk::ElementID element = p.getElementID();
    qzsdk::Position last = p;
    // The test id > pId stops the loop when pId + 1 wraps to 0 at the largest unsigned value.
    for (unsigned id = pId + 1; id > pId && id <= endId; ++id) {
        qzsdk::Position next;
        if (positionInfo_->getPositionForPID(id, next) != 0 || next.getElementID() != element)
            break;
        last = next;
    }
    qzsdk::Position first = p;
    // Decrementing inside the body, after the comparison with startId, keeps the unsigned ID from
    // going below zero.
    for (unsigned id = pId; id > startId;) {
        --id;
        qzsdk::Position previous;
        if (positionInfo_->getPositionForPID(id, previous) != 0 ||
            previous.getElementID() != element)
            break;
        first = previous;
    }
    q = last;
    p = first;
}

// ---- Queries ----

bool SelectionHandler::publishedHasRects() {
    return !currentSnapshot().rects.empty();
}

// A gesture counts as active even before it has published any rectangles.
bool SelectionHandler::isActive() {
    return publishedHasRects() || gestureInProgress();
}

bool SelectionHandler::isAreaSelection() {
    return area_ && isActive();
}

// The pointer leads into textBuffer_, so it holds only until the next call refills the buffer;
// callers that need the text longer must copy it. An area, an empty selection or a failed read
// gives an empty string, while a missing iterator or an exception gives null.
const char* SelectionHandler::getSelectedText() {
    try {
        if (area_ || !publishedHasRects()) return "";
        std::lock_guard<std::mutex> lock(textLock_);
        if (!wordIterator_) return nullptr;
        std::shared_ptr<qzds::SharedUnicodeBuf> text;
        if (wordIterator_->getText(selectionStart(), selectionEnd(), text) != 0 || !text) return "";
        const unsigned length = text->byteLength();
        const unsigned char* bytes = text->getRawData();
        // A null byte pointer is paired with length 0, which makes the range empty instead of
        // reading from null.
        textBuffer_.assign(bytes, bytes + (bytes ? length : 0));
        textBuffer_.push_back('\0');
        return textBuffer_.data();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Without an active selection both output positions are left as they were.
int SelectionHandler::getSelectionRange(qzsdk::Position& start, qzsdk::Position& end) {
    if (!isActive()) return SessionResult::MissingResult;
    start = selectionStart();
    end = selectionEnd();
    return SessionResult::Success;
}

bool SelectionHandler::isViewableSelection() {
    return guardBool([&] {
        if (!context_->isMainView()) return false;
        unsigned startId = 0, endId = 0;
        if (!pidOf(selectionStart(), startId) || !pidOf(selectionEnd(), endId)) return false;
        // Only a selection whose two ends share one position ID goes on to the viewer check.
        if (startId != endId) return false;
        return context_->canOpenInViewer(selectionStart(), selectionEnd());
    });
}

// ---- The gesture ----

int SelectionHandler::startSelection(float x, float y, int mode) {
    return guardResult([&] {
        if (!context_->isPageRendered() || level_ == 0) return SessionResult::MissingResult;
        if (gestureInProgress()) throwIfFailed(SessionResult::Failure, "startSelection", 248);
        // The resolution is read again before the hit test, because anchorHitTest multiplies the
        // tolerance by it.
        dpi_ = context_->dpi();
        selectionMode_ = static_cast<uint8_t>(mode);
        lastPoint_ = {x, y};
        const int hit = anchorHitTest(x, y);
        if (hit != SessionResult::Success) return hit;
        // The state changes only after a successful hit, so a miss leaves no gesture open and a
        // later start is not refused.
        state_ = 1;
        forward_ = true;
        dragFromHandle_ = false;
        dragTarget_ = kBottomRight;
        // This has to follow anchorHitTest, which points snapping_ back at the word iterator.
        if (snapsWithoutHighlights(2)) snapping_ = nullptr;
        if (!area_) encloseWordAt(anchorStart_, anchorEnd_);
        // Anchor and focus begin as the same word, so the selection covers that whole word before
        // the finger moves.
        focusStart_ = anchorStart_;
        focusEnd_ = anchorEnd_;
        refreshAndPublish();
        notifyStarted();
        return SessionResult::Success;
    });
}

int SelectionHandler::updateTextFocus(float x, float y) {
    lastPoint_ = handleAnchorPoint(x, y, iconForDragTarget(dragTarget_), false);
    if (snapsWithoutHighlights(2)) snapping_ = nullptr;
    // In single-word mode there is no fixed anchor: each update hits the page anew and both ends
    // jump to the word found. A MissingResult is passed up so that updateSelection stops without
    // publishing.
    if (role_ == kSingleWord) {
        const int hit = anchorHitTest(x, y);
        if (hit == SessionResult::MissingResult) return hit;
        encloseWordAt(anchorStart_, anchorEnd_);
        focusStart_ = anchorStart_;
        focusEnd_ = anchorEnd_;
        return hit;
    }
    // A miss keeps the focus where it was.
    qzsdk::Position start = focusStart_;
    // The hit test works on copies, so the focus changes only when it reports success.
    qzsdk::Position end = focusEnd_;
    if (context_->hitTestSelectable(lastPoint_.x, lastPoint_.y, start, end) ==
        SessionResult::Success) {
        focusStart_ = start;
        focusEnd_ = end;
        encloseWordAt(focusStart_, focusEnd_);
    }
    return SessionResult::Success;
}

int SelectionHandler::updateSelection(float x, float y, int mode) {
    return guardResult([&] {
        if (!gestureInProgress()) throwIfFailed(SessionResult::Failure, "updateSelection", 703);
        if (x != lastPoint_.x || y != lastPoint_.y) pointMoved_.store(1);
        lastPoint_ = {x, y};
        selectionMode_ = static_cast<uint8_t>(mode);
        int result = SessionResult::Success;
        if (area_) {
            moveAreaCorner(x, y);
        } else {
            result = updateTextFocus(x, y);
            if (result == SessionResult::MissingResult && role_ == kSingleWord) return result;
        }
        // State 2 records that the gesture has visibly changed something, and endSelection later
        // uses it to choose the minimum area size. An update that publishes nothing new leaves the
        // state alone and does not notify.
        if (refreshAndPublish()) {
            state_ = 2;
            notifyUpdated();
        }
        return result;
    });
}

int SelectionHandler::endSelection() {
    return guardResult([&] {
        if (area_ && isCoordinatePosition(anchorStart_) && isCoordinatePosition(focusEnd_)) {
            bool changed = normaliseArea();
            const bool moved = state_ == 2;
            // An area that was dragged may be as small as a quarter inch each way, while one that
            // was only pressed gets 1.5 by 2 inches. At 300 dpi that is 75 by 75 against 450 by
            // 600.
            const float width = moved ? 0.25f * dpi_ : 1.5f * dpi_;
            const float height = moved ? 0.25f * dpi_ : 2.0f * dpi_;
            // The call stands left of the || so that it runs even when normaliseArea has already
            // reported a change.
            changed = enforceAreaMinimumSize(width, height, moved) || changed;
            if (changed) refreshAndPublish();
        }
        if (!gestureInProgress()) throwIfFailed(SessionResult::Failure, "endSelection", 1078);
        // The state is cleared before the listener hears of the end, so isSelecting already
        // answers false inside its callback.
        state_ = 0;
        beginWorking();
        working_->tracking = 0;
        publishWorking();
        notifyFinalized();
        pointMoved_.store(0);
        return SessionResult::Success;
    });
}

// Callers flip forward_ together with this. With both changed, selectionStart and selectionEnd
// still return the same positions, and only the roles of anchor and focus have moved.
void SelectionHandler::swapEnds() {
    std::swap(anchorStart_, focusStart_);
    std::swap(anchorEnd_, focusEnd_);
}

// Reopens a finished selection for dragging. It needs published rectangles and no running gesture,
// and a point away from the handles and corners gives MissingResult with the state still 0.
int SelectionHandler::grabHandle(float x, float y, int mode) {
    return guardResult([&] {
        if (!context_->isPageRendered()) return SessionResult::MissingResult;
        // Each grab decides for itself; an earlier operation's choice does not linger.
        snapping_ = snapsWithoutHighlights(1) ? nullptr : wordIterator_.get();
        dragFromHandle_ = true;
        if (!publishedHasRects() || gestureInProgress()) return SessionResult::Failure;
        const int32_t target = hitTestHandles(x, y);
        if (target == 0) return SessionResult::MissingResult;
        selectionMode_ = static_cast<uint8_t>(mode);
        dragTarget_ = target;
        state_ = 3;
        // Area corners, targets 1 to 4, skip both the point correction and the swap of ends.
        if (target == kStartHandle || target == kEndHandle) {
            const Point p = handleAnchorPoint(x, y, iconForDragTarget(target), false);
            x = p.x;
            y = p.y;
            // The anchor is always the end that stays.
            if (target == kStartHandle && forward_) {
                // Example: in a forward selection the start is the anchor, so grabbing the start
                // handle swaps the ends. The old end is now the anchor, the start becomes the
                // focus, and updates move it.
                swapEnds();
                forward_ = false;
            } else if (target == kEndHandle && !forward_) {
                swapEnds();
                forward_ = true;
            }
        }
        refreshAndPublish();
        lastPoint_ = {x, y};
        notifyStarted();
        return SessionResult::Success;
    });
}

// ---- Finished selections ----

int SelectionHandler::setSelection(const qzsdk::Position& start, const qzsdk::Position& end,
                                   int mode) {
    return guardResult([&] {
        unsigned startId = 0, endId = 0;
        // Both checks come before any member is written, so a refused range leaves the current
        // selection as it was.
        if (!pidOf(start, startId) || !pidOf(end, endId)) return SessionResult::InvalidArgument;
        if (isMultipageSelectionDisabled() &&
            !(context_->pageHolds(start) && context_->pageHolds(end)))
            return SessionResult::InvalidArgument;
        area_ = isCoordinatePosition(start) && isCoordinatePosition(end);
        anchorStart_ = anchorEnd_ = start;
        focusStart_ = focusEnd_ = end;
        snapping_ = snapsWithoutHighlights(0) ? nullptr : wordIterator_.get();
        selectionMode_ = static_cast<uint8_t>(mode);
        if (!area_) {
            encloseWordAt(anchorStart_, anchorEnd_);
            encloseWordAt(focusStart_, focusEnd_);
        }
        // The order of the two positions is not checked: start becomes the anchor and end the
        // focus, so the caller must pass them in reading order.
        forward_ = true;
        refreshAndPublish();
        // During a gesture the change counts as an update and the gesture stays open; otherwise
        // the selection is reported as finished.
        if (gestureInProgress())
            notifyUpdated();
        else
            notifyFinalized();
        return SessionResult::Success;
    });
}

int SelectionHandler::adjustSelection(int whichEnd, int direction) {
    return guardResult([&] {
        // The codes tell the caller why nothing moved: 1018 for a running gesture, 1019 for no
        // selection, 1020 for an area.
        if (gestureInProgress()) return 1018;
        if (!publishedHasRects()) return 1019;
        if (area_) return 1020;
        return adjustChecked(whichEnd, direction);
    });
}

// Moves one end by a word, or by the part of a word that lies in one element. whichEnd 0 is the
// start, direction 0 leads towards the end of the book. Anchor and focus are written only after
// all checks have passed.
int SelectionHandler::adjustChecked(int whichEnd, int direction) {
    // Turned to forward first, so that the start is always anchorStart_ and the end focusEnd_ in
    // the code below.
    if (!forward_) {
        swapEnds();
        forward_ = true;
    }
    snapping_ = wordIterator_.get();
    if (!wordIterator_ || !positionInfo_)
        throwIfFailed(SessionResult::Failure, "adjustSelection", 2103);
    const bool movingStart = whichEnd == 0;
    const bool towardsEnd = direction == 0;
    const qzsdk::Position target = movingStart ? anchorStart_ : focusEnd_;
    const qzsdk::Position other = movingStart ? focusEnd_ : anchorStart_;
    unsigned otherId = 0;
    throwIfError(positionInfo_->getPIDForPosition(other, otherId), "adjustSelection", 2103);

    // t3 and t4 get the full word, t1 and t2 the part inside the target's element. If a word spans
    // IDs 10 to 15 with an element break after 12, a target at 11 gives t4 at 15 and t2 at 12;
    // they differ, so a move towards the end steps to 13 and takes 13 to 15.
    qzsdk::Position t3 = target, t4 = target;
    encloseWordAt(t3, t4);
    qzsdk::Position t1 = target, t2 = target;
    encloseWord2(t1, t2);

    if (towardsEnd ? samePlace(t2, t4) : samePlace(t1, t3)) {
        // The element-clipped word is the whole word: step to the neighbouring word.
        throwIfError(wordIterator_->seek(towardsEnd ? t2 : t1), "adjustSelection", 2103);
        std::shared_ptr<qzsdk::IWord> word;
        if (towardsEnd) {
            throwIfError(wordIterator_->next(word), "adjustSelection", 2106);
            // After a seek the first next returns the word at that position, so a second one is
            // needed to reach the neighbour. Going back, a single previous is enough.
            throwIfError(wordIterator_->next(word), "adjustSelection", 2107);
            if (!word) throwIfFailed(SessionResult::Failure, "adjustSelection", 2113);
            throwIfError(word->getStartPosition(t1), "adjustSelection", 2113);
        } else {
            throwIfError(wordIterator_->previous(word), "adjustSelection", 2111);
            if (!word) throwIfFailed(SessionResult::Failure, "adjustSelection", 2113);
            throwIfError(word->getEndPosition(t1), "adjustSelection", 2113);
        }
    } else {
        // Step one position into the rest of the word.
        unsigned id = 0;
        throwIfError(positionInfo_->getPIDForPosition(towardsEnd ? t2 : t1, id), "adjustSelection",
                     2113);
        // ID 0 has nothing before it, and id - 1 would wrap to the largest unsigned value.
        if (!towardsEnd && id == 0) return SessionResult::Failure;
        throwIfError(positionInfo_->getPositionForPID(towardsEnd ? id + 1 : id - 1, t1),
                     "adjustSelection", 2113);
    }
    encloseWord2(t1, t2);
    if (isMultipageSelectionDisabled() && !(context_->pageHolds(t1) && context_->pageHolds(t2)))
        return 1020;
    unsigned id1 = 0, id2 = 0;
    throwIfError(positionInfo_->getPIDForPosition(t1, id1), "adjustSelection", 2113);
    throwIfError(positionInfo_->getPIDForPosition(t2, id2), "adjustSelection", 2113);
    // The ends may meet but not cross. With the other end at ID 40, a start that lands at 40 is
    // accepted and one at 41 is refused.
    if (movingStart && towardsEnd && id1 > otherId) return SessionResult::Failure;
    if (!movingStart && direction == 1 && id2 < otherId) return SessionResult::Failure;
    if (movingStart) {
        anchorStart_ = t1;
        anchorEnd_ = t2;
    } else {
        focusStart_ = t1;
        focusEnd_ = t2;
    }
    if (refreshAndPublish()) notifyFinalized();
    return SessionResult::Success;
}

// Makes a finished selection in one step: state_ stays 0, so there is no gesture to end and only
// the finalized notification is sent. The point must hit a text line.
int SelectionHandler::selectAt(float x, float y, bool paragraph) {
    if (!context_->isPageRendered() || level_ == 0 || gestureInProgress())
        return SessionResult::MissingResult;
    lastPoint_ = {x, y};
    const int hit = anchorHitTest(x, y);
    if (hit != SessionResult::Success) return hit;
    const SelectionContainerInfo c = context_->containerAt(anchorStart_);
    if (!c.exists || !c.textLine) return SessionResult::MissingResult;
    forward_ = true;
    if (!paragraph) {
        encloseWordAt(anchorStart_, anchorEnd_);
        focusStart_ = anchorStart_;
        focusEnd_ = anchorEnd_;
    } else {
        qzsdk::Position first = c.paragraphFirst;
        qzsdk::Position last = c.paragraphLast;
        // The paragraph is cut to the page shown. One running from ID 80 to 140 on a page that
        // holds 100 to 200 is selected from 100 to 140.
        if (!context_->pageHolds(first)) first = context_->pageFirstPosition();
        if (!context_->pageHolds(last)) last = context_->pageLastPosition();
        anchorStart_ = focusStart_ = first;
        anchorEnd_ = focusEnd_ = last;
    }
    refreshAndPublish();
    notifyFinalized();
    return SessionResult::Success;
}

int SelectionHandler::selectWordAt(float x, float y) {
    return guardResult([&] { return selectAt(x, y, false); });
}

int SelectionHandler::selectParagraphAt(float x, float y) {
    return guardResult([&] { return selectAt(x, y, true); });
}

// Ends any gesture and removes the rectangles. The listener is told only if there were rectangles
// to remove, so clearing twice notifies once.
void SelectionHandler::clearChecked() {
    state_ = 0;
    beginWorking();
    if (!working_->rects.empty()) {
        working_->rects.clear();
        working_->tracking = 0;
        selectionMode_ = 0;
        publishWorking();
        notifyFinalized();
    }
    pointMoved_.store(0);
}

int SelectionHandler::clearSelection() {
    return guardResult([&] {
        clearChecked();
        return SessionResult::Success;
    });
}

void SelectionHandler::refresh(bool force) {
    try {
        // A running gesture is dropped instead of being recomputed. For a finished selection the
        // recomputation runs first, and force only adds the notification when nothing changed.
        if (gestureInProgress()) {
            clearChecked();
            return;
        }
        if (!publishedHasRects()) return;
        if (refreshAndPublish() || force) notifyFinalized();
    } catch (const std::exception&) {
        // The selection keeps its last look.
    }
}

// ---- Settings ----

int SelectionHandler::setSelectionLevel(uint8_t level) {
    level_ = level;
    return SessionResult::Success;
}

// Bits 0 and 1 are the ones setSelection and grabHandle consult. Bit 2, used by startSelection and
// its updates, has to be set on its own.
void SelectionHandler::setSnapOptions(bool on) {
    options_.set(0, on);
    options_.set(1, on);
}

void SelectionHandler::setOption(unsigned bit, bool on) {
    options_.set(bit, on);
}

void SelectionHandler::setOptions(uint32_t bits) {
    // The mask keeps the low 12 bits, so 0x1801 is stored as 0x801.
    options_ = std::bitset<kOptionCount>(bits & ((1u << kOptionCount) - 1));
}

uint32_t SelectionHandler::getOptions() {
    return static_cast<uint32_t>(options_.to_ulong());
}

void SelectionHandler::setSingleWordMode(int on) {
    // A transient highlighter keeps its role for life.
    if (role_ == kTransient) return;
    role_ = on == 1 ? kSingleWord : kNormal;
}

void SelectionHandler::onColorThemeChanged() {
    // The answer is cached for draw, so this must be called again whenever the theme changes.
    lightHandleIcons_ = !context_->usesGraphicalHighlights() && context_->isDarkBackground();
}

// ---- Notifications ----

void SelectionHandler::replayLastPoint() {
    // lastPoint_ holds the point after the handle correction. It is turned back into a finger
    // point here because updateSelection applies the correction again and would otherwise shift it
    // twice.
    const Point finger =
        handleAnchorPoint(lastPoint_.x, lastPoint_.y, iconForDragTarget(dragTarget_), true);
    updateSelection(finger.x, finger.y, 0);
}

void SelectionHandler::onTurnedForward(const DocumentPage&, const DocumentPage&) {
    // With multipage selection allowed, a drag goes on over the new page from the same point; a
    // finished selection is cleared by the turn.
    if (gestureInProgress() && !isMultipageSelectionDisabled())
        replayLastPoint();
    else
        clearSelection();
}

void SelectionHandler::onTurnedBackward(const DocumentPage& left, const DocumentPage& current) {
    onTurnedForward(left, current);
}

void SelectionHandler::onJumped(const DocumentPage&, const DocumentPage&) {
    clearSelection();
}
void SelectionHandler::onViewPageShown() {
    clearSelection();
}
void SelectionHandler::onContentViewClosed() {
    clearSelection();
}
void SelectionHandler::onPanelPage(const DocumentPage&) {
    clearSelection();
}

void SelectionHandler::onContentLoadStarted() {
    if (listener_ && publishedHasRects() && !gestureInProgress()) notifyUpdated();
}

void SelectionHandler::onContentLoadFinished() {
    if (!publishedHasRects() || gestureInProgress()) return;
    if (listener_) notifyFinalized();
    Rectangle viewport;
    // With no viewport to compare against, the selection is kept. Otherwise one rectangle touching
    // the viewport is enough to keep it, and it is cleared when none does.
    if (!context_->pageViewport(viewport)) return;
    for (const Rectangle& r : currentSnapshot().rects) {
        if (r.intersects(viewport)) return;
    }
    clearSelection();
}

}  // namespace qz
