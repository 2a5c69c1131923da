// Scaling a 12-megapixel image with the renderer's resampler, ImageMagick and cairo's own
// filter, and decoding a 12-megapixel JPEG with the renderer's decoder (whole and banded)
// and with djpeg, all in one run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef QZ_HAVE_MAGICK
#include <wand/MagickWand.h>
#endif

#include "../tests/ImageFixtures.cpp"
#include "../tests/MemoryStream.h"
#include "qz/images/ImageDecoder.h"
#include "qz/images/ResampleFilter.h"

namespace {

// Each benchmark prepares its input before the timing loop, repeats one operation inside it, and
// reports throughput in source pixels, so results at different target sizes share one unit. The
// resampling benchmarks draw on the patterns kept by source(), the decoding ones on the JPEG bytes
// kept by jpegFile(). Both helpers build their data on first use and hold it in statics, which
// keeps generation and encoding out of the measured time. The registrations at the end choose
// channels, scales and filters.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Both patterns are built on the first call, whichever is asked for. Any count other than 1
// returns the four-channel pattern, so callers that compute strides from their own channel count
// must pass 1 or 4.
const qztest::Pixels& source(int channels) {
    static qztest::Pixels gray = qztest::makePattern(kWidth, kHeight, 1, 1);
    static qztest::Pixels rgba = qztest::makePattern(kWidth, kHeight, 4, 2);
    return channels == 1 ? gray : rgba;
}

// Arguments: channels, target width per mille of the source.
void BM_Resample_Renderer(benchmark::State& state) {
    const int ch = int(state.range(0));
    // Multiplying before dividing keeps the integer arithmetic exact: 4000 * 300 / 1000 gives
    // 1200, and the height becomes 900.
    const int dw = int(kWidth * state.range(1) / 1000);
    const int dh = int(kHeight * state.range(1) / 1000);
    const auto& src = source(ch);
    // Allocated once and reused, so the loop measures scaling without the cost of a new buffer.
    std::vector<uint8_t> dst(size_t(dw) * dh * ch);
    for (auto _ : state) {
        qz::ResampleFilter::imageRescale(src.data.data(), kWidth, kHeight, kWidth * ch, dst.data(),
                                         dw, dh, dw * ch, true, ch, ch, false);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_Resample_Cairo(benchmark::State& state) {
    const int ch = int(state.range(0));
    const double f = state.range(1) / 1000.0;
    const int dw = int(kWidth * f);
    const int dh = int(kHeight * f);
    const auto& src = source(ch);
    const cairo_format_t format = ch == 1 ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32;
    // Cairo dictates the row stride, so the packed source is copied row by row rather than as one
    // block.
    const int sstride = cairo_format_stride_for_width(format, kWidth);
    std::vector<uint8_t> in(size_t(sstride) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&src.data[size_t(y) * kWidth * ch], kWidth * ch, &in[size_t(y) * sstride]);
    // The surface uses this memory without copying it, so the vector must outlive the surface.
    cairo_surface_t* s = cairo_image_surface_create_for_data(in.data(), format, kWidth, kHeight, sstride);
    cairo_surface_t* d = cairo_image_surface_create(format, dw, dh);
    const auto filter = static_cast<cairo_filter_t>(state.range(2));
    for (auto _ : state) {
        cairo_t* cr = cairo_create(d);
        // The scale must be set before the source: cairo fixes the pattern to the user space in
        // effect when the source is set, so a later scale would not shrink the image.
        cairo_scale(cr, f, f);
        cairo_set_source_surface(cr, s, 0, 0);
        // The filter belongs to the pattern, and setting the source surface creates a new one, so
        // it has to be set again in each iteration.
        cairo_pattern_set_filter(cairo_get_source(cr), filter);
        // Replaces the destination instead of blending with what the previous iteration painted.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(d);
    }
    cairo_surface_destroy(d);
    cairo_surface_destroy(s);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

#ifdef QZ_HAVE_MAGICK
void BM_Resample_ImageMagick(benchmark::State& state) {
    const int ch = int(state.range(0));
    const double f = state.range(1) / 1000.0;
    const auto& src = source(ch);
    MagickWandGenesis();
    MagickWand* base = NewMagickWand();
    MagickConstituteImage(base, kWidth, kHeight, ch == 1 ? "I" : "RGBA", CharPixel, src.data.data());
    for (auto _ : state) {
        // Resizing replaces the image held by the wand, so each iteration needs a full-size clone;
        // reusing one would shrink an already reduced image. Cloning and destroying stay outside
        // the timing.
        state.PauseTiming();
        MagickWand* w = CloneMagickWand(base);
        state.ResumeTiming();
        MagickResizeImage(w, size_t(kWidth * f), size_t(kHeight * f), LanczosFilter, 1.0);
        state.PauseTiming();
        DestroyMagickWand(w);
        state.ResumeTiming();
    }
    DestroyMagickWand(base);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
#endif

// ---- JPEG decoding ----

const std::vector<uint8_t>& jpegFile(bool banded) {
    static std::vector<uint8_t> whole;
    static std::vector<uint8_t> bands;
    if (whole.empty()) {
        const auto pixels = qztest::makePattern(kWidth, kHeight, 3, 5);
        qztest::JpegOptions options;
        // 768 / 8 gives 96 rows per restart interval. The band height of 768 passed to
        // setBandSegment below must agree with it.
        options.restartRows = 768 / 8;
        options.bandSegment = true;
        qztest::JpegFile f = qztest::writeJpeg(pixels, options);
        // Copied before setBandSegment changes f, so this version lacks the band table.
        whole = f.bytes;
        // The same file with its four restart intervals declared as bands.
        std::vector<std::pair<uint32_t, uint32_t>> table;
        for (const auto& [off, len] : f.intervals) table.push_back({uint32_t(off), uint32_t(len)});
        qztest::setBandSegment(f, int(f.headerLength), int(f.heightOffset), 768, int(table.size()), table);
        bands = f.bytes;
    }
    return banded ? bands : whole;
}

// Arguments: banded, scale per mille.
void BM_Jpeg_Renderer(benchmark::State& state) {
    const auto& bytes = jpegFile(state.range(0) != 0);
    const float scale = float(state.range(1)) / 1000.0f;
    // One decoder serves all iterations, so its creation is not timed and decode() must work
    // repeatedly on it.
    auto decoder = qz::createImageDecoder(qztest::streamOf(bytes), qzsdk::kImageFormatJpg);
    for (auto _ : state) {
        qz::DecodedImage img;
        if (!decoder || !decoder->decode(img, qz::DecodeRgba, 4, scale)) {
            state.SkipWithError("decode failed");
            break;
        }
        // The caller owns the pixels. Freeing them in the loop also keeps memory from growing by
        // one image per iteration.
        std::free(img.pixels);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// libjpeg called directly into a fresh buffer, as any decoder that hands out whole images must.
void BM_Jpeg_LibjpegDirect(benchmark::State& state) {
    const auto& bytes = jpegFile(false);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        // Maps eighths to a denominator: 8 gives 1 (full size), 4 gives 2 (half). This must follow
        // jpeg_read_header, which resets the decompression defaults, and precede
        // jpeg_start_decompress, which fixes the output size.
        cinfo.scale_denom = static_cast<unsigned>(8 / state.range(0));
        cinfo.out_color_space = JCS_EXT_RGBA;
        cinfo.dct_method = JDCT_IFAST;
        jpeg_start_decompress(&cinfo);
        const size_t stride = size_t(cinfo.output_width) * 4;
        auto* out = static_cast<uint8_t*>(std::malloc(stride * cinfo.output_height));
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = out + cinfo.output_scanline * stride;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::free(out);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_Jpeg_Djpeg(benchmark::State& state) {
    const auto& bytes = jpegFile(false);
    const std::string path = "/tmp/qz_bench_12mp.jpg";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const std::string cmd = "djpeg -dct fast -scale " + std::to_string(state.range(0)) +
                            "/8 -outfile /dev/null " + path;
    for (auto _ : state) {
        // The measured time includes starting the shell and djpeg, and reading the file.
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("djpeg failed");
            // Leaving the loop rather than returning still lets the temporary file be removed.
            break;
        }
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

}  // namespace

BENCHMARK(BM_Resample_Renderer)->Args({1, 500})->Args({4, 500})->Args({1, 300})->Args({4, 300})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Resample_Cairo)
    ->Args({1, 500, CAIRO_FILTER_GOOD})->Args({4, 500, CAIRO_FILTER_GOOD})
    ->Args({4, 500, CAIRO_FILTER_BEST})->Args({4, 300, CAIRO_FILTER_GOOD})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef QZ_HAVE_MAGICK
BENCHMARK(BM_Resample_ImageMagick)->Args({1, 500})->Args({4, 500})->Args({4, 300})->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_Jpeg_Renderer)->Args({0, 1000})->Args({1, 1000})->Args({0, 500})->Args({1, 500})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Jpeg_LibjpegDirect)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time matters here because the decoding runs in a child process, whose work this process's
// CPU time leaves out.
BENCHMARK(BM_Jpeg_Djpeg)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
