// Floats that go on from one page to the next: the style a float lays out with, where its
// content comes from, the flows and pending pairs the layout state keeps for it, handing them
// from the state that laid the float out to its content's, and the end-of-paragraph check of
// float anchors.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "model/Paragraph.h"
#include "model/ParagraphElement.h"
#include "model/Structure.h"
#include "model/StructureIterator.h"
#include "qz/base/RenderLog.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// The status bit that registerContinuingFloat tests. When it is set, the content and the float are
// recorded as a pair, and finishParagraph then leaves the float's pending mark alone.
constexpr uint32_t kContinuedFloatIncomplete = 0x01;
// Flows are walked to their end one structure at a time; a flow that stops moving is left.
constexpr uint32_t kFlowWalkLimit = 1u << 20;
// Nested structures are followed this deep at most.
constexpr int kAnchorSearchDepth = 64;

// Gives 0 when the structure has no property list or its story_name is not a symbol;
// getChildIterator takes 0 to mean that the structure's own child list is to be walked.
qzsdk::SymbolID storyNameOf(qzsdk::IStructure& structure) {
    const std::shared_ptr<qzsdk::__PropertyList>& list = structure.getPropertyList();
    if (!list) return 0;
    const qzsdk::PropertyValue v = list->getProperty(qzsdk::qzSymbol("story_name"));
    return v.isSymbol() ? v.getPayload() : 0;
}

// The structures embedded in the structure's text (content elements of the embedded kind).
std::vector<std::shared_ptr<qzsdk::IStructure>> embeddedStructuresOf(qzsdk::IStructure& structure) {
    std::vector<std::shared_ptr<qzsdk::IStructure>> out;
    for (const std::shared_ptr<qzsdk::ParagraphElement>& element : structure.getContentElements()) {
        // The kind is checked first because the static_cast below is valid only for an embedded
        // element.
        if (!element || element->myType() != qzsdk::ParagraphElement::kEmbedded) continue;
        if (const auto& embedded =
                static_cast<const qzsdk::EmbeddedElement&>(*element).getStructure())
            out.push_back(embedded);
    }
    return out;
}

// The structures below the structure: those its child flow walks (its children, or the
// story it names), then those embedded in its text.
std::vector<std::shared_ptr<qzsdk::IStructure>> childStructuresOf(
    const std::shared_ptr<qzsdk::IStructure>& structure, ILayoutState& state) {
    // The order matters to the search below: structures from the child flow come before those
    // embedded in the text, so they are matched first. A story's flow is fetched through the
    // state, which is why the state is not const here.
    std::vector<std::shared_ptr<qzsdk::IStructure>> out;
    const std::shared_ptr<ContentFlowIterator> flow =
        FloatLayout::getChildIterator(structure, state);
    if (flow && flow->getStructureIterator())
        out = flow->getStructureIterator()->peekStructureList();
    for (auto& embedded : embeddedStructuresOf(*structure)) out.push_back(std::move(embedded));
    return out;
}

// The structure of that id below the structure, and the one whose text or child list holds
// it (the holder); both null when none.
std::pair<std::shared_ptr<qzsdk::IStructure>, std::shared_ptr<qzsdk::IStructure>>
findElementWithHolder(const std::shared_ptr<qzsdk::IStructure>& structure, ILayoutState& state,
                      qzsdk::ElementID id, int depth) {
    // The depth cap also ends a descent in which a story leads back to a structure already above
    // it.
    if (!structure || depth > kAnchorSearchDepth) return {};
    for (const std::shared_ptr<qzsdk::IStructure>& child : childStructuresOf(structure, state)) {
        if (!child) continue;
        // A depth-first search: each child is compared before its own subtree is entered, and the
        // first match wins. The starting structure itself is never compared, so asking for its own
        // id finds it only if it also turns up below.
        if (child->getElementID() == id) return {child, structure};
        auto found = findElementWithHolder(child, state, id, depth + 1);
        if (found.first) return found;
    }
    return {};
}

std::shared_ptr<qzsdk::IStructure> findAnchoredElement(
    const std::shared_ptr<qzsdk::IStructure>& structure, ILayoutState& state, qzsdk::ElementID id) {
    return findElementWithHolder(structure, state, id, 0).first;
}

