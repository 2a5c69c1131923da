// Tests of the PNG decoder: decodes compared with libpng, scaled decodes, strides, bad input,
// and the decoder factory and pixel helpers.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <limits>

#include <cstdlib>
#include <cstring>

#include "ImageFixtures.h"
#include "MemoryStream.h"
#include "qz/images/ImageDecoder.h"
#include "qz/images/ResampleFilter.h"

namespace {

using qztest::Pixels;
using qztest::PngOptions;

// Writes PNG files with chosen colour types and depths, decodes them, and compares the pixels with
// a direct libpng read that is converted or scaled by the library's helpers. Damaged files are
// built by editing or cutting a good one, and must fail either at creation or at decode. The last
// tests call the factory, the finishing step and the pixel helpers on their own. A decoded or
// finished image owns a malloc buffer that the test frees, except after a failure.
std::shared_ptr<qz::__ImageDecoder> pngDecoder(const std::vector<uint8_t>& bytes) {
    return qz::createImageDecoder(qztest::streamOf(bytes), qzsdk::kImageFormatPng);
}

// The decoded image packed, without the stride's padding.
Pixels pngDecoderPacked(const qz::DecodedImage& img) {
    const int ch = qz::bytesPerPixel(img.format);
    Pixels p{int(img.width), int(img.height), ch, {}};
    for (uint32_t y = 0; y < img.height; ++y) {
        const uint8_t* row = img.pixels + size_t(y) * img.stride;
        p.data.insert(p.data.end(), row, row + size_t(img.width) * ch);
    }
    return p;
}

// The expected colour type is also used to choose the form of the direct libpng read, so a wrong
// value here breaks the pixel comparison too.
struct PngCase {
    const char* name;
    PngOptions options;
    int expectedColorType;
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

// RGB and palette images expect ColorAlpha when the fourth option is set and ColorOpaque
// otherwise.
const PngCase kPngCases[] = {
    {"gray8", {PNG_COLOR_TYPE_GRAY, 8}, qz::ColorGray},
    {"gray1", {PNG_COLOR_TYPE_GRAY, 1}, qz::ColorGray},
    {"gray4_interlaced", {PNG_COLOR_TYPE_GRAY, 4, true}, qz::ColorGray},
    {"gray16", {PNG_COLOR_TYPE_GRAY, 16}, qz::ColorGray},
    {"gray_alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, qz::ColorAlpha},
    {"rgb8", {PNG_COLOR_TYPE_RGB, 8}, qz::ColorOpaque},
    {"rgb16_interlaced", {PNG_COLOR_TYPE_RGB, 16, true}, qz::ColorOpaque},
    {"rgb_trns", {PNG_COLOR_TYPE_RGB, 8, false, true}, qz::ColorAlpha},
    {"rgba8", {PNG_COLOR_TYPE_RGB_ALPHA, 8}, qz::ColorAlpha},
    {"palette8", {PNG_COLOR_TYPE_PALETTE, 8}, qz::ColorOpaque},
    {"palette2", {PNG_COLOR_TYPE_PALETTE, 2}, qz::ColorOpaque},
    {"palette_trns", {PNG_COLOR_TYPE_PALETTE, 8, false, true}, qz::ColorAlpha},
};

class PngDecodes : public ::testing::TestWithParam<PngCase> {};

// At scale 1 the decoder gives exactly what libpng gives, in the format the mode asks for.
TEST_P(PngDecodes, EqualsDirectLibpngRead) {
    const PngCase& c = GetParam();
    // Only the RGBA type gets a pattern with four channels; the others, grey with alpha included,
    // are written from three.
    const int inChannels = c.options.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    auto bytes = qztest::writePng(qztest::makePattern(37, 23, inChannels, 5), c.options);
    auto decoder = pngDecoder(bytes);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->width(), 37u);
    EXPECT_EQ(decoder->height(), 23u);
    EXPECT_EQ(decoder->colorType(), c.expectedColorType);

    const bool gray = c.expectedColorType == qz::ColorGray;
    // Grey images are read as one channel, all others as RGBA. The other mode's expected pixels
    // are derived from this single read below.
    const Pixels direct = qztest::readPngDirect(bytes, !gray);
    for (int mode : {qz::DecodeGray, qz::DecodeRgba}) {
        qz::DecodedImage img;
        // Alignment 8 forces padding at this width: 37 grey bytes need a stride of at least 40,
        // and 148 RGBA bytes one of at least 152.
        ASSERT_TRUE(decoder->decode(img, mode, 8, 1.0f));
        EXPECT_EQ(img.stride % 8, 0u);
        Pixels got = pngDecoderPacked(img);
        std::free(img.pixels);
        Pixels want = direct;
        if (gray && mode == qz::DecodeRgba) {
            want.channels = 4;
            want.data.clear();
            for (uint8_t g : direct.data) want.data.insert(want.data.end(), {g, g, g, 0xFF});
        } else if (!gray && mode == qz::DecodeGray) {
            // Uses the library's own conversion, so this checks that the decoder applies it, not
            // that its weights are right. PixelConversions checks the weights.
            want.channels = 1;
            want.data.assign(size_t(want.width) * want.height, 0);
            qz::rgbaToGray(direct.data.data(), direct.width, direct.height, direct.width * 4,
                           want.data.data(), want.width);
        }
        EXPECT_EQ(got.channels, want.channels);
        EXPECT_EQ(got.data, want.data) << "mode " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngDecodes, ::testing::ValuesIn(kPngCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Opaque images must be scaled with Lanczos and images with alpha with the triangle kernel. The
// expected pixels come from scaling the libpng read with the kernel named in the case.
TEST(PngDecoder, ScaledDecodeUsesTheKernelOfTheColourType) {
    struct Case {
        int colorType, channels;
        bool lanczos;
    } cases[] = {{PNG_COLOR_TYPE_RGB, 3, true}, {PNG_COLOR_TYPE_RGB_ALPHA, 4, false}};
    for (const Case& c : cases) {
        auto bytes = qztest::writePng(qztest::makePattern(200, 100, c.channels, 9), {c.colorType, 8});
        const Pixels direct = qztest::readPngDirect(bytes, true);
        std::vector<uint8_t> want(100 * 50 * 4);
        qz::ResampleFilter::imageRescale(direct.data.data(), 200, 100, 800, want.data(), 100, 50,
                                         400, c.lanczos, 4, 4, false);
        qz::DecodedImage img;
        // The decoder is a temporary that is gone after this statement, while img.pixels is still
        // read and freed below. The buffer must therefore not belong to the decoder.
        ASSERT_TRUE(pngDecoder(bytes)->decode(img, qz::DecodeRgba, 4, 0.5f));
        EXPECT_EQ(img.width, 100u);
        EXPECT_EQ(img.height, 50u);
        EXPECT_EQ(pngDecoderPacked(img).data, want);
        std::free(img.pixels);
    }
}

// Sizes round to nearest: at 0.333, 200 gives 66.6 and so 67, and 100 gives 33.3 and so 33. The 1
// x 1000 image keeps its size at 0.1, because its width cannot shrink below one pixel.
TEST(PngDecoder, ScaledSizes) {
    struct Case {
        int w, h;
        float scale;
        uint32_t ew, eh;
    } cases[] = {{200, 100, 0.5f, 100, 50}, {200, 100, 0.333f, 67, 33}, {1, 1000, 0.1f, 1, 1000},
                 {3, 2, 1.0f, 3, 2}, {10, 10, 2.5f, 25, 25}};
    for (const Case& c : cases) {
        auto bytes = qztest::writePng(qztest::makePattern(c.w, c.h, 3, 2), {PNG_COLOR_TYPE_GRAY, 8});
        qz::DecodedImage img;
        ASSERT_TRUE(pngDecoder(bytes)->decode(img, qz::DecodeGray, 4, c.scale));
        EXPECT_EQ(img.width, c.ew);
        EXPECT_EQ(img.height, c.eh);
        std::free(img.pixels);
    }
}

TEST(PngDecoder, FinishingStepResults) {
    // A 1 × 1000 image at 0.1: the scale is raised to 1, nothing is resampled.
    qz::DecodedImage img{1, 1000, 4, qz::Gray8, static_cast<uint8_t*>(std::malloc(4000))};
    std::memset(img.pixels, 7, 4000);
    // The result tells what happened: 2 here, where the image stays as it is, 1 below, where the
    // format changes, and 0 for a failure.
    EXPECT_EQ(qz::finishDecodedImage(img, 0.1f, 4, qz::Gray8, qz::DecodeGray, qz::ColorGray), 2);
    EXPECT_EQ(img.width, 1u);
    EXPECT_EQ(img.height, 1000u);
    // The width is still 1, so 0.5 does not shrink the image either; only the widening to RGBA
    // happens, and the stride becomes 4.
    EXPECT_EQ(qz::finishDecodedImage(img, 0.5f, 4, qz::Gray8, qz::DecodeRgba, qz::ColorGray), 1);
    EXPECT_EQ(img.format, qz::Rgba32);
    EXPECT_EQ(img.stride, 4u);
    std::free(img.pixels);
    // Bad scales fail and release the pixels.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // The buffer comes from malloc because the finishing step releases it on failure. The null
        // check below shows that nothing is left for the test to free.
        qz::DecodedImage b{4, 4, 4, qz::Gray8, static_cast<uint8_t*>(std::malloc(16))};
        EXPECT_EQ(qz::finishDecodedImage(b, bad, 4, qz::Gray8, qz::DecodeGray, qz::ColorGray), 0);
        EXPECT_EQ(b.pixels, nullptr);
    }
}

// Three grey pixels fill 3 bytes and are padded to 4; as RGBA they fill 12, already a multiple of
// 4.
TEST(PngDecoder, StrideFollowsTheAlignment) {
    auto bytes = qztest::writePng(qztest::makePattern(3, 2, 3, 1), {PNG_COLOR_TYPE_GRAY, 8});
    qz::DecodedImage img;
    ASSERT_TRUE(pngDecoder(bytes)->decode(img, qz::DecodeGray, 4, 1.0f));
    EXPECT_EQ(img.stride, 4u);
    std::free(img.pixels);
    ASSERT_TRUE(pngDecoder(bytes)->decode(img, qz::DecodeRgba, 4, 1.0f));
    EXPECT_EQ(img.stride, 12u);
    std::free(img.pixels);
}

TEST(PngDecoder, RejectsWhatItCannotRead) {
    auto good = qztest::writePng(qztest::makePattern(16, 16, 3, 1), {PNG_COLOR_TYPE_RGB, 8});
    auto grayTrns = qztest::writePng(qztest::makePattern(8, 8, 1, 1), {PNG_COLOR_TYPE_GRAY, 8, false, true});
    std::vector<uint8_t> badSignature = good;
    badSignature[1] = 'X';
    // One byte short of the 8-byte PNG signature.
    std::vector<uint8_t> shortStream(good.begin(), good.begin() + 7);
    // The signature takes 8 bytes and the whole IHDR chunk 25, so the stream ends right after a
    // complete header with no image data behind it.
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 33);
    for (const auto* bytes : {&grayTrns, &badSignature, &shortStream, &headerOnly}) {
        auto decoder = pngDecoder(*bytes);
        // A decoder for the format exists, but holds null.
        EXPECT_FALSE(decoder);
    }
    // Truncated image data: the header reads, the decode fails and leaves `out` alone.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 40);
    auto decoder = pngDecoder(truncated);
    ASSERT_TRUE(decoder);
    // Marker values that a successful decode would replace, so finding them unchanged shows that
    // the failure wrote nothing.
    qz::DecodedImage img{1, 2, 3, qz::Bgra32, nullptr};
    EXPECT_FALSE(decoder->decode(img, qz::DecodeRgba, 4, 1.0f));
    EXPECT_EQ(img.width, 1u);
    EXPECT_EQ(img.format, qz::Bgra32);
}

TEST(PngDecoder, HugeDimensionsAreRefused) {
    // A header claiming 100000 × 100000 pixels: over the pixel cap, never allocated.
    auto bytes = qztest::writePng(qztest::makePattern(4, 4, 1, 1), {PNG_COLOR_TYPE_GRAY, 8});
    // PNG stores its numbers highest byte first, hence the shifts of 24, 16, 8 and 0.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    // Width and height follow the 8-byte signature and the chunk's length and type, which puts
    // them at offsets 16 and 20.
    put32(16, 100000);
    put32(20, 100000);
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12. It has
    // to be renewed, or the file could be refused for a bad checksum and not for its size.
    const uint32_t crc = uint32_t(crc32(0, &bytes[12], 17));
    put32(29, crc);
    EXPECT_FALSE(pngDecoder(bytes));
}

// An unsupported format, a bare format value of 1 and a missing stream must each give a null
// pointer, even though the bytes are a valid PNG.
TEST(ImageDecoderFactory, FormatsWithoutDecoderGiveNoPointer) {
    auto bytes = qztest::writePng(qztest::makePattern(4, 4, 3, 1), {PNG_COLOR_TYPE_RGB, 8});
    EXPECT_FALSE(qz::createImageDecoder(qztest::streamOf(bytes), qzsdk::kImageFormatGif));
    EXPECT_FALSE(qz::createImageDecoder(qztest::streamOf(bytes), qzsdk::eImageFileFormat(1)));
    EXPECT_FALSE(qz::createImageDecoder(nullptr, qzsdk::kImageFormatPng));
}

TEST(ImageDecoderHelpers, PixelConversions) {
    // Groups of 8 use the 8-bit weights, the rest the 9-bit weights.
    std::vector<uint8_t> rgba(10 * 4);
    for (int i = 0; i < 10; ++i) {
        rgba[i * 4] = 200, rgba[i * 4 + 1] = 100, rgba[i * 4 + 2] = 50, rgba[i * 4 + 3] = 9;
    }
    std::vector<uint8_t> gray(10);
    // Ten pixels make one group of 8 and a rest of 2, so gray[0] and gray[9] come from different
    // formulas. Both give 124 here: 31900 >> 8 and 63755 >> 9.
    qz::rgbaToGray(rgba.data(), 10, 1, 40, gray.data(), 10);
    EXPECT_EQ(gray[0], (77 * 200 + 151 * 100 + 28 * 50) >> 8);
    EXPECT_EQ(gray[9], (153 * 200 + 300 * 100 + 58 * 50 + 255) >> 9);
    qz::grayscaleInPlace(rgba.data(), 10, 1, 40);
    EXPECT_EQ(rgba[0], gray[9]);
    EXPECT_EQ(rgba[2], gray[9]);
    // The grey value replaces the colour channels only; alpha keeps its 9.
    EXPECT_EQ(rgba[3], 9);
    EXPECT_EQ(qz::bytesPerPixel(7), 0);
    // Two rows of one RGBA pixel, each followed by a gap of 2 bytes, which makes the stride 6. The
    // swap must skip the gaps, and the fill must touch nothing else.
    std::vector<uint8_t> buf = {1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0};
    qz::swapRedBlue(buf.data(), 1, 2, 6);
    qz::fillStrideGap(1, 2, 6, qz::Rgba32, buf.data(), 0xEE);
    EXPECT_EQ(buf, (std::vector<uint8_t>{3, 2, 1, 4, 0xEE, 0xEE, 7, 6, 5, 8, 0xEE, 0xEE}));
}

}  // namespace
