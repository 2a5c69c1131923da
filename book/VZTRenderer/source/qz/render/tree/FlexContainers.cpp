// The two flexible containers: scale-to-fit, which lays its content out at a design size and
// scales it into the space offered, and scroll, which shows the offered space as a window onto
// content laid out at its design size and pans through it, resting at page stops.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/resources/PageDecorator.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/tree/ContentInfo.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/LayoutUtils.h"
#include "qz/render/tree/SDKUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Lays content out at a design size and then fits it to the space offered, by scaling or by a
// pannable window. In both containers doLayout resolves the targets, remembers the offered size,
// puts the targets into the size fields and runs flexLayoutAtDesignSize. That ends in the
// container's own setSize, which records the natural size and derives the scale or the window from
// the offered size, so the offered size must be stored first. For scrolling, onLayoutComplete then
// sets up the viewport and page stops, and from then on hitTestComponent tracks drags and flicks
// through shared gesture state.
constexpr qzsdk::SymbolID kFlexFixedWidth = qzsdk::qzSymbol("fixed_width");
constexpr qzsdk::SymbolID kFlexFixedHeight = qzsdk::qzSymbol("fixed_height");
constexpr qzsdk::SymbolID kFlexEnabled = qzsdk::qzSymbol("enabled");
constexpr qzsdk::SymbolID kFlexConnectedPanels = qzsdk::qzSymbol("qz.connected_panels");
constexpr qzsdk::SymbolID kFlexConnectedSpread = qzsdk::qzSymbol("qz.connected_page_spread");

// Drag, flick, press, release and cancel events of the scroll container.
constexpr int32_t kFlexPress = 1;
constexpr int32_t kFlexRelease = 2;
constexpr int32_t kFlexCancel = 3;
constexpr int32_t kFlexDrag = 8;
constexpr int32_t kFlexFlick = 9;

// One design-size target: the first property that is set, resolved against the reference
// length; unbounded when neither is.
struct FlexTarget {
    float value = FlexContainer::kUnbounded;
    // Tells a length given by a property from the unbounded default; the refit loop of the
    // scale-to-fit container changes an axis only when this is set.
    bool fromProperty = false;
};

// The primary property hides the secondary one even if both are set. The reference is the offered
// extent of the same axis, so callers must read it before the size fields are overwritten.
FlexTarget flexTargetOf(const Container& c, qzsdk::SymbolID primary, qzsdk::SymbolID secondary,
                        float reference) {
    const OrientedPropertyList& view = c.getOrientedProperties();
    qzsdk::PropertyValue v = view.getProperty(primary);
    if (v.isUnset()) v = view.getProperty(secondary);
    if (v.isUnset()) return {};
    return {asMeasure(v, MeasureContext(c.getPropertyList(), reference)), true};
}

bool flexUnbounded(float target) {
    return target >= FlexContainer::kUnbounded;
}

// pan_zoom is enabled and nothing below lays itself out as overflow or scale-to-fit.
bool flexWantsPanZoom(const Container& c) {
    const qzsdk::PropertyValue v = c.getOrientedProperties().getProperty(csym::kPanZoom);
    return v.isSymbol() && v.asUnsignedInt() == kFlexEnabled &&
           ContainerUtils::findScaleFitOrOverflowDescendant(&c) == nullptr;
}

IDocument* flexDocumentOf(const Container& c) {
    DocumentRender* renderer = c.getDocumentRender();
    return renderer != nullptr ? renderer->getDocument() : nullptr;
}

// The book of the page answers yes to graphical highlights, or is a second-generation
// periodical.
bool flexBookOffersPanZoom(const Container& c) {
    if (IDocument* document = flexDocumentOf(c); document && document->hasGraphicalHighlights()) {
        return true;
    }
    qzsdk::PropertyValue generation;
    auto* book = const_cast<qzsdk::IDigitalBook*>(c.getDigitalBook());
    return SDKUtils::getTitleMetadatum(book, "periodicals_generation_V2", generation) &&
           generation.isNumber() && generation.asInt() != 0;
}

