// Live, peak and total instance counts of classes, per component.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qzdebug {

class DebugClassInstanceCounter {
public:
    DebugClassInstanceCounter(char const* className, std::int64_t base);
    virtual ~DebugClassInstanceCounter() = default;
    DebugClassInstanceCounter(DebugClassInstanceCounter const&) = delete;
    DebugClassInstanceCounter& operator=(DebugClassInstanceCounter const&) = delete;

    void increment();
    void decrement();

    char const* className() const { return className_; }
    std::int64_t current() const;
    std::int64_t base() const { return base_; }
    std::int64_t peak() const;
    std::int64_t total() const;

private:
    mutable std::mutex mutex_;
    char const* className_;
    std::int64_t current_ = 0;
    std::int64_t base_;
    std::int64_t peak_ = 0;
    std::int64_t total_ = 0;
};

// Owns the counters registered for one component.
class ComponentClassMetricTracker {
public:
    ComponentClassMetricTracker();
    virtual ~ComponentClassMetricTracker();
    ComponentClassMetricTracker(ComponentClassMetricTracker const&) = delete;
    ComponentClassMetricTracker& operator=(ComponentClassMetricTracker const&) = delete;

    // Creates a counter for the class into an empty slot, once however many threads race.
    void registerCounter(char const* className, DebugClassInstanceCounter** slot);
    std::size_t counterCount() const;

private:
    std::unique_ptr<std::vector<DebugClassInstanceCounter*>> counters_;
    mutable std::mutex mutex_;
};

// Stores a new tracker in out and creates the process-wide tracker when there is none.
void createTrackers(std::shared_ptr<ComponentClassMetricTracker>& out);
// The process-wide tracker; empty before createTrackers.
std::shared_ptr<ComponentClassMetricTracker> processTracker();

}  // namespace qzdebug
