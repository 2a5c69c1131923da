// The container kinds of the tree itself: component and scroll containers, the note component,
// the page root and its content views, with the kinds text and the content kinds make (standard,
// flexible, scale-to-fit and button containers, in their own units below). Each keeps its
// content type and its place in the container visitor.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qz/base/AtomicWorkList.h"
#include "qz/render/kinds/ButtonContainer.h"
#include "qz/graphics/Animation.h"
#include "qz/render/layout/GestureResult.h"
#include "qz/render/layout/IPageRoot.h"
#include "qz/render/layout/VirtualPanelSequence.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"
#include "qz/render/layout/EventResult.h"
#include "qz/render/text/FlexContainer.h"
#include "qz/render/text/Scale2FitContainer.h"
#include "qz/render/text/StandardContainer.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IBookPositionInfo;
}
namespace qzlayout {
class IContent;
}

namespace qz {

class ContainerIterator;

class __AbstractCanvas;
class ContentFlowIterator;
class AbstractImageLoader;
class DecorationInfoMapImpl;
class Icon;
class PageEventTarget;
class PageStateSet;
class PageStates;
class PaginationLayoutPolicy;
class PanZoomNavigator;
class RenderDocPage;
class ContentView;
class LocationEvent;
class RenderOptions;
class RenderDocSection;
class __TextWrapper;
class BasePayload;
class LayoutSettings;

// The creators of the structural element types, registered with the container factory by the
// render session. Each returns a new container owned by the caller, or null.
Container* createContainerForLayout(const std::shared_ptr<const RenderPropertyList>& properties,
                                    qzsdk::SymbolID layoutSymbol);
// container, sidebar: by the layout property (null by default).
Container* createLayoutContainer(const std::shared_ptr<const RenderPropertyList>& properties);
// zoom_target: hidden unless the style says otherwise.
Container* createZoomTargetContainer(const std::shared_ptr<const RenderPropertyList>& properties);
// knockout: by the layout property (fixed by default), flagged as a knockout.
Container* createKnockoutContainer(const std::shared_ptr<const RenderPropertyList>& properties);
// header, body, footer: no container.
Container* createNoContainer(const std::shared_ptr<const RenderPropertyList>& properties);
Container* createComponentContent(const std::shared_ptr<const RenderPropertyList>& properties);

class ComponentContent : public Container {
  public:
    // Lays the named component of the section's document into the container: 0 for nothing,
    // 1 when it asks for status bit 4, 2 when it hands over its root container in `root`.
    using ComponentLayout =
        std::function<int(RenderDocSection* section, qzsdk::SymbolID name, ComponentContent& owner,
                          LayoutResult& result, std::unique_ptr<Container>& root)>;

    using Container::Container;
    ~ComponentContent() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    LayoutResult layoutContent(const std::shared_ptr<LayoutContext>& context) override;
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;
    // Installed by the render session; without it every component container stays empty.
    static void setComponentLayout(ComponentLayout layout);
};

// Shows the text of a reader's note, wrapped to the container's box, in the reader's font,
// italic and bold. Never part of the story line.
class NoteComponentContainer : public Container {
  public:
    using Container::Container;
    NoteComponentContainer(std::shared_ptr<const RenderPropertyList> properties,
                           std::shared_ptr<LayoutSettings> settings);
    ~NoteComponentContainer() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    bool isStorylineContent() const override { return false; }
    // Shows the note of a notes payload; any other payload, or none, shows the empty text.
    void setPayload(const std::shared_ptr<BasePayload>& payload);
    const std::shared_ptr<LayoutSettings>& getLayoutSettings() const { return layoutSettings_; }
    // The wrapper that lays out and draws the note's text (shared); empty for none.
    const std::shared_ptr<__TextWrapper>& getTextWrapper() const { return textWrapper_; }
    void setTextWrapper(std::shared_ptr<__TextWrapper> wrapper) {
        textWrapper_ = std::move(wrapper);
    }

  private:
    std::shared_ptr<LayoutSettings> layoutSettings_;
    std::shared_ptr<__TextWrapper> textWrapper_;
};

// Shows the offered space as a window onto its content, which the reader pans through,
// optionally resting at page stops.
class ScrollContainer : public FlexContainer {
  public:
    // A rest position of the view.
    struct PageStop {
        float x = 0.0f;
        float y = 0.0f;
        double zoom = 1.0;
    };

    // The paging text of the page's section ("always", "portrait", "landscape"): the source
    // answers kPagingRead with the text, kPagingUnreadable when the section has none that can
    // be read, kPagingUnknown when the section cannot be looked up.
    static constexpr int kPagingUnknown = -1;
    static constexpr int kPagingUnreadable = 0;
    static constexpr int kPagingRead = 1;
    using PagingTextSource = std::function<int(const RenderDocPage& page, std::string& text)>;
    // Installed by the render session; without it the stops are never rebuilt.
    static void setPagingTextSource(PagingTextSource source);

