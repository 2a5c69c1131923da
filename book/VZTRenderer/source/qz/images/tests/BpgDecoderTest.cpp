// BPG images decoded and compared with libde265's own frames; damaged containers refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BpgFixtures.h"
#include "MemoryStream.h"
#include "qz/images/BpgContainer.h"
#include "qz/images/ImageDecoder.h"

namespace {

using qztest::BpgWriteOptions;
using qztest::DecodedPlanes;

// A null result means the container was refused when the decoder was created, which the refusal
// tests below check for directly.
std::shared_ptr<qz::__ImageDecoder> bpgDecoder(const std::vector<uint8_t>& bytes) {
    return qz::createImageDecoder(qztest::streamOf(bytes), qzsdk::kImageFormatBpg);
}

// Pixels are packed with no padding between rows, so at() steps by width * channels. It does no
// bounds check, so tests must assert the size or channel count before reading samples.
struct Image {
    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<uint8_t> data;
    int at(int x, int y, int c) const { return data[(size_t(y) * width + x) * channels + c]; }
};

// Returns an Image with zero width and no data both when the decoder cannot be created and when
// decode() fails. The pixel buffer belongs to the caller after a successful decode and is released
// here with std::free.
Image decodeBpg(const std::vector<uint8_t>& bytes, int mode, float scale = 1.0f) {
    auto decoder = bpgDecoder(bytes);
    if (!decoder) return {};
    qz::DecodedImage img;
    if (!decoder->decode(img, mode, 4, scale)) return {};
    Image out{img.width, img.height, qz::bytesPerPixel(img.format), {}};
    // Rows are copied one at a time because the decoder's stride may be wider than width *
    // channels.
    for (uint32_t y = 0; y < img.height; ++y) {
        const uint8_t* row = img.pixels + size_t(y) * img.stride;
        out.data.insert(out.data.end(), row, row + size_t(img.width) * out.channels);
    }
    std::free(img.pixels);
    return out;
}

// Rounds before clamping, so 254.6 becomes 255 and -3.2 becomes -3 and then 0.
uint8_t clampByte(double v) {
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// Full-range BT.601 and the plain G, B, R planes: the conversions as the format defines them.
void expectedRgb(int space, int y, int cb, int cr, uint8_t rgb[3]) {
    // In this colour space the first plane is green, the second blue and the third red, so samples
    // are only reordered. Any other value of space takes the BT.601 path: y 100, cb 128, cr 228
    // gives red 240, green 29, blue 100.
    if (space == 1) {
        rgb[0] = uint8_t(cr), rgb[1] = uint8_t(y), rgb[2] = uint8_t(cb);
        return;
    }
    rgb[0] = clampByte(y + 1.402 * (cr - 128));
    rgb[1] = clampByte(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128));
    rgb[2] = clampByte(y + 1.772 * (cb - 128));
}

// Holds the encoded streams, the finished container and the reference planes together. The two
// alpha members stay empty unless make() is asked for alpha.
struct Fixture {
    std::vector<uint8_t> colorStream;
    std::vector<uint8_t> alphaStream;
    std::vector<uint8_t> bpg;
    DecodedPlanes color;
    DecodedPlanes alpha;
};

// Encodes, wraps and decodes the reference planes. Sizes are coded sizes; the picture may
// be smaller by an odd column and row.
Fixture make(const std::string& csp, int width, int height, BpgWriteOptions options,
             bool withAlpha = false, const std::string& x265Options = "--qp 24") {
    Fixture f;
    f.colorStream = qztest::x265Encode(qztest::makeYuv(width, height, csp, 3), x265Options);
    EXPECT_FALSE(f.colorStream.empty()) << "x265 failed; run scripts/install-deps.sh";
    // A size left at 0 means the full coded size. A smaller size set by the caller goes into the
    // container only, while the encoder and the reference planes keep the coded size.
    if (options.width == 0) options.width = uint32_t(width);
    if (options.height == 0) options.height = uint32_t(height);
    if (withAlpha) {
        // Alpha is a separate monochrome stream of the same coded size. It uses another seed, so
        // its pattern differs from luma and a mix-up of the two would show.
        f.alphaStream = qztest::x265Encode(qztest::makeYuv(width, height, "i400", 9), "--qp 10");
        EXPECT_TRUE(qztest::de265Decode(f.alphaStream, f.alpha));
    }
    f.bpg = qztest::writeBpg(options, f.colorStream, withAlpha ? &f.alphaStream : nullptr);
    EXPECT_FALSE(f.bpg.empty());
    // The reference comes from the encoded stream, not from the source pattern, so x265's losses
    // are on both sides of the comparison and cancel out.
    EXPECT_TRUE(qztest::de265Decode(f.colorStream, f.color));
    return f;
}

// codedWidth and codedHeight go to the encoder, width and height into the container. Where they
// differ, the decoder must drop the extra column or row, as with 38x22 shown as 37x21.
struct BpgCase {
    const char* name;
    std::string csp;
    int codedWidth, codedHeight;
    uint32_t width, height;
    int pixelFormat;
    int colorSpace;
    bool alpha;
};
// GoogleTest finds this overload by its name and uses it to print the parameter when a case fails.
void PrintTo(const BpgCase& c, std::ostream* os) {
    *os << c.name;
}

const BpgCase kCases[] = {
    {"gray", "i400", 40, 24, 40, 24, qz::bpg::kGray, 0, false},
    {"gray_odd_size", "i400", 38, 22, 37, 21, qz::bpg::kGray, 0, false},
    {"ycbcr444", "i444", 48, 32, 48, 32, qz::bpg::k444, qz::bpg::kYCbCr601, false},
    {"ycbcr420_odd_size", "i420", 38, 22, 37, 21, qz::bpg::k420, qz::bpg::kYCbCr601, false},
    {"rgb444", "i444", 32, 16, 31, 16, qz::bpg::k444, qz::bpg::kRGB, false},
    {"ycbcr420_alpha", "i420", 40, 24, 40, 24, qz::bpg::k420, qz::bpg::kYCbCr601, true},
};

class BpgDecodes : public ::testing::TestWithParam<BpgCase> {};

TEST_P(BpgDecodes, EqualLibde265sOwnFrame) {
    const BpgCase& c = GetParam();
    BpgWriteOptions options;
    options.pixelFormat = c.pixelFormat;
    options.colorSpace = c.colorSpace;
    options.width = c.width;
    options.height = c.height;
    const Fixture f = make(c.csp, c.codedWidth, c.codedHeight, options, c.alpha);
    auto decoder = bpgDecoder(f.bpg);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->width(), c.width);
    EXPECT_EQ(decoder->height(), c.height);
    // Gray is tested first, so a gray picture would be expected to report ColorGray even with
    // alpha.
    EXPECT_EQ(decoder->colorType(), c.pixelFormat == 0 ? qz::ColorGray
                                    : c.alpha          ? qz::ColorAlpha
                                                       : qz::ColorOpaque);

