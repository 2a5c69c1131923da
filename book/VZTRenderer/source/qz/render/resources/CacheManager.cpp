// The cache manager's entries, totals, budgets and trimming, and the process-wide use tick.
#include "qz/render/resources/CacheManager.h"

#include <algorithm>
#include <limits>

namespace qz {

namespace {

// Keeps memory totals for registered proxies and frees the least recently used ones when a total
// passes its budget. Usage arrives as deltas through adjustUsage, and a positive one can start a
// trim. The list, its prune mark and the trimming flag are guarded by a recursive lock, so a proxy
// released during a walk may call back in on the same thread. Totals and budgets are atomics and
// can be read without that lock.
std::atomic<uint32_t> proxyGenerationCounter{0};

// Saturates instead of wrapping: a delta of 3,000,000,000 becomes 2,147,483,647, where a plain
// cast could turn growth into a negative number.
int32_t clampToUsageDelta(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Whether a total is above its budget; a budget of 0 sets no limit.
bool exceedsBudget(int32_t usage, uint32_t limit) {
    return limit != 0 && static_cast<uint32_t>(usage) > limit;
}

}  // namespace

uint32_t nextProxyGeneration() {
    return ++proxyGenerationCounter;
}

CacheManager& CacheManager::instance() {
    CacheManager* existing = getInstance();
    // createInstance checks again under its own lock, so threads that both saw null here end up
    // with the same instance.
    return existing != nullptr ? *existing : *createInstance();
}

void CacheManager::addEntry(const std::shared_ptr<Proxy>& proxy) {
    if (!proxy) return;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    pruneDeadLocked();
    // The infinite last use is a placeholder; trimLocked overwrites it with the proxy's own value
    // before sorting.
    entries_.push_back(Entry{std::numeric_limits<float>::infinity(), proxy, nullptr});
    trimLocked();
}

void CacheManager::pruneDeadLocked() {
    // A trim walking the list holds strong references in it: leave the list alone then.
    if (trimming_ || entries_.size() < pruneAt_) return;
    entries_.remove_if([](const Entry& entry) { return entry.weak.expired(); });
    // If 100 entries survive, the next prune waits for 200; if 10 survive, it waits for 64.
    // Spacing the walks this way keeps the average cost of an addition small.
    pruneAt_ = std::max(kFirstPrune, 2 * entries_.size());
}

void CacheManager::adjustUsage(int32_t primaryDelta, int32_t secondaryDelta, bool trimNow) {
    primaryUsage_.fetch_add(primaryDelta);
    secondaryUsage_.fetch_add(secondaryDelta);
    // A change that only lowers the totals cannot push them over budget, so it skips the walk.
    if (trimNow && (primaryDelta > 0 || secondaryDelta > 0)) trim();
}

void CacheManager::adjustMemory(int64_t primaryDelta, int64_t secondaryDelta, bool trimNow) {
    adjustUsage(clampToUsageDelta(primaryDelta), clampToUsageDelta(secondaryDelta), trimNow);
}

void CacheManager::setLimits(uint32_t primaryLimit, uint32_t secondaryLimit) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    primaryLimit_ = primaryLimit;
    secondaryLimit_ = secondaryLimit;
    trimLocked();
}

std::pair<uint32_t, uint32_t> CacheManager::getLimits() const {
    return {primaryLimit_.load(), secondaryLimit_.load()};
}

void CacheManager::releaseAll() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (const Entry& entry : entries_) {
        if (auto proxy = entry.weak.lock()) proxy->release();
    }
}

void CacheManager::trim() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    trimLocked();
}

size_t CacheManager::entryCount() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return entries_.size();
}

bool CacheManager::overBudget() const {
    return exceedsBudget(primaryUsage_.load(), primaryLimit_.load()) ||
           exceedsBudget(secondaryUsage_.load(), secondaryLimit_.load());
}

void CacheManager::trimLocked() {
    if (trimming_ || !overBudget()) return;
    trimming_ = true;
    // Entries of dead proxies go; proxies that hold nothing wait at the end.
    std::list<Entry> empty;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // The strong reference keeps the proxy alive from this check until the release loop is
        // done with it.
        it->strong = it->weak.lock();
        if (!it->strong) {
            it = entries_.erase(it);
        } else if (!it->strong->getMemoryUsage(nullptr, nullptr)) {
            it->strong.reset();
            // The successor is taken first because splice moves this node, with its iterator, into
            // the other list.
            auto next = std::next(it);
            empty.splice(empty.end(), entries_, it);
            it = next;
        } else {
            it->lastUse = it->strong->getLastUse();
            ++it;
        }
    }
    // Sorting uses the copied values, so a proxy used meanwhile cannot upset the order.
    entries_.sort([](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    bool over = true;
    for (Entry& entry : entries_) {
        if (over) {
            int32_t primary = 0;
            int32_t secondary = 0;
            entry.strong->getMemoryUsage(&primary, &secondary);
            // A proxy is released only if it holds memory of a kind that is over. With the primary
            // total at 120 of 100 and the secondary within budget, one holding only secondary
            // memory is passed over.
            if ((exceedsBudget(primaryUsage_.load(), primaryLimit_.load()) && primary != 0) ||
                (exceedsBudget(secondaryUsage_.load(), secondaryLimit_.load()) && secondary != 0)) {
                entry.strong->release();
                over = overBudget();
            }
        }
        // Runs for the remaining entries even once the totals fit, since a strong reference left
        // here would keep its proxy alive.
        entry.strong.reset();
    }
    entries_.splice(entries_.end(), empty);
    trimming_ = false;
}

void CacheManager::reset() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    entries_.clear();
    pruneAt_ = kFirstPrune;
    primaryUsage_ = 0;
    secondaryUsage_ = 0;
}

}  // namespace qz