    explicit ScrollContainer(std::shared_ptr<const RenderPropertyList> propertyList);
    ~ScrollContainer() override = default;
    int getContentType() const override { return 1; }
    bool isInScrollContainer() const override { return true; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    bool alignChild(Container* child, float availableWidth, float availableHeight,
                    qzsdk::SymbolID axis, float* dx, float* dy) override;
    void applyProperties(Container* parent,
                         const std::shared_ptr<RenderPropertyList>& style) override;
    LayoutResult layoutContent(const std::shared_ptr<LayoutContext>& context) override;
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;
    // Shows at most the offered size of the natural size.
    void setSize(float width, float height) override;
    EventResult hitTestComponent(const LocationEvent& event, const Point& point) override;
    void onLayoutComplete(int zoom) override;

    bool isScrollActive() const { return scrollActive_; }
    int getGestureState() const { return gestureState_; }
    const std::vector<PageStop>& getPageStops() const { return pageStops_; }

  private:
    static PagingTextSource& pagingTextSource();
    void rebuildPageStops(double zoom);
    // The stop nearest the view's vertical offset and its signed distance; stop 0 at distance
    // 0 without stops.
    std::pair<size_t, double> findNearestStop() const;
    EventResult answerWithStops(const LocationEvent& event, const Point& point);

    bool scrollActive_ = false;
    int gestureState_ = 1;
    float dragDx_ = 0.0f;
    float dragDy_ = 0.0f;
    std::vector<PageStop> pageStops_;
};

// The root container of one laid-out page: its section, the page-state set that holds it, the
// policy that laid it out, the positions it shows, its layout tree and the values the layout
// copies into it when it finishes the page.
class RenderDocPage : public StandardContainer, public IPageRoot {
  public:
    // A page styled by the caller (no section): content views and tests.
    using StandardContainer::StandardContainer;
    // A page of the section: styled from the section's page size and margins, its content
    // area as its size. A content view takes the section's style without page margins.
    RenderDocPage(std::shared_ptr<RenderDocSection> section, bool contentView);
    ~RenderDocPage() override;
    // A new shared page of the section that knows its own shared pointer.
    static std::shared_ptr<RenderDocPage> make(std::shared_ptr<RenderDocSection> section,
                                               bool contentView = false);
    // Fills the page's pointer to itself (makers that do not use make).
    void setSelf(const std::shared_ptr<RenderDocPage>& self) { weakThis_ = self; }
    std::shared_ptr<RenderDocPage> sharedFromThis() const { return weakThis_.lock(); }

