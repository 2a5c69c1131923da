// The preloader's queue: priorities, cancellation, shutdown and destruction that release every
// waiter, erase passes, result hand-back, and threads waiting on one proxy.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ResourceFixtures.h"
#include "qz/render/resources/EncodedImageProxy.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/resources/ResourceProxy.h"

namespace {

using qz::Preloader::AsyncLoader;
using qz::Preloader::ResultStatusType;

// Holds the worker inside the lookup of one resource id until opened.
class Gate {
  public:
    // Waiting on the condition releases the mutex, so awaitEntered() and open() can take it while
    // the worker is held. Both flags sit under that mutex, so a signal that comes before the wait
    // isn't lost.
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void awaitEntered() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    // Nothing resets open_, so the gate lets every later wait() through at once. Tests that need
    // no blocking open it first.
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

class PreloaderTest : public testing::Test {
  protected:
    static constexpr qzsdk::SymbolID kBlocking = 1;

    void SetUp() override {
        for (qzsdk::SymbolID id = 1; id <= 8; ++id) book_.addPng(id, 8, 8);
        // Runs on the thread that does the lookup. The gate is passed before orderLock_ is taken,
        // so a held worker doesn't block order(), and an id is recorded only once its lookup may
        // go on.
        book_.book->content->beforeLookup = [this](qzsdk::SymbolID id) {
            if (id == kBlocking) gate_.wait();
            std::lock_guard<std::mutex> lock(orderLock_);
            order_.push_back(id);
        };
    }
    void TearDown() override { preloader_.shutdown(); }

    std::shared_ptr<qz::ImageResourceProxy> proxy(qzsdk::SymbolID id) {
        return book_.manager.getImageProxy(id, 1, qz::ImageParams{}, qz::ImageRequest(id, 1), false,
                                           false);
    }
    // Posts a load of the resource at the priority; its future.
    qz::AbstractResourceProxy::PendingLoad post(const std::shared_ptr<qz::ImageResourceProxy>& p,
                                                int priority) {
        EXPECT_TRUE(p->requestLoad(&preloader_, priority, false));
        // Fetched after the request, so that it is the future of the load just posted.
        return p->getPendingLoad();
    }
    // Starts the worker and keeps it busy in the blocking load.
    qz::AbstractResourceProxy::PendingLoad occupyWorker() {
        // The worker has to start before the post, because starting it cancels work that is
        // already queued.
        preloader_.setRunning(true);
        auto pending = post(blocking_, 5);
        // From here on the worker sits in the blocking lookup, so whatever a test posts piles up
        // in the queue, and the order of running depends on the preloader and not on timing.
        gate_.awaitEntered();
        return pending;
    }
    std::vector<qzsdk::SymbolID> order() {
        std::lock_guard<std::mutex> lock(orderLock_);
        return order_;
    }

