// Borders of every style, decoration lines, frames and the missing-image placeholder, drawn
// and compared with the same drawing done directly through cairo.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

#include "qz/graphics/BorderDrawing.h"
#include "qz/graphics/CairoCanvas.h"

namespace {

using namespace qz;

// Each test draws onto a small in-memory board through the border and line functions and then
// checks the pixels, mostly as strings in which one character stands for one pixel. Board owns the
// pixel buffer and the canvas that writes into it, while Border bundles the per-side and
// per-corner arrays that drawBorder takes. The first two tests draw nothing: they check how a
// width is split into two lines and how the sides are shaded, and the drawing tests then rely on
// those numbers. Coordinates are chosen so that edges fall on whole pixels, which makes exact
// colour comparison possible.
constexpr uint32_t kBackground = 0x404040u;

// A canvas over an RGB24 buffer, read back pixel by pixel.
struct Board {
    int w;
    int h;
    // The canvas writes straight into this vector's storage, so it must not be resized once the
    // constructor has run. It is declared before the canvas and therefore outlives it on
    // destruction.
    std::vector<uint32_t> px;
    std::shared_ptr<__AbstractCanvas> canvas;
    Board(int width, int height) : w(width), h(height), px(size_t(width) * height, kBackground) {
        canvas = createCanvas(3, w, h, kBufferRGB32, reinterpret_cast<uint8_t*>(px.data()), w * 4,
                              false);
    }
    uint32_t at(int x, int y) {
        // Cairo may hold back drawing until a flush, so reading the buffer without one could
        // return old pixels.
        cairo_surface_flush(static_cast<__CairoCanvas&>(*canvas).surface());
        // The top byte of an RGB24 pixel is unused and has no defined value, so it is masked off
        // before comparing.
        return px[size_t(y) * w + x] & 0xFFFFFF;
    }
    // The row as a string: '#' for `color`, '.' for the background, '?' for anything else.
    std::string row(int y, uint32_t color, int from = 0, int to = -1) {
        // A partly covered, antialiased pixel matches neither colour and shows as '?', so an
        // expected string of '#' and '.' also demands sharp edges.
        std::string s;
        // A negative end means the full width; otherwise the end is exclusive, as in column().
        for (int x = from; x < (to < 0 ? w : to); ++x) {
            const uint32_t p = at(x, y);
            s += p == (color & 0xFFFFFF) ? '#' : p == kBackground ? '.' : '?';
        }
        return s;
    }
    std::string column(int x, uint32_t color, int from, int to) {
        std::string s;
        for (int y = from; y < to; ++y) {
            const uint32_t p = at(x, y);
            s += p == (color & 0xFFFFFF) ? '#' : p == kBackground ? '.' : '?';
        }
        return s;
    }
    bool untouched() {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) != kBackground) return false;
        return true;
    }
};

