// The panel content view: a picture page read panel by panel, with eased pan and zoom moves
// between the panels of its virtual panel sequence, and a slide over to the neighbouring page
// past its first or last panel.
#include <cmath>

#include "qz/render/layout/DocumentRender.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/session/InteractionNames.h"
#include "qz/base/RenderLog.h"
#include "qz/render/document/ContentView.h"
#include "qz/render/session/Document.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/render/layout/VirtualPanelSequence.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Walks a picture page panel by panel by sending the pan-and-zoom handler to each panel's stored
// offset and scale. Gestures go to the handler first, and what it leaves unhandled becomes a panel
// step, a zoom toggle or a close. Past the last or first panel, or after a long enough drag over
// the edge, a slide to the neighbouring page starts; stepAnimations() advances it and turns the
// page once it has finished. Closing is also completed there, when closePending_ is set and
// nothing moves any more. current_, neighbour_ and slide_ carry this state between gestures and
// frames, and resetPanelState() clears them together.
constexpr int64_t kNearPanelMillis = 300;
constexpr int64_t kFarPanelMillis = 500;
// The slide over to a neighbour without panels (with its zoom back to 1) and to a panel.
constexpr int64_t kPlainSlideMicros = 300000;
constexpr int64_t kPanelSlideMicros = 500000;
constexpr double kSlideExtraShare = 0.06;
// Neighbour directions.
constexpr int32_t kNeighbourFollows = 1;
// Zero, the value after a reset, means that no direction has been chosen.
constexpr int32_t kNeighbourPrecedes = 2;
// Panel-order steps between pages: build and lay out the neighbour as needed.
constexpr int kPanelOrderFlags = 11;
// Blank pages passed over on the way to a neighbour, at most.
constexpr int kNeighbourSearchLimit = 64;
constexpr double kPanelMaximumScale = 4.0;
// Serves both as the smallest scale difference worth a zoom animation and as the margin around a
// panel when a tap is tested against it.
constexpr float kPanelTolerance = 0.0001f;
// Why the panel changed.
constexpr int32_t kReasonDoubleTap = 1;
constexpr int32_t kReasonPinch = 2;

DocumentRender* panelRenderer(const Container& view) {
    return view.getDocumentRender();
}

NavHandlers* panelObservers(const DocumentRender* renderer) {
    return renderer != nullptr ? renderer->getNavigationHandlers() : nullptr;
}

// The observers that hear of the view's moves: none while the renderer does not notify.
NavHandlers* notifyingObservers(const DocumentRender* renderer) {
    return renderer != nullptr && renderer->notifiesNavigation() ? panelObservers(renderer)
                                                                  : nullptr;
}

float marginWidthOf(const Container* c) { return c != nullptr ? c->getMarginRect().width : 0.0f; }

Point easeSlidePoint(int64_t t, int64_t d, Point b, Point c) { return easeInOutQuad(t, d, b, c); }
double easeSlideZoom(int64_t t, int64_t d, double b, double c) { return easeInOutQuad(t, d, b, c); }

// The panel navigation's result merged into what the handler reported.
void mergePanelNavigation(GestureResult& result, const GestureResult& navigation) {
    // Nothing is lost by overwriting the flag, because the merge runs only when the handler left
    // the gesture unhandled.
    result.handled = navigation.handled;
    // A redraw without motion on either side wins over motion on the other: if the handler reports
    // redraw and motion, and the navigation a redraw alone, the result is a redraw with inMotion
    // 0.
    const bool stillRedraw = (result.redraw && !result.inMotion) ||
                             (navigation.redraw && !navigation.inMotion);
    result.inMotion = stillRedraw ? 0 : (result.inMotion || navigation.inMotion ? 1 : 0);
    result.redraw = result.redraw || navigation.redraw ? 1 : 0;
    result.panelViewActive = navigation.panelStateChanged
                                 ? navigation.panelViewActive
                                 : (result.panelViewActive || navigation.panelViewActive ? 1 : 0);
    if (!result.panelStateChanged) result.panelStateChanged = navigation.panelStateChanged;
    if (result.navigationRequest[0] == 0 && result.navigationRequest[1] == 0) {
        result.navigationRequest[0] = navigation.navigationRequest[0];
        result.navigationRequest[1] = navigation.navigationRequest[1];
    }
}

