// The child-layout routine of the container policies: the flow's children are laid out one
// after another along the main axis, with out-of-flow children, forced and avoided breaks,
// ignored children, floats, obstacles, unbreakable containers and fitting, and the container
// is sized from what was placed.
#include <algorithm>
#include <memory>

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/text/LayoutUtils.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

constexpr qzsdk::SymbolID kFlowViewport = qzsdk::qzSymbol("viewport");
constexpr qzsdk::SymbolID kFlowAlways = qzsdk::qzSymbol("always");
constexpr qzsdk::SymbolID kFlowAvoid = qzsdk::qzSymbol("avoid");
constexpr qzsdk::PropertyName kFlowBreakBefore = qzsdk::qzSymbol("break_before");
constexpr qzsdk::PropertyName kFlowBreakAfter = qzsdk::qzSymbol("break_after");
constexpr qzsdk::PropertyName kFlowBreakInside = qzsdk::qzSymbol("break_inside");
constexpr qzsdk::PropertyName kFlowIgnore = qzsdk::qzSymbol("ignore");
constexpr int kFlowTextContent = 18;
constexpr int kFlowListItem = 7;

// What one pass of the routine keeps while it walks the children.
struct FlowWalk {
    ContainerPolicy& policy;
    const ContainerPolicy::ContextPtr& context;
    Container& container;
    const ContainerPolicy::FlowPtr& flow;
    ILayoutState& state;
    const PaginationLayoutPolicy& pagination;
    LayoutResult& result;
    float boxWidth = 0.0f;
    float boxHeight = 0.0f;
    float availCross = 0.0f;
    float availMain = 0.0f;
    float freeCross = 0.0f;
    float mainOffset = 0.0f;
    float maxCross = 0.0f;
    float maxMainEnd = 0.0f;
    bool fit = false;
    bool unbreakable = false;
    bool continueFlag = true;
    bool metMinimum = true;
    bool stop = false;

    void record(bool share) {
        ContentFlowIterator::registerWithLayoutState(container.getElementId(), flow, share);
    }
    void grow(const Container& child, bool countCross) {
        if (countCross) maxCross = std::max(maxCross, policy.getChildCrossExtent(child, container));
        maxMainEnd = std::max(maxMainEnd, policy.getChildMainEnd(child, container));
    }
    void place(std::unique_ptr<Container> child) {
        Container* placed = container.adoptChild(std::move(child));
        state.getPageLayoutState().addKnockoutContainer(placed);
    }
};

// Out-of-flow children (fixed or viewport) never end a page.
void layoutOutOfFlow(FlowWalk& w) {
    LayoutResult childResult;
    std::unique_ptr<Container> child = LayoutUtils::layoutChild(
        childResult, w.context, &w.container, w.flow, w.boxWidth, w.boxHeight, true);
    w.result.merge(childResult);
    if (!child) return;
    Container& placed = *child;
    w.place(std::move(child));
    w.grow(placed, true);
}

// The child did not fit its space: the container ends here, or places nothing.
void endForOverflow(FlowWalk& w, Container& child) {
    w.result.mergeIntrinsicWidths(child.computeIntrinsicWidths(
        &w.container, MeasureContext(child.getPropertyList(), w.boxWidth), 0));
    w.flow->settle(1);
    if (w.result.isEmpty() || w.unbreakable) {
        w.result.clear();
        w.result.setStatus(LayoutResult::kDoesNotFit, true);
    } else {
        w.result.setStatus(LayoutResult::kContinues, true);
        w.record(true);
    }
    w.stop = true;
}

// Where the child's margin box ends along the main axis, from its position offsets (the
// coordinates the main offset counts in).
float mainEndAtOffsets(const ContainerPolicy& policy, const Container& c) {
    const BoxEdges& at = c.getPositionOffsets();
    const Rectangle margin = c.getMarginRect();
    return policy.getMainEnd(Rectangle{at.getNumber(BoxEdges::kLeft), at.getNumber(BoxEdges::kTop),
                                       margin.width, margin.height});
}

