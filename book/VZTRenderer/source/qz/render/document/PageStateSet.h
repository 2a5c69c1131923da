// The handle the document renderer keeps for one laid-out page of the reading order: the page
// and its keyed sub-pages, the layout state and settings that made it, its persistent record,
// the links to the pages before and after it, and the unloading and restoring of the page
// under memory pressure.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/document/PageRecord.h"
#include "qz/render/layout/PageStates.h"
#include "qz/render/resources/Proxy.h"
#include "qzsdk/Position.h"

namespace qzsdk {
class IBookPositionInfo;
}

namespace qzlayout {
class IContent;
}

namespace qz {

class CaretIndex;
class ContentView;
class DocRenderImpl;
class LayoutSettings;
class LayoutState;
struct PageLayoutSnapshot;
struct PaginatedPage;
class RenderDocPage;
class RenderDocSection;
class RenderOptions;
struct ViewportContext;
class __AbstractCanvas;

// The key of a sub-page; (0, 0) names the main page.
struct SubPageKey {
    uint32_t k0 = 0;
    uint32_t k1 = 0;
    bool operator==(const SubPageKey&) const = default;
    bool isMain() const { return k0 == 0 && k1 == 0; }
};

struct SubPageKeyHash {
    size_t operator()(const SubPageKey& key) const { return key.k1; }
};

// Which kind of set a page needs: the id of its first container with virtual panels enabled
// (0 when none comes first), or whether a container of it activates zoom panels.
struct PanelKind {
    uint32_t virtualPanelContainer = 0;
    bool ordinal = false;
};
// Visits the page's containers in content order; the first of either kind decides.
PanelKind findPanelKind(const RenderDocPage& page);

class PageStateSet : public Proxy, public PageStates {
  public:
    // Navigation flags.
    static constexpr int NavPaginate = 1;
    static constexpr int NavByPosition = 2;
    static constexpr int NavCachedLink = 4;
    static constexpr int NavBuild = 8;
    static constexpr int NavNoLink = 16;

    // Load states.
    static constexpr uint8_t kLoaded = 0;
    static constexpr uint8_t kUnloaded = 1;

    using PagePtr = std::shared_ptr<RenderDocPage>;
    using SetPtr = std::shared_ptr<PageStateSet>;

    PageStateSet();
    ~PageStateSet() override;
    PageStateSet(const PageStateSet&) = delete;
    PageStateSet& operator=(const PageStateSet&) = delete;

    // Creation: every set made here is registered with the cache manager.
    // The kind follows the page's content; a null page gives a plain set without a page.
    static SetPtr create(PagePtr page, uint32_t k0 = 0, uint32_t k1 = 0);
    static SetPtr createOwning(RenderDocPage* page, uint32_t k0 = 0, uint32_t k1 = 0);
    // The set of a page that pagination laid out with the state: the page, the state, its
    // pagination origin and restore point, the section's renderer and settings. Null for none.
    static SetPtr fromPaginated(const std::shared_ptr<PaginatedPage>& made,
                                const std::shared_ptr<LayoutState>& state);
    // An unloaded set of the kind the record names, rebuilt from the record when needed.
    static SetPtr createFromRecord(std::shared_ptr<PageRecord> record,
                                   std::shared_ptr<RenderDocSection> section);

    // The resource-proxy side.
    // A set whose page is being rendered counts as used last.
    float getLastUse() override {
        return activeRenders_.load() > 0 ? std::numeric_limits<float>::max()
                                         : getEvictionPriority();
    }
    void release() override { unload(); }
    // Only a loaded page can give memory back.
    bool memoryEstimate(size_t& bytes, size_t& other);

