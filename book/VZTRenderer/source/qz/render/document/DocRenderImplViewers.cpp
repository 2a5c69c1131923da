// The document renderer's component viewers: which kinds may open, making and opening the
// note, image, container, table and snippet viewers over the page, passing rendering and
// events down the chain of viewers, and releasing viewers that closed.
#include <memory>

#include "model/Structure.h"
#include "qz/render/kinds/ImageContent.h"
#include "qz/render/kinds/VectorContent.h"
#include "qz/render/document/ComponentViewerContainer.h"
#include "qz/render/document/ComponentViewerMap.h"
#include "qz/render/document/ComponentViewerNote.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/TableRenderer.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Kinds 1, 4, 8 and 16, as bits over kind − 1.
constexpr uint32_t kAllowedViewerKinds = 0x8089u;
// Compared with getContentType() when createTableViewer looks for the table, so an element shown
// by some other kind of container is not taken for one.
constexpr int kTableContainerType = 9;
constexpr int kTableCellType = 11;
// Multiplies the width of the page's content area: an area 600 wide gives a table 2400 to lay out
// in.
constexpr float kTableViewerWidths = 4.0f;
constexpr qzsdk::SymbolID kViewersBidi = qzsdk::qzSymbol("bidi_direction");
constexpr qzsdk::SymbolID kViewersRtl = qzsdk::qzSymbol("rtl");

// The first container at or below c that shows the element (of the content type when given).
Container* findViewerElement(Container* c, qzsdk::ElementID elementId, int type) {
    // Null is accepted and finds nothing, which lets the recursion and the callers pass a pointer
    // without testing it.
    if (c == nullptr) return nullptr;
    // The container itself is tested before its children, so when nested containers share an
    // element the outermost one wins. A negative type matches containers of whatever content type.
    if (c->getElementId() == elementId && (type < 0 || c->getContentType() == type)) return c;
    for (Container* child : c->getChildren()) {
        if (Container* found = findViewerElement(child, elementId, type)) return found;
    }
    return nullptr;
}

// The same parent-first walk as findViewerElement, but by content type alone; null when nothing
// below c has that type.
Container* firstOfType(Container* c, int type) {
    if (c == nullptr) return nullptr;
    if (c->getContentType() == type) return c;
    for (Container* child : c->getChildren()) {
        if (Container* found = firstOfType(child, type)) return found;
    }
    return nullptr;
}

}  // namespace

// Answers from the mask first, then from the settings, then from the debug flags. Kind 4 tests bit
// 3 (0x8), which is set in 0x8089; kind 5 tests bit 4 (0x10), which is not, so it is refused.
bool DocRenderImpl::isViewerKindAllowed(int kind) const {
    // The range check comes first because it keeps the shift below between 0 and 15.
    if (kind < 1 || kind > 16) return false;
    if ((kAllowedViewerKinds & (1u << (kind - 1))) == 0) return false;
    const ExperienceSettings* experience = getExperienceSettings();
    // Without experience settings nothing is suppressed.
    if (experience != nullptr && experience->viewerSuppression) return false;
    // The debug flag with the same number as the kind turns that kind off.
    return !isDebugFlagEnabled(static_cast<uint32_t>(kind));
}

// Builds a renderer for the section that holds the position, without laying it out or opening it.
// The caller owns the raw pointer returned; null means that no section was found or could be made.
DocRenderImpl* DocRenderImpl::createNoteRender(const qzsdk::Position& position,
                                               bool showViewerControls, bool ownLayoutSettings) {
    qzsdk::SymbolID sectionId = 0;
    // The lookup answers 0 on success, and a section id of 0 stands for no section, so both are
    // tested.
    if (findSectionContaining(position, sectionId) != 0 || sectionId == 0) return nullptr;
    auto section = makeRenderSection(this, sectionId);
    if (!section) return nullptr;
    return new NoteComponentRender(*this, std::move(section), position, showViewerControls,
                                   ownLayoutSettings);
}

