// Run fonts and style fonts over real render property lists with the built-in configuration:
// faces chosen for family lists, weights, slants, languages and generic families (checked
// against the registry and the fallback search directly), font sizes, line heights, the font
// generation, monospace and shaping objects.
#include <gtest/gtest.h>

#include <cmath>

#include "qz/fonts/Font.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/fonts/HBFace.h"
#include "qz/tables/Language.h"
#include "qz/fonts/FontFallbackTables.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using fontaccess::FontAccess;
using fontaccess::FontFallback;
using fontaccess::FontTraits;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

constexpr qzsdk::PropertyName kFamily = qzSymbol("font_family");
constexpr qzsdk::PropertyName kSize = qzSymbol("font_size");
constexpr qzsdk::PropertyName kWeight = qzSymbol("font_weight");
constexpr qzsdk::PropertyName kStyle = qzSymbol("font_style");
constexpr qzsdk::PropertyName kStretch = qzSymbol("font_stretch");
constexpr qzsdk::PropertyName kLineHeight = qzSymbol("line_height");

PropertyValue px(float v) {
    return PropertyValue::fromFloat(v, PropertyValue::px);
}

PropertyValue text(const char* value) {
    return PropertyValue::fromString(qzsdk::__PropertyList::gApplicationWideStringTable, value, -1);
}

// Each test starts the font system afresh and shuts it down again. The address of document_ serves
// as the document's identity: style() passes it as the text wrapper and key() casts the same
// address to a DocumentKey, so lists and direct registry lookups speak of one document.
class RunFontTest : public ::testing::Test {
  protected:
    // The order matters: the property system comes up before a list or string value is made, and
    // the fonts are initialised before a directory is added. The cache is then updated so that the
    // directory's faces can be found, and only after that is the default family chosen.
    void SetUp() override {
        qzsdk::__PropertyList::initialize();
        ASSERT_EQ(fontaccess::initializeFonts(), 1001);
        fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        fontaccess::FontSetup::updateFontCache();
        // Georgia answers for languages without a default of their own.
        fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
    }
    // The document's fonts are released while the font system is still up, then the system goes
    // down. A test that shuts fonts down itself has to start them again before it ends.
    void TearDown() override {
        releaseDocumentFonts(key());
        fontaccess::shutdownFonts();
    }

    // A list of the test's document, with a family.
    std::shared_ptr<RenderPropertyList> style(const char* family = "georgia") {
        // The cast keeps the null typed as a book pointer, since make_shared would forward a bare
        // nullptr as nullptr_t.
        auto list =
            std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
        list->setTextWrapper(&document_);
        // With a null family font_family stays unset, so a child made this way takes it from its
        // parent.
        if (family != nullptr) list->setProperty(kFamily, text(family), false);
        return list;
    }
    fontaccess::DocumentKey key() const {
        return reinterpret_cast<fontaccess::DocumentKey>(&document_);
    }

    int document_ = 0;
};

// Weights count in hundreds, so 4 stands for 400 and 7 for bold. Slant 1 is italic and 2 oblique;
// stretch 0 is condensed, 2 the default and 3 semi-expanded. The default arguments are what a
// style gets when it sets neither slant nor stretch.
FontTraits traits(int weight, int slant = 0, int stretch = 2) {
    return FontTraits(static_cast<fontaccess::FontWeight>(weight),
                      static_cast<fontaccess::FontSlant>(slant),
                      static_cast<fontaccess::FontStretch>(stretch), fontaccess::kGenericNone);
}

