// The snapshots of a selection: building the working record, comparing it with the one shown,
// handing it to the drawing side without locks, the drawing side's questions, the selection and
// highlight styles, and transient highlighting of position sets.
#include <algorithm>
#include <utility>

#include "model/IBookPositionInfo.h"
#include "qz/render/decorations/SelectionHandler.h"
#include "qz/base/SessionResult.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Passes selection snapshots from the side that changes them to the side that draws them by
// rotating records among working_, published_ and drawn_. A change copies the current record into
// working_, fills in rectangles, handle kinds or style, and publishes it by atomic exchange if it
// looks different. The drawing side asks needsRedraw, reads the rectangles and takes over the
// fresh record in markDrawn. The fresh flag tells both sides whether published_ or drawn_ holds
// the current state.
constexpr qzsdk::SymbolID kSelectionBackgroundColor = qzsdk::qzSymbol("text_background_color");
constexpr qzsdk::SymbolID kSelectionBorderColorBottom = qzsdk::qzSymbol("border_color_bottom");
constexpr qzsdk::SymbolID kSelectionBorderWeightBottom = qzsdk::qzSymbol("border_weight_bottom");

// A colour: an integer as it is, a float truncated, anything else 0.
uint32_t styleColor(const qzsdk::__PropertyList& style, qzsdk::SymbolID name) {
    const qzsdk::PropertyValue v = style.getProperty(name);
    // Goes through int64_t because converting a negative float straight to an unsigned type is
    // undefined; this way -1.0 becomes 4294967295.
    if (v.isFloat()) return static_cast<uint32_t>(static_cast<int64_t>(v.asFloat()));
    if (v.isInteger()) return static_cast<uint32_t>(v.asInt());
    return 0;
}

float styleWeight(const qzsdk::__PropertyList& style, qzsdk::SymbolID name) {
    const qzsdk::PropertyValue v = style.getProperty(name);
    if (v.isFloat()) return v.asFloat();
    if (v.isInteger()) return static_cast<float>(v.asInt());
    return 0.0f;
}

}  // namespace

// ---- Changing side ----

const SelectionSnapshot& SelectionHandler::currentSnapshot() {
    SelectionSnapshot* shown = published_.load();
    // After markDrawn has swapped the records, published_ holds an older one with fresh cleared,
    // so the current state is then in drawn_.
    return shown->fresh ? *shown : *drawn_;
}

// Copies the whole current record, so fields that the caller does not set keep their shown values.
void SelectionHandler::beginWorking() {
    *working_ = currentSnapshot();
}

bool SelectionHandler::publishWorking() {
    if (working_->looksLike(currentSnapshot())) return false;
    // Set before the exchange, since from then on the record can be read and taken by the drawing
    // side.
    working_->fresh = 1;
    // The record that comes back, whether it was drawn or not, becomes the next working record. A
    // fresh one that was never drawn is thereby replaced by the newer state.
    working_ = published_.exchange(working_);
    return true;
}

bool SelectionHandler::refreshAndPublish() {
    beginWorking();
    working_->tracking = gestureInProgress() && !area_ && role_ != kTransient ? 1 : 0;
    // False means that the rectangles were not rebuilt and are still those copied from the shown
    // record.
    const bool computed = computeRects(*working_);
    if (working_->handlesOn) computeHandleKinds(*working_);
    // Rectangles kept from the shown record are strips already.
    if (working_->underlineMode == 1 && computed) working_->toUnderlineStrips();
    return publishWorking();
}

bool SelectionHandler::computeRects(SelectionSnapshot& snapshot) {
    if (!context_->hasRenderedPage()) return false;
    if (role_ != kTransient) {
        unsigned as = 0, ae = 0, fs = 0, fe = 0;
        if (pidOf(anchorStart_, as) && pidOf(anchorEnd_, ae) && pidOf(focusStart_, fs) &&
            pidOf(focusEnd_, fe)) {
            // The direction changes only when the two ranges are clear of each other. An anchor of
            // 10 to 14 with a focus of 20 to 25 is forward, with a focus of 3 to 7 backward;
            // overlapping ranges keep the previous direction, as do positions without a pid.
            if (ae < fs)
                forward_ = true;
            else if (fe < as)
                forward_ = false;
        }
        snapshot.rects.clear();
        snapshot.startRectIndex = snapshot.endRectIndex = 0;
        context_->rangeRects(selectionStart(), selectionEnd(), snapshot.rects,
                             snapshot.startRectIndex, snapshot.endRectIndex);
        // An area that has just begun may cover nothing yet. It gets an empty rectangle at the
        // last touch, taken back through the inverse page transform because snapshots hold
        // rectangles from before that transform.
        if (gestureInProgress() && area_ && snapshot.rects.empty()) {
            const auto inverse = context_->pageTransform().inverted();
            const auto p = inverse.transformPoint(lastPoint_.x, lastPoint_.y, 1.0);
            snapshot.rects.push_back(
                {static_cast<float>(p.x), static_cast<float>(p.y), 0.0f, 0.0f});
            snapshot.startRectIndex = snapshot.endRectIndex = 0;
        }
    } else if (positionSet_) {
        snapshot.rects.clear();
        context_->setRects(*positionSet_, snapshot.rects);
    } else {
        return false;
    }
    snapshot.vertical = isVerticalAtFocus() ? 1 : 0;
    return true;
}