// The character offset of the event that embeds the structure of that id in the holder's
// paragraph of that element.
bool embeddingOffset(qzsdk::IStructure& holder, qzsdk::ElementID paragraphElement,
                     qzsdk::ElementID id, uint32_t& offset) {
    // The first event that matches decides. Events whose offset is not a Scalar are passed over,
    // and offset is left as it was when the answer is false, so a caller must test the result
    // before reading it.
    for (const std::shared_ptr<qzsdk::__Paragraph>& paragraph : holder.getParagraphs()) {
        if (!paragraph || paragraph->getElementId() != paragraphElement) continue;
        for (const qzsdk::EventsData& event : paragraph->getEvents()) {
            const std::shared_ptr<qzsdk::IStructure>& target = event.getTarget();
            if (!target || target->getElementID() != id) continue;
            if (event.getOffset().kind() != qzsdk::ElementOffset::Scalar) continue;
            offset = event.getOffset().value();
            return true;
        }
    }
    return false;
}

// The pairs are keyed by the content's element id and hold the float's id as the value. One
// content may have several floats pending, hence the walk over the whole range of equal keys.
bool contentHasPendingPair(const ILayoutState& state, uint32_t content, uint32_t element) {
    const auto range = state.getElementPairs().equal_range(content);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == element) return true;
    }
    return false;
}

void transferRecordsOf(const Container& container, ILayoutState& from, ILayoutState& to,
                       qzsdk::ElementID parentId, int depth) {
    const qzsdk::ElementID id = container.getElementId();
    // A container with the same id as its parent shares the records just handled for that parent,
    // so only its children are visited. The outermost call passes 0 as the parent's id, so a
    // container whose id is 0 is passed over in the same way.
    if (id != parentId) {
        if (const std::shared_ptr<ContentFlowIterator> flow = from.findFlowIterator(id)) {
            // Only a flow for which hasMore(true) is false is handed over. For the others, the
            // receiving state drops the iterator under that id instead.
            if (flow->hasMore(true)) {
                to.dropIterators({id});
            } else {
                // The owner is changed to the receiving state before the flow is stored there. It
                // is passed as a weak reference, so the flow does not keep alive the state that
                // holds it.
                flow->setOwner(to.weak_from_this());
                to.setFlowIterator(id, flow, true);
            }
        }
        // Old pairs go first, so that the receiving state ends with exactly the pairs of the other
        // one. If it holds 7 with 20 and the other state holds 7 with 21, only 7 with 21 remains;
        // if the other state has none for 7, none remain.
        to.removePairsWithKey(id);
        const auto range = from.getElementPairs().equal_range(id);
        // The values are gathered before one is added, so no iterator into the pairs is in use
        // while a state changes.
        std::vector<uint32_t> seconds;
        for (auto it = range.first; it != range.second; ++it) seconds.push_back(it->second);
        for (uint32_t second : seconds) to.addElementPair(id, second);
    }
    if (depth >= ContentFlowIterator::kMaxParentDepth) return;
    for (const Container* child : container.getChildren()) {
        if (child != nullptr) transferRecordsOf(*child, from, to, id, depth + 1);
    }
}

// Each flow found is run forward to its end rather than back to its start. A container without a
// flow is no obstacle, since its children are still visited.
void resetFlowsOf(const Container& container, ILayoutState& state, int depth) {
    if (const std::shared_ptr<ContentFlowIterator> flow =
            state.findFlowIterator(container.getElementId())) {
        // The pending mark is cleared before the walk, so the end test below sees the flow without
        // it.
        flow->setPendingContent(false);
        for (uint32_t steps = 0; steps < kFlowWalkLimit && !flow->isAtEnd(true, false); ++steps) {
            flow->next();
        }
    }
    if (depth >= ContentFlowIterator::kMaxParentDepth) return;
    for (const Container* child : container.getChildren()) {
        if (child != nullptr) resetFlowsOf(*child, state, depth + 1);
    }
}

}  // namespace

