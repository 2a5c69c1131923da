// The content view: a content container shown on its own, zoomed and panned by its pan and
// zoom handler, closed by zooming back to where it opened.
#include "qz/render/document/ContentView.h"

#include <cmath>

#include "qz/render/content/RenderPropertyList.h"
#include "model/Structure.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Shows one container on its own, scaled and moved by a pan and zoom handler. openContentView
// builds the view, gives it a size, attaches the content and passes the opening gesture to begin,
// which records the scale that counts as the resting one. Closing takes two steps: close starts an
// animation back to that scale and sets closePending_, and stepAnimations asks the renderer to
// drop the view once nothing moves any more. setActive(false) does the same at once, without the
// animation.
constexpr int64_t kViewZoomMillis = 300;
constexpr double kViewZoomEpsilon = 0.0001;
constexpr qzsdk::SymbolID kViewStoryName = qzsdk::qzSymbol("story_name");


}  // namespace

bool ContentView::layOutInView(const std::shared_ptr<RenderDocSection>& section,
                               Container& content) {
    const std::shared_ptr<LayoutState> state = LayoutState::create(section);
    const qzsdk::PropertyValue story = content.getOrientedProperties().getProperty(kViewStoryName);
    LayoutResult laid;
    // Without a story symbol the content is laid out from its own structure; only content that
    // names a story needs the flow below.
    if (!story.isSymbol() || story.getPayload() == 0) {
        state->layoutStory(content.getStructure(), content, getWidth(), getHeight(), laid);
        return !laid.isEmpty();
    }
    // Content that shows a story takes it from the story's start.
    const std::shared_ptr<ContentFlowIterator> flow = state->getOrCreateFlow(story.getPayload());
    if (!flow) return false;
    // The outcome is kept because finishLayout takes it again once doLayout has drawn the story's
    // content from the flow. The size is set between the two, from the width and height this call
    // made available.
    const BoxLayoutOutcome outcome =
        content.layout(getWidth(), getHeight(),
                       Container::getContentRectSize(nullptr, getWidth(), getHeight()), nullptr, 0,
                       Rectangle{}, flow.get());
    content.setSize(content.getAvailableWidth(), content.getAvailableHeight());
    laid = content.doLayout(nullptr, flow);
    content.finishLayout(laid, nullptr, &outcome);
    return !laid.isEmpty();
}

bool ContentView::attachContent(const std::shared_ptr<PageStateSet>& set,
                                std::unique_ptr<Container> content, const Container* source) {
    ensureComponent();
    pageSet_ = set;
    if (!content) return false;
    auto& props = content->getOrientedProperties();
    constexpr qzsdk::SymbolID placement[] = {qzsdk::qzSymbol("float"), qzsdk::qzSymbol("left"),
                                             qzsdk::qzSymbol("top"), qzsdk::qzSymbol("right"),
                                             qzsdk::qzSymbol("bottom")};
    // Float and offsets belong to the place the content had on its page. They are zeroed before
    // the layout below, so that it does not start from them.
    for (const qzsdk::SymbolID name : placement) {
        props.setProperty(name, qzsdk::PropertyValue::fromUnsignedInt(0), true);
    }
    // Content of the book is laid out afresh at the view's size through a layout state of its
    // own; a container without a structure comes laid out.
    const std::shared_ptr<qzsdk::IStructure> structure = content->getStructure();
    const std::shared_ptr<RenderDocSection> section = set ? set->getSectionContext() : nullptr;
    // A layout that yields nothing refuses the view. Without a section no layout is done here and
    // the content keeps the one it came with.
    if (structure && section && !layOutInView(section, *content)) return false;
    Container* child = adoptChild(std::move(content));
    child->setParent(this);
    // A view shows a single container, so attaching a second one is answered with false.
    if (getChildren().size() != 1) return false;
    // The page flag is copied only when the source hangs under a RenderDocPage; otherwise the cast
    // gives null and the view keeps its own flag.
    if (const auto* page = source ? dynamic_cast<const RenderDocPage*>(source->getRootContainer())
                                  : nullptr)
        setPageFlag(page->getPageFlag());
    const Rectangle box = child->getMarginRect();
    getPanZoomHandler()->setViewportSize(box.width, box.height, false);
    return true;
}

// Must run before close or handleGesture, since both compare against baseZoom_. The double-tap
// scale is twice the opening one: 1.0 gives 2.0, 1.5 gives 3.0. The opening gesture is then
// handled like a later one, so it already acts on the view.
GestureResult ContentView::begin(const LocationEvent& event, const Point& point) {
    const auto& handler = getPanZoomHandler();
    baseZoom_ = handler ? handler->getScale() : 1.0;
    doubleTapZoom_ = 2.0 * baseZoom_;
    if (getChildren().empty()) return GestureResult();
    return handleGesture(event, point);
}

void ContentView::close() {
    closePending_ = true;
    const auto& handler = getPanZoomHandler();
    // Without a handler there is nothing to animate; the flag alone lets the next step without
    // motion close the view.
    if (!handler) return;
    // The difference is signed. A scale of 1.5 over a base of 1.0 takes the full 300 ms, while 0.8
    // gives -0.2, which is under the epsilon, and returns at once.
    const int64_t duration =
        handler->getScale() - baseZoom_ < kViewZoomEpsilon ? 0 : kViewZoomMillis;
    handler->animateTo(handler->getCentringOffset(), baseZoom_, duration, true);
}

