// The renderer's pages of each section it has laid out: per section, its render context and
// the first page state set, from which the section's chain of pages hangs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace qz {

class DocRenderImpl;
class PageStateSet;
class RenderDocSection;

class SectionPageCache {
  public:
    struct Entry {
        uint32_t sectionId = 0;
        std::shared_ptr<RenderDocSection> section;
        std::shared_ptr<PageStateSet> firstPage;
        int inUse = 0;
    };

    explicit SectionPageCache(DocRenderImpl* renderer) : renderer_(renderer) {}

    DocRenderImpl* getRenderer() const { return renderer_; }
    // The entry of the section; null when the section is not cached.
    std::shared_ptr<Entry> findSection(uint32_t sectionId) const;
    // The first page state of the entry, laid out when missing and asked.
    std::shared_ptr<PageStateSet> getFirstPage(Entry& entry, bool layOut);
    // Adds (or replaces) the entry of a section.
    std::shared_ptr<Entry> addSection(std::shared_ptr<PageStateSet> firstPage,
                                      std::shared_ptr<RenderDocSection> section,
                                      uint32_t sectionId);
    void markInUse(uint32_t sectionId, bool inUse);
    // Drops the section's pages; whether it was cached.
    bool releaseSection(uint32_t sectionId);
    void reset();

  private:
    mutable std::recursive_mutex lock_;
    std::map<uint32_t, std::shared_ptr<Entry>> sections_;
    DocRenderImpl* renderer_;
};

}  // namespace qz
