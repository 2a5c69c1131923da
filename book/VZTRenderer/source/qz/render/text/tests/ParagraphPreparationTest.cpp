// Paragraph preparation: break iterators, justifier and cluster classes, the inline style
// tree and style spans applied to the runs, the line-metrics list, and re-preparation after a
// style change.
#include <gtest/gtest.h>

#include <cfloat>

#include "qz/render/text/BreakIteratorSet.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/Justifier.h"
#include "qz/tables/Language.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/tests/ParagraphFixture.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;

// Drives a text layout through its preparation stages and reads the outcome directly from its
// runs, character flags, glyph advances and style tree. A test calls setUpParagraph first, then
// adds spans to the input, and then calls prepareParagraph alone or prepareAndFormat when it also
// needs shaped glyphs. The order matters: spans have to be in the input before preparation,
// because that is when runs are split at their edges. Character positions count from 0, and the
// ends of runs are inclusive, so a span of start 3 and length 3 shows up as a run 3..5.
class ParagraphPreparationTest : public testing::ParagraphFixture {
  protected:
    // A style span over [start, start + length) that sets one property.
    void addSpan(uint32_t start, uint32_t length, qzsdk::SymbolID name,
                 const qzsdk::PropertyValue& value, bool affectsLayout) {
        qzsdk::EventsData e(nullptr);
        e.setOffset(qzsdk::ElementOffset::scalar(start));
        e.setLength(qzsdk::ElementOffset::scalar(length));
        StyleSpan span;
        span.properties = std::make_shared<qzsdk::__PropertyList>(nullptr);
        span.properties->setProperty(name, value);
        e.setPropertyList(span.properties);
        // The event is copied here, after offset, length and property list have been set on the
        // local one; a setter called on e below this line would not reach the span.
        span.event = std::make_shared<qzsdk::EventsData>(e);
        // The flag picks the pass: with 1 prepareParagraph applies the span to the runs, with 0 it
        // waits until formatRuns and finishRunStyles have run.
        span.affectsLayout = affectsLayout ? 1 : 0;
        input->spans.push_back(span);
    }
    // Searches the runs in order with both ends inclusive. The result refers into layout->runs, so
    // do not hold it across a call that splits or rebuilds the runs.
    const TextRun& runHolding(int32_t c) {
        for (const TextRun& r : layout->runs) {
            if (r.firstChar <= c && c <= r.lastChar) return r;
        }
        ADD_FAILURE() << "no run holds " << c;
        // The failure above does not stop the test, so a valid reference still has to be returned.
        // This needs at least one run; do not call the helper for an empty paragraph.
        return layout->runs.front();
    }
};

TEST_F(ParagraphPreparationTest, APreparedParagraphHasItsIteratorsJustifierClassesAndMetrics) {
    setUpParagraph(U"Hello big world", style(20));
    layout->prepareAndFormat();
    EXPECT_NE(layout->breakIterators, nullptr);
    ASSERT_NE(layout->justifier, nullptr);
    EXPECT_FALSE(layout->justifier->isEastAsian());
    const UnicodeEntryArray& chars = *layout->characters;
    EXPECT_EQ(chars[5].justifyClass, chars[9].justifyClass);  // both spaces
    EXPECT_NE(chars[5].justifyClass, chars[0].justifyClass);
    // One entry per character: 5 + 1 + 3 + 1 + 5 = 15.
    EXPECT_EQ(layout->lineMetrics->getLength(), 15);
    EXPECT_GT(layout->lineMetrics->getDefaults().lineHeight, 0);
    ASSERT_NE(layout->rootStyleNode, nullptr);
    for (const TextRun& r : layout->runs) EXPECT_NE(r.inlineStyleNode, nullptr);
    // Released to the pool with the layout.
    const size_t pooled = BreakIteratorSet::poolSize();
    // The pool size is read before this reset and compared as a difference, so sets left there by
    // earlier tests do not matter.
    layout.reset();
    EXPECT_EQ(BreakIteratorSet::poolSize(), pooled + 1);
}