    qztest::ImageBook book_;
    Gate gate_;
    std::mutex orderLock_;
    std::vector<qzsdk::SymbolID> order_;
    // The initialiser calls proxy(), which uses book_, so this member has to stay below book_. It
    // runs before SetUp() adds the images.
    std::shared_ptr<qz::ImageResourceProxy> blocking_ = proxy(kBlocking);
    // Declared last and therefore destroyed first, while the book, the gate and the lock used by
    // the lookup hook still exist.
    AsyncLoader preloader_{book_.book};
};

TEST_F(PreloaderTest, QueuedWorkRunsByPriority) {
    auto busy = occupyWorker();
    auto p2 = proxy(2);
    auto p3 = proxy(3);
    auto p4 = proxy(4);
    // Posted with priorities 2, 5 and 3, so the expected order after the blocking load is resource
    // 3, then 4, then 2.
    auto low = post(p2, 2);
    auto urgent = post(p3, 5);
    auto middle = post(p4, 3);
    gate_.open();
    // Each get() waits for its load, so the recorded order is complete when it is compared.
    for (auto* f : {&busy, &low, &urgent, &middle}) EXPECT_EQ(f->get(), qz::Preloader::Done);
    EXPECT_EQ(order(), (std::vector<qzsdk::SymbolID>{1, 3, 4, 2}));
}

TEST_F(PreloaderTest, ANavigationCancelDropsWorkNobodyWaitsFor) {
    auto busy = occupyWorker();
    auto p2 = proxy(2);
    auto p3 = proxy(3);
    auto p4 = proxy(4);
    auto low = post(p2, 2);
    auto waited = post(p3, 5);
    auto middle = post(p4, 3);
    // Called while the worker is held, so all three loads are still queued. Those of priority 2
    // and 3 are dropped; the one of priority 5 stays and finishes, as does the load already
    // running.
    preloader_.cancelPending(false);
    gate_.open();
    EXPECT_EQ(low.get(), qz::Preloader::Cancelled);
    EXPECT_EQ(middle.get(), qz::Preloader::Cancelled);
    EXPECT_EQ(waited.get(), qz::Preloader::Done);
    EXPECT_EQ(busy.get(), qz::Preloader::Done);
}

// State preparations are kept through a navigation's cancel; a blocking one is waited for.
TEST_F(PreloaderTest, StatePreparationsOutliveANavigationCancel) {
    auto busy = occupyWorker();
    // No object lives at this address. It is only an identity for matching results and must not be
    // dereferenced.
    const qz::PreloadKey key{reinterpret_cast<const qz::DocumentRender*>(0x300), 4};
    preloader_.requestPrepareState(2, nullptr, nullptr, {10, 1}, nullptr, nullptr, nullptr, key,
                                   0, false);
    preloader_.cancelPending(false);
    // The next request blocks until its work has run, and the worker is held at the gate, so
    // another thread has to open it or the test would hang.
    std::thread opener([this] { gate_.open(); });
    preloader_.requestPrepareState(2, nullptr, nullptr, {10, 2}, nullptr, nullptr, nullptr, key,
                                   0, true);
    opener.join();
    EXPECT_EQ(busy.get(), qz::Preloader::Done);
    // The blocking request has run; once the worker is idle, so has the one kept queued.
    preloader_.cancelPending(true);
    const auto results = preloader_.takeStateResults(key);
    // Two results mean that the preparation queued before the cancel ran as well as the blocking
    // one.
    ASSERT_EQ(results.size(), 2u);
    for (const auto& result : results) EXPECT_EQ(result.subPage, nullptr) << "no page";
}

// Work of a renderer that is gone never runs, and a renderer can take its own work back.
TEST_F(PreloaderTest, WorkIsCancelledByItsOwner) {
    // These addresses stand for renderers and are compared, never dereferenced. The third is not
    // registered, which is what makes it count as gone.
    const auto* kept = reinterpret_cast<const qz::DocumentRender*>(0x100);
    const auto* withdrawn = reinterpret_cast<const qz::DocumentRender*>(0x200);
    const auto* gone = reinterpret_cast<const qz::DocumentRender*>(0x300);
    preloader_.registerRenderer(kept);
    preloader_.registerRenderer(withdrawn);
    // The urgent load of resource 2 runs first; while it runs, the withdrawing renderer takes
    // its queued work back (on the worker the erase applies at once).
    book_.book->content->beforeLookup = [this, withdrawn](qzsdk::SymbolID id) {
        if (id == kBlocking) gate_.wait();
        if (id == 2) preloader_.cancelTasksFromDocRender(withdrawn);
    };
    // Starts the worker only after the hook has been replaced, so the hook isn't changed while the
    // worker may be calling it.
    auto busy = occupyWorker();
    const qz::PreloadKey key{kept, 7};
    const struct {
        const qz::DocumentRender* owner;
        uint32_t state;
    } queued[] = {{kept, 1}, {withdrawn, 2}, {gone, 3}};
    // All three requests share one key, so any that ran would show up in the same result list; the
    // state number tells them apart.
    for (const auto& item : queued) {
        preloader_.requestPrepareState(2, nullptr, item.owner, {10, item.state}, nullptr, nullptr,
                                       nullptr, key, 0, false);
    }
    auto p2 = proxy(2);
    // Priority 5 puts this load ahead of the preparations at priority 2, so the withdrawal takes
    // place before any of them can run.
    auto urgent = post(p2, 5);
    gate_.open();
    EXPECT_EQ(busy.get(), qz::Preloader::Done);
    EXPECT_EQ(urgent.get(), qz::Preloader::Done);
    // Waits for the worker to become idle, so that the results are final when they are taken. The
    // kept preparation survives this cancel.
    preloader_.cancelPending(true);
    const auto results = preloader_.takeStateResults(key);
    ASSERT_EQ(results.size(), 1u) << "only the work of the renderer that kept it ran";
    EXPECT_EQ(results.front().subPageKey.second, 1u);
    preloader_.unregisterRenderer(kept);
    preloader_.unregisterRenderer(withdrawn);
}

TEST_F(PreloaderTest, ACancelThatWaitsReturnsOnceTheWorkerIsIdle) {
    auto busy = occupyWorker();
    auto p3 = proxy(3);
    auto waited = post(p3, 5);
    // cancelPending(true) blocks this thread until the worker is idle, so the gate has to be
    // opened from a second one.
    std::thread opener([this] { gate_.open(); });
    preloader_.cancelPending(true);
    using namespace std::chrono_literals;
    // A zero timeout only looks at the state, which proves that both loads had finished when the
    // cancel returned and not some time later.
    EXPECT_EQ(busy.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(waited.wait_for(0s), std::future_status::ready);
    opener.join();
}

TEST_F(PreloaderTest, AnEraseOnlyAffectsWorkThatArrivedBeforeIt) {
    auto busy = occupyWorker();
    auto p2 = proxy(2);
    auto p3 = proxy(3);
    auto before = post(p2, 3);
    // Posted between two loads of equal priority, and it would erase any item it is given. That
    // the second load still completes shows that only earlier arrivals are offered to it.
    preloader_.postEraseFunction(
        [](qz::Preloader::WorkItemPL* item) {
            // The item has to be cancelled before it is deleted, since that settles the future
            // that before.get() waits on.
            item->cancel();
            delete item;
            return true;
        },
        false);
    auto after = post(p3, 3);
    gate_.open();
    EXPECT_EQ(before.get(), qz::Preloader::Cancelled);
    EXPECT_EQ(after.get(), qz::Preloader::Done);
    EXPECT_EQ(busy.get(), qz::Preloader::Done);
}

TEST_F(PreloaderTest, WorkLeftQueuedIsCancelledByRestartsAndByDestruction) {
    gate_.open();
    auto p2 = proxy(2);
    auto queued = post(p2, 3);  // no worker and no inline run: it waits
    using namespace std::chrono_literals;
    EXPECT_EQ(queued.wait_for(0s), std::future_status::timeout);
    // Starting the worker cancels what was queued before the start instead of running it, so the
    // future resolves as Cancelled.
    preloader_.setRunning(true);
    EXPECT_EQ(queued.get(), qz::Preloader::Cancelled);

    auto p3 = proxy(3);
    qz::AbstractResourceProxy::PendingLoad orphan;
    {
        AsyncLoader neverStarted(book_.book);
        EXPECT_TRUE(p3->requestLoad(&neverStarted, 3, false));
        // The future is kept outside the block, so it outlives the loader and can show what
        // destruction did to it.
        orphan = p3->getPendingLoad();
    }
    ASSERT_TRUE(orphan.valid());
    EXPECT_EQ(orphan.get(), qz::Preloader::Cancelled) << "destruction releases the waiter";
}

TEST_F(PreloaderTest, ResultsAreTakenByKey) {
    const qz::PreloadKey mine{reinterpret_cast<const qz::DocumentRender*>(0x100), 1};
    const qz::PreloadKey other{reinterpret_cast<const qz::DocumentRender*>(0x100), 2};
    // The keys share a renderer and differ only in the number, so both parts have to count in a
    // match.
    for (const auto& key : {mine, other, mine}) {
        auto* result = new qz::Preloader::LayoutSectionResultItem();
        result->result.key = key;
        result->result.sectionId = 7;
        // The preloader takes over the item, so the test doesn't delete it.
        preloader_.postResult(result);
    }
    // Taking the results for one key returns its two and discards the one for the other key, so a
    // caller can't collect for several keys in turn.
    EXPECT_EQ(preloader_.takeSectionLayoutResults(mine).size(), 2u);
    EXPECT_TRUE(preloader_.takeSectionLayoutResults(other).empty()) << "the list was emptied";
    auto* later = new qz::Preloader::StateResultItem();
    later->result.key = other;
    preloader_.postResult(later);
    // State results are held apart from page layout results, so the page query finds nothing.
    EXPECT_EQ(preloader_.takeStateResults(other).size(), 1u);
    EXPECT_TRUE(preloader_.takePageLayoutResults(other).empty());
}

TEST_F(PreloaderTest, ThreadsWaitingOnOneProxyShareItsImage) {
    gate_.open();
    preloader_.setRunning(true);
    auto shared = proxy(5);
    std::shared_ptr<qz::__AbstractImage> seen[2];
    // Each thread writes its own slot, and the slots are read only after both joins, so the test
    // itself adds no data race.
    std::thread a([&] { seen[0] = shared->getImage(&preloader_, true); });
    std::thread b([&] { seen[1] = shared->getImage(&preloader_, true); });
    a.join();
    b.join();
    ASSERT_NE(seen[0], nullptr);
    ASSERT_NE(seen[1], nullptr);
    // Both waiters have to be counted out again once they have their image.
    EXPECT_EQ(shared->getWaiterCount(), 0);
    EXPECT_EQ(shared->getHeldImage(), nullptr) << "a proxy that keeps nothing holds nothing";
}

TEST_F(PreloaderTest, LayoutsRunAtOnceWithoutAWorkerAndLeaveTheirResults) {
    qz::Preloader::LayoutRequest request;
    request.key = qz::PreloadKey{reinterpret_cast<const qz::DocumentRender*>(0x200), 3};
    // No worker has been started, so the layout runs inside this call and its result can be taken
    // on the next line. A section that doesn't exist still leaves a result, with its id and a null
    // set.
    preloader_.requestSectionLayout(3, 999, request, false);
    const auto sections = preloader_.takeSectionLayoutResults(request.key);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].sectionId, 999u);
    EXPECT_EQ(sections[0].firstSet, nullptr) << "the book has no such section";
    preloader_.requestAdjacentPages(2, request, nullptr, false, true);
    const auto pages = preloader_.takePageLayoutResults(request.key);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].set, nullptr);
    EXPECT_EQ(pages[0].nextSet, nullptr);
    // With a worker, a request without a set is dropped.
    gate_.open();
    preloader_.setRunning(true);
    preloader_.requestAdjacentPages(2, request, nullptr, false, true);
    // Waits until the worker is idle; without this the empty list could just mean that the request
    // hadn't run yet.
    preloader_.cancelPending(true);
    EXPECT_TRUE(preloader_.takePageLayoutResults(request.key).empty());
}

TEST_F(PreloaderTest, EncodedProxiesAreSharedAcrossThreads) {
    std::shared_ptr<qz::AbstractEncodedImageProxy> seen[4];
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run; each thread fills its own slot.
        threads.emplace_back([&, i] { seen[i] = book_.manager.getEncodedImageProxy(6, 0); });
    }
    for (auto& t : threads) t.join();
    for (const auto& proxy : seen) EXPECT_EQ(proxy, seen[0]);
}

}  // namespace
