// The preloader: one background thread named "Preloader" that runs the renderer's slow and
// speculative work (image decoding, page rendering) by priority. Producers on any thread post
// work items lock-free; each item completes a future with its status. Queued work can be
// cancelled by predicate, by owner or all at once; layout results travel back lock-free and
// are collected by the renderer on its own thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "qz/base/AtomicWorkList.h"
#include "qz/render/resources/PreloadKey.h"
#include "qz/render/resources/ResourceProxy.h"

namespace qzsdk {
class IDigitalBook;
class Position;
}

namespace qz {

class DocumentRender;
class IDocument;
class ImageResourceProxy;
class LayoutSettings;
class ILayoutState;
class PageRenderProxy;
class PageStateSet;
class RenderDocPage;
class RenderOptions;
class RenderPropertyList;

namespace Preloader {

class AsyncLoader;

// Kinds of work items.
enum WorkKind : int32_t {
    kEraseFunction = 0,
    kLoadResource = 1,
    kLayout = 2,
    kRenderPage = 3,
    kPrepareState = 4,
};

class WorkItemPL : public AtomicWorkItem {
  public:
    WorkItemPL(int32_t kind, int32_t priority, const DocumentRender* owner)
        : kind(kind), priority(priority), owner(owner) {}
    // Completes the promise with Cancelled.
    virtual void cancel() { complete(Cancelled); }
    // Runs the work; the status its future is completed with.
    virtual ResultStatusType run(AsyncLoader& loader) = 0;
    // Completes the promise once; later calls do nothing.
    void complete(ResultStatusType status);
    std::shared_future<ResultStatusType> future() { return promise_.get_future().share(); }

    const int32_t kind;
    const int32_t priority;
    const DocumentRender* const owner;

  private:
    std::promise<ResultStatusType> promise_;
    bool completed_ = false;
};

// A callable that tests one queued item; when it answers true it has cancelled and deleted the
// item itself.
using EraseFunction = std::function<bool(WorkItemPL*)>;

class ApplyEraseFunctionItem : public WorkItemPL {
  public:
    explicit ApplyEraseFunctionItem(EraseFunction function)
        : WorkItemPL(kEraseFunction, 4, nullptr), function(std::move(function)) {}
    ResultStatusType run(AsyncLoader& loader) override;
    EraseFunction function;
};

class LoadResourceItem : public WorkItemPL {
  public:
    LoadResourceItem(int32_t priority, std::shared_ptr<ImageResourceProxy> proxy)
        : WorkItemPL(kLoadResource, priority, nullptr), proxy(std::move(proxy)) {}
    ResultStatusType run(AsyncLoader& loader) override;
    std::shared_ptr<ImageResourceProxy> proxy;
};

class RenderPageItem : public WorkItemPL {
  public:
    RenderPageItem(int32_t priority, std::shared_ptr<PageRenderProxy> proxy,
                   const DocumentRender* owner)
        : WorkItemPL(kRenderPage, priority, owner), proxy(std::move(proxy)) {}
    ResultStatusType run(AsyncLoader& loader) override;
    std::shared_ptr<PageRenderProxy> proxy;
};

// The options a page's render into its proxy is drawn with: the renderer's current settings
// (defaults without one) with the proxy's clip as region, its scale, clipping unless the whole
// page is wanted, and the proxy's direct-render flag in the settings' flag byte.
RenderOptions renderPageOptions(PageRenderProxy& proxy, RenderDocPage& page);

// Asks the work in progress to stop.
class PreemptivelyCancelAction {
  public:
    virtual ~PreemptivelyCancelAction() = default;
    virtual void cancel() = 0;
};

// Stops a running layout: sets its layout state's abort flag.
class LayoutPreemptivelyCancelAction : public PreemptivelyCancelAction {
  public:
    explicit LayoutPreemptivelyCancelAction(std::shared_ptr<ILayoutState> state)
        : state_(std::move(state)) {}
    void cancel() override;

  private:
    std::shared_ptr<ILayoutState> state_;
};

struct SubPageKey {
    uint32_t first = 0;
    uint32_t second = 0;
};

// A section layout (no page-state set), an adjacent-pages layout (with one), or the relayout of
// one sub-page of a set (with a start position).
class LayoutItem : public WorkItemPL {
  public:
    LayoutItem(int32_t priority, DocumentRender* renderer)
        : WorkItemPL(kLayout, priority, renderer), renderer(renderer) {}
    ResultStatusType run(AsyncLoader& loader) override;
    // A relayout that marked its set pending clears the mark before it completes Cancelled.
    void cancel() override;

