// Drawing a text line: inline backgrounds, borders and decoration lines of the paragraph's
// elements, then run by run shadows, decorations and glyphs in their colour ranges, the
// inserted hyphen, the nested inline containers and the annotation lines.
#include "qz/render/tree/TextLineRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "qz/fonts/Font.h"
#include "qz/graphics/BorderDrawing.h"
#include "qz/graphics/Canvas.h"
#include "qz/graphics/TextPaint.h"
#include "qz/render/content/StyleTextPaint.h"
#include "qz/render/content/BoxModel.h"
#include "qz/render/content/BoxPainting.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/resources/DecorationDrawing.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/InlineDecorations.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderVisitor.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Paints one line in two passes that share state. The background pass fills inline boxes, records
// whether there were any, and stores each fill colour in the styles of the runs it covers, where
// later contrast adjustment reads it; it therefore belongs before the content pass. The content
// pass collects colour ranges from the override, the highlights and the back link, then splits
// each run's glyphs by those ranges. Decoration lines come either from the inline style tree or
// from the single runs, never from both.
constexpr qzsdk::PropertyName kLineTextBackground = qzSymbol("text_background_color");
constexpr qzsdk::PropertyName kLineFillColor = qzSymbol("fill_color");
constexpr qzsdk::PropertyName kLineTextBackgroundImage = qzSymbol("text_background_image");
constexpr qzsdk::PropertyName kLineVisibility = qzSymbol("visibility");
constexpr qzsdk::PropertyName kLineTextShadows = qzSymbol("text_shadows");
constexpr qzsdk::PropertyName kLineLinkTo = qzSymbol("link_to");
constexpr qzsdk::PropertyName kLineFillOpacity = qzSymbol("fill_opacity");
constexpr qzsdk::PropertyName kLineShadows = qzSymbol("shadows");
constexpr qzsdk::SymbolID kLineNone = qzSymbol("none");
// Links are drawn without their underline while the link debug flag is on.
constexpr uint32_t kLineLinkDebugFlag = 256;

struct RunDecorationProperties {
    qzsdk::PropertyName style;
    qzsdk::PropertyName color;
    qzsdk::PropertyName weight;
};

// Strikethrough leaves the switch and is served by the final return, which also gives the function
// a result for a value outside the enumeration.
RunDecorationProperties propertiesOf(TextLineRenderer::RunDecorationKind kind) {
    switch (kind) {
        case TextLineRenderer::RunDecorationKind::kUnderline:
            return {qzSymbol("underline"), qzSymbol("underline_color"),
                    qzSymbol("underline_weight")};
        case TextLineRenderer::RunDecorationKind::kOverline:
            return {qzSymbol("overline"), qzSymbol("overline_color"), qzSymbol("overline_weight")};
        case TextLineRenderer::RunDecorationKind::kStrikethrough:
            break;
    }
    return {qzSymbol("strikethrough"), qzSymbol("strikethrough_color"),
            qzSymbol("strikethrough_weight")};
}

// The reference points into the run, so it is valid only as long as the run is.
const RunDecoration& recordOf(const TextRun& run, TextLineRenderer::RunDecorationKind kind) {
    switch (kind) {
        case TextLineRenderer::RunDecorationKind::kUnderline:
            return run.underline;
        case TextLineRenderer::RunDecorationKind::kOverline:
            return run.overline;
        case TextLineRenderer::RunDecorationKind::kStrikethrough:
            break;
    }
    return run.strikethrough;
}

bool paintsSomething(const Container& c) {
    return (c.getStateFlags() & Container::kPaints) != 0;
}

// The colour through the list's theme against the background the list is drawn on.
uint32_t themedAgainstBackground(const RenderPropertyList* list, uint32_t color) {
    // Without a list or a theme the colour passes through unchanged.
    const std::shared_ptr<IColorTheme> theme = list ? list->getColorTheme() : nullptr;
    return theme ? theme->ensureContrast(color, list->getContextSetting()) : color;
}

uint32_t alphaOf(uint32_t argb) {
    // The top byte is alpha: 0x80ff0000 gives 128.
    return argb >> 24;
}

