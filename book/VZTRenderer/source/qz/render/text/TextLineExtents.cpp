// The baselines and vertical extents of a text line and its runs.
#include "qz/render/text/TextLine.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "qz/base/RenderLog.h"
#include "qz/fonts/Font.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {

// Places the runs of a line vertically and gathers the line's ink and run extents from them.
// Offsets count downwards from the line's top, while font ascents, descents and raises count
// upwards from a baseline. Almost everything rests on the offset of a run's baseline: run tops,
// bottoms and depths derive from it, and the raise methods use the depth to tell how far a run
// must move to meet an alignment target. The line's height and baseline have to be set before
// these are asked.
float TextLine::getBaseline() const {
    // The field counts up from the line's bottom, or from its middle in a central line: a height
    // of 30 and a field of 2 give 17 there.
    return isCentral() ? baseline + getHeight() / 2 : baseline;
}

// Here this is the distance from the line's top down to its baseline: height 30 and baseline 10
// give 20.
float TextLine::getDescent() const {
    return getHeight() - getBaseline();
}

float TextLine::paragraphFontSize() const {
    const auto& style = getPropertyList();
    if (!style) return 0;
    const auto font = style->getFontInfo().getFontInstance();
    return font ? font->getSize() : 0.0f;
}

// The distance from the line's top to the tagged baseline of the paragraph's font. With the line's
// baseline at 20 and the tagged one 12 above it, the result is 8. Without a font it is the line's
// own baseline.
float TextLine::getBaselinePosition(uint32_t tag) const {
    const auto& style = getPropertyList();
    const auto font = style ? style->getFontInfo().getFontInstance() : nullptr;
    const float position =
        font ? font->getBaselinePosition(static_cast<uint32_t>(paragraphScript), tag, true) : 0.0f;
    return getDescent() - position;
}

float TextLine::getRunBaselineOffset(const TextRun& run) const {
    // Font metrics, shift and raise are read from the resolved run, which need not be the run
    // passed in.
    const TextRun& r = resolvedRun(const_cast<TextRun&>(run));
    float base = 0;
    if (isCentral()) {
        base = getDescent();
        // Centres the glyph box of a run that is not upright on the central baseline: ascent 16
        // and descent -4 move its baseline down by 6, so that it reaches 10 to either side.
        if (!r.isUpright()) base += (r.getFontAscent() + r.getFontDescent()) * 0.5f;
    } else {
        const auto font = r.getFontInstance();
        const uint32_t tag =
            font ? font->getDefaultBaseline(static_cast<uint32_t>(r.script), true) : 0;
        const float own =
            font ? font->getBaselinePosition(static_cast<uint32_t>(r.script), tag, true) : 0.0f;
        // Lets the run's default baseline meet the same baseline of the paragraph's font. If that
        // lies at 8 from the top and the run's own is 6 above its origin, the origin goes to 14.
        base = getBaselinePosition(tag) + own;
    }
    // A positive style shift moves the run down, a positive raise moves it up.
    return base + r.getBaselineStyleShift() - r.raise;
}

float TextLine::getRunBaselineOffsetAt(int32_t charIndex) const {
    const TextRun* run = findRun(charIndex);
    return run != nullptr ? getRunBaselineOffset(*run) : getDescent();
}

namespace {

// A run's top and bottom in its line from its baseline offset b.
float runTopFromBaseline(const TextRun& run, float b) {
    // An object's offset is its top edge, and it extends downwards by its height; an upright run
    // is centred on its offset.
    if (run.isObjectRun()) return b;
    if (run.isUpright()) return b - run.getFontSize() / 2;
    return b - run.getFontAscent();
}

float runBottomFromBaseline(const TextRun& run, float b) {
    if (run.isObjectRun()) return b + run.objectHeight;
    if (run.isUpright()) return b + run.getFontSize() / 2;
    // Descents below the baseline are negative, so subtracting goes down: offset 20 and descent -5
    // give 25.
    return b - run.getFontDescent();
}

}  // namespace

float TextLine::getRunTop(const TextRun& run) const {
    return runTopFromBaseline(run, getRunBaselineOffset(run));
}

float TextLine::getRunBottom(const TextRun& run) const {
    return runBottomFromBaseline(run, getRunBaselineOffset(run));
}

// How far the run's baseline lies above the line's: with the line's at 20 and the run's at 14 the
// depth is 6. It already includes the run's raise.
float TextLine::getRunDepth(const TextRun& run) const {
    return getDescent() - getRunBaselineOffset(run);
}

float TextLine::getNegativeRunOffset(const TextRun& run) const {
    const float offset = getRunBaselineOffset(run);
    return offset < 0 ? -offset : 0.0f;
}