    virtual float getEvictionPriority();
    bool getMemoryUsage(int32_t* first, int32_t* second) override;
    virtual void unload();
    virtual void restore();
    virtual bool isLastPageOfSection();
    virtual bool isFirstPageOfSection();
    virtual bool adoptViewState(PageStateSet& other);
    virtual void getReadingPosition(qzsdk::Position& out);
    virtual std::optional<bool> hasNextPanel(bool build);
    virtual std::optional<bool> hasPreviousPanel(bool build);
    virtual bool selectSubPage(uint32_t k0, uint32_t k1);
    virtual SubPageKey getNextPanelKey(bool verify);
    virtual SubPageKey getPreviousPanelKey(bool verify);
    virtual void enterPage(int context, bool forward);
    // The renderer shows the page (entered in the direction given) or leaves it.
    void setShown(bool shown, bool forward);
    virtual qzsdk::Position getFirstPosition();
    virtual qzsdk::Position getLastPosition();
    virtual std::pair<SubPageKey, PagePtr> getCurrentSubPage();
    virtual uint32_t getSectionId();
    virtual bool containsPosition(const qzsdk::Position& position);
    virtual int render(__AbstractCanvas& canvas, const RenderOptions& options);
    virtual void setLayoutPending(uint32_t k0, uint32_t k1, bool pending);
    virtual bool isLayoutPending() const { return layoutPending_.load(); }
    virtual std::shared_ptr<PageRecord> getPageRecord() const { return record_; }
    virtual void setRestorePoint(std::unique_ptr<PageLayoutSnapshot> point);
    virtual bool isContainerShown(uint32_t containerId) {
        (void)containerId;
        return true;
    }

    // Page access.
    PagePtr getPage(bool build);
    PagePtr getSubPage(uint32_t k0, uint32_t k1) override;
    bool hasSubPage(uint32_t k0, uint32_t k1) const override;
    bool storeSubPage(uint32_t k0, uint32_t k1, PagePtr page) override;
    // Refreshes the decorations (page images) of the page and of every rendered sub-page.
    void refreshSubPageDecorations(int mode);
    void setMainPage(uint32_t k0, uint32_t k1, PagePtr page);
    SubPageKey getCurrentKey() const;
    bool isBlank();
    std::shared_ptr<qzsdk::__PositionSet> getPositionSet() const { return positionSet_; }
    // The layout-node tree of the page; null without a page.
    std::shared_ptr<qzlayout::IContent> getLayoutTree(bool build);
    // The page's content area in page coordinates; empty when the page cannot be built.
    Rectangle getContentRect();
    std::shared_ptr<RenderDocSection> getSectionContext() const override { return section_; }
    size_t getStoredPageCount() const;

    // Record and identity.
    uint32_t getFirstPid() const;
    uint32_t getLastPid() const;
    uint32_t getPaginationOrigin() const;
    // Whether the record's range is known; a range stored backwards is reported and dropped.
    bool hasValidRange() const;
    void setPageNumber(uint32_t number) { pageNumber_ = number; }
    uint32_t getPageNumber() const { return pageNumber_; }
    void setRenderer(DocRenderImpl* renderer);
    DocRenderImpl* getRenderer() const { return renderer_; }
    void setLayoutSettings(std::shared_ptr<const LayoutSettings> settings);
    std::shared_ptr<const LayoutSettings> getLayoutSettings() const;
    void setLayoutState(std::shared_ptr<LayoutState> state);
    std::shared_ptr<LayoutState> getLayoutState() const;
    void setStartPosition(const qzsdk::Position& position);

