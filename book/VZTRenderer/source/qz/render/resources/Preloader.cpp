// The preloader's queue discipline, worker thread, cancellation and result hand-back.
#include "qz/render/resources/Preloader.h"

#include <pthread.h>

#include <algorithm>

namespace qz::Preloader {

namespace {

// Orders the heap as a max-heap, so the item with the largest number is popped first: of 2, 5 and
// 3 the worker gets 5. Items of equal priority come out in no fixed order.
bool lowerPriority(const WorkItemPL* a, const WorkItemPL* b) {
    return a->priority < b->priority;
}

// Loads, layouts and renders that nobody waits for.
bool isNavigationCancellable(WorkItemPL* item) {
    // Exactly 5 is exempt here, and prepare-state items stay queued whatever their priority.
    if (item->priority == 5) return false;
    if (item->kind != kLoadResource && item->kind != kLayout && item->kind != kRenderPage) {
        return false;
    }
    // The virtual cancel is used so that a relayout can clear its set's pending mark before its
    // waiters see Cancelled.
    item->cancel();
    delete item;
    return true;
}

template <typename Record>
void takeMatching(std::vector<Record>& list, const PreloadKey& key, std::vector<Record>& out) {
    // Moves out the records with an equal key; the clear below then drops those of any other owner
    // or generation for good.
    for (auto& record : list) {
        if (record.key == key) out.push_back(std::move(record));
    }
    list.clear();
}

}  // namespace

// WorkItemPL

void WorkItemPL::complete(ResultStatusType status) {
    // A promise accepts one value and throws on a second, so the first status wins.
    if (completed_) return;
    completed_ = true;
    promise_.set_value(status);
}

// Does no erasing: the loader recognises the item by its kind and applies the stored function
// itself.
ResultStatusType ApplyEraseFunctionItem::run(AsyncLoader&) {
    return Done;
}

// AsyncLoader

AsyncLoader::AsyncLoader(std::shared_ptr<qzsdk::IDigitalBook> book) : book_(std::move(book)) {}

AsyncLoader::~AsyncLoader() {
    shutdown();
    std::lock_guard<std::mutex> lock(resultsLock_);
    AtomicWorkItem* chain = AtomicWorkList::takeAll(postedResults_);
    while (chain != nullptr) {
        AtomicWorkItem* next = chain->next;
        delete chain;
        chain = next;
    }
}

bool AsyncLoader::isWorkerThread() const {
    return workerAttached_.load() && workerId_.load() == std::this_thread::get_id();
}

// Not for the worker itself, which would have to join its own thread. Restarting also cancels
// everything still queued.
void AsyncLoader::setRunning(bool running) {
    shutdown();
    {
        std::lock_guard<std::mutex> lock(workLock_);
        // The shutdown above left both flags set; a new worker that found the stop flag would
        // leave its loop at once.
        workPosted_ = false;
        stopRequested_ = false;
    }
    if (running) {
        worker_ = std::thread([this] { run(); });
        workerId_ = worker_.get_id();
        workerAttached_ = true;
    }
    running_ = running;
}

void AsyncLoader::shutdown() {
    {
        std::lock_guard<std::mutex> lock(workLock_);
        stopRequested_ = true;
    }
    signalWork();
    if (worker_.joinable()) worker_.join();
    workerAttached_ = false;
    workerId_ = std::thread::id();
    {
        std::lock_guard<std::mutex> lock(resultsLock_);
        // Results posted before the stop move into the lists, so the renderer can still take them
        // afterwards.
        gatherResults();
    }
    cancelAllQueued();
}

void AsyncLoader::cancelAllQueued() {
    // Posted erase functions are applied and completed here too, which releases callers waiting on
    // them; ordinary items reach the heap and are cancelled below.
    acceptIncoming(AtomicWorkList::takeAll(incoming_));
    std::vector<WorkItemPL*> queued;
    {
        std::lock_guard<std::mutex> lock(heapLock_);
        while (!heap_.empty()) queued.push_back(popHeap());
    }
    for (WorkItemPL* item : queued) {
        item->complete(Cancelled);
        delete item;
    }
}

void AsyncLoader::registerRenderer(const DocumentRender* renderer) {
    std::lock_guard<std::mutex> lock(ownersLock_);
    owners_.insert(renderer);
}

void AsyncLoader::unregisterRenderer(const DocumentRender* renderer) {
    std::lock_guard<std::mutex> lock(ownersLock_);
    owners_.erase(renderer);
}

bool AsyncLoader::isLiveOwner(const DocumentRender* owner) {
    std::lock_guard<std::mutex> lock(ownersLock_);
    return owners_.count(owner) != 0;
}

void AsyncLoader::signalWork() {
    std::lock_guard<std::mutex> lock(workLock_);
    workPosted_ = true;
    workCondition_.notify_all();
}

void AsyncLoader::post(WorkItemPL* item) {
    // The push comes before the signal, so a woken worker finds the item. From here the item
    // belongs to the worker, which may delete it at any moment.
    AtomicWorkList::push(incoming_, item);
    signalWork();
}

void AsyncLoader::requestLoadResource(int32_t priority, std::shared_ptr<ImageResourceProxy> proxy,
                                      AbstractResourceProxy::PendingLoad& pending,
                                      std::unique_lock<std::recursive_mutex>& loadLock,
                                      bool allowInline) {
    auto* item = new LoadResourceItem(priority, std::move(proxy));
    // The future must be taken before the item is run or posted, since both end with its deletion.
    pending = item->future();
    if (loadLock.owns_lock()) loadLock.unlock();
    // Without inline permission the item is queued even when no worker exists, and then stays
    // there until a shutdown completes it as Cancelled.
    if (allowInline && (!hasWorker() || isWorkerThread())) {
        item->complete(item->run(*this));
        delete item;
        return;
    }
    post(item);
}

void AsyncLoader::postEraseFunction(EraseFunction function, bool wait) {
    // The worker applies the function directly because waiting for its own queue would never end.
    // A posted function tests the items that were posted before it, not later ones.
    if (hasWorker() && !isWorkerThread()) {
        auto* item = new ApplyEraseFunctionItem(std::move(function));
        auto done = item->future();
        post(item);
        if (wait) done.wait();
        return;
    }
    applyEraseFunction(function);
}

void AsyncLoader::cancelPending(bool waitIdle) {
    if (!running_.load()) return;
    postEraseFunction(isNavigationCancellable, false);
    std::shared_ptr<PreemptivelyCancelAction> action;
    {
        std::lock_guard<std::mutex> lock(preemptLock_);
        action = preemptAction_;
    }
    // The copied pointer keeps the action alive while it is called outside the lock, even if the
    // worker drops it meanwhile.
    if (action) {
        action->cancel();
    } else {
        preemptRequested_ = true;
    }
    // Waiting for idleness is for threads other than the worker, as only the worker reports it.
    if (waitIdle) {
        postEraseFunction(isNavigationCancellable, true);
        std::unique_lock<std::mutex> lock(idleLock_);
        idleCondition_.wait(lock, [this] { return idle_ || !hasWorker(); });
    }
}

// With a worker, the wait also outlasts the item being run, because erase functions are handled
// between items. Image loads carry no owner and are not affected.
void AsyncLoader::cancelTasksFromDocRender(const DocumentRender* renderer) {
    postEraseFunction(
        [renderer](WorkItemPL* item) {
            if (item->owner != renderer) return false;
            item->cancel();
            delete item;
            return true;
        },
        true);
}

void AsyncLoader::wake() {
    postEraseFunction([](WorkItemPL*) { return false; }, false);
}

void AsyncLoader::setPreemptiveCancelAction(std::shared_ptr<PreemptivelyCancelAction> action) {
    std::lock_guard<std::mutex> lock(preemptLock_);
    preemptAction_ = std::move(action);
}

// The heap.

void AsyncLoader::pushHeap(WorkItemPL* item) {
    heap_.push_back(item);
    std::push_heap(heap_.begin(), heap_.end(), lowerPriority);
}

WorkItemPL* AsyncLoader::popHeap() {
    std::pop_heap(heap_.begin(), heap_.end(), lowerPriority);
    WorkItemPL* item = heap_.back();
    heap_.pop_back();
    return item;
}

// The function runs under the heap lock, so it must not call back into anything that takes that
// lock.
void AsyncLoader::applyEraseFunction(const EraseFunction& function) {
    std::lock_guard<std::mutex> lock(heapLock_);
    std::vector<WorkItemPL*> kept;
    kept.reserve(heap_.size());
    for (WorkItemPL* item : heap_) {
        if (!function(item)) kept.push_back(item);
    }
    const bool removed = kept.size() != heap_.size();
    heap_ = std::move(kept);
    // Taking items out of the middle breaks the heap order, so it is rebuilt.
    if (removed && !heap_.empty()) std::make_heap(heap_.begin(), heap_.end(), lowerPriority);
}

void AsyncLoader::acceptIncoming(AtomicWorkItem* chain) {
    // The chain comes newest first: handle the items in arrival order.
    std::vector<WorkItemPL*> arrived;
    for (AtomicWorkItem* node = chain; node != nullptr;) {
        AtomicWorkItem* next = node->next;
        node->next = nullptr;
        arrived.push_back(static_cast<WorkItemPL*>(node));
        node = next;
    }
    std::reverse(arrived.begin(), arrived.end());
    for (WorkItemPL* item : arrived) {
        if (item->kind == kEraseFunction) {
            applyEraseFunction(static_cast<ApplyEraseFunctionItem*>(item)->function);
            item->complete(Cancelled);
            delete item;
        } else if (item->owner != nullptr && !isLiveOwner(item->owner)) {
            item->complete(Cancelled);
            delete item;
        } else {
            std::lock_guard<std::mutex> lock(heapLock_);
            pushHeap(item);
        }
    }
}

// The worker.

void AsyncLoader::runNextItem() {
    WorkItemPL* item = nullptr;
    {
        std::lock_guard<std::mutex> lock(heapLock_);
        if (heap_.empty()) return;
        item = popHeap();
    }
    // A request left over from earlier work must not stop this item.
    preemptRequested_ = false;
    ResultStatusType status = Failed;
    if (item->kind == kEraseFunction) {
        applyEraseFunction(static_cast<ApplyEraseFunctionItem*>(item)->function);
        status = Done;
    } else {
        status = item->run(*this);
    }
    item->complete(status);
    delete item;
    // Drops the action so that a later cancellation cannot reach work that has finished.
    setPreemptiveCancelAction(nullptr);
}

void AsyncLoader::run() {
    pthread_setname_np(pthread_self(), "Preloader");
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(workLock_);
            if (stopRequested_) break;
        }
        // New arrivals are sorted in before each item, so a priority 5 item posted while another
        // runs overtakes a queued 2.
        if (AtomicWorkItem* chain = AtomicWorkList::takeAll(incoming_)) acceptIncoming(chain);
        bool queued = false;
        {
            std::lock_guard<std::mutex> lock(heapLock_);
            queued = !heap_.empty();
        }
        if (queued) {
            runNextItem();
            continue;
        }
        std::unique_lock<std::mutex> lock(workLock_);
        // A post made since the queue was last emptied has left this flag set, so the worker goes
        // round again instead of sleeping through it.
        while (!workPosted_) {
            {
                // The idle lock is taken inside the work lock; code holding the idle lock must not
                // take the work lock.
                std::lock_guard<std::mutex> idle(idleLock_);
                idle_ = true;
                idleCondition_.notify_all();
            }
            workCondition_.wait(lock);
        }
        {
            std::lock_guard<std::mutex> idle(idleLock_);
            idle_ = false;
        }
        workPosted_ = false;
    }
    // Reports idleness on leaving as well, so that a caller waiting for it is not stranded by a
    // stop.
    std::lock_guard<std::mutex> idle(idleLock_);
    idle_ = true;
    idleCondition_.notify_all();
}

