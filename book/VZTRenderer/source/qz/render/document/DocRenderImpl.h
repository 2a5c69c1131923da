// The document renderer: one view of a book with its shared render state, settings, reading
// order, visited links and navigation observers, created by its document (a root) or by
// another renderer (a child sharing the root's state), and torn down in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "qz/render/kinds/BackLinkState.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/GestureResult.h"
#include "qz/render/document/IndexerNotificationBridge.h"
#include "qz/render/document/LoadedPageWindow.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/SharedRenderState.h"
#include "qz/render/document/TableRenderer.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/layout/LocationEvent.h"
#include "qzsdk/Position.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IDigitalBook;
class IReadingOrder;
class IStructure;
}  // namespace qzsdk

namespace qz {

class ContentDecorationClickLogger;
class DocumentIndexer;
class CursorHelper;
class IContentDecorationEventListener;
struct PositionSpan;
class EditingHelper;
class TableCache;
class IHitTestPredicate;
class PageRenderProxy;
class IHitTestRectPredicate;
class ImageResourceProxy;
class PageStateSet;
class IPageSelection;
class ISelectionGestureHandler;
struct TalvenMetrics;
class IAnnotationBar;
class PanZoomViewport;
namespace Edit {
class IEdit;
}
namespace Layout {
class ContentProvider;
}
namespace Plugin {
class IPluginListenerFactory;
class Manager;
}

class DocRenderImpl : public DocumentRender {
  public:
    // A root (asChild false) makes the shared state from the settings; a child takes the
    // parent's state, which must be given.
    DocRenderImpl(IDocument* document, const LayoutSettings& layoutSettings,
                  const RenderSettings& renderSettings,
                  const ExperienceSettings& experienceSettings,
                  std::shared_ptr<qzsdk::IReadingOrder> readingOrder, bool asChild,
                  std::shared_ptr<SharedRenderState> parentState, bool indexingEnabled);
    ~DocRenderImpl() override;
    DocRenderImpl(const DocRenderImpl&) = delete;
    DocRenderImpl& operator=(const DocRenderImpl&) = delete;

    // What the containers of its pages ask.
    bool supportsViewer(int kind) const override;
    bool isSelectionEnabled() const override;
    std::shared_ptr<RenderingState> getRenderingState() const override { return nullptr; }
    const ExperienceSettings* getExperienceSettings() const override;
    // The image manager of the document shown; empty outside a document.
    std::shared_ptr<ImageManager> getImageManager() const override;
    const std::set<int32_t>* getVisitedLinks() const override { return &visitedLinks_; }

    IDocument* getDocument() const override { return shared_->document; }
    std::shared_ptr<RenderPropertyList> getRenderProperties() const override {
        return shared_->renderProperties;
    }
    bool addNavigationHandler(Callbacks::Navigation::Handler* handler) override;
    bool removeNavigationHandler(Callbacks::Navigation::Handler* handler) override;
    void onVisitedLinksChanged() override;
    void setPaginationCacheDirectory(const std::string& directory) override;
    // No page images are made: pages are drawn container by container.
    bool pageImagesEnabled() const override { return false; }

    // Rendering.
    int renderCurrentPage(int64_t* elapsed) override;
    int renderRegion(bool progressive, const Rectangle& source, const Rectangle& target) override;
    // A target rectangle of width 0 in the settings' region draws the whole page.
    int renderPage(const RenderSettings& settings) override;
    int renderPageRegion(const Rectangle& source, const Rectangle& target) override;
    // Draws the whole page scaled into width × height; the canvas transform is left as found.
    int renderThumbnail(int width, int height) override;
    // While the experience settings ask for overlays on request, draws the selection overlays
    // over the page drawn; 1005 when the page shown is not drawn.
    int drawOverlays() override;
    // The extra selection handlers, the main one and the annotation bar draw over the page.
    void drawSelectionOverlays();
    // With an active viewer these are the viewer's; the render mode switch is also set here.
    bool isRenderComplete() const override;
    void enableRenderMode() override;
    void disableRenderMode();
    int getRenderMode() const { return renderMode_; }
    bool ensureCanvas(ImageBufferFormat format, int width, int height) override;
    bool setCanvas(std::shared_ptr<__AbstractCanvas> canvas) override;
    std::shared_ptr<__AbstractCanvas> getCanvas() const override;
    // After a page change or an invalidation: asks for the page to be drawn again and starts
    // the animation accounting afresh; with notify the reading position is taken again.
    void finishPageRender(bool notify);

    // Settings and invalidation.
    int updateLayoutSettings(const LayoutSettings& settings) override {
        return setLayoutSettings(settings);
    }
    int setLayoutSettings(const LayoutSettings& settings) override;
    int setRenderSettings(const RenderSettings& settings) override;
    int setExperienceSettings(const ExperienceSettings& settings) override;
    void applyExperienceSettings(const ExperienceSettings& settings, bool force);
    void invalidate(const qzsdk::__PositionSet& changed) override;
    int setDecorationProvider(IContentDecorationDataProvider* provider) override;
    IContentDecorationDataProvider* getDecorationProvider() const override {
        return decorationProvider_.load();
    }
    // Keeps the provider weakly; while it lives it tells the document of its changes.
    int setHighlightProvider(const std::shared_ptr<IContentDecorationDataProvider>& provider);
    std::weak_ptr<IContentDecorationDataProvider> getHighlightProvider() const override;
    void resetRenderState() override;
    void resetPageCache();
    void setPaginationCacheDir(const std::string& directory) { setPaginationCacheDirectory(directory); }
    // The family (when not empty) and size of the renderer's own text properties.
    void setFont(const std::string& family, int size) override;

