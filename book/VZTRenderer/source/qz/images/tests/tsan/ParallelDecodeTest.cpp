// The resampler's workers and the banded JPEG threads, run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "../ImageFixtures.cpp"
#include "../MemoryStream.h"
#include "qz/images/ImageDecoder.h"
#include "qz/images/ResampleFilter.h"

namespace {

// Runs the resampler and the JPEG decoder on several threads and compares each result with a
// reference, so wrong pixels show as well as data races. rescale() fills a tightly packed buffer
// of dw × dh × channels bytes, which makes whole vectors comparable. The resampling test computes
// its references before a thread starts; the JPEG test decodes one picture twice, with and without
// a band table.
std::vector<uint8_t> rescale(const qztest::Pixels& src, int dw, int dh) {
    std::vector<uint8_t> out(size_t(dw) * dh * src.channels);
    qz::ResampleFilter::imageRescale(src.data.data(), src.width, src.height, src.width * src.channels,
                                     out.data(), dw, dh, dw * src.channels, true, src.channels,
                                     src.channels, false);
    return out;
}

TEST(ParallelResample, CallersShareTheWeightCache) {
    const auto gray = qztest::makePattern(300, 200, 1, 1);
    const auto rgba = qztest::makePattern(260, 150, 4, 2);
    const auto expectGray = rescale(gray, 170, 90);
    const auto expectRgba = rescale(rgba, 100, 140);
    std::vector<std::thread> callers;
    // Each thread writes only its own element. The elements are ints because the packed bits of a
    // std::vector<bool> share storage, and writing neighbours from two threads would itself be a
    // race.
    std::vector<int> ok(6, 0);
    for (int i = 0; i < 6; ++i) {
        callers.emplace_back([&, i] {
            ok[i] = i % 2 ? rescale(gray, 170, 90) == expectGray : rescale(rgba, 100, 140) == expectRgba;
        });
    }
    for (auto& t : callers) t.join();
    for (int v : ok) EXPECT_TRUE(v);
}

TEST(ParallelJpeg, BandsDecodeOnTheirOwnThreads) {
    qztest::JpegOptions options;
    options.restartRows = 64 / 8;
    options.bandSegment = true;
    qztest::JpegFile f = qztest::writeJpeg(qztest::makePattern(120, 250, 3, 4), options);
    // Copied before setBandSegment() is given the file, so this one stays as written and serves as
    // the reference.
    const std::vector<uint8_t> whole = f.bytes;
    std::vector<std::pair<uint32_t, uint32_t>> table;
    for (const auto& [off, len] : f.intervals) table.push_back({uint32_t(off), uint32_t(len)});
    // 250 rows in bands of 64 make three full bands and a last one of 58 rows, hence four
    // intervals.
    ASSERT_EQ(table.size(), 4u);
    qztest::setBandSegment(f, int(f.headerLength), int(f.heightOffset), 64, 4, table);
    for (float scale : {1.0f, 0.5f}) {
        qz::DecodedImage banded, plain;
        auto a = qz::createImageDecoder(qztest::streamOf(f.bytes), qzsdk::kImageFormatJpg);
        auto b = qz::createImageDecoder(qztest::streamOf(whole), qzsdk::kImageFormatJpg);
        ASSERT_TRUE(a->decode(banded, qz::DecodeRgba, 4, scale));
        ASSERT_TRUE(b->decode(plain, qz::DecodeRgba, 4, scale));
        EXPECT_EQ(banded.height, plain.height);
        EXPECT_EQ(0, std::memcmp(banded.pixels, plain.pixels, size_t(plain.height) * plain.stride));
        std::free(banded.pixels);
        std::free(plain.pixels);
    }
}

}  // namespace
