// Vector surfaces, paths, rectangles, groups and path command lists drawn on a canvas and
// compared with the same drawing done directly through cairo.
#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/graphics/ZRVObjects.h"

namespace {

using qz::ZRVCommandList;

// At four bytes a pixel a row takes 320 bytes, the stride both buffers are created with.
constexpr int kZRVObjectsW = 80;
constexpr int kZRVObjectsH = 60;

// A canvas and a plain Cairo context over two buffers that start out equal.
struct ZRVObjectsPair {
    // Both buffers are filled with 0x40 so that a drawing which leaves no mark can be told from
    // one that paints; untouched() looks for the same value.
    std::vector<uint8_t> mine = std::vector<uint8_t>(kZRVObjectsW * kZRVObjectsH * 4, 0x40);
    std::vector<uint8_t> theirs = std::vector<uint8_t>(kZRVObjectsW * kZRVObjectsH * 4, 0x40);
    std::shared_ptr<qz::__AbstractCanvas> canvas;
    cairo_surface_t* surface;
    cairo_t* cr;
    // The canvas and the surface draw straight into the two vectors, so these must not be resized
    // while the pair lives. They are declared before the canvas and therefore outlive it.
    ZRVObjectsPair() {
        canvas = qz::createCanvas(3, kZRVObjectsW, kZRVObjectsH, qz::kBufferRGB32, mine.data(),
                                  kZRVObjectsW * 4, false);
        surface = cairo_image_surface_create_for_data(theirs.data(), CAIRO_FORMAT_RGB24,
                                                      kZRVObjectsW, kZRVObjectsH, kZRVObjectsW * 4);
        cr = cairo_create(surface);
    }
    // cairo_create takes its own reference to the surface, so both the context and the surface
    // have to be released here.
    ~ZRVObjectsPair() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Cairo may hold back drawing until it is flushed, so both surfaces are flushed before their
    // bytes are read. The comparison has no tolerance: one differing byte in a pixel fails it. The
    // cast relies on the constructor having asked for a Cairo canvas.
    bool same() {
        cairo_surface_flush(surface);
        cairo_surface_flush(static_cast<qz::__CairoCanvas&>(*canvas).surface());
        return mine == theirs;
    }
    // Does not flush, so the caller has to flush the canvas's surface first or pending drawing
    // would be missed.
    bool untouched() const {
        return std::all_of(mine.begin(), mine.end(), [](uint8_t b) { return b == 0x40; });
    }
};

// Splits 0xAARRGGBB into the 0 to 1 values cairo expects, with colour channels not multiplied by
// alpha: 0x80FF0000 becomes red 1 with alpha 128 / 255, about 0.5.
void zrvObjectsRgba(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                          (c & 255) / 255.0, (c >> 24) / 255.0);
}

std::shared_ptr<ZRVCommandList> list(std::initializer_list<float> values) {
    return std::make_shared<ZRVCommandList>(values);
}

// Records what a command list turns into.
class ZRVObjectsRecordingPath : public qz::AbstractPath {
  public:
    // Holds one letter for each call with its coordinates, ended by a semicolon, for example "N;M
    // 2 20;".
    std::string log;
    void moveTo(float x, float y) override { add("M", {x, y}); }
    void lineTo(float x, float y) override { add("L", {x, y}); }
    void newPath() override { log += "N;"; }
    void closePath() override { log += "Z;"; }
    void quadTo(float a, float b, float x, float y) override { add("Q", {a, b, x, y}); }
    void curveTo(float a, float b, float c, float d, float x, float y) override {
        add("C", {a, b, c, d, x, y});
    }

  private:
    void add(const char* op, std::initializer_list<float> v) {
        log += op;
        // The cast drops fractions, so the expected strings can only tell whole coordinates apart.
        for (float f : v) log += " " + std::to_string(int(f));
        log += ";";
    }
};

