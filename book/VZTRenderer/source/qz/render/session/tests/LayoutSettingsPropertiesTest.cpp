// Layout settings and style properties: the document defaults they start from and the
// properties they write, group by group, only where they differ from the previous settings.
#include <gtest/gtest.h>

#include <cstring>

#include "model/DocumentData.h"
#include "qz/render/settings/FontLineMetrics.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/session/tests/DocumentDataContent.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace {

using qz::LayoutSettings;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using U = qz::SettingUnit;

// Checks how layout settings become properties in a list, and which earlier values they are
// compared with or multiplied by. A test builds settings, passes them to toPropertyList with
// either null or the previous settings, and reads the symbols back from the list. The list is
// input as well as output: a language or line height already in it changes what is written. The
// last test goes one level up, through createBaseProperties, where a book's document data joins
// the merge. The library is initialized and terminated around each test because symbols and the
// format defaults are used throughout.
class LayoutSettingsProperties : public testing::Test {
  protected:
    void SetUp() override { qzsdk::BookFactory::initialize(); }
    void TearDown() override { qzsdk::BookFactory::terminate(); }

    // Taller than wide on purpose: the number of columns depends on the orientation, and raising
    // only the width to 1200 turns this page into landscape.
    static LayoutSettings portrait() {
        LayoutSettings s;
        s.pageWidth.assign(600);
        s.pageHeight.assign(800);
        return s;
    }
    // Built with the fixture, before SetUp runs, and released after TearDown. Tests that compare
    // several writes make their own lists, since values left from an earlier write would hide a
    // property that was not written.
    std::shared_ptr<qzsdk::__PropertyList> list = std::make_shared<qzsdk::__PropertyList>(nullptr);
};

TEST_F(LayoutSettingsProperties, StartsFromTheFormatDefaults) {
    const auto& defaults = qzsdk::__PropertyList::gDefaultProperties;
    ASSERT_TRUE(defaults);
    LayoutSettings s;
    const PropertyValue size = defaults->getProperty(qzSymbol("font_size"));
    // Compares against whatever the defaults hold, so the test stays valid if the default size
    // changes or is not a number; the setting must then be unset.
    EXPECT_EQ(s.fontSize.set, size.isNumber());
    if (s.fontSize.set) {
        EXPECT_FLOAT_EQ(static_cast<float>(s.fontSize.value), size.asFloat());
    }
    // An alignment counts as set only if the default is a symbol that has text; a symbol with
    // empty text leaves the setting unset.
    const PropertyValue align = defaults->getProperty(qzSymbol("text_alignment"));
    EXPECT_EQ(s.textAlignment.set,
              align.isSymbol() && !qzsdk::qzSymbolText(align.getPayload()).empty());
    EXPECT_FALSE(s.isFeatureEnabled());
}

TEST_F(LayoutSettingsProperties, WritesEveryGroupTheFirstTime) {
    LayoutSettings s = portrait();
    s.textAlignment.assign(3);
    s.fontFamilySet = true;
    s.fontFamily = "Serif";
    s.columnsEnabled = true;
    s.setMargin(qz::Margin::Left, 10, U::Pixels);
    s.setMargin(qz::Margin::LeftSecond, 5, U::Pixels);
    // With null as the previous settings there is nothing to compare with, so all the groups
    // checked below are written, even those still at their defaults.
    EXPECT_TRUE(s.toPropertyList(nullptr, *list));
    EXPECT_EQ(list->getProperty(qzSymbol("width")).asInt(), 600);
    EXPECT_EQ(list->getProperty(qzSymbol("PRIVATE_view_height")).asInt(), 800);
    EXPECT_EQ(list->getProperty(qzSymbol("text_alignment")),
              PropertyValue::fromSymbol(qzSymbol("justify")));
    // The string value is read through the list's own string table.
    EXPECT_STREQ(list->getProperty(qzSymbol("font_family")).asRawString(list->getStringTable()),
                 "Serif");
    // Columns only in landscape unless asked for in portrait.
    EXPECT_EQ(list->getProperty(qzSymbol("column_count")).asUnsignedInt(), 1u);
    // The two parts of the left margin are added: 10 + 5 = 15 pixels.
    EXPECT_FLOAT_EQ(list->getProperty(qzSymbol("margin_left")).asFloat(), 15.0f);
    // The page's paddings inherit the effective margin.
    EXPECT_FLOAT_EQ(list->getProperty(qzSymbol("padding_left")).asFloat(), 15.0f);
    EXPECT_FALSE(list->getProperty(qzSymbol("column_balance")).asBool());
    // Switches that are off are written as an explicit False, which differs from an unset
    // property.
    EXPECT_EQ(list->getProperty(qzSymbol("qz.large_tables")), PropertyValue::False);
    EXPECT_EQ(list->getProperty(qzSymbol("qz.illustrated_layout")), PropertyValue::False);
}

