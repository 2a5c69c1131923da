// Border, line, frame and placeholder drawing over the canvas operations.
#include "qz/graphics/BorderDrawing.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "qz/graphics/ColorUtils.h"
#include "qz/graphics/ZRVObjects.h"

namespace qz {

namespace {

// Turns borders, single lines, rounded outlines and an image placeholder into paths on an abstract
// canvas. drawBorder splits compound styles into an outer and an inner band, shades the relief
// styles, and sends each band through drawSimpleBorder, which strokes the sides first and then
// fills the corner pieces between them. Side arrays run top, left, bottom, right; corner arrays
// run top left, bottom left, bottom right, top right. Colour, cap, width and dash stay set on the
// canvas after a call, so a stroke must not count on the values it finds there.
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

bool isCompound(int style) {
    return style == kBorderDouble || style == kBorderThickThin || style == kBorderThinThick ||
           style == kBorderGroove || style == kBorderRidge;
}

// Lengths handed to the integer line routines: rounded when the canvas snaps, else truncated.
int toPixels(bool snap, float value) {
    const float v = snap ? std::round(value) : value;
    // Written as a negated test so that NaN fails it too. Converting NaN or a value outside the
    // int range would be undefined, so these become 0, which the dashed and dotted routines refuse
    // as a length.
    if (!(v > -1e9f && v < 1e9f)) return 0;
    return static_cast<int>(v);
}

void noDash(__AbstractCanvas& canvas) {
    canvas.setDash(nullptr, 0, 0.0f);
}

// ---- Corner geometry ----

// A corner's own frame: u runs along the horizontal side into the box, v along the vertical
// side; (0, 0) is the box's corner.
struct CornerFrame {
    float x;
    float y;
    // drawSimpleBorder passes 1 or -1, pointing into the box, so one set of formulas serves all
    // four corners. At a right edge with x = 100 and dx = -1, u = 8 lands at 92.
    int dx;
    int dy;
    float px(double u) const { return static_cast<float>(x + dx * u); }
    float py(double v) const { return static_cast<float>(y + dy * v); }
};

// Point of the ellipse centred at (cu, cv) with radii (a, b), at angle phi from the point
// nearest the horizontal side (phi = 0) to the one nearest the vertical side (phi = pi/2).
struct Ellipse {
    double cu;
    double cv;
    double a;
    double b;
    // With cu, cv, a and b all 10, phi = 0 gives (10, 0) on the horizontal side and phi = pi/2
    // gives (0, 10) on the vertical side.
    double u(double phi) const { return cu - a * std::sin(phi); }
    double v(double phi) const { return cv - b * std::cos(phi); }
};

// Appends the arc from phi0 to phi1 as cubic curves (the current point is at phi0).
void appendArc(__AbstractCanvas& canvas, const CornerFrame& f, const Ellipse& e, double phi0,
               double phi1) {
    // One curve spans at most 45 degrees, so a quarter arc takes two. An empty arc still gives one
    // piece, which keeps the division below valid.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(phi1 - phi0) / (kPi / 4))));
    const double step = (phi1 - phi0) / pieces;
    // Handle length of the usual cubic approximation of an arc. It turns negative along with step,
    // so the same code also walks an arc backwards, as the inner edges need.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    for (int i = 0; i < pieces; ++i) {
        const double p0 = phi0 + i * step, p1 = p0 + step;
        // Derivatives along phi.
        const double du0 = -e.a * std::cos(p0), dv0 = e.b * std::sin(p0);
        const double du1 = -e.a * std::cos(p1), dv1 = e.b * std::sin(p1);
        // The handles lie on the tangents at both ends, forward from the first point and back from
        // the second, so neighbouring pieces join smoothly.
        canvas.curveTo(f.px(e.u(p0) + k * du0), f.py(e.v(p0) + k * dv0), f.px(e.u(p1) - k * du1),
                       f.py(e.v(p1) - k * dv1), f.px(e.u(p1)), f.py(e.v(p1)));
    }
}

// One corner piece in its own frame, cut at the split angle into a region for each side's colour.
// drawBorderCorner fills it in and the two region functions only read it.
struct CornerShape {
    CornerFrame frame;
    Ellipse outer;
    // Its radii can be zero or negative when a side is thicker than the corner radius; innerArc is
    // then false and the ellipse is not used.
    Ellipse inner;
    bool outerArc;
    bool innerArc;
    double split;          // angle between the two colours
    double horizontalEnd;  // u where the horizontal side's line takes over
    double verticalEnd;    // v where the vertical side's line takes over
    // Thickness of the horizontal side, so it is measured along v; verticalWidth is measured along
    // u.
    double horizontalWidth;
    double verticalWidth;
};

void lineTo(__AbstractCanvas& c, const CornerFrame& f, double u, double v) {
    c.lineTo(f.px(u), f.py(v));
}

// The region next to the horizontal side.
void addHorizontalRegion(__AbstractCanvas& c, const CornerShape& s) {
    // The outline follows the outer edge from the straight side to the split, crosses the band and
    // returns along the inner edge, ending flush with the side's line.
    const CornerFrame& f = s.frame;
    c.moveTo(f.px(s.horizontalEnd), f.py(0));
    if (s.outerArc) {
        lineTo(c, f, s.outer.u(0), s.outer.v(0));
        appendArc(c, f, s.outer, 0, s.split);
    } else {
        // A square corner ignores the split angle: the cut between the colours is the diagonal
        // from the box corner to the inner corner.
        lineTo(c, f, 0, 0);
    }
    if (s.innerArc) {
        lineTo(c, f, s.inner.u(s.split), s.inner.v(s.split));
        appendArc(c, f, s.inner, s.split, 0);
    } else {
        // Without an inner arc the inside of the band is a sharp corner, even where the outside is
        // round.
        lineTo(c, f, s.verticalWidth, s.horizontalWidth);
    }
    lineTo(c, f, s.horizontalEnd, s.horizontalWidth);
    c.closePath();
}

// The rest of the ring, next to the vertical side.
void addVerticalRegion(__AbstractCanvas& c, const CornerShape& s) {
    const CornerFrame& f = s.frame;
    // Starts on the cut where the horizontal region ended its outer edge and goes on in the same
    // turning direction, so both regions can share one path.
    if (s.outerArc) {
        c.moveTo(f.px(s.outer.u(s.split)), f.py(s.outer.v(s.split)));
        appendArc(c, f, s.outer, s.split, kPi / 2);
    } else {
        c.moveTo(f.px(0), f.py(0));
    }
    lineTo(c, f, 0, s.verticalEnd);
    lineTo(c, f, s.verticalWidth, s.verticalEnd);
    if (s.innerArc) {
        lineTo(c, f, s.inner.u(kPi / 2), s.inner.v(kPi / 2));
        // Walked from the vertical side back to the split, so closing the path draws the same cut
        // as the horizontal region has.
        appendArc(c, f, s.inner, kPi / 2, s.split);
    } else {
        lineTo(c, f, s.verticalWidth, s.horizontalWidth);
    }
    c.closePath();
}

// ---- Dashed line pieces ----

struct DashLayout {
    // The four parts add up to the line's length. Head and tail are stroked solid, the gap after
    // the head stays empty and the middle carries the repeating pattern.
    int head = 0;
    int gap = 0;  // after the head
    int middle = 0;
    int tail = 0;
};

// Spreads the dashes so that both ends finish on paint. For length 100, dash 8, gap 4 and inset 3,
// r is 94, n is 8 and rem is 6. Head and tail become 6 each, and the middle is 84, exactly seven
// dashes with their gaps.
DashLayout layOutDashes(int length, int dash, int gap, int endInset) {
    DashLayout d;
    const int r = length - 2 * endInset;
    if (r < 0) {
        // The two insets overlap, so the whole length is head.
        d.head = length;
    } else if (r < gap) {
        d.head = endInset + r;
    } else if (endInset > 0 && r <= gap + 1) {
        d.head = endInset + r;
    } else {
        // n counts the gaps between head and tail, with n - 1 whole dashes among them. r is at
        // least gap here, so n is at least 1.
        const int n = (r + dash) / (dash + gap);
        const int rem = r - (gap * n + dash * (n - 1));
        d.head = endInset + rem / 2;
        // The odd pixel of the remainder goes to the tail.
        d.tail = endInset + (rem + 1) / 2;
    }
    if (length > gap + 1) {
        d.gap = gap;
        if (d.head == dash) {
            d.head = 0;  // a head as long as a dash is drawn by the pattern itself
            d.gap = 0;
        }
    } else {
        // Too short to show a gap, so the line is drawn solid.
        d.head = length;
        d.tail = 0;
        d.gap = 0;
    }
    // Comes out zero or negative on short lines; strokeDashedLine then leaves the middle out.
    d.middle = length - d.head - d.gap - d.tail;
    return d;
}

// Strokes [from, to) of a line of thickness t starting at (x, y).
void strokePiece(__AbstractCanvas& canvas, int x, int y, bool horizontal, int thickness, int from,
                 int to) {
    // The canvas strokes on both sides of the path, so the path runs half a thickness in and the
    // paint starts at x or y.
    const float half = thickness / 2.0f;
    canvas.newPath();
    if (horizontal) {
        canvas.moveTo(static_cast<float>(x + from), y + half);
        canvas.lineTo(static_cast<float>(x + to), y + half);
    } else {
        canvas.moveTo(x + half, static_cast<float>(y + from));
        canvas.lineTo(x + half, static_cast<float>(y + to));
    }
    canvas.stroke();
}

// ---- One pass of a border ----

struct PassGeometry {
    // Edges after snapping, shared by sides and corners so that they meet on the same pixels.
    float left, top, right, bottom;
    // Sides that have both a style and a width.
    bool drawn[4];
    // Set by the side functions when a side was stroked as one unbroken line, and read afterwards
    // by the corner loop.
    bool plain[4] = {false, false, false, false};
};

// Draws a horizontal (top or bottom) side; its ends meet the corners cStart (left) and cEnd.
void drawHorizontalSide(__AbstractCanvas& canvas, PassGeometry& g, int side, int cStart, int cEnd,
                        const int styles[4], const float widths[4], const uint32_t colors[4],
                        float opacity, const float rx[4]) {
    const bool snap = canvas.pixelSnap();
    const int style = styles[side];
    const float w = widths[side];
    const bool broken = style == kBorderDashed || style == kBorderDotted;
    // A bottom side lies inside the box, so it starts its own width above the edge. Broken lines
    // are stroked with a whole-pixel thickness and step back by the same rounded width.
    const float y = side == kSideTop ? g.top : g.bottom - (broken ? std::round(w) : w);
    // At a square corner the dashes run right up to the box edge; at a rounded one they begin
    // where the corner piece ends.
    const float dashStart = rx[cStart] == 0.0f ? 0.0f : std::max(rx[cStart], widths[kSideLeft]);
    const float dashEnd = rx[cEnd] == 0.0f ? 0.0f : std::max(rx[cEnd], widths[kSideRight]);
    const float span = (g.right - g.left) - dashStart - dashEnd;
    const int t = static_cast<int>(std::round(w));
    if (style == kBorderDashed) {
        // The inset of t + 1 makes the first and last dash of a normal line at least that long, so
        // they cover a square corner and one pixel more. The vertical sides pass only 1.
        strokeDashedLine(canvas, toPixels(snap, g.left + dashStart), toPixels(snap, y), true,
                         toPixels(snap, span), t, toPixels(snap, 4 * w), toPixels(snap, 2 * w),
                         colors[side], opacity, t + 1);
    } else if (style == kBorderDotted) {
        strokeDottedLine(canvas, toPixels(snap, g.left + dashStart), toPixels(snap, y), true,
                         toPixels(snap, span), t, 2 * w, false, colors[side], opacity);
    } else {
        // A plain line leaves the corners to the corner pieces. With 3-wide sides and square
        // corners, a solid line over 0 to 100 runs from 3 to 97.
        const float extentStart = std::max(rx[cStart], widths[kSideLeft]);
        const float extentEnd = std::max(rx[cEnd], widths[kSideRight]);
        // Styles other than solid reach one unit into the corner piece wherever the adjoining side
        // is drawn, overlapping it.
        const float eStart = style != kBorderSolid && g.drawn[kSideLeft] ? 1.0f : 0.0f;
        const float eEnd = style != kBorderSolid && g.drawn[kSideRight] ? 1.0f : 0.0f;
        const float x0 = g.left + extentStart - eStart;
        const float x1 = g.right - extentEnd + eEnd;
        strokeStraightLine(canvas, x0, y, true, x1 - x0, w, colors[side], opacity);
        // Tells drawSimpleBorder that the line stopped short and the corner of the same index
        // needs filling, even with zero radii.
        g.plain[side] = true;
    }
}

// Draws a vertical (left or right) side; its ends meet the corners cStart (top) and cEnd.
void drawVerticalSide(__AbstractCanvas& canvas, PassGeometry& g, int side, int cStart, int cEnd,
                      const int styles[4], const float widths[4], const uint32_t colors[4],
                      float opacity, const float ry[4]) {
    const bool snap = canvas.pixelSnap();
    const int style = styles[side];
    const float w = widths[side];
    const bool broken = style == kBorderDashed || style == kBorderDotted;
    // As with the bottom side, a right side steps back by the width it will be stroked with.
    const float x = side == kSideLeft ? g.left : g.right - (broken ? std::round(w) : w);
    const float dashStart = ry[cStart] == 0.0f ? 0.0f : std::max(ry[cStart], widths[kSideTop]);
    const float dashEnd = ry[cEnd] == 0.0f ? 0.0f : std::max(ry[cEnd], widths[kSideBottom]);
    const float span = (g.bottom - g.top) - dashStart - dashEnd;
    const int t = static_cast<int>(std::round(w));
    if (style == kBorderDashed) {
        strokeDashedLine(canvas, toPixels(snap, x), toPixels(snap, g.top + dashStart), false,
                         toPixels(snap, span), t, toPixels(snap, 4 * w), toPixels(snap, 2 * w),
                         colors[side], opacity, 1);
    } else if (style == kBorderDotted) {
        // Unlike the horizontal sides, this one asks for the extended layout, which leaves the end
        // dots out.
        strokeDottedLine(canvas, toPixels(snap, x), toPixels(snap, g.top + dashStart), false,
                         toPixels(snap, span), t, 2 * w, true, colors[side], opacity);
    } else {
        // The line starts below the corner piece, whose depth is the larger of the radius and the
        // top side's width.
        const float extentStart = std::max(ry[cStart], widths[kSideTop]);
        const float extentEnd = std::max(ry[cEnd], widths[kSideBottom]);
        const float eStart = style != kBorderSolid && g.drawn[kSideTop] ? 1.0f : 0.0f;
        const float eEnd = style != kBorderSolid && g.drawn[kSideBottom] ? 1.0f : 0.0f;
        const float y0 = g.top + extentStart - eStart;
        const float y1 = g.bottom - extentEnd + eEnd;
        strokeStraightLine(canvas, x, y0, false, y1 - y0, w, colors[side], opacity);
        g.plain[side] = true;
    }
}

// Inside the placeholder's 64 × 48 frame: a mountain range.
std::shared_ptr<ZRVCommandList> mountainCommands() {
    // A flat list in which each command code is followed by its coordinates; the close takes none.
    const float move = kZRVMoveTo, line = kZRVLineTo, close = kZRVClose;
    return std::make_shared<ZRVCommandList>(ZRVCommandList{move, 10.263158f, 22.371086f,  //
                                                           line, 21.381578f, 13.4568f,    //
                                                           line, 34.443157f, 26.324228f,  //
                                                           line, 43.621841f, 22.371086f,  //
                                                           line, 54.736843f, 29.056801f,  //
                                                           line, 54.736843f, 37.971085f,  //
                                                           line, 10.263158f, 37.971085f,  //
                                                           close});
}

}  // namespace