// Positions of one line compare by element, then by offset.
bool positionBefore(const qzsdk::Position& a, const qzsdk::Position& b) {
    // The offset counts only within one element, so element 5 at offset 9 comes before element 6
    // at offset 0.
    if (a.getElementID() != b.getElementID()) return a.getElementID() < b.getElementID();
    return a.getElementOffset() < b.getElementOffset();
}

bool rangeCovers(const TextLineRenderer::ColorRange& r, const qzsdk::Position& p) {
    // Both ends are inclusive: a range from offset 3 to 7 covers 3 and 7 but not 8.
    return !positionBefore(p, r.first) && !positionBefore(r.last, p);
}

bool lineLeftToRight(const TextLine& line) {
    return line.paragraphRightToLeft == 0;
}

TextPaint paintOf(const TextRun& run) {
    // The fields get defaults first because a run without a style skips fromStyle and would
    // otherwise be painted with whatever is left here.
    TextPaint paint;
    paint.strokeColor = 0xff000000u;
    paint.fillColor = 0xff000000u;
    paint.strokeWidth = 0;
    paint.opacity = 1.0f;
    paint.rotation = 0;
    paint.mode = 0;
    if (run.style) StyleTextPaint::fromStyle(paint, run.getFontSize(), *run.style);
    // Set after the style is read, so the run's orientation overrides a rotation that came from
    // there.
    if (run.orientation == 0 || run.orientation == 2 || run.orientation == 3) paint.rotation = 90;
    return paint;
}

uint32_t decidingColor(const TextPaint& paint) {
    // Outlined text with a transparent fill is judged by its stroke: fill 0x00ffffff with stroke
    // 0xff0000ff gives 0xff0000ff.
    return alphaOf(paint.fillColor) != 0 ? paint.fillColor : paint.strokeColor;
}

}  // namespace

TextLineRenderer::TextLineRenderer(const TextLine& line) : ContainerRenderer(line), line_(line) {}

// Backgrounds ------------------------------------------------------------------------------

void TextLineRenderer::drawBackground(__AbstractCanvas& canvas, bool imageFlag) {
    if (!paintsSomething(line_)) return;
    const BackgroundImageFill* fill = line_.getBackgroundFill();
    const std::shared_ptr<AbstractImageLoader> loader = line_.getImageLoader();
    if (fill != nullptr && loader) {
        const RenderPropertyList* paragraphStyle =
            line_.paragraph ? line_.paragraph->properties().get() : nullptr;
        drawBackgroundImage(canvas, paragraphStyle, *fill, line_.getBackgroundRect(),
                            resourceSizeOf(loader->getResourceId()), loader, imageFlag);
    }
    // The order decides what covers what: inline fills go over the line's background image, and
    // the images of single runs go over those fills.
    drawInlineBackgrounds(canvas);
    drawRunBackgroundImages(canvas, imageFlag);
}

void TextLineRenderer::drawRunBackgroundImages(__AbstractCanvas& canvas, bool imageFlag) {
    for (size_t i = 0; i < line_.runs.size(); ++i) {
        const TextRun& run = line_.runs[i];
        if (!run.style || run.style->getProperty(kLineTextBackgroundImage).isUnset()) continue;
        // The entry is looked up by the run's index, so backgrounds and runs have to stay in step.
        const RunBackground* entry = line_.getRunBackground(i);
        if (entry == nullptr || !entry->image) continue;
        const PropertyValue image = run.style->getProperty(kLineTextBackgroundImage);
        const qzsdk::SymbolID resource = image.isSymbol() ? image.asUnsignedInt() : 0;
        drawBackgroundImage(canvas, run.style.get(), entry->fill, line_.getRunRectInLine(run),
                            resourceSizeOf(resource), entry->image, imageFlag);
    }
}

