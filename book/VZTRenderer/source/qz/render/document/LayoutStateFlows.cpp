// The layout state's side of building containers for stories: its flows by structure and
// story, containers built or taken back from the cache, placed elements, the condition context,
// stories laid out into candidate sizes, and copies.
#include <algorithm>

#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/StructureIterator.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/RenderComponent.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/layout/AdaptiveLayoutState.h"
#include "qz/render/layout/ContainerCache.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Appends the ids parent first, so the root's id comes before those of its descendants. Callers
// start at depth 0; a structure at the depth limit still has its own id collected, but not its
// children's.
void collectElementIds(qzsdk::IStructure& structure, std::vector<qzsdk::ElementID>& out,
                       int depth) {
    out.push_back(structure.getElementID());
    // Book structures nest a few levels; a deeper chain is cut rather than followed.
    if (depth >= ContentFlowIterator::kMaxParentDepth) return;
    for (const auto& child : structure.getChildList()) {
        if (child) collectElementIds(*child, out, depth + 1);
    }
}

}  // namespace

// Layout state.

LayoutState::~LayoutState() = default;

std::shared_ptr<LayoutState> LayoutState::create(const std::shared_ptr<RenderDocSection>& section,
                                                 std::shared_ptr<qzsdk::IDigitalBook> book) {
    auto state = std::make_shared<LayoutState>();
    state->section_ = section;
    state->hasSection_ = section != nullptr;
    // A book passed in wins over the section's own. With neither book nor section the state has no
    // book, and storyStructures then finds nothing.
    state->book_ = book ? std::move(book) : section ? section->getBook() : nullptr;
    const std::shared_ptr<LayoutSettings> settings =
        section ? section->getLayoutSettings() : nullptr;
    // Without settings the flags keep the defaults of their declaration, where bytes 7, 8 and 10
    // are on.
    if (settings) state->layoutFlags_ = settings->featureBytes;
    state->adaptive_ = std::make_shared<AdaptiveLayoutState>(settings);
    state->policy_ = std::make_shared<AdaptiveLayoutPolicy>(settings, state->adaptive_);
    // The text of a reflowable section keeps its keep rules (widows, orphans, keep with next,
    // keep together) and pins floats split over pages to the page edge; fixed pages do not.
    const DocumentRender* renderer = section ? section->getRenderer() : nullptr;
    // A section without a renderer counts as reflowable, while a state without a section does not,
    // so both rules below stay off for it.
    const bool reflowable =
        section != nullptr && (renderer == nullptr || !renderer->isFixedLayout());
    state->keepRulesEnabled = reflowable;
    state->pinSplitFloats = reflowable;
    // The templates whose conditions fail for the section are dropped once, here.
    if (section) state->initPagination();
    return state;
}

// Gives the flow to lay a structure out from. A flow already recorded for the element is returned
// as it stands, active or finished, so layout goes on from its place and storyId is not used. A
// new flow is not entered in the tables here; setFlowIterator does that. A null structure gives a
// flow with a story id only, never null.
LayoutState::FlowPtr LayoutState::createFlowIterator(const StructurePtr& structure,
                                                     qzsdk::SymbolID storyId,
                                                     qzsdk::ElementID elementId) {
    if (!structure) return std::make_shared<ContentFlowIterator>(weak_from_this(), storyId);
    if (FlowPtr recorded = findFlowIterator(elementId)) return recorded;
    // A structure with text of its own (a text block or a list item inside a block) is walked
    // over its paragraphs; any other over its child structures.
    const qzsdk::ParagraphList paragraphs = structure->getParagraphs();
    if (!paragraphs.empty()) {
        return std::make_shared<ContentFlowIterator>(weak_from_this(), structure, paragraphs,
                                                     storyId);
    }
    return std::make_shared<ContentFlowIterator>(weak_from_this(), structure,
                                                 structure->getChildList(), storyId);
}

// With share, the table and the caller hold one flow and see each other's moves; otherwise the
// table keeps a clone that later moves of the caller's flow do not reach. A component's state
// records nothing, and an earlier entry for the same id is replaced.
void LayoutState::setFlowIterator(qzsdk::ElementID structureId, const FlowPtr& flow, bool share) {
    if (!flow || isComponentState_) return;
    activeFlows_[structureId] = share ? flow : flow->clone();
}

