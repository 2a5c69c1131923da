// The section page cache: entries per section and the laying out of a section's first page.
#include "qz/render/document/SectionPageCache.h"

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/RenderDocSection.h"

namespace qz {

std::shared_ptr<SectionPageCache::Entry> SectionPageCache::findSection(uint32_t sectionId) const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    auto it = sections_.find(sectionId);
    return it != sections_.end() ? it->second : nullptr;
}

std::shared_ptr<PageStateSet> SectionPageCache::getFirstPage(Entry& entry, bool layOut) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (entry.firstPage || !layOut || !entry.section) return entry.firstPage;
    auto state = LayoutState::create(entry.section, entry.section->getBook());
    entry.firstPage = PageStateSet::fromPaginated(state->paginateNextPage(), state);
    if (entry.firstPage) entry.firstPage->setRenderer(renderer_);
    return entry.firstPage;
}

std::shared_ptr<SectionPageCache::Entry> SectionPageCache::addSection(
    std::shared_ptr<PageStateSet> firstPage, std::shared_ptr<RenderDocSection> section,
    uint32_t sectionId) {
    auto entry = std::make_shared<Entry>();
    entry->sectionId = sectionId;
    entry->section = std::move(section);
    entry->firstPage = std::move(firstPage);
    std::lock_guard<std::recursive_mutex> lock(lock_);
    sections_[sectionId] = entry;
    return entry;
}

void SectionPageCache::markInUse(uint32_t sectionId, bool inUse) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    auto it = sections_.find(sectionId);
    if (it != sections_.end()) it->second->inUse += inUse ? 1 : -1;
}

bool SectionPageCache::releaseSection(uint32_t sectionId) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return sections_.erase(sectionId) != 0;
}

void SectionPageCache::reset() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    sections_.clear();
}

}  // namespace qz