TEST_F(ParagraphPreparationTest, AMonospaceJapaneseParagraphIsJustifiedBySpaces) {
    const Language* japanese = Language::getJapanese();
    for (const char* family : {"monospace", "Mono", "georgia"}) {
        auto s = style(20);
        s->setProperty(qzSymbol("font_family"), testing::text(family), false);
        // A new paragraph is needed for each family, since selectJustifier leaves a justifier that
        // is already set; otherwise georgia would still show the one chosen for the mono families.
        setUpParagraph(U"\u65E5\u672C\u8A9E", s);
        layout->selectJustifier(japanese);
        const bool mono = std::string(family) != "georgia";
        EXPECT_EQ(layout->justifier,
                  mono ? Language::getDefault()->getJustifier(0) : japanese->getJustifier(0))
            << family;
        // A held justifier is kept.
        const Justifier* held = layout->justifier;
        // The georgia round is the telling one: it holds the Japanese justifier while the default
        // language is offered. For the mono families the default language's justifier is already
        // held.
        layout->selectJustifier(Language::getDefault());
        EXPECT_EQ(layout->justifier, held);
    }
}

TEST_F(ParagraphPreparationTest, StyleSpansSplitRunsInTheirPassAndEnterTheStyleTree) {
    setUpParagraph(U"abcdefghij", style(20));
    const auto underline = qzSymbol("underline");
    const auto solid = testing::symbol(qzSymbol("solid"));
    addSpan(3, 3, qzSymbol("font_size"), testing::px(30), true);  // 3..5, in the first pass
    addSpan(7, 2, underline, solid, false);                       // 7..8, in the second pass
    layout->prepareParagraph();
    EXPECT_FLOAT_EQ(runHolding(4).getFontSize(), 30);
    EXPECT_EQ(runHolding(4).firstChar, 3);
    EXPECT_EQ(runHolding(4).lastChar, 5);
    EXPECT_NE(runHolding(7).style->getProperty(underline), solid);  // not yet
    // The second-pass span has not split anything so far, so characters 6..9 are still one run.
    EXPECT_EQ(runHolding(7).firstChar, 6);
    EXPECT_TRUE((*layout->characters)[2].has(kClusterEnd));
    EXPECT_TRUE((*layout->characters)[6].has(kClusterStart));
    // Only the split-off middle took a private style; the outer runs still share theirs.
    EXPECT_EQ(runHolding(0).style, runHolding(6).style);
    EXPECT_NE(runHolding(4).style, runHolding(0).style);
    ASSERT_NE(layout->rootStyleNode, nullptr);
    // One child for each span, although the underline has not reached the runs yet.
    EXPECT_EQ(layout->rootStyleNode->children.size(), 2u);
    // The tall span's height reaches the line-metrics list.
    LineMetrics m;
    layout->lineMetrics->collect(3, 5, m, false);
    EXPECT_GT(m.lineHeight, layout->lineMetrics->getDefaults().lineHeight);

    // An inline object at character 4, inside the 30 px span. It is added by hand so that
    // finishRunStyles has a record to give the style of the surrounding run.
    input->objects.emplace_back();
    input->objects.back().key = 4;
    layout->formatRuns(0, -1);
    layout->finishRunStyles();
    EXPECT_EQ(input->objects.back().style, runHolding(4).style);
    EXPECT_EQ(runHolding(7).style->getProperty(underline), solid);
    EXPECT_EQ(runHolding(9).style->getProperty(underline).isUnset(), true);
    // The former run 6..9 is now cut into 6, 7..8 and 9.
    EXPECT_EQ(runHolding(7).firstChar, 7);
    EXPECT_EQ(runHolding(7).lastChar, 8);
    for (const TextRun& r : layout->runs) EXPECT_NE(r.inlineStyleNode, nullptr);
}

TEST_F(ParagraphPreparationTest, AFontChangeReformatsTheRestOfTheParagraph) {
    setUpParagraph(U"one two three", style(20));
    layout->prepareAndFormat();
    const float before = (*layout->glyphs)[8].advance;
    // Character 4 is the t of "two", so "one " keeps 20 px and the rest, glyph 8 included, goes to
    // 40 px.
    EXPECT_TRUE(layout->restyleFrom(nullptr, nullptr, input.get(), style(40), 4));
    EXPECT_FLOAT_EQ(runHolding(8).getFontSize(), 40);
    EXPECT_FLOAT_EQ(runHolding(0).getFontSize(), 20);
    const float after = (*layout->glyphs)[8].advance;
    // An advance of FLT_MAX would pass the greater-than check below, so it is ruled out first.
    EXPECT_LT(after, FLT_MAX);
    EXPECT_GT(after, before);
    EXPECT_NE(layout->breakIterators, nullptr);
    // A start at or past the end changes nothing.
    layout->reformatFrom(13, false, false);
    EXPECT_FLOAT_EQ((*layout->glyphs)[8].advance, after);
}

