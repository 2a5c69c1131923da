// The document renderer's side of edits of the book: its editing helper, the edits it hands
// on, and the cached pages it lays out again after an edit.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/EditingHelper.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/base/SessionResult.h"

namespace qz {

void DocRenderImpl::setEditingEnabled(bool on) {
    editingEnabled_ = on;
    if (!on) {
        editingHelper_.reset();
    } else if (!editingHelper_) {
        editingHelper_ = std::make_shared<EditingHelper>(*this);
        editingHelper_->setTableCache(tableCache_);
    }
}

int DocRenderImpl::onEdit(const std::shared_ptr<Edit::IEdit>& edit) {
    const auto helper = editingHelper_;
    if (!helper) return SessionResult::NoEditHandler;
    return guardResult([&] { return helper->onEdit(edit); });
}

void DocRenderImpl::onPageEdited(const std::shared_ptr<PageStateSet>& set,
                                 const std::shared_ptr<SectionPageCache::Entry>& entry) {
    if (!set || !entry) return;
    if (const auto previous = set->getPreviousPage(PageStateSet::NavCachedLink).lock()) {
        previous->detachFollowingForRelayout();
        return;
    }
    onSectionDropped(entry->sectionId);
}

void DocRenderImpl::resetCurrentPage() {
    std::lock_guard<std::recursive_mutex> lock(pageLock_);
    currentPage_.reset();
}

}  // namespace qz