// The arguments of one drawBorder call, with four solid, red, zero-width sides and square corners
// as defaults. Styles, widths and colours are indexed by side (kSideTop and so on), rx and ry by
// corner, where 0 is the top left. A test changes just the entries it is about.
struct Border {
    int styles[4] = {kBorderSolid, kBorderSolid, kBorderSolid, kBorderSolid};
    float widths[4] = {0, 0, 0, 0};
    uint32_t colors[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    float rx[4] = {0, 0, 0, 0};
    float ry[4] = {0, 0, 0, 0};
    static Border all(int style, float width, uint32_t color = 0xFFFF0000) {
        Border b;
        for (int i = 0; i < 4; ++i) {
            b.styles[i] = style;
            b.widths[i] = width;
            b.colors[i] = color;
        }
        return b;
    }
    void draw(__AbstractCanvas& c, const Rectangle& r, float opacity = 1.0f) const {
        drawBorder(c, styles, r, widths, colors, opacity, rx, ry);
    }
};

// In each row outer + inner + gap equals the width, so no pixel is lost: a double border of 7
// gives 2 + 2 and the odd pixel goes to the gap, 3. When there is no second line, the whole width
// is the outer line.
TEST(BorderSplit, CompoundStylesSplitFromThreePixels) {
    struct Case {
        int style;
        float width;
        float outer, inner, gap;
    } cases[] = {
        {kBorderDouble, 2, 2, 0, 0},     {kBorderDouble, 6, 2, 2, 2},
        {kBorderDouble, 7, 2, 2, 3},     {kBorderThickThin, 10, 5, 2, 3},
        {kBorderThinThick, 10, 2, 5, 3}, {kBorderGroove, 5, 3, 2, 0},
        {kBorderRidge, 3, 2, 1, 0},      {kBorderSolid, 9, 9, 0, 0},
        {kBorderInset, 9, 9, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that all three results are written even when the function returns
        // false for a single line.
        float outer = -1, inner = -1, gap = -1;
        // The return value tells whether there is an inner line to draw.
        EXPECT_EQ(splitCompoundBorder(c.style, c.width, outer, inner, gap), c.inner > 0) << c.style;
        EXPECT_EQ(outer, c.outer) << c.style << " " << c.width;
        EXPECT_EQ(inner, c.inner) << c.style << " " << c.width;
        EXPECT_EQ(gap, c.gap) << c.style << " " << c.width;
    }
}

// Groove and ridge swap their shades between the outer and the inner line, while inset and outset
// shade the outer line and leave the inner colour as given. Within each array the first two sides
// share one shade and the last two the other.
TEST(BorderSplit, ThreeDimensionalStylesShadeTheirSides) {
    // Grey 0x80: value 0.5 becomes 0.3 for the dark shade and 0.7 for the light one.
    const uint32_t dark = 0xFF4D4D4D, light = 0xFFB3B3B3, grey = 0xFF808080;
    struct Case {
        int style;
        uint32_t outer[4];
        uint32_t inner[4];
    } cases[] = {
        {kBorderGroove, {dark, dark, light, light}, {light, light, dark, dark}},
        {kBorderRidge, {light, light, dark, dark}, {dark, dark, light, light}},
        {kBorderInset, {dark, dark, light, light}, {grey, grey, grey, grey}},
        {kBorderOutset, {light, light, dark, dark}, {grey, grey, grey, grey}},
        {kBorderDouble, {grey, grey, grey, grey}, {grey, grey, grey, grey}},
    };
    // 0.3 × 255 is 76.5 and 0.7 × 255 is 178.5, so a channel may round either way; a difference of
    // 1 per channel, alpha included, is accepted.
    auto near = [](uint32_t a, uint32_t b) {
        for (int s = 0; s < 32; s += 8)
            if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 1) return false;
        return true;
    };
    for (const Case& c : cases) {
        Border b = Border::all(c.style, 6, grey);
        // The radii are deliberately unequal: 10 is larger than any line here and stays positive
        // (for the double border 10 - 2 - 2 = 6), while 1 has to hit the clamp.
        b.rx[0] = 10;
        b.ry[0] = 1;
        float outer[4], inner[4], gaps[4], irx[4], iry[4];
        uint32_t oc[4], ic[4];
        prepareBorderSides(b.styles, b.widths, b.colors, b.rx, b.ry, outer, inner, gaps, irx, iry,
                           oc, ic);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(near(oc[i], c.outer[i]))
                << c.style << " side " << i << std::hex << " " << oc[i];
            EXPECT_TRUE(near(ic[i], c.inner[i]))
                << c.style << " side " << i << std::hex << " " << ic[i];
        }
        // The inner pass's radius shrinks by the outer line and the gap, never below 0.
        EXPECT_EQ(irx[0], std::max(10 - outer[kSideLeft] - gaps[kSideLeft], 0.0f)) << c.style;
        // Even the double border's 2-pixel outer line exceeds the vertical radius of 1, so the
        // difference is negative and ends at 0.
        EXPECT_EQ(iry[0], 0.0f) << c.style;
    }
}

TEST(BorderDrawing, SolidBorderFillsItsBandAndCorners) {
    Board b(40, 30);
    Border::all(kBorderSolid, 2).draw(*b.canvas, {5, 5, 30, 20});
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inBox = x >= 5 && x < 35 && y >= 5 && y < 25;
            // The box spans x 5 to 34 and y 5 to 24, so a width of 2 covers columns 5, 6, 33, 34
            // and rows 5, 6, 23, 24. The corners count as band too: where two sides meet there
            // must be no blended seam.
            const bool inBand = inBox && (x < 7 || x >= 33 || y < 7 || y >= 23);
            ASSERT_EQ(b.at(x, y), inBand ? 0xFF0000u : kBackground) << x << "," << y;
        }
    }
}

