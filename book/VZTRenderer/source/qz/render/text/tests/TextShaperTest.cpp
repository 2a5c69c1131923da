// The text shaper against HarfBuzz called directly on the same font files: glyph ids and
// clusters equal and advances within a pixel, for Latin, Arabic, Devanagari, Thai and Japanese
// set horizontally and vertically; the font callbacks' units and cache keys; the feature list.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "ShapingFixture.h"
#include "qz/fonts/Font.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/fonts/HBFace.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/ShapedWordCache.h"
#include "qz/render/text/ShaperFont.h"

namespace qz {
namespace {

struct ShapingCase {
    const char* name;
    const char* family;
    std::u32string text;
    UScriptCode script;
    const char* language;
    uint8_t level;
    bool upright;
};

// Texts of several scripts, each in a font that has them, set horizontally and vertically.
const ShapingCase kScriptCases[] = {
    {"latin ligatures and kerning", "baskerville", U"office affluent AVATAR Typography",
     USCRIPT_LATIN, "en", 0, false},
    {"arabic", "Noto Naskh Arabic",
     U"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", USCRIPT_ARABIC,
     "ar", 1, false},
    {"devanagari", "Noto Sans Devanagari",
     U"\u0928\u092E\u0938\u094D\u0924\u0947 \u0915\u094D\u0937\u093F", USCRIPT_DEVANAGARI, "hi", 0,
     false},
    {"thai", "__code2000__",
     U"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",
     USCRIPT_THAI, "th", 0, false},
    {"japanese horizontal", "STHeiti",
     U"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u300C\u62EC\u5F27\u300D\u3002", USCRIPT_HAN, "ja", 0,
     false},
    {"japanese vertical", "STHeiti",
     U"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u300C\u62EC\u5F27\u300D\u3002\u30FC", USCRIPT_HAN, "ja",
     0, true},
};

class TextShaperTest : public testing::ShapingFixture {};

// The two paragraphs' glyphs (ids, advances, offsets, cells, clusters) and characters (links,
// flags) are the same, up to the last glyph of the second's first run.
void expectSameGlyphsAndLinks(const TextLayout& one, const TextLayout& other) {
    for (int32_t g = 0; g <= other.runs.front().lastGlyph; ++g) {
        const GlyphEntry& x = (*one.glyphs)[static_cast<uint32_t>(g)];
        const GlyphEntry& y = (*other.glyphs)[static_cast<uint32_t>(g)];
        EXPECT_EQ(x.glyphId, y.glyphId) << "glyph " << g;
        EXPECT_EQ(x.cluster, y.cluster) << "glyph " << g;
        EXPECT_EQ(x.advance, y.advance) << "glyph " << g;
        EXPECT_EQ(x.offsetMain, y.offsetMain) << "glyph " << g;
        EXPECT_EQ(x.offsetCross, y.offsetCross) << "glyph " << g;
        EXPECT_EQ(x.cellStart, y.cellStart) << "glyph " << g;
        EXPECT_EQ(x.cellEnd, y.cellEnd) << "glyph " << g;
    }
    ASSERT_EQ(one.characters->size(), other.characters->size());
    for (size_t c = 0; c < other.characters->size(); ++c) {
        EXPECT_EQ((*one.characters)[c].glyph, (*other.characters)[c].glyph) << c;
        EXPECT_EQ((*one.characters)[c].flags, (*other.characters)[c].flags) << c;
    }
}

TEST_F(TextShaperTest, GlyphsMatchHarfBuzzCalledDirectly) {
    for (const ShapingCase& c : kScriptCases) {
        SCOPED_TRACE(c.name);
        const float size = 24;
        TextLayout& layout =
            layoutOf(c.text, c.family, size, c.script, c.language, c.level, c.upright);
        TextRun& run = layout.runs.front();
        const std::string path = fontPathOf(run);
        ASSERT_FALSE(path.empty());
        MissingGlyphReport report;
        layout.shapeRun(run, report);
        EXPECT_EQ(report.first, -1);

        const auto reference = testing::referenceShape(path, size, c.text, c.script, c.language,
                                                       (c.level & 1) != 0, c.upright);
        ASSERT_EQ(run.lastGlyph - run.firstGlyph + 1, static_cast<int32_t>(reference.size()));
        const hb_glyph_info_t* ours = shaper_.glyphInfos();
        ASSERT_EQ(shaper_.glyphCount(), reference.size());
        for (size_t i = 0; i < reference.size(); ++i) {
            const GlyphEntry& g = (*layout.glyphs)[static_cast<uint32_t>(run.firstGlyph) + i];
            EXPECT_EQ(static_cast<uint32_t>(g.glyphId), reference[i].glyph) << "glyph " << i;
            EXPECT_EQ(ours[i].cluster, reference[i].cluster) << "glyph " << i;
            EXPECT_NEAR(g.advance, reference[i].advance, 1.0f) << "glyph " << i;
        }
        // Each glyph's unit holds the character HarfBuzz gave as its cluster.
        for (size_t i = 0; i < reference.size(); ++i) {
            const CharacterGroup unit = findGroupOfCluster(run.firstGlyph + static_cast<int32_t>(i),
                                                           *layout.characters, *layout.glyphs);
            EXPECT_LE(unit.firstChar, static_cast<int32_t>(reference[i].cluster)) << i;
            EXPECT_GE(unit.lastChar, static_cast<int32_t>(reference[i].cluster)) << i;
        }
    }
}

TEST_F(TextShaperTest, LigatureJoinsGraphemeClustersIntoOneUnit) {
    TextLayout& layout = layoutOf(U"office", "baskerville", 30, USCRIPT_LATIN, "en");
    TextRun& run = layout.runs.front();
    MissingGlyphReport report;
    layout.shapeRun(run, report);
    const UnicodeEntryArray& chars = *layout.characters;
    // "ffi" is one glyph: its three characters are one unit, the boundaries inside cleared.
    ASSERT_EQ(run.lastGlyph - run.firstGlyph + 1, 4);
    const CharacterGroup unit = findGroupOfCharacter(2, chars, *layout.glyphs);
    EXPECT_EQ(unit.firstChar, 1);
    EXPECT_EQ(unit.lastChar, 3);
    EXPECT_EQ(unit.firstCluster, 1);
    EXPECT_EQ(unit.lastCluster, 1);
    EXPECT_EQ(unit.mapping, kLigature);
    EXPECT_FALSE(chars[1].has(kClusterEnd));
    EXPECT_FALSE(chars[2].has(kClusterStart));
    EXPECT_TRUE(chars[3].has(kClusterEnd));
    EXPECT_EQ(findGroupOfCluster(2, chars, *layout.glyphs).firstChar, 4);  // 'c'
}

TEST_F(TextShaperTest, RightToLeftGlyphsComeInLogicalOrder) {
    const std::u32string text = U"\u05E9\u05DC\u05D5\u05DD";
    TextLayout& layout = layoutOf(text, "Noto Sans Hebrew", 20, USCRIPT_HEBREW, "he", 1);
    TextRun& run = layout.runs.front();
    MissingGlyphReport report;
    layout.shapeRun(run, report);
    auto font = run.getFontInstance();
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<uint32_t>((*layout.glyphs)[static_cast<uint32_t>(i)].glyphId),
                  font->getGlyphIndex(text[static_cast<size_t>(i)]));
        EXPECT_EQ((*layout.glyphs)[static_cast<uint32_t>(i)].cluster, i);
    }
}