TEST(ZRVCommands, ReplayScalesAndStopsAtBadCommands) {
    struct Case {
        const char* name;
        // A flat run of floats in which a code is followed by its coordinates: 0 moves and 1 draws
        // a line, with two values each, 2 is a quadratic curve with four, 3 a cubic curve with
        // six, and 4 closes with none.
        std::vector<float> values;
        float sx, sy;
        const char* want;
    } cases[] = {
        {"all_commands",
         {0, 1, 2, 1, 3, 4, 2, 1, 1, 2, 2, 3, 1, 1, 2, 2, 3, 3, 4},
         2,
         10,
         "N;M 2 20;L 6 40;Q 2 10 4 20;C 2 10 4 20 6 30;Z;"},
        {"unknown_code_ends", {0, 1, 1, 9, 5, 5, 1, 2, 2}, 1, 1, "N;M 1 1;"},
        {"truncated_command_ends", {0, 1, 1, 3, 1, 1, 2, 2}, 1, 1, "N;M 1 1;"},
        {"code_read_by_truncation", {1.9f, 4, 4, 4.7f}, 1, 1, "N;L 4 4;Z;"},
        {"negative_code_ends", {-1, 4, 4}, 1, 1, "N;"},
    };
    for (const Case& c : cases) {
        ZRVObjectsRecordingPath path;
        // Replay starts a new path and ends at the first command it cannot use; what was drawn
        // before stays. The cubic with four of its six values is dropped whole, and nothing after
        // the unknown 9 is read. Scaling is by axis: the move to 1, 2 at 2 and 10 becomes 2, 20.
        qz::runPathCommands(c.values.data(), c.values.size(), path, c.sx, c.sy);
        EXPECT_EQ(path.log, c.want) << c.name;
    }
    ZRVObjectsRecordingPath empty;
    // A null pointer is caught before newPath is called, whatever the count says, so the log stays
    // empty.
    qz::runPathCommands(nullptr, 3, empty, 1, 1);
    EXPECT_EQ(empty.log, "");
}

TEST(ZRVCommands, RectanglesAreRecognised) {
    // A rectangle is three axis-parallel lines and a close, or four lines that return to the start
    // and a close. Start corner and direction do not matter: beginning at 110, 60 still gives 10,
    // 10 with size 100 by 50. The close has to be there and has to be the last command.
    struct Case {
        const char* name;
        std::vector<float> values;
        bool rectangle;
        qz::Rectangle rect;
    } cases[] = {
        {"four_lines",
         {0, 10, 10, 1, 110, 10, 1, 110, 60, 1, 10, 60, 1, 10, 10, 4},
         true,
         {10, 10, 100, 50}},
        {"three_lines", {0, 10, 10, 1, 110, 10, 1, 110, 60, 1, 10, 60, 4}, true, {10, 10, 100, 50}},
        {"opposite_direction",
         {0, 110, 60, 1, 10, 60, 1, 10, 10, 1, 110, 10, 4},
         true,
         {10, 10, 100, 50}},
        {"diagonal_line", {0, 10, 10, 1, 110, 20, 1, 110, 60, 1, 10, 60, 4}, false, {}},
        {"curve", {0, 10, 10, 1, 110, 10, 2, 110, 60, 110, 60, 1, 10, 60, 4}, false, {}},
        {"close_before_end", {0, 10, 10, 1, 110, 10, 1, 110, 60, 1, 10, 60, 4, 0, 1, 1}, false, {}},
        {"no_close", {0, 10, 10, 1, 110, 10, 1, 110, 60, 1, 10, 60, 1, 10, 10}, false, {}},
        {"two_lines", {0, 10, 10, 1, 110, 10, 1, 110, 60, 4}, false, {}},
        {"four_lines_open",
         {0, 10, 10, 1, 110, 10, 1, 110, 60, 1, 10, 60, 1, 10, 50, 4},
         false,
         {}},
        {"truncated", {0, 10, 10, 1, 110}, false, {}},
    };
    for (const Case& c : cases) {
        // Filled with other values beforehand, so an accepted shape must really write its result.
        // For a rejected one the content is not checked and should not be relied on.
        qz::Rectangle rect{1, 2, 3, 4};
        EXPECT_EQ(qz::detectRectangle(c.values, rect), c.rectangle) << c.name;
        if (c.rectangle) {
            EXPECT_EQ(rect, c.rect) << c.name;
        }
        // makeShape has to reach the same decision, and a list that is no rectangle, even a
        // truncated one, still yields a path shape.
        auto shape = qz::makeShape(std::make_shared<ZRVCommandList>(c.values));
        EXPECT_EQ(shape->shapeType(), c.rectangle ? qz::ZRVShape::kRectangle : qz::ZRVShape::kPath)
            << c.name;
    }
}