// The active table is searched first, so a flow that still continues hides a finished one under
// the same id.
LayoutState::FlowPtr LayoutState::findFlowIterator(qzsdk::ElementID structureId) const {
    if (const auto it = activeFlows_.find(structureId); it != activeFlows_.end()) return it->second;
    const auto it = finishedFlows_.find(structureId);
    return it == finishedFlows_.end() ? nullptr : it->second;
}

std::vector<LayoutState::StructurePtr> LayoutState::storyStructures(
    qzsdk::SymbolID storyName) const {
    std::vector<StructurePtr> structures;
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IStoryLine> line;
    // Both book calls return 0 on success. The chain stops at the first failure, and a story name
    // of 0 is never looked up, so the result is then an empty list.
    if (book_ && storyName != 0 && book_->getBookContent(content) == 0 && content &&
        content->getStoryLine(line, storyName) == 0 && line) {
        line->getChildren(structures);
        // A story line read with its structures under one root lists them there.
        if (structures.empty() && line->getStructure())
            structures = line->getStructure()->getChildList();
    }
    return structures;
}

LayoutState::FlowPtr LayoutState::getOrCreateFlow(qzsdk::SymbolID storyName) {
    // One flow is kept per story name, so later calls get the same object at the place where
    // earlier layout left it.
    if (const auto it = storyFlows_.find(storyName); it != storyFlows_.end()) return it->second;
    if (isComponentState_) {
        const std::shared_ptr<RenderComponent> component = component_.lock();
        FlowPtr flow = component ? component->createFlow(*this, storyName) : nullptr;
        // An empty flow stands in when the component is gone or makes none. It is stored too, so
        // the component is not asked again for that story.
        if (!flow) flow = std::make_shared<ContentFlowIterator>(weak_from_this(), storyName);
        storyFlows_[storyName] = flow;
        return flow;
    }
    // The list is a local copy, so putting a changed first structure into it leaves the book's
    // story as it was. An unknown story still gets a flow, over no structures, and callers never
    // receive null.
    std::vector<StructurePtr> structures = storyStructures(storyName);
    if (!structures.empty() && breaksAfterFirstPanel(storyName))
        structures.front() = withBreakAfter(structures.front());
    auto flow =
        std::make_shared<ContentFlowIterator>(weak_from_this(), nullptr, structures, storyName);
    storyFlows_[storyName] = flow;
    return flow;
}

// Clears both tables. An entry left in either would be found by createFlowIterator, and a repeated
// layout would start from the old place instead of the beginning. Flows kept by story name are not
// touched.
void LayoutState::dropFlowIterators(const StructurePtr& structure) {
    if (!structure) return;
    std::vector<qzsdk::ElementID> ids;
    collectElementIds(*structure, ids, 0);
    for (qzsdk::ElementID id : ids) {
        activeFlows_.erase(id);
        finishedFlows_.erase(id);
    }
}

void LayoutState::forgetStructure(const StructurePtr& structure) {
    if (!structure) return;
    std::vector<qzsdk::ElementID> ids;
    collectElementIds(*structure, ids, 0);
    for (qzsdk::ElementID id : ids) placed_.erase(id);
}

// Compares by address, so a clone of a story's flow is not recognised and gives 0. The search runs
// through the recorded stories one by one.
qzsdk::SymbolID LayoutState::getStoryIdFor(const ContentFlowIterator* flow) const {
    for (const auto& [story, recorded] : storyFlows_) {
        if (recorded.get() == flow) return story;
    }
    return 0;
}

// An empty result means that no size was stored, which keeps it apart from a stored size of 0.
std::optional<float> LayoutState::getStoredCrossSize(qzsdk::ElementID element) const {
    const auto it = crossSizes_.find(element);
    if (it == crossSizes_.end()) return std::nullopt;
    return it->second;
}

std::unique_ptr<Container> LayoutState::buildContainer(const StructurePtr& structure,
                                                       Container* parent) {
    if (!structure) return nullptr;
    std::unique_ptr<Container> container = buildContainerForStructure(
        structure, parent, nullptr, cache_.get(), getSection().get(), nullptr);
    if (!container) return nullptr;
    // The element is marked only once a container exists, so a failed build does not make isPlaced
    // true. The mark stays if the layout is later given up, until forgetStructure removes it.
    placed_.insert(structure->getElementID());
    return container;
}

