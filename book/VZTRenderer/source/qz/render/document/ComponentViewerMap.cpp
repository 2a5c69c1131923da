// The pan-and-zoom viewer: its scales, fades, bar visibility, frame loop, backdrop and the
// events that zoom, pan and close it.
#include "qz/render/document/ComponentViewerMap.h"

#include <algorithm>
#include <cmath>

#include "qz/graphics/Canvas.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/kinds/ViewerBar.h"
#include "qz/render/kinds/ViewerContentMap.h"
#include "qz/render/kinds/ViewerVisibility.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/PageSelection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/SessionResult.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Serves two comparisons: pixels when content is measured against the viewport, and scales when
// keepZoom() asks whether the reader has zoomed.
constexpr double kMapTolerance = 1e-4;
// How long the handler glides to a new view, in milliseconds.
constexpr int64_t kMapGlideMillis = 250;
constexpr double kMapPageScaleMargin = 0.5;
constexpr double kMapResolutionZoom = 8.0;
constexpr qzsdk::SymbolID kMapClip = qzsdk::qzSymbol("clip");
// Event kinds the map viewer reacts to.

// Advances a fade by the frame; a fade that reached its end value is released. Answers
// whether the fade ran this frame.
bool advanceMapFade(std::shared_ptr<FixedDurationAnimation<float>>& fade, int64_t step) {
    if (!fade) return false;
    float value = 0.0f;
    if (!fade->advanceFrame(step, value) || fade->isFinished()) fade.reset();
    // Also true on the frame that releases the fade, so renderCurrentPage() asks for one more
    // frame after the last step.
    return true;
}

bool mapEventMovesView(int32_t kind) {
    return kind == 3 || kind == 4 || kind == 8 || kind == 9 || kind == 10 || kind == 11;
}

}  // namespace

MapComponentRender::MapComponentRender(DocRenderImpl& parent,
                                       std::shared_ptr<RenderDocSection> section,
                                       const Rectangle& sourceRect, bool showViewerControls,
                                       bool ownLayoutSettings)
    : ComponentRender(parent, std::move(section), showViewerControls, ownLayoutSettings),
      barVisibility_(std::make_shared<VisibilityManager>()),
      sourceRect_(sourceRect) {
    setZeroPageMargins(true);
    // Without controls there is neither a bar nor a content map, so later code checks both for
    // null. The visibility manager is made in either case and is used unchecked.
    if (!showViewerControls) return;
    auto bar = std::make_unique<MapComponentViewerBar>(barVisibility_);
    // The bar is laid out before it is handed over, because setViewerBar() takes ownership of it.
    if (const auto settings = getLayoutSettings()) layOutViewerBar(*settings, *bar);
    setViewerBar(std::move(bar));
    contentMap_ = std::make_unique<ContentMap>(barVisibility_, false);
}

MapComponentRender::~MapComponentRender() {
    // The content map goes first, since it was given both the visibility manager and the
    // pan-and-zoom handler.
    contentMap_.reset();
    barVisibility_.reset();
    panZoom_.reset();
    closeFade_.reset();
    openFade_.reset();
}

bool MapComponentRender::needsAnimationFrames() const {
    return openFade_ || closeFade_ || isTransitionRunning() || viewState_ == kUserZoom;
}

Container* MapComponentRender::componentContainer(const RenderDocPage& page) {
    const auto& children = page.getChildren();
    if (children.empty() || children.front() == nullptr) return nullptr;
    Container* holder = children.front();
    const auto& inner = holder->getChildren();
    // A holder without a usable first child is itself taken as the component.
    return !inner.empty() && inner.front() != nullptr ? inner.front() : holder;
}

std::pair<float, float> MapComponentRender::getComponentSize(const Container& container) {
    const Rectangle box = container.getMarginRect();
    return {box.width, box.height};
}

std::shared_ptr<RenderDocPage> MapComponentRender::buildComponentPage(
    const std::shared_ptr<LayoutState>& state, LayoutResult& result, float width, bool useWidth,
    float height, bool useHeight) {
    auto page =
        ComponentRender::buildComponentPage(state, result, width, useWidth, height, useHeight);
    if (page) setUpZoom(*page);
    return page;
}

