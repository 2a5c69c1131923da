// Tests of the Cairo canvas: operations compared with direct Cairo drawing, grey rendering
// and images.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/images/ResampleFilter.h"
#include "qz/render/settings/ColorThemeFactory.h"

namespace {

// The buffers hold 64 × 48 pixels of 4 bytes, so a row takes 256 bytes. Width and height differ,
// so code that swaps x and y shows up in the pixels.
constexpr int kCairoCanvasW = 64;
constexpr int kCairoCanvasH = 48;

// A canvas and a plain Cairo context over two buffers that start out equal.
struct CairoCanvasPair {
    // The 0x40 fill serves two purposes: a pixel nobody touched can be recognised by its value,
    // and translucent drawing has something other than black to blend with. Both vectors are
    // declared before the canvas, so they are destroyed after it and the canvas can't outlive the
    // memory it draws into.
    std::vector<uint8_t> mine = std::vector<uint8_t>(kCairoCanvasW * kCairoCanvasH * 4, 0x40);
    std::vector<uint8_t> theirs = std::vector<uint8_t>(kCairoCanvasW * kCairoCanvasH * 4, 0x40);
    std::shared_ptr<qz::__AbstractCanvas> canvas;
    cairo_surface_t* surface;
    cairo_t* cr;
    // Both sides get the same size, stride and 32-bit layout. Type 3 selects the Cairo canvas, and
    // cairoCanvas() relies on that choice.
    CairoCanvasPair() {
        canvas = qz::createCanvas(3, kCairoCanvasW, kCairoCanvasH, qz::kBufferRGB32, mine.data(),
                                  kCairoCanvasW * 4, false);
        surface = cairo_image_surface_create_for_data(
            theirs.data(), CAIRO_FORMAT_RGB24, kCairoCanvasW, kCairoCanvasH, kCairoCanvasW * 4);
        cr = cairo_create(surface);
    }
    // The body of the destructor runs before the members go, so the plain context and its surface
    // are released while `theirs` still exists.
    ~CairoCanvasPair() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // The cast is unchecked. It holds because the constructor asks for type 3; another type there
    // would make this undefined behaviour.
    qz::__CairoCanvas& cairoCanvas() { return static_cast<qz::__CairoCanvas&>(*canvas); }
    // Both surfaces are flushed first, so that pending drawing has reached the vectors before they
    // are read. The comparison has no tolerance and includes the fourth byte of each pixel, which
    // RGB24 doesn't use for colour. A Cairo half therefore has to repeat the canvas's rounding as
    // well as its shapes.
    bool same() {
        cairo_surface_flush(surface);
        cairo_surface_flush(cairoCanvas().surface());
        return mine == theirs;
    }
};

// Splits a colour packed as alpha, red, green, blue from the top byte down. 0xFF20A040 gives red
// 32/255, green 160/255, blue 64/255 and alpha 1. The alpha isn't premultiplied; Cairo does that
// itself.
void cairoCanvasRgba(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                          (c >> 24) / 255.0);
}

// One drawing written twice: once through the canvas and once in plain Cairo calls. Each half
// starts from a new context, so it may rely on default state but not on an earlier case.
struct OpCase {
    const char* name;
    std::function<void(qz::__AbstractCanvas&)> canvas;
    std::function<void(cairo_t*)> cairo;
};
// GoogleTest finds this overload by the argument's type and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

// The two overloads must list the same points, since the cases call one on each side and compare
// bytes.
void triangle(qz::__AbstractCanvas& c) {
    c.moveTo(5, 5);
    c.lineTo(50, 12);
    c.lineTo(20, 40);
    c.closePath();
}
void triangle(cairo_t* cr) {
    cairo_move_to(cr, 5, 5);
    cairo_line_to(cr, 50, 12);
    cairo_line_to(cr, 20, 40);
    cairo_close_path(cr);
}
// The outline crosses itself. Its centre has winding number 2, so the winding rule fills it while
// the even-odd rule leaves a hole there. That makes the star able to tell the two rules apart.
// Canvas cases repeat these points by hand and must stay in step.
void star(cairo_t* cr) {
    cairo_move_to(cr, 32, 2);
    cairo_line_to(cr, 50, 45);
    cairo_line_to(cr, 4, 16);
    cairo_line_to(cr, 60, 16);
    cairo_line_to(cr, 14, 45);
    cairo_close_path(cr);
}

