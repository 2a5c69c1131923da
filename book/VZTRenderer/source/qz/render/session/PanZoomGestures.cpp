// How the pan-and-zoom handler takes reader events: presses stop what moves, drag steps pan
// with edge resistance, swipes glide or snap back, pinches zoom and fling, taps and double
// taps toggle the zoom, and the navigation actions step the navigator.
#include <algorithm>
#include <cmath>

#include "qz/render/layout/DocumentRender.h"
#include "qz/render/document/ContentView.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/graphics/Easing.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/render/layout/PanZoomNavigator.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

constexpr double kGestureEpsilon = 0.0001;
constexpr double kEdgeHoldDistance = 50.0;
// Microseconds, as the animation constructor takes them; the toggle time below is in milliseconds
// because startTransition multiplies by 1000. Both come to a fifth of a second.
constexpr int64_t kSnapBackMicros = 200000;
constexpr int64_t kToggleZoomMillis = 200;

// The middle tap zone of a page.
constexpr int kMiddleZone = 2;

const DocumentRender* rendererOf(const Container* owner) {
    return owner ? owner->getDocumentRender() : nullptr;
}

Point eventPointOr(const LocationEvent& event, const Point& fallback) {
    return event.hasOwnPoint() ? event.getPoint() : fallback;
}

}  // namespace

bool PanZoomHandler::rendererPanelViewActive() const {
    const DocumentRender* renderer = rendererOf(owner_);
    return renderer && renderer->isPanelViewActive();
}

// True when the panel view is active and the page set has a content view open that is not this
// handler's owner. The handler owned by that content view still gets false and goes on taking
// gestures.
bool PanZoomHandler::contentViewTakesGestures() const {
    const DocumentRender* renderer = rendererOf(owner_);
    if (renderer == nullptr || !renderer->isPanelViewActive()) return false;
    const auto set = renderer->getCurrentPage().getPageStateSet();
    return set && set->getActiveContentView() && set->getActiveContentView().get() != owner_;
}

// Stays true for a finished animation until advanceAnimations drops it, whereas the gesture
// methods also ask isFinished().
bool PanZoomHandler::isZoomAnimating() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return zoomAnimation_ != nullptr;
}

int32_t PanZoomHandler::dpiOfOwner() const {
    const DocumentRender* renderer = rendererOf(owner_);
    const auto settings = renderer ? renderer->getLayoutSettings() : nullptr;
    // Without a renderer or settings the dpi of default-constructed settings is used, so a glide
    // can be built for a handler with no owner.
    return settings ? settings->dpi : LayoutSettings().dpi;
}

// An offset movement d beyond the range meets resistance: held for the first stretch where the
// panel view flags that edge, else damped by how far beyond the range the view already is.
double PanZoomHandler::resist(double d, double offset, double minOffset, double maxOffset,
                              uint8_t startFlag, uint8_t endFlag) {
    // An axis whose end limit is zero or less does not move at all under resistance. This also
    // keeps the division by maxOffset below away from zero.
    if (maxOffset <= 0.0) return 0.0;
    // The offset is the one before the step, so the step that first crosses an edge passes whole.
    // Movement back towards the range is never reduced.
    const bool beyondEnd = offset > maxOffset && d > 0.0;
    const bool beyondStart = offset < minOffset && d <= 0.0;
    if (!beyondEnd && !beyondStart) return d;
    const uint8_t flag = beyondEnd ? endFlag : startFlag;
    if (flag != 0 && (edgeFlags_ & flag) != 0) {
        // With a flagged edge, two steps of 30 give 0 and then the full 30, because the total goes
        // from 30 to 60 and passes the hold distance. The total is shared by both edges and is
        // cleared by the next swipe, not here.
        accumulatedOverscroll_ += std::fabs(d);
        return accumulatedOverscroll_ < kEdgeHoldDistance ? 0.0 : d;
    }
    const double beyond = beyondEnd ? offset - maxOffset : minOffset - offset;
    // With maxOffset 100 and the view 50 beyond, share is 0.5 and its cube 0.125, so a step of 8
    // moves the view by 1. From 100 beyond, share is 0 and the view stops.
    const double share = 1.0 - std::min(maxOffset, beyond) / maxOffset;
    return d * share * share * share;
}

