// The size of a paragraph's drop-cap characters: the scale that lets them span their lines,
// measured from the glyphs actually shaped, written onto the drop-cap runs' styles with the
// baseline shift and the side margin that go with it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qz/fonts/Font.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/DropCapRunSizing.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/tables/Language.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/RunLineMetrics.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutSymbols.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Enlarges the first characters of a paragraph so that they span several lines.
// computeDropcapScale formats those characters, measures their runs, lets dropCapScaleFor solve
// for scale and baseline drop, and has applyDropcapScale write both into the run styles. The order
// matters: measuring needs formatted runs at their original size, and the side margin is measured
// only after the new size is set. If no usable scale results, the styles are not given a new size.
constexpr const char* kDropCapRunSizingSourcePath = "VZTRenderer/source/qz/render/text/TextLayout";
// Of the gap between the line height and the cap height, this share goes beside the letter.
constexpr float kSideGapPart = 0.6f;
// The kind of a line-metrics entry made for a drop cap.
constexpr int kDropCapMetrics = 3;

// The default baseline of the font of a style for its script; 0 without a font.
float baselinePositionOf(const RenderPropertyList& style) {
    // Used for the reference style, while the overload below asks the run itself;
    // applyDropcapScale compares the two.
    const auto font = style.getFontInfo().getFontInstance();
    if (!font) return 0;
    const auto script = static_cast<uint32_t>(style.getScript());
    return font->getBaselinePosition(script, font->getDefaultBaseline(script, true), true);
}

float baselinePositionOf(const TextRun& run) {
    return run.getDefaultBaselinePosition();
}

// The first glyph of character c's cluster.
int32_t glyphOfCharacter(const UnicodeEntryArray& chars, int32_t c) {
    while (c > 0 && chars[static_cast<size_t>(c)].glyph < 0) --c;
    // Still negative if no character back to the first has a glyph; the caller checks for that.
    return chars[static_cast<size_t>(c)].glyph;
}

}  // namespace

// On failure scale and gap are left untouched.
bool dropCapScaleFor(const DropCapMeasure& m, float target, int32_t lines,
                     const LineMetrics& metrics, float& scale, float& gap) {
    // A run without a font, glyphs of no size or no lines leave nothing to scale by: the drop
    // cap keeps its size rather than taking an infinite or undefined one.
    if (!m.complete || !(m.height > 0) || lines <= 0) return false;
    // The drop from the first baseline to the last spanned one. With 3 lines of 12, a target of 7,
    // a height of 7 and widest 1, g is 24 and s is 31 / 7, about 4.43.
    float g = static_cast<float>(lines - 1) * metrics.lineHeight;
    float s = (target + g) * m.widest / m.height;
    // Descent is negative below the baseline. Continuing with depth 2 and descent -3, 8.86 exceeds
    // 3, so s becomes 34 / 9, about 3.78, and g about 19.44. The top stays aligned, since 7 * 3.78
    // equals 7 + 19.44.
    if (m.depth * s > -metrics.descent && m.height + m.depth > 0) {
        // Reaching below the last line it spans: scale down so that the depth fits too.
        s = (target + g - metrics.descent) * m.widest / (m.height + m.depth);
        g = g - m.depth * s - metrics.descent;
    }
    if (!std::isfinite(s) || !(s > 0) || !std::isfinite(g)) return false;
    scale = s;
    gap = g;
    return true;
}

DropCapScale TextLayout::computeDropcapScale() {
    DropCapScale none;
    if (input == nullptr || !characters || characters->empty()) return none;
    const int32_t lines = static_cast<int32_t>(input->getDropCapLines());
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(input->getDropCapChars()),
                                            static_cast<int32_t>(characters->size()));
    if (lines <= 0 || count <= 0) return none;
    // Line metrics come from savedStyle when first-line characters are counted and such a style
    // exists, otherwise from the current style.
    const auto reference = firstLineCount > 0 && savedStyle ? savedStyle : style;
    if (!reference) return none;

    // Both ranges include their last character, and both calls must precede measureDropCapRuns,
    // which reads the runs and glyphs.
    formatRuns(0, count - 1);
    applyStyleToRange(0, count - 1, nullptr);

    LineMetrics metrics;
    TextLayoutUtils::computeStyleLineMetrics(metrics, reference);
    const bool eastAsianParagraph =
        Language::isChineseOrJapanese(language ? language->getRecord() : nullptr);
    // Chinese and Japanese text is aligned by the full font size, other text by its capitals.
    const float target = eastAsianParagraph ? metrics.fontSize : metrics.capHeight;

    const DropCapMeasure m = measureDropCapRuns(count, eastAsianParagraph);
    float scale = 1.0f;
    float gap = 0;
    if (!dropCapScaleFor(m, target, lines, metrics, scale, gap)) return none;

    // The third argument is how far the enlarged glyphs rise above the first line's ascent: top 8,
    // scale 3.78, gap 19.44 and ascent 10 give about 0.8.
    const float margin = applyDropcapScale(scale, gap, m.top * scale - gap - metrics.ascent, count,
                                           metrics, reference);
    const bool rtl = typography && typography->rightToLeft;
    return {scale, rtl ? layoutsym::kMarginLeft : layoutsym::kMarginRight, margin};
}