// ---- Splitting and shading ----

bool splitCompoundBorder(int style, float w, float& outer, float& inner, float& gap) {
    // The values for a plain line, kept by other styles and by widths below 3, which have no room
    // for two bands. In each case outer, gap and inner add up to w.
    outer = w;
    inner = 0.0f;
    gap = 0.0f;
    if (w >= 3.0f) {
        switch (style) {
            case kBorderDouble:
                // A width of 10 gives bands of 3 with a gap of 4: the gap takes what the rounding
                // leaves.
                outer = inner = std::floor(w / 3.0f);
                gap = w - 2.0f * std::floor(w / 3.0f);
                break;
            case kBorderThickThin:
                // The thin band is fixed first and the thick one gets the rest: a width of 10
                // gives inner 2, gap 3 and outer 5.
                inner = std::ceil(w / 7.0f);
                gap = std::ceil((w - inner) / 3.0f);
                outer = w - inner - gap;
                break;
            case kBorderThinThick:
                outer = std::ceil(w / 7.0f);
                gap = std::ceil((w - outer) / 3.0f);
                inner = w - outer - gap;
                break;
            case kBorderGroove:
            case kBorderRidge:
                // The two halves touch, with the odd pixel outside: a width of 5 gives 3 and 2.
                outer = std::ceil(w * 0.5f);
                inner = w - outer;
                break;
            default:
                break;
        }
    }
    return inner > 0.0f;
}

