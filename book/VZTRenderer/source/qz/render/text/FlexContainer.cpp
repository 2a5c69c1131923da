// The flexible containers' shared base: the design size from its properties, the pan-and-zoom
// switch and handler, and one layout of the flow at the design size.
#include "qz/render/text/FlexContainer.h"

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/text/LayoutUtils.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kFlexEnabled = qzsdk::qzSymbol("enabled");

}  // namespace

FlexContainer::FlexContainer(std::shared_ptr<const RenderPropertyList> propertyList)
    : Container(std::move(propertyList)) {
    setStateFlag(kPaints, false);
}

// The secondary property is read only when the primary is unset. With both unset the default
// target comes back, kUnbounded with fromProperty false, so a caller can tell a missing property
// from one that measures to a very large length.
FlexContainer::DesignTarget FlexContainer::designTargetOf(qzsdk::SymbolID primary,
                                                          qzsdk::SymbolID secondary,
                                                          float reference) const {
    const OrientedPropertyList& view = getOrientedProperties();
    qzsdk::PropertyValue v = view.getProperty(primary);
    if (v.isUnset()) v = view.getProperty(secondary);
    if (v.isUnset()) return {};
    return {asMeasure(v, MeasureContext(getPropertyList(), reference)), true};
}

// The value has to be a symbol before its payload is compared, so an unset property answers false.
// The search of the descendants stands last, so it runs only when the property is enabled.
bool FlexContainer::wantsPanZoom() const {
    const qzsdk::PropertyValue v = getOrientedProperties().getProperty(csym::kPanZoom);
    return v.isSymbol() && v.asUnsignedInt() == kFlexEnabled &&
           ContainerUtils::findScaleFitOrOverflowDescendant(this) == nullptr;
}

IDocument* FlexContainer::documentOf() const {
    DocumentRender* renderer = getDocumentRender();
    return renderer != nullptr ? renderer->getDocument() : nullptr;
}

void FlexContainer::setUpPanZoom() {
    PanZoomViewport& handler = ensureComponent();
    handler.setMaximumScale(5.0);
}

LayoutResult FlexContainer::layoutFlowAtDesignSize(const std::shared_ptr<LayoutContext>& context,
                                                   const std::shared_ptr<ContentFlowIterator>& flow,
                                                   float width, float height, bool loose) {
    LayoutResult result;
    // A design size of 600 by 1000000 stacks the flow vertically, and 1000000 by 400 stacks it
    // horizontally. With both lengths bounded, or both unbounded, neither test holds and the
    // children keep their own positions. Only that last branch uses loose; the two stacking
    // policies are not given it.
    if (isUnbounded(height) && !isUnbounded(width)) {
        VerticalLayoutPolicy policy;
        policy.layout(result, context, *this, flow, width, height, true);
    } else if (isUnbounded(width) && !isUnbounded(height)) {
        HorizontalLayoutPolicy policy;
        policy.layout(result, context, *this, flow, width, height, true);
    } else {
        LayoutUtils::layoutChildAt(result, context, this, flow, width, height, loose, true);
    }
    // The chosen branch has filled result by reference, so whatever status it set reaches the
    // caller here.
    return result;
}

}  // namespace qz