void TextLineRenderer::drawInlineBackgrounds(__AbstractCanvas& canvas) {
    InlineStyleNode* root = inlineRootOf(line_);
    if (root == nullptr) return;
    const std::vector<InlineBoxDecoration> boxes =
        root->buildLineDecorations(line_, lineLeftToRight(line_));
    // Noted before boxes without a fill are dropped, because such a box may still have a border
    // for drawInlineBorders to paint.
    noInlineBoxes_ = boxes.empty();
    for (const InlineBoxDecoration& box : boxes) {
        const RenderPropertyList* list = box.box.getPropertyList().get();
        if (list == nullptr) continue;
        const PropertyValue fill = list->getProperty(kLineFillColor);
        const PropertyValue background = list->getProperty(kLineTextBackground);
        if (fill.isUnset() && background.isUnset()) continue;
        // The fill colour wins over the text background when both are set. A chosen value that is
        // not a number falls back to opaque white.
        const PropertyValue& chosen = fill.isUnset() ? background : fill;
        const uint32_t color =
            chosen.isNumber() ? static_cast<uint32_t>(chosen.asUnsignedInt()) : 0xffffffffu;
        // A transparent box leaves before the styles are touched, so its runs keep the background
        // they were mapped against.
        if (alphaOf(color) == 0) continue;
        const uint32_t themed = themedAgainstBackground(list, color);
        // The text of the covered runs is mapped against this background.
        for (int index : box.runs) {
            if (index < 0 || static_cast<size_t>(index) >= line_.runs.size()) continue;
            const auto& style = line_.runs[static_cast<size_t>(index)].style;
            // This writes through a const style and outlasts the pass. Other holders of the same
            // list see the value too, and where boxes overlap on a run the later one wins.
            if (style) const_cast<RenderPropertyList&>(*style).setContextSetting(themed);
        }
        drawFill(canvas, list, line_.getOrientation(), box.rect, themed, std::nullopt,
                 !list->getProperty(kLineShadows).isUnset());
    }
}

void TextLineRenderer::drawInlineBorders(__AbstractCanvas& canvas) {
    InlineStyleNode* root = inlineRootOf(line_);
    // The flag comes from the background pass and saves building the boxes again when that pass
    // found none.
    if (root == nullptr || noInlineBoxes_) return;
    const std::vector<InlineBoxDecoration> boxes =
        root->buildLineDecorations(line_, lineLeftToRight(line_));
    for (const InlineBoxDecoration& box : boxes) {
        Rectangle rect = box.rect;
        // The background pass uses the rectangle as built, while here the content offset is taken
        // off: x 12 with an offset of 10 is drawn at 2.
        rect.x -= line_.getContentOffsetX();
        rect.y -= line_.getContentOffsetY();
        BoxModel::drawBorders(box.box, canvas, rect, 0, box.linkColor, box.linkColorSet != 0);
        const RenderPropertyList* list = box.box.getPropertyList().get();
        const float fontSize = list ? list->getFontInfo().getFontSize() : 0.0f;
        const MeasureContext measure(list, fontSize);
        BoxModel::drawOutline(box.box, canvas, rect, measure, measure, 0);
    }
}

void TextLineRenderer::drawInlineDecorationLines(__AbstractCanvas& canvas,
                                                 const TextDecorationKind& kind, bool skipLinked) {
    InlineStyleNode* root = inlineRootOf(line_);
    if (root == nullptr) return;
    // Each segment already carries its final colour, opacity and end points, so no contrast
    // adjustment happens here.
    for (const TextDecorationLine& segment : root->buildTextDecorations(line_, kind, skipLinked)) {
        drawStyledLine(canvas, static_cast<int>(segment.style), segment.thickness, segment.color,
                       segment.opacity, segment.start, segment.end);
    }
}

// Content ----------------------------------------------------------------------------------

