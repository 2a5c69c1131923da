// Page questions about one document under one set of layout settings, answered from the
// document's page index: the indexed page holding a position, the pages before and after a
// page, the page order of two positions, and the page behind a page index. A provider made
// without an index answers every question as having none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "qz/render/document/PageIndex.h"
#include "qzsdk/Position.h"

namespace qzsdk {
class IDigitalBook;
}

namespace qz {

class DocRenderImpl;
class DocumentIndexer;
class IContentLayoutParams;
class IDocument;
class LayoutSettings;
class PageStateSet;
class RenderSettings;
class SectionPageCache;
struct IndexingProperties;

namespace Layout {

class IPage;
class IndexedDocument;

class IContentProvider {
  public:
    virtual ~IContentProvider() = default;
    virtual PageOrder comparePositions(const qzsdk::Position& a, const qzsdk::Position& b) = 0;
    virtual IPageIndex getIndexForPosition(const qzsdk::Position& position) = 0;
    virtual std::shared_ptr<IPage> getPage(const IPageIndex& index) = 0;
    virtual IPageIndex getIndexOfNextPage(const IPageIndex& index) = 0;
    virtual IPageIndex getIndexOfPreviousPage(const IPageIndex& index) = 0;
    virtual std::shared_ptr<qzsdk::IDigitalBook> getBook() = 0;
    virtual void setRenderSettings(const RenderSettings& settings) = 0;
};

class ContentProvider : public IContentProvider,
                        public std::enable_shared_from_this<ContentProvider> {
  public:
    // The provider without an index: a copy of the settings and the document's book.
    ContentProvider(const IDocument& document, const LayoutSettings& settings);
    // The provider with a renderer, page cache and indexer of its own, whose index holds the
    // pages between the parameters' positions, laid out up to their page limit. Throws what
    // laying those pages out throws.
    ContentProvider(IDocument& document, const LayoutSettings& settings,
                    const IndexingProperties& indexing, const IContentLayoutParams& params);
    ~ContentProvider() override;
    ContentProvider(const ContentProvider&) = delete;
    ContentProvider& operator=(const ContentProvider&) = delete;

    PageOrder comparePositions(const qzsdk::Position& a, const qzsdk::Position& b) override;
    IPageIndex getIndexForPosition(const qzsdk::Position& position) override;
    std::shared_ptr<IPage> getPage(const IPageIndex& index) override;
    IPageIndex getIndexOfNextPage(const IPageIndex& index) override;
    IPageIndex getIndexOfPreviousPage(const IPageIndex& index) override;
    std::shared_ptr<qzsdk::IDigitalBook> getBook() override { return book_; }
    // Passed on to the provider's own renderer; nothing without one.
    void setRenderSettings(const RenderSettings& settings) override;

    const std::shared_ptr<LayoutSettings>& getLayoutSettings() const { return settings_; }

    // The index the provider answers from (the document indexer installs each new one).
    void setIndexedDocument(std::shared_ptr<IndexedDocument> index);
    // The index, asking the builder for one first when none is installed yet.
    std::shared_ptr<IndexedDocument> getIndexedDocument() const;
    // Who installs the first index when it is asked for (the document indexer, which builds it
    // when first needed). Dropping it (only the owner's own) waits for a build it runs.
    void setIndexBuilder(const void* owner, std::function<void()> builder);
    void dropIndexBuilder(const void* owner);

    // What a provider with its own renderer owns; null for the others.
    const std::shared_ptr<DocRenderImpl>& getRenderer() const { return renderer_; }
    const std::shared_ptr<DocumentIndexer>& getIndexer() const { return indexer_; }
    const std::shared_ptr<SectionPageCache>& getPageCache() const { return pageCache_; }

  private:
    // Declared first, so that it goes last: the pages below hold its sections.
    std::shared_ptr<DocRenderImpl> renderer_;
    std::shared_ptr<DocumentIndexer> indexer_;
    std::shared_ptr<SectionPageCache> pageCache_;
    std::vector<std::shared_ptr<PageStateSet>> sectionHeads_;

    std::shared_ptr<LayoutSettings> settings_;
    mutable std::mutex indexLock_;
    std::shared_ptr<IndexedDocument> index_;
    mutable std::mutex builderLock_;  // taken before indexLock_, never after
    std::function<void()> indexBuilder_;
    const void* builderOwner_ = nullptr;
    std::shared_ptr<qzsdk::IDigitalBook> book_;
};

}  // namespace Layout
}  // namespace qz
