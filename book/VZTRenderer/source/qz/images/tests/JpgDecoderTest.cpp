// Tests of the JPEG decoder: decodes compared with djpeg, scaling, grey images, bad input and
// banded files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ImageFixtures.h"
#include "MemoryStream.h"
#include "qz/images/ImageDecoder.h"
#include "qz/images/JpgDecoder.h"
#include "qz/images/ResampleFilter.h"

namespace {

using qztest::JpegFile;
using qztest::JpegOptions;
using qztest::Pixels;

// Decodes generated JPEG files and compares the pixels byte for byte with what djpeg makes of the
// same data. `decodeJpeg` runs the decoder and strips row padding, while `reference` brings
// djpeg's output into the same layout, so the two vectors compare directly. The banded tests build
// a file with `makeBanded`, write its table with `describe` and tell from the image that comes out
// whether the table was used. A disabled test at the end writes sample PNG and JPEG files to disk.
std::shared_ptr<qz::__ImageDecoder> jpgDecoder(const std::vector<uint8_t>& bytes) {
    return qz::createImageDecoder(qztest::streamOf(bytes), qzsdk::kImageFormatJpg);
}

// Copies the rows without the padding that `stride` may add, since padding bytes would spoil a
// comparison of whole vectors. With a stride of 204 for 203 gray pixels, one byte per row is
// dropped.
Pixels packed(const qz::DecodedImage& img) {
    const int ch = qz::bytesPerPixel(img.format);
    Pixels p{int(img.width), int(img.height), ch, {}};
    for (uint32_t y = 0; y < img.height; ++y) {
        const uint8_t* row = img.pixels + size_t(y) * img.stride;
        p.data.insert(p.data.end(), row, row + size_t(img.width) * ch);
    }
    return p;
}

// Decodes and packs; an empty result when the decode fails.
Pixels decodeJpeg(const std::vector<uint8_t>& bytes, int mode, float scale, int align = 4) {
    auto decoder = jpgDecoder(bytes);
    // Both failures, no decoder and a failed decode, end as an empty `Pixels`; tests recognise
    // them by a width of 0.
    if (!decoder) return {};
    qz::DecodedImage img;
    if (!decoder->decode(img, mode, align, scale)) return {};
    Pixels p = packed(img);
    // The decoded buffer belongs to the caller and is released with `free`, after `packed` has
    // copied it.
    std::free(img.pixels);
    return p;
}

// What djpeg gives, in the layout the decoder hands out for `mode`.
Pixels reference(const std::vector<uint8_t>& bytes, int denom, int mode, bool grayImage) {
    Pixels ref;
    // Gray output is requested only for colour images; a gray file gives one channel without the
    // switch.
    if (!qztest::djpeg(bytes, denom, mode == qz::DecodeGray && !grayImage, ref)) {
        ADD_FAILURE() << "djpeg could not decode the reference";
        return {};
    }
    if (mode == qz::DecodeRgba) {
        Pixels rgba{ref.width, ref.height, 4, {}};
        for (size_t i = 0; i < size_t(ref.width) * ref.height; ++i) {
            // A single gray channel is spread over all three colours: 40 becomes 40, 40, 40, 255.
            for (int c = 0; c < 3; ++c) rgba.data.push_back(ref.data[i * ref.channels + (ref.channels == 3 ? c : 0)]);
            rgba.data.push_back(0xFF);
        }
        return rgba;
    }
    return ref;
}

// Decodes a real 8×8 file, so a djpeg that is installed but does not work counts as missing too.
bool haveDjpeg() {
    Pixels p;
    return qztest::djpeg(qztest::writeJpeg(qztest::makePattern(8, 8, 1, 1), {}).bytes, 1, false, p);
}

// djpeg is the reference decoder (libjpeg-turbo-progs, installed with the build's packages):
// without it the comparisons cannot run, which is a failure, not a reason to pass.
#define REQUIRE_DJPEG() \
    ASSERT_TRUE(haveDjpeg()) << "djpeg is missing or failed; run scripts/install-deps.sh"

// `scale` goes to the decoder and `denom` to djpeg. They must describe the same reduction, such as
// 0.25 and 4, or the sizes differ.
struct JpegCase {
    const char* name;
    int channels;
    bool subsampled;
    float scale;
    int denom;
};
// GoogleTest finds this by its name and prints the case name in messages instead of the raw bytes
// of the struct.
void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }

