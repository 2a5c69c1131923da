// The document renderer as the host, its document and the containers of its pages see it: its
// document and settings, its render property list, its navigation observers, the viewer kinds
// it supports, its selection switch, the rendering state it hands to image loaders, the image
// manager of its document, the render settings of the current pass, its visited links and its
// interaction options.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qz/graphics/Canvas.h"
#include "qz/render/layout/ContainerViewerConfig.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/layout/EditListener.h"
#include "qz/render/layout/Navigation.h"
#include "qz/render/layout/View.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IDigitalBook;
class IReadingOrder;
class IResource;
class IStructure;
class Position;
class __PositionSet;
}  // namespace qzsdk

namespace qz {

class BackLinkState;
class Container;
class CursorHelper;
class Event;
class IContentDecorationDataProvider;
class IDocumentIndexer;
class IDocument;
class __AbstractImage;
class ImageManager;
class LayoutSettings;
class LocationEvent;
class RenderDocPage;
class RenderPropertyList;
class RenderSettings;
class RenderingState;
class IPageSelection;
class IContentDecorationEventListener;
class ImageResourceProxy;
class ITableRenderer;
class NavHandlers;
class PageStateSet;
class StringProvider;
struct ExperienceSettings;
struct GestureResult;
struct TalvenMetrics;

namespace Layout {
class ContentProvider;
}

namespace Preloader {
class AsyncLoader;
}

namespace Callbacks::Navigation {
class Handler;
}

// Told of every page the renderer reports as shown (the host's page trackers).
class PageShownListener {
  public:
    virtual ~PageShownListener() = default;
    virtual void pageShown(const std::shared_ptr<RenderDocPage>& page) = 0;
};

// The document renderer as hosts, pages and viewers see it: a view with a viewport, the moves
// of a navigation and the listener of the book's edits. Every operation has a default for
// renderers that keep no pages (test renderers); the document's renderers answer them all.
class DocumentRender : public View, public Navigation, public Edit::IListener {
  public:
    // The viewer kind of the pan-and-zoom viewer.
    static constexpr int kPanZoomViewer = 16;

    ~DocumentRender() override = default;
    virtual bool supportsViewer(int kind) const = 0;
    virtual bool isSelectionEnabled() const = 0;
    virtual std::shared_ptr<RenderingState> getRenderingState() const = 0;
    // Null while the renderer has none.
    virtual const ExperienceSettings* getExperienceSettings() const = 0;
    // The image manager of the document being shown; empty while there is none.
    virtual std::shared_ptr<ImageManager> getImageManager() const = 0;
    // The page image of a resource whose format is pdf at the scale; null for other resources.
    virtual std::unique_ptr<__AbstractImage> getPdfImage(
        const std::shared_ptr<qzsdk::IResource>& resource, float scale) const;
    // The link targets visited in the document shown; null while none are kept.
    virtual const std::set<int32_t>* getVisitedLinks() const { return nullptr; }
    // The option bits of the interaction state (8: hit tests and ranges take whole units);
    // 0 without an interaction state.
    virtual uint32_t getInteractionOptions() const { return 0; }
    // The settings of the pass being drawn; null while there are none (every switch then
    // counts as at its default).
    virtual const RenderSettings* getCurrentRenderSettings() const { return nullptr; }

    // Whether the renderer lays its pages out as fixed pages (the document's own fixed layout,
    // or a periodical read in its fixed reading order).
    virtual bool isFixedLayout() const { return false; }

    // Whether pages are drawn through page images (a top-level page then draws through its
    // component).
    virtual bool pageImagesEnabled() const { return true; }

    // The document the renderer shows; null for renderers outside a document.
    virtual IDocument* getDocument() const { return nullptr; }
    // The render property list made from the layout settings for the document; may be empty.
    virtual std::shared_ptr<RenderPropertyList> getRenderProperties() const { return nullptr; }
    // Registers and removes a navigation observer (not owned); false when there is no list or
    // the observer is not registered.
    virtual bool addNavigationHandler(Callbacks::Navigation::Handler* handler) {
        (void)handler;
        return false;
    }
    virtual bool removeNavigationHandler(Callbacks::Navigation::Handler* handler) {
        (void)handler;
        return false;
    }
    // The document's visited links changed.
    virtual void onVisitedLinksChanged() {}
    // The folder of the persistent pagination caches changed.
    virtual void setPaginationCacheDirectory(const std::string& directory) { (void)directory; }