int TextLineRenderer::drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                                  const RenderPassContext& context) {
    // The order of entries matters in two ways. Glyphs are painted range by range, so a later
    // range lands on top of an earlier one, while a nested child takes the first range that covers
    // it.
    std::vector<ColorRange> ranges;
    const auto [overrideColor, hasOverride] = options.getTextColorOverride();
    if (hasOverride) {
        // The override spans the whole line and is added first, so nested children on the line
        // take it ahead of a highlight's colour.
        ranges.push_back({line_.positionOf(static_cast<int32_t>(line_.firstChar)),
                          line_.positionOf(static_cast<int32_t>(line_.lastChar)), overrideColor});
    }
    if (paintsSomething(line_) && !line_.runs.empty()) {
        // The page's highlights go under the glyphs, in the text colours they ask for.
        std::vector<HighlightTextColor> highlightColors;
        renderHighlights(canvas, line_, highlightColors);
        for (const HighlightTextColor& c : highlightColors) {
            ranges.push_back({line_.positionOf(static_cast<int32_t>(c.first)),
                              line_.positionOf(static_cast<int32_t>(c.last)), c.color});
        }
        const RenderPropertyList* style = line_.getPropertyList().get();
        // Chooses who draws the decoration lines: the inline style tree when true, drawRun when
        // false. Both places must test the same value or lines would be drawn twice or not at all.
        const bool nested = nestedSpanEnabled(style ? style->getRenderContext() : nullptr);
        drawInlineBorders(canvas);
        if (nested) {
            drawInlineDecorationLines(canvas, TextDecorationKind::underline(),
                                      isDebugFlagEnabled(kLineLinkDebugFlag));
            drawInlineDecorationLines(canvas, TextDecorationKind::overline(),
                                      isDebugFlagEnabled(kLineLinkDebugFlag));
        }
        // Runs go in index order because a run may append a back link range that also covers the
        // runs after it, and those must find it when their glyphs are drawn.
        for (size_t i = 0; i < line_.runs.size(); ++i) drawRun(canvas, i, nested, ranges);
        // Strikethrough waits until the glyphs are down, so that it lies over them. Underline and
        // overline lie beneath.
        if (nested) drawInlineDecorationLines(canvas, TextDecorationKind::strikethrough(), false);
        // Comes after the runs so that back link ranges added while drawing them also recolour
        // nested children.
        drawNestedChildren(canvas, options, context, ranges);
        drawAnnotationLines(canvas);
    }
    return kRenderDone;
}

void TextLineRenderer::drawRun(__AbstractCanvas& canvas, size_t runIndex, bool nestedSpans,
                               std::vector<ColorRange>& ranges) {
    const TextRun& run = line_.runs[runIndex];
    if (!run.style) return;
    const TextPaint paint = paintOf(run);
    const PropertyValue visible = run.style->getProperty(kLineVisibility);
    // An unset visibility counts as visible. A hidden run leaves before its shadows, back link and
    // decorations.
    if (!visible.isUnset() && !visible.asBool()) return;
    bool shadowed = false;
    const PropertyValue shadows = run.style->getProperty(kLineTextShadows);
    if (!shadows.isUnset()) {
        const Rectangle fill = line_.getFillRect(csym::kNull);
        shadowed = drawOuterShadows(canvas, shadows, run.getFontSize(), run.style.get(), fill);
    }
    uint32_t glyphColor = decidingColor(paint);
    const bool linked = !run.style->getProperty(kLineLinkTo).isUnset();
    if (linked)
        glyphColor = TextLine::getLinkColor(*run.style, line_.getDocumentRender(), glyphColor);
    // Has to precede the glyphs: the highlight lies under them, and the range it adds is used by
    // the drawRunGlyphs call below.
    if (linked) addBackLinkRange(canvas, runIndex, ranges);
    if (!nestedSpans) {
        if (!(linked && isDebugFlagEnabled(kLineLinkDebugFlag))) {
            drawRunDecoration(canvas, runIndex, RunDecorationKind::kUnderline, glyphColor);
        }
        drawRunDecoration(canvas, runIndex, RunDecorationKind::kOverline, glyphColor);
    }
    drawRunGlyphs(canvas, run, paint, glyphColor, ranges);
    if (!nestedSpans) {
        drawRunDecoration(canvas, runIndex, RunDecorationKind::kStrikethrough, glyphColor);
    }
    // Undoes the shadow state only if this run set it up, so that it does not carry over to the
    // next run.
    if (shadowed) canvas.prepareNoShadow(0);
}

