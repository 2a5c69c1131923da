// Page questions about one document under one set of layout settings, answered from the
// document's page index: the indexed page holding a position, the pages before and after a
// page, the page order of two positions, and the page behind a page index. A provider made
// without an index answers every question as having none.
#pragma once

#include <cstdint>
#include <memory>

#include "qzsdk/Position.h"

namespace qzsdk {
class IDigitalBook;
}

namespace qz {

class IDocument;
class LayoutSettings;
class RenderSettings;

namespace Layout {

// The name of one indexed page: the layout key of the index that made it (0: no page), the
// section's place in the reading order and the page's place in its section. A key of 0 with
// the other fields filled names a page that is not indexed yet.
struct IPageIndex {
    uint64_t layoutKey = 0;
    uint32_t sectionIndex = 0;
    int32_t pageIndex = 0;

    bool isValid() const { return layoutKey != 0; }
    bool operator==(const IPageIndex& other) const {
        return isValid() && other.isValid() && layoutKey == other.layoutKey &&
               sectionIndex == other.sectionIndex && pageIndex == other.pageIndex;
    }
    // An invalid index comes before every valid one; valid ones go by section, then page.
    bool operator<(const IPageIndex& other) const {
        if (!other.isValid()) return false;
        if (!isValid()) return true;
        if (sectionIndex != other.sectionIndex) return sectionIndex < other.sectionIndex;
        return pageIndex < other.pageIndex;
    }
};

enum PageOrder : int32_t {
    OnlySecondValid = 0,
    OnlyFirstValid = 1,
    NeitherValid = 2,
    Before = 3,
    After = 4,
    Same = 5,
};

// The order of two page indexes.
PageOrder comparePageIndexes(const IPageIndex& first, const IPageIndex& second);

class IPage;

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
    ~ContentProvider() override;
    ContentProvider(const ContentProvider&) = delete;
    ContentProvider& operator=(const ContentProvider&) = delete;

    PageOrder comparePositions(const qzsdk::Position& a, const qzsdk::Position& b) override;
    IPageIndex getIndexForPosition(const qzsdk::Position& position) override;
    std::shared_ptr<IPage> getPage(const IPageIndex& index) override;
    IPageIndex getIndexOfNextPage(const IPageIndex& index) override;
    IPageIndex getIndexOfPreviousPage(const IPageIndex& index) override;
    std::shared_ptr<qzsdk::IDigitalBook> getBook() override { return book_; }
    // Nothing without a renderer of its own.
    void setRenderSettings(const RenderSettings& settings) override;

    const std::shared_ptr<LayoutSettings>& getLayoutSettings() const { return settings_; }

  private:
    std::shared_ptr<LayoutSettings> settings_;
    std::shared_ptr<qzsdk::IDigitalBook> book_;
};

}  // namespace Layout
}  // namespace qz
