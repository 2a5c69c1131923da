// Text line building over real shaped paragraphs: the line's range and runs, glyph placement
// left aligned and justified, run edges across a style change, shared underline positions,
// the dash rule of the hyphenation history, trailing spaces at the paragraph level, and the
// unbroken line of a whole paragraph.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "qz/fonts/Font.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/text/ClusterMeasure.h"
#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/TextLineBuilding.h"
#include "qz/render/text/tests/ParagraphFixture.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;

// An input paragraph that makes plain lines of its own, with a settable alignment.
class TextLineBuildingLineInput : public testing::FakeInputParagraph {
  public:
    using FakeInputParagraph::FakeInputParagraph;
    // The last line gets the same alignment as the others, so a test need not care whether its
    // line ends the paragraph.
    qzsdk::SymbolID getTextAlignment() const override { return alignment; }
    qzsdk::SymbolID getTextAlignmentLast() const override { return alignment; }
    std::unique_ptr<TextLine> createTextLine(const std::shared_ptr<RenderPropertyList>& s,
                                             int32_t lineCount, float baselineOffset,
                                             qzsdk::SymbolID align, bool vertical) override {
        // The count shows whether the layout asked for a line at all, which a null result alone
        // would not tell.
        ++linesMade;
        return std::make_unique<TextLine>(nullptr, s, lineCount, baselineOffset, align,
                                          vertical ? 1 : 0);
    }
    qzsdk::SymbolID alignment = 0;
    int linesMade = 0;
};

// Takes a paragraph from text to a finished line. setUp makes the input and the shaped layout,
// fill plays the part of line fitting and gathers clusters in a builder, and the test then
// finishes the builder and passes it to the layout. Glyph positions are read back from the
// layout's own arrays, because building a line writes them there.
class TextLineBuildingTest : public testing::RunFixture {
  protected:
    void TearDown() override {
        // The layout goes first because it was set up with a bare pointer to the input. Both are
        // gone before the base fixture takes down what it provides.
        layout.reset();
        input.reset();
        RunFixture::TearDown();
    }

    // With format false the text is stored but not shaped, which is enough for a test that expects
    // no line. Tests with spans do these steps by hand, since the spans have to be on the input
    // before the layout reads it.
    void setUp(const std::u32string& text, std::shared_ptr<RenderPropertyList> s,
               bool format = true) {
        input = std::make_unique<TextLineBuildingLineInput>(testing::utf8(text));
        layout = std::make_unique<TextLayout>();
        layout->setUp(nullptr, nullptr, input.get(), std::move(s));
        if (format) layout->prepareAndFormat();
    }

    // The clusters of characters [first, last] added to a builder, as line fitting adds them.
    LineBuilder fill(int32_t first, int32_t last) {
        // The builder takes its direction from the typography record, so the layout must be set up
        // before this is called.
        LineBuilder builder;
        builder.leftToRight = !layout->typography->rightToLeft;
        ParagraphCursor cursor;
        cursor.init(&layout->runs, layout->characters.get(), layout->glyphs.get(),
                    ParagraphCursor::kGraphemeUnits);
        // The cursor may start inside a run, which lets a test begin a line in the middle of a
        // word.
        cursor.seekToCharacter(first);
        ClusterMeasureOptions options;
        options.justifier = layout->justifier;
        options.paragraphStyle = layout->style;
        do {
            // The test looks at the first character of the group. A cluster that begins at or
            // before last is added whole, even if it reaches beyond it.
            if (cursor.groupFirstChar > last) break;
            TextRun* run = cursor.currentRun();
            if (run == nullptr) break;
            // The local variable holds the font instance while options carries a bare pointer to
            // it. Both are renewed for each cluster, as the next one may belong to a run with
            // another font.
            auto font = run->getFontInstance();
            options.font = font.get();
            addGlyphClusterToLineBuilder(cursor, *run, builder, options);
        } while (cursor.nextCluster());
        return builder;
    }

    // The slot is set by hand as line placement would leave it: column 0, at the origin, with a
    // height that has room for text of size 20.
    text::LineSlot slotOf(float width, float height = 30) {
        text::LineSlot slot;
        slot.x = 0;
        slot.y = 0;
        slot.width = width;
        slot.height = height;
        slot.columnIndex = 0;
        return slot;
    }

