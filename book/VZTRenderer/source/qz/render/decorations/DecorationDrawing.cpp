// Highlight fills, frames, underlines and note icons drawn over a page.
#include "qz/render/resources/DecorationDrawing.h"

#include "qz/graphics/BorderDrawing.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/content/Icon.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/decorations/DecorationRender.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// The two numbers have to agree with the content types stored in each RectInfo, because
// drawHighlightFill sorts rectangles into text and pictures by them.
constexpr int kDrawnImageType = 2;
constexpr int kDrawnTextLineType = 19;
// Text shows through a highlight of an opaque colour at this alpha.
constexpr uint32_t kTextHighlightAlpha = 0x66;

// Frames go to pixel targets only (the Cairo canvas and the GL one).
bool drawsHighlightFills(__AbstractCanvas& canvas) {
    // drawDecorationItem uses this test for the frame style. It accepts Cairo, which the test for
    // fills over the page below leaves out.
    const AbstractGC::GCType type = canvas.graphicsContext().type();
    return type == 2 || type == AbstractGC::kCairo || type == AbstractGC::kOpenGL;
}

// Fills over the page go to targets that do not draw them under the glyphs of each line.
bool fillsHighlightsOverPage(__AbstractCanvas& canvas) {
    const AbstractGC::GCType type = canvas.graphicsContext().type();
    return type == 2 || type == AbstractGC::kOpenGL;
}

// Sorts the item's rectangles into text and pictures and fills each group with one drawRects call,
// since the two need different alpha. The item must have a decoration, which drawDecorationItem
// has checked before it calls.
void drawHighlightFill(const std::shared_ptr<__AbstractCanvas>& canvas, const StyleStorage& storage,
                       const DecorationInfoMap::Item& item,
                       const GenericMatrix33<double>& transform) {
    const PositionSpan& record = *item.getDecoration();
    const auto list = storage.getStyle(record.styleId);
    // The bit is tested on the record's own style id, not on the resolved one that the caller
    // switched on.
    if (!list || (record.styleId & StyleStorage::kHighlightKind) == 0) return;
    const DecorationStyle s = DecorationStyle::fromProperties(*list);
    std::vector<Rectangle> text;
    std::vector<Rectangle> pictures;
    for (const RectInfo& r : item.getRectInfos()) {
        // A text line rectangle that does not count as text falls through to the second test, so
        // it is filled as a picture if nonTextDrawing is set and is skipped otherwise.
        if (r.contentType == kDrawnTextLineType && r.countsAsText) {
            text.push_back(r.rect);
        } else if (r.contentType == kDrawnImageType || r.nonTextDrawing) {
            pictures.push_back(r.rect);
        }
    }
    DecorationRender render;
    render.setCanvas(canvas);
    if (!text.empty()) {
        uint32_t fill = s.backgroundColor;
        // Only a fully opaque colour is thinned: 0xFFFFFF00 becomes 0x66FFFF00, while 0x80FFFF00
        // already lets text through and stays as it is.
        if ((fill >> 24) == 0xFF) fill = (kTextHighlightAlpha << 24) | (fill & 0xFFFFFF);
        render.drawRects(text.data(), text.data() + text.size(), fill, transform, s.borderWidth,
                         s.borderColor, nullptr);
    }
    // The canvas offers no blend guard for pictures, so they keep the style's alpha.
    if (!pictures.empty() && (s.backgroundColor >> 24) != 0) {
        // Border width and colour are 0 here, so pictures get the fill alone, while text
        // rectangles above also get the style's border.
        render.drawRects(pictures.data(), pictures.data() + pictures.size(), s.backgroundColor,
                         transform, 0.0f, 0, nullptr);
    }
}

// Strokes the edges of each rectangle after mapping it to the canvas. The save and restore pair
// keeps the colour and line width from leaking into whatever is drawn next.
void drawFrame(__AbstractCanvas& canvas, const StyleStorage& storage,
               const DecorationInfoMap::Item& item, const GenericMatrix33<double>& transform,
               float scale) {
    const auto list = storage.getStyle(item.getDecoration()->styleId);
    if (!list) return;
    canvas.save();
    const FrameStyle f(*list);
    // The transform maps the rectangle but not the pen, so the weight is scaled by hand: weight 2
    // at scale 1.5 is stroked 3 wide.
    const float weight = f.weight * scale;
    canvas.setColorWithOpacity(f.color, 1.0f);
    canvas.setLineWidth(weight);
    for (const RectInfo& r : item.getRectInfos()) {
        strokeRectangleEdges(canvas, item.transformRect(r.rect, transform), weight, f.color, 1.0f);
    }
    canvas.restore();
}

// Draws one straight line for each rectangle, on the side where an underline belongs for the
// direction of the text.
void drawUnderline(__AbstractCanvas& canvas, const StyleStorage& storage,
                   const DecorationInfoMap::Item& item, const GenericMatrix33<double>& transform) {
    const auto list = storage.getStyle(item.getDecoration()->styleId);
    if (!list) return;
    const UnderlineStyle u(*list);
    for (const RectInfo& r : item.getRectInfos()) {
        const Rectangle m = item.transformRect(r.rect, transform);
        // Horizontal text is lined along its bottom edge: left 10, right 110 and bottom 40 give a
        // line from (10, 40) of length 100. Other text is lined down its right edge, starting at
        // the top.
        if (r.horizontal) {
            strokeStraightLine(canvas, m.left(), m.bottom(), true, m.right() - m.left(), u.weight,
                               u.color, 1.0f);
        } else {
            strokeStraightLine(canvas, m.right(), m.top(), false, m.bottom() - m.top(), u.weight,
                               u.color, 1.0f);
        }
    }
}

}  // namespace

