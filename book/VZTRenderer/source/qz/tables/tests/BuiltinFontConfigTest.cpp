// Tests of the compiled-in font configuration: families and faces, altered families,
// substitutes and the monospace class.
#include <gtest/gtest.h>

#include "qz/fonts/BuiltinFontConfig.h"

namespace qz::fontaccess {
namespace {

// Fixes the generic class to none, so the rows below spell out only weight, slant and, where it is
// not normal, stretch.
constexpr FontTraits T(FontWeight w, FontSlant s, FontStretch st = kStretchNormal) {
    return FontTraits(w, s, st, kGenericNone);
}
// Short forms for the four usual faces, all of normal stretch: regular, italic, bold and bold
// italic.
constexpr FontTraits N = T(kWeightNormal, kSlantNormal);
constexpr FontTraits NI = T(kWeightNormal, kSlantItalic);
constexpr FontTraits B = T(kWeightBold, kSlantNormal);
constexpr FontTraits BI = T(kWeightBold, kSlantItalic);

// Pins the order as well as the names, because SelectedFaceRows reaches families by index: "exo"
// is 14, "Diwan Muna" 48 and "__code2000__" 53. A family inserted in the middle shifts those
// indexes too.
TEST(BuiltinFontConfig, FamilyOrderAndFaceCounts) {
    const std::vector<std::pair<const char*, size_t>> expected = {
        {"solvenda", 2},
        {"caecilia", 4},
        {"helvetica neue", 4},
        {"helvetica neue lt", 4},
        {"georgia", 4},
        {"palatino", 4},
        {"baskerville", 4},
        {"lucida sans", 2},
        {"quorin halden", 4},
        {"futura", 4},
        {"opendyslexic", 4},
        {"PruvetBlackboxC", 4},
        {"source code pro", 2},
        {"pruvet symbol", 1},
        {"exo", 4},
        {"exo light", 2},
        {"special elite", 1},
        {"great vibes", 1},
        {"TBMincho", 2},
        {"TsukushiMincho", 2},
        {"TBGothic", 2},
        {"HYMyeongJo", 2},
        {"HYGothic", 2},
        {"STKaiti", 2},
        {"STHeiti", 2},
        {"STZhongyuan", 2},
        {"STBShusong", 2},
        {"MYing Hei S", 1},
        {"STHeitiTC", 2},
        {"STKaitiTC", 2},
        {"STSongTC", 2},
        {"STYuanTC", 2},
        {"Song T", 2},
        {"MYing Hei T", 2},
        {"MT Chinese Surrogates", 1},
        {"Noto Sans TC", 2},
        {"ITF Devanagari", 2},
        {"New Malayalam MN", 2},
        {"Saguna Gujarati", 2},
        {"Tamil MN", 2},
        {"Noto Sans Devanagari", 2},
        {"Noto Sans Malayalam", 2},
        {"Noto Sans Gujarati", 2},
        {"Noto Sans Tamil", 2},
        {"Noto Sans Bengali", 2},
        {"Noto Sans Kannada", 2},
        {"Noto Sans Telugu", 2},
        {"Sakkal Kitab", 2},
        {"Diwan Muna", 1},
        {"Noto Naskh Arabic", 2},
        {"Noto Kufi Arabic", 2},
        {"Noto Nastaliq Urdu", 1},
        {"Noto Sans Hebrew", 2},
        {"__code2000__", 1},
    };
    const auto& families = builtinFontFamilies();
    // An assertion rather than an expectation, as the loop indexes families by the rows of the
    // expected list and would run past the end of a shorter table.
    ASSERT_EQ(families.size(), 54u);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(families[i].first, expected[i].first) << i;
        EXPECT_EQ(families[i].second.size(), expected[i].second) << expected[i].first;
        // Plain families hold only faces of normal stretch; the condensed files checked in
        // AlteredFamilies appear there as original traits.
        for (const auto& face : families[i].second) {
            EXPECT_EQ(face.traits.generic, kGenericNone);
            EXPECT_EQ(face.traits.stretch, kStretchNormal);
        }
    }
}

TEST(BuiltinFontConfig, SelectedFaceRows) {
    const auto& f = builtinFontFamilies();
    // Comparing whole vectors checks file names, traits and face order at once. This family has
    // only bold faces here; its normal face comes from the altered list, as a[0] shows below.
    EXPECT_EQ(f[0].second, (std::vector<FontFileEntry>{{"Solvenda-Bold.ttf", B},
                                                       {"Solvenda-BoldItalic.ttf", BI}}));
    EXPECT_EQ(f[1].second, (std::vector<FontFileEntry>{{"Caecilia_LT_65_Medium.ttf", N},
                                                       {"Caecilia_LT_66_Medium_Italic.ttf", NI},
                                                       {"Caecilia_LT_75_Bold.ttf", B},
                                                       {"Caecilia_LT_76_Bold_Italic.ttf", BI}}));
    // In "exo" the bold face comes before the italic face.
    EXPECT_EQ(f[14].second, (std::vector<FontFileEntry>{{"Exo-Regular.ttf", N},
                                                        {"Exo-Bold.ttf", B},
                                                        {"Exo-Italic.ttf", NI},
                                                        {"Exo-BoldItalic.ttf", BI}}));
    // The single face of this family is bold, so it has no normal-weight face in this table.
    EXPECT_EQ(f[48].second, (std::vector<FontFileEntry>{{"DiwanMuna-Bold.ttf", B}}));
    // Spot checks of names that cannot be derived from the family name, such as an .otf ending or
    // the "Serif_Hindi_" prefix. Index 53 is the last family.
    EXPECT_EQ(f[10].second[0].fileName, "OpenDyslexic-Regular.otf");
    EXPECT_EQ(f[36].second[1].fileName, "Serif_Hindi_ITF_Devanagari-Bold.otf");
    EXPECT_EQ(f[53].second[0].fileName, "code2000.ttf");
}

// An altered entry holds a file name, the traits of the file itself and the traits it is
// registered under, in that order. The tests below pin cases where the two sets of traits differ.
TEST(BuiltinFontConfig, AlteredFamilies) {
    const auto& a = builtinAlteredFontFamilies();
    ASSERT_EQ(a.size(), 7u);
    // The first three families also stand in the plain list, while the other four exist only here.
    // The 5 of "helvetica neue light" includes the file that is listed twice.
    const std::vector<std::pair<const char*, size_t>> expected = {
        {"solvenda", 2},           {"lucida sans", 2},
        {"Diwan Muna", 1},         {"quorin halden light", 4},
        {"quorin halden bold", 4}, {"helvetica neue light", 5},
        {"caecilia condensed", 4},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(a[i].first, expected[i].first);
        EXPECT_EQ(a[i].second.size(), expected[i].second) << expected[i].first;
    }
    // The regular face of solvenda is a Book file registered as Normal.
    EXPECT_EQ(a[0].second[0],
              (AlteredFontFileEntry{"Solvenda-Regular.ttf", T(kWeightBook, kSlantNormal), N}));
    // The file name says bold, but the file's own weight is entered as medium and only the
    // registered weight is bold.
    EXPECT_EQ(a[1].second[1], (AlteredFontFileEntry{"LucidaSansWGL-BoldItalic.ttf",
                                                    T(kWeightMedium, kSlantItalic), BI}));
    // quorin halden light: the light file for Normal, the regular file for Bold.
    EXPECT_EQ(a[3].second[0],
              (AlteredFontFileEntry{"QuorinHalden-Light.ttf", T(kWeightLight, kSlantNormal), N}));
    EXPECT_EQ(a[3].second[2], (AlteredFontFileEntry{"Quorin-Halden-Regular.ttf", N, B}));
    // The thin italic file is listed twice, differing only in its own stretch.
    const auto& hl = a[5].second;
    EXPECT_EQ(hl[1], (AlteredFontFileEntry{"HelveticaNeueLT36ThinItalic.ttf",
                                           T(kWeightLight, kSlantItalic, kStretchCondensed), NI}));
    EXPECT_EQ(hl[2], (AlteredFontFileEntry{"HelveticaNeueLT36ThinItalic.ttf",
                                           T(kWeightLight, kSlantItalic), NI}));
    // The condensed files are registered with normal stretch, so the family name alone carries the
    // condensed choice.
    for (const auto& face : a[6].second) {
        EXPECT_EQ(face.originalTraits.stretch, kStretchCondensed) << face.fileName;
        EXPECT_EQ(face.alteredTraits.stretch, kStretchNormal) << face.fileName;
    }
    // Only the stretch changes in this row; weight and slant are the same on both sides.
    EXPECT_EQ(a[6].second[3],
              (AlteredFontFileEntry{"Caecilia_LT_78_Cond_Bold_Italic.ttf",
                                    T(kWeightBold, kSlantItalic, kStretchCondensed), BI}));
}

// Maps a requested name to the family that stands in for it. The total, the sample and the four
// counts at the end together account for the whole table.
TEST(BuiltinFontConfig, Substitutes) {
    const auto& s = builtinFontSubstitutes();
    EXPECT_EQ(s.size(), 60u);
    // The targets keep the exact spelling of the family tables. "condensed" leads to a family that
    // exists only in the altered list.
    const std::vector<std::pair<const char*, const char*>> some = {
        {"simsun", "STBShusong"},
        {"新宋体", "STBShusong"},
        {"microsoft yahei", "STHeiti"},
        {"ms黑体", "STHeiti"},
        {"楷体", "STKaiti"},
        {"幼圆", "STZhongyuan"},
        {"qrntsukumincho m", "TsukushiMincho"},
        {"caecilia regular", "caecilia"},
        {"condensed", "caecilia condensed"},
        {"helvetica", "helvetica neue"},
        {"lucida", "lucida sans"},
        {"itfdevanagari", "ITF Devanagari"},
        {"sagunagujarati", "Saguna Gujarati"},
        {"newmalayalammn", "New Malayalam MN"},
        {"tamilmn", "Tamil MN"},
    };
    for (const auto& [key, family] : some) {
        const auto it = s.find(key);
        // Ends the test on a missing key, since the next line would otherwise dereference the end
        // iterator.
        ASSERT_NE(it, s.end()) << key;
        EXPECT_EQ(it->second, family) << key;
    }
    // Neither a spaced spelling nor a real family's own name is a key: "simsun" is found but "sim
    // sun" is not, and "helvetica neue" occurs only as a target.
    EXPECT_EQ(s.count("sim sun"), 0u);
    EXPECT_EQ(s.count("helvetica neue"), 0u);
    // Counts the keys that lead to each of four Chinese families: 18 + 14 + 9 + 10 = 51. The
    // sample above has nine keys with other targets, which makes up the 60 entries, so a new
    // substitute changes the total and perhaps one of these counts.
    size_t perFamily[4] = {};
    for (const auto& [key, family] : s) {
        if (family == "STBShusong") ++perFamily[0];
        if (family == "STHeiti") ++perFamily[1];
        if (family == "STKaiti") ++perFamily[2];
        if (family == "STZhongyuan") ++perFamily[3];
    }
    EXPECT_EQ(perFamily[0], 18u);
    EXPECT_EQ(perFamily[1], 14u);
    EXPECT_EQ(perFamily[2], 9u);
    EXPECT_EQ(perFamily[3], 10u);
}

TEST(BuiltinFontConfig, MonospaceClass) {
    const auto& m = monospaceFamilies();
    // The loop finds seven different names, so with a size of 7 the table can hold no others.
    EXPECT_EQ(m.size(), 7u);
    for (const char* name : {"pruvetblackboxc", "courier", "droid sans mono", "tbgothic",
                             "hiragino sans", "stheiti", "stzhongyuan"}) {
        const auto it = m.find(name);
        ASSERT_NE(it, m.end()) << name;
        EXPECT_EQ(it->second, kGenericMonospace);
    }
    // A plain family with a code font's name is still outside the class. Keys are in lower case,
    // even for "PruvetBlackboxC", so a name has to be lower-cased before it is looked up.
    EXPECT_EQ(m.count("source code pro"), 0u);
    EXPECT_EQ(m.count("Courier"), 0u);  // exact comparison of the bytes
}

}  // namespace
}  // namespace qz::fontaccess