// Numeric weights are cut down to whole hundreds, so 650 gives 6 and not 7. Values outside the
// accepted range fall back to the normal weight 4 instead of being clamped: 50 and 1100 both give
// 4, while 1000 is still accepted and gives 10.
TEST_F(RunFontTest, StylesAskForTraitsByWeightSlantAndStretch) {
    struct Case {
        PropertyValue weight, slant, stretch;
        FontTraits expected;
    } cases[] = {
        {PropertyValue::Unset, PropertyValue::Unset, PropertyValue::Unset, FontTraits()},
        {PropertyValue::fromSymbol(qzSymbol("bold")), PropertyValue::Unset, PropertyValue::Unset,
         traits(7)},
        {PropertyValue::fromInt(650, PropertyValue::px), PropertyValue::Unset, PropertyValue::Unset,
         traits(6)},
        {PropertyValue::fromInt(50, PropertyValue::px), PropertyValue::Unset, PropertyValue::Unset,
         traits(4)},
        {PropertyValue::fromInt(1100, PropertyValue::px), PropertyValue::Unset,
         PropertyValue::Unset, traits(4)},
        {PropertyValue::fromInt(1000, PropertyValue::px), PropertyValue::Unset,
         PropertyValue::Unset, traits(10)},
        {PropertyValue::Unset, PropertyValue::fromSymbol(qzSymbol("italic")),
         PropertyValue::fromSymbol(qzSymbol("condensed")), traits(4, 1, 0)},
        {PropertyValue::Unset, PropertyValue::fromSymbol(qzSymbol("oblique")),
         PropertyValue::fromSymbol(qzSymbol("semi_expanded")), traits(4, 2, 3)},
    };
    for (const Case& c : cases) {
        auto parent = style();
        auto child = style(nullptr);
        // The child has no properties of its own, so whatever traits it reports must have come
        // through this link.
        child->setParent(parent);
        // Set on the parent: the traits are inherited.
        if (!c.weight.isUnset()) parent->setProperty(kWeight, c.weight, false);
        if (!c.slant.isUnset()) parent->setProperty(kStyle, c.slant, false);
        if (!c.stretch.isUnset()) parent->setProperty(kStretch, c.stretch, false);
        EXPECT_EQ(fontaccess::traitsFromStyle(child.get()), c.expected)
            << c.weight.getKind() << "/" << c.weight.getPayload();
    }
    // A null list is a valid argument and answers the default traits.
    EXPECT_EQ(fontaccess::traitsFromStyle(nullptr), FontTraits());
}

// The expected face is worked out step by step from the registry and the fallback search, then
// compared with what the style lookup and the run font chose. The cases cover a registered name, a
// list whose first name is missing, generic names, and missing names whose language decides the
// face.
TEST_F(RunFontTest, StyleFontsMatchTheRegistryAndTheFallbacks) {
    struct Case {
        const char* family;
        const char* weight;  // null: unset
        const char* language;
    } cases[] = {
        {"Georgia", nullptr, nullptr},      {"Georgia", "bold", nullptr},
        {"helvetica", "bold", nullptr},     {"No Such Face, solvenda", nullptr, nullptr},
        {"No Such Face", nullptr, "ja"},    {"No Such Face", "bold", "zh-TW"},
        {"sans-serif", nullptr, nullptr},   {"monospace", "bold", "en"},
        {"pruvet symbol", "bold", nullptr},
    };
    for (const Case& c : cases) {
        auto list = style(c.family);
        // The weight column acts as a switch: a non-null entry sets bold, whatever its text.
        if (c.weight != nullptr) {
            list->setProperty(kWeight, PropertyValue::fromSymbol(qzSymbol("bold")), false);
        }
        if (c.language != nullptr) list->setProperty(qzSymbol("language"), text(c.language), false);
        const FontTraits wanted = fontaccess::traitsFromStyle(list.get());
        const fontaccess::Lang lang = list->getLanguage()->getCode();
        // What the registry, the generic search or the language default answer directly.
        std::shared_ptr<fontaccess::IFont> expected;
        const std::string name = c.family;
        // Only the last name of the list is looked up here, so the names before it must be ones
        // the registry doesn't know. The + 2 skips the comma and exactly one space: in "No Such
        // Face, solvenda" the comma is at 12 and the name starts at 14. Without a comma the whole
        // string is taken.
        const std::string last = name.substr(
            name.find_last_of(',') == std::string::npos ? 0 : name.find_last_of(',') + 2);
        const auto generic = fontaccess::genericOfFamilyName(last);
        const auto registered = FontAccess::getFont(last, wanted, key());
        // A registered family wins over the generic search, and the language default is asked only
        // when the name is neither registered nor generic. Changing this order would change the
        // expected face.
        if (registered.found()) {
            expected = registered.font;
        } else if (generic != fontaccess::kGenericNone) {
            expected = FontFallback::getGenericFont(generic, lang, wanted).font;
        } else {
            expected = FontFallback::getLanguageDefaultFont(wanted, lang).font;
        }
        const auto face = fontaccess::fontForStyle(*list);
        ASSERT_TRUE(face) << c.family;
        // Faces are compared by file path, so the test doesn't need both routes to return the same
        // object.
        EXPECT_EQ(face->getPath(), expected->getPath()) << c.family;
        // The run font holds an instance of that face.
        const auto instance = list->getFontInfo().getFontInstance();
        ASSERT_TRUE(instance);
        EXPECT_EQ(list->getFontInfo().getFontFace()->getPath(), expected->getPath());
    }
}