// The rectangles go into one path that is filled once, so a translucent colour is not laid down
// twice where two of them overlap. Borders are stroked afterwards, one path for each rectangle,
// and so lie over the fill.
void fillHighlightRects(__AbstractCanvas& canvas, const DecorationStyle& style,
                        const std::vector<Rectangle>& rects) {
    canvas.save();
    canvas.setColorWithOpacity(style.backgroundColor, 1.0f);
    const float r = style.cornerRadius;
    const float radii[4] = {r, r, r, r};
    // Shared by the fill and the border so that both follow the same shape. It adds to the current
    // path, so the caller must start a new path first.
    auto addOne = [&](const Rectangle& rect) {
        if (r == 0.0f) {
            canvas.addRectangle(rect.x, rect.y, rect.width, rect.height);
        } else {
            addRoundedRectanglePath(canvas, rect, radii, radii);
        }
    };
    canvas.newPath();
    for (const Rectangle& rect : rects) addOne(rect);
    canvas.fill();
    if (style.borderWidth != 0.0f) {
        canvas.setColor(style.borderColor);
        canvas.setStrokeColor(style.borderColor);
        canvas.setLineWidth(style.borderWidth);
        for (const Rectangle& rect : rects) {
            canvas.newPath();
            addOne(rect);
            canvas.stroke();
        }
    }
    canvas.restore();
}

// Draws the icon at the top left corner of the mapped rectangle, and draws nothing if there is no
// such icon for this kind of canvas.
void drawBuiltinIcon(__AbstractCanvas& canvas, const GenericMatrix33<double>& transform,
                     const Rectangle& rect, uint32_t iconIndex) {
    const std::shared_ptr<Icon> icon =
        Icon::getBuiltinIcon(iconIndex, canvas.graphicsContext().type());
    if (!icon) return;
    const Rectangle m = Rectangle::transform(rect, transform);
    // Icons of kind 1 are resized to the mapped width, relative to their present scale: scale 1
    // and width 20 on a rectangle 30 wide give scale 1.5. The width test keeps the division from
    // meeting zero.
    if (icon->getKind() == 1 && icon->getWidth() > 0.0) {
        icon->setScale(icon->getScale() * m.width / icon->getWidth());
    }
    icon->draw(canvas, m.x, m.y);
}

// Chooses the drawing by the resolved style id, so a style defined by the client is drawn like the
// built-in kind it resolves to. An item without a record or rectangles is skipped, which makes the
// back() below valid.
void drawDecorationItem(const std::shared_ptr<__AbstractCanvas>& canvas,
                        const StyleStorage& storage, const DecorationInfoMap::Item& item,
                        const GenericMatrix33<double>& transform, bool dark, float scale) {
    const PositionSpan* record = item.getDecoration();
    if (record == nullptr || !canvas || item.getRectInfos().empty()) return;
    const Rectangle& last = item.getRectInfos().back().rect;
    switch (StyleStorage::resolveStyleId(storage, record->styleId)) {
        case 1:
            // A component note already has its own container on the page, so no icon is drawn for
            // it.
            if (const auto* note = dynamic_cast<const DecorationNoteItem*>(&item);
                note != nullptr && !note->isComponent()) {
                drawBuiltinIcon(*canvas, transform, last,
                                selectNoteIcon(dark, note->getNoteKind()));
            }
            break;
        case 2:
            // The map measured the rectangle of this item with icon 13 too, in addRecord, so the
            // two numbers have to change together.
            drawBuiltinIcon(*canvas, transform, last, 13);
            break;
        case StyleStorage::kHighlightKind:
            if (fillsHighlightsOverPage(*canvas)) {
                drawHighlightFill(canvas, storage, item, transform);
            }
            break;
        case StyleStorage::kGraphicalHighlightKind:
            if (drawsHighlightFills(*canvas)) drawFrame(*canvas, storage, item, transform, scale);
            break;
        case StyleStorage::kUnderlineKind:
            drawUnderline(*canvas, storage, item, transform);
            break;
        default:
            break;
    }
}

// Draws in the order of the item list, so a later item covers an earlier one. The theme is judged
// once here and holds for the whole page.
void drawPageDecorations(const std::shared_ptr<__AbstractCanvas>& canvas,
                         const DecorationInfoMap* map, IDocument* document,
                         const std::shared_ptr<IColorTheme>& theme,
                         const GenericMatrix33<double>& transform, float scale) {
    if (map == nullptr || map->getItemList().empty() || document == nullptr) return;
    const std::shared_ptr<StyleStorage> storage = StyleStorage::get(document, false);
    if (!storage) return;
    const bool dark = isDarkTheme(document, theme);
    for (const auto& item : map->getItemList()) {
        drawDecorationItem(canvas, *storage, *item, transform, dark, scale);
    }
}

}  // namespace qz
