// The multi-thread supervisor: starts its workers and its supervisor thread, hands out the
// provider's items, and passes pause, resume, reset, cancel and stop on to the workers.
#include "qz/render/document/MultiThreadSupervisor.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "qz/base/RenderLog.h"
#include "qz/render/document/ReaderTurn.h"

namespace qz {

MultiThreadSupervisor::MultiThreadSupervisor(WorkProvider* provider, uint32_t workerCount)
    : m_provider(provider), m_workerCount(workerCount) {
    // The threads start() wakes are made now, off the path of the first page asked for after
    // it (and once for the process: later supervisors find them standing by).
    StandbyThreads::indexing().prepare(1 + static_cast<size_t>(workerCount));
}

MultiThreadSupervisor::~MultiThreadSupervisor() {
    stop();
}

std::shared_ptr<Worker> MultiThreadSupervisor::createWorker() {
    return std::make_shared<Worker>();
}

void MultiThreadSupervisor::holdFor(std::shared_ptr<FirstPageHold> hold) {
    m_hold = std::move(hold);
}

std::vector<std::shared_ptr<Worker>> MultiThreadSupervisor::workersSnapshot() {
    std::lock_guard<std::mutex> lock(m_workersLock);
    return m_workers;
}

void MultiThreadSupervisor::start() {
    if (m_paused) {
        resume();
    } else {
        ensureStarted();
    }
}

bool MultiThreadSupervisor::doWork() {
    if (m_paused) resume();
    return true;
}

void MultiThreadSupervisor::resume() {
    ensureStarted();
    std::vector<std::shared_ptr<Worker>> workers;
    {
        std::lock_guard<std::mutex> lock(m_workersLock);
        m_paused = false;
        workers = m_workers;
    }
    for (const auto& worker : workers) worker->resume();
    wakeUp();
}

void MultiThreadSupervisor::ensureStarted() {
    std::lock_guard<std::mutex> lock(m_workersLock);
    if (m_started) return;
    m_started = true;
    auto done = std::make_shared<StandbyJob>();
    if (m_hold && !m_hold->isOpen()) {
        // Usually the reader's first page is about to be asked for: its thread wakes nobody
        // now, and the launch timer wakes the loop's thread once the page is out.
        m_launch = m_hold->launchWhenOpen([this, done] {
            try {
                launchLoop(done);
            } catch (const std::exception& e) {
                logErrorf("Supervisor: no thread for the loop: %s", e.what());
            }
        });
    } else {
        launchLoop(done);
    }
    m_thread = std::move(done);
}

void MultiThreadSupervisor::makeWorkers() {
    std::vector<std::shared_ptr<Worker>> made;
    made.reserve(m_workerCount);
    for (uint32_t i = 0; i < m_workerCount; ++i) made.push_back(createWorker());
    std::lock_guard<std::mutex> lock(m_workersLock);
    for (const auto& worker : made) {
        worker->attach(this);
        // Paused before they were made: they pause before their first step.
        if (m_paused) worker->pause(std::promise<bool>());
    }
    m_workers = std::move(made);
}

void MultiThreadSupervisor::launchLoop(const std::shared_ptr<StandbyJob>& done) {
    StandbyThreads::indexing().run([this] { supervisorMain(); }, done);
}

void MultiThreadSupervisor::pause(bool wait) {
    std::vector<std::shared_ptr<Worker>> workers;
    {
        // The loop makes the workers under this lock: they are made paused or paused here.
        std::lock_guard<std::mutex> lock(m_workersLock);
        if (!m_started) return;
        m_paused = true;
        workers = m_workers;
    }
    std::vector<std::future<bool>> stopped;
    for (const auto& worker : workers) {
        std::promise<bool> done;
        stopped.push_back(done.get_future());
        worker->pause(std::move(done));
    }
    if (wait) {
        for (auto& f : stopped) f.wait();
    }
}

void MultiThreadSupervisor::reset() {
    m_resetPending = true;
    m_resetCount.fetch_add(1);
    for (const auto& worker : workersSnapshot()) worker->cancelCurrent();
}

void MultiThreadSupervisor::cancel(const WorkItemList& items, bool wait) {
    if (items.empty()) return;
    for (const auto& item : items) {
        if (item) item->cancel();
    }
    std::vector<std::future<bool>> released;
    for (const auto& worker : workersSnapshot()) {
        std::promise<bool> done;
        released.push_back(done.get_future());
        worker->cancelItems(items, std::move(done));
    }
    if (wait) {
        for (auto& f : released) f.wait();
    }
}

void MultiThreadSupervisor::stop() {
    std::shared_ptr<StandbyJob> supervisorThread;
    uint64_t launch = 0;
    {
        std::lock_guard<std::mutex> lock(m_workersLock);
        if (!m_thread) return;
        supervisorThread = std::move(m_thread);
        launch = std::exchange(m_launch, 0);
    }
    m_quit = true;
    if (launch != 0 && m_hold->withdraw(launch)) {
        // The loop never ran: what it would do last is done here.
        windDown();
        return;
    }
    wakeUp();
    ReaderTurn::wakeWaiters();  // a supervisor still waiting for the reader's turn
    supervisorThread->wait();
}

bool MultiThreadSupervisor::isRunning() {
    std::lock_guard<std::mutex> lock(m_workersLock);
    return m_started;
}

bool MultiThreadSupervisor::needsRestart() {
    std::lock_guard<std::mutex> lock(m_workersLock);
    return m_started && !m_thread;
}

void MultiThreadSupervisor::wakeUp() {
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_wakeFlag = true;
    }
    m_wakeCondition.notify_all();
}