// Moves the flow past a child that placed content, and counts it in the container.
void placeLaidOutChild(FlowWalk& w, std::unique_ptr<Container> owned, LayoutResult& childResult,
                       float mainLeft) {
    Container& child = *owned;
    const bool childFits =
        w.policy.fitsMinimum(child, w.freeCross, mainLeft, w.boxWidth, w.boxHeight, &w.pagination);
    if (!w.fit) w.policy.alignChild(w.container, child, w.freeCross, mainLeft);
    Rectangle obstacle;
    const float crossAt = w.policy.getCrossSizeSymbol() == ContainerPolicy::kWidthSymbol
                              ? child.getMarginRect(&w.container, true).left()
                              : child.getMarginRect(&w.container, true).top();
    if (w.policy.findObstacle(w.state, w.container, child, crossAt, obstacle)) {
        w.mainOffset += w.policy.getMainExtent(obstacle) + w.policy.getPageGap();
        w.freeCross = w.availCross;
    }
    const int floatBits = child.getFloatMode();
    const float mainExtent = w.policy.getChildMainExtent(child, w.container);
    // A side float centred with the floats beside it is a block below the group from now on.
    Container* groupLowest = floatBits != 0 ? w.policy.placeFloat(w.container, child) : nullptr;
    if (groupLowest != nullptr) {
        w.mainOffset =
            std::max(w.mainOffset + mainExtent, mainEndAtOffsets(w.policy, *groupLowest)) +
            w.policy.getPageGap();
        w.freeCross = w.availCross;
    } else if (floatBits != 0) {
        float left = mainLeft - (mainExtent + w.policy.getPageGap());
        float cross = w.freeCross;
        if (floatBits & w.policy.getCrossHalfFloatBit()) cross *= 0.5f;
        w.freeCross = cross - w.policy.getChildCrossExtent(child, w.container);
        w.availMain = std::min(w.availMain, w.mainOffset + left);
    } else {
        w.mainOffset += mainExtent + w.policy.getPageGap();
        w.freeCross = w.availCross;
    }
    const bool countCross =
        groupLowest != nullptr ||
        (floatBits & (w.policy.getCrossFloatBit() | w.policy.getCrossHalfFloatBit())) == 0;
    w.grow(child, countCross);
    w.place(std::move(owned));
    w.result.merge(childResult);
    const bool overflowOk = acceptsMainOverflow(w.pagination) && !isPaginating(w.pagination);
    w.continueFlag = childFits || overflowOk || w.unbreakable;
}

// How the loop goes on after a child, from the child's result bits.
void afterChild(FlowWalk& w, const LayoutResult& childResult, qzsdk::SymbolID breakAfter) {
    if (childResult.hasStatus(LayoutResult::kDoesNotFit)) {
        if (w.result.isEmpty()) {
            w.result.setStatus(LayoutResult::kDoesNotFit, true);
            w.result.mergeIntrinsicWidths(childResult.getIntrinsicWidths());
        } else {
            w.result.setStatus(LayoutResult::kContinues, true);
            w.record(true);
        }
        w.flow->settle(0);
        w.stop = true;
        return;
    }
    if (childResult.hasStatus(LayoutResult::kContinues)) {
        // The child goes on on the next page: so does the container, from this child.
        w.result.setStatus(LayoutResult::kContinues, true);
        w.record(true);
        w.flow->settle(0);
        w.stop = true;
        return;
    }
    w.flow->next();
    // A forced break after the child, or a child that did not meet its minimum, ends the page.
    // With more children the next page resumes at the next one; after the last child the
    // container itself is cut, so that the break reaches its parent and the page ends after
    // it (the container resumes empty on the next page).
    if (!w.continueFlag || breakAfter == kFlowAlways) {
        w.record(true);
        w.result.setStatus(LayoutResult::kContinues | LayoutResult::kForcedBreak, true);
        w.stop = true;
    }
}

