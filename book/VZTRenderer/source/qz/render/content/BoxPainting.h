// Painting a container's box: corner radii, the fill, the border box and the style index of
// a border style.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "qz/graphics/Geometry.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IDigitalBook;
}

namespace qz {

class AbstractGradient;
class __AbstractCanvas;
class RenderPropertyList;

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

// The same fill with the gradient, laid over the rectangle at the opacity, as the source; the
// gradient source is cleared after the fill.
void fillPathWithGradient(__AbstractCanvas& canvas, const Rectangle& rect,
                          AbstractGradient* gradient, float opacity, const float* rx,
                          const float* ry, bool paintShadow);

// The name under which layout decorations fill a box with a gradient.
inline void fillWithGradient(__AbstractCanvas& canvas, const Rectangle& rect,
                             AbstractGradient* gradient, float opacity, const float* rx,
                             const float* ry, bool paintShadow) {
    fillPathWithGradient(canvas, rect, gradient, opacity, rx, ry, paintShadow);
}

// The canvas gradient for a gradient id of the book: taken from the process-wide gradient
// cache, or made by the canvas from the book's gradient definition and cached under that
// definition. Null for id 0, without a book, or when the book has no such gradient.
AbstractGradient* resolveGradient(__AbstractCanvas& canvas, const qzsdk::IDigitalBook* book,
                                  qzsdk::SymbolID gradientId);

// The gradient a fill_gradient value names, for the book that owns the styles.
inline AbstractGradient* getFillGradient(__AbstractCanvas& canvas, const qzsdk::IDigitalBook* owner,
                                         qzsdk::SymbolID gradientName) {
    return resolveGradient(canvas, owner, gradientName);
}

// A rule or grid line starting at (x, y) along x (horizontal) or y: nothing when the opacity
// is not positive; dashed and dotted lines on whole pixels with patterns from the rounded
// thickness (at least 1 unless the thickness is 0); any other style a solid line of the
// exact thickness.
void drawPrimitiveLine(__AbstractCanvas& canvas, int style, float x, float y, float length,
                       bool horizontal, float thickness, uint32_t argb, float opacity);

// Fills the box with the colour at fill_opacity (default 1, painted as at most 1; nothing
// when not positive), corners rounded by the border radii unless flagged square. A box with
// a fill_gradient the book defines is filled with the gradient instead, without shadow.
void drawFill(__AbstractCanvas& canvas, const RenderPropertyList* list, int quarterTurns,
              const Rectangle& rect, uint32_t argb, const std::optional<CornerMask>& corners,
              bool paintShadow);

// Paints the border box: side widths (top, left, bottom, right) from the width edges, styles
// and colours from the list (colours default to text_color, or to the override when one is
// used), corners rounded by the border radii unless flagged square.
void drawBorderBox(__AbstractCanvas& canvas, const float widths[4], const RenderPropertyList* list,
                   int quarterTurns, const Rectangle& rect, const CornerMask* squareCorners,
                   uint32_t overrideColor, bool useOverride);

// The rectangle with each of its four numbers rounded to the nearest whole number, halves
// away from zero.
Rectangle roundRect(const Rectangle& rect);

// The point (x, y, 1) mapped by the matrix.
Point transformPointF(const Point& point, const GenericMatrix33<double>& matrix);

// The factor a matrix scales lengths by on both axes: |m00|, or |m10| for a quarter turn
// (|m00| below 1e-4).
double transformScale(const GenericMatrix33<double>& matrix);
// A width and height carried through the matrix: each times |m00|, or, for a quarter turn
// (|m00| below 1e-4), swapped and each times |m10|.
std::pair<double, double> scaleSizeByTransform(double width, double height,
                                               const GenericMatrix33<double>& matrix);
// A squared length (a squared distance) carried through the matrix: times the square of
// transformScale.
double scaleLength(double length, const GenericMatrix33<double>& matrix);

// The rotation of a matrix in whole degrees: the arccosine of its first entry (clamped to
// -1..1), rounded halves away from zero.
int rotationDegrees(const GenericMatrix33<double>& matrix);

// Scales the canvas by drawn / picture size when the two differ by 1e-4 or more in either
// dimension (and the picture size is positive); true when it scaled.
bool scaleToDrawnSize(const std::pair<float, float>& pictureSize,
                      const std::pair<float, float>& drawnSize, __AbstractCanvas& canvas);

// When the canvas transform has no translation, scales it so that the pair's device extents
// (scale x times m00, scale y times m11) become whole pixels; an extent within 1e-4 of a
// whole number is left as it is.
void snapScaleToPixels(const std::pair<float, float>& scale, __AbstractCanvas& canvas);

// The index of a border style in the decoration style table (solid 0 ... thin_thick 9); 0
// for none and for any symbol that is no border style.
int borderStyleIndex(qzsdk::SymbolID style);

}  // namespace qz
