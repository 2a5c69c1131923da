// How a table's content box follows its style: it draws no clip of its own unless asked, its
// border widths keep within a tenth of the width (and vanish while cells draw collapsed
// borders), a table that keeps its own width takes it, and a table that overflows or scales
// to fit reports that it fits.
#include <cmath>

#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/TableContent.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// The share of the width a separate border's sides (and its corner radii) may take together.
constexpr float kSlotBorderShare = 0.1f;
constexpr uint32_t kSlotAdaptiveOff = 0x10;
constexpr uint32_t kSlotScaleFit = 0x08;

}  // namespace

void TableContent::applyProperties(Container* parent,
                                   const std::shared_ptr<RenderPropertyList>& style) {
    const OrientedPropertyList& view = getOrientedProperties();
    if (view.getProperty(qzSymbol("clip")).isUnset()) {
        view.setProperty(qzSymbol("clip"), PropertyValue::False, true);
    }
    Scale2FitContainer::applyProperties(parent, style);
}

void TableContent::setAvailableSize(const AvailableSize& size, float stateHint) {
    Container::setAvailableSize(size, stateHint);
    BoxEdges& border = getMutableBorder();
    if (collapsesBorders()) {
        // The cells draw the table's borders.
        for (int side = 0; side < 4; ++side) border.setSide(side, 0.0f, 0);
        return;
    }
    const MeasureContext& horizontal = getHorizontalMeasure();
    const float limit = kSlotBorderShare * horizontal.getReferenceLength();
    OrientedPropertyList view = getOrientedProperties();
    fitLengthsInto({qzSymbol("border_weight_left"), qzSymbol("border_weight_right")}, horizontal,
                   view, limit, {});
    fitLengthsInto({qzSymbol("border_weight_top"), qzSymbol("border_weight_bottom")}, horizontal,
                   view, limit, {});
    fitLengthsInto({qzSymbol("border_radius_top_left"), qzSymbol("border_radius_bottom_left"),
                    qzSymbol("border_radius_bottom_right"), qzSymbol("border_radius_top_right")},
                   horizontal, view, limit, {});
    BoxEdges::readFromProperties(border, view, qzSymbol("border_weight_top"),
                                 qzSymbol("border_weight_left"), qzSymbol("border_weight_bottom"),
                                 qzSymbol("border_weight_right"), PropertyValue::Zero);
    border.resolveUniformScaled(horizontal, getVerticalMeasure(), 1.0f);
}

void TableContent::performLayout(BoxLayoutOutcome& outcome, float width, float height, int mode) {
    Container::performLayout(outcome, width, height, mode);
    const uint32_t features = getFeatureFlags();
    const OrientedPropertyList& view = getOrientedProperties();
    if (features & kSlotAdaptiveOff) {
        // A table that keeps its own width is laid out at it, wider than offered or not.
        const PropertyValue own = view.getProperty(qzSymbol("width"));
        const float wanted = own.isUnset() ? 0.0f : asMeasure(own, MeasureContext(getPropertyList(), width));
        if (wanted > width) setSize(wanted, getHeight());
    }
    const PropertyValue layout = view.getProperty(qzSymbol("layout"));
    if (layout.isSymbol() && layout.getPayload() == qzSymbol("overflow")) {
        outcome.widthFits = true;
        outcome.heightFits = true;
    } else if (features & kSlotScaleFit) {
        outcome.widthFits = true;
    }
}

}  // namespace qz