TEST(ZRVCommands, CircleIsAPathOfFourCubics) {
    const ZRVCommandList circle = qz::circleCommands(50, 50, 10);
    // 3 values for the move, 4 * 7 for the cubics and 1 for the close make 32. The start is the
    // rightmost point, 50 + 10 = 60 at the height of the centre.
    ASSERT_EQ(circle.size(), 32u);
    EXPECT_EQ(circle[0], 0.0f);
    EXPECT_EQ(circle[1], 60.0f);
    EXPECT_EQ(circle[2], 50.0f);
    EXPECT_EQ(circle[31], 4.0f);
    auto shape = qz::makeCircle(50, 50, 10);
    // This must stop the test on failure, because the cast below is valid only for a path.
    ASSERT_EQ(shape->shapeType(), qz::ZRVShape::kPath);
    EXPECT_EQ(*static_cast<qz::ZRVPath&>(*shape).getCommands(), circle);
}

TEST(ZRVShapes, TransformsShareTheIdentityUntilTheyChange) {
    auto shape = qz::makeRectangle(0, 0, 1, 1);
    // Setting the identity on a shape without a matrix of its own allocates nothing; the shape
    // goes on pointing at the shared one.
    shape->setTransform(qz::GenericMatrix33<double>::identity());
    EXPECT_FALSE(shape->ownsTransform());
    EXPECT_EQ(&shape->transform(), &qz::zrvSharedIdentity());
    auto scale = qz::GenericMatrix33<double>::fromLinear(2, 0, 0, 3);
    shape->setTransform(scale);
    ASSERT_TRUE(shape->ownsTransform());
    const qz::GenericMatrix33<double>* own = &shape->transform();
    EXPECT_EQ(*own, scale);
    // Once a shape has its own matrix it keeps it, and the identity is written into it. The saved
    // address shows that the object is reused and not swapped.
    shape->setTransform(qz::GenericMatrix33<double>::identity());
    EXPECT_TRUE(shape->ownsTransform());
    EXPECT_EQ(&shape->transform(), own);
    EXPECT_EQ(shape->transform(), qz::GenericMatrix33<double>::identity());
    // The shared matrix must never be written to, or shapes without a matrix of their own would
    // move along with it.
    EXPECT_EQ(qz::zrvSharedIdentity(), qz::GenericMatrix33<double>::identity());

    qz::ZRVSurface surface;
    // Surfaces follow the same rule as shapes.
    surface.setTransform(qz::GenericMatrix33<double>::identity());
    EXPECT_FALSE(surface.ownsTransform());
    surface.setTransform(qz::GenericMatrix33<double>::translation(3, 4));
    EXPECT_TRUE(surface.ownsTransform());
}

TEST(ZRVShapes, SurfaceChildren) {
    qz::ZRVSurface surface(40, 30);
    EXPECT_EQ(surface.width(), 40);
    EXPECT_EQ(surface.scaleFactor(), 1.0f);
    EXPECT_EQ(surface.lastChild(), nullptr);
    qz::ZRVShape* added[3];
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<qz::ZRVShape> shape = qz::makeRectangle(float(i), 0, 1, 1);
        // addChild takes the pointer by reference and leaves it null, as the surface now owns the
        // shape. The returned raw pointer serves for identity checks only and must not be deleted.
        added[i] = surface.addChild(shape);
        EXPECT_EQ(shape, nullptr);
    }
    EXPECT_EQ(surface.childCount(), 3);
    EXPECT_EQ(surface.childAt(3), nullptr);
    EXPECT_EQ(surface.lastChild(), added[2]);
    surface.removeChildAt(0);  // the first child stays
    // An index past the end is ignored, just as childAt answers it with null.
    surface.removeChildAt(3);
    EXPECT_EQ(surface.childCount(), 3);
    // The later children move down, so the third shape is now found at index 1.
    surface.removeChildAt(1);
    ASSERT_EQ(surface.childCount(), 2);
    EXPECT_EQ(surface.childAt(0), added[0]);
    EXPECT_EQ(surface.childAt(1), added[2]);
    // One call sets both the fill and the stroke colour of the children.
    surface.setChildColors(0xFF112233);
    EXPECT_EQ(surface.childAt(1)->fillColor, 0xFF112233u);
    EXPECT_EQ(surface.childAt(1)->strokeColor, 0xFF112233u);

    qz::ZRVImage plain;
    EXPECT_FALSE(plain.isNotReady());
    // The third argument marks the image as still waiting; without it an image counts as ready
    // from the start.
    qz::ZRVImage waiting(0, 0, true);
    EXPECT_TRUE(waiting.isNotReady());
    waiting.markReady();
    EXPECT_FALSE(waiting.isNotReady());
}

