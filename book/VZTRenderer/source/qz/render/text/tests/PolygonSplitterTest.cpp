// Outlines cut into trapezoid bands: simple shapes as a table, a U shape whose arms give two
// bands side by side, and a circle whose bands cover it between its vertex heights.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "qz/render/text/PolygonSplitter.h"

namespace qz {
namespace {

struct SplitterPoint {
    float x;
    float y;
};

void drawOutline(PolygonSplitter& splitter, const std::vector<SplitterPoint>& points) {
    splitter.moveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) splitter.lineTo(points[i].x, points[i].y);
    splitter.closePath();
}

void expectBand(const ShapeEdge& band, const ShapeEdge& expected) {
    EXPECT_FLOAT_EQ(band.y, expected.y);
    EXPECT_FLOAT_EQ(band.height, expected.height);
    EXPECT_FLOAT_EQ(band.leftTop, expected.leftTop);
    EXPECT_FLOAT_EQ(band.leftBottom, expected.leftBottom);
    EXPECT_FLOAT_EQ(band.rightTop, expected.rightTop);
    EXPECT_FLOAT_EQ(band.rightBottom, expected.rightBottom);
}

TEST(PolygonSplitter, SimpleOutlinesGiveTheirBands) {
    struct Case {
        const char* name;
        std::vector<SplitterPoint> outline;
        std::vector<ShapeEdge> bands;
        float topY;
    } cases[] = {
        {"rectangle", {{10, 20}, {60, 20}, {60, 80}, {10, 80}}, {{20, 60, 10, 10, 60, 60}}, 20},
        {"triangle, apex at the top",
         {{50, 0}, {100, 100}, {0, 100}},
         {{0, 100, 50, 0, 50, 100}},
         0},
        {"two points", {{0, 5}, {40, 1}}, {}, 1},
        // A step: the horizontal edge at y 50 gives no band of no height.
        {"step",
         {{0, 0}, {40, 0}, {40, 50}, {80, 50}, {80, 100}, {0, 100}},
         {{0, 50, 0, 0, 40, 40}, {50, 50, 0, 0, 80, 80}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonSplitter splitter;
        drawOutline(splitter, c.outline);
        ASSERT_EQ(splitter.getBands().size(), c.bands.size());
        for (size_t i = 0; i < c.bands.size(); ++i) expectBand(splitter.getBands()[i], c.bands[i]);
        EXPECT_FLOAT_EQ(splitter.getTopY(), c.topY);
        // The path is used once: closing it again adds nothing.
        splitter.closePath();
        EXPECT_EQ(splitter.getBands().size(), c.bands.size());
    }
}

TEST(PolygonSplitter, CurvesAddNoVertex) {
    PolygonSplitter splitter;
    splitter.moveTo(0, 0);
    splitter.curveTo(10, -10, 20, 10, 30, 0);
    splitter.quadTo(40, 40, 0, 0);
    splitter.closePath();
    EXPECT_TRUE(splitter.getBands().empty());
    EXPECT_EQ(splitter.getTopY(), std::numeric_limits<float>::infinity());
}

TEST(PolygonSplitter, AUShapeGivesTwoBandsBesideEachOtherAndOneBelow) {
    PolygonSplitter splitter;
    drawOutline(splitter,
                {{0, 0}, {30, 0}, {30, 70}, {70, 70}, {70, 0}, {100, 0}, {100, 100}, {0, 100}});
    const std::vector<ShapeEdge>& bands = splitter.getBands();
    ASSERT_EQ(bands.size(), 3u);
    expectBand(bands[0], {0, 70, 0, 0, 30, 30});
    expectBand(bands[1], {0, 70, 70, 70, 100, 100});
    expectBand(bands[2], {70, 30, 0, 0, 100, 100});
}

TEST(PolygonSplitter, ACircleIsCoveredBandByBand) {
    constexpr int kSides = 36;
    constexpr float kRadius = 50;
    std::vector<SplitterPoint> outline;
    for (int i = 0; i < kSides; ++i) {
        const double a = 2 * std::numbers::pi * i / kSides;
        outline.push_back({static_cast<float>(100 + kRadius * std::cos(a)),
                           static_cast<float>(100 + kRadius * std::sin(a))});
    }
    PolygonSplitter splitter;
    drawOutline(splitter, outline);
    const std::vector<ShapeEdge>& bands = splitter.getBands();
    ASSERT_FALSE(bands.empty());
    EXPECT_NEAR(splitter.getTopY(), 50, 1e-3);
    // One band per step between vertex heights, stacked without gaps from top to bottom.
    EXPECT_NEAR(bands.front().y, 50, 1e-3);
    for (size_t i = 1; i < bands.size(); ++i) {
        EXPECT_NEAR(bands[i].y, bands[i - 1].y + bands[i - 1].height, 1e-3) << i;
    }
    EXPECT_NEAR(bands.back().y + bands.back().height, 150, 1e-3);
    double area = 0;
    for (const ShapeEdge& b : bands) {
        // The sides lie on the polygon, so on or just inside the circle, and symmetric.
        for (const auto& [x, y] :
             {std::pair{b.leftTop, b.y}, std::pair{b.rightTop, b.y},
              std::pair{b.leftBottom, b.y + b.height}, std::pair{b.rightBottom, b.y + b.height}}) {
            EXPECT_LE(std::hypot(x - 100, y - 100), kRadius + 1e-3);
        }
        EXPECT_NEAR(b.leftTop + b.rightTop, 200, 1e-3);
        area += (b.topWidth() + b.bottomWidth()) / 2 * b.height;
    }
    // The bands cover the polygon exactly: n/2 r^2 sin(2 pi / n).
    const double polygon =
        kSides / 2.0 * kRadius * kRadius * std::sin(2 * std::numbers::pi / kSides);
    EXPECT_NEAR(area, polygon, 0.5);
}

}  // namespace
}  // namespace qz
