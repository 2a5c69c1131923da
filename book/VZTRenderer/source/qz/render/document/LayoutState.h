// The pagination state of a section: its section and book, the container cache, the flows of
// the section's stories and structures, the elements placed, the page's knockout containers,
// stored cross sizes, the cancel flag, the content size of the section's pages, the making of
// an embedded object's container when the paragraph holding it is laid out without a text
// frame, and the pagination driver that cuts the section into pages one at a time (from its
// start, from a position, or from a saved record), with its policy and template choice.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qz/render/document/LayoutStateRecord.h"
#include "qz/render/document/PageTemplateSelector.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/resources/ShapeEdgeList.h"
#include "qz/render/text/PageLayoutState.h"
#include "qz/render/text/TextCache.h"
#include "qz/render/text/TextFrame.h"
#include "qzsdk/Condition.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IDigitalBook;
class __PropertyList;
class IStructure;
}  // namespace qzsdk

namespace qz {

class AdaptiveLayoutState;
class Container;
class ContainerCache;
class ContentFlowIterator;
class IDocument;
class GeneratedElementProperties;
class LayoutPolicy;
class LayoutState;
class PaginationLayoutPolicy;
class RenderDocPage;
class RenderComponent;
class RenderDocSection;
class RenderPropertyList;
struct InlineObjectRecord;
struct TableLayoutEnhancementData;

// One page that paginateNextPage laid out: the page, the record of the state where the page
// began (null while items were pending from the page before; it then cannot be resumed from),
// the position index pagination was started at, and whether the section ends with it.
struct PaginatedPage {
    std::shared_ptr<RenderDocPage> page;
    std::unique_ptr<PageLayoutSnapshot> record;
    int32_t startPositionIndex = 0;
    bool lastPage = false;
};

class LayoutState : public ILayoutState {
  public:
    // Makes the container of an embedded structure for the run style, size limits and baseline
    // offset given; null when it makes none.
    using InlineObjectBuilder = std::function<std::unique_ptr<Container>(
        LayoutState& state, const std::shared_ptr<qzsdk::IStructure>& structure,
        const std::shared_ptr<RenderPropertyList>& runStyle, const text::SizeLimits& limits,
        float baselineOffset, InlineObjectRecord* record)>;

    LayoutState() = default;
    LayoutState(const LayoutState&) = delete;
    LayoutState& operator=(const LayoutState&) = delete;
    virtual ~LayoutState();

    // The state shared as itself (the interface keeps the shared-from-this record).
    std::shared_ptr<LayoutState> shared_from_this() {
        return std::static_pointer_cast<LayoutState>(ILayoutState::shared_from_this());
    }
    std::weak_ptr<LayoutState> weak_from_this() {
        return std::static_pointer_cast<LayoutState>(ILayoutState::weak_from_this().lock());
    }

    // A new shared state for the section (or none) and the book its structures come from.
    static std::shared_ptr<LayoutState> create(const std::shared_ptr<RenderDocSection>& section,
                                               std::shared_ptr<qzsdk::IDigitalBook> book = {});
    // Fills `out` with a new state for the source's section and book with its constraint
    // record and pending items, its flow moved to where the source's flow stands.
    static void copyFrom(std::shared_ptr<LayoutState>& out, const LayoutState& source);

    std::shared_ptr<RenderDocSection> getSection() const override { return section_.lock(); }
    void setSection(const std::shared_ptr<RenderDocSection>& section) {
        section_ = section;
        hasSection_ = section != nullptr;
    }
    bool hasSectionOwner() const override { return hasSection_; }
    const std::shared_ptr<qzsdk::IDigitalBook>& getBook() const override { return book_; }
    const std::shared_ptr<ContainerCache>& getContainerCache() const override { return cache_; }
    void setContainerCache(std::shared_ptr<ContainerCache> cache) { cache_ = std::move(cache); }

    // Children whose ignore property is set are skipped while this is on.
    bool ignoresMarkedChildren() const override { return ignoreMarks_; }
    void setIgnoreMarkedChildren(bool on) { ignoreMarks_ = on; }

    // Cancelling: layout loops poll the flag between children.
    bool isCancelled() const override { return cancelled_.load(); }
    void cancel() override { cancelled_.store(true); }

    PageLayoutState& getPageLayoutState() override { return pageLayoutState_; }

    // The render component whose own state this is; its flows come from the component, and
    // it keeps no flows for continuation.
    void setComponent(const std::shared_ptr<RenderComponent>& component) {
        component_ = component;
        isComponentState_ = component != nullptr;
    }
    std::shared_ptr<RenderComponent> getComponent() const { return component_.lock(); }
    bool isComponentState() const override { return isComponentState_; }

