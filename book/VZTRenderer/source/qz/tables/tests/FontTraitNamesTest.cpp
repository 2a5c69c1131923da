// Tests of the font trait names, CSS weights and style font constants.
#include <gtest/gtest.h>

#include <cstring>

#include "qz/fonts/FontTraitNames.h"

namespace qz::fontaccess {
namespace {

// Checks the lookups that turn a weight, stretch or slant number into its name or CSS weight,
// along with a few style font constants. The position in each expected array is the number passed
// in.
TEST(FontTraitNames, NamesMatchTables) {
    const char* weights[] = {"Thin",     "UltraLight", "Light",     "Book",  "Normal",    "Medium",
                             "SemiBold", "Bold",       "UltraBold", "Heavy", "UltraHeavy"};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(fontWeightName(i), weights[i]);
    const char* stretches[] = {"Condensed", "SemiCondensed", "Normal", "SemiExpanded", "Expanded"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fontStretchName(i), stretches[i]);
    const char* slants[] = {"Normal", "Italic", "Oblique"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fontSlantName(i), slants[i]);
}

// 11, 5 and 3 are the first numbers past the end of their tables, and -1 covers the side below
// zero.
TEST(FontTraitNames, OutOfRangeIsUnknown) {
    EXPECT_EQ(fontWeightName(11), "Unknown");
    EXPECT_EQ(fontWeightName(-1), "Unknown");
    EXPECT_EQ(fontStretchName(5), "Unknown");
    EXPECT_EQ(fontSlantName(3), "Unknown");
    EXPECT_EQ(&fontSlantName(3), &fontWeightName(200));  // one shared string
}

TEST(FontTraitNames, CssWeights) {
    // The steps are uneven: 0 to 2 give (i + 1) * 100, 3 gives 380, and from 4 on the value is i *
    // 100.
    const std::map<int, int> expected = {{0, 100}, {1, 200}, {2, 300},  {3, 380},
                                         {4, 400}, {5, 500}, {6, 600},  {7, 700},
                                         {8, 800}, {9, 900}, {10, 1000}};
    EXPECT_EQ(fontWeightCssValues(), expected);
    EXPECT_EQ(familyFontWeightCssValues(), expected);
    // The contents are equal, but the two maps must be separate objects.
    EXPECT_NE(&fontWeightCssValues(), &familyFontWeightCssValues());
}

TEST(FontTraitNames, StyleFontConstants) {
    EXPECT_STREQ(kFontUsageReportHeader, "#: Name, Size, Weight, Stretch, Style\n");
    EXPECT_STREQ(kDefaultFamilyKeyword, "default");
    // The length is a constant of its own, so it has to change together with the keyword.
    EXPECT_EQ(std::strlen(kDefaultFamilyKeyword), kDefaultFamilyKeywordLength);
    EXPECT_EQ(kFamilyListSeparator, ',');
}

}  // namespace
}  // namespace qz::fontaccess