Rectangle panelBounds(const VirtualPanel& panel) {
    Rectangle r{panel.originX, panel.originY, panel.width, panel.height};
    // A negative size means the panel extends back from its origin. Origin 100 with width −50
    // becomes x = 50 and width 50, so the centre and containment tests can rely on sizes that are
    // not negative.
    if (r.width < 0) r = {r.x + r.width, r.y, -r.width, r.height};
    if (r.height < 0) r = {r.x, r.y + r.height, r.width, -r.height};
    return r;
}

}  // namespace

VirtualPanelContentView::~VirtualPanelContentView() = default;

bool VirtualPanelContentView::attachContent(const std::shared_ptr<PageStateSet>& set,
                                            std::unique_ptr<Container> content,
                                            const Container* source) {
    if (!ContentView::attachContent(set, std::move(content), source)) return false;
    getPanZoomHandler()->setMaximumScale(kPanelMaximumScale);
    getPanZoomHandler()->setEdgeResistance(true);
    return true;
}

GestureResult VirtualPanelContentView::begin(const LocationEvent& event, const Point& point) {
    setUpPanels();
    return ContentView::begin(event, point);
}

// Drops the current panel, the neighbour and any slide, but keeps the panel list and the base
// zoom. Pass false when a close or page turn is under way: stepAnimations() still reads the change
// reason and the pending metric after close() has reset the rest.
void VirtualPanelContentView::resetPanelState(bool reasons) {
    current_ = kNoPanel;
    closePending_ = false;
    neighbourDirection_ = 0;
    refindPanel_ = false;
    slideUsesExtra_ = false;
    cancelNotice_ = false;
    previewNotified_ = false;
    zoomChangePending_ = false;
    slideStartZoom_ = 0;
    neighbour_.reset();
    slide_.reset();
    slideZoom_.reset();
    if (reasons) {
        changeReason_ = 0;
        metricPending_ = false;
    }
}

// Rebuilds the panel list from the first child and leaves no panel current. True means only that
// there was a child to examine; the list may still be empty, which moveToEdgePanel() checks.
// Without a document, reading order is left to right.
bool VirtualPanelContentView::setUpPanels() {
    resetPanelState(true);
    panels_.clear();
    if (getChildren().empty() || getChildren().front() == nullptr) return false;
    DocumentRender* renderer = panelRenderer(*this);
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    leftToRight_ = document == nullptr || !document->isRightToLeft();
    const auto* own = dynamic_cast<const Document*>(document);
    const uint32_t mode = own != nullptr ? own->getWritingMode() : qzsdk::qzSymbol("horizontal_tb");
    VirtualPanelSequence sequence(Rectangle{0, 0, getWidth(), getHeight()}, leftToRight_, mode);
    sequence.build(*getChildren().front(), panels_);
    current_ = kNoPanel;
    return true;
}

// kNoPanel is ruled out first, so it is never counted up or taken for an index.
bool VirtualPanelContentView::hasNextPanel() const {
    return current_ != kNoPanel && current_ + 1 < panels_.size();
}

bool VirtualPanelContentView::hasPreviousPanel() const {
    return current_ != kNoPanel && current_ > 0 && current_ < panels_.size();
}

void VirtualPanelContentView::enterAtEdge(bool first) {
    // The scale on entry is taken before the move to a panel changes it. Later gestures compare
    // against it to tell a zoomed view, which a double tap closes, from one at rest.
    baseZoom_ = getPanZoomHandler() ? getPanZoomHandler()->getScale() : 1.0;
    if (setUpPanels()) moveToEdgePanel(first, true);
}

