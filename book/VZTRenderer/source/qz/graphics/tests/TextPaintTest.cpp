// Text paint from styles: fill and stroke colours with the style's opacity, theme colours for
// symbolic values, outline widths and the paint mode.
#include <gtest/gtest.h>

#include <cmath>

#include "qz/graphics/ColorTheme.h"
#include "qz/graphics/TextPaint.h"
#include "qz/render/content/StyleTextPaint.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

constexpr qzsdk::PropertyName kTextColor = qzSymbol("text_color");
constexpr qzsdk::PropertyName kStrokeColor = qzSymbol("stroke_color");
constexpr qzsdk::PropertyName kStrokeWidth = qzSymbol("stroke_width");
// Despite its name the value also fades the stroke, as the outline test shows with an opacity of
// 0.
constexpr qzsdk::PropertyName kOpacity = qzSymbol("fill_opacity");

PropertyValue color(uint32_t argb) {
    return PropertyValue::fromUnsignedInt(argb);
}

// A style under a theme that leaves colours as they are (contrast rules off).
std::shared_ptr<RenderPropertyList> plainStyle() {
    // The property list is initialised before the first style is built on it.
    qzsdk::__PropertyList::initialize();
    auto list =
        std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    auto theme = ColorThemeFactory::getColorTheme(eColorThemeSepia);
    // With adjustment on, the theme could shift the colours, and the tests below could not compare
    // them with fixed values.
    theme->setAdjustColors(false);
    list->setColorTheme(theme);
    return list;
}

TextPaint paintOf(RenderPropertyList const& list, float fontSize = 20) {
    TextPaint paint;
    // A marker value: fromStyle must not touch the rotation, and the fill test checks that 90 is
    // still there.
    paint.rotation = 90;
    StyleTextPaint::fromStyle(paint, fontSize, list);
    return paint;
}

TEST(TextPaint, ApplyAlphaReplacesTheAlphaByte) {
    // The old alpha 0x80 is replaced, not multiplied. 0.5 * 255 = 127.5 is cut to 0x7f and 0.999 *
    // 255 = 254.7 to 0xfe. Values below 0 or above 1 and NaN give full opacity, while exactly 0
    // gives transparent.
    struct Case {
        float x;
        uint32_t expected;
    } cases[] = {
        {1.0f, 0xff123456u}, {2.0f, 0xff123456u},   {-0.1f, 0xff123456u}, {0.0f, 0x00123456u},
        {0.5f, 0x7f123456u}, {0.999f, 0xfe123456u}, {NAN, 0xff123456u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextPaint::applyAlpha(0x80123456u, c.x), c.expected) << c.x;
    }
}

TEST(TextPaint, FillColoursWithOpacity) {
    auto list = plainStyle();
    const IColorTheme& theme = *list->getColorTheme();
    // The style's opacity is multiplied with the colour's own alpha: 0x80 at 0.5 gives 0x40, and
    // an opaque colour at 0.25 gives 63.75, cut to 0x3f. A colour may also arrive as a float,
    // which holds 0x123456 exactly, while a bool ends as opaque black.
    struct Case {
        PropertyValue text;
        float opacity;  // < 0: unset
        uint32_t fill;
    } cases[] = {
        {PropertyValue::Unset, -1, theme.textColor()},
        {PropertyValue::fromSymbol(qzSymbol("default")), -1, theme.textColor()},
        {PropertyValue::fromSymbol(qzSymbol("none")), -1, theme.pageColor()},
        {color(0x123456), -1, 0xff123456u},
        {color(0x80123456u), -1, 0x80123456u},
        {color(0x80123456u), 0.5f, 0x40123456u},
        {color(0x123456), 0.25f, 0x3f123456u},
        {PropertyValue::fromFloat(float(0x123456), PropertyValue::px), -1, 0xff123456u},
        {PropertyValue::fromBool(true), -1, 0xff000000u},
    };
    for (const Case& c : cases) {
        // One list serves the whole table, so a case without a text colour must remove the one
        // left by the case before it.
        if (c.text.isUnset()) {
            list->getProperties()->unsetProperty(kTextColor, true);
        } else {
            list->setProperty(kTextColor, c.text, false);
        }
        // A negative number stands for "no property", which must lead to an opacity of 1; it is
        // never written to the list.
        if (c.opacity < 0) {
            list->getProperties()->unsetProperty(kOpacity, true);
        } else {
            list->setProperty(kOpacity, PropertyValue::fromFloat(c.opacity, PropertyValue::px),
                              false);
        }
        const TextPaint paint = paintOf(*list);
        EXPECT_EQ(paint.fillColor, c.fill) << c.text.getKind() << "/" << c.text.getPayload();
        EXPECT_EQ(paint.mode, TextPaint::kModeFill);
        // Only the alpha is checked, so the other stroke channels carry no promise when there is
        // no outline.
        EXPECT_EQ(paint.strokeColor >> 24, 0u);  // no outline asked for
        EXPECT_EQ(paint.rotation, 90);           // left as the caller set it
        EXPECT_FLOAT_EQ(paint.opacity, c.opacity < 0 ? 1.0f : c.opacity);
    }
}

