// The two axes of the linear policies (fitting the minimum size, position offsets, leading
// margins, reversal, obstacles), the page-pair family and the trial layout at a doubled size.
#include <algorithm>
#include <cmath>

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/FloatGroupCentring.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/LayoutUtils.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

// Supplies the code that tells the vertical and horizontal linear policies apart, then builds page
// layouts, scroll containers and a trial layout on it. In the vertical policy the main axis is
// height and the cross axis is width; the horizontal policy swaps them, and the page policies
// treat main as width too. The page policies store the available size before they hand over to the
// linear layout, because their per-page code works out page widths from it. Their first-page flag
// carries over from one page to the next, so the pages must be laid out in order.
constexpr qzsdk::PropertyName kAxisDirection = qzsdk::qzSymbol("direction");
constexpr qzsdk::SymbolID kAxisRtl = qzsdk::qzSymbol("rtl");

// Container minimums depend on a reference length, so a measure is built from the container's own
// properties and that length. It lives on the stack and is passed by pointer for the length of
// this call.
float minWidthAgainst(const Container& c, float reference) {
    const MeasureContext measure(c.getPropertyList(), reference);
    return c.getMinWidth(c.getOrientation(), &measure);
}

float minHeightAgainst(const Container& c, float reference) {
    const MeasureContext measure(c.getPropertyList(), reference);
    return c.getMinHeight(c.getOrientation(), &measure);
}

// Lists, tables and text (content types 6 to 14 and 16 to 19).
bool isListTableOrText(const Container& c) {
    // The gap at 15 is deliberate in the test: 14 and 16 answer true, 15 answers false, as do 5
    // and 20. HorizontalLayoutPolicy::beginLayout uses this to choose the direction in vertical
    // writing.
    const int t = c.getContentType();
    return (t >= 6 && t <= 14) || (t >= 16 && t <= 19);
}

}  // namespace

// Vertical axis.

bool VerticalLayoutPolicy::fitsMinimum(const Container& container, float cross, float main,
                                       float widthReference, float heightReference,
                                       const PaginationLayoutPolicy* pagination) const {
    // A pagination policy may excuse one axis or both from the check. With a null pagination both
    // minimums are enforced. Cross is compared with the width and main with the height, and space
    // exactly equal to the minimum passes.
    const bool skipWidth = pagination && acceptsCrossOverflow(*pagination);
    const bool skipHeight = pagination && acceptsMainOverflow(*pagination);
    if (!skipWidth && cross < minWidthAgainst(container, widthReference)) return false;
    if (!skipHeight && main < minHeightAgainst(container, heightReference)) return false;
    return true;
}

// An edge that is not set counts as 0, so the caller gets a usable pair in each case. The pair is
// in x, y order, whichever axis is the main one.
std::pair<float, float> VerticalLayoutPolicy::getChildPositionOffset(const Container& child,
                                                                     float length) const {
    const MeasureContext across(child.getPropertyList(), length);
    const MeasureContext none(child.getPropertyList(), 0.0f);
    const BoxEdges& o = child.getPositionOffsets();
    return {o.isSet(BoxEdges::kLeft) ? o.getLeft() : 0.0f,
            o.isSet(BoxEdges::kTop) ? o.getTop() : 0.0f};
}

// Main is y here. The x passed along is 0 and not the child's present left offset, whereas the
// horizontal policy passes the child's top on.
void VerticalLayoutPolicy::setChildMainOffset(Container& child, float offset) const {
    child.setPositionOffset(0.0f, offset);
}