// The canvas lambdas take `auto&` and are instantiated for the abstract canvas when they are
// stored in the std::function, so they can call just what that interface offers.
const OpCase kOps[] = {
    {"fill_rect",
     [](auto& c) {
         c.setColor(0xFF20A040);
         c.addRectangle(3, 4, 30, 20);
         c.fill();
     },
     [](cairo_t* cr) {
         cairoCanvasRgba(cr, 0xFF20A040);
         cairo_rectangle(cr, 3, 4, 30, 20);
         cairo_fill(cr);
     }},
    {"opacity",
     [](auto& c) {
         // The opacity multiplies the alpha already in the colour: 0x80 is 128/255, about 0.502,
         // and half of that gives 0.251. The colour channels stay as they are.
         c.setColorWithOpacity(0x80FF0000, 0.5f);
         c.addRectangle(0, 0, 40, 40);
         c.fill();
     },
     [](cairo_t* cr) {
         cairo_set_source_rgba(cr, 1, 0, 0, 0.5 * (128 / 255.0));
         cairo_rectangle(cr, 0, 0, 40, 40);
         cairo_fill(cr);
     }},
    {"paint_fill_then_stroke_mode4",
     [](auto& c) {
         c.setColor(0xFF0000FF);
         c.setStrokeColor(0xFFFF0000);
         c.setLineWidth(3);
         triangle(c);
         // Mode 4 fills and then strokes one path, each with its own colour. A Cairo context has a
         // single source, so the expected half has to change it between the two steps and keep the
         // path with cairo_fill_preserve. The stroke comes last and covers the inner half of the
         // outline.
         c.paintPath(4);
     },
     [](cairo_t* cr) {
         cairoCanvasRgba(cr, 0xFF0000FF);
         cairo_set_line_width(cr, 3);
         triangle(cr);
         cairo_fill_preserve(cr);
         cairoCanvasRgba(cr, 0xFFFF0000);
         cairo_stroke(cr);
     }},
    {"paint_fill_keeps_path_for_stroke",
     [](auto& c) {
         c.setColor(0xFF00FF00);
         c.setStrokeColor(0xFF000080);
         triangle(c);
         // Mode 1 must leave the path in place, because mode 3 strokes it without any new points.
         // No width is set on either side, so the case also needs the canvas to start with Cairo's
         // default line width.
         c.paintPath(1);
         c.paintPath(3);
     },
     [](cairo_t* cr) {
         cairoCanvasRgba(cr, 0xFF00FF00);
         triangle(cr);
         cairo_fill_preserve(cr);
         cairoCanvasRgba(cr, 0xFF000080);
         cairo_stroke(cr);
     }},
    {"even_odd_with_transparent_stroke_only_fills",
     [](auto& c) {
         c.setColor(0xFFFFFFFF);
         // With alpha 0 the stroke has nothing to add, so the expected half is a fill alone.
         c.setStrokeColor(0x00FF0000);
         c.moveTo(32, 2);
         c.lineTo(50, 45);
         c.lineTo(4, 16);
         c.lineTo(60, 16);
         c.lineTo(14, 45);
         c.closePath();
         // Mode 5 uses the even-odd rule: the centre of the star keeps its 0x40 bytes. A winding
         // fill would turn it white.
         c.paintPath(5);
         c.newPath();
     },
     [](cairo_t* cr) {
         cairoCanvasRgba(cr, 0xFFFFFFFF);
         star(cr);
         cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
         cairo_fill(cr);
     }},
    {"line_style",
     [](auto& c) {
         c.setColor(0xFFFFFF00);
         c.setLineWidth(5);
         // Join 1 stands for round and cap 2 for square, as the Cairo half shows.
         c.setLineJoin(1);
         c.setLineCap(2);
         c.setMiterLimit(3);
         const float dash[] = {6, 3};
         // The pattern is 6 on and 3 off. Offset 1 starts one unit into it, so the first dash is 5
         // long.
         c.setDash(dash, 2, 1);
         triangle(c);
         c.stroke();
     },
     [](cairo_t* cr) {
         cairoCanvasRgba(cr, 0xFFFFFF00);
         cairo_set_line_width(cr, 5);
         cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
         cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
         cairo_set_miter_limit(cr, 3);
         const double dash[] = {6, 3};
         cairo_set_dash(cr, dash, 2, 1);
         triangle(cr);
         cairo_stroke(cr);
     }},
    {"unusable_dashes_change_nothing",
     [](auto& c) {
         c.setColor(0xFFFFFFFF);
         c.setLineWidth(2);
         // Cairo answers a dash list that is all zero or has a negative entry by putting the
         // context into an error state, after which it draws nothing more. The canvas has to drop
         // such lists before they get there, and the line stays solid.
         const float zero[] = {0, 0}, negative[] = {-1, 2};
         c.setDash(zero, 2, 0);
         c.setDash(negative, 2, 0);
         triangle(c);
         c.stroke();
     },
     [](cairo_t* cr) {
         cairoCanvasRgba(cr, 0xFFFFFFFF);
         cairo_set_line_width(cr, 2);
         triangle(cr);
         cairo_stroke(cr);
     }},
    {"quad_curve",
     [](auto& c) {
         c.setColor(0xFFFFFFFF);
         c.moveTo(2, 40);
         c.quadTo(30, -20, 60, 40);
         c.closePath();
         c.fill();
     },
     [](cairo_t* cr) {
         cairoCanvasRgba(cr, 0xFFFFFFFF);
         cairo_move_to(cr, 2, 40);
         // Cairo has no quadratic curves, so the control point is raised to two cubic ones: (start
         // + 2·control) / 3 and (2·control + end) / 3. For start (2, 40), control (30, -20) and
         // end (60, 40) that gives (20.67, 0) and (40, 0).
         cairo_curve_to(cr, (2 + 60) / 3.0, (40 - 40) / 3.0, (60 + 60) / 3.0, (-40 + 40) / 3.0, 60, 40);
         cairo_close_path(cr);
         cairo_fill(cr);
     }},
    {"elliptical_arc",
     [](auto& c) {
         c.setColor(0xFFFF8000);
         c.ellipticalArc(30, 24, 25, 10, 0, 270, false);
         c.fill();
     },
     [](cairo_t* cr) {
         cairoCanvasRgba(cr, 0xFFFF8000);
         cairo_save(cr);
         // An ellipse is a circle drawn under a horizontal scale of 25 / 10 = 2.5. The centre has
         // to be divided by the same factor: 12 · 2.5 = 30.
         cairo_scale(cr, 2.5, 1);
         // The angle is rounded to float before Cairo sees it. Keeping it in double could shift an
         // edge slightly and change a byte of the comparison.
         cairo_arc(cr, 12, 24, 10, 0, float(270 * M_PI / 180));
         // Path points are transformed when they are added, so the scale can be undone before the
         // fill without changing the shape.
         cairo_restore(cr);
         cairo_fill(cr);
     }},
    {"negative_arc",
     [](auto& c) {
         c.setColor(0xFF8080FF);
         c.moveTo(30, 24);
         // The last argument makes the arc run towards smaller angles. Cairo lowers the end by
         // full turns until it lies below the start, so 90° becomes -270° and three quarters of
         // the circle are covered. The moveTo to the centre turns the arc into a pie slice.
         c.arc(30, 24, 15, 0, 90, true);
         c.fill();
     },
     [](cairo_t* cr) {
         cairoCanvasRgba(cr, 0xFF8080FF);
         cairo_move_to(cr, 30, 24);
         cairo_arc_negative(cr, 30, 24, 15, 0, float(90 * M_PI / 180));
         cairo_fill(cr);
     }},
    {"draw_rectangle", [](auto& c) { c.drawRectangle(5, 5, 30, 20, 0xFF336699, 0xFFFFFFFF, 2); },
     [](cairo_t* cr) {
         cairo_rectangle(cr, 5, 5, 30, 20);
         cairo_close_path(cr);
         // The fill colour comes first and the stroke colour second, in the order of the arguments
         // of drawRectangle. The same path serves both, so the fill must preserve it.
         cairoCanvasRgba(cr, 0xFF336699);
         cairo_fill_preserve(cr);
         cairoCanvasRgba(cr, 0xFFFFFFFF);
         cairo_set_line_width(cr, 2);
         cairo_stroke(cr);
     }},
    {"draw_circle",
     [](auto& c) {
         c.drawCircle({30, 24}, 12, 0xFF00FF00, 0xFF0000FF, 1.5f);
     },
     [](cairo_t* cr) {
         // The sweep ends at the largest float below 360, about 359.99997°, and closing the path
         // joins the tiny gap. The value is part of the expected geometry and shouldn't be rounded
         // up to a full turn.
         cairo_arc(cr, 30, 24, 12, 0, float(std::nextafter(360.0f, 0.0f) * M_PI / 180));
         cairo_close_path(cr);
         cairoCanvasRgba(cr, 0xFF00FF00);
         cairo_fill_preserve(cr);
         cairoCanvasRgba(cr, 0xFF0000FF);
         cairo_set_line_width(cr, 1.5);
         cairo_stroke(cr);
     }},
    {"ellipse_without_radius_draws_nothing",
     [](auto& c) {
         // One radius of zero suppresses the stroke as well as the fill; both buffers keep their
         // initial bytes.
         c.drawEllipse({30, 24}, 0, 10, 0xFFFFFFFF, 0xFFFFFFFF, 1);
     },
     [](cairo_t*) {}},
    {"clip_rect_negative_width",
     [](auto& c) {
         // A negative width extends to the left: x = 40 with width -10 covers 30 to 40. The paint
         // that follows has no bounds of its own, so its extent shows the clip.
         c.clipRect({40, 0, -10, 30});
         c.fillWithColor(1, 1, 1, 1);
     },
     [](cairo_t* cr) {
         cairo_rectangle(cr, 30, 0, 10, 30);
         cairo_clip(cr);
         cairo_set_source_rgba(cr, 1, 1, 1, 1);
         cairo_paint(cr);
     }},
    {"clip_to_current_path_even_odd",
     [](auto& c) {
         c.moveTo(32, 2);
         c.lineTo(50, 45);
         c.lineTo(4, 16);
         c.lineTo(60, 16);
         c.lineTo(14, 45);
         c.closePath();
         // Rule 2 is even-odd, so the centre of the star lies outside the clip and keeps its old
         // pixels.
         c.clipToCurrentPath(2);
         c.fillWithColor(0, 1, 0, 1);
     },
     [](cairo_t* cr) {
         star(cr);
         // cairo_clip reads the fill rule at the moment of the call and then consumes the path, so
         // the rule has to be set first.
         cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
         cairo_clip(cr);
         cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
         cairo_set_source_rgba(cr, 0, 1, 0, 1);
         cairo_paint(cr);
     }},
    {"transforms",
     [](auto& c) {
         // Each call applies to the coordinates of the calls after it, so the order matters: the
         // rectangle is sheared first, then scaled, rotated and moved. Swapping two lines on one
         // side alone would break the comparison.
         c.translate(10, 5);
         c.rotateAbout(30, 10, 10);
         c.scale(1.5f, 0.75f);
         c.transformLinear({1, 0.2f, 0, 1});
         c.setColor(0xFFFFFFFF);
         c.addRectangle(0, 0, 20, 20);
         c.fill();
     },
     [](cairo_t* cr) {
         cairo_translate(cr, 10, 5);
         // Rotating about a point means moving it to the origin, rotating and moving back. In
         // Cairo's order of calls the forward translation comes first.
         cairo_translate(cr, 10, 10);
         // The factor converts degrees to radians. Its limited digits and the cast to float are
         // kept because the result must match to the byte.
         cairo_rotate(cr, float(30 * 0.01745329252));
         cairo_translate(cr, -10, -10);
         cairo_scale(cr, 1.5, 0.75);
         cairo_matrix_t m;
         // The second linear value adds y to x: x' = x + 0.2·y, so the corner (0, 20) moves to (4,
         // 20). Writing 0.2f keeps the float's rounding when it widens to double.
         cairo_matrix_init(&m, 1, 0, 0.2f, 1, 0, 0);
         cairo_transform(cr, &m);
         cairoCanvasRgba(cr, 0xFFFFFFFF);
         cairo_rectangle(cr, 0, 0, 20, 20);
         cairo_fill(cr);
     }},
    {"vertical_gradient",
     [](auto& c) {
         // The gradient belongs to the caller, and the unique_ptr keeps it alive until after the
         // fill. Each stop lists its offset, then red, green, blue and alpha.
         std::unique_ptr<qz::AbstractGradient> g(c.createGradient(323, {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 1}}));
         // Type 323 runs from top to bottom through the middle of the rectangle. The negative
         // height is normalised first: y = 40 with height -30 covers 10 to 40, and x is 10 + 30 /
         // 2 = 25.
         c.setGradient(g.get(), {10, 40, 30, -30});
         c.addRectangle(0, 0, kCairoCanvasW, kCairoCanvasH);
         c.fill();
     },
     [](cairo_t* cr) {
         cairo_pattern_t* p = cairo_pattern_create_linear(25, 10, 25, 40);
         cairo_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
         cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
         cairo_set_source(cr, p);
         // The context holds its own reference to the pattern after cairo_set_source, so this one
         // can be given up at once.
         cairo_pattern_destroy(p);
         cairo_rectangle(cr, 0, 0, kCairoCanvasW, kCairoCanvasH);
         cairo_fill(cr);
     }},
    {"radial_gradient",
     [](auto& c) {
         std::unique_ptr<qz::AbstractGradient> g(c.createGradient(327, {{0, 1, 1, 1, 1}, {1, 0, 0, 0, 0.5}}));
         // Type 327 is radial. The centre is that of the rectangle, (10 + 40 / 2, 10 + 20 / 2) =
         // (30, 20), and the radius is 40, so the gradient reaches beyond the rectangle on every
         // side.
         c.setGradient(g.get(), {10, 10, 40, 20});
         c.addRectangle(0, 0, kCairoCanvasW, kCairoCanvasH);
         c.fill();
     },
     [](cairo_t* cr) {
         cairo_pattern_t* p = cairo_pattern_create_radial(30, 20, 0, 30, 20, 40);
         cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
         cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.5);
         cairo_set_source(cr, p);
         cairo_pattern_destroy(p);
         cairo_rectangle(cr, 0, 0, kCairoCanvasW, kCairoCanvasH);
         cairo_fill(cr);
     }},
    {"gradient_source_at_half_opacity_then_reset",
     [](auto& c) {
         std::unique_ptr<qz::AbstractGradient> g(c.createGradient(322, {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 0.5}}));
         // Type 322 runs from left to right at half height, from (10, 20) to (50, 20). The opacity
         // multiplies the alpha of each stop: 1 becomes 0.5 and 0.5 becomes 0.25.
         c.setGradientSource(g.get(), {10, 10, 40, 20}, 0.5f);
         c.addRectangle(0, 0, kCairoCanvasW, kCairoCanvasH);
         c.fill();
         // Passing no gradient puts opaque black back as the source. The small second rectangle
         // shows it, since a source left over would paint red there.
         c.setGradientSource(nullptr, {}, 1.0f);
         c.addRectangle(0, 0, 5, 5);
         c.fill();
     },
     [](cairo_t* cr) {
         cairo_pattern_t* p = cairo_pattern_create_linear(10, 20, 50, 20);
         cairo_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 0.5);
         cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 0.25);
         cairo_set_source(cr, p);
         cairo_pattern_destroy(p);
         cairo_rectangle(cr, 0, 0, kCairoCanvasW, kCairoCanvasH);
         cairo_fill(cr);
         cairo_set_source_rgba(cr, 0, 0, 0, 1);
         cairo_rectangle(cr, 0, 0, 5, 5);
         cairo_fill(cr);
     }},
    {"unknown_gradient_keeps_the_source",
     [](auto& c) {
         c.setColor(0xFF123456);
         // Type 999 is not a gradient the canvas knows. Setting the result must leave the earlier
         // colour in force, so the square is filled with 0xFF123456.
         std::unique_ptr<qz::AbstractGradient> g(c.createGradient(999, {{0, 1, 1, 1, 1}}));
         c.setGradient(g.get(), {0, 0, 10, 10});
         c.addRectangle(0, 0, 20, 20);
         c.fill();
     },
     [](cairo_t* cr) {
         cairoCanvasRgba(cr, 0xFF123456);
         cairo_rectangle(cr, 0, 0, 20, 20);
         cairo_fill(cr);
     }},
    {"add_path",
     [](auto& c) {
         auto path = qz::createPath(3);
         path->moveTo(0, 0);
         path->lineTo(20, 0);
         path->quadTo(30, 10, 20, 20);
         path->closePath();
         c.setColor(0xFFFFFFFF);
         // The offset only sets a current point at (5, 5), and the path's own moveTo(0, 0)
         // replaces it. The points therefore land at their own coordinates.
         c.addPath(path.get(), 5, 5);
         // The translation comes after the points were added, so it doesn't move them; it would
         // affect later points only.
         c.translate(5, 5);
         c.fill();
     },
     [](cairo_t* cr) {
         cairoCanvasRgba(cr, 0xFFFFFFFF);
         cairo_move_to(cr, 5, 5);
         cairo_move_to(cr, 0, 0);
         cairo_line_to(cr, 20, 0);
         cairo_curve_to(cr, (20 + 60) / 3.0, 20 / 3.0, (60 + 20) / 3.0, 40 / 3.0, 20, 20);
         cairo_close_path(cr);
         cairo_fill(cr);
     }},
    {"save_restore",
     [](auto& c) {
         // Restoring must bring back both the matrix and the colour. The square is expected in the
         // default black at the origin, not in red at (20, 20).
         c.save();
         c.setColor(0xFFFF0000);
         c.translate(20, 20);
         c.restore();
         c.addRectangle(0, 0, 10, 10);
         c.fill();
     },
     [](cairo_t* cr) {
         cairo_set_source_rgb(cr, 0, 0, 0);
         cairo_rectangle(cr, 0, 0, 10, 10);
         cairo_fill(cr);
     }},
};