TEST(ZRVShapes, PathIsBuiltOnFirstDrawAndRebuiltOnNewCommands) {
    ZRVObjectsPair p;
    qz::ZRVPath path(list({0, 5, 5, 1, 40, 5, 1, 20, 30, 4}));
    path.paintMode = qz::kPaintFillNonZero;
    EXPECT_FALSE(path.isBuilt());
    // The commands are 3 + 3 + 3 + 1 floats and stay in the list until the first draw.
    EXPECT_EQ(path.getCommands()->size(), 10u);
    qz::drawShape(path, *p.canvas, {});
    EXPECT_TRUE(path.isBuilt());
    // Drawing turns the commands into a path object and empties the list, so getCommands no longer
    // describes the shape afterwards. The pointer itself stays usable.
    EXPECT_TRUE(path.getCommands()->empty());
    path.setCommands(std::make_shared<ZRVCommandList>());  // ignored: the built path stays
    EXPECT_TRUE(path.isBuilt());
    // A list with content throws away the built path, and the new commands wait for the next draw.
    path.setCommands(list({0, 1, 1, 1, 2, 2, 4}));
    EXPECT_FALSE(path.isBuilt());
    EXPECT_EQ(path.getCommands()->size(), 7u);
}

// A canvas whose graphics context is of a type that has no path objects.
class OtherContextCanvas : public qz::__CairoCanvas {
  public:
    using qz::__CairoCanvas::__CairoCanvas;
    // Only the context differs; the rest is the plain Cairo canvas, so it is the type of the
    // context that keeps the path from being built.
    qz::AbstractGC& graphicsContext() override { return m_other; }

  private:
    qz::OpenGLGC m_other;
};

TEST(ZRVShapes, PathOnAContextWithoutPathsAddsNothing) {
    // Declared before the canvas, which draws into it and has to be destroyed first.
    std::vector<uint8_t> pixels(kZRVObjectsW * kZRVObjectsH * 4, 0x40);
    OtherContextCanvas canvas(kZRVObjectsW, kZRVObjectsH, qz::kBufferRGB32, pixels.data(),
                              kZRVObjectsW * 4);
    qz::ZRVPath path(list({0, 5, 5, 1, 40, 5, 1, 20, 30, 4}));
    path.paintMode = qz::kPaintFillNonZero;
    path.fillColor = 0xFFFF0000;
    qz::drawShape(path, canvas, {});
    // With no path to build from, the shape stays unbuilt, and the draw call passes without
    // painting even though mode and colour are set.
    EXPECT_FALSE(path.isBuilt());
    cairo_surface_flush(canvas.surface());
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 0x40; }));
}

// Two drawings that must give the same bytes: one through the shape objects and one written
// directly in cairo calls.
struct DrawCase {
    const char* name;
    std::function<void(qz::__AbstractCanvas&)> zrv;
    std::function<void(cairo_t*)> cairo;
};
// GoogleTest finds this overload by the type's namespace and prints the case name; otherwise it
// would dump the raw bytes of the struct.
void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.name;
}

