// The container cache and the process-wide map of live caches by document and layout key.
#include "qz/render/document/ContainerCache.h"

#include <utility>

#include "qz/render/tree/Container.h"

namespace qz {

namespace {

using ContainerCacheKey = std::pair<const IDocument*, uint64_t>;

// Live caches are shared through a process-wide map that holds only weak references, so the map
// alone keeps no cache alive. Each cache owns the containers given to it, filed by element id and
// then by offset, until they are taken out or deleted. One mutex guards the map and another the
// contents of each cache.
std::mutex& containerCacheMapMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<ContainerCacheKey, std::weak_ptr<ContainerCache>>& containerCacheMap() {
    // Allocated once and never destroyed, so a cache released late in the program's exit still
    // finds the map.
    static auto* map = new std::map<ContainerCacheKey, std::weak_ptr<ContainerCache>>();
    return *map;
}

}  // namespace

ContainerCache::~ContainerCache() {
    clear();
}

std::shared_ptr<ContainerCache> ContainerCache::getContainerCache(const IDocument* document,
                                                                  uint64_t layoutKey, bool create) {
    const ContainerCacheKey key{document, layoutKey};
    std::lock_guard<std::mutex> lock(containerCacheMapMutex());
    auto& map = containerCacheMap();
    if (auto found = map.find(key); found != map.end()) {
        // An expired entry is possible between the release of the last holder and its deleter
        // taking the lock; a new cache may then replace it.
        if (auto live = found->second.lock()) return live;
    }
    if (!create) return nullptr;
    // The entry is erased under the map's lock when the last holder lets the cache go, unless
    // a newer cache has taken the key meanwhile.
    std::shared_ptr<ContainerCache> cache(new ContainerCache(), [key](ContainerCache* gone) {
        {
            std::lock_guard<std::mutex> eraseLock(containerCacheMapMutex());
            auto& entries = containerCacheMap();
            auto found = entries.find(key);
            if (found != entries.end() && found->second.expired()) entries.erase(found);
        }
        // Deleted after the map's lock is released, so the containers' destructors do not run
        // under it.
        delete gone;
    });
    map[key] = cache;
    return cache;
}

bool ContainerCache::put(Container* container, const qzsdk::Position& position) {
    std::lock_guard<std::mutex> lock(mutex_);
    OffsetMap& lines = elements_[position.getElementID()];
    // A position already filled keeps its old container. The result is then false and the new
    // container is not stored, so the cache will not delete it.
    return lines.emplace(position.getElementOffset(), container).second;
}

void ContainerCache::dropElement(const qzsdk::Position& position) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = elements_.find(position.getElementID());
    if (found == elements_.end()) return;
    // Deletes the containers at every offset of the element, not just the one at the given offset.
    deleteLines(found->second);
    elements_.erase(found);
}

Container* ContainerCache::take(const qzsdk::Position& position) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto element = elements_.find(position.getElementID());
    if (element == elements_.end()) return nullptr;
    auto entry = element->second.find(position.getElementOffset());
    if (entry == element->second.end()) return nullptr;
    Container* line = entry->second;
    // Erased without deleting, so the container now belongs to the caller.
    element->second.erase(entry);
    // Removing emptied elements keeps the outer map from growing with elements that hold nothing.
    if (element->second.empty()) elements_.erase(element);
    return line;
}

void ContainerCache::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [element, lines] : elements_) deleteLines(lines);
    elements_.clear();
}

size_t ContainerCache::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t count = 0;
    for (const auto& [element, lines] : elements_) count += lines.size();
    return count;
}

void ContainerCache::deleteLines(OffsetMap& lines) {
    for (auto& [offset, line] : lines) delete line;
    lines.clear();
}

}  // namespace qz
