// The renderer's table cache: the measured columns and collapsed-border grids of the
// document's tables, kept while the layout settings stay.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/EditingHelper.h"
#include "qz/render/kinds/TableCache.h"
#include "qz/render/settings/LayoutSettings.h"

namespace qz {

std::shared_ptr<TableCache> DocRenderImpl::holdTableCache() {
    qzsdk::IDigitalBook* book = getDigitalBook();
    const std::shared_ptr<LayoutSettings> settings = shared_ ? shared_->layoutSettings : nullptr;
    if (book == nullptr || !settings) {
        tableCache_.reset();
    } else {
        tableCache_ = TableCache::get(book, settings->hash(true), true);
        tableCache_->clear();
    }
    if (editingHelper_) editingHelper_->setTableCache(tableCache_);
    return tableCache_;
}

}  // namespace qz
