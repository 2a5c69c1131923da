// The scroll container: shows the offered space as a window onto content laid out at its
// design size, pans through it on drags and flicks, and rests at the page stops of its section.
#include <algorithm>
#include <cmath>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/tree/ContentInfo.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Lays content out at a design size and moves a view over it through the pan-zoom handler. Layout
// saves the offered size and the targets, setSize records the natural size but shows no more than
// was offered, and onLayoutComplete sets up the handler, rebuilds the page stops and switches on
// gesture handling. After that, drags pass through a small gesture state and flicks glide to a
// page stop. The target, offered and natural sizes are shared by these steps, so completion has to
// follow layout.
constexpr qzsdk::SymbolID kFlexConnectedSpread = qzsdk::qzSymbol("qz.connected_page_spread");

}  // namespace

// One source serves all scroll containers. As a local static it is created on first use and
// doesn't depend on the initialisation order of other files.
ScrollContainer::PagingTextSource& ScrollContainer::pagingTextSource() {
    static PagingTextSource source;
    return source;
}

// Replaces the source for all scroll containers. With an empty source the paging is unknown and
// rebuildPageStops keeps the stops it has.
void ScrollContainer::setPagingTextSource(PagingTextSource source) {
    pagingTextSource() = std::move(source);
}

ScrollContainer::ScrollContainer(std::shared_ptr<const RenderPropertyList> propertyList)
    : FlexContainer(std::move(propertyList)) {
    ensureComponent();
}

void ScrollContainer::applyProperties(Container* parent,
                                      const std::shared_ptr<RenderPropertyList>& style) {
    FlexContainer::applyProperties(parent, style);
    if (!wantsPanZoom()) return;
    IDocument* document = documentOf();
    if (document != nullptr && document->isFixedLayout()) {
        getOrientedProperties().unsetProperty(csym::kClip);
    }
    setUpPanZoom();
}

LayoutResult ScrollContainer::layoutContent(const std::shared_ptr<LayoutContext>& context) {
    return doLayout(context, nullptr);
}

LayoutResult ScrollContainer::doLayout(const std::shared_ptr<LayoutContext>& context,
                                       const std::shared_ptr<ContentFlowIterator>& flow) {
    // A later layout keeps the targets of the first.
    if (!(targetWidth_ > 0.0f)) {
        targetWidth_ = designTargetOf(kFixedWidth, csym::kResourceWidth, getWidth()).value;
    }
    // The negated test, as for the width, also takes NaN as not yet set.
    if (!(targetHeight_ > 0.0f)) {
        targetHeight_ = designTargetOf(kFixedHeight, csym::kResourceHeight, getHeight()).value;
    }
    // Saved before setSizeFields puts the design size in its place; setSize, alignChild and
    // onLayoutComplete need the offered size later.
    offeredWidth_ = getWidth();
    offeredHeight_ = getHeight();
    setSizeFields(targetWidth_, targetHeight_);
    const qzsdk::PropertyValue fit = getOrientedProperties().getProperty(csym::kFitWidth);
    // An unset fit-width property counts as true.
    const bool loose = fit.isUnset() || fit.asBool();
    return layoutFlowAtDesignSize(context, flow, targetWidth_, targetHeight_, loose);
}

void ScrollContainer::setSize(float width, float height) {
    // The full size is kept apart from the shown one because the handler works with it. With 800
    // offered, a width of 1200 is stored as 1200 and shown as 800, while 600 is shown as 600.
    naturalWidth_ = width;
    naturalHeight_ = height;
    // Before the first layout no space was offered: the natural size is shown.
    const float shownWidth = offeredWidth_ > 0.0f ? std::min(width, offeredWidth_) : width;
    const float shownHeight = offeredHeight_ > 0.0f ? std::min(height, offeredHeight_) : height;
    FlexContainer::setSize(shownWidth, shownHeight);
    const std::shared_ptr<PanZoomViewport>& handler = getPanZoomHandler();
    if (!handler) return;
    handler->setViewportSize(naturalWidth_, naturalHeight_, false);
    Container* first = getFirstChild();
    if (first == nullptr) return;
    const qzsdk::PropertyValue layout = first->getOrientedProperties().getProperty(csym::kLayout);
    // For a connected spread, the extent comes from the first child's margin box instead of the
    // natural size.
    if (layout.isSymbol() && layout.asUnsignedInt() == kFlexConnectedSpread) {
        const Rectangle margins = first->getMarginRect();
        handler->setExtent(margins.width, margins.height);
    }
}