TEST_F(RunFontTest, FontSizesFollowUnitsDpiAndParents) {
    auto grand = style();
    grand->setDpi(96);
    // Points become pixels through the dpi: 12 × 96 / 72 = 16.
    grand->setProperty(kSize, PropertyValue::fromFloat(12, PropertyValue::point), false);
    EXPECT_FLOAT_EQ(grand->getFontInfo().getFontSize(), 16.0f);

    auto parent = style();
    parent->setParent(grand);
    // A percentage refers to the parent's computed size: 150% of 16 is 24.
    parent->setProperty(kSize, PropertyValue::fromFloat(150, PropertyValue::percent), false);
    EXPECT_FLOAT_EQ(parent->getFontInfo().getFontSize(), 24.0f);
    EXPECT_FLOAT_EQ(RunFontInfo::computeFontSize(*parent), 24.0f);

    auto child = style();
    child->setParent(parent);
    // The inherited 150% was applied where it was set: the parent's size.
    EXPECT_FLOAT_EQ(child->getFontInfo().getFontSize(), 24.0f);
    // An em in font_size also counts from the parent's size, not from the list's own: 0.5 × 24 =
    // 12.
    child->setProperty(kSize, PropertyValue::fromFloat(0.5f, PropertyValue::em), false);
    EXPECT_FLOAT_EQ(child->getFontInfo().getFontSize(), 12.0f);
    child->setProperty(kSize, PropertyValue::fromFloat(2, PropertyValue::rem), true);
    EXPECT_FLOAT_EQ(child->getFontInfo().getFontSize(), 24.0f);  // 2 × 12 outside a section
    // The scale multiplies the computed size, here 24 × 0.5 = 12.
    child->setProperty(qzSymbol("font_scale"), PropertyValue::fromFloat(0.5f, PropertyValue::px),
                       false);
    EXPECT_FLOAT_EQ(child->getFontInfo().getFontSize(), 12.0f);
    // Not scaled with its image: divided by the image's scale, but never by 0.
    child->setProperty(qzSymbol("scale_with_image"), PropertyValue::False, false);
    // The font scale still applies before the division: 24 × 0.5 = 12, then 12 / 2 = 6.
    child->setProperty(qzSymbol("PRIVATE_parent_image_scale"), px(2), false);
    EXPECT_FLOAT_EQ(RunFontInfo::computeFontSize(*child), 6.0f);
    // With an image scale of 0 the division is skipped and the size stays 12.
    child->setProperty(qzSymbol("PRIVATE_parent_image_scale"), px(0), false);
    EXPECT_FLOAT_EQ(RunFontInfo::computeFontSize(*child), 12.0f);

    // A new dpi moves the generation on; the size follows without a reset.
    grand->setDpi(192);
    // The 12 points are converted again with the new dpi: 12 × 192 / 72 = 32.
    EXPECT_FLOAT_EQ(grand->getFontInfo().getFontSize(), 32.0f);
}