bool prepareBorderSides(const int styles[4], const float widths[4], const uint32_t colors[4],
                        const float rx[4], const float ry[4], float outerWidths[4],
                        float innerWidths[4], float gaps[4], float innerRx[4], float innerRy[4],
                        uint32_t outerColors[4], uint32_t innerColors[4]) {
    bool compound = false;
    for (int i = 0; i < 4; ++i) {
        // The compound assignment calls the split for each side even after one returned true, so
        // all the widths are filled in.
        compound |=
            splitCompoundBorder(styles[i], widths[i], outerWidths[i], innerWidths[i], gaps[i]);
        outerColors[i] = innerColors[i] = colors[i];
    }
    for (int c = 0; c < 4; ++c) {
        const int leftOrRight = c <= 1 ? kSideLeft : kSideRight;
        const int topOrBottom = (c == 0 || c == 3) ? kSideTop : kSideBottom;
        // The inner band's corner is tighter by what lies outside it. A radius of 12 beside a
        // double side of width 10 becomes 12 - (3 + 4) = 5; it stops at 0, which means square.
        // Needs the widths of all sides, hence the separate loop.
        innerRx[c] = std::max(rx[c] - (outerWidths[leftOrRight] + gaps[leftOrRight]), 0.0f);
        innerRy[c] = std::max(ry[c] - (outerWidths[topOrBottom] + gaps[topOrBottom]), 0.0f);
    }
    for (int i = 0; i < 4; ++i) {
        const int style = styles[i];
        // Other styles keep the side's own colour for both bands.
        if (style != kBorderInset && style != kBorderOutset && style != kBorderGroove &&
            style != kBorderRidge) {
            continue;
        }
        float h = 0.0f, s = 0.0f, v = 0.0f;
        rgbToHsv(colors[i], h, s, v);
        // Keeps the two shades 0.4 apart in brightness at both ends of the scale: 0.5 gives 0.3
        // and 0.7, 1 gives 0.6 and 1, and 0 gives 0 and 0.4, so even a black border shows relief.
        const float shaded = std::max(std::min(v + 0.2f, 1.0f) - 0.4f, 0.0f);
        uint32_t dark = 0, light = 0;
        hsvToRgb(h, s, shaded, dark);
        hsvToRgb(h, s, std::min(shaded + 0.4f, 1.0f), light);
        const bool topOrLeft = i == kSideTop || i == kSideLeft;
        switch (style) {
            case kBorderInset:
                outerColors[i] = topOrLeft ? dark : light;
                break;
            case kBorderOutset:
                outerColors[i] = topOrLeft ? light : dark;
                break;
            case kBorderGroove:
                outerColors[i] = topOrLeft ? dark : light;
                // The inner band takes the opposite shade, which makes the line look carved. Below
                // a width of 3 there is no inner band and only the outer shade shows.
                innerColors[i] = topOrLeft ? light : dark;
                break;
            default:  // ridge
                outerColors[i] = topOrLeft ? light : dark;
                innerColors[i] = topOrLeft ? dark : light;
                break;
        }
    }
    return compound;
}