class CanvasOperation : public ::testing::TestWithParam<OpCase> {};

// A new pair for each case keeps state and pixels from leaking into the next one. The two halves
// draw into separate buffers, so it doesn't matter which runs first.
TEST_P(CanvasOperation, EqualsDirectCairo) {
    CairoCanvasPair p;
    GetParam().canvas(*p.canvas);
    GetParam().cairo(p.cr);
    EXPECT_TRUE(p.same());
}

// The case name becomes part of the test name, where GoogleTest accepts letters, digits and
// underscores. Names also have to be unique within kOps.
INSTANTIATE_TEST_SUITE_P(Ops, CanvasOperation, ::testing::ValuesIn(kOps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Grey rendering ----

TEST(CairoCanvasGray, ColoursTurnGreyWhenTheHostAsks) {
    // Pure red keeps its luma weight 0.299, and the result is scaled: 0.299 · 0.94094 ≈ 0.2813.
    // Mid grey gives 128 / 255 · 0.94094 ≈ 0.4723. White and black are expected exactly at the
    // ends of the range, without the factor.
    struct Case {
        uint32_t color;
        double expected;
    } cases[] = {{0xFFFF0000, 0.299 * 0.94094},
                 {0xFF808080, 128 / 255.0 * 0.94094},
                 {0xFFFFFFFF, 1.0},
                 {0xFF000000, 0.0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> buf(16 * 16 * 4);
        cairo_surface_t* s = cairo_image_surface_create_for_data(buf.data(), CAIRO_FORMAT_RGB24, 16, 16, 64);
        cairo_t* cr = cairo_create(s);
        // The key marks the context through Cairo's user data. The value is a non-null pointer
        // used as a flag, not memory, so no destroy callback is given.
        cairo_set_user_data(cr, qz::kGrayRenderingKey, reinterpret_cast<void*>(1), nullptr);
        qz::CairoGC gc(cr);
        auto canvas = qz::createCanvasForContext(16, 16, gc);
        ASSERT_TRUE(canvas);
        canvas->setColor(c.color);
        double r, g, b, a;
        // The colour is read from the source pattern instead of from pixels, which would round it
        // to steps of 1/255. The call succeeds for solid patterns only, and the assertion stops
        // the test before unset values are read.
        ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
        EXPECT_NEAR(r, c.expected, 1e-6);
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
        EXPECT_EQ(a, 1.0);
        // The canvas goes first on purpose, so that the checks after it show the context is still
        // usable by its owner.
        canvas.reset();
        // The host's context outlives the canvas.
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
}

// ---- Images ----

// A 4-channel image of `w` × `h` in an ARGB32 surface.
std::unique_ptr<qz::__CairoImage> patternImage(int w, int h, cairo_format_t format = CAIRO_FORMAT_RGB24) {
    cairo_surface_t* s = cairo_image_surface_create(format, w, h);
    uint8_t* d = cairo_image_surface_get_data(s);
    // Cairo may pad rows, for example to a multiple of 4 bytes in A8, so the loops step by the
    // stride and not by the width.
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * (format == CAIRO_FORMAT_A8 ? 1 : 4); ++x)
            d[y * stride + x] = uint8_t((x * 7 + y * 13) ^ (x * y));
    // The pattern also ran over the fourth byte of each pixel. Setting it to 0xFF makes the pixels
    // opaque; with ARGB32 the colours are premultiplied, and a smaller alpha could make them
    // invalid.
    if (format != CAIRO_FORMAT_A8)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) d[y * stride + x * 4 + 3] = 0xFF;
    // Cairo has to be told about pixels written behind its back, or it may go on using what it had
    // cached.
    cairo_surface_mark_dirty(s);
    return std::make_unique<qz::__CairoImage>(s);
}

TEST(CairoCanvasImage, UnitMatrixPaintsDirectly) {
    CairoCanvasPair p;
    auto img = patternImage(20, 10);
    // With no scale in force the image is used as it is: 20 × 10 pixels land at (7, 9) unchanged,
    // as a plain source surface would.
    p.canvas->drawImage(img.get(), 7, 9, 0, 2);
    cairo_set_source_surface(p.cr, img->surface(), 7, 9);
    cairo_paint(p.cr);
    EXPECT_TRUE(p.same());
}

TEST(CairoCanvasImage, ScaledImagesArePrescaledWithTheResampler) {
    CairoCanvasPair p;
    auto img = patternImage(20, 10);
    p.canvas->translate(3, 2);
    // Position and size are both scaled. The image grows to 20 · 2 by 10 · 1.5, and its corner
    // moves with the matrix.
    p.canvas->scale(2, 1.5f);
    p.canvas->drawImage(img.get(), 4, 6, 0, 2);
    // Expected: resampled to 40 × 15, painted with a unit matrix at (2·4, 1.5·6).
    cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 15);
    // The expected pixels come from the same resampler with the same settings. Cairo's own scaling
    // uses another filter and would differ in single bytes.
    qz::ResampleFilter::imageRescale(img->data(), 20, 10, img->stride(), cairo_image_surface_get_data(scaled),
                                     40, 15, cairo_image_surface_get_stride(scaled), true, 4, 4, false);
    cairo_surface_mark_dirty(scaled);
    // Only the translation is repeated here, because the scale is already in the pixels and in the
    // position (8, 9). The image ends up at (11, 11) on the surface.
    cairo_translate(p.cr, 3, 2);
    cairo_set_source_surface(p.cr, scaled, 8, 9);
    cairo_paint(p.cr);
    cairo_surface_destroy(scaled);
    EXPECT_TRUE(p.same());
    // The canvas's matrix is back as it was.
    EXPECT_EQ(p.canvas->matrix().m00, 2.0);
}

// A grey image of 100 × 100 whose top rows equal its first byte.
std::unique_ptr<qz::__CairoImage> marginImage(int marginRows, int differingPixels) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
    auto* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    // The stride is turned from bytes into 32-bit pixels, because `d` points to whole pixels.
    const int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // Content values lie between 20 and 69, so none of them can be taken for the margin's
            // 200.
            uint8_t v = y < marginRows ? 200 : uint8_t(20 + (x * 3 + y) % 50);
            // Makes the first row below the margin nearly uniform. With 9 differing pixels the
            // border rule below still overrides columns 0 and 99, which leaves 10 dark pixels and
            // 90 at 200.
            if (y == marginRows && differingPixels > 0) v = x < differingPixels ? 0 : 200;
            if (x == 0 || x == 99 || y == 99) v = y < marginRows ? 200 : 10;  // no side margins
            d[y * stride + x] = 0xFF000000u | v * 0x010101u;
        }
    cairo_surface_mark_dirty(s);
    return std::make_unique<qz::__CairoImage>(s, true);
}

