// Painting a container's box: corner radii, the fill, the border box and the style index of
// a border style.
#pragma once

#include <cstdint>
#include <optional>

#include "qzsdk/SymbolIDs.h"

namespace qz {

class __AbstractCanvas;
class RenderPropertyList;
struct Rectangle;

// Per-corner flags in the order of the border radii: top-left, bottom-left, bottom-right,
// top-right. A flagged corner stays square.
struct CornerMask {
    bool square[4] = {false, false, false, false};
};

// The radii of the four corners (same order) from the border_radius_* properties of the list
// under the quarter turns: a list value gives x and y lengths; a single length gives both,
// each at most half the side (rounded), and the smaller of the two unless it is a
// percentage. True when some corner is rounded in both directions.
bool resolveBorderRadii(const Rectangle& rect, const RenderPropertyList* list, int quarterTurns,
                        float rx[4], float ry[4], const CornerMask* squareCorners);

// Starts a new path holding the rectangle, with elliptical corners when radii are given.
void addBoxPath(__AbstractCanvas& canvas, const Rectangle& rect, const float* rx, const float* ry);

// Sets the colour at the opacity and fills the rectangle, with elliptical corners when radii
// are given. With paintShadow the canvas first paints its prepared shadow under the path.
void fillPathWithPaint(__AbstractCanvas& canvas, const Rectangle& rect, uint32_t argb,
                       float opacity, const float* rx, const float* ry, bool paintShadow);

// Fills the box with the colour at fill_opacity (default 1, painted as at most 1; nothing
// when not positive), corners rounded by the border radii unless flagged square. Gradients
// are not drawn yet; a box with one is filled with the colour.
void drawFill(__AbstractCanvas& canvas, const RenderPropertyList* list, int quarterTurns,
              const Rectangle& rect, uint32_t argb, const std::optional<CornerMask>& corners,
              bool paintShadow);

// Paints the border box: side widths (top, left, bottom, right) from the width edges, styles
// and colours from the list (colours default to text_color, or to the override when one is
// used), corners rounded by the border radii unless flagged square.
void drawBorderBox(__AbstractCanvas& canvas, const float widths[4], const RenderPropertyList* list,
                   int quarterTurns, const Rectangle& rect, const CornerMask* squareCorners,
                   uint32_t overrideColor, bool useOverride);

// The index of a border style in the decoration style table (solid 0 ... thin_thick 9); 0
// for none and for any symbol that is no border style.
int borderStyleIndex(qzsdk::SymbolID style);

}  // namespace qz
