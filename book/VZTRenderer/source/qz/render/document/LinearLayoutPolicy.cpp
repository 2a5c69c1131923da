// The linear container policies: the child-layout routine that stacks a flow's children
// along the main axis with breaks, floats, obstacles and fitting, the layout band, stretching
// and the trial layout at a doubled size, and the vertical and horizontal axes.
#include <algorithm>
#include <cmath>

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

// Maps main and cross measures onto width and height, so that one flow routine serves a vertical
// and a horizontal axis. Control enters at layout, which calls beginLayout and then hands itself
// as the policy to layoutChildren; that routine calls back for each in-flow child to measure it,
// align it and read its extents. Measuring a child leaves its result in outcome_, a single slot
// that the next measured child overwrites. The remaining routines work on a container's children
// as a group: one finds the space left after the last child, the other widens children to a fitted
// container.
bool isSetAndNonZero(const qzsdk::PropertyValue& value) {
    return !value.isUnset() && value.asBool();
}

// A value that is not a symbol gives the fallback too, so callers can compare the answer with
// symbols without testing the property's type first.
qzsdk::SymbolID symbolPropertyOr(const OrientedPropertyList& view, qzsdk::PropertyName name,
                                 qzsdk::SymbolID fallback) {
    const qzsdk::PropertyValue v = view.getProperty(name);
    return v.isSymbol() ? v.asUnsignedInt() : fallback;
}

bool acceptsMainOverflow(const PaginationLayoutPolicy& policy) {
    return policy.allowsVerticalOverflow();
}

// The exact opposite of isPaginating: both read the same flag, so a policy that splits content
// always ends the container when a child is too large across.
bool acceptsCrossOverflow(const PaginationLayoutPolicy& policy) {
    return !policy.splitsContent();
}

bool isPaginating(const PaginationLayoutPolicy& policy) {
    return policy.splitsContent();
}

// Geometry along the axes.

float LinearLayoutPolicy::getMainStart(const Rectangle& r) const {
    return vertical() ? r.top() : r.left();
}

float LinearLayoutPolicy::getMainEnd(const Rectangle& r) const {
    return vertical() ? r.bottom() : r.right();
}

// This and the next three helpers ask for the margin rectangle with the same arguments, so starts,
// ends and extents can be added and subtracted together, as mirrorChildren does.
float LinearLayoutPolicy::getChildMainExtent(const Container& child,
                                             const Container& parent) const {
    return getMainExtent(child.getMarginRect(&parent, true));
}

float LinearLayoutPolicy::getChildCrossExtent(const Container& child,
                                              const Container& parent) const {
    return getCrossExtent(child.getMarginRect(&parent, true));
}

float LinearLayoutPolicy::getChildMainEnd(const Container& child, const Container& parent) const {
    return getMainEnd(child.getMarginRect(&parent, true));
}

float LinearLayoutPolicy::getChildMainStart(const Container& child, const Container& parent) const {
    return getMainStart(child.getMarginRect(&parent, true));
}

// The bit tested depends on the axis: 1 when stacking vertically, 16 when stacking horizontally.
// When it is not set the result is false and out keeps its old value, so check the result before
// reading it.
bool LinearLayoutPolicy::getFloatCrossEnd(const Container& child, const Container& parent,
                                          float& out) const {
    const int firstCrossBit = vertical() ? 1 : 16;
    if ((child.getFloatMode() & firstCrossBit) == 0) return false;
    const Rectangle r = child.getMarginRect(&parent, true);
    out = vertical() ? r.right() : r.bottom();
    return true;
}

void LinearLayoutPolicy::setContainerSize(const Container* parent, Container& container, float main,
                                          float cross) const {
    float width = vertical() ? cross : main;
    float height = vertical() ? main : cross;
    const int parentTurns = parent ? parent->getOrientation() : container.getBaseOrientation();
    // A container turned by an odd number of quarter turns against its parent has its sides
    // exchanged. With a vertical axis, main 300 and cross 200 give 200 by 300; one turn makes that
    // 300 by 200, while a half turn leaves it alone. Without a parent the container's base
    // orientation is the reference.
    const int turns =
        QuarterTurns(container.getOrientation()).difference(QuarterTurns(parentTurns));
    if (turns == 1 || turns == 3) std::swap(width, height);
    container.setSize(width, height);
}

float LinearLayoutPolicy::getMinMainSize(const Container& container) const {
    // The measure context takes the available extent on the same axis as the minimum asked for:
    // height for a vertical main axis, width for a horizontal one. getMinCrossSize pairs them the
    // other way round, so change both together.
    const MeasureContext measure(container.getPropertyList(), vertical()
                                                                  ? container.getAvailableHeight()
                                                                  : container.getAvailableWidth());
    return vertical() ? container.getMinHeight(container.getOrientation(), &measure)
                      : container.getMinWidth(container.getOrientation(), &measure);
}

float LinearLayoutPolicy::getMinCrossSize(const Container& container) const {
    const MeasureContext measure(container.getPropertyList(), vertical()
                                                                  ? container.getAvailableWidth()
                                                                  : container.getAvailableHeight());
    return vertical() ? container.getMinWidth(container.getOrientation(), &measure)
                      : container.getMinHeight(container.getOrientation(), &measure);
}

void LinearLayoutPolicy::alignChild(Container& parent, Container& child, float cross, float main) {
    const Point p = makePoint(cross, main);
    parent.alignChild(&child, p.x, p.y, vertical() ? csym::kVertical : csym::kHorizontal, nullptr,
                      nullptr);
}