// ---- Whole border ----

void drawBorder(__AbstractCanvas& canvas, const int styles[4], const Rectangle& rect,
                const float widths[4], const uint32_t colors[4], float opacity, const float rx[4],
                const float ry[4]) {
    uint32_t outerColors[4] = {kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack};
    uint32_t innerColors[4] = {kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack};
    // Without a positive width there is nothing to draw.
    if (std::none_of(widths, widths + 4, [](float w) { return w > 0.0f; })) return;
    float outer[4], inner[4], gaps[4], innerRx[4], innerRy[4];
    const bool compound = prepareBorderSides(styles, widths, colors, rx, ry, outer, inner, gaps,
                                             innerRx, innerRy, outerColors, innerColors);
    // The outer pass also completes the sides that are not compound, as their outer width is the
    // full width.
    drawSimpleBorder(canvas, styles, rect, outer, outerColors, opacity, rx, ry);
    if (!compound) return;
    // The inner pass works on the box left inside the outer band and gap. Double sides of width 10
    // move x by 7 and take 14 off the width. A side that is not compound has an inner width of 0
    // and is skipped there.
    Rectangle shrunk = rect;
    shrunk.x += outer[kSideLeft] + gaps[kSideLeft];
    shrunk.y += outer[kSideTop] + gaps[kSideTop];
    shrunk.width -= outer[kSideLeft] + gaps[kSideLeft] + outer[kSideRight] + gaps[kSideRight];
    shrunk.height -= outer[kSideTop] + gaps[kSideTop] + outer[kSideBottom] + gaps[kSideBottom];
    drawSimpleBorder(canvas, styles, shrunk, inner, innerColors, opacity, innerRx, innerRy);
}

