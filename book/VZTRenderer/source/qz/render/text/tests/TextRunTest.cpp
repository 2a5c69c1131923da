// Text runs over real fonts: style resolution of fixed-width runs, hyphenation of links,
// feature bits, box decorations of empty runs, inline-box edges, vertical metrics and the
// widths of leading and trailing white space.
#include <gtest/gtest.h>

#include "RunFixture.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextSymbols.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;
using testing::px;
using testing::symbol;

// Checks how a run turns its style into layout numbers, by building short paragraphs and comparing
// the run's fields and getters with expected values. A test typically sets properties on a style,
// builds a run over an inclusive glyph range, has the style resolved, and then asks for vertical
// metrics or offsets. Resolution fills in spacing, raise, hyphenation and feature bits, while the
// metrics step sets ascent and descent and deals with empty boxes. Runs share the style object
// they were built from, so several tests also check which changes reach that shared style and
// which stay with one run.
class TextRunTest : public testing::RunFixture {};

// The style asks for letter spacing 3 and a shift of 4, yet both come out as 0 because the set
// width of 40 overrides them. The line height of 30 is split by a factor of 0.6667: 30 * 0.6667 =
// 20.001 above the baseline and the remaining 9.999 below it. The tolerance of 1e-4 is tight
// enough to tell 20.001 from an even 20.
TEST_F(TextRunTest, FixedWidthRunsNeitherHyphenateNorRaiseAndSitOnTheBaseline) {
    paragraph(U"abc");
    auto s = style();
    s->setProperty(runsym::kWidth, px(40), false);
    s->setProperty(runsym::kLetterSpacing, px(3), false);
    s->setProperty(runsym::kBaselineShift, px(4), false);
    TextRun r = run(s, 0, 2);
    resolvedRun(r);
    EXPECT_EQ(r.fixedWidthState, 1);
    EXPECT_EQ(r.hyphens, textsym::kNone);
    EXPECT_EQ(r.raise, 0);
    EXPECT_EQ(r.getLetterSpacing(), 0);
    EXPECT_EQ(r.wordSpacing, 0);
    r.setVerticalMetrics(30);
    EXPECT_NEAR(r.ascent, 20.001f, 1e-4);
    // Below the baseline, as every other run's descent.
    EXPECT_NEAR(r.descent, -9.999f, 1e-4);
    EXPECT_NEAR(r.ascent - r.descent, 30.0f, 1e-4);
    // The cap height of a fixed-width run is its whole ascent, not a measure taken from the font,
    // so this must come after the metrics are set.
    EXPECT_FLOAT_EQ(r.getCapHeight(), r.ascent);
}

TEST_F(TextRunTest, ResolutionOfHyphensFeaturesRaiseAndSpacing) {
    paragraph(U"abc");
    // The vertical feature follows the run's orientation class (0, 2 and 3 are upright), not
    // the style's orientation property.
    struct Case {
        const char* name;
        bool link;
        qzsdk::PropertyValue hyphens;
        qzsdk::PropertyValue kerning;
        uint8_t orientation;
        qzsdk::SymbolID wantHyphens;
        bool wantKerning;
        bool wantVertical;
    } cases[] = {
        {"plain", false, qzsdk::PropertyValue::Unset, qzsdk::PropertyValue::Unset, 1,
         runsym::kAuto, true, false},
        {"link", true, qzsdk::PropertyValue::Unset, qzsdk::PropertyValue::Unset, 1,
         textsym::kNone, true, false},
        {"link, manual", true, symbol(qzSymbol("manual")), qzsdk::PropertyValue::False, 1,
         qzSymbol("manual"), false, false},
        {"upright", false, qzsdk::PropertyValue::Unset, qzsdk::PropertyValue::True, 0,
         runsym::kAuto, true, true},
        {"transformed rotated", false, qzsdk::PropertyValue::Unset, qzsdk::PropertyValue::Unset, 3,
         runsym::kAuto, true, true},
    };
    for (const Case& c : cases) {
        auto s = style();
        // Having a link target is enough to turn hyphenation off; an explicit hyphens value on the
        // style still wins, as the "link, manual" case shows.
        if (c.link) s->setProperty(textsym::kLinkTo, symbol(qzSymbol("top")), false);
        if (!c.hyphens.isUnset()) s->setProperty(runsym::kHyphens, c.hyphens, false);
        if (!c.kerning.isUnset()) s->setProperty(runsym::kKerning, c.kerning, false);
        // A style that asks for upright text does not by itself make a rotated run upright.
        s->setProperty(runsym::kOrientation, symbol(runsym::kUpright), false);
        TextRun r = run(s, 0, 2);
        // Written straight to the field before resolving, so that resolution alone has to derive
        // the vertical bit from it. The setter is tried separately further down.
        r.orientation = c.orientation;
        resolvedRun(r);
        EXPECT_EQ(r.fixedWidthState, 0) << c.name;
        EXPECT_EQ(r.hyphens, c.wantHyphens) << c.name;
        EXPECT_EQ((r.featureFlags & TextRun::kKerningFeature) != 0, c.wantKerning) << c.name;
        EXPECT_EQ((r.featureFlags & TextRun::kVerticalFeature) != 0, c.wantVertical) << c.name;
        // Comparing with the whole mask demands that each default bit is set; a plain non-zero
        // test would pass with just one of them.
        EXPECT_EQ(r.featureFlags & TextRun::kDefaultFeatures, TextRun::kDefaultFeatures);
    }
    {
        // Made upright, then resolved again: the vertical feature stays.
        TextRun r = run(style(), 0, 2);
        r.setOrientation(0);
        r.resolveStyle(true);
        EXPECT_NE(r.featureFlags & TextRun::kVerticalFeature, 0u);
    }
    auto s = style();
    s->setProperty(runsym::kBaselineShift, px(5), false);
    s->setProperty(runsym::kLetterSpacing, px(2), false);
    s->setProperty(runsym::kWordSpacing, px(-1), false);
    TextRun r = run(s, 0, 2);
    // This getter has to come before the next two checks: raise and wordSpacing are plain fields,
    // filled by the resolution that the getter sets off.
    EXPECT_FLOAT_EQ(r.getLetterSpacing(), 2);  // resolved on first read
    EXPECT_FLOAT_EQ(r.raise, 5);
    EXPECT_FLOAT_EQ(r.wordSpacing, -1);
}

