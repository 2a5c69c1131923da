// Glyph clusters entering the line builder: tab stops, zero-width break opportunities between
// ideographs, inline-box padding at a run's start, and the line-end candidate.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/render/text/ClusterMeasure.h"
#include "qz/render/text/Justifier.h"
#include "qz/tables/Language.h"
#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/tests/ParagraphFixture.h"
#include "qz/render/text/tests/RunFixture.h"

namespace qz {
namespace {

// Feeds hand-made runs, one character and one glyph per cluster, straight to the measuring and
// placing functions. With no shaping involved, the expected widths follow from the advances given
// to paragraph().
class ClusterMeasureTest : public testing::RunFixture {
  protected:
    // One cluster per character; the cursor on the whole group of character c.
    ParagraphCursor cursorAt(int32_t c) {
        ParagraphCursor cursor;
        cursor.chars = characters.get();
        cursor.glyphs = glyphs.get();
        cursor.charIndex = c;
        cursor.cluster = c;
        cursor.groupFirstChar = cursor.groupLastChar = c;
        cursor.groupFirstCluster = cursor.groupLastCluster = c;
        return cursor;
    }
    // Stores a class in each character from its code point alone, with the other classifier
    // arguments fixed. It belongs after paragraph() and before any placing, because the placing
    // loops copy the class from these entries into their options.
    void classify(const Justifier& justifier) {
        for (auto& e : *characters) {
            e.justifyClass = static_cast<uint8_t>(
                justify::classOf(justifier.classifyCluster({e.codePoint}, 0, true, false)));
        }
    }
    // Adds characters [first, last] except skip to a fresh builder; its natural width.
    float measure(TextRun& r, const Justifier& justifier, int32_t first, int32_t last,
                  int32_t skip = -1) {
        LineBuilder builder;
        ClusterMeasureOptions options;
        // The options keep a bare pointer to the font, so this handle has to live until the loop
        // has ended.
        auto font = r.getFontInstance();
        options.font = font.get();
        options.justifier = &justifier;
        for (int32_t c = first; c <= last; ++c) {
            // A skipped cluster is never passed on, so its neighbours meet in the builder as if it
            // were not in the text. The default of -1 matches no character.
            if (c != skip) addGlyphClusterToLineBuilder(cursorAt(c), r, builder, options);
        }
        return builder.getNaturalWidth();
    }
};

TEST_F(ClusterMeasureTest, TabsAdvanceToTheNextStopOfEightSpaces) {
    paragraph(U"\t", 0);
    TextRun r = run(style(20), 0, 0);
    r.firstGlyph = r.lastGlyph = 0;
    auto font = r.getFontInstance();
    ASSERT_NE(font, nullptr);
    const float a = font->getSpaceAdvance();
    (*characters)[0].justifyClass = 3;
    const Justifier& justifier = *Language::getDefault()->getJustifier(0);
    // Stops lie at multiples of eight spaces, and a tab takes the distance to the next one. From 6
    // it advances 2, and from 9.5 it advances 6.5 to reach 16. A line already at a stop moves on a
    // full 8, so a tab never has zero width.
    struct Case {
        float lineWidth;  // in spaces
        float advance;
    } cases[] = {{6, 2 * a}, {8, 8 * a}, {0, 8 * a}, {9.5f, 6.5f * a}};
    for (const Case& k : cases) {
        LineBuilder builder;
        // Brings the line to the case's width first, so that the tab starts from there.
        builder.addWidth(k.lineWidth * a, 0, 0, -1, -1);
        ClusterMeasureOptions options;
        options.font = font.get();
        options.justifier = &justifier;
        addGlyphClusterToLineBuilder(cursorAt(0), r, builder, options);
        // Measuring a tab writes the advance back into the glyph entry. Each case overwrites the
        // one before, so the result must depend on the line width and not on the advance already
        // stored.
        EXPECT_NEAR((*glyphs)[0].advance, k.advance, 1e-3) << k.lineWidth;
        EXPECT_NEAR(builder.getNaturalWidth(), (k.lineWidth * a) + k.advance, 1e-3);
    }
}

TEST_F(ClusterMeasureTest, AZeroWidthBreakBetweenIdeographsLeavesTheirGlueAlone) {
    paragraph(U"\u300C\u200B\u6F22\u5B57\u3002", 20);
    (*glyphs)[1].advance = 0;
    TextRun r = run(style(20), 0, 4);
    r.firstGlyph = 0;
    r.lastGlyph = 4;
    const Justifier& justifier = *Language::getJapanese()->getJustifier(0);
    classify(justifier);
    ASSERT_EQ((*characters)[1].justifyClass, 1);
    // Measures the text with the zero-width space and then without it. Equal widths mean the
    // bracket and the ideograph after it get the same glue either way, so a break opportunity
    // neither removes spacing nor adds it twice.
    EXPECT_FLOAT_EQ(measure(r, justifier, 0, 4), measure(r, justifier, 0, 4, 1));
}

TEST_F(ClusterMeasureTest, PaddingAtARunStartIsAddedBeforeItsFirstCluster) {
    paragraph(U"ab", 10);
    auto padded = style(20);
    padded->setProperty(runsym::kPaddingLeft, testing::px(7), false);
    TextRun r = run(padded, 0, 1);
    r.firstGlyph = 0;
    r.lastGlyph = 1;
    const Justifier& justifier = *Language::getDefault()->getJustifier(0);
    classify(justifier);
    TextRun plain = run(style(20), 0, 1);
    plain.firstGlyph = 0;
    plain.lastGlyph = 1;
    // Both runs share the same characters and glyphs and differ only in style, so the difference
    // is the padding alone. A result of 14 would mean it was added for both clusters instead of
    // just the first.
    EXPECT_NEAR(measure(r, justifier, 0, 1) - measure(plain, justifier, 0, 1), 7, 1e-3);
}

TEST_F(ClusterMeasureTest, APlacedLineHasTheWidthThatWasMeasured) {
    paragraph(U"ab cd", 10);
    (*characters)[2].flags |= kSingleWhiteSpace;
    auto spaced = style(20);
    spaced->setProperty(runsym::kPaddingLeft, testing::px(4), false);
    TextRun r = run(spaced, 0, 4);
    r.firstGlyph = 0;
    r.lastGlyph = 4;
    const Justifier& justifier = *Language::getDefault()->getJustifier(0);
    classify(justifier);
    // Measured before placing starts, since placing writes positions into the same glyph entries.
    const float natural = measure(r, justifier, 0, 4);
    LineBuilder placer;
    // At ratio 0 the glue keeps its natural width, the only setting at which the pen can be
    // expected to match the natural width.
    placer.setRatio(0);
    // The edges start inverted so that the first placed cluster replaces both. Starting from 0
    // would hide a left edge greater than 0.
    r.left = FLT_MAX;
    r.right = -FLT_MAX;
    for (int32_t c = 0; c <= 4; ++c) {
        ClusterPlaceOptions options;
        options.fontSize = 20;
        options.cls = (*characters)[static_cast<size_t>(c)].justifyClass;
        options.justifier = &justifier;
        options.characters = characters.get();
        options.glyphs = glyphs.get();
        placeGlyphClusterOnLine(placer, ClusterRange{c, c, c, c}, r, options);
    }
    EXPECT_NEAR(placer.getPen(), natural, 1e-3);
    EXPECT_NEAR((*glyphs)[0].x, 4, 1e-3);  // after the padding
    for (uint32_t g = 1; g < 5; ++g) EXPECT_GT((*glyphs)[g].x, (*glyphs)[g - 1].x);
    // The run's right edge has to agree with the pen, with the left padding counted in both.
    EXPECT_NEAR(r.right, natural, 1e-3);
}

TEST_F(ClusterMeasureTest, LetterSpacingIsSharedBetweenNeighbouringCells) {
    paragraph(U"ab", 10);
    TextRun r = run(style(20), 0, 1);
    r.firstGlyph = 0;
    r.lastGlyph = 1;
    r.letterSpacing = 2;
    const Justifier& justifier = *Language::getDefault()->getJustifier(0);
    classify(justifier);
    LineBuilder placer;
    placer.setRatio(0);
    for (int32_t c = 0; c <= 1; ++c) {
        ClusterPlaceOptions options;
        options.fontSize = 20;
        options.cls = (*characters)[static_cast<size_t>(c)].justifyClass;
        options.justifier = &justifier;
        options.glyphs = glyphs.get();
        options.lineStart = c == 0;
        placeGlyphClusterOnLine(placer, ClusterRange{c, c, c, c}, r, options);
    }
    // Each cluster takes its advance of 10 and the spacing of 2, so the pen ends at 24 and the
    // second glyph starts at 12.
    EXPECT_NEAR(placer.getPen(), 24, 1e-3);
    EXPECT_NEAR((*glyphs)[1].x, 12, 1e-3);
    // Cell edges are relative to each glyph's own position. The first cell ends at 10 plus half
    // the spacing, 11, and the second starts at 12 minus 1, also 11, so the cells meet without gap
    // or overlap. The last glyph has no neighbour to share with, and its cell ends at 10 plus the
    // full 2.
    EXPECT_NEAR((*glyphs)[0].getCellEnd(), 11, 1e-3);
    EXPECT_NEAR((*glyphs)[1].getCellStart(), -1, 1e-3);
    EXPECT_NEAR((*glyphs)[1].getCellEnd(), 12, 1e-3);  // no next glyph: all of it
}

// A walk that learnt the justifier has no glue between classes skips the question: it measures
// and places exactly as the walk that asks for every cluster.
TEST_F(ClusterMeasureTest, SkippingTheGlueQuestionMeasuresAndPlacesAsAsking) {
    const Justifier& justifier = *Language::getDefault()->getJustifier(0);
    // The comparison holds only for a justifier without glue between classes. With such glue,
    // skipping the question would rightly change the widths.
    ASSERT_FALSE(justifier.hasInterClassGlue());
    // The texts mix punctuation, a no-break space, an ideographic space and a double space, with
    // letter spacing in one case and word spacing in another, so that spacing not owed to class
    // glue is still applied when the question is skipped.
    struct Case {
        const char32_t* text;
        float letterSpacing;
        float wordSpacing;
    } cases[] = {{U"ab cd, ef.", 0, 0}, {U"a \u00A0b\u3000c!", 1.5f, 0}, {U"x y  z", 0, 2}};
    for (const Case& k : cases) {
        const std::u32string text = k.text;
        const auto last = static_cast<int32_t>(text.size()) - 1;
        // Index 0 holds the walk that skips the question and index 1 the walk that asks it.
        struct Outcome {
            float natural, minimum, lineEnd, pen, right;
            std::vector<GlyphEntry> glyphs;
        } outcomes[2];
        for (int asks = 0; asks < 2; ++asks) {
            // Set up again for each walk, because placing changes the glyphs and the second walk
            // must not start from the first one's positions.
            paragraph(text, 10);
            for (int32_t c = 0; c <= last; ++c) {
                // Only the plain space is marked; the no-break and ideographic spaces are left
                // without the flag. In "x y  z" the characters 1, 3 and 4 get it.
                if (text[static_cast<size_t>(c)] == U' ') {
                    (*characters)[static_cast<size_t>(c)].flags |= kSingleWhiteSpace;
                }
            }
            TextRun r = run(style(20), 0, last);
            r.firstGlyph = 0;
            r.lastGlyph = last;
            r.letterSpacing = k.letterSpacing;
            r.wordSpacing = k.wordSpacing;
            classify(justifier);
            auto font = r.getFontInstance();
            LineBuilder builder;
            ClusterMeasureOptions measuring;
            measuring.font = font.get();
            measuring.justifier = &justifier;
            measuring.interClassGlue = asks == 1;
            for (int32_t c = 0; c <= last; ++c) {
                addGlyphClusterToLineBuilder(cursorAt(c), r, builder, measuring);
            }
            LineBuilder placer;
            // A ratio other than 0 brings the stretch of the glue into the pen, so a difference
            // there would show as well as one in the natural width.
            placer.setRatio(0.5f);
            r.left = FLT_MAX;
            r.right = -FLT_MAX;
            for (int32_t c = 0; c <= last; ++c) {
                ClusterPlaceOptions placing;
                placing.fontSize = 20;
                placing.cls = (*characters)[static_cast<size_t>(c)].justifyClass;
                placing.justifier = &justifier;
                placing.interClassGlue = asks == 1;
                placing.characters = characters.get();
                placing.glyphs = glyphs.get();
                placing.lineStart = c == 0;
                placeGlyphClusterOnLine(placer, ClusterRange{c, c, c, c}, r, placing);
            }
            Outcome& o = outcomes[asks];
            o.natural = builder.getNaturalWidth();
            o.minimum = builder.getMinWidth();
            o.lineEnd = builder.lineEndGlue.getNatural();
            o.pen = placer.getPen();
            o.right = r.right;
            // Copied out because the next walk sets the paragraph up again.
            o.glyphs.assign(glyphs->data(), glyphs->data() + glyphs->count);
        }
        const Outcome& skipped = outcomes[0];
        const Outcome& asked = outcomes[1];
        // Compared exactly, without a tolerance: skipping is meant to be a shortcut with the same
        // arithmetic, so even a rounding difference counts as a failure.
        EXPECT_EQ(skipped.natural, asked.natural);
        EXPECT_EQ(skipped.minimum, asked.minimum);
        EXPECT_EQ(skipped.lineEnd, asked.lineEnd);
        EXPECT_EQ(skipped.pen, asked.pen);
        EXPECT_EQ(skipped.right, asked.right);
        ASSERT_EQ(skipped.glyphs.size(), asked.glyphs.size());
        // Byte for byte: a zero moved into a cell or pen keeps its sign.
        for (size_t g = 0; g < asked.glyphs.size(); ++g) {
            // A float comparison would treat 0 and -0 as equal, while the bytes tell them apart.
            EXPECT_EQ(std::memcmp(&skipped.glyphs[g], &asked.glyphs[g], sizeof(GlyphEntry)), 0)
                << g;
        }
    }
}

TEST_F(ClusterMeasureTest, WithoutAFontNothingIsAdded) {
    paragraph(U"a", 10);
    TextRun r = run(style(20), 0, 0);
    // The font in the options is left unset on purpose. The call must return without touching the
    // builder, which then has neither a line nor any width.
    LineBuilder builder;
    ClusterMeasureOptions options;
    options.justifier = Language::getDefault()->getJustifier(0);
    addGlyphClusterToLineBuilder(cursorAt(0), r, builder, options);
    EXPECT_FALSE(builder.hasLine());
    EXPECT_FLOAT_EQ(builder.getNaturalWidth(), 0);
}

// A shaped italic paragraph whose first glyph reaches left of its origin.
class LeftBearingTest : public testing::ParagraphFixture {
  protected:
    // Sets the paragraph up in the first of the candidate letters whose glyph has a negative
    // left bearing in italic; false when none has.
    bool overhangingParagraph(std::shared_ptr<RenderPropertyList> s) {
        s->setProperty(qzsdk::qzSymbol("font_style"), testing::symbol(qzsdk::qzSymbol("italic")),
                       false);
        // Which letter overhangs depends on the font at hand, so each is shaped in turn with "ab"
        // after it. The search stops at the first match and leaves the layout holding that
        // paragraph, which the tests then use.
        for (char32_t c : std::u32string(U"jfJyp")) {
            setUpParagraph(std::u32string(1, c) + U"ab", s);
            layout->prepareAndFormat();
            const TextRun& r = layout->runs.front();
            auto font = r.getFontInstance();
            if (!font) return false;
            const auto glyph = static_cast<uint32_t>((*layout->glyphs)[0].glyphId);
            // Asks for more than half a unit, so that the correction stands well clear of the 1e-3
            // tolerance used in the checks.
            if (font->getGlyphLeftBearing(glyph) < -0.5f) {
                overhang = -font->getGlyphLeftBearing(glyph);
                return true;
            }
        }
        return false;
    }
    // The size of the overhang as a positive number: a left bearing of -3 gives 3. It stays 0
    // until a fitting letter has been found.
    float overhang = 0;
};

TEST_F(LeftBearingTest, TheFirstGlyphOfALineKeepsItsInkInside) {
    ASSERT_TRUE(overhangingParagraph(style(40)));
    TextRun& r = layout->runs.front();
    // The cases below take glyph 0 as the first of its run and glyph 1 as one inside it.
    ASSERT_EQ(r.firstGlyph, 0);
    // The correction needs a line start or a preceding object, and also the run's first glyph,
    // left-to-right text and no fixed width. Each negative case breaks one of these, so a dropped
    // condition shows up under its own name.
    struct Case {
        const char* name;
        bool lineStart, afterObject;
        int32_t glyph;
        uint8_t level;
        int32_t fixedWidth;
        bool correction;
    } cases[] = {
        {"line start", true, false, 0, 0, 0, true},
        {"inside the line", false, false, 0, 0, 0, false},
        {"after an object", false, true, 0, 0, 0, true},
        {"after an object inside the run", false, true, 1, 0, 0, false},
        {"right to left", true, false, 0, 1, 0, false},
        {"fixed width", true, false, 0, 0, 1, false},
    };
    for (const Case& k : cases) {
        // Works on a copy because the unchanged run is measured and placed further down.
        TextRun copy = r;
        copy.bidiLevel = k.level;
        copy.fixedWidthState = k.fixedWidth;
        const float expected = k.correction ? copy.getLeadingOverhang(k.glyph) : 0.0f;
        EXPECT_FLOAT_EQ(leftBearingCorrection(copy, k.glyph, k.lineStart, k.afterObject), expected)
            << k.name;
        if (k.correction) {
            // The expected value came from the run itself, so it is also checked against the
            // bearing read directly from the font.
            EXPECT_NEAR(expected, overhang, 1e-3) << k.name;
        }
    }

    // Measuring and placing the line's first cluster both count it.
    ParagraphCursor cursor;
    cursor.init(&layout->runs, layout->characters.get(), layout->glyphs.get(), 1);
    cursor.seekToCharacter(0);
    auto font = r.getFontInstance();
    // The shaped advance does not contain the correction, so a first cluster must come out wider
    // than this by exactly the overhang.
    const float advance = (*layout->glyphs)[0].advance;
    for (bool lineStart : {true, false}) {
        LineBuilder builder;
        ClusterMeasureOptions options;
        options.font = font.get();
        options.justifier = layout->justifier;
        // Measuring takes the line start as an index, and -1 matches no cluster. Placing, further
        // down, takes a plain yes or no, and both have to be set alike for the widths to agree.
        options.lineStart = lineStart ? 0 : -1;
        float seen = 0;
        // The width reported to the callback must include the correction, just like the width
        // added to the builder.
        options.advanceCallback = [&](float a) { seen = a; };
        addGlyphClusterToLineBuilder(cursor, r, builder, options);
        const float width = advance + (lineStart ? overhang : 0);
        EXPECT_NEAR(seen, width, 1e-3) << lineStart;
        EXPECT_NEAR(builder.getNaturalWidth(), width, 1e-3) << lineStart;

        LineBuilder placer;
        placer.setRatio(0);
        ClusterPlaceOptions place;
        place.fontSize = 40;
        place.cls = (*layout->characters)[0].justifyClass;
        place.justifier = layout->justifier;
        place.characters = layout->characters.get();
        place.glyphs = layout->glyphs.get();
        place.lineStart = lineStart;
        placeGlyphClusterOnLine(placer, ClusterRange{0, 0, 0, 0}, r, place);
        EXPECT_NEAR(placer.getPen(), width, 1e-3) << lineStart;
        // The glyph itself moves right by the correction.
        EXPECT_NEAR((*layout->glyphs)[0].x - (*layout->glyphs)[0].offsetMain,
                    lineStart ? overhang : 0, 1e-3);
    }
}

TEST_F(LeftBearingTest, AnInlineBoxStartWiderThanTheOverhangNeedsNoCorrection) {
    ASSERT_TRUE(overhangingParagraph(style(40)));
    // Padding either covers the overhang or counts for nothing. With an overhang of 4, a padding
    // of 2 still gives the full correction of 4, not the missing 2, and a padding of 5 gives 0.
    for (float padding : {0.0f, overhang / 2, overhang + 1, 30.0f}) {
        TextRun copy = layout->runs.front();
        copy.inlineStyleNode = nullptr;  // the box edges come from the run's own style
        // The copied run still points to the paragraph's style, so the padding goes on a clone.
        // Otherwise it would carry over into the paragraph and the next round.
        auto padded = copy.style->clone(true);
        padded->setProperty(runsym::kPaddingLeft, testing::px(padding), false);
        copy.style = padded;
        EXPECT_FLOAT_EQ(leftBearingCorrection(copy, 0, true, false),
                        padding < overhang ? overhang : 0.0f)
            << padding;
    }
}

}  // namespace
}  // namespace qz