// Handles children that float left or right; a child without a style or properties has no flags
// and is left alone. A non-null answer is the container that the centring returned, and the child
// is then not recorded. Null means either that the child is no side float or that it has been
// added to placedFloats_.
Container* VerticalLayoutPolicy::placeFloat(Container& parent, Container& child) {
    const auto& style = child.getPropertyList();
    const uint32_t flags =
        style && style->getProperties() ? FloatLayout::floatFlags(*style->getProperties()) : 0;
    if ((flags & (FloatLayout::kLeft | FloatLayout::kRight)) == 0) return nullptr;
    const auto& parentStyle = parent.getPropertyList();
    const float reference = parentStyle ? parentStyle->getFontInfo().getReferenceFontSize() : 0.0f;
    // Records and the new float stand in the parent's content coordinates.
    const GenericMatrix33<double> identity;
    // Runs before the child is recorded, so placedFloats_ holds just the earlier floats here and
    // the child is passed on its own. The reference font size is 0 when the parent has no style.
    Container* lowest = centerSideFloatGroup(placedFloats_, reference, child, 0.0f,
                                             parent.getContentRect().width, identity);
    if (lowest != nullptr) return lowest;
    const BoxEdges& at = child.getPositionOffsets();
    const Rectangle margin = child.getMarginRect();
    const float x = at.getNumber(BoxEdges::kLeft);
    const float top = at.getNumber(BoxEdges::kTop);
    const float bottom = top + margin.height;
    // The record covers the margin box from the child's top offset: with a top of 40 and a margin
    // height of 100 the bottom is 140. It holds a plain pointer to the child, so the child must
    // live as long as the record is used.
    placedFloats_.push_back({x, margin.width, top, top, bottom, bottom, &child});
    return nullptr;
}

float VerticalLayoutPolicy::getLeadingMargin(const Container& child) const {
    return child.getMarginTop();
}

// Looks for a knockout container in the way of the child, with both rectangles taken relative to
// the container. The first hit in the page's list is returned, which need not be the nearest one.
// When there is none, obstacle is left as it was.
bool VerticalLayoutPolicy::findObstacle(ILayoutState& state, const Container& container,
                                        const Container& child, float crossOffset,
                                        Rectangle& obstacle) const {
    const Rectangle placed = child.getMarginRect(&container, true);
    for (Container* knockout : state.getPageLayoutState().getKnockoutContainers()) {
        // The child and the container cannot be obstacles to themselves. The next test also passes
        // over the container's direct children.
        if (!knockout || knockout == &child || knockout == &container) continue;
        if (knockout->getParent() == &container) continue;
        const Rectangle r = knockout->getMarginRect(&container, true);
        // Across, just the point crossOffset is tested, not the child's width, and the right edge
        // is outside: a knockout from 100 to 200 is hit at 100 but not at 200. Along, the two must
        // truly overlap: a child ending at 80 does not meet a knockout starting at 80.
        const bool across = crossOffset >= r.left() && crossOffset < r.right();
        const bool along = placed.top() < r.bottom() && r.top() < placed.bottom();
        if (across && along) {
            obstacle = r;
            return true;
        }
    }
    return false;
}

// Horizontal axis.

void HorizontalLayoutPolicy::beginLayout(const Container& container, RenderDocSection*) {
    // Sets reversed_ afresh on each branch, so nothing remains from an earlier container. A
    // writing mode that is not a symbol is taken as horizontal-tb. In the two vertical modes the
    // direction property is not read: lists, tables and text are reversed in vertical-lr, and the
    // other content types in vertical-rl.
    const OrientedPropertyList& view = container.getOrientedProperties();
    const qzsdk::PropertyValue mode = view.getProperty(csym::kWritingMode);
    const qzsdk::SymbolID writing = mode.isSymbol() ? mode.asUnsignedInt() : csym::kHorizontalTb;
    if (writing == csym::kVerticalLr) {
        reversed_ = isListTableOrText(container);
    } else if (writing == csym::kVerticalRl) {
        reversed_ = !isListTableOrText(container);
    } else {
        const qzsdk::PropertyValue direction = view.getProperty(kAxisDirection);
        reversed_ = direction.isSymbol() && direction.asUnsignedInt() == kAxisRtl;
    }
}

// Main is the width here and cross the height, so the arguments pair up the other way round from
// the vertical policy. The pagination argument is ignored: both minimums hold whatever it accepts.
bool HorizontalLayoutPolicy::fitsMinimum(const Container& container, float cross, float main,
                                         float widthReference, float heightReference,
                                         const PaginationLayoutPolicy*) const {
    return main >= minWidthAgainst(container, widthReference) &&
           cross >= minHeightAgainst(container, heightReference);
}