    // Flows.
    // The flow over the structure's content, recorded for the element under the story id.
    FlowPtr createFlowIterator(const StructurePtr& structure, qzsdk::SymbolID storyId,
                               qzsdk::ElementID elementId) override;
    // Records a flow under a structure id: the flow itself (share) or a copy at its place.
    void setFlowIterator(qzsdk::ElementID structureId, const FlowPtr& flow, bool share) override;
    // The flow recorded for a structure: one that continues, else one whose content is done.
    FlowPtr findFlowIterator(qzsdk::ElementID structureId) const override;
    // The flow of the named story of the book, made over its structures when missing.
    FlowPtr getOrCreateFlow(qzsdk::SymbolID storyName) override;
    // Forgets the flows recorded for the structure and its descendants.
    void dropFlowIterators(const StructurePtr& structure) override;
    // The story id recorded for a flow; 0 when none.
    qzsdk::SymbolID getStoryIdFor(const ContentFlowIterator* flow) const override;
    // The state's own flow, from which pages are laid out.
    const FlowPtr& getFlowIterator() const override { return flow_; }
    void setFlowIterator(FlowPtr flow) { flow_ = std::move(flow); }

    // Containers.
    // The container of the structure, taken back from the cache or built, under the parent.
    std::unique_ptr<Container> buildContainer(const StructurePtr& structure,
                                              Container* parent) override;
    bool isPlaced(qzsdk::ElementID element) const override { return placed_.count(element) != 0; }
    // Forgets the structure's element, and its descendants', as placed.
    void forgetStructure(const StructurePtr& structure) override;
    // Lays the structure's story into the container at the size; the container's result. The
    // container takes the whole width, or, with keepOwnWidth, the width its style states.
    void layoutStory(const StructurePtr& structure, Container& container, float width, float height,
                     LayoutResult& result, bool keepOwnWidth = false) override;
    // The container of the first candidate whose layout places content without the flagged
    // outcomes (flag bits 0 and 2); null when none does.
    // The parent and style are those the container's properties are applied with.
    std::unique_ptr<Container> layoutStoryInCandidateSizes(
        const StructurePtr& structure, Container* parent,
        const std::shared_ptr<RenderPropertyList>& style,
        const std::vector<CandidateSize>& candidates, float reservedHeight, LayoutResult& result,
        int baseOrientation) override;

    // The cross size stored for a structure by a fitted layout.
    std::optional<float> getStoredCrossSize(qzsdk::ElementID element) const override;
    void storeCrossSize(qzsdk::ElementID element, float size) override {
        crossSizes_[element] = size;
    }

    PendingItems getPendingItems() const override { return pending_; }
    void setPendingItems(PendingItems items) override { pending_ = std::move(items); }

    void setContentSize(float width, float height) override {
        contentWidth_ = width;
        contentHeight_ = height;
        knowsContentSize_ = true;
    }
    bool knowsContentSize() const override { return knowsContentSize_; }
    float getContentWidth() const override { return contentWidth_; }
    float getContentHeight() const override { return contentHeight_; }

    void setInlineObjectBuilder(InlineObjectBuilder builder) { builder_ = std::move(builder); }
    // The container of an embedded structure laid out without a frame; null when no builder
    // is set or it makes none.
    std::unique_ptr<Container> buildInlineObjectContainer(
        const std::shared_ptr<qzsdk::IStructure>& structure,
        const std::shared_ptr<RenderPropertyList>& runStyle, const text::SizeLimits& limits,
        float baselineOffset, InlineObjectRecord* record) override {
        if (!builder_ || !structure) return nullptr;
        return builder_(*this, structure, runStyle, limits, baselineOffset, record);
    }