// One layout of the flow at the design size: stacked along the unbounded axis when only one
// is unbounded, else at the children's own positions. It ends with the container's setSize.
LayoutResult flexLayoutAtDesignSize(Container& c, const std::shared_ptr<LayoutContext>& context,
                                    const std::shared_ptr<ContentFlowIterator>& flow, float width,
                                    float height, bool loose) {
    LayoutResult result;
    // A design width of 600 without a height stacks the children downwards; the next branch
    // mirrors this for a bounded height. Both axes bounded, or both unbounded, go to
    // layoutChildAt, the one branch that uses loose.
    if (flexUnbounded(height) && !flexUnbounded(width)) {
        VerticalLayoutPolicy policy;
        policy.layout(result, context, c, flow, width, height, true);
    } else if (flexUnbounded(width) && !flexUnbounded(height)) {
        HorizontalLayoutPolicy policy;
        policy.layout(result, context, c, flow, width, height, true);
    } else {
        LayoutUtils::layoutChildAt(result, context, &c, flow, width, height, loose, true);
    }
    return result;
}

void flexSetUpPanZoom(Container& c) {
    PanZoomViewport& handler = c.ensureComponent();
    // Lets the reader enlarge up to five times.
    handler.setMaximumScale(5.0);
}

}  // namespace

// Scale-to-fit container.

void Scale2FitContainer::applyProperties(Container* parent,
                                         const std::shared_ptr<RenderPropertyList>& style) {
    FlexContainer::applyProperties(parent, style);
    // Without a parent the pan-and-zoom flag and the clip stay as they are.
    if (getParent() == nullptr) return;
    const OrientedPropertyList& view = getOrientedProperties();
    // Both tests must pass: the container's own properties and descendants, and what the book
    // offers.
    panZoomEnabled_ = flexWantsPanZoom(*this) && flexBookOffersPanZoom(*this);
    if (panZoomEnabled_) {
        flexSetUpPanZoom(*this);
        // A clip to the container's box would cut off content enlarged beyond it, so it goes when
        // pan-and-zoom is on.
        view.unsetProperty(csym::kClip);
    } else if (view.getProperty(csym::kClip).isUnset()) {
        // Clipping is merely the default here; a value already set, even false, is kept.
        view.setProperty(csym::kClip, qzsdk::PropertyValue::True, true);
    }
}

LayoutResult Scale2FitContainer::layoutContent(const std::shared_ptr<LayoutContext>& context) {
    return doLayout(context, nullptr);
}

LayoutResult Scale2FitContainer::layoutAtDesignSize(
    const std::shared_ptr<LayoutContext>& context, const std::shared_ptr<ContentFlowIterator>& flow,
    bool loose) {
    return flexLayoutAtDesignSize(*this, context, flow, targetWidth_, targetHeight_, loose);
}

