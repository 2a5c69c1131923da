// The style storage of a document and its registry by document.
#include "qz/render/resources/StyleStorage.h"

namespace qz {

namespace {

// Hands out one shared style storage per document and keeps the styles in it by id. The registry
// holds weak pointers only, so a storage lives as long as its users, and its deleter takes the
// entry out again. The document pointer serves purely as a key. The registry and each storage have
// their own mutex, so work on styles does not block lookups.
struct StyleStorageRegistry {
    std::mutex mutex;
    std::map<const IDocument*, std::weak_ptr<StyleStorage>> storages;
};

// Lives until the process ends, so that the last release of a storage can always reach it.
StyleStorageRegistry& styleStorageRegistry() {
    static auto* registry = new StyleStorageRegistry();
    return *registry;
}

}  // namespace

std::shared_ptr<StyleStorage> StyleStorage::get(const IDocument* document, bool create) {
    StyleStorageRegistry& registry = styleStorageRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.storages.find(document);
    // An expired entry gives null rather than a second storage, because the deleter still on its
    // way erases by document and would remove the newer entry.
    if (found != registry.storages.end()) return found->second.lock();
    if (!create) return nullptr;
    std::shared_ptr<StyleStorage> storage(new StyleStorage(), [document](StyleStorage* gone) {
        {
            StyleStorageRegistry& owner = styleStorageRegistry();
            std::lock_guard<std::mutex> inner(owner.mutex);
            owner.storages.erase(document);
        }
        delete gone;
    });
    registry.storages.emplace(document, storage);
    return storage;
}

uint32_t StyleStorage::resolveStyleId(const StyleStorage& storage, uint32_t id) {
    // The subtraction is unsigned: 0 wraps to the largest value and fails the test, while 1 to 7
    // become 0 to 6 and pass.
    if (id - 1u < 7u) return id;
    for (uint32_t kind : {kHighlightKind, kGraphicalHighlightKind, kUnderlineKind}) {
        if ((id & kind) != 0 && storage.getStyle(id)) return kind;
    }
    return 0;
}

std::shared_ptr<qzsdk::__PropertyList> StyleStorage::getStyle(uint32_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = styles_.find(id);
    return found == styles_.end() ? nullptr : found->second;
}

uint32_t StyleStorage::defineStyle(std::shared_ptr<qzsdk::__PropertyList> style, uint32_t kind) {
    constexpr uint32_t kCounterMask = 0xFFFFFF;
    std::lock_guard<std::mutex> lock(mutex_);
    // The first highlight style gets 0x1000001. After 0xFFFFFF the counter restarts at 1, so it
    // cannot run into the kind bits.
    const uint32_t id = kind | nextCounter_;
    nextCounter_ = (nextCounter_ & kCounterMask) == kCounterMask ? 1 : nextCounter_ + 1;
    styles_[id] = std::move(style);
    return id;
}

void StyleStorage::storeStyle(uint32_t id, std::shared_ptr<qzsdk::__PropertyList> style) {
    std::lock_guard<std::mutex> lock(mutex_);
    styles_[id] = std::move(style);
}

bool StyleStorage::updateStyle(uint32_t id, std::shared_ptr<qzsdk::__PropertyList> style) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = styles_.find(id);
    if (found == styles_.end()) return false;
    found->second = std::move(style);
    return true;
}

}  // namespace qz