void drawSimpleBorder(__AbstractCanvas& canvas, const int styles[4], const Rectangle& rect,
                      const float widths[4], const uint32_t colors[4], float opacity,
                      const float rx[4], const float ry[4]) {
    // Snapped once here, so that sides and corners work from the same edges.
    const Rectangle r = snapRectToPixels(canvas, rect);
    PassGeometry g{r.left(), r.top(), r.right(), r.bottom(), {}, {}};
    for (int i = 0; i < 4; ++i) g.drawn[i] = styles[i] != kBorderNone && widths[i] > 0.0f;

    // The sides come first because they set the plain flags that the corner loop tests.
    if (g.drawn[kSideTop])
        drawHorizontalSide(canvas, g, kSideTop, 0, 3, styles, widths, colors, opacity, rx);
    if (g.drawn[kSideBottom])
        drawHorizontalSide(canvas, g, kSideBottom, 1, 2, styles, widths, colors, opacity, rx);
    if (g.drawn[kSideLeft])
        drawVerticalSide(canvas, g, kSideLeft, 0, 1, styles, widths, colors, opacity, ry);
    if (g.drawn[kSideRight])
        drawVerticalSide(canvas, g, kSideRight, 3, 2, styles, widths, colors, opacity, ry);

    // A rounded corner is filled as a solid piece even between dashed or dotted sides. A square
    // one needs a piece only where a plain line stopped short of it.
    for (int c = 0; c < 4; ++c) {
        // Corner c meets the side of the same index (top, left, bottom, right).
        if (!(rx[c] + ry[c] > 0.0f || g.plain[c])) continue;
        const int hSide = (c == 0 || c == 3) ? kSideTop : kSideBottom;
        const int vSide = c <= 1 ? kSideLeft : kSideRight;
        const float x = c <= 1 ? g.left : g.right;
        const float y = (c == 0 || c == 3) ? g.top : g.bottom;
        const int dx = c <= 1 ? 1 : -1;
        const int dy = (c == 1 || c == 2) ? -1 : 1;
        // A side that is not drawn lends its geometry to the corner but no paint.
        drawBorderCorner(canvas, x, y, rx[c], ry[c], widths[hSide], widths[vSide], dx, dy,
                         colors[hSide], colors[vSide], g.drawn[hSide] ? opacity : 0.0f,
                         g.drawn[vSide] ? opacity : 0.0f);
    }
}

