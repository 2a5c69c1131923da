// A worker thread of the multi-thread supervisor: waits for an item, steps it, and pauses,
// lets go or stops only between two steps.
#include <pthread.h>

#include <algorithm>
#include <cstdio>

#include "qz/render/document/MultiThreadSupervisor.h"
#include "qz/render/document/ReaderTurn.h"

namespace qz {

namespace {

std::atomic<int32_t> gWorkerCounter{0};

void setPromise(std::promise<bool>& p) {
    try {
        p.set_value(true);
    } catch (const std::future_error&) {
        // Already satisfied: nothing more to tell.
    }
}

bool listed(const WorkItemList& items, const std::shared_ptr<WorkItem>& item) {
    // Items are matched by object identity, not by sameAs.
    return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

Worker::~Worker() {
    // The thread's function uses this object, so the thread has to end before the members go.
    if (m_thread) stop();
}

WorkerState Worker::state() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state;
}

void Worker::attach(MultiThreadSupervisor* supervisor) {
    m_supervisor = supervisor;
    m_number = gWorkerCounter.fetch_add(1);
}

void Worker::launch() {
    // The supervisor and number must be set before this, as the thread reads them without the
    // lock.
    m_thread = StandbyThreads::indexing().run([this] { threadMain(); });
}

void Worker::start(MultiThreadSupervisor* supervisor) {
    attach(supervisor);
    launch();
}

void Worker::assign(std::shared_ptr<WorkItem> item) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_assigned = std::move(item);
        // The flag is separate from the pointer so that a null item also counts as an assignment:
        // it preempts the current item and leaves the worker without work. A second assignment
        // made before the worker takes the first replaces it.
        m_hasAssignment = true;
        // A paused worker stays paused and takes up the item only after resume.
        if (m_state == WorkerState::Idle) m_state = WorkerState::Running;
    }
    m_wake.notify_all();
    ReaderTurn::wakeWaiters();
}

bool Worker::assignUnlessReset(std::shared_ptr<WorkItem> item, const std::atomic<uint64_t>& resets,
                               uint64_t expected) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The counter is compared under the worker's lock, in one step with the assignment. With 4
        // expected and 5 found, nothing is assigned and an earlier assignment stays.
        if (resets.load() != expected) return false;
        m_assigned = std::move(item);
        m_hasAssignment = true;
        if (m_state == WorkerState::Idle) m_state = WorkerState::Running;
    }
    m_wake.notify_all();
    ReaderTurn::wakeWaiters();
    return true;
}

void Worker::clearAssignment() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_assigned.reset();
    m_hasAssignment = false;
}

bool Worker::isBusy() {
    std::lock_guard<std::mutex> lock(m_lock);
    // An unfinished current item counts even between steps; a pending null assignment does not.
    return (m_current && !m_current->isDone()) || (m_hasAssignment && m_assigned);
}

std::shared_ptr<WorkItem> Worker::currentItem() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_current;
}

void Worker::cancelCurrent() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // This only marks the items and does not wait; a step already under way runs to its end.
        if (m_current) m_current->cancel();
        if (m_assigned) m_assigned->cancel();
    }
    ReaderTurn::wakeWaiters();
}

void Worker::pause(std::promise<bool> done) {
    requestPause(std::move(done));
    ReaderTurn::wakeWaiters();  // a worker holding for the reader answers at once
}

void Worker::requestPause(std::promise<bool> done) {
    std::lock_guard<std::mutex> lock(m_lock);
    // A worker whose thread is not running yet pauses before its first step.
    if (m_state == WorkerState::Idle || m_state == WorkerState::Created) {
        // No step is in progress in these states, so the pause holds at once and is answered here.
        m_state = WorkerState::Paused;
        setPromise(done);
    } else if (m_state == WorkerState::Running) {
        m_state = WorkerState::PauseRequested;
        releasePauseWaiter();  // an earlier request is answered as well
        m_pausePromise.emplace(std::move(done));
    } else {
        setPromise(done);
    }
}

void Worker::resume() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // This ends a pause and also withdraws one the worker has not reached yet.
        if (m_state == WorkerState::PauseRequested || m_state == WorkerState::Paused) {
            m_state = WorkerState::Running;
        }
        releasePauseWaiter();  // nobody waits for a pause that no longer comes
    }
    m_wake.notify_all();
}

void Worker::cancelItems(const WorkItemList& items, std::promise<bool> done) {
    if (items.empty()) {
        setPromise(done);
        return;
    }
    if (releaseOrAwait(items, done)) {
        // The worker may hold for the reader: it lets go at once. Woken without the worker's
        // lock, which a holding worker takes under the turn's lock.
        ReaderTurn::wakeWaiters();
    }
}

bool Worker::releaseOrAwait(const WorkItemList& items, std::promise<bool>& done) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state == WorkerState::Stopped) {
        setPromise(done);
        return false;
    }
    bool cancelledCurrent = false;
    if (m_current && !m_current->isDone() && listed(items, m_current)) {
        m_current->cancel();
        cancelledCurrent = true;
    }
    if (m_assigned && !m_assigned->isDone() && listed(items, m_assigned)) m_assigned->cancel();
    // Only a current item whose stepping is under way needs waiting for. The promise is then kept
    // until threadMain has left the item; otherwise it is answered at once.
    if (cancelledCurrent && m_running) {
        m_cancelWaiters.push_back(std::move(done));
        return true;
    }
    setPromise(done);
    return false;
}

