// Render property lists: dots per inch, colour themes and context colours through the chain,
// language and script, cloning, parents and rebasing, collected values, shadows and the free
// lookups.
#include <gtest/gtest.h>

#include <unicode/uscript.h>

#include "StyleTestSupport.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/tables/Language.h"

namespace qz {
namespace {

using namespace qz::testing;
// The text layout's namespace qz::text may share this unit.
using qz::testing::text;

TEST(RenderPropertyList, DpiComesFromTheSectionTheParentOrTheList) {
    auto alone = newList();
    EXPECT_EQ(alone->getDpi(), 72);
    alone->setDpi(300);
    EXPECT_EQ(alone->getDpi(), 300);
    alone->setDpi(-5);
    // A negative value does not leave the earlier 300 in force; the list reads as if no dpi had
    // been set and answers 72.
    EXPECT_EQ(alone->getDpi(), 72);

    SectionWithSettings section(167);
    auto parent = newList();
    parent->setRenderContext(&section.section);
    auto child = newList();
    // The child's own 300 is set first, to show that it loses to the section's 167 once the child
    // has a parent with a section.
    child->setDpi(300);
    child->setParent(parent);
    EXPECT_EQ(child->getRenderContext(), &section.section);  // taken from the parent
    EXPECT_EQ(child->getDpi(), 167);
    child->setRenderContext(nullptr);
    // Without a context of its own the child still asks its parent before falling back to its own
    // 300.
    EXPECT_EQ(child->getDpi(), 167);  // through the parent
    section.settings->dpi = 0;
    // A section dpi of 0 gives the default of 72; the search does not move on to the child's 300.
    EXPECT_EQ(child->getDpi(), 72);
}

TEST(RenderPropertyList, OnlyAChangedDpiAdvancesTheFontGeneration) {
    auto list = newList();
    list->setDpi(150);
    // The generation is a counter outside the list, so it is read after the first setDpi, and only
    // the calls that follow count towards the comparison.
    const uint32_t before = RunFontInfo::currentGeneration();
    list->setDpi(150);
    EXPECT_EQ(RunFontInfo::currentGeneration(), before);
    list->setDpi(151);
    // The step is exactly one per change; repeating 150 above left the counter where it was.
    EXPECT_EQ(RunFontInfo::currentGeneration(), before + 1);
}

TEST(RenderPropertyList, LanguageAndScript) {
    auto japanese = newList();
    set(*japanese, qzSymbol("language"), text("ja-JP"));
    // Languages are compared by address here, so the lookup must hand out the one shared Japanese
    // object for the text "ja-JP".
    EXPECT_EQ(japanese->getLanguage(), Language::getJapanese());
    EXPECT_EQ(japanese->getScript(), USCRIPT_JAPANESE);
    // With no hang_punctuation property stored, the language decides: on for Japanese, off for the
    // default English below. A stored value overrides this both ways.
    EXPECT_TRUE(isHangPunctuationEnabled(japanese.get()));

    auto plain = newList();
    EXPECT_EQ(plain->getLanguage()->getCode(), Language::kEnglish);
    EXPECT_EQ(plain->getScript(), USCRIPT_LATIN);
    EXPECT_FALSE(isHangPunctuationEnabled(plain.get()));
    set(*plain, qzSymbol("hang_punctuation"), PropertyValue::True);
    // The same list answered false just before, so this setting is read on each call and is not
    // cached as the language is.
    EXPECT_TRUE(isHangPunctuationEnabled(plain.get()));
    set(*japanese, qzSymbol("hang_punctuation"), symbol("none"));
    EXPECT_FALSE(isHangPunctuationEnabled(japanese.get()));

    // Cached for the list's lifetime.
    set(*japanese, qzSymbol("language"), text("ar"));
    EXPECT_EQ(japanese->getLanguage(), Language::getJapanese());

    auto arabic = newList();
    set(*arabic, qzSymbol("language"), text("AR-eg"));
    // The match ignores case and accepts a region after the language, so "AR-eg" still gives the
    // Arabic entry.
    EXPECT_EQ(arabic->getLanguage()->getCode(), 7);
    EXPECT_EQ(arabic->getScript(), USCRIPT_ARABIC);
    auto child = newList();
    child->setParent(arabic);
    EXPECT_EQ(child->getLanguage()->getCode(), 7);  // inherited

    auto notText = newList();
    set(*notText, qzSymbol("language"), symbol("none"));
    // A language that is not text cannot be looked up, so a symbol here leads to the same English
    // default as no value at all.
    EXPECT_EQ(notText->getLanguage()->getCode(), Language::kEnglish);
}

TEST(RenderPropertyList, CloneSharesOrCopiesTheValues) {
    auto parent = newList();
    auto list = newList();
    list->setDpi(200);
    // This clone is made before the list has a parent or a section, so 200 can only come from the
    // copied dpi.
    EXPECT_EQ(list->clone(false)->getDpi(), 200);  // the own dpi is copied
    list->setParent(parent);
    list->setColorTheme(ColorThemeFactory::getColorTheme(eColorThemeDark));
    list->setContextSetting(0xff112233u);

    // With false both lists use the same property storage, so the margin written to the clone also
    // shows in the original. The parent is carried over, but the context setting and colour theme
    // are not; the theme falls back to white because the parent has none either.
    auto shared = list->clone(false);
    set(*shared, qzSymbol("margin_top"), px(3));
    EXPECT_EQ(list->getProperty(qzSymbol("margin_top")), px(3));
    EXPECT_EQ(shared->getParent(), parent);
    EXPECT_FALSE(shared->hasContextSetting());
    EXPECT_TRUE(
        shared->getColorTheme()->equals(ColorThemeFactory::getColorTheme(eColorThemeWhite)));

    // With true the values are copied into new storage: the clone's 9 leaves the original at 3.
    auto copied = list->clone(true);
    set(*copied, qzSymbol("margin_top"), px(9));
    EXPECT_EQ(list->getProperty(qzSymbol("margin_top")), px(3));
    EXPECT_NE(copied->getProperties(), list->getProperties());
}

TEST(RenderPropertyList, ParentsMirrorThePropertyChain) {
    auto grand = qzsdk::createNewPropertyList(nullptr);
    auto middle = qzsdk::createNewPropertyList(nullptr);
    auto own = qzsdk::createNewPropertyList(nullptr);
    middle->setParentProperties(grand);
    own->setParentProperties(middle);
    RenderDocSection section;
    // Building a render list over a plain property list also creates render lists for the parents
    // behind it, one per level, each passing on the section.
    auto list = std::make_shared<RenderPropertyList>(&section, own);
    ASSERT_TRUE(list->getParent());
    ASSERT_TRUE(list->getParent()->getParent());
    EXPECT_EQ(list->getParent()->getParent()->getProperties(), grand);
    EXPECT_EQ(list->getParent()->getRenderContext(), &section);
    EXPECT_FALSE(list->getParent()->getParent()->getParent());

    list->setParent(nullptr);
    // Clearing the render parent must also cut the link in the wrapped property list, or values
    // would still be inherited from a chain that getParent no longer shows.
    EXPECT_FALSE(own->getParentProperties());
    EXPECT_FALSE(list->getParent());
}

TEST(RenderPropertyList, RebaseKeepsOwnValuesAndPlace) {
    auto parent = newList();
    auto list = newList();
    list->setParent(parent);
    set(*list, qzSymbol("margin_top"), px(1));
    auto base = qzsdk::createNewPropertyList(nullptr);
    base->setProperty(qzSymbol("margin_top"), px(5));
    base->setProperty(qzSymbol("margin_left"), px(6));
    // The list's own values are laid over those of the base: margin_top is in both and stays 1,
    // while margin_left is only in the base and shows its 6. The link to the parent's properties
    // is kept.
    list->rebaseOn(base);
    EXPECT_EQ(list->getProperty(qzSymbol("margin_top")), px(1));
    EXPECT_EQ(list->getProperty(qzSymbol("margin_left")), px(6));
    EXPECT_EQ(list->getProperties()->getParentProperties(), parent->getProperties());
    EXPECT_TRUE(base->getProperty(qzSymbol("margin_top")) == px(5));  // the base is untouched

    auto other = newList();
    set(*other, qzSymbol("margin_right"), px(2));
    list->applyProperties(other, false);
    EXPECT_EQ(list->getProperty(qzSymbol("margin_right")), px(2));
}

TEST(RenderPropertyList, ColourThemesAndContextColours) {
    auto list = newList();
    EXPECT_TRUE(list->getColorTheme()->equals(ColorThemeFactory::getColorTheme(eColorThemeWhite)));
    const uint32_t page = list->getColorTheme()->pageColor();
    // With no context setting on the list or above it, the page colour of the theme in force is
    // used.
    EXPECT_EQ(list->getContextSetting(), page);

    RenderDocSection section;
    const auto sepia = ColorThemeFactory::getColorTheme(eColorThemeSepia);
    section.attachRenderer(true, nullptr, sepia);
    list->setRenderContext(&section);
    EXPECT_EQ(list->getColorTheme(), sepia);

    auto parent = newList();
    const auto dark = ColorThemeFactory::getColorTheme(eColorThemeDark);
    parent->setColorTheme(dark);
    parent->setContextSetting(0xff445566u);
    list->setParent(parent);
    // Once a parent with its own theme is set, dark replaces the sepia that came from the section.
    EXPECT_EQ(list->getColorTheme(), dark);
    EXPECT_EQ(list->getContextSetting(), 0xff445566u);
    list->setContextSetting(0xff000001u);
    // A setting on the list itself wins over the parent's.
    EXPECT_EQ(list->getContextSetting(), 0xff000001u);
}

TEST(RenderPropertyList, TextWrapperIsTheNearestRecorded) {
    auto grand = newList();
    auto parent = newList();
    auto list = newList();
    parent->setParent(grand);
    list->setParent(parent);
    EXPECT_EQ(list->getTextWrapper(), nullptr);
    // Only the address of this variable matters: the wrapper is kept as a plain pointer and
    // compared, never read here.
    int document = 0;
    grand->setTextWrapper(&document);
    EXPECT_EQ(list->getTextWrapper(), &document);
    int other = 0;
    parent->setTextWrapper(&other);
    EXPECT_EQ(list->getTextWrapper(), &other);
}

TEST(RenderPropertyList, CollectedValuesAndLayoutHints) {
    const qzsdk::PropertyName hints = qzSymbol("layout_hints");
    auto c = newList();
    auto b = newList();
    auto a = newList();
    b->setParent(c);
    a->setParent(b);
    set(*a, hints, symbol("auto"));
    set(*b, hints, PropertyValue::fromList({symbol("solid"), symbol("dashed")}));
    set(*c, hints, symbol("dotted"));
    const auto own = a->collectPropertyValues(hints, false);
    ASSERT_EQ(own->size(), 1u);
    const auto all = a->collectPropertyValues(hints, true);
    // List values are flattened into their entries, nearest list first: one from a, two from b and
    // one from c make four. A single value counts as a list of one.
    ASSERT_EQ(all->size(), 4u);
    EXPECT_EQ((*all)[0], symbol("auto"));
    EXPECT_EQ((*all)[1], symbol("solid"));
    EXPECT_EQ((*all)[2], symbol("dashed"));
    EXPECT_EQ((*all)[3], symbol("dotted"));
    EXPECT_TRUE(a->hasLayoutHint(qzSymbol("dashed"), true));
    EXPECT_FALSE(a->hasLayoutHint(qzSymbol("dashed"), false));
    // With nothing stored the result is an empty collection, not null, so callers can use it
    // without a check.
    EXPECT_TRUE(newList()->collectPropertyValues(hints, true)->empty());
}

TEST(PropertyLookup, InheritedAndNestedValues) {
    initPropertyTables();  // which properties propagate to children
    auto grand = qzsdk::createNewPropertyList(nullptr);
    auto middle = qzsdk::createNewPropertyList(nullptr);
    auto own = qzsdk::createNewPropertyList(nullptr);
    middle->setParentProperties(grand);
    own->setParentProperties(middle);
    const qzsdk::PropertyName width = qzSymbol("width");
    // A failed search answers InvalidSymbol, not Unset, and a null list below gives the same
    // answer.
    EXPECT_EQ(getInheritedProperty(own, width), PropertyValue::InvalidSymbol);
    grand->setProperty(width, px(40));
    EXPECT_TRUE(own->getProperty(width).isUnset());  // not propagated
    // The search climbs past the empty middle list to find 40, although width does not propagate
    // and the plain read above stays unset.
    EXPECT_EQ(getInheritedProperty(own, width), px(40));
    EXPECT_EQ(getInheritedProperty(nullptr, width), PropertyValue::InvalidSymbol);

    auto nested = qzsdk::createNewPropertyList(nullptr);
    nested->setProperty(qzSymbol("color"), PropertyValue::fromUnsignedInt(7));
    own->setProperty(qzSymbol("shadows"), PropertyValue::fromPropertyList(nested));
    // The value is preset so that the checks can tell whether the call wrote to it.
    PropertyValue out = px(1);
    EXPECT_TRUE(getNestedProperty(own, qzSymbol("shadows"), qzSymbol("color"), out));
    EXPECT_EQ(out, PropertyValue::fromUnsignedInt(7));
    EXPECT_FALSE(getNestedProperty(own, qzSymbol("shadows"), qzSymbol("blur"), out));
    out = px(1);
    // The list holds no width of its own and so no nested list; the call returns false and leaves
    // out at 1.
    EXPECT_FALSE(getNestedProperty(own, qzSymbol("width"), qzSymbol("color"), out));
    EXPECT_EQ(out, px(1));

    PropertyValue list = PropertyValue::fromList({symbol("solid"), symbol("dashed")});
    EXPECT_TRUE(removeFromListValue(list, qzSymbol("solid")));
    std::vector<PropertyValue> left;
    ASSERT_TRUE(list.asListCopy(left));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], symbol("dashed"));
    // The entry was removed from the value in place, so a second removal finds nothing. A single
    // symbol below is not a list and is refused even when it matches.
    EXPECT_FALSE(removeFromListValue(list, qzSymbol("solid")));
    PropertyValue single = symbol("solid");
    EXPECT_FALSE(removeFromListValue(single, qzSymbol("solid")));
}