// Derives the scales, where 1.0 is the laid-out size. For a source 300 wide, laid out at 600 by
// 400, with a natural width of 1200 and an area of 900 by 800: the page scale is 0.5, the fit
// min(1.5, 2.0) = 1.5, its upper limit 1200 / 600 = 2.0, the smallest scale 0.5 and the largest 8
// * 1200 / 600 = 16. The zoom steps are then 1.5 and 3.0.
void MapComponentRender::setUpZoom(RenderDocPage& page) {
    PanZoomViewport& handler = page.ensureComponent();
    page.getOrientedProperties().setProperty(kMapClip, qzsdk::PropertyValue::False, true);
    // Runs for every page built, so the viewer and its content map follow the handler of the
    // newest page and not that of a page it replaced.
    panZoom_ = page.getPanZoomHandler();
    if (contentMap_) contentMap_->setPanZoomHandler(panZoom_);
    handler.setZoomEnabled(true);
    handler.setTapPassThrough(false);
    Container* container = componentContainer(page);
    if (container == nullptr) return;
    const auto [naturalWidth, naturalHeight] = getComponentSize(*container);
    const Rectangle laid = container->getMarginRect(&page, true);
    // On an odd side of the viewer region the heights are compared instead of the widths, for the
    // source, the laid-out and the natural size alike.
    const bool turned = getViewerRegion().side() % 2 == 1;
    const double sourceExtent = turned ? sourceRect_.height : sourceRect_.width;
    const double laidExtent = turned ? laid.height : laid.width;
    const double naturalExtent = turned ? naturalHeight : naturalWidth;
    // All three extents are divisors below. Written as a negated test, the check also turns away
    // NaN. On this return the scales keep their earlier values and the handler is not marked
    // ready.
    if (!(laidExtent > 0.0) || !(laid.width > 0.0f) || !(laid.height > 0.0f)) return;
    contentWidth_ = laid.width;
    contentHeight_ = laid.height;
    pageScale_ = sourceExtent / laidExtent;
    float areaWidth = 0.0f;
    float areaHeight = 0.0f;
    page.computeContentArea(areaWidth, areaHeight);
    const double fit = std::min(areaWidth / laid.width, areaHeight / laid.height);
    // A picture with more pixels than its place on the page may be fitted up to its natural size.
    // Otherwise it grows by at most the margin: at a page scale of 0.5 the limit is 1.0. A source
    // extent of zero takes the second branch, which avoids the division.
    const double upper = sourceExtent > 0.0 && naturalExtent / sourceExtent > 1.0
                             ? naturalExtent / laidExtent
                             : pageScale_ + kMapPageScaleMargin;
    fitScale_ = std::min(fit, upper);
    handler.setZoomSteps(fitScale_, 2.0 * fitScale_);
    handler.setViewportSize(laid.width, laid.height, false);
    // The range has to reach down to the page scale, since pinching back to that size is what
    // closes the viewer.
    minScale_ = std::min(fitScale_, pageScale_);
    handler.setMinimumScale(minScale_);
    // Never below the fit, so the fitted view stays within the range even when the natural size is
    // small or zero.
    maxScale_ = std::max(kMapResolutionZoom * naturalExtent / laidExtent, fitScale_);
    handler.setMaximumScale(maxScale_);
    handler.setReady(true);
    if (contentMap_) {
        contentMap_->setContentOrigin(0.0f, 0.0f);
        contentMap_->setContentSize(laid.width, laid.height);
    }
    fadeIn();
}

void MapComponentRender::zoomAt(const Point& offset, double scale) {
    if (panZoom_) panZoom_->animateTo(offset, scale, kMapGlideMillis, false);
    fadeIn();
    updateBarVisibility(kShowBar);
}

// Does nothing while the state is kBuilt, so the first setUpZoom() starts no fade. The opening
// fade needs startUserZoom() to have left that state first.
void MapComponentRender::fadeIn() {
    if (viewState_ == kBuilt) return;
    viewState_ = kFadingIn;
    openFade_ = makeLinearFade(0.0f, 1.0f, kOpenFadeMicros);
}

void MapComponentRender::fadeOut() {
    // After a closing pinch the component is already at its size on the page, so there is nothing
    // to fade.
    if (viewState_ == kPinchedClosed) return;
    viewState_ = kFadingOut;
    closeFade_ = makeLinearFade(1.0f, 0.0f, kCloseFadeMicros);
    // The opening fade is replaced too, because renderPage() takes the alpha of the backdrop from
    // it.
    openFade_ = makeLinearFade(1.0f, 0.0f, kCloseFadeMicros);
}

void MapComponentRender::finishFade() {
    if (viewState_ == kFadingIn) {
        // Undoes the flag that ImageViewerRender::start() cleared, so the page's background is
        // painted from now on.
        if (const auto page = getCurrentPage().getRenderDocPage()) page->setPaintFirstChild(true);
        updateBarVisibility(kShowBar);
    } else if (viewState_ == kFadingOut) {
        barVisibility_->show();
    }
    viewState_ = kShown;
}

