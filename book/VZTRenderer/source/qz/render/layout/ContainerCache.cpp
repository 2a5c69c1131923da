// The container cache and the process-wide map of live caches by document and layout key.
#include "qz/render/layout/ContainerCache.h"

#include <functional>

#include <utility>

#include "qz/base/KeyedWeakCache.h"
#include "qz/render/layout/Container.h"

namespace qz {

namespace {

KeyedWeakCache<std::pair<const IDocument*, uint64_t>, ContainerCache>& containerCaches() {
    static auto* caches =
        new KeyedWeakCache<std::pair<const IDocument*, uint64_t>, ContainerCache>();
    return *caches;
}

}  // namespace

ContainerCache::~ContainerCache() {
    clear();
}

std::shared_ptr<ContainerCache> ContainerCache::getContainerCache(const IDocument* document,
                                                                  uint64_t layoutKey, bool create) {
    std::function<ContainerCache*()> make;
    if (create) make = [] { return new ContainerCache(); };
    return containerCaches().get({document, layoutKey}, make);
}

bool ContainerCache::put(Container* container, const qzsdk::Position& position) {
    std::lock_guard<std::mutex> lock(mutex_);
    OffsetMap& lines = elements_[position.getElementID()];
    return lines.emplace(position.getElementOffset(), container).second;
}

void ContainerCache::dropElement(const qzsdk::Position& position) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = elements_.find(position.getElementID());
    if (found == elements_.end()) return;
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
    element->second.erase(entry);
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