    // The content provider made at construction from the document and the layout settings;
    // a missing one is reported and made again.
    std::shared_ptr<Layout::ContentProvider> getContentProvider() override;

    // Resources and background work.
    // A container arrived: the document's image manager reloads the images waiting for it.
    void onResourceAvailable(const char* name) override;
    // The shared render state, compared by the page-render proxies.
    std::shared_ptr<const void> getRenderStateIdentity() const override;
    // A rendered or prepared page is reported shown to the plug-in listener.
    void addObserver(const std::shared_ptr<RenderDocPage>& page) override;
    Preloader::AsyncLoader* getPreloader() const override;
    // Starts the preloader's worker when it is not running (on), or stops it (off).
    void applyPreloading(bool on);
    // Drops the queued preloading work of every renderer and stops the work running.
    void cancelPendingPreloads();
    // Takes the finished section layouts tagged with the root key into the page cache (the
    // sections this renderer asked for) and answers how many it took.
    size_t collectPreloads();
    // Stores finished sub-page preparations into their page-state sets unless already stored.
    size_t storePreloadedSubPages();
    // Lays out the section in the background (blocking: at once), its first page prepared.
    void preloadSection(qzsdk::SymbolID sectionId, bool blocking);
    // Lays out and prepares the page after the set (forward) or before it in the background.
    void preloadNeighbour(const std::shared_ptr<PageStateSet>& set, bool forward, bool blocking);
    // Lays the sub-page of the set out again in the background (blocking: at once), from the
    // set's first position; the set waits for it as pending.
    void preloadPage(const std::shared_ptr<PageStateSet>& set, Preloader::SubPageKey key,
                     bool blocking);
    // Draws the set's page into an image in the background (blocking: at once), as a page-render
    // proxy at the view size; the proxy, or null without a page or preloader.
    std::shared_ptr<PageRenderProxy> preloadRendering(const std::shared_ptr<PageStateSet>& set,
                                                      bool blocking);
    // After a page turn: the page after the new one (forward) or before it is laid out in the
    // background, while background preloading is on and the worker runs.
    void preloadAfterTurn(bool forward);
    // Lays out the page after the set (forward) or before it, in the background when the
    // preloader has a worker and at once otherwise; the page is not reported as shown.
    void layOutNeighbour(const std::shared_ptr<PageStateSet>& set, bool forward);
    // Runs the call with the background-preloading switch of the experience settings off; the
    // settings the renderer had are back in place afterwards. The call's answer.
    bool withoutBackgroundPreloading(const std::function<bool()>& call);
    // Settings that change only the editing switch: the shared settings and the editing
    // helper follow it.
    void takeEditingSwitch(bool on);
    // Marks the renderer for a refresh, which the next background relayout delivers.
    void requestRefresh() override { relayoutPending_.store(true); }
    void notifyRelayout() override;

    // Changed decorations. Every cached page is drawn again; a current page that shows the
    // start or end is laid out again from its first position (true when it was); the cached
    // pages meeting the position-id range are drawn again.
    void refreshCachedPages() override;
    bool relayoutPageShowing(const qzsdk::Position& start, const qzsdk::Position& end) override;
    void dropPageImages(int64_t firstId, int64_t lastId) override;
    // Every page's decoration map, the shown page's included, is built again on next use.
    void dropDecorationMaps() override;

    // Observers.
    // A page reports itself shown; the installed listener hears of it.
    void pluginPageShown(const std::shared_ptr<RenderDocPage>& page);
    // Installs the listener (flag set) or removes it; answers true and the listener.
    std::pair<bool, PageShownListener*> setTrackedValue(bool flag,
                                                        PageShownListener* value) override;

    // Queries.
    bool getPageComponentSize(float& width, float& height) const override;
    bool getPageComponentSizeRounded(int& width, int& height) const override;
    int getPageStatus(bool documentEnds, int mode, bool own) override;
    bool isFixedLayout() const override;
    bool isDebugOverlayOn() const override;
    // The page's four insets; 1009 for books that pop up continuously, 1005 while the page
    // shown has none (pages keep no insets here).
    int getPageInsets(float insets[4]) const override;
    // Whether the text column left between the margins is too narrow for the font size
    // (never for Chinese and Japanese books).
    bool isMarginTooNarrow() const override;
    // The fixed width and height of a scale-to-fit element: 1001, or 1005 for another element
    // or a size below one pixel.
    int getFixedWidthHeightOfContent(qzsdk::SymbolID elementId, float& width,
                                     float& height) const override;
    // The image proxy of a resource at full scale, loaded now or (preload) requested; null
    // while the renderer has no image manager.
    std::shared_ptr<ImageResourceProxy> getImage(qzsdk::SymbolID resourceId,
                                                 bool preload) const override;
    // Whether the book's content holds the object of that id (handed out in out).
    bool hasBookContent(qzsdk::SymbolID id, std::shared_ptr<qzsdk::IStructure>& out) const override;