TEST(PropertyLookup, UserMargins) {
    auto list = qzsdk::createNewPropertyList(nullptr);
    const char* names[] = {"qz.user_margin_top_percentage", "qz.user_margin_bottom_percentage",
                           "qz.user_margin_left_percentage", "qz.user_margin_right_percentage"};
    // Missing margins do not count as no margins: each of the four must be stored as -100 px.
    EXPECT_FALSE(hasNoUserMargins(list));
    for (const char* n : names) list->setProperty(symbol(n).getPayload(), px(-100));
    EXPECT_TRUE(hasNoUserMargins(list));
    // The unit matters as well as the number; one margin of -100 percent is enough to make the
    // answer false.
    list->setProperty(symbol(names[3]).getPayload(), pct(-100));
    EXPECT_FALSE(hasNoUserMargins(list));
}

TEST(PropertyLookup, Shadows) {
    auto list = newList();
    const RenderPropertyList* raw = list.get();
    auto shadow = qzsdk::createNewPropertyList(nullptr);
    ShadowRecord record;
    // An empty shadow list is still drawn, with defaults for colour and blur.
    EXPECT_TRUE(resolveShadow(record, 100, raw, shadow));
    EXPECT_EQ(record.color, 0x55000000u);
    EXPECT_FLOAT_EQ(record.horizontalOffset, 0);
    EXPECT_FLOAT_EQ(record.blur, 0.5f);
    EXPECT_FLOAT_EQ(record.spread, 0);

    shadow->setProperty(qzSymbol("color"), PropertyValue::fromUnsignedInt(0x00ff0000u));
    shadow->setProperty(qzSymbol("blur"), px(0));
    shadow->setProperty(qzSymbol("spread"), pct(10));
    // The spread is 10 percent of the 200 passed in, which is 20, but a spread alone does not make
    // the shadow visible while the blur and offsets are 0. The colour had no alpha and is made
    // opaque.
    EXPECT_FALSE(resolveShadow(record, 200, raw, shadow));
    EXPECT_EQ(record.color, 0xffff0000u);
    EXPECT_FLOAT_EQ(record.spread, 20);
    shadow->setProperty(qzSymbol("vertical_offset"), pt(36));
    list->setDpi(144);
    EXPECT_TRUE(resolveShadow(record, 200, raw, shadow));
    // Points are converted with the list's dpi: 36 pt at 144 dpi is 36 * 144 / 72 = 72. A non-zero
    // offset is enough to make the shadow visible again.
    EXPECT_FLOAT_EQ(record.verticalOffset, 72);
}

