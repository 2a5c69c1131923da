// Drawing a page that shows a region of a 12-megapixel image: from the tiles of a tiled image
// (decoded once, then taken from the cache on every later draw) against decoding and cutting
// the whole image on every draw.
#include <benchmark/benchmark.h>

#include "../tests/ResourceFixtures.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/graphics/CairoResources.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/resources/ResourceImageLoader.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
const qz::Rectangle kPageView{1000, 800, 1200, 900};

qztest::ImageBook& tiledBook() {
    static qztest::ImageBook* book = [] {
        auto* made = new qztest::ImageBook();
        made->addTiledPng(80, kWidth, kHeight, 512);
        made->addPng(81, 1000, 750);
        made->book->content->resources[80]->bytes =
            std::make_shared<std::vector<uint8_t>>(qztest::patternPng(0, 0, kWidth, kHeight));
        return made;
    }();
    return *book;
}

void BM_DrawPageFromTiles(benchmark::State& state) {
    qz::CacheManager::instance().setLimits(0, 0);
    auto& book = tiledBook();
    qz::Preloader::AsyncLoader preloader(book.book);
    preloader.setRunning(true);
    auto loader = qz::AbstractImageLoader::create(&book.manager, 80, 81, 0, true, 1.0f, kWidth,
                                                  kHeight, 0.25f, kPageView, true, 1.0f);
    loader->prepare(&preloader, 1, true);
    auto canvas =
        qz::createCanvas(qz::AbstractGC::kCairo, 1200, 900, qz::kBufferRGB32, nullptr, 0, false);
    // The first draw decodes the tiles; the benchmark times the draws after it.
    loader->getImage(&preloader, true, true);
    int64_t drawn = 0;
    for (auto _ : state) {
        auto image = loader->getImage(&preloader, true, true);
        if (image) {
            // The tiles stand at their places in the whole image: move the page's view there.
            canvas->translate(-kPageView.x, -kPageView.y);
            image->draw(canvas.get(), nullptr, 0);
            canvas->translate(kPageView.x, kPageView.y);
            ++drawn;
        }
        benchmark::DoNotOptimize(image);
    }
    state.counters["drawn"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
    preloader.shutdown();
}
BENCHMARK(BM_DrawPageFromTiles)->Unit(benchmark::kMillisecond);

void BM_DrawPageDecodingTheWholeImage(benchmark::State& state) {
    auto& book = tiledBook();
    auto resource = book.book->content->resources[80];
    auto canvas =
        qz::createCanvas(qz::AbstractGC::kCairo, 1200, 900, qz::kBufferRGB32, nullptr, 0, false);
    qz::ImageParams params;
    params.clip = kPageView;
    for (auto _ : state) {
        auto loaded = qz::loadResourceImage(qzsdk::kImageFormatPng, *resource, params, 1);
        const qz::Point origin{0, 0};
        if (loaded.image) loaded.image->draw(canvas.get(), &origin, 0);
        benchmark::DoNotOptimize(loaded.image);
    }
}
BENCHMARK(BM_DrawPageDecodingTheWholeImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