void drawBorderCorner(__AbstractCanvas& canvas, float x, float y, float rx, float ry,
                      float horizontalWidth, float verticalWidth, int dx, int dy,
                      uint32_t horizontalColor, uint32_t verticalColor, float horizontalOpacity,
                      float verticalOpacity) {
    // Radii of the inner edge: each shrinks by the thickness of the side it runs into.
    const float irx = rx - verticalWidth;
    const float iry = ry - horizontalWidth;
    // The thicker side gets the larger share of the curve. Radii of 10 with a horizontal side of 6
    // and a vertical one of 2 leave 8 and 4, so the cut is at about 63 degrees from the horizontal
    // side.
    const double splitDegrees = iry > 0.0f ? std::atan(irx / iry) * 180.0 / kPi : 45.0;
    CornerShape s;
    s.frame = {x, y, dx, dy};
    s.outer = {rx, ry, rx, ry};
    // Sharing the outer centre makes the inner arc end exactly one side thickness from the box
    // edge, where the straight line continues.
    s.inner = {rx, ry, irx, iry};
    // With either radius at zero the corner is square.
    s.outerArc = rx > 0.0f && ry > 0.0f;
    s.innerArc = s.outerArc && irx > 0.0f && iry > 0.0f;
    // A negative inner radius would put the cut outside the quarter turn.
    s.split = std::clamp(splitDegrees, 0.0, 90.0) * kPi / 180.0;
    // Where a side is thicker than the radius, the piece reaches to the side's thickness, matching
    // the point where the side functions start their lines.
    s.horizontalEnd = std::max(rx, verticalWidth);
    s.verticalEnd = std::max(ry, horizontalWidth);
    s.horizontalWidth = horizontalWidth;
    s.verticalWidth = verticalWidth;

    canvas.setLineCap(0);
    // Equal paint goes down in a single fill, so the cut is not an edge between two separately
    // painted shapes.
    const bool oneFill = horizontalColor == verticalColor && horizontalOpacity == verticalOpacity;
    canvas.newPath();
    addHorizontalRegion(canvas, s);
    if (oneFill) {
        addVerticalRegion(canvas, s);
        canvas.setColorWithOpacity(horizontalColor, horizontalOpacity);
        canvas.fill();
        return;
    }
    canvas.setColorWithOpacity(horizontalColor, horizontalOpacity);
    canvas.fill();
    canvas.newPath();
    addVerticalRegion(canvas, s);
    canvas.setColorWithOpacity(verticalColor, verticalOpacity);
    canvas.fill();
}

// ---- Lines ----

bool strokeStraightLine(__AbstractCanvas& canvas, float x, float y, bool horizontal, float length,
                        float thickness, uint32_t color, float opacity) {
    canvas.setLineCap(0);
    canvas.setColorWithOpacity(color, opacity);
    // At least one unit wide and rounded, while the centre below uses the thickness as given: 24/7
    // is stroked 3 wide around 12/7.
    canvas.setLineWidth(std::max(std::round(thickness), 1.0f));
    // Clears the pattern that an earlier dashed or dotted line may have left on the canvas.
    noDash(canvas);
    canvas.newPath();
    const float half = thickness / 2.0f;
    if (horizontal) {
        canvas.moveTo(x, y + half);
        canvas.lineTo(x + length, y + half);
    } else {
        canvas.moveTo(x + half, y);
        canvas.lineTo(x + half, y + length);
    }
    canvas.stroke();
    return true;
}