TEST_F(RunFontTest, SectionsCapSizesAndGiveTheReferenceSize) {
    RenderDocSection section;
    auto settings = std::make_shared<LayoutSettings>();
    settings->dpi = 72;
    settings->fontSize.assign(20, SettingUnit::Pixels);
    section.setOwnLayoutSettings(settings);
    section.setContentExtent(600, 300);  // a third: 99
    auto list = style();
    // Only this list is given the section. The child below reaches it through its parent, which
    // shows in its 2 rem: 2 × 20 = 40, where a list outside a section would get 2 × 12 = 24.
    list->setRenderContext(&section);
    list->setProperty(kSize, PropertyValue::fromFloat(2, PropertyValue::rem), false);
    EXPECT_FLOAT_EQ(list->getFontInfo().getReferenceFontSize(), 20.0f);
    EXPECT_FLOAT_EQ(list->getFontInfo().getScaledReferenceSize(), 20.0f * 11.93f);
    auto child = style();
    child->setParent(list);
    child->setProperty(kSize, PropertyValue::fromFloat(2, PropertyValue::rem), false);
    EXPECT_FLOAT_EQ(child->getFontInfo().getFontSize(), 40.0f);
    child->setProperty(kSize, px(200), false);
    EXPECT_FLOAT_EQ(child->getFontInfo().getFontSize(), 99.0f);
    // The cap belongs to getFontSize(), which cut 200 down to 99. computeFontSize() returns the
    // size before the cap, so the two may differ inside a section.
    EXPECT_FLOAT_EQ(RunFontInfo::computeFontSize(*child), 200.0f);
}

TEST_F(RunFontTest, LineHeights) {
    auto list = style();
    list->setProperty(kSize, px(20), false);
    // The reference stays good for the whole test: the list keeps one info object and refreshes
    // its contents when properties change.
    RunFontInfo& font = list->getFontInfo();
    // Descent is signed and negative below the baseline, so subtracting it adds its depth to the
    // ascent.
    const float natural = font.getAscent() - font.getDescent();
    ASSERT_GT(natural, 20.0f);
    ASSERT_LT(natural, 24.0f);
    // The small addend lifts a height that float error leaves just under a half: 22.49995 becomes
    // 22.50005 and rounds to 23.
    EXPECT_FLOAT_EQ(font.getLineHeight(), std::round(natural + 0.0001f));  // unset

    // All cases use a 20 px font. With fit on, a height below the natural one is raised to it, so
    // 10 px becomes the rounded natural height; with fit off it stays 10. Percent and em count
    // from the font size (150% is 30, 2 em is 40), rem from the default 12 (2 rem is 24), and lh
    // outside a section from the font size (1.5 × 20 = 30). No dpi is set, and 15 points come out
    // as 15.
    struct Case {
        PropertyValue value;
        bool fit;
        float expected;
    } cases[] = {
        {PropertyValue::fromSymbol(qzSymbol("normal")), true, 26},
        {px(10), true, std::round(natural)},
        {px(10), false, 10},
        {PropertyValue::fromFloat(15, PropertyValue::point), false, 15},
        {PropertyValue::fromFloat(150, PropertyValue::percent), false, 30},
        {PropertyValue::fromFloat(2, PropertyValue::em), false, 40},
        {PropertyValue::fromFloat(2, PropertyValue::rem), false, 24},
        {PropertyValue::fromFloat(1.5f, PropertyValue::lh), false, 30},  // outside a section
    };
    for (const Case& c : cases) {
        list->setProperty(kLineHeight, c.value, false);
        list->setProperty(qzSymbol("line_height_fit"), PropertyValue::fromBool(c.fit), false);
        EXPECT_FLOAT_EQ(font.getLineHeight(), c.expected) << c.value.getKind();
        list->getFontInfo().reset();
    }
    list->setProperty(kLineHeight, px(10), false);
    // Fit is still off from the last case, so the line really is shorter than the glyphs. The half
    // leading then stops at 0 instead of going negative.
    EXPECT_FLOAT_EQ(font.getHalfLeading(), 0.0f);
    list->setProperty(kLineHeight, px(40), false);
    // The spare height is split evenly above and below. With a natural height between 20 and 24
    // this lies between 8 and 10.
    EXPECT_FLOAT_EQ(font.getHalfLeading(), (40 - natural) * 0.5f);

    // A horizontal-in-vertical run keeps its raw height.
    list->setProperty(kLineHeight, px(10.4f), false);
    list->setProperty(qzSymbol("text_combine"), PropertyValue::fromSymbol(qzSymbol("all")), false);
    list->getFontInfo().reset();
    // An ordinary run would have been rounded to 10.
    EXPECT_FLOAT_EQ(font.getLineHeight(), 10.4f);
}

