// Document pages: copying and swapping the shared set, the queries answered through it, and
// stepping to the neighbouring pages.
#include "qz/render/session/DocumentPage.h"

#include <vector>

#include "qz/render/document/PageMetadata.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

DocumentPage::DocumentPage(const DocumentPage& other) : set_(other.getPageStateSet()) {}

DocumentPage& DocumentPage::operator=(const DocumentPage& other) {
    if (this == &other) return *this;
    DocumentPage copy(other);
    swap(copy);
    return *this;
}

void DocumentPage::swap(DocumentPage& other) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    std::swap(set_, other.set_);
    std::swap(metadata_, other.metadata_);
}

void DocumentPage::setPageStateSet(std::shared_ptr<PageStateSet> set, bool releaseOld) {
    (void)releaseOld;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (set != set_) metadata_.reset();
    set_ = std::move(set);
}

void DocumentPage::reset() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    set_.reset();
    metadata_.reset();
}

std::shared_ptr<IPageMetadata> DocumentPage::getPageMetadata() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!set_) return nullptr;
    if (!metadata_) metadata_ = buildPageMetadata(set_);
    return metadata_;
}

std::shared_ptr<PageStateSet> DocumentPage::getPageStateSet() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return set_;
}

DocRenderImpl* DocumentPage::getRenderer() const {
    auto set = getPageStateSet();
    return set ? set->getRenderer() : nullptr;
}

std::shared_ptr<RenderDocPage> DocumentPage::getRenderDocPage() const {
    auto set = getPageStateSet();
    return set ? set->getPage(true) : nullptr;
}

qzsdk::Position DocumentPage::firstPosition() const {
    auto set = getPageStateSet();
    return set ? set->getFirstPosition() : qzsdk::Position();
}

qzsdk::Position DocumentPage::lastPosition() const {
    auto set = getPageStateSet();
    return set ? set->getLastPosition() : qzsdk::Position();
}

uint32_t DocumentPage::getSectionID() const {
    auto set = getPageStateSet();
    return set ? set->getSectionId() : 0;
}

uint32_t DocumentPage::getPaginationOrigin() const {
    auto set = getPageStateSet();
    return set ? set->getPaginationOrigin() : 0;
}

bool DocumentPage::atDocumentEnd() const {
    auto set = getPageStateSet();
    return !set || set->isAtDocumentEnd();
}

bool DocumentPage::containsPosition(const qzsdk::Position& position) const {
    auto set = getPageStateSet();
    return set && set->containsPosition(position);
}

bool DocumentPage::showPosition(const qzsdk::Position& position) const {
    auto page = getRenderDocPage();
    if (!page) return false;
    if (getPageStateSet()->containsPosition(position)) page->scrollToPosition(position);
    return true;
}

bool DocumentPage::isSelectionDisabled() const {
    auto page = getRenderDocPage();
    return page && page->isSelectionDisabled();
}

bool DocumentPage::isPanelPage() const {
    auto page = getRenderDocPage();
    return page && page->isPanelView();
}

bool DocumentPage::step(bool layOut, bool forward) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!set_) return false;
    const int flags = layOut ? (PageStateSet::NavPaginate | PageStateSet::NavByPosition |
                                PageStateSet::NavBuild)
                             : PageStateSet::NavByPosition;
    std::shared_ptr<PageStateSet> target =
        forward ? set_->getNextPage(flags) : set_->getPreviousPage(flags).lock();
    if (!target || target == set_) return false;
    setPageStateSet(std::move(target), true);
    return true;
}

DocumentPage DocumentPage::steppedCopy(const DocumentPage& page, bool layOut, bool forward) {
    DocumentPage copy(page);
    if (!copy.step(layOut, forward)) return DocumentPage();
    return copy;
}

}  // namespace qz