    qzsdk::IDigitalBook* getDigitalBook() const override;
    std::shared_ptr<LayoutSettings> getLayoutSettings() const override {
        return shared_->layoutSettings;
    }
    const std::shared_ptr<RenderSettings>& getRenderSettings() const override {
        return shared_->renderSettings;
    }
    const std::shared_ptr<SharedRenderState>& getSharedState() const { return shared_; }
    const std::shared_ptr<qzsdk::IReadingOrder>& getReadingOrder() const override {
        return readingOrder_;
    }
    qzsdk::SymbolID getDefaultSection() const { return defaultSection_; }
    const qzsdk::Position& getLastPosition() const override { return lastPosition_; }
    void setLastPosition(const qzsdk::Position& position) override { lastPosition_ = position; }
    PreloadKey getRootPreloadKey() const { return shared_->rootKey; }
    PreloadKey getGenerationKey() const;
    // Advances the generation key (every invalidation does).
    void advanceGenerationKey();
    float getInlineSizeStep() const { return inlineSizeStep_; }
    uint64_t getAnimationThreshold() const { return animationThreshold_; }
    const std::string& getPaginationCacheDirectory() const { return paginationCacheDirectory_; }
    bool isChild() const { return isChild_; }

    void setNavigationContext(void* context) override { shared_->navigationContext = context; }
    void setSharedOption(bool option) override { shared_->sharedOption = option; }
    void setFrameTimeLogging(bool on) override { shared_->frameTimeLogging = on; }
    // The host's texts for the viewers (not owned; null takes them back).
    void setStringProvider(const StringProvider* provider) override {
        shared_->stringProvider = provider;
    }
    const StringProvider* getStringProvider() const { return shared_->stringProvider; }
    // The shared layout settings themselves, which every renderer of the view reads.
    const std::shared_ptr<LayoutSettings>& getLayoutSettingsRef() const override {
        return shared_->layoutSettings;
    }
    // Kept for hosts that call it; does nothing.
    void reservedHook() override {}
    void setSharedValue(int32_t value) override;
    int32_t getSharedValue() const;

    // Page lookup; each answers an empty page when nothing is found.
    std::shared_ptr<SectionPageCache::Entry> getSectionCache(qzsdk::SymbolID sectionId,
                                                             bool create);
    DocumentPage getFirstPageOfSection(const std::shared_ptr<SectionPageCache::Entry>& cache,
                                       bool create);
    DocumentPage getPageForSection(qzsdk::SymbolID sectionId) override;
    DocumentPage getPageAtSectionIndex(int index) override;
    // 0 and the id of the section holding the position, or the book's error code.
    int findSectionContaining(const qzsdk::Position& position, qzsdk::SymbolID& section);
    DocumentPage getPageAtPosition(const qzsdk::Position& position) override;
    // Mode 0 links a page laid out from an estimated start with the section's first page.
    DocumentPage getPageAtPositionInternal(const qzsdk::Position& position, int mode,
                                           const qzsdk::Position& hint);
    DocumentPage getPageForPositionId(uint32_t id) override;
    uint32_t convertToPositionID(const qzsdk::Position& position);

    // Navigation; each answers whether the current page changed.
    bool goToFirstPage() override;
    bool goToSection(qzsdk::SymbolID sectionId) override;
    bool goToSectionIndex(int index) override;
    DocumentPage refreshPage() override;
    bool goToNextPage(bool stepAcross, bool notifyLeave) override;
    bool goToPreviousPage(bool stepAcross, bool notifyLeave) override;
    bool nextPanel() override;
    bool previousPanel() override;
    bool goToNextSection() override;
    bool goToPreviousSection() override;
    bool goToPosition(const qzsdk::Position& position) override;
    bool goToPositionId(uint32_t id) override;
    DocumentPage getCurrentPage() const override;

    // After a change of layout: drops the cached pages and shows the page of the last position
    // again, notifying the observers when asked.
    void refreshAfterLayoutChange(bool notify, bool dropSettings);
    // Drops the cached pages (of every layout when settings is null) and the current page.
    void resetCaches(const std::shared_ptr<LayoutSettings>& settings, bool closeViewers);
    // Takes the reading order the settings name ("default" unless they override it); whether
    // it changed.
    bool selectReadingOrder(const LayoutSettings& settings);
    // The page cache dropped a section's pages.
    void onSectionDropped(qzsdk::SymbolID sectionId);
    // The pages of the chain from first give their layouts back; each is laid out again from
    // its record when it is needed.
    void releasePageLayouts(const std::shared_ptr<PageStateSet>& first);
    // Phases of the host's own work; ending one may tell the page the reader came from that it
    // is left.
    void beginHostBusy() override;
    void endHostBusy(bool flag) override;
    bool isHostBusy() const { return hostBusy_; }

    // The reading order's sections.
    qzsdk::SymbolID nextSection(qzsdk::SymbolID section) const;
    qzsdk::SymbolID previousSection(qzsdk::SymbolID section) const;
    unsigned sectionCount() const;
    qzsdk::SymbolID firstSection() const;
    qzsdk::SymbolID lastSection() const;
    qzsdk::SymbolID sectionAt(int index) const;
    int sectionIndex(qzsdk::SymbolID section) const;

