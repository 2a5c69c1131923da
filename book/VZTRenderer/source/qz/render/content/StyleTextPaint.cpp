// Resolving the paint of a text run from its style and colour theme.
#include "qz/render/content/StyleTextPaint.h"

#include <algorithm>

#include "qz/graphics/ColorTheme.h"
#include "qz/graphics/TextPaint.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/content/StyleSymbols.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Turns a style's stroke and text colour properties into the width, colours and mode of a paint
// record. Colours are 32-bit ARGB values whose top byte is the alpha. Numeric colours pass through
// styleColor and then themed, and the drawing mode is derived last from what is still visible.
uint32_t alphaOf(uint32_t color) {
    return color >> 24;
}

// A style colour number as ARGB, made opaque when it has no alpha byte.
uint32_t styleColor(PropertyValue const& v) {
    // A float is converted to an integer, other kinds give their raw payload. So 0x336699 becomes
    // 0xff336699, while 0x80336699 keeps its alpha; an alpha byte of zero counts as not given.
    const uint32_t c = v.isFloat() ? v.asUnsignedInt() : v.getPayload();
    return alphaOf(c) == 0 ? c | 0xff000000u : c;
}

// The colour at the style's opacity, adjusted by the theme against the context colour.
uint32_t themed(uint32_t color, float opacity, IColorTheme const* theme, uint32_t context) {
    // The colour's own alpha is multiplied in, so 0x80 at opacity 0.5 gives about 0.25 and not
    // 0.5.
    color = TextPaint::applyAlpha(color, static_cast<float>(alphaOf(color)) / 255.0f * opacity);
    return theme != nullptr ? themeAdaptColor(*theme, color, context) : color;
}

}  // namespace

void StyleTextPaint::fromStyle(TextPaint& paint, float fontSize, RenderPropertyList const& list) {
    const OrientedPropertyList view(&list);
    const std::shared_ptr<IColorTheme> theme = list.getColorTheme();
    const uint32_t context = list.getContextSetting();

    paint.mode = TextPaint::kModeNone;
    paint.opacity = view.getProperty(sym::kFillOpacity, PropertyValue::One).asFloat();

    const PropertyValue width = view.getProperty(sym::kStrokeWidth);
    // The width comes before the colours because the choice of stroke colour below depends on
    // whether it is zero.
    paint.strokeWidth = width.isNumber() ? asMeasure(width, MeasureContext(&list, fontSize)) : 0.0f;

    uint32_t stroke = 0xff000000u;
    const PropertyValue strokeColor = view.getProperty(sym::kStrokeColor);
    if (strokeColor.isNumber()) {
        stroke = themed(styleColor(strokeColor), paint.opacity, theme.get(), context);
        const bool ownWidth =
            list.getProperties() && list.getProperties()->hasProperty(sym::kStrokeWidth, false);
        // A stroke colour alone still draws an outline: 2% of the font size but at least 1, so
        // size 16 gives 1 and size 100 gives 2.
        if (paint.strokeWidth == 0.0f && !ownWidth) {
            paint.strokeWidth = std::max(fontSize * 0.02f, 1.0f);
        }
    } else if (paint.strokeWidth == 0.0f) {
        // Neither colour nor width: clearing the alpha makes the stroke invisible to the mode
        // choice below.
        stroke &= 0x00ffffffu;
    } else if (theme) {
        stroke = themeInk(*theme);
    }

    uint32_t fill = 0xff000000u;
    const PropertyValue textColor =
        view.getProperty(sym::kTextColor, PropertyValue::fromSymbol(sym::kDefault));
    if (textColor.isNumber()) {
        fill = styleColor(textColor);
    } else if (textColor.getKind() == PropertyValue::kSymbol && theme) {
        // Without a theme a symbol leaves the fill at opaque black.
        fill = textColor.getPayload() == sym::kNone ? themePaper(*theme) : themeInk(*theme);
    }
    fill = themed(fill, paint.opacity, theme.get(), context);

    // A stroke counts only with both alpha and width; with an opaque fill and no stroke the mode
    // is kModeFill.
    const bool strokeVisible = alphaOf(stroke) != 0 && paint.strokeWidth > 0.0f;
    if (alphaOf(fill) != 0) {
        paint.mode = strokeVisible ? TextPaint::kModeFillAndStroke : TextPaint::kModeFill;
    } else {
        paint.mode = strokeVisible ? TextPaint::kModeStroke : TextPaint::kModeNone;
    }
    paint.strokeColor = stroke;
    paint.fillColor = fill;
}

}  // namespace qz
