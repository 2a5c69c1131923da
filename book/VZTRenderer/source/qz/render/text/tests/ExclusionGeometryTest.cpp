// Free rectangles beside the exclusions of a text content: edges as whole-pixel polygons, the
// chain of free bands below a target's top and the box fitted into them; a band narrowed by
// floats with their extents; edges moved with the block that owns them.
#include <gtest/gtest.h>

#include <vector>

#include "qz/render/text/ExclusionGeometry.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextExclusions.h"
#include "qz/render/text/tests/RunFixture.h"

namespace qz {
namespace {

ShapeEdge box(float x, float y, float width, float height) {
    ShapeEdge e;
    e.y = y;
    e.height = height;
    e.leftTop = e.leftBottom = x;
    e.rightTop = e.rightBottom = x + width;
    return e;
}

void expectRect(const Rectangle& r, float x, float y, float w, float h, const char* what) {
    EXPECT_NEAR(r.x, x, 0.01f) << what;
    EXPECT_NEAR(r.y, y, 0.01f) << what;
    EXPECT_NEAR(r.width, w, 0.01f) << what;
    EXPECT_NEAR(r.height, h, 0.01f) << what;
}

TEST(ExclusionGeometry, EdgesBecomeWholePixelPolygons) {
    ShapeEdge e = box(10.2f, 5.5f, 10.5f, 3.6f);
    const ExclusionPolygon p = toPolygon(e);
    ASSERT_EQ(p.outer().size(), 5u);
    EXPECT_TRUE(p.inners().empty());
    const float expected[5][2] = {{10, 5}, {21, 5}, {21, 10}, {10, 10}, {10, 5}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(p.outer()[i].x(), expected[i][0]) << i;
        EXPECT_FLOAT_EQ(p.outer()[i].y(), expected[i][1]) << i;
    }
}

TEST(ExclusionGeometry, FreeBandsBesideFloats) {
    const Rectangle target{0, 0, 200, 300};
    // Nothing excluded: one band, the target.
    std::vector<ShapeEdge> bands = freeBands(target, {}, 0);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_FLOAT_EQ(bands[0].leftTop, 0);
    EXPECT_FLOAT_EQ(bands[0].rightBottom, 200);
    EXPECT_FLOAT_EQ(bands[0].height, 300);

    // A float over the left half of the top: the band beside it, then below it only the
    // right half's opening, not the full width.
    const std::vector<ShapeEdge> leftFloat{box(0, 0, 100, 120)};
    bands = freeBands(target, leftFloat, 0);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_FLOAT_EQ(bands[0].leftTop, 100);
    EXPECT_FLOAT_EQ(bands[0].rightTop, 200);
    EXPECT_FLOAT_EQ(bands[0].height, 120);
    EXPECT_FLOAT_EQ(bands[1].y, 120);
    EXPECT_FLOAT_EQ(bands[1].leftTop, 100);
    EXPECT_FLOAT_EQ(bands[1].rightBottom, 200);

    // Two pieces side by side: the larger wins, unless its top is narrower than asked.
    const std::vector<ShapeEdge> middle{box(60, 0, 20, 300)};
    bands = freeBands(target, middle, 0);
    ASSERT_FALSE(bands.empty());
    EXPECT_FLOAT_EQ(bands[0].leftTop, 80);
    bands = freeBands(target, middle, 130);
    EXPECT_TRUE(bands.empty());
}

TEST(ExclusionGeometry, TheBoxFittedBesideTheExclusions) {
    const Rectangle target{0, 0, 200, 300};
    struct Case {
        const char* what;
        std::vector<ShapeEdge> exclusions;
        std::pair<float, float> aspect;
        std::pair<float, float> insets;
        Rectangle expected;
    } cases[] = {
        {"covered", {box(-5, -5, 210, 310)}, {0, 0}, {10, 10}, {}},
        {"no aspect fits", {}, {0, 0}, {150, 40}, {0, 0, 150, 40}},
        {"no aspect too wide", {}, {0, 0}, {250, 40}, {}},
        {"beside a float", {box(0, 0, 100, 120)}, {0, 0}, {80, 40}, {100, 0, 80, 40}},
        // Square content in the free right half: as tall as the half is wide.
        {"aspect", {box(0, 0, 100, 300)}, {1, 1}, {0, 0}, {100, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        expectRect(findFreeRectangle(target, c.exclusions, 0, c.aspect, c.insets), c.expected.x,
                   c.expected.y, c.expected.width, c.expected.height, c.what);
    }
}

TEST(TextExclusions, ABandBesideFloatsReportsTheirExtents) {
    text::LineSlot slot;
    slot.y = 10;
    slot.width = 300;
    slot.height = 20;
    std::vector<ShapeEdge> edges{box(-1000, 0, 1100, 60), box(220, 5, 1000, 100)};
    edges[0].extra = 0x1;
    edges[1].extra = 0x2;
    auto style =
        std::make_shared<RenderPropertyList>(nullptr, qzsdk::createNewPropertyList(nullptr));
    TextContent left(style);
    TextContent right(style);
    const std::vector<const Container*> owners{&left, &right};
    text::FloatExtents extents;
    ASSERT_TRUE(text::narrowBandWithFloatExtents(slot, 0, edges, owners, extents));
    EXPECT_NEAR(slot.x, 100, 0.01f);
    EXPECT_FLOAT_EQ(extents.leftTop, 0);
    EXPECT_FLOAT_EQ(extents.leftBottom, 60);
    EXPECT_FLOAT_EQ(extents.rightTop, 5);
    EXPECT_FLOAT_EQ(extents.rightBottom, 105);
    // Edges of no container narrow the band but report no float.
    text::LineSlot bare;
    bare.y = 10;
    bare.width = 300;
    bare.height = 20;
    ASSERT_TRUE(text::narrowBandWithFloatExtents(bare, 0, edges, {}, extents));
    EXPECT_FLOAT_EQ(extents.leftBottom, 0);
    EXPECT_FLOAT_EQ(extents.rightBottom, 0);
}

class MovedEdgesTest : public testing::RunFixture {};

TEST_F(MovedEdgesTest, ABlockTakesItsFloatsEdgesAlong) {
    auto s = style(12);
    TextContent content(s);
    content.setSize(400, 400);
    // A block holding a knockout box, and another box beside it.
    auto* block = new TextContent(s);
    auto* inner = new TextContent(s);
    inner->setSize(50, 30);
    inner->setPositionOffset(10, 10);
    block->addChild(inner);
    auto* other = new TextContent(s);
    other->setSize(40, 40);
    other->setPositionOffset(200, 0);
    content.addChild(block);
    content.addChild(other);
    content.addEdges({box(10, 10, 50, 30)}, inner);
    content.addPlacedBox(*other);
    ASSERT_EQ(content.getExclusionEdges().edges().size(), 2u);
    content.moveEdgesOf(*block, 10, 20);
    const std::vector<ShapeEdge>& edges = content.getExclusionEdges().edges();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(content.getEdgeOwners().size(), 2u);
    bool movedInner = false;
    bool keptOther = false;
    for (size_t i = 0; i < edges.size(); ++i) {
        if (content.getEdgeOwners()[i] == inner) {
            movedInner = edges[i].y == 30 && edges[i].leftTop == 20;
        }
        if (content.getEdgeOwners()[i] == other) keptOther = edges[i].y == 0;
    }
    EXPECT_TRUE(movedInner);
    EXPECT_TRUE(keptOther);
}

}  // namespace
}  // namespace qz