bool ScrollContainer::alignChild(Container* child, float availableWidth, float availableHeight,
                                 qzsdk::SymbolID axis, float* dx, float* dy) {
    (void)availableWidth;
    (void)availableHeight;
    float w = getWidth();
    float h = getHeight();
    if (child != nullptr) {
        const Rectangle margins = child->getMarginRect(this);
        // An unbounded target gives no usable size, so the child's margin box stands in. With 800
        // offered, a child 2000 wide is aligned in 2000 and one 500 wide in 800, since the larger
        // value is passed on.
        if (isUnbounded(targetWidth_)) w = margins.width;
        if (isUnbounded(targetHeight_)) h = margins.height;
    }
    return FlexContainer::alignChild(child, std::max(offeredWidth_, w), std::max(offeredHeight_, h),
                                     axis, dx, dy);
}

void ScrollContainer::onLayoutComplete(int zoom) {
    FlexContainer::onLayoutComplete(zoom);
    scrollActive_ = true;
    // Calls the base class directly: this class's own setSize would overwrite the natural size
    // with the offered one, and the handler needs the natural size just below.
    FlexContainer::setSize(offeredWidth_, offeredHeight_);
    if (const std::shared_ptr<PanZoomViewport>& handler = getPanZoomHandler()) {
        handler->setViewportSize(naturalWidth_, naturalHeight_, false);
        // The handler's viewport is the content's natural size here, not the window onto it:
        // its own range would push the view off the content, so the container keeps the view
        // at its page stops itself.
        handler->setClampingEnabled(false);
        // The layout's zoom becomes both the lower limit and the current scale.
        handler->setMinimumScale(zoom);
        handler->zoomTo(zoom, std::nullopt, 0, true);
    }
    rebuildPageStops(zoom);
}

void ScrollContainer::rebuildPageStops(double zoom) {
    auto* page = dynamic_cast<RenderDocPage*>(getPageRoot());
    const PagingTextSource& source = pagingTextSource();
    std::string paging;
    const int answer = page != nullptr && source ? source(*page, paging) : kPagingUnknown;
    // An unknown answer keeps the stops of an earlier layout; any other answer clears them, and
    // only text that was read can produce new ones.
    if (answer == kPagingUnknown) return;
    pageStops_.clear();
    if (answer != kPagingRead) return;
    // The orientation comes from the design size, not the window, and a square counts as
    // landscape. Paging text of "always" or of this same orientation leaves the list empty.
    const char* orientation = targetWidth_ < targetHeight_ ? "portrait" : "landscape";
    if (paging == "always" || paging == orientation) return;
    std::shared_ptr<ContainerIterator> walk = page->getContainerIterator(nullptr);
    if (!walk) return;
    double y = 0.0;
    for (auto node = walk->nextOfType(2); node && !node->isNull(); node = walk->nextOfType(2)) {
        const std::shared_ptr<ImageData> data = node->getImageData();
        if (!data) break;
        // The first image rests at the top; each further one one image height below.
        if (!pageStops_.empty()) y += data->height;
        // Three images, each 1000 high, give stops at 0, 1000 and 2000, in unscaled units and
        // ascending order.
        pageStops_.push_back({0.0f, static_cast<float>(y), zoom});
    }
    // A single stop leaves nothing to move between, so events then take the ordinary path.
    if (pageStops_.size() == 1) pageStops_.clear();
}

std::pair<size_t, double> ScrollContainer::findNearestStop() const {
    // With no stops the index 0 is not a valid one, so callers check it against the list's size.
    if (pageStops_.empty()) return {0, 0.0};
    const std::shared_ptr<PanZoomViewport>& handler = getPanZoomHandler();
    const PanZoomViewport::OffsetAndScale view =
        handler ? handler->getOffsetAndScale() : PanZoomViewport::OffsetAndScale();
    // The handler's offset is scaled, while the stops are not.
    const double y = view.scale != 0.0 ? view.y / view.scale : view.y;
    size_t nearest = 0;
    double distance = y - pageStops_[0].y;
    // Relies on stops in ascending order: the search ends at the first one that isn't nearer. With
    // stops at 0, 1000 and 2000, a view at 1300 gives stop 1 and distance 300; a view at 500 is a
    // tie and stays at stop 0.
    while (nearest + 1 < pageStops_.size() &&
           std::abs(pageStops_[nearest + 1].y - y) < std::abs(distance)) {
        ++nearest;
        distance = std::abs(pageStops_[nearest].y - y);
    }
    return {nearest, distance};
}

