// The supervisor that runs one step of one batch item per call, on the caller's thread.
#include <algorithm>

#include "qz/render/document/Supervisor.h"

namespace qz {

// Runs background work cooperatively: a doWork call refills the batch from the provider when it
// holds fewer than m_batchSize items, then runs one step of the item at m_nextIndex. Unfinished
// items move the index on, so steps go round the batch.
SingleThreadSupervisor::SingleThreadSupervisor(WorkProvider* provider, uint32_t batchSize)
    : m_provider(provider), m_batchSize(batchSize) {}

void SingleThreadSupervisor::start() {
    m_started = true;
    m_paused = false;
}

void SingleThreadSupervisor::pause(bool) {
    m_paused = true;
}

void SingleThreadSupervisor::reset() {
    m_batch.clear();
    m_nextIndex = 0;
}

bool SingleThreadSupervisor::doWork() {
    if (m_paused) return false;
    if (m_batch.size() < m_batchSize) {
        m_batch.clear();
        if (m_provider) m_provider->getWork(m_batchSize, m_batch);
    }
    if (m_batch.empty()) return false;
    // The index may stand past the end after the last item's turn: with three items, 3 wraps to 0.
    if (m_nextIndex >= m_batch.size()) m_nextIndex = 0;
    std::shared_ptr<WorkItem> item = m_batch[m_nextIndex];
    if (item && item->runStep()) {
        ++m_nextIndex;
    } else {
        if (item) item->markDone();
        // The index stays, as the erased slot now holds the following item.
        m_batch.erase(m_batch.begin() + m_nextIndex);
    }
    return true;
}

void SingleThreadSupervisor::cancel(const WorkItemList& items, bool) {
    for (const auto& listed : items) {
        for (size_t i = 0; i < m_batch.size();) {
            if (m_batch[i] != listed) {
                ++i;
                continue;
            }
            m_batch.erase(m_batch.begin() + static_cast<std::ptrdiff_t>(i));
            // Removing an item ahead of the index shifts the rest down, so the index follows to
            // keep the same item next.
            if (i < m_nextIndex) --m_nextIndex;
        }
    }
}

}  // namespace qz