    DocumentRender* renderer;
    std::shared_ptr<LayoutSettings> layoutSettings;
    std::shared_ptr<RenderPropertyList> renderProperties;
    std::shared_ptr<PageStateSet> set;
    uint32_t sectionId = 0;
    IDocument* document = nullptr;
    PreloadKey key;
    bool prepareFirst = false;
    int32_t firstLevel = 0;
    bool prepareLast = false;
    int32_t lastLevel = 0;
    int32_t displayMode = 0;
    SubPageKey subPageKey;
    bool pendingMarked = false;
    bool followSection = true;
    bool adjacent = false;  // lays out the pages next to the set, not a whole section
    std::shared_ptr<qzsdk::Position> startPosition;

  private:
    ResultStatusType layoutSection(AsyncLoader& loader);
    ResultStatusType layoutAdjacentPages(AsyncLoader& loader);
    // Lays one page out again from the start position on a private copy of the set's section
    // and installs it as the set's sub-page.
    ResultStatusType relayoutSubPage(AsyncLoader& loader);
    // Lays out the section after the set's when the set's section has no page after it.
    void layoutFollowingSection(AsyncLoader& loader);
};

// Puts a page's interactive container into one of its states (performs the state's action on
// the page) and readies the sub-page that shows it.
class PrepareStateItem : public WorkItemPL {
  public:
    PrepareStateItem(int32_t priority, const DocumentRender* owner)
        : WorkItemPL(kPrepareState, priority, owner) {}
    ResultStatusType run(AsyncLoader& loader) override;

    std::shared_ptr<RenderDocPage> page;
    // The element id of the interactive container and its state number (from 1).
    SubPageKey subPageKey;
    std::shared_ptr<PageStateSet> set;
    std::shared_ptr<LayoutSettings> layoutSettings;
    std::shared_ptr<RenderPropertyList> renderProperties;
    PreloadKey key;
    int32_t displayMode = 0;
};

// What a section or adjacent-pages layout request carries.
struct LayoutRequest {
    DocumentRender* owner = nullptr;
    IDocument* document = nullptr;
    std::shared_ptr<LayoutSettings> layoutSettings;
    std::shared_ptr<RenderPropertyList> renderProperties;
    PreloadKey key;
    bool prepareFirst = false;
    int32_t firstLevel = 0;
    bool prepareLast = false;
    int32_t lastLevel = 0;
    int32_t displayMode = 0;
};

// Result records that layout work leaves for the renderer, matched by their key.
struct SectionLayoutResult {
    uint32_t sectionId = 0;
    std::shared_ptr<PageStateSet> firstSet;
    PreloadKey key;
};
struct PageLayoutResult {
    std::shared_ptr<PageStateSet> set;
    std::shared_ptr<PageStateSet> nextSet;
    PreloadKey key;
    SubPageKey subPageKey;
    std::shared_ptr<RenderDocPage> newPage;
};
struct StateResult {
    std::shared_ptr<PageStateSet> set;
    SubPageKey subPageKey;
    std::shared_ptr<RenderDocPage> subPage;
    PreloadKey key;
};

class ResultItem : public AtomicWorkItem {
  public:
    enum Kind : int32_t { kSectionLayout = 0, kPageLayout = 1, kState = 2 };
    explicit ResultItem(int32_t kind) : kind(kind) {}
    const int32_t kind;
};
class LayoutSectionResultItem : public ResultItem {
  public:
    LayoutSectionResultItem() : ResultItem(kSectionLayout) {}
    SectionLayoutResult result;
};
class LayoutPageResultItem : public ResultItem {
  public:
    LayoutPageResultItem() : ResultItem(kPageLayout) {}
    PageLayoutResult result;
};
class StateResultItem : public ResultItem {
  public:
    StateResultItem() : ResultItem(kState) {}
    StateResult result;
};

class AsyncLoader {
  public:
    explicit AsyncLoader(std::shared_ptr<qzsdk::IDigitalBook> book);
    // Stops and joins a worker that is still attached and completes every queued item with
    // Cancelled, so that no waiter is left behind.
    ~AsyncLoader();
    AsyncLoader(const AsyncLoader&) = delete;
    AsyncLoader& operator=(const AsyncLoader&) = delete;

    // Always shuts down first; with true starts a new worker.
    void setRunning(bool running);
    bool isRunning() const { return running_.load(); }
    // Stops and joins the worker and completes all queued work with Cancelled.
    void shutdown();
    bool hasWorker() const { return workerAttached_.load(); }
    bool isWorkerThread() const;

    void registerRenderer(const DocumentRender* renderer);
    void unregisterRenderer(const DocumentRender* renderer);

    // Load requests of image proxies: the future goes into the proxy's pending slot and the
    // proxy's load lock (held by the caller) is released before the work is run or posted.
    // The load runs at once when allowed and no worker exists or the caller is the worker.
    void requestLoadResource(int32_t priority, std::shared_ptr<ImageResourceProxy> proxy,
                             AbstractResourceProxy::PendingLoad& pending,
                             std::unique_lock<std::recursive_mutex>& loadLock, bool allowInline);
    // Render requests of page-render proxies: at once without a worker or on the worker.
    void requestRenderPage(int32_t priority, std::shared_ptr<PageRenderProxy> proxy,
                           AbstractResourceProxy::PendingLoad& pending,
                           std::unique_lock<std::recursive_mutex>& loadLock);