TEST(RenderPropertyList, MemoryEstimate) {
    auto list = newList();
    EXPECT_EQ(list->estimateMemoryUse(), 128 + 232);
    const char* names[] = {"margin_top",  "margin_left",  "margin_bottom",  "margin_right",
                           "padding_top", "padding_left", "padding_bottom", "padding_right",
                           "width",       "height"};
    for (const char* n : names) set(*list, symbol(n).getPayload(), px(1));
    // Ten stored values add 2 * 10 * 12 = 240, for a total of 600. The 232 is the base cost of a
    // property list and is charged even for a null one, as the next check shows.
    EXPECT_EQ(list->estimateMemoryUse(), 128 + 232 + 2 * 10 * 12);
    EXPECT_EQ(estimatePropertyListMemory(nullptr), 232);
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

using namespace qz::testing;

// Names past the format's vocabulary (the renderer's own properties) are stored as they are.
TEST(RenderPropertyList, RendererNamesAreStoredExactly) {
    auto list = newList();
    const qzsdk::PropertyName own = qzsdk::kLastQZSymbol + 13;
    list->setProperty(own, px(5), false);
    EXPECT_EQ(list->getProperty(own), px(5));
    // Registering the four names in this order makes them a family of sides: one turn moves the
    // first name to the second, so the view reads 6 instead of 5. Four turns are a full circle and
    // read 5 again.
    registerPageMarginNames(own, own + 1, own + 2, own + 3);
    list->setProperty(own + 1, px(6), false);
    EXPECT_EQ(OrientedPropertyList(list, 1).getProperty(own), px(6));
    EXPECT_EQ(OrientedPropertyList(list, 4).getProperty(own), px(5));
}

}  // namespace
}  // namespace qz