TEST(BorderDrawing, CompoundWidthsDrawTwoLinesOrOne) {
    struct Case {
        int style;
        float width;
        const char* topColumn;  // column x = 20 from y = 0
    } cases[] = {
        {kBorderDouble, 6, "##..##......"},
        {kBorderDouble, 2, "##.........."},
        {kBorderThickThin, 10, "#####...##.."},
        {kBorderSolid, 3, "###........."},
    };
    for (const Case& c : cases) {
        Board b(40, 40);
        Border::all(c.style, c.width).draw(*b.canvas, {0, 0, 40, 40});
        // Column 20 is in the middle of the top side, clear of the left and right borders, and 12
        // rows reach past the widest border of 10. The thick-thin row reads 5 painted, 3 empty, 2
        // painted, matching its split.
        EXPECT_EQ(b.column(20, 0xFF0000, 0, 12), c.topColumn) << c.style << " " << c.width;
    }
}

TEST(BorderDrawing, GrooveIsDarkOutsideOnTopAndLightOutsideAtTheBottom) {
    Board b(40, 40);
    Border::all(kBorderGroove, 4, 0xFF808080).draw(*b.canvas, {0, 0, 40, 40});
    // With a width of 4, the outermost row lies in the outer line and the row three further in
    // lies in the inner line, at the top and at the bottom alike.
    const uint32_t top = b.at(20, 0), topInner = b.at(20, 3);
    const uint32_t bottom = b.at(20, 39), bottomInner = b.at(20, 36);
    EXPECT_LT(top & 255, 0x80u);
    EXPECT_GT(topInner & 255, 0x80u);
    EXPECT_GT(bottom & 255, 0x80u);
    EXPECT_LT(bottomInner & 255, 0x80u);
    // Opposite sides use the same two shades with their places swapped, so the values must match
    // exactly and not merely lie on the right side of 0x80.
    EXPECT_EQ(top, bottomInner);
    EXPECT_EQ(bottom, topInner);
}

TEST(BorderDrawing, DashedTopHasEqualSolidEnds) {
    Board b(100, 10);
    Border border;
    border.styles[kSideTop] = kBorderDashed;
    border.widths[kSideTop] = 2;
    // With the other sides absent, the top line runs the whole 100 pixels: 6 + 4 + 7 × (8 + 4) + 6
    // = 100.
    border.styles[kSideLeft] = border.styles[kSideRight] = border.styles[kSideBottom] = kBorderNone;
    border.draw(*b.canvas, {0, 0, 100, 10});
    // Ends of 6, a gap of 4, seven dashes of 8 with gaps of 4.
    std::string want = "######....";
    for (int i = 0; i < 7; ++i) want += "########....";
    want += "######";
    EXPECT_EQ(b.row(0, 0xFF0000), want);
    EXPECT_EQ(b.row(1, 0xFF0000), want);
    EXPECT_EQ(b.row(2, 0xFF0000), std::string(100, '.'));
}

// In the second row one gap of 2 and two periods of 6 use 14 of 16 pixels, and the remaining 2
// become ends of 1. In the last row the insets take 2 × 3 of 22, leaving the same 16, so each end
// is 3 + 1 = 4, as long as a dash.
TEST(BorderDrawing, DashedLineLayouts) {
    struct Case {
        int length, dash, gap, inset;
        const char* want;
    } cases[] = {
        {20, 4, 2, 0, "..####..####..####.."},    // no remainder: a gap opens each end
        {16, 4, 2, 0, "#..####..####..#"},        // the remainder split into solid ends
        {5, 4, 2, 3, "#####"},                    // shorter than both insets: one solid piece
        {3, 4, 2, 0, "###"},                      // not longer than gap + 1
        {22, 4, 2, 3, "####..####..####..####"},  // a head as long as a dash joins the pattern
    };
    for (const Case& c : cases) {
        // The board is exactly as long as the line, so the expected string covers both ends.
        Board b(c.length, 2);
        ASSERT_TRUE(strokeDashedLine(*b.canvas, 0, 0, true, c.length, 1, c.dash, c.gap, 0xFF0000FF,
                                     1.0f, c.inset));
        EXPECT_EQ(b.row(0, 0xFF0000FF), c.want) << c.length << " " << c.inset;
    }
    Board b(10, 4);
    // A zero thickness, dash, gap or length, tried in that order, is refused with false and leaves
    // the target unpainted.
    EXPECT_FALSE(strokeDashedLine(*b.canvas, 0, 0, true, 10, 0, 4, 2, 0xFF0000FF, 1, 0));
    EXPECT_FALSE(strokeDashedLine(*b.canvas, 0, 0, true, 10, 1, 0, 2, 0xFF0000FF, 1, 0));
    EXPECT_FALSE(strokeDashedLine(*b.canvas, 0, 0, true, 10, 1, 4, 0, 0xFF0000FF, 1, 0));
    EXPECT_FALSE(strokeDashedLine(*b.canvas, 0, 0, true, 0, 1, 4, 2, 0xFF0000FF, 1, 0));
    EXPECT_TRUE(b.untouched());
}