    // Pagination.
    static constexpr int32_t kStatusNotStarted = 0;
    static constexpr int32_t kStatusPaginating = 1;
    static constexpr int32_t kStatusFinished = 2;
    // The next page of the section; null once the section has no more pages (the state is
    // then finished). Throws std::logic_error "Pagination not advancing" when a page can make
    // no progress under any template or relaxation.
    std::shared_ptr<PaginatedPage> paginateNextPage();
    // Lays out exactly one page with the template (or the chosen one) into the page (or a new
    // one), without touching the status; null when none could be laid out.
    std::shared_ptr<RenderDocPage> layoutPageAt(const StructurePtr& pageTemplate,
                                                std::shared_ptr<RenderDocPage> page) override;
    // Positions the section's flow at the position before paginating; true when it was
    // reached. The state is paginating afterwards either way.
    bool startPaginationAtPosition(const qzsdk::Position& position);
    void setStartPosition(const qzsdk::Position& position) { startPosition_ = position; }
    const qzsdk::Position& getStartPosition() const { return startPosition_; }
    // The record of the state as it stands; null while items are pending.
    std::unique_ptr<PageLayoutSnapshot> saveRecord() const;
    // Adds the split tables and element extents as they stand after the page.
    void completeRecord(PageLayoutSnapshot& record) const;
    void restoreFrom(const PageLayoutSnapshot& record);
    // Restores the state where a cached page began: the record, the position index pagination
    // was started at, a plain pagination policy at level 0, status paginating.
    void restoreForPage(const PageLayoutSnapshot& record, int32_t startIndex);
    // Ends pagination: every table cleared, status finished.
    void finish();
    // Clears the tables as finish does, leaving the status and paragraph mark.
    void clearTables();
    // True when nothing is left in that direction (1 forward, 0 backward).
    bool isFinished(int direction);
    // Adds a sample of layout seconds per position to the document's timing record (the
    // calculator of far jumps); nothing when the document keeps none.
    static void recordLayoutTime(const IDocument* document, float secondsPerPosition);
    const std::shared_ptr<PaginationLayoutPolicy>& getPolicy() const override { return policy_; }
    void setPolicy(std::shared_ptr<PaginationLayoutPolicy> policy) { policy_ = std::move(policy); }
    const std::shared_ptr<AdaptiveLayoutState>& getAdaptiveState() const override {
        return adaptive_;
    }
    // When set, every page uses this template instead of the selector's choice.
    void setFixedTemplate(StructurePtr pageTemplate) { fixedTemplate_ = std::move(pageTemplate); }
    PageTemplateSelector* getTemplateFilter() const { return templateFilter_.get(); }

    // Flow tables of pagination.
    FlowPtr findFinishedIterator(qzsdk::ElementID structureId) const override;
    void dropIterators(const std::vector<qzsdk::ElementID>& ids) override;
    void addElementPair(uint32_t element, uint32_t other) override;
    void removePairsWithValue(uint32_t other) override;
    // Erases every pair whose first element is the element.
    void removePairsWithKey(uint32_t element) override { elementPairs_.erase(element); }
    const std::multimap<uint32_t, uint32_t>& getElementPairs() const override {
        return elementPairs_;
    }
    // The sequence in which the float layout first saw each element.
    void noteElementOrder(uint32_t element) override;
    // Whether an element continued on the next page (respectively the second of a pair) was
    // first seen before the element.
    bool isActiveElementBefore(uint32_t element) const override;
    bool isPairedElementBefore(uint32_t element) const override;
    const std::unordered_map<uint32_t, uint32_t>& getElementOrder() const override {
        return elementOrder_;
    }
    // The largest extent laid out for an element and whether it continues.
    void setElementExtent(uint32_t element, float extent) override {
        extents_[element].first = extent;
    }
    std::pair<float, uint8_t>& getElementExtent(uint32_t element) override {
        return extents_[element];
    }
    // The entry without creating one; false when there is none.
    bool findElementExtent(uint32_t element, float& extent, uint8_t& continued) const override;
    void eraseElementExtent(uint32_t element) override { extents_.erase(element); }
    // Erases the entries of the structure and of every structure below it.
    void eraseElementExtentsTree(const StructurePtr& structure) override;

    // Items the text layout carries to the next page: pushed at either end, taken from the
    // front; null items are not kept.
    void pushPendingFront(std::shared_ptr<const void> item) override;
    void pushPendingBack(std::shared_ptr<const void> item) override;
    std::shared_ptr<const void> popPending() override;
    size_t pendingCount() const override { return pending_.size(); }

    // The block of layout flags copied from the layout settings at creation.
    std::array<uint8_t, 11>& getStateBytes() override { return layoutFlags_; }
    void setLayoutMode(uint8_t mode) { layoutMode_ = mode; }
    uint8_t getLayoutMode() const override { return layoutMode_; }
    // What the content layout parameters computed for the layout: a value and an object.
    struct AdditionalData {
        int32_t value = 0;
        std::shared_ptr<void> object;
    };
    void setAdditionalData(AdditionalData data) { additional_ = std::move(data); }
    AdditionalData getAdditionalData() const { return additional_; }
    // Entries by name, kept while the state lives.
    std::map<std::string, std::shared_ptr<void>>& getNamedEntries() override {
        return namedEntries_;
    }
    // The story name of the section's default page template; 0 when there is none.
    qzsdk::SymbolID getStoryName();