// Looks down column 20 of the canvas, past the dark pixels of the nearly uniform row, and returns
// the first row that isn't 200. The result is -1 when every row still shows margin.
int firstRowOfContent(const std::vector<uint8_t>& buf) {
    for (int y = 0; y < kCairoCanvasH; ++y)
        if (buf[size_t(y) * kCairoCanvasW * 4 + 20 * 4] != 200) return y;
    return -1;
}

TEST(CairoCanvasImage, UniformMarginsAreTrimmedOnRequest) {
    struct Case {
        int differing;
        // Expected number of rows removed. A clean edge loses all 15; with 10 dark pixels in the
        // next row the cut is 15 · 0.9 = 13.5, truncated to 13. The content then appears at 15 -
        // 15 = 0 and at 16 - 13 = 3.
        int trimmed;
    } cases[] = {{0, 15}, {9, int(15 * 0.9)}};  // 9 dark pixels and the border one
    for (const Case& c : cases) {
        CairoCanvasPair p;
        // The flag goes on the canvas's own context, before the image is drawn.
        cairo_set_user_data(p.cairoCanvas().cairo(), qz::kTrimMarginsKey, reinterpret_cast<void*>(1), nullptr);
        auto img = marginImage(15, c.differing);
        p.canvas->drawImage(img.get(), 0, 0, 0, 2);
        cairo_surface_flush(p.cairoCanvas().surface());
        // The image is drawn from its first kept row on; trimmed rows are gone.
        // Row 15 still reads 200 at the probed column when only its first pixels differ.
        const int content = c.differing ? 16 : 15;
        EXPECT_EQ(firstRowOfContent(p.mine), content - c.trimmed) << c.differing;
    }
}