bool strokeDashedLine(__AbstractCanvas& canvas, int x, int y, bool horizontal, int length,
                      int thickness, int dash, int gap, uint32_t color, float opacity,
                      int endInset) {
    // Reports false and draws nothing when a measure rounded down to zero; this also keeps the
    // layout from dividing by zero.
    if (thickness <= 0 || dash <= 0 || gap <= 0 || length <= 0) return false;
    const DashLayout d = layOutDashes(length, dash, gap, std::max(endInset, 0));
    canvas.setColorWithOpacity(color, opacity);
    canvas.setLineCap(0);
    canvas.setLineWidth(static_cast<float>(thickness));
    if (d.head > 0) {
        // The ends are solid strokes of their own, because their lengths rarely equal a dash.
        noDash(canvas);
        strokePiece(canvas, x, y, horizontal, thickness, 0, d.head);
    }
    if (d.middle > 0) {
        const float pattern[2] = {static_cast<float>(dash), static_cast<float>(gap)};
        // Phase 0 on a fresh path makes the middle begin with a full dash right after the gap.
        canvas.setDash(pattern, 2, 0.0f);
        strokePiece(canvas, x, y, horizontal, thickness, d.head + d.gap, d.head + d.gap + d.middle);
    }
    if (d.tail > 0) {
        // The middle's pattern is still set and would break up the tail.
        noDash(canvas);
        strokePiece(canvas, x, y, horizontal, thickness, length - d.tail, length);
    }
    return true;
}

bool strokeDottedLine(__AbstractCanvas& canvas, int x, int y, bool horizontal, int length,
                      int thickness, float spacing, bool extend, uint32_t color, float opacity) {
    // Dots closer than their own diameter would merge, so such a spacing is refused. The negated
    // test also refuses NaN.
    if (thickness <= 0 || length <= 0 || !(spacing > 0.0f) || spacing <= thickness) return false;
    const float t = static_cast<float>(thickness);
    // The extended layout places dots on a line one thickness longer at both ends and draws only
    // those that fall inside the real one.
    const float u = extend ? length + 2.0f * t : static_cast<float>(length);
    // At least two dots, since the step divides by n - 1.
    const int n = std::max(static_cast<int>(std::round((u + (spacing - t)) / (t + spacing))), 2);
    // Stretches the spacing so that the last dot ends exactly at the line's end. Length 100,
    // thickness 2 and spacing 4 give 17 dots, 6.125 apart, centred from 1 to 99.
    const float step = (u - t) / (n - 1);
    // Extended, the first dot would sit half a thickness before the line, so the drawing starts at
    // the second.
    const float first = extend ? step - t / 2.0f : t / 2.0f;
    canvas.setColorWithOpacity(color, opacity);
    canvas.setLineCap(1);
    canvas.setLineWidth(t);
    // Dashes of zero length show nothing but their line cap, which makes a dot of diameter t.
    const float pattern[2] = {0.0f, step};
    canvas.setDash(pattern, 2, 0.0f);
    canvas.newPath();
    const float half = t / 2.0f;
    if (horizontal) {
        canvas.moveTo(x + first, y + half);
        // Runs on past the last dot's centre, so rounding in step cannot lose it. In the extended
        // layout the final dot lies beyond this end and is left out.
        canvas.lineTo(static_cast<float>(x + length), y + half);
    } else {
        canvas.moveTo(x + half, y + first);
        canvas.lineTo(x + half, static_cast<float>(y + length));
    }
    canvas.stroke();
    return true;
}

void drawStyledLine(__AbstractCanvas& canvas, int style, float thickness, uint32_t color,
                    float opacity, const Point& from, const Point& to) {
    if (!(thickness > 0.0f)) return;
    canvas.setColorWithOpacity(color, opacity);
    if (style == kBorderDashed) {
        canvas.setLineCap(0);
        // Here a dash is twice the thickness and a gap once, shorter than on box borders, and the
        // ends are not evened out.
        const float pattern[2] = {2.0f * thickness, thickness};
        canvas.setDash(pattern, 2, 0.0f);
    } else if (style == kBorderDotted) {
        canvas.setLineCap(1);
        const float t = std::max(std::round(thickness), 1.0f);
        // Centres two diameters apart leave a space as wide as a dot.
        const float pattern[2] = {0.0f, 2.0f * t};
        canvas.setDash(pattern, 2, 0.0f);
    } else if (style == kBorderSolid) {
        noDash(canvas);
    }
    // A line that is not exactly level is treated as vertical, so its shift goes sideways.
    const bool horizontal = from.y == to.y;
    const bool snap = canvas.pixelSnap();
    // Strokes the line once, moved by across: downwards for a horizontal line, to the right for
    // another.
    auto strokeAt = [&](float width, float across) {
        const float lineWidth = std::max(std::round(width), 1.0f);
        Point p1{snapToPixel(snap, from.x), snapToPixel(snap, from.y)};
        Point p2{snapToPixel(snap, to.x), snapToPixel(snap, to.y)};
        // An odd width is moved half a pixel so that it covers whole pixels.
        const float shift = across + (static_cast<int>(lineWidth) % 2 == 1 ? 0.5f : 0.0f);
        if (horizontal) {
            p1.y += shift;
            p2.y += shift;
        } else {
            p1.x += shift;
            p2.x += shift;
        }
        canvas.setLineWidth(lineWidth);
        canvas.newPath();
        canvas.moveTo(p1.x, p1.y);
        canvas.lineTo(p2.x, p2.y);
        canvas.stroke();
    };
    if (!isCompound(style)) {
        strokeAt(thickness, 0.0f);
        return;
    }
    float outer = 0.0f, inner = 0.0f, gap = 0.0f;
    splitCompoundBorder(style, thickness, outer, inner, gap);
    // The first band is centred on the line itself and the second lies beyond it. A double line of
    // 9 splits into 3, 3 and 3, with centres at 0.5 and 6.5, so the paint covers -1 to 2 and 5 to
    // 8.
    strokeAt(outer, 0.0f);
    if (inner > 0.0f) strokeAt(inner, outer + gap);
}