// One child of the loop; false when the loop is to stop.
void layoutOneChild(FlowWalk& w, Container& child) {
    LayoutResult childResult;
    const OrientedPropertyList& view = child.getOrientedProperties();
    const qzsdk::SymbolID position = symbolPropertyOr(view, csym::kPosition, csym::kDefault);
    if (position == csym::kLayoutFixed || position == kFlowViewport) {
        layoutOutOfFlow(w);
        return;
    }
    const qzsdk::SymbolID breakAfter = symbolPropertyOr(view, kFlowBreakAfter, csym::kAuto);
    if (symbolPropertyOr(view, kFlowBreakBefore, csym::kAuto) == kFlowAlways &&
        !w.result.isEmpty()) {
        w.result.setStatus(LayoutResult::kContinues | LayoutResult::kForcedBreak, true);
        w.flow->settle(1);
        w.record(true);
        w.stop = true;
        return;
    }
    const bool ignored =
        w.state.ignoresMarkedChildren() && isSetAndNonZero(view.getProperty(kFlowIgnore));
    std::shared_ptr<ContentFlowIterator> childFlow;
    if (ignored)
        w.result.setStatus(LayoutResult::kSkippedChild, true);
    else
        childFlow = w.flow->makeChildFlow();

    const float mainLeft = w.availMain - w.mainOffset;
    const bool wholeCross = child.getContentType() == kFlowTextContent ||
                            (child.getContentType() == kFlowListItem && w.metMinimum);
    const float cross = wholeCross ? w.availCross : w.freeCross;
    bool mainFits = true;
    bool crossFits = true;
    w.policy.layoutChild(childResult, child, mainLeft, cross, w.mainOffset, w.context, mainFits,
                         crossFits, childFlow.get());
    if ((!mainFits && !acceptsMainOverflow(w.pagination)) ||
        (!crossFits && !acceptsCrossOverflow(w.pagination))) {
        endForOverflow(w, child);
        return;
    }
    w.policy.setChildMainOffset(child, w.mainOffset);
    w.policy.prepareLayout(child);
    if (!childFlow) {
        childResult.clear();
        w.flow->settle(1);
        afterChild(w, childResult, breakAfter);
        return;
    }
    childResult = child.doLayout(w.context, childFlow);
    const BoxLayoutOutcome outcome = w.policy.lastOutcome();
    child.finishLayout(childResult, w.context, &outcome);
    if (childResult.isEmpty()) {
        if (w.unbreakable) {
            w.result.clear();
            w.result.setStatus(LayoutResult::kDoesNotFit, true);
        } else if (!w.result.isEmpty()) {
            // The child placed nothing here (its text moved on whole, say): the container
            // goes on from it on the next page.
            w.result.setStatus(LayoutResult::kContinues, true);
            w.record(true);
        }
        w.flow->settle(1);
        w.continueFlag = false;
        w.stop = true;
        return;
    }
    std::unique_ptr<Container> owned = w.flow->takeContainer();
    if (!owned) {
        w.stop = true;
        return;
    }
    placeLaidOutChild(w, std::move(owned), childResult, mainLeft);
    afterChild(w, childResult, breakAfter);
}

// Mirrors the children along the main axis for a reversed policy.
void mirrorChildren(FlowWalk& w, bool sizeToContent) {
    float total = w.availMain;
    if (sizeToContent)
        total =
            std::max(w.mainOffset - w.policy.getPageGap(), w.policy.getMinMainSize(w.container));
    for (Container* child : w.container.getChildren()) {
        if (!child) continue;
        const float start = w.policy.getChildMainStart(*child, w.container);
        const float extent = w.policy.getChildMainExtent(*child, w.container);
        w.policy.setChildMainOffset(*child, total - start - extent);
    }
}

// Whether the box is smaller than the page of the layout settings (width and height set).
bool boxSmallerThanPage(const FlowWalk& w) {
    auto section = w.state.getSection();
    auto settings = section ? section->getLayoutSettings() : nullptr;
    if (!settings || !settings->pageWidth.set || !settings->pageHeight.set) return false;
    return w.boxWidth < static_cast<float>(settings->pageWidth.value) &&
           w.boxHeight < static_cast<float>(settings->pageHeight.value);
}

// The cross size of a fitted container: its widest child; for a container cut short in a box
// smaller than the page, the widest child of a trial layout at twice the page's extent.
float fittedCrossSize(FlowWalk& w, bool sizeToContent) {
    if (!w.result.isIncomplete() || !boxSmallerThanPage(w)) return w.maxCross;
    LayoutResult trialResult;
    std::unique_ptr<Container> trial = LinearLayoutPolicy::relayoutWithDoubledSize(
        w.policy, w.context, w.container, w.flow, w.availCross, sizeToContent, trialResult);
    if (!trial || trialResult.isIncomplete() || trialResult.isEmpty()) return w.maxCross;
    float widest = 0.0f;
    for (const Container* child : trial->getChildren()) {
        if (child) widest = std::max(widest, w.policy.getChildCrossExtent(*child, *trial));
    }
    return widest;
}