    Container* getRootContainer() const override { return const_cast<RenderDocPage*>(this); }
    Container* getPageRoot() const override { return const_cast<RenderDocPage*>(this); }
    // The document renderer the page was made for (not owned).
    DocumentRender* getDocumentRender() const override { return documentRender_; }
    void setDocumentRender(DocumentRender* renderer) { documentRender_ = renderer; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    // The page is styled by its constructor.
    void applyProperties(Container* parent,
                         const std::shared_ptr<RenderPropertyList>& style) override;
    bool findPathToPosition(const qzsdk::Position& position,
                            std::vector<Container*>& path) override;
    bool findPathToPositionConst(const qzsdk::Position& position,
                                 std::vector<const Container*>& path) const override;
    std::shared_ptr<PaginationLayoutPolicy> getPaginationLayoutPolicy() const override {
        return layoutPolicy_;
    }
    std::shared_ptr<qzsdk::IStructure> createInteractiveElement() override;
    int64_t estimateMemoryUsage() const override;
    float getInheritedFactor() const override;

    // Builds the layout tree too, unless both layout-tree debug flags are set.
    void updateBackgrounds() override;
    // One more step is reported after the page's transitions end.
    bool stepAnimations(double time) override;

    // Own operations.
    // The scale-to-fit container after (forward) the first one of the container's element, or
    // before the last one; null when none is of that element or it has no neighbour there.
    // The page's panels are collected in stepping order on first use.
    virtual Container* getAdjacentPanel(const Container* container, bool forward) const;
    virtual bool isPanelView() const { return false; }
    virtual bool canStepPanels() const { return false; }
    virtual bool stepPanel(bool) { return false; }
    // Returns a view to its resting state; a plain page has none.
    virtual void resetView() {}
    virtual bool isTopLevelPage() const { return true; }
    virtual void onViewShown(int) {}

    const std::shared_ptr<RenderDocSection>& getSection() const override { return section_; }
    Container& getPageContainer() override { return *this; }
    const Container& getPageContainer() const override { return *this; }
    // The section's name symbol; 0 without a section.
    qzsdk::SymbolID getSectionInfo() const;
    // Keeps the page-state set (weakly) and takes its renderer. The set is a PageStateSet of
    // the document, which the page itself reaches only as its PageStates side.
    template <class Set>
    void setPageState(const std::shared_ptr<Set>& set, DocumentRender* renderer) {
        pageStateSet_ = set;
        pageStates_ = set;
        documentRender_ = renderer;
    }
    std::shared_ptr<PageStateSet> getPageState() const { return pageStateSet_.lock(); }
    std::shared_ptr<PageStates> getPageStates() const { return pageStates_.lock(); }
    void setLayoutPolicy(std::shared_ptr<PaginationLayoutPolicy> policy) {
        layoutPolicy_ = std::move(policy);
    }
    // Whether the document is laid out as fixed pages.
    bool isFixedLayoutDocument() const;
    // The content area: the section's width and height less the page's paddings and margins.
    void computeContentArea(float& width, float& height) const override;

    // What the layout copies into the page when it finishes it: the positions shown (the
    // first and last taken from them), the result's keyed sets and names, the counters; then
    // the content insets and the backgrounds.
    void setLayoutResults(const LayoutResult& result);
    // The positions, sets, names and counters alone, for a page whose layout is still being
    // judged (its span read before it is kept).
    void setLayoutPositions(const LayoutResult& result);
    const std::shared_ptr<qzsdk::__PositionSet>& getPositionSet() const { return positionSet_; }
    const qzsdk::Position& getFirstPosition() const { return firstPosition_; }
    const qzsdk::Position& getLastPosition() const { return lastPosition_; }
    // Takes the first and last position from the position set.
    void collectPagePositions();
    const LayoutResult::KeyedPositions& getKeyedPositions() const { return keyedPositions_; }
    const LayoutResult::NameSet& getNames() const { return names_; }
    const std::shared_ptr<qzsdk::IBookPositionInfo>& getPositionInfo() const {
        return positionInfo_;
    }

    // Whether the section has no page after this one.
    bool isLastPage() const { return lastPage_; }
    void setLastPage(bool last) { lastPage_ = last; }
    int32_t getLayoutKind() const { return layoutKind_; }
    void setLayoutKind(int32_t kind) { layoutKind_ = kind; }
    uint32_t getLayoutCount() const { return layoutCount_; }
    uint32_t getLayoutValueC() const { return layoutValueC_; }
    bool hasSkippedChild() const { return skippedChild_; }
    void setSkippedChild(bool on) { skippedChild_ = on; }
    float getFitScale() const { return fitScale_; }
    void setFitScale(float scale) { fitScale_ = scale; }
    bool isSelectionDisabled() const { return selectionDisabled_; }
    void setSelectionDisabled(bool on) { selectionDisabled_ = on; }
    int getRenderMode() const { return renderMode_.load(); }
    void setRenderMode(int mode) { renderMode_.store(mode); }

    // The layout-node tree of the page, built on first request when the layout did not.
    const std::shared_ptr<qzlayout::IContent>& getLayoutTree();
    // Draws the page with the render visitor in the page's render mode; its result code.
    int render(__AbstractCanvas& target, const RenderOptions& options) const;
    // A top-level page allows selection at a non-zero level or while its renderer's page
    // images are on (they count as on without a renderer); such pages are drawn through their
    // component.
    bool isSelectionAllowed(int level) const;
    bool isAnimating() const { return animating_; }
    // A length property value of the unit (0 pixels, 2 percent, …); unset for other units.
    static qzsdk::PropertyValue makeLengthPropertyValue(float value, int unit);

    // Whether drawing the page first clears the canvas behind its first child.
    bool getPaintFirstChild() const { return paintFirstChild_; }
    void setPaintFirstChild(bool on) { paintFirstChild_ = on; }

    // Floats the text layout placed on the page.
    void registerFloat(Container* container) {
        if (container) floatContainers_.insert(container);
    }
    // A band whose owner does not float counts as registered; a floating one when its owner
    // was registered.
    bool isRegisteredFloat(const ShapeEdge& floatReference) const {
        return !floatReference.getFloatProperty(nullptr) ||
               floatContainers_.count(floatReference.owner) != 0;
    }

    // Where the page's actions, links and content views go (not owned); null: nowhere.
    PageEventTarget* getEventTarget() const { return eventTarget_; }
    void setEventTarget(PageEventTarget* target) { eventTarget_ = target; }

    // The nearest container that could have taken the event of the current hit test, which
    // the page gives the event when nothing else took it (not owned); null and -1 when none.
    const Container* getFuzzyCandidate() const { return fuzzyCandidate_; }
    double getFuzzyDistance() const { return fuzzyDistance_; }
    void clearFuzzyCandidate() const {
        fuzzyCandidate_ = nullptr;
        fuzzyDistance_ = -1.0;
    }
    // Replaces the candidate when there is none or the distance is strictly smaller.
    void offerFuzzyCandidate(const Container* candidate, double distance) const {
        if (fuzzyCandidate_ != nullptr && !(distance < fuzzyDistance_)) return;
        fuzzyCandidate_ = candidate;
        fuzzyDistance_ = distance;
    }

    // What the page shows and holds.
    // The layout of the first descendant whose layout means something for the page's kind
    // (neither null nor overflow); null when there is none.
    qzsdk::SymbolID getFirstMeaningfulDescendantLayoutType() const;
    bool isPageSpread() const;
    bool isConnectedPageSpread() const;
    bool isSpreadPage() const;
    // The start (first) or end of the first or last container that carries positions; the
    // default position when there is none.
    qzsdk::Position getEdgePosition(bool first, bool storylineOnly, bool skipBlank) const;
    qzsdk::Position getStartPosition() const override;
    qzsdk::Position getEndPosition() const override;
    // A point inside an element is on the page when a container shows the element; any other
    // position when the page's positions hold it.
    bool containsPosition(const qzsdk::Position& position) const;
    // The page's positions among the ordinals from..to; the set is left as it was on failure.
    void getPositionsInRange(uint32_t from, uint32_t to, qzsdk::__PositionSet& out) const;
    // The container that carries the page's main content; null when none.
    Container* getFirstContentContainer() const;
    void collectPanelCandidates(std::vector<Container*>& out) const;
    // The insets of the main content from the page's edges (left, top, right, bottom), taken
    // once when the layout finishes the page; false while unset (no content container).
    void computeContentInsets();
    bool getContentInsets(std::array<float, 4>& insets) const;
    // With the renderer's margin trimming on, a page of an illustrated book whose content is
    // inset (left, top, right, bottom) beyond the second part of a margin sets that part to 0
    // in the renderer's settings and pads the side by the whole margin left; whether any side
    // changed.
    bool trimMargins(const std::array<float, 4>& insets);
    // Neither the page nor a descendant paints colour (decided once).
    bool isGrayscalePage() const;
    bool hasChapterNote() const;
    // The decorations that fall on the page: a shared copy (empty until built); built on
    // first request (empty without a renderer); dropped until built again.
    std::shared_ptr<DecorationInfoMapImpl> getDecorationMap() const;
    std::shared_ptr<DecorationInfoMapImpl> buildDecorationMap();
    void releaseDecorationMap();
    // The page shows colour through its colour theme or its decorations.
    bool showsColorDecorations() const;
    // Decorations the page keeps off itself: by resolved style id, the positions where a
    // decoration of that style is not shown.
    using SuppressedDecorations = std::map<uint32_t, std::shared_ptr<qzsdk::__PositionSet>>;
    const SuppressedDecorations& getSuppressedDecorations() const { return suppressed_; }
    void suppressDecorations(uint32_t styleId, std::shared_ptr<qzsdk::__PositionSet> positions) {
        suppressed_[styleId] = std::move(positions);
    }
    // The components placed on the page, each at the position it stands for.
    using ComponentPlacement = std::pair<qzsdk::Position, Container*>;
    const std::vector<ComponentPlacement>& getComponentPlacements() const { return placements_; }
    void addComponentPlacement(const qzsdk::Position& position, Container* container) {
        placements_.emplace_back(position, container);
    }
    // Resources the page's renderers found missing. Any thread may report; the page drains
    // the reports when asked.
    static void reportMissingResource(AtomicWorkHead& queue, const std::string& name);
    void noteMissingResource(const std::string& name) override {
        reportMissingResource(missingQueue_.head, name);
    }
    AtomicWorkHead& getMissingQueue() { return missingQueue_.head; }
    bool isWaitingForResource(const std::string& name);
    bool hasMissingResources();
    // Drops the names whose resources have become available.
    void refreshMissingResources();
    // Copies of the names, in order: they stay valid whatever the page later drops.
    std::vector<std::string> listMissingResources();
    // The first page of the next section (forward), or the last page of the previous one;
    // null when there is none. It walks the document renderer's page caches, so it is defined
    // beside them (document/RenderDocPageSections.cpp).
    std::shared_ptr<PageStateSet> getPageInAdjacentSection(bool forward, bool exact, int flags) const;
    // Follows the set's next pages to the last one; with flag 8 that page is built.
    static std::shared_ptr<PageStateSet> followToLastPage(std::shared_ptr<PageStateSet> set,
                                                          int flags);
    // Zoom actions: an action list whose first item asks to zoom into a panel (zoom_in) or back
    // out (zoom_out). The result names the scale-to-fit container that holds the first target.
    EventResult performAction(const qzsdk::PropertyValue& action, int32_t context);
    EventResult zoomToTarget(int32_t context,
                             const std::vector<std::pair<uint32_t, uint32_t>>& targets,
                             bool zoomIn);
    // A cursor over the visible containers below start (the page when null); it holds the
    // page. Null for a page that is not held by a shared pointer.
    std::shared_ptr<ContainerIterator> getContainerIterator(Container* start) const;
    // Preparing pages ahead (RenderDocPagePreload.cpp): the flag a background layout sets on a
    // page it prepared, and the notification handed to the image loaders of the page's tree
    // (the preloader passes 1 before it prepares or draws a page).
    bool isPreloaded() const { return preloaded_.load(); }
    void setPreloaded(bool on) { preloaded_.store(on); }
    void notifyAllViewers(int notification);
    // Readies the page to be shown at a display level: given a renderer, a page that keeps its
    // page image has the image's pictures loaded through the renderer's preloader, any other
    // page registers with the renderer; the level is then kept and the viewers of the page's
    // tree brought up to date with level, switch and update.
    void prepareForDisplay(int32_t level, bool flag, bool update, DocumentRender* renderer);
    // The level the page was last prepared at; -1 while it never was.
    int32_t getDisplayLevel() const { return displayLevel_.load(); }
    // Brings the image loaders of the page's tree up to date with a display level.
    void updateViewers(int32_t level, bool flag, bool update);
    // What the page shows of its interactive state, carried over to a page laid out again in
    // its place.
    uint8_t getDisplayState() const { return displayState_.load(); }
    void setDisplayState(uint8_t state) { displayState_.store(state); }
    // A new cursor over all of the page's containers (null for a page not held shared).
    std::shared_ptr<ContainerIterator> createContainerIterator() const {
        return getContainerIterator(nullptr);
    }

    // The whole-page image: made on first request (tiled while panel zoom is active, else
    // variable quality) and kept for the page's life.
    std::shared_ptr<AbstractImageLoader> getPageImage();
    std::shared_ptr<AbstractImageLoader> buildPageImage() { return getPageImage(); }
    // The page image (made when absent) hears the flag first, then the tree.
    void setActive(bool active) override;
    // The page is zoomed as a whole: a zoomable page with a pan-and-zoom handler whose
    // renderer has whole-page zoom on and draws into a canvas of kind 4.
    bool isPanelZoomActive() const;
    // The container's pan-and-zoom offset with its border-box size.
    static Rectangle visibleRegion(const Container& container);
    // Hands the zoom to the page image; false once the image is at its target scale.
    bool syncPageImageZoom(bool refine);
    // Modes: 0 scrolled, 1 resources arrived (the decoration map is dropped too), 2 a zoom
    // animation step. The renderer is asked to refresh when the image changed.
    void refreshDecorations(int mode);
    bool isPageImageReady();
    // Scrolls the first pan-and-zoom container of the page to the position; always true.
    bool scrollPageToPosition(const qzsdk::Position& position);
    bool isZoomable() const { return zoomable_; }
    void setZoomable(bool on) { zoomable_ = on; }
    // Before drawing: the first switch is kept (the page image is drawn directly when set).
    void prepareForDrawing(bool direct, bool accelerated, bool viewers);
    bool isDirectDrawing() const { return directDrawing_.load(); }

    // Pan and zoom of a book with publisher panels or graphical highlights, set up when the
    // page's backgrounds are: a connected spread steps from page to page through a navigator.
    void setUpPanZoom();
    // The navigator over the page's scale-to-fit containers, installed in the first pan-and-zoom
    // handler of the page; nothing without one.
    void createNavigationHandler();
    const std::shared_ptr<PanZoomNavigator>& getNavigationHandler() const {
        return navigationHandler_;
    }
    // The overlay drawn over the page's content: its switch (on by default), its release and
    // its refresh after the content changed (counted; it is made again on its next use).
    bool getOverlaySwitch() const { return overlaySwitch_; }
    void setOverlaySwitch(bool on) { overlaySwitch_ = on; }
    void releaseOverlay() { overlayReleased_ = true; }
    bool isOverlayReleased() const { return overlayReleased_; }
    void refreshOverlay() { ++overlayRefreshes_; }
    uint32_t getOverlayRefreshCount() const { return overlayRefreshes_; }
    // A viewer sizes the page's viewport itself (see getViewportContext below).
    void setViewportSize(float width, float height) {
        if (!viewportContext_) viewportContext_ = std::make_shared<ViewportContext>();
        ViewportContext& v = *viewportContext_;
        if (v.width != width) v.widthChanged = true;
        if (v.height != height) v.heightChanged = true;
        v.width = width;
        v.height = height;
    }
    // The page flag of the layout state that laid the page out.
    uint8_t getPageFlag() const { return pageFlag_; }
    void setPageFlag(uint8_t flag) { pageFlag_ = flag; }

    // What the page does while it is shown (RenderDocPageDisplay.cpp).
    // The viewport a viewer set on the page, else that of the page-state set that holds the
    // page; an empty record without either.
    std::shared_ptr<ViewportContext> getViewportContext() const override;
    // While panel zoom is active the page's own image stands for its loaders.
    bool queryImageLoaders() const override;
    // The page image is detached first, then the loaders of the tree.
    void detachImageLoaders() override;
    // Detaches what the page's containers have attached: the page image and image loaders.
    void detachViewers() { detachImageLoaders(); }
    // Sends a location event of the code into the page's tree, top-most child first; false
    // when a container stopped it. While it runs, the containers find the dispatch's context
    // on the page: the page takes part in selection when selecting is asked and it is not
    // animating.
    bool dispatchEvent(int32_t code, bool viewLevel, bool selecting, bool refresh);
    // The context of the dispatch under way; null between dispatches.
    const EventContext* getEventContext() const override { return eventContext_; }
    // With a renderer: a page drawn through its image updates the image at the level; any
    // other page observes the renderer. Then the mode is kept, the page image follows the
    // zoom and the tree's loaders are updated.
    using StandardContainer::updateImageLoaders;
    void updateImageLoaders(int mode, int level, bool refine, DocumentRender* renderer);
    void notifyAllImageLoaders(int value) { notifyImageLoaders(value); }
    // Applies a selection mode; whether it differed from the one applied before.
    bool setSelectionMode(int mode);
    int getSelectionMode() const override { return selectionMode_.load(); }
    // The number of the drawing pass in progress (or last run): each `render` starts a new one.
    uint32_t getRenderGeneration() const override { return renderGeneration_.load(); }
    // Drops the whole-page image; the next request makes a new one.
    void releasePageImage();
    // Whether the renderer draws into a canvas of the view kind (kind 4).
    static bool drawsIntoViewKind(const DocumentRender* renderer);
    // The two page flags handed to the host with the page's metadata (on by default).
    bool getFirstPageFlag() const { return firstPageFlag_; }
    bool getSecondPageFlag() const { return secondPageFlag_; }
    void setPageFlags(bool first, bool second) {
        firstPageFlag_ = first;
        secondPageFlag_ = second;
    }

    // Panel pages (RenderDocPagePanels.cpp). A zoom into a panel lays out a copy of the page's
    // content as a page of its own, stored in the page-state set under (element id, context).
    using PanelTargets = std::vector<std::pair<uint32_t, uint32_t>>;  // (target, source)
    // A node of a structure tree with its parent and its index there; the root has no parent
    // and index -1, a missing node none of them.
    struct ElementPath {
        std::shared_ptr<qzsdk::IStructure> node;
        std::shared_ptr<qzsdk::IStructure> parent;
        int index = -1;
    };
    // Depth first.
    static ElementPath findElementPath(const std::shared_ptr<qzsdk::IStructure>& root, uint32_t id);
    // The targets' panels side by side (or stacked) over a backdrop, scaled to fit the screen;
    // false when nothing was stored.
    bool generateFitToScreenPanels(const std::shared_ptr<PageStates>& set, uint32_t elementId,
                                   int32_t context, const PanelTargets& targets);
    // The page again with the targets shown, their sources hidden and the other pages of the
    // spread under the backdrop colour; scrolled to the panel when the page steps through panels.
    bool generateBackdropOverlayPanels(const std::shared_ptr<PageStates>& set,
                                       uint32_t elementId, int32_t context,
                                       const PanelTargets& targets, const Container* zoom);
    // The backdrop colour of a panel: the source's fill, else the root's backdrop style's fill,
    // else black (fit to screen) or a translucent grey; an opacity scales the alpha.
    uint32_t getPanelColor(const std::shared_ptr<qzsdk::IStructure>& root,
                           const std::shared_ptr<qzsdk::IStructure>& source,
                           bool fitToScreen) const;
    void applyPanelOverlay(const std::shared_ptr<qzsdk::IStructure>& page,
                           const std::shared_ptr<qzsdk::IStructure>& root,
                           const std::shared_ptr<qzsdk::IStructure>& source, bool dim,
                           uint32_t colour) const;
    // Where a backdrop panel page scrolls to show the target, over count spread pages.
    void calculatePanelBackgroundShift(uint32_t target, size_t count, bool single, float& shift,
                                       float& extent) const;
    // A content view of the container (a panel view when its virtual panels are enabled),
    // begun with the event when one is given and stored under (the container's id, 0); null
    // without a page-state set or content.
    std::shared_ptr<ContentView> openContentView(const Container& container,
                                                 const LocationEvent* event, const Point& point);
    // The panel view of the first (forward) or last container with virtual panels, at its
    // first or last panel; null when the page has none.
    std::shared_ptr<ContentView> openVirtualPanelView(bool forward);
    // The page's panel view mode is the panel-by-panel one (fit to screen).
    bool isStepViewPanelMode() const;
    bool getPanelFlag() const { return panelFlag_; }
    void setPanelFlag(bool on) { panelFlag_ = on; }

  private:
    void applyPageProperties();
    // Moves the reported names into the set; the caller holds missingLock_.
    void drainMissingResources();
    // Chinese and Japanese pages: the paddings grow so that lines hold whole characters (and
    // vertical Japanese columns whole characters too); false for other languages.
    bool fitPaddingsToGrid();

    std::weak_ptr<RenderDocPage> weakThis_;
    std::weak_ptr<PageStateSet> pageStateSet_;
    std::weak_ptr<PageStates> pageStates_;
    DocumentRender* documentRender_ = nullptr;
    std::shared_ptr<PaginationLayoutPolicy> layoutPolicy_;
    std::atomic<int> renderMode_{0};
    std::set<const Container*> floatContainers_;
    std::shared_ptr<qzsdk::__PositionSet> positionSet_;
    qzsdk::Position firstPosition_;
    qzsdk::Position lastPosition_;
    std::shared_ptr<RenderDocSection> section_;
    LayoutResult::KeyedPositions keyedPositions_;
    LayoutResult::NameSet names_;
    int32_t layoutKind_ = 241;
    bool paintFirstChild_ = true;
    PageEventTarget* eventTarget_ = nullptr;
    mutable const Container* fuzzyCandidate_ = nullptr;
    mutable double fuzzyDistance_ = -1.0;
    bool selectionDisabled_ = false;
    bool lastPage_ = false;
    bool skippedChild_ = false;
    uint32_t layoutCount_ = 1;
    uint32_t layoutValueC_ = 0;
    float fitScale_ = 1.0f;
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo_;
    std::shared_ptr<qzlayout::IContent> layoutTree_;
    bool animating_ = false;
    // Deletes the reports nobody drained.
    struct MissingQueue {
        AtomicWorkHead head{nullptr};
        ~MissingQueue();
    };
    // Drawing is const; reports are pushed into the queue while the page is drawn.
    mutable MissingQueue missingQueue_;
    std::mutex missingLock_;
    std::set<std::string> missingResources_;
    std::array<float, 4> contentInsets_{};
    bool contentInsetsValid_ = false;
    mutable std::mutex decorationMutex_;
    std::shared_ptr<DecorationInfoMapImpl> decorationMap_;
    std::atomic<bool> preloaded_{false};
    std::atomic<int32_t> displayLevel_{-1};
    std::atomic<uint8_t> displayState_{0};
    mutable std::mutex cacheMutex_;
    mutable int8_t grayscaleCache_ = -1;
    mutable int8_t chapterNoteCache_ = -1;
    mutable std::vector<Container*> panelOrder_;
    mutable bool panelOrderBuilt_ = false;
    SuppressedDecorations suppressed_;
    std::vector<ComponentPlacement> placements_;
    mutable std::mutex pageImageMutex_;
    std::shared_ptr<AbstractImageLoader> pageImage_;
    bool zoomable_ = false;
    std::atomic<bool> directDrawing_{false};
    std::shared_ptr<PanZoomNavigator> navigationHandler_;
    bool overlaySwitch_ = true;
    bool overlayReleased_ = false;
    uint32_t overlayRefreshes_ = 0;
    std::shared_ptr<ViewportContext> viewportContext_;
    uint8_t pageFlag_ = 0;
    std::atomic<int> selectionMode_{0};
    mutable std::atomic<uint32_t> renderGeneration_{0};
    const EventContext* eventContext_ = nullptr;
    bool firstPageFlag_ = true;
    bool secondPageFlag_ = true;
    bool panelFlag_ = false;

    // Lays the tree out as a page of a copy of the section and stores it in the set.
    std::shared_ptr<RenderDocPage> layOutPanelPage(const std::shared_ptr<PageStates>& set,
                                                   const std::shared_ptr<qzsdk::IStructure>& root,
                                                   uint32_t elementId, int32_t context);
    // A content view over the container, attached to the set (laid out in the set's section).
    std::shared_ptr<ContentView> makeContentView(const std::shared_ptr<PageStateSet>& set,
                                                 const std::shared_ptr<RenderDocSection>& section,
                                                 const Container& container, bool panels);
};

// One content container of a page shown on its own as a zoomable page, closed again by
// zooming back to the zoom it opened at. Its operations are in render/session/ContentView.cpp.
class ContentView : public RenderDocPage {
  public:
    using RenderDocPage::RenderDocPage;
    ~ContentView() override = default;
    int getContentType() const override { return 20; }
    // Scrolls to the anchor whose target is the position's element; false when none matches
    // (a view without anchors has none).
    virtual bool scrollToAnchor(const qzsdk::Position& position);
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    // No selection starts inside a view.
    bool allowsSelection() const override { return false; }
    // Deactivation returns to the base zoom at once and closes the view.
    void setActive(bool active) override;
    // The page's step; a zoom that fell to 1 or below closes the view, and a pending close
    // ends once nothing moves.
    bool stepAnimations(double time) override;
    // The gesture operation: the pan and zoom handler first, then double taps and pinches.
    virtual GestureResult handleGesture(const LocationEvent& event, const Point& point);

