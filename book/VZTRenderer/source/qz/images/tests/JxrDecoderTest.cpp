// JPEG XR images decoded and compared byte for byte with JxrDecApp; bad input refused, and
// corrupt data on which jxrlib crashes or hangs fails the decode alone.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "ImageFixtures.h"
#include "MemoryStream.h"
#include "qz/images/ImageDecoder.h"
#include "qz/images/JxrHelperClient.h"
#include "qz/images/ResampleFilter.h"

namespace {

using qztest::Pixels;

// Runs images through the JPEG XR encoder of the fixtures and checks what the decoder under test
// makes of them. In the parameterised test the same bytes go to the decoder and to the reference
// program, whose output is finished with the library's own scaling and format helpers, so that the
// two can be compared byte for byte. The other tests damage a sound file and expect either no
// decoder or a failed decode. Pixels from a successful decode belong to the caller, who must free
// them before the image is reused.
std::shared_ptr<qz::__ImageDecoder> jxrDecoder(const std::vector<uint8_t>& bytes) {
    return qz::createImageDecoder(qztest::streamOf(bytes), qzsdk::kImageFormatJxr);
}

// Copies width times channels bytes from each row, which drops the padding that the stride adds.
// Images decoded with different alignments can then be compared directly.
Pixels jxrDecoderPacked(const qz::DecodedImage& img) {
    const int ch = qz::bytesPerPixel(img.format);
    Pixels p{int(img.width), int(img.height), ch, {}};
    for (uint32_t y = 0; y < img.height; ++y) {
        const uint8_t* row = img.pixels + size_t(y) * img.stride;
        p.data.insert(p.data.end(), row, row + size_t(img.width) * ch);
    }
    return p;
}

Pixels decodeJxr(const std::vector<uint8_t>& bytes, int mode, float scale, int align = 4) {
    auto decoder = jxrDecoder(bytes);
    // Both failures give an empty Pixels of width 0, so a caller that compares sizes sees the
    // failure without a separate flag.
    if (!decoder) return {};
    qz::DecodedImage img;
    if (!decoder->decode(img, mode, align, scale)) return {};
    EXPECT_EQ(img.stride % align, 0u);
    Pixels p = jxrDecoderPacked(img);
    // The rows have been copied into p by now, so the decoder's buffer can go. It is released with
    // free, not delete.
    std::free(img.pixels);
    return p;
}

// What JxrDecApp gives, finished the way the decoder finishes: RGB widened to RGBA, scaled
// (Lanczos, as for every image without alpha) and turned to the mode's format.
Pixels jxrDecoderReference(const std::vector<uint8_t>& jxr, bool gray, int mode, float scale) {
    Pixels ref;
    if (!qztest::jxrDecodeReference(jxr, gray, ref)) {
        ADD_FAILURE() << "JxrDecApp could not decode the reference";
        return {};
    }
    // Colour is held as four channels from here on, with alpha 0xFF, because the scaler and the
    // grey conversion below are called on RGBA rows.
    const int bpp = gray ? 1 : 4;
    std::vector<uint8_t> data;
    // Counts pixels, not bytes: a grey reference has one byte for each pixel, a colour one has
    // three.
    for (size_t i = 0; i < size_t(ref.width) * ref.height; ++i) {
        if (gray) {
            data.push_back(ref.data[i]);
        } else {
            data.insert(data.end(),
                        {ref.data[i * 3], ref.data[i * 3 + 1], ref.data[i * 3 + 2], 0xFF});
        }
    }
    int w = ref.width, h = ref.height;
    if (scale != 1.0f) {
        // Rounds to the nearest size and never goes below 1. For 90 x 60 at 0.333 this is 0.5 +
        // 29.97, cut to 30, and 0.5 + 19.98, cut to 20.
        const int nw = int(std::max(0.5 + w * double(scale), 1.0));
        const int nh = int(std::max(0.5 + h * double(scale), 1.0));
        std::vector<uint8_t> scaled(size_t(nw) * nh * bpp);
        // Scaling runs in the source's own channels, before any change of format. Each step rounds
        // to whole bytes, so the other order could give different values.
        qz::ResampleFilter::imageRescale(data.data(), w, h, w * bpp, scaled.data(), nw, nh,
                                         nw * bpp, true, bpp, bpp, false);
        data.swap(scaled);
        w = nw;
        h = nh;
    }
    Pixels out{w, h, bpp, data};
    // Converts only where the mode asks for something other than the source has; grey to grey and
    // colour to RGBA keep the data as it is.
    if (!gray && mode == qz::DecodeGray) {
        out.channels = 1;
        out.data.assign(size_t(w) * h, 0);
        qz::rgbaToGray(data.data(), w, h, w * 4, out.data.data(), w);
    } else if (gray && mode == qz::DecodeRgba) {
        out.channels = 4;
        out.data.assign(size_t(w) * h * 4, 0);
        qz::expandGrayToRgba(data.data(), w, h, w, out.data.data(), w * 4);
    }
    return out;
}

struct JxrCase {
    const char* name;
    int channels;
    int width, height;
    // Passed on to the encoder. Text that begins with "-c " also makes the test build its own PPM
    // instead of using jxrEncode.
    const char* options;
    float scale;
};
// GoogleTest finds this by argument type and prints the name in failure messages, not the raw
// bytes of the struct.
void PrintTo(const JxrCase& c, std::ostream* os) {
    *os << c.name;
}

const JxrCase kJxrDecoderCases[] = {
    {"rgb_lossless", 3, 64, 48, "", 1.0f},
    {"rgb_odd_size", 3, 37, 23, "", 1.0f},
    {"rgb_lossy_420", 3, 70, 35, "-q 0.6 -d 1", 1.0f},
    {"rgb_half", 3, 64, 48, "-q 0.8", 0.5f},
    {"rgb_bgr_container", 3, 40, 30, "-c 0", 1.0f},
    {"gray_lossless", 1, 53, 29, "", 1.0f},
    {"gray_third", 1, 90, 60, "-q 0.7", 0.333f},
    {"gray_spatial_order", 1, 33, 17, "-f -l 0", 1.0f},
};

class JxrDecodes : public ::testing::TestWithParam<JxrCase> {};

// Encodes the case once, checks the size and colour type known before decoding, then decodes in
// both modes and compares with the reference. Each decodeJxr call makes a fresh decoder from the
// same bytes.
TEST_P(JxrDecodes, EqualsTheReferenceDecoder) {
    const JxrCase& c = GetParam();
    std::vector<uint8_t> jxr;
    const std::string options = std::string(c.options);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // "-q 0.6 -d 1" does not match and goes to the other branch.
    if (options.rfind("-c ", 0) == 0) {
        // A colour layout named outright: the PPM goes in as it is.
        const Pixels p = qztest::makePattern(c.width, c.height, 3, 11);
        // A binary PPM: the magic, the size and the highest sample value as text, then the raw RGB
        // bytes straight after the last newline.
        const std::string header =
            "P6\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n255\n";
        std::vector<uint8_t> pnm(header.begin(), header.end());
        pnm.insert(pnm.end(), p.data.begin(), p.data.end());
        ASSERT_TRUE(qztest::jxrEncodePnm(pnm, false, options, jxr));
    } else {
        ASSERT_TRUE(
            qztest::jxrEncode(qztest::makePattern(c.width, c.height, c.channels, 7), options, jxr))
            << "JxrEncApp failed; run scripts/install-deps.sh";
    }
    auto decoder = jxrDecoder(jxr);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->width(), uint32_t(c.width));
    EXPECT_EQ(decoder->height(), uint32_t(c.height));
    EXPECT_EQ(decoder->colorType(), c.channels == 1 ? qz::ColorGray : qz::ColorOpaque);
    for (int mode : {qz::DecodeGray, qz::DecodeRgba}) {
        const Pixels want = jxrDecoderReference(jxr, c.channels == 1, mode, c.scale);
        const Pixels got = decodeJxr(jxr, mode, c.scale);
        EXPECT_EQ(got.width, want.width) << "mode " << mode;
        EXPECT_EQ(got.height, want.height) << "mode " << mode;
        EXPECT_EQ(got.channels, want.channels) << "mode " << mode;
        // Compares inside EXPECT_TRUE, so a mismatch reports the mode alone and does not print
        // both buffers.
        EXPECT_TRUE(got.data == want.data) << "mode " << mode;
    }
}