void MultiThreadSupervisor::supervisorMain() {
    pthread_setname_np(pthread_self(), "Supervisor");
    // Indexing usually starts just before the reader's first page is asked for: the loop is
    // launched, and so the workers started and the first index built, only once that page is
    // out, so that the page has the cores, the allocator and the book to itself.
    if (m_hold && m_hold->isOpen()) {
        // The turn that showed the first page is about to end: looked at rather than waited
        // for, so that its end pays no wake.
        while (ReaderTurn::busy() && !m_quit)
            std::this_thread::sleep_for(FirstPageHold::kLookEvery);
    }
    ReaderTurn::waitForTurn([this] { return m_quit.load(); });
    // Made here rather than by the starter: a reader starting the indexer before its first
    // page allocates nothing for them.
    makeWorkers();
    if (!m_quit) {
        // The first items are handed out before the workers run, so that each begins with its
        // own; later a worker whose item finished hands out the next ones itself, and the loop
        // only when woken.
        dispatch();
        for (const auto& worker : workersSnapshot()) {
            if (!m_quit) worker->launch();
        }
    }
    while (!m_quit) {
        {
            std::unique_lock<std::mutex> lock(m_wakeLock);
            m_wakeCondition.wait(lock, [this] { return m_wakeFlag; });
            m_wakeFlag = false;
        }
        if (!m_quit) dispatch();
    }
    windDown();
}

void MultiThreadSupervisor::windDown() {
    reset();
    for (const auto& worker : workersSnapshot()) worker->stop();
}

void MultiThreadSupervisor::workerFinished(const Worker& worker) {
    std::unique_lock<std::mutex> lock(m_dispatchLock, std::try_to_lock);
    if (!lock.owns_lock() || m_quit) {
        // Another thread is handing out work (the loop hands out again once woken) or the
        // loop winds down.
        wakeUp();
        return;
    }
    dispatchLocked(&worker);
}

void MultiThreadSupervisor::dispatch() {
    std::lock_guard<std::mutex> lock(m_dispatchLock);
    dispatchLocked(nullptr);
}

void MultiThreadSupervisor::dispatchLocked(const Worker* first) {
    // A stale batch: start over, from the reset's wait for the workers; unless the loop winds
    // down, whose own reset it was, and which hands out nothing more.
    while (!dispatchOnce(first) && !m_quit) {
    }
}

bool MultiThreadSupervisor::dispatchOnce(const Worker* first) {
    if (m_paused) return true;
    const auto workers = workersSnapshot();
    if (m_resetPending) {
        for (const auto& worker : workers) {
            if (worker->isBusy()) return true;  // the last one to let go wakes us again
        }
        m_resetPending = false;
    }
    // A reset from another thread may fall anywhere in what follows. It counts, then cancels
    // what the workers hold; a batch fetched before it is dropped, and a hand-over after it is
    // refused, so nothing of the old batch outlives the reset.
    const uint64_t resets = m_resetCount.load();
    WorkItemList batch;
    try {
        if (m_provider) m_provider->getWork(m_workerCount, batch);
    } catch (const std::exception& e) {
        logErrorf("Supervisor: no work from the provider: %s", e.what());
        return true;
    }
    if (m_resetCount.load() != resets) return false;
    std::vector<std::shared_ptr<Worker>> free;
    for (const auto& worker : workers) {
        worker->clearAssignment();
        const auto current = worker->currentItem();
        const auto kept = current ? std::find(batch.begin(), batch.end(), current) : batch.end();
        if (kept != batch.end()) {
            batch.erase(kept);
        } else {
            free.push_back(worker);
        }
    }
    const auto runs = std::find_if(free.begin(), free.end(),
                                   [first](const auto& worker) { return worker.get() == first; });
    if (runs != free.end()) std::rotate(free.begin(), runs, runs + 1);
    for (const auto& worker : free) {
        std::shared_ptr<WorkItem> item;
        if (!batch.empty()) {
            item = batch.front();
            batch.erase(batch.begin());
        }
        if (!worker->assignUnlessReset(std::move(item), m_resetCount, resets)) return false;
    }
    return true;
}

}  // namespace qz