// Sizes the container from what was placed.
void sizeFromContent(FlowWalk& w, bool sizeToContent) {
    float cross = w.availCross;
    const qzsdk::ElementID element = w.container.getElementId();
    if (w.fit) {
        if (auto stored = w.state.getStoredCrossSize(element)) {
            cross = *stored;
        } else {
            cross = fittedCrossSize(w, sizeToContent);
            w.state.storeCrossSize(element, cross);
        }
    }
    float main = w.maxMainEnd;
    if (!sizeToContent) main = std::max(main, w.availMain);
    const qzsdk::SymbolID position =
        symbolPropertyOr(w.container.getOrientedProperties(), csym::kPosition, csym::kDefault);
    if (position == csym::kDefault || position == csym::kRelative) {
        main = std::max(main, w.policy.getMinMainSize(w.container));
        cross = std::max(cross, w.policy.getMinCrossSize(w.container));
    }
    w.policy.setContainerSize(w.container.getParent(), w.container, main, cross);
    w.result.addElementRangeAlways(element, 1);
}

}  // namespace

void LinearLayoutPolicy::layoutChildren(LayoutResult& result, ContainerPolicy& policy,
                                        const ContextPtr& context, Container& container,
                                        const FlowPtr& flow, float availableWidth,
                                        float availableHeight, bool sizeToContent) {
    const float availCross = policy.pickCross(availableWidth, availableHeight);
    const float availMain = policy.pickMain(availableWidth, availableHeight);
    const OrientedPropertyList& view = container.getOrientedProperties();
    const bool fit = isSetAndNonZero(view.getProperty(csym::kFitTight)) ||
                     (isSetAndNonZero(view.getProperty(csym::kFitWidth)) &&
                      view.getProperty(policy.getCrossSizeSymbol()).isUnset());
    auto state = flow ? flow->getOwner() : nullptr;
    Container* first = (flow && state && !flow->isAtEnd(true, true))
                           ? flow->resolveContainer(&container)
                           : nullptr;
    if (!first) {
        if (sizeToContent)
            policy.setContainerSize(container.getParent(), container,
                                    policy.getMinMainSize(container),
                                    fit ? policy.getMinCrossSize(container) : availCross);
        else
            container.setSize(availableWidth, availableHeight);
        result.addElementRangeAlways(container.getElementId(), 1);
        return;
    }
    std::shared_ptr<PaginationLayoutPolicy> pagination = container.getPaginationLayoutPolicy();
    if (!pagination) pagination = std::make_shared<OverflowLayoutPolicy>();
    if (!policy.fitsMinimum(container, availCross, availMain, availableWidth, availableHeight,
                            pagination.get())) {
        result.mergeIntrinsicWidths(container.computeIntrinsicWidths(
            container.getParent(), MeasureContext(container.getPropertyList(), availableWidth), 0));
        result.setStatus(LayoutResult::kDoesNotFit, true);
        flow->settle(1);
        return;
    }
    FlowWalk w{policy, context, container, flow, *state, *pagination, result};
    w.boxWidth = availableWidth;
    w.boxHeight = availableHeight;
    w.availCross = availCross;
    w.availMain = availMain;
    w.freeCross = availCross;
    w.fit = fit;
    w.unbreakable = symbolPropertyOr(view, kFlowBreakInside, csym::kAuto) == kFlowAvoid;
    for (Container* child = first; child != nullptr && !w.stop;) {
        if (state->isCancelled()) {
            result.setStatus(LayoutResult::kCancelled, true);
            flow->settle(1);
            return;
        }
        layoutOneChild(w, *child);
        if (w.stop || result.hasStatus(LayoutResult::kStatus7)) break;
        child = flow->isAtEnd(true, true) ? nullptr : flow->resolveContainer(&container);
    }
    if (policy.isReversed()) mirrorChildren(w, sizeToContent);
    if (!result.isEmpty()) sizeFromContent(w, sizeToContent);
}

}  // namespace qz
