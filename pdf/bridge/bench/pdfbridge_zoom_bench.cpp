// A pan frame at zoom 2 drawn from cached chunks against a plain copy of the same window out of
// a whole zoomed page; and bilinearRescale against cairo's bilinear scaling of the same image
// (its RGB24 path, the fastest it has).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdf_fixtures.h"
#include "pdfbridge.h"
#include "pdfbridge_zoom.h"

namespace {

// Sets up two comparisons in which both sides produce the same amount of output. The pan pair
// fills a 600 x 800 window taken at offset 250, 300 of a page zoomed to 1200 x 1600. The scaling
// pair enlarges one generated grey image by 1.5 and reports target pixels per second. Test data,
// caches and surfaces are prepared before each timing loop, so the loops hold just the work being
// compared.
constexpr int kDisplayWidth = 600;
constexpr int kDisplayHeight = 800;

// The page is 432 x 576 points, the same 3:4 shape as the display: 600 / 432 and 800 / 576 are
// both about 1.389, so the fitted page covers the display exactly.
std::string zoomPdf() {
    return pdftest::writeHandPdf(
        pdftest::tempDir() + "/zoom.pdf",
        {{{0, 0, 432, 576},
          0,
          "0.8 g 0 0 432 576 re f 0 g 40 40 200 200 re f 250 300 150 200 re f"}});
}

void BM_PanFrameFromCachedChunks(benchmark::State& state) {
    long ref = 0;
    if (openPDFFile(zoomPdf().c_str(), "", &ref) != 0) state.SkipWithError("open failed");
    FoxitCachedRender render;
    render.initCache(kDisplayWidth, kDisplayHeight);
    render.setX11Params(kDisplayWidth, kDisplayHeight);
    KeyLoadFit key(kDisplayWidth, kDisplayHeight, ref, 0);
    // This untimed call uses the same zoom and offsets as the timed frames, so the chunks they
    // need can be cached beforehand. It passes null because no screen is wanted yet.
    render.ZoomPanFrame(key, 2.0f, nullptr, 250, 300, 0, 0, 0, true, true, false, 1.0f);
    std::vector<unsigned char> screen(kDisplayWidth * kDisplayHeight);
    for (auto _ : state) {
        // Clearing to white is inside the loop, so its cost counts as part of the frame.
        std::memset(screen.data(), 255, screen.size());
        KeyLoadFit frameKey(kDisplayWidth, kDisplayHeight, ref, 0);
        render.ZoomPanFrame(frameKey, 2.0f, screen.data(), 250, 300, 0, 0, 0, false, false, true,
                            1.0f);
        benchmark::DoNotOptimize(screen.data());
    }
    // A count that grew with the iterations would show that timed frames were rendering and not
    // drawing from the cache.
    state.counters["rendered"] = render.renderedChunks();
    closePDFFile(ref);
}
BENCHMARK(BM_PanFrameFromCachedChunks)->Unit(benchmark::kMicrosecond);

void BM_PlainWindowCopy(benchmark::State& state) {
    // The whole zoomed page as one image: 1200 x 1600 at zoom 2 of a 600 x 800 fit.
    const int width = 2 * kDisplayWidth, height = 2 * kDisplayHeight;
    std::vector<unsigned char> page(static_cast<size_t>(width) * height, 200);
    std::vector<unsigned char> screen(kDisplayWidth * kDisplayHeight);
    for (auto _ : state) {
        for (int y = 0; y < kDisplayHeight; ++y) {
            // Row y starts at (300 + y) * 1200 + 250. The last row, y = 799, ends at byte 1319650,
            // well inside the 1920000 byte page.
            std::memcpy(screen.data() + static_cast<size_t>(y) * kDisplayWidth,
                        page.data() + static_cast<size_t>(300 + y) * width + 250, kDisplayWidth);
        }
        benchmark::DoNotOptimize(screen.data());
    }
}
BENCHMARK(BM_PlainWindowCopy)->Unit(benchmark::kMicrosecond);

constexpr int kSourceWidth = 1072, kSourceHeight = 1448;
constexpr int kTargetWidth = 1608, kTargetHeight = 2172;

std::vector<unsigned char> greyRamp() {
    std::vector<unsigned char> pixels(static_cast<size_t>(kSourceWidth) * kSourceHeight);
    // Values step by 7 and wrap below 251: pixel 35 is 245 and pixel 36 is 1. A row is not a
    // multiple of 251 wide, so rows differ too, with row 1 starting at 225.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 % 251);
    return pixels;
}

void BM_BilinearRescale(benchmark::State& state) {
    std::vector<unsigned char> src = greyRamp();
    std::vector<unsigned char> dst(static_cast<size_t>(kTargetWidth) * kTargetHeight);
    for (auto _ : state) {
        bilinearRescale(src.data(), 0, 0, kSourceWidth, kSourceHeight, kSourceWidth, kSourceHeight,
                        kSourceWidth, dst.data(), kTargetWidth, kTargetHeight, kTargetWidth);
        benchmark::DoNotOptimize(dst.data());
    }
    // iterations() is a 64-bit count and comes first, so the product is computed in 64 bits; one
    // pass is 3492576 pixels.
    state.SetItemsProcessed(state.iterations() * kTargetWidth * kTargetHeight);
}
BENCHMARK(BM_BilinearRescale)->Unit(benchmark::kMillisecond);

// cairo's bilinear scaling of the same image, into a surface of the format given: A8 (grey, as
// ours) or RGB24, the format pixman's fastest bilinear path is written for (the comparison; the
// grey ramp in all three channels).
void BM_CairoBilinear(benchmark::State& state, cairo_format_t format) {
    const std::vector<unsigned char> src = greyRamp();
    const int bytes = format == CAIRO_FORMAT_A8 ? 1 : 4;
    // cairo rejects a stride that breaks its alignment, so it is asked for one: 1072 bytes for A8
    // and 4288 for RGB24.
    const int srcStride = cairo_format_stride_for_width(format, kSourceWidth);
    std::vector<unsigned char> padded(static_cast<size_t>(srcStride) * kSourceHeight);
    for (int y = 0; y < kSourceHeight; ++y) {
        for (int x = 0; x < kSourceWidth; ++x) {
            const unsigned char grey = src[static_cast<size_t>(y) * kSourceWidth + x];
            unsigned char* pixel = &padded[static_cast<size_t>(y) * srcStride + x * bytes];
            std::memset(pixel, grey, static_cast<size_t>(bytes));
        }
    }
    // The surface borrows the pixels in padded and does not copy them, so padded must outlive it.
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        padded.data(), format, kSourceWidth, kSourceHeight, srcStride);
    cairo_surface_t* target = cairo_image_surface_create(format, kTargetWidth, kTargetHeight);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(target);
        // The scale must be set before the source, because cairo fixes the source's position using
        // the transformation in force when it is set.
        cairo_scale(cr, static_cast<double>(kTargetWidth) / kSourceWidth,
                    static_cast<double>(kTargetHeight) / kSourceHeight);
        cairo_set_source_surface(cr, source, 0, 0);
        // The filter belongs to the current source pattern, so it has to be set after the source
        // surface.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        // SOURCE replaces the target's pixels, so an iteration does not depend on what the one
        // before left there, as blending A8 would.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Flushing completes pending drawing before the pixels are read directly.
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    state.SetItemsProcessed(state.iterations() * kTargetWidth * kTargetHeight);
}
BENCHMARK_CAPTURE(BM_CairoBilinear, Rgb24, CAIRO_FORMAT_RGB24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CairoBilinear, A8, CAIRO_FORMAT_A8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