    // Flags and counters.
    bool isEnteredBackwards() const { return (flags_.load() & kEnteredBackwards) != 0; }
    bool isRendered() const { return (flags_.load() & kRendered) != 0; }
    void setRendered(bool on) { setFlag(kRendered, on); }
    bool isBusy() const { return (flags_.load() & kBusy) != 0; }
    void setBusy(bool on) { setFlag(kBusy, on); }
    uint8_t getLoadState() const { return loadState_.load(); }
    bool isRenderIncomplete() const { return renderIncomplete_.load(); }
    void setRenderIncomplete(bool on) { renderIncomplete_.store(on); }
    void markInUse(bool on) { inUse_.fetch_add(on ? 1 : -1); }
    // Counts a render of the page starting (true) or ending (false).
    void adjustActiveRenders(bool starting) { activeRenders_.fetch_add(starting ? 1 : -1); }
    int32_t getActiveRenders() const { return activeRenders_.load(); }
    std::recursive_mutex& getRenderMutex() { return renderLock_; }
    // Set while a document page holds the set.
    bool isHeldByPage() const { return heldByPage_.load(); }
    void setHeldByPage(bool on) { heldByPage_.store(on); }
    // Set when the last drawing pass left the page's animations running.
    bool hasPendingDrawing() const { return pendingDrawing_.load() != 0; }
    void setPendingDrawing(bool on) { pendingDrawing_.store(on ? 1 : 0); }
    // Advances the page's animations by the elapsed microseconds; when they ask for a redraw
    // the page counts as not rendered. Answers whether they did; page becomes the page (null
    // when it cannot be built).
    bool advanceAnimations(int64_t elapsed, PagePtr& page);
    // Asks for the page to be drawn again into the canvas: builds the page and tells the
    // renderer that it is shown.
    void requestRedraw(int renderMode, const std::shared_ptr<__AbstractCanvas>& canvas,
                       bool partial);
    void addMemory(int32_t bytes);
    void releaseMemory();
    int32_t getMemoryEstimate() const;

    // Navigation.
    SetPtr getNextPage(int flags);
    SetPtr nextPage(int flags);
    std::weak_ptr<PageStateSet> getPreviousPage(int flags);
    std::weak_ptr<PageStateSet> previousPage(int flags);
    bool isLinkContiguous(bool forward);
    bool rangesTouch(bool forward);
    SetPtr generateNextPage();
    bool insertAfter(SetPtr chain, bool force);
    void unlink();
    void setNext(SetPtr next) { next_ = std::move(next); }
    void setPrevious(std::weak_ptr<PageStateSet> previous) { previous_ = std::move(previous); }
    bool isAtDocumentEnd();
    static SetPtr findNearestNonBlank(SetPtr start, int flags);
    static bool findPageForPid(uint32_t pid, const qzsdk::Position& position, SetPtr start,
                               int flags, SetPtr& out);
    bool moveToAdjacentSubPage(bool forward, bool verify);
    void replaceSubPage(uint32_t k0, uint32_t k1, PagePtr page, bool mark);
    void detachFollowingForRelayout();
    static uint8_t restoreIfUnloaded(const SetPtr& set, int flags);

    // The content view open over the page, which then takes the page's gestures and frames.
    std::shared_ptr<ContentView> getActiveContentView() const;
    void setActiveContentView(std::shared_ptr<ContentView> view);
    // A navigation request (two words) a gesture on the page made; the last one is kept.
    void requestNavigation(uint32_t first, uint32_t second);
    std::pair<uint32_t, uint32_t> getNavigationRequest() const;

    // The caret index of the shown page, built on first use (and again after the shown page
    // changed); null when the page cannot be built. Freed when the set is unloaded.
    const CaretIndex* getCaretIndex();
    // Every stored page evaluates its decorations again.
    virtual void refreshDecorations();

    // The shown page's display (PageStateSetDisplay.cpp).
    // Applies a selection mode to the page; a page it changed is drawn anew (the incomplete
    // drawing is forgotten). Whether it changed anything.
    virtual bool setSelectionMode(int mode);
    // Every stored page drops its whole-page image.
    virtual void releasePageImages();
    // While the renderer draws into a canvas, the page returns to its resting view and takes
    // the mode (with the renderer's own mode bit), the canvas's view level and the hint.
    virtual void updateDisplayMode(int mode, bool hint);
    // Every stored page, in map order, detaches what its containers attached.
    void detachViewers();
    // The viewport the set's pages show their containers in (never null).
    const std::shared_ptr<ViewportContext>& getViewportContext() const override {
        return viewport_;
    }

