// Underline, overline and strikethrough segments and inline boxes of the elements of a line,
// built from the paragraph's inline style tree.
#include "qz/render/text/InlineDecorations.h"

#include <algorithm>
#include <cfloat>
#include <memory>

#include "qz/fonts/Font.h"
#include "qz/graphics/TextPaint.h"
#include "qz/render/content/StyleTextPaint.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextRun.h"

namespace qz {

namespace {

using qzsdk::qzSymbol;

// Turns a tree of inline elements and one laid-out line into records ready for drawing. For each
// element, getLineSegments gives the groups of neighbouring runs it covers; buildTextDecorations
// makes lines from them for one TextDecorationKind, and buildLineDecorations makes boxes. The kind
// supplies the property names and the offset and thickness functions, so one routine serves
// underline, overline and strikethrough. Both builders add the element's own records first and
// then those of its children, so outer records come before inner ones.
constexpr qzsdk::SymbolID kDecoNone = qzSymbol("none");
constexpr qzsdk::SymbolID kDecoAuto = qzSymbol("auto");
constexpr qzsdk::PropertyName kDecoLinkTo = qzSymbol("link_to");
constexpr qzsdk::PropertyName kDecoFillOpacity = qzSymbol("fill_opacity");
constexpr qzsdk::PropertyName kDecoTextColor = qzSymbol("text_color");
constexpr qzsdk::PropertyName kDecoVisitedStyle = qzSymbol("link_visited_style");
constexpr qzsdk::PropertyName kDecoUnvisitedStyle = qzSymbol("link_unvisited_style");
constexpr qzsdk::PropertyName kDecoFontSize = qzSymbol("font_size");
constexpr float kDecoTolerance = 0.0001f;

// A run without a font counts as 0, so it adds nothing to the widest thickness of a group.
float fontThicknessOf(const TextRun& run, bool strikeout) {
    const std::shared_ptr<fontaccess::FontInstance> font = run.getFontInstance();
    if (!font) return 0;
    return strikeout ? font->getStrikeoutThickness() : font->getUnderlineThickness();
}

// The text_color inside a link style list, opaque when it has no alpha byte; unset when absent.
uint32_t linkStyleColor(const RenderPropertyList& style, qzsdk::PropertyName which) {
    const qzsdk::PropertyValue v = style.getProperty(which);
    // A value that is not a list, a null list and a colour that is not a number all end as
    // UnsetColor, so callers can store the result without testing the steps.
    if (v.getKind() != qzsdk::PropertyValue::kPropertyList) return UnsetColor;
    const auto list = v.asPropertyList();
    if (!list) return UnsetColor;
    const qzsdk::PropertyValue color = list->getProperty(kDecoTextColor);
    if (!color.isNumber()) return UnsetColor;
    return Color(static_cast<uint32_t>(color.asUnsignedInt()));
}

// An element without a link gets the payload of InvalidSymbol, not 0. The payload is narrowed to
// 32 bits in both cases.
int32_t linkIdOf(const RenderPropertyList& style) {
    const qzsdk::PropertyValue v = style.getProperty(kDecoLinkTo);
    return v.isUnset() ? static_cast<int32_t>(qzsdk::PropertyValue::InvalidSymbol.getPayload())
                       : static_cast<int32_t>(v.getPayload());
}

bool overlapsLine(const InlineStyleNode& node, const TextLine& line) {
    return !(node.end < line.firstChar || line.lastChar < node.start);
}

// The colour of the element's text: its stroke when that shows, else its fill, as a link
// colour for linked text.
uint32_t textColorOf(const RenderPropertyList& style) {
    TextPaint paint;
    const qzsdk::PropertyValue size = style.getProperty(kDecoFontSize);
    StyleTextPaint::fromStyle(paint, size.isNumber() ? size.asFloat() : 0.0f, style);
    // The top byte is alpha, so a stroke of 0x00FF0000 is invisible and the fill colour is used.
    const uint32_t color = (paint.strokeColor >> 24) != 0 ? paint.strokeColor : paint.fillColor;
    return TextLine::getLinkColor(style, static_cast<const std::set<int32_t>*>(nullptr), color);
}

// When style is kDecoNone, base keeps its defaults and must not be used for a segment.
struct DecorationLook {
    qzsdk::SymbolID style = 0;
    TextDecorationLine base;
};

// The style, colours, link and opacity that every segment of the element shares.
DecorationLook lookOf(const RenderPropertyList& style, const TextDecorationKind& kind,
                      bool skipLinked) {
    DecorationLook look;
    const qzsdk::PropertyValue value = style.getProperty(kind.decoration);
    look.style = value.isSymbol() ? value.getPayload() : kDecoNone;
    // Applies to this element alone. The children are asked again with their own styles.
    if (skipLinked && !style.getProperty(kDecoLinkTo).isUnset()) look.style = kDecoNone;
    if (look.style == kDecoNone) return look;
    TextDecorationLine& b = look.base;
    b.style = look.style;
    b.color = TextLine::getThemedColor(style, textColorOf(style), kind.color);
    b.contextSetting = style.getContextSetting();
    // An explicit decoration colour also serves as the visited and unvisited colour, so the state
    // of the link does not change it. Without one, both come from the link styles and may be
    // UnsetColor.
    if (!style.getProperty(kind.color).isUnset()) {
        b.visitedColor = b.unvisitedColor = b.color;
    } else {
        b.visitedColor = linkStyleColor(style, kDecoVisitedStyle);
        b.unvisitedColor = linkStyleColor(style, kDecoUnvisitedStyle);
    }
    b.linkId = linkIdOf(style);
    const qzsdk::PropertyValue opacity = style.getProperty(kDecoFillOpacity);
    b.opacity = opacity.isNumber() ? opacity.asFloat() : 1.0f;
    return look;
}

// Works on a copy of base, so one look can serve all segments of an element. Both ends share y,
// which makes the line horizontal.
TextDecorationLine segment(const TextDecorationLine& base, float thickness, float y,
                           std::pair<float, float> x) {
    TextDecorationLine line = base;
    line.thickness = thickness;
    line.start = Point{x.first, y};
    line.end = Point{x.second, y};
    return line;
}

}  // namespace

// Built on the first call and shared afterwards, so the reference stays valid. One line spans a
// group, placed by its lowest run.
const TextDecorationKind& TextDecorationKind::underline() {
    static const TextDecorationKind kind{
        qzSymbol("underline"),
        qzSymbol("underline_color"),
        qzSymbol("underline_weight"),
        1,
        1,
        [](const TextRun& r) { return r.getUnderlineOffset(); },
        [](const TextRun& r) { return fontThicknessOf(r, false); }};
    return kind;
}

// Like the underline, one line spans the group, but the highest run places it. The thickness is
// the font's underline thickness.
const TextDecorationKind& TextDecorationKind::overline() {
    static const TextDecorationKind kind{
        qzSymbol("overline"),
        qzSymbol("overline_color"),
        qzSymbol("overline_weight"),
        1,
        0,
        [](const TextRun& r) { return r.getOverlineOffset(); },
        [](const TextRun& r) { return fontThicknessOf(r, false); }};
    return kind;
}

// Not continuous: each run gets a line at its own height and with its own strikeout thickness, so
// mixed font sizes are each struck through at their own level.
const TextDecorationKind& TextDecorationKind::strikethrough() {
    static const TextDecorationKind kind{
        qzSymbol("strikethrough"),
        qzSymbol("strikethrough_color"),
        qzSymbol("strikethrough_weight"),
        0,
        1,
        [](const TextRun& r) { return r.getStrikethroughOffset(); },
        [](const TextRun& r) { return fontThicknessOf(r, true); }};
    return kind;
}

// Each end gets one adjustment, and being at the line's edge takes precedence over letter spacing.
// A run from 10 to 50 with letter spacing 2, away from both line edges, gives 9 to 51.
std::pair<float, float> decorationExtent(const TextRun& first, const TextRun& last, bool lineStart,
                                         bool lineEnd) {
    float start = first.getLeft(false);
    float end = last.getRight(false);
    if (lineStart) {
        start += leadingSpaceWidth(first);
    } else if (first.letterSpacing > 0) {
        start -= first.letterSpacing / 2;
    }
    if (lineEnd) {
        end += trailingSpaceWidth(last);
    } else if (last.letterSpacing > 0) {
        end += last.letterSpacing / 2;
    }
    return {start, end};
}

// The font's thickness stands in for a missing style, an unset value, auto and anything else that
// is not a number. A number is converted to a length, with referenceLength as the base handed to
// the measure.
float InlineStyleNode::resolveDecorationWeight(qzsdk::PropertyName weightProperty,
                                               float fontThickness, float referenceLength) const {
    if (!style) return fontThickness;
    const qzsdk::PropertyValue v = style->getProperty(weightProperty);
    if (v.isUnset() || (v.isSymbol() && v.getPayload() == kDecoAuto) || !v.isNumber()) {
        return fontThickness;
    }
    return asMeasure(v, MeasureContext(style.get(), referenceLength));
}

std::vector<TextDecorationLine> InlineStyleNode::buildTextDecorations(
    const TextLine& line, const TextDecorationKind& kind, bool skipLinked) {
    std::vector<TextDecorationLine> out;
    // Returns before the children are visited, which relies on their ranges lying inside this one.
    if (!overlapsLine(*this, line)) return out;
    const LineSegments segments = getLineSegments(line);
    // An element without a style counts as undecorated, so the loop below is skipped while its
    // children are still visited.
    const DecorationLook look =
        style ? lookOf(*style, kind, skipLinked) : DecorationLook{kDecoNone, {}};
    const auto& runs = line.getRuns();
    const float reference = line.getHeight();
    for (size_t g = 0; look.style != kDecoNone && g < segments.groups.size(); ++g) {
        const std::vector<int>& group = segments.groups[g];
        if (group.empty()) continue;
        // The flags speak for the whole element, so they are tied to its first and last group. If
        // it covers runs 0, 2 and 3 of four, group {0} is at the start and group {2, 3} at the
        // end.
        const bool atStart = g == 0 && segments.startsLine != 0;
        const bool atEnd = g + 1 == segments.groups.size() && segments.endsLine != 0;
        if (!kind.continuous) {
            for (size_t i = 0; i < group.size(); ++i) {
                const TextRun& run = runs[static_cast<size_t>(group[i])];
                // Offsets count upwards and y counts downwards, hence the subtraction: an offset
                // of 5 on a baseline at 0 gives y = -5.
                const float y = line.getRunBaselineOffset(run) - kind.offset(run);
                const float t =
                    resolveDecorationWeight(kind.weight, kind.thickness(run), reference);
                // Inside a group, only the outermost runs can touch the line's edges; the runs
                // between them take the letter spacing adjustment.
                out.push_back(segment(
                    look.base, t, y,
                    decorationExtent(run, run, i == 0 && atStart, i + 1 == group.size() && atEnd)));
            }
            continue;
        }
        // Every run of the group belongs to the line: all of them are walked, whatever their
        // glyph indices (a ligature has fewer glyphs than characters).
        float kept = kind.below ? FLT_MAX : -FLT_MAX;
        float widest = 0;
        for (const int index : group) {
            const TextRun& run = runs[static_cast<size_t>(index)];
            // The run's offset brought to the line's baseline, so that raised or lowered runs can
            // be compared with the others.
            const float p = kind.offset(run) - line.getRunBaselineOffset(run);
            kept = kind.below ? std::min(kept, p) : std::max(kept, p);
            widest = std::max(widest, kind.thickness(run));
        }
        // Tests the fonts' thickness before the weight property is applied, so a group whose fonts
        // give none has no line even when a weight is set.
        if (widest < kDecoTolerance) continue;
        const float t = resolveDecorationWeight(kind.weight, widest, reference);
        // Underline offsets of -2 and -3 keep -3, and a thickness of 1 gives y = 0.5 + 3 = 3.5,
        // half a thickness below the lowest position. An overline takes the kept offset as it is.
        const float y = kind.below ? t / 2 - kept : -kept;
        const TextRun& first = runs[static_cast<size_t>(group.front())];
        const TextRun& last = runs[static_cast<size_t>(group.back())];
        out.push_back(segment(look.base, t, y, decorationExtent(first, last, atStart, atEnd)));
    }
    // Reached even when this element has no decoration, since an element inside it may have one.
    for (const auto& child : children) {
        std::vector<TextDecorationLine> more = child->buildTextDecorations(line, kind, skipLinked);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

std::vector<InlineBoxDecoration> InlineStyleNode::buildLineDecorations(const TextLine& line,
                                                                       bool leftToRight) {
    std::vector<InlineBoxDecoration> out;
    if (!overlapsLine(*this, line)) return out;
    if (style && TextLayoutUtils::hasBoxDecoration(*style)) {
        const LineSegments segments = getLineSegments(line);
        for (size_t g = 0; g < segments.groups.size() && g < segments.rects.size(); ++g) {
            Rectangle rect = segments.rects[g];
            // Compared while rect is still an exact copy. After insetByAncestors its edges may
            // have moved and would no longer match.
            const bool isFirst = equalEdges(rect, segments.rects.front());
            const bool isLast = equalEdges(rect, segments.rects.back());
            insetByAncestors(rect, line, segments.groups[g], isFirst, isLast);
            // The node's own style is never changed: the open edges go on a copy.
            std::shared_ptr<RenderPropertyList> copy = style->clone(true);
            // A piece between the first and the last is open on both sides. A lone piece is both
            // first and last, so it starts out closed.
            bool openLeft = !isFirst;
            bool openRight = !isLast;
            if (start < line.firstChar) (leftToRight ? openLeft : openRight) = true;
            if (end > line.lastChar) (leftToRight ? openRight : openLeft) = true;
            if (openLeft) clearInlineEdge(*copy, true);
            if (openRight) clearInlineEdge(*copy, false);
            InlineBoxDecoration box;
            // Must follow the clearing of the edges, because the box takes its values from the
            // copy.
            box.box.readFromProperties(OrientedPropertyList(copy, rotation), rotation);
            box.rect = rect;
            box.runs = segments.groups[g];
            if (linkId != 0) {
                box.linkColor = TextLine::getLinkColor(
                    *style, static_cast<const std::set<int32_t>*>(nullptr), 0xFF000000u);
                box.linkColorSet = 1;
                box.linkId = linkId;
                box.visitedColor = linkStyleColor(*style, kDecoVisitedStyle);
                box.unvisitedColor = linkStyleColor(*style, kDecoUnvisitedStyle);
            }
            out.push_back(std::move(box));
        }
    }
    for (const auto& child : children) {
        std::vector<InlineBoxDecoration> more = child->buildLineDecorations(line, leftToRight);
        // Moved, because each box owns a vector of runs and the temporary list is dropped right
        // after.
        out.insert(out.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
    }
    return out;
}

}  // namespace qz
