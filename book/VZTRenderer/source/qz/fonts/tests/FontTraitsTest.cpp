// Tests of font traits: defaults, trait distance, face keys, keywords, symbols, nearest
// weight, traits from style values and generic families.
#include <gtest/gtest.h>

#include "qz/fonts/FontTraits.h"

namespace qz::fontaccess {
namespace {

// Only the weight must be given. Whatever a case leaves out stays normal, or no generic family, so
// each table row spells out just the traits it is about.
constexpr FontTraits T(FontWeight w, FontSlant s = kSlantNormal, FontStretch st = kStretchNormal,
                       FontGeneric g = kGenericNone) {
    return FontTraits(w, s, st, g);
}

TEST(FontTraits, DefaultTraits) {
    const FontTraits t;
    EXPECT_EQ(t, T(kWeightNormal));
    // Checked on its own, so the default generic family is pinned down whether or not the equality
    // above takes it into account.
    EXPECT_EQ(t.generic, kGenericNone);
}

// One row of the distance table. Candidate and request are not interchangeable: a normal face
// offered for an italic request costs 800, a slanted face offered for a normal request only 400.
// The name serves both as failure message and, cleaned up, as the test's name.
struct DistanceCase {
    const char* name;
    FontTraits candidate;
    FontTraits request;
    int distance;
};

class TraitDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(TraitDistance, MatchesTable) {
    const auto& c = GetParam();
    EXPECT_EQ(traitDistance(c.candidate, c.request), c.distance) << c.name;
}

// Weights are compared on the CSS scale, and a candidate heavier than the request pays 99 on top
// of the gap. Ultra heavy for bold is 1000 - 700 + 99 = 399. For a request of 600, a 500 face
// costs 100 and a 700 face 199, so of two equally distant weights the lighter wins. A generic
// mismatch costs 1000, more than any other single row here.
INSTANTIATE_TEST_SUITE_P(
    Cases, TraitDistance,
    ::testing::Values(
        DistanceCase{"same", T(kWeightBold), T(kWeightBold), 0},
        DistanceCase{"lighter by 300", T(kWeightNormal, kSlantItalic), T(kWeightBold, kSlantItalic),
                     300},
        DistanceCase{"heavier pays 99", T(kWeightUltraHeavy, kSlantItalic),
                     T(kWeightBold, kSlantItalic), 399},
        DistanceCase{"normal for italic", T(kWeightBold), T(kWeightBold, kSlantItalic), 800},
        DistanceCase{"oblique for italic", T(kWeightNormal, kSlantOblique),
                     T(kWeightNormal, kSlantItalic), 50},
        DistanceCase{"italic for oblique", T(kWeightNormal, kSlantItalic),
                     T(kWeightNormal, kSlantOblique), 50},
        DistanceCase{"slanted for normal", T(kWeightNormal, kSlantOblique), T(kWeightNormal), 400},
        DistanceCase{"600 from 500", T(kWeightMedium), T(kWeightSemiBold), 100},
        DistanceCase{"600 from 700", T(kWeightBold), T(kWeightSemiBold), 199},
        DistanceCase{"book counts 380", T(kWeightBook), T(kWeightNormal), 20},
        DistanceCase{"out of range weight counts 400", FontTraits{},
                     [] {
                         // 42 names no weight, so the request counts as 400, the same as the
                         // candidate's normal. The gap is 0, yet 99 is still expected because the
                         // stored weights differ; identical weights, as in the first row, cost
                         // nothing.
                         FontTraits t;
                         t.weight = 42;
                         return t;
                     }(),
                     0 + 99},
        DistanceCase{"stretch", T(kWeightNormal, kSlantNormal, kStretchCondensed), T(kWeightNormal),
                     60},
        DistanceCase{"generic mismatch",
                     T(kWeightNormal, kSlantNormal, kStretchNormal, kGenericSerif),
                     T(kWeightNormal, kSlantNormal, kStretchNormal, kGenericMonospace), 1000},
        DistanceCase{"generic not requested",
                     T(kWeightNormal, kSlantNormal, kStretchNormal, kGenericSerif),
                     T(kWeightNormal), 0}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest does not accept spaces in parameterized test names, so "lighter by 300"
        // becomes "lighter_by_300". Names must stay distinct after this replacement, since
        // duplicates are rejected.
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(FontTraits, FaceKey) {
    // The two differ only in generic family, which the key ignores; the next check shows that
    // slant does count.
    EXPECT_TRUE(sameFaceKey(T(kWeightBold, kSlantItalic, kStretchNormal, kGenericSerif),
                            T(kWeightBold, kSlantItalic)));
    EXPECT_FALSE(sameFaceKey(T(kWeightBold), T(kWeightBold, kSlantItalic)));
    // One byte per trait: weight lowest (0x07, bold), then slant (0x01, italic), then stretch
    // (0x04, expanded).
    EXPECT_EQ(faceKeyHash(T(kWeightBold, kSlantItalic, kStretchExpanded)), 0x040107u);
}

TEST(FontTraits, Keywords) {
    // Mixed-case entries check that case is ignored. "extrabold" is not a known keyword and falls
    // back to normal instead of failing.
    const std::pair<const char*, FontWeight> weights[] = {
        {"thin", kWeightThin},
        {"UltraLight", kWeightUltraLight},
        {"light", kWeightLight},
        {"BOOK", kWeightBook},
        {"normal", kWeightNormal},
        {"medium", kWeightMedium},
        {"semibold", kWeightSemiBold},
        {"bold", kWeightBold},
        {"ultrabold", kWeightUltraBold},
        {"heavy", kWeightHeavy},
        {"ultraheavy", kWeightUltraHeavy},
        {"extrabold", kWeightNormal},
    };
    for (const auto& [word, weight] : weights) {
        // The parser writes to its argument, so each word is copied into a fresh string, and the
        // untouched original is left for the failure message.
        std::string s = word;
        EXPECT_EQ(weightFromKeyword(s), weight) << word;
    }
    std::string s = "Italic";
    EXPECT_EQ(slantFromKeyword(s), kSlantItalic);
    EXPECT_EQ(s, "italic");  // lower-cased in place
    s = "oblique";
    EXPECT_EQ(slantFromKeyword(s), kSlantOblique);
    s = "slanted";
    EXPECT_EQ(slantFromKeyword(s), kSlantNormal);
    const std::pair<const char*, FontStretch> stretches[] = {
        {"condensed", kStretchCondensed}, {"SemiCondensed", kStretchSemiCondensed},
        {"normal", kStretchNormal},       {"semiexpanded", kStretchSemiExpanded},
        {"expanded", kStretchExpanded},   {"wide", kStretchNormal},
    };
    for (const auto& [word, stretch] : stretches) {
        std::string w = word;
        EXPECT_EQ(stretchFromKeyword(w), stretch) << word;
    }
}

TEST(FontTraits, SymbolsBothWays) {
    // Covers the whole weight range, 0 to 10, so a weight added without a symbol of its own would
    // need this bound raised to be noticed.
    for (int w = 0; w <= 10; ++w) {
        EXPECT_EQ(weightFromSymbol(weightSymbol(FontWeight(w))), w);
    }
    EXPECT_EQ(weightSymbol(kWeightThin), 355u);
    EXPECT_EQ(weightSymbol(kWeightUltraHeavy), 364u);
    // Values outside the enumeration map to the normal symbol, and symbols that are not weights,
    // such as italic, map back to normal weight.
    EXPECT_EQ(weightSymbol(FontWeight(11)), symbols::kNormal);
    EXPECT_EQ(weightFromSymbol(symbols::kNormal), kWeightNormal);
    EXPECT_EQ(weightFromSymbol(symbols::kItalic), kWeightNormal);
    EXPECT_EQ(slantFromSymbol(382), kSlantItalic);
    EXPECT_EQ(slantFromSymbol(381), kSlantOblique);
    EXPECT_EQ(slantFromSymbol(361), kSlantNormal);
    EXPECT_EQ(slantSymbol(kSlantItalic), 382u);
    EXPECT_EQ(slantSymbol(FontSlant(7)), symbols::kNormal);
    for (int s = 0; s <= 4; ++s) {
        EXPECT_EQ(stretchFromSymbol(stretchSymbol(FontStretch(s))), s);
    }
    EXPECT_EQ(stretchSymbol(kStretchCondensed), 365u);
    EXPECT_EQ(stretchSymbol(kStretchNormal), symbols::kNormal);
    EXPECT_EQ(stretchFromSymbol(999), kStretchNormal);
    // Book counts as 380, not a round hundred, which is why it lies only 20 from normal in the
    // distance table.
    EXPECT_EQ(cssWeightOfSymbol(symbols::kBook), 380);
    EXPECT_EQ(cssWeightOfSymbol(symbols::kNormal), 400);
    EXPECT_EQ(cssWeightOfSymbol(symbols::kSemiBold), 600);
    EXPECT_EQ(cssWeightOfSymbol(symbols::kItalic), 400);
}

TEST(FontTraits, NearestWeight) {
    // Ties go to the lighter weight: 450 lies midway between 400 and 500 and gives normal, 390
    // midway between 380 and 400 gives book, and 650 gives semibold while 651 already gives bold.
    // Numbers beyond either end take the thinnest or heaviest weight.
    const std::pair<int, FontWeight> cases[] = {
        {450, kWeightNormal},      {390, kWeightBook},        {350, kWeightBook},
        {1000, kWeightUltraHeavy}, {2000, kWeightUltraHeavy}, {100, kWeightThin},
        {0, kWeightThin},          {650, kWeightSemiBold},    {651, kWeightBold},
        {999, kWeightUltraHeavy},  {-50, kWeightThin},
    };
    for (const auto& [css, weight] : cases) EXPECT_EQ(nearestWeight(css), weight) << css;
}

TEST(FontTraits, TraitsFromStyleValues) {
    EXPECT_EQ(traitsFromStyleValues(std::nullopt, std::nullopt, std::nullopt), FontTraits{});
    // The leading true selects the symbol, so the number 0 beside it is ignored; with false the
    // number is used instead.
    const FontTraits t = traitsFromStyleValues(StyleWeight{true, symbols::kBold, 0},
                                               symbols::kItalic, symbols::kCondensed);
    EXPECT_EQ(t, T(kWeightBold, kSlantItalic, kStretchCondensed));
    // Out-of-range numbers are dropped in favour of normal here, unlike in nearestWeight, where 0
    // gives thin and 2000 ultra heavy.
    EXPECT_EQ(traitsFromStyleValues(StyleWeight{false, 0, 50}, std::nullopt, std::nullopt).weight,
              kWeightNormal);
    EXPECT_EQ(traitsFromStyleValues(StyleWeight{false, 0, 1100}, std::nullopt, std::nullopt).weight,
              kWeightNormal);
    EXPECT_EQ(traitsFromStyleValues(StyleWeight{false, 0, 600}, std::nullopt, std::nullopt).weight,
              kWeightSemiBold);
    // A weight symbol passed as the slant is not an error; the slant simply stays normal.
    EXPECT_EQ(traitsFromStyleValues(std::nullopt, symbols::kBold, std::nullopt).slant,
              kSlantNormal);
}

TEST(FontTraits, GenericOfFamilyName) {
    // Matching is case-sensitive: "serif" is generic but "Serif" is not, so callers must
    // lower-case names first if they want case ignored.
    const std::pair<const char*, FontGeneric> cases[] = {
        {"serif", kGenericSerif},    {"sans-serif", kGenericSansSerif},
        {"sans", kGenericSansSerif}, {"sans serif", kGenericSansSerif},
        {"hvl", kGenericSansSerif},  {"monospace", kGenericMonospace},
        {"mono", kGenericMonospace}, {"Serif", kGenericNone},
        {"georgia", kGenericNone},   {"", kGenericNone},
    };
    for (const auto& [name, generic] : cases) EXPECT_EQ(genericOfFamilyName(name), generic) << name;
}

TEST(FontTraits, MatchEquality) {
    const FontMatch empty;
    EXPECT_FALSE(empty.found());
    EXPECT_EQ(empty.traits, FontTraits{});
    EXPECT_EQ(empty.familyName, "");
    EXPECT_EQ(empty.documentId, 0u);

    auto face = std::shared_ptr<IFont>(static_cast<IFont*>(nullptr), [](IFont*) {});
    // All three matches hold a null font, so the comparisons are decided by traits, family name
    // and document id alone.
    FontMatch a(nullptr, T(kWeightBold, kSlantNormal, kStretchNormal, kGenericSerif), "x", 1);
    FontMatch b(nullptr, T(kWeightBold), "x", 1);
    EXPECT_EQ(a, b);  // generic is not part of the face key
    // The document id is part of equality, even with the same name and face key.
    b.documentId = 2;
    EXPECT_FALSE(a == b);
    FontMatch c(nullptr, T(kWeightNormal), "x", 1);
    EXPECT_FALSE(a == c);
}

}  // namespace
}  // namespace qz::fontaccess