std::pair<float, float> HorizontalLayoutPolicy::getChildPositionOffset(const Container& child,
                                                                       float) const {
    const BoxEdges& o = child.getPositionOffsets();
    return {o.isSet(BoxEdges::kLeft) ? o.getLeft() : 0.0f,
            o.isSet(BoxEdges::kTop) ? o.getTop() : 0.0f};
}

// Both offsets are set in one call, so the child's top is read first and passed back; otherwise
// moving the child along the row would lose it. A top that is not set becomes 0.
void HorizontalLayoutPolicy::setChildMainOffset(Container& child, float offset) const {
    const BoxEdges& o = child.getPositionOffsets();
    child.setPositionOffset(offset, o.isSet(BoxEdges::kTop) ? o.getTop() : 0.0f);
}

float HorizontalLayoutPolicy::getLeadingMargin(const Container& child) const {
    return child.getMarginLeft();
}

// Page pairs, spreads and facing pages.

void PagePairLayoutPolicy::layout(LayoutResult& result, const ContextPtr& context,
                                  Container& container, const FlowPtr& flow, float availableWidth,
                                  float availableHeight, bool sizeToContent) {
    // Must be stored before the linear layout starts, since layoutChild and getPageGap read these
    // members and not the arguments.
    availableWidth_ = availableWidth;
    availableHeight_ = availableHeight;
    LinearLayoutPolicy::layout(result, context, container, flow, availableWidth, availableHeight,
                               sizeToContent);
}

// Writes 0 over the float value in the child's style, so that a page takes its place in the row
// and is not handled as a float.
void PagePairLayoutPolicy::prepareLayout(Container& child) {
    OrientedPropertyList(child.getPropertyList(), 0)
        .setProperty(csym::kFloat, qzsdk::PropertyValue::fromUnsignedInt(0), true);
}

// The shared step of the page policies: main goes in as width and cross as height, and the fit
// flags are mapped back the same way. The whole outcome also stays in outcome_ until the next page
// replaces it.
void PagePairLayoutPolicy::layoutPage(LayoutResult&, Container& child, float main, float cross,
                                      const ContextPtr& context, bool& mainFits, bool& crossFits,
                                      const ContentFlowIterator* childFlow) {
    const Container* parent = child.getParent();
    outcome_ = child.layout(main, cross, Container::getContentRectSize(parent, main, cross),
                            context, 0, Rectangle{}, childFlow);
    mainFits = outcome_.widthFits;
    crossFits = outcome_.heightFits;
}

void PagePairLayoutPolicy::layoutChild(LayoutResult& result, Container& child, float main,
                                       float cross, float, const ContextPtr& context,
                                       bool& mainFits, bool& crossFits,
                                       const ContentFlowIterator* childFlow) {
    // In landscape the first page gets half of what the gap leaves: with 1000 across and a gap of
    // 30 that is (1000 - 30) * 0.5 = 485. The second page takes the space passed in as main. Equal
    // width and height count as portrait, where the first page takes main whole.
    float space = main;
    if (availableWidth_ > availableHeight_) {
        if (firstPage_) space = (pickMain(availableWidth_, availableHeight_) - getPageGap()) * 0.5f;
    } else if (!firstPage_) {
        // Portrait shows one page per spread: a second page never fits.
        space = 0.0f;
    }
    layoutPage(result, child, space, cross, context, mainFits, crossFits, childFlow);
    // Cleared whether or not the page fitted, so the next call is treated as a second page.
    firstPage_ = false;
}

// A negative pageGap_ means not yet worked out. The gap is 3% of the width, rounded up, so 1010
// gives 31. It is then kept, so the first call must come after layout has stored availableWidth_.
float FacingPageLayoutPolicy::getPageGap() {
    if (pageGap_ < 0.0f) pageGap_ = std::ceil(availableWidth_ * 0.03f);
    return pageGap_;
}