    // Decorations. The document hands its decoration source on (a result code); asks that
    // cached pages be refreshed; that the laid-out content over the positions (all when the
    // set is empty) be invalidated; that the indexer's observers hear of it; that a current
    // page showing the start or end of a changed decoration be laid out again (true when it
    // was); and that cached page images between the two position ids be dropped.
    virtual int setDecorationProvider(IContentDecorationDataProvider* provider) {
        (void)provider;
        return 1001;
    }
    virtual void refreshCachedPages() {}
    virtual void invalidate(const qzsdk::__PositionSet& changed) { (void)changed; }
    virtual void notifyIndexerObservers() {}
    virtual bool relayoutPageShowing(const qzsdk::Position& start, const qzsdk::Position& end) {
        (void)start, (void)end;
        return false;
    }
    virtual void dropPageImages(int64_t firstId, int64_t lastId) { (void)firstId, (void)lastId; }
    // The named resource of the book has arrived (redraw a page that waited for it).
    virtual void onResourceAvailable(const char* name) { (void)name; }

    // Background work. The identity of the renderer's current render state: compared only
    // with another identity, never dereferenced; a replaced state never compares equal to the
    // one it replaced. Empty while the renderer has none.
    virtual std::shared_ptr<const void> getRenderStateIdentity() const { return nullptr; }
    // Registers a page that was rendered or prepared for display, so that the page is kept in
    // step with what the renderer shows.
    virtual void addObserver(const std::shared_ptr<RenderDocPage>& page) { (void)page; }
    // The preloader the renderer shares with its child renderers; null while there is none.
    virtual Preloader::AsyncLoader* getPreloader() const { return nullptr; }
    // A page was laid out again in the background: a refresh asked for is delivered now.
    virtual void notifyRelayout() {}

    // What a host drives. Result codes: 1001 done, 1002 no page to draw, 1003 draw again
    // (animations still run), 1005 failure, 1012 invalid layout settings.
    // The page shown; empty before the first page is shown.
    virtual DocumentPage getCurrentPage() const { return DocumentPage(); }
    // Makes sure the renderer draws into a canvas of the format and size; whether it does.
    virtual bool ensureCanvas(ImageBufferFormat format, int width, int height) {
        (void)format, (void)width, (void)height;
        return false;
    }
    virtual std::shared_ptr<__AbstractCanvas> getCanvas() const { return nullptr; }
    // Draws the current page, the animations advanced by the elapsed microseconds.
    virtual int renderCurrentPage(int64_t* elapsed) {
        (void)elapsed;
        return 1002;
    }
    // Draws the current page into the canvas: the settings' region, or the whole page when
    // the region's target has width 0.
    virtual int renderPage(const RenderSettings& settings) {
        (void)settings;
        return 1002;
    }
    virtual int setLayoutSettings(const LayoutSettings& settings) {
        (void)settings;
        return 1001;
    }
    virtual int setRenderSettings(const RenderSettings& settings) {
        (void)settings;
        return 1001;
    }
    virtual int setExperienceSettings(const ExperienceSettings& settings) {
        (void)settings;
        return 1001;
    }
    // Page-turn status of the current page (own) or of the innermost viewer's page.
    virtual int getPageStatus(bool documentEnds, int mode, bool own) {
        (void)documentEnds, (void)mode, (void)own;
        return 4;
    }
    // The background indexer whose page index gives the book's page count and the page of a
    // position; null while the renderer indexes nothing.
    virtual std::shared_ptr<IDocumentIndexer> getIndexer() const { return nullptr; }

    // Whether the renderer is a component viewer over another renderer's page.
    virtual bool isComponentViewer() const { return false; }

    // Component viewers the content of a page asks for; each answers whether a viewer opened.
    // An image viewer on a resource of the book, shown where the picture was (rect, in page
    // coordinates) and opened as the loading mode says.
    virtual bool openImageViewer(qzsdk::SymbolID resource, const Rectangle& rect,
                                 qzsdk::ElementID elementId, int loadingMode,
                                 uint32_t backgroundColor) {
        (void)resource, (void)rect, (void)elementId, (void)loadingMode, (void)backgroundColor;
        return false;
    }
    // A container viewer on the structure (rect: where it is on the page); the renderer
    // substitutes its defaults for a missing configuration.
    virtual bool openContainerViewer(const std::shared_ptr<qzsdk::IStructure>& structure,
                                     const Rectangle& rect,
                                     std::unique_ptr<ContainerViewerConfig> config) {
        (void)structure, (void)rect, (void)config;
        return false;
    }
    // Whether zoomable pages are zoomed as one whole-page image.
    virtual bool isWholePageZoomEnabled() const { return false; }
    // The host's source of decorations for the pages; null when it gave none.
    virtual IContentDecorationDataProvider* getDecorationProvider() const { return nullptr; }

