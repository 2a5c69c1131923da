// Layout, experience and indexing settings: defaults, margins, unit conversion, validation,
// the settings hash and layout equivalence.
#include <gtest/gtest.h>

#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"

namespace {

using qz::LayoutSettings;
using qz::Margin;
using U = qz::SettingUnit;

// Treats the settings as plain values: the tests build them, change fields, and check a
// conversion, a validity answer, a hash or a comparison. The page size given here is needed by
// percent units and by validation. At the default 72 dpi a point equals a pixel, so tests that
// must tell the two apart use another dpi. The hash and isLayoutEquivalent both take a flag that,
// when true, ignores the theme and the indexing focus, and the equivalence test checks that the
// two agree on what changes a layout.
LayoutSettings page(int width, int height, int dpi = 72) {
    LayoutSettings s;
    s.pageWidth.assign(width);
    s.pageHeight.assign(height);
    s.dpi = dpi;
    return s;
}

TEST(LayoutSettings, Defaults) {
    LayoutSettings s;
    EXPECT_FALSE(s.pageWidth.set);
    EXPECT_FALSE(s.pageHeight.set);
    EXPECT_EQ(s.dpi, 72);
    EXPECT_EQ(s.auxInteger2, 0);
    EXPECT_FLOAT_EQ(s.scaleFactor, 1.0f);
    EXPECT_EQ(s.locale.language, "en");
    EXPECT_EQ(s.locale.region, "us");
    EXPECT_EQ(s.auxInteger3, 200u);
    EXPECT_EQ(s.columnCount, 2u);
    EXPECT_EQ(s.featureBytes, LayoutSettings::kFeatureBytesAllOff);
    EXPECT_EQ(s.disabledFeatures, std::set<uint32_t>{4});
    EXPECT_FALSE(s.isFeatureEnabled());
    // Stops the test if there is no theme, since the next line dereferences it.
    ASSERT_TRUE(s.colorTheme);
    EXPECT_EQ(s.colorTheme->getThemeId(), qz::eColorThemeWhite);
    const bool on[] = {s.switchA, s.switchB, s.switchC, s.switchF,
                       s.switchG, s.switchI, s.switchJ, s.switchK};
    for (bool b : on) EXPECT_TRUE(b);
    const bool off[] = {s.keepBottomMargin,
                        s.switchD,
                        s.columnsEnabled,
                        s.columnsInPortrait,
                        s.columnBalance,
                        s.adaptiveLayout,
                        s.largeTables,
                        s.switchE,
                        s.switchH,
                        s.illustratedLayout,
                        s.startIndexingNearFocus,
                        s.scaleSwitch};
    for (bool b : off) EXPECT_FALSE(b);

    qz::ExperienceSettings e;
    EXPECT_FLOAT_EQ(e.experienceScaleA, 4.0f);
    EXPECT_FLOAT_EQ(e.experienceScaleB, 1.0f);
    EXPECT_EQ(e.indexing.indexingMode, 2);
    EXPECT_EQ(e.indexing.indexingCount, 2);
    EXPECT_EQ(e.getFractions(), std::make_pair(0.25f, 0.25f));
    EXPECT_EQ(e.highlightColor, 0xFFFFFFu);
    EXPECT_EQ(e.experienceInteger, 600);
    EXPECT_TRUE(e.backgroundPreloading);
    EXPECT_TRUE(e.largeHitTolerance);
    qz::ExperienceSettings f;
    // Two separately built objects compare equal by content, and the comparison reaches into the
    // nested indexing settings.
    EXPECT_TRUE(e == f);
    f.indexing.indexingCount = 3;
    EXPECT_TRUE(e != f);
}

TEST(LayoutSettings, ConvertsBetweenUnits) {
    LayoutSettings s = page(600, 800);
    s.fontSize.assign(12, U::Points);
    // Rows use a 600 by 800 page and a 12 pt font. Points to pixels multiplies by dpi / 72, so 72
    // pt at 144 dpi is 144 px. A percentage of one side can be turned into one of the other: 25%
    // of the height is 200 px, which is 200 / 600 or 33.3% of the width. The last two rows use
    // unit codes outside the enum, once as the target and once as the source.
    struct Case {
        int dpi;
        double in;
        U::en from, to;
        bool ok;
        double out;
    } cases[] = {
        {72, 72, U::Points, U::Pixels, true, 72},
        {144, 72, U::Points, U::Pixels, true, 144},
        {144, 144, U::Pixels, U::Points, true, 72},
        {72, 50, U::PercentWidth, U::Pixels, true, 300},
        {72, 300, U::Pixels, U::PercentWidth, true, 50},
        {72, 25, U::PercentHeight, U::PercentWidth, true, 200.0 / 6.0},
        {144, 2, U::FontRelative, U::Pixels, true, 48},  // 12 pt at 144 dpi is 24 px
        {144, 48, U::Pixels, U::RootFontRelative, true, 2},
        {72, 5, U::Pixels, U::Pixels, true, 5},
        {72, 5, U::Pixels, static_cast<U::en>(6), false, 0},
        {72, 5, static_cast<U::en>(-1), U::Pixels, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " from " << c.from << " to " << c.to);
        // All rows share one settings object, so the dpi has to be set again for each of them.
        s.dpi = c.dpi;
        double out = 0;
        EXPECT_EQ(s.convert(c.in, out, c.from, c.to), c.ok);
        // The output is compared only on success; nothing is expected of it after a refused
        // conversion.
        if (c.ok) {
            EXPECT_NEAR(out, c.out, 1e-9);
        }
    }
}

TEST(LayoutSettings, ConversionsNeedWhatTheyAreRelativeTo) {
    LayoutSettings s;
    double out = 0;
    EXPECT_FALSE(s.convert(1, out, U::Pixels, U::FontRelative));   // no font size
    EXPECT_FALSE(s.convert(1, out, U::PercentWidth, U::Pixels));   // no page width
    EXPECT_FALSE(s.convert(1, out, U::Pixels, U::PercentHeight));  // no page height
    // A width that is set but zero must be refused as well, so checking the set flag alone is not
    // enough.
    s.pageWidth.assign(0);
    EXPECT_FALSE(s.convert(1, out, U::Pixels, U::PercentWidth));  // nothing to divide by
    // Pixels to points divides by the dpi, so zero has to fail here too.
    s.dpi = 0;
    EXPECT_FALSE(s.convert(1, out, U::Pixels, U::Points));
}

TEST(LayoutSettings, MarginsAddTheirTwoParts) {
    LayoutSettings s = page(600, 800, 144);
    double out = 0;
    // Only the first part is set, so that part can be read while the whole side cannot: a sum
    // needs both parts.
    ASSERT_TRUE(s.setMargin(Margin::LeftFirst, 10, U::Pixels));
    EXPECT_FALSE(s.getMargin(Margin::Left, out, U::Pixels));  // the second part is unset
    EXPECT_TRUE(s.getMargin(Margin::LeftFirst, out, U::Pixels));
    EXPECT_DOUBLE_EQ(out, 10);

    // Setting the whole side writes the first part and gives an unset second part the value 0,
    // which makes the sum readable: 36 pt at 144 dpi is 72 px.
    ASSERT_TRUE(s.setMargin(Margin::Left, 36, U::Points));  // second part set to 0 pt
    EXPECT_TRUE(s.getMargin(Margin::Left, out, U::Pixels));
    EXPECT_DOUBLE_EQ(out, 72);
    // Each part keeps its own unit and is converted before the addition: 72 px plus 10% of 600 px
    // is 132 px, or 66 pt at 144 dpi.
    ASSERT_TRUE(s.setMargin(Margin::LeftSecond, 10, U::PercentWidth));
    EXPECT_TRUE(s.getMargin(Margin::Left, out, U::Points));
    EXPECT_DOUBLE_EQ(out, (72 + 60) * 72.0 / 144);

    // Setting a side keeps a second part that is already there.
    ASSERT_TRUE(s.setMargin(Margin::Left, 0, U::Pixels));
    EXPECT_TRUE(s.getMargin(Margin::Left, out, U::Pixels));
    // The first part is now 0, so the 60 px left come from the second part alone.
    EXPECT_DOUBLE_EQ(out, 60);

    EXPECT_TRUE(s.unsetMargin(Margin::LeftSecond));
    EXPECT_FALSE(s.getMargin(Margin::Left, out, U::Pixels));
    // Unsetting the side also clears its first part, not just the sum.
    EXPECT_TRUE(s.unsetMargin(Margin::Left));
    EXPECT_FALSE(s.getMargin(Margin::LeftFirst, out, U::Pixels));

    // Setting, unsetting and reading must all report failure for a code outside the enum.
    for (int bad : {-1, 12, 100}) {
        EXPECT_FALSE(s.setMargin(static_cast<Margin::en>(bad), 1, U::Pixels));
        EXPECT_FALSE(s.unsetMargin(static_cast<Margin::en>(bad)));
        EXPECT_FALSE(s.getMargin(static_cast<Margin::en>(bad), out, U::Pixels));
    }
    // The pixel part could be converted, but one part that cannot is enough to make the whole side
    // fail.
    ASSERT_TRUE(s.setMargin(Margin::TopFirst, 1, U::FontRelative));
    ASSERT_TRUE(s.setMargin(Margin::TopSecond, 1, U::Pixels));
    EXPECT_FALSE(s.getMargin(Margin::Top, out, U::Pixels));  // no font size to convert with
}

TEST(LayoutSettings, KeptBottomMarginIgnoresChanges) {
    LayoutSettings s = page(600, 800);
    s.keepBottomMargin = true;
    // The calls report success although nothing is stored, so a caller cannot tell from the result
    // that the margin was kept. Index 3 in the part arrays is the bottom side.
    EXPECT_TRUE(s.setMargin(Margin::Bottom, 20, U::Pixels));
    EXPECT_TRUE(s.setMargin(Margin::BottomFirst, 20, U::Pixels));
    EXPECT_FALSE(s.marginFirstPart[3].set);
    EXPECT_FALSE(s.marginSecondPart[3].set);
    // The switch protects the first part and the side as a whole; the second part can still be set
    // directly.
    EXPECT_TRUE(s.setMargin(Margin::BottomSecond, 5, U::Pixels));
    EXPECT_TRUE(s.marginSecondPart[3].set);

    LayoutSettings r = page(600, 800);
    // Reserving space makes the whole bottom side readable as 70 pt without any earlier setMargin
    // call.
    r.reserveBottomSpace(true);
    double out = 0;
    EXPECT_TRUE(r.getMargin(Margin::Bottom, out, U::Points));
    EXPECT_DOUBLE_EQ(out, 70);
}

TEST(LayoutSettings, Validation) {
    // Each row makes one change to a page that is valid by itself, so a false answer can come only
    // from that change. The lambdas capture nothing, which lets them be stored as plain function
    // pointers. Alignments 3 and 4 mark the upper limit: 3 is the last one accepted.
    struct Case {
        const char* what;
        void (*change)(LayoutSettings&);
        bool valid;
    } cases[] = {
        {"page set", [](LayoutSettings&) {}, true},
        {"no width", [](LayoutSettings& s) { s.pageWidth = {}; }, false},
        {"zero height", [](LayoutSettings& s) { s.pageHeight.assign(0); }, false},
        {"zero dpi", [](LayoutSettings& s) { s.dpi = 0; }, false},
        {"zero font size", [](LayoutSettings& s) { s.fontSize.assign(0, U::Points); }, false},
        {"negative line height",
         [](LayoutSettings& s) { s.lineHeight.assign(-1, U::FontRelative); }, false},
        {"alignment 3", [](LayoutSettings& s) { s.textAlignment.assign(3); }, true},
        {"alignment 4", [](LayoutSettings& s) { s.textAlignment.assign(4); }, false},
        {"negative margin part",
         [](LayoutSettings& s) { s.setMargin(Margin::RightSecond, -1, U::Pixels); }, false},
        {"zero scale", [](LayoutSettings& s) { s.setScale(0, true); }, false},
    };
    for (const Case& c : cases) {
        // A fresh page for each row keeps one row's change from making the next one invalid.
        LayoutSettings s = page(600, 800);
        c.change(s);
        EXPECT_EQ(s.isValid(), c.valid) << c.what;
    }
}

TEST(LayoutSettings, HashTextFollowsTheFieldOrder) {
    LayoutSettings s;
    // Fields are joined with bars and an unset optional field leaves an empty place, so later
    // fields keep their positions. Switches appear as 1 or 0, and language and region run together
    // as "enus". Moving a field would change the hash of unchanged settings.
    EXPECT_EQ(s.hashText(true),
              "||||||||1|1|1|0|||0||||||||||||||72|0|1|0|enus0|200|2|"
              "0|0|0|0|0|0|1|1|0|1|0|1|1|0|0|0|0|0|0|0|1|1|0|1||||0");
    s.pageWidth.assign(600);
    s.fontFamilySet = true;
    s.fontFamily = "Serif";
    s.fontSize.assign(12.5, U::Points);
    s.textAlignment.assign(3);
    s.readingOrderSet = true;
    s.readingOrder = 42;
    s.setFeatureEnabled(true);
    // The font size 12.5 in points appears as "12.51": the unit's number follows the value without
    // a separator. The family is quoted, alignment 3 and reading order 42 fill places that were
    // empty before, and the last field turns to 1 with the feature.
    EXPECT_EQ(s.hashText(true),
              "600||\"Serif\"|12.51|||||1|1|1|0||3|0|||||||||||||42|72|0|1|0|enus0|200|2|"
              "0|0|0|0|0|0|1|1|0|1|0|1|1|0|0|0|0|0|0|0|1|1|0|1||||1");
}

TEST(LayoutSettings, CacheKeyLeavesOutWhatDoesNotChangeTheLayout) {
    LayoutSettings a = page(600, 800);
    LayoutSettings b = a;
    b.startIndexingNearFocus = true;
    // With true the hash serves as a layout key and skips the indexing focus; with false it covers
    // the focus too. The theme below behaves the same way.
    EXPECT_EQ(a.hash(true), b.hash(true));
    EXPECT_NE(a.hash(false), b.hash(false));
    LayoutSettings c = a;
    c.setColorTheme(qz::ColorThemeFactory::getColorTheme(qz::eColorThemeDark));
    EXPECT_EQ(a.hash(true), c.hash(true));
    EXPECT_NE(a.hash(false), c.hash(false));
    LayoutSettings d = a;
    // The column count is part of the key even while columns are switched off, as they are here.
    d.columnCount = 3;
    EXPECT_NE(a.hash(true), d.hash(true));
    // The key depends on the contents alone: settings built separately with the same values share
    // it.
    EXPECT_EQ(a.hash(true), page(600, 800).hash(true));
    // The reader's typography choices join the text only when one is made, so the keys of
    // settings without them stay the same.
    LayoutSettings e = a;
    // Switching kerning off and on again returns it to its starting value and must leave no trace
    // in the text.
    e.kerning = false;
    e.kerning = true;
    EXPECT_EQ(a.hashText(true), e.hashText(true));
    e.wordSpacing.assign(2, U::Pixels);
    // Searching backwards from position 0 can match only at the start, so this checks that the new
    // choice is appended after the unchanged old text.
    EXPECT_EQ(e.hashText(true).rfind(a.hashText(true), 0), 0u);
    EXPECT_NE(a.hash(true), e.hash(true));
}

TEST(LayoutSettings, HashIsFnv1aOfTheText) {
    // FNV-1a over the bytes of the text: checked against a hash computed here byte by byte.
    LayoutSettings s = page(1072, 1448, 300);
    // Starts from the standard 32-bit offset basis and multiplies by the FNV prime, relying on
    // unsigned wraparound. Reading the text as unsigned char keeps bytes above 127 from being
    // sign-extended before the xor.
    uint32_t h = 2166136261u;
    for (unsigned char c : s.hashText(true)) h = (h ^ c) * 16777619u;
    EXPECT_EQ(s.hash(true), h);
}

TEST(LayoutSettings, LayoutEquivalence) {
    LayoutSettings a = page(600, 800);
    LayoutSettings b = a;
    b.setColorTheme(qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite));
    EXPECT_TRUE(a.isLayoutEquivalent(b, false));  // equal contents
    b.setColorTheme(qz::ColorThemeFactory::getColorTheme(qz::eColorThemeDark));
    EXPECT_FALSE(a.isLayoutEquivalent(b, false));
    EXPECT_TRUE(a.isLayoutEquivalent(b, true));
    // Copying the original back undoes the dark theme, so the next checks see only the change of
    // focus.
    b = a;
    b.startIndexingNearFocus = true;
    EXPECT_FALSE(a.isLayoutEquivalent(b, false));
    EXPECT_TRUE(a.isLayoutEquivalent(b, true));
    // Each function changes one field that affects the layout. Equivalence must notice it even
    // with the flag that ignores theme and focus; a field missed by the comparison or the hash
    // would let a stale layout pass as current.
    for (auto change : std::initializer_list<void (*)(LayoutSettings&)>{
             [](LayoutSettings& s) { s.fontSize.assign(10, U::Points); },
             [](LayoutSettings& s) { s.setMargin(Margin::TopFirst, 1, U::Pixels); },
             [](LayoutSettings& s) { s.switchK = false; },
             [](LayoutSettings& s) { s.setFeatureBytes(true); },
             [](LayoutSettings& s) { s.setFeatureEnabled(true); },
             [](LayoutSettings& s) { s.locale.region = "gb"; },
             [](LayoutSettings& s) { s.lineSpacing.assign(50, U::Pixels); },
             [](LayoutSettings& s) { s.kerning = false; },
             [](LayoutSettings& s) { s.justificationOff = true; },
             [](LayoutSettings& s) { s.letterSpacing.assign(1, U::Pixels); },
             [](LayoutSettings& s) { s.annotationGap.assign(2, U::Pixels); }}) {
        // Starts again from the original, so changes do not add up and each field is proved by
        // itself.
        LayoutSettings c = a;
        change(c);
        EXPECT_FALSE(a.isLayoutEquivalent(c, true));
        // A layout that differs has another cache key.
        EXPECT_NE(a.hash(true), c.hash(true));
    }
    // Unset optional fields compare equal whatever value they hold.
    LayoutSettings d = a;
    // Only the value is written here, not the set flag, so the comparison has to look at the flag
    // first.
    d.auxMeasure4.value = 3;
    EXPECT_TRUE(a.isLayoutEquivalent(d, false));
}

TEST(LayoutSettings, FeatureSwitchesAndScale) {
    LayoutSettings s;
    s.setFeatureEnabled(true);
    EXPECT_TRUE(s.isFeatureEnabled());
    s.setFeatureEnabled(false);
    EXPECT_FALSE(s.isFeatureEnabled());
    // Switches the whole group of feature bytes at once, from the all-off default to the all-on
    // constant.
    s.setFeatureBytes(true);
    EXPECT_EQ(s.featureBytes, LayoutSettings::kFeatureBytesAllOn);
    // One call stores both the scale and its switch. They start at 1 and off, so reading back 1.5
    // and true shows that both were written.
    s.setScale(1.5f, true);
    EXPECT_FLOAT_EQ(s.getScale(), 1.5f);
    EXPECT_TRUE(s.getScaleSwitch());
}

}  // namespace