// Makes the viewer through createNoteRender, lays it out and only then stores it, so a failure
// leaves activeViewer_ as it was.
bool DocRenderImpl::openNoteViewer(const qzsdk::Position& position) {
    if (!getCurrentPage().getRenderDocPage()) return false;
    // The shared pointer takes ownership at once, so the early returns below free the renderer.
    std::shared_ptr<DocRenderImpl> viewer(createNoteRender(position, true, false));
    if (!viewer) return false;
    // createNoteRender returns the base type, while layoutComponent belongs to ComponentRender,
    // hence the cast.
    if (auto* component = dynamic_cast<ComponentRender*>(viewer.get())) {
        component->layoutComponent();
    }
    activeViewer_ = std::move(viewer);
    return true;
}

bool DocRenderImpl::openImageViewer(qzsdk::SymbolID resource, const Rectangle& rect,
                                    qzsdk::ElementID elementId, int loadingMode,
                                    uint32_t backgroundColor) {
    // The page is looked up before the open chain is closed: a call made with no page returns
    // false and leaves the open viewers alone.
    const auto page = getCurrentPage().getRenderDocPage();
    if (!page) return false;
    closeViewerChain();
    auto viewer = std::make_shared<ImageViewerRender>(
        resource, static_cast<int32_t>(elementId), rect, *this, page->getSection(),
        static_cast<ComponentViewerLoadingMode>(loadingMode), backgroundColor);
    // The viewer keeps settings of its own but draws where the page is drawn.
    viewer->setCanvas(getCanvas());
    // The canvas and the render mode are handed over before start(), so the viewer starts with
    // both in place.
    if (renderMode_ != 0) viewer->enableRenderMode();
    viewer->start();
    // Stored last: while start() runs, innermostRenderer() still answers this renderer, as the old
    // chain is already gone.
    activeViewer_ = std::move(viewer);
    return true;
}

// Takes ownership of the config and overwrites its control, layout and decoration fields, so what
// the caller put in those has no effect. Returns false, with the open viewers untouched, when
// there is no page or no structure.
bool DocRenderImpl::openContainerViewer(const std::shared_ptr<qzsdk::IStructure>& structure,
                                        const Rectangle& rect,
                                        std::unique_ptr<ContainerViewerConfig> config) {
    if (!config) {
        logError("null config passed for container viewer");
        config = ContainerViewerConfig::fallback();
    }
    const auto page = getCurrentPage().getRenderDocPage();
    if (!page || !structure) return false;
    config->showViewerControls = true;
    config->ownLayoutSettings = false;
    config->decorationProvider = getDecorationProvider();
    // The old chain goes only after the checks have passed, and before the new viewer is built on
    // this renderer.
    closeViewerChain();
    auto viewer = std::make_shared<ContainerViewer>(std::move(config), structure, rect, *this,
                                                    page->getSection());
    if (renderMode_ != 0) viewer->enableRenderMode();
    viewer->layoutComponent();
    // The observers hear of a page only when the viewer reached its first one; the viewer is kept
    // open and true returned either way.
    if (viewer->goToFirstPage()) {
        if (NavHandlers* list = handlers()) list->onViewPageShown();
    }
    activeViewer_ = std::move(viewer);
    return true;
}

