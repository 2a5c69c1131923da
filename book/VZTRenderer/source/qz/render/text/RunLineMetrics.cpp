// Vertical line metrics of styles and runs, and the edge sums of inline boxes.
#include "qz/render/text/RunLineMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qz/fonts/Font.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/graphics/Geometry.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/StyleSymbols.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Serves both as the nudge added before rounding and as the threshold below which font sizes count
// as equal and shifts count as zero.
constexpr float kRunLineMetricsEps = 0.0001f;
constexpr qzsdk::SymbolID kRunLineMetricsHorizontalTb = qzsdk::qzSymbol("horizontal_tb");

// A value that is not a symbol, such as an unset one, counts as horizontal; any symbol other than
// horizontal_tb counts as vertical.
bool isVertical(const PropertyValue& writingMode) {
    return writingMode.isSymbol() && writingMode.getPayload() != kRunLineMetricsHorizontalTb;
}

bool isSymbol(const PropertyValue& v, qzsdk::SymbolID id) {
    return v.isSymbol() && v.getPayload() == id;
}

bool isTateChuYoko(const PropertyValue& combine) {
    return isSymbol(combine, sym::kAll);
}

// Fitting is on by default: only an explicit False turns it off, so an unset property still fits.
bool fits(const PropertyValue& v) {
    return !(v == PropertyValue::False);
}

// The min_line_gap of a style as a length, or a negative value when it is not a number.
float minLineGapOf(const std::shared_ptr<const RenderPropertyList>& style) {
    if (RendererProperty::minLineGap == 0 || !style) return -1;
    const PropertyValue v = style->getProperty(RendererProperty::minLineGap);
    if (!v.isNumber()) return -1;
    return asMeasure(v, MeasureContext(style, 0));
}

// Gives only the part of the gap that the line height does not already leave free. With gap 8,
// line height 14, ascent 9 and descent -3, the glyph box is 12, 2 are free and the bonus is 6. A
// negative gap, as minLineGapOf returns for no number, gives none.
float leadingBonus(float gap, float lineHeight, float ascent, float descent) {
    if (gap < 0) return 0;
    return std::max(gap - std::max(lineHeight - (ascent - descent), 0.0f), 0.0f);
}

}  // namespace