TEST_F(TextShaperTest, CallbacksAnswerExtentsInTheSameUnitsAsAdvances) {
    TextLayout& layout = layoutOf(U"H", "baskerville", 40, USCRIPT_LATIN, "en");
    const auto shaping = layout.runs.front().style->getFontInfo().getShapingFont();
    ASSERT_TRUE(shaping);
    hb_font_t* font = shaping->getShaperFont();
    EXPECT_EQ(font, shaping->getShaperFont());  // made once
    hb_codepoint_t glyph = 0;
    ASSERT_TRUE(hb_font_get_nominal_glyph(font, 'H', &glyph));
    hb_glyph_extents_t extents{};
    ASSERT_TRUE(hb_font_get_glyph_extents(font, glyph, &extents));
    const hb_position_t advance = hb_font_get_glyph_h_advance(font, glyph);
    // A capital H at 40 px: about 26 px tall and 29 px wide, all in 26.6 units, y up.
    EXPECT_GT(extents.y_bearing, 20 * 64);
    EXPECT_LT(extents.height, -20 * 64);
    EXPECT_GT(extents.width, 15 * 64);
    EXPECT_LE(extents.width, advance);
    const auto reference = testing::referenceShape(fontPathOf(layout.runs.front()), 40, U"H",
                                                   USCRIPT_LATIN, "en", false, false);
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_NEAR(advance / 64.0f, reference[0].advance, 1.0f);
}