TEST(CairoCanvasImage, DirectCopyWritesGreyBytesIntoTheTarget) {
    CairoCanvasPair p;
    cairo_t* cr = p.cairoCanvas().cairo();
    cairo_set_user_data(cr, qz::kGrayRenderingKey, reinterpret_cast<void*>(1), nullptr);
    // Both flags are set: one asks for grey output, the other for writing straight into the
    // target's bytes.
    cairo_set_user_data(cr, qz::kDirectCopyKey, reinterpret_cast<void*>(1), nullptr);
    auto img = patternImage(10, 8);
    // The scaled image is 20 × 16 and starts at (-5, 3), so its first five columns fall off the
    // left edge. Column 5 of the image meets column 0 of the canvas, which is why the loop below
    // starts at 5.
    p.canvas->translate(-5, 3);
    p.canvas->scale(2, 2);
    p.canvas->drawImage(img.get(), 0, 0, 0, 2);
    // Tightly packed reference pixels: 20 pixels of 4 bytes make the stride of 80 that is passed
    // to the resampler.
    std::vector<uint8_t> scaled(20 * 16 * 4);
    qz::ResampleFilter::imageRescale(img->data(), 10, 8, img->stride(), scaled.data(), 20, 16, 80, true, 4, 4, false);
    cairo_surface_flush(p.cairoCanvas().surface());
    for (int y = 0; y < 16; ++y)
        for (int x = 5; x < 20; ++x) {
            ASSERT_EQ(p.mine[size_t(y + 3) * kCairoCanvasW * 4 + (x - 5) * 4],
                      scaled[(y * 20 + x) * 4])
                << x << "," << y;
            ASSERT_EQ(p.mine[size_t(y + 3) * kCairoCanvasW * 4 + (x - 5) * 4 + 1],
                      0x40);  // other bytes untouched
        }
}

