// The editing helper: edit kinds, changed elements and the container cache.
#include "qz/render/document/EditingHelper.h"

#include "qz/render/document/ContainerCache.h"

namespace qz {

namespace {
constexpr int kEditBeginsReleasing = 1;
constexpr int kEditBeginsKeeping = 2;
constexpr int kEditEnds = 3;
constexpr int kEditDone = 1001;
}  // namespace

EditingHelper::EditingHelper(const IDocument* document, uint64_t layoutKey)
    : document_(document),
      containerCache_(ContainerCache::getContainerCache(document, layoutKey, true)) {}

int EditingHelper::onEdit(const std::shared_ptr<Edit::IEdit>& edit) {
    if (!edit) return kEditDone;
    const int32_t kind = edit->getKind();
    if (kind == kEditBeginsReleasing || kind == kEditBeginsKeeping) {
        release_ = kind == kEditBeginsReleasing;
        containerCache_->clear();
    } else if (kind == kEditEnds) {
        release_ = true;
    } else {
        onContentChanged(*edit);
    }
    return kEditDone;
}

// The changed ranges merge into one set first; the lines of every changed element leave the
// cache while changed content is released.
void EditingHelper::onContentChanged(const Edit::IEdit& edit) {
    qzsdk::__PositionSet changed;
    for (const qzsdk::PositionRange& range : edit.getChangedRanges()) changed.add(range);
    if (!release_) return;
    for (const auto& [element, offsets] : changed.ranges()) {
        containerCache_->dropElement(qzsdk::Position(element, offsets.first));
    }
}

void EditingHelper::onLayoutSettingsChanged(const LayoutSettings* settings, uint64_t layoutKey) {
    if (settings != nullptr) {
        containerCache_ = ContainerCache::getContainerCache(document_, layoutKey, true);
    }
    containerCache_->clear();
}

}  // namespace qz