    // The way to a position goes through the character entry, because its glyph index need not
    // equal the character index after shaping.
    float glyphX(int32_t c) const { return (*layout->glyphs)[(*layout->characters)[c].glyph].x; }
    float glyphAdvance(int32_t c) const {
        return (*layout->glyphs)[(*layout->characters)[c].glyph].advance;
    }

    // Declared before the layout, so that even without TearDown the layout, which points to it,
    // would be destroyed first.
    std::unique_ptr<TextLineBuildingLineInput> input;
    std::unique_ptr<TextLayout> layout;
};

const std::u32string kTextLineBuildingText = U"The quick brown cat jumps over the lazy dog.";

TEST_F(TextLineBuildingTest, ALeftAlignedLineHoldsItsCharactersAtTheirNaturalPositions) {
    setUp(kTextLineBuildingText, style(20));
    ASSERT_FALSE(layout->runs.empty());
    LineBuilder builder = fill(0, 15);  // "The quick brown "
    builder.alignment = qzSymbol("left");
    // Finishing takes the trailing space out of the natural width, so the width is read after this
    // call. The checks below rely on it ending with the n of "brown".
    builder.finishNatural(layout->justifier);
    const float natural = builder.getNaturalWidth();
    text::LineSlot slot = slotOf(400);
    // The slot is passed to be written as well as read: its spaceBefore and hyphenHistory are
    // checked after the call.
    auto line = layout->buildTextLine(slot, builder, 16, true, false);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->firstChar, 0u);
    EXPECT_EQ(line->lastChar, 15u);
    ASSERT_EQ(line->getRuns().size(), 1u);
    const TextRun& run = line->getRuns()[0];
    EXPECT_EQ(run.firstChar, 0);
    EXPECT_EQ(run.lastChar, 15);
    EXPECT_NEAR(line->getWidth(), natural, 0.001);
    EXPECT_NEAR(glyphX(0), 0, 0.001);
    // Each glyph has to begin where the one before it ends. The loop stops at 14, the last letter
    // of "brown", and leaves the trailing space at 15 out.
    for (int32_t c = 1; c <= 14; ++c) {
        EXPECT_NEAR(glyphX(c), glyphX(c - 1) + glyphAdvance(c - 1), 0.01) << c;
    }
    // The run reaches from the first glyph to the end of "brown"; the trailing space of a
    // left-aligned line keeps its width but is not counted in the natural width.
    EXPECT_NEAR(run.left, 0, 0.001);
    EXPECT_NEAR(glyphX(14) + glyphAdvance(14), natural, 0.01);
    // Only a lower bound, because the run may also include the width of the trailing space, which
    // the natural width leaves out.
    EXPECT_GE(run.right, natural - 0.01);
    EXPECT_EQ(line->getVisualOrder(), std::vector<int32_t>{0});
    EXPECT_TRUE(line->hasVisibleContent());
    EXPECT_EQ(slot.spaceBefore, 0);
    // Bit 0 tells the next line that this one ended hyphenated. Here the last visible character is
    // a letter, so it must be clear.
    EXPECT_EQ(slot.hyphenHistory & 1u, 0u);
}

TEST_F(TextLineBuildingTest, AJustifiedLineIsAsWideAsItsSlotAndSpreadsItsSpaces) {
    setUp(kTextLineBuildingText, style(20));
    // This builder serves just to measure. A second one is filled for the line itself, so that
    // justifying starts from untouched clusters.
    LineBuilder natural = fill(0, 15);
    // The 30 extra units are what the justifier has to spread over the line.
    const float w = natural.getNaturalWidth() + 30;
    LineBuilder builder = fill(0, 15);
    builder.alignment = qzSymbol("justify");
    builder.justify(w, layout->justifier);
    text::LineSlot slot = slotOf(w);
    auto line = layout->buildTextLine(slot, builder, 16, true, false);
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->getWidth(), w, 0.001);
    // "brown" ends at the slot's end; the trailing space takes no room on an end-aligned line.
    EXPECT_NEAR(glyphX(14) + glyphAdvance(14), w, 0.05);
    // A trailing space that kept its width would push "brown" away from the right edge.
    EXPECT_EQ(glyphAdvance(15), 0);
    // Letters inside a word keep their natural spacing; the two inner spaces grew.
    EXPECT_NEAR(glyphX(1), glyphX(0) + glyphAdvance(0), 0.01);
    // Measured from the end of the e at 2 to the start of the q at 4, so it is the room the space
    // at 3 really takes on the line.
    const float gap1 = glyphX(4) - (glyphX(2) + glyphAdvance(2));
    const float spaceNatural = (*layout->glyphs)[(*layout->characters)[3].glyph].naturalAdvance;
    EXPECT_NEAR(gap1, glyphAdvance(3), 0.01);
    // The line has two inner spaces, at 3 and 9, to share the 30 units, so a growth of more than 5
    // leaves room for how the justifier divides them.
    EXPECT_GT(gap1, spaceNatural + 5);
}

