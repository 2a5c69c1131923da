// A process-wide map of weak references to shared objects by key: the object of a key lives as
// long as someone holds it, and its entry goes with it. Per-document caches are kept this way.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace qz {

template <typename Key, typename T>
class KeyedWeakCache {
  public:
    // The live object of the key; with a maker, a new one (made by it under the map's lock)
    // when none lives. Null otherwise.
    std::shared_ptr<T> get(const Key& key, const std::function<T*()>& make) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (auto found = state_->entries.find(key); found != state_->entries.end()) {
            if (auto live = found->second.lock()) return live;
        }
        if (!make) return nullptr;
        // The entry is erased when the last holder lets the object go, unless a newer object
        // has taken the key meanwhile.
        std::shared_ptr<T> made(make(), [state = state_, key](T* gone) {
            {
                std::lock_guard<std::mutex> eraseLock(state->mutex);
                auto found = state->entries.find(key);
                if (found != state->entries.end() && found->second.expired()) {
                    state->entries.erase(found);
                }
            }
            delete gone;
        });
        state_->entries[key] = made;
        return made;
    }

  private:
    struct State {
        std::mutex mutex;
        std::map<Key, std::weak_ptr<T>> entries;
    };
    // Shared with the deleters, so that objects may outlive the cache.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace qz

namespace qz {

// One process-wide keyed weak cache per value type, key type and constructor arguments: the
// live object of a key, or a new one built from the arguments when asked.
template <typename T, typename Key, typename... Args>
class WeakPtrKeyedCache {
  public:
    static std::shared_ptr<T> getSharedValueFromWeakCache(const Key& key, bool create,
                                                          Args... args) {
        if (!create) return cache().get(key, nullptr);
        return cache().get(key, [&]() { return new T(args...); });
    }

  private:
    static KeyedWeakCache<Key, T>& cache() {
        static KeyedWeakCache<Key, T> instance;
        return instance;
    }
};

}  // namespace qz