// Baseline mode 1 takes the cap height only. Otherwise the half leading is added to the present
// baseline, so a second call would add it again; a negative half leading counts as none.
void TextLine::setLineMetrics(const LineMetrics& merged) {
    capHeight = merged.capHeight;
    if (baselineMode == 1) return;
    const auto& style = getPropertyList();
    if (style) baseline += std::max(style->getFontInfo().getHalfLeading(), 0.0f);
}

void TextLine::computeExtents() {
    float top = FLT_MAX;
    float bottom = -FLT_MAX;
    const float descent = getDescent();
    for (const TextRun& run : runs) {
        // Runs that lie wholly in the drop cap do not count towards the line's extents.
        if (dropCapChars > 0 && run.lastChar < dropCapChars) continue;
        const float b = getRunBaselineOffset(run);
        // How far the run's baseline lies below the line's. Subtracting it restates the run's
        // ascent against the line's baseline: a run 4 higher with ascent 16 reaches 20.
        const float s = b - descent;
        // The ink values only grow from what they already hold; they are not reset here.
        inkAscent = std::max(inkAscent, run.ascent - s);
        inkDescent = std::min(inkDescent, run.descent - s);
        top = std::min(top, runTopFromBaseline(run, b));
        bottom = std::max(bottom, runBottomFromBaseline(run, b));
    }
    // The runs' extent is cut to the line's box before the annotations are placed, which may then
    // give another top.
    top = std::max(top, 0.0f);
    bottom = std::min(bottom, getHeight());
    top = placeAnnotations(top);
    extentsRect =
        Rectangle{getContentOffsetX(), top + getContentOffsetY(), getWidth(), bottom - top};
}

// The target is a height above the line's baseline. With target 20, depth 3 and an align top of 12
// the raise is 5, as 3 + 12 + 5 is 20. An object's offset is its top already, so only its depth is
// taken off.
float TextLine::raiseForTop(const TextRun& run, float target) const {
    const float d = getRunDepth(run);
    if (run.isObjectRun()) return target - d;
    return target - d - run.getAlignTop(isCentral());
}

float TextLine::raiseForBottom(const TextRun& run, float target) const {
    const float d = getRunDepth(run);
    if (run.isObjectRun()) return target - d + run.getObjectAlignOffset();
    return target - d - run.getAlignBottom(isCentral());
}

namespace {

// In a central line the text box is half the font size to either side of the baseline, 10 and -10
// for size 20; otherwise it is the font's ascent and descent. Without a font it is 0.
float paragraphTextTop(const RenderPropertyList* style, bool central) {
    const auto font = style ? style->getFontInfo().getFontInstance() : nullptr;
    if (!font) return 0;
    return central ? font->getSize() * 0.5f : font->getAscent();
}

float paragraphTextBottom(const RenderPropertyList* style, bool central) {
    const auto font = style ? style->getFontInfo().getFontInstance() : nullptr;
    if (!font) return 0;
    return central ? -font->getSize() * 0.5f : font->getDescent();
}

// Half the x-height above the baseline, or the baseline itself in a central line.
float paragraphMiddle(const RenderPropertyList* style, bool central) {
    const auto font = style ? style->getFontInfo().getFontInstance() : nullptr;
    if (!font || central) return 0;
    return font->getXHeight() * 0.5f;
}

}  // namespace

float TextLine::raiseForTextTop(const TextRun& run) const {
    const float value = paragraphTextTop(getPropertyList().get(), isCentral()) - getRunDepth(run);
    // The depth already includes the raise in force, so it is added back for an object to keep an
    // earlier raise from counting in the new one.
    if (run.isObjectRun()) return value + run.getObjectAlignOffset() - run.getTextTop() + run.raise;
    return value - run.getAlignTop(isCentral());
}

float TextLine::raiseForTextBottom(const TextRun& run) const {
    const float value =
        paragraphTextBottom(getPropertyList().get(), isCentral()) - getRunDepth(run);
    if (run.isObjectRun()) {
        return value + run.getObjectAlignOffset() - run.getTextBottom() + run.raise;
    }
    return value - run.getAlignBottom(isCentral());
}

// Brings the run's middle to the paragraph's middle; for an object the align offset and the
// present raise are added back as well.
float TextLine::raiseForCenter(const TextRun& run) const {
    const float value =
        paragraphMiddle(getPropertyList().get(), isCentral()) - getRunDepth(run) - run.getMiddle();
    if (run.isObjectRun()) return value + run.getObjectAlignOffset() + run.raise;
    return value;
}

float TextLine::raiseForObject(const TextRun& run) const {
    return run.isObjectRun() ? run.getObjectAlignOffset() : 0.0f;
}

}  // namespace qz