void FloatLayout::widenInnerMargin(qzsdk::IStructure& structure, uint32_t flags,
                                   RenderPropertyList& style) {
    constexpr float kLeastInnerMargin = 1.3f;
    // The inner margin is the one that faces the text: the left margin of a right float, and the
    // right margin for any other flags value. The comparison is exact, so kRight combined with
    // another bit counts as not right.
    const qzsdk::SymbolID side =
        flags == kRight ? qzsdk::qzSymbol("margin_left") : qzsdk::qzSymbol("margin_right");
    const std::shared_ptr<qzsdk::__PropertyList>& own = structure.getPropertyList();
    qzsdk::PropertyValue stored = own ? own->getProperty(side) : qzsdk::PropertyValue();
    // The side's own margin comes first and the general margin stands in when the side has no
    // number. With no side margin, a general margin of 0.5 leads to 1.3 rem being set, while 1.5
    // is left alone. With neither set, the number is 0 and the margin is widened.
    if (!stored.isNumber() && own) stored = own->getProperty(qzsdk::qzSymbol("margin"));
    const float number = stored.isNumber() ? stored.asFloat() : 0.0f;
    if (number >= kLeastInnerMargin) return;
    // The margin is written to the style passed in, not to the structure's list, so the
    // structure's stated margins stay as they are.
    style.setProperty(side,
                      qzsdk::PropertyValue::fromFloat(kLeastInnerMargin,
                                                      qzsdk::PropertyValue::eValueUnits::rem),
                      true);
}

std::shared_ptr<RenderPropertyList> FloatLayout::makeFloatStyle(
    const TextContent& content, const ILayoutState& state, qzsdk::IStructure& structure,
    const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle) {
    const std::shared_ptr<qzsdk::__PropertyList>& own = structure.getPropertyList();
    // The structure's list is duplicated because the override below, and later changes such as
    // widenInnerMargin's, are written into the style; without the copy they would reach the
    // structure's own list. A structure without a list starts from a new one.
    auto list = own ? own->duplicate() : qzsdk::createNewPropertyList(nullptr);
    const std::shared_ptr<RenderDocSection> section = state.getSection();
    auto style = std::make_shared<RenderPropertyList>(section.get(), list);
    if (overrideStyle) style->applyProperties(overrideStyle, true);
    style->setParent(std::const_pointer_cast<RenderPropertyList>(content.getPropertyList()));
    return style;
}

std::shared_ptr<RenderPropertyList> FloatLayout::findAnchorStyle(const TextContent& content,
                                                                 ILayoutState& state,
                                                                 qzsdk::ElementID floatId) {
    const std::shared_ptr<qzsdk::IStructure>& root = content.getStructure();
    // Null is an ordinary answer here: the content may have no structure, the float may not be
    // found below it, or its holder may have no property list.
    if (!root) return nullptr;
    // The anchor is the text whose content embeds the float; a float standing between the
    // story's paragraphs has none.
    const auto [anchored, holder] = findElementWithHolder(root, state, floatId, 0);
    if (!anchored || !holder || !holder->getPropertyList()) return nullptr;
    const std::vector<std::shared_ptr<qzsdk::IStructure>> embedded = embeddedStructuresOf(*holder);
    // The search also matches structures that the holder merely has as children. Looking for the
    // same object among the embedded ones tells the two cases apart.
    if (std::find(embedded.begin(), embedded.end(), anchored) == embedded.end()) return nullptr;
    const std::shared_ptr<RenderDocSection> section = state.getSection();
    auto style =
        std::make_shared<RenderPropertyList>(section.get(), holder->getPropertyList()->duplicate());
    style->setParent(std::const_pointer_cast<RenderPropertyList>(content.getPropertyList()));
    return style;
}

std::shared_ptr<qzsdk::IStructure> FloatLayout::findFloatStructure(qzsdk::IStructure& structure,
                                                                   ILayoutState& state,
                                                                   qzsdk::ElementID id) {
    // The walk starts below the structure, which it does not own: an alias without ownership.
    const std::shared_ptr<qzsdk::IStructure> root(std::shared_ptr<qzsdk::IStructure>(), &structure);
    // The alias is valid only while the caller's structure lives, because it holds no share in it.
    // It must not be kept beyond this call.
    return findAnchoredElement(root, state, id);
}

bool FloatLayout::hasFlowIterator(const qzsdk::IStructure& structure, const ILayoutState& state) {
    // The id is computed once by the structure; asking it does not change the structure.
    return state.findFlowIterator(const_cast<qzsdk::IStructure&>(structure).getElementID()) !=
           nullptr;
}

