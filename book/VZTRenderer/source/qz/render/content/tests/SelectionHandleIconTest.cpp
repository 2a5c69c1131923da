// The selection handle drawn in code: its size, turns, anchors and stretching stem, and what it
// draws.
#include <gtest/gtest.h>

#include <cairo.h>

#include "qz/graphics/CairoCanvas.h"
#include "qz/graphics/ZRVObjects.h"
#include "qz/render/content/SelectionHandleIcon.h"

namespace qz {
namespace {

TEST(SelectionHandleIcons, AFreshHandleIsAKnobOnAStem) {
    for (uint32_t index : {0u, 1u, 2u, 20u, 21u}) {
        SCOPED_TRACE(index);
        SelectionHandleIcon_iOS handle(index);
        EXPECT_EQ(handle.isEndHandle(), index == 1 || index == 21);
        EXPECT_EQ(handle.getNaturalWidth(), 22.0);
        EXPECT_EQ(handle.getNaturalHeight(), 42.0);
        EXPECT_EQ(handle.getStemLength(), 20.0f);
        EXPECT_EQ(handle.getKind(), 1);
        ASSERT_NE(handle.getPicture(), nullptr);
        EXPECT_EQ(handle.getPicture()->childCount(), 2);
        EXPECT_EQ(handle.getPicture()->height(), 42.0f);
        const auto* stem = dynamic_cast<const ZRVRectangle*>(handle.getPicture()->childAt(1));
        ASSERT_NE(stem, nullptr);
        EXPECT_EQ(stem->height, 31.0f);
        EXPECT_EQ(stem->fillColor, 0xff1470e0u);
        // An end handle is drawn with the knob below: half a turn, flipped.
        EXPECT_EQ(handle.isFlipped(), handle.isEndHandle());
        EXPECT_EQ(handle.getTransform().m00, handle.isEndHandle() ? -1.0 : 1.0);
    }
}

TEST(SelectionHandleIcons, AnchorsFollowTurnsAndScale) {
    // Anchors at scale 2, in units of the scale: a start handle hangs from its stem's foot, an
    // end handle from its knob's top; quarter turns move the hot spot across.
    const struct {
        uint32_t index;
        double degrees;
        bool flipped;
        double anchorX, anchorY;
    } cases[] = {
        {0, 0, false, 11, 42},  {0, 90, false, 42, 11},   {0, 270, true, -22, -11},
        {1, 0, true, -11, -22}, {1, 90, true, -22, -11},  {1, 270, true, 42, -11},
        {20, 90, false, 42, 11}, {21, 270, true, 42, -11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.index << " at " << c.degrees);
        SelectionHandleIcon_iOS handle(c.index);
        handle.setScale(2.0);
        handle.setRotation(c.degrees);
        EXPECT_EQ(handle.isFlipped(), c.flipped);
        EXPECT_NEAR(handle.getAnchorX(), 2.0 * c.anchorX, 1e-9);
        EXPECT_NEAR(handle.getAnchorY(), 2.0 * c.anchorY, 1e-9);
    }
}

TEST(SelectionHandleIcons, TheStemStretchesToTheLineInDrawnUnits) {
    SelectionHandleIcon_iOS handle(0);
    handle.setScale(2.0);
    handle.setExtent(60.0);  // 30 picture units at scale 2
    EXPECT_EQ(handle.getStemLength(), 30.0f);
    EXPECT_EQ(handle.getNaturalHeight(), 52.0);
    EXPECT_EQ(handle.getHeight(), 104.0);
    EXPECT_EQ(handle.getPicture()->height(), 52.0f);
    const auto* stem = dynamic_cast<const ZRVRectangle*>(handle.getPicture()->childAt(1));
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(stem->height, 41.0f);
    EXPECT_EQ(handle.getAnchorY(), 104.0) << "the foot of the longer stem";

    // A copy keeps the stem; stretching the copy leaves the original alone.
    auto copy = std::dynamic_pointer_cast<SelectionHandleIcon_iOS>(handle.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getStemLength(), 30.0f);
    copy->setExtent(20.0);
    EXPECT_EQ(copy->getStemLength(), 10.0f);
    EXPECT_EQ(handle.getStemLength(), 30.0f);

    // Without a positive scale the length cannot be turned into picture units.
    SelectionHandleIcon_iOS flat(0);
    flat.setScale(0.0);
    flat.setExtent(50.0);
    EXPECT_EQ(flat.getStemLength(), 20.0f);
    EXPECT_EQ(flat.getNaturalHeight(), 42.0);
}

TEST(SelectionHandleIcons, DrawsAKnobOverAStem) {
    SelectionHandleIcon_iOS handle(0);
    __CairoCanvas canvas(40, 60, kBufferRGB24, nullptr, 0);
    canvas.fillWithColor(1, 1, 1, 1);
    handle.draw(canvas, 5.0f, 5.0f);
    cairo_surface_flush(canvas.surface());
    const auto blue = [&](int x, int y) {
        const unsigned char* p = cairo_image_surface_get_data(canvas.surface()) +
                                 y * cairo_image_surface_get_stride(canvas.surface()) + x * 4;
        return p[0] > 200 && p[2] < 60;  // BGRA: strong blue, little red
    };
    EXPECT_TRUE(blue(16, 16)) << "the knob's centre";
    EXPECT_TRUE(blue(6, 16)) << "the knob's left side";
    EXPECT_TRUE(blue(16, 44)) << "the stem";
    EXPECT_FALSE(blue(8, 44)) << "beside the stem";
    EXPECT_FALSE(blue(16, 50)) << "below the stem's foot";
}

}  // namespace
}  // namespace qz
