// The panel content view: a picture page read panel by panel, with eased pan and zoom moves
// between the panels of its virtual panel sequence.
#include <cmath>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/session/ContentView.h"
#include "qz/render/session/Document.h"
#include "qz/render/session/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/render/session/VirtualPanelSequence.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

constexpr int32_t kPanelTapKind = 2;
constexpr int32_t kPanelDragStepKind = 8;
constexpr int32_t kPanelPinchEndKind = 11;
constexpr int64_t kNearPanelMillis = 300;
constexpr int64_t kFarPanelMillis = 500;
constexpr double kPanelMaximumScale = 4.0;
constexpr float kPanelTolerance = 0.0001f;
// Why the panel changed.
constexpr int32_t kReasonDoubleTap = 1;
constexpr int32_t kReasonPinch = 2;

DocRenderImpl* panelRenderer(const Container& view) {
    return dynamic_cast<DocRenderImpl*>(view.getDocumentRender());
}

Rectangle panelBounds(const VirtualPanel& panel) {
    Rectangle r{panel.originX, panel.originY, panel.width, panel.height};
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

void VirtualPanelContentView::resetPanelState(bool reasons) {
    current_ = kNoPanel;
    closePending_ = false;
    refindPanel_ = false;
    if (reasons) {
        changeReason_ = 0;
        metricPending_ = false;
    }
}

bool VirtualPanelContentView::setUpPanels() {
    resetPanelState(true);
    panels_.clear();
    if (getChildren().empty() || getChildren().front() == nullptr) return false;
    DocRenderImpl* renderer = panelRenderer(*this);
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    leftToRight_ = document == nullptr || !document->isRightToLeft();
    const auto* own = dynamic_cast<const Document*>(document);
    const uint32_t mode = own != nullptr ? own->getWritingMode() : qzsdk::qzSymbol("horizontal_tb");
    VirtualPanelSequence sequence(Rectangle{0, 0, getWidth(), getHeight()}, leftToRight_, mode);
    sequence.build(*getChildren().front(), panels_);
    current_ = kNoPanel;
    return true;
}

bool VirtualPanelContentView::hasNextPanel() const {
    return current_ != kNoPanel && current_ + 1 < panels_.size();
}

bool VirtualPanelContentView::hasPreviousPanel() const {
    return current_ != kNoPanel && current_ > 0 && current_ < panels_.size();
}

void VirtualPanelContentView::enterAtEdge(bool first) {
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
        if (std::fabs(to.originX - from.originX) < from.width ||
            std::fabs(to.originY - from.originY) < from.height) {
            duration = kNearPanelMillis;
        }
    }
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
        const float d = dx * dx + dy * dy;
        if (best == kNoPanel || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

bool VirtualPanelContentView::stepPanel(bool forward) {
    if (closePending_) return false;
    if (refindPanel_) {
        current_ = panelNearestToViewCentre();
        if (DocRenderImpl* renderer = panelRenderer(*this)) renderer->setPanelViewActive(true);
        refindPanel_ = false;
    }
    // Past the first or last panel the view closes: the slide over to the neighbouring page
    // is not made here.
    if (forward) {
        if (current_ == kNoPanel && !panels_.empty()) {
            moveToPanel(0, true);
        } else if (hasNextPanel()) {
            moveToPanel(current_ + 1, true);
        } else {
            close();
        }
    } else if (current_ == kNoPanel && !panels_.empty()) {
        moveToPanel(panels_.size() - 1, true);
    } else if (hasPreviousPanel()) {
        moveToPanel(current_ - 1, true);
    } else {
        close();
    }
    metricPending_ = false;
    return true;
}

void VirtualPanelContentView::resetView() {
    resetPanelState(false);
    if (const auto& handler = getPanZoomHandler()) handler->resetView();
}

void VirtualPanelContentView::setActive(bool active) {
    if (!active) resetView();
}

void VirtualPanelContentView::close() {
    if (DocRenderImpl* renderer = panelRenderer(*this)) renderer->setPanelViewActive(false);
    resetPanelState(false);
    ContentView::close();
}

void VirtualPanelContentView::panelNavigation(GestureResult& result, const LocationEvent& event,
                                              const Point& point) {
    if (event.getKind() == kPanelTapKind) {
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
        closePending_ = false;
        const Point at = handler->screenToContent(point);
        size_t nearest = kNoPanel;
        float nearestDistance = 0;
        for (size_t i = 0; i < panels_.size(); ++i) {
            const Rectangle r = panelBounds(panels_[i]);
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
        stepPanel((action == GestureAction::Next) == leftToRight_);
        result.handled = 1;
    }
}

GestureResult VirtualPanelContentView::handleGesture(const LocationEvent& event,
                                                     const Point& point) {
    GestureResult result;
    const auto& handler = getPanZoomHandler();
    if (!handler) return result;
    const bool blocked = closePending_;
    if (blocked) handler->setInputBlocked(true);
    const double before = handler->getScale();
    handler->handleGesture(result, event, point);
    const double after = handler->getScale();
    if (before == 1.0 && after > 1.0) changeReason_ = kReasonPinch;
    if (event.getKind() == kPanelDragStepKind && after > baseZoom_) result.handled = 1;
    if (result.handled) {
        if (!handler->isTransitionRunning()) refindPanel_ = true;
        if (event.getKind() == kPanelPinchEndKind && after <= baseZoom_ &&
            !handler->isZoomAnimating()) {
            changeReason_ = kReasonPinch;
            close();
        }
    } else {
        GestureResult navigation;
        panelNavigation(navigation, event, point);
        result.handled = navigation.handled;
        result.redraw = result.redraw || navigation.redraw;
    }
    if (blocked) handler->setInputBlocked(false);
    return result;
}

}  // namespace qz