// The case name becomes part of the test name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, JxrDecodes, ::testing::ValuesIn(kJxrDecoderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses one decoder for four decodes, so a decode must not use up the stream for the next one. The
// width of 3 shows the alignment: 3 grey bytes are padded to 4, while 3 RGBA pixels take 12 bytes
// and need no padding.
TEST(JxrDecoder, DecodesAgainAndAlignsRows) {
    std::vector<uint8_t> jxr;
    ASSERT_TRUE(qztest::jxrEncode(qztest::makePattern(3, 5, 1, 3), "", jxr));
    auto decoder = jxrDecoder(jxr);
    ASSERT_TRUE(decoder);
    for (int i = 0; i < 2; ++i) {
        qz::DecodedImage img;
        ASSERT_TRUE(decoder->decode(img, qz::DecodeGray, 4, 1.0f));
        EXPECT_EQ(img.stride, 4u);
        std::free(img.pixels);
        ASSERT_TRUE(decoder->decode(img, qz::DecodeRgba, 4, 1.0f));
        EXPECT_EQ(img.stride, 12u);
        std::free(img.pixels);
    }
}

TEST(JxrDecoder, RefusesWhatItCannotRead) {
    std::vector<uint8_t> jxr;
    ASSERT_TRUE(qztest::jxrEncode(qztest::makePattern(40, 40, 3, 5), "-q 0.9", jxr));
    // A header without its data: the decoder is made, the decode fails and leaves out alone.
    std::vector<uint8_t> cut(jxr.begin(), jxr.begin() + std::ptrdiff_t(jxr.size() / 2));
    // The checks run only if a decoder was made; a refusal at creation passes as well.
    if (auto decoder = jxrDecoder(cut)) {
        // The sevens are marker values: if the failed decode wrote to the image, the width would
        // no longer be 7.
        qz::DecodedImage img{7, 7, 7, 0, nullptr};
        EXPECT_FALSE(decoder->decode(img, qz::DecodeRgba, 4, 1.0f));
        EXPECT_EQ(img.width, 7u);
    }
    // Heads this short must be refused when the decoder is created, before any decode is tried.
    for (size_t keep : {size_t(0), size_t(4), size_t(20)}) {
        std::vector<uint8_t> head(jxr.begin(), jxr.begin() + std::ptrdiff_t(keep));
        auto decoder = jxrDecoder(head);
        EXPECT_TRUE(decoder == nullptr) << keep;
    }
    // 16-bit grey: a pixel format the decoder does not take.
    std::string header = "P5\n8 8\n65535\n";
    std::vector<uint8_t> pgm(header.begin(), header.end());
    // 8 x 8 samples of two bytes each make the 128 bytes of pixel data that the header promises.
    pgm.resize(pgm.size() + 128, 0x7F);
    std::vector<uint8_t> deep;
    ASSERT_TRUE(qztest::jxrEncodePnm(pgm, true, "-c 3", deep));
    auto decoder = jxrDecoder(deep);
    EXPECT_TRUE(decoder == nullptr);
    EXPECT_FALSE(decoder.use_count() == 0 && decoder.get() != nullptr);
}

