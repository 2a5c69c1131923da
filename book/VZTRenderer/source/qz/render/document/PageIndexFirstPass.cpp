// The first indexing pass of a content provider with its own renderer: the pages between two
// positions, laid out by the snippet walker, become the index.
#include "qz/render/document/ContentLayoutParams.h"
#include "qz/render/document/PageIndex.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/SnippetGenerator.h"
#include "qz/render/settings/LayoutSettings.h"

namespace qz::Layout {

namespace {

// The page cache starts the section's chain at the walker's current page.
void registerWalkedSection(SectionPageCache& cache, const std::shared_ptr<PageStateSet>& page,
                           uint32_t sectionId) {
    SectionPageCache::Entry entry;
    entry.section = page->getSectionContext();
    entry.sectionId = sectionId;
    entry.firstPage = page;
    cache.addSection(entry, true);
}

}  // namespace

IndexedDocument::IndexedDocument(std::shared_ptr<const LayoutSettings> settings,
                                 SnippetGenerator& walker,
                                 const std::shared_ptr<SectionPageCache>& pageCache,
                                 const IContentLayoutParams& params)
    : IndexedDocument(std::move(settings)) {
    SectionList sections;
    sections.reserve(walker.getSectionCount());
    walker.rewind();
    const uint32_t limit = params.getMaxPageCountFromBeginning();
    uint32_t counted = 0;
    bool walking = walker.getCurrentPage() != nullptr;
    for (uint32_t i = 0; walking && i < walker.getSectionCount(); ++i) {
        const uint32_t sectionId = walker.getCurrentSectionId();
        if (pageCache) registerWalkedSection(*pageCache, walker.getCurrentPage(), sectionId);
        auto section = std::make_shared<IndexedSection>(settings_, layoutKey_, i, sectionId);
        sections.push_back(section);
        while (true) {
            auto page = walker.getCurrentPage();
            // Indexed pages stay laid out for the provider's life.
            page->markInUse(true);
            section->appendPage(page, pageCache);
            if (++counted == limit) {
                walking = false;
                break;
            }
            if (!walker.next()) {
                walking = false;
                break;
            }
            if (walker.getCurrentSectionId() != sectionId) break;
        }
        section->setState(Complete);
    }
    replaceSections(std::move(sections));
}

}  // namespace qz::Layout