void TextLineRenderer::drawRunDecoration(__AbstractCanvas& canvas, size_t runIndex,
                                         RunDecorationKind kind, uint32_t textColor) {
    if (runIndex >= line_.runs.size()) return;
    const TextRun& run = resolvedRun(const_cast<TextRun&>(line_.runs[runIndex]));
    const RunDecoration& record = recordOf(run, kind);
    if (record.present == 0 || !run.style) return;
    float left = run.getLeft(false);
    float right = run.getRight(false);
    // Negative letter spacing is treated as zero, so it never shortens the line.
    const float half = std::max(run.letterSpacing, 0.0f) / 2.0f;
    // Line ends are found in visual order, since in mixed-direction text the leftmost run need not
    // be the first one stored. With an empty order no run counts as an end.
    const auto& order = line_.getVisualOrder();
    const bool first = !order.empty() && static_cast<size_t>(order.front()) == runIndex;
    const bool last = !order.empty() && static_cast<size_t>(order.back()) == runIndex;
    // Inner edges reach half a letter space outwards so that lines of neighbouring runs meet. For
    // an inner run from 10 to 50 with a spacing of 4, the line goes from 8 to 52.
    if (!first) left -= half;
    if (!last) right += half;
    // At the line's visual start the decoration begins after the leading space instead of under
    // it.
    if (first) left += leadingSpaceWidth(run);
    if (last) right += trailingSpaceWidth(run);
    if (std::fabs(left - right) < 0.0001f) return;

    const RunDecorationProperties names = propertiesOf(kind);
    const RenderPropertyList& style = *run.style;
    const PropertyValue lineStyle = style.getProperty(names.style);
    if (lineStyle.isUnset() || !lineStyle.isSymbol() || lineStyle.asUnsignedInt() == kLineNone) {
        return;
    }
    const PropertyValue colorValue = style.getProperty(names.color);
    // Without a colour of its own the line takes the text colour, which for a link is already the
    // link colour.
    const uint32_t base =
        colorValue.isNumber() ? static_cast<uint32_t>(colorValue.asUnsignedInt()) : textColor;
    const uint32_t color = themedAgainstBackground(&style, base);
    if (alphaOf(color) == 0) return;
    const PropertyValue opacityValue = style.getProperty(kLineFillOpacity);
    const float opacity = opacityValue.isNumber() ? opacityValue.asFloat() : 1.0f;
    // Written as a negation so that a NaN opacity is rejected along with zero and negative values.
    if (!(opacity > 0.0f)) return;
    float thickness = static_cast<float>(record.thickness);
    const PropertyValue weight = style.getProperty(names.weight);
    // A measured weight replaces the recorded thickness, while a symbol or an unset weight keeps
    // it. The line height is passed as the reference size for the conversion.
    if (!weight.isUnset() && !weight.isSymbol()) {
        thickness = asMeasure(weight, MeasureContext(&style, line_.getHeight()));
    }
    float y = -record.position;
    // Needs the final thickness, so it follows the weight step. With position -3 and thickness 2,
    // an overline is drawn at y 3 and an underline at y 4.
    if (kind == RunDecorationKind::kUnderline) y += thickness / 2.0f;
    drawStyledLine(canvas, static_cast<int>(lineStyle.asUnsignedInt()), thickness, color, opacity,
                   Point{left, y}, Point{right, y});
}

// Glyphs -----------------------------------------------------------------------------------

int32_t TextLineRenderer::glyphIndexIn(const TextRun& run, const qzsdk::Position& position,
                                       bool last) const {
    int32_t charIndex = line_.charIndexOf(position);
    if (charIndex < 0) {
        // A position of another element lies before or after the whole line.
        const qzsdk::Position lineStart = line_.positionOf(static_cast<int32_t>(line_.firstChar));
        // Ranges may begin or end outside the line. An end before it becomes the run's first glyph
        // and one after it the last, which cuts the range to the run.
        return positionBefore(position, lineStart) ? run.firstGlyph : run.lastGlyph;
    }
    const auto& characters = line_.characters;
    // Without a character table there is nothing to map, so the range takes in the run from end to
    // end.
    if (!characters || characters->empty()) return last ? run.lastGlyph : run.firstGlyph;
    const auto glyphCount = static_cast<int32_t>(line_.glyphs ? line_.glyphs->count : 0);
    charIndex = std::min(charIndex, static_cast<int32_t>(characters->size()) - 1);
    // A character inside a ligature has no glyph of its own: it takes the glyph of the
    // character that starts its cluster.
    int32_t glyph = -1;
    // Walks back until a glyph is found, but not past the run's start. If character 4 has glyph 7
    // and character 5 has -1, asking for 5 steps back to 4 and gives 7.
    for (int32_t c = charIndex; c >= run.firstChar && c >= 0 && glyph < 0; --c) {
        glyph = (*characters)[static_cast<size_t>(c)].glyph;
    }
    if (glyph < 0 || glyph >= glyphCount) glyph = last ? run.lastGlyph : run.firstGlyph;
    // Keeps the result inside the run even if the character belongs to another one. The clamp
    // needs firstGlyph to be no greater than lastGlyph, which drawRunGlyphs checks before calling.
    return std::clamp(glyph, run.firstGlyph, run.lastGlyph);
}