// ---- Shadows ----

TEST(CairoCanvasShadow, UnblurredOuterShadowIsASolidRectangleOutsideThePath) {
    CairoCanvasPair p;
    // The first two values are the offset, the third the blur, the fifth and sixth the size of the
    // box, and the last the colour. With no blur the shadow is a sharp copy of the box moved by
    // (6, 4).
    qz::ShadowParams params{6, 4, 0, 0, 20, 10, 0xFFFF0000};
    // The order counts: prepare the shadow, put the box into the current path, then paint. The
    // path is what keeps the shadow out of the box itself.
    p.canvas->prepareOuterShadow(&params);
    p.canvas->addRectangle(10, 10, 20, 10);
    p.canvas->paintOuterShadow({10, 10, 20, 10});
    cairo_surface_flush(p.cairoCanvas().surface());
    // Reads the third byte, which is red on a little-endian machine. A red shadow raises it from
    // 0x40 to 0xFF.
    auto px = [&](int x, int y) { return p.mine[size_t(y) * kCairoCanvasW * 4 + x * 4 + 2]; };
    EXPECT_EQ(px(35, 22), 0xFF);  // shadow at (16..36, 14..24), outside the box
    EXPECT_EQ(px(15, 15), 0x40);  // inside the box: excluded by the path
    EXPECT_EQ(px(5, 5), 0x40);
    // The caller's path is still there.
    double x1, y1, x2, y2;
    cairo_path_extents(p.cairoCanvas().cairo(), &x1, &y1, &x2, &y2);
    // A width of 20 is that of the box alone; had the shadow's rectangle been added to the path,
    // the extents would reach from 10 to 36.
    EXPECT_EQ(x2 - x1, 20);
}