void LinearLayoutPolicy::layoutChild(LayoutResult&, Container& child, float main, float cross,
                                     float mainOffset, const ContextPtr& context, bool& mainFits,
                                     bool& crossFits, const ContentFlowIterator* childFlow) {
    const Container* parent = child.getParent();
    // The band is computed from the children already adopted by the parent, so it must be taken
    // before this child is placed. A child without a parent gets an all-zero band.
    const Rectangle band = parent ? computeBand(*this, *parent, mainOffset) : Rectangle{};
    const float width = vertical() ? cross : main;
    const float height = vertical() ? main : cross;
    outcome_ = child.layout(width, height, Container::getContentRectSize(parent, width, height),
                            context, 1, band, childFlow);
    // The fit flags come back per width and height and are turned into axis terms here. A false
    // flag does not itself end the page: layoutOneChild weighs it against what the pagination
    // policy accepts on that axis.
    mainFits = vertical() ? outcome_.heightFits : outcome_.widthFits;
    crossFits = vertical() ? outcome_.widthFits : outcome_.heightFits;
}

void LinearLayoutPolicy::layout(LayoutResult& result, const ContextPtr& context,
                                Container& container, const FlowPtr& flow, float availableWidth,
                                float availableHeight, bool sizeToContent) {
    // A missing flow or owner is allowed: beginLayout then gets a null section, and layoutChildren
    // sizes the container as an empty one.
    auto state = flow ? flow->getOwner() : nullptr;
    beginLayout(container, state ? state->getSection().get() : nullptr);
    layoutChildren(result, *this, context, container, flow, availableWidth, availableHeight,
                   sizeToContent);
}

// Finds the strip between the end of the last child and the end of the parent, with its origin
// counted from x, the main offset of the child about to be laid out. On a vertical axis, with a
// parent from 0 to 800, a last child's frame ending at 300 and x at 310, the band starts at -10
// and is 500 high.
Rectangle LinearLayoutPolicy::computeBand(const ContainerPolicy& policy, const Container& parent,
                                          float x) {
    Rectangle r = parent.getPositionRect();
    if (policy.isReversed()) {
        const Point origin =
            policy.makePoint(policy.getMainStart(r),
                             policy.getMainEnd(parent.getContentRect()) - policy.getMainEnd(r));
        r.x = origin.x;
        r.y = origin.y;
    }
    float b = policy.getMainStart(r);
    const auto& children = parent.getChildren();
    // With no children, or a null last entry, the strip starts at the parent's own main start.
    if (!children.empty() && children.back()) {
        const Container& last = *children.back();
        const Rectangle f = ContainerUtils::convertRect(ContainerUtils::getFrameRect(&last, false),
                                                        &last, &parent, true, true);
        if (policy.isReversed()) {
            const Rectangle g = last.getMarginRect(&parent, true);
            // In a reversed policy the frame is mirrored inside its margin box, so the leading
            // margin counts as the trailing one. For a margin box from 100 to 200 and a frame
            // starting at 110, b is 200 + 100 - 110 = 190.
            b = policy.getMainEnd(g) + policy.getMainStart(g) - policy.getMainStart(f);
        } else {
            b = policy.getMainEnd(f);
        }
    }
    const Point origin = policy.makePoint(0.0f, b - x);
    Rectangle band{origin.x, origin.y, 0.0f, 0.0f};
    policy.setRectSize(band, policy.getCrossExtent(r), policy.getMainEnd(r) - b);
    return band;
}

void LinearLayoutPolicy::stretchChildren(ContainerPolicy& policy, Container& container) {
    const OrientedPropertyList& view = container.getOrientedProperties();
    // Stretching applies only to a container that is fitted to its content and has no cross size
    // of its own; an explicit size leaves the children untouched.
    if (!view.getProperty(policy.getCrossSizeSymbol()).isUnset()) return;
    if (!isSetAndNonZero(view.getProperty(csym::kFitWidth))) return;
    const Rectangle content = container.getContentRect();
    const float contentCross = policy.getCrossExtent(content);
    const float contentMain = policy.getMainExtent(content);
    for (Container* child : container.getChildren()) {
        if (!child) continue;
        const OrientedPropertyList& cv = child->getOrientedProperties();
        if (symbolPropertyOr(cv, csym::kPosition, csym::kDefault) == csym::kLayoutFixed) continue;
        const int axis = policy.getCrossSizeSymbol() == ContainerPolicy::kWidthSymbol ? 0 : 1;
        if (ContainerUtils::isStretchable(child, axis)) {
            // The difference is taken between margin boxes but added to the child's content size,
            // so its margins stay as they are. With 400 available and a margin box of 340 around a
            // content size of 300, d is 60 and the content grows to 360.
            const double d = static_cast<double>(contentCross) -
                             static_cast<double>(policy.getChildCrossExtent(*child, container));
            // Lets through children that are smaller than the content box or exceed it by less
            // than 0.001, which absorbs rounding. A child 10 too wide gives -d = 10 and keeps its
            // size.
            if (-d < 0.001) {
                const Rectangle own = child->getContentRect();
                policy.setContainerSize(&container, *child, policy.getMainExtent(own),
                                        policy.getCrossExtent(own) + static_cast<float>(d));
            }
        }
        // Runs for stretched and unstretched children alike, and after the resize, so that the
        // alignment works from the final size.
        policy.alignChild(container, *child, 0.0f, contentMain);
    }
}

}  // namespace qz