    // What the pages and their containers ask of the renderer they are shown in.
    // The shared layout and render settings; empty while there are none.
    virtual std::shared_ptr<LayoutSettings> getLayoutSettings() const { return nullptr; }
    virtual const std::shared_ptr<RenderSettings>& getRenderSettings() const;
    // The highlight provider the pages add to their decorations; expired when there is none.
    virtual std::weak_ptr<IContentDecorationDataProvider> getHighlightProvider() const {
        return {};
    }
    // The main selection handler, made on first use; null for renderers without selection.
    virtual std::shared_ptr<IPageSelection> getSelectionHandler() { return nullptr; }
    // The last reading position, kept across relayouts.
    virtual const qzsdk::Position& getLastPosition() const;
    virtual void setLastPosition(const qzsdk::Position& position) { (void)position; }
    // A page changed in the background: the next frame lays the page out again.
    virtual void requestRefresh() {}
    // The return position and icon of a followed link; null for renderers that keep none.
    virtual BackLinkState* getBackLinkState() { return nullptr; }
    // The viewport operations (View) act on the innermost page shown: a component viewer's
    // page while one is open.
    // Whether the page shows panel by panel (zoomed).
    virtual bool isPanelViewActive() const { return false; }

    // A reader event of the host: whether it was handled.
    virtual bool handleEvent(Event& event) {
        (void)event;
        return false;
    }

    // Hit tests over the page shown. Result codes: 1001 hit, 1002 no fallback available, 1005
    // nothing hit (or no page).
    struct SelectableRequest {
        float radius = 0.0f;
        int32_t mode = 0;  // 0 plain, 1 column-aware
        int32_t skip = 0;  // 1 goes straight to the graphical-highlight fallback
    };
    // The selectable range (a word, or an image area) under the point.
    virtual int hitTestSelectable(const Point& point, const SelectableRequest& request,
                                  qzsdk::Position& start, qzsdk::Position& end) {
        (void)point, (void)request, (void)start, (void)end;
        return 1005;
    }
    // The words under a line (an underline's rectangle) or a rectangle, snapped to words.
    virtual int hitTestLine(const Rectangle& rect, qzsdk::Position& start, qzsdk::Position& end) {
        (void)rect, (void)start, (void)end;
        return 1005;
    }
    virtual int hitTestRectangle(const Rectangle& rect, qzsdk::Position& start,
                                 qzsdk::Position& end) {
        (void)rect, (void)start, (void)end;
        return 1005;
    }
    virtual int hitTestRectangleForward(const Rectangle& rect, qzsdk::Position& start,
                                        qzsdk::Position& end) {
        return hitTestRectangle(rect, start, end);
    }
    // The position nearest the point within the radius.
    virtual int hitTestPoint(float x, float y, float radius, qzsdk::Position& position) {
        (void)x, (void)y, (void)radius, (void)position;
        return 1005;
    }
    // The rectangles that cover the range on the page shown.
    virtual int getRangeRects(const qzsdk::Position& start, const qzsdk::Position& end,
                              std::vector<Rectangle>& rects) {
        (void)start, (void)end, (void)rects;
        return 1005;
    }
    // The rectangle between two coordinate positions; 1005 for other positions.
    virtual int getRectFromPositions(const qzsdk::Position& a, const qzsdk::Position& b,
                                     Rectangle& rect) const {
        (void)a, (void)b, (void)rect;
        return 1005;
    }

    // The caret service of the renderer; null for renderers without carets.
    virtual std::shared_ptr<CursorHelper> getCursorHelper() { return nullptr; }

    // Viewers. Opens the viewer of the element on the page shown (a result code); opens a
    // content view over the container under the point, or closes the open one (whether it
    // did).
    virtual int openViewerForElement(qzsdk::ElementID elementId) {
        (void)elementId;
        return 1005;
    }
    virtual bool openContentView(const Point& point, const LocationEvent& event) {
        (void)point, (void)event;
        return false;
    }
    virtual bool closeContentView() { return false; }