TEST(BorderDrawing, DottedLinesNeedSpacingAboveThickness) {
    Board b(40, 10);
    // Spacing equal to the thickness is refused as well as smaller spacing, and so is an empty
    // line.
    EXPECT_FALSE(strokeDottedLine(*b.canvas, 0, 0, true, 40, 4, 4.0f, false, 0xFF0000FF, 1));
    EXPECT_FALSE(strokeDottedLine(*b.canvas, 0, 0, true, 40, 4, 2.0f, false, 0xFF0000FF, 1));
    EXPECT_FALSE(strokeDottedLine(*b.canvas, 0, 0, true, 0, 4, 8.0f, false, 0xFF0000FF, 1));
    EXPECT_TRUE(b.untouched());
    ASSERT_TRUE(strokeDottedLine(*b.canvas, 0, 0, true, 40, 4, 8.0f, false, 0xFF0000FF, 1));
    // n = round((40 + 4) / 12) = 4 dots, 12 apart, the first and last touching the ends.
    const std::string row = b.row(2, 0xFF0000FF);
    // Round dots: the two middle pixels of each are covered, their edges partly.
    for (int centre : {2, 14, 26, 38}) EXPECT_EQ(row.substr(centre - 1, 2), "##") << centre;
    // The second dot starts at 14 - 2 = 12 and the first ends at 4, so pixels 5 to 10 are surely
    // empty; the next check does the same between the last two dots.
    EXPECT_EQ(row.substr(5, 6), "......");
    EXPECT_EQ(row.substr(29, 6), "......");
}

TEST(BorderDrawing, SidesWithoutStyleDrawNothingAndLeaveTheirCornersToRadii) {
    Board b(40, 40);
    Border::all(kBorderNone, 3).draw(*b.canvas, {0, 0, 40, 40});
    EXPECT_TRUE(b.untouched());

    // Top solid, left none: the square top-left corner stays empty below the top line's
    // height; with a radius the corner's top part is drawn.
    Border top = Border::all(kBorderNone, 4);
    top.styles[kSideTop] = kBorderSolid;
    Board square(40, 40);
    top.draw(*square.canvas, {0, 0, 40, 40});
    EXPECT_EQ(square.at(20, 1), 0xFF0000u);
    EXPECT_EQ(square.at(1, 10), kBackground);
    // Only the top-left corner gets a radius, so the probe at (13, 1) sits just past the curve on
    // the straight part of the top line.
    top.rx[0] = top.ry[0] = 12;
    Board round(40, 40);
    top.draw(*round.canvas, {0, 0, 40, 40});
    EXPECT_EQ(round.at(1, 10), kBackground);  // the left side's part of the corner has no paint
    EXPECT_EQ(round.at(0, 0), kBackground);   // outside the rounded corner
    EXPECT_EQ(round.at(13, 1), 0xFF0000u);
}

// The line is centred on y = 10. Width 2 covers rows 9 and 10, while width 1 would straddle two
// rows and is moved onto row 10 whole. For a double line of 6, the first 2-pixel line is the
// centred one and the second follows 4 rows lower, after its 2-pixel gap.
TEST(BorderDrawing, StyledLines) {
    struct Case {
        const char* name;
        int style;
        float thickness;
        const char* column;  // column x = 4 from y = 6
    } cases[] = {
        {"odd_width_covers_whole_pixels", kBorderSolid, 1, "....#......."},
        {"even_width", kBorderSolid, 2, "...##......."},
        {"double_outer_and_inner", kBorderDouble, 6, "...##..##..."},
        {"none_thickness", kBorderSolid, 0, "............"},
    };
    for (const Case& c : cases) {
        Board b(30, 30);
        drawStyledLine(*b.canvas, c.style, c.thickness, 0xFF00FF00, 1.0f, {0, 10}, {30, 10});
        EXPECT_EQ(b.column(4, 0xFF00FF00, 6, 18), c.column) << c.name;
    }
    Board dashed(30, 30);
    drawStyledLine(*dashed.canvas, kBorderDashed, 1, 0xFF00FF00, 1.0f, {0, 10}, {30, 10});
    // At thickness 1 the dashes are 2 long with gaps of 1, and the line begins with a dash.
    EXPECT_EQ(dashed.row(10, 0xFF00FF00, 0, 9), "##.##.##.");
}

