// The minimum width an image may take in a text flow: its width, or the width that fits the
// available length with the extras its sizing_bounds adds.
#include "qz/render/content/ImageMinWidth.h"

#include "model/Structure.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

constexpr qzsdk::PropertyName kImageWidth = qzsdk::qzSymbol("width");
constexpr qzsdk::PropertyName kImageMinWidth = qzsdk::qzSymbol("min_width");
constexpr qzsdk::PropertyName kImageSizingBounds = qzsdk::qzSymbol("sizing_bounds");
// An overshoot below this many pixels still counts as fitting, so rounding in the sums does not
// trigger the cap.
constexpr float kImageWidthSlack = 0.001f;

// The horizontal extras sizing_bounds puts around an image's width, resolved against the
// measure: margins, then border widths (only sides with a style), then paddings.
float imageWidthExtras(const RenderPropertyList& style, const MeasureContext& measure) {
    // A margin or padding that is not a number, an unset one included, adds nothing.
    const auto length = [&](qzsdk::PropertyName name) {
        const PropertyValue v = style.getProperty(name);
        return v.isNumber() ? asMeasure(v, measure) : 0.0f;
    };
    // A side without a style adds nothing even if it has a weight; a side with a style but no
    // numeric weight counts as 3 points.
    const auto border = [&](qzsdk::PropertyName styleName, qzsdk::PropertyName weightName) {
        if (style.getProperty(styleName).isUnset()) return 0.0f;
        const PropertyValue w = style.getProperty(weightName);
        return asMeasure(w.isNumber() ? w : PropertyValue::fromFloat(3.0f, PropertyValue::point),
                         measure);
    };
    const PropertyValue bounds = style.getProperty(kImageSizingBounds);
    const qzsdk::SymbolID b =
        bounds.isSymbol() ? bounds.asUnsignedInt() : qzsdk::qzSymbol("border_bounds");
    const float margins =
        length(qzsdk::qzSymbol("margin_left")) + length(qzsdk::qzSymbol("margin_right"));
    const float borders =
        border(qzsdk::qzSymbol("border_style_left"), qzsdk::qzSymbol("border_weight_left")) +
        border(qzsdk::qzSymbol("border_style_right"), qzsdk::qzSymbol("border_weight_right"));
    // Each kind of bounds adds what lies outside the box that the width already covers, so the
    // sums shrink from content to border. Any other symbol adds nothing, and the width is then
    // compared alone.
    if (b == qzsdk::qzSymbol("content_bounds"))
        return length(qzsdk::qzSymbol("padding_left")) + length(qzsdk::qzSymbol("padding_right")) +
               borders + margins;
    if (b == qzsdk::qzSymbol("padding_bounds")) return borders + margins;
    if (b == qzsdk::qzSymbol("border_bounds")) return margins;
    return 0.0f;
}

}  // namespace

void capImageMinWidth(qzsdk::IStructure& element, const MeasureContext& measure,
                      RenderPropertyList& style) {
    // Other elements, and images without a numeric width, leave here with min_width as it was.
    if (element.getType() != qzsdk::qzSymbol("image")) return;
    const PropertyValue width = style.getProperty(kImageWidth);
    if (!width.isNumber()) return;
    const float available = measure.getReferenceLength();
    const float extras = imageWidthExtras(style, measure);
    // With 400 available, a width of 100 percent and margins of 20 in all, the sum is 420, so the
    // minimum becomes 380 pixels. A width of 300 gives 320, which fits.
    if (asMeasure(width, measure) + extras - available >= kImageWidthSlack) {
        style.setProperty(kImageMinWidth,
                          PropertyValue::fromFloat(available - extras, PropertyValue::px), true);
    } else {
        // The width is stored as it stands, so a relative one keeps its unit and is resolved again
        // by whoever reads it.
        style.setProperty(kImageMinWidth, width, true);
    }
}

}  // namespace qz
