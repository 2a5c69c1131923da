// The colours of a text line: themed and link colours, whether the line shows colour, and
// whether its borders are plain.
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
#include "qz/render/text/TextLineSupport.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {

namespace {

// Finds the colours a line's text, links and decoration lines are drawn with, and tells from the
// same lookups whether the line shows a colour that is not a gray. A property's number is made
// opaque first and adapted by the style's theme after that, while link colours can also come
// straight from the theme. The colour test walks the inline boxes first, then the runs with their
// fonts, lines and backgrounds, then the annotations, and stops at the first colour it meets. The
// last method adds the runs' dashed and dotted lines to the container's own border test.
uint32_t opaque(uint32_t c) {
    // A value without alpha bits is taken as plain RGB: 0x00FF0000 becomes 0xFFFF0000, while
    // 0x80FF0000 keeps its alpha. Zero therefore comes out as opaque black.
    return c < 0x1000000u ? (c | 0xFF000000u) : c;
}

// Anything that is not a number, an unset property included, gives the fallback. A float number is
// converted, and for the other numbers the payload itself is the colour.
uint32_t colorValue(const qzsdk::PropertyValue& v, uint32_t fallback) {
    if (!v.isNumber()) return fallback;
    return v.isFloat() ? v.asUnsignedInt() : v.getPayload();
}

// A style without a theme leaves the colour as it is.
uint32_t themed(const RenderPropertyList& style, uint32_t color) {
    const std::shared_ptr<IColorTheme> theme = style.getColorTheme();
    return theme ? themeAdaptColor(*theme, color, style.getContextSetting()) : color;
}

}  // namespace

// The passed colour takes the same path as a set property, so with the property unset the result
// is the opaque, theme-adapted form of that colour and not the colour itself.
uint32_t TextLine::getThemedColor(const RenderPropertyList& style, uint32_t color,
                                  qzsdk::PropertyName property) {
    return themed(style, opaque(colorValue(style.getProperty(property), color)));
}

// The fallback comes back untouched when the style has no link target, when its link style has no
// numeric text colour, and when there is neither a link style nor a theme.
uint32_t TextLine::getLinkColor(const RenderPropertyList& style,
                                const std::set<int32_t>* visitedLinks, uint32_t fallback) {
    const qzsdk::PropertyValue target = style.getProperty(textsym::kLinkTo);
    if (target.isUnset() || target == qzsdk::PropertyValue::InvalidSymbol) return fallback;
    // The target's payload is the key into the visited set; without a set each link counts as
    // unvisited.
    const bool visited = visitedLinks != nullptr &&
                         visitedLinks->count(static_cast<int32_t>(target.getPayload())) != 0;
    constexpr qzsdk::PropertyName kVisitedStyle = qzsdk::qzSymbol("link_visited_style");
    constexpr qzsdk::PropertyName kUnvisitedStyle = qzsdk::qzSymbol("link_unvisited_style");
    const qzsdk::PropertyName which = visited ? kVisitedStyle : kUnvisitedStyle;
    const qzsdk::PropertyValue linkStyle = style.getProperty(which);
    // The kind is tested before the value is read as a list, so a link style of another kind is
    // handled like a missing one.
    const auto list = linkStyle.getKind() == qzsdk::PropertyValue::kPropertyList
                          ? linkStyle.asPropertyList()
                          : nullptr;
    if (!list) {
        // Without a link style the theme's own link colours apply.
        const std::shared_ptr<IColorTheme> theme = style.getColorTheme();
        if (!theme) return fallback;
        // These two colours are returned as the theme gives them, without the adaptation that a
        // style's own colour goes through.
        return visited ? theme->getColor2() : theme->getColor3();
    }
    const qzsdk::PropertyValue color = list->getProperty(qzsdk::qzSymbol("text_color"));
    // A link style that lacks a text colour ends here and does not go on to the theme's link
    // colours.
    if (!color.isNumber()) return fallback;
    return themed(style, opaque(colorValue(color, fallback)));
}

namespace {
// The debug flag that shows links in their plain text colour.
constexpr uint32_t kLinkDebugFlag = 256;
}  // namespace

// Without a renderer the debug flag is not consulted and no link counts as visited.
uint32_t TextLine::getLinkColor(const RenderPropertyList& style, const DocumentRender* renderer,
                                uint32_t fallback) {
    if (renderer != nullptr && isDebugFlagEnabled(kLinkDebugFlag)) return fallback;
    return getLinkColor(style, renderer != nullptr ? renderer->getVisitedLinks() : nullptr,
                        fallback);
}

namespace {

// Alpha is ignored, and black and white count as grays: 0x80404040 is a gray, 0xFF404041 is not.
bool isGray(uint32_t c) {
    const uint32_t r = (c >> 16) & 0xFF;
    const uint32_t g = (c >> 8) & 0xFF;
    const uint32_t b = c & 0xFF;
    return r == g && g == b;
}

// A set value that is not a symbol counts as a drawn line too; only unset and the symbol none do
// not.
bool drawsLine(const RenderPropertyList& style, qzsdk::PropertyName name) {
    const qzsdk::PropertyValue v = style.getProperty(name);
    return !v.isUnset() && !(v.isSymbol() && v.getPayload() == textsym::kNone);
}

}  // namespace

