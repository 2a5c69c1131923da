// Laying a flow's children out one by one: a single child in its parent, and all remaining
// children at fixed positions with the parent sized around them. Children stay owned from the
// flow that builds them to the parent that takes them.
#include "qz/render/text/LayoutUtils.h"

#include <algorithm>

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/text/PageLayoutState.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qzsdk/PropertyValue.h"

namespace qz::LayoutUtils {

namespace {

using qzsdk::PropertyValue;

// Takes children from a content flow, lays each out in two passes (its box, then its content) and
// hands it to a parent container. The single-child function performs one step and returns the
// child to its caller; the multi-child function repeats that step, adopts what comes back and
// tracks the outer edges to size the parent. Ownership moves from the flow to a unique pointer and
// then to the parent, and the flow has to be advanced after the child is taken. Statuses and
// element ranges gather in the caller's result.
constexpr qzsdk::PropertyName kUtilsIgnore = qzsdk::qzSymbol("ignore");

// Two conditions are needed: the flow's owner must honour the mark, and the child must carry it as
// true. Without an owner, or with the property unset, the child is kept.
bool isIgnoredChild(const Container& child, const ContentFlowIterator& flow) {
    auto state = flow.getOwner();
    if (!state || !state->ignoresMarkedChildren()) return false;
    const PropertyValue v = child.getOrientedProperties().getProperty(kUtilsIgnore);
    return !v.isUnset() && v.asBool();
}

// Records on the child whether it fits its width: it has no width and not both side offsets.
void markFitWidthOf(Container& child, const Container& parent) {
    // Read in the parent's orientation, so that width, left and right are meant along the parent's
    // axes.
    const OrientedPropertyList view = child.getOrientedPropertyList(parent.getOrientation());
    const bool fitWidth =
        view.getProperty(csym::kWidth).isUnset() &&
        !(!view.getProperty(csym::kLeft).isUnset() && !view.getProperty(csym::kRight).isUnset());
    // A value already present is kept. Otherwise a child with no width and only a left offset gets
    // true, and one with both offsets gets false, because the offsets already determine its width.
    if (view.getProperty(csym::kFitWidth).isUnset())
        view.setProperty(csym::kFitWidth, PropertyValue::fromBool(fitWidth), true);
}

// The right and bottom edges of the child's margin box in the parent.
std::pair<float, float> rightBottomOf(const Container& child, const Container& parent) {
    // A negative size counts as zero: x = 20 with width -5 gives a right edge of 20, not 15.
    const Rectangle r = child.getMarginRect(&parent, true);
    const float bottom = r.height < 0.0f ? r.y : r.y + r.height;
    const float right = r.width < 0.0f ? r.x : r.x + r.width;
    return {right, bottom};
}

Container* nextChildOf(Container* parent, ContentFlowIterator& flow) {
    return flow.isAtEnd(true, true) ? nullptr : flow.resolveContainer(parent);
}

}  // namespace

// Null has several causes. A missing flow or parent, or no child to resolve, leaves the flow where
// it was; an ignored child sets kSkippedChild and moves the flow on.
std::unique_ptr<Container> layoutChild(LayoutResult& result,
                                       const std::shared_ptr<LayoutContext>& context,
                                       Container* parent,
                                       const std::shared_ptr<ContentFlowIterator>& flow,
                                       float availableWidth, float availableHeight,
                                       bool markFitWidth) {
    if (!flow || !parent) return nullptr;
    Container* child = flow->resolveContainer(parent);
    if (!child) return nullptr;
    if (isIgnoredChild(*child, *flow)) {
        result.setStatus(LayoutResult::kSkippedChild, true);
        // The ignored child goes with the step: nobody took it.
        flow->next();
        return nullptr;
    }
    // Made while the flow still stands on this child, because flow->next() runs before the content
    // layout that consumes it.
    std::shared_ptr<ContentFlowIterator> childFlow = flow->makeChildFlow();
    const BoxLayoutOutcome outcome =
        child->layout(availableWidth, availableHeight,
                      Container::getContentRectSize(parent, availableWidth, availableHeight),
                      context, 0, Rectangle{}, childFlow.get());
    // A child that fits in neither direction is laid out all the same.
    if (markFitWidth) markFitWidthOf(*child, *parent);

    // Taking must precede next(), which disposes of a child that nobody took.
    std::unique_ptr<Container> owned = flow->takeContainer();
    flow->next();
    // The anchoring is read before the content is laid out and applied after finishLayout, so the
    // child is moved to the parent's end with its finished size.
    const auto [right, bottom] = owned->isRightOrBottomAnchored();
    LayoutResult childResult = owned->doLayout(context, childFlow);
    owned->finishLayout(childResult, context, &outcome);
    result.merge(childResult);
    owned->anchorToParentEnd(right, bottom);
    const PropertyValue layout = parent->getOrientedProperties().getProperty(csym::kLayout);
    // A layout property that is not a symbol, unset included, is passed on as kNull.
    parent->alignChild(owned.get(), availableWidth, availableHeight,
                       layout.isSymbol() ? layout.asUnsignedInt() : csym::kNull, nullptr, nullptr);
    return owned;
}

// The result is reset on entry, so whatever the caller had gathered in it is lost; the returned
// reference is that same object.
LayoutResult& layoutChildAt(LayoutResult& result, const std::shared_ptr<LayoutContext>& context,
                            Container* parent, const std::shared_ptr<ContentFlowIterator>& flow,
                            float availableWidth, float availableHeight, bool shrinkToContent,
                            bool markFitWidth) {
    result = LayoutResult();
    if (!parent) return result;
    Container* child = flow ? nextChildOf(parent, *flow) : nullptr;
    const int turns = parent->getOrientation();
    // With nothing to place, the parent is still sized and its element range recorded.
    if (!child) {
        parent->setSize(shrinkToContent ? parent->getMinWidth(turns, nullptr) : availableWidth,
                        shrinkToContent ? parent->getMinHeight(turns, nullptr) : availableHeight);
        result.addElementRangeAlways(parent->getElementId(), 1);
        return result;
    }
    // If the parent's minimum is 50 high and 40 is available, nothing is placed: the parent keeps
    // its size and the result stays freshly reset.
    if (availableHeight < parent->getMinHeight(turns, nullptr) ||
        availableWidth < parent->getMinWidth(turns, nullptr)) {
        // The flow still owns the child it built: settling deletes it once.
        flow->settle(1);
        return result;
    }
    auto state = flow->getOwner();
    float maxRight = 0.0f;
    float maxBottom = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    while (child) {
        child->getOrientedProperties().setProperty(
            csym::kPosition, PropertyValue::fromSymbol(csym::kLayoutFixed), true);
        std::unique_ptr<Container> owned = layoutChild(
            result, context, parent, flow, availableWidth, availableHeight, markFitWidth);
        // Cancelling leaves before adoption, so the unique pointer deletes the current child.
        // Children adopted earlier stay in the parent, which is not resized.
        if (result.hasStatus(LayoutResult::kCancelled)) return result;
        if (owned) {
            // The raw pointer returned by adoptChild is used from here on, since the unique
            // pointer has been moved from.
            Container* placed = parent->adoptChild(std::move(owned));
            if (state) state->getPageLayoutState().addKnockoutContainer(placed);
            std::tie(right, bottom) = rightBottomOf(*placed, *parent);
        }
        // Edges are folded into the maxima only when another child follows; the last child's are
        // folded in by setSize. With right edges 120 and then 80, maxRight is 120 at the break and
        // the final width is max(120, 80) = 120. An ignored child leaves the previous edges in
        // place, and folding those twice changes nothing.
        child = nextChildOf(parent, *flow);
        if (!child) break;
        maxBottom = std::max(maxBottom, bottom);
        maxRight = std::max(maxRight, right);
    }
    parent->setSize(shrinkToContent ? std::max(maxRight, right) : availableWidth,
                    shrinkToContent ? std::max(maxBottom, bottom) : availableHeight);
    // The parent has its size by now, but its element range is added only if its children produced
    // something.
    if (result.isEmpty()) return result;
    result.addElementRangeAlways(parent->getElementId(), 1);
    return result;
}

LayoutResult& layoutChildrenShrunk(LayoutResult& result,
                                   const std::shared_ptr<LayoutContext>& context, Container* parent,
                                   const std::shared_ptr<ContentFlowIterator>& flow,
                                   float availableWidth, float availableHeight,
                                   bool shrinkToContent) {
    return layoutChildAt(result, context, parent, flow, availableWidth, availableHeight,
                         shrinkToContent, true);
}

}  // namespace qz::LayoutUtils
