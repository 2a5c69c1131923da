// Plug-in content: reading the plug-in's identity, laying out and fitting the box, and placing
// it on the page for the host.
#include "qz/render/kinds/PluginContent.h"

#include <algorithm>

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

// Lays out a box for plug-in content and records in the shared placement_ what the host needs to
// show it. Layout comes first: it sizes the box, shrinks it if asked to, then stores the crop, the
// page size and the identifying texts and symbols. Updating the backgrounds later reads that crop
// and size back and adds the page's converted origin and scale, so it relies on a layout having
// run.
constexpr qzsdk::PropertyName kPluginMime = qzsdk::qzSymbol("mime");
constexpr qzsdk::PropertyName kPluginTarget = qzsdk::qzSymbol("target");
constexpr qzsdk::PropertyName kPluginManifest = qzsdk::qzSymbol("manifest");
constexpr qzsdk::PropertyName kPluginResourceName = qzsdk::qzSymbol("resource_name");
constexpr qzsdk::PropertyName kPluginFixedWidth = qzsdk::qzSymbol("fixed_width");
constexpr qzsdk::PropertyName kPluginWidth = qzsdk::qzSymbol("width");
constexpr qzsdk::PropertyName kPluginHeight = qzsdk::qzSymbol("height");
constexpr qzsdk::SymbolID kPluginContentBounds = qzsdk::qzSymbol("content_bounds");

// Gives an empty string when the property isn't a string or its text can't be resolved. The string
// table is passed as null when the view has no property list.
std::string pluginText(const OrientedPropertyList& view, qzsdk::PropertyName name) {
    const PropertyValue v = view.getProperty(name);
    if (!v.isString()) return {};
    const auto& list = view.getPropertyList();
    const auto* table = list && list->getProperties() ? list->getProperties()->getStringTable() : nullptr;
    const char* text = v.asRawString(table);
    return text != nullptr ? text : std::string();
}

// Zero stands for a missing property or one that isn't a symbol.
qzsdk::SymbolID pluginSymbol(const OrientedPropertyList& view, qzsdk::PropertyName name) {
    const PropertyValue v = view.getProperty(name);
    return v.isSymbol() ? v.asUnsignedInt() : 0;
}

}  // namespace

uint32_t DynamicPluginId::getKey() const {
    return text_ ? text_->id() : 0;
}

const char* DynamicPluginId::getText() const {
    return text_ ? text_->cstring() : nullptr;
}

std::shared_ptr<PluginId> PluginContent::getPluginId() {
    // Created on first use and then kept, so the id keeps the element id passed at that moment.
    if (!pluginId_) pluginId_ = std::make_shared<ContentPluginId>(getElementId());
    return pluginId_;
}

void PluginContent::setPositionRange(qzsdk::Position& start, qzsdk::Position& end) {
    // Swapping hands the previous range back through the caller's arguments.
    std::swap(start_, start);
    std::swap(end_, end);
}

qzsdk::Position PluginContent::getStartPosition() const {
    // An element id of 0 marks the position as not set; start and end fall back to the container's
    // independently.
    return start_.getElementID() != 0 ? start_ : Container::getStartPosition();
}

qzsdk::Position PluginContent::getEndPosition() const {
    return end_.getElementID() != 0 ? end_ : Container::getEndPosition();
}

bool PluginContent::loadResource() {
    const OrientedPropertyList& view = getOrientedProperties();
    placement_.setTexts(pluginText(view, kPluginMime), pluginText(view, kPluginTarget));
    placement_.setIds(pluginSymbol(view, kPluginManifest), pluginSymbol(view, kPluginResourceName));
    return true;
}

LayoutResult PluginContent::doLayout(const std::shared_ptr<LayoutContext>& context,
                                     const std::shared_ptr<ContentFlowIterator>& flow) {
    LayoutResult result = FixedFrameContent::doLayout(context, flow);
    const auto [sx, sy] = getSizePair();
    Rectangle page{0.0f, 0.0f, getWidth(), getHeight()};
    // With a crop, the page is the whole uncropped content at the box's scale, not the box itself.
    // At scale 0.5, intrinsic 400 by 300 gives a page of 200 by 150, and a crop x of 40 becomes
    // 20.
    if (hasCrop()) {
        const Rectangle crop = getEdgeOffsets();
        placement_.setCrop({crop.x * sx, crop.y * sy, crop.width * sx, crop.height * sy});
        const auto [iw, ih] = getIntrinsicSize();
        page.width = iw * sx;
        page.height = ih * sy;
    }
    placement_.setPageRect(page);
    loadResource();
    return result;
}

void PluginContent::performLayout(BoxLayoutOutcome& outcome, float width, float height, int mode) {
    FixedFrameContent::performLayout(outcome, width, height, mode);
    const Container* parent = getParent();
    // Shrinking needs an overflow, explicit width and height, and the fixed-width property on the
    // parent or one of its ancestors.
    if ((outcome.widthFits && outcome.heightFits) || getWidthValue().isUnset() ||
        getHeightValue().isUnset() || parent == nullptr ||
        !parent->getOrientedProperties().existsIncludingAncestor(kPluginFixedWidth)) {
        return;
    }
    const float w = getWidth(), h = getHeight();
    // A box without extent cannot be scaled to the available area.
    if (!(w > 0.0f) || !(h > 0.0f)) return;
    // The smaller ratio keeps the proportions: without margins, 400 by 300 in 200 by 240 gives
    // min(0.5, 0.8), so 200 by 150.
    const float s = std::min((width - getMarginLeft()) / w, (height - getMarginTop()) / h);
    const OrientedPropertyList& view = getOrientedProperties();
    view.setProperty(kPluginWidth, PropertyValue::fromFloat(s * w, PropertyValue::px), true);
    view.setProperty(kPluginHeight, PropertyValue::fromFloat(s * h, PropertyValue::px), true);
    setWidthValue(PropertyValue::fromFloat(s * w, PropertyValue::px));
    setHeightValue(PropertyValue::fromFloat(s * h, PropertyValue::px));
    // Runs the base layout again so the outcome reflects the reduced size.
    Container::performLayout(outcome, width, height, 0);
}

Container* PluginContent::create(const std::shared_ptr<const RenderPropertyList>& properties) {
    return new PluginContent(properties);
}

void PluginContent::updateBackgrounds() {
    // Called for its effect on placement_; the returned point isn't needed here.
    computePagePlacement();
    Container::updateBackgrounds();
}

Point PluginContent::computePagePlacement() {
    const Rectangle crop = placement_.getCrop();
    const Rectangle border = getBorderRect();
    // A negative width means x is the right edge: x 100 with width -40 starts at 60. Subtracting
    // the crop offset then moves from the visible corner to the uncropped page's corner.
    const float x = (border.width < 0.0f ? border.x + border.width : border.x) - crop.x;
    const float y = (border.height < 0.0f ? border.y + border.height : border.y) - crop.y;
    Rectangle page = *placement_.getPageRect();
    const Rectangle converted = ContainerUtils::convertRect({x, y, page.width, page.height}, this,
                                                            nullptr, false, false);
    page.x = converted.x;
    page.y = converted.y;
    placement_.setPageRect(page);
    // The page keeps its unconverted size, so the scale carries the conversion's effect on width;
    // an empty page gets 1.
    placement_.setScale(page.width > 0.0f ? converted.width / page.width : 1.0);
    const Rectangle bounds = getBoundsRect(kPluginContentBounds, true);
    return {bounds.width < 0.0f ? bounds.x + bounds.width : bounds.x,
            bounds.height < 0.0f ? bounds.y + bounds.height : bounds.y};
}

}  // namespace qz