    // What book conditions ask of the pagination (the render condition context reads them).
    // The position index at which pagination was started.
    int32_t startPositionIndex = 0;
    // The position index where the page being laid out begins.
    int32_t pageStartIndex = 0;
    // 0 not started, 1 paginating, 2 finished.
    int32_t status = kStatusNotStarted;
    // Whether a flow of the section has been started or content continues from an earlier
    // page.
    bool hasStartedFlows() const override { return false; }
    // Whether the flow kept under the story name (created on first use) still has content
    // ahead; false without such a flow.
    bool flowHasContent(qzsdk::SymbolID flow) override {
        (void)flow;
        return false;
    }
    // Whether a story flow of the section holds floats for later: its floats-pending flag is
    // set, or a flow is kept for continuation under its key.
    bool storyFlowHoldsFloats() const override;

    // The exclusion edges that apply to every text content of the page, in page coordinates.
    ShapeEdgeList pageEdges;
    ShapeEdgeList& getPageEdges() override { return pageEdges; }
    TextCache* getTextCache() override { return &textCache_; }
    std::shared_ptr<qzsdk::ICondition::IConditionContext> makeConditionContext(
        std::shared_ptr<const RenderPropertyList> properties) override;

    // The records of split tables, in the order they were added (see ILayoutState).
    void addTableRecord(qzsdk::ElementID table,
                        std::shared_ptr<TableLayoutEnhancementData> data) override;
    bool findTableRecord(qzsdk::ElementID table,
                         std::shared_ptr<TableLayoutEnhancementData>& data) const override;
    bool takeTableRecord(qzsdk::ElementID table,
                         std::shared_ptr<TableLayoutEnhancementData>& data) override;
    bool isTableRecordUsable(const TableRecord& record) const override;
    bool hasUsableTableRecord() const override;
    bool isFirstUsableTableRecord(qzsdk::ElementID table) const override;
    TableRecords copyTableRecords() const override;
    void restoreTableRecords(TableRecords tables) override;
    const TableRecords& getTableRecords() const { return tableRecords_; }

    // The per-structure record the pagination keeps: a pointer and a flag byte by structure
    // id. A set flag byte makes the float layout lay that structure out as a block.
    struct StructureRecord {
        const void* pointer = nullptr;
        uint8_t flags = 0;
    };
    void setStructureRecord(qzsdk::ElementID structure, StructureRecord record) {
        structureRecords_[structure] = record;
    }
    bool isStructureFlagged(qzsdk::ElementID structure) const override {
        const auto it = structureRecords_.find(structure);
        return it != structureRecords_.end() && it->second.flags != 0;
    }
    // Rewrites a page template's properties before it is laid out: connected page spreads,
    // then the reading view's panel zoom, the stored layout of fixed-layout books and the
    // panel templates of books with publisher panels.
    void adjustTemplateForReadingView(const StructurePtr& pageTemplate);
    void applyPanelZoom(const StructurePtr& pageTemplate, int32_t readingViewMode);
    void storeTemplateLayout(const StructurePtr& pageTemplate);
    void adjustPanelTemplate(const StructurePtr& pageTemplate, int32_t readingViewMode);
    // Stories whose first structure, a scale-to-fit panel, ends its page: their flows take a
    // copy of that structure with break_after set, so the book's own stays as it was.
    bool breaksAfterFirstPanel(qzsdk::SymbolID storyName) const {
        return panelBreakStories_.count(storyName) != 0;
    }
    // Where the layout writes what it works out for elements (tables' column summaries); null
    // when nothing is to be kept.
    void setGeneratedProperties(std::shared_ptr<GeneratedElementProperties> store) {
        generatedProperties_ = std::move(store);
    }
    const std::shared_ptr<GeneratedElementProperties>& getGeneratedProperties() const override {
        return generatedProperties_;
    }