// Lays out, looks at the resulting scale, and if the content shrank and left space unused on the
// axis with a design size, enlarges that axis and lays out again. There are at most four layouts.
LayoutResult Scale2FitContainer::doLayout(const std::shared_ptr<LayoutContext>& context,
                                          const std::shared_ptr<ContentFlowIterator>& flow) {
    const FlexTarget width = flexTargetOf(*this, kFlexFixedWidth, csym::kResourceWidth, getWidth());
    const FlexTarget height =
        flexTargetOf(*this, kFlexFixedHeight, csym::kResourceHeight, getHeight());
    targetWidth_ = width.value;
    targetHeight_ = height.value;
    // The size fields hold the offered space only until setSizeFields below; setSize needs it to
    // work out the scale.
    offeredWidth_ = getWidth();
    offeredHeight_ = getHeight();
    const bool loose = flexUnbounded(targetWidth_) || flexUnbounded(targetHeight_);
    LayoutResult result;
    std::shared_ptr<ContentFlowIterator> pass;
    for (int passes = 1;; ++passes) {
        // Needed on each pass, because the setSize at the end of the previous layout left the
        // scaled size in these fields.
        setSizeFields(targetWidth_, targetHeight_);
        // Each pass reads from a fresh clone, so a repeated layout starts at the same place in the
        // flow and consumes nothing from the original.
        pass = flow ? flow->clone() : nullptr;
        result = layoutAtDesignSize(context, pass, loose);
        // At 0.99 or more the content is practically at full size, so another pass would gain
        // nothing.
        if (scale_ >= 0.99 || refitLocked_) break;
        bool again = false;
        // Spare width means that the height limited the scale. A wider design size may let the
        // content reflow lower; this is tried only where the width was specified and the height
        // was left open.
        if (getWidth() < offeredWidth_ && width.fromProperty && !height.fromProperty &&
            offeredWidth_ > 0.0f) {
            const double ratio = scale_ * targetWidth_ / offeredWidth_;
            if (ratio > 0.0 && ratio < 0.95) {
                // Goes half of the way to the width that would fill the space. With 400 offered, a
                // target of 400 and a scale of 0.5, ratio is 0.5 and the target grows by half to
                // 600. A full step could overshoot, since the height changes with the width.
                targetWidth_ = static_cast<float>(targetWidth_ * (1.0 + (1.0 / ratio - 1.0) * 0.5));
                again = true;
            }
        } else if (getHeight() < offeredHeight_ && height.fromProperty && !width.fromProperty &&
                   offeredHeight_ > 0.0f) {
            const double ratio = scale_ * targetHeight_ / offeredHeight_;
            // From 0.95 on the space counts as filled, which keeps small differences from costing
            // another layout.
            if (ratio > 0.0 && ratio < 0.95) {
                targetHeight_ =
                    static_cast<float>(targetHeight_ * (1.0 + (1.0 / ratio - 1.0) * 0.5));
                again = true;
            }
        }
        if (!again || passes > 3) break;
        // The children of the rejected pass must go before the next one adds its own.
        removeAllChildren(true);
    }
    // Only the last pass counts: the caller's flow moves on to where that one stopped.
    if (flow && pass) flow->takePositionFrom(*pass);
    decorateFixedFormatContent(context);
    result.addElementRangeAlways(getElementId(), 1);
    return result;
}

void Scale2FitContainer::decorateFixedFormatContent(const std::shared_ptr<LayoutContext>& context) {
    // The decorations come from the renderer of the page the container is laid out on.
    DocumentRender* renderer = getDocumentRender();
    if (renderer == nullptr) return;
    decorateFixedFormatContainer(*this, renderer->getDecorationProvider(), context);
}

// Called at the end of a layout with the natural size. The smaller of the two factors is used for
// both axes, so proportions hold and the content fits both ways: 600 by 800 in a space of 300 by
// 600 gives factors 0.5 and 0.75, hence 300 by 400.
void Scale2FitContainer::setSize(float width, float height) {
    naturalWidth_ = width;
    naturalHeight_ = height;
    // Before the first layout no space was offered: that axis keeps its natural extent.
    const double widthFactor = width > 0.0f && offeredWidth_ > 0.0f ? offeredWidth_ / width : 1.0;
    const double heightFactor =
        height > 0.0f && offeredHeight_ > 0.0f ? offeredHeight_ / height : 1.0;
    // The scale is not capped at 1, so small content grows: 100 by 100 in 300 by 200 gives 2.
    // Content without any extent gets 1.
    scale_ = width > 0.0f || height > 0.0f ? std::min(widthFactor, heightFactor) : 1.0;
    FlexContainer::setSize(static_cast<float>(width * scale_), static_cast<float>(height * scale_));
}

// Multiplies its own scale with that of the base class, so nested scalings add up as a product.
double Scale2FitContainer::getTotalScale() const {
    return scale_ * FlexContainer::getTotalScale();
}

GenericMatrix33<double> Scale2FitContainer::getTransformToParent(bool withPanZoom,
                                                                 bool flag) const {
    GenericMatrix33<double> base = FlexContainer::getTransformToParent(withPanZoom, flag);
    // Callers that ask for no pan-and-zoom get the placement without the scaling. A zero scale is
    // left out too, since it would make a matrix that cannot be inverted.
    if (!withPanZoom || scale_ == 0.0) return base;
    GenericMatrix33<double> scaled = GenericMatrix33<double>::fromLinear(scale_, 0.0, 0.0, scale_);
    // The scaling applies first, then the base transform.
    GenericMatrix33<double> result;
    GenericMatrix33<double>::multiply(result, base, scaled);
    return result;
}