    // What page state sets ask of their renderer.
    // Lays out the pages after the set and links them.
    void layoutForward(const std::shared_ptr<PageStateSet>& set, bool byPosition);
    // Stores sub-pages still waiting in background work into the set (none are kept here).
    void stopPendingWork(PageStateSet& set) { (void)set; }
    // The set holding the position; with link false the page found is not linked into the
    // cached chain.
    std::shared_ptr<PageStateSet> getPageSetAtPosition(const qzsdk::Position& position,
                                                       bool link) override;
    // The first page of the next section (forward) or the last page of the previous one.
    std::shared_ptr<PageStateSet> getPageSetInAdjacentSection(PageStateSet& from, bool forward,
                                                              bool link);
    std::shared_ptr<PageStateSet> getPageInAdjacentSection(const RenderDocPage& page, bool forward,
                                                           bool exact, int flags) override;
    void onPaginationChanged();
    void onSectionPagesChanged(uint32_t sectionId);
    bool isTrailingBlankSkipped() const { return trailingBlankSkipped_; }
    void setTrailingBlankSkipped(bool on) { trailingBlankSkipped_ = on; }
    bool isPanelViewActive() const override { return panelViewActive_; }
    void setPanelViewActive(bool on) override;
    bool isEditingEnabled() const { return editingEnabled_; }
    // While editing is enabled the renderer has an editing helper; without one an edit answers
    // 1022.
    void setEditingEnabled(bool on);
    int onEdit(const std::shared_ptr<Edit::IEdit>& edit) override;
    const std::shared_ptr<EditingHelper>& getEditingHelper() const { return editingHelper_; }
    // The table cache of the document and the current layout settings, which the renderer
    // holds (emptied) from the time the settings are taken, and hands to its editing helper.
    std::shared_ptr<TableCache> holdTableCache();
    const std::shared_ptr<TableCache>& getTableCache() const { return tableCache_; }
    // After an edit: the cached pages of the entry's section go from the page state on (the
    // page before it is laid out on again; the whole section when it is the first).
    void onPageEdited(const std::shared_ptr<PageStateSet>& set,
                      const std::shared_ptr<SectionPageCache::Entry>& entry);
    // Empties the current page under the page lock.
    void resetCurrentPage();
    // With the fit switch of the layout settings on, scales the page to the view size (the
    // smaller of the two ratios); whether the scale changed.
    bool fitPageToViewport(RenderDocPage* root) override;
    bool getAllowEstimatedStart() const { return allowEstimatedStart_; }
    void setAllowEstimatedStart(bool on) { allowEstimatedStart_ = on; }
    const std::shared_ptr<SectionPageCache>& getPageCache() const { return pageCache_; }
    // The caret service, made on first request and kept as long as the renderer.
    std::shared_ptr<CursorHelper> getCursorHelper() override;
    // Removes the content view open over the current page, leaves panel view and tells the
    // navigation observers.
    // The active viewer closes its content view first. Whether this page's view closed.
    bool closeContentView() override;
    // The viewer option byte: 1 for a new renderer, copied into every component viewer it
    // makes; a table renderer clears its viewer's.
    uint8_t getViewerOption() const { return viewerOption_; }
    void setViewerOption(uint8_t option) { viewerOption_ = option; }
    // Opens a content view over the innermost container of the book's content under the point
    // (page coordinates) of the current page, with the event that asked for it; the active
    // viewer opens it on its own page. Whether a view opened.
    bool openContentView(const Point& point, const LocationEvent& event) override;
    // Whether the renderer tells navigation observers of its moves (it has an observer list).
    bool notifiesNavigation() const override;
    NavHandlers* getNavigationHandlers() const override { return handlers(); }
    // Whether the pan-and-zoom notices of this renderer's page reach the observers; a viewer
    // that keeps its own zoom answers for itself.
    virtual bool notifiesPanZoomChanges() const { return true; }
    // Class queries the component viewers answer for themselves: an overlay viewer is drawn
    // over its parent's page; an image viewer shows one picture; a viewer that does not
    // accept new layout settings keeps its own.
    virtual bool isOverlay() const { return false; }
    virtual bool isImageViewer() const { return false; }
    virtual bool acceptsLayoutSettings() const { return true; }
    // The parent's page was replaced by a refresh; the component viewers follow it.
    virtual void onParentPageChanged(const std::shared_ptr<PageStateSet>& pageSet) {
        (void)pageSet;
    }
    // The panel view's page turn after its slide to the neighbouring page: across sections,
    // quiet, without leaving panel view; whether the page changed.
    bool turnPageFromPanelView(bool forward) override;

