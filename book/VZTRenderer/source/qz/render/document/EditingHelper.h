// The document renderer's listener for edits of the book: while an edit runs it keeps the
// laid-out lines of changed elements out of the container cache, and it takes the container
// cache of the renderer's document and layout key again when the layout settings change. A
// helper of a renderer also finds the cached pages that changed positions touch, has them laid
// out again when the edit ends, and brings the reader back to where they were.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/EditListener.h"
#include "qz/render/document/SectionPageCache.h"
#include "qzsdk/Position.h"

namespace qz {

class Container;
class ContainerCache;
class DocRenderImpl;
class IDocument;
class LayoutSettings;
class PageStateSet;
class TableCache;

class EditingHelper : public Edit::IListener {
  public:
    // Takes the container cache of the document and layout key, making it when none lives.
    EditingHelper(const IDocument* document, uint64_t layoutKey);
    // The helper of the renderer (which outlives it): its document and current layout key.
    explicit EditingHelper(DocRenderImpl& renderer);

    // 1001 always.
    int onEdit(const std::shared_ptr<Edit::IEdit>& edit) override;
    // Takes the container cache for the new settings' key (made when missing) and clears it.
    void onLayoutSettingsChanged(const LayoutSettings* settings, uint64_t layoutKey);

    const std::shared_ptr<ContainerCache>& getContainerCache() const { return containerCache_; }
    bool releasesChangedContent() const { return release_; }

    // The page from which a changed section's cached pages go when the edit ends.
    std::shared_ptr<PageStateSet> getPendingPage(uint32_t sectionId) const;
    // Whether the page shows any of the edited positions: by the page's position-id range when
    // its record has one, else by the positions laid out on the page.
    bool pageShowsAny(PageStateSet& set, const qzsdk::__PositionSet& edited) const;
    // The table cache of the renderer's layout settings; the helper holds it.
    void setTableCache(std::shared_ptr<TableCache> cache) { tableCache_ = std::move(cache); }
    const std::shared_ptr<TableCache>& getTableCache() const { return tableCache_; }
    // Removes the edited tables' entries from the table cache: an entry under an edited
    // element's id, else the table shown at the edited position of the page (when given).
    void clearTableCache(Container* page, const std::vector<qzsdk::Position>& edited);

  private:
    using EntryPtr = std::shared_ptr<SectionPageCache::Entry>;

    void onContentChanged(const Edit::IEdit& edit);
    void onEditBegins();
    void onEditEnds();
    // Back to the position saved when the edit began, else its section, else the last one.
    void returnToSavedPlace();
    // Walks the section's cached pages to the first that shows a changed position; the page
    // before it becomes the section's pending page.
    void markChangedPages(const EntryPtr& entry, const qzsdk::__PositionSet& changed,
                          const std::vector<qzsdk::Position>& edited);
    // Puts the laid-out lines of the page and of every cached page after it into the cache.
    void releaseFrom(const std::shared_ptr<PageStateSet>& set);

    const IDocument* document_;
    DocRenderImpl* renderer_ = nullptr;
    std::shared_ptr<ContainerCache> containerCache_;
    bool release_ = true;
    std::map<EntryPtr, std::shared_ptr<PageStateSet>> pending_;
    qzsdk::Position savedPosition_;
    bool hasSavedPosition_ = false;
    // The pan-and-zoom view of the page when the edit began, restored at its end.
    bool hasSavedView_ = false;
    Point savedOffset_{0.0f, 0.0f};
    double savedScale_ = 1.0;
    uint32_t savedSection_ = 0;
    std::shared_ptr<TableCache> tableCache_;
};

// Whether the container is a table content or a table cell.
bool isTableContainer(const Container& container);

}  // namespace qz