    // Follows a link target from the page (see handleLinkEvent); not handled by default.
    virtual GestureResult followLinkFrom(Container* page, uint32_t target, bool followAsNote,
                                         const qzsdk::Position& keep);

    // Canvas and rendering. setCanvas: whether the canvas was taken. renderRegion draws the
    // source region of the page into the target (progressive: a partial render may follow);
    // renderPageRegion draws one region of the page as it is; renderThumbnail the whole page
    // scaled into width x height; drawOverlays what is drawn over the page. Result codes as
    // above.
    virtual bool setCanvas(std::shared_ptr<__AbstractCanvas> canvas) {
        (void)canvas;
        return false;
    }
    virtual int renderRegion(bool progressive, const Rectangle& source, const Rectangle& target) {
        (void)progressive, (void)source, (void)target;
        return 1002;
    }
    virtual int renderPageRegion(const Rectangle& source, const Rectangle& target) {
        (void)source, (void)target;
        return 1005;
    }
    virtual int renderThumbnail(int width, int height) {
        (void)width, (void)height;
        return 1005;
    }
    virtual int drawOverlays() { return 1005; }
    // Whether the last render finished; the render-mode switch handed to every page render.
    virtual bool isRenderComplete() const { return true; }
    virtual void enableRenderMode() {}
    // Drops what was drawn, so the next render draws the page afresh.
    virtual void resetRenderState() {}
    // While the host is busy every render is a full one; ending may tell the page left.
    virtual void beginHostBusy() {}
    virtual void endHostBusy(bool flag) { (void)flag; }

    // The document, its book and settings.
    virtual qzsdk::IDigitalBook* getDigitalBook() const { return nullptr; }
    // The shared layout settings themselves, which every renderer of the view reads.
    virtual const std::shared_ptr<LayoutSettings>& getLayoutSettingsRef() const;
    // New layout settings for a renderer that is shown (the component viewers absorb what
    // they can); a result code.
    virtual int updateLayoutSettings(const LayoutSettings& settings) {
        return setLayoutSettings(settings);
    }
    // The family (when not empty) and size of the renderer's own text properties.
    virtual void setFont(const std::string& family, int size) { (void)family, (void)size; }
    // The reading order the renderer follows; empty without one.
    virtual const std::shared_ptr<qzsdk::IReadingOrder>& getReadingOrder() const;
    // The content provider of the renderer; null for renderers without one.
    virtual std::shared_ptr<Layout::ContentProvider> getContentProvider() { return nullptr; }

    // What the host stores in the shared state: the page-shown listener (installed while flag
    // is set; answers true and what was installed), its navigation context, a switch and a
    // value of its own, its texts for the viewers, frame-time logging, and the handler of
    // presses on interactive elements and decorations (none are owned).
    virtual std::pair<bool, PageShownListener*> setTrackedValue(bool flag,
                                                                PageShownListener* value) {
        (void)flag, (void)value;
        return {true, nullptr};
    }
    virtual void setNavigationContext(void* context) { (void)context; }
    // Kept for hosts that call it; does nothing.
    virtual void reservedHook() {}
    virtual void setSharedOption(bool option) { (void)option; }
    virtual void setStringProvider(const StringProvider* provider) { (void)provider; }
    virtual void setFrameTimeLogging(bool on) { (void)on; }
    virtual void setSharedValue(int32_t value) { (void)value; }
    virtual void setInteractionHandler(IContentDecorationEventListener* handler) { (void)handler; }
    // A further selection handler (a transient highlighter); 1001, or 1007 without out.
    virtual int createSelectionHandler(std::shared_ptr<IPageSelection>* out) {
        return out == nullptr ? 1007 : 1005;
    }