    // Selection (DocRenderImplSelection.cpp). The main selection handler and its gesture
    // handler are made on first use and live as long as the renderer; transient highlighters
    // are made on request and kept until dropped. After a page is drawn, every handler's
    // published look counts as drawn.
    std::shared_ptr<IPageSelection> getSelectionHandler() override;
    // After the book changed: the selection handler, when one exists, reads the book again.
    void resetSelectionsForDocChange();
    std::shared_ptr<ISelectionGestureHandler> getSelectionGestureHandler();
    std::shared_ptr<IPageSelection> createTransientHighlighter();
    void dropTransientHighlighter(const std::shared_ptr<IPageSelection>& highlighter);
    void markSelectionsDrawn();
    // After the pages were laid out again: a running selection gesture is given up, finished
    // selections and highlights are measured again on the new page.
    void refreshSelections();
    // Background indexing through the renderer's indexer bridge.
    using DocRenderIndexerNotificationBridge = qz::DocRenderIndexerNotificationBridge;
    // The bridge's indexer; null while indexing is off.
    std::shared_ptr<IDocumentIndexer> getIndexer() const override;
    std::shared_ptr<DocumentIndexer> getDocumentIndexer() const;
    IndexerNotificationBridge* getIndexerBridge() const { return indexerBridge_.get(); }
    void notifyIndexerObservers() override;
    // What an edit tells the indexer: the section's indexed pages from the page before the
    // changed position on are dropped; the indexer waits while the edit runs; at its end the
    // indexer takes the reading order again and starts afresh.
    void truncateIndexedSection(uint32_t sectionId, const qzsdk::Position& changed);
    // The book attached an asset: images waiting for it are loaded, and the indexer hears of
    // it.
    void onAssetAttached(const std::string& assetId);
    void pauseIndexerForEdit();
    void reloadIndexerSections();
    // Component viewers (DocRenderImplViewers.cpp).
    // A note viewer for the note at the position, owned by the caller; null when the
    // position's section is not found.
    DocRenderImpl* createNoteRender(const qzsdk::Position& position, bool showViewerControls,
                                    bool ownLayoutSettings) override;
    // Opens the note viewer over the rendered current page as the active viewer (the previous
    // one is released); false without a rendered page or when none could be made.
    bool openNoteViewer(const qzsdk::Position& position) override;
    bool isViewerActive() const override { return activeViewer_ != nullptr; }
    const std::shared_ptr<DocRenderImpl>& getActiveViewer() const { return activeViewer_; }
    // Closes the chain of viewers from the innermost one and drops the active viewer.
    void closeViewerChain();
    // After a render of the active viewer: a viewer that reports itself closed is released,
    // going first to the position it asked for; true when it was released.
    bool releaseClosedViewer();
    // Viewer kinds 1, 4, 8 and 16 open unless the experience settings suppress viewers or the
    // debug flag of the kind is set.
    bool isViewerKindAllowed(int kind) const override;
    // Whether the renderer opens viewers of the kind (viewers refuse some).
    virtual bool isFeatureEnabled(int kind) const { return isViewerKindAllowed(kind); }
    // Opens an image viewer on the resource over the rendered current page; false without one.
    bool openImageViewer(qzsdk::SymbolID resource, const Rectangle& rect,
                         qzsdk::ElementID elementId, int loadingMode,
                         uint32_t backgroundColor) override;
    bool openContainerViewer(const std::shared_ptr<qzsdk::IStructure>& structure,
                             const Rectangle& rect,
                             std::unique_ptr<ContainerViewerConfig> config) override;
    // The table viewer of the element's table on the rendered page, owned by the caller; null
    // for any other element.
    TableRenderer* createTableViewer(qzsdk::ElementID elementId) override;
    // Opens the image or vector-graphics viewer of the element on the innermost page; 1002.
    int openViewerForElement(qzsdk::ElementID elementId) override;
    // A snippet viewer from start to end, owned by the caller; null when either position has
    // no section or the end's section comes before the start's.
    DocRenderImpl* createSnippetRender(const qzsdk::Position& start, const qzsdk::Position& end,
                                       bool showViewerControls, bool ownLayoutSettings);
    // Closes the viewer open and shows the snippet laid out in width × height (0: defaults).
    bool openSnippetViewer(const qzsdk::Position& start, const qzsdk::Position& end, int width,
                           int height);
    // The innermost renderer of the viewer chain (this one without viewers).
    DocRenderImpl& innermostRenderer();
    // Rendering and events with an active viewer: the viewer's, then a closed viewer is
    // released.
    int renderViewerFrame(int64_t* elapsed);
    int renderViewerPage(const RenderSettings& settings);
    bool handleViewerEvent(ReaderEvent& event);
    // New layout settings reach the viewer: a container viewer absorbs what it can or closes,
    // other viewers lay their component out again.
    void passLayoutSettingsToViewer(const LayoutSettings& settings);
    // The pan-and-zoom handler of the innermost page; null when none.
    virtual std::shared_ptr<PanZoomViewport> getPanZoomHandler();
    // The handler's scale, 1 without one.
    double getScale() override;
    // The experience settings' zoom range on the handler (a viewer keeps its own range).
    void applyZoomLimits(PanZoomViewport& handler) const { configurePanZoomHandler(handler); }
    virtual void configurePanZoomHandler(PanZoomViewport& handler) const;
    // Viewport operations on the innermost page: 1001 once the page has a handler (made for
    // the page when it has none), 1005 without a page.
    int preparePanZoom() override;
    bool hasPanZoom() override { return getPanZoomHandler() != nullptr; }
    // The handler glides (durationMs 0: jumps) to the offset and scale; false without a page.
    bool animateTo(const Point& offset, double scale, int64_t durationMs) override;
    bool zoomTo(double scale, const Point& anchor, int64_t durationMs) override;
    // The handler's offset and scale; false without a handler.
    bool getOffsetAndScale(Point& offset, double& scale) override;
    bool isPanZoomBusy() override;
    // The handler scrolls to the offset; false without a page.
    bool scrollTo(const Point& offset, int64_t durationMs, bool interruptible) override;
    // The handler's offset; zero without a handler.
    Point getViewportOffset() override;
    // The part of the page's content the view shows, in content coordinates (own: this
    // renderer's page, not the viewer's); all zero without a rendered page.
    Rectangle getContentRect(bool own) override;
    // The page's content at the handler's scale, with the page's insets; zero without a
    // handler.
    std::pair<float, float> getContentSize() override;

