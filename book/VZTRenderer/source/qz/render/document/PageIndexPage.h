// One page of the page index: its index, the exact position-id ranges it covers and a weak
// link to the laid-out page state, found again in the page cache by its position ids when the
// page state was evicted. The editable form follows edits of the book by its positions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "qz/graphics/Geometry.h"
#include "qz/render/document/PageIndex.h"
#include "qzsdk/Position.h"

namespace qzsdk {
class IBookPositionInfo;
class __PositionSet;
}  // namespace qzsdk

namespace qzlayout {
class IContent;
}

namespace qz {

class AbstractImageLoader;
class ContainerIterator;
class LayoutSettings;
class __AbstractCanvas;
class PageMetadata;
class PageStateSet;
class SectionPageCache;

namespace Layout {

class IPageRenderSettings;

// Pages are drawn from their layout-node trees unless the debug flag 0x20 asks for the
// container trees.
bool isLayoutTreeRenderingEnabled();

class IPage {
  public:
    using RangeMap = std::map<uint32_t, uint32_t>;

    virtual ~IPage() = default;
    virtual IPageIndex getIndex() const = 0;
    // Range start to range end, both inclusive; ranges never overlap or touch.
    virtual RangeMap getPositionIdRanges() const = 0;
    virtual uint32_t getFirstPositionId() = 0;
    virtual uint32_t getLastPositionId() = 0;
    virtual bool containsPositionId(uint32_t positionId) = 0;
    // Draws the page into the canvas; false without a canvas or a page, or when the drawing
    // did not complete.
    virtual bool renderInto(const std::shared_ptr<__AbstractCanvas>& canvas,
                            const IPageRenderSettings& settings) = 0;
    virtual std::shared_ptr<qzlayout::IContent> getLayoutTree() = 0;
    // A new cursor over the laid-out page's containers; null without a page.
    virtual std::shared_ptr<ContainerIterator> createContainerIterator() = 0;
    // The laid-out page's whole-page image, made on first request; null without a page.
    virtual std::shared_ptr<AbstractImageLoader> buildPageImage() = 0;
    // The page's metadata, made from its page state on the first call and kept.
    virtual std::shared_ptr<PageMetadata> retrieveMetadata() = 0;
    virtual Rectangle getContentRect() = 0;
    virtual PageOrder compareTo(const IPage& other) const = 0;
    virtual std::shared_ptr<PageStateSet> getPageState() = 0;
    virtual void onSectionIndexChanged(uint32_t sectionIndex) = 0;
};

class IndexedPage : public IPage {
  public:
    IndexedPage(std::shared_ptr<const LayoutSettings> settings, const IPageIndex& index,
                const std::shared_ptr<PageStateSet>& pageState, uint32_t sectionId,
                std::shared_ptr<SectionPageCache> pageCache);
    ~IndexedPage() override;
    IndexedPage(const IndexedPage&) = delete;
    IndexedPage& operator=(const IndexedPage&) = delete;

    IPageIndex getIndex() const override;
    RangeMap getPositionIdRanges() const override;
    uint32_t getFirstPositionId() override { return firstId_; }
    uint32_t getLastPositionId() override { return lastId_; }
    bool containsPositionId(uint32_t positionId) override;
    bool renderInto(const std::shared_ptr<__AbstractCanvas>& canvas,
                    const IPageRenderSettings& settings) override;
    std::shared_ptr<qzlayout::IContent> getLayoutTree() override;
    std::shared_ptr<ContainerIterator> createContainerIterator() override;
    std::shared_ptr<AbstractImageLoader> buildPageImage() override;
    std::shared_ptr<PageMetadata> retrieveMetadata() override;
    Rectangle getContentRect() override;
    PageOrder compareTo(const IPage& other) const override;
    std::shared_ptr<PageStateSet> getPageState() override;
    void onSectionIndexChanged(uint32_t sectionIndex) override { (void)sectionIndex; }

    // The section writes a new place into the page's index.
    void setSectionIndex(uint32_t sectionIndex);
    // The layout start id of the page's record.
    uint32_t getLayoutStartId() const { return layoutStartId_; }
    uint32_t getSectionId() const { return sectionId_; }
    // Points the page at another page state and takes its ids.
    void rebind(const std::shared_ptr<PageStateSet>& pageState);

  protected:
    // The cached page state whose record matches the page's ids, by cached links only.
    std::shared_ptr<PageStateSet> findCachedPageState(bool bothIds);
    // The range map from the page state's content positions; nothing without them.
    void buildRanges(PageStateSet& pageState);
    void clearRanges();
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfoOf(PageStateSet& pageState) const;

    std::shared_ptr<const LayoutSettings> settings_;
    mutable std::mutex pageLock_;
    std::weak_ptr<PageStateSet> pageState_;
    IPageIndex index_;
    uint32_t layoutStartId_ = 0;
    uint32_t sectionId_;
    std::shared_ptr<SectionPageCache> pageCache_;
    std::shared_ptr<PageMetadata> metadata_;
    mutable std::recursive_mutex rangesLock_;
    RangeMap ranges_;
    uint32_t firstId_ = 0;
    uint32_t lastId_ = 0;
};

// A page that keeps its first and last positions, so that its ids follow edits made earlier in
// the book.
class EditablePage : public IndexedPage {
  public:
    EditablePage(std::shared_ptr<const LayoutSettings> settings, const IPageIndex& index,
                 const std::shared_ptr<PageStateSet>& pageState, uint32_t sectionId,
                 std::shared_ptr<SectionPageCache> pageCache);

    uint32_t getFirstPositionId() override;
    uint32_t getLastPositionId() override;
    std::shared_ptr<PageStateSet> getPageState() override;
    void onSectionIndexChanged(uint32_t sectionIndex) override;

  private:
    bool toId(const qzsdk::Position& position, uint32_t& id);
    void refresh(PageStateSet& pageState);

    qzsdk::Position first_;
    qzsdk::Position last_;
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo_;
};

}  // namespace Layout
}  // namespace qz
