// What text, the content kinds and the layout tree ask of the page's layout state: its
// section and book, flows and containers, the float and table records it carries between
// pages, the items pending for the next page and the page switches; implemented by
// LayoutState, which adds the pagination.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qzsdk/Condition.h"
#include "qzsdk/Position.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IDigitalBook;
class IStructure;
}  // namespace qzsdk

namespace qz {

class AdaptiveLayoutState;
class Container;
class ContainerCache;
class ContentFlowIterator;
class GeneratedElementProperties;
class LayoutResult;
class PageLayoutState;
class PaginationLayoutPolicy;
class RenderDocPage;
class RenderDocSection;
class RenderPropertyList;
class ShapeEdgeList;
struct InlineObjectRecord;
struct TableLayoutEnhancementData;
class TextCache;
namespace text {
struct SizeLimit;
}  // namespace text

class ILayoutState : public std::enable_shared_from_this<ILayoutState> {
  public:
    using StructurePtr = std::shared_ptr<qzsdk::IStructure>;
    using FlowPtr = std::shared_ptr<ContentFlowIterator>;
    using PendingItems = std::vector<std::shared_ptr<const void>>;
    // A size a story is tried at.
    using CandidateSize = std::pair<float, float>;
    // The split tables, by table element id, in the order they were added.
    using TableRecord = std::pair<qzsdk::ElementID, std::shared_ptr<TableLayoutEnhancementData>>;
    using TableRecords = std::vector<TableRecord>;

    ILayoutState() = default;
    ILayoutState(const ILayoutState&) = delete;
    ILayoutState& operator=(const ILayoutState&) = delete;
    virtual ~ILayoutState() = default;

    // A new shared state for the section (or none) and the book its structures come from.
    static std::shared_ptr<ILayoutState> create(const std::shared_ptr<RenderDocSection>& section,
                                                std::shared_ptr<qzsdk::IDigitalBook> book = {});
    // Fills `out` with a new state for the source's section and book with its constraint
    // record and pending items, its flow moved to where the source's flow stands.
    static void copyFrom(std::shared_ptr<ILayoutState>& out, const ILayoutState& source);

    virtual std::shared_ptr<RenderDocSection> getSection() const = 0;
    virtual bool hasSectionOwner() const = 0;
    virtual const std::shared_ptr<qzsdk::IDigitalBook>& getBook() const = 0;
    virtual const std::shared_ptr<ContainerCache>& getContainerCache() const = 0;
    // Children whose ignore property is set are skipped while this is on.
    virtual bool ignoresMarkedChildren() const = 0;
    // Cancelling: layout loops poll the flag between children.
    virtual bool isCancelled() const = 0;
    virtual void cancel() = 0;
    // The containers of the page that text flows around.
    virtual PageLayoutState& getPageLayoutState() = 0;
    // Whether this is the own state of a render component.
    virtual bool isComponentState() const = 0;
    // The condition context book conditions of the flows are judged in, over the properties.
    virtual std::shared_ptr<qzsdk::ICondition::IConditionContext> makeConditionContext(
        std::shared_ptr<const RenderPropertyList> properties) = 0;

    // Flows.
    // The flow over the structure's content, recorded for the element under the story id.
    virtual FlowPtr createFlowIterator(const StructurePtr& structure, qzsdk::SymbolID storyId,
                                       qzsdk::ElementID elementId) = 0;
    // Records a flow under a structure id: the flow itself (share) or a copy at its place.
    virtual void setFlowIterator(qzsdk::ElementID structureId, const FlowPtr& flow, bool share) = 0;
    // The flow recorded for a structure: one that continues, else one whose content is done.
    virtual FlowPtr findFlowIterator(qzsdk::ElementID structureId) const = 0;
    // The flow of the named story of the book, made over its structures when missing.
    virtual FlowPtr getOrCreateFlow(qzsdk::SymbolID storyName) = 0;
    // Forgets the flows recorded for the structure and its descendants.
    virtual void dropFlowIterators(const StructurePtr& structure) = 0;
    // The story id recorded for a flow; 0 when none.
    virtual qzsdk::SymbolID getStoryIdFor(const ContentFlowIterator* flow) const = 0;
    // The state's own flow, from which pages are laid out.
    virtual const FlowPtr& getFlowIterator() const = 0;
    virtual FlowPtr findFinishedIterator(qzsdk::ElementID structureId) const = 0;
    virtual void dropIterators(const std::vector<qzsdk::ElementID>& ids) = 0;
    // Whether the flow kept under the story name (created on first use) still has content
    // ahead; false without such a flow.
    virtual bool flowHasContent(qzsdk::SymbolID flow) = 0;
    // Whether a flow of the section has been started or content continues from an earlier
    // page.
    virtual bool hasStartedFlows() const = 0;
    // Whether a story flow of the section holds floats for later.
    virtual bool storyFlowHoldsFloats() const = 0;