void MultipleSpreadPolicy::layoutChild(LayoutResult& result, Container& child, float main,
                                       float cross, float, const ContextPtr& context,
                                       bool& mainFits, bool& crossFits,
                                       const ContentFlowIterator* childFlow) {
    // The page width is fixed at the first page and reused, so pages stay equal whatever space is
    // left in main. A whole of 1200 with three spreads gives 400 per page; a count of 1 or less
    // takes the whole and avoids dividing by zero.
    if (firstPage_) {
        const float whole = pickMain(availableWidth_, availableHeight_);
        pageWidth_ = spreadCount_ > 1 ? whole / static_cast<float>(spreadCount_) : whole;
        firstPage_ = false;
    }
    (void)main;
    layoutPage(result, child, pageWidth_, cross, context, mainFits, crossFits, childFlow);
}

// Scroll containers.

void layoutScrollContainerChildren(LayoutResult& result, const ContainerPolicy::ContextPtr& context,
                                   Container& scroll, const ContainerPolicy::FlowPtr& flow,
                                   float availableWidth, float availableHeight,
                                   bool sizeToContent) {
    // A length of at least this value marks an axis without a bound, and that axis becomes the
    // main one: 600 wide by 1000000 tall is laid out vertically. With both axes or neither
    // unbounded there is no scroll direction to follow, and the general child layout is used. The
    // policies are local, so their state starts fresh on each call.
    constexpr float kUnboundedScroll = 1000000.0f;
    const bool tall = availableHeight >= kUnboundedScroll;
    const bool wide = availableWidth >= kUnboundedScroll;
    if (tall && !wide) {
        VerticalLayoutPolicy policy;
        policy.layout(result, context, scroll, flow, availableWidth, availableHeight,
                      sizeToContent);
    } else if (wide && !tall) {
        HorizontalLayoutPolicy policy;
        policy.layout(result, context, scroll, flow, availableWidth, availableHeight,
                      sizeToContent);
    } else {
        LayoutUtils::layoutChildAt(result, context, &scroll, flow, availableWidth, availableHeight,
                                   sizeToContent, true);
    }
}

// Trial layout.

std::unique_ptr<Container> LinearLayoutPolicy::relayoutWithDoubledSize(
    ContainerPolicy& policy, const ContextPtr& context, Container& container, const FlowPtr& flow,
    float availableCross, bool sizeToContent, LayoutResult& trialResult) {
    // Lays out a copy of the container in a copied layout state, so that the trial works on its
    // own state and container. The answer is null when there is no flow, state or structure, or
    // when a copy cannot be made.
    auto state = flow ? flow->getOwner() : nullptr;
    if (!state || !container.getStructure()) return nullptr;
    std::shared_ptr<ILayoutState> trial;
    ILayoutState::copyFrom(trial, *state);
    if (!trial) return nullptr;
    std::unique_ptr<Container> copy =
        trial->buildContainer(container.getStructure(), container.getParent());
    if (!copy) return nullptr;
    // Prefers the iterator that the copied state already has for this element, and creates one in
    // the same story when there is none.
    FlowPtr trialFlow = trial->findFlowIterator(container.getElementId());
    if (!trialFlow)
        trialFlow = trial->createFlowIterator(container.getStructure(), flow->getStoryId(),
                                              container.getElementId());
    // Twice the page length along the main axis: when the cross axis is width, a page height of
    // 800 gives 1600. The value is widened to 64 bits before doubling. It stays 0 when the
    // section, its settings or that page size is absent.
    float extent = 0.0f;
    if (auto section = state->getSection()) {
        if (auto settings = section->getLayoutSettings()) {
            const OptionalInteger& page = policy.getCrossSizeSymbol() == kWidthSymbol
                                              ? settings->pageHeight
                                              : settings->pageWidth;
            if (page.set) extent = static_cast<float>(static_cast<int64_t>(page.value) * 2);
        }
    }
    // The swapped arguments put each length on its own axis for either policy. With width as the
    // cross axis, 600 available and an extent of 1600, the first call gives a width of 600 and the
    // second a height of 1600.
    const float width = policy.pickCross(availableCross, extent);
    const float height = policy.pickCross(extent, availableCross);
    layoutChildren(trialResult, policy, context, *copy, trialFlow, width, height, sizeToContent);
    return copy;
}

}  // namespace qz
