// The scale-to-fit container: its design size, widened over a few passes while the content
// would shrink too much, the scale into the offered size, its transform and coordinate
// positions, and the scale group its connected panels share.
#include "qz/render/text/Scale2FitContainer.h"

#include <algorithm>
#include <mutex>

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/layout/SDKUtils.h"
#include "qz/render/resources/PageDecorator.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kScaleFitConnectedPanels = qzsdk::qzSymbol("qz.connected_panels");

// The book of the page answers yes to graphical highlights, or is a second-generation
// periodical.
bool scaleFitBookOffersPanZoom(const Container& c, IDocument* document) {
    if (document != nullptr && document->hasGraphicalHighlights()) return true;
    qzsdk::PropertyValue generation;
    auto* book = const_cast<qzsdk::IDigitalBook*>(c.getDigitalBook());
    return SDKUtils::getTitleMetadatum(book, "periodicals_generation_V2", generation) &&
           generation.isNumber() && generation.asInt() != 0;
}

}  // namespace

void Scale2FitContainer::applyProperties(Container* parent,
                                         const std::shared_ptr<RenderPropertyList>& style) {
    FlexContainer::applyProperties(parent, style);
    // Without a parent, pan and zoom and the clip default stay as they were.
    if (getParent() == nullptr) return;
    const OrientedPropertyList& view = getOrientedProperties();
    panZoomEnabled_ = wantsPanZoom() && scaleFitBookOffersPanZoom(*this, documentOf());
    if (panZoomEnabled_) {
        setUpPanZoom();
        // With pan and zoom the clip is removed even if the style set one. Otherwise clipping is
        // turned on unless the style already decided it.
        view.unsetProperty(csym::kClip);
    } else if (view.getProperty(csym::kClip).isUnset()) {
        view.setProperty(csym::kClip, qzsdk::PropertyValue::True, true);
    }
}

LayoutResult Scale2FitContainer::layoutContent(const std::shared_ptr<LayoutContext>& context) {
    return doLayout(context, nullptr);
}

LayoutResult Scale2FitContainer::layoutAtDesignSize(
    const std::shared_ptr<LayoutContext>& context, const std::shared_ptr<ContentFlowIterator>& flow,
    bool loose) {
    return layoutFlowAtDesignSize(context, flow, targetWidth_, targetHeight_, loose);
}