TEST_F(TextLineBuildingTest, RunsAreCutToTheLineAndFollowEachOtherAcrossAStyleChange) {
    auto s = style(20);
    input = std::make_unique<TextLineBuildingLineInput>(testing::utf8(kTextLineBuildingText));
    // The span covers 5 characters from 4, which is "quick" at 4 to 8. The larger font forces it
    // into a run of its own.
    input->addSpan(4, 5)->setProperty(qzSymbol("font_size"), testing::px(30));
    // Acts on the span added last, so it has to follow its addSpan directly.
    input->spans.back().affectsLayout = 1;
    layout = std::make_unique<TextLayout>();
    layout->setUp(nullptr, nullptr, input.get(), s);
    layout->prepareAndFormat();
    // Both ends fall inside runs of the paragraph. The first run is cut to 2 to 3 and the last to
    // 9 to 15, while the middle one is taken whole.
    LineBuilder builder = fill(2, 15);  // "e quick brown "
    builder.alignment = qzSymbol("left");
    builder.finishNatural(layout->justifier);
    text::LineSlot slot = slotOf(500);
    auto line = layout->buildTextLine(slot, builder, 20, false, false);
    ASSERT_NE(line, nullptr);
    const auto& runs = line->getRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].firstChar, 2);
    EXPECT_EQ(runs[0].lastChar, 3);
    EXPECT_EQ(runs[1].firstChar, 4);
    EXPECT_EQ(runs[1].lastChar, 8);
    EXPECT_EQ(runs[2].firstChar, 9);
    EXPECT_EQ(runs[2].lastChar, 15);
    EXPECT_NEAR(runs[1].getFontSize(), 30, 0.001);
    EXPECT_NEAR(runs[0].left, 0, 0.001);
    // The right edge of one run is the left edge of the next, so backgrounds and underlines drawn
    // by run join without a gap.
    EXPECT_NEAR(runs[1].left, runs[0].right, 0.01);
    EXPECT_NEAR(runs[2].left, runs[1].right, 0.01);
    // The same must hold for the glyphs where the font size changes, from the space at 3 to the
    // larger q at 4.
    EXPECT_NEAR(glyphX(4), glyphX(3) + glyphAdvance(3), 0.01);
    EXPECT_EQ(line->getVisualOrder(), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(TextLineBuildingTest, UnderlinedNeighboursShareTheLowerPositionAndTheThickerLine) {
    RenderDocSection section;
    auto s = style(20);
    s->setRenderContext(&section);  // decorations are the runs' own
    input = std::make_unique<TextLineBuildingLineInput>(testing::utf8(U"aaa bbb ccc ddd eee"));
    const auto underline = testing::symbol(qzSymbol("solid"));
    // The first two spans touch, 0 to 3 and 4 to 7, so their underlines form one group. The third
    // covers "ddd" at 12 to 14, with "ccc" in between.
    input->addSpan(0, 4)->setProperty(qzSymbol("underline"), underline);
    auto big = input->addSpan(4, 4);
    big->setProperty(qzSymbol("underline"), underline);
    big->setProperty(qzSymbol("font_size"), testing::px(40));
    input->spans.back().affectsLayout = 1;
    input->addSpan(12, 3)->setProperty(qzSymbol("underline"), underline);
    layout = std::make_unique<TextLayout>();
    layout->setUp(nullptr, nullptr, input.get(), s);
    layout->prepareAndFormat();
    LineBuilder builder = fill(0, 18);
    builder.alignment = qzSymbol("left");
    builder.finishNatural(layout->justifier);
    text::LineSlot slot = slotOf(600, 50);
    auto line = layout->buildTextLine(slot, builder, 40, true, true);
    ASSERT_NE(line, nullptr);
    const auto& runs = line->getRuns();
    ASSERT_EQ(runs.size(), 5u);  // aaa_ bbb_ ccc_ ddd ' eee'
    const TextRun& a = runs[0];
    const TextRun& b = runs[1];
    ASSERT_TRUE(a.underline.present && b.underline.present);
    // Without sharing, the line would step at the border between size 20 and size 40.
    EXPECT_FLOAT_EQ(a.underline.position, b.underline.position);
    EXPECT_EQ(a.underline.thickness, b.underline.thickness);
    // Each run's offset is first freed from its own baseline offset, which puts both on the line's
    // baseline. The smaller value is then the lower position, and the group takes it.
    const float own = [&] {
        float pa = a.getUnderlineOffset() - line->getRunBaselineOffset(a);
        float pb = b.getUnderlineOffset() - line->getRunBaselineOffset(b);
        return std::min(pa, pb);
    }();
    EXPECT_FLOAT_EQ(a.underline.position, own);
    // The shared thickness must be at least what the larger font asks for, after the same rounding
    // the layout uses through decorationThickness.
    EXPECT_GE(b.underline.thickness,
              decorationThickness(b.getFontInstance()->getUnderlineThickness()));
    // The run without an underline ends the group. The run after it is therefore checked against
    // its own offset and not against the shared one.
    EXPECT_FALSE(runs[2].underline.present);
    ASSERT_TRUE(runs[3].underline.present);  // its own group after the gap
    EXPECT_FLOAT_EQ(runs[3].underline.position,
                    runs[3].getUnderlineOffset() - line->getRunBaselineOffset(runs[3]));
    EXPECT_FALSE(runs[4].underline.present);
}

TEST_F(TextLineBuildingTest, ALineEndingInADashCountsAsHyphenatedForTheNextLine) {
    setUp(U"one two\u2014 three four", style(20));
    // The dash is at 7 and a space follows at 8. Ending at 8 counts as well as ending at 7, so
    // trailing spaces are skipped before the last character is judged. Ends at 3 and 14 come after
    // plain words.
    struct Case {
        int32_t last;
        bool hyphenated;
    } cases[] = {{8, true}, {7, true}, {3, false}, {14, false}};
    for (const Case& k : cases) {
        LineBuilder builder = fill(0, k.last);
        builder.alignment = qzSymbol("left");
        builder.finishNatural(layout->justifier);
        text::LineSlot slot = slotOf(500);
        // Starting from the opposite value shows that the bit is both set and cleared, and not
        // merely left from the line before.
        slot.hyphenHistory = k.hyphenated ? 0 : 1;  // the bit is rewritten either way
        auto line = layout->buildTextLine(slot, builder, 16, false, false);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ((slot.hyphenHistory & 1u) != 0, k.hyphenated) << k.last;
        // The line keeps the history too, next to the slot that carries it on to the following
        // line.
        EXPECT_EQ((line->hyphenHistory & 1u) != 0, k.hyphenated) << k.last;
    }
}

TEST_F(TextLineBuildingTest, TrailingSpacesOfARightToLeftLineTakeTheParagraphLevel) {
    auto s = style(20);
    s->setProperty(qzSymbol("bidi_direction"), testing::symbol(qzSymbol("rtl")), false);
    setUp(U"abc def \u05D0\u05D1", s);
    // On the plain left-to-right path there would be no levels to test, so the fixture text must
    // have left it.
    ASSERT_FALSE(layout->isPlainLeftToRight);
    // The space between the two Latin words sits inside their left-to-right stretch.
    const auto levelOf = [&](const std::vector<TextRun>& runs, int32_t c) {
        for (const TextRun& r : runs)
            if (r.firstChar <= c && c <= r.lastChar) return static_cast<int>(r.bidiLevel);
        // A character that no run covers gives -1, which matches none of the expected levels and
        // so fails the test.
        return -1;
    };
    // Before a line is built the space at 3 has level 2, because it stands between two Latin
    // words. The later change to 1 means something only against this.
    ASSERT_EQ(levelOf(layout->runs, 3), 2);
    LineBuilder builder = fill(0, 3);  // "abc "
    builder.alignment = qzSymbol("right");
    builder.finishNatural(layout->justifier);
    text::LineSlot slot = slotOf(300);
    auto line = layout->buildTextLine(slot, builder, 16, true, false);
    ASSERT_NE(line, nullptr);
    // At the end of a line a space takes the paragraph level, here 1 for right to left. It then
    // goes to the left end of the line, while "abc" keeps level 2.
    EXPECT_EQ(levelOf(line->getRuns(), 3), 1);
    EXPECT_EQ(levelOf(line->getRuns(), 0), 2);
    // Building the line splits the layout's own run as well, so a run index or reference taken
    // before buildTextLine may no longer hold after it.
    EXPECT_EQ(levelOf(layout->runs, 3), 1);  // the paragraph's runs were split
}

TEST_F(TextLineBuildingTest, TheUnbrokenLineHoldsTheWholeParagraphAtItsNaturalWidth) {
    setUp(kTextLineBuildingText, style(20));
    const auto n = static_cast<int32_t>(layout->characters->size());
    // The text has 44 characters, so the builder takes 0 to 43 and no width limit has a say in
    // where the line ends.
    LineBuilder builder = fill(0, n - 1);
    builder.alignment = qzSymbol("left");
    // Read before the line is built and without finishNatural. The text ends in a full stop, so
    // there is no trailing space to take out.
    const float natural = builder.getNaturalWidth();
    auto line = layout->buildUnbrokenLine(builder);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->firstChar, 0u);
    EXPECT_EQ(line->lastChar, static_cast<uint32_t>(n - 1));
    EXPECT_NEAR(line->getWidth(), natural, 0.001);
    // No slot is passed in, so the height has to come from the content of the line itself.
    EXPECT_GT(line->getHeight(), 0);
    // The last glyph ends at the natural width, which shows that nothing was stretched or squeezed
    // on the way.
    EXPECT_NEAR(glyphX(n - 1) + glyphAdvance(n - 1), natural, 0.01);
}