// The end that moves decides; the other end is asked only when the moving one has no container.
bool SelectionHandler::isVerticalAtFocus() {
    const qzsdk::Position& moving = forward_ ? focusEnd_ : focusStart_;
    const qzsdk::Position& other = forward_ ? focusStart_ : focusEnd_;
    SelectionContainerInfo c = context_->containerAt(moving);
    if (!c.exists) c = context_->containerAt(other);
    if (!c.exists) return false;
    return c.horizontalInVertical || (!c.writingMode.empty() && c.writingMode != "horizontal_tb");
}

void SelectionHandler::computeHandleKinds(SelectionSnapshot& snapshot) {
    snapshot.startHandle = static_cast<int32_t>(handleKindAt(selectionStart(), true));
    snapshot.endHandle = static_cast<int32_t>(handleKindAt(selectionEnd(), false));
}

// ---- Styles ----

void SelectionHandler::setStyle(bool withHandles, int kind, uint32_t fill, float weight,
                                uint32_t underlineColor) {
    beginWorking();
    working_->kind = static_cast<uint8_t>(kind);
    working_->handlesOn = withHandles ? 1 : 0;
    if (withHandles) {
        computeHandleKinds(*working_);
    } else {
        // Zero stands for no handle here: nearHandle refuses a shown kind of 0.
        working_->startHandle = working_->endHandle = 0;
    }
    working_->underlineWeight = weight;
    working_->fillColor = fill;
    // With a weight of 0 the earlier underline colour stays in the record.
    if (weight != 0.0f) working_->underlineColor = underlineColor;
}

void SelectionHandler::setSelectionStyle(bool withHandles, int kind, uint32_t fill,
                                         float underlineWeight, uint32_t underlineColor) {
    try {
        setStyle(withHandles, kind, fill, underlineWeight, underlineColor);
        working_->underlineMode = 0;
        // The copied rectangles may be underline strips, so they are rebuilt from the positions
        // once the underline mode is off.
        if (!working_->rects.empty()) computeRects(*working_);
        publishWorking();
    } catch (const std::exception&) {
        // The style stays as it was shown.
    }
}

void SelectionHandler::setUnderlineStyle(bool withHandles, int kind, uint32_t fill,
                                         float underlineWeight) {
    try {
        setStyle(withHandles, kind, fill, underlineWeight, 0);
        if (working_->underlineMode != 1) working_->toUnderlineStrips();
        publishWorking();
    } catch (const std::exception&) {
        // The style stays as it was shown.
    }
}

void SelectionHandler::setHighlightStyle(const qzsdk::__PropertyList& style) {
    const uint32_t fill = styleColor(style, kSelectionBackgroundColor);
    const uint32_t underline = styleColor(style, kSelectionBorderColorBottom);
    const float weight = styleWeight(style, kSelectionBorderWeightBottom);
    setSelectionStyle(false, 2, fill, weight, underline);
}

void SelectionHandler::setHighlightUnderlineStyle(const qzsdk::__PropertyList& style) {
    const uint32_t color = styleColor(style, kSelectionBorderColorBottom);
    const float weight = styleWeight(style, kSelectionBorderWeightBottom);
    // The border colour travels as the fill here, since setUnderlineStyle passes 0 for the
    // underline colour.
    setUnderlineStyle(false, 2, color, weight);
}

// ---- Transient highlighting ----

int SelectionHandler::highlightPositions(const qzsdk::__PositionSet& positions) {
    return guardResult([&] {
        // Keeps its own copy, so later refreshes do not depend on the caller's set.
        positionSet_ = std::make_shared<qzsdk::__PositionSet>(positions);
        refreshAndPublish();
        return SessionResult::Success;
    });
}

int SelectionHandler::clearHighlight() {
    positionSet_.reset();
    clearSelection();
    return SessionResult::Success;
}

// ---- Drawing side ----

bool SelectionHandler::needsRedraw() {
    if (context_->isPageSelectionOff()) return false;
    SelectionSnapshot* shown = published_.load();
    if (shown->fresh) return true;
    if (!drawn_->tracking) return false;
    // The exchange clears the flag as it reads it, so one movement asks for one redraw. Calling
    // this just to look would use up the movement.
    return pointMoved_.exchange(0) != 0;
}

int SelectionHandler::markDrawn() {
    if (context_->isPageSelectionOff()) return SessionResult::Success;
    if (published_.load()->fresh) drawn_ = published_.exchange(drawn_);
    // Cleared once the record has left published_. Otherwise it would pass as new when a later
    // swap puts it back there.
    drawn_->fresh = 0;
    return SessionResult::Success;
}

int SelectionHandler::getSelectionRects(const Rectangle** out) {
    std::lock_guard<std::mutex> lock(rectLock_);
    // The pointer handed out refers to this buffer, so it holds only until the next call refills
    // it.
    rectBuffer_.clear();
    const SelectionSnapshot& shown = currentSnapshot();
    const GenericMatrix33<double> m = context_->pageTransform();
    for (const Rectangle& r : shown.rects) {
        const Rectangle t = Rectangle::transform(r, m);
        rectBuffer_.push_back(Rectangle::fromCorners(t.left(), t.top(), t.right(), t.bottom()));
    }
    const size_t startIndex = static_cast<size_t>(std::max(shown.startRectIndex, 0));
    // Puts the rectangle of the selection start first by a swap, which does not keep the order of
    // the rest: A, B, C with start index 2 becomes C, B, A.
    if (!rectBuffer_.empty() && startIndex < rectBuffer_.size())
        std::swap(rectBuffer_.front(), rectBuffer_[startIndex]);
    if (out) *out = rectBuffer_.data();
    return static_cast<int>(rectBuffer_.size());
}

}  // namespace qz
