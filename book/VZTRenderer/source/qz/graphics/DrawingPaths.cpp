// The process-wide list of drawing-path stores and its release.
#include "qz/graphics/DrawingPaths.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace qz {

namespace {

// Keeps weak pointers to the registered stores behind one mutex, so the list never extends a
// store's life. Registration and release first take the lock and drop dead entries. Release then
// calls the stores from a local list after unlocking, and each must register again to be reached
// by a later release.
struct DrawingPathRegistry {
    std::mutex lock;
    std::vector<std::weak_ptr<DrawingPathStore>> stores;
};

DrawingPathRegistry& drawingPathRegistry() {
    static DrawingPathRegistry registry;
    return registry;
}

}  // namespace

void registerDrawingPaths(const std::shared_ptr<DrawingPathStore>& store) {
    if (!store) return;
    DrawingPathRegistry& registry = drawingPathRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    std::erase_if(registry.stores, [](const auto& entry) { return entry.expired(); });
    registry.stores.push_back(store);
}

void releaseDrawingPaths() {
    // These strong pointers keep each store alive until its releasePaths has returned, even if its
    // owner lets go meanwhile.
    std::vector<std::shared_ptr<DrawingPathStore>> alive;
    {
        DrawingPathRegistry& registry = drawingPathRegistry();
        std::lock_guard<std::mutex> lock(registry.lock);
        for (const auto& entry : registry.stores) {
            if (auto store = entry.lock()) alive.push_back(std::move(store));
        }
        registry.stores.clear();
    }
    // Outside the lock: a store may register again while it lets its paths go.
    for (const auto& store : alive) store->releasePaths();
}

size_t countDrawingPathStores() {
    DrawingPathRegistry& registry = drawingPathRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    return static_cast<size_t>(std::count_if(registry.stores.begin(), registry.stores.end(),
                                             [](const auto& entry) { return !entry.expired(); }));
}

}  // namespace qz