bool FloatLayout::findOffsetInAncestors(qzsdk::ElementID id, const Container& container,
                                        ILayoutState& state, uint32_t& offset) {
    int depth = 0;
    // The walk begins at the parent, so the container's own structure is not searched. Ancestors
    // without a structure are passed over but still count towards the limit.
    for (const Container* ancestor = container.getParent();
         ancestor != nullptr && depth < kAnchorSearchDepth;
         ancestor = ancestor->getParent(), ++depth) {
        const std::shared_ptr<qzsdk::IStructure>& structure = ancestor->getStructure();
        if (!structure) continue;
        const auto [element, holder] = findElementWithHolder(structure, state, id, 0);
        // Only an ancestor that does not hold the element lets the walk go on. Once one does, its
        // answer is final, even when the element is not embedded in this container's paragraph and
        // the result is false.
        if (!element) continue;
        // The nearest ancestor holding it answers: embedded in the container's own text, or not.
        return holder && embeddingOffset(*holder, container.getElementId(), id, offset);
    }
    return false;
}

std::shared_ptr<ContentFlowIterator> FloatLayout::getChildIterator(
    const std::shared_ptr<qzsdk::IStructure>& structure, ILayoutState& state) {
    if (!structure) return nullptr;
    const qzsdk::SymbolID story = storyNameOf(*structure);
    // A named story goes through the state, which keeps its flow by name, so callers asking for
    // the same story deal with the state's flow. Otherwise each call builds a new iterator over
    // the child list and does not register it with the state.
    if (story != 0) return state.getOrCreateFlow(story);
    return std::make_shared<ContentFlowIterator>(state.weak_from_this(), structure,
                                                 structure->getChildList(), 0);
}

void FloatLayout::registerContinuingFloat(const TextContent& content, const Container& floatBox,
                                          ILayoutState& state, const LayoutResult& result) {
    // While the page record has continuingFloats set, nothing is registered: no flow is created,
    // no mark is set and no pair is added.
    if (state.textPageRecord.continuingFloats) return;
    const qzsdk::ElementID id = floatBox.getElementId();
    std::shared_ptr<ContentFlowIterator> flow = state.findFlowIterator(id);
    // A flow already kept for the float is used again, since a new one would lose the place
    // reached so far. A new one is stored under the float's id, where finishParagraph and
    // transferFloatRecords look for it.
    if (!flow) {
        flow = state.createFlowIterator(floatBox.getStructure(), 0, id);
        state.setFlowIterator(id, flow, true);
    }
    if (flow) flow->setPendingContent(true);
    if (result.hasStatus(kContinuedFloatIncomplete)) state.addElementPair(content.getElementId(), id);
}

void FloatLayout::resetFloatFlows(const Container& container, ILayoutState& state) {
    resetFlowsOf(container, state, 0);
}

void FloatLayout::transferFloatRecords(const Container& container, ILayoutState& from,
                                       ILayoutState& to) {
    // With one state on both sides, the transfer would remove the pairs of each id before reading
    // them, and so lose them.
    if (&from == &to) return;
    transferRecordsOf(container, from, to, 0, 0);
}

void FloatLayout::finishParagraph(const TextContent& content, RenderParagraph& paragraph,
                                  ILayoutState& state) {
    for (const InlineObjectRecord& object : paragraph.input().getInlineObjects()) {
        if (!object.structure || !isFloatStructure(*object.structure)) continue;
        const qzsdk::ElementID id = object.structure->getElementID();
        const std::shared_ptr<ContentFlowIterator> flow = state.findFlowIterator(id);
        // A float that still has a pair with this content is unfinished and keeps its pending
        // mark. A float without a flow has nothing to clear.
        if (!flow || contentHasPendingPair(state, content.getElementId(), id)) continue;
        flow->setPendingContent(false);
        // This is asked after the mark is cleared, so pending content alone no longer counts. The
        // outcome is only logged, and the loop goes on to the next float.
        if (!flow->hasMore(true) && isLogLevelEnabled(2)) {
            logErrorf("FloatLayout::finishParagraph(): Something wrong with the book. Paragraph "
                      "ID=%d",
                      static_cast<int>(paragraph.elementId()));
        }
    }
}

}  // namespace qz