    // Page lookup; each answers an empty page when nothing is found.
    virtual DocumentPage getPageForSection(qzsdk::SymbolID sectionId) {
        (void)sectionId;
        return DocumentPage();
    }
    virtual DocumentPage getPageAtSectionIndex(int index) {
        (void)index;
        return DocumentPage();
    }
    virtual DocumentPage getPageAtPosition(const qzsdk::Position& position) {
        (void)position;
        return DocumentPage();
    }
    virtual DocumentPage getPageForPositionId(uint32_t id) {
        (void)id;
        return DocumentPage();
    }
    // The set holding the position; with link false it is not linked into the cached chain.
    virtual std::shared_ptr<PageStateSet> getPageSetAtPosition(const qzsdk::Position& position,
                                                               bool link) {
        (void)position, (void)link;
        return nullptr;
    }
    // The first page of the section after the page's section (forward) or the last page of
    // the one before it (exact: found from the page's own start), laid out with the flags.
    virtual std::shared_ptr<PageStateSet> getPageInAdjacentSection(const RenderDocPage& page,
                                                                   bool forward, bool exact,
                                                                   int flags) {
        (void)page, (void)forward, (void)exact, (void)flags;
        return nullptr;
    }
    // Makes a page-state set laid out for one of this renderer's sections one of its pages.
    virtual void claimPageState(PageStateSet& set) { (void)set; }
    // Takes the page state the source renderer has for the position as the page shown;
    // whether it did.
    virtual bool adoptPageState(DocumentRender& source, const qzsdk::Position& position) {
        (void)source, (void)position;
        return false;
    }
    // Whether the book's content holds the object of that id (handed out in out).
    virtual bool hasBookContent(qzsdk::SymbolID id, std::shared_ptr<qzsdk::IStructure>& out) const {
        (void)id, (void)out;
        return false;
    }

    // Page queries. The page's component size (exact and rounded); the four insets; the size
    // of a scale-to-fit element; whether the text column is too narrow for the font size; a
    // resource's image at full scale (preload: requested, not loaded now).
    virtual bool getPageComponentSize(float& width, float& height) const {
        (void)width, (void)height;
        return false;
    }
    virtual bool getPageComponentSizeRounded(int& width, int& height) const {
        (void)width, (void)height;
        return false;
    }
    virtual int getPageInsets(float insets[4]) const {
        (void)insets;
        return 1005;
    }
    virtual int getFixedWidthHeightOfContent(qzsdk::SymbolID elementId, float& width,
                                             float& height) const {
        (void)elementId, (void)width, (void)height;
        return 1005;
    }
    virtual bool isMarginTooNarrow() const { return false; }
    virtual std::shared_ptr<ImageResourceProxy> getImage(qzsdk::SymbolID resourceId,
                                                         bool preload) const {
        (void)resourceId, (void)preload;
        return nullptr;
    }
    // With the layout settings' fit switch on, scales the page to the view size; whether the
    // scale changed.
    virtual bool fitPageToViewport(RenderDocPage* root) {
        (void)root;
        return false;
    }
    // The line-gap sizes of word glosses; null while glosses were never switched on.
    virtual std::shared_ptr<const TalvenMetrics> getTalvenMetrics() const { return nullptr; }
    // Whether the debug overlay is drawn (links and events are then left alone).
    virtual bool isDebugOverlayOn() const { return false; }
    // Every cached page's decoration map is built again on next use.
    virtual void dropDecorationMaps() {}

    // Child renderers made without being shown, owned by the caller: a note viewer for the
    // note at the position, a table viewer for the table element; null when none can be made.
    virtual DocumentRender* createNoteRender(const qzsdk::Position& position,
                                             bool showViewerControls, bool ownLayoutSettings) {
        (void)position, (void)showViewerControls, (void)ownLayoutSettings;
        return nullptr;
    }
    virtual ITableRenderer* createTableViewer(qzsdk::ElementID elementId) {
        (void)elementId;
        return nullptr;
    }
    // Opens the note viewer over the page; whether it opened. Whether viewers of the kind may
    // open.
    virtual bool openNoteViewer(const qzsdk::Position& position) {
        (void)position;
        return false;
    }
    virtual bool isViewerKindAllowed(int kind) const {
        (void)kind;
        return false;
    }
    // Hooks the component viewers answer; false without a viewer.
    virtual bool viewerHook1() { return false; }
    virtual bool viewerHook2() { return false; }

    // Panel view and the navigation observers. Whether the renderer tells observers of its
    // moves; the observers (null while there are none); panel view switched on or off; the
    // page turn of panel view after its slide (whether the page changed).
    virtual bool notifiesNavigation() const { return false; }
    virtual NavHandlers* getNavigationHandlers() const { return nullptr; }
    virtual void setPanelViewActive(bool on) { (void)on; }
    virtual bool turnPageFromPanelView(bool forward) {
        (void)forward;
        return false;
    }

    // An edit of the book; 1022 for renderers without editing.
    int onEdit(const std::shared_ptr<Edit::IEdit>& edit) override {
        (void)edit;
        return 1022;
    }
};

}  // namespace qz