TEST(CairoCanvasShadow, NothingToPaintWithoutAPreparedShadow) {
    CairoCanvasPair p;
    // No shadow has been prepared yet, so this must do nothing. A shadow whose colour has alpha 0
    // counts as none too, and so does a null pointer for the inset kind.
    p.canvas->paintOuterShadow({0, 0, 10, 10});
    qz::ShadowParams transparent{0, 0, 4, 0, 20, 10, 0x00FF0000};
    p.canvas->prepareOuterShadow(&transparent);
    p.canvas->paintOuterShadow({0, 0, 10, 10});
    p.canvas->drawInsetShadow(&transparent);
    p.canvas->drawInsetShadow(nullptr);
    EXPECT_TRUE(p.same());
}

TEST(CairoCanvasShadow, BlurredShadowsFadeOutward) {
    CairoCanvasPair p;
    // A white shadow over 0x40 brightens pixels, so a higher value means more shadow. The box
    // starts at x = 16: column 14 is 2 pixels away from it and column 10 is 6 away.
    qz::ShadowParams params{0, 0, 8, 0, 30, 20, 0xFFFFFFFF};
    p.canvas->prepareOuterShadow(&params);
    p.canvas->addRectangle(16, 14, 30, 20);
    p.canvas->paintOuterShadow({16, 14, 30, 20});
    cairo_surface_flush(p.cairoCanvas().surface());
    auto px = [&](int x, int y) { return p.mine[size_t(y) * kCairoCanvasW * 4 + x * 4]; };
    EXPECT_GT(px(14, 24), px(10, 24));  // brighter near the box
    EXPECT_GE(px(10, 24), 0x40);
    // Inset shadow: darkest at the edge of the box, nothing in its middle.
    CairoCanvasPair q;
    qz::ShadowParams inset{0, 0, 6, 2, 40, 30, 0xFF000000};
    // A black shadow needs a bright background to be seen. On white, a lower value means more
    // shadow.
    q.canvas->fillWithColor(1, 1, 1, 1);
    q.canvas->drawInsetShadow(&inset);
    cairo_surface_flush(q.cairoCanvas().surface());
    auto qx = [&](int x, int y) { return q.mine[size_t(y) * kCairoCanvasW * 4 + x * 4]; };
    EXPECT_LT(qx(0, 15), qx(6, 15));
    // The middle of the box is beyond the reach of the blur, so it has to stay pure white.
    EXPECT_EQ(qx(20, 15), 0xFF);
}

TEST(CairoBlur, BoxBlurSpreadsAPointEvenly) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 12, 12);
    uint8_t* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::memset(d, 0, size_t(stride) * 12);
    // 225 divides evenly by 3 twice, so neither pass of the blur has to round: 225 / 3 = 75 and 75
    // / 3 = 25.
    d[6 * stride + 6] = 225;
    cairo_surface_mark_dirty(s);
    // Radius 1 averages over 3 × 3 pixels and works in place, so `d` shows the result. The point
    // sits far enough inside that the edges play no part.
    qz::boxBlur(s, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(d[y * stride + x], (std::abs(x - 6) <= 1 && std::abs(y - 6) <= 1) ? 225 / 3 / 3 : 0);
    cairo_surface_destroy(s);
}

// ---- Output ----

TEST(CairoCanvasOutput, CopyRgbReadsOnlyTheBytesThatExist) {
    // A grey canvas (one byte per pixel) and a 32-bit one.
    std::vector<uint8_t> gray(size_t(8) * 5);
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = uint8_t(i * 5);
    auto g = qz::createCanvas(3, 5, 5, qz::kBufferA8, gray.data(), 8, false);
    int w = 0, h = 0;
    // The array is handed to the caller, who has to free it with delete[]; the unique_ptr for
    // arrays does so.
    std::unique_ptr<uint8_t[]> rgb(g->copyRgb(&w, &h));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(w, 5);
    // Pixel (3, 2) is at 3 · 13 = 39 in the packed output and at 2 · 8 + 3 = 19 in the source,
    // where the value is 95. The grey level is repeated in all three channels.
    EXPECT_EQ(rgb[3 * (2 * 5 + 3)], gray[2 * 8 + 3]);
    EXPECT_EQ(rgb[3 * (2 * 5 + 3) + 2], gray[2 * 8 + 3]);

    // Without pixels from outside, the canvas makes its own buffer, and the unknown format 99
    // doesn't prevent that.
    auto c = qz::createCanvas(3, 4, 3, 99, nullptr, 0, false);
    c->setColor(0xFF102030);
    c->fillWithColor(16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1);
    rgb.reset(c->copyRgb(&w, &h));
    // The output order is red, green, blue, whereas the 32-bit buffer holds blue first on a
    // little-endian machine.
    EXPECT_EQ(rgb[0], 16);
    EXPECT_EQ(rgb[1], 32);
    EXPECT_EQ(rgb[2], 48);
}

TEST(CairoCanvasOutput, WritePngAndSnapshot) {
    CairoCanvasPair p;
    p.canvas->setColor(0xFF00FF00);
    p.canvas->addRectangle(2, 2, 10, 10);
    p.canvas->fill();
    const std::string path = ::testing::TempDir() + "/canvas_out.png";
    ASSERT_TRUE(p.canvas->writePng(path.c_str()));
    cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(back);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(back));
    // Pixel (3, 3) lies inside the green square. The top byte is masked away because it carries no
    // colour.
    EXPECT_EQ(px[3 * cairo_image_surface_get_stride(back) / 4 + 3] & 0xFFFFFF, 0x00FF00u);
    cairo_surface_destroy(back);
    std::remove(path.c_str());
    // The snapshot is the caller's to delete.
    std::unique_ptr<qz::__AbstractImage> snap(p.canvas->snapshot());
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->width(), kCairoCanvasW);
    // Comparing in one block works because the snapshot has the same stride as the canvas, 256
    // bytes with no padding.
    EXPECT_EQ(std::memcmp(snap->data(), p.mine.data(), p.mine.size()), 0);
    EXPECT_FALSE(p.canvas->writePng("/nonexistent-dir/x.png"));
}