namespace {

// Whether an inline box of the tree below the node, drawn on the line, is filled with a colour
// that is not a gray: its fill_color, else a text_background_color that is set.
bool boxesShowColour(InlineStyleNode& node, const TextLine& line) {
    // Both ranges are inclusive. For a line of characters 10 to 19, a node of 0 to 9 is skipped
    // with all its children, while one of 19 to 30 is looked at. Skipping the subtree relies on
    // children lying within their parent's range.
    if (node.end < line.firstChar || line.lastChar < node.start) return false;
    if (node.style && TextLayoutUtils::hasBoxDecoration(*node.style) &&
        !node.getLineSegments(line).groups.empty()) {
        const RenderPropertyList& style = *node.style;
        const qzsdk::PropertyValue fill = style.getProperty(runsym::kFillColor);
        const qzsdk::PropertyValue background = style.getProperty(textsym::kTextBackgroundColor);
        // A numeric fill decides alone: with a gray fill, a coloured text background on the same
        // node is not looked at. The black passed here is never used, because the property is
        // known to be a number.
        if (fill.isNumber()) {
            if (!isGray(TextLine::getThemedColor(style, 0xFF000000u, runsym::kFillColor))) {
                return true;
            }
        } else if (background.isNumber() &&
                   !isGray(TextLine::getThemedColor(style, 0xFF000000u,
                                                    textsym::kTextBackgroundColor))) {
            return true;
        }
    }
    // Children are searched even when this node has no box, since a plain node can hold a
    // decorated one.
    for (const auto& child : node.children) {
        if (child && boxesShowColour(*child, line)) return true;
    }
    return false;
}

// Climbs from the first run that has a style node up to the node without a parent. The caller
// searches that one tree for the whole line, so the runs are taken to share a root.
InlineStyleNode* rootNodeOf(const std::vector<TextRun>& runs) {
    for (const TextRun& run : runs) {
        InlineStyleNode* node = run.inlineStyleNode;
        while (node != nullptr && node->parent != nullptr) node = node->parent;
        if (node != nullptr) return node;
    }
    return nullptr;
}

}  // namespace

bool TextLine::usesColor() const {
    // A line that is hidden, or has no runs or only white space, shows no colour, even if it has a
    // coloured image or annotation.
    if (!isVisible() || !hasVisibleContent() || runs.empty()) return false;
    using qzsdk::qzSymbol;
    if (const auto loader = getImageLoader(); loader && !loader->isGray()) return true;
    if (InlineStyleNode* root = rootNodeOf(runs); root && boxesShowColour(*root, *this)) {
        return true;
    }
    const DocumentRender* renderer = textLineRenderer(*this);
    static constexpr qzsdk::PropertyName kBoxColours[] = {
        qzSymbol("border_color"),       qzSymbol("border_color_top"),
        qzSymbol("border_color_right"), qzSymbol("border_color_bottom"),
        qzSymbol("border_color_left"),  qzSymbol("outline_color"),
        qzSymbol("fill_color"),
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (!run.style) continue;
        const RenderPropertyList& style = *run.style;
        const qzsdk::PropertyValue visibility = style.getProperty(qzSymbol("visibility"));
        // Only an explicit False hides a run; its text, lines, box colours and background are then
        // all left out of the test.
        if (visibility == qzsdk::PropertyValue::False) continue;
        const auto font = run.getFontInstance();
        // A font with colour tables is enough on its own; which glyphs the run uses is not
        // checked.
        if (font && font->getFont() != nullptr && font->getFont()->hasColorTables()) return true;
        const uint32_t text = run.getTextColor();
        if (!isGray(text) || !isGray(run.getStrokeColor())) return true;
        // For a run that is no link this returns the text colour, which is already known to be
        // gray here.
        const uint32_t link = getLinkColor(style, renderer, text);
        if (!isGray(link)) return true;
        const std::pair<bool, qzsdk::PropertyName> lines[] = {
            {run.isUnderlined(), qzSymbol("underline_color")},
            {drawsLine(style, qzSymbol("overline")), qzSymbol("overline_color")},
            {run.isStruckThrough(), qzSymbol("strikethrough_color")},
        };
        for (const auto& [drawn, colour] : lines) {
            // A line without a colour of its own falls back on the link colour, so it follows the
            // text it decorates.
            if (drawn && !isGray(getThemedColor(style, link, colour))) return true;
        }
        for (qzsdk::PropertyName colour : kBoxColours) {
            const qzsdk::PropertyValue v = style.getProperty(colour);
            // The property only has to be set to a number; whether that border, outline or fill is
            // drawn is not asked.
            if (v.isNumber() && !isGray(getThemedColor(style, 0xFF000000u, colour))) return true;
        }
        // Backgrounds match the runs by index, but the list may be shorter than the runs or hold
        // null entries.
        const RunBackground* background =
            i < runBackgrounds.size() ? runBackgrounds[i].get() : nullptr;
        if (background && background->image && !background->image->isGray()) return true;
    }
    if (annotations) {
        for (const auto& a : *annotations) {
            if (a && a->showsColour()) return true;
        }
    }
    return false;
}

// The container's own borders are tested first, then the decoration lines of the visible runs. A
// single dashed or dotted line makes the answer false; unset and other values leave it alone.
bool TextLine::hasPlainBorders() const {
    if (!Container::hasPlainBorders()) return false;
    using qzsdk::qzSymbol;
    static constexpr qzsdk::PropertyName kLines[] = {qzSymbol("underline"), qzSymbol("overline"),
                                                     qzSymbol("strikethrough")};
    for (const TextRun& run : runs) {
        if (!run.style) continue;
        if (run.style->getProperty(qzSymbol("visibility")) == qzsdk::PropertyValue::False) continue;
        for (qzsdk::PropertyName name : kLines) {
            const qzsdk::PropertyValue v = run.style->getProperty(name);
            if (v.isSymbol() &&
                (v.getPayload() == qzSymbol("dashed") || v.getPayload() == qzSymbol("dotted"))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace qz
