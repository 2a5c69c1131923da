// The process-wide cache of built-in icons.
#include "qz/render/content/Icon.h"

#include <unordered_map>

namespace qz {

namespace {

std::mutex gIconLock;

std::unordered_map<uint32_t, std::shared_ptr<Icon>>& iconCache() {
    static std::unordered_map<uint32_t, std::shared_ptr<Icon>> cache(10);
    return cache;
}

}  // namespace

std::shared_ptr<Icon> Icon::getBuiltinIcon(uint32_t index, int graphicsContextType) {
    (void)graphicsContextType;  // the cache does not depend on it
    if (index >= kBuiltinCount) return nullptr;
    std::lock_guard<std::mutex> lock(gIconLock);
    const auto found = iconCache().find(index);
    return found == iconCache().end() ? nullptr : found->second;
}

bool Icon::cacheBuiltinIcon(uint32_t index, std::shared_ptr<Icon> icon) {
    if (index >= kBuiltinCount) return false;
    std::lock_guard<std::mutex> lock(gIconLock);
    iconCache()[index] = std::move(icon);
    return true;
}

bool clearIconCache() {
    std::lock_guard<std::mutex> lock(gIconLock);
    const bool held = !iconCache().empty();
    iconCache().clear();
    return held;
}

}  // namespace qz
