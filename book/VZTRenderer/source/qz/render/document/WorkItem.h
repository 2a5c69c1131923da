// Background work cut into steps: a work item does one short step per call of run and says
// whether more remains; a work provider says which items are wanted next.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qz {

enum class WorkItemState : uint8_t { Pending = 0, Cancelled = 1, Done = 2 };

class WorkItem {
  public:
    using Priority = uint8_t;

    explicit WorkItem(Priority priority);
    WorkItem(const WorkItem&) = delete;
    WorkItem& operator=(const WorkItem&) = delete;
    virtual ~WorkItem() = default;

    // One step; true while more work remains.
    virtual bool run() = 0;
    // Whether both stand for the same work.
    virtual bool sameAs(const WorkItem& other) const = 0;

    bool isDone() const;
    bool isCancelled() const;
    // Done, also from cancelled.
    void markDone();
    // Cancelled, unless already done.
    void cancel();
    // Whether a step ended in an exception (the item is then done).
    bool isFailed() const;

    // One step as the supervisors run it: an exception thrown by the step marks the item done
    // and failed, is reported, and ends the item's work (false).
    bool runStep();

    Priority getPriority() const { return m_priority.load(std::memory_order_relaxed); }
    void setPriority(Priority p) { m_priority.store(p, std::memory_order_relaxed); }
    uint32_t getSequenceNumber() const { return m_sequence; }

  private:
    mutable std::mutex m_lock;
    WorkItemState m_state = WorkItemState::Pending;
    bool m_failed = false;
    std::atomic<Priority> m_priority;
    uint32_t m_sequence;
};

using WorkItemList = std::vector<std::shared_ptr<WorkItem>>;

// A work item over a callable that does one step and returns whether more remains.
class LambdaWorkItem : public WorkItem {
  public:
    LambdaWorkItem(std::function<bool()> step, Priority priority);

    // False without a callable or once cancelled; otherwise the callable's answer.
    bool run() override;
    // Only the same object.
    bool sameAs(const WorkItem& other) const override { return &other == this; }

  private:
    std::function<bool()> m_step;
};

class WorkProvider {
  public:
    virtual ~WorkProvider() = default;
    // Replaces the list's contents with at most count items, the most wanted first.
    virtual void getWork(uint32_t count, WorkItemList& out) = 0;
};

}  // namespace qz
