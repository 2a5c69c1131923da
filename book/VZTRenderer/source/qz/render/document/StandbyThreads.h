// Threads kept for the indexer's supervisors and workers across indexers: a job goes to a
// thread that stands idle, and a thread is made only when none does, so starting an indexer
// costs no thread start-up once the process has made its threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qz {

// The end of one job handed to standby threads.
class StandbyJob {
  public:
    // Returns once the job has returned (or thrown) and its thread let go of it.
    void wait();
    bool finished();

  private:
    friend class StandbyThreads;
    void finish();

    std::mutex lock_;
    std::condition_variable done_;
    bool finished_ = false;
};

class StandbyThreads {
  public:
    // The process's threads for the indexers' supervisors and workers, made on first use and
    // kept for the process's life. They lay out pages nobody waits for yet and hand out that
    // work: on a busy core the reader's thread goes first.
    static StandbyThreads& indexing();

    // Threads run at the niceness (Linux gives each thread its own; nothing changes where
    // raising it is refused); at most `keepIdle` finished threads stay for later jobs.
    StandbyThreads(int niceness, size_t keepIdle);
    ~StandbyThreads();
    StandbyThreads(const StandbyThreads&) = delete;
    StandbyThreads& operator=(const StandbyThreads&) = delete;

    // Runs the job on an idle thread, or a new one when none idles.
    std::shared_ptr<StandbyJob> run(std::function<void()> job);
    // As run, with the job's end made beforehand (it ends also when no thread could be made).
    void run(std::function<void()> job, std::shared_ptr<StandbyJob> done);
    // Makes threads until at least `count` stand idle (bounded by what is kept idle).
    void prepare(size_t count);
    size_t idleCount();

  private:
    struct Slot;
    void makeThread();
    void threadMain(std::shared_ptr<Slot> slot);
    static void runJob(const std::function<void()>& job);
    // Under the lock: waits for a job; false when the thread is to end.
    bool waitForJob(std::unique_lock<std::mutex>& lock, Slot& slot);

    const int niceness_;
    const size_t keepIdle_;
    std::mutex lock_;
    bool closing_ = false;
    size_t threads_ = 0;
    std::condition_variable allGone_;
    std::vector<std::shared_ptr<Slot>> idle_;
};

}  // namespace qz
