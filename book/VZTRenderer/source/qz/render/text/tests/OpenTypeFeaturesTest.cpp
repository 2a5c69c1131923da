// OpenType feature selection: the feature set a style selects, the shaper's feature records
// with their switches and width features, and the features a face offers per script and
// language system.
#include <gtest/gtest.h>
#include <hb-ot.h>

#include <string>
#include <vector>

#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/fonts/HBFace.h"
#include "qz/tables/Language.h"
#include "qz/render/text/OpenTypeFeatures.h"
#include "qz/render/text/tests/ParagraphFixture.h"

namespace qz::testing {
namespace {

using fontaccess::featureBit;
using fontaccess::hasFeature;
using qzsdk::qzSymbol;

// Checks three stages of OpenType feature selection: the bits a style turns on, the shaper records
// that a run's bits produce, and the features a real face offers for a script and language.
// Feature sets are bit masks, so an expected set is built by or-ing featureBit values and compared
// whole. The run tests set up a paragraph, reduce it to one run, then fill the run's flags
// directly or through resolveStyle before asking for records. The face tests need no paragraph:
// they get a shaping face from a style and query it by four-letter tags.
constexpr uint32_t tag(const char (&s)[5]) {
    return HB_TAG(s[0], s[1], s[2], s[3]);
}

// Used in failure messages. A switched-off kern over the whole buffer prints as "kern=0[0,end) ";
// the bracket and parenthesis show that start is included and end is not.
std::string describe(const std::vector<hb_feature_t>& list) {
    std::string out;
    for (const auto& f : list) {
        // hb_tag_to_string writes four characters and no terminator, so the fifth, zeroed byte
        // ends the string.
        char name[5] = {};
        hb_tag_to_string(f.tag, name);
        out += std::string(name) + "=" + std::to_string(f.value) + "[" + std::to_string(f.start) +
               "," + (f.end == HB_FEATURE_GLOBAL_END ? std::string("end") : std::to_string(f.end)) +
               ") ";
    }
    return out;
}

class OpenTypeFeaturesTest : public ParagraphFixture {
  protected:
    // Hands over the start of the whole paragraph's character array. The list is new on each call,
    // so a test can change the run's flags and ask again without old records mixing in.
    std::vector<hb_feature_t> shaperList(const TextRun& run, bool eastAsian) {
        std::vector<hb_feature_t> out;
        buildShaperFeatures(run, layout->characters->data(), eastAsian, out);
        return out;
    }
};

TEST_F(OpenTypeFeaturesTest, StylesSelectBaseFeaturesKerningListsAndVerticalForms) {
    const OpenTypeFeatures base = baseRunFeatures();
    for (const char* t : {"calt", "ccmp", "curs", "locl", "mark", "mkmk", "rclt", "rlig"}) {
        EXPECT_TRUE(hasFeature(HB_TAG(t[0], t[1], t[2], t[3]), base)) << t;
    }
    EXPECT_FALSE(hasFeature(tag("kern"), base));

    auto plain = style();
    EXPECT_TRUE(kerningSwitchOf(*plain));  // no render context: on
    EXPECT_EQ(styleRunFeatures(*plain, true, 1), base | featureBit(tag("kern")));
    EXPECT_EQ(styleRunFeatures(*plain, false, 1), base);
    // The last argument decides the vertical forms: 1 leaves vert out, as the exact masks above
    // show, while 0, 2 and 3 add it.
    for (uint8_t upright : {0, 2, 3}) {
        EXPECT_TRUE(hasFeature(tag("vert"), styleRunFeatures(*plain, true, upright)));
    }

    auto listed = style();
    // Of these entries only smcp and onum give bits: abc is too short for a tag, abcde is too
    // long, and zzzz has four letters but names no known feature.
    listed->setProperty(qzSymbol("ot_features"), text("smcp;onum;abc;abcde;zzzz"), false);
    // The style's own property takes kern out even though the call below passes true for kerning.
    listed->setProperty(qzSymbol("kerning"), qzsdk::PropertyValue::False, false);
    EXPECT_EQ(styleRunFeatures(*listed, true, 1),
              base | featureBit(tag("smcp")) | featureBit(tag("onum")));
}

TEST_F(OpenTypeFeaturesTest, ResolvedRunsTakeListedFeaturesAndTheReadersKerningSwitch) {
    RenderDocSection section;
    auto settings = std::make_shared<LayoutSettings>();
    // The style reaches these settings through its render context, the section. The test keeps the
    // shared pointer so that it can flip the kerning switch later.
    section.setOwnLayoutSettings(settings);
    auto s = style();
    s->setRenderContext(&section);
    s->setProperty(qzSymbol("ot_features"), text("onum;tnum"), false);
    setUpParagraph(U"1234", s);
    singleRun();
    TextRun& run = layout->runs[0];
    run.resolveStyle(true);
    const auto on = OpenTypeFeatures{run.featureFlags};
    EXPECT_TRUE(hasFeature(tag("onum"), on));
    EXPECT_TRUE(hasFeature(tag("tnum"), on));
    EXPECT_TRUE(hasFeature(tag("kern"), on));
    // The run ends up with the same mask as a direct call with 1 as the last argument, so
    // resolving adds nothing else and leaves vert out.
    EXPECT_EQ(on, styleRunFeatures(*s, true, 1));
    settings->kerning = false;
    // featureFlags is a value stored in the run, so the changed setting shows only after the style
    // is resolved again.
    run.resolveStyle(true);
    EXPECT_FALSE(hasFeature(tag("kern"), OpenTypeFeatures{run.featureFlags}));
    EXPECT_FALSE(kerningSwitchOf(*s));
}

TEST_F(OpenTypeFeaturesTest, ShaperListSwitchesOffOnlyWhatTheRunLacks) {
    setUpParagraph(U"abc", style());
    singleRun();
    TextRun& run = layout->runs[0];
    // Eight base features plus kern, liga and clig make the eleven records expected below, all
    // with value 1 because the run lacks none of them.
    run.featureFlags = static_cast<uint64_t>(baseRunFeatures() | featureBit(tag("kern")) |
                                             featureBit(tag("liga")) | featureBit(tag("clig")));
    auto list = shaperList(run, false);
    for (const auto& f : list) EXPECT_EQ(f.value, 1u) << describe(list);
    EXPECT_EQ(list.size(), 11u) << describe(list);
    // In bit order, whole buffer.
    EXPECT_EQ(list[0].tag, tag("calt"));
    EXPECT_EQ(list[0].start, 0u);
    EXPECT_EQ(list[0].end, HB_FEATURE_GLOBAL_END);

    // HarfBuzz applies kern, liga and clig by default, so leaving them out of the list would not
    // turn them off. They have to appear with value 0.
    run.featureFlags = static_cast<uint64_t>(baseRunFeatures());
    list = shaperList(run, false);
    std::vector<uint32_t> off;
    for (const auto& f : list) {
        if (f.value == 0) off.push_back(f.tag);
    }
    EXPECT_EQ(off, (std::vector<uint32_t>{tag("clig"), tag("kern"), tag("liga")}))
        << describe(list);
}

TEST_F(OpenTypeFeaturesTest, WidthFeaturesAndHalfWidthStretches) {
    // Two compressible brackets, then kana.
    setUpParagraph(U"\u300C\u300D\u3042", style());
    singleRun();
    (*layout->characters)[0].punctuationAlignment = 1;
    (*layout->characters)[1].punctuationAlignment = 3;
    TextRun& run = layout->runs[0];
    run.featureFlags = static_cast<uint64_t>(baseRunFeatures());
    // The run holds its style as const. The cast lets each case edit that one style in place,
    // which is why the loop also unsets whatever an earlier case may have set.
    auto runStyle = std::const_pointer_cast<RenderPropertyList>(run.style);

    // The brackets are characters 0 and 1, so their half-width record covers 0 to 2 with the end
    // excluded, and the kana stays outside. A joiner in front moves everything by one, giving 1 to
    // 3. Width records that come from character_width span the whole buffer instead.
    struct Case {
        const char* label;
        qzsdk::SymbolID width;  // 0: unset
        bool combined;
        bool vertical;
        bool joiner;
        bool eastAsian;
        std::vector<hb_feature_t> extra;  // records after the switches
    } cases[] = {
        {"halt", 0, false, false, false, true, {{tag("halt"), 1, 0, 2}}},
        {"vhal in vertical text", 0, false, true, false, true, {{tag("vhal"), 1, 0, 2}}},
        {"joiner in front", 0, false, false, true, true, {{tag("halt"), 1, 1, 3}}},
        {"space justifier", 0, false, false, false, false, {}},
        {"combined auto",
         qzSymbol("auto"),
         true,
         false,
         false,
         true,
         {{tag("twid"), 1, 0, HB_FEATURE_GLOBAL_END}}},
        {"auto outside combined", qzSymbol("auto"), false, false, false, false, {}},
        {"fullwidth",
         qzSymbol("fullwidth"),
         false,
         false,
         false,
         true,
         {{tag("fwid"), 1, 0, HB_FEATURE_GLOBAL_END}}},
        {"proportional",
         qzSymbol("proportional"),
         false,
         false,
         false,
         false,
         {{tag("pwid"), 1, 0, HB_FEATURE_GLOBAL_END}}},
        {"other value", qzSymbol("normal"), false, false, false, true, {}},
    };
    for (const auto& c : cases) {
        if (c.width != 0) {
            runStyle->setProperty(qzSymbol("character_width"), symbol(c.width), false);
        } else {
            runStyle->getProperties()->unsetProperty(qzSymbol("character_width"), false);
        }
        if (c.combined) {
            runStyle->setProperty(qzSymbol("text_combine"), symbol(qzSymbol("all")), false);
        } else {
            runStyle->getProperties()->unsetProperty(qzSymbol("text_combine"), false);
        }
        // The vert bit in the run's flags is what turns the expected halt into vhal; the style
        // itself is not changed for the vertical case.
        run.featureFlags = static_cast<uint64_t>(
            baseRunFeatures() | (c.vertical ? featureBit(tag("vert")) : OpenTypeFeatures{}));
        run.prependJoiner = c.joiner ? 1 : 0;
        const auto list = shaperList(run, c.eastAsian);
        // The extra records follow the switches, so this is the index of the first one. A list
        // shorter than expected would make the subtraction wrap, but the assertion that follows
        // ends the test before the index is used.
        const size_t switches = list.size() - c.extra.size();
        ASSERT_GE(list.size(), c.extra.size()) << c.label;
        for (size_t i = 0; i < c.extra.size(); ++i) {
            const hb_feature_t& got = list[switches + i];
            EXPECT_EQ(got.tag, c.extra[i].tag) << c.label << ": " << describe(list);
            EXPECT_EQ(got.start, c.extra[i].start) << c.label;
            EXPECT_EQ(got.end, c.extra[i].end) << c.label;
        }
        // The flags lack kern, liga and clig, so the switches end with a record of value 0. A
        // width feature added by mistake would come after it with value 1.
        const hb_feature_t& last = list.back();
        if (c.extra.empty()) {
            EXPECT_EQ(last.value, 0u) << c.label << ": " << describe(list);
        }
    }

    // Combined runs take their width feature by length; one character gets nothing.
    const std::pair<std::u32string, uint32_t> lengths[] = {
        {U"1", 0}, {U"12", tag("hwid")}, {U"123", tag("twid")}, {U"1234", tag("qwid")}};
    for (const auto& [digits, expected] : lengths) {
        auto combined = style();
        combined->setProperty(qzSymbol("text_combine"), symbol(qzSymbol("all")), false);
        combined->setProperty(qzSymbol("character_width"), symbol(qzSymbol("auto")), false);
        setUpParagraph(digits, combined);
        singleRun();
        (*layout->characters)[0].punctuationAlignment = 1;
        layout->runs[0].featureFlags = static_cast<uint64_t>(baseRunFeatures());
        const auto list = shaperList(layout->runs[0], true);
        // A last record of value 1 is the width feature; a last record of value 0 is a plain
        // switch and counts as none. The single digit must give none even though it is marked
        // compressible and the East Asian argument is true, so no halt may slip in.
        EXPECT_EQ(list.back().value == 1 ? list.back().tag : 0u, expected) << describe(list);
    }
}

class FaceFeaturesTest : public ParagraphFixture {
  protected:
    // Family and weight go through a style because the face is taken from the style's font
    // information. Without bold the weight stays unset. Each style is kept in styles_ until the
    // fixture goes away.
    std::shared_ptr<HBFace> faceOf(const char* family, bool bold) {
        auto s = style();
        s->setProperty(qzSymbol("font_family"), text(family), false);
        if (bold) s->setProperty(qzSymbol("font_weight"), symbol(qzSymbol("bold")), false);
        styles_.push_back(s);
        return s->getFontInfo().getShapingFace();
    }
    std::vector<std::shared_ptr<RenderPropertyList>> styles_;
};

TEST_F(FaceFeaturesTest, SmallCapitalFontsOfferThemForLatin) {
    const auto serif = faceOf("baskerville", false);
    ASSERT_TRUE(serif);
    const uint32_t latn = serif->scriptTagFor(USCRIPT_LATIN);
    EXPECT_EQ(latn, tag("latn"));
    // A script the face does not list gives dflt. The tag is lower case here, although OpenType
    // itself writes the default script as DFLT.
    EXPECT_EQ(serif->scriptTagFor(USCRIPT_THAI), tag("dflt"));
    // Language systems are listed under a script, so the script tag found above has to be passed
    // in.
    const uint32_t lang = serif->languageTagFor(latn, Language::getDefault());
    EXPECT_EQ(lang, tag("dflt"));  // no English system of its own
    const OpenTypeFeatures features = serif->featuresFor(latn, lang);
    EXPECT_TRUE(hasFeature(tag("smcp"), features));
    EXPECT_TRUE(hasFeature(tag("c2sc"), features));
    EXPECT_TRUE(hasFeature(tag("kern"), features));
    // The answer is the part of the requested set that the face has: of smcp and vert only smcp
    // comes back.
    EXPECT_EQ(serif->supports(latn, lang, featureBit(tag("smcp")) | featureBit(tag("vert"))),
              featureBit(tag("smcp")));
    // A script tag without a record in this face gives an empty set.
    EXPECT_EQ(static_cast<uint64_t>(serif->featuresFor(tag("zzzz"), tag("dflt"))), 0u);

    const auto plain = faceOf("georgia", false);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(hasFeature(tag("smcp"),
                            plain->featuresFor(plain->scriptTagFor(USCRIPT_LATIN), tag("dflt"))));
}

TEST_F(FaceFeaturesTest, AFaceWithoutADefaultScriptFallsBackAsTheShaperDoes) {
    // The stand-in of the medium Mincho has GSUB scripts hani, kana and latn only.
    const auto face = faceOf("TBMincho", false);
    ASSERT_TRUE(face);
    unsigned index = 0;
    // Makes sure the face really lacks a default script; with one present, the fallback below
    // would not be exercised.
    ASSERT_FALSE(hb_ot_layout_table_find_script(face->getHbFace(), HB_OT_TAG_GSUB,
                                                HB_OT_TAG_DEFAULT_SCRIPT, &index));
    const OpenTypeFeatures dflt = face->featuresFor(tag("dflt"), tag("dflt"));
    EXPECT_NE(static_cast<uint64_t>(dflt), 0u);
    // When a font has no default script, HarfBuzz tries latn last, so asking for dflt has to give
    // the Latin features.
    EXPECT_EQ(dflt, face->featuresFor(tag("latn"), tag("dflt")));
    // Records are one per pair, tags lower-cased.
    const auto& table = face->featureTable();
    for (size_t i = 0; i < table.size(); ++i) {
        for (size_t j = i + 1; j < table.size(); ++j) {
            EXPECT_FALSE(table[i].script == table[j].script &&
                         table[i].language == table[j].language);
        }
        for (uint32_t t : {table[i].script, table[i].language}) {
            // Takes the four letters of the tag from last to first, at shifts 0, 8, 16 and 24. An
            // unconverted DFLT would fail on its first byte.
            for (int shift = 0; shift < 32; shift += 8) {
                const char c = static_cast<char>((t >> shift) & 0xFF);
                EXPECT_FALSE(c >= 'A' && c <= 'Z') << std::hex << t;
            }
        }
    }
}

TEST_F(FaceFeaturesTest, CjkFacesOfferVerticalAndHalfWidthForms) {
    const auto face = faceOf("TBMincho", true);  // Noto Serif CJK
    ASSERT_TRUE(face);
    const uint32_t script = face->scriptTagFor(USCRIPT_HAN);
    EXPECT_EQ(script, tag("hani"));
    const uint32_t lang = face->languageTagFor(script, Language::getJapanese());
    // OpenType tags always have four bytes, so the three-letter language tag is padded with a
    // space.
    EXPECT_EQ(lang, tag("jan "));
    const OpenTypeFeatures f = face->featuresFor(script, lang);
    for (const char* t : {"vert", "vrt2", "halt", "locl"}) {
        EXPECT_TRUE(hasFeature(HB_TAG(t[0], t[1], t[2], t[3]), f)) << t;
    }
}

}  // namespace
}  // namespace qz::testing
