// Pan-and-zoom state: viewport and range limits, the view transform, clamping, zooming about a
// point, transitions and the per-frame advance of the running animations.
#include "qz/render/session/PanZoomHandler.h"

#include <algorithm>
#include <cmath>

#include "qz/graphics/Easing.h"
#include "qz/render/layout/PanZoomNavigator.h"
#include "qz/render/layout/Container.h"

namespace qz {

namespace {

constexpr double kPanZoomEpsilon = 0.0001;

using Guard = std::lock_guard<std::recursive_mutex>;

// Offsets are kept as doubles but Points hold floats, so every value that goes through a Point,
// clamping included, is rounded to float.
Point pointOf(double x, double y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

// These wrappers fix the overloaded easing functions to one signature, so that startTransition can
// choose between the linear and the quadratic one in a single expression.
Point easeQuadPoint(int64_t t, int64_t d, Point b, Point c) {
    return easeInOutQuad(t, d, b, c);
}

double easeQuadZoom(int64_t t, int64_t d, double b, double c) {
    return easeInOutQuad(t, d, b, c);
}

Point easeLinearPoint(int64_t t, int64_t d, Point b, Point c) {
    return easeLinear(t, d, b, c);
}

}  // namespace

// Geometry of the owner and the viewport.

PanZoomHandler::Size PanZoomHandler::ownerMarginBox() const {
    // Without an owner the box equals the viewport, which makes both centring offsets 0.
    if (owner_ == nullptr) return {viewportWidth_, viewportHeight_};
    const Rectangle r = owner_->getMarginRect();
    return {r.width, r.height};
}

PanZoomHandler::Size PanZoomHandler::ownerContentBox() const {
    if (owner_ == nullptr) return {viewportWidth_, viewportHeight_};
    const Rectangle r = owner_->getContentRect();
    return {r.width, r.height};
}

void PanZoomHandler::setViewportSize(double width, double height, bool forceFit) {
    Guard lock(mutex_);
    viewportWidth_ = width;
    viewportHeight_ = height;
    const Size margin = ownerMarginBox();
    centringX_ = (width - margin.width) / 2;
    centringY_ = (height - margin.height) / 2;
    // In an 800 by 600 viewport, a margin box of 1000 by 700 gives -100 and -50 and counts as
    // fitted with centring 0. A box of 800 by 700 gives 0 and -50, is not fitted, and starts at y_
    // = -50.
    const bool bothBelow = centringX_ < -kPanZoomEpsilon && centringY_ < -kPanZoomEpsilon;
    if (bothBelow || forceFit || centringX_ > kPanZoomEpsilon || centringY_ > kPanZoomEpsilon) {
        centringX_ = centringY_ = 0.0;
        fits_ = true;
    } else {
        fits_ = false;
        x_ = centringX_;
        y_ = centringY_;
    }
    const Size content = ownerContentBox();
    double least = 1.0;
    if (width > 0.0 && height > 0.0) {
        // Content of 1600 by 1800 in an 800 by 600 viewport gives ratios 2 and 3, so the minimum
        // zoom is 2. It never falls below 1, and an empty viewport keeps 1 and avoids the
        // division.
        least = std::max(1.0, std::min(content.width / width, content.height / height));
    }
    // Replaces whatever setMinimumScale set before, so a caller wanting its own minimum has to set
    // it after the viewport size.
    minZoom_ = least;
    zoomOutInterpolating_ = false;
    // Writes straight into zoom_, so each call returns the view to the minimum zoom. The clamp
    // follows because the offset range depends on the zoom.
    limitZoom(minZoom_, zoom_);
    clamp();
}

std::pair<double, double> PanZoomHandler::getViewportSize() const {
    Guard lock(mutex_);
    return {viewportWidth_, viewportHeight_};
}

// An extent of exactly 0 on an axis means none is set, and the range limits then use the centring
// offset and margin box. The current offset is not clamped again here.
void PanZoomHandler::setExtent(double width, double height) {
    Guard lock(mutex_);
    extentWidth_ = static_cast<float>(width);
    extentHeight_ = static_cast<float>(height);
}

std::pair<double, double> PanZoomHandler::getExtent() const {
    Guard lock(mutex_);
    return {extentWidth_, extentHeight_};
}

// The current zoom is left as it is; the new limit takes effect at the next zoom change. The same
// holds for the maximum.
void PanZoomHandler::setMinimumScale(double scale) {
    Guard lock(mutex_);
    minZoom_ = scale;
}

void PanZoomHandler::setMaximumScale(double scale) {
    Guard lock(mutex_);
    maxZoom_ = scale;
}

void PanZoomHandler::setZoomSteps(double home, double alternate) {
    Guard lock(mutex_);
    homeZoom_ = home;
    alternateZoom_ = alternate;
}

void PanZoomHandler::setOverscrollAllowance(double x, double y) {
    Guard lock(mutex_);
    allowanceX_ = x;
    allowanceY_ = y;
}

// Range limits at a zoom.

double PanZoomHandler::minOffsetX(double z) const {
    if (extentWidth_ == 0.0f) return centringX_;
    // The extent is taken as centred in the viewport. Viewport 800, extent 600 and zoom 2 put its
    // left edge at 100 * 2 = 200, the smallest offset; its right edge at 1400 less 800 gives the
    // largest, 600.
    if (viewportWidth_ - extentWidth_ * z <= kPanZoomEpsilon) {
        return z * (viewportWidth_ - extentWidth_) / 2;
    }
    // The zoomed extent is narrower than the viewport, so one centred offset remains. With
    // viewport 800, extent 600 and zoom 1.2 it is 0.2 * 800 / 2 = 80, and maxOffsetX gives the
    // same when the margin box is as wide as the viewport.
    return (z - 1) * viewportWidth_ / 2;
}

double PanZoomHandler::minOffsetY(double z) const {
    if (extentHeight_ == 0.0f) return centringY_;
    if (viewportHeight_ - extentHeight_ * z <= kPanZoomEpsilon) {
        return z * (viewportHeight_ - extentHeight_) / 2;
    }
    return (z - 1) * viewportHeight_ / 2;
}

double PanZoomHandler::maxOffsetX(double z) const {
    const double v = viewportWidth_;
    const double m = ownerMarginBox().width;
    // Without an extent, a fitted view ranges over the margin box. The result can be negative,
    // such as 800 - 1000 = -200 at zoom 1, which clampedOffset reads as a request to centre.
    if (extentWidth_ == 0.0f) return fits_ ? z * v - m : (z - 1) * v;
    if (v == m) {
        return v - extentWidth_ * z <= kPanZoomEpsilon ? z * (extentWidth_ + v) / 2 - v
                                                       : (z - 1) * v / 2;
    }
    return z * v - m - minOffsetX(zoom_);
}

double PanZoomHandler::maxOffsetY(double z) const {
    const double v = viewportHeight_;
    if (extentHeight_ == 0.0f) return fits_ ? z * v - ownerMarginBox().height : (z - 1) * v;
    return v - extentHeight_ * z <= kPanZoomEpsilon ? z * (extentHeight_ + v) / 2 - v
                                                    : (z - 1) * v / 2;
}

double PanZoomHandler::getMinOffsetX() const {
    Guard lock(mutex_);
    return minOffsetX(zoom_);
}

double PanZoomHandler::getMinOffsetY() const {
    Guard lock(mutex_);
    return minOffsetY(zoom_);
}

double PanZoomHandler::getMaxOffsetX() const {
    Guard lock(mutex_);
    return maxOffsetX(zoom_);
}

double PanZoomHandler::getMaxOffsetY() const {
    Guard lock(mutex_);
    return maxOffsetY(zoom_);
}

// Content narrower than the viewport is centred; otherwise the offset keeps to its range and
// the overscroll allowance.
Point PanZoomHandler::clampedOffset(double x, double y, double z) const {
    const auto limit = [](double v, double lo, double hi, double allowance) {
        // A negative end limit ignores the wanted value: -200 always gives -100, which leaves
        // equal space on both sides.
        if (hi < 0.0) return hi / 2;
        // With a range of 0 to 800 and an allowance of 50, a request for 900 becomes 850 and one
        // for -80 becomes -50.
        return std::max(lo - allowance, std::min(v, hi + allowance));
    };
    return pointOf(limit(x, minOffsetX(z), maxOffsetX(z), allowanceX_),
                   limit(y, minOffsetY(z), maxOffsetY(z), allowanceY_));
}

void PanZoomHandler::clamp() {
    // During a zoom transition the offset follows a path whose target was already clamped;
    // clamping each step for its momentary zoom would bend that path.
    if (zoomTransitionActive_ || !clampingEnabled_) return;
    const Point p = clampedOffset(x_, y_, zoom_);
    x_ = p.x;
    y_ = p.y;
}

bool PanZoomHandler::limitZoom(double requested, double& limited) const {
    // If the limits contradict each other, the minimum wins. The request is passed by value, so
    // callers may hand in zoom_ itself as the output.
    limited = std::max(minZoom_, std::min(requested, maxZoom_));
    return limited != requested;
}

// The transform and its readers.

std::pair<double, double> PanZoomHandler::getOffset() const {
    Guard lock(mutex_);
    // While the snapshot is in use, getOffset, getScale and getOffsetAndScale give the last
    // committed values, even if a gesture or animation has moved the view since.
    return useSnapshot_ ? std::pair{snapX_, snapY_} : std::pair{x_, y_};
}

double PanZoomHandler::getScale() const {
    Guard lock(mutex_);
    return useSnapshot_ ? snapZoom_ : zoom_;
}

PanZoomHandler::OffsetAndScale PanZoomHandler::getOffsetAndScale() const {
    Guard lock(mutex_);
    // Reads all three values under one lock, so an offset is never paired with the scale of
    // another moment; separate calls to getOffset and getScale cannot promise that.
    return useSnapshot_ ? OffsetAndScale{snapX_, snapY_, snapZoom_} : OffsetAndScale{x_, y_, zoom_};
}

Point PanZoomHandler::getLiveOffset() const {
    Guard lock(mutex_);
    return pointOf(x_, y_);
}

Point PanZoomHandler::getCentringOffset() const {
    Guard lock(mutex_);
    return pointOf(centringX_, centringY_);
}

GenericMatrix33<double> PanZoomHandler::getTransform() const {
    const OffsetAndScale t = getOffsetAndScale();
    // Values within the epsilon of rest become exactly 1 and 0, so leftovers of an animation do
    // not produce a matrix that is almost the identity.
    const double z = std::fabs(t.scale - 1.0) < kPanZoomEpsilon ? 1.0 : t.scale;
    const bool still = std::fabs(t.x) < kPanZoomEpsilon && std::fabs(t.y) < kPanZoomEpsilon;
    GenericMatrix33<double> m = GenericMatrix33<double>::fromLinear(z, 0, 0, z);
    // Content point p lands at p * z - offset: 100 at zoom 2 and offset 50 appears at 150.
    // screenToContent reverses this with (150 + 50) / 2, but always from the live values, not the
    // snapshot.
    m.setTranslation(still ? 0.0 : -t.x, still ? 0.0 : -t.y);
    m.classify();
    return m;
}

Point PanZoomHandler::screenToContent(const Point& p) const {
    Guard lock(mutex_);
    return pointOf((p.x + x_) / zoom_, (p.y + y_) / zoom_);
}

Point PanZoomHandler::getViewCentre() const {
    Guard lock(mutex_);
    const Size box = ownerContentBox();
    return pointOf(x_ + box.width / 2, y_ + box.height / 2);
}

Point PanZoomHandler::getViewCentreInContent() const {
    Guard lock(mutex_);
    // getViewCentre locks the same mutex again, which works only because it is recursive.
    const Point centre = getViewCentre();
    return pointOf(centre.x / zoom_, centre.y / zoom_);
}

Point PanZoomHandler::getTargetOffset() const {
    Guard lock(mutex_);
    // Gives the place a running slide will come to rest, or the present offset when nothing
    // slides.
    return slide_ ? slide_->getEndValue() : pointOf(x_, y_);
}

// Copies offset and zoom together, so snapshot readers see one consistent view until the next
// commit.
void PanZoomHandler::commitSnapshot() {
    Guard lock(mutex_);
    snapX_ = x_;
    snapY_ = y_;
    snapZoom_ = zoom_;
}

void PanZoomHandler::setUseSnapshot(bool on) {
    Guard lock(mutex_);
    useSnapshot_ = on;
}

// Sets the values as given, without limits or clamping, and stops no animation: a running slide
// overwrites the offset on its next frame.
void PanZoomHandler::setOffsetAndScale(double x, double y, double scale) {
    Guard lock(mutex_);
    x_ = x;
    y_ = y;
    zoom_ = scale;
}

// Zooming about a point of the viewport. A zoom-out of a view that is not fitted moves the
// offset in step with the zoom, so that it reaches the centring offset exactly at the minimum
// zoom. Answers whether the zoom had to be limited.
void PanZoomHandler::zoomAbout(const Point& anchor, double factor) {
    // A factor near 0 is ignored rather than taken as a request to shrink to nothing.
    if (std::fabs(factor) < kPanZoomEpsilon || factor == 1.0) return;
    double next = 0.0;
    limitZoom(zoom_ * factor, next);
    if (std::fabs(next - zoom_) < kPanZoomEpsilon) return;
    const bool zoomingOut = next < zoom_ && !fits_;
    // A step that lands on the minimum zoom starts no series, since the rates below divide by
    // minZoom_ - next. Such a step takes the anchored path further down.
    if (zoomingOut && !zoomOutInterpolating_ && next != minZoom_) {
        zoomOutInterpolating_ = true;
        zoomOutStartX_ = x_;
        zoomOutStartY_ = y_;
        zoomOutStartZoom_ = next;
        zoomOutRateX_ = (x_ - centringX_) / (minZoom_ - next);
        // With y_ 50, centring -50, minimum 1 and next 2 the rate is 100 / -1 = -100. Zoom 1.5
        // then gives 50 + 0.5 * -100 = 0, and zoom 1 gives -50, the centring offset.
        zoomOutRateY_ = (y_ - centringY_) / (minZoom_ - next);
    }
    if (zoomingOut && zoomOutInterpolating_) {
        zoom_ = next;
        x_ = zoomOutStartX_ + (zoomOutStartZoom_ - next) * zoomOutRateX_;
        y_ = zoomOutStartY_ + (zoomOutStartZoom_ - next) * zoomOutRateY_;
        clamp();
        return;
    }
    zoomOutInterpolating_ = false;
    Point a = anchor;
    if (zoomTransitionActive_) {
        // The pair -1, -1 means no anchor is held. The first step of a transition fixes it and
        // later steps reuse it; advanceAnimations clears it when both animations are gone.
        if (lockedAnchor_.x == -1.0f && lockedAnchor_.y == -1.0f) lockedAnchor_ = anchor;
        a = lockedAnchor_;
    }
    // The ratio needs the old zoom, so zoom_ changes only after both offsets. The clamp comes last
    // because its range must be that of the new zoom.
    const double ratio = next / zoom_;
    x_ = (x_ + a.x) * ratio - a.x;
    y_ = (y_ + a.y) * ratio - a.y;
    zoom_ = next;
    clamp();
}

// Transitions.

void PanZoomHandler::startTransition(const Point& offset, double zoom, int64_t durationMs,
                                     bool interruptible, bool linear) {
    // Recorded before anything moves, in both branches; toggleZoom uses it to return to the place
    // where the last transition began.
    transitionStart_ = pointOf(x_, y_);
    if (durationMs != 0) {
        const int64_t micros = durationMs * 1000;
        // Created even when the zoom does not change, as for scrollTo. Such a scroll therefore
        // also makes handleDrag swallow drags until this animation has finished.
        zoomAnimation_ =
            std::make_shared<FixedDurationAnimation<double>>(easeQuadZoom, zoom_, zoom, micros);
        Point target = offset;
        if (zoomTransitionActive_ && clampingEnabled_) {
            target = clampedOffset(offset.x, offset.y, zoom);
        }
        slide_ = std::make_shared<FixedDurationAnimation<Point>>(
            linear ? easeLinearPoint : easeQuadPoint, pointOf(x_, y_), target, micros);
        zoomAnimation_->setInterruptible(interruptible);
        slide_->setInterruptible(interruptible);
    } else {
        // An immediate change limits the zoom first, since the clamp depends on it, and drops both
        // animations so that no later frame undoes the jump.
        limitZoom(zoom, zoom_);
        x_ = offset.x;
        y_ = offset.y;
        clamp();
        zoomAnimation_.reset();
        slide_.reset();
    }
    slideIsSnapBack_ = false;
}

void PanZoomHandler::animateTo(const Point& offset, double zoom, int64_t durationMs,
                               bool interruptible) {
    Guard lock(mutex_);
    startTransition(offset, zoom, durationMs, interruptible, false);
}

void PanZoomHandler::scrollTo(const Point& offset, int64_t durationMs, bool interruptible) {
    Guard lock(mutex_);
    startTransition(offset, zoom_, durationMs, interruptible, true);
    // The slide reports its own end later, but with a duration of 0 no slide exists and this is
    // the only update.
    refreshNavigator();
}

void PanZoomHandler::zoomTo(double zoom, std::optional<Point> anchor, int64_t durationMs,
                            bool interruptible) {
    Guard lock(mutex_);
    double next = 0.0;
    // Limited before the ratio is taken, so the offset suits the zoom really reached: a request
    // for 8 from zoom 2 with a maximum of 4 uses ratio 2, not 4.
    limitZoom(zoom, next);
    Point target = pointOf(x_, y_);
    if (anchor) {
        const double ratio = next / zoom_;
        target = pointOf(anchor->x * ratio - anchor->x + ratio * x_,
                         anchor->y * ratio - anchor->y + ratio * y_);
    }
    startTransition(target, next, durationMs, interruptible, false);
}

void PanZoomHandler::centreOn(const Point& point, int64_t durationMs, bool interruptible) {
    Guard lock(mutex_);
    const Size box = ownerContentBox();
    // The point is in zoomed coordinates, like the result of getViewCentre: 500 with a content box
    // 800 wide gives offset 100.
    startTransition(pointOf(point.x - box.width / 2, point.y - box.height / 2), zoom_, durationMs,
                    interruptible, false);
}

void PanZoomHandler::resetView() {
    Guard lock(mutex_);
    startTransition(pointOf(centringX_, centringY_), minZoom_, 0, false, false);
}

void PanZoomHandler::flingTo(const Point& target, const Point& velocity) {
    Guard lock(mutex_);
    // Replaces only the slide; a running zoom animation goes on beside it.
    slide_ = std::make_shared<TargetPositionSlide<Point>>(target, velocity, pointOf(x_, y_), zoom_);
    slideIsSnapBack_ = false;
}

bool PanZoomHandler::isTransitionRunning() const {
    Guard lock(mutex_);
    return slide_ != nullptr || zoomAnimation_ != nullptr;
}

bool PanZoomHandler::isZoomTransitionActive() const {
    Guard lock(mutex_);
    return zoomTransitionActive_;
}

// One frame.

bool PanZoomHandler::advanceAnimations(int64_t elapsedMicros) {
    // The zoom is advanced before the slide, and the order matters: zoomAbout moves the offset
    // too, and a slide running at the same time then overwrites it, so the slide decides where the
    // view is.
    Guard lock(mutex_);
    bool advanced = false;
    if (zoomEnabled_ && zoomAnimation_) {
        double value = zoom_;
        if (!zoomAnimation_->advanceFrame(elapsedMicros, value)) {
            zoomAnimation_.reset();
        } else {
            advanced = true;
            double limited = 0.0;
            const bool hitLimit = limitZoom(value, limited);
            // The animation yields an absolute zoom while zoomAbout takes a factor: value 3 at
            // zoom 2 becomes 1.5. A value beyond the limits is applied as far as allowed, and then
            // the animation is dropped.
            zoomAbout(zoomAnchor_, value / zoom_);
            if (hitLimit) zoomAnimation_.reset();
        }
    }
    if (slide_) {
        Point value;
        if (!slide_->advanceFrame(elapsedMicros, value)) {
            slide_.reset();
        } else {
            advanced = true;
            x_ = value.x;
            y_ = value.y;
            if (value == slide_->getEndValue()) refreshNavigator();
            if (!slideIsSnapBack_) {
                const double beforeX = x_, beforeY = y_;
                clamp();
                // The slide ends early only if clamping changed both axes. A glide stopped by one
                // edge goes on along the other axis.
                if (std::fabs(x_ - beforeX) >= kPanZoomEpsilon &&
                    std::fabs(y_ - beforeY) >= kPanZoomEpsilon) {
                    slide_.reset();
                    refreshNavigator();
                }
            }
        }
    }
    if (!zoomAnimation_ && !slide_) {
        // Reached once nothing runs any more: clamp() works again, and the next transition may fix
        // a new anchor.
        zoomTransitionActive_ = false;
        lockedAnchor_ = {-1.0f, -1.0f};
    }
    return advanced;
}

bool PanZoomHandler::step(double elapsedMicros) {
    // Fractions of a microsecond are cut off, so 16666.7 advances the animations by 16666.
    return advanceAnimations(static_cast<int64_t>(elapsedMicros));
}

// Switches.

void PanZoomHandler::setBusy(bool busy) {
    // The flag is atomic, so it can be set without holding the mutex.
    gestureInProgress_.store(busy, std::memory_order_seq_cst);
}

void PanZoomHandler::onActiveChanged(bool active) {
    Guard lock(mutex_);
    if (active) return;
    setBusy(false);
    // Becoming inactive jumps to zoom 1, or to the minimum if that is higher. The offset is kept
    // as far as the new range allows, and running animations are dropped.
    zoomTo(1.0, std::nullopt, 0, true);
}

void PanZoomHandler::setZoomEnabled(bool on) {
    Guard lock(mutex_);
    zoomEnabled_ = on;
}

void PanZoomHandler::setNavigationGesturesEnabled(bool on) {
    Guard lock(mutex_);
    navigationEnabled_ = on;
}

void PanZoomHandler::setEdgeResistance(bool on) {
    Guard lock(mutex_);
    edgeResistance_ = on;
}

void PanZoomHandler::setPanEnabled(bool x, bool y) {
    Guard lock(mutex_);
    // Applies to drag steps only; swipes, transitions and zooming still move a switched-off axis.
    panX_ = x;
    panY_ = y;
}

void PanZoomHandler::setClampingEnabled(bool on) {
    Guard lock(mutex_);
    clampingEnabled_ = on;
}

void PanZoomHandler::setTapPassThrough(bool on) {
    Guard lock(mutex_);
    tapPassThrough_ = on;
}

void PanZoomHandler::setInputBlocked(bool on) {
    Guard lock(mutex_);
    // Stops new gestures only; animations already running continue with each frame.
    inputBlocked_ = on;
}

void PanZoomHandler::setEdgeFlags(uint8_t flags) {
    Guard lock(mutex_);
    edgeFlags_ = flags;
}

void PanZoomHandler::setNavigator(std::shared_ptr<PanZoomNavigator> navigator) {
    Guard lock(mutex_);
    navigator_ = std::move(navigator);
}

std::shared_ptr<PanZoomNavigator> PanZoomHandler::getNavigator() const {
    Guard lock(mutex_);
    return navigator_;
}

void PanZoomHandler::refreshNavigator() {
    // Takes no lock itself; its callers here already hold the mutex.
    if (navigator_) navigator_->updateCurrentPosition(-1);
}

std::shared_ptr<PanZoomViewport> makePanZoomViewport(Container* owner) {
    // Each call makes a separate handler and returns it as the viewport interface, so callers need
    // not know the concrete type.
    return std::make_shared<PanZoomHandler>(owner);
}

}  // namespace qz
