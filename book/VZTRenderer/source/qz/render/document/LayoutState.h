// The pagination state of a section as layout sees it so far: its section and book, the
// container cache, the flows of the section's stories and structures, the elements placed,
// the page's knockout containers, stored cross sizes, the cancel flag, the content size of
// the section's pages, and the making of an embedded object's container when the paragraph
// holding it is laid out without a text frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qz/render/resources/ShapeEdgeList.h"
#include "qz/render/text/TextFrame.h"
#include "qz/render/tree/Container.h"
#include "qzsdk/Condition.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IDigitalBook;
class IStructure;
}  // namespace qzsdk

namespace qz {

class Container;
class ContainerCache;
class ContentFlowIterator;
class LayoutState;
class RenderDocSection;
class RenderPropertyList;
struct InlineObjectRecord;

// The containers of one page that text flows around.
class PageLayoutState {
  public:
    PageLayoutState() = default;
    PageLayoutState(const PageLayoutState&) = delete;
    PageLayoutState& operator=(const PageLayoutState&) = delete;
    ~PageLayoutState();
    // Gives the container's region to the page's knockout region; a knockout container is
    // recorded once (null is ignored) and leaves the list when it is destroyed.
    void addKnockoutContainer(Container* container);
    const std::vector<Container*>& getKnockoutContainers() const { return *knockouts_; }
    const ShapeEdgeList& getKnockoutRegion() const { return region_; }

  private:
    ShapeEdgeList region_;
    std::shared_ptr<std::vector<Container*>> knockouts_ =
        std::make_shared<std::vector<Container*>>();
};

class LayoutState : public std::enable_shared_from_this<LayoutState> {
  public:
    // Makes the container of an embedded structure for the run style, size limits and baseline
    // offset given; null when it makes none.
    using InlineObjectBuilder = std::function<std::unique_ptr<Container>(
        LayoutState& state, const std::shared_ptr<qzsdk::IStructure>& structure,
        const std::shared_ptr<RenderPropertyList>& runStyle, const text::SizeLimits& limits,
        float baselineOffset, InlineObjectRecord* record)>;
    using StructurePtr = std::shared_ptr<qzsdk::IStructure>;
    using FlowPtr = std::shared_ptr<ContentFlowIterator>;
    using PendingItems = std::vector<std::shared_ptr<const void>>;
    // A size a story is tried at.
    using CandidateSize = std::pair<float, float>;

    LayoutState() = default;
    LayoutState(const LayoutState&) = delete;
    LayoutState& operator=(const LayoutState&) = delete;
    virtual ~LayoutState();

    // A new shared state for the section (or none) and the book its structures come from.
    static std::shared_ptr<LayoutState> create(const std::shared_ptr<RenderDocSection>& section,
                                               std::shared_ptr<qzsdk::IDigitalBook> book = {});
    // Fills `out` with a new state for the source's section and book with its constraint
    // record and pending items, its flow moved to where the source's flow stands.
    static void copyFrom(std::shared_ptr<LayoutState>& out, const LayoutState& source);

    std::shared_ptr<RenderDocSection> getSection() const { return section_.lock(); }
    void setSection(const std::shared_ptr<RenderDocSection>& section) {
        section_ = section;
        hasSection_ = section != nullptr;
    }
    bool hasSectionOwner() const { return hasSection_; }
    const std::shared_ptr<qzsdk::IDigitalBook>& getBook() const { return book_; }
    const std::shared_ptr<ContainerCache>& getContainerCache() const { return cache_; }
    void setContainerCache(std::shared_ptr<ContainerCache> cache) { cache_ = std::move(cache); }

    // Children whose ignore property is set are skipped while this is on.
    bool ignoresMarkedChildren() const { return ignoreMarks_; }
    void setIgnoreMarkedChildren(bool on) { ignoreMarks_ = on; }

    // Cancelling: layout loops poll the flag between children.
    bool isCancelled() const { return cancelled_.load(); }
    void cancel() { cancelled_.store(true); }

    PageLayoutState& getPageLayoutState() { return pageLayoutState_; }

    // Flows.
    // The flow over the structure's content, recorded for the element under the story id.
    FlowPtr createFlowIterator(const StructurePtr& structure, qzsdk::SymbolID storyId,
                               qzsdk::ElementID elementId);
    // Records a flow under a structure id: the flow itself (share) or a copy at its place.
    void setFlowIterator(qzsdk::ElementID structureId, const FlowPtr& flow, bool share);
    FlowPtr findFlowIterator(qzsdk::ElementID structureId) const;
    // The flow of the named story of the book, made over its structures when missing.
    FlowPtr getOrCreateFlow(qzsdk::SymbolID storyName);
    // Forgets the flows recorded for the structure and its descendants.
    void dropFlowIterators(const StructurePtr& structure);
    // The story id recorded for a flow; 0 when none.
    qzsdk::SymbolID getStoryIdFor(const ContentFlowIterator* flow) const;
    // The state's own flow, from which pages are laid out.
    const FlowPtr& getFlowIterator() const { return flow_; }
    void setFlowIterator(FlowPtr flow) { flow_ = std::move(flow); }

