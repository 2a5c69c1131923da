// Floats that go on from one page to the next: the style a float lays out with, where its
// content comes from, the flows and pending pairs the layout state keeps for it, handing them
// from the state that laid the float out to its content's, and the end-of-paragraph check of
// float anchors.
#include <memory>
#include <vector>

#include "model/Structure.h"
#include "model/StructureIterator.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr uint32_t kContinuedFloatIncomplete = 0x01;
// Flows are walked to their end one structure at a time; a flow that stops moving is left.
constexpr uint32_t kFlowWalkLimit = 1u << 20;
// Nested structures are followed this deep at most.
constexpr int kAnchorSearchDepth = 64;

qzsdk::SymbolID storyNameOf(qzsdk::IStructure& structure) {
    const std::shared_ptr<qzsdk::__PropertyList>& list = structure.getPropertyList();
    if (!list) return 0;
    const qzsdk::PropertyValue v = list->getProperty(qzsdk::qzSymbol("story_name"));
    return v.isSymbol() ? v.getPayload() : 0;
}

// The structures below the structure: its children, or those of the story it names.
std::vector<std::shared_ptr<qzsdk::IStructure>> childStructuresOf(qzsdk::IStructure& structure,
                                                                  ILayoutState& state) {
    const qzsdk::SymbolID story = storyNameOf(structure);
    if (story == 0) return structure.getChildList();
    const std::shared_ptr<ContentFlowIterator> flow = state.getOrCreateFlow(story);
    if (!flow || !flow->getStructureIterator()) return {};
    return flow->getStructureIterator()->peekStructureList();
}

std::shared_ptr<qzsdk::IStructure> findAnchoredElement(qzsdk::IStructure& structure,
                                                       ILayoutState& state, qzsdk::ElementID id,
                                                       int depth) {
    if (depth > kAnchorSearchDepth) return nullptr;
    for (const std::shared_ptr<qzsdk::IStructure>& child : childStructuresOf(structure, state)) {
        if (!child) continue;
        if (child->getElementID() == id) return child;
        if (auto found = findAnchoredElement(*child, state, id, depth + 1)) return found;
    }
    return nullptr;
}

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
    if (id != parentId) {
        if (const std::shared_ptr<ContentFlowIterator> flow = from.findFlowIterator(id)) {
            if (flow->hasMore(true)) {
                to.dropIterators({id});
            } else {
                flow->setOwner(to.weak_from_this());
                to.setFlowIterator(id, flow, true);
            }
        }
        to.removePairsWithKey(id);
        const auto range = from.getElementPairs().equal_range(id);
        std::vector<uint32_t> seconds;
        for (auto it = range.first; it != range.second; ++it) seconds.push_back(it->second);
        for (uint32_t second : seconds) to.addElementPair(id, second);
    }
    if (depth >= ContentFlowIterator::kMaxParentDepth) return;
    for (const Container* child : container.getChildren()) {
        if (child != nullptr) transferRecordsOf(*child, from, to, id, depth + 1);
    }
}

void resetFlowsOf(const Container& container, ILayoutState& state, int depth) {
    if (const std::shared_ptr<ContentFlowIterator> flow =
            state.findFlowIterator(container.getElementId())) {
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
    const qzsdk::SymbolID side =
        flags == kRight ? qzsdk::qzSymbol("margin_left") : qzsdk::qzSymbol("margin_right");
    const std::shared_ptr<qzsdk::__PropertyList>& own = structure.getPropertyList();
    qzsdk::PropertyValue stored = own ? own->getProperty(side) : qzsdk::PropertyValue();
    if (!stored.isNumber() && own) stored = own->getProperty(qzsdk::qzSymbol("margin"));
    const float number = stored.isNumber() ? stored.asFloat() : 0.0f;
    if (number >= kLeastInnerMargin) return;
    style.setProperty(side,
                      qzsdk::PropertyValue::fromFloat(kLeastInnerMargin,
                                                      qzsdk::PropertyValue::eValueUnits::rem),
                      true);
}

std::shared_ptr<RenderPropertyList> FloatLayout::makeFloatStyle(
    const TextContent& content, const ILayoutState& state, qzsdk::IStructure& structure,
    const std::shared_ptr<qzsdk::__PropertyList>& overrideStyle) {
    const std::shared_ptr<qzsdk::__PropertyList>& own = structure.getPropertyList();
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
    if (!root) return nullptr;
    const std::shared_ptr<qzsdk::IStructure> anchored =
        findAnchoredElement(*root, state, floatId, 0);
    if (!anchored || !anchored->getPropertyList()) return nullptr;
    const std::shared_ptr<RenderDocSection> section = state.getSection();
    auto style =
        std::make_shared<RenderPropertyList>(section.get(), anchored->getPropertyList()->duplicate());
    style->setParent(std::const_pointer_cast<RenderPropertyList>(content.getPropertyList()));
    return style;
}

std::shared_ptr<qzsdk::IStructure> FloatLayout::findFloatStructure(qzsdk::IStructure& structure,
                                                                   ILayoutState& state,
                                                                   qzsdk::ElementID id) {
    return findAnchoredElement(structure, state, id, 0);
}

std::shared_ptr<ContentFlowIterator> FloatLayout::getChildIterator(
    const std::shared_ptr<qzsdk::IStructure>& structure, ILayoutState& state) {
    if (!structure) return nullptr;
    const qzsdk::SymbolID story = storyNameOf(*structure);
    if (story != 0) return state.getOrCreateFlow(story);
    return std::make_shared<ContentFlowIterator>(state.weak_from_this(), structure,
                                                 structure->getChildList(), 0);
}

void FloatLayout::registerContinuingFloat(const TextContent& content, const Container& floatBox,
                                          ILayoutState& state, const LayoutResult& result) {
    if (state.textPageRecord.continuingFloats) return;
    const qzsdk::ElementID id = floatBox.getElementId();
    std::shared_ptr<ContentFlowIterator> flow = state.findFlowIterator(id);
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
    if (&from == &to) return;
    transferRecordsOf(container, from, to, 0, 0);
}

void FloatLayout::finishParagraph(const TextContent& content, RenderParagraph& paragraph,
                                  ILayoutState& state) {
    for (const InlineObjectRecord& object : paragraph.input().getInlineObjects()) {
        if (!object.structure || !isFloatStructure(*object.structure)) continue;
        const qzsdk::ElementID id = object.structure->getElementID();
        const std::shared_ptr<ContentFlowIterator> flow = state.findFlowIterator(id);
        if (!flow || contentHasPendingPair(state, content.getElementId(), id)) continue;
        flow->setPendingContent(false);
        if (!flow->hasMore(true) && isLogLevelEnabled(2)) {
            logErrorf("FloatLayout::finishParagraph(): Something wrong with the book. Paragraph "
                      "ID=%d",
                      static_cast<int>(paragraph.elementId()));
        }
    }
}

}  // namespace qz