TEST_F(TextRunTest, TheReadersSettingsSwitchKerningOffAndAddSpacing) {
    paragraph(U"abc");
    auto settings = std::make_shared<LayoutSettings>();
    settings->dpi = 144;
    RenderDocSection section;
    // The section holds the same settings object that the test goes on changing, so each later
    // change is seen by the next run that is resolved.
    section.setOwnLayoutSettings(settings);
    // Builds a new style and run on each call, since a run already resolved would keep the values
    // of the earlier settings. The style's own spacing is fixed at 2 for letters and 1 for words,
    // the base for the sums below.
    const auto runIn = [&](bool withSection, qzsdk::PropertyValue kerning) {
        auto s = style();
        if (withSection) s->setRenderContext(&section);
        if (!kerning.isUnset()) s->setProperty(runsym::kKerning, kerning, false);
        s->setProperty(runsym::kLetterSpacing, px(2), false);
        s->setProperty(runsym::kWordSpacing, px(1), false);
        TextRun r = run(s, 0, 2);
        resolvedRun(r);
        return r;
    };
    struct Case {
        const char* name;
        bool withSection;
        bool readerKerning;
        qzsdk::PropertyValue styleKerning;
        bool wantKerning;
    } cases[] = {
        {"no section: the style decides", false, false, qzsdk::PropertyValue::Unset, true},
        {"reader on", true, true, qzsdk::PropertyValue::Unset, true},
        {"reader off", true, false, qzsdk::PropertyValue::True, false},
        {"style off", true, true, qzsdk::PropertyValue::False, false},
    };
    for (const Case& c : cases) {
        // Must be set before the run is built and resolved. Kerning survives only if neither side
        // refuses it: the reader's "off" beats a style that says True, and the style's False beats
        // a reader's "on".
        settings->kerning = c.readerKerning;
        const TextRun r = runIn(c.withSection, c.styleKerning);
        EXPECT_EQ((r.featureFlags & TextRun::kKerningFeature) != 0, c.wantKerning) << c.name;
    }
    // Spacing settings count only when set, converted to pixels (3 points at 144 dpi is 6 px),
    // on top of the style's own.
    settings->letterSpacing.assign(3, SettingUnit::Points);
    TextRun r = runIn(true, qzsdk::PropertyValue::Unset);
    EXPECT_FLOAT_EQ(r.letterSpacing, 2 + 6);
    EXPECT_FLOAT_EQ(r.wordSpacing, 1);
    // Pixels are added without the dpi conversion: 1 - 0.5 = 0.5. Clearing the letter spacing at
    // the same time shows that the two settings act independently, as letters fall back to the
    // style's 2.
    settings->wordSpacing.assign(-0.5f, SettingUnit::Pixels);
    settings->letterSpacing.clear();
    r = runIn(true, qzsdk::PropertyValue::Unset);
    EXPECT_FLOAT_EQ(r.letterSpacing, 2);
    EXPECT_FLOAT_EQ(r.wordSpacing, 0.5f);
    // Without a section the settings are not seen.
    settings->letterSpacing.assign(3, SettingUnit::Points);
    r = runIn(false, qzsdk::PropertyValue::Unset);
    EXPECT_FLOAT_EQ(r.letterSpacing, 2);
}