void VirtualPanelContentView::moveToEdgePanel(bool first, bool animated) {
    if (panels_.empty()) return;
    moveToPanel(first ? 0 : panels_.size() - 1, animated);
}

void VirtualPanelContentView::moveToPanel(size_t target, bool animated) {
    int64_t duration = kFarPanelMillis;
    if (target >= panels_.size() || current_ >= panels_.size()) {
        duration = kNearPanelMillis;
    } else {
        const VirtualPanel& from = panels_[current_];
        const VirtualPanel& to = panels_[target];
        // Only a move that clears the old panel's size on both axes takes the longer time. From a
        // 400 by 300 panel at (0, 0), one at (400, 0) is near, as the vertical distance 0 is below
        // 300; one at (400, 300) is far and takes 500 ms.
        if (std::fabs(to.originX - from.originX) < from.width ||
            std::fabs(to.originY - from.originY) < from.height) {
            duration = kNearPanelMillis;
        }
    }
    // A target out of range leaves no current panel and moves nothing. The index changes at once,
    // before the animation has run, so a further step counts from the new panel.
    current_ = target < panels_.size() ? target : kNoPanel;
    if (current_ == kNoPanel || !getPanZoomHandler()) return;
    const VirtualPanel& panel = panels_[current_];
    getPanZoomHandler()->animateTo(Point{panel.offsetX, panel.offsetY}, panel.scale,
                                   animated ? duration : 0, false);
}