// Builds a table viewer from the laid-out table on the current page. It does not touch
// activeViewer_; the caller owns the result, which is null when the page, the table or its
// structure is missing.
TableRenderer* DocRenderImpl::createTableViewer(qzsdk::ElementID elementId) {
    const auto page = getCurrentPage().getRenderDocPage();
    if (!page) return nullptr;
    Container* table = findViewerElement(page.get(), elementId, kTableContainerType);
    if (table == nullptr || !table->getStructure()) return nullptr;
    auto config = ContainerViewerConfig::createContainerViewerConfig(kViewerOpenedByAffordance);
    // Odd orientations count as vertical: 1 and 3 give true, 0 and 2 give false.
    config->verticalLayout = table->getOrientation() % 2 == 1;
    float areaWidth = 0.0f;
    float areaHeight = 0.0f;
    // The width comes from the page's content area, so it has to be computed before availableWidth
    // is set; the height is not used further.
    page->computeContentArea(areaWidth, areaHeight);
    config->availableWidth = kTableViewerWidths * areaWidth;
    config->useAvailableWidth = true;
    // The viewer is aimed at the first cell found in the table; a table without one leaves
    // targetArea as the config made it.
    if (Container* cell = firstOfType(table, kTableCellType)) {
        const qzsdk::Position start = cell->getStartPosition();
        // Captures the cell's position by value and not the container, which belongs to this
        // page's tree. The cell is looked up again in whichever page is passed in, and an empty
        // rectangle is returned when it is not there.
        config->targetArea = [start](const std::shared_ptr<RenderDocPage>& shown) {
            Container* at = shown ? findViewerElement(shown.get(), start.getElementID(), -1) : nullptr;
            return at != nullptr ? at->getBorderRect(shown.get(), true) : Rectangle{};
        };
    }
    // A right-to-left table keeps its direction in the viewer.
    std::shared_ptr<qzsdk::IStructure> shown = table->getStructure()->duplicate();
    // The direction is read twice: from the properties of the laid-out table and from the raw
    // properties of the duplicated element. Only a table that is right to left while its element
    // does not say so needs the property written.
    const qzsdk::PropertyValue own = table->getOrientedProperties().getProperty(kViewersBidi);
    const qzsdk::PropertyValue element = shown->getRawPropertyList()->getProperty(kViewersBidi);
    const bool tableRtl = own.isSymbol() && own.getPayload() == kViewersRtl;
    const bool elementRtl = element.isSymbol() && element.getPayload() == kViewersRtl;
    if (tableRtl && !elementRtl) {
        // Written to the duplicate, not to the structure the table on the page holds.
        shown->getRawPropertyList()->setProperty(kViewersBidi, qzsdk::PropertyValue::fromSymbol(kViewersRtl));
    }
    const Rectangle rect = table->getBorderRect(page.get(), true);
    config->decorationProvider = getDecorationProvider();
    // The config is moved away here, so its fields have to be filled in above this line.
    auto viewer =
        std::make_unique<ContainerViewer>(std::move(config), shown, rect, *this, page->getSection());
    if (renderMode_ != 0) viewer->enableRenderMode();
    // The table renderer takes over the viewer, so the caller has a single object to release.
    return new TableRenderer(std::move(viewer));
}

// Looks for the element on the page of the innermost renderer, so an image inside an open viewer
// can be opened in its turn.
int DocRenderImpl::openViewerForElement(qzsdk::ElementID elementId) {
    return guardResult([&] {
        const auto page = innermostRenderer().getCurrentPage().getRenderDocPage();
        Container* found = page ? findViewerElement(page.get(), elementId, -1) : nullptr;
        // A dynamic_cast of null gives null, so an element that was not found passes both branches
        // and opens nothing.
        if (auto* image = dynamic_cast<ImageContent*>(found)) {
            if (isFeatureEnabled(4)) image->openViewer(kViewerOpenedByRenderer);
        } else if (auto* vector = dynamic_cast<ZRVContent*>(found)) {
            if (isFeatureEnabled(16)) vector->openViewer(kViewerOpenedByRenderer);
        }
        return SessionResult::MissingResult;
    });
}

// Follows the activeViewer_ links to the end and answers this renderer itself when no viewer is
// open. The reference lasts only as long as the chain does, so it must not be kept across
// closeViewerChain().
DocRenderImpl& DocRenderImpl::innermostRenderer() {
    DocRenderImpl* at = this;
    while (at->activeViewer_) at = at->activeViewer_.get();
    return *at;
}

