// The selection gesture handler: the start, drag and idle paths of a reader event, the direct
// selection source, multiple taps, and the page's edge zones.
#include "qz/render/decorations/SelectionGestureHandler.h"

#include <utility>

#include "qz/render/decorations/SelectionHandler.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/SessionResult.h"
#include "qz/render/tree/PositionUtilities.h"

namespace qz {

namespace {

// Turns reader events into calls on a selection handler. An ordinary event takes one of three
// paths, starting a selection, dragging one or idling, and then passes through the tap rules,
// which settle whether it counts as used. A finger put down on a handle is remembered until a
// later event grabs or releases it. Events with a nonzero source have two entries of their own,
// and a drag ignored there stays ignored until the idle path sees the next finger down.
constexpr uint32_t kGestureWordTaps = 0x10;
constexpr uint32_t kGestureParagraphTaps = 0x20;
constexpr uint32_t kGestureMarkedTap = 0x100;
constexpr uint32_t kGesturePanSelects = 0x200;
constexpr uint32_t kGestureTapClears = 0x400;

bool succeeded(int code) {
    return code == SessionResult::Success;
}

// A margin that cannot be read counts as 0, which leaves the edge distance in computeBorder to
// decide.
double marginPixels(const LayoutSettings& settings, Margin::en margin) {
    double out = 0.0;
    return settings.getMargin(margin, out, SettingUnit::Pixels) ? out : 0.0;
}

}  // namespace

SelectionGestureHandler::SelectionGestureHandler(std::shared_ptr<SelectionHandler> handler,
                                                 float edgeFraction)
    : handler_(std::move(handler)), edgeFraction_(edgeFraction) {}

bool SelectionGestureHandler::handleGesture(const SelectionEvent& event,
                                            const std::shared_ptr<LayoutSettings>& settings) {
    dpi_ = settings ? settings->dpi : 0;
    const uint32_t options = handler_->getOptions();
    // With an active selection these events are used up without effect: they return before the
    // border is reset and before scrolling is stopped.
    if (handler_->isActive()) {
        if (event.kind == SelectionEvent::kTap && event.tapCount == 1) return true;
        if ((event.kind == 4 && (options & kGestureWordTaps)) ||
            (event.kind == 5 && (options & kGestureParagraphTaps)))
            return true;
    }
    border_ = {};
    const bool panSelect = (options & kGesturePanSelects) != 0;
    bool used = false;
    // A long press may start in any state. A pan must not start while a handle is touched, because
    // it then has to reach dragPath and move that handle.
    const bool startsSelection =
        event.kind == SelectionEvent::kLongPress ||
        (event.kind == SelectionEvent::kPan && handler_->getSelectionLevel() != 0 &&
         !handler_->isSelecting() && !handleTouched_ && panSelect);
    if (startsSelection) {
        used = startPath(event, panSelect);
    } else if (handler_->isSelecting() || handleTouched_) {
        // A true result from idlePath ends the event here, before the scroll stop and the tap
        // rules; it comes from a finger down that missed the handles.
        used = dragPath(event, settings);
    } else if (idlePath(event, options, used)) {
        return true;
    }
    // A drag inside an edge zone leaves the view's scrolling alone; anything else stops it.
    if (border_ == BorderPosition{} || !handler_->isSelecting())
        handler_->context().stopScrollAnimation();
    return multipleTaps(event, options, used);
}

bool SelectionGestureHandler::startPath(const SelectionEvent& event, bool panSelect) {
    bool used = handleTouched_;
    // The touched handle is grabbed before the isSelecting test, so the test already sees the
    // state the grab leaves behind.
    if (handleTouched_) {
        used = succeeded(handler_->grabHandle(event.x, event.y, event.source));
        handleTouched_ = false;
    }
    if (handler_->isSelecting()) {
        // A running gesture refuses a new start.
        used = succeeded(handler_->startSelection(event.x, event.y, 0));
    } else if (succeeded(handler_->clearSelection())) {
        // Starts only once the old selection is cleared; if clearing fails, the result of the grab
        // stands.
        used = succeeded(handler_->startSelection(event.x, event.y, 0));
    }
    // At level 1 a panning reader's event counts as used even when the start failed, which keeps
    // the double and triple tap rules from running.
    if (handler_->getSelectionLevel() == 1 && panSelect) used = true;
    return used;
}

bool SelectionGestureHandler::dragPath(const SelectionEvent& event,
                                       const std::shared_ptr<LayoutSettings>& settings) {
    if (event.kind == SelectionEvent::kPan) {
        // The grab uses the point where the pan began, while the update below uses the point it
        // has reached: x 100 with dx 15 updates at 115.
        if (handleTouched_) handler_->grabHandle(event.x, event.y, event.source);
        lastPoint_ = {event.x + event.dx, event.y + event.dy};
        lastSource_ = event.source;
        handler_->updateSelection(lastPoint_.x, lastPoint_.y, lastSource_);
        if (settings) border_ = computeBorder(lastPoint_.x, lastPoint_.y, *settings);
    } else if (!handleTouched_) {
        // Any event but a pan ends the running selection, unless a handle was touched and not yet
        // dragged; then only the touch is forgotten.
        handler_->endSelection();
    }
    handleTouched_ = false;
    return true;
}

bool SelectionGestureHandler::idlePath(const SelectionEvent& event, uint32_t options, bool& used) {
    used = false;
    if (event.kind == SelectionEvent::kFingerDown) {
        const int32_t target = handler_->hitTestHandles(event.x, event.y);
        // A new finger down lifts the ignoring that handleDirectGesture may have set.
        ignoreGesture_ = false;
        handleTouched_ = target != 0;
        if (target == 0) return true;
        // A hit returns false so that handleGesture goes on to stop scrolling, with the event
        // already marked as used.
        used = true;
        return false;
    }
    if (handler_->isActive()) {
        handleTouched_ = false;
        if (event.kind == SelectionEvent::kClearingTap && (options & kGestureTapClears)) {
            handler_->clearSelection();
            used = true;
        }
    }
    return false;
}

bool SelectionGestureHandler::multipleTaps(const SelectionEvent& event, uint32_t options,
                                           bool used) {
    if (!used && event.kind == SelectionEvent::kTap && event.tapCount == 2 &&
        (options & kGestureWordTaps))
        return succeeded(handler_->selectWordAt(event.x, event.y));
    if (!used && event.kind == SelectionEvent::kTap && event.tapCount == 3 &&
        (options & kGestureParagraphTaps))
        return succeeded(handler_->selectParagraphAt(event.x, event.y));
    // Unlike the two rules above, this one also accepts a used event, and the short circuit then
    // keeps the word from being selected again.
    if (event.firstClass && event.secondCount == 1 && (options & kGestureMarkedTap))
        return used || succeeded(handler_->selectWordAt(event.x, event.y));
    return used;
}

bool SelectionGestureHandler::handleDirectGesture(const SelectionEvent& event) {
    if (event.source == 0) return false;
    if (event.kind == SelectionEvent::kPan || event.kind == SelectionEvent::kLongPress) {
        // Declined while a selection or a touched handle is in progress, so the event is left to
        // the caller.
        if (handleTouched_ || handler_->isSelecting()) return false;
        if (ignoreGesture_) return true;
        // A drag that begins on a custom highlight is swallowed, and the flag makes the following
        // drag events return early without testing their points.
        if (handler_->context().customHighlightAt(event.x, event.y)) {
            ignoreGesture_ = true;
            return true;
        }
        return succeeded(handler_->startSelection(event.x, event.y, 1));
    }
    if (handler_->getSelectionMode() != 1) return false;
    if (event.kind != SelectionEvent::kDirectEnd) return false;
    handler_->endSelection();
    return true;
}

bool SelectionGestureHandler::handleDirectWordGesture(const SelectionEvent& event) {
    if (event.kind != SelectionEvent::kClearingTap || event.source == 0) return false;
    qzsdk::Position start;
    qzsdk::Position end;
    const bool highlightsOnly = handler_->getSelectionLevel() == 2;
    // The search radius grows with the resolution: a factor of 0.1 at 300 dpi gives 30.
    const float radius = handler_->getToleranceFactor() * handler_->getDpi();
    if (!succeeded(handler_->context().hitTestPoint(event.x, event.y, radius, 0, highlightsOnly,
                                                    start, end)))
        return false;
    // The hit may cover less than a word, so both ends are widened in place before they are
    // selected.
    PositionUtilities::encloseWord(handler_->getWordIterator(), start, end);
    return succeeded(handler_->setSelection(start, end, 1));
}

SelectionGestureHandler::BorderPosition SelectionGestureHandler::computeBorder(
    float x, float y, const LayoutSettings& settings) const {
    // Cut to whole pixels: 167 dpi with a fraction of 0.25 gives 41, not 41.75.
    const double t = static_cast<int32_t>(static_cast<float>(settings.dpi) * edgeFraction_);
    const double width = settings.pageWidth.set ? settings.pageWidth.value : 0;
    const double height = settings.pageHeight.set ? settings.pageHeight.value : 0;
    BorderPosition border;
    // The left zone wins where zones overlap. With width 1000, right margin 40 and t 75, x 930
    // leaves 70 and falls in the right zone.
    if (x <= marginPixels(settings, Margin::Left) || x < t)
        border.horizontal = 1;
    else if (width - x <= marginPixels(settings, Margin::Right) || width - x < t)
        border.horizontal = 2;
    // The numbering runs the other way here: the top, at small y, is 2 and the bottom is 1, while
    // left is 1 and right is 2.
    if (y <= marginPixels(settings, Margin::Top) || y < t)
        border.vertical = 2;
    else if (height - y <= marginPixels(settings, Margin::Bottom) || height - y < t)
        border.vertical = 1;
    return border;
}

}  // namespace qz