    // The viewer chain (DocRenderImplViewerChain.cpp).
    // A component viewer for the element of the rendered page (a picture component opens in
    // an image component viewer), owned by the caller; null for any other element.
    DocRenderImpl* createComponentRender(qzsdk::ElementID elementId, int loadingMode,
                                         bool ownLayoutSettings);
    // Opens the component viewer of the element as the active viewer; whether one is active.
    bool openComponentViewer(qzsdk::ElementID elementId, int loadingMode, bool ownLayoutSettings);
    // The innermost renderer's current page; with own this renderer's.
    DocumentPage getCurrentPage(bool own) const;
    // The active viewer hears that this renderer's page was replaced.
    void tellViewerOfParentPage();
    // Hooks the viewers answer; without a viewer nothing happens (false).
    bool viewerHook1() override;
    bool viewerHook2() override;
    // Whether a further viewer may open: the active viewer's answer, else true.
    virtual bool canOpenViewer();
    // A document renderer is the main renderer; viewers answer for themselves.
    virtual bool isMainRenderer() const { return true; }
    bool isInnermostMain();
    // After a viewport change: the innermost page is drawn again with its decorations, and
    // the observers hear that pan and zoom moved.
    void followViewportChange();

    // Hit tests over the page shown. Result codes: 1001 hit, 1002 no fallback available, 1005
    // nothing hit (or no page).
    int hitTestSelectable(const Point& point, const SelectableRequest& request,
                          qzsdk::Position& start, qzsdk::Position& end) override;
    // Runs the predicate over the page shown; the positions under its point (a point predicate)
    // or its rectangle (a rectangle predicate).
    int hitTestPositions(IHitTestPredicate& predicate, qzsdk::Position& start,
                         qzsdk::Position& end);
    // The words under a line (an underline's rectangle) or a rectangle, snapped to words: a
    // word less covered than the threshold at either end is left out.
    int hitTestLine(const Rectangle& rect, qzsdk::Position& start,
                    qzsdk::Position& end) override;
    int hitTestRectangle(const Rectangle& rect, qzsdk::Position& start,
                         qzsdk::Position& end) override;
    // The position in the scale-to-fit container nearest the point.
    int hitTestPoint(float x, float y, float radius, qzsdk::Position& position) override;
    int getRangeRects(const qzsdk::Position& start, const qzsdk::Position& end,
                      std::vector<Rectangle>& rects) override;
    // The rectangle between two coordinate positions; 1005 for other positions.
    int getRectFromPositions(const qzsdk::Position& a, const qzsdk::Position& b,
                             Rectangle& rect) const override;
    // 1001 inside or on the circle, 1002 outside, 1005 without a page shown.
    int isPointWithinRadius(float x, float y, float cx, float cy, float radius) const;
    // In selection mode 1 only a range the page shown holds entirely; any range otherwise.
    bool rangeOnCurrentPage(const qzsdk::Position& a, const qzsdk::Position& b,
                            int selectionMode) const;

    // Reader events: whether the event was handled. handleEvent also tells the navigation
    // observers when pan and zoom starts, moves and ends.
    bool handleEvent(ReaderEvent& event) override;
    bool handleReaderEvent(ReaderEvent& event);
    bool isGestureOpen() const { return gesture_.open; }
    // Whether reader events reach the selection gestures and the annotations (the experience
    // settings' annotation-events switch).
    bool annotationEventsEnabled() const;
    // The host's handler of presses on interactive elements and decorations, shared with the
    // child renderers (not owned; null removes it).
    void setInteractionHandler(IContentDecorationEventListener* handler) override;
    IContentDecorationEventListener* getInteractionHandler() const;
    // The decoration click listener selects through this renderer's selection handler and
    // reads styles from the document's storage; it becomes the interaction handler.
    void attachDecorationClickListener(ContentDecorationClickLogger& listener);
    // A further selection handler (a transient highlighter) kept with the renderer's extra
    // handlers; 1001, or 1007 without out.
    int createSelectionHandler(std::shared_ptr<IPageSelection>* out) override;

    // The back link (DocRenderImplBackLink.cpp): after a link followed from a viewer, the
    // position to return to, highlighted with its icon on the page that shows it.
    BackLinkState* getBackLinkState() override { return backLink_.get(); }
    // Links followed from a page of this renderer (handleLinkEvent).
    GestureResult followLinkFrom(Container* page, uint32_t target, bool followAsNote,
                                 const qzsdk::Position& keep) override;
    // A link a viewer asks its parent to follow: kind 2 is a link; the first switch passes the
    // request on to this renderer's parent, the second follows it here with a back link.
    struct PendingLink {
        int32_t kind = 0;
        bool passOn = false;
        bool follow = false;
        qzsdk::Position position;
    };
    const PendingLink& getPendingLink() const { return pendingLink_; }
    void setPendingLink(const PendingLink& link) { pendingLink_ = link; }
    // Records the position as the back link's return position and goes there; whether the
    // page changed.
    bool followLinkWithBackLink(const qzsdk::Position& position);
    // After the active viewer drew: a link it asks for is passed on or followed, and the viewer
    // chain closes; whether it asked for one.
    bool takeViewerPendingLink();