// Results.

void AsyncLoader::postResult(ResultItem* result) {
    AtomicWorkList::push(postedResults_, result);
}

// The caller holds the results lock. Each batch is appended newest first: A posted before B is
// listed as B, A.
void AsyncLoader::gatherResults() {
    if (isWorkerThread()) return;
    AtomicWorkItem* chain = AtomicWorkList::takeAll(postedResults_);
    while (chain != nullptr) {
        AtomicWorkItem* next = chain->next;
        auto* result = static_cast<ResultItem*>(chain);
        switch (result->kind) {
            case ResultItem::kSectionLayout:
                sectionResults_.push_back(static_cast<LayoutSectionResultItem*>(result)->result);
                break;
            case ResultItem::kPageLayout:
                pageResults_.push_back(static_cast<LayoutPageResultItem*>(result)->result);
                break;
            default:
                stateResults_.push_back(static_cast<StateResultItem*>(result)->result);
                break;
        }
        delete result;
        chain = next;
    }
}

template <typename Record>
std::vector<Record> AsyncLoader::takeResults(std::vector<Record>& list, const PreloadKey& key) {
    std::lock_guard<std::mutex> lock(resultsLock_);
    gatherResults();
    std::vector<Record> out;
    takeMatching(list, key, out);
    return out;
}

std::vector<SectionLayoutResult> AsyncLoader::takeSectionLayoutResults(const PreloadKey& key) {
    return takeResults(sectionResults_, key);
}

std::vector<PageLayoutResult> AsyncLoader::takePageLayoutResults(const PreloadKey& key) {
    return takeResults(pageResults_, key);
}

std::vector<StateResult> AsyncLoader::takeStateResults(const PreloadKey& key) {
    return takeResults(stateResults_, key);
}

}  // namespace qz::Preloader
