// The keep rules of a float split over two pages: a float that would leave one line or one
// box on this page goes on whole, and one whose rest would be a lone opening line, or end in
// a nested block, is cut earlier.
#include "qz/render/text/FloatKeepRules.h"

#include <memory>
#include <vector>

#include "model/Structure.h"
#include "model/StructureIterator.h"
#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextLine.h"

namespace qz {

namespace {

constexpr int kFloatKeepLineType = 19;
constexpr float kFloatKeepTolerance = 1e-4f;

// The float starts on this page and goes on on the next.
bool splitHereAndNext(const Container& floatBox) {
    return !floatBox.isBlockStartSideSplit() && floatBox.isSideSplit(BoxEdges::kBottom);
}

// The containers below the float that hold no children.
std::vector<Container*> leavesOf(const Container& floatBox) {
    return ContainerUtils::getDescendants(&floatBox, [&floatBox](const Container* c) {
        return c != &floatBox && c->getChildren().empty();
    });
}

// The float's own flow, when it has content left.
std::shared_ptr<ContentFlowIterator> stoppedFlowOf(const Container& floatBox,
                                                   const ILayoutState& state) {
    const std::shared_ptr<ContentFlowIterator> flow =
        state.findFlowIterator(floatBox.getElementId());
    if (!flow || !flow->hasMore(true)) return nullptr;
    return flow;
}

}  // namespace

float KeepRules::topInFloat(const Container& floatBox, const Container& c) {
    float top = 0;
    for (const Container* at = &c; at != nullptr && at != &floatBox; at = at->getParent()) {
        top += at->getPositionOffsets().getNumber(BoxEdges::kTop);
        if (at->getParent() != nullptr) top += at->getParent()->getContentOffsetY();
    }
    return top;
}

bool KeepRules::hasWidowedNestedStructure(const Container& floatBox) {
    if (!splitHereAndNext(floatBox)) return false;
    if (!ContainerUtils::getDescendantsByType(&floatBox, kFloatKeepLineType).empty()) return false;
    return leavesOf(floatBox).size() == 1;
}

bool KeepRules::hasWidowedSingleLineParagraph(const Container& floatBox,
                                              const ILayoutState& state) {
    if (!splitHereAndNext(floatBox)) return false;
    const std::vector<Container*> lines =
        ContainerUtils::getDescendantsByType(&floatBox, kFloatKeepLineType);
    if (lines.size() != 1) return false;
    const Container& line = *lines.front();
    const float lineTop = topInFloat(floatBox, line);
    for (const Container* leaf : leavesOf(floatBox)) {
        if (leaf->getContentType() == kFloatKeepLineType) continue;
        const Container* parent = leaf->getParent();
        if (parent != nullptr && parent->getContentType() == kFloatKeepLineType) continue;
        const float bottom = topInFloat(floatBox, *leaf) + leaf->getMarginRect().height;
        if (bottom > lineTop + kFloatKeepTolerance) return true;
    }
    const std::shared_ptr<ContentFlowIterator> flow = stoppedFlowOf(floatBox, state);
    if (!flow) return false;
    const auto& paragraph = static_cast<const TextLine&>(line).paragraph;
    const std::shared_ptr<RenderParagraph> current = flow->getRenderParagraph(nullptr);
    return !paragraph || !current || current->elementId() != paragraph->elementId();
}

bool KeepRules::endsInNestedStructure(const Container& floatBox, const ILayoutState& state) {
    const std::shared_ptr<ContentFlowIterator> flow = stoppedFlowOf(floatBox, state);
    if (!flow || !flow->getStructureIterator()) return false;
    const std::shared_ptr<qzsdk::IStructure> current = flow->getCurrentStructure();
    if (!current || FloatLayout::containsText(*current)) return false;
    const auto& siblings = flow->getStructureIterator()->peekStructureList();
    return !siblings.empty() && siblings.back() &&
           siblings.back()->getElementID() == current->getElementID();
}

bool KeepRules::isSingleOpeningLineLeft(const Container& floatBox, ILayoutState& state,
                                        Container* parent, float availableWidth) {
    const std::shared_ptr<ContentFlowIterator> flow = stoppedFlowOf(floatBox, state);
    const std::shared_ptr<qzsdk::IStructure> structure = floatBox.getStructure();
    if (!flow || !structure) return false;
    const std::shared_ptr<qzsdk::IStructure> current = flow->getCurrentStructure();
    if (current && !FloatLayout::containsText(*current)) return false;
    // The rest is laid out apart, in a state of its own that starts where the float stopped.
    const std::shared_ptr<ILayoutState> scratch =
        ILayoutState::create(state.getSection(), state.getBook());
    const std::shared_ptr<ContentFlowIterator> rest = flow->clone();
    rest->setOwner(scratch);
    scratch->setFlowIterator(floatBox.getElementId(), rest, true);
    std::unique_ptr<Container> box = scratch->buildContainer(structure, parent);
    if (!box) return false;
    // The rest lays out as the float did: with its style (the inner margin it was given, the
    // anchor it inherits from) and its own width within the same room.
    const auto own = std::const_pointer_cast<RenderPropertyList>(floatBox.getPropertyList());
    const auto style = std::const_pointer_cast<RenderPropertyList>(box->getPropertyList());
    if (own && style && own != style) {
        style->applyProperties(own->getProperties(), true);
        style->setParent(own->getParent());
    }
    const float width = availableWidth > 0 ? availableWidth : floatBox.getMarginRect().width;
    const float pageHeight = state.knowsContentSize() && state.getContentHeight() > 0
                                 ? state.getContentHeight()
                                 : floatBox.getMarginRect().height;
    LayoutResult result;
    scratch->layoutStory(structure, *box, width, pageHeight, result, true);
    const std::vector<Container*> lines =
        ContainerUtils::getDescendantsByType(box.get(), kFloatKeepLineType);
    return lines.size() == 1 && static_cast<const TextLine*>(lines.front())->firstChar == 0;
}

}  // namespace qz