GestureResult ContentView::handleGesture(const LocationEvent& event, const Point& point) {
    GestureResult result;
    const auto& handler = getPanZoomHandler();
    if (!handler) return result;
    // The handler gets the event first, so the scales compared below are read after it has acted.
    handler->handleGesture(result, event, point);
    if (navigationActionForGesture(event, this) == GestureAction::ToggleZoom) {
        // With a base of 1.0, a toggle at scale 1.7 closes the view and one at 1.0 zooms to 2.0 at
        // the point.
        if (handler->getScale() > baseZoom_) {
            close();
        } else {
            handler->animateTo(point, doubleTapZoom_, kViewZoomMillis, true);
        }
        result.handled = 1;
    } else if (event.getKind() == Event::kTap) {
        // A plain tap triggers nothing further here but is still reported as handled.
        result.handled = 1;
    } else if (event.getKind() == Event::kPinchEnd && event.getZoomVelocity() < 0 &&
               handler->getScale() <= baseZoom_ && !handler->isZoomAnimating()) {
        // Reached by an inward pinch that ends at or below the base scale. While a zoom animation
        // runs the scale is not final, so the view stays open.
        close();
        result.handled = 1;
    }
    return result;
}

void ContentView::setActive(bool active) {
    if (active) return;
    if (const auto& handler = getPanZoomHandler()) {
        handler->animateTo(Point{0, 0}, baseZoom_, 0, true);
    }
    // Cleared before the renderer is told, so that a later animation step does not ask for the
    // close again.
    closePending_ = false;
    if (DocumentRender* renderer = getDocumentRender()) renderer->closeContentView();
}

bool ContentView::stepAnimations(double time) {
    const auto& handler = getPanZoomHandler();
    const double before = handler ? handler->getScale() : 1.0;
    bool changed = RenderDocPage::stepAnimations(time);
    const double after = handler ? handler->getScale() : 1.0;
    // A zoom that moves to 1.0 or less in this step starts the close by itself. The scale must
    // have changed, so a view resting at 1.0 stays open.
    if (before != after && after <= 1.0) close();
    // Waiting for a step in which nothing changed lets the zoom back play to its end. The close
    // then counts as a change itself.
    if (!changed && closePending_) {
        if (DocumentRender* renderer = getDocumentRender()) renderer->closeContentView();
        closePending_ = false;
        changed = true;
    }
    return changed;
}

bool ContentView::scrollToAnchor(const qzsdk::Position& position) {
    const auto& handler = getPanZoomHandler();
    if (!handler || getChildren().empty()) return false;
    std::vector<const Container*> path;
    if (!findPathToPositionConst(position, path)) return false;
    const Container* target = nullptr;
    for (const Container* c : path) {
        // The view is skipped, and when several containers on the path carry the element's id, the
        // last one is taken.
        if (c != nullptr && c != this && c->getElementId() == position.getElementID()) target = c;
    }
    if (target == nullptr) return false;
    // The element's corner in the view's content, before the view's own pan and zoom.
    const auto toView = Container::getTransformToAncestor(target, this, false);
    const Vector3<double> corner = toView.transformPoint(0.0, 0.0, 1.0);
    // The corner is measured without zoom but scrollTo is given scaled units: a corner at (120,
    // 40) under a zoom of 2 scrolls to (240, 80).
    const double zoom = handler->getScale();
    handler->scrollTo(Point{static_cast<float>(corner.x * zoom),
                            static_cast<float>(corner.y * zoom)},
                      0, true);
    return true;
}

std::shared_ptr<ContentView> openContentView(const std::shared_ptr<PageStateSet>& set,
                                             std::unique_ptr<Container> content,
                                             const Container* source, const LocationEvent& event,
                                             const Point& point, GestureResult* opened) {
    if (!set || !content) return nullptr;
    const qzsdk::PropertyValue panels = content->getOrientedProperties().getProperty(
        qzsdk::qzSymbol("virtual_panel"), qzsdk::PropertyValue::Unset);
    // An unset property, or one with another value, gives the plain view.
    const bool panelView = panels.isSymbol() && panels.getPayload() == qzsdk::qzSymbol("enabled");
    const auto style = std::make_shared<RenderPropertyList>(nullptr);
    std::shared_ptr<ContentView> view = panelView
                                            ? std::make_shared<VirtualPanelContentView>(style)
                                            : std::make_shared<ContentView>(style);
    view->setSelf(view);
    view->setDocumentRender(set->getRenderer());
    // The size has to be set before attachContent, which lays the content out at the view's width
    // and height.
    if (const auto page = set->getPage(false)) view->setSize(page->getWidth(), page->getHeight());
    if (!view->attachContent(set, std::move(content), source)) return nullptr;
    const GestureResult result = view->begin(event, point);
    if (opened != nullptr) *opened = result;
    // Set last, so a view whose content could not be attached never becomes the active one.
    set->setActiveContentView(view);
    return view;
}

}  // namespace qz
