// Renderer support services: property-name registration, the frame-time ring and its graph,
// hit-test tolerance, viewer regions and the viewer metrics table.
#include <gtest/gtest.h>

#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/RenderSupport.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/render/kinds/ViewerMetrics.h"
#include "storage/BookFactory.h"
#include "qzsdk/ElementNameTable.h"
#include "qzsdk/QualifiedName.h"

namespace {

TEST(RendererProperties, RegisteredUnderTheRendererNamespace) {
    ASSERT_EQ(qz::registerRendererPropertyNames(), 0);
    const std::vector<uint32_t> ids = qz::getRendererPropertyIds();
    ASSERT_EQ(ids.size(), 11u);
    EXPECT_EQ(ids.front(), qz::RendererProperty::pageMarginTop);
    EXPECT_EQ(ids.back(), qz::RendererProperty::isCoverPage);
    auto* table = qzsdk::IElementNameTable::qzElementNameTable();
    ASSERT_NE(table, nullptr);
    qzsdk::QualifiedName name;
    ASSERT_EQ(table->getElementName(qz::RendererProperty::rubyForceCenter, name), 0);
    EXPECT_EQ(name.getNamespace(), "qz.renderer");
    EXPECT_EQ(name.getLocalName(), "ruby_force_center");
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_NE(ids[i], ids[i - 1]);

    // A second registration lists the names once, with the same ids.
    ASSERT_EQ(qz::registerRendererPropertyNames(), 0);
    EXPECT_EQ(qz::getRendererPropertyIds(), ids);
    qzsdk::BookFactory::terminate();
    qzsdk::BookFactory::terminate();
}

TEST(FrameTimeRing, KeepsTheLast180Samples) {
    qz::FrameTimeRing ring;
    for (int i = 1; i <= 181; ++i) ring.record(static_cast<float>(i));
    const auto samples = ring.samplesInOrder();
    ASSERT_EQ(samples.size(), 180u);
    EXPECT_EQ(samples.front(), 2.0f);  // the first was overwritten
    EXPECT_EQ(samples.back(), 181.0f);
    for (int i = 182; i <= 360; ++i) ring.record(static_cast<float>(i));
    EXPECT_EQ(ring.samplesInOrder().front(), 181.0f);
}

TEST(FrameTimeRing, DrawsTheGraphFromTwoSamples) {
    const int w = 300, h = 200;
    std::vector<uint8_t> pixels(w * h * 4, 0);
    auto canvas = qz::createCanvas(3, w, h, qz::kBufferRGB32, pixels.data(), w * 4, false);
    ASSERT_TRUE(canvas);
    const auto pixel = [&](int x, int y) {
        cairo_surface_flush(static_cast<qz::__CairoCanvas&>(*canvas).surface());
        const uint8_t* p = &pixels[(y * w + x) * 4];
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    };
    qz::FrameTimeRing ring;
    ring.startFrame();
    ring.recordAndDraw(*canvas);
    EXPECT_EQ(pixel(150, 150), 0u);  // one sample: nothing drawn
    // Two samples of 1/30 s (the top of the graph), then a render that took almost nothing:
    // the polyline runs along y = 50 to x = 150, then down to the bottom axis at x = 250.
    qz::FrameTimeRing graph;
    graph.record(1.0f / 30);
    graph.record(1.0f / 30);
    graph.startFrame();
    graph.recordAndDraw(*canvas);
    // One-pixel lines on pixel edges are half covered: look for the hue, not the full value.
    const auto hue = [&](int x, int y) {
        const uint32_t p = pixel(x, y);
        return ((p >> 16) & 255) > 0  ? (p & 0xFF) > 0 ? 'b' : 'r'
               : ((p >> 8) & 255) > 0 ? 'g'
                                      : '-';
    };
    EXPECT_EQ(hue(100, 150), 'g');  // the bottom axis at y = h − 50
    EXPECT_EQ(hue(50, 120), 'g');   // the left axis at x = 50
    EXPECT_EQ(hue(100, 100), 'r');  // the 1/60 s line at h − s/2 − 50
    EXPECT_EQ(hue(100, 50), 'b');   // the samples
    EXPECT_EQ(hue(100, 75), '-');
}

TEST(RenderSupport, HitToleranceAndViewerRegions) {
    qz::ExperienceSettings settings;
    EXPECT_FLOAT_EQ(qz::hitTestToleranceForDpi(settings, 300), 75.0f);
    settings.largeHitTolerance = false;
    EXPECT_FLOAT_EQ(qz::hitTestToleranceForDpi(settings, 300), 3.0f);
    EXPECT_GE(qz::secondsSince(std::chrono::system_clock::now()), 0.0f);

    const qz::Rectangle r{10, 20, 100, 40};
    struct Case {
        int side;
        float extent, thickness, outer, inner;
    } cases[] = {{0, 100, 40, 20, 60},
                 {1, 40, 100, 110, 10},
                 {2, 100, 40, 60, 20},
                 {3, 40, 100, 10, 110},
                 {7, 100, 40, 0, 0}};
    for (const Case& c : cases) {
        const qz::ViewerRegion region(r, c.side, 5);
        EXPECT_FLOAT_EQ(region.getExtent(), c.extent) << c.side;
        EXPECT_FLOAT_EQ(region.getThickness(), c.thickness) << c.side;
        EXPECT_FLOAT_EQ(region.getOuterEdge(), c.outer) << c.side;
        EXPECT_FLOAT_EQ(region.getInnerEdge(), c.inner) << c.side;
    }
    // Negative sizes: the edges are normalised.
    const qz::ViewerRegion flipped({110, 60, -100, -40}, 0, 0);
    EXPECT_FLOAT_EQ(flipped.getOuterEdge(), 20);
    EXPECT_FLOAT_EQ(flipped.getInnerEdge(), 60);
}

TEST(ViewerMetrics, ExactSizesAndFallbacks) {
    qz::initViewerMetrics();
    ASSERT_TRUE(qz::viewerMetricsReady());
    struct Case {
        uint32_t id, width, height, size;
    } cases[] = {
        {2, 1200, 1920, 117}, {2, 1920, 1200, 117}, {2, 1072, 1448, 105},
        {1, 800, 1280, 47},   {1, 1600, 2560, 95},  {3, 2560, 1600, 104},
        {4, 1200, 1920, 200}, {4, 1000, 3000, 167}, {3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qz::sharedStateForId(c.id).lookup(c.width, c.height), c.size)
            << c.id << " " << c.width << "x" << c.height;
    }
    qz::ViewerMetric& unknown = qz::sharedStateForId(99);
    EXPECT_EQ(unknown.id, 0u);
    EXPECT_EQ(unknown.lookup(1200, 1920), 0u);
    qz::destroyViewerMetrics();
    EXPECT_FALSE(qz::viewerMetricsReady());
    qz::initViewerMetrics();
    EXPECT_EQ(qz::sharedStateForId(99).lookup(1200, 1920), 0u);
    qz::destroyViewerMetrics();
}

}  // namespace