TEST_F(TextShaperTest, CachesKeyByAStableIdNotByAddress) {
    uint64_t firstId = 0;
    {
        TextLayout& layout = layoutOf(U"ab", "baskerville", 18, USCRIPT_LATIN, "en");
        MissingGlyphReport report;
        layout.shapeRun(layout.runs.front(), report);
        firstId = shaperFontId(
            layout.runs.front().style->getFontInfo().getShapingFont()->getShaperFont());
        EXPECT_NE(firstId, 0u);
        EXPECT_EQ(shaper_.caches().glyphs.count({firstId, 'a'}), 1u);
        EXPECT_GE(shaper_.caches().glyphs.bucket_count(), 1024u);
    }
    // Another font: new id, its own entries, the first font's untouched.
    TextLayout& other = layoutOf(U"ab", "georgia", 18, USCRIPT_LATIN, "en");
    MissingGlyphReport report;
    other.shapeRun(other.runs.front(), report);
    const auto font = other.runs.front().getFontInstance();
    const uint64_t secondId =
        shaperFontId(other.runs.front().style->getFontInfo().getShapingFont()->getShaperFont());
    EXPECT_NE(secondId, firstId);
    ASSERT_EQ(shaper_.caches().glyphs.count({secondId, 'a'}), 1u);
    EXPECT_EQ(shaper_.caches().glyphs.at({secondId, 'a'}), font->getGlyphIndex('a'));
    // Fonts made directly never share an id, even for one instance made twice.
    hb_font_t* a = createShaperFont(font.get(), hb_face_get_empty());
    hb_font_t* b = createShaperFont(font.get(), hb_face_get_empty());
    EXPECT_NE(shaperFontId(a), shaperFontId(b));
    EXPECT_EQ(shaperFontId(hb_font_get_empty()), 0u);
    hb_font_destroy(a);
    hb_font_destroy(b);
    EXPECT_EQ(ActiveShaperCaches::current(), nullptr);
}

TEST_F(TextShaperTest, HalfWidthStretchesFollowAJoinerInFront) {
    // Two compressible brackets after a letter, East Asian justifier, vertical text.
    TextLayout& layout =
        layoutOf(U"\u5B57\u300C\u300D\u5B57", "STHeiti", 20, USCRIPT_HAN, "ja", 0, true);
    (*layout.characters)[1].punctuationAlignment = 1;
    (*layout.characters)[2].punctuationAlignment = 3;
    TextRun& run = layout.runs.front();
    shaper_.setEastAsianJustifier(true);
    shaper_.setSource(layout);
    shaper_.shape(run);
    const auto find = [this](uint32_t tag) {
        for (const hb_feature_t& f : shaper_.features()) {
            if (f.tag == tag) return f;
        }
        return hb_feature_t{};
    };
    hb_feature_t vhal = find(HB_TAG('v', 'h', 'a', 'l'));
    EXPECT_EQ(vhal.start, 1u);
    EXPECT_EQ(vhal.end, 3u);
    EXPECT_EQ(find(HB_TAG('h', 'a', 'l', 't')).tag, 0u);
    run.prependJoiner = 1;
    shaper_.shape(run);
    vhal = find(HB_TAG('v', 'h', 'a', 'l'));
    EXPECT_EQ(vhal.start, 2u);
    EXPECT_EQ(vhal.end, 4u);
    EXPECT_EQ(shaper_.codePoints().front(), 0x200Du);
}

TEST_F(TextShaperTest, FeatureListSwitchesOffWhatTheRunLacks) {
    TextLayout& layout = layoutOf(U"fi", "baskerville", 20, USCRIPT_LATIN, "en");
    TextRun& run = layout.runs.front();
    run.featureFlags = TextRun::kDefaultFeatures;  // no kern, liga, clig
    shaper_.setSource(layout);
    shaper_.shape(run);
    std::vector<std::pair<uint32_t, uint32_t>> off;
    for (const hb_feature_t& f : shaper_.features()) {
        if (f.value == 0) off.emplace_back(f.tag, f.end);
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {HB_TAG('c', 'l', 'i', 'g'), uint32_t(-1)},
        {HB_TAG('k', 'e', 'r', 'n'), uint32_t(-1)},
        {HB_TAG('l', 'i', 'g', 'a'), uint32_t(-1)}};
    EXPECT_EQ(off, expected);
    EXPECT_EQ(shaper_.glyphCount(), 2u);  // no fi ligature
}

