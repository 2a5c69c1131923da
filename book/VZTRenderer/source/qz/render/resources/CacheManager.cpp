// The cache manager's pools, tracked proxies and trimming.
#include "qz/render/resources/CacheManager.h"

#include <algorithm>
#include <utility>

namespace qz {

CacheManager& CacheManager::instance() {
    static CacheManager manager;
    return manager;
}

void CacheManager::setLimits(int64_t first, int64_t second) {
    std::lock_guard<std::mutex> lock(lock_);
    firstLimit_ = first;
    secondLimit_ = second;
}

void CacheManager::adjustMemory(int64_t first, int64_t second, bool trimNow) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        firstTotal_ += first;
        secondTotal_ += second;
    }
    if (trimNow && (first > 0 || second > 0)) trim();
}

void CacheManager::addEntry(const std::shared_ptr<Proxy>& proxy) {
    if (!proxy) return;
    {
        std::lock_guard<std::mutex> lock(lock_);
        entries_.push_back(proxy);
    }
    trim();
}

bool CacheManager::overLimit() const {
    return (firstLimit_ > 0 && firstTotal_ > firstLimit_) ||
           (secondLimit_ > 0 && secondTotal_ > secondLimit_);
}

void CacheManager::trim() {
    // One trim at a time; a proxy's unload reports back through adjustMemory.
    if (trimming_.exchange(true)) return;
    std::vector<std::shared_ptr<Proxy>> live;
    {
        std::lock_guard<std::mutex> lock(lock_);
        std::erase_if(entries_, [](const std::weak_ptr<Proxy>& p) { return p.expired(); });
        if (!overLimit()) {
            trimming_ = false;
            return;
        }
        for (const auto& weak : entries_) {
            if (auto proxy = weak.lock()) live.push_back(std::move(proxy));
        }
    }
    std::vector<std::pair<float, Proxy*>> order;
    for (const auto& proxy : live) {
        size_t bytes = 0;
        size_t other = 0;
        if (proxy->memoryEstimate(bytes, other) && (bytes > 0 || other > 0)) {
            order.emplace_back(proxy->cost(), proxy.get());
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : order) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (!overLimit()) break;
        }
        entry.second->purge();
    }
    trimming_ = false;
}

int64_t CacheManager::getFirstTotal() const {
    std::lock_guard<std::mutex> lock(lock_);
    return firstTotal_;
}

int64_t CacheManager::getSecondTotal() const {
    std::lock_guard<std::mutex> lock(lock_);
    return secondTotal_;
}

void CacheManager::reset() {
    std::lock_guard<std::mutex> lock(lock_);
    entries_.clear();
    firstTotal_ = 0;
    secondTotal_ = 0;
}

}  // namespace qz