void Worker::stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_state = WorkerState::StopRequested;
    }
    m_wake.notify_all();
    ReaderTurn::wakeWaiters();
    // The wait happens without the lock, because the worker needs that lock to notice the stop and
    // leave its loop.
    if (m_thread) m_thread->wait();
    m_thread.reset();
    std::lock_guard<std::mutex> lock(m_lock);
    m_current.reset();
    m_assigned.reset();
    m_hasAssignment = false;
    // Promises still open after the thread has ended are answered here, or their callers would
    // wait forever.
    releaseCancelWaiters();
    releasePauseWaiter();
    m_state = WorkerState::Stopped;
}

void Worker::releasePauseWaiter() {
    // Called with the worker's lock held, as is releaseCancelWaiters.
    if (m_pausePromise) setPromise(*m_pausePromise);
    m_pausePromise.reset();
}

void Worker::releaseCancelWaiters() {
    for (auto& waiter : m_cancelWaiters) setPromise(waiter);
    m_cancelWaiters.clear();
}

void Worker::pausePoint(std::unique_lock<std::mutex>& lock) {
    // No step is running at this point, so the request can be turned into a real pause and its
    // caller told.
    if (m_state == WorkerState::PauseRequested) {
        m_state = WorkerState::Paused;
        releasePauseWaiter();
    }
    m_wake.wait(lock, [this] { return m_state != WorkerState::Paused; });
}

bool Worker::waitForWork(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        // Work is reported even when a pause or stop is pending; stepCurrent checks for both
        // before it takes a step.
        if (m_hasAssignment || (m_current && !m_current->isDone())) return true;
        if (m_state == WorkerState::StopRequested) return false;
        if (m_state == WorkerState::PauseRequested) {
            m_state = WorkerState::Paused;
            releasePauseWaiter();
        }
        // Paused must survive this line, since only a worker that is not paused may count as idle.
        // Each wake-up goes round the loop and tests everything again.
        if (m_state != WorkerState::Paused) m_state = WorkerState::Idle;
        m_wake.wait(lock);
    }
}

bool Worker::interruptsTurn(const WorkItem& item) {
    // This runs as the condition of the reader's turn and takes the worker's lock itself, so
    // stepCurrent has to release that lock before waiting for the turn.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_hasAssignment || m_state == WorkerState::StopRequested ||
           m_state == WorkerState::PauseRequested || m_state == WorkerState::Paused ||
           item.isCancelled();
}

bool Worker::stepCurrent(const std::shared_ptr<WorkItem>& item) {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            pausePoint(lock);
            // A new assignment preempts the item (it stays undone); a stop ends stepping.
            if (m_hasAssignment || m_state == WorkerState::StopRequested) return false;
        }
        // The page the reader waits for goes first. A pause, a stop or a new assignment is
        // answered above; a cancelled item takes its last step at once.
        if (!ReaderTurn::waitForTurn([&] { return interruptsTurn(*item); }) &&
            !item->isCancelled()) {
            // The wait was interrupted before the turn came, so the loop goes back to answer the
            // pause, stop or assignment.
            continue;
        }
        // True means the item has no more work, which includes a step that threw; the false return
        // above leaves it unfinished.
        if (!item->runStep()) return true;
    }
}

void Worker::threadMain() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A stop may arrive before the thread gets to run. A pause requested that early is kept
        // too, as only Created becomes Running.
        if (m_state == WorkerState::StopRequested) return;
        if (m_state == WorkerState::Created) m_state = WorkerState::Running;
    }
    char name[16];  // the kernel keeps at most 15 characters of a thread name
    std::snprintf(name, sizeof name, "Worker %d", m_number);
    pthread_setname_np(pthread_self(), name);

    std::unique_lock<std::mutex> lock(m_lock);
    while (m_state != WorkerState::StopRequested) {
        if (!waitForWork(lock)) break;
        if (m_hasAssignment) {
            // The new item replaces a preempted one, which this worker does not return to unless
            // it is assigned again.
            m_current = std::move(m_assigned);
            m_assigned.reset();
            m_hasAssignment = false;
        }
        // The local pointer keeps the item alive while it is stepped without the lock.
        std::shared_ptr<WorkItem> item = m_current;
        if (!item || item->isDone()) continue;
        m_running = true;
        lock.unlock();
        const bool finished = stepCurrent(item);
        if (finished) {
            // The item is done before the supervisor hears of it, so isBusy no longer counts it.
            // The lock is not held during the call, which leaves the worker's locking methods
            // usable from there.
            item->markDone();
            if (m_supervisor) m_supervisor->workerFinished(*this);
        }
        lock.lock();
        // Stepping has ended here, so callers of cancelItems learn that the worker has let go of
        // their item.
        releaseCancelWaiters();
        m_running = false;
    }
}

}  // namespace qz