    // Takes the content container as the view's one child (laid out by the caller) and sets
    // the viewport to it; false unless the view then holds exactly one child.
    virtual bool attachContent(const std::shared_ptr<PageStateSet>& set,
                               std::unique_ptr<Container> content, const Container* source);
    // Records the base zoom and applies the opening gesture.
    virtual GestureResult begin(const LocationEvent& event, const Point& point);
    // Returns to the base zoom; the view closes when that animation ends.
    virtual void close();

    double getBaseZoom() const { return baseZoom_; }
    double getDoubleTapZoom() const { return doubleTapZoom_; }
    bool isClosePending() const { return closePending_; }
    std::shared_ptr<PageStateSet> getPageStateSet() const { return pageSet_.lock(); }

  protected:
    // Lays the content of the book out at the view's size with a layout state of its own;
    // false when nothing was laid out.
    bool layOutInView(const std::shared_ptr<RenderDocSection>& section, Container& content);

    double baseZoom_ = 1.0;
    bool closePending_ = false;
    double doubleTapZoom_ = 1.0;
    std::weak_ptr<PageStateSet> pageSet_;
};

// A content view read panel by panel: the page's virtual panels in reading order, stepped
// with eased pan and zoom moves. Its operations are in render/session/PanelContentView.cpp.
class VirtualPanelContentView : public ContentView {
  public:
    using ContentView::ContentView;
    ~VirtualPanelContentView() override;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    bool isPanelView() const override { return true; }
    virtual bool isPanelViewActive() const { return true; }
    bool canStepPanels() const override { return true; }
    // Forward or backward to the neighbouring panel; past the first or last panel the view
    // slides over to the neighbouring page (closing when there is none).
    bool stepPanel(bool forward) override;
    // Forgets the current panel and returns the handler to its resting view.
    void resetView() override;
    void setActive(bool active) override;
    GestureResult handleGesture(const LocationEvent& event, const Point& point) override;
    bool attachContent(const std::shared_ptr<PageStateSet>& set,
                       std::unique_ptr<Container> content, const Container* source) override;
    GestureResult begin(const LocationEvent& event, const Point& point) override;
    void close() override;