TEST(BorderDrawing, FramesAndRoundedOutlines) {
    Board b(20, 16);
    // The frame lies inside the rectangle: x runs from 2 to 17 and y from 2 to 13, so row 7 shows
    // just the two side lines.
    strokeRectangleEdges(*b.canvas, {2, 2, 16, 12}, 1, 0xFF0000FF, 1.0f);
    EXPECT_EQ(b.row(2, 0xFF0000FF), "..################..");
    EXPECT_EQ(b.row(7, 0xFF0000FF), "..#..............#..");
    EXPECT_EQ(b.row(13, 0xFF0000FF), "..################..");

    Board r(40, 40);
    // Corners 0 and 2 are opposite each other, top left and bottom right, so the four probes below
    // also catch a mix-up in the corner order.
    const float rx[4] = {10, 0, 10, 0}, ry[4] = {10, 0, 10, 0};
    addRoundedRectanglePath(*r.canvas, {0, 0, 40, 40}, rx, ry);
    double x1, y1, x2, y2;
    // The extents are read while the path is still current, before it is filled. Rounding two
    // corners must not shrink them, since every edge keeps a straight part on the rectangle's
    // side.
    cairo_fill_extents(static_cast<__CairoCanvas&>(*r.canvas).cairo(), &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 40);
    EXPECT_EQ(y2, 40);
    r.canvas->setColor(0xFFFF0000);
    r.canvas->fill();
    EXPECT_EQ(r.at(0, 0), kBackground);
    EXPECT_EQ(r.at(39, 39), kBackground);
    EXPECT_EQ(r.at(0, 39), 0xFF0000u);
    EXPECT_EQ(r.at(39, 0), 0xFF0000u);
}

// A colour source with a constant answer, so that the placeholder's blends can be worked out by
// hand.
class FixedColor : public IColorSource {
  public:
    explicit FixedColor(uint32_t c) : m_color(c) {}
    uint32_t color() const override { return m_color; }

  private:
    uint32_t m_color;
};

TEST(BorderDrawing, PlaceholderShowsTheIconOnlyWhenItFits) {
    const FixedColor white(0xFFFFFFFF);
    // Blended channels are cut down, not rounded: 255 × 0.74 = 188.7 gives 188 (0xBC) and 255 ×
    // 0.95 = 242.25 gives 242 (0xF2).
    const uint32_t frame = 0xBCBCBC, fill = 0xF2F2F2;  // white blended 0.26 and 0.05 towards black
    Board small(60, 50);
    drawImagePlaceholder(*small.canvas, {5, 5, 50, 40}, white, 163);
    EXPECT_EQ(small.at(5, 5), frame);
    EXPECT_EQ(small.at(54, 44), frame);
    // A 50 × 40 area is too small for the 64 × 48 icon, so everything inside the one-pixel frame
    // must be plain fill.
    for (int y = 6; y < 44; ++y)
        for (int x = 6; x < 54; ++x) ASSERT_EQ(small.at(x, y), fill) << x << "," << y;

    Board big(110, 90);
    drawImagePlaceholder(*big.canvas, {5, 5, 100, 80}, white, 163);
    // The icon's 64 × 48 frame is centred: its corner at (5 + 18, 5 + 16).
    EXPECT_EQ(big.at(24, 40), frame);            // the icon frame's left line
    EXPECT_EQ(big.at(23 + 30, 21 + 32), frame);  // inside the mountains
    EXPECT_EQ(big.at(23 + 30, 21 + 10), fill);   // the sky
    EXPECT_EQ(big.at(12, 40), fill);             // beside the icon

    const FixedColor black(0xFF000000);
    Board darkBoard(60, 50);
    drawImagePlaceholder(*darkBoard.canvas, {5, 5, 50, 40}, black, 163);
    EXPECT_EQ(darkBoard.at(5, 5), 0x424242u);  // black blended 0.26 towards white
    // 0x1E is 30, about 0.12 of 255, so on black the fill is blended more strongly than the 0.05
    // used on white.
    EXPECT_EQ(darkBoard.at(20, 20), 0x1E1E1Eu);
}

}  // namespace