    // Containers.
    // The container of the structure, taken back from the cache or built, under the parent.
    std::unique_ptr<Container> buildContainer(const StructurePtr& structure, Container* parent);
    bool isPlaced(qzsdk::ElementID element) const { return placed_.count(element) != 0; }
    // Forgets the structure's element, and its descendants', as placed.
    void forgetStructure(const StructurePtr& structure);
    // Lays the structure's story into the container at the size; the container's result.
    void layoutStory(const StructurePtr& structure, Container& container, float width, float height,
                     LayoutResult& result);
    // The container of the first candidate whose layout places content without the flagged
    // outcomes (flag bits 0 and 2); null when none does.
    std::unique_ptr<Container> layoutStoryInCandidateSizes(
        const StructurePtr& structure, const qzsdk::Position& positionOffset,
        const StructurePtr& positionStructure, const std::vector<CandidateSize>& candidates,
        float reservedHeight, LayoutResult& result, int baseOrientation);

    // The cross size stored for a structure by a fitted layout.
    std::optional<float> getStoredCrossSize(qzsdk::ElementID element) const;
    void storeCrossSize(qzsdk::ElementID element, float size) { crossSizes_[element] = size; }

    // The constraint record.
    std::optional<std::pair<float, float>> constraintSize;
    std::optional<std::pair<std::pair<float, float>, float>> constraintOffset;
    PendingItems getPendingItems() const { return pending_; }
    void setPendingItems(PendingItems items) { pending_ = std::move(items); }

    void setContentSize(float width, float height) {
        contentWidth_ = width;
        contentHeight_ = height;
        knowsContentSize_ = true;
    }
    bool knowsContentSize() const { return knowsContentSize_; }
    float getContentWidth() const { return contentWidth_; }
    float getContentHeight() const { return contentHeight_; }

    void setInlineObjectBuilder(InlineObjectBuilder builder) { builder_ = std::move(builder); }
    // The container of an embedded structure laid out without a frame; null when no builder
    // is set or it makes none.
    std::unique_ptr<Container> buildInlineObjectContainer(
        const std::shared_ptr<qzsdk::IStructure>& structure,
        const std::shared_ptr<RenderPropertyList>& runStyle, const text::SizeLimits& limits,
        float baselineOffset, InlineObjectRecord* record) {
        if (!builder_ || !structure) return nullptr;
        return builder_(*this, structure, runStyle, limits, baselineOffset, record);
    }

    // What book conditions ask of the pagination (the render condition context reads them).
    // The position index where the page being laid out begins.
    int32_t pageStartIndex = 0;
    // The paragraph mark of the text content laid out last; -1 once pagination has finished.
    int32_t lastParagraphMark = 0;
    // 2 once pagination has finished.
    int32_t status = 0;
    static constexpr int32_t kStatusFinished = 2;
    // Whether a flow of the section has been started or content continues from an earlier
    // page.
    virtual bool hasStartedFlows() const { return false; }
    // Whether the flow kept under the story name (created on first use) still has content
    // ahead; false without such a flow.
    virtual bool flowHasContent(qzsdk::SymbolID flow) {
        (void)flow;
        return false;
    }

    // Text contents' page switches: floats broken across pages keep to the page edge; the keep
    // rules and the suppression of space before at the top of a page apply.
    bool pinSplitFloats = false;
    bool keepRulesEnabled = false;
    // The position at which layout must end; element 0 when none.
    qzsdk::Position stopPosition;
    // The exclusion edges that apply to every text content of the page, in page coordinates.
    ShapeEdgeList pageEdges;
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

  private:
    InlineObjectBuilder builder_;
    std::weak_ptr<RenderDocSection> section_;
    bool hasSection_ = false;
    std::shared_ptr<qzsdk::IDigitalBook> book_;
    std::shared_ptr<ContainerCache> cache_;
    FlowPtr flow_;
    std::unordered_map<qzsdk::ElementID, FlowPtr> activeFlows_;
    std::unordered_map<qzsdk::SymbolID, FlowPtr> storyFlows_;
    std::set<qzsdk::ElementID> placed_;
    std::unordered_map<qzsdk::ElementID, float> crossSizes_;
    PendingItems pending_;
    PageLayoutState pageLayoutState_;
    std::atomic<bool> cancelled_{false};
    bool ignoreMarks_ = false;
    float contentWidth_ = 0;
    float contentHeight_ = 0;
    bool knowsContentSize_ = false;
};

// The container of a book structure: the one cached for its element when it was made for the
// same section (text lines and list decorators excepted), else a new one from the container
// factory (a standard container when the factory has none for the type), with the overrides
// merged into its style and its properties applied. The caller owns it.
std::unique_ptr<Container> buildContainerForStructure(
    const std::shared_ptr<qzsdk::IStructure>& structure, const qzsdk::Position& positionOffset,
    const std::shared_ptr<qzsdk::IStructure>& positionStructure, ContainerCache* cache,
    RenderDocSection* renderContext, const qzsdk::__PropertyList* overrides);

}  // namespace qz