// Runs a fixed sequence: the box is measured, given its size, filled from the flow, then finished
// with the outcome of the measuring. The content pass needs the size set before it.
void LayoutState::layoutStory(const StructurePtr& structure, Container& container, float width,
                              float height, LayoutResult& result, bool keepOwnWidth) {
    if (!structure) return;
    FlowPtr flow = createFlowIterator(structure, 0, structure->getElementID());
    const BoxLayoutOutcome outcome =
        container.layout(width, height, Container::getContentRectSize(nullptr, width, height),
                         nullptr, 0, Rectangle{}, flow.get());
    // The container's layout resolved a stated width (within its min and max) as its own.
    const bool ownWidth = keepOwnWidth && !container.getWidthValue().isUnset();
    // The stated width is kept only if the caller asks for it and the style has one. For example,
    // in a space 400 wide a box resolved to 250 stays 250 with keepOwnWidth, and otherwise takes
    // the available width.
    container.setSize(ownWidth ? container.getWidth() : container.getAvailableWidth(),
                      container.getAvailableHeight());
    // The container is finished with a result of its own and merged afterwards, so what the
    // caller's result already holds does not mix into this container's finishing.
    LayoutResult own = container.doLayout(nullptr, flow);
    container.finishLayout(own, nullptr, &outcome);
    result.merge(own);
}

// Tries the sizes in the order given and returns at the first that works, so the caller should
// list the preferred size first. The result should come in empty: the test below reads all it
// holds, and a failed try clears it whole.
std::unique_ptr<Container> LayoutState::layoutStoryInCandidateSizes(
    const StructurePtr& structure, Container* parent,
    const std::shared_ptr<RenderPropertyList>& style, const std::vector<CandidateSize>& candidates,
    float reservedHeight, LayoutResult& result, int baseOrientation) {
    if (!structure) return nullptr;
    for (const auto& [width, height] : candidates) {
        std::unique_ptr<Container> container = buildContainerForStructure(
            structure, parent, style, cache_.get(), getSection().get(), nullptr);
        if (!container) continue;
        container->setBaseOrientation(baseOrientation);
        // The reserved height comes off each candidate: with 600 given and 40 reserved, the story
        // is laid out in 560.
        layoutStory(structure, *container, width, height - reservedHeight, result);
        const bool flagged = result.hasFlag(1u << 0) || result.hasFlag(1u << 2);
        if (!result.isEmpty() && !flagged) return container;
        // Undoes the failed try before the next one. Without this the old flags would reject the
        // next size too, a recorded flow would resume partway through the story, and structures
        // would still count as placed.
        result.clear();
        dropFlowIterators(structure);
        forgetStructure(structure);
    }
    return nullptr;
}

// Starts from a freshly created state, so the policy level, recorded flows, placed elements,
// stored sizes and table records of the source are not carried over, while the container cache is
// shared. The source must have an owner other than `out`, because `out` is replaced before the
// source has been read.
void LayoutState::copyFrom(std::shared_ptr<LayoutState>& out, const LayoutState& source) {
    out = create(source.section_.lock(), source.book_);
    out->hasSection_ = source.hasSection_ && out->getSection() != nullptr;
    out->cache_ = source.cache_;
    out->ignoreMarks_ = source.ignoreMarks_;
    out->constraintSize = source.constraintSize;
    out->constraintOffset = source.constraintOffset;
    out->setPendingItems(source.getPendingItems());
    const PageLayoutState& fromPage = source.pageLayoutState_;
    PageLayoutState& toPage = out->pageLayoutState_;
    // Size and offset are copied only where the source has set them, so the flags and values of
    // the new record stay in step.
    if (fromPage.hasFirstContentSize) {
        toPage.firstContentWidth = fromPage.firstContentWidth;
        toPage.firstContentHeight = fromPage.firstContentHeight;
        toPage.hasFirstContentSize = true;
    }
    if (fromPage.hasOffset) {
        toPage.offsetX = fromPage.offsetX;
        toPage.offsetY = fromPage.offsetY;
        toPage.hasOffset = true;
    }
    const FlowPtr& from = source.flow_;
    if (!from || !from->getStructureIterator()) return;
    // The copy's flow walks the same structures from their start to where the source stands.
    auto restart = from->getStructureIterator()->duplicate();
    // The duplicate is rewound rather than the source's iterator, which must keep its place.
    restart->seekBegin();
    out->flow_ = ContentFlowIterator::ContentFlowIteratorAt(out, from->getContainerStructure(),
                                                            restart, from->getStoryId(), false);
    const auto& target = *from->getStructureIterator();
    const auto& walk = out->flow_->getStructureIterator();
    // The walk belongs to the new flow, so next() moves it. It stops when both indexes match, such
    // as structure 2 and paragraph 1, or at the end if they never do. A place inside the paragraph
    // is not compared.
    while (walk && !walk->atEnd() &&
           (walk->structureIndex() != target.structureIndex() ||
            walk->paragraphIndex() != target.paragraphIndex())) {
        out->flow_->next();
    }
}