// Runs under the lock taken by handleGesture. A zoom animation that is still running swallows the
// drag, so the two never move the offset in the same period.
void PanZoomHandler::handleDrag(GestureResult& result, const LocationEvent& event) {
    if (zoomAnimation_ && !zoomAnimation_->isFinished()) {
        result.handled = 1;
        return;
    }
    const double dx = panX_ ? event.getMovement().x : 0.0;
    const double dy = panY_ ? event.getMovement().y : 0.0;
    const double maxX = maxOffsetX(zoom_);
    const double minX = minOffsetX(zoom_);
    // Offset and finger run in opposite directions: a finger moving left (dx below 0) raises x_.
    // The view counts as at the edge only if this step pushes outwards, and the test uses the
    // offset from before the step.
    const bool atEdge =
        (x_ >= maxX - kGestureEpsilon && dx < 0.0) || (x_ <= minX + kGestureEpsilon && dx > 0.0);
    const double beforeX = x_, beforeY = y_;
    if (edgeResistance_) {
        // Only the horizontal edges have hold flags; vertical overscroll passes 0 for both and is
        // therefore always damped.
        x_ += resist(-dx, x_, minX, maxX, kBeyondStartEdge, kBeyondEndEdge);
        y_ += resist(-dy, y_, minOffsetY(zoom_), maxOffsetY(zoom_), 0, 0);
    } else {
        x_ -= dx;
        y_ -= dy;
        clamp();
    }
    const bool moved =
        std::fabs(x_ - beforeX) >= kGestureEpsilon || std::fabs(y_ - beforeY) >= kGestureEpsilon;
    // A step without movement counts as part of the drag, but one fully held back by an edge does
    // not and stays unhandled.
    if (moved || (dx == 0.0 && dy == 0.0)) {
        setBusy(true);
        result.redraw = 1;
        result.inMotion = 1;
        // A mostly horizontal push outwards at an edge is left unhandled although it may redraw,
        // so the caller can see that the gesture was not used up here.
        if (!(atEdge && std::fabs(dx) > std::fabs(dy))) result.handled = 1;
    }
    // The finger now decides the offset; a slide left in place would overwrite x_ and y_ on the
    // next frame.
    slide_.reset();
}

void PanZoomHandler::handleSwipe(GestureResult& result, const LocationEvent& event) {
    if (zoomAnimation_ && !zoomAnimation_->isFinished()) {
        result.handled = 1;
        return;
    }
    accumulatedOverscroll_ = 0.0;
    const Point here{static_cast<float>(x_), static_cast<float>(y_)};
    // The limits include the overscroll allowance, so a view resting within the allowance is not
    // snapped back.
    const Point inRange = clampedOffset(x_, y_, zoom_);
    const bool outOfRange = std::fabs(inRange.x - x_) >= kGestureEpsilon ||
                            std::fabs(inRange.y - y_) >= kGestureEpsilon;
    const Point velocity = event.getVelocity();
    if (outOfRange) {
        slide_ = std::make_shared<FixedDurationAnimation<Point>>(
            [](int64_t t, int64_t d, Point b, Point c) { return easeInOutQuad(t, d, b, c); }, here,
            inRange, kSnapBackMicros);
        // Tells advanceAnimations not to clamp this slide. It starts outside the range, and
        // clamping would put it at the edge in the first frame instead of easing there.
        slideIsSnapBack_ = true;
    } else if (std::fabs(velocity.x) < kGestureEpsilon && std::fabs(velocity.y) < kGestureEpsilon) {
        // A release without speed starts no slide, so no later frame would report its end; the
        // navigator is brought up to date now.
        refreshNavigator();
        slide_.reset();
    } else {
        slide_ = std::make_shared<ExponentialDecaySlide<Point>>(here, velocity, dpiOfOwner());
        slideIsSnapBack_ = false;
    }
    setBusy(false);
    result.handled = 1;
    result.redraw = 1;
    result.inMotion = 1;
}

void PanZoomHandler::handleZoomGesture(GestureResult& result, const LocationEvent& event,
                                       const Point& point) {
    if (zoomAnimation_ && !zoomAnimation_->isFinished()) {
        result.handled = 1;
        return;
    }
    if (zoom_ <= minZoom_) zoomAnchor_ = {static_cast<float>(x_), static_cast<float>(y_)};
    // The scale factor is relative to the current zoom: 1.1 at zoom 2 asks for 2.2, which
    // zoomAbout then limits.
    zoomAbout(eventPointOr(event, point), event.getScaleFactor());
    result.redraw = 1;
    result.inMotion = 1;
    zoomAnimation_.reset();
    if (event.hasGestureEnded()) {
        const double v = event.getZoomVelocity();
        // A zoom fling needs room in its own direction: a positive velocity at the maximum zoom,
        // or a negative one at the minimum, starts nothing.
        if ((v > 0.0 && zoom_ < maxZoom_) || (v < 0.0 && zoom_ > minZoom_)) {
            zoomAnimation_ = std::make_shared<KinematicSlide<double>>(zoom_, v);
        }
        // The frames of the fling no longer have an event to read, so advanceAnimations zooms
        // about this stored point.
        zoomAnchor_ = event.getFocusPoint();
        setBusy(false);
    } else {
        setBusy(true);
    }
    result.handled = 1;
    // A pinch during the panel view also reports that the panel view is to be inactive; the change
    // itself is left to whoever reads the result.
    if (rendererPanelViewActive()) {
        result.panelStateChanged = 1;
        result.panelViewActive = 0;
    }
}

