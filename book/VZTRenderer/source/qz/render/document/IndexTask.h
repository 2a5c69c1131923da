// The work items of background indexing: each indexes one section of the page index page by
// page, growing its page list forwards and backwards from a first page, one page per direction
// and step, and announces every page and finished section to the indexer's listeners.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "qz/render/document/WorkItem.h"
#include "qzsdk/Position.h"

namespace qz {

class DocumentIndexerState;
class PageStateSet;
class RenderDocSection;
class SectionPageCache;
namespace Layout {
class IPage;
class IndexedSection;
}  // namespace Layout

class IndexWorkItem : public WorkItem {
  public:
    IndexWorkItem(std::shared_ptr<DocumentIndexerState> state, Priority priority);

    // begin, then one step; false once finished (finish has run).
    bool run() override;
    bool sameAs(const WorkItem& other) const override { return &other == this; }

    virtual bool isFinished() = 0;
    virtual void begin() = 0;
    virtual void step() = 0;
    virtual void finish() = 0;
    virtual void release();

  protected:
    bool started_ = false;
    std::shared_ptr<DocumentIndexerState> state_;
};

class IndexSingleSectionWorkItem : public IndexWorkItem {
  public:
    IndexSingleSectionWorkItem(std::shared_ptr<DocumentIndexerState> state,
                               std::shared_ptr<Layout::IndexedSection> section,
                               Priority priority);
    ~IndexSingleSectionWorkItem() override;

    // One task of a section steps at a time.
    bool run() override;
    void release() override;
    const std::shared_ptr<Layout::IndexedSection>& getSection() const { return section_; }

  protected:
    // The section is in use (pinned in the page cache) until the item is released.
    void initializeSectionUsage();
    void installEndOfUse(std::function<void()> function);

    std::shared_ptr<Layout::IndexedSection> section_;
    // The page cache of the index the item was made for.
    std::shared_ptr<SectionPageCache> cache_;
    std::shared_ptr<std::mutex> workLock_;
    std::function<void()> endOfUse_;
};

class IndexSectionTask : public IndexSingleSectionWorkItem {
  public:
    using SetPtr = std::shared_ptr<PageStateSet>;

    IndexSectionTask(std::shared_ptr<DocumentIndexerState> state,
                     std::shared_ptr<Layout::IndexedSection> section, Priority priority,
                     const qzsdk::Position& start, const qzsdk::Position& end);

    bool isFinished() override;
    void begin() override;
    void step() override;
    void finish() override;
    void release() override;

  protected:
    virtual SetPtr nextPageState(const SetPtr& page);
    virtual SetPtr backwardStart();
    virtual SetPtr forwardStart();
    virtual void beginBackwardWalk();
    virtual void backwardStep();
    virtual bool hasOpenEnd() { return false; }

    // Page lookups in the indexer's page cache.
    SetPtr sectionFirstPage(bool layOut);
    SetPtr findSectionStartPage();
    SetPtr findSectionEndPage();
    SetPtr findPageContaining(const qzsdk::Position& position, uint32_t positionId, bool layOut);
    SetPtr pageBefore(const SetPtr& page);
    SetPtr pageStateAt(int32_t pageIndex);
    bool isSectionFirstPage(const SetPtr& page);
    static bool isSectionLastPage(const SetPtr& page);
    SetPtr layOutFrom(const qzsdk::Position& position);

    // Index changes, each announced.
    std::shared_ptr<Layout::IPage> append(const SetPtr& page);
    std::shared_ptr<Layout::IPage> prepend(const SetPtr& page);
    void setStateByEnds(const SetPtr& page);
    // 4 or 2 by the forward cursor, after a backward page; 3 or 5 once the beginning is reached.
    int32_t stateWithBackward() const;
    int32_t stateAtBeginning() const;
    int32_t stateAtEnd() const;

    void initializeFocusSection();
    SetPtr walkBack(SetPtr page);
    void forwardStep();

    SetPtr backward_;
    SetPtr forward_;
    qzsdk::Position start_;
    qzsdk::Position end_;
    SetPtr walk_;
    std::vector<SetPtr> pending_;
};

// Sections before the focus are indexed from their end backwards, sections after it from
// their beginning forwards.
class StartNearFocusPositionIndexSectionTask : public IndexSectionTask {
  public:
    using IndexSectionTask::IndexSectionTask;

    void begin() override;

  protected:
    SetPtr backwardStart() override;
    SetPtr forwardStart() override;
    void beginBackwardWalk() override {}
    void backwardStep() override;
    bool hasOpenEnd() override { return end_.getElementID() == 0; }

  private:
    // Resets the section and indexes the given page as its first; the page is returned.
    SetPtr restartAt(const SetPtr& page, bool fromEnd);

    bool focusSection_ = false;
    bool beforeFocus_ = false;
};

}  // namespace qz