const JpegCase kJpegCases[] = {
    {"gray_full", 1, false, 1.0f, 1},      {"gray_half", 1, false, 0.5f, 2},
    {"gray_quarter", 1, false, 0.25f, 4},  {"gray_eighth", 1, false, 0.125f, 8},
    {"color_full", 3, false, 1.0f, 1},     {"color_half", 3, false, 0.5f, 2},
    {"color_eighth", 3, true, 0.125f, 8},  {"color420_full", 3, true, 1.0f, 1},
    {"color420_quarter", 3, true, 0.25f, 4}, {"above_one", 3, false, 1.0f, 1},
};

class JpegDecodes : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegDecodes, EqualsDjpeg) {
    REQUIRE_DJPEG();
    const JpegCase& c = GetParam();
    JpegOptions options;
    options.subsampled = c.subsampled;
    // Neither 203 nor 117 is a multiple of 8, so the last blocks are partly outside the image and
    // reduced sizes round up: at one eighth the result is 26×15.
    auto bytes = qztest::writeJpeg(qztest::makePattern(203, 117, c.channels, 4), options).bytes;
    auto decoder = jpgDecoder(bytes);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->colorType(), c.channels == 1 ? qz::ColorGray : qz::ColorOpaque);
    for (int mode : {qz::DecodeGray, qz::DecodeRgba}) {
        Pixels want = reference(bytes, c.denom, mode, c.channels == 1);
        Pixels got = decodeJpeg(bytes, mode, c.scale);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.channels, want.channels);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both pixel vectors.
        EXPECT_TRUE(got.data == want.data) << "mode " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegDecodes, ::testing::ValuesIn(kJpegCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Scales between the codec's steps: the codec reduces, the resampler does the rest.
TEST(JpgDecoder, ResidualScaleGoesThroughTheResampler) {
    REQUIRE_DJPEG();
    // `scale` equals `residual` divided by `denom`: 0.3 is a half from the codec times 0.6 from
    // the resampler, and 0.1 is an eighth times 0.8.
    struct Case {
        float scale;
        int denom;
        float residual;
    } cases[] = {{0.3f, 2, 0.6f}, {0.1f, 8, 0.8f}, {0.7f, 1, 0.7f}};
    auto bytes = qztest::writeJpeg(qztest::makePattern(160, 96, 3, 8), {}).bytes;
    for (const Case& c : cases) {
        Pixels base = reference(bytes, c.denom, qz::DecodeGray, false);
        // Rounds to the nearest pixel, but to no less than 1. At scale 0.3 the base is 80×48; 80 ×
        // 0.6 + 0.5 gives 48, and 48 × 0.6 + 0.5 gives 29.
        const int w = int(std::max(0.5 + base.width * double(c.residual), 1.0));
        const int h = int(std::max(0.5 + base.height * double(c.residual), 1.0));
        std::vector<uint8_t> want(size_t(w) * h);
        // The expected pixels come from the same resampler, so this checks the split between codec
        // and resampler and the rounding of the size, not the quality of the filter.
        qz::ResampleFilter::imageRescale(base.data.data(), base.width, base.height, base.width,
                                         want.data(), w, h, w, true, 1, 1, false);
        Pixels got = decodeJpeg(bytes, qz::DecodeGray, c.scale, 1);
        EXPECT_EQ(got.width, w) << c.scale;
        EXPECT_EQ(got.height, h) << c.scale;
        EXPECT_EQ(got.data, want) << c.scale;
    }
}

TEST(JpgDecoder, GrayImageAtAQuarter) {
    auto bytes = qztest::writeJpeg(qztest::makePattern(1000, 1000, 1, 2), {}).bytes;
    Pixels got = decodeJpeg(bytes, qz::DecodeRgba, 0.25f);
    EXPECT_EQ(got.width, 250);
    EXPECT_EQ(got.height, 250);
    EXPECT_EQ(got.channels, 4);
    // The fourth byte is the alpha of the first pixel, which a gray JPEG must get as opaque.
    EXPECT_EQ(got.data[3], 0xFF);
}

TEST(JpgDecoder, RejectsWhatItCannotRead) {
    auto good = qztest::writeJpeg(qztest::makePattern(64, 64, 3, 2), {}).bytes;
    EXPECT_FALSE(jpgDecoder({}));
    // 100 bytes end among the quantization tables, before any frame header, so no decoder is
    // created.
    EXPECT_FALSE(jpgDecoder(std::vector<uint8_t>(good.begin(), good.begin() + 100)));
    std::vector<uint8_t> notJpeg(600, 0x41);
    EXPECT_FALSE(jpgDecoder(notJpeg));
    // Data cut short still decodes (libjpeg fills the rest); garbage in the frame fails.
    std::vector<uint8_t> cut(good.begin(), good.end() - 200);
    EXPECT_EQ(decodeJpeg(cut, qz::DecodeGray, 1.0f).width, 64);
    // The file itself is good; it is the scale of 0 or -1 that must make `decode` fail.
    for (int bad : {0, -1}) EXPECT_EQ(decodeJpeg(good, qz::DecodeGray, float(bad)).width, 0);
}

// ---- Banded files ----
//
// A file is image A encoded with one restart interval per band, followed by the intervals of
// image B encoded the same way. The band segment points at B's intervals: a banded decode
// gives B, a whole decode gives A.

struct BandedFile {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> wholeA;  // A alone
    std::vector<uint8_t> wholeB;  // B alone
    // Image A with the offsets of its header, which `describe` writes into the table.
    JpegFile layout;
    std::vector<std::pair<uint32_t, uint32_t>> bands;  // B's intervals inside `bytes`
};

// `segmentAt` moves the band segment in front of the scan header, at that file offset.
BandedFile makeBanded(int w, int h, int channels, int rowsPerBand, int segmentAt = -1,
                      bool arithmetic = false) {
    JpegOptions options;
    // With 4:4:4 sampling an MCU row is 8 pixels high, so 64 rows per band give a restart interval
    // of 8 MCU rows.
    options.restartRows = rowsPerBand / 8;
    options.bandSegment = true;
    options.arithmetic = arithmetic;
    BandedFile f;
    f.layout = qztest::writeJpeg(qztest::makePattern(w, h, channels, 21), options);
    // Only the seed differs. Size, quality and options match, so B's intervals can be decoded with
    // the tables in A's header.
    JpegFile b = qztest::writeJpeg(qztest::makePattern(w, h, channels, 22), options);
    // The move has to come before the offsets are used, because it lengthens the header and shifts
    // everything after it.
    if (segmentAt >= 0) {
        qztest::moveBandSegment(f.layout, size_t(segmentAt));
        qztest::moveBandSegment(b, size_t(segmentAt));
    }
    f.wholeA = f.layout.bytes;
    f.wholeB = b.bytes;
    f.bytes = f.layout.bytes;
    for (const auto& [off, len] : b.intervals) {
        // The current size is the offset at which the interval is about to land, so it is taken
        // before the insert. The intervals come after A's end marker, where a whole decode no
        // longer reads.
        f.bands.push_back({uint32_t(f.bytes.size()), uint32_t(len)});
        f.bytes.insert(f.bytes.end(), b.bytes.begin() + off, b.bytes.begin() + off + len);
    }
    return f;
}

// Lends the bytes to a temporary `JpegFile` to fill in the table, then takes them back. The
// offsets of `layout` hold for `f.bytes` too, because that begins with A unchanged.
void describe(BandedFile& f, int rowsPerBand, int count) {
    qztest::JpegFile tmp;
    tmp.bytes = std::move(f.bytes);
    tmp.segmentOffset = f.layout.segmentOffset;
    qztest::setBandSegment(tmp, int(f.layout.headerLength), int(f.layout.heightOffset), rowsPerBand,
                           count, f.bands);
    f.bytes = std::move(tmp.bytes);
}

struct BandCase {
    const char* name;
    int w, h, channels, rows;
    float scale;
    int denom;
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

// The row counts are multiples of 8, so each band also starts on a whole row after reduction: 56
// rows at a quarter give 14, and 48 at an eighth give 6. Heights such as 250 leave a shorter last
// band.
const BandCase kBandCases[] = {
    {"two_bands_100_rows", 120, 100, 1, 64, 1.0f, 1},
    {"four_bands_gray", 96, 250, 1, 64, 1.0f, 1},
    {"four_bands_color", 131, 250, 3, 64, 1.0f, 1},
    {"color_half", 131, 250, 3, 64, 0.5f, 2},
    {"gray_quarter", 90, 200, 1, 56, 0.25f, 4},
    {"color_eighth", 77, 190, 3, 48, 0.125f, 8},
    {"single_band", 64, 40, 3, 64, 1.0f, 1},
};

class BandedJpeg : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandedJpeg, DecodesEachBandOnItsOwnThread) {
    REQUIRE_DJPEG();
    const BandCase& c = GetParam();
    BandedFile f = makeBanded(c.w, c.h, c.channels, c.rows);
    const int count = int(f.bands.size());
    // One interval per band, rounded up: 250 rows in bands of 64 give 313 / 64 = 4. An image of 40
    // rows has no restart marker and still yields one interval.
    ASSERT_EQ(count, (c.h + c.rows - 1) / c.rows);
    describe(f, c.rows, count);
    for (int mode : {qz::DecodeGray, qz::DecodeRgba}) {
        // The expected image is B, so a decoder that ignored the table and returned A would fail
        // here.
        Pixels want = reference(f.wholeB, c.denom, mode, c.channels == 1);
        Pixels got = decodeJpeg(f.bytes, mode, c.scale);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_TRUE(got.data == want.data) << "mode " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BandedJpeg, ::testing::ValuesIn(kBandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every unsound table falls back to decoding the file whole.
TEST(BandedJpegTable, UnsoundTablesDecodeWhole) {
    REQUIRE_DJPEG();
    // The deltas are added to the true values, while `rows` and `count` replace them. Three bands
    // of 64 rows cover only 192 of the 250 rows; with 128 rows per band, the third would start at
    // row 256, below the image.
    struct Case {
        const char* name;
        int headerDelta, heightDelta, rows, count;
        uint32_t offsetDelta, lengthDelta;
    } cases[] = {
        {"zero_bands", 0, 0, 64, 0, 0, 0},
        {"offset_beyond_stream", 0, 0, 64, 4, 100000, 0},
        {"length_beyond_stream", 0, 0, 64, 4, 0, 100000},
        {"height_field_elsewhere", 0, -2, 64, 4, 0, 0},
        {"height_field_outside_header", -1, 0, 64, 4, 0, 0},
        {"header_longer_than_stream", 60000, 0, 64, 4, 0, 0},
        {"rows_not_multiple_of_8", 0, 0, 60, 4, 0, 0},
        {"bands_do_not_cover_image", 0, 0, 64, 3, 0, 0},
        {"band_starts_below_image", 0, 0, 128, 4, 0, 0},
        {"zero_rows", 0, 0, 0, 4, 0, 0},
    };
    const BandedFile base = makeBanded(100, 250, 3, 64);
    ASSERT_EQ(base.bands.size(), 4u);
    // The table points at B's data, so getting A shows that the table was turned down.
    Pixels wantA = reference(base.wholeA, 1, qz::DecodeGray, false);
    for (const Case& c : cases) {
        BandedFile f = base;
        for (auto& b : f.bands) b.first += c.offsetDelta, b.second += c.lengthDelta;
        f.layout.headerLength += size_t(c.headerDelta);
        // A delta of -1 is a signal, not a distance: the header is declared to end 3 bytes after
        // the start of the height field, in the middle of the width field.
        if (c.headerDelta == -1) f.layout.headerLength = f.layout.heightOffset + 3;
        // A negative delta wraps as `size_t`, and the addition wraps back, so -2 moves the offset
        // two bytes down.
        f.layout.heightOffset += size_t(c.heightDelta);
        describe(f, c.rows, c.count);
        Pixels got = decodeJpeg(f.bytes, qz::DecodeGray, 1.0f);
        EXPECT_TRUE(got.data == wantA.data) << c.name;
    }
}

TEST(BandedJpegTable, MoreThanFourBandsFail) {
    BandedFile f = makeBanded(100, 250, 1, 64);
    // The count says 5 while the segment has room for four pairs. Unlike the unsound tables above,
    // this makes the decode fail instead of falling back to A.
    describe(f, 64, 5);
    EXPECT_EQ(decodeJpeg(f.bytes, qz::DecodeGray, 1.0f).width, 0);
}

TEST(BandedJpegTable, SegmentMustStartEarlyInTheFirst512Bytes) {
    REQUIRE_DJPEG();
    // The segment is 52 bytes long, so from 460 it ends exactly at 512 and is used, giving B. From
    // 461 it would end at 513, and the decoder must give A.
    for (int start : {460, 461}) {
        BandedFile f = makeBanded(100, 250, 1, 64, start);
        ASSERT_EQ(f.layout.segmentOffset, size_t(start));
        describe(f, 64, 4);
        const auto& wanted = start == 460 ? f.wholeB : f.wholeA;
        Pixels want = reference(wanted, 1, qz::DecodeGray, true);
        EXPECT_TRUE(decodeJpeg(f.bytes, qz::DecodeGray, 1.0f).data == want.data) << start;
    }
}

TEST(BandedJpegTable, FilesShorterThan512BytesHaveNoBands) {
    REQUIRE_DJPEG();
    // Arithmetic coding keeps the header small enough.
    BandedFile f = makeBanded(16, 16, 1, 8, -1, true);
    describe(f, 8, int(f.bands.size()));
    // Makes sure that the resize below only adds bytes and does not cut into the last band.
    ASSERT_LT(f.bytes.size(), 511u);
    // Pad after the last band to exactly 511 and 512 bytes.
    for (size_t size : {511u, 512u}) {
        std::vector<uint8_t> bytes = f.bytes;
        bytes.resize(size, 0);
        // One byte of padding decides: at 511 bytes the table is ignored and A comes out, at 512
        // it is used and B comes out.
        const auto& wanted = size == 511 ? f.wholeA : f.wholeB;
        Pixels want = reference(wanted, 1, qz::DecodeGray, true);
        EXPECT_TRUE(decodeJpeg(bytes, qz::DecodeGray, 1.0f).data == want.data) << size;
    }
}

}  // namespace

namespace {

// Writes the fuzzers' seed corpus into $QZ_WRITE_CORPUS (run by hand with
// --gtest_also_run_disabled_tests --gtest_filter='*WriteSeedCorpus*').
TEST(SeedCorpus, DISABLED_WriteSeedCorpus) {
    const char* root = std::getenv("QZ_WRITE_CORPUS");
    if (root == nullptr) GTEST_SKIP();
    // Each file is one option byte followed by the image. The subfolders must exist already, since
    // `fopen` does not create them; a failed open ends only this call, and the remaining files are
    // still tried.
    auto write = [&](const std::string& dir, const std::string& name, uint8_t option,
                     const std::vector<uint8_t>& bytes) {
        std::string path = std::string(root) + "/" + dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fputc(option, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    const std::string png = "png_decoder_fuzzer";
    write(png, "gray8", 0x00, qztest::writePng(qztest::makePattern(9, 7, 1, 1), {0, 8}));
    write(png, "gray2_interlaced_rgba", 0x01, qztest::writePng(qztest::makePattern(9, 7, 1, 1), {0, 2, true}));
    write(png, "rgb16_half", 0x13, qztest::writePng(qztest::makePattern(12, 10, 3, 2), {2, 16}));
    write(png, "rgba_scaled", 0x05, qztest::writePng(qztest::makePattern(11, 6, 4, 3), {6, 8}));
    // The braces hold colour type, bit depth, interlacing and transparency: here a 4-bit palette
    // of 16 colours with an alpha for each.
    write(png, "palette_trns", 0x0F, qztest::writePng(qztest::makePattern(8, 8, 3, 4), {3, 4, false, true}));
    // Of the three pattern channels, `writePng` uses the first as gray and the second as alpha.
    write(png, "gray_alpha", 0x01, qztest::writePng(qztest::makePattern(5, 5, 3, 5), {4, 8}));

    const std::string jpg = "jpeg_decoder_fuzzer";
    JpegOptions plain;
    write(jpg, "gray", 0x00, qztest::writeJpeg(qztest::makePattern(24, 16, 1, 1), plain).bytes);
    write(jpg, "color_rgba_third", 0x05, qztest::writeJpeg(qztest::makePattern(24, 16, 3, 2), plain).bytes);
    JpegOptions sub;
    sub.subsampled = true;
    write(jpg, "color420_eighth", 0x09, qztest::writeJpeg(qztest::makePattern(40, 24, 3, 3), sub).bytes);
    BandedFile banded = makeBanded(32, 40, 1, 16);
    // Without this step the table would stay zero and the file would hold no usable bands. 40 rows
    // in bands of 16 give three, the last 8 rows high.
    describe(banded, 16, int(banded.bands.size()));
    write(jpg, "banded_gray", 0x00, banded.bytes);
    BandedFile bandedColor = makeBanded(24, 48, 3, 16);
    describe(bandedColor, 16, int(bandedColor.bands.size()));
    write(jpg, "banded_color_half", 0x03, bandedColor.bytes);
}

}  // namespace