void TextLineRenderer::drawRunGlyphs(__AbstractCanvas& canvas, const TextRun& run,
                                     const TextPaint& paint, uint32_t glyphColor,
                                     const std::vector<ColorRange>& ranges) {
    // Tests the style's own colour and not glyphColor, so transparent text stays undrawn even
    // inside a highlight or link.
    if (alphaOf(decidingColor(paint)) == 0) return;
    // The pointer arithmetic in span relies on these checks: both glyph indexes must lie in the
    // line's table and be in order.
    if (!line_.glyphs || run.firstGlyph < 0 || run.lastGlyph < run.firstGlyph ||
        static_cast<uint32_t>(run.lastGlyph) >= line_.glyphs->count) {
        return;
    }
    const std::shared_ptr<fontaccess::FontInstance> font = run.getFontInstance();
    // Rounded to a whole unit, so 12.6 becomes 13, and shared by the glyphs and the hyphen so that
    // they sit at the same height.
    const float baseline = std::round(line_.getRunBaselineOffset(run));
    const GlyphEntry* glyphs = &(*line_.glyphs)[0];
    // Both indexes are inclusive: 3 to 5 draws three glyphs.
    const auto span = [&](int32_t a, int32_t b, uint32_t color) {
        drawGlyphs(&canvas, glyphs + a, static_cast<size_t>(b - a + 1), font.get(), color, baseline,
                   paint);
    };
    // Glyph ranges still to draw in the run's own colour.
    std::vector<std::pair<int32_t, int32_t>> rest{{run.firstGlyph, run.lastGlyph}};
    const qzsdk::Position runFirst = line_.positionOf(run.firstChar);
    const qzsdk::Position runLast = line_.positionOf(run.lastChar);
    // The colour for an inserted hyphen, which follows the last character of the run.
    uint32_t endColor = glyphColor;
    for (const ColorRange& range : ranges) {
        // A range that misses the run must be skipped here, because glyphIndexIn would pull both
        // its ends to an edge glyph and colour that one.
        if (positionBefore(range.last, runFirst) || positionBefore(runLast, range.first)) continue;
        const int32_t a = glyphIndexIn(run, range.first, false);
        const int32_t b = glyphIndexIn(run, range.last, true);
        if (rangeCovers(range, runLast)) endColor = range.color;
        if (b < a) continue;
        span(a, b, range.color);
        std::vector<std::pair<int32_t, int32_t>> left;
        // Cuts the range out of what is left. From 0 to 9, a range of 3 to 5 leaves 0 to 2 and 6
        // to 9; a further range of 5 to 7 then leaves 0 to 2 and 8 to 9.
        for (const auto& [from, to] : rest) {
            if (to < a || b < from) {
                left.emplace_back(from, to);
                continue;
            }
            if (from < a) left.emplace_back(from, a - 1);
            if (b < to) left.emplace_back(b + 1, to);
        }
        rest.swap(left);
    }
    // Drawn last and only for untouched glyphs, so the run's own colour never covers a range's
    // colour.
    for (const auto& [from, to] : rest) span(from, to, glyphColor);
    // Compares addresses, so the caller must pass the element of line_.runs itself; a copy would
    // never get the hyphen.
    const bool lastRun = &run == &line_.runs.back();
    if (lastRun && (line_.hyphenHistory & 1) != 0 && font) {
        drawHyphen(canvas, run, paint, endColor, baseline);
    }
}