TEST_F(RunFontTest, MetricsFeedFontRelativeLengths) {
    auto list = style();
    list->setProperty(kSize, px(20), false);
    RunFontInfo& font = list->getFontInfo();
    // The context measures through the list, so it also follows size changes made after it was
    // built.
    const MeasureContext context(list, 100);
    EXPECT_FLOAT_EQ(asMeasure(PropertyValue::fromFloat(2, PropertyValue::em), context), 40.0f);
    EXPECT_FLOAT_EQ(asMeasure(PropertyValue::fromFloat(2, PropertyValue::ex), context),
                    2 * font.getXHeight());
    EXPECT_FLOAT_EQ(asMeasure(PropertyValue::fromFloat(2, PropertyValue::ch), context),
                    2 * font.getZeroAdvance());
    EXPECT_FLOAT_EQ(asMeasure(PropertyValue::fromFloat(2, PropertyValue::lh), context),
                    2 * font.getLineHeight());
    EXPECT_FLOAT_EQ(asMeasure(PropertyValue::fromFloat(2, PropertyValue::rem), context), 24.0f);
    // The comparisons above would also hold if both sides were 0, so these bounds make sure that
    // real metrics were read from the face.
    EXPECT_GT(font.getXHeight(), 5.0f);
    EXPECT_GT(font.getZeroAdvance(), 5.0f);
    EXPECT_GT(font.getHyphenAdvance(), 0.0f);
    EXPECT_FALSE(font.getFaceName().length() == 0);

    // A zero font size gives the smallest instance the face makes, and finite lengths.
    list->setProperty(kSize, px(0), false);
    const float tiny = asMeasure(PropertyValue::fromFloat(2, PropertyValue::em), context);
    EXPECT_TRUE(std::isfinite(tiny));
    // Two em below 2 px means that the instance is under one pixel in size.
    EXPECT_LT(tiny, 2.0f);
    EXPECT_TRUE(std::isfinite(font.getLineHeight()));
    EXPECT_TRUE(std::isfinite(font.getHalfLeading()));
}

TEST_F(RunFontTest, WithoutAFaceMetricsStayUncomputed) {
    // No factory: nothing resolves, and every request tries again.
    fontaccess::shutdownFonts();
    auto list = style();
    list->setProperty(kSize, px(20), false);
    RunFontInfo& font = list->getFontInfo();
    EXPECT_FALSE(font.getFontInstance());
    // Two kinds of answer have to be told apart without a face: font size and x-height return the
    // kNotComputed marker, while ascent and hyphen advance return a plain 0.
    EXPECT_FLOAT_EQ(font.getFontSize(), RunFontInfo::kNotComputed);
    EXPECT_FLOAT_EQ(font.getXHeight(), RunFontInfo::kNotComputed);
    EXPECT_FLOAT_EQ(font.getAscent(), 0.0f);
    EXPECT_FLOAT_EQ(font.getHyphenAdvance(), 0.0f);
    EXPECT_FALSE(font.isMonospace());
    EXPECT_FALSE(font.getShapingFace());
    // Without a face there is nothing to compare, so an info is not even the same font as itself.
    EXPECT_FALSE(font.hasSameFont(font));
    EXPECT_TRUE(font.getFaceName().length() == 0);
    // Fonts are started again because TearDown releases document fonts and shuts the system down
    // once more.
    ASSERT_EQ(fontaccess::initializeFonts(), 1001);
}