void MapComponentRender::startUserZoom(const Point& offset) {
    viewState_ = kUserZoom;
    if (!panZoom_) return;
    double scale = pageScale_;
    // Content laid out larger than the viewport is not shown smaller than the viewport's width or
    // height. With content 1200 wide, a viewport of 800 and a page scale of 0.5, the scale rises
    // to 800 / 1200, about 0.67.
    if (contentWidth_ - getViewportWidth() > kMapTolerance) {
        scale = std::max(scale, static_cast<double>(getViewportWidth()) / contentWidth_);
    }
    if (contentHeight_ - getViewportHeight() > kMapTolerance) {
        scale = std::max(scale, static_cast<double>(getViewportHeight()) / contentHeight_);
    }
    panZoom_->animateTo(offset, scale, 0, true);
    // During the opening pinch the lower limit is the page scale; handleReaderEvent() puts
    // minScale_ back when the pinch ends. The fit is raised to the page scale as well, so
    // recentre() does not shrink the picture below its size on the page.
    panZoom_->setMinimumScale(pageScale_);
    fitScale_ = std::max(fitScale_, pageScale_);
}

void MapComponentRender::recentre() {
    if (!panZoom_) return;
    const double scale = panZoom_->getScale();
    if (scale > fitScale_) {
        const auto [x, y] = panZoom_->getOffset();
        zoomAt({static_cast<float>(x), static_cast<float>(y)}, std::min(scale, maxScale_));
        return;
    }
    // A negative offset centres content smaller than the viewport: 600 wide at a fit of 1.5 makes
    // 900, and in a viewport of 1000 the offset is -50, a margin of 50 on both sides.
    zoomAt({static_cast<float>((contentWidth_ * fitScale_ - getViewportWidth()) / 2.0),
            static_cast<float>((contentHeight_ * fitScale_ - getViewportHeight()) / 2.0)},
           fitScale_);
}

void MapComponentRender::onPinchEnd() {
    if (panZoom_ && panZoom_->getScale() > pageScale_) {
        recentre();
        return;
    }
    // The state is set before the request, because fadeOut() checks it to skip the closing fades.
    viewState_ = kPinchedClosed;
    requestClose(true, kPinchedClosed);
}

void MapComponentRender::requestClose(bool closeParent, int reason) {
    // The fades are started before the base handles the request, since renderCurrentPage() marks a
    // closing viewer as closed as soon as no fade is left.
    fadeOut();
    ComponentRender::requestClose(closeParent, reason);
}

bool MapComponentRender::barFitsAboveContent() const {
    const ComponentViewerBar* bar = getViewerBar();
    if (bar == nullptr || !panZoom_) return false;
    // Half of the free height lies above centred content. With a viewport of 1000 and content 400
    // high at scale 1.5, 400 is free, so the bar and its inset must take less than 200.
    const double free = getViewportHeight() - panZoom_->getScale() * contentHeight_;
    return bar->getBarHeight() + bar->getTopInset() < free / 2.0;
}

void MapComponentRender::updateBarVisibility(int action) {
    if (action == kShowBar) {
        if (barFitsAboveContent()) {
            barVisibility_->showPinned();
        } else {
            barVisibility_->show();
        }
        return;
    }
    // Toggling goes by the pinned state, so a bar that is shown but not pinned becomes pinned
    // before a further toggle hides it.
    if (barVisibility_->isPinned()) {
        barVisibility_->hide();
    } else {
        barVisibility_->showPinned();
    }
}

bool MapComponentRender::handleReaderEvent(const LocationEvent& event) {
    // Events are used up while the view glides or fades, so that they cannot disturb the motion.
    if (isTransitionRunning()) return true;
    const int32_t kind = event.getKind();
    // This ends the opening pinch. onPinchEnd() then either glides to the fitted view or closes,
    // and both leave kUserZoom.
    if (kind == Event::kPinchEnd && viewState_ == kUserZoom && panZoom_) {
        panZoom_->setMinimumScale(minScale_);
        onPinchEnd();
    }
    if (viewState_ == kShown) {
        if (contentMap_ && contentMap_->handleEvent(event)) {
            updateBarVisibility(kShowBar);
            return true;
        }
        if (kind == Event::kTap) return true;
    }
    // Read before the event is handled, because handling it may change the bar.
    const bool barActive = barVisibility_->isFullyVisible();
    const bool handled = handleComponentEvent(event, barActive);
    const auto selection = getSelectionHandler();
    if (selection && selection->hasSelection()) {
        swallowNextEvent_ = true;
        barVisibility_->hide();
        return true;
    }
    // The first event after a selection has gone is used up here, so dropping a selection does not
    // also toggle the bar.
    if (swallowNextEvent_) {
        swallowNextEvent_ = false;
        return true;
    }
    if (mapEventMovesView(kind)) updateBarVisibility(handled ? kShowBar : kToggleBar);
    return true;
}

