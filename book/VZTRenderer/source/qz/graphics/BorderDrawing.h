// Box borders of every style, decoration and mark lines, rounded box outlines, plain frames and
// the placeholder drawn instead of an image, all in device pixels on a canvas.
#pragma once

#include <cstdint>

#include "qz/graphics/Canvas.h"
#include "qz/graphics/Geometry.h"

namespace qz {

// Border styles: symbol ids of the book format's shared symbol table. Other ids draw as solid.
enum BorderStyle : int {
    kBorderSolid = 328,
    kBorderDouble = 329,
    kBorderDashed = 330,
    kBorderDotted = 331,
    kBorderThickThin = 332,
    kBorderThinThick = 333,
    kBorderGroove = 334,
    kBorderRidge = 335,
    kBorderInset = 336,
    kBorderOutset = 337,
    kBorderNone = 349,
};

// Sides: 0 top, 1 left, 2 bottom, 3 right. Corners: 0 top-left, 1 bottom-left, 2 bottom-right,
// 3 top-right. Radii come in two arrays of four (horizontal and vertical; 0 for a square corner).
enum BorderSide : int { kSideTop = 0, kSideLeft = 1, kSideBottom = 2, kSideRight = 3 };

// The whole border: an outer pass, and an inner pass for sides whose style splits in two.
void drawBorder(__AbstractCanvas& canvas, const int styles[4], const Rectangle& rect,
                const float widths[4], const uint32_t colors[4], float opacity, const float rx[4],
                const float ry[4]);

// Splits a compound style (double, thick_thin, thin_thick, groove, ridge) of at least 3 pixels
// into an outer line, a gap and an inner line. True when there is an inner line.
bool splitCompoundBorder(int style, float width, float& outer, float& inner, float& gap);

// Splits all four sides, shades the colours of the 3-D styles and derives the inner pass's
// radii. True when any side is compound.
bool prepareBorderSides(const int styles[4], const float widths[4], const uint32_t colors[4],
                        const float rx[4], const float ry[4], float outerWidths[4],
                        float innerWidths[4], float gaps[4], float innerRx[4], float innerRy[4],
                        uint32_t outerColors[4], uint32_t innerColors[4]);

// One pass of plain, dashed and dotted lines with their corners.
void drawSimpleBorder(__AbstractCanvas& canvas, const int styles[4], const Rectangle& rect,
                      const float widths[4], const uint32_t colors[4], float opacity,
                      const float rx[4], const float ry[4]);

// One corner at (x, y), reaching (dx, dy) = (±1, ±1) into the box: the ring between the outer
// ellipse (rx, ry) and the inner one, split between the horizontal side's colour and the
// vertical side's.
void drawBorderCorner(__AbstractCanvas& canvas, float x, float y, float rx, float ry,
                      float horizontalWidth, float verticalWidth, int dx, int dy,
                      uint32_t horizontalColor, uint32_t verticalColor, float horizontalOpacity,
                      float verticalOpacity);

// A solid line whose top (or left) edge starts at (x, y). Always true.
bool strokeStraightLine(__AbstractCanvas& canvas, float x, float y, bool horizontal, float length,
                        float thickness, uint32_t color, float opacity);

// Dashes with solid ends of balanced lengths; false when nothing can be drawn.
bool strokeDashedLine(__AbstractCanvas& canvas, int x, int y, bool horizontal, int length,
                      int thickness, int dash, int gap, uint32_t color, float opacity,
                      int endInset);

// Round dots spread evenly; `extend` lets the dot pattern run past both ends. False when
// nothing can be drawn, also when the spacing is not larger than the thickness.
bool strokeDottedLine(__AbstractCanvas& canvas, int x, int y, bool horizontal, int length,
                      int thickness, float spacing, bool extend, uint32_t color, float opacity);

// A horizontal or vertical line of a border style (text decorations, single border edges).
void drawStyledLine(__AbstractCanvas& canvas, int style, float thickness, uint32_t color,
                    float opacity, const Point& from, const Point& to);

// The outline of a box with elliptical corners, as the canvas's current path.
void addRoundedRectanglePath(__AbstractCanvas& canvas, const Rectangle& rect, const float rx[4],
                             const float ry[4]);

// A plain frame of four straight lines inside the box.
void strokeRectangleEdges(__AbstractCanvas& canvas, const Rectangle& rect, float width,
                          uint32_t color, float opacity);

// Where the placeholder takes its colour from.
class IColorSource {
  public:
    virtual ~IColorSource() = default;
    virtual uint32_t color() const = 0;
};

// The box shown instead of an image: a tinted, framed box, with a framed mountain icon in the
// middle when it fits at the given resolution.
void drawImagePlaceholder(__AbstractCanvas& canvas, const Rectangle& rect,
                          const IColorSource& source, float dotsPerInch);

}  // namespace qz