  private:
    // The structures of a named story of the book, in order (empty when the book has none).
    std::vector<StructurePtr> storyStructures(qzsdk::SymbolID storyName) const;
    StructurePtr firstStructureOfStory(qzsdk::SymbolID storyName) const;
    static StructurePtr withBreakAfter(const StructurePtr& structure);
    struct PageAttempt;
    void initPagination();
    std::shared_ptr<RenderDocPage> layoutPage(const StructurePtr& pageTemplate,
                                              std::shared_ptr<RenderDocPage> page, bool& finished);
    void prepareAttempt();
    // A copy of the template with a copy of its properties, for the reading view.
    static StructurePtr duplicateTemplate(const StructurePtr& pageTemplate);
    // Puts a split table of a record back, its flows made live again.
    void restoreTable(const CachedFlowBlock& table);
    // The position-index range the page shows; not valid when the book cannot tell.
    PageSpan pageSpanOf(const RenderDocPage& page) const;
    // Gives the document the page's layout time per position it shows.
    void samplePageTime(const RenderDocPage& page, double seconds);
    bool checkProgress(PageAttempt& attempt, bool& finished, PageTemplateChoice& choice,
                       bool lastAttempt);
    bool relaxPolicy();
    std::unique_ptr<Container> layoutTemplate(const StructurePtr& pageTemplate,
                                              RenderDocPage& page, LayoutResult& result);
    void layoutPageStory(Container& container, float width, float height, LayoutResult& result);
    void finishPage(RenderDocPage& page, const LayoutResult& result);
    bool seekFlow(const qzsdk::Position& target, const StructurePtr& owner, const FlowPtr& flow,
                  int depth);
    // Moves a flow into the structure by the target's offset; the owner is the structure
    // whose flow it is.
    void enterStructure(const qzsdk::Position& target, const StructurePtr& owner,
                        const StructurePtr& structure, const FlowPtr& flow);
    // Enters the structure at the first of its paragraphs that holds the target (its own text
    // or an object embedded in it); false when none does.
    bool advanceToEntry(const qzsdk::Position& target, const StructurePtr& owner,
                        const StructurePtr& structure, const FlowPtr& flow);
    // Advances the flow over the element's text by up to the count of characters.
    static void consumeOffset(ContentFlowIterator& flow, qzsdk::ElementID element,
                              uint32_t remaining);
    // A copy of the structure whose properties are a copy of its own under the parent's.
    static StructurePtr makeTemplateOwner(const StructurePtr& structure,
                                          const std::shared_ptr<qzsdk::__PropertyList>& parent);
    FlowPtr restoreFlow(const ElementStreamRecord& record);

    TextCache textCache_;
    InlineObjectBuilder builder_;
    std::weak_ptr<RenderComponent> component_;
    bool isComponentState_ = false;
    std::weak_ptr<RenderDocSection> section_;
    bool hasSection_ = false;
    std::shared_ptr<qzsdk::IDigitalBook> book_;
    std::shared_ptr<ContainerCache> cache_;
    FlowPtr flow_;
    std::unordered_map<qzsdk::ElementID, FlowPtr> activeFlows_;
    std::unordered_map<qzsdk::SymbolID, FlowPtr> storyFlows_;
    std::set<qzsdk::SymbolID> panelBreakStories_;
    std::set<qzsdk::ElementID> placed_;
    std::unordered_map<qzsdk::ElementID, float> crossSizes_;
    PendingItems pending_;
    PageLayoutState pageLayoutState_;
    std::unordered_map<qzsdk::ElementID, FlowPtr> finishedFlows_;
    std::multimap<uint32_t, uint32_t> elementPairs_;
    std::map<uint32_t, std::pair<float, uint8_t>> extents_;
    qzsdk::Position startPosition_;
    std::shared_ptr<PaginationLayoutPolicy> policy_;
    std::shared_ptr<AdaptiveLayoutState> adaptive_;
    std::unique_ptr<PageTemplateSelector> templateFilter_;
    StructurePtr fixedTemplate_;
    std::unordered_map<uint32_t, uint32_t> elementOrder_;
    std::array<uint8_t, 11> layoutFlags_{0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};
    uint8_t layoutMode_ = 0;
    AdditionalData additional_;
    std::map<std::string, std::shared_ptr<void>> namedEntries_;
    std::atomic<bool> cancelled_{false};
    bool ignoreMarks_ = false;
    float contentWidth_ = 0;
    float contentHeight_ = 0;
    bool knowsContentSize_ = false;
    TableRecords tableRecords_;
    std::shared_ptr<GeneratedElementProperties> generatedProperties_;
    std::unordered_map<qzsdk::ElementID, StructureRecord> structureRecords_;
};

// The container of a book structure: the one cached for its element when it was made for the
// same section (text lines and list decorators excepted), else a new one from the container
// factory (a standard container when the factory has none for the type), with the overrides
// merged into its style and its properties applied with the given parent and style. The caller
// owns it.
std::unique_ptr<Container> buildContainerForStructure(
    const std::shared_ptr<qzsdk::IStructure>& structure, Container* parent,
    const std::shared_ptr<RenderPropertyList>& style, ContainerCache* cache,
    RenderDocSection* renderContext, const qzsdk::__PropertyList* overrides);

}  // namespace qz