size_t VirtualPanelContentView::panelNearestToViewCentre() const {
    if (panels_.empty() || !getPanZoomHandler()) return kNoPanel;
    const Point centre = getPanZoomHandler()->getViewCentreInContent();
    size_t best = kNoPanel;
    float bestDistance = 0;
    for (size_t i = 0; i < panels_.size(); ++i) {
        const Rectangle r = panelBounds(panels_[i]);
        const float dx = r.x + r.width / 2 - centre.x;
        const float dy = r.y + r.height / 2 - centre.y;
        // Squared distances order the panels just as true ones would. On a tie the earlier panel
        // in the sequence stays.
        const float d = dx * dx + dy * dy;
        if (best == kNoPanel || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Moves one panel on or back in reading order, to the neighbouring page past the ends, and closes
// the view when there is no neighbour. It returns false only while a close is pending; a step
// during a slide is swallowed and still returns true.
bool VirtualPanelContentView::stepPanel(bool forward) {
    if (closePending_) return false;
    // After the reader has moved the view by hand, current_ no longer matches what is shown, so
    // the step counts from the panel nearest the middle of the view.
    if (refindPanel_) {
        current_ = panelNearestToViewCentre();
        if (DocumentRender* renderer = panelRenderer(*this)) renderer->setPanelViewActive(true);
        refindPanel_ = false;
    }
    if (!slide_) {
        if (forward) {
            if (current_ == kNoPanel && !panels_.empty()) {
                // Not on a panel yet: the first one.
                moveToPanel(0, true);
            } else if (hasNextPanel()) {
                moveToPanel(current_ + 1, true);
            } else if (!enterNeighbour(true)) {
                close();
            }
        } else if (current_ == kNoPanel && !panels_.empty()) {
            moveToPanel(panels_.size() - 1, true);
        } else if (hasPreviousPanel()) {
            moveToPanel(current_ - 1, true);
        } else if (!enterNeighbour(false)) {
            close();
        }
    }
    // A zoom by pinch leaves its metric waiting, and the first panel step after it sends the
    // report.
    if (metricPending_) {
        metricPending_ = false;
        (void)panelChangeReasonToString(changeReason_);
        emitChangePanelMetric(pageSet_.lock());
    }
    return true;
}

std::shared_ptr<RenderDocPage> VirtualPanelContentView::findNeighbour(bool forward) const {
    std::shared_ptr<PageStateSet> set = pageSet_.lock();
    for (int i = 0; set && i < kNeighbourSearchLimit; ++i) {
        set = forward ? set->nextPage(kPanelOrderFlags) : set->previousPage(kPanelOrderFlags).lock();
        // A null set ends the search through the loop condition, while a blank page uses up one of
        // the allowed tries.
        if (!set || set->isBlank()) continue;
        // A panel view open over the page stands for it; else the plain page.
        if (auto view = std::dynamic_pointer_cast<VirtualPanelContentView>(
                set->getActiveContentView())) {
            return view;
        }
        return set->getPage(true);
    }
    return nullptr;
}

// Tells the observers once per preview that a turn may follow. The flag is set even when nobody
// listens, and is cleared when the drag changes direction, the turn is abandoned or the state is
// reset.
void VirtualPanelContentView::announcePreview(bool forward) {
    if (previewNotified_) return;
    const DocumentRender* renderer = panelRenderer(*this);
    if (NavHandlers* observers = notifyingObservers(renderer)) {
        const DocumentPage current = renderer->getCurrentPage();
        if (forward) {
            observers->onBeforeTurnForward(current);
        } else {
            observers->onBeforeTurnBackward(current);
        }
    }
    previewNotified_ = true;
}

bool VirtualPanelContentView::enterNeighbour(bool forward) {
    neighbour_ = findNeighbour(forward);
    if (!neighbour_) return false;
    announcePreview(forward);
    // Direction and gap flag have to be set before the slide starts, since startNeighbourSlide()
    // works out both ends from them. A stepped turn has no gap between the pages; a dragged one
    // does.
    neighbourDirection_ = forward ? kNeighbourFollows : kNeighbourPrecedes;
    slideUsesExtra_ = false;
    startNeighbourSlide();
    emitChangePanelMetric(neighbour_->getPageState());
    return true;
}

// Builds the slide from the present view to the neighbour, whose first panel is the goal when
// going forward and whose last when going back. A neighbour without usable panels is shown from
// its origin, with the zoom easing to 1.
void VirtualPanelContentView::startNeighbourSlide() {
    const auto& handler = getPanZoomHandler();
    if (!handler || !neighbour_) return;
    const auto [x, y] = handler->getOffset();
    const double z = handler->getScale();
    const bool forward = neighbourDirection_ == kNeighbourFollows;
    const auto* panelled = dynamic_cast<const VirtualPanelContentView*>(neighbour_.get());
    Point target{0, 0};
    int64_t duration = kPlainSlideMicros;
    slideZoom_.reset();
    if (panelled == nullptr || panelled->getContentType() != 20 || panelled->panels_.empty()) {
        slideZoom_ = std::make_shared<FixedDurationAnimation<double>>(easeSlideZoom, z, 1.0,
                                                                      kPlainSlideMicros);
    } else {
        const VirtualPanel& panel =
            forward ? panelled->panels_.front() : panelled->panels_.back();
        target = Point{panel.offsetX, panel.offsetY};
        duration = kPanelSlideMicros;
        if (std::fabs(z - panel.scale) > kPanelTolerance) {
            slideZoom_ = std::make_shared<FixedDurationAnimation<double>>(easeSlideZoom, z,
                                                                          panel.scale, duration);
        }
    }
    // Without a zoom animation the scale stays as it is, so the present one is also the final one.
    const double endZoom = slideZoom_ ? slideZoom_->getEndValue() : z;
    const double extra = slideUsesExtra_ ? endZoom * slideExtra_ : 0.0;
    // The neighbour lies to the left when it follows in a right-to-left book or precedes in a
    // left-to-right one.
    const bool neighbourLeft = leftToRight_ != forward;
    Point start{static_cast<float>(x), static_cast<float>(y)};
    Point end = target;
    if (neighbourLeft) {
        // Both ends are measured from the left edge of whichever page lies further left. With the
        // neighbour on the left, 800 wide, at zoom 2 and x = 0, the slide runs from 1600 down to
        // the target.
        start.x = static_cast<float>(marginWidthOf(neighbour_.get()) * z + extra + x);
    } else {
        const Container* own = getChildren().empty() ? nullptr : getChildren().front();
        // With the neighbour on the right, the own page's width comes before it: for a page 800
        // wide, final zoom 1, no gap and target 0, the slide ends at 800.
        end.x = static_cast<float>(target.x + marginWidthOf(own) * endZoom + extra);
    }
    slide_ = std::make_shared<FixedDurationAnimation<Point>>(easeSlidePoint, start, end, duration);
    slideStartZoom_ = z;
    // The reset comes after offset and scale have been read, as the slide must start from the view
    // the reader saw.
    handler->resetView();
}

// Advances the slide by one frame and returns true as long as there was one, including the frame
// that ends it. The page is turned on the first call that finds the slide finished, and the state
// is cleared whether or not the turn succeeded.
bool VirtualPanelContentView::advanceSlide(int64_t elapsed) {
    if (!slide_) return false;
    if (slideZoom_) {
        double zoom = 0;
        if (slideZoom_->isFinished()) {
            slideZoom_.reset();
        } else {
            slideZoom_->advanceFrame(elapsed, zoom);
        }
    }
    if (!slide_->isFinished()) {
        Point at;
        slide_->advanceFrame(elapsed, at);
        return true;
    }
    if (neighbourDirection_ == kNeighbourFollows || neighbourDirection_ == kNeighbourPrecedes) {
        const bool forward = neighbourDirection_ == kNeighbourFollows;
        // A local reference keeps the neighbour alive through the turn, even if neighbour_ is
        // reset meanwhile.
        const std::shared_ptr<RenderDocPage> neighbour = neighbour_;
        DocumentRender* renderer = panelRenderer(*this);
        const bool turned = renderer != nullptr && renderer->turnPageFromPanelView(forward);
        // The neighbour's panel view takes over at the panel the slide went to.
        auto* panelled = dynamic_cast<VirtualPanelContentView*>(neighbour.get());
        // The slide already ended on this panel, so the neighbour's own view is put there without
        // animation.
        if (turned && panelled != nullptr) panelled->moveToEdgePanel(forward, false);
    }
    resetPanelState(false);
    return true;
}

bool VirtualPanelContentView::stepAnimations(double time) {
    bool changed = advanceSlide(static_cast<int64_t>(time));
    const auto& handler = getPanZoomHandler();
    // The scale is sampled on both sides of the base step, so the difference is the work of this
    // frame's animation alone. A scale changed directly by a gesture is caught in handleGesture()
    // instead.
    const double before = handler ? handler->getScale() : 1.0;
    const bool stepped = RenderDocPage::stepAnimations(time);
    DocumentRender* renderer = panelRenderer(*this);
    if (!stepped && cancelNotice_) {
        // The turn was abandoned and the view has come to rest: the preview ended.
        cancelNotice_ = false;
        if (NavHandlers* observers = notifyingObservers(renderer)) {
            observers->onPanelPage(renderer->getCurrentPage());
        }
    }
    const double after = handler ? handler->getScale() : 1.0;
    if (before != after) {
        // An animation that brings the scale to 1 or below leaves the panel view. One that starts
        // from exactly 1 is put down to a double tap, since a pinch from there records its own
        // reason.
        if (after <= 1.0) {
            close();
        } else if (before == 1.0) {
            zoomChangePending_ = true;
            changeReason_ = kReasonDoubleTap;
        }
    }
    if (zoomChangePending_) {
        if (NavHandlers* observers = panelObservers(renderer)) observers->onViewPageShown();
        zoomChangePending_ = false;
        // A double tap is reported at once, a pinch only with the next panel step.
        if (changeReason_ == kReasonDoubleTap) {
            emitChangePanelMetric(pageSet_.lock());
        } else {
            metricPending_ = true;
        }
    }
    changed = changed || stepped;
    // The view is taken down only after a frame in which nothing moved, so a closing animation
    // plays to its end.
    if (!changed && closePending_) {
        if (!metricPending_) (void)panelChangeReasonToString(changeReason_);
        if (renderer != nullptr) renderer->closeContentView();
        closePending_ = false;
        neighbourDirection_ = 0;
        changeReason_ = 0;
        metricPending_ = false;
        return true;
    }
    return changed;
}

bool VirtualPanelContentView::isPanZoomBusy() const {
    // The slide is run by this view and not by the handler, so it has to be counted here for the
    // view to appear busy.
    return slide_ != nullptr || slideZoom_ != nullptr || ContentView::isPanZoomBusy();
}

void VirtualPanelContentView::resetView() {
    resetPanelState(false);
    if (const auto& handler = getPanZoomHandler()) handler->resetView();
}

void VirtualPanelContentView::setActive(bool active) {
    if (!active) resetView();
}

void VirtualPanelContentView::close() {
    if (DocumentRender* renderer = panelRenderer(*this)) renderer->setPanelViewActive(false);
    // The neighbour is reset before resetPanelState() lets go of it, and the base close comes last
    // so that the reset cannot clear anything it sets.
    if (neighbour_) neighbour_->resetView();
    resetPanelState(false);
    ContentView::close();
}

void VirtualPanelContentView::panelNavigation(GestureResult& result, const LocationEvent& event,
                                              const Point& point) {
    if (event.getKind() == Event::kTap) {
        result.handled = 1;
        return;
    }
    const GestureAction action = navigationActionForGesture(event, this);
    const auto& handler = getPanZoomHandler();
    if (action == GestureAction::ToggleZoom && handler) {
        if (handler->getScale() > baseZoom_) {
            changeReason_ = kReasonDoubleTap;
            close();
            result.handled = 1;
            return;
        }
        // A close still waiting for the view to come to rest is called off, because the reader is
        // zooming in again.
        closePending_ = false;
        const Point at = handler->screenToContent(point);
        size_t nearest = kNoPanel;
        float nearestDistance = 0;
        for (size_t i = 0; i < panels_.size(); ++i) {
            const Rectangle r = panelBounds(panels_[i]);
            // The first panel in sequence that contains the point wins where panels overlap. A
            // point outside them all goes to the panel with the smallest distance.
            if (at.x >= r.x - kPanelTolerance && at.x <= r.x + r.width + kPanelTolerance &&
                at.y >= r.y - kPanelTolerance && at.y <= r.y + r.height + kPanelTolerance) {
                moveToPanel(i, true);
                result.handled = 1;
                return;
            }
            const float d = r.distanceSquared(at);
            if (nearest == kNoPanel || d < nearestDistance) {
                nearest = i;
                nearestDistance = d;
            }
        }
        if (nearest != kNoPanel) moveToPanel(nearest, true);
        return;
    }
    if (action == GestureAction::Next || action == GestureAction::Previous) {
        // Next and Previous are turned into reading order: in a left-to-right book Next steps
        // forward, in a right-to-left book it steps back.
        stepPanel((action == GestureAction::Next) == leftToRight_);
        result.handled = 1;
    }
}

void VirtualPanelContentView::panelReactions(const LocationEvent& event) {
    const auto& handler = getPanZoomHandler();
    const double x = handler->getOffset().first;
    const double maxX = handler->getMaxOffsetX();
    switch (event.getKind()) {
        case Event::kDragStep: {
            const bool beyondStart = x < 0;
            const bool beyondEnd = x > maxX;
            handler->setEdgeFlags(beyondStart ? 1 : beyondEnd ? 2 : 0);
            if (!beyondStart && !beyondEnd) return;
            // A drag past the left edge uncovers the previous page in a left-to-right book and the
            // following one in a right-to-left book; past the right edge it is the reverse.
            const bool forward = beyondStart ? !leftToRight_ : leftToRight_;
            const bool matches = forward ? neighbourDirection_ == kNeighbourFollows
                                         : neighbourDirection_ != kNeighbourFollows;
            // The drag has crossed to the other side, so the neighbour found earlier is dropped
            // and the new side gets its own preview notice.
            if (!matches) {
                neighbour_.reset();
                previewNotified_ = false;
            }
            if (!neighbour_) neighbour_ = findNeighbour(forward);
            if (!neighbour_) {
                handler->setEdgeFlags(0);
                return;
            }
            neighbourDirection_ = forward ? kNeighbourFollows : kNeighbourPrecedes;
            slideUsesExtra_ = true;
            const Container* own = getChildren().empty() ? nullptr : getChildren().front();
            // The gap is a share of both page widths: two pages of 800 give 0.06 · 1600 = 96,
            // which the slide later multiplies by its final zoom.
            slideExtra_ = kSlideExtraShare * (marginWidthOf(neighbour_.get()) + marginWidthOf(own));
            announcePreview(forward);
            return;
        }
        case Event::kSwipe: {
            if (!neighbour_) return;
            const double third = getWidth() / 3.0;
            // The drag has to pass an edge by more than a third of the view's width. For a width
            // of 900 and maxX of 1200, any x from −300 to 1500 abandons the turn.
            if (x >= -third && x <= maxX + third) {
                // Not far enough: the handler snaps back and the turn is abandoned.
                if (previewNotified_) cancelNotice_ = true;
                previewNotified_ = false;
            } else {
                startNeighbourSlide();
            }
            return;
        }
        case Event::kPinchEnd:
            // While a zoom animation runs the scale is not final, so the decision to close is left
            // to stepAnimations().
            if (handler->getScale() <= baseZoom_ && !handler->isZoomAnimating()) {
                changeReason_ = kReasonPinch;
                close();
            }
            return;
        default:
            return;
    }
}

GestureResult VirtualPanelContentView::handleGesture(const LocationEvent& event,
                                                     const Point& point) {
    GestureResult result;
    const auto& handler = getPanZoomHandler();
    if (!handler) return result;
    const bool blocked = closePending_ || slide_ != nullptr;
    // The handler still receives the event during a close or slide, but with its input blocked.
    // The local flag pairs this with the release below, since the reactions in between may
    // themselves start a slide or a close.
    if (blocked) handler->setInputBlocked(true);
    const double before = handler->getScale();
    handler->handleGesture(result, event, point);
    const double after = handler->getScale();
    if (before == 1.0 && after > 1.0) {
        zoomChangePending_ = true;
        changeReason_ = kReasonPinch;
    }
    // In a zoomed view a drag always counts as handled, so it pans or reaches for the neighbour
    // and is not taken for a panel step.
    if (event.getKind() == Event::kDragStep && after > baseZoom_) result.handled = 1;
    if (result.handled) {
        // With no transition running, the handled gesture may have moved the view off its panel,
        // so the next step has to find the nearest one again.
        if (!handler->isTransitionRunning()) refindPanel_ = true;
        panelReactions(event);
    } else {
        GestureResult navigation;
        panelNavigation(navigation, event, point);
        mergePanelNavigation(result, navigation);
    }
    if (blocked) handler->setInputBlocked(false);
    return result;
}

void emitChangePanelMetric(const std::shared_ptr<PageStateSet>& set) {
    // Callers pass a locked weak link, which is null once the page set is gone.
    if (!set) {
        if (isLogLevelEnabled(2)) logErrorf("%s NULL pageset", "emitChangePanelMetric");
        return;
    }
    // The set keeps no panel metrics of its own to report.
}

}  // namespace qz