TEST(TextPaint, Outlines) {
    auto list = plainStyle();
    const IColorTheme& theme = *list->getColorTheme();
    list->setProperty(kStrokeColor, color(0x00ff00), false);
    TextPaint paint = paintOf(*list, 20);
    EXPECT_EQ(paint.strokeColor, 0xff00ff00u);
    EXPECT_FLOAT_EQ(paint.strokeWidth, 1.0f);  // max(2% of 20, 1)
    EXPECT_EQ(paint.mode, TextPaint::kModeFillAndStroke);
    EXPECT_FLOAT_EQ(paintOf(*list, 100).strokeWidth, 2.0f);

    // A width set to 0 on the list itself means no outline.
    list->setProperty(kStrokeWidth, PropertyValue::fromFloat(0, PropertyValue::px), false);
    paint = paintOf(*list, 100);
    EXPECT_FLOAT_EQ(paint.strokeWidth, 0.0f);
    EXPECT_EQ(paint.mode, TextPaint::kModeFill);

    // Percentages are of the font size.
    list->setProperty(kStrokeWidth, PropertyValue::fromFloat(10, PropertyValue::percent), false);
    EXPECT_FLOAT_EQ(paintOf(*list, 30).strokeWidth, 3.0f);

    // A width without a colour strokes in the theme's ink.
    list->getProperties()->unsetProperty(kStrokeColor, true);
    // The 10 percent width set above is still on the list, so the outline stays even though its
    // colour is gone.
    paint = paintOf(*list, 30);
    EXPECT_EQ(paint.strokeColor, theme.textColor());
    EXPECT_EQ(paint.mode, TextPaint::kModeFillAndStroke);

    // Fully transparent: nothing is visible.
    list->setProperty(kOpacity, PropertyValue::fromFloat(0, PropertyValue::px), false);
    list->setProperty(kStrokeColor, color(0x00ff00), false);
    // An opacity of 0 brings both alphas down to 0, and the mode follows from the visible parts,
    // so neither fill nor stroke remains.
    paint = paintOf(*list, 30);
    EXPECT_EQ(paint.fillColor >> 24, 0u);
    EXPECT_EQ(paint.strokeColor >> 24, 0u);
    EXPECT_EQ(paint.mode, TextPaint::kModeNone);
}

TEST(TextPaint, ThemesAdjustColoursAgainstTheContext) {
    qzsdk::__PropertyList::initialize();
    auto list =
        std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    auto theme = ColorThemeFactory::getColorTheme(eColorThemeDark);
    list->setColorTheme(theme);
    // This is the background the text is judged against; 0x202020 on 0x101010 is hardly visible.
    list->setContextSetting(0xff101010u);
    list->setProperty(kTextColor, color(0x202020), false);
    const TextPaint paint = paintOf(*list);
    // The expected value comes from the theme itself, so the test pins the arguments, not the
    // outcome: the text colour made opaque first, then the context colour. The contrast rules keep
    // their default here, unlike in plainStyle.
    EXPECT_EQ(paint.fillColor, theme->ensureContrast(0xff202020u, 0xff101010u));
}

}  // namespace
}  // namespace qz