    const Image gray = decodeBpg(f.bpg, qz::DecodeGray);
    ASSERT_EQ(gray.channels, 1);
    ASSERT_EQ(gray.width, c.width);
    ASSERT_EQ(gray.height, c.height);
    const Image rgba = decodeBpg(f.bpg, qz::DecodeRgba);
    ASSERT_EQ(rgba.channels, 4);
    ASSERT_EQ(rgba.width, c.width);
    // For i420 one chroma sample serves a 2x2 block: columns 0 and 1 both read chroma column 0.
    // The expected colours therefore repeat chroma samples and do not interpolate between them.
    const int subX = c.csp == "i420" ? 2 : 1, subY = subX;
    int worst = 0;
    for (int y = 0; y < int(c.height); ++y) {
        for (int x = 0; x < int(c.width); ++x) {
            const int Y = f.color.sample(0, x, y);
            uint8_t want[3] = {uint8_t(Y), uint8_t(Y), uint8_t(Y)};
            if (c.pixelFormat != qz::bpg::kGray) {
                expectedRgb(c.colorSpace, Y, f.color.sample(1, x / subX, y / subY),
                            f.color.sample(2, x / subX, y / subY), want);
            }
            // For YCbCr pictures gray must be the luma sample unchanged. RGB has no luma plane, so
            // a weighted sum is expected. The weights add up to 511, and the added 255 lets white
            // reach the top: (255 * 511 + 255) >> 9 is 255, where without it the result would be
            // 254.
            const int wantGray = c.colorSpace == qz::bpg::kRGB
                                     ? (153 * want[0] + 300 * want[1] + 58 * want[2] + 255) >> 9
                                     : Y;
            ASSERT_EQ(gray.at(x, y, 0), wantGray) << x << "," << y;
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(rgba.at(x, y, ch) - want[ch]));
            // Alpha involves no colour conversion, so it must match exactly; a picture without an
            // alpha stream must come out opaque.
            ASSERT_EQ(rgba.at(x, y, 3), c.alpha ? f.alpha.sample(0, x, y) : 255) << x << "," << y;
        }
    }
    EXPECT_LE(worst, 1);  // floating-point rounding of the conversion
}