int MapComponentRender::renderCurrentPage(int64_t* elapsed) {
    const int64_t step = elapsed != nullptr ? *elapsed : 0;
    if (isTransitionRunning() && panZoom_ && !panZoom_->isTransitionRunning()) finishFade();
    const bool openRan = advanceMapFade(openFade_, step);
    const bool closeRan = advanceMapFade(closeFade_, step);
    // A closing viewer counts as closed once both fades are released. From then on the bar is no
    // longer ticked.
    if (!openFade_ && !closeFade_ && exitRecord().exitState == ViewerExitRecord::kClosing) {
        exitRecord().exitState = ViewerExitRecord::kClosed;
    }
    bool barAnimated = false;
    if (exitRecord().exitState != ViewerExitRecord::kClosed)
        barAnimated = barVisibility_->tick(step);
    const int result = DocRenderImpl::renderCurrentPage(elapsed);
    // The handler lets go of a finished glide one frame after its end.
    const bool transition = isTransitionRunning();
    if (transition && panZoom_ && !panZoom_->isTransitionRunning()) finishFade();
    if (result == SessionResult::Success &&
        (openRan || closeRan || barAnimated || transition || viewState_ == kPinchedClosed)) {
        return SessionResult::RenderAgain;
    }
    return result;
}

int MapComponentRender::renderPage(const RenderSettings& settings) {
    const auto canvas = getCanvas();
    if (!canvas) return SessionResult::Failure;
    // A view-level target composes the viewer itself: no backdrop.
    if (canvas->graphicsContext().type() == AbstractGC::kOpenGL) {
        canvas->save();
        const int result = renderComponentPage(settings);
        canvas->restore();
        return result;
    }
    const std::shared_ptr<IColorTheme> theme = canvas->colorTheme();
    uint32_t colour = theme ? theme->getColor1() : 0xffffffffu;
    bool backdrop = true;
    if (openFade_) {
        const float value = openFade_->getValue();
        // A value of 0.5 gives an alpha of 127. Values outside 0 up to 1 give a fully opaque
        // backdrop.
        const uint32_t alpha =
            value >= 0.0f && value < 1.0f ? static_cast<uint32_t>(value * 255.0f) : 255u;
        colour = (colour & 0x00ffffffu) | (alpha << 24);
    } else if (viewState_ == kUserZoom) {
        backdrop = false;
    }
    if (backdrop) {
        canvas->save();
        canvas->newPath();
        canvas->setColor(colour);
        canvas->addRectangle(0.0f, 0.0f, static_cast<float>(canvas->width()),
                             static_cast<float>(canvas->height()));
        canvas->fill();
        canvas->restore();
    }
    canvas->save();
    const int result = renderComponentPage(settings);
    canvas->restore();
    return result;
}

int MapComponentRender::renderComponentPage(const RenderSettings& settings) {
    const int result = ComponentRender::renderComponentPage(settings);
    const auto canvas = getCanvas();
    // Drawn last, so the map lies over the component.
    if (contentMap_ && canvas) contentMap_->draw(*canvas);
    return result;
}

// The step may build the page again, which replaces the handler, the scales and the content size.
// The old values are therefore read first, and the zoom and the view's centre are set again on the
// new handler.
template <typename Step>
int MapComponentRender::keepZoom(Step step) {
    // Running fades are ended at once, so the state saved below is a settled one and not a fade
    // whose animation is gone.
    if (openFade_ || closeFade_) {
        openFade_.reset();
        closeFade_.reset();
        finishFade();
    }
    if (!panZoom_) return step();
    const double scale = panZoom_->getScale();
    const Point centre = panZoom_->getViewCentreInContent();
    const float oldWidth = contentWidth_;
    const double resetScale = fitScale_;
    const int state = viewState_;
    const int result = step();
    if (!panZoom_) return result;
    // At the reset scale the viewer stays at the new one; zoomed, the content keeps its size
    // on the screen.
    double target = fitScale_;
    // Content 600 wide at scale 3 takes 1800 on the screen; laid out again at 900 wide, it needs
    // scale 2.
    if (std::fabs(scale - resetScale) > kMapTolerance && contentWidth_ > 0.0f) {
        target = scale * oldWidth / contentWidth_;
    }
    panZoom_->zoomTo(target, Point{}, 0, false);
    // The centre is in unscaled content units, so it is multiplied by the new scale. The scale has
    // to be set before the view is centred.
    panZoom_->centreOn(
        {static_cast<float>(centre.x * target), static_cast<float>(centre.y * target)}, 0, false);
    // setUpZoom() may have started an opening fade and changed the state; the viewer goes back to
    // the state it had.
    viewState_ = state;
    return result;
}

int MapComponentRender::setLayoutSettings(const LayoutSettings& settings) {
    return keepZoom([&] { return ComponentRender::setLayoutSettings(settings); });
}

int MapComponentRender::setRenderSettings(const RenderSettings& settings) {
    return keepZoom([&] { return ComponentRender::setRenderSettings(settings); });
}

}  // namespace qz