// Runs shaped word by word against the same runs shaped whole, over the device fonts, with and
// without kerning and ligatures: a run of new words is shaped whole and its words kept, the
// next time they come from the kept words, new words among kept ones are shaped alone or
// together (a space after each) in one buffer. Every glyph entry and character link alike, or
// the font is one that lets a space take part in its lookups and is shaped whole.
TEST_F(TextShaperTest, WordByWordShapingGivesTheGlyphsOfTheWholeRun) {
    const char* const families[] = {"baskerville", "georgia",  "helvetica", "futura",
                                    "palatino",    "caecilia", "exo",       "opendyslexic",
                                    "greatvibes",  "solvenda", "lucida",    "PruvetBlackboxC"};
    struct TextCase {
        std::u32string text;
        UScriptCode script;
        const char* language;
    };
    const TextCase texts[] = {
        {U"office affluent AVATAR Typography, Yo! To Vassar; fi ff ffl", USCRIPT_LATIN, "en"},
        // The same words and one new: the new one is shaped alone, the rest come kept.
        {U"office affluent AVATAR Typography, Yo! To Vassar; fi ff ffl zebra", USCRIPT_LATIN, "en"},
        // A few new ones, one of them twice: shaped together in one buffer, the rest kept.
        {U"office affluent quartz AVATAR Typography, Yo! Waffle To quartz Vassar; fi ff ffl",
         USCRIPT_LATIN, "en"},
        // A new word that starts with a mark is shaped alone, the other new ones together.
        {U"\u0301lead office affluent AVATAR Typography, Yo! To Vassar; kiwi fi ff mango",
         USCRIPT_LATIN, "en"},
        {U"  two  spaces and  edges ", USCRIPT_LATIN, "en"},
        {U"na\u00efve caf\u00e9 e\u0301te\u0301 co\u00adoperate \u00a0no-break 1/2 1\u20442 "
         U"T.V. W.A. \u201cquoted\u201d",
         USCRIPT_LATIN, "fr"},
        {U"a \u0301mark after a space e\u0301", USCRIPT_LATIN, "en"},
        {U"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5",
         USCRIPT_GREEK, "el"},
        {U"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440", USCRIPT_CYRILLIC, "ru"},
        {U"12:30 -- (see p. 42) [x] {y} 100% & more...", USCRIPT_COMMON, "en"},
    };
    TextShaper whole;
    whole.setWordByWord(false);
    int byWords = 0;
    for (const char* family : families) {
        for (const TextCase& t : texts) {
            // Passes 2 and 3 switch kerning and ligatures off: other features, other words.
            for (int pass = 0; pass < 4; ++pass) {
                SCOPED_TRACE(::testing::Message() << family << " pass " << pass << " text "
                                                  << static_cast<int>(&t - texts));
                TextLayout& words = layoutOf(t.text, family, 17, t.script, t.language);
                TextLayout& runs = layoutOf(t.text, family, 17, t.script, t.language);
                runs.shaper = &whole;
                if (pass >= 2) {
                    words.runs.front().featureFlags = 0;
                    runs.runs.front().featureFlags = 0;
                }
                MissingGlyphReport a, b;
                words.shapeRun(words.runs.front(), a);
                if (pass == 1 && shaper_.shapedByWords()) ++byWords;
                runs.shapeRun(runs.runs.front(), b);
                ASSERT_FALSE(whole.shapedByWords());
                ASSERT_EQ(words.runs.front().lastGlyph, runs.runs.front().lastGlyph);
                EXPECT_EQ(a.first, b.first);
                EXPECT_EQ(a.last, b.last);
                expectSameGlyphsAndLinks(words, runs);
            }
        }
    }
    // Not every font keeps its spaces apart, but the common book faces do.
    EXPECT_GT(byWords, 0);
    EXPECT_LT(byWords, static_cast<int>(std::size(families) * std::size(texts)));
}