// Needs an open viewer, since activeViewer_ is used without a test. Draws it first, then deals
// with what the viewer asked for, and returns the viewer's own result even if it has closed
// meanwhile.
int DocRenderImpl::renderViewerFrame(int64_t* elapsed) {
    // This copy keeps the viewer alive until the end of the call, although the steps below may
    // clear activeViewer_.
    const std::shared_ptr<DocRenderImpl> viewer = activeViewer_;
    const int result = viewer->renderCurrentPage(elapsed);
    // A link the viewer asks for is taken once it has drawn, closing the viewers.
    if (takeViewerPendingLink()) return result;
    // A viewer that closed leaves the page to be drawn again.
    if (releaseClosedViewer()) finishPageRender(false);
    return result;
}

// Like renderViewerFrame it needs an open viewer and holds its own reference while the viewer
// draws.
int DocRenderImpl::renderViewerPage(const RenderSettings& settings) {
    const std::shared_ptr<DocRenderImpl> viewer = activeViewer_;
    return viewer->renderRegion(settings.renderSwitch2, Rectangle{}, Rectangle{});
}

// Gives the event to the innermost renderer. When that is a component viewer and the event carries
// a location, it goes to handleReaderEvent; other combinations go through handleEvent.
bool DocRenderImpl::handleViewerEvent(ReaderEvent& event) {
    DocRenderImpl& inner = innermostRenderer();
    auto* component = dynamic_cast<ComponentRender*>(&inner);
    const auto* located = dynamic_cast<const LocationEvent*>(&event);
    if (component != nullptr && located != nullptr) return component->handleReaderEvent(*located);
    return inner.handleEvent(event);
}

// Closes from the inside out: with A holding B and B holding C, C is released first, then B, then
// A. Calling it with nothing open does nothing.
void DocRenderImpl::closeViewerChain() {
    if (!activeViewer_) return;
    activeViewer_->closeViewerChain();
    activeViewer_.reset();
}

// True means that the viewer had closed and has been released, which renderViewerFrame takes as
// the sign to draw the page again.
bool DocRenderImpl::releaseClosedViewer() {
    // With no viewer open the cast gives null, so the call answers false.
    auto* component = dynamic_cast<ComponentRender*>(activeViewer_.get());
    if (component == nullptr) return false;
    // The record is copied because closeViewerChain() below may destroy the viewer that holds it.
    const ViewerExitRecord exit = component->getExitRecord();
    if (exit.exitState != ViewerExitRecord::kClosed) return false;
    closeViewerChain();
    // A chain closes together: a viewer asked to close its parent closes with it and hands the
    // position on.
    auto* self = dynamic_cast<ComponentRender*>(this);
    if (self != nullptr && exit.closeParent) {
        // This renderer is itself a viewer here. It passes the record on and does not navigate;
        // its own parent acts on the position when it releases this one in turn.
        self->closeChainWith(exit);
        return true;
    }
    // Also reached when closeParent is set but this renderer is no viewer: the chain ends here,
    // and this is where the position is shown.
    if (exit.navigateOnClose) goToPosition(exit.target);
    return true;
}

// Answers for the innermost renderer's page, so pan and zoom act on the viewer on top. Null when
// it has no page or no container there has a component.
std::shared_ptr<PanZoomViewport> DocRenderImpl::getPanZoomHandler() {
    const auto page = innermostRenderer().getCurrentPage().getRenderDocPage();
    if (!page) return nullptr;
    Container* holder = page->findFirstWithComponent();
    return holder != nullptr ? holder->getPanZoomHandler() : nullptr;
}

// A page without a handler counts as unscaled.
double DocRenderImpl::getScale() {
    const std::shared_ptr<PanZoomViewport> handler = getPanZoomHandler();
    return handler ? handler->getScale() : 1.0;
}