std::shared_ptr<PaginationLayoutPolicy> Scale2FitContainer::getPaginationLayoutPolicy() const {
    return std::make_shared<OverflowLayoutPolicy>();
}

// Turns a point into percentages of the natural size, so the position does not depend on the
// current scale. With a scale of 0.5 and a box starting at 20, x = 170 becomes 300, which is 50
// percent of a natural width of 600.
bool Scale2FitContainer::getPositionForPoint(const Point& point, qzsdk::Position& position) const {
    const Rectangle box = getContentRect();
    const double scale = scale_ != 0.0 ? scale_ : 1.0;
    // The clamp pulls points outside the box to the nearest edge of the design size, so this
    // method answers true for each point. Dividing by the scale undoes setSize.
    const double x = std::clamp((point.x - box.left()) / scale, 0.0,
                                static_cast<double>(std::max(targetWidth_, 0.0f)));
    const double y = std::clamp((point.y - box.top()) / scale, 0.0,
                                static_cast<double>(std::max(targetHeight_, 0.0f)));
    const double percentX = naturalWidth_ > 0.0f ? x * 100.0 / naturalWidth_ : 0.0;
    const double percentY = naturalHeight_ > 0.0f ? y * 100.0 / naturalHeight_ : 0.0;
    position = qzsdk::Position(getElementId(), qzsdk::ElementOffset(percentX, percentY));
    return true;
}

// Gives the ordinals of the content with this container as owner. The list is collected once and
// served from scaleGroup_ afterwards; the lock is held throughout, so two readers cannot both fill
// it.
void Scale2FitContainer::registerOrdinal(std::vector<OrdinalEntry>& table) const {
    std::lock_guard<std::mutex> lock(scaleGroupMutex_);
    if (!scaleGroup_.empty()) {
        // A cached or shared group replaces whatever the table held.
        table = scaleGroup_;
        return;
    }
    const qzsdk::PropertyValue connected =
        getOrientedProperties().getProperty(kFlexConnectedPanels);
    // Connected panels bypass the cache: entries go straight into the caller's table, and those
    // that have an owner keep it.
    if (!connected.isUnset() && connected.asBool()) {
        FlexContainer::registerOrdinal(table);
        for (OrdinalEntry& entry : table) {
            if (entry.properties && entry.owner == 0) entry.owner = getElementId();
        }
        return;
    }
    FlexContainer::registerOrdinal(scaleGroup_);
    for (OrdinalEntry& entry : scaleGroup_) {
        // Here the owner is overwritten even if a nested container had set one; entries without
        // properties are left alone.
        if (entry.properties) entry.owner = getElementId();
    }
    table = scaleGroup_;
}

// Gives the same list to each scale-to-fit child of the parent, so that registerOrdinal on any of
// them returns the whole group. An empty list makes them collect their own again.
void Scale2FitContainer::shareScaleGroup(const std::vector<OrdinalEntry>& list) {
    const Container* parent = getParent();
    if (parent == nullptr) return;
    for (Container* sibling : parent->getChildren()) {
        // The group lists are replaced without their locks, as the layout thread owns them.
        if (auto* fit = dynamic_cast<Scale2FitContainer*>(sibling)) fit->scaleGroup_ = list;
    }
}

// Returns a copy, so the caller can go on using it after the lock is released.
std::vector<OrdinalEntry> Scale2FitContainer::getScaleGroup() const {
    std::lock_guard<std::mutex> lock(scaleGroupMutex_);
    return scaleGroup_;
}

// Scroll container.

ScrollContainer::PagingTextSource& ScrollContainer::pagingTextSource() {
    static PagingTextSource source;
    return source;
}

void ScrollContainer::setPagingTextSource(PagingTextSource source) {
    pagingTextSource() = std::move(source);
}

ScrollContainer::ScrollContainer(std::shared_ptr<const RenderPropertyList> propertyList)
    : FlexContainer(std::move(propertyList)) {
    // Asked for at construction, so scrolling does not depend on the pan_zoom property;
    // applyProperties only adds the larger maximum scale.
    ensureComponent();
}