TEST_F(TextRunTest, EmptyRunsLoseTheirBoxWithoutTouchingTheSharedStyle) {
    paragraph(U"a");
    auto s = style();
    const qzsdk::SymbolID box[] = {runsym::kBorderStyleTop, runsym::kBorderStyleLeft,
                                   runsym::kFillColor, runsym::kOutlineStyle};
    for (qzsdk::SymbolID name : box) s->setProperty(name, symbol(qzSymbol("solid")), false);
    TextRun r = run(s, 0, 0);
    // Copied before the metrics are set, so it still refers to the style with the box and can show
    // that another run is not affected.
    TextRun copy(r, nullptr);
    // The run covers one glyph, so it is the equal left and right edges, a width of zero, that
    // make it empty.
    r.left = r.right = 7;
    // Assigned after resolving, because resolution would write the style's own shift over it. The
    // check after the metrics shows that they do not resolve the run again and lose the 6.
    resolvedRun(r).raise = 6;  // set by the line building before the metrics
    r.setVerticalMetrics(20);
    EXPECT_EQ(r.raise, 6);
    EXPECT_NE(r.style.get(), s.get());
    for (qzsdk::SymbolID name : box) {
        EXPECT_TRUE(r.style->getProperty(name).isUnset());
        EXPECT_FALSE(s->getProperty(name).isUnset());
        EXPECT_FALSE(copy.style->getProperty(name).isUnset());
    }
    // A run never extended is made empty at 0.
    TextRun never = run(s, 0, 0);
    // Left at the largest and right at the lowest float is the usual start for growing an extent
    // by minimum and maximum. Right is then less than left, which must count as empty too and not
    // give a huge negative width.
    never.left = FLT_MAX;
    never.right = -FLT_MAX;
    never.setVerticalMetrics(20);
    EXPECT_EQ(never.left, 0);
    EXPECT_EQ(never.right, 0);
}

TEST_F(TextRunTest, RangesAndInlineBoxEdges) {
    paragraph(U"abcdef");
    auto s = style();
    s->setProperty(runsym::kMarginLeft, px(3), false);
    s->setProperty(runsym::kMarginRight, px(4), false);
    s->setProperty(runsym::kPaddingLeft, px(2), false);
    s->setProperty(runsym::kBorderWeightLeft, px(1), false);
    s->setProperty(runsym::kBorderStyleLeft, symbol(qzSymbol("solid")), false);
    s->setProperty(runsym::kPaddingTop, px(5), false);
    TextRun r = run(s, 1, 4);
    EXPECT_EQ(r.firstGlyph, 1);
    EXPECT_EQ(r.lastGlyph, 4);
    EXPECT_EQ(r.getGlyphCount(), 4);
    TextRun piece(r, 2, 2, nullptr);
    EXPECT_EQ(piece.getGlyphCount(), 1);
    // Margins belong to the ends of the run, so the left one appears at glyph 1 only and the right
    // one at glyph 4 only. Top padding applies along the whole run and is reported for each glyph.
    for (int32_t g = 1; g <= 4; ++g) {
        EXPECT_FLOAT_EQ(r.getBoxEdgeAtGlyph(g, runsym::kMarginLeft), g == 1 ? 3 : 0) << g;
        EXPECT_FLOAT_EQ(r.getBoxEdgeAtGlyph(g, runsym::kMarginRight), g == 4 ? 4 : 0) << g;
        EXPECT_FLOAT_EQ(r.getBoxEdgeAtGlyph(g, runsym::kPaddingTop), 5) << g;
    }
    // Margin 3, padding 2 and border 1 add up to 6. The left edge checked next leaves the margin
    // out and moves by 3 only.
    EXPECT_FLOAT_EQ(r.getStartInset(), 6);
    EXPECT_FLOAT_EQ(r.getLeft(true), r.left - 2 - 1);  // padding and border
    // The glyph's own advance of 10 plus the left margin of 3; padding and border are not
    // included. The last glyph gets the right margin instead: 10 + 4 = 14.
    EXPECT_FLOAT_EQ(r.getGlyphAdvanceWithMargins(1), 13);
    EXPECT_FLOAT_EQ(r.getGlyphAdvanceWithMargins(4), 14);
    // Glyph 1 starts at 10 and glyph 4 ends at 50, each glyph being 10 wide; the margins widen
    // that to 7 and 54.
    const auto span = r.getGlyphSpanExtent(1, 4);
    EXPECT_FLOAT_EQ(span.first, 10 - 3);
    EXPECT_FLOAT_EQ(span.second, 50 + 4);
    EXPECT_THROW(r.getGlyphAdvanceWithMargins(99), std::out_of_range);
    EXPECT_THROW(r.codePointAt(-1), std::out_of_range);
    r.setVerticalMetrics(20);
    // Only top padding is set, so the ascent grows by 5 and the descent stays the font's own,
    // negative below the baseline.
    EXPECT_FLOAT_EQ(r.ascent, r.getFontAscent() + 5);
    EXPECT_FLOAT_EQ(r.descent, r.getFontDescent());
    EXPECT_LT(r.descent, 0);
}