TEST_F(ParagraphPreparationTest, ARubyWithoutTextLeavesItsBaseBreakableInRunsOfItsOwn) {
    setUpParagraph(U"one two three", style(20));
    // Covers 4..8, which is "two t". The test supplies no ruby text for the id 1.
    addSpan(4, 5, qzSymbol("ruby_id"), qzsdk::PropertyValue::fromInt(1, qzsdk::PropertyValue::px),
            false);
    layout->prepareParagraph();
    const UnicodeEntryArray& chars = *layout->characters;
    EXPECT_TRUE(chars[4].has(kAnnotationGroupStart));
    EXPECT_TRUE(chars[8].has(kAnnotationGroupEnd));
    // The run is already cut to the ruby's extent after prepareParagraph, even though the span was
    // added as not affecting layout.
    EXPECT_EQ(runHolding(5).firstChar, 4);
    EXPECT_EQ(runHolding(5).lastChar, 8);
    for (int32_t c = 4; c <= 8; ++c) {
        EXPECT_FALSE(chars[static_cast<size_t>(c)].has(kAnnotationBase)) << c;
        EXPECT_FALSE(chars[static_cast<size_t>(c)].has(kPerCharacterBaseB)) << c;
    }
    EXPECT_TRUE(layout->rubyAnnotations.empty());
}

TEST_F(ParagraphPreparationTest, ARubyBaseAllowsNoBreakInsideAndMarksItsEnds) {
    setUpParagraph(U"ab cd ef", style(20));
    layout->prepareParagraph();
    // Makes sure that a break was allowed after the space at 2; without this the loop below could
    // pass on a flag that was never set.
    ASSERT_TRUE((*layout->characters)[2].has(kBreakAllowed));
    layout->markRubyBase(1, 4);
    const UnicodeEntryArray& chars = *layout->characters;
    EXPECT_TRUE(chars[1].has(kPerCharacterBaseB));
    // Stops before 4: the last character of the base carries flags of its own, checked after the
    // loop.
    for (int32_t c = 1; c < 4; ++c) {
        const UnicodeEntry& e = chars[static_cast<size_t>(c)];
        EXPECT_FALSE(e.has(kBreakAllowed)) << c;
        EXPECT_TRUE(e.has(kAnnotationBase) && e.has(kEmphasisMark)) << c;
        EXPECT_FALSE(e.has(kPerCharacterBaseC)) << c;
    }
    // The mask has three bits, 0x4000, 0x400 and 0x10, and the comparison asks for all of them; a
    // test for nonzero would pass with one.
    EXPECT_EQ(chars[4].flags & 0x4410, 0x4410);
    EXPECT_FALSE(chars[5].has(kAnnotationBase));
}

// A paragraph style with a first-line style that sets the font size; the type list, when
// given, names the line count or the percentage.
std::shared_ptr<RenderPropertyList> withFirstLineStyle(
    std::shared_ptr<RenderPropertyList> s, float size,
    std::shared_ptr<qzsdk::__PropertyList> type) {
    auto firstLine = std::make_shared<qzsdk::__PropertyList>(nullptr);
    firstLine->setProperty(qzSymbol("font_size"), testing::px(size));
    s->setProperty(qzSymbol("qz.first_line_style"),
                   qzsdk::PropertyValue::fromPropertyList(firstLine), false);
    if (type) {
        s->setProperty(qzSymbol("qz.first_line_style_type"),
                       qzsdk::PropertyValue::fromPropertyList(type), false);
    }
    // The list passed in is changed in place and returned, so that the call can be nested in
    // setUpParagraph.
    return s;
}