void ScrollContainer::applyProperties(Container* parent,
                                      const std::shared_ptr<RenderPropertyList>& style) {
    FlexContainer::applyProperties(parent, style);
    if (!flexWantsPanZoom(*this)) return;
    IDocument* document = flexDocumentOf(*this);
    // Unlike scale-to-fit, the clip is dropped for fixed-layout documents alone; elsewhere the
    // window keeps its clip while zooming.
    if (document != nullptr && document->isFixedLayout()) {
        getOrientedProperties().unsetProperty(csym::kClip);
    }
    flexSetUpPanZoom(*this);
}

LayoutResult ScrollContainer::layoutContent(const std::shared_ptr<LayoutContext>& context) {
    return doLayout(context, nullptr);
}

LayoutResult ScrollContainer::doLayout(const std::shared_ptr<LayoutContext>& context,
                                       const std::shared_ptr<ContentFlowIterator>& flow) {
    // A later layout keeps the targets of the first.
    if (!(targetWidth_ > 0.0f)) {
        targetWidth_ = flexTargetOf(*this, kFlexFixedWidth, csym::kResourceWidth, getWidth()).value;
    }
    if (!(targetHeight_ > 0.0f)) {
        targetHeight_ =
            flexTargetOf(*this, kFlexFixedHeight, csym::kResourceHeight, getHeight()).value;
    }
    // Read before the design size overwrites the fields; setSize cuts the window to these values.
    offeredWidth_ = getWidth();
    offeredHeight_ = getHeight();
    setSizeFields(targetWidth_, targetHeight_);
    const qzsdk::PropertyValue fit = getOrientedProperties().getProperty(csym::kFitWidth);
    // An unset fit-width property counts as true.
    const bool loose = fit.isUnset() || fit.asBool();
    return flexLayoutAtDesignSize(*this, context, flow, targetWidth_, targetHeight_, loose);
}

// Keeps the full size as the natural one but shows no more than was offered: content of 800 by
// 2400 in a space of 800 by 600 is shown at 800 by 600, while the viewport handler still receives
// 800 by 2400.
void ScrollContainer::setSize(float width, float height) {
    naturalWidth_ = width;
    naturalHeight_ = height;
    // Before the first layout no space was offered: the natural size is shown.
    const float shownWidth = offeredWidth_ > 0.0f ? std::min(width, offeredWidth_) : width;
    const float shownHeight = offeredHeight_ > 0.0f ? std::min(height, offeredHeight_) : height;
    FlexContainer::setSize(shownWidth, shownHeight);
    const std::shared_ptr<PanZoomViewport>& handler = getPanZoomHandler();
    if (!handler) return;
    handler->setViewportSize(naturalWidth_, naturalHeight_, false);
    Container* first = getFirstChild();
    if (first == nullptr) return;
    const qzsdk::PropertyValue layout = first->getOrientedProperties().getProperty(csym::kLayout);
    // For a connected spread the range to pan over is the margin box of the first child, not the
    // natural size of the container.
    if (layout.isSymbol() && layout.asUnsignedInt() == kFlexConnectedSpread) {
        const Rectangle margins = first->getMarginRect();
        handler->setExtent(margins.width, margins.height);
    }
}

// Ignores the space passed in and aligns within the offered space or the content, whichever is
// larger. On an unbounded axis with 600 offered, a child of 200 is aligned within 600 and one of
// 1500 within 1500, so it is not pushed out of the start.
bool ScrollContainer::alignChild(Container* child, float availableWidth, float availableHeight,
                                 qzsdk::SymbolID axis, float* dx, float* dy) {
    (void)availableWidth;
    (void)availableHeight;
    float w = getWidth();
    float h = getHeight();
    if (child != nullptr) {
        const Rectangle margins = child->getMarginRect(this);
        if (flexUnbounded(targetWidth_)) w = margins.width;
        if (flexUnbounded(targetHeight_)) h = margins.height;
    }
    return FlexContainer::alignChild(child, std::max(offeredWidth_, w), std::max(offeredHeight_, h),
                                     axis, dx, dy);
}