// Containers for structures.

std::unique_ptr<Container> buildContainerForStructure(
    const std::shared_ptr<qzsdk::IStructure>& structure, Container* parent,
    const std::shared_ptr<RenderPropertyList>& style, ContainerCache* cache,
    RenderDocSection* renderContext, const qzsdk::__PropertyList* overrides) {
    if (!structure) return nullptr;
    std::unique_ptr<Container> container;
    if (cache) {
        // Containers are looked up by element at a zero offset. What take returns is owned here
        // from then on, so each branch below must keep it, hand it back or destroy it.
        const qzsdk::Position key(structure->getElementID(), qzsdk::ElementOffset());
        container.reset(cache->take(key));
        if (container) {
            const auto& list = container->getPropertyList();
            const bool sameContext = list && list->getRenderContext() == renderContext;
            // After a successful put the cache owns the container, so release lets go without
            // deleting it. If put fails, this pointer is still the owner and reset destroys it.
            // Either way a new container is built below.
            if (sameContext && isReusableContainer(*container)) {
                container->setPositionOffset(0.0f, 0.0f);
            } else if (sameContext) {
                // A text line or list decorator is never reused: it goes back to the cache.
                if (!cache->put(container.get(), qzsdk::Position()))
                    container.reset();
                else
                    (void)container.release();
            } else {
                // A container made for another section carries that section's render context in
                // its properties, so it is destroyed rather than reused.
                container.reset();
            }
        }
    }
    if (!container) {
        const auto& own = structure->getPropertyList();
        // The properties are duplicated so that overrides merged into the container's style do not
        // change the structure in the book. A structure without properties gets an empty list.
        auto properties = std::make_shared<RenderPropertyList>(
            renderContext,
            own ? own->duplicate() : std::make_shared<qzsdk::__PropertyList>(nullptr));
        container.reset(ContainerFactory::create(structure->getType(), properties));
        if (!container)
            container = std::make_unique<StandardContainer>(
                std::make_shared<RenderPropertyList>(nullptr), StandardContainer::kNullLayout);
        // Only a new container is given its structure; one taken from the cache was stored under
        // this element.
        container->setStructure(structure);
    }
    // The overrides go in before applyProperties, so that it works from the merged style. On a
    // reused container they are written into the list it already has.
    if (overrides && container->getPropertyList())
        std::const_pointer_cast<RenderPropertyList>(container->getPropertyList())
            ->applyProperties(overrides, true);
    // Reused containers go through this as well, since the parent and style may differ from those
    // of their last use.
    container->applyProperties(parent, style);
    return container;
}

std::shared_ptr<qzsdk::ICondition::IConditionContext> LayoutState::makeConditionContext(
    std::shared_ptr<const RenderPropertyList> properties) {
    // The context gets a weak reference, so holding it does not keep the layout state alive.
    return std::make_shared<RenderConditionContext>(weak_from_this(), std::move(properties));
}

std::shared_ptr<ILayoutState> ILayoutState::create(const std::shared_ptr<RenderDocSection>& section,
                                                   std::shared_ptr<qzsdk::IDigitalBook> book) {
    return LayoutState::create(section, std::move(book));
}

void ILayoutState::copyFrom(std::shared_ptr<ILayoutState>& out, const ILayoutState& source) {
    // LayoutState is the one implementation of the interface; any other copies to nothing.
    const auto* concrete = dynamic_cast<const LayoutState*>(&source);
    if (concrete == nullptr) {
        out.reset();
        return;
    }
    // The copy is made under a separate pointer and moved into `out` last. The state `out` held
    // before therefore lives until the copy is complete, even when it is the source itself.
    std::shared_ptr<LayoutState> made;
    LayoutState::copyFrom(made, *concrete);
    out = std::move(made);
}

}  // namespace qz
