// The renderer's page cache: the section page cache it keeps for its sections, the making of
// a section's render context when a section is first asked for, and pages laid out from a
// start position inside a section.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/document/SectionPageCache.h"
#include "qzsdk/Position.h"

namespace qz {

class PersistentPageCache {
  public:
    PersistentPageCache(DocRenderImpl* renderer, bool indexing);

    // The section's entry, made (with the section's render context) when create is set.
    std::shared_ptr<SectionPageCache::Entry> getSectionPageCache(uint32_t sectionId, bool create);
    std::shared_ptr<PageStateSet> getFirstPageState(SectionPageCache::Entry& entry, bool create);
    // A page of the entry's section laid out from the start position; null when none could be.
    std::shared_ptr<PageStateSet> layoutPageFrom(SectionPageCache::Entry& entry,
                                                 const qzsdk::Position& start);
    bool releaseSection(uint32_t sectionId);
    void reset();
    const std::shared_ptr<SectionPageCache>& getSectionCache() const { return sections_; }

  private:
    std::shared_ptr<RenderDocSection> makeSection(uint32_t sectionId) const;

    DocRenderImpl* renderer_;
    std::shared_ptr<SectionPageCache> sections_;
    bool indexing_;
};

}  // namespace qz
