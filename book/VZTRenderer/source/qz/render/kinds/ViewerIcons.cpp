// The placeholder icons' strokes and their common drawing frame.
#include "qz/render/kinds/ViewerIcons.h"

#include <cmath>

#include "qz/graphics/Canvas.h"
#include "qz/graphics/ColorTheme.h"

namespace qz {

namespace {

constexpr double kIconSide = 90.0;
constexpr double kBackLinkWidth = 10.0;
constexpr double kBackLinkHeight = 20.0;
constexpr float kBarIconStroke = 3.0f;
constexpr float kBackLinkStroke = 2.0f;
// The white theme's icon colour, for canvases without a theme.
constexpr uint32_t kDefaultIconColor = 0xff414042u;

}  // namespace

// The theme is dereferenced before the member pointer is applied, since a smart pointer such as
// shared_ptr has no ->* operator.
uint32_t viewerThemeColor(const __AbstractCanvas& canvas, uint32_t (IColorTheme::*getter)() const,
                          uint32_t fallback) {
    const auto theme = canvas.colorTheme();
    return theme ? ((*theme).*getter)() : fallback;
}

uint32_t viewerIconColor(const __AbstractCanvas& canvas) {
    return viewerThemeColor(canvas, &IColorTheme::getColor10, kDefaultIconColor);
}

// The tolerance absorbs float rounding at the edges: with a right edge at 100, x = 100.00005 still
// hits. Rectangles that touch therefore both report a hit on their common edge.
bool viewerHitTest(const Rectangle& r, const Point& p) {
    constexpr float kTolerance = 1e-4f;
    return p.x >= r.left() - kTolerance && p.x <= r.right() + kTolerance &&
           p.y >= r.top() - kTolerance && p.y <= r.bottom() + kTolerance;
}

void fillViewerRect(__AbstractCanvas& canvas, const Rectangle& rect, uint32_t color) {
    // Drops any path left over from earlier drawing, which would otherwise be filled along with
    // the rectangle.
    canvas.newPath();
    canvas.setColor(color);
    canvas.addRectangle(rect.x, rect.y, rect.width, rect.height);
    canvas.fill();
    canvas.newPath();
}

// The order of the transforms matters: the mirror comes after the move and the scale, so it works
// in icon coordinates and flips the icon within its own box, not about the canvas origin.
void PlaceholderIcon::strokeLines(__AbstractCanvas& canvas, float x, float y, float lineWidth,
                                  uint32_t color, const Stroke* strokes, int count) const {
    canvas.save();
    canvas.translate(x, y);
    const auto s = static_cast<float>(getScale());
    canvas.scale(s, s);
    if (mirrored_) {
        GenericMatrix33<double> mirror;
        mirror.m00 = -1.0;
        // Together with the -1 this maps x to width − x: in an icon 90 wide, 18 becomes 72.
        mirror.m20 = getNaturalWidth();
        // The type has to agree with the entries: with a width near zero no translation remains,
        // and the matrix is a plain scale.
        mirror.type = std::fabs(mirror.m20) < 1e-4 ? kMatrixScale : kMatrixAffine;
        canvas.transform(mirror);
    }
    canvas.setLineWidth(lineWidth);
    if (color != 0) {
        // Canvases stroke with their current colour; the stroke colour is kept for those that
        // keep them apart.
        canvas.setStrokeColor(color);
        canvas.setColor(color);
    }
    canvas.newPath();
    for (int i = 0; i < count; ++i) {
        // A moveTo for each stroke keeps the lines separate, so the end of one is not joined to
        // the start of the next.
        canvas.moveTo(static_cast<float>(strokes[i].x1), static_cast<float>(strokes[i].y1));
        canvas.lineTo(static_cast<float>(strokes[i].x2), static_cast<float>(strokes[i].y2));
    }
    canvas.stroke();
    // Undoes the transform, line width and colours set since the save, so the caller's canvas
    // state is kept.
    canvas.restore();
}

CloseIcon::CloseIcon() : PlaceholderIcon(false) {
    setNaturalSize(kIconSide, kIconSide);
}

// Two diagonals between the inset corners. With sides of 90 the inset is about 18, giving (18, 18)
// to (72, 72) and (72, 18) to (18, 72).
void CloseIcon::render(__AbstractCanvas& canvas, float x, float y) {
    const double w = getNaturalWidth();
    const double h = getNaturalHeight();
    const double iw = inset(w);
    const double ih = inset(h);
    const Stroke strokes[] = {{iw, ih, w - iw, h - ih}, {w - iw, ih, iw, h - ih}};
    strokeLines(canvas, x, y, kBarIconStroke, viewerIconColor(canvas), strokes, 2);
}

BackIcon::BackIcon(bool mirrored) : PlaceholderIcon(mirrored) {
    setNaturalSize(kIconSide, kIconSide);
}

// All three strokes start at the tip on the left, about (18, 45). Two run to (45, 18) and (45, 72)
// as the head, the third to (72, 45) as the shaft. The mirror turns the arrow to the right.
void BackIcon::render(__AbstractCanvas& canvas, float x, float y) {
    const double w = getNaturalWidth();
    const double h = getNaturalHeight();
    const double iw = inset(w);
    const double ih = inset(h);
    const Stroke strokes[] = {{iw, 0.5 * h, 0.5 * w, ih},
                              {iw, 0.5 * h, 0.5 * w, h - ih},
                              {iw, 0.5 * h, w - iw, 0.5 * h}};
    strokeLines(canvas, x, y, kBarIconStroke, viewerIconColor(canvas), strokes, 3);
}

BackLinkIcon::BackLinkIcon(bool mirrored) : PlaceholderIcon(mirrored) {
    setNaturalSize(kBackLinkWidth, kBackLinkHeight);
}

// The tip is at (0, 10) and the arms end at (10, 0) and (10, 20). Unlike the bar icons there is no
// inset, so the strokes reach the edges of the box.
void BackLinkIcon::render(__AbstractCanvas& canvas, float x, float y) {
    const double w = getNaturalWidth();
    const double h = getNaturalHeight();
    const Stroke strokes[] = {{0.0, 0.5 * h, w, 0.0}, {0.0, 0.5 * h, w, h}};
    // The chevron takes the colour the canvas draws with.
    strokeLines(canvas, x, y, kBackLinkStroke, 0, strokes, 2);
}

}  // namespace qz