// Lays the content out at the design size, lets setSize compute the scale, and repeats with a
// larger design size while the content would shrink too much and leave offered space unused. At
// most four layouts are made.
LayoutResult Scale2FitContainer::doLayout(const std::shared_ptr<LayoutContext>& context,
                                          const std::shared_ptr<ContentFlowIterator>& flow) {
    const DesignTarget width = designTargetOf(kFixedWidth, csym::kResourceWidth, getWidth());
    const DesignTarget height = designTargetOf(kFixedHeight, csym::kResourceHeight, getHeight());
    targetWidth_ = width.value;
    targetHeight_ = height.value;
    // The offered size is saved before the loop, because setSizeFields and setSize replace what
    // getWidth and getHeight return.
    offeredWidth_ = getWidth();
    offeredHeight_ = getHeight();
    const bool loose = isUnbounded(targetWidth_) || isUnbounded(targetHeight_);
    LayoutResult result;
    std::shared_ptr<ContentFlowIterator> pass;
    for (int passes = 1;; ++passes) {
        setSizeFields(targetWidth_, targetHeight_);
        // Each pass works on its own copy, so all of them start at the same place in the flow.
        // Only the last one's position is handed back after the loop.
        pass = flow ? flow->clone() : nullptr;
        result = layoutAtDesignSize(context, pass, loose);
        if (scale_ >= 0.99 || refitLocked_) break;
        bool again = false;
        // The width grows only if the design fixes it and leaves the height free, and the scaled
        // result is narrower than the offer. The height then limits the scale, and wider lines can
        // make the content less tall.
        if (getWidth() < offeredWidth_ && width.fromProperty && !height.fromProperty &&
            offeredWidth_ > 0.0f) {
            const double ratio = scale_ * targetWidth_ / offeredWidth_;
            if (ratio > 0.0 && ratio < 0.95) {
                // The ratio is the part of the offered width that the scaled design fills. With
                // 600 offered, a target of 600 and a scale of 0.5 it is 0.5, and the target
                // becomes 600 * (1 + (2 - 1) * 0.5) = 900. Only half the correction is taken,
                // since the new layout changes the scale as well.
                targetWidth_ = static_cast<float>(targetWidth_ * (1.0 + (1.0 / ratio - 1.0) * 0.5));
                again = true;
            }
        } else if (getHeight() < offeredHeight_ && height.fromProperty && !width.fromProperty &&
                   offeredHeight_ > 0.0f) {
            // The same with the axes swapped: 800 offered, a target of 1000 and a scale of 0.64
            // give 0.8, so the target grows to 1000 * 1.125 = 1125.
            const double ratio = scale_ * targetHeight_ / offeredHeight_;
            if (ratio > 0.0 && ratio < 0.95) {
                targetHeight_ =
                    static_cast<float>(targetHeight_ * (1.0 + (1.0 / ratio - 1.0) * 0.5));
                again = true;
            }
        }
        if (!again || passes > 3) break;
        // The children of the rejected pass have to go, or the next pass would add its own beside
        // them.
        removeAllChildren(true);
    }
    if (flow && pass) flow->takePositionFrom(*pass);
    // Decorations are added after the last pass, because they become children and a repeated pass
    // would remove them.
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

// The smaller factor wins, so that both axes fit: a natural 800 by 1000 in an offered 400 by 600
// gives min(0.5, 0.6) = 0.5 and a shown size of 400 by 500. Small content is enlarged, as the
// scale may exceed 1.
void Scale2FitContainer::setSize(float width, float height) {
    naturalWidth_ = width;
    naturalHeight_ = height;
    // Before the first layout no space was offered: that axis keeps its natural extent.
    const double widthFactor = width > 0.0f && offeredWidth_ > 0.0f ? offeredWidth_ / width : 1.0;
    const double heightFactor =
        height > 0.0f && offeredHeight_ > 0.0f ? offeredHeight_ / height : 1.0;
    // An axis of zero extent has factor 1, so it holds the scale at 1 or below. If both are zero
    // the scale is 1.
    scale_ = width > 0.0f || height > 0.0f ? std::min(widthFactor, heightFactor) : 1.0;
    FlexContainer::setSize(static_cast<float>(width * scale_), static_cast<float>(height * scale_));
}

double Scale2FitContainer::getTotalScale() const {
    return scale_ * FlexContainer::getTotalScale();
}

GenericMatrix33<double> Scale2FitContainer::getTransformToParent(bool withPanZoom,
                                                                 bool flag) const {
    GenericMatrix33<double> base = FlexContainer::getTransformToParent(withPanZoom, flag);
    // Without pan and zoom the result leaves out this container's own scale.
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

// Undoes the offset and the scale, then expresses the place in percent. With the box at 50, a
// scale of 0.5 and a natural width of 800, x = 250 becomes 400, which is 50 percent.
bool Scale2FitContainer::getPositionForPoint(const Point& point, qzsdk::Position& position) const {
    const Rectangle box = getContentRect();
    const double scale = scale_ != 0.0 ? scale_ : 1.0;
    // The inner max keeps the upper bound from falling below zero, as std::clamp needs ordered
    // bounds.
    const double x = std::clamp((point.x - box.left()) / scale, 0.0,
                                static_cast<double>(std::max(targetWidth_, 0.0f)));
    const double y = std::clamp((point.y - box.top()) / scale, 0.0,
                                static_cast<double>(std::max(targetHeight_, 0.0f)));
    const double percentX = naturalWidth_ > 0.0f ? x * 100.0 / naturalWidth_ : 0.0;
    const double percentY = naturalHeight_ > 0.0f ? y * 100.0 / naturalHeight_ : 0.0;
    position = qzsdk::Position(getElementId(), qzsdk::ElementOffset(percentX, percentY));
    return true;
}

// A stored group is returned as it is. Otherwise the entries are gathered from the content, and
// stored unless the panels are connected. An empty result is not remembered, so the next call
// gathers again.
void Scale2FitContainer::registerOrdinal(std::vector<OrdinalEntry>& table) const {
    // The lock stays held while the content is gathered, so nothing called from there may take
    // this container's mutex again.
    std::lock_guard<std::mutex> lock(scaleGroupMutex_);
    if (!scaleGroup_.empty()) {
        table = scaleGroup_;
        return;
    }
    const qzsdk::PropertyValue connected =
        getOrientedProperties().getProperty(kScaleFitConnectedPanels);
    if (!connected.isUnset() && connected.asBool()) {
        FlexContainer::registerOrdinal(table);
        // Connected panels keep an owner that is already set; only entries with owner 0 get this
        // element. In the unconnected case below, each entry with properties gets this element as
        // owner.
        for (OrdinalEntry& entry : table) {
            if (entry.properties && entry.owner == 0) entry.owner = getElementId();
        }
        return;
    }
    FlexContainer::registerOrdinal(scaleGroup_);
    for (OrdinalEntry& entry : scaleGroup_) {
        if (entry.properties) entry.owner = getElementId();
    }
    table = scaleGroup_;
}

// Later calls of registerOrdinal on these siblings return the shared list instead of gathering
// their own. Without a parent nothing is stored, not even here.
void Scale2FitContainer::shareScaleGroup(const std::vector<OrdinalEntry>& list) {
    const Container* parent = getParent();
    if (parent == nullptr) return;
    for (Container* sibling : parent->getChildren()) {
        // The group lists are replaced without their locks, as the layout thread owns them.
        if (auto* fit = dynamic_cast<Scale2FitContainer*>(sibling)) fit->scaleGroup_ = list;
    }
}

std::vector<OrdinalEntry> Scale2FitContainer::getScaleGroup() const {
    std::lock_guard<std::mutex> lock(scaleGroupMutex_);
    return scaleGroup_;
}

}  // namespace qz