// Directory entries on which jxrlib would assert (and abort the process) are refused first.
TEST(JxrDecoder, DirectoryEntriesTheCodecCannotTakeAreRefused) {
    std::vector<uint8_t> jxr;
    ASSERT_TRUE(qztest::jxrEncode(qztest::makePattern(16, 16, 1, 2), "", jxr));
    // The untouched file must be accepted first, or the refusals below would prove nothing about
    // the changed entries.
    ASSERT_TRUE(jxrDecoder(jxr));
    // The directory's offset, lowest byte first. The top byte is widened before the shift, because
    // shifting it as an int could run into the sign bit.
    const size_t ifd = jxr[4] | jxr[5] << 8 | jxr[6] << 16 | size_t(jxr[7]) << 24;
    const size_t count = jxr[ifd] | jxr[ifd + 1] << 8;
    // The tag_twice case copies the entry before the last one, so there must be at least two.
    ASSERT_GE(count, 2u);
    // Entries follow the two-byte count and take 12 bytes each: tag at 0, type at 2, count at 4,
    // value or offset at 8. Entry 3 starts at ifd + 38. The buffer is a parameter because each
    // case edits its own copy.
    auto entry = [&](std::vector<uint8_t>& b, size_t i) { return b.data() + ifd + 2 + 12 * i; };
    auto put16 = [](uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); };
    auto put32 = [](uint8_t* p, uint32_t v) {
        for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
    };
    struct Case {
        const char* name;
        std::function<void(uint8_t*)> change;  // applied to the last entry
    } cases[] = {
        {"transformation_out_of_range", [&](uint8_t* e) { put16(e, 0xBC02), put16(e + 2, 1), put32(e + 4, 1), put32(e + 8, 0x48704500); }},
        {"unknown_type", [&](uint8_t* e) { put16(e + 2, 561); }},
        {"text_tag_of_another_type", [&](uint8_t* e) { put16(e, 0x0110), put16(e + 2, 4), put32(e + 4, 1); }},
        {"text_without_its_zero", [&](uint8_t* e) { put16(e, 0x0131), put16(e + 2, 2), put32(e + 4, 3), put32(e + 8, 0x41414141); }},
        {"count_of_all_ones", [&](uint8_t* e) { put32(e + 4, 0xFFFFFFFF); }},
        {"value_past_the_end", [&](uint8_t* e) { put16(e + 2, 4), put32(e + 4, 8), put32(e + 8, 0x7FFFFFF0); }},
        {"tag_twice", [&](uint8_t* e) { std::memcpy(e, e - 12, 12); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = jxr;
        c.change(entry(bad, count - 1));
        EXPECT_TRUE(jxrDecoder(bad) == nullptr) << c.name;
    }
}

// Changes of one byte of the image header (counted from its "WMPHOTO" signature) of a sound
// file that pass our own checks and on which jxrlib asserts, reads through a wild pointer or
// never finishes. Each is a failed decode here, and the process goes on.
TEST(JxrDecoder, DataTheCodecCrashesOnFailsTheDecodeAlone) {
    struct Case {
        const char* name;
        int channels;
        // Distance from the first letter of the signature to the byte that value replaces.
        size_t offset;
        uint8_t value;
    } cases[] = {
        {"assertion", 3, 0x0B, 0x00},
        {"wild_read", 3, 0x0C, 0xFF},
        {"wild_read_gray", 1, 0x0E, 0x80},
        {"endless_loop", 3, 0x0A, 0x00},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> jxr;
        ASSERT_TRUE(qztest::jxrEncode(qztest::makePattern(40, 40, c.channels, 5), "-q 0.9", jxr));
        const char kSignature[] = "WMPHOTO";
        // The end pointer is 7 past the start, which leaves the literal's closing zero out of the
        // search.
        const auto at = std::search(jxr.begin(), jxr.end(), kSignature, kSignature + 7);
        ASSERT_NE(at, jxr.end());
        std::vector<uint8_t> bad = jxr;
        bad[size_t(at - jxr.begin()) + c.offset] = c.value;
        // Confirms that the library itself fails on this byte. Without this check a case could
        // pass for a file that is merely refused, and the isolation would go untested.
        EXPECT_TRUE(qztest::jxrReferenceCrashesOrHangs(bad)) << c.name << ": not a crash of jxrlib";

        // The clock covers creation and decode together, so a hang in either one breaks the 30
        // second limit below.
        const auto start = std::chrono::steady_clock::now();
        if (auto decoder = jxrDecoder(bad)) {
            qz::DecodedImage img{7, 7, 7, 0, nullptr};
            EXPECT_FALSE(decoder->decode(img, qz::DecodeRgba, 4, 1.0f)) << c.name;
            EXPECT_EQ(img.pixels, nullptr) << c.name;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.name;
        // The sound file still decodes.
        EXPECT_EQ(decodeJxr(jxr, qz::DecodeGray, 1.0f).width, 40) << c.name;
    }
}

// The helper program lies beside the library that holds the decoder.
TEST(JxrDecoder, TheHelperIsFoundBesideTheLibrary) {
    // Looks up which loaded file contains createImageDecoder. dladdr returns 0 on failure, unlike
    // stat below, which returns 0 on success.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&qz::createImageDecoder), &info), 0);
    std::string library = info.dli_fname;
    const std::string& helper = qz::jxrhelper::programPath();
    // Keeps the path up to and including its last slash. With no slash, rfind gives npos, adding 1
    // wraps to 0, and the bare program name is expected.
    EXPECT_EQ(helper, library.substr(0, library.rfind('/') + 1) + "bookrender-jxrdecode");
    struct stat st;
    ASSERT_EQ(stat(helper.c_str(), &st), 0) << helper;
    EXPECT_TRUE(S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR));
}

}  // namespace
