// The store of properties generated for book elements during layout.
#include "qz/render/layout/GeneratedElementProperties.h"

#include "qzsdk/PropertyList.h"

namespace qz {

// Collects generated properties per element under one lock, copying on the way in and out so that
// callers never share a stored list.
void GeneratedElementProperties::put(qzsdk::ElementID element,
                                     const qzsdk::__PropertyList& properties) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Indexing adds a null entry for a new element, which the next lines fill.
    auto& entry = entries_[element];
    if (!entry) {
        entry = properties.duplicate();
        return;
    }
    entry->applyPropertiesExcept(&properties, nullptr, false);
}

std::shared_ptr<qzsdk::__PropertyList> GeneratedElementProperties::get(
    qzsdk::ElementID element) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(element);
    // Duplicated while the lock is held, since put changes the stored list in place.
    return found == entries_.end() || !found->second ? nullptr : found->second->duplicate();
}

size_t GeneratedElementProperties::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace qz
