// Selection handles and built-in marks drawn by the decoration renderer.
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/content/Icon.h"
#include "qz/render/content/IconResourceBooks.h"
#include "qz/render/decorations/DecorationRender.h"

namespace qz {
namespace {

// A built-in icon with a fixed hot spot that notes what is asked of it.
class NotingHandleIcon : public Icon {
  public:
    // The angle is noted and still handed to the base class, while setExtent below only notes its
    // value.
    void setRotation(double degrees) override {
        rotation = degrees;
        Icon::setRotation(degrees);
    }
    void setExtent(double length) override { extent = length; }
    // The anchor has two different values, so a swapped axis or a wrong sign shows in the expected
    // positions. With no turn, a handle meant for (60, 230) is drawn at (60 - 3, 230 - 5) = (57,
    // 225).
    double getAnchorX() const override { return 3.0; }
    double getAnchorY() const override { return 5.0; }
    void draw(__AbstractCanvas&, float x, float y) override { drawnAt.push_back(Point{x, y}); }
    // Puts a test's icon under a built-in index. Callers assert the result, because after a failed
    // install the later draws would not reach their icon.
    static bool install(uint32_t index, std::shared_ptr<Icon> icon) {
        return cacheBuiltinIcon(index, std::move(icon));
    }
    // Neither start value is an angle or extent that the table below expects, so a setter that was
    // not called fails the comparison.
    double rotation = -1.0;
    double extent = -1.0;
    std::vector<Point> drawnAt;
};

class DecorationHandlesTest : public ::testing::Test {
  protected:
    // Both calls bracket each test of the fixture: one test puts its own icons under indexes 0 and
    // 1, while the other needs the handles drawn in code.
    void SetUp() override { initialiseIcons(); }
    void TearDown() override { terminateIcons(); }
};

TEST(DecorationHandleChoice, TypesAndRowsPickTheHandleIcons) {
    // Row 1 is row 0 plus 20: type 1 gives 0 and 20, type 2 gives 1 and 21. Types 0 and 9 stand
    // apart with 29 and 49.
    const struct {
        int type;
        uint32_t row0, row1;
    } cases[] = {{0, 29, 49}, {1, 0, 20}, {2, 1, 21}, {3, 0, 20}, {4, 1, 21},
                 {5, 1, 21},  {6, 0, 20}, {7, 0, 20}, {8, 1, 21}, {9, 29, 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto kind = static_cast<HandleKind>(c.type);
        EXPECT_EQ(DecorationRender::handleIconIndex(kind, 0), c.row0 == 29 ? 29u : c.row0);
        const uint32_t light = DecorationRender::handleIconIndex(kind, 1);
        // The 49 in the table is a marker and not an exact demand: for types 0 and 9 any index
        // from kBuiltinCount upwards passes.
        EXPECT_TRUE(c.row1 == 49 ? light >= Icon::kBuiltinCount : light == c.row1);
    }
}

TEST(DecorationRenderState, DefaultsAndTheLineScale) {
    DecorationRender render;
    EXPECT_EQ(render.getState(), 3);
    EXPECT_EQ(render.getReferenceSize(), 240.0);
    EXPECT_EQ(render.getLineScale(), 1.5);
    EXPECT_EQ(render.getColor(0), 0x2fff0000u);
    EXPECT_EQ(render.getColor(1), 0x2fff0000u);
    EXPECT_EQ(render.getHandleThemeRow(), 0);
    // One render goes through the list in order. 0.0 and -1.0 both read back as 2.0, which is also
    // the value set just before them, and 0.75 shows that a positive scale below one is taken as
    // given.
    const struct {
        double scale, expected;
    } scales[] = {{2.0, 2.0}, {0.0, 2.0}, {-1.0, 2.0}, {0.75, 0.75}};
    for (const auto& s : scales) {
        render.setLineScale(s.scale);
        EXPECT_EQ(render.getLineScale(), s.expected) << s.scale;
    }
    // Drawing without canvas or icon does nothing.
    render.drawBuiltinIconAt(1.0f, 2.0f, 15);
    // No check follows; the test passes when the call returns without a canvas.
    render.drawSelectionHandle(Rectangle{0, 0, 10, 10}, HandleKind::Horizontal_TB_LTR_StartHandle, 1.0);
}

TEST_F(DecorationHandlesTest, EachHandleTypeIsTurnedStretchedAndPlaced) {
    auto left = std::make_shared<NotingHandleIcon>();
    auto right = std::make_shared<NotingHandleIcon>();
    // Indexes 0 and 1 are the ones that types 1 to 8 pick in theme row 0.
    ASSERT_TRUE(NotingHandleIcon::install(0, left));
    ASSERT_TRUE(NotingHandleIcon::install(1, right));
    DecorationRender render;
    render.setCanvas(std::make_shared<__CairoCanvas>(10, 10, kBufferRGB24, nullptr, 0));
    // A rectangle given from its right edge: left 60, right 100, top 200, bottom 230.
    const Rectangle rect{100.0f, 200.0f, -40.0f, 30.0f};
    // The extent is the rectangle's height of 30 for unturned handles and its width of 40 for
    // turned ones. The anchor's signs follow the turn: at 270 degrees type 5 goes from (100, 200)
    // to (100 - 3, 200 + 5), at 90 degrees type 7 goes from (60, 200) to (60 + 3, 200 - 5).
    const struct {
        int type;
        bool right;
        double rotation, extent;
        float x, y;
    } cases[] = {
        {1, false, 0, 30, 57, 225},  {2, true, 0, 30, 97, 225},   {3, false, 0, 30, 57, 225},
        {4, true, 0, 30, 97, 225},   {5, true, 270, 40, 97, 205}, {6, false, 270, 40, 97, 235},
        {7, false, 90, 40, 63, 195}, {8, true, 90, 40, 63, 225},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        NotingHandleIcon& icon = c.right ? *right : *left;
        // Each icon serves four of the cases, so earlier draws must go before the count of one is
        // checked.
        icon.drawnAt.clear();
        render.drawSelectionHandle(rect, static_cast<HandleKind>(c.type), 2.0);
        // The scale of 2 reaches the icon, yet the expected positions use the anchor just as the
        // icon reports it, not doubled.
        EXPECT_EQ(icon.getScale(), 2.0);
        EXPECT_EQ(icon.rotation, c.rotation);
        EXPECT_EQ(icon.extent, c.extent);
        ASSERT_EQ(icon.drawnAt.size(), 1u);
        EXPECT_EQ(icon.drawnAt[0].x, c.x);
        EXPECT_EQ(icon.drawnAt[0].y, c.y);
    }
    // The last cases left a draw in each icon, which would hide whether None draws anything.
    left->drawnAt.clear();
    right->drawnAt.clear();
    render.drawSelectionHandle(rect, HandleKind::None, 1.0);
    EXPECT_TRUE(left->drawnAt.empty() && right->drawnAt.empty()) << "no icon for no handle";

    // Unlike a handle, an icon drawn by index lands exactly on the given point, with no anchor
    // taken off.
    render.drawBuiltinIconAt(7.0f, 8.0f, 1);
    ASSERT_EQ(right->drawnAt.size(), 1u);
    EXPECT_EQ(right->drawnAt[0].x, 7.0f);
    EXPECT_EQ(right->drawnAt[0].y, 8.0f);
}

// No resource book holds handle pictures here: the handles are the ones drawn in code.
TEST_F(DecorationHandlesTest, DrawnHandlesHangFromTheSelectedLine) {
    auto canvas = std::make_shared<__CairoCanvas>(160, 120, kBufferRGB24, nullptr, 0);
    canvas->fillWithColor(1, 1, 1, 1);
    DecorationRender render;
    render.setCanvas(canvas);
    // A selected line from (40, 40) to (120, 70), 30 high: the start handle's stem runs down
    // its left edge with the knob above, the end handle's down its right edge, knob below.
    canvas->setColorWithOpacity(0xffdddddd, 1.0f);
    canvas->newPath();
    canvas->addRectangle(40.0f, 40.0f, 80.0f, 30.0f);
    canvas->fill();
    render.drawSelectionHandle(Rectangle{40, 40, 80, 30}, HandleKind::Horizontal_TB_LTR_StartHandle, 1.0);
    render.drawSelectionHandle(Rectangle{40, 40, 80, 30}, HandleKind::Horizontal_TB_LTR_EndHandle, 1.0);
    // Cairo needs the flush before the pixels are read directly, or pending drawing might be
    // absent from the data.
    cairo_surface_flush(canvas->surface());
    // With the variable set, the picture is also written to that path for viewing; the checks
    // below do not depend on it.
    if (const char* out = std::getenv("QZ_HANDLE_PNG"))
        cairo_surface_write_to_png(canvas->surface(), out);
    // Reads four bytes a pixel, with the stride as row length since rows may be padded. On a
    // little-endian machine byte 0 is blue and byte 2 red, so white and the grey line both fail on
    // their high red value.
    const auto blue = [&](int x, int y) {
        const unsigned char* p = cairo_image_surface_get_data(canvas->surface()) +
                                 y * cairo_image_surface_get_stride(canvas->surface()) + x * 4;
        return p[0] > 200 && p[2] < 60;
    };
    EXPECT_TRUE(blue(40, 55)) << "the start stem on the line's left edge";
    EXPECT_TRUE(blue(40, 30)) << "the start knob above the line";
    // Row 75 is 5 below the line's bottom at 70, and row 35 further down is 5 above its top at 40.
    // These two checks catch a knob drawn at the wrong end.
    EXPECT_FALSE(blue(40, 75)) << "nothing below the start stem";
    EXPECT_TRUE(blue(120, 55)) << "the end stem on the line's right edge";
    EXPECT_TRUE(blue(120, 80)) << "the end knob below the line";
    EXPECT_FALSE(blue(120, 35)) << "nothing above the end stem";
}

}  // namespace
}  // namespace qz
