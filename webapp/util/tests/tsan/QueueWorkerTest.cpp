// The asynchronous queue worker: order, sleeping and waking, shutdown with join, and the
// hand-over to the main loop.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "webapputil/AsynchronousQueueWorker.h"

namespace {

// Records the items it processes; an item of -1 ends the worker, one of -2 blocks until
// released.
class RecordingWorker : public quorin::qwa::AsynchronousQueueWorker<int> {
  public:
    ~RecordingWorker() override { shutdownAndJoinWorkerThread(); }

    bool processRequest(int item) override {
        if (item == -2) {
            std::unique_lock lock(m_);
            blocked_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return released_; });
        }
        std::lock_guard lock(m_);
        seen_.push_back(item);
        cv_.notify_all();
        return item != -1;
    }

    bool waitFor(size_t count) {
        std::unique_lock lock(m_);
        return testwait::on(cv_, lock, [&] { return seen_.size() >= count; });
    }
    bool waitBlocked() {
        std::unique_lock lock(m_);
        return testwait::on(cv_, lock, [&] { return blocked_; });
    }
    void release() {
        std::lock_guard lock(m_);
        released_ = true;
        cv_.notify_all();
    }
    std::vector<int> seen() {
        std::lock_guard lock(m_);
        return seen_;
    }
    bool waitUntilSleeping() {
        return testwait::until([this] { return !isWorkerProcessing(); });
    }

    // Every wake-up sent to the worker is counted: a worker asleep that was sent none cannot
    // have taken an item.
    void signalConditionVariable(pthread_cond_t* condition) override {
        signals_++;
        AsynchronousQueueWorker<int>::signalConditionVariable(condition);
    }
    int signals() const { return signals_.load(); }

    // A shutdown counts the calls, so that a test can act once the join has been asked for.
    void shutdownWorkerThread() override {
        AsynchronousQueueWorker<int>::shutdownWorkerThread();
        std::lock_guard lock(m_);
        ++shutdowns_;
        cv_.notify_all();
    }
    bool waitForShutdowns(int count) {
        std::unique_lock lock(m_);
        return testwait::on(cv_, lock, [&] { return shutdowns_ >= count; });
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<int> seen_;
    bool blocked_ = false;
    bool released_ = false;
    int shutdowns_ = 0;
    std::atomic<int> signals_{0};
};

}  // namespace

TEST(AsynchronousQueueWorker, ProcessesInOrderOneAtATime) {
    RecordingWorker worker;
    worker.addToQueueAndWakeUpWorker(1, true);
    worker.addToQueueAndWakeUpWorker(2, true);
    worker.addToQueueAndWakeUpWorker(3, true);
    ASSERT_EQ(0, worker.startWorkerThread());
    ASSERT_TRUE(worker.waitFor(3));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), worker.seen());
}

TEST(AsynchronousQueueWorker, UnsignalledItemWaitsForTheNextSignal) {
    RecordingWorker worker;
    ASSERT_EQ(0, worker.startWorkerThread());
    ASSERT_TRUE(worker.waitUntilSleeping());
    const int signals = worker.signals();
    worker.addToQueueAndWakeUpWorker(7, false);
    // Asleep and sent no wake-up, the worker has not looked at its queue.
    EXPECT_EQ(worker.signals(), signals);
    EXPECT_TRUE(worker.seen().empty());
    EXPECT_FALSE(worker.isWorkerProcessing());
    worker.forceSignalWorker();
    ASSERT_TRUE(worker.waitFor(1));
    EXPECT_EQ(std::vector<int>{7}, worker.seen());
}

TEST(AsynchronousQueueWorker, ShutdownJoinsAndDropsQueuedItems) {
    RecordingWorker worker;
    ASSERT_EQ(0, worker.startWorkerThread());
    worker.addToQueueAndWakeUpWorker(-2, true);
    ASSERT_TRUE(worker.waitBlocked());
    EXPECT_TRUE(worker.isWorkerProcessing());
    worker.addToQueueAndWakeUpWorker(5, true);
    worker.shutdownWorkerThread();
    EXPECT_TRUE(worker.isWorkerThreadStopped());
    // The blocked item is let go once the join has begun (its shutdown is the second).
    std::thread releaser([&] {
        worker.waitForShutdowns(2);
        worker.release();
    });
    worker.shutdownAndJoinWorkerThread();  // returns only once the blocked item is done
    releaser.join();
    EXPECT_EQ(std::vector<int>{-2}, worker.seen());
}

TEST(AsynchronousQueueWorker, FalseFromProcessRequestEndsTheThread) {
    RecordingWorker worker;
    worker.addToQueueAndWakeUpWorker(-1, true);
    worker.addToQueueAndWakeUpWorker(9, true);
    ASSERT_EQ(0, worker.startWorkerThread());
    ASSERT_TRUE(worker.waitFor(1));
    worker.shutdownAndJoinWorkerThread();
    EXPECT_EQ(std::vector<int>{-1}, worker.seen());
}

namespace {

struct Handover {
    std::atomic<int> called{0};
    std::atomic<int> destroyed{0};
};

gboolean countCall(gpointer data) {
    static_cast<Handover*>(data)->called++;
    return TRUE;  // not used: the source runs once
}
void countDestroy(gpointer data) {
    static_cast<Handover*>(data)->destroyed++;
}

// Runs the default main loop until it has nothing ready: an idle source attached before the call
// has run or gone by then.
void runMainLoopBriefly() {
    for (int i = 0; i < 10000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

guint lastIdleSourceId() {
    // The newest source of the default context is the one just added.
    GSource* newest = nullptr;
    for (guint id = 1; id < 100000; ++id) {
        GSource* s = g_main_context_find_source_by_id(nullptr, id);
        if (s != nullptr) newest = s;
    }
    return newest != nullptr ? g_source_get_id(newest) : 0;
}

}  // namespace

TEST(AsynchronousQueueWorker, MainLoopHandOverCallsExactlyOneOfCallbackAndDestroy) {
    RecordingWorker worker;
    Handover ran;
    std::thread producer(
        [&] { worker.addFunctionToDefaultMainLoop(countCall, countDestroy, &ran); });
    producer.join();
    runMainLoopBriefly();
    EXPECT_EQ(1, ran.called.load());
    EXPECT_EQ(0, ran.destroyed.load());

    Handover removed;
    worker.addFunctionToDefaultMainLoop(countCall, countDestroy, &removed);
    guint id = lastIdleSourceId();
    ASSERT_NE(0u, id);
    g_source_remove(id);
    runMainLoopBriefly();
    EXPECT_EQ(0, removed.called.load());
    EXPECT_EQ(1, removed.destroyed.load());

    // A hand-over outlives the worker that made it.
    Handover orphan;
    {
        RecordingWorker gone;
        gone.addFunctionToDefaultMainLoop(countCall, countDestroy, &orphan);
    }
    runMainLoopBriefly();
    EXPECT_EQ(1, orphan.called.load());
    EXPECT_EQ(0, orphan.destroyed.load());
}

// GLib and GDK are not built with the race checker: the memory calls they make for a main-loop
// source (allocated by the scheduling thread, freed by the main loop) carry no synchronisation
// it can see.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\ncalled_from_lib:libgdk-x11-2.0.so.0\n";
}
