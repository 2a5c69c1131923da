// The process-wide text layout queue.
#include "qz/render/text/TextLayoutQueue.h"

#include <memory>

namespace qz {

namespace {

// Two locks split the job: the global one guards the pointer to the queue, and the queue's own
// guards the pending work that post() appends and runPending() takes out whole.
std::mutex gTextLayoutQueueLock;
std::unique_ptr<TextLayoutQueue> gTextLayoutQueue;

}  // namespace

void TextLayoutQueue::create() {
    std::lock_guard<std::mutex> lock(gTextLayoutQueueLock);
    if (!gTextLayoutQueue) gTextLayoutQueue = std::make_unique<TextLayoutQueue>();
}

void TextLayoutQueue::destroy() {
    // Declared before the lock so it is destroyed after the unlock; destructors of dropped work
    // can then call instance() without deadlocking.
    std::unique_ptr<TextLayoutQueue> queue;
    std::lock_guard<std::mutex> lock(gTextLayoutQueueLock);
    queue.swap(gTextLayoutQueue);
}

TextLayoutQueue* TextLayoutQueue::instance() {
    std::lock_guard<std::mutex> lock(gTextLayoutQueueLock);
    return gTextLayoutQueue.get();
}

void TextLayoutQueue::post(std::function<void()> work) {
    // An empty function would throw when runPending() calls it.
    if (!work) return;
    std::lock_guard<std::mutex> lock(lock_);
    work_.push_back(std::move(work));
}

size_t TextLayoutQueue::runPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(lock_);
        batch.swap(work_);
    }
    // Runs with lock_ released, so work may itself call post().
    for (auto& work : batch) work();
    return batch.size();
}

size_t TextLayoutQueue::size() const {
    std::lock_guard<std::mutex> lock(lock_);
    return work_.size();
}

}  // namespace qz