TEST_F(LayoutSettingsProperties, WritesOnlyWhatChanged) {
    const LayoutSettings before = portrait();
    ASSERT_TRUE(before.toPropertyList(nullptr, *list));
    LayoutSettings same = before;
    auto fresh = std::make_shared<qzsdk::__PropertyList>(nullptr);
    // Equal settings return false and write nothing, which is also why the same list can serve for
    // the next comparison.
    EXPECT_FALSE(same.toPropertyList(&before, *fresh));
    EXPECT_TRUE(fresh->getProperty(qzSymbol("width")).isUnset());

    LayoutSettings wide = before;
    // 1200 by 800 is landscape, so the enabled columns now take effect.
    wide.pageWidth.assign(1200);
    wide.columnsEnabled = true;
    wide.columnCount = 1;  // raised to two
    EXPECT_TRUE(wide.toPropertyList(&before, *fresh));
    EXPECT_EQ(fresh->getProperty(qzSymbol("width")).asInt(), 1200);
    EXPECT_EQ(fresh->getProperty(qzSymbol("column_count")).asUnsignedInt(), 2u);
    // The alignment is the same in both settings, so its group is skipped although other groups
    // were written.
    EXPECT_TRUE(fresh->getProperty(qzSymbol("text_alignment")).isUnset());

    LayoutSettings focused = wide;
    focused.startIndexingNearFocus = true;  // indexing near the focus lays out one column
    auto third = std::make_shared<qzsdk::__PropertyList>(nullptr);
    // The width equals that of the previous settings; the focus switch alone changes the column
    // count from 2 to 1.
    EXPECT_TRUE(focused.toPropertyList(&wide, *third));
    EXPECT_EQ(third->getProperty(qzSymbol("column_count")).asUnsignedInt(), 1u);
}

TEST_F(LayoutSettingsProperties, LanguagesThatNeedMoreLeadingGetIt) {
    struct Case {
        const char* language;
        bool inStyle;
        double factor;
    };
    // The factor multiplies the requested line height: for "ja" 1.5 * 1.2939 = 1.94085 em, for
    // "hi" 1.5 * 1.183 = 1.7745 em. Chinese depends on the region: "zh-TW" gets the factor,
    // "zh-CN" does not.
    const Case cases[] = {
        {"en", false, 1.0},    {"ja", false, 1.2939}, {"zh-TW", false, 1.2939},
        {"zh-CN", false, 1.0}, {"ta", false, 1.183},  {"hi", true, 1.183},
        {"ml", true, 1.183},   {"fr", true, 1.0},
    };
    for (const auto& c : cases) {
        LayoutSettings s = portrait();
        s.lineHeight.assign(1.5, U::FontRelative);
        auto style = std::make_shared<qzsdk::__PropertyList>(nullptr);
        // A language in the style must decide over the one in the locale, which these rows leave
        // at its default "en"; otherwise "hi" and "ml" would get no extra leading.
        if (c.inStyle) {
            style->setProperty(
                qzSymbol("language"),
                PropertyValue::fromString(c.language, static_cast<int>(std::strlen(c.language))));
        } else {
            s.locale.language = c.language;
        }
        ASSERT_TRUE(s.toPropertyList(nullptr, *style));
        const PropertyValue v = style->getProperty(qzSymbol("line_height"));
        EXPECT_NEAR(v.asFloat(), 1.5 * c.factor, 1e-5) << c.language;
        // The unit is compared through the low byte of the kind, so other bits in it do not matter
        // to this check.
        EXPECT_EQ(v.getKind() & 0xFF, PropertyValue::em) << c.language;
    }
}

TEST_F(LayoutSettingsProperties, LineSpacingGoesThroughTheBaseFontsMetrics) {
    LayoutSettings s = portrait();
    s.lineSpacing.assign(50, U::Pixels);
    auto none = std::make_shared<qzsdk::__PropertyList>(nullptr);
    s.toPropertyList(nullptr, *none);
    EXPECT_TRUE(none->getProperty(qzSymbol("line_height")).isUnset());  // no metrics known

    // The source returns the same three metrics for any style, which makes the expected heights
    // simple arithmetic. It is installed through a static call, not on the settings, so it applies
    // to all the settings built below.
    qz::FontLineMetrics::setSource([](const qzsdk::__PropertyList&) {
        return std::optional<qz::FontLineMetrics>(qz::FontLineMetrics{1.2, 0.8, 1.5});
    });
    struct Case {
        double percent;
        double extraEm;
        double lineHeight;
    };
    // The metrics act as a normal height of 1.2 and factors 0.8 and 1.5 for the ends of the scale.
    // Up to 25 the result is 1.2 * 0.8 = 0.96, at 50 it is 1.2, from 100 on 1.2 * 1.5 = 1.8.
    // Values between are interpolated: 37.5 lies halfway between 0.96 and 1.2 and gives 1.08. The
    // extra is added last: 1.2 + 0.5 = 1.7.
    const Case cases[] = {
        {10, 0, 0.96}, {25, 0, 0.96}, {37.5, 0, 1.08}, {50, 0, 1.2},
        {75, 0, 1.5},  {100, 0, 1.8}, {250, 0, 1.8},   {50, 0.5, 1.7},
    };
    for (const auto& c : cases) {
        LayoutSettings t = portrait();
        t.lineSpacing.assign(c.percent, U::Pixels);
        // Left unset in the rows with 0, so they also show that the spacing works without an
        // extra.
        if (c.extraEm != 0) t.lineSpacingExtra.assign(c.extraEm, U::FontRelative);
        auto style = std::make_shared<qzsdk::__PropertyList>(nullptr);
        ASSERT_TRUE(t.toPropertyList(nullptr, *style));
        const PropertyValue v = style->getProperty(qzSymbol("line_height"));
        EXPECT_NEAR(v.asFloat(), c.lineHeight, 1e-5) << c.percent;
        EXPECT_EQ(v.getKind() & 0xFF, PropertyValue::em) << c.percent;
    }
    // Removes the source again, because it would otherwise stay installed for the tests that run
    // afterwards.
    qz::FontLineMetrics::setSource(nullptr);
}

