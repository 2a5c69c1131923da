// The back end against outside references on the device-font stand-ins: glyph ids against
// hb-shape, metrics against FreeType read directly, coverage against fc-query.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FontTestSupport.h"

namespace qz::fontaccess {
namespace {

using testing::commandOutput;
using testing::deviceFont;
using testing::FontSetUpFixture;
using testing::sized;

// The same string is given twice: text goes to hb-shape and codePoints to the project's face. The
// two must spell the same characters in logical order, as in the third sample, where the bytes C3
// A9, t, C3 A9 stand beside 0xE9, 't', 0xE9.
struct Sample {
    const char* file;
    const char* text;  // UTF-8, shaped without ligatures or kerning
    // One entry for each glyph expected from the shaper, since the ids are compared position by
    // position. Characters that combine into a single glyph would make the two lists differ in
    // length.
    std::vector<uint32_t> codePoints;
};

const std::vector<Sample>& samples() {
    static const std::vector<Sample> s = {
        {"Georgia.ttf", "Quartz", {'Q', 'u', 'a', 'r', 't', 'z'}},
        {"Helvetica-Bold.ttf", "Jumpy", {'J', 'u', 'm', 'p', 'y'}},
        {"Quorin-Halden-Regular.ttf", "\xC3\xA9t\xC3\xA9", {0xE9, 't', 0xE9}},
        {"LucidaSansWGL-Regular.ttf", "\xD0\x96\xD0\xB8\xD0\xB2", {0x416, 0x438, 0x432}},
        {"STHeitiMedium.ttf", "\xE4\xB8\xAD\xE6\x96\x87", {0x4E2D, 0x6587}},
        {"HYGothicMedium.ttf", "\xED\x95\x9C\xEA\xB8\x80", {0xD55C, 0xAE00}},
        {"TBMinchoMedium_213.ttf", "\xE3\x81\x8B\xE3\x81\xAA", {0x304B, 0x306A}},
        {"NotoSansHebrew-Regular.ttf",
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
         {0x5E9, 0x5DC, 0x5D5, 0x5DD}},
        {"OpenDyslexic-Regular.otf", "Read", {'R', 'e', 'a', 'd'}},
    };
    return s;
}

// The glyph ids of hb-shape's output "[a|b|c]", in visual order.
std::vector<uint32_t> shapedGlyphs(const std::string& file, const char* text) {
    // With ligatures, kerning, composition and localised forms off, each character should keep the
    // glyph the font's character map gives it, which is what getGlyphIndex is compared with. The
    // single quotes keep a path or text with spaces as one argument, so neither may contain a
    // single quote itself.
    const std::string out = commandOutput(
        "hb-shape --no-glyph-names --no-positions --no-clusters --features=-liga,-kern,-ccmp,-locl "
        "'" +
        file + "' '" + text + "'");
    std::vector<uint32_t> glyphs;
    // For "[12|7|40]" this leaves "12|7|40". Without a '[' find returns npos, and npos + 1 wraps
    // to 0, so the whole output is kept. Empty output gives an empty list, which then fails the
    // comparison, while a piece that does not start with a number makes std::stoul throw.
    std::string body = out.substr(out.find('[') + 1);
    body = body.substr(0, body.find(']'));
    std::stringstream in(body);
    std::string piece;
    while (std::getline(in, piece, '|')) glyphs.push_back(uint32_t(std::stoul(piece)));
    return glyphs;
}

class DeviceFontsTest : public FontSetUpFixture {};

TEST_F(DeviceFontsTest, GlyphIdsMatchTheShaper) {
    for (const Sample& s : samples()) {
        auto font = face(deviceFont(s.file));
        // An assertion rather than an expectation, because the lines below dereference the face.
        ASSERT_TRUE(font && font->hasFace()) << s.file;
        std::vector<uint32_t> ours;
        for (uint32_t cp : s.codePoints) ours.push_back(font->getGlyphIndex(cp));
        std::vector<uint32_t> shaped = shapedGlyphs(deviceFont(s.file), s.text);
        // Right-to-left text comes back in visual order.
        if (s.codePoints.front() >= 0x590 && s.codePoints.front() < 0x900) {
            // The direction is judged from the first code point alone, so a sample must not mix
            // directions. The Hebrew sample starts with 0x5E9, inside 0x590 to 0x8FF, and is
            // turned back into logical order to line up with codePoints.
            std::reverse(shaped.begin(), shaped.end());
        }
        EXPECT_EQ(ours, shaped) << s.file;
    }
}

TEST_F(DeviceFontsTest, MetricsMatchFreeTypeReadDirectly) {
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const float size = 37.0f;
    for (const Sample& s : samples()) {
        FT_Face ft = nullptr;
        ASSERT_EQ(FT_New_Face(library, deviceFont(s.file).c_str(), 0, &ft), 0) << s.file;
        // FreeType takes the size in 26.6 fixed point, so 37 becomes 37 * 64 = 2368. A width of 0
        // means the same as the height, and at 72 dpi one point is one pixel, which lets the
        // results be compared in pixels.
        ASSERT_EQ(FT_Set_Char_Size(ft, 0, FT_F26Dot6(size * 64), 72, 72), 0);
        auto font = face(deviceFont(s.file));
        font->setInstalled(false);  // unhinted: linear metrics
        FontInstanceParams params = sized(size);
        params.noHinting = true;
        auto inst = instance(*font, params);
        // Turns design units into pixels: with 1000 units per em the factor is 0.037, and an
        // ascender of 800 units would be 29.6 pixels.
        const float scale = size / float(ft->units_per_EM);
        EXPECT_EQ(font->getUnitsPerEm(), ft->units_per_EM) << s.file;
        EXPECT_EQ(inst->getGlyphCount(), ft->num_glyphs) << s.file;
        EXPECT_NEAR(inst->getAscent(), ft->ascender * scale, 0.02) << s.file;
        // FreeType's descender is normally negative below the baseline, so this check settles the
        // sign of getDescent as well as its size.
        EXPECT_NEAR(inst->getDescent(), ft->descender * scale, 0.02) << s.file;
        EXPECT_NEAR(inst->getUnderlinePosition(), ft->underline_position * scale, 0.001) << s.file;
        for (uint32_t cp : s.codePoints) {
            const FT_UInt glyph = FT_Get_Char_Index(ft, cp);
            EXPECT_EQ(font->getGlyphIndex(cp), glyph) << s.file << " U+" << std::hex << cp;
            ASSERT_EQ(FT_Load_Glyph(ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
            // linearHoriAdvance is the unhinted advance in 16.16 fixed point, hence the division
            // by 65536.
            const float advance = float(ft->glyph->linearHoriAdvance) / 65536.0f;
            EXPECT_NEAR(inst->getAdvance(glyph), advance, 0.02) << s.file << " glyph " << glyph;
        }
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(library);
}

// The code points of fc-query's charset ranges ("20-7e a0 ...") that fall in [from, to].
std::vector<bool> fcCoverage(const std::string& file, uint32_t from, uint32_t to) {
    // Both ends are included, hence the + 1: 0x21 to 0x2FF gives 735 entries, and entry 0 stands
    // for from. The caller must pass from no greater than to.
    std::vector<bool> covered(to - from + 1, false);
    // Index 0 asks for the first face of the file, which matters when the file is a collection.
    std::stringstream in(commandOutput("fc-query -i 0 -f '%{charset}' '" + file + "'"));
    std::string range;
    while (in >> range) {
        const size_t dash = range.find('-');
        // The numbers are hexadecimal without a prefix. For a single code point such as "a0" there
        // is no dash, substr takes the whole piece, and hi equals lo.
        const uint32_t lo = uint32_t(std::stoul(range.substr(0, dash), nullptr, 16));
        const uint32_t hi = dash == std::string::npos
                                ? lo
                                : uint32_t(std::stoul(range.substr(dash + 1), nullptr, 16));
        // Clamping keeps the index inside the vector. With from at 0x21, "20-7e" marks 0x21 to
        // 0x7e; with from at 0x4E00 the loop starts above its end and marks nothing.
        for (uint32_t cp = std::max(lo, from); cp <= std::min(hi, to); ++cp)
            covered[cp - from] = true;
    }
    return covered;
}

TEST_F(DeviceFontsTest, CoverageMatchesFontconfig) {
    struct Range {
        const char* file;
        uint32_t from;
        uint32_t to;
    };
    const Range ranges[] = {
        {"Georgia.ttf", 0x21, 0x2FF},
        {"Helvetica.ttf", 0x21, 0x52F},
        {"STHeitiMedium.ttf", 0x4E00, 0x5FFF},
        {"HYMyeongJoMedium.ttf", 0xAC00, 0xAFFF},
        {"NotoSansDevanagari-Regular.ttf", 0x900, 0x97F},
        {"Pruvet_Symbol.ttf", 0x2600, 0x27BF},
    };
    for (const Range& r : ranges) {
        auto font = face(deviceFont(r.file));
        const std::vector<bool> expected = fcCoverage(deviceFont(r.file), r.from, r.to);
        int mismatches = 0;
        for (uint32_t cp = r.from; cp <= r.to; ++cp) {
            // A difference either way counts, both a glyph claimed without coverage and a covered
            // one that is not found. Counting gives one report per font instead of up to 4608 for
            // the STHeitiMedium range.
            if (font->hasGlyph(cp) != expected[cp - r.from]) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << r.file;
    }
}

TEST_F(DeviceFontsTest, FaceNamesComeFromTheFontsOwnNamingData) {
    struct Case {
        const char* file;
        const char* family;
        const char* postScript;
    };
    const Case cases[] = {
        {"Georgia.ttf", "C059", "C059-Roman"},
        {"Palatino-Bold.ttf", "P052", "P052-Bold"},
        {"STHeitiMedium.ttf", "Noto Sans CJK JP", "NotoSansCJKjp-Regular"},
    };
    for (const Case& c : cases) {
        // The name passed here differs from the file name and from the names inside the font, so
        // the checks below can tell which source each getter uses.
        auto font = face(deviceFont(c.file), FontTraits(), "registered");
        EXPECT_EQ(font->getFaceFamilyName(), c.family) << c.file;
        EXPECT_EQ(font->getPostScriptName(), c.postScript) << c.file;
        // The family name stays the one given at registration, whatever the font calls itself.
        // EXPECT_STREQ compares the characters, not the pointers.
        EXPECT_STREQ(font->getFamilyName().cstring(), "registered");
    }
}

}  // namespace
}  // namespace qz::fontaccess