// Without experience settings the handler keeps the limits it has. Of the two values,
// experienceScaleA is the maximum and experienceScaleB the minimum.
void DocRenderImpl::configurePanZoomHandler(PanZoomViewport& handler) const {
    const ExperienceSettings* experience = getExperienceSettings();
    if (experience == nullptr) return;
    handler.setMaximumScale(experience->experienceScaleA);
    handler.setMinimumScale(experience->experienceScaleB);
}

// Makes sure the innermost page has a handler before a move. Repeated calls are harmless: an
// existing handler is kept with its viewport size.
int DocRenderImpl::preparePanZoom() {
    DocRenderImpl& inner = innermostRenderer();
    const auto page = inner.getCurrentPage().getRenderDocPage();
    if (!page) return SessionResult::Failure;
    if (getPanZoomHandler()) return SessionResult::Success;
    PanZoomViewport& handler = page->ensureComponent();
    const Rectangle box = page->getMarginRect();
    // A new handler gets the size of the page's margin rectangle as its viewport before it is
    // used.
    handler.setViewportSize(box.width, box.height, false);
    return SessionResult::Success;
}

// Prepares the handler, sets its limits, starts the move and then lets the rest follow. False
// means there was no page or no handler, and nothing moved.
bool DocRenderImpl::animateTo(const Point& offset, double scale, int64_t durationMs) {
    if (preparePanZoom() != SessionResult::Success) return false;
    const std::shared_ptr<PanZoomViewport> handler = getPanZoomHandler();
    if (!handler) return false;
    // The limits are set before each move, so they are in force when the target scale is handed
    // over.
    innermostRenderer().applyZoomLimits(*handler);
    handler->animateTo(offset, scale, durationMs, true);
    followViewportChange();
    return true;
}

bool DocRenderImpl::zoomTo(double scale, const Point& anchor, int64_t durationMs) {
    // The anchor is on the screen; the page starts inside its insets.
    Point at = anchor;
    float insets[4] = {};  // top, bottom, left, right
    if (innermostRenderer().getPageInsets(insets) == SessionResult::Success) {
        // With insets of 40 at the top and 20 at the left, a screen anchor of (300, 200) becomes
        // (280, 160) on the page. If the insets can't be read, the anchor is used as given.
        at.x -= insets[2];
        at.y -= insets[0];
    }
    if (preparePanZoom() != SessionResult::Success) return false;
    const std::shared_ptr<PanZoomViewport> handler = getPanZoomHandler();
    if (!handler) return false;
    innermostRenderer().applyZoomLimits(*handler);
    handler->zoomTo(scale, at, durationMs, true);
    followViewportChange();
    return true;
}

// Reads the state without creating a handler. On false both outputs keep the values the caller
// gave them.
bool DocRenderImpl::getOffsetAndScale(Point& offset, double& scale) {
    const std::shared_ptr<PanZoomViewport> handler = getPanZoomHandler();
    if (!handler) return false;
    const PanZoomViewport::OffsetAndScale at = handler->getOffsetAndScale();
    offset = {static_cast<float>(at.x), static_cast<float>(at.y)};
    scale = at.scale;
    return true;
}

bool DocRenderImpl::isPanZoomBusy() {
    const std::shared_ptr<PanZoomViewport> handler = getPanZoomHandler();
    return handler && (handler->isBusy() || handler->isTransitionRunning());
}

// A container viewer decides for itself whether it can go on under the new settings; other viewers
// get them only if they accept layout settings.
void DocRenderImpl::passLayoutSettingsToViewer(const LayoutSettings& settings) {
    if (auto* container = dynamic_cast<ContainerViewer*>(activeViewer_.get())) {
        // A true answer closes the whole chain. The container pointer may be dangling after that,
        // so the method returns without using it again.
        if (container->layoutSettingsChanged(settings)) closeViewerChain();
        return;
    }
    if (activeViewer_ && activeViewer_->acceptsLayoutSettings()) {
        activeViewer_->setLayoutSettings(settings);
    }
}

}  // namespace qz
