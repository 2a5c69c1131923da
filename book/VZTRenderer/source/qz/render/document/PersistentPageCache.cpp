// The renderer's page cache: section entries and pages laid out from a position.
#include "qz/render/document/PersistentPageCache.h"

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/RenderDocSection.h"
#include "qz/render/session/IDocument.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

PersistentPageCache::PersistentPageCache(DocRenderImpl* renderer, bool indexing)
    : renderer_(renderer), sections_(std::make_shared<SectionPageCache>(renderer)),
      indexing_(indexing) {
    (void)indexing_;
}

std::shared_ptr<RenderDocSection> PersistentPageCache::makeSection(uint32_t sectionId) const {
    IDocument* document = renderer_ != nullptr ? renderer_->getDocument() : nullptr;
    std::shared_ptr<qzsdk::IDigitalBook> book =
        document != nullptr ? document->getSharedDigitalBook() : nullptr;
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IDocSection> docSection;
    if (!book || book->getBookContent(content) != 0 || !content ||
        content->getDocSection(docSection, sectionId) != 0 || !docSection) {
        return nullptr;
    }
    auto section = std::make_shared<RenderDocSection>(
        renderer_, book, renderer_->getLayoutSettings(), renderer_->getRenderProperties(),
        docSection);
    section->attachRenderer(true, renderer_->getLayoutSettings(), nullptr);
    return section;
}

std::shared_ptr<SectionPageCache::Entry> PersistentPageCache::getSectionPageCache(
    uint32_t sectionId, bool create) {
    if (auto entry = sections_->findSection(sectionId)) return entry;
    if (!create) return nullptr;
    auto section = makeSection(sectionId);
    if (!section) return nullptr;
    return sections_->addSection(nullptr, std::move(section), sectionId);
}

std::shared_ptr<PageStateSet> PersistentPageCache::getFirstPageState(SectionPageCache::Entry& entry,
                                                                     bool create) {
    return sections_->getFirstPage(entry, create);
}

std::shared_ptr<PageStateSet> PersistentPageCache::layoutPageFrom(SectionPageCache::Entry& entry,
                                                                  const qzsdk::Position& start) {
    if (!entry.section) return nullptr;
    auto state = LayoutState::create(entry.section, entry.section->getBook());
    if (!state->startPaginationAtPosition(start)) return nullptr;
    auto set = PageStateSet::fromPaginated(state->paginateNextPage(), state);
    if (set) set->setRenderer(renderer_);
    return set;
}

bool PersistentPageCache::releaseSection(uint32_t sectionId) {
    return sections_->releaseSection(sectionId);
}

void PersistentPageCache::reset() { sections_->reset(); }

}  // namespace qz