// A double tap zooms from the home zoom to the alternate one keeping the tapped point fixed,
// and back to where the last transition started.
void PanZoomHandler::toggleZoom(const Point& at) {
    setBusy(false);
    // The comparison is exact, so any zoom other than home, such as one left by a pinch, goes back
    // home first.
    const double target = zoom_ == homeZoom_ ? alternateZoom_ : homeZoom_;
    const double ratio = target / zoom_;
    Point offset;
    if (ratio > 1.0) {
        // With at.x 100, x_ 0 and ratio 2 the new offset is 100. The content point under the
        // finger was (100 + 0) / 1 and is (100 + 100) / 2 afterwards, 100 both times.
        offset = {static_cast<float>((at.x + x_) * ratio - at.x),
                  static_cast<float>((at.y + y_) * ratio - at.y)};
        // Must be set before startTransition, which then clamps the target once for the final
        // zoom, while clamp() leaves the offsets in between alone.
        zoomTransitionActive_ = true;
        zoomAnchor_ = {static_cast<float>(x_), static_cast<float>(y_)};
    } else {
        // Has to be worked out before startTransition, which overwrites transitionStart_ with the
        // current offset.
        offset = clampedOffset(transitionStart_.x, transitionStart_.y, target);
    }
    startTransition(offset, target, kToggleZoomMillis, true, false);
}

void PanZoomHandler::handleNavigation(GestureResult& result, const LocationEvent& event,
                                      const Point& point) {
    if (event.getKind() == Event::kTap) {
        // A tap is kept here while the view is away from the home zoom or pass-through is off.
        // Otherwise only the middle zone is taken, and side taps stay unhandled for the caller.
        if (std::fabs(zoom_ - homeZoom_) >= kGestureEpsilon || !tapPassThrough_) {
            result.handled = 1;
            return;
        }
        const Container* page = owner_ ? owner_->getRootContainer() : nullptr;
        const int zone = ContainerUtils::getTapZone(page, eventPointOr(event, point));
        result.handled = zone == kMiddleZone ? 1 : 0;
        return;
    }
    const Container* page = owner_ ? owner_->getRootContainer() : nullptr;
    switch (navigationActionForGesture(event, page)) {
        case GestureAction::ToggleZoom:
            toggleZoom(eventPointOr(event, point));
            result.handled = 1;
            break;
        case GestureAction::Next:
            // Handled only if the navigator answers true; without a navigator, or when it
            // declines, the event remains open to others.
            if (navigator_ && navigator_->next()) result.handled = 1;
            break;
        case GestureAction::Previous:
            if (navigator_ && navigator_->previous()) result.handled = 1;
            break;
        case GestureAction::None:
            break;
    }
}

void PanZoomHandler::handleGesture(GestureResult& result, const LocationEvent& event,
                                   const Point& point) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    result = GestureResult();
    // Any event that is not a pinch ends a zoom-out series, so the next pinch works out its rates
    // from the offset it finds. This happens even when input is blocked.
    if (!event.isZoomGesture()) zoomOutInterpolating_ = false;
    if (inputBlocked_ || contentViewTakesGestures()) return;
    const bool hasRenderer = owner_ && owner_->getDocumentRender() != nullptr;
    // Presses, drags and swipes are skipped without a renderer, and also while a navigator leads
    // the panel view. Pinches, taps and navigation below are still looked at.
    if (hasRenderer && !(rendererPanelViewActive() && navigator_)) {
        switch (event.getKind()) {
            case Event::kFingerDown:
                // Checked before the resets, since it asks whether anything was moving. An
                // animation that cannot be interrupted goes on, yet the press is still taken.
                if (slide_ || zoomAnimation_) result.handled = 1;
                if (slide_ && slide_->isInterruptible()) slide_.reset();
                if (zoomAnimation_ && zoomAnimation_->isInterruptible()) zoomAnimation_.reset();
                break;
            case Event::kDragStep:
                handleDrag(result, event);
                break;
            case Event::kSwipe:
                handleSwipe(result, event);
                break;
            default:
                break;
        }
    }
    // Switching zoom off also switches off taps and navigator steps, not just pinches.
    if (!zoomEnabled_ || result.handled) return;
    if (event.isZoomGesture()) {
        handleZoomGesture(result, event, point);
    } else if (navigationEnabled_) {
        handleNavigation(result, event, point);
    }
}

// Runs the gesture for real rather than only testing it: offset, zoom and animations change. Of
// its outcome only the handled and in-motion values are passed on.
EventResult PanZoomHandler::hitTestGesture(const LocationEvent& event, const Point& point) {
    GestureResult gesture;
    handleGesture(gesture, event, point);
    EventResult result;
    result.handled = gesture.handled;
    result.panZoomGesture = gesture.inMotion;
    return result;
}

}  // namespace qz