TEST_F(RunFontTest, GenerationsResetAndCopies) {
    auto list = style();
    list->setProperty(kSize, px(20), false);
    RunFontInfo& font = list->getFontInfo();
    const auto first = font.getFontInstance();
    ASSERT_TRUE(first);
    EXPECT_TRUE(font.isCurrent());
    EXPECT_EQ(font.getFontInstance(), first);  // resolved once per generation

    // Setting a font property resets the font part.
    list->setProperty(kSize, px(30), false);
    EXPECT_FLOAT_EQ(font.getFontSize(), 30.0f);

    // The stamp compares the counter's low 16 bits: past 65 535 an info stays current.
    while (RunFontInfo::currentGeneration() < 70000) RunFontInfo::invalidateAll();
    EXPECT_FALSE(font.isCurrent());
    // Asking for the size resolves the outdated font again, which also renews the stamp.
    EXPECT_FLOAT_EQ(font.getFontSize(), 30.0f);
    // The low 16 bits of 70000 are 70000 - 65536 = 4464. Comparing such a stamp with the full
    // counter would never match, and the font would be resolved again on every request.
    EXPECT_TRUE(font.isCurrent());

    // A clone copies the resolved font; the same face means the same font.
    auto copy = list->clone(false);
    EXPECT_EQ(copy->getFontInfo().getFontInstance(), font.getFontInstance());
    EXPECT_TRUE(copy->getFontInfo().hasSameFont(font));
    auto other = style("helvetica");
    EXPECT_TRUE(other->getFontInfo().hasDifferentFont(font));

    // A changed orientation resets at once and asks for a vertical instance.
    font.setOrientationMode(1);
    EXPECT_EQ(font.getOrientationMode(), 1);
    EXPECT_TRUE(font.getFontInstance()->isVertical());
}

TEST_F(RunFontTest, MonospaceAndShapingObjects) {
    auto mono = style("PruvetBlackboxC");
    EXPECT_TRUE(mono->getFontInfo().isMonospace());
    auto serif = style("georgia");
    EXPECT_FALSE(serif->getFontInfo().isMonospace());

    // This list differs from the one above only in size, so both share a face but need separate
    // instances.
    auto again = style("georgia");
    again->setProperty(kSize, px(31), false);
    const auto face = serif->getFontInfo().getShapingFace();
    ASSERT_TRUE(face);
    EXPECT_EQ(again->getFontInfo().getShapingFace(), face);  // one per face
    EXPECT_GT(hb_face_get_upem(face->getHbFace()), 0u);
    const auto font = again->getFontInfo().getShapingFont();
    ASSERT_TRUE(font);
    EXPECT_NE(font, serif->getFontInfo().getShapingFont());  // one per instance
    int x = 0;
    int y = 0;
    hb_font_get_scale(font->getHbFont(), &x, &y);
    // The HarfBuzz scale is in 1/64 pixel: 31 px gives 1984.
    EXPECT_EQ(x, 31 * 64);
    hb_codepoint_t glyph = 0;
    EXPECT_TRUE(hb_font_get_nominal_glyph(font->getHbFont(), 'a', &glyph));
    // HarfBuzz and the instance must agree on glyph numbers, or shaped text would be drawn with
    // the wrong glyphs.
    EXPECT_EQ(glyph, again->getFontInfo().getFontInstance()->getGlyphIndex('a'));
}

}  // namespace
}  // namespace qz
