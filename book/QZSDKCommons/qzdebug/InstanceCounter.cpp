// Live, peak and total instance counts of classes, per component.
#include "qzdebug/InstanceCounter.h"

namespace qzdebug {

// Keeps instance counts under one mutex per counter and hands counters out through trackers that
// own them. A class passes registerCounter the address of its pointer; the first call fills it and
// later calls leave it alone. createTrackers makes a tracker for the caller and, once, a separate
// one for the process. The class name is kept as a pointer, so its text must outlive the counter.
DebugClassInstanceCounter::DebugClassInstanceCounter(char const* className, std::int64_t base)
    : className_(className), base_(base) {}

void DebugClassInstanceCounter::increment() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++current_;
    ++total_;
    if (peak_ < current_) peak_ = current_;
}

void DebugClassInstanceCounter::decrement() {
    std::lock_guard<std::mutex> lock(mutex_);
    --current_;
}

std::int64_t DebugClassInstanceCounter::current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

std::int64_t DebugClassInstanceCounter::peak() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return peak_;
}

std::int64_t DebugClassInstanceCounter::total() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
}

ComponentClassMetricTracker::ComponentClassMetricTracker()
    : counters_(std::make_unique<std::vector<DebugClassInstanceCounter*>>()) {}

ComponentClassMetricTracker::~ComponentClassMetricTracker() {
    { std::lock_guard<std::mutex> lock(mutex_); }
    // The vector holds plain pointers, so this loop is what frees the counters. Slots filled by
    // this tracker must not be used afterwards.
    for (DebugClassInstanceCounter* counter : *counters_) delete counter;
}

void ComponentClassMetricTracker::registerCounter(char const* className,
                                                  DebugClassInstanceCounter** slot) {
    if (slot == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (*slot != nullptr) return;
    auto counter = std::make_unique<DebugClassInstanceCounter>(className, 0);
    // The unique_ptr still owns the counter here: if push_back throws, the counter is freed and
    // the slot stays null.
    counters_->push_back(counter.get());
    *slot = counter.release();
}

std::size_t ComponentClassMetricTracker::counterCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_->size();
}

namespace {

std::mutex processTrackerMutex;
std::shared_ptr<ComponentClassMetricTracker> processTrackerInstance;

}  // namespace

void createTrackers(std::shared_ptr<ComponentClassMetricTracker>& out) {
    out = std::make_shared<ComponentClassMetricTracker>();
    std::lock_guard<std::mutex> lock(processTrackerMutex);
    if (processTrackerInstance == nullptr) {
        processTrackerInstance = std::make_shared<ComponentClassMetricTracker>();
    }
}

std::shared_ptr<ComponentClassMetricTracker> processTracker() {
    std::lock_guard<std::mutex> lock(processTrackerMutex);
    return processTrackerInstance;
}

}  // namespace qzdebug