    // Plug-in views and installed page states.
    // The plug-in manager of the shared state; null for a renderer made without one.
    Plugin::Manager* getPluginManager() const;
    // Installs the host's listener factory into the plug-in manager (null when flag is clear),
    // the page-shown listener's counterpart of setTrackedValue;
    // answers true and the factory installed.
    std::pair<bool, Plugin::IPluginListenerFactory*> setTrackedFactory(
        bool flag, Plugin::IPluginListenerFactory* value);
    // The pages from first on that have a laid-out page leave the plug-in manager.
    void untrackPages(const std::shared_ptr<PageStateSet>& first);
    // Takes the page state the source renderer has for the position as the page shown, marked
    // drawn; whether it did.
    bool adoptPageState(DocumentRender& source, const qzsdk::Position& position) override;
    void claimPageState(PageStateSet& set) override;
    // The set was laid out for this renderer or shown by it: it stays loaded, and a set laid
    // out or shown longer ago is unloaded to its record.
    void keepPageLoaded(const std::shared_ptr<PageStateSet>& set) { loadedPages_.touch(set); }
    Point getGestureStart() const { return {gesture_.x, gesture_.y}; }

    // Word glosses: the sizes of this renderer's layout settings and default font, kept by the
    // line-gap step (null until glosses were first switched on), and the step itself: with
    // glosses on it recomputes them and, with apply, gives the root style the room lines leave
    // above themselves ("min_line_gap"); with glosses off and apply it takes that room away.
    std::shared_ptr<const TalvenMetrics> getTalvenMetrics() const override;
    void applyLineGap(bool apply);

    // The annotation test bar, while the experience settings switch it on (null otherwise).
    const std::shared_ptr<IAnnotationBar>& getAnnotationBar() const { return annotationBar_; }
    // The bar's button under a tap (its index), -1 when the bar is not shown or none is there.
    int tapAnnotationBar(float x, float y);
    // Draws the bar while it is switched on and a selection exists.
    void drawAnnotationBar(__AbstractCanvas& canvas);

  private:
    // The cursor helper turns the page when a caret moves past its last or first line.
    friend class CursorHelper;

    // Navigation steps.
    bool showPage(DocumentPage page, int kind, int flags);
    // After a turn the shown page's spread navigator starts at the stop the reader comes to:
    // the first after a forward turn, the last after a backward one; a jump leaves it.
    void scrollNavigatorOnShow(const DocumentPage& page, int kind);
    bool stepPage(bool stepAcross, bool forward, int flags);
    bool turnPage(bool stepAcross, bool forward, bool quiet, int flags, bool leavePanel);
    bool stepSection(bool forward);
    bool stepPanel(bool forward);
    bool goToPositionInternal(const qzsdk::Position& position);
    void afterNavigation(const DocumentPage& before, int kind);
    void finishNavigation(bool ok, const DocumentPage& before);
    void notifyNavigation(const DocumentPage& before, int kind);
    void flushDeferredNotification();
    DocumentPage findPageByWalking(const qzsdk::Position& position,
                                   const std::shared_ptr<PageStateSet>& first);
    // The book's estimate of position ids per page.
    double estimatePositionsPerPage() const;
    void switchReadingOrderPosition();
    NavHandlers* handlers() const { return shared_ ? shared_->navigationHandlers.get() : nullptr; }
    // The observers of pan-and-zoom notices; null while this renderer sends none.
    NavHandlers* panZoomObservers() const {
        return notifiesPanZoomChanges() ? handlers() : nullptr;
    }

    void initRoot(IDocument* document, const LayoutSettings& layoutSettings,
                  const RenderSettings& renderSettings,
                  const ExperienceSettings& experienceSettings);
    // Takes the shared state: the pending style entries of its layout settings are registered
    // with the document's style storage and leave the settings; the line-gap step runs (with
    // apply, its property is set or removed on the shared render properties).
    void initFromParent(std::shared_ptr<SharedRenderState> state, bool apply);
    // Stores the settings' pending style entries in the document's style storage, in order, up
    // to the first without an id or a style; whether any was stored.
    static bool registerPendingStyleEntries(const IDocument* document,
                                            const LayoutSettings& layout);
    // The root's preloader over the document's book; registers this renderer with it.
    void createPreloader();
    // A child unregisters and drops its queued work; the root stops and drops the preloader.
    void releasePreloader();
    // Runs the function on every cached page of every cached section, by the links made.
    void forEachCachedPage(const std::function<void(PageStateSet&)>& function);
    // The layout request of preloading work: the shared settings and properties, the root key.
    Preloader::LayoutRequest makeLayoutRequest() const;
    // Counts the time the page has been drawn without animations; once past the threshold
    // the page's neighbours are prepared (once per page).
    void accountAnimationTime(DocumentPage& page, int64_t elapsed, bool stillAnimating,
                              bool complete, bool partial);
    // The render property list made from the shared layout settings.
    void rebuildRenderProperties();
    // Panel view is left for the page: it is on, the page is a panel page and the document has
    // no publisher panels of its own.
    bool panelViewExitHolds(const DocumentPage& page) const;
    // What a full page render draws over the page: the frame-time graph while frame times are
    // logged, and the built-in render mark while the experience settings ask for it.
    void drawAfterPage(__AbstractCanvas& canvas);

    float inlineSizeStep_ = -1.0f;
    std::shared_ptr<SharedRenderState> shared_;
    std::shared_ptr<Layout::ContentProvider> contentProvider_;
    std::shared_ptr<EditingHelper> editingHelper_;
    std::shared_ptr<TableCache> tableCache_;
    std::shared_ptr<qzsdk::IReadingOrder> readingOrder_;
    qzsdk::Position lastPosition_;
    qzsdk::SymbolID defaultSection_ = 0;
    std::set<int32_t> visitedLinks_;
    std::string paginationCacheDirectory_;
    mutable std::mutex keyLock_;
    uint64_t animationThreshold_ = 350000;
    bool isChild_ = false;
    bool imageRequestFlag_ = false;
    bool allowEstimatedStart_ = false;
    bool indexingEnabled_ = false;

