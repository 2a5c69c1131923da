// Drawing a page's decorations over the drawn page: highlight fills, graphical-highlight
// frames, underlines and note icons, each mapped from page to canvas coordinates.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/resources/DecorationItems.h"

namespace qz {

class __AbstractCanvas;
class Container;
class IColorTheme;
class IDocument;
class RenderDocPage;
class StyleStorage;

// Draws every item of the map by its resolved style; nothing without a map, items or the
// document's style storage. Scale is the page's display scale (frames grow with it).
void drawPageDecorations(const std::shared_ptr<__AbstractCanvas>& canvas,
                         const DecorationInfoMap* map, IDocument* document,
                         const std::shared_ptr<IColorTheme>& theme,
                         const GenericMatrix33<double>& transform, float scale);
void drawDecorationItem(const std::shared_ptr<__AbstractCanvas>& canvas,
                        const StyleStorage& storage, const DecorationInfoMap::Item& item,
                        const GenericMatrix33<double>& transform, bool dark, float scale);
// Fills the rectangles in the style's background (rounded by its corner radius) and strokes
// each in its border colour when it has a border.
void fillHighlightRects(__AbstractCanvas& canvas, const DecorationStyle& style,
                        const std::vector<Rectangle>& rects);
// The glosses and shared-highlight marks of the map, in the theme's colours; nothing on GL
// targets.
void drawTextDecorations(__AbstractCanvas& canvas, const DecorationInfoMap* map,
                         const std::shared_ptr<IColorTheme>& theme,
                         const GenericMatrix33<double>& transform);

// The characters [first, last] of a line (relative to its paragraph) that a highlight draws in
// its text colour.
struct HighlightTextColor {
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t color = 0;
};
// Fills the highlights of the page's map that fall on the text line or vector drawing under its
// glyphs and appends the text colours they ask for. Raises QZException when the book's
// positions cannot be read.
void renderHighlights(__AbstractCanvas& canvas, const Container& container,
                      std::vector<HighlightTextColor>& colors);
// Draws the built-in icon at the rectangle's mapped origin; vector icons are scaled to its
// width.
void drawBuiltinIcon(__AbstractCanvas& canvas, const GenericMatrix33<double>& transform,
                     const Rectangle& rect, uint32_t iconIndex);

}  // namespace qz