TEST_F(TextLineBuildingTest, ALineOfFixedWidthRunsIsNotBlankButShowsNoInk) {
    input = std::make_unique<TextLineBuildingLineInput>(testing::utf8(U"abc def"));
    // The width is set on "abc", characters 0 to 2, and the line is filled with exactly these, so
    // it has no other run.
    input->addSpan(0, 3)->setProperty(qzSymbol("width"), testing::px(40));
    input->spans.back().affectsLayout = 1;
    layout = std::make_unique<TextLayout>();
    layout->setUp(nullptr, nullptr, input.get(), style(20));
    layout->prepareAndFormat();
    LineBuilder builder = fill(0, 2);
    builder.alignment = qzSymbol("left");
    builder.finishNatural(layout->justifier);
    text::LineSlot slot = slotOf(300);
    auto line = layout->buildTextLine(slot, builder, 16, true, false);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->getRuns().size(), 1u);
    EXPECT_EQ(line->getRuns()[0].fixedWidthState, 1);
    const auto blank = line->getPropertyList()->getProperty(qzSymbol("blank"));
    // The line's list must hold an explicit False. An unset value would not pass, though the check
    // on the paragraph's style further down expects just that.
    EXPECT_TRUE(blank == qzsdk::PropertyValue::False);
    // A separate question from blank: the fixed-width run takes up room on the line but draws
    // nothing.
    EXPECT_FALSE(line->hasVisibleContent());
    // The paragraph's own style is left alone.
    EXPECT_TRUE(layout->style->getProperty(qzSymbol("blank")).isUnset());
}

TEST_F(TextLineBuildingTest, NoLineWithoutCharactersOrWhenTheParagraphMakesNone) {
    // Formatting is skipped, as there is no text to shape.
    setUp(U"", style(20), false);
    LineBuilder builder;
    text::LineSlot slot = slotOf(100);
    EXPECT_EQ(layout->buildTextLine(slot, builder, 10, true, true), nullptr);
    // The layout has to turn the empty line down before it asks the input for one, so the null
    // does not come from createTextLine.
    EXPECT_EQ(input->linesMade, 0);
}

}  // namespace
}  // namespace qz