    bool hasNextPanel() const;
    bool hasPreviousPanel() const;
    // Records the base zoom and moves to the first (or last) panel, animated.
    void enterAtEdge(bool first);
    void moveToEdgePanel(bool first, bool animated);

    // No current panel.
    static constexpr size_t kNoPanel = static_cast<size_t>(-1);
    const std::vector<VirtualPanel>& getPanels() const { return panels_; }
    size_t getCurrentPanel() const { return current_; }

    // The neighbour slide: it runs, then turns the page; a quiet frame after an abandoned
    // turn tells the observers the preview ended; a zoom change is reported.
    bool stepAnimations(double time) override;
    // While the neighbour slide or its zoom runs, or as the page answers.
    bool isPanZoomBusy() const override;
    // The neighbour (0 none, 1 following, 2 preceding), its page (a panel view, or its plain
    // page) and the running slide with its zoom.
    int32_t getNeighbourDirection() const { return neighbourDirection_; }
    const std::shared_ptr<RenderDocPage>& getNeighbour() const { return neighbour_; }
    const std::shared_ptr<FixedDurationAnimation<Point>>& getSlide() const { return slide_; }
    const std::shared_ptr<FixedDurationAnimation<double>>& getSlideZoom() const {
        return slideZoom_;
    }
    double getSlideStartZoom() const { return slideStartZoom_; }
    double getSlideExtra() const { return slideExtra_; }
    bool isPreviewNotified() const { return previewNotified_; }
    // What the view's layers gave when it was last drawn: one drew in the image drawing's
    // special mode; one was drawn.
    void recordLayerResults(bool special, bool drawn) const {
        layerSpecial_ = special;
        layerDrawn_ = drawn;
    }
    bool lastLayerSpecial() const { return layerSpecial_; }
    bool lastLayerDrawn() const { return layerDrawn_; }