namespace TextLayoutUtils {

float roundHeight(float value) {
    // The nudge lets a half that float error left slightly short still round up: 12.49995 becomes
    // 12.50005 and gives 13.
    return std::round(value + kRunLineMetricsEps);
}

void computeStyleLineMetrics(LineMetrics& m,
                             const std::shared_ptr<const RenderPropertyList>& style) {
    // Without a style the caller's metrics stay untouched.
    if (!style) return;
    const OrientedPropertyList view(style);
    RunFontInfo& info = style->getFontInfo();
    m.vertical = isVertical(view.getProperty(sym::kWritingMode)) ? 1 : 0;
    m.xHeight = info.getXHeight();
    m.fontSize = info.getFontSize();
    const auto font = info.getFontInstance();
    if (!font) {
        // With no font the whole em stands above the baseline.
        m.descent = 0;
        m.ascent = m.capHeight = m.fontSize;
    } else {
        // Vertical text centres its em on the baseline: size 12 gives ascent 6 and descent -6.
        // Descent is zero or negative below the baseline, so the glyph box is ascent minus
        // descent.
        m.ascent = m.vertical ? m.fontSize * 0.5f : font->getAscent();
        m.descent = m.vertical ? -m.fontSize * 0.5f : font->getDescent();
        m.capHeight = font->getCapHeight();
        // The repairs come before the leading and content height below, which both use ascent
        // minus descent.
        if (m.ascent <= 0) m.ascent = m.fontSize;
        if (m.descent > 0 && !m.vertical) m.descent = 0;
    }
    const float lineHeight = info.getLineHeight();
    const float bonus = leadingBonus(minLineGapOf(style), lineHeight, m.ascent, m.descent);
    // Caps tall fonts: at size 10, ascent 9 and descent -4 make 13, which is cut to 12.
    const float content = std::min(m.ascent - m.descent, 1.2f * m.fontSize);
    if (fits(view.getProperty(sym::kLineHeightFit))) {
        m.lineHeight = roundHeight(std::max(content, lineHeight + bonus));
    } else if (isTateChuYoko(view.getProperty(sym::kTextCombine))) {
        // Combined upright text keeps the plain line height, with no leading bonus and no
        // rounding.
        m.lineHeight = lineHeight;
    } else {
        m.lineHeight = roundHeight(lineHeight + bonus);
        const float need = roundHeight(std::max(content, lineHeight + bonus));
        if (m.lineHeight < need) m.descent = std::max(m.descent - (need - m.lineHeight), 0.0f);
    }
    const PropertyValue anchor = view.getProperty(textsym::kBaselineStyle);
    if (anchor.isSymbol() && anchor.getPayload() != runsym::kNull) {
        // The style is its own reference here, so a copy is taken before m is handed over for
        // adjustment.
        const LineMetrics reference = m;
        anchorMetrics(m, anchor.getPayload(), reference, 0);
    }
}

namespace {

// The lowest glyph bottom of the run below the paragraph baseline, at most the line height.
float lowestGlyphBottom(const TextRun& run, fontaccess::FontInstance& font, float limit) {
    float lowest = 0;
    if (!run.glyphs) return 0;
    // Both the run's inclusive glyph range and the buffer's count bound the loop, and a glyph
    // without extents is skipped.
    for (int32_t g = std::max(run.firstGlyph, 0);
         g <= run.lastGlyph && static_cast<uint32_t>(g) < run.glyphs->count; ++g) {
        const GlyphEntry& e = (*run.glyphs)[static_cast<uint32_t>(g)];
        fontaccess::GlyphExtents extents;
        if (!font.getGlyphExtents(static_cast<uint32_t>(e.glyphId), extents)) continue;
        lowest = std::max(lowest, extents.yBearing + extents.height - e.y);
    }
    // The distance is positive downwards, so it is negated to match descent: yBearing -2, height 5
    // and y 0 give 3, returned as -3, or as -2 with a limit of 2.
    return -std::min(lowest, limit);
}

}  // namespace

// Takes font metrics first, then adds box edges and leading, applies the anchor and last makes
// room for raise and shift. m is also input: without a font its incoming fontSize is compared with
// the paragraph's, and fields not set here keep the caller's values.
void computeRunLineMetrics(LineMetrics& m, const TextRun& run, const LineMetrics& p,
                           float minLineGap) {
    TextRun& r = resolvedRun(const_cast<TextRun&>(run));
    const OrientedPropertyList view(r.style, r.quarterTurns);
    m.vertical = isVertical(view.getProperty(sym::kWritingMode)) ? 1 : 0;
    if (r.isObjectRun()) {
        const PropertyValue height = view.getProperty(sym::kHeight);
        // An object without a numeric height takes the paragraph's line height. A height of 30
        // splits into about 20 above and 10 below the baseline, and edges, leading and raise are
        // not applied.
        const float h =
            height.isNumber() ? asMeasure(height, MeasureContext(r.style, 0)) : p.lineHeight;
        m.ascent = m.capHeight = h * 0.6667f;
        m.descent = h * 0.6667f - h;
        m.xHeight = h * 0.6667f * 0.5f;
        m.lineHeight = roundHeight(h);
        return;
    }
    const float lineHeight = r.style ? r.style->getFontInfo().getLineHeight() : 0.0f;
    const float top = r.getBoxEdge(runsym::kPaddingTop) + r.getBoxEdge(runsym::kBorderWeightTop);
    const float bottom =
        r.getBoxEdge(runsym::kPaddingBottom) + r.getBoxEdge(runsym::kBorderWeightBottom);
    const auto font = r.getFontInstance();
    if (font) {
        m.fontSize = font->getSize();
        m.xHeight = font->getXHeight();
        m.ascent = m.vertical ? m.fontSize * 0.5f : font->getAscent();
        // A horizontal run of the paragraph's font size shares its descent; a differing size
        // replaces this value below.
        m.descent = m.vertical ? -m.fontSize * 0.5f : p.descent;
        m.capHeight = font->getCapHeight();
        if (std::fabs(m.fontSize - p.fontSize) >= kRunLineMetricsEps) {
            const bool underlined = r.isUnderlined();
            // Only this narrow case measures the actual glyphs; other runs of a differing size use
            // the font's descent.
            if (r.lastChar < 5 && r.orientation == 1 && !underlined) {
                m.descent = lowestGlyphBottom(r, *font, p.lineHeight);
            } else {
                m.descent = font->getDescent();
            }
        }
    } else if (std::fabs(m.fontSize - p.fontSize) >= kRunLineMetricsEps) {
        std::printf("QZ-ERROR:   FontInstance null %s:%d\n",
                    "VZTRenderer/source/qz/render/text/TextLayoutUtils", __LINE__);
        m.descent = 0;
    }
    m.descent -= bottom;
    if (m.ascent <= 0) m.ascent = m.fontSize;
    if (m.descent > 0 && !m.vertical) m.descent = 0;
    const bool tateChuYoko = isTateChuYoko(view.getProperty(sym::kTextCombine));
    const float bonus =
        tateChuYoko ? 0.0f : leadingBonus(minLineGap, lineHeight, m.ascent, m.descent);
    m.lineHeight = lineHeight + top + bottom + bonus;
    PropertyValue anchor = view.getProperty(textsym::kBaselineStyle);
    // The run's own symbol wins over the paragraph's. An explicit kNull symbol also wins, and so
    // switches anchoring off instead of inheriting it.
    qzsdk::SymbolID anchorId = anchor.isSymbol() ? anchor.getPayload() : p.baselineStyle;
    if (anchorId != 0 && anchorId != runsym::kNull) anchorMetrics(m, anchorId, p, 0);
    // Combined upright text leaves here, before raise, fitting and the final rounding.
    if (tateChuYoko) return;
    const float s = r.raise;
    const float b = r.baselineStyleShift;
    // A raise in either direction takes room: ascent 9, descent -3, size 10 and raise -4 without
    // edges need 16.
    const float need =
        top + bottom + std::fabs(s) + std::min(m.ascent - m.descent, 1.2f * m.fontSize);
    if (fits(view.getProperty(sym::kLineHeightFit))) {
        // Moving all four values by the raise leaves ascent minus descent unchanged, so the extra
        // room comes from need.
        m.ascent += s;
        m.descent += s;
        m.capHeight += s;
        m.xHeight += s;
        m.lineHeight = std::max(m.lineHeight, need);
        if (b > kRunLineMetricsEps && b - bottom > kRunLineMetricsEps &&
            b > bottom + p.lineHeight - p.ascent) {
            const float d = std::min(b - p.descent, 0.0f);
            m.descent += d;
            m.lineHeight -= d;
        }
        if (b < -kRunLineMetricsEps && -b - top > kRunLineMetricsEps) {
            // x is the paragraph's room above the baseline after the shift. With descent -3, line
            // height 14, shift -6 and no top edge, x is 5; if the paragraph ascent is 11, ascent
            // and line height both grow by 6.
            const float x = p.descent + b + p.lineHeight + top;
            const float y = r.isNoteDisplay ? std::min(m.ascent, m.capHeight) : m.ascent;
            if (x < y) {
                const float d = p.ascent - x;
                m.ascent += d;
                m.lineHeight += d;
            }
        }
    } else if (m.lineHeight < need) {
        m.descent = std::max(m.descent - (need - m.lineHeight), 0.0f);
    }
    // Rounding waits until every addition is done, so fractions are summed before they are
    // rounded.
    m.lineHeight = roundHeight(m.lineHeight);
}

}  // namespace TextLayoutUtils

