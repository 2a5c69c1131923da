// Work items: their state under the item lock, and guarded steps.
#include "qz/render/document/WorkItem.h"

#include <exception>

#include "qz/base/RenderLog.h"

namespace qz {

namespace {

// Relaxed order suffices because the counter only hands out distinct numbers and publishes no
// other data.
std::atomic<uint32_t> gSequence{0};

}  // namespace

WorkItem::WorkItem(Priority priority)
    : m_priority(priority), m_sequence(gSequence.fetch_add(1, std::memory_order_relaxed)) {}

bool WorkItem::isDone() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state == WorkItemState::Done;
}

bool WorkItem::isCancelled() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state == WorkItemState::Cancelled;
}

void WorkItem::markDone() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_state = WorkItemState::Done;
}

void WorkItem::cancel() {
    std::lock_guard<std::mutex> lock(m_lock);
    // A finished item stays done, so a late cancel has no effect on it.
    if (m_state != WorkItemState::Done) m_state = WorkItemState::Cancelled;
}

bool WorkItem::isFailed() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_failed;
}

bool WorkItem::runStep() {
    try {
        // The step runs without the item's lock. That mutex is not recursive, and a step may
        // itself ask isCancelled, as LambdaWorkItem does.
        return run();
    } catch (const std::exception& e) {
        logErrorf("Work item %u failed: %s", m_sequence, e.what());
    } catch (...) {
        logErrorf("Work item %u failed", m_sequence);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // Both fields change under one lock instead of through markDone, so whoever sees this item
    // done by failure also sees it failed.
    m_state = WorkItemState::Done;
    m_failed = true;
    return false;
}

LambdaWorkItem::LambdaWorkItem(std::function<bool()> step, Priority priority)
    : WorkItem(priority), m_step(std::move(step)) {}

bool LambdaWorkItem::run() {
    if (!m_step || isCancelled()) return false;
    return m_step();
}

}  // namespace qz