    // Containers.
    // The container of the structure, taken back from the cache or built, under the parent.
    virtual std::unique_ptr<Container> buildContainer(const StructurePtr& structure,
                                                      Container* parent) = 0;
    virtual bool isPlaced(qzsdk::ElementID element) const = 0;
    // Forgets the structure's element, and its descendants', as placed.
    virtual void forgetStructure(const StructurePtr& structure) = 0;
    // Lays the structure's story into the container at the size; the container's result. The
    // container takes the whole width, or, with keepOwnWidth, the width its style states
    // (resolved against the width given) when it states one.
    virtual void layoutStory(const StructurePtr& structure, Container& container, float width,
                             float height, LayoutResult& result, bool keepOwnWidth = false) = 0;
    // The container of the first candidate whose layout places content without the flagged
    // outcomes; null when none does.
    virtual std::unique_ptr<Container> layoutStoryInCandidateSizes(
        const StructurePtr& structure, Container* parent,
        const std::shared_ptr<RenderPropertyList>& style,
        const std::vector<CandidateSize>& candidates, float reservedHeight, LayoutResult& result,
        int baseOrientation) = 0;
    // The container of an embedded structure laid out without a frame; null when the state
    // makes none.
    virtual std::unique_ptr<Container> buildInlineObjectContainer(
        const StructurePtr& structure, const std::shared_ptr<RenderPropertyList>& runStyle,
        const std::array<text::SizeLimit, 3>& limits, float baselineOffset,
        InlineObjectRecord* record) = 0;
    // Lays out exactly one page with the template into the page (or a new one); null when
    // none could be laid out.
    virtual std::shared_ptr<RenderDocPage> layoutPageAt(const StructurePtr& pageTemplate,
                                                        std::shared_ptr<RenderDocPage> page) = 0;

    // The cross size stored for a structure by a fitted layout.
    virtual std::optional<float> getStoredCrossSize(qzsdk::ElementID element) const = 0;
    virtual void storeCrossSize(qzsdk::ElementID element, float size) = 0;

    virtual PendingItems getPendingItems() const = 0;
    virtual void setPendingItems(PendingItems items) = 0;
    // Items the text layout carries to the next page: pushed at either end, taken from the
    // front; null items are not kept.
    virtual void pushPendingFront(std::shared_ptr<const void> item) = 0;
    virtual void pushPendingBack(std::shared_ptr<const void> item) = 0;
    virtual std::shared_ptr<const void> popPending() = 0;
    virtual size_t pendingCount() const = 0;

    virtual void setContentSize(float width, float height) = 0;
    virtual bool knowsContentSize() const = 0;
    virtual float getContentWidth() const = 0;
    virtual float getContentHeight() const = 0;

    virtual const std::shared_ptr<PaginationLayoutPolicy>& getPolicy() const = 0;
    virtual const std::shared_ptr<AdaptiveLayoutState>& getAdaptiveState() const = 0;
    virtual const std::shared_ptr<GeneratedElementProperties>& getGeneratedProperties() const = 0;