// Collects unscaled sizes run by run until count characters are covered; a run is always measured
// whole. Height comes from the font, top and depth from the glyph extents.
DropCapMeasure TextLayout::measureDropCapRuns(int32_t count, bool eastAsianParagraph) {
    DropCapMeasure m;
    float bottom = 0;
    int32_t seen = 0;
    for (TextRun& run : runs) {
        if (seen >= count) break;
        if (run.style) m.widest = std::max(m.widest, RunFontInfo::computeFontScale(*run.style));
        const auto font = run.getFontInstance();
        if (!font) {
            if (isLogLevelEnabled(2)) {
                std::printf("QZ-ERROR:   dcRunFont null: %s:%d\n", kDropCapRunSizingSourcePath,
                            2928);
            }
            // One run without a font makes the whole measure unusable, and dropCapScaleFor then
            // refuses it.
            m.complete = false;
            break;
        }
        const bool eastAsianRun = Language::isChineseOrJapanese(run.language);
        // An underlined run reserves its font's full descent, even if no glyph reaches that low.
        if (run.isUnderlined()) m.depth = std::max(m.depth, -font->getDescent());
        m.height = std::max(m.height, eastAsianRun ? font->getSize() : font->getCapHeight());
        for (int32_t g = run.firstGlyph; g >= 0 && g <= run.lastGlyph; ++g) {
            if (!glyphs || static_cast<uint32_t>(g) >= glyphs->count) break;
            const GlyphEntry& e = (*glyphs)[static_cast<uint32_t>(g)];
            fontaccess::GlyphExtents ext;
            if (e.glyphId < 0 || !font->getGlyphExtents(static_cast<uint32_t>(e.glyphId), ext)) {
                continue;
            }
            // Y grows downwards from the baseline: a bearing of -7 and a height of 9 put the top 7
            // above and the bottom 2 below.
            const float glyphBottom = ext.yBearing - e.offsetCross + ext.height;
            if (!eastAsianRun) {
                m.top = std::max(m.top, -(ext.yBearing - e.offsetCross));
                bottom = std::max(bottom, glyphBottom);
            } else {
                m.top = std::max(m.top, ext.height);
                if (!eastAsianParagraph) {
                    bottom = std::max(bottom, glyphBottom);
                } else {
                    // In an East Asian paragraph such a glyph clears the depth gathered from
                    // earlier glyphs; depth from underlining is kept in m.depth and survives.
                    bottom = 0;
                }
            }
        }
        seen += run.lastChar - run.firstChar + 1;
    }
    m.depth = std::max(m.depth, bottom);
    return m;
}

// Returns the side margin given to the run that holds the last drop-cap character, or 0 if there
// is none.
float TextLayout::applyDropcapScale(float scale, float shift, float rise, int32_t count,
                                    const LineMetrics& metrics,
                                    const std::shared_ptr<RenderPropertyList>& reference) {
    const float e0 = reference ? baselinePositionOf(*reference) : 0.0f;
    const bool rtl = typography && typography->rightToLeft;
    const qzsdk::SymbolID side = rtl ? layoutsym::kMarginLeft : layoutsym::kMarginRight;
    float marginValue = 0;
    for (TextRun& run : runs) {
        if (run.firstChar >= count || !run.style) continue;
        const MeasureContext context(run.style.get(), metrics.lineHeight);
        // The old shift is read before it is overwritten below, because the new one builds on it.
        const float f = asMeasure(run.style->getProperty(layoutsym::kBaselineShift), context);
        // A shared style is cloned first, so that other holders do not take on the drop-cap size.
        if (run.style.use_count() > 1) run.style = run.style->clone(true);
        resolvedRun(run);
        const float e1 = baselinePositionOf(run);
        auto& own = const_cast<RenderPropertyList&>(*run.style);
        own.setProperty(layoutsym::kFontSize, PropertyValue::fromFloat(scale, PropertyValue::em),
                        false);
        // Lowers the run by shift and corrects for a baseline that differs from the reference, a
        // difference that grows with the scale. With equal baselines, no old shift and a shift of
        // 19.44, the result is -19.44.
        own.setProperty(
            layoutsym::kBaselineShift,
            PropertyValue::fromFloat(f - (e0 - e1) * (scale - 1) - shift, PropertyValue::px),
            false);
        run.resolveStyle(true);
        // Only the run with the last drop-cap character borders on the text beside it.
        if (run.firstChar <= count - 1 && count - 1 <= run.lastChar) {
            marginValue = sideMarginOf(run, count - 1, side, metrics);
            own.setProperty(side, PropertyValue::fromFloat(marginValue, PropertyValue::px), false);
        }
    }
    // Glyphs that rise above the first line get a metrics entry at character 0 with that much more
    // height.
    if (rise > 0 && lineMetrics) {
        lineMetrics->setAt(0, layoutsym::kNormal, rise + metrics.lineHeight, metrics.descent,
                           kDropCapMetrics);
    }
    return marginValue;
}

float TextLayout::sideMarginOf(const TextRun& run, int32_t c, qzsdk::SymbolID side,
                               const LineMetrics& metrics) const {
    const MeasureContext context(run.style.get(), metrics.lineHeight);
    float value = asMeasure(run.style->getProperty(side), context);
    const auto font = run.getFontInstance();
    if (font && characters && glyphs) {
        const int32_t g = glyphOfCharacter(*characters, c);
        fontaccess::GlyphExtents ext;
        if (g >= 0 && static_cast<uint32_t>(g) < glyphs->count) {
            const int32_t id = (*glyphs)[static_cast<uint32_t>(g)].glyphId;
            if (id >= 0 && font->getGlyphExtents(static_cast<uint32_t>(id), ext)) {
                // Adds ink that extends past the advance, or removes blank space: bearing 1, width
                // 10 and advance 12 give -1.
                value += ext.xBearing + ext.width - ext.advance;
            }
        }
    }
    // With a line height of 12 and a cap height of 7 the share is 3. Letter spacing is taken off
    // so that it does not widen the gap.
    return value + (metrics.lineHeight - metrics.capHeight) * kSideGapPart - run.letterSpacing;
}

}  // namespace qz