// Switches from layout to scrolling: before this, hitTestComponent leaves events to the base
// class. The given zoom becomes both the starting scale and the smallest one.
void ScrollContainer::onLayoutComplete(int zoom) {
    FlexContainer::onLayoutComplete(zoom);
    scrollActive_ = true;
    // Calls the base version because the container's own setSize would overwrite the natural size
    // with that of the window.
    FlexContainer::setSize(offeredWidth_, offeredHeight_);
    if (const std::shared_ptr<PanZoomViewport>& handler = getPanZoomHandler()) {
        handler->setViewportSize(naturalWidth_, naturalHeight_, false);
        // The handler's viewport is the content's natural size here, not the window onto it:
        // its own range would push the view off the content, so the container keeps the view
        // at its page stops itself.
        handler->setClampingEnabled(false);
        handler->setMinimumScale(zoom);
        handler->zoomTo(zoom, std::nullopt, 0, true);
    }
    // The stops are rebuilt for the new zoom, which is stored in each of them.
    rebuildPageStops(zoom);
}

// Collects the vertical resting places, one for each image of the page. An unknown answer keeps
// the stops there are; any other answer clears them first, and only a text that was read can bring
// new ones.
void ScrollContainer::rebuildPageStops(double zoom) {
    auto* page = dynamic_cast<RenderDocPage*>(getPageRoot());
    const PagingTextSource& source = pagingTextSource();
    std::string paging;
    const int answer = page != nullptr && source ? source(*page, paging) : kPagingUnknown;
    if (answer == kPagingUnknown) return;
    pageStops_.clear();
    if (answer != kPagingRead) return;
    // Equal targets count as landscape. A paging text of "always" or of this very orientation
    // means no stops.
    const char* orientation = targetWidth_ < targetHeight_ ? "portrait" : "landscape";
    if (paging == "always" || paging == orientation) return;
    std::shared_ptr<ContainerIterator> walk = page->getContainerIterator(nullptr);
    if (!walk) return;
    double y = 0.0;
    for (auto node = walk->nextOfType(2); node && !node->isNull(); node = walk->nextOfType(2)) {
        const std::shared_ptr<ImageData> data = node->getImageData();
        // An image without data ends the walk, since the offsets after it could not be worked out;
        // the stops found so far remain.
        if (!data) break;
        // The first image rests at the top; each further one one image height below.
        if (!pageStops_.empty()) y += data->height;
        // Offsets are in unscaled content units: three images 1000 high rest at 0, 1000 and 2000.
        pageStops_.push_back({0.0f, static_cast<float>(y), zoom});
    }
    // A single stop leaves nothing to move between, so the container pans freely instead.
    if (pageStops_.size() == 1) pageStops_.clear();
}

// Without stops it returns index 0, which is not a valid index then, so callers must check the
// list before using it.
std::pair<size_t, double> ScrollContainer::findNearestStop() const {
    if (pageStops_.empty()) return {0, 0.0};
    const std::shared_ptr<PanZoomViewport>& handler = getPanZoomHandler();
    const PanZoomViewport::OffsetAndScale view =
        handler ? handler->getOffsetAndScale() : PanZoomViewport::OffsetAndScale();
    // The view's offset is scaled and the stops are not: 3000 at a scale of 2 is compared as 1500.
    const double y = view.scale != 0.0 ? view.y / view.scale : view.y;
    size_t nearest = 0;
    double distance = y - pageStops_[0].y;
    // The walk ends at the first stop that is no nearer, which is enough because the stops ascend.
    // At 1500 between 1000 and 2000 the tie stays with 1000.
    while (nearest + 1 < pageStops_.size() &&
           std::abs(pageStops_[nearest + 1].y - y) < std::abs(distance)) {
        ++nearest;
        distance = std::abs(pageStops_[nearest].y - y);
    }
    return {nearest, distance};
}