float inlineEdgeSum(const InlineBoxEdges& box) {
    // The mask wraps the turned side index into 0 to 3, so four turns pick the same side as none.
    // Numbers are added without looking at their units, so the sides must already share one, as
    // resolveEdges leaves the set sides.
    const int start = (box.quarterTurns + BoxEdges::kLeft) & 3;
    const int end = (box.quarterTurns + BoxEdges::kRight) & 3;
    return box.outer.getNumber(start) + box.outer.getNumber(end) + box.inner.getNumber(start) +
           box.inner.getNumber(end) + box.extra[0] + box.extra[1] + box.extra[2];
}

float inlineEdgeMagnitude(const InlineBoxEdges& box) {
    const int start = (box.quarterTurns + BoxEdges::kLeft) & 3;
    const int end = (box.quarterTurns + BoxEdges::kRight) & 3;
    // Opposite signs cannot cancel here: margins of -5 and 5 sum to 0 in inlineEdgeSum but give
    // 10.
    return std::fabs(box.outer.getNumber(start)) + std::fabs(box.outer.getNumber(end)) +
           std::fabs(box.inner.getNumber(start)) + std::fabs(box.inner.getNumber(end)) +
           std::fabs(box.extra[0]) + std::fabs(box.extra[1]) + std::fabs(box.extra[2]);
}

void resolveEdges(const Rectangle& rect, BoxEdges& edges, BoxEdges* otherEdges) {
    const float width = std::fabs(rect.width);
    const float height = std::fabs(rect.height);
    for (BoxEdges* e : {&edges, otherEdges}) {
        if (e == nullptr) continue;
        for (int side = 0; side < 4; ++side) {
            // Unset sides stay unset and are not turned into zero pixels.
            if (!e->isSet(side)) continue;
            const bool horizontal = side == BoxEdges::kLeft || side == BoxEdges::kRight;
            const MeasureContext context(static_cast<const RenderPropertyList*>(nullptr),
                                         horizontal ? width : height);
            const unsigned char unit = e->getUnit(side);
            const float px = resolveLength(e->getNumber(side), unit, context);
            // Overwrites both number and unit, so the unit has to be read before this call.
            e->setSide(side, px, BoxEdges::kSet | BoxEdges::kPixels);
        }
    }
}

}  // namespace qz