TEST_F(LayoutSettingsProperties, LineHeightFromSettingsOrTheDocument) {
    LayoutSettings s = portrait();
    s.lineHeight.assign(1.5, U::FontRelative);
    ASSERT_TRUE(s.toPropertyList(nullptr, *list));
    EXPECT_EQ(list->getProperty(qzSymbol("line_height")),
              PropertyValue::fromFloat(1.5f, PropertyValue::em));

    // Relative to the document's own line height: multiplied by it, in its unit.
    LayoutSettings root = portrait();
    root.lineHeight.assign(2.0, U::RootFontRelative);
    // The document's line height is read from the same list that receives the result: 2.0 * 1.25
    // rem replaces 1.25 rem with 2.5 rem.
    auto doc = std::make_shared<qzsdk::__PropertyList>(nullptr);
    doc->setProperty(qzSymbol("line_height"), PropertyValue::fromFloat(1.25f, PropertyValue::rem));
    ASSERT_TRUE(root.toPropertyList(nullptr, *doc));
    EXPECT_EQ(doc->getProperty(qzSymbol("line_height")),
              PropertyValue::fromFloat(2.5f, PropertyValue::rem));

    LayoutSettings unset = portrait();
    // With no line height in the settings and none in the list, 1.3 em is still written instead of
    // leaving the property unset.
    unset.lineHeight = {};
    auto plain = std::make_shared<qzsdk::__PropertyList>(nullptr);
    ASSERT_TRUE(unset.toPropertyList(nullptr, *plain));
    EXPECT_EQ(plain->getProperty(qzSymbol("line_height")),
              PropertyValue::fromFloat(1.3f, PropertyValue::em));
}

}  // namespace

namespace {

// A book with nothing but its document settings.
class DocumentOnlyBook : public qzsdk::IDigitalBook {
  public:
    DocumentOnlyBook() : data(std::make_shared<qzsdk::DocumentData>(this)) {}
    // A return of 1 means that nothing is supplied and the out parameter is left as it was. Only
    // getBookContent fills its parameter and returns 0, so the merge has to work without metadata,
    // storage, positions or navigation.
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 1; }
    int getCategorisedMetadata(const char*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 1;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) override {
        // Each call makes a new wrapper around the same shared data, so properties set on the data
        // before the merge are visible through it.
        out = std::make_shared<qz::testing::DocumentDataContent>(data);
        return 0;
    }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>&) override { return 1; }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 1; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return nullptr; }

    std::shared_ptr<qzsdk::DocumentData> data;
};

TEST_F(LayoutSettingsProperties, BaseStyleMergesTheDocumentAndTheSettings) {
    DocumentOnlyBook book;
    // No setting in this test assigns a column gap, so the document's value has to survive the
    // merge.
    book.data->setProperty(qzSymbol("column_gap"), PropertyValue::fromFloat(7, PropertyValue::px));
    book.data->setProperty(qzSymbol("text_alignment"),
                           PropertyValue::fromSymbol(qzSymbol("right")));
    LayoutSettings s = portrait();
    // Alignment 1 is written as "center" and must replace the document's "right".
    s.textAlignment.assign(1);  // the settings win over the document
    const auto base = s.createBaseProperties(book);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->getProperty(qzSymbol("column_gap")),
              PropertyValue::fromFloat(7, PropertyValue::px));
    EXPECT_EQ(base->getProperty(qzSymbol("text_alignment")),
              PropertyValue::fromSymbol(qzSymbol("center")));
    EXPECT_EQ(base->getProperty(qzSymbol("width")).asInt(), 600);
    // The format's defaults are there underneath.
    const auto& defaults = qzsdk::__PropertyList::gDefaultProperties;
    ASSERT_TRUE(defaults);
    // Neither the document nor this test assigns a font size, so the default one must come
    // through.
    EXPECT_EQ(base->getProperty(qzSymbol("font_size")),
              defaults->getProperty(qzSymbol("font_size")));
}

}  // namespace