// A drag starts undecided in gestureState_ 0, where movement adds up until it passes a threshold.
// State 1 means a sideways drag was given up to the containers above, state 2 that this container
// pans. Events other than drags return it to 0.
EventResult ScrollContainer::hitTestComponent(const LocationEvent& event, const Point& point) {
    if (!scrollActive_) return FlexContainer::hitTestComponent(event, point);
    EventResult handled;
    handled.handled = 1;
    const EventResult notHandled;
    const float dpi = static_cast<float>(getOrientedProperties().getDpi());
    // A twenty-fifth of an inch: 12 pixels at 300 dpi. Smaller movements are taken but move
    // nothing.
    const float threshold = dpi * 0.04f;
    if (event.getKind() == kFlexDrag) {
        if (gestureState_ == 1) return handled;
        if (gestureState_ == 0) {
            dragDx_ += event.getMovement().x;
            dragDy_ += event.getMovement().y;
            const bool acrossX = std::abs(dragDx_) > threshold;
            const bool acrossY = std::abs(dragDy_) > threshold;
            if (!acrossX && !acrossY) return handled;
            dragDx_ = 0.0f;
            dragDy_ = 0.0f;
            // Sideways movement is looked at first, even if the vertical threshold was passed by
            // the same event.
            if (acrossX) {
                const auto [stop, distance] = findNearestStop();
                if (distance < 1.0) {
                    const std::shared_ptr<PanZoomViewport>& handler = getPanZoomHandler();
                    // With no stops findNearestStop reports a distance of 0, so a sideways drag is
                    // given up as well; this check only keeps the missing stop from being read.
                    if (handler && stop < pageStops_.size()) {
                        const PageStop& at = pageStops_[stop];
                        // scrollTo gets a scaled offset, so the unscaled stop is multiplied by its
                        // zoom: 1000 at 1.5 becomes 1500.
                        handler->scrollTo(Point{static_cast<float>(at.x * at.zoom),
                                                static_cast<float>(at.y * at.zoom)},
                                          0, true);
                    }
                    gestureState_ = 1;
                    return notHandled;
                }
            }
            gestureState_ = 2;
        }
    } else {
        gestureState_ = 0;
        if (event.getKind() == kFlexPress) return handled;
    }
    if (!pageStops_.empty()) return answerWithStops(event, point);
    EventResult answer = FlexContainer::hitTestComponent(event, point);
    // Once the container pans, its drags are reported as taken even when the base class did not
    // claim them.
    if (gestureState_ == 2 && event.getKind() == kFlexDrag) answer.handled = 1;
    return answer;
}

// Expects at least one stop, which the caller has checked. Only a flick moves between stops;
// release and cancel are answered as unhandled without reaching the base class.
EventResult ScrollContainer::answerWithStops(const LocationEvent& event, const Point& point) {
    const int32_t kind = event.getKind();
    if (kind == kFlexRelease || kind == kFlexCancel) return EventResult();
    if (kind != kFlexFlick) {
        EventResult answer = FlexContainer::hitTestComponent(event, point);
        if (gestureState_ == 2 && kind == kFlexDrag) answer.handled = 1;
        return answer;
    }
    EventResult handled;
    handled.handled = 1;
    const std::shared_ptr<PanZoomViewport>& handler = getPanZoomHandler();
    // With a single stop or no handler the flick is taken and the view stays where it is.
    if (pageStops_.size() < 2 || !handler) return handled;
    const double dpi = getOrientedProperties().getDpi();
    const double velocity = event.getMovement().y;
    auto [stop, distance] = findNearestStop();
    const PanZoomViewport::OffsetAndScale view = handler->getOffsetAndScale();
    // The sign tells on which side of the nearest stop the view lies: negative above it, positive
    // below.
    const double offset = (view.scale != 0.0 ? view.y / view.scale : view.y) - pageStops_[stop].y;
    // Needs a flick faster than five inches a second, 1500 at 300 dpi, and a view already on the
    // far side of the nearest stop. At 900, between 0 and 1000, the nearest is 1000: a downward
    // flick goes back to 0, while an upward one keeps 1000, which already lies ahead. Stepping on
    // from there would skip a page.
    if (stop > 0 && velocity > 5.0 * dpi && offset < 0.0) {
        --stop;
    } else if (velocity < -5.0 * dpi && offset > 0.0 && stop + 1 < pageStops_.size()) {
        ++stop;
    }
    (void)distance;
    // The view glides to the stop, starting at the flick's speed.
    const PageStop& to = pageStops_[stop];
    // The view moves against the finger, so the starting velocity is negated.
    handler->flingTo(Point{static_cast<float>(to.x), static_cast<float>(to.y)},
                     Point{-0.0f, static_cast<float>(-velocity)});
    return handled;
}

}  // namespace qz