const DrawCase kDrawings[] = {
    {"new_rectangle_draws_nothing",
     [](auto& c) {
         // A new rectangle has no paint mode yet, so nothing is painted until the caller sets one.
         auto r = qz::makeRectangle(5, 5, 30, 20);
         qz::drawShape(*r, c, {});
     },
     [](cairo_t*) {}},
    {"rectangle_fills_white_by_default",
     [](auto& c) {
         auto r = qz::makeRectangle(5, 5, 30, 20);
         r->paintMode = qz::kPaintFillNonZero;
         qz::drawShape(*r, c, {qz::kPaintStroke, 0});  // the caller's mode is not used
     },
     [](cairo_t* cr) {
         zrvObjectsRgba(cr, 0xFFFFFFFF);
         cairo_rectangle(cr, 5, 5, 30, 20);
         cairo_fill(cr);
     }},
    {"context_colour_without_alpha_keeps_fill",
     [](auto& c) {
         auto r = qz::makeRectangle(5, 5, 30, 20);
         r->paintMode = qz::kPaintFillNonZero;
         r->fillColor = 0xFF0000FF;
         // The second value is the context colour; it counts only if its alpha is not 0, so this
         // red is ignored and the fill stays blue.
         qz::drawShape(*r, c, {0, 0x00FF0000});
     },
     [](cairo_t* cr) {
         zrvObjectsRgba(cr, 0xFF0000FF);
         cairo_rectangle(cr, 5, 5, 30, 20);
         cairo_fill(cr);
     }},
    {"context_colour_with_alpha_replaces_fill",
     [](auto& c) {
         auto r = qz::makeRectangle(5, 5, 30, 20);
         r->paintMode = qz::kPaintFillNonZero;
         r->fillColor = 0xFF0000FF;
         // Any alpha above 0 lets the context colour take over, and its own alpha is used, so this
         // red covers the background only by half.
         qz::drawShape(*r, c, {0, 0x80FF0000});
     },
     [](cairo_t* cr) {
         zrvObjectsRgba(cr, 0x80FF0000);
         cairo_rectangle(cr, 5, 5, 30, 20);
         cairo_fill(cr);
     }},
    {"rectangle_fill_then_stroke_in_fill_colour",
     [](auto& c) {
         auto r = qz::makeRectangle(10, 10, 40, 25);
         r->paintMode = qz::kPaintFillNonZeroStroke;
         r->fillColor = 0xFF00A000;
         // This blue never shows: the fill takes the red context colour and the stroke comes out
         // in the rectangle's own fill colour. The path case below does use its stroke colour.
         r->strokeColor = 0xFF0000FF;
         r->strokeWidth = 4;
         r->lineJoin = 1;
         qz::drawShape(*r, c, {0, 0xFFFF0000});
     },
     [](cairo_t* cr) {
         cairo_set_line_width(cr, 4);
         cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
         zrvObjectsRgba(cr, 0xFFFF0000);
         cairo_rectangle(cr, 10, 10, 40, 25);
         cairo_fill(cr);
         zrvObjectsRgba(cr, 0xFF00A000);  // the style is applied again before the stroke
         cairo_rectangle(cr, 10, 10, 40, 25);
         cairo_stroke(cr);
     }},
    {"path_even_odd_with_stroke_scaled_and_dashed",
     [](auto& c) {
         qz::ZRVPath star(list({0, 16, 1, 1, 25, 22, 1, 2, 8, 1, 30, 8, 1, 7, 22, 4}));
         star.paintMode = qz::kPaintFillEvenOddStroke;
         star.fillColor = 0xFFFFFF00;
         star.strokeColor = 0xFF800080;
         star.strokeWidth = 1.5f;
         // The scale applies to the line as well: a width of 1.5 comes out 3 pixels wide and the
         // dashes 6 long with gaps of 4.
         star.scale = 2;
         star.lineCap = 2;
         const float dash[] = {3, 2};
         // Two entries are used, and the pattern starts one unit in, so the first dash is
         // shortened from 3 to 2.
         star.setDash(dash, 2, 1);
         qz::drawShape(star, c, {});
     },
     [](cairo_t* cr) {
         cairo_scale(cr, 2, 2);
         zrvObjectsRgba(cr, 0xFFFFFF00);
         cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
         const double dash[] = {3, 2};
         cairo_set_dash(cr, dash, 2, 1);
         cairo_set_line_width(cr, 1.5);
         cairo_new_path(cr);
         // A move followed by another move adds no segment, so this leaves the visible shape as it
         // is.
         cairo_move_to(cr, 0, 0);
         cairo_move_to(cr, 16, 1);
         cairo_line_to(cr, 25, 22);
         cairo_line_to(cr, 2, 8);
         cairo_line_to(cr, 30, 8);
         cairo_line_to(cr, 7, 22);
         cairo_close_path(cr);
         // The lines of the star cross, and its middle is enclosed twice, so the even-odd rule
         // leaves it open where the non-zero rule would fill it.
         cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
         // Keeps the path for the stroke below; a plain fill would clear it and nothing would be
         // outlined.
         cairo_fill_preserve(cr);
         zrvObjectsRgba(cr, 0xFF800080);
         cairo_stroke(cr);
     }},
    {"circle_clipped_and_transformed",
     [](auto& c) {
         auto circle = qz::makeCircle(20, 20, 15);
         circle->paintMode = qz::kPaintFillNonZero;
         circle->fillColor = 0xFF3060C0;
         circle->setTransform(qz::GenericMatrix33<double>::translation(10, 5));
         // Created with the same type number as the canvas in ZRVObjectsPair, so that the Cairo
         // context can use it.
         auto clip = std::shared_ptr<qz::AbstractPath>(qz::createPath(3));
         clip->moveTo(0, 0);
         clip->lineTo(25, 0);
         clip->lineTo(25, 40);
         clip->lineTo(0, 40);
         clip->closePath();
         // The clip is in the shape's own coordinates, after its transform: 0 to 25 in x ends up
         // at 10 to 35 on the canvas. The cairo side therefore translates before it clips.
         circle->clipPath = clip;
         qz::drawShape(*circle, c, {});
     },
     [](cairo_t* cr) {
         cairo_translate(cr, 10, 5);
         cairo_rectangle(cr, 0, 0, 25, 40);
         cairo_clip(cr);
         zrvObjectsRgba(cr, 0xFF3060C0);
         const ZRVCommandList v = qz::circleCommands(20, 20, 15);
         cairo_move_to(cr, 0, 0);
         cairo_move_to(cr, v[1], v[2]);
         // i stands on the code of a cubic: 3, 10, 17 and 24. The bound of 31 stops before the
         // closing command in the last element.
         for (size_t i = 3; i + 7 <= 31; i += 7) {
             cairo_curve_to(cr, v[i + 1], v[i + 2], v[i + 3], v[i + 4], v[i + 5], v[i + 6]);
         }
         cairo_close_path(cr);
         cairo_fill(cr);
     }},
    {"surface_transform_and_group_style",
     [](auto& c) {
         qz::ZRVSurface surface(kZRVObjectsW, kZRVObjectsH);
         // The surface's scale is applied outside the group's translation: the corner (2, 2) moves
         // to (5, 8) and then lands at (7.5, 12).
         surface.setTransform(qz::GenericMatrix33<double>::fromLinear(1.5, 0, 0, 1.5));
         auto a = std::shared_ptr<qz::ZRVShape>(qz::makeRectangle(2, 2, 10, 10));
         a->fillColor = 0xFFFF0000;  // not applied inside a group
         a->paintMode = qz::kPaintStroke;
         auto b = std::shared_ptr<qz::ZRVShape>(qz::makeRectangle(20, 4, 12, 8));
         std::unique_ptr<qz::ZRVShape> group =
             std::make_unique<qz::ZRVGroup>(std::vector<std::shared_ptr<qz::ZRVShape>>{a, b});
         group->paintMode = qz::kPaintFillNonZero;
         group->fillColor = 0xFF20C020;
         group->setTransform(qz::GenericMatrix33<double>::translation(3, 6));
         // Leaves group null, so its style and transform have to be set before this call.
         surface.addChild(group);
         surface.draw(c, {});
     },
     [](cairo_t* cr) {
         cairo_scale(cr, 1.5, 1.5);
         cairo_translate(cr, 3, 6);
         // One colour serves both rectangles, since the members take the style of their group.
         zrvObjectsRgba(cr, 0xFF20C020);
         cairo_rectangle(cr, 2, 2, 10, 10);
         cairo_fill(cr);
         cairo_rectangle(cr, 20, 4, 12, 8);
         cairo_fill(cr);
     }},
};

class ZRVDrawing : public ::testing::TestWithParam<DrawCase> {};

TEST_P(ZRVDrawing, EqualsCairo) {
    // Every case gets a fresh pair, so no drawing or cairo state carries over from the one before.
    ZRVObjectsPair p;
    GetParam().zrv(*p.canvas);
    GetParam().cairo(p.cr);
    EXPECT_TRUE(p.same());
}

INSTANTIATE_TEST_SUITE_P(Shapes, ZRVDrawing, ::testing::ValuesIn(kDrawings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZRVDrawing, NewRectangleLeavesTheCanvasAlone) {
    ZRVObjectsPair p;
    auto r = qz::makeRectangle(5, 5, 30, 20);
    // The mode and the opaque colour passed in do not help: without a paint mode of its own the
    // rectangle is skipped.
    qz::drawShape(*r, *p.canvas, {qz::kPaintFillNonZero, 0xFFFF0000});
    // Needed before untouched(), which reads the buffer without flushing it.
    cairo_surface_flush(static_cast<qz::__CairoCanvas&>(*p.canvas).surface());
    EXPECT_TRUE(p.untouched());
}

}  // namespace