INSTANTIATE_TEST_SUITE_P(Kinds, BpgDecodes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first half checks that limited-range luma is stretched, with 16 becoming 0, 126 becoming 128
// and 235 becoming 255. The second half checks that premultiplied colour is divided by alpha again
// on output.
TEST(BpgDecoder, LimitedRangeAndPremultipliedAlpha) {
    BpgWriteOptions options;
    options.limitedRange = true;
    const Fixture gray = make("i400", 32, 16, options);
    const Image img = decodeBpg(gray.bpg, qz::DecodeGray);
    ASSERT_EQ(img.width, 32u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(img.at(x, y, 0),
                      clampByte((gray.color.sample(0, x, y) - 16) * 255.0 / 219.0));

    BpgWriteOptions pre;
    pre.pixelFormat = qz::bpg::k444;
    pre.premultiplied = true;
    const Fixture f = make("i444", 32, 16, pre, true);
    const Image rgba = decodeBpg(f.bpg, qz::DecodeRgba);
    ASSERT_EQ(rgba.width, 32u);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int a = f.alpha.sample(0, x, y);
            ASSERT_EQ(rgba.at(x, y, 3), a);
            uint8_t stored[3];
            expectedRgb(0, f.color.sample(0, x, y), f.color.sample(1, x, y),
                        f.color.sample(2, x, y), stored);
            for (int ch = 0; ch < 3; ++ch) {
                // Undoes the premultiplication with rounding: stored 50 at alpha 100 gives (12750
                // + 50) / 100 = 128. Zero alpha has no colour to recover and must give 0, and
                // results above 255 are capped.
                const int want = a == 0 ? 0 : std::min(255, (stored[ch] * 255 + a / 2) / a);
                // The conversion may be off by one before the division, and dividing by alpha
                // magnifies that error by 255 / a. At alpha 10 the allowed difference is 26, at
                // alpha 255 it is 2.
                ASSERT_NEAR(rgba.at(x, y, ch), want, a == 0 ? 0 : 255 / a + 1) << x << "," << y;
            }
        }
    }
}

TEST(BpgDecoder, ExtensionsAndOpenEndedDataDecodeTheSame) {
    BpgWriteOptions plain;
    const Fixture f = make("i400", 24, 16, plain);
    BpgWriteOptions extended = plain;
    // The size is set by hand because writeBpg() writes it as given; only make() replaces a zero
    // with the coded size.
    extended.width = 24;
    extended.height = 16;
    // Covers an extension with no bytes, and a tag and a length above 127 that each take two 7-bit
    // groups.
    extended.extensions = {{1, {1, 2, 3}}, {5, {}}, {300, std::vector<uint8_t>(200, 7)}};
    extended.lengthToEnd = true;
    const std::vector<uint8_t> other = qztest::writeBpg(extended, f.colorStream);
    const Image a = decodeBpg(f.bpg, qz::DecodeGray), b = decodeBpg(other, qz::DecodeGray);
    ASSERT_EQ(a.width, 24u);
    EXPECT_EQ(a.data, b.data);
    const Image half = decodeBpg(f.bpg, qz::DecodeGray, 0.5f);
    EXPECT_EQ(half.width, 12u);
    EXPECT_EQ(half.height, 8u);
}