    // Paginates a whole section: at once when no worker exists or the request blocks, else
    // posted (a posted layout prepares no last page).
    void requestSectionLayout(int32_t priority, uint32_t sectionId, const LayoutRequest& request,
                              bool blocking);
    // Lays out the pages next to a page-state set; posted only with a set.
    void requestAdjacentPages(int32_t priority, const LayoutRequest& request,
                              std::shared_ptr<PageStateSet> set, bool blocking, bool followSection);
    // Lays the set's sub-page out again from the start position; posted only with a set, which
    // is then marked pending until the result is installed or the work is dropped.
    void requestRelayoutSubPage(int32_t priority, std::shared_ptr<qzsdk::Position> start,
                                DocumentRender* owner, SubPageKey subPageKey,
                                std::shared_ptr<LayoutSettings> layoutSettings, PreloadKey key,
                                std::shared_ptr<PageStateSet> set, bool blocking);

    // Puts the page's container into the state the key names and leaves the sub-page that shows
    // it for the renderer: at once without a worker or when blocking on the worker, else posted
    // (a blocking request waits for it, at the highest priority).
    void requestPrepareState(int32_t priority, std::shared_ptr<RenderDocPage> page,
                             const DocumentRender* owner, SubPageKey subPageKey,
                             std::shared_ptr<PageStateSet> set,
                             std::shared_ptr<LayoutSettings> layoutSettings,
                             std::shared_ptr<RenderPropertyList> renderProperties, PreloadKey key,
                             int32_t displayMode, bool blocking);

    // Applies the function to the queued items: posted for the worker when one exists and the
    // caller is not it (waiting when asked), else at once.
    void postEraseFunction(EraseFunction function, bool wait);
    // Drops queued loads, layouts and renders below priority 5 and preempts the running work;
    // with waitIdle returns only once the worker is idle. Nothing while not running.
    void cancelPending(bool waitIdle);
    // Removes every queued item of that owner, waiting.
    void cancelTasksFromDocRender(const DocumentRender* renderer);
    // Only wakes the worker.
    void wake();

    // The current preemptive cancel action of the running work; null drops it.
    void setPreemptiveCancelAction(std::shared_ptr<PreemptivelyCancelAction> action);
    bool isPreemptRequested() const { return preemptRequested_.load(); }

    void postResult(ResultItem* result);
    std::vector<SectionLayoutResult> takeSectionLayoutResults(const PreloadKey& key);
    std::vector<PageLayoutResult> takePageLayoutResults(const PreloadKey& key);
    std::vector<StateResult> takeStateResults(const PreloadKey& key);

    const std::shared_ptr<qzsdk::IDigitalBook>& getBook() const { return book_; }

    // The load of one image proxy; the status it reports.
    static ResultStatusType loadImageResource(ImageResourceProxy& proxy);

  private:
    void run();
    void post(WorkItemPL* item);
    // Runs the item at once on this thread, or posts it (and waits for it when blocking).
    void runOrPost(WorkItemPL* item, bool blocking);
    LayoutItem* makeLayoutItem(int32_t priority, const LayoutRequest& request);
    void signalWork();
    void acceptIncoming(AtomicWorkItem* chain);
    void applyEraseFunction(const EraseFunction& function);
    void pushHeap(WorkItemPL* item);
    WorkItemPL* popHeap();
    void runNextItem();
    bool isLiveOwner(const DocumentRender* owner);
    void gatherResults();
    // Under the results lock: the gathered results of a list with the key; the list is
    // emptied.
    template <typename Record>
    std::vector<Record> takeResults(std::vector<Record>& list, const PreloadKey& key);
    void cancelAllQueued();

    std::shared_ptr<qzsdk::IDigitalBook> book_;
    std::thread worker_;
    std::atomic<bool> workerAttached_{false};
    std::atomic<std::thread::id> workerId_{};
    std::atomic<bool> running_{false};

    std::mutex heapLock_;
    std::vector<WorkItemPL*> heap_;
    AtomicWorkHead incoming_{nullptr};

    std::mutex workLock_;
    std::condition_variable workCondition_;
    bool workPosted_ = false;
    bool stopRequested_ = false;

    std::mutex idleLock_;
    std::condition_variable idleCondition_;
    bool idle_ = false;

    AtomicWorkHead postedResults_{nullptr};
    std::mutex resultsLock_;
    std::vector<SectionLayoutResult> sectionResults_;
    std::vector<PageLayoutResult> pageResults_;
    std::vector<StateResult> stateResults_;

    std::mutex ownersLock_;
    std::set<const DocumentRender*> owners_;

    std::mutex preemptLock_;
    std::shared_ptr<PreemptivelyCancelAction> preemptAction_;
    std::atomic<bool> preemptRequested_{false};
};

}  // namespace Preloader

}  // namespace qz
