// The runners of stepwise background work: the common interface, and the supervisor that runs
// one step per call on the caller's thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "qz/render/document/WorkItem.h"

namespace qz {

class Supervisor {
  public:
    virtual ~Supervisor() = default;
    virtual void start() = 0;
    virtual bool doWork() = 0;
    virtual void pause(bool wait) = 0;
    virtual void reset() = 0;
    virtual void cancel(const WorkItemList& items, bool wait) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() = 0;
    virtual bool needsRestart() = 0;
    virtual void wakeUp() = 0;
};

// Runs the items of a batch in turn, one step per doWork call. Not thread-safe beyond its
// switches: its owner calls it from one thread at a time.
class SingleThreadSupervisor : public Supervisor {
  public:
    // The provider is not owned and must outlive the supervisor.
    SingleThreadSupervisor(WorkProvider* provider, uint32_t batchSize);

    void start() override;
    // One step of one item; true when a step was run.
    bool doWork() override;
    void pause(bool wait) override;
    void reset() override;
    // Removes the listed items (same objects) from the batch without marking them.
    void cancel(const WorkItemList& items, bool wait) override;
    void stop() override {}
    bool isRunning() override { return m_started.load(); }
    bool needsRestart() override { return false; }
    void wakeUp() override {}

  private:
    WorkProvider* m_provider;
    WorkItemList m_batch;
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_started{false};
    uint32_t m_batchSize;
    uint32_t m_nextIndex = 0;
};

}  // namespace qz