// Gesture state 0 is undecided, 1 is a sideways drag that was given up, and 2 is a pan. Until
// layout has completed, the base class answers alone.
EventResult ScrollContainer::hitTestComponent(const LocationEvent& event, const Point& point) {
    if (!scrollActive_) return FlexContainer::hitTestComponent(event, point);
    EventResult handled;
    handled.handled = 1;
    const EventResult notHandled;
    const float dpi = static_cast<float>(getOrientedProperties().getDpi());
    // At 300 dpi a drag has to move more than 12 pixels on one axis before it is decided.
    const float threshold = dpi * 0.04f;
    if (event.getKind() == Event::kDragStep) {
        if (gestureState_ == 1) return handled;
        if (gestureState_ == 0) {
            dragDx_ += event.getMovement().x;
            dragDy_ += event.getMovement().y;
            const bool acrossX = std::abs(dragDx_) > threshold;
            const bool acrossY = std::abs(dragDy_) > threshold;
            // Small movements are summed and reported as handled until one axis passes the
            // threshold.
            if (!acrossX && !acrossY) return handled;
            dragDx_ = 0.0f;
            dragDy_ = 0.0f;
            // Sideways is tested first, so a diagonal drag past both thresholds is also checked
            // against the nearest stop.
            if (acrossX) {
                const auto [stop, distance] = findNearestStop();
                if (distance < 1.0) {
                    const std::shared_ptr<PanZoomViewport>& handler = getPanZoomHandler();
                    if (handler && stop < pageStops_.size()) {
                        const PageStop& at = pageStops_[stop];
                        // scrollTo gets scaled offsets: a stop at 1000 with zoom 2 becomes 2000.
                        handler->scrollTo(Point{static_cast<float>(at.x * at.zoom),
                                                static_cast<float>(at.y * at.zoom)},
                                          0, true);
                    }
                    // This step is reported as not handled; later steps of the same drag are
                    // swallowed by the state 1 check above.
                    gestureState_ = 1;
                    return notHandled;
                }
            }
            gestureState_ = 2;
        }
    } else {
        // An event other than a drag step ends the current gesture, so the next drag is decided
        // afresh.
        gestureState_ = 0;
        if (event.getKind() == Event::kFingerDown) return handled;
    }
    if (!pageStops_.empty()) return answerWithStops(event, point);
    EventResult answer = FlexContainer::hitTestComponent(event, point);
    // Once panning, drag steps count as handled even if the base class declines them.
    if (gestureState_ == 2 && event.getKind() == Event::kDragStep) answer.handled = 1;
    return answer;
}

EventResult ScrollContainer::answerWithStops(const LocationEvent& event, const Point& point) {
    const int32_t kind = event.getKind();
    // The taps release or cancel the gesture.
    if (kind == Event::kTap || kind == Event::kZoneTap) return EventResult();
    if (kind != Event::kSwipe) {
        EventResult answer = FlexContainer::hitTestComponent(event, point);
        if (gestureState_ == 2 && kind == Event::kDragStep) answer.handled = 1;
        return answer;
    }
    EventResult handled;
    handled.handled = 1;
    const std::shared_ptr<PanZoomViewport>& handler = getPanZoomHandler();
    // A flick is still consumed when there is nowhere to glide to.
    if (pageStops_.size() < 2 || !handler) return handled;
    const double dpi = getOrientedProperties().getDpi();
    const double velocity = event.getMovement().y;
    auto [stop, distance] = findNearestStop();
    const PanZoomViewport::OffsetAndScale view = handler->getOffsetAndScale();
    const double offset = (view.scale != 0.0 ? view.y / view.scale : view.y) - pageStops_[stop].y;
    // A neighbouring stop is chosen only if the flick is fast enough and the view already lies on
    // that side of the nearest stop. With stops at 0, 1000 and 2000, 300 dpi and a view at 900,
    // the nearest is 1000 and the offset -100: a velocity of 1600 exceeds 1500 and goes to 0,
    // while 1000 returns to 1000.
    if (stop > 0 && velocity > 5.0 * dpi && offset < 0.0) {
        --stop;
    } else if (velocity < -5.0 * dpi && offset > 0.0 && stop + 1 < pageStops_.size()) {
        ++stop;
    }
    (void)distance;
    // The view glides to the stop, starting at the flick's speed.
    const PageStop& to = pageStops_[stop];
    // The velocity is negated because the offset grows as the finger moves up: -1600 from the
    // finger becomes 1600 for the view.
    handler->flingTo(Point{static_cast<float>(to.x), static_cast<float>(to.y)},
                     Point{-0.0f, static_cast<float>(-velocity)});
    return handled;
}

}  // namespace qz