// Once a font keeps as many words as it takes, new words are still shaped right: together in
// one buffer without being kept, or with the run whole, and the kept words stay.
TEST_F(TextShaperTest, FullWordCacheShapesNewWordsAsTheWholeRun) {
    // Distinct made-up words of three to five letters, fifty to a run.
    const auto wordOf = [](size_t i) {
        std::u32string w;
        for (size_t n = i + 26 * 26; n > 0; n /= 26)
            w.push_back(U'a' + static_cast<char32_t>(n % 26));
        return w;
    };
    const auto runOf = [&](size_t first, size_t count) {
        std::u32string text;
        for (size_t i = first; i < first + count; ++i) text += wordOf(i) + U" ";
        return text;
    };
    TextShaper whole;
    whole.setWordByWord(false);
    const auto shapeBoth = [&](const std::u32string& text) {
        TextLayout& words = layoutOf(text, "baskerville", 17, USCRIPT_LATIN, "en");
        TextLayout& runs = layoutOf(text, "baskerville", 17, USCRIPT_LATIN, "en");
        runs.shaper = &whole;
        MissingGlyphReport a, b;
        words.shapeRun(words.runs.front(), a);
        runs.shapeRun(runs.runs.front(), b);
        ASSERT_EQ(words.runs.front().lastGlyph, runs.runs.front().lastGlyph);
        expectSameGlyphsAndLinks(words, runs);
    };
    constexpr size_t kRun = 50;
    const size_t filled = ShapedWordCache::kMaxWordsPerFont + 2 * kRun;
    for (size_t first = 0; first < filled; first += kRun) shapeBoth(runOf(first, kRun));
    // Kept words with new ones among them, the same run twice (the new ones were not kept).
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        shapeBoth(runOf(0, 40) + runOf(filled + 10, 3) + runOf(40, 10));
        EXPECT_TRUE(shaper_.shapedByWords());
    }
    // Mostly new words: the run is shaped whole.
    shapeBoth(runOf(filled + 100, kRun));
    EXPECT_FALSE(shaper_.shapedByWords());
}

TEST_F(TextShaperTest, UnitShortcutLinksAsTheGeneralSteps) {
    const ShapingCase cases[] = {
        {"latin ligatures", "baskerville", U"office affluent AVATAR Typography, fi ffl.",
         USCRIPT_LATIN, "en", 0, false},
        {"marks after a letter and after a space, a soft hyphen, a lone mark at the end",
         "baskerville", U"e\u0301te\u0301 a \u0301b co\u00adop x\u0308\u0323y\u0301", USCRIPT_LATIN,
         "fr", 0, false},
        {"characters the font lacks, alone, inside a word and at the end", "baskerville",
         U"a\u4E00b \u4E8C\u4E09 c\u0E01", USCRIPT_LATIN, "en", 0, false},
    };
    TextShaper general;
    general.setUnitShortcut(false);
    std::vector<ShapingCase> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(kScriptCases), std::end(kScriptCases));
    for (const ShapingCase& t : all) {
        SCOPED_TRACE(t.name);
        TextLayout& fast = layoutOf(t.text, t.family, 19, t.script, t.language, t.level, t.upright);
        TextLayout& full = layoutOf(t.text, t.family, 19, t.script, t.language, t.level, t.upright);
        full.shaper = &general;
        MissingGlyphReport a, b;
        fast.shapeRun(fast.runs.front(), a);
        full.shapeRun(full.runs.front(), b);
        EXPECT_EQ(a.first, b.first);
        EXPECT_EQ(a.last, b.last);
        EXPECT_EQ(a.contiguous, b.contiguous);
        if (&t == &all[2]) {
            EXPECT_EQ(a.first, 1);
        }  // the first character the font lacks
        ASSERT_EQ(fast.runs.front().lastGlyph, full.runs.front().lastGlyph);
        expectSameGlyphsAndLinks(fast, full);
    }
}

TEST_F(TextShaperTest, JapaneseDashesAreShapedAsBoxDrawingLines) {
    TextLayout& layout = layoutOf(U"\u2014\u2015", "STHeiti", 20, USCRIPT_HAN, "ja");
    shaper_.setSource(layout);
    shaper_.shape(layout.runs.front());
    EXPECT_EQ(shaper_.codePoints(), (std::vector<uint32_t>{0x2500, 0x2500}));
    TextLayout& english = layoutOf(U"\u2014", "baskerville", 20, USCRIPT_LATIN, "en");
    shaper_.setSource(english);
    shaper_.shape(english.runs.front());
    EXPECT_EQ(shaper_.codePoints(), (std::vector<uint32_t>{0x2014}));
}

}  // namespace
}  // namespace qz