// ---- Targets and factories ----

TEST(CairoCanvasTarget, Factories) {
    // Type 4 has no canvas here, and the result is an empty pointer, not a null canvas.
    EXPECT_FALSE(qz::createCanvas(4, 10, 10, 0, nullptr, 0, false));
    auto c = qz::createCanvas(3, 10, 7, qz::kBufferA8, nullptr, 0, false);
    ASSERT_TRUE(c);
    // The grey format was asked for, but without pixels to draw into the canvas chooses its own
    // 32-bit surface.
    EXPECT_EQ(cairo_image_surface_get_format(static_cast<qz::__CairoCanvas&>(*c).surface()), CAIRO_FORMAT_RGB24);
    EXPECT_EQ(c->width(), 10);
    EXPECT_EQ(c->height(), 7);
    EXPECT_TRUE(c->pixelSnap());
    EXPECT_FALSE(c->isNull());
    EXPECT_EQ(c->graphicsContext().type(), 3);
    qz::OpenGLGC gl;
    // An OpenGL context yields no canvas from this factory.
    EXPECT_FALSE(qz::createCanvasForContext(10, 10, gl));
    // A Cairo graphics context without a native context gets a new buffer.
    qz::CairoGC empty;
    auto own = qz::createCanvasForContext(6, 6, empty);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->width(), 6);
}

TEST(CairoCanvasTarget, UnusablePixelsGiveANullCanvas) {
    std::vector<uint8_t> px(100);
    // A row of 10 pixels needs 40 bytes, so Cairo can't use a stride of 3. The canvas still exists
    // and reports itself as null.
    auto c = qz::createCanvas(3, 10, 10, qz::kBufferRGB32, px.data(), 3, false);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isNull());
    EXPECT_EQ(c->width(), 0);
    // Calls on a null canvas are allowed and have no effect. The last check confirms that the
    // given bytes were left alone.
    c->setColor(0xFFFFFFFF);
    c->addRectangle(0, 0, 5, 5);
    c->fill();
    EXPECT_EQ(c->copyRgb(nullptr, nullptr), nullptr);
    EXPECT_FALSE(c->writePng("/tmp/never.png"));
    EXPECT_EQ(c->snapshot(), nullptr);
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint8_t v) { return v == 0; }));
}

TEST(CairoCanvasTarget, OutsideContextSurvivesSetTarget) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
    cairo_t* cr = cairo_create(s);
    qz::CairoGC gc(cr);
    auto canvas = qz::createCanvasForContext(8, 8, gc);
    canvas->clipRect({0, 0, 4, 4});
    EXPECT_TRUE(canvas->isClipped());
    // The canvas moves from the outside context to a 5 × 5 buffer of its own. It must let go of
    // the old context without destroying it for the test.
    EXPECT_TRUE(canvas->setTarget(5, 5, qz::kBufferRGB32, nullptr, 0));
    EXPECT_EQ(canvas->width(), 5);
    EXPECT_TRUE(canvas->isClipped());  // setTarget leaves the flag
    canvas->resetClip();
    EXPECT_FALSE(canvas->isClipped());
    canvas.reset();
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

TEST(CairoCanvasTarget, MatrixAndClipExtents) {
    CairoCanvasPair p;
    p.canvas->translate(5, 0);
    // The matrix type follows what was applied: a pure translation is told apart, and adding a
    // scale makes it affine.
    EXPECT_EQ(p.canvas->matrix().type, qz::kMatrixTranslation);
    p.canvas->scale(2, 2);
    auto m = p.canvas->matrix();
    EXPECT_EQ(m.type, qz::kMatrixAffine);
    // m20 holds the horizontal translation. The later scale doesn't change it, because it applies
    // to coordinates before the move.
    EXPECT_EQ(m.m20, 5);
    EXPECT_EQ(m.m11, 2);
    qz::GenericMatrix33<double> shear = qz::GenericMatrix33<double>::fromLinear(1, 0.5, 0, 1);
    p.canvas->transform(shear);
    // The shear's 0.5 is multiplied by the scale already in force: 2 · 0.5 = 1.
    EXPECT_DOUBLE_EQ(p.canvas->matrix().m10, 1.0);
    CairoCanvasPair q;
    q.canvas->clipRect({10, 20, 30, -15});
    qz::Rectangle r;
    q.canvas->clipExtents(&r);
    // The negative height is normalised: y = 20 with height -15 becomes y = 5 with height 15.
    EXPECT_EQ(r, (qz::Rectangle{10, 5, 30, 15}));
    // A quarter turn takes the x axis to the y axis, so (10, 0) becomes (0, 10). The tolerance
    // allows for float rounding of the sine and cosine.
    const qz::Point turned = q.canvas->rotatePoint({10, 0}, 90);
    EXPECT_NEAR(turned.x, 0, 1e-5);
    EXPECT_NEAR(turned.y, 10, 1e-5);
}

TEST(CairoCanvasTarget, ClearPaintsThePageColourOrTransparent) {
    CairoCanvasPair p;
    auto theme = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite);
    theme->setColor1(0xFF102030);
    p.canvas->setColorTheme(theme);
    p.canvas->clear();
    cairo_surface_flush(p.cairoCanvas().surface());
    // Byte 0 is blue and byte 2 red on a little-endian machine, so 0xFF102030 is stored as 30 20
    // 10.
    EXPECT_EQ(p.mine[0], 0x30);
    EXPECT_EQ(p.mine[2], 0x10);
    CairoCanvasPair q;
    q.canvas->clear();  // transparent black over the old pixels
    EXPECT_TRUE(q.same());
}

}  // namespace