  protected:
    static constexpr uint8_t kEnteredBackwards = 0x01;
    static constexpr uint8_t kRendered = 0x02;
    static constexpr uint8_t kBusy = 0x04;

    // Reports a record range whose first id lies after its last and clears its valid flag.
    void dropBackwardsRange() const;
    // Makes the set unloaded, holding the record and the section to rebuild from.
    void initFromRecord(std::shared_ptr<PageRecord> record,
                        std::shared_ptr<RenderDocSection> section);
    // Registers a freshly wrapped set with the cache manager.
    static void registerSet(const SetPtr& set);
    void setFlag(uint8_t bit, bool on);
    void setEnteredBackwards(bool on) { setFlag(kEnteredBackwards, on); }
    SetPtr self() { return std::static_pointer_cast<PageStateSet>(shared_from_this()); }
    // Builds the page (restoring when needed) and answers it; null when it cannot be built.
    PagePtr buildPage() { return getPage(true); }
    // The renderer's panel-view switch; off without a renderer.
    bool rendererInPanelView() const;
    // The page after (before) this one across sections, found from the renderer.
    SetPtr pageAcrossSection(bool forward, bool paginate, bool link);
    // The page holding the last position before this page, walking back by position ids.
    SetPtr pageBeforeByPosition(int flags);
    // The book's position info; null when there is none.
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo() const;
    // Converts a position to its id through the book's position info.
    bool positionToPid(const qzsdk::Position& position, uint32_t& pid) const;
    bool pidToPosition(uint32_t pid, qzsdk::Position& position) const;
    // The old page's pan and zoom go over to the new page when they show the same area and
    // the new one is not zoomed yet; panel view keeps each page's own.
    void carryViewState(const PagePtr& from, const PagePtr& to);
    void dropCaretIndex();
    // The stored pages, taken under the state lock (empty entries left out).
    std::vector<PagePtr> storedPages();
    // Draws the page's layout tree with the options pointed at the page's view, then the
    // page's decorations over it; 1002 without a layout tree.
    int renderLayoutTree(RenderDocPage& page, __AbstractCanvas& canvas,
                         const RenderOptions& options);
    // Whether pages of different pagination origins may be joined when their ranges touch.
    bool joinsPaginationOrigins() const;

    std::recursive_mutex stateLock_;
    std::unordered_map<SubPageKey, PagePtr, SubPageKeyHash> subPages_;
    SubPageKey currentKey_;
    PagePtr currentPage_;

  private:
    SetPtr next_;
    std::weak_ptr<PageStateSet> previous_;
    std::shared_ptr<const LayoutSettings> layoutSettings_;
    std::shared_ptr<LayoutState> layoutState_;
    std::recursive_mutex renderLock_;
    std::atomic<bool> renderIncomplete_{false};
    std::atomic<bool> layoutPending_{false};
    std::atomic<uint8_t> loadState_{kLoaded};
    std::atomic<uint8_t> flags_{0};
    std::atomic<int32_t> memoryEstimate_{0};
    uint32_t pageNumber_ = 0;
    std::atomic<uint32_t> lastUse_{0xFFFFFFFFu};
    DocRenderImpl* renderer_ = nullptr;
    std::shared_ptr<PageRecord> record_;
    std::shared_ptr<RenderDocSection> section_;
    std::shared_ptr<qzsdk::__PositionSet> positionSet_;
    std::atomic<int32_t> inUse_{0};
    std::atomic<int32_t> activeRenders_{0};
    std::atomic<bool> heldByPage_{false};
    std::atomic<uint8_t> pendingDrawing_{0};
    mutable std::mutex contentViewLock_;
    std::shared_ptr<ContentView> activeContentView_;
    std::pair<uint32_t, uint32_t> navigationRequest_{0, 0};
    std::unique_ptr<CaretIndex> caretIndex_;
    PagePtr caretPage_;
    std::shared_ptr<ViewportContext> viewport_;
};

}  // namespace qz