    // Navigation state.
    std::shared_ptr<SectionPageCache> pageCache_;
    LoadedPageWindow loadedPages_;
    mutable std::recursive_mutex pageLock_;
    DocumentPage currentPage_;
    bool lastTurnForward_ = true;
    bool lastNavForward_ = true;
    bool panelViewActive_ = false;
    bool editingEnabled_ = false;
    bool fitToViewport_ = false;
    bool trailingBlankSkipped_ = false;
    // Set from the preloader thread by page-state sets, taken by the next page shown.
    std::atomic<bool> pagesChanged_{false};
    bool hostBusy_ = false;
    std::atomic<bool> paginationChanged_{false};
    std::atomic<bool> relayoutPending_{false};
    // Rendering state.
    std::shared_ptr<__AbstractCanvas> canvas_;
    bool canvasOk_ = false;
    int renderMode_ = 0;
    bool renderIncomplete_ = false;
    struct AnimationAccounting {
        bool active = false;
        int64_t sum = 0;
        bool afterShownSent = false;
    } accounting_;
    std::atomic<IContentDecorationDataProvider*> decorationProvider_{nullptr};
    std::atomic<PageShownListener*> pageShownListener_{nullptr};
    mutable std::mutex highlightLock_;
    std::weak_ptr<IContentDecorationDataProvider> highlightProvider_;

    // A page-shown notification held back while the new page has selection disabled.
    struct DeferredNotification {
        std::mutex lock;
        std::atomic<bool> pending{false};
        DocumentPage previous;
        int kind = 4;
    } deferred_;

    // Selection handlers; they leave the navigation observers before the state goes.
    std::vector<std::shared_ptr<IPageSelection>> selectionHandlers();
    std::mutex selectionLock_;
    std::shared_ptr<IPageSelection> selectionHandler_;
    std::shared_ptr<ISelectionGestureHandler> selectionGestures_;
    std::vector<std::shared_ptr<IPageSelection>> transientHighlighters_;
    // Indexing: the bridge made at construction, the focus it follows from the page shown.
    void initIndexing();
    // The book observer leaves the book and the indexer stops, before anything else goes.
    void releaseIndexing();
    void indexerFollowPage();
    std::unique_ptr<IndexerNotificationBridge> indexerBridge_;
    std::shared_ptr<AttachContainerObserver> bookObserver_;
    // The component viewer shown over the page; null when none.
    std::shared_ptr<DocRenderImpl> activeViewer_;
    std::shared_ptr<CursorHelper> cursorHelper_;
    // Hit tests and reader events.
    // The page shown and its laid-out page, under the page lock.
    std::shared_ptr<RenderDocPage> renderedPageShown() const;
    int hitTestWords(IHitTestRectPredicate& predicate, float threshold, const char* tag,
                     qzsdk::Position& start, qzsdk::Position& end);
    bool handlePanelEvent(ReaderEvent& event);
    // The page (or the content view open over it) takes the event; in panel view a drag step
    // toward a side with a sub-page is taken; otherwise the answer stays handled.
    bool offerToPage(DocumentPage& page, const ReaderEvent& event, bool handled);
    // The selection gesture handler's steps (DocRenderImplSelection.cpp): the direct source
    // first, the gestures when nothing took the event, the direct word tap last.
    bool handleSelectionEvent(bool handled, const ReaderEvent& event);
    bool handleAnnotationEvent(bool handled, const ReaderEvent& event);
    bool handleDirectWordEvent(const ReaderEvent& event);
    // Interactive elements (DocRenderImplInteraction.cpp): a press on an element of the page's
    // decoration map goes to the interaction handler.
    bool dispatchInteractiveElement(bool handled, const ReaderEvent& event, int mode);
    // The back link's step of a reader event: set answered when the event took it.
    bool handleBackLinkEvent(const ReaderEvent& event, bool handled, bool& answered);
    // Before the page is shown: the back link is cleared once the reader leaves the page that
    // shows it, and the new page's decorations are refreshed while it is pending.
    void updateBackLinkOnShow(const DocumentPage& page);
    std::shared_ptr<BackLinkState> backLink_ = std::make_shared<BackLinkState>();
    PendingLink pendingLink_;
    // The last interactive element handed to the host.
    std::shared_ptr<PositionSpan> pressedElement_;
    std::atomic<bool> hasExtraHandlers_{false};
    struct GestureStart {
        float x = 0.0f;
        float y = 0.0f;
        bool open = false;
    } gesture_;
    mutable std::mutex lineGapLock_;
    std::shared_ptr<const TalvenMetrics> lineGapMetrics_;
    void applyAnnotationBar(const ExperienceSettings& settings, bool force);
    void releaseAnnotationBar();
    bool annotationBarShown();
    // A tap that acts, while the bar is shown, goes to the bar's buttons first.
    void tellAnnotationBarOfLocation(const ReaderEvent& event);
    std::shared_ptr<IAnnotationBar> annotationBar_;
    uint8_t viewerOption_ = 1;
};

}  // namespace qz
