// The process-wide cache manager: keeps two running totals of the memory its proxies report
// and, while a total exceeds its budget, releases the least recently used proxies that hold
// memory of that kind. Also the process-wide use tick the proxies stamp their last use with.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

#include "qz/render/resources/Proxy.h"

namespace qz {

// A singleton whose one instance its owner creates and destroys explicitly.
template <class T>
class ManualSingleton {
  public:
    virtual ~ManualSingleton() {
        ManualSingleton* self = this;
        instance_.compare_exchange_strong(self, nullptr);
    }
    // The instance, null when none exists.
    static T* getInstance() { return static_cast<T*>(instance_.load()); }
    // The instance, made first when none exists.
    static T* createInstance() {
        std::lock_guard<std::mutex> lock(creationLock_);
        if (instance_.load() == nullptr) instance_.store(new T());
        return getInstance();
    }
    // Clears the instance pointer, then deletes the instance (outside the creation lock, so
    // that what the instance releases may ask for the instance again).
    static void destroyInstance() {
        ManualSingleton* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(creationLock_);
            old = instance_.exchange(nullptr);
        }
        delete old;
    }

  protected:
    ManualSingleton() = default;

  private:
    static inline std::atomic<ManualSingleton*> instance_{nullptr};
    static inline std::mutex creationLock_;
};

// The next value of the process-wide use tick; the first value is 1.
uint32_t nextProxyGeneration();

class CacheManager : public ManualSingleton<CacheManager> {
  public:
    CacheManager() = default;
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;
    ~CacheManager() override = default;

    // The instance, made first (without budgets) when no session has made it.
    static CacheManager& instance();

    // Tracks the proxy (weakly), then trims. Entries of proxies that died go from time to time,
    // so that without budgets the list stays within twice the live proxies.
    void addEntry(const std::shared_ptr<Proxy>& proxy);
    // Adds both deltas; trims when asked and either delta is positive.
    void adjustUsage(int32_t primaryDelta, int32_t secondaryDelta, bool trim);
    // Stores both budgets in bytes, then trims. A budget of 0 leaves that total without limit.
    void setLimits(uint32_t primaryLimit, uint32_t secondaryLimit);
    // The primary and the secondary budget.
    std::pair<uint32_t, uint32_t> getLimits() const;
    // Asks every live proxy to release what it holds; the entries stay.
    void releaseAll();
    // Releases least recently used proxies until both totals fit their budgets.
    void trim();

    uint32_t getPrimaryUsage() const { return static_cast<uint32_t>(primaryUsage_.load()); }
    uint32_t getSecondaryUsage() const { return static_cast<uint32_t>(secondaryUsage_.load()); }
    size_t entryCount() const;

    // The names the page caches use.
    void adjustMemory(int64_t primaryDelta, int64_t secondaryDelta, bool trimNow);
    uint32_t nextUseTick() { return nextProxyGeneration(); }
    int64_t getFirstTotal() const { return primaryUsage_.load(); }
    int64_t getSecondTotal() const { return secondaryUsage_.load(); }
    // Forgets every entry and both totals; the budgets stay.
    void reset();

  private:
    struct Entry {
        float lastUse;
        std::weak_ptr<Proxy> weak;
        std::shared_ptr<Proxy> strong;
    };

    bool overBudget() const;
    void trimLocked();
    // Drops the entries of dead proxies once the list has doubled since the last time.
    void pruneDeadLocked();

    mutable std::recursive_mutex lock_;
    std::list<Entry> entries_;
    bool trimming_ = false;  // a release that adds entries does not start a second walk
    // A weak entry keeps a dead proxy's storage (one block with its count when the proxy was
    // made with make_shared) until the entry goes.
    size_t pruneAt_ = kFirstPrune;
    static constexpr size_t kFirstPrune = 64;
    std::atomic<uint32_t> primaryLimit_{0};
    std::atomic<uint32_t> secondaryLimit_{0};
    std::atomic<int32_t> primaryUsage_{0};
    std::atomic<int32_t> secondaryUsage_{0};
};

}  // namespace qz
