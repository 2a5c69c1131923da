// What a fixed frame lends the page around it: the style of the resource it shows, the
// outline of qz.border_path that text wraps around, and the cover-page rule.
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/Resource.h"
#include "model/Structure.h"
#include "qz/graphics/ZRVObjects.h"
#include "qz/render/kinds/FixedFrameContent.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/VectorShapes.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/render/text/PolygonSplitter.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

constexpr qzsdk::PropertyName kShapeBorderPath = qzsdk::qzSymbol("qz.border_path");
constexpr qzsdk::PropertyName kShapeWidth = qzsdk::qzSymbol("width");
constexpr qzsdk::PropertyName kShapeHeight = qzsdk::qzSymbol("height");

}  // namespace

// Resource style.

void FixedFrameContent::applyProperties(Container* parent,
                                        const std::shared_ptr<RenderPropertyList>& style) {
    // The border path is read last, so the read sees the property list after the resource's style
    // has been put under it.
    Container::applyProperties(parent, style);
    applyResourceStyle();
    readBorderPath();
}

void FixedFrameContent::applyResourceStyle() {
    const std::shared_ptr<const RenderPropertyList>& own = getPropertyList();
    if (!own || !own->getProperties() || getActiveResourceName() == 0) return;
    // Once per list: the list the resource's style was put under keeps it.
    if (resourceStyled_ == own->getProperties().get()) return;
    // No resource, or one without a property list, leaves resourceStyled_ as it was, so the next
    // call tries again.
    const std::shared_ptr<qzsdk::IResource> resource = getResolvedResource();
    if (!resource) return;
    const std::shared_ptr<qzsdk::__PropertyList> base =
        resource->getPropertyList();
    if (!base) return;
    auto& list = const_cast<RenderPropertyList&>(*own);
    list.rebaseOn(base);
    // The address is taken again after rebaseOn, because the next call compares it with the list
    // as the rebase left it.
    resourceStyled_ = list.getProperties().get();
}

// Border path.

void FixedFrameContent::readBorderPath() {
    // Cleared before the lookup, so a style applied anew without a path leaves no outline from the
    // former one.
    borderPath_.clear();
    borderPathTop_ = 0.0f;
    std::vector<float> values;
    if (!readZRVPathValue(getOrientedProperties().getProperty(kShapeBorderPath), values)) return;
    PolygonSplitter polygon;
    // Scale 1 keeps the bands in fractions of the intrinsic size; rebuildKnockoutEdges multiplies
    // them by the laid-out size.
    runPathCommands(values.data(), values.size(), polygon, 1.0f, 1.0f);
    polygon.closePath();
    borderPath_ = polygon.getBands();
    if (!borderPath_.empty()) borderPathTop_ = polygon.getTopY();
}

bool FixedFrameContent::hasRisingBorderPath() const {
    return !borderPath_.empty() && borderPathTop_ < 0.0f && !crop_;
}

float FixedFrameContent::borderPathTargetHeight(float targetHeight) const {
    if (!hasRisingBorderPath()) return targetHeight;
    const float topMargin = getBoxModel().margin().getNumber(BoxEdges::kTop);
    // Solves for the height at which frame and rising part together fill target plus margin. With
    // a path top of -0.25, a top margin of 10 and a target of 100 this gives 110 / 1.25 = 88: the
    // path rises 22, of which the margin holds 10, and 88 + 12 is 100 again. A margin of 30
    // already holds the rise, and min keeps the 100.
    return std::min(targetHeight, (targetHeight + topMargin) / (1.0f - borderPathTop_));
}

void FixedFrameContent::applyBorderPathTop() {
    if (!hasRisingBorderPath()) return;
    // The rise in laid-out units, made positive: a path top of -0.25 at scale 0.44 on an intrinsic
    // height of 200 gives 22.
    const float above = -(borderPathTop_ * sizePair_.second * intrinsicHeight_.value_or(0.0f));
    const float topMargin = getBoxModel().margin().getNumber(BoxEdges::kTop);
    if (!(topMargin < above)) return;
    mutableBoxModel().margin().setSide(BoxEdges::kTop, above, 0x80);
    // Only the growth of the margin is taken from the available height, as the old margin was not
    // part of it: 22 - 10 = 12.
    setAvailableDimensions(getAvailableWidth(), getAvailableHeight() - (above - topMargin));
}

void FixedFrameContent::rebuildKnockoutEdges() {
    knockoutEdges_ = ShapeEdgeList();
    const float w = intrinsicWidth_.value_or(0.0f) * sizePair_.first;
    const float h = intrinsicHeight_.value_or(0.0f) * sizePair_.second;
    // The crop's corner is in intrinsic units, so it is scaled before the outline is moved by it:
    // x = 50 at scale 0.5 moves the bands 25 to the left.
    const float dx = crop_ ? -crop_->x * sizePair_.first : 0.0f;
    const float dy = crop_ ? -crop_->y * sizePair_.second : 0.0f;
    for (const ShapeEdge& band : borderPath_) knockoutEdges_.insertSorted(band.scaled(w, h).translated(dx, dy));
}

bool FixedFrameContent::addKnockoutRegion(ShapeEdgeList& edges) {
    if (knockoutEdges_.empty()) return Container::addKnockoutRegion(edges);
    const Rectangle box =
        ContainerUtils::transformRect(getContentRect(), getTransformToParent(false, true));
    // A copy is moved, so knockoutEdges_ stays in the content box and a second call does not shift
    // it twice.
    ShapeEdgeList own = knockoutEdges_;
    own.translate(box.left(), box.top());
    edges.mergeWith(own);
    return true;
}

// Cover page.

void FixedFrameContent::applyBoxSplit(const std::shared_ptr<LayoutContext>& context,
                                      const ContentFlowIterator* flow) {
    Container::applyBoxSplit(context, flow);
    if (RendererProperty::isCoverPage == 0) return;
    const PropertyValue cover = getOrientedProperties().getProperty(RendererProperty::isCoverPage);
    if (cover.isUnset() || !cover.asBool()) return;
    const PropertyValue full = PropertyValue::fromFloat(100.0f, PropertyValue::percent);
    // The size goes both into the property view and into the container's stored values, so code
    // reading either one finds 100 percent.
    getOrientedProperties().setProperty(kShapeWidth, full, true);
    getOrientedProperties().setProperty(kShapeHeight, full, true);
    setWidthValue(full);
    setHeightValue(full);
}

}  // namespace qz