    // Float records of pagination.
    virtual void addElementPair(uint32_t element, uint32_t other) = 0;
    virtual void removePairsWithValue(uint32_t other) = 0;
    virtual void removePairsWithKey(uint32_t element) = 0;
    virtual const std::multimap<uint32_t, uint32_t>& getElementPairs() const = 0;
    virtual void noteElementOrder(uint32_t element) = 0;
    virtual bool isActiveElementBefore(uint32_t element) const = 0;
    virtual bool isPairedElementBefore(uint32_t element) const = 0;
    // The reading-order index noted for each element (noteElementOrder).
    virtual const std::unordered_map<uint32_t, uint32_t>& getElementOrder() const = 0;
    virtual void setElementExtent(uint32_t element, float extent) = 0;
    virtual std::pair<float, uint8_t>& getElementExtent(uint32_t element) = 0;
    virtual bool findElementExtent(uint32_t element, float& extent, uint8_t& continued) const = 0;
    virtual void eraseElementExtent(uint32_t element) = 0;
    virtual void eraseElementExtentsTree(const StructurePtr& structure) = 0;

    // The block of layout flags copied from the layout settings at creation.
    virtual std::array<uint8_t, 11>& getStateBytes() = 0;
    virtual uint8_t getLayoutMode() const = 0;
    // Entries by name, kept while the state lives.
    virtual std::map<std::string, std::shared_ptr<void>>& getNamedEntries() = 0;
    // A set flag byte of the structure's record makes the float layout lay it out as a block.
    virtual bool isStructureFlagged(qzsdk::ElementID structure) const = 0;

    // The records of split tables: a table's layout data handed from the page where the table
    // stops to the page that continues it, by the table's element id. Adding a table that has
    // a record replaces its data in place; taking one removes it and keeps the others' order.
    virtual void addTableRecord(qzsdk::ElementID table,
                                std::shared_ptr<TableLayoutEnhancementData> data) = 0;
    virtual bool findTableRecord(qzsdk::ElementID table,
                                 std::shared_ptr<TableLayoutEnhancementData>& data) const = 0;
    virtual bool takeTableRecord(qzsdk::ElementID table,
                                 std::shared_ptr<TableLayoutEnhancementData>& data) = 0;
    // A record is usable (the table goes on from it) when its data says so or a flow is kept
    // for the table.
    virtual bool isTableRecordUsable(const TableRecord& record) const = 0;
    virtual bool hasUsableTableRecord() const = 0;
    // Whether the first usable record is the table's.
    virtual bool isFirstUsableTableRecord(qzsdk::ElementID table) const = 0;
    // The records as they stand, each data copied, so that a page laid out again starts from
    // what the tables were before it; restoring such copies replaces them all.
    virtual TableRecords copyTableRecords() const = 0;
    virtual void restoreTableRecords(TableRecords tables) = 0;

    // The exclusion edges that apply to every text content of the page, in page coordinates.
    virtual ShapeEdgeList& getPageEdges() = 0;
    // The text layout's measurement cache, made empty with the state and kept while it lives.
    virtual TextCache* getTextCache() = 0;

    // The page record text reads and writes.
    // The constraint record.
    std::optional<std::pair<float, float>> constraintSize;
    std::optional<std::pair<std::pair<float, float>, float>> constraintOffset;
    // The paragraph mark of the text content laid out last; -1 once pagination has finished.
    int32_t lastParagraphMark = 0;
    // Text contents' page switches: floats broken across pages keep to the page edge; the keep
    // rules and the suppression of space before at the top of a page apply.
    bool pinSplitFloats = false;
    bool keepRulesEnabled = false;
    // The position at which layout must end; element 0 when none.
    qzsdk::Position stopPosition;
    // What the text contents of a page read and record: the page's reference size and its
    // writing mode (zero when pagination gave none), the size and writing mode of the first
    // text frame laid out, the ellipsis flag (paragraphs end with an ellipsis when cut), and
    // whether floats of the previous page are being continued.
    struct TextPageRecord {
        float referenceWidth = 0;
        float referenceHeight = 0;
        qzsdk::SymbolID referenceMode = 0;
        bool hasFirstFrame = false;
        float firstFrameWidth = 0;
        float firstFrameHeight = 0;
        qzsdk::SymbolID firstFrameMode = 0;
        bool ellipsis = false;
        bool continuingFloats = false;
    };
    TextPageRecord textPageRecord;
};

}  // namespace qz