TEST_F(TextRunTest, VerticalMetricsOfObjectAndUprightRuns) {
    paragraph(U"a\uFFFC");
    // The object replacement character at index 1 is what makes this an object run. Its own height
    // of 30 decides the metrics, not the 20 passed in: it hangs wholly below the baseline, and the
    // strikethrough goes through its middle at -15.
    TextRun object = run(style(), 1, 1);
    EXPECT_TRUE(object.isObjectRun());
    object.objectHeight = 30;
    object.setVerticalMetrics(20);
    EXPECT_EQ(object.ascent, 0);
    EXPECT_EQ(object.descent, -30);
    EXPECT_FLOAT_EQ(object.getStrikethroughOffset(), -15);
    EXPECT_FLOAT_EQ(object.getOverlineOffset(), 1);
    object.baselineStyle = textsym::kBottom;
    EXPECT_FLOAT_EQ(object.getObjectAlignOffset(), 30);
    object.baselineStyle = textsym::kTop;
    EXPECT_FLOAT_EQ(object.getObjectAlignOffset(), 0);

    TextRun upright = run(style(20), 0, 0);
    upright.setOrientation(0);
    EXPECT_TRUE(upright.isUpright());
    upright.setVerticalMetrics(20);
    // Upright glyphs are centred on the baseline, half the font size to each side, which puts the
    // strikethrough at 0.
    EXPECT_FLOAT_EQ(upright.ascent, upright.getFontSize() / 2);
    EXPECT_FLOAT_EQ(upright.descent, -upright.getFontSize() / 2);
    EXPECT_FLOAT_EQ(upright.getStrikethroughOffset(), 0);
}

TEST_F(TextRunTest, AStrikethroughSitsAboveTheBaselineAtTheFontsStrikeoutPosition) {
    paragraph(U"abc");
    const TextRun r = run(style(20), 0, 2);
    const auto font = r.getFontInstance();
    ASSERT_TRUE(font);
    const float em = font->getFont()->getStrikeoutPositionEm();
    ASSERT_GT(em, 0) << "the test font carries a strike-out position";
    // Decoration offsets count upward from the baseline.
    EXPECT_NEAR(r.getStrikethroughOffset(), em * font->getSize(), 1e-3);
    EXPECT_GT(r.getStrikethroughOffset(), 0);
    EXPECT_LT(r.getStrikethroughOffset(), font->getAscent());
}

TEST_F(TextRunTest, LeadingAndTrailingWhiteSpaceWidths) {
    paragraph(U" ab \u3000  ");
    // The characters are space, a, b, space, ideographic space, space, space. One leading space
    // gives 10; counting back from the end gives two spaces before the ideographic one, so 20,
    // returned as a negative number. The space at index 3 is not reached.
    const TextRun r = run(style(), 0, 6);
    EXPECT_FLOAT_EQ(leadingSpaceWidth(r), 10);
    EXPECT_FLOAT_EQ(trailingSpaceWidth(r), -20);  // the ideographic space stops the count
    // Covers just the two letters: the spaces next to the run in the paragraph are not counted.
    const TextRun inner = run(style(), 1, 2);
    EXPECT_EQ(leadingSpaceWidth(inner), 0);
    EXPECT_EQ(trailingSpaceWidth(inner), 0);
}

TEST_F(TextRunTest, ColoursAreOpaqueWithoutAnAlphaByte) {
    paragraph(U"a");
    auto s = style();
    TextRun plain = run(s, 0, 0);
    EXPECT_EQ(plain.getTextColor(), 0xFF000000u);
    EXPECT_EQ(plain.getBackgroundColor(), 0xFFFFFFFFu);
    // An alpha byte of zero is read as "not given" and becomes FF, whereas the 80 of the stroke
    // colour is kept. The run was built, and its colour read, before this change, so the getters
    // look the colour up in the shared style at each call.
    s->setProperty(runsym::kTextColor, qzsdk::PropertyValue::fromUnsignedInt(0x00FF0000u), false);
    s->setProperty(runsym::kStrokeColor, qzsdk::PropertyValue::fromUnsignedInt(0x800000FFu), false);
    EXPECT_EQ(plain.getTextColor(), 0xFFFF0000u);
    EXPECT_EQ(plain.getStrokeColor(), 0x800000FFu);
}

}  // namespace
}  // namespace qz
