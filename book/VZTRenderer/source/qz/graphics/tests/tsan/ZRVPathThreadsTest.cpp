// One vector path drawn from several threads while its commands change.
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <thread>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/graphics/ZRVObjects.h"

namespace qz {
namespace {

// One path drawn from several threads, each onto its own canvas, while its commands are
// replaced: the path object is built, added and dropped under the path's own lock, and every
// canvas ends up with the triangle or with the square.
TEST(ZRVPathThreads, OnePathDrawsOnManyCanvases) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    auto triangle =
        std::make_shared<ZRVCommandList>(ZRVCommandList{0, 2, 2, 1, 30, 2, 1, 2, 30, 4});
    auto square =
        std::make_shared<ZRVCommandList>(ZRVCommandList{0, 2, 2, 1, 30, 2, 1, 30, 30, 1, 2, 30, 4});
    ZRVPath path(triangle);
    path.paintMode = kPaintFillNonZero;
    path.fillColor = 0xFF000000;
    std::vector<std::thread> threads;
    std::vector<std::vector<uint32_t>> pixels(kThreads, std::vector<uint32_t>(32 * 32));
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto canvas =
                createCanvas(3, 32, 32, kBufferRGB32,
                             reinterpret_cast<uint8_t*>(pixels[size_t(t)].data()), 32 * 4, false);
            for (int r = 0; r < kRounds; ++r) {
                canvas->fillWithColor(1, 1, 1, 1);
                drawShape(path, *canvas, {});
            }
            cairo_surface_flush(static_cast<__CairoCanvas&>(*canvas).surface());
        });
    }
    std::thread changer([&] {
        for (int r = 0; r < kRounds; ++r) path.setCommands(r % 2 == 0 ? square : triangle);
    });
    for (auto& th : threads) th.join();
    changer.join();
    for (const auto& p : pixels) {
        EXPECT_EQ(p[size_t(5) * 32 + 5] & 0xFFFFFF, 0u);         // inside both shapes
        EXPECT_EQ(p[size_t(0) * 32 + 0] & 0xFFFFFF, 0xFFFFFFu);  // outside both
    }
}

}  // namespace
}  // namespace qz