  private:
    // The neighbouring page in panel order, skipping blank pages: its open panel view, or its
    // page; null when there is none.
    std::shared_ptr<RenderDocPage> findNeighbour(bool forward) const;
    // Tells the observers a page-turn preview started (once per turn).
    void announcePreview(bool forward);
    bool enterNeighbour(bool forward);
    void startNeighbourSlide();
    // What a handled gesture means for the panels: edges, releases and pinches.
    void panelReactions(const LocationEvent& event);
    // The slide's step: turns the page when it ends; whether anything moved.
    bool advanceSlide(int64_t elapsed);
    bool setUpPanels();
    void resetPanelState(bool reasons);
    void moveToPanel(size_t target, bool animated);
    size_t panelNearestToViewCentre() const;
    void panelNavigation(GestureResult& result, const LocationEvent& event, const Point& point);

    std::vector<VirtualPanel> panels_;
    size_t current_ = kNoPanel;
    bool leftToRight_ = true;
    bool refindPanel_ = false;
    int32_t changeReason_ = 0;
    bool metricPending_ = false;
    double slideExtra_ = 0;
    int32_t neighbourDirection_ = 0;
    std::shared_ptr<RenderDocPage> neighbour_;
    std::shared_ptr<FixedDurationAnimation<Point>> slide_;
    std::shared_ptr<FixedDurationAnimation<double>> slideZoom_;
    double slideStartZoom_ = 0;
    bool slideUsesExtra_ = false;
    bool cancelNotice_ = false;
    bool previewNotified_ = false;
    bool zoomChangePending_ = false;
    mutable bool layerSpecial_ = false;
    mutable bool layerDrawn_ = false;
};

// Tells the page-state set that its panel view changed panel (logs a set that is missing).
void emitChangePanelMetric(const std::shared_ptr<PageStateSet>& set);

}  // namespace qz