TEST(BpgDecoder, BadContainersAreRefused) {
    const Fixture f = make("i400", 24, 16, BpgWriteOptions{});
    ASSERT_TRUE(bpgDecoder(f.bpg));
    // Every cut inside the header and compact sequence header.
    qz::bpg::Container parsed;
    ASSERT_TRUE(qz::bpg::parseContainer(f.bpg.data(), f.bpg.size(), 1u << 26, parsed));
    // The last cut keeps all headers but no picture data, and that must be refused as well. The
    // first one is an empty stream.
    for (size_t keep = 0; keep <= parsed.dataOffset; ++keep) {
        std::vector<uint8_t> cut(f.bpg.begin(), f.bpg.begin() + std::ptrdiff_t(keep));
        EXPECT_TRUE(bpgDecoder(cut) == nullptr) << keep;
    }
    // Each entry overwrites one byte of a good file. Byte 4 holds pixel format, alpha flag and bit
    // depth minus 8; byte 5 holds colour space and flags; byte 6 is the whole width, since 24 fits
    // in one 7-bit group.
    struct Mutation {
        const char* name;
        size_t at;
        uint8_t value;
    } mutations[] = {
        {"magic", 3, 0xFA},
        {"cmyk_plane", 5, uint8_t(f.bpg[5] | 0x04)},  // alpha2 without alpha1
        {"bit_depth_15", 4, uint8_t((f.bpg[4] & 0xF0) | 7)},
        {"pixel_format_6", 4, uint8_t((f.bpg[4] & 0x1F) | 0xC0)},
        {"colour_space_5", 5, uint8_t((f.bpg[5] & 0x0F) | 0x50)},
        {"width_zero", 6, 0},
    };
    for (const Mutation& m : mutations) {
        std::vector<uint8_t> bad = f.bpg;
        bad[m.at] = m.value;
        EXPECT_TRUE(bpgDecoder(bad) == nullptr) << m.name;
    }
    // Sizes that point past the end, and a picture above the pixel cap.
    std::vector<uint8_t> head = {'B', 'P', 'G', 0xFB, 0x00, 0x08};
    // Captures head by reference, so a later change to head alters what the following calls build.
    auto with = [&](std::initializer_list<uint32_t> numbers, std::vector<uint8_t> tail) {
        std::vector<uint8_t> out = head;
        for (uint32_t n : numbers) qztest::putUe7(out, n);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    EXPECT_TRUE(bpgDecoder(with({16, 16, 0, 1000}, {1, 2})) == nullptr);  // extension length
    // The extension block is 3 bytes long: tag 1, length 9 and a single byte of content. The inner
    // length runs past the block.
    EXPECT_TRUE(bpgDecoder(with({16, 16, 0, 3, 1, 9}, {0})) == nullptr);  // tag length
    // Clears the extension flag, so the third number is followed directly by the compact sequence
    // header.
    head[5] = 0;
    EXPECT_TRUE(bpgDecoder(with({16, 16, 5000}, {1, 0x80})) == nullptr);  // picture length
    EXPECT_TRUE(bpgDecoder(with({1u << 20, 1u << 20, 0}, {1, 0x80, 1})) == nullptr);
    EXPECT_TRUE(bpgDecoder(with({16, 16, 0}, {1, 0x30, 1})) == nullptr);  // coding blocks of 512

    // A sound container over HEVC data that decodes to nothing.
    std::vector<uint8_t> garbage = f.bpg;
    // Only the bytes after the headers are replaced, so the container still parses and the failure
    // has to come from decode().
    std::fill(garbage.begin() + std::ptrdiff_t(parsed.dataOffset), garbage.end(), 0x5A);
    auto decoder = bpgDecoder(garbage);
    ASSERT_TRUE(decoder);
    // The nines are markers: a failed decode must leave the caller's width as it was.
    qz::DecodedImage img{9, 9, 9, 0, nullptr};
    EXPECT_FALSE(decoder->decode(img, qz::DecodeGray, 4, 1.0f));
    EXPECT_EQ(img.width, 9u);
}

}  // namespace

namespace {

// Writes the BPG fuzzer's seeds when QZ_WRITE_CORPUS names the corpus root.
TEST(SeedCorpus, DISABLED_WriteBpgSeeds) {
    // Needs both the environment variable and GoogleTest's switch for running disabled tests, so a
    // normal test run writes nothing.
    const char* root = std::getenv("QZ_WRITE_CORPUS");
    if (root == nullptr) GTEST_SKIP();
    // Puts one option byte in front of the BPG bytes. The target directory must already exist,
    // because fopen does not create it. A failed ASSERT leaves only this lambda, so the remaining
    // seeds are still attempted.
    auto write = [&](const std::string& name, uint8_t option, const std::vector<uint8_t>& bytes) {
        const std::string path = std::string(root) + "/bpg_container_fuzzer/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fputc(option, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    BpgWriteOptions gray;
    write("gray", 0x00, make("i400", 16, 16, gray).bpg);
    BpgWriteOptions odd;
    odd.pixelFormat = qz::bpg::k420;
    odd.width = 15;
    odd.height = 13;
    odd.extensions = {{1, {1, 2}}};
    write("ycbcr420_odd_extension", 0x01, make("i420", 16, 16, odd).bpg);
    BpgWriteOptions alpha;
    alpha.pixelFormat = qz::bpg::k444;
    alpha.colorSpace = qz::bpg::kYCgCo;
    alpha.premultiplied = true;
    alpha.lengthToEnd = true;
    write("ycgco444_alpha_half", 0x03, make("i444", 16, 16, alpha, true).bpg);
    BpgWriteOptions limited;
    limited.limitedRange = true;
    limited.colorSpace = qz::bpg::kYCbCr709;
    limited.pixelFormat = qz::bpg::k420Video;
    write("bt709_limited", 0x05, make("i420", 16, 16, limited, false, "--qp 40").bpg);
}

}  // namespace
