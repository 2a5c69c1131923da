// The process-wide cache manager: tracks the memory of resource proxies in two pools and,
// while either pool is over its limit, asks the least recently used proxies to give their
// memory back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qz/render/resources/Proxy.h"

namespace qz {

class CacheManager {
  public:
    static CacheManager& instance();

    CacheManager() = default;
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;

    // The limits of the two pools, in bytes; 0 leaves a pool without limit.
    void setLimits(int64_t first, int64_t second);
    // Adds the amounts to the two pool totals; trims when asked and a total grew.
    void adjustMemory(int64_t first, int64_t second, bool trim);
    // Tracks the proxy, then trims.
    void addEntry(const std::shared_ptr<Proxy>& proxy);
    // Unloads the proxies of lowest priority until both pools are under their limits.
    void trim();
    // The next value of the global use counter.
    uint32_t nextUseTick() { return ++useCounter_; }

    int64_t getFirstTotal() const;
    int64_t getSecondTotal() const;
    // Forgets every tracked proxy and both totals; the limits stay.
    void reset();

  private:
    bool overLimit() const;

    mutable std::mutex lock_;
    std::vector<std::weak_ptr<Proxy>> entries_;
    int64_t firstTotal_ = 0;
    int64_t secondTotal_ = 0;
    int64_t firstLimit_ = 0;
    int64_t secondLimit_ = 0;
    std::atomic<uint32_t> useCounter_{0};
    std::atomic<bool> trimming_{false};
};

}  // namespace qz