TEST_F(ParagraphPreparationTest, TheFirstLineStyleCoversALineCountOrAShare) {
    auto lines = [](int n) {
        auto type = std::make_shared<qzsdk::__PropertyList>(nullptr);
        type->setProperty(qzSymbol("qz.number_of_lines"),
                          qzsdk::PropertyValue::fromInt(n, qzsdk::PropertyValue::px));
        return type;
    };
    auto share = [](float percent) {
        auto type = std::make_shared<qzsdk::__PropertyList>(nullptr);
        type->setProperty(qzSymbol("qz.percentage"),
                          qzsdk::PropertyValue::fromFloat(percent, qzsdk::PropertyValue::px));
        return type;
    };
    struct Case {
        const char* name;
        std::shared_ptr<qzsdk::__PropertyList> type;
        int32_t count;
        // The expected share as a fraction, 0.5 for 50 percent; -1 when the type names no
        // percentage.
        float percentage;
    } cases[] = {
        {"no type", nullptr, 1, -1},
        {"two lines", lines(2), 2, -1},
        {"half the line", share(50), 1, 0.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        setUpParagraph(U"one two three", withFirstLineStyle(style(20), 30, k.type));
        if (k.type) {
            // The first-line style's own type comes first.
            auto firstLine =
                layout->style->getProperty(qzSymbol("qz.first_line_style")).asPropertyList();
            firstLine->setProperty(qzSymbol("qz.first_line_style_type"),
                                   qzsdk::PropertyValue::fromPropertyList(k.type));
            // A competing type of 5 lines on the paragraph style. If it won, the count would be 5
            // instead of 2 or 1.
            layout->style->setProperty(qzSymbol("qz.first_line_style_type"),
                                       qzsdk::PropertyValue::fromPropertyList(lines(5)), false);
        }
        layout->prepareParagraph();
        EXPECT_EQ(layout->firstLineCount, k.count);
        EXPECT_FLOAT_EQ(layout->firstLinePercentage, k.percentage);
        ASSERT_NE(layout->savedStyle, nullptr);
        ASSERT_NE(layout->firstLineStyle, nullptr);
        EXPECT_FLOAT_EQ(layout->savedStyle->getFontInfo().getFontSize(), 20);
    }
    // Preparing again while the first-line style is in force keeps the paragraph style.
    const auto paragraphStyle = layout->savedStyle;
    // If this second call saved the style in force, savedStyle would become the 30 px first-line
    // style and the paragraph's own 20 px would be lost.
    layout->prepareParagraph();
    EXPECT_EQ(layout->savedStyle, paragraphStyle);
    // A paragraph that starts after its first line takes no first-line style.
    setUpParagraph(U"one two three", withFirstLineStyle(style(20), 30, nullptr));
    // Places the layout past the start of the text, as when a paragraph continues, and calls the
    // step directly.
    layout->nextChar = 4;
    layout->applyFirstLineStyle();
    EXPECT_EQ(layout->savedStyle, nullptr);
}

TEST_F(ParagraphPreparationTest, TheFirstLineStyleEndsWithTheFirstLine) {
    setUpParagraph(U"one two three", withFirstLineStyle(style(20), 30, nullptr));
    layout->prepareAndFormat();
    // Until the first line is made the whole paragraph is formatted in the first-line style.
    for (const TextRun& r : layout->runs) EXPECT_FLOAT_EQ(r.getFontSize(), 30) << r.firstChar;
    // The advance is looked up through the character's glyph index, as reshaping may renumber the
    // glyphs.
    const float wide =
        (*layout->glyphs)[static_cast<uint32_t>((*layout->characters)[8].glyph)].advance;

    // The first argument is the last character of the line, inclusive, so the paragraph's style
    // takes over at character 4.
    layout->endFirstLineStyle(3, false);  // the first line is "one "
    EXPECT_EQ(layout->savedStyle, nullptr);
    EXPECT_EQ(layout->firstLineCount, -1);
    EXPECT_FLOAT_EQ(layout->style->getFontInfo().getFontSize(), 20);
    for (int32_t c = 0; c < 13; ++c) {
        EXPECT_FLOAT_EQ(runHolding(c).getFontSize(), c <= 3 ? 30 : 20) << c;
    }
    EXPECT_EQ(runHolding(3).lastChar, 3);
    // The rest is shaped again at the paragraph's size.
    const float narrow =
        (*layout->glyphs)[static_cast<uint32_t>((*layout->characters)[8].glyph)].advance;
    EXPECT_LT(narrow, FLT_MAX);
    // The advance should shrink with the font size, to two thirds; 0.6 leaves room for advances
    // that do not scale exactly.
    EXPECT_NEAR(narrow, wide * 20 / 30, 0.6);
    for (const TextRun& r : layout->runs) EXPECT_NE(r.inlineStyleNode, nullptr);
}

TEST_F(ParagraphPreparationTest, AnEmptyParagraphPreparesWithoutRuns) {
    setUpParagraph(U"", style(20));
    layout->prepareAndFormat();
    // No run is made for empty text, not even an empty one, so code that takes the first run has
    // to check for this case.
    EXPECT_TRUE(layout->runs.empty());
    EXPECT_EQ(layout->lineMetrics->getLength(), 0);
}

}  // namespace
}  // namespace qz