// ---- Outlines and frames ----

void addRoundedRectanglePath(__AbstractCanvas& canvas, const Rectangle& rect, const float rx[4],
                             const float ry[4]) {
    // Only builds the path; the caller fills or strokes it. The radii are used as given and not
    // scaled down, so those sharing an edge must fit within its length.
    const float left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    canvas.setLineCap(0);
    canvas.newPath();
    canvas.moveTo(left + rx[0], top);
    // Angles are in degrees with y pointing down, so 270 is the top. The corners follow in array
    // order, from the top left round by the bottom to the top right.
    canvas.ellipticalArc(left + rx[0], top + ry[0], rx[0], ry[0], 270.0f, 180.0f, true);
    canvas.ellipticalArc(left + rx[1], bottom - ry[1], rx[1], ry[1], 180.0f, 90.0f, true);
    canvas.ellipticalArc(right - rx[2], bottom - ry[2], rx[2], ry[2], 90.0f, 0.0f, true);
    canvas.ellipticalArc(right - rx[3], top + ry[3], rx[3], ry[3], 0.0f, -90.0f, true);
    canvas.closePath();
}

void strokeRectangleEdges(__AbstractCanvas& canvas, const Rectangle& rect, float width,
                          uint32_t color, float opacity) {
    const Rectangle r = snapRectToPixels(canvas, rect);
    const float left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
    const float w = right - left, h = bottom - top;
    // Top and bottom take the full width including the corners, and the sides fill only the
    // stretch between them.
    strokeStraightLine(canvas, left, top, true, w, width, color, opacity);
    strokeStraightLine(canvas, left, bottom - width, true, w, width, color, opacity);
    // Rounded outwards so that a fractional width leaves no slit. With top 0, width 24/7 and
    // height 48, the sides run from 3 to 45, and the bottom line starts at about 44.6.
    const float sideTop = std::floor(top + width);
    const float sideLength = std::ceil(h - 2.0f * width);
    strokeStraightLine(canvas, left, sideTop, false, sideLength, width, color, opacity);
    strokeStraightLine(canvas, right - width, sideTop, false, sideLength, width, color, opacity);
}

void drawImagePlaceholder(__AbstractCanvas& canvas, const Rectangle& rect,
                          const IColorSource& source, float dotsPerInch) {
    const uint32_t color = source.color();
    const bool dark = isDarkColor(color);
    // Both shades are mixed with white on a dark background and with black on a light one, so the
    // placeholder stands out either way.
    const uint32_t reference = dark ? kOpaqueWhite : kOpaqueBlack;
    const uint32_t frame = blendColors(color, reference, 0.26f);
    const uint32_t fill = blendColors(color, reference, dark ? 0.12f : 0.05f);

    canvas.newPath();
    canvas.setColor(fill);
    canvas.addRectangle(rect.left(), rect.top(), std::fabs(rect.width), std::fabs(rect.height));
    canvas.fill();
    strokeRectangleEdges(canvas, rect, 1.0f, frame, 1.0f);

    const float s = dotsPerInch / 163.0f;
    const float w = std::fabs(rect.width), h = std::fabs(rect.height);
    // The background and its frame are already drawn; only the icon is dropped when it does not
    // fit or the resolution is not positive.
    if (!(s > 0.0f) || 64.0f * s > w || 48.0f * s > h) return;
    canvas.save();
    // Centres the icon. At 326 dots per inch s is 2 and the icon 128 by 96, so a box of 200 by 150
    // moves it in by 36 and 27.
    canvas.translate(rect.left() + (w - 64.0f * s) / 2.0f, rect.top() + (h - 48.0f * s) / 2.0f);
    canvas.scale(s, s);
    // Drawn in the icon's own units, so its thickness grows with s as the mountains do.
    strokeRectangleEdges(canvas, Rectangle{0.0f, 0.0f, 64.0f, 48.0f}, 24.0f / 7.0f, frame, 1.0f);
    ZRVPath mountains(mountainCommands());
    mountains.paintMode = kPaintFillNonZero;
    mountains.fillColor = frame;
    drawShape(mountains, canvas, ZRVDrawContext{kPaintNone, 0});
    // Undoes the shift and scale, which would otherwise apply to whatever the caller draws next.
    canvas.restore();
}

}  // namespace qz