void TextLineRenderer::drawHyphen(__AbstractCanvas& canvas, const TextRun& run,
                                  const TextPaint& paint, uint32_t color, float baseline) {
    const std::shared_ptr<fontaccess::FontInstance> font = run.getFontInstance();
    // Relies on the caller having checked the glyph table, the run's last index and the font, none
    // of which is tested again here.
    const GlyphEntry& last = (*line_.glyphs)[static_cast<uint32_t>(run.lastGlyph)];
    GlyphEntry hyphen;
    hyphen.glyphId = static_cast<int32_t>(font->getHyphenGlyph());
    // The last glyph's own shift is removed before its advance is added, so the hyphen starts
    // where the next glyph would: x 100, offset 2 and advance 8 give 106.
    hyphen.x = last.x - last.offsetMain + last.advance;
    hyphen.y = last.y - last.offsetCross;
    drawGlyphs(&canvas, &hyphen, 1, font.get(), color, baseline, paint);
}

void TextLineRenderer::drawGlyphs(__AbstractCanvas* canvas, const GlyphEntry* records, size_t count,
                                  fontaccess::FontInstance* font, uint32_t color, float baseline,
                                  const TextPaint& paint) {
    if (canvas == nullptr || records == nullptr || count == 0 || font == nullptr) return;
    // A fixed stack buffer avoids an allocation per call. Longer spans go to the canvas in several
    // batches.
    fontaccess::GlyphRecord batch[kGlyphBatch];
    size_t used = 0;
    const auto flush = [&] {
        if (used == 0) return;
        canvas->drawGlyphs(font, color, batch, static_cast<int>(used), &paint);
        used = 0;
    };
    for (size_t i = 0; i < count; ++i) {
        const GlyphEntry& g = records[i];
        // Entries without a glyph take no place in the batch, so used can lag behind i.
        if (g.glyphId == GlyphEntry::kNoGlyph) continue;
        // Glyph offsets count upwards from the baseline while canvas y grows downwards: baseline
        // 20 with y 3 gives 17.
        batch[used++] = {static_cast<uint32_t>(g.glyphId), g.x, baseline - g.y};
        // Must empty the batch as soon as it is full, or the next record would be written past its
        // end.
        if (used == kGlyphBatch) flush();
    }
    // Sends the remainder, and does nothing when the last batch was just sent.
    flush();
}

// Nested content ---------------------------------------------------------------------------

void TextLineRenderer::drawNestedChildren(__AbstractCanvas& canvas, const RenderOptions& options,
                                          const RenderPassContext& context,
                                          const std::vector<ColorRange>& ranges) {
    const Container::ChildList& children = line_.getChildren();
    if (children.empty()) return;
    const_cast<TextLine&>(line_).applyViewTransform(canvas, options);
    // Children receive this copy, so a colour set for one of them never alters the caller's
    // options.
    RenderOptions copy(options);
    for (const Container* child : children) {
        if (child == nullptr) continue;
        const qzsdk::Position at = child->getStartPosition();
        // A child is judged by its start position alone and takes one colour for its whole
        // content.
        const auto found = std::find_if(ranges.begin(), ranges.end(),
                                        [&](const ColorRange& r) { return rangeCovers(r, at); });
        if (found != ranges.end()) copy.setTextColorOverride(found->color);
        const int result = renderContainer(*child, canvas, copy, context);
        // Restored after each child so that its colour does not leak to a sibling outside the
        // range.
        copy = options;
        // This result ends the loop, so the children after it are not drawn either.
        if (result == kRenderMissing) break;
    }
}

void TextLineRenderer::drawAnnotationLines(__AbstractCanvas& canvas) {
    const auto* annotations = line_.getAnnotations();
    if (annotations == nullptr) return;
    for (const std::shared_ptr<TextAnnotation>& annotation : *annotations) {
        if (annotation) annotation->draw(canvas, nullptr);
    }
}

// Climbs from the first run that has a style node to the top of its tree, so callers get one root
// for the line. Returns null when no run has a node, which the inline drawing methods take as
// nothing to draw.
InlineStyleNode* inlineRootOf(const TextLine& line) {
    for (const TextRun& run : line.getRuns()) {
        InlineStyleNode* node = run.inlineStyleNode;
        if (node == nullptr) continue;
        while (node->parent != nullptr) node = node->parent;
        return node;
    }
    return nullptr;
}

}  // namespace qz
