// The paragraph layout driver over real shaped paragraphs: lines requested one at a time into
// frames of given band widths against the lines fitted directly, total fit and greedy fitting
// covering the paragraph, frames that have no room or never settle, an empty paragraph and a
// position at its end, a line taller than its frame or its page, floats anchored in the text,
// drop caps, the first-line style, cached lines reused or dropped, the first word's width,
// and the short path of plain lines against the general walk and what it declines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "model/Structure.h"
#include "qz/base/SessionResult.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/layout/ContainerCache.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/PlainLine.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextFrame.h"
#include "qz/render/text/tests/ParagraphFixture.h"
#include "qz/render/text/tests/PlacedLines.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;

class LineInput : public testing::FakeInputParagraph {
  public:
    using FakeInputParagraph::FakeInputParagraph;
    // As the render paragraph does: fewer than two lines leave no drop-cap characters.
    void setDropCapLines(uint32_t count) override {
        dropCapLines = count;
        if (count < 2) dropCapChars = 0;
    }
    float getThirdOfContentExtent(int) const override { return thirdOfExtent; }
    float thirdOfExtent = 200;
    // Total fit is tried only for a paragraph in a section.
    bool hasSection() const override { return inSection; }
    bool inSection = false;
    uint32_t getParagraphId() const override { return paragraphId; }
    uint32_t paragraphId = 7;
    qzsdk::SymbolID getTextAlignment() const override { return alignment; }
    qzsdk::SymbolID alignment = 0;
    std::unique_ptr<TextLine> createTextLine(const std::shared_ptr<RenderPropertyList>& s,
                                             int32_t lineCount, float baselineOffset,
                                             qzsdk::SymbolID align, bool vertical) override {
        return std::make_unique<TextLine>(nullptr, s, lineCount, baselineOffset, align,
                                          vertical ? 1 : 0);
    }
};

class Policy : public PaginationLayoutPolicy {
  public:
    bool overflow = false;
    bool endsPage = true;
    bool allowsVerticalOverflow() const override { return overflow; }
    bool endsPageAfterOverflow() const override { return endsPage; }
};

// A frame of bands stacked from the top, one per line: the band widths in order (the last
// repeats), as tall as the line needs, until the frame's height is used up.
class BandFrame : public text::TextFrame {
  public:
    std::vector<float> widths{300};
    float height = 1000;
    bool exclusionBelow = false;
    // Every band moves to the other of two columns and reports floats continued into it.
    bool restlessColumns = false;
    float pageHeight = FLT_MAX;
    // Floats handed to the frame: refused (no room), or placed floatWidth wide and floatHeight
    // tall on the left of the bands.
    bool refuseFloats = false;
    float floatWidth = 120;
    float floatHeight = 60;
    float floatTop = -1;
    int floatRequests = 0;
    std::vector<std::shared_ptr<qzsdk::IStructure>> placedFloats;
    std::shared_ptr<Policy> policy = std::make_shared<Policy>();
    int requests = 0;
    std::vector<float> requestedHeights;

    text::LineSlot getNextLineSlot(const text::LineSlot& previous, const text::LineMeasure& m,
                                   const std::shared_ptr<RenderPropertyList>&, float,
                                   bool force) override {
        ++requests;
        const float h = std::max(m.first, m.second);
        requestedHeights.push_back(h);
        text::LineSlot slot;
        slot.columnIndex = restlessColumns ? 1 + (requests % 2) : 0;
        slot.y = previous.columnIndex < 0 || previous.width == 0 ? 0 : previous.y + previous.height;
        slot.height = h;
        slot.hyphenHistory = static_cast<uint8_t>(previous.hyphenHistory << 1);
        if (slot.y + h > height && !force) return text::LineSlot{};
        const size_t i = std::min(bands, widths.size() - 1);
        slot.width = widths[i];
        if (floatTop >= 0 && slot.y < floatTop + floatHeight && slot.y + h > floatTop) {
            slot.x += floatWidth;
            slot.width -= floatWidth;
        }
        ++bands;
        return slot;
    }
    bool continueFloatsFromPreviousPage(ILayoutState*) override { return restlessColumns; }
    bool hasExclusionBelow(ILayoutState*, float) const override { return exclusionBelow; }
    std::shared_ptr<PaginationLayoutPolicy> getPaginationLayoutPolicy() const override {
        return policy;
    }

    bool isListMarkerText() const override { return false; }
    bool isOnPage() const override { return true; }
    bool usesModelWordIteration() const override { return false; }
    float getPageMarginHeight() const override { return pageHeight; }
    float getPageMarginWidth() const override { return FLT_MAX; }
    float getPageContentHeight() const override { return height; }
    float getPageContentWidth() const override { return 1000; }
    float getScale() const override { return 1.0f; }
    float getColumnsTotalWidth() const override { return 1000; }
    int getColumnCount() const override { return 1; }
    int getQuarterTurns() const override { return 0; }
    uint32_t getElementId() const override { return 9; }
    Rectangle getContentRect() const override { return Rectangle{0, 0, 1000, height}; }
    float getAvailableWidth(const Container*) const override { return 1000; }
    float getTextIndentValue() const override { return 0; }
    int getContentType() const override { return 18; }
    void attachLine(TextLine*, const std::shared_ptr<RenderPropertyList>&) override {}
    Rectangle getChildMarginRect(const Container*) const override { return {}; }
    // A float goes on the left, from just below the line before the one that reached it.
    bool layoutNestedStructure(ILayoutState*, const std::shared_ptr<qzsdk::IStructure>& structure,
                               text::LineSlot& current, LayoutResult&) override {
        ++floatRequests;
        if (refuseFloats) return true;
        placedFloats.push_back(structure);
        floatTop = current.columnIndex < 0 || current.width == 0 ? 0 : current.y + current.height;
        return false;
    }
    Container* createInlineObjectContainer(ILayoutState*, const std::shared_ptr<qzsdk::IStructure>&,
                                           InlineObjectRecord*, const text::SizeLimits&, uint32_t,
                                           LayoutResult&) override {
        return nullptr;
    }

  private:
    size_t bands = 0;
};

// Lines kept by element and character offset, as the render tree gives them back.
class LineCache : public ContainerCache {
  public:
    ~LineCache() override {
        for (auto& [key, c] : lines) delete c;
    }
    bool put(Container* container, const qzsdk::Position& p) override {
        const auto key = std::make_pair(p.getElementID(), p.getElementOffset().value());
        delete lines[key];
        lines[key] = container;
        return true;
    }
    void dropElement(const qzsdk::Position& p) override {
        ++drops;
        for (auto it = lines.begin(); it != lines.end();) {
            if (it->first.first == p.getElementID()) {
                delete it->second;
                it = lines.erase(it);
            } else {
                ++it;
            }
        }
    }
    Container* take(const qzsdk::Position& p) override {
        const auto key = std::make_pair(p.getElementID(), p.getElementOffset().value());
        auto it = lines.find(key);
        if (it == lines.end()) return nullptr;
        Container* c = it->second;
        lines.erase(it);
        ++hits;
        return c;
    }
    std::map<std::pair<uint32_t, uint64_t>, Container*> lines;
    int hits = 0;
    int drops = 0;
};

struct LineRange {
    int32_t first;
    int32_t last;
    bool operator==(const LineRange&) const = default;
};

const std::u32string kText =
    U"It was a bright cold day in April, and the clocks were striking thirteen. The hallway "
    U"smelt of boiled cabbage and old rag mats. At one end of it a coloured poster, too large "
    U"for indoor display, had been tacked to the wall.";

class ParagraphLayoutDriverTest : public testing::RunFixture {
  protected:
    void TearDown() override {
        lines.clear();
        layout.reset();
        input.reset();
        RunFixture::TearDown();
    }

    void setUp(const std::u32string& text, std::shared_ptr<RenderPropertyList> s) {
        input = std::make_unique<LineInput>(testing::utf8(text));
        layout = std::make_unique<TextLayout>();
        layout->setUp(nullptr, nullptr, input.get(), std::move(s));
    }

    // Requests lines until the paragraph ends or the frame has no room.
    std::vector<LineRange> layOut(text::TextFrame* frame, bool* endedOutOfSpace = nullptr) {
        text::LineSlot start;
        layout->setFrame(frame, start);
        std::vector<LineRange> out;
        bool outOfSpace = false;
        for (int i = 0; i < 200; ++i) {
            std::unique_ptr<TextLine> line = layout->layoutNextLine(outOfSpace, false);
            if (!line) break;
            out.push_back(
                {static_cast<int32_t>(line->firstChar), static_cast<int32_t>(line->lastChar)});
            lines.push_back(std::move(line));
            if (outOfSpace || layout->isDone) break;
        }
        if (endedOutOfSpace != nullptr) *endedOutOfSpace = outOfSpace;
        return out;
    }

    int32_t length() const { return static_cast<int32_t>(layout->characters->size()); }

    std::unique_ptr<LineInput> input;
    std::unique_ptr<TextLayout> layout;
    std::vector<std::unique_ptr<TextLine>> lines;
};

void expectCoverage(const std::vector<LineRange>& ranges, int32_t length) {
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.front().first, 0);
    for (size_t i = 1; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].first, ranges[i - 1].last + 1) << i;
    }
    EXPECT_EQ(ranges.back().last, length - 1);
}

TEST_F(ParagraphLayoutDriverTest, LinesOneAtATimeMatchTheLinesFittedDirectly) {
    const std::vector<float> widths{260, 180, 320, 200, 240, 300};
    setUp(kText, style(18));
    BandFrame frame;
    frame.widths = widths;
    frame.exclusionBelow = true;  // varying widths: line by line
    const std::vector<LineRange> ranges = layOut(&frame);
    expectCoverage(ranges, length());

    // The same paragraph fitted directly, each line at its band's width.
    TextLayout direct;
    LineInput other(testing::utf8(kText));
    direct.setUp(nullptr, nullptr, &other, style(18));
    direct.prepareAndFormat();
    std::vector<LineRange> expected;
    for (int32_t start = 0, i = 0; start < length(); ++i) {
        LineBuilder builder;
        const float w = widths[std::min<size_t>(static_cast<size_t>(i), widths.size() - 1)];
        ASSERT_EQ(direct.fitLine(0, w, start, builder), TextLayout::kFitted);
        const int32_t last = direct.lastCharacterOfGlyph(builder.lastIndex);
        ASSERT_GE(last, start);
        expected.push_back({start, last});
        start = last + 1;
    }
    EXPECT_EQ(ranges, expected);
    for (size_t i = 0; i < lines.size(); ++i) {
        const float w = widths[std::min(i, widths.size() - 1)];
        EXPECT_LE(lines[i]->getWidth(), w + 0.001) << i;
        EXPECT_EQ(lines[i]->lineIndex, static_cast<int32_t>(i));
    }
    EXPECT_EQ(layout->linesLaidOut, static_cast<int32_t>(lines.size()));
    EXPECT_EQ(layout->breakIterators, nullptr);  // released when the paragraph ended
}

TEST_F(ParagraphLayoutDriverTest, EvenBandsAreBrokenAsAWholeAndStillCoverTheParagraph) {
    setUp(kText, style(18));
    BandFrame frame;
    frame.widths = {260};
    const std::vector<LineRange> ranges = layOut(&frame);
    expectCoverage(ranges, length());
    EXPECT_GT(ranges.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_LE(line->getWidth(), 260.001) << line->firstChar;
        // The last visible glyph ends inside the band.
        int32_t c = static_cast<int32_t>(line->lastChar);
        while (c > 0 && (*layout->characters)[c].codePoint == ' ') --c;
        const GlyphEntry& g = (*layout->glyphs)[(*layout->characters)[c].glyph];
        EXPECT_LE(g.x + g.advance, 260.01) << line->firstChar;
    }
    EXPECT_EQ(layout->lineBreaker, nullptr);  // gone with the paragraph's end
}

TEST_F(ParagraphLayoutDriverTest, WithoutAFrameTheParagraphIsOneUnboundedLine) {
    setUp(kText, style(18));
    const std::vector<LineRange> ranges = layOut(nullptr);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], (LineRange{0, length() - 1}));
}

TEST_F(ParagraphLayoutDriverTest, ATallWordLaterInTheParagraphLeavesTheFirstLinesAlone) {
    input = std::make_unique<LineInput>(testing::utf8(kText));
    const auto n = static_cast<uint32_t>(kText.size());
    input->addSpan(n - 5, 4)->setProperty(qzSymbol("font_size"), testing::px(40));
    input->spans.back().affectsLayout = 1;
    layout = std::make_unique<TextLayout>();
    layout->setUp(nullptr, nullptr, input.get(), style(18));
    BandFrame frame;
    frame.widths = {260};
    frame.exclusionBelow = true;
    const std::vector<LineRange> ranges = layOut(&frame);
    expectCoverage(ranges, length());
    ASSERT_GT(lines.size(), 2u);
    EXPECT_LT(lines[0]->getHeight(), lines.back()->getHeight());
    EXPECT_FLOAT_EQ(lines[0]->getHeight(), lines[1]->getHeight());
    EXPECT_LT(frame.requestedHeights.front(), 30);
}

TEST_F(ParagraphLayoutDriverTest, AFullFrameStopsWithoutLosingThePlace) {
    setUp(kText, style(18));
    BandFrame frame;
    frame.widths = {260};
    frame.exclusionBelow = true;
    frame.height = 70;  // three lines of about 21 px
    bool outOfSpace = false;
    const std::vector<LineRange> first = layOut(&frame, &outOfSpace);
    EXPECT_TRUE(outOfSpace);
    ASSERT_FALSE(first.empty());
    EXPECT_LT(first.back().last, length() - 1);
    EXPECT_EQ(layout->nextChar, first.back().last + 1);
    // The next frame continues at the first character not placed.
    BandFrame next;
    next.widths = {260};
    next.exclusionBelow = true;
    const std::vector<LineRange> rest = layOut(&next);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.front().first, first.back().last + 1);
    EXPECT_EQ(rest.back().last, length() - 1);
}

TEST_F(ParagraphLayoutDriverTest, AFrameWhoseBandsNeverSettleEndsTheRequest) {
    setUp(kText, style(18));
    BandFrame frame;
    frame.widths = {260};
    frame.exclusionBelow = true;
    frame.restlessColumns = true;
    frame.height = 1e9f;
    layout->setFrame(&frame, text::LineSlot{});
    bool outOfSpace = false;
    std::unique_ptr<TextLine> line = layout->layoutNextLine(outOfSpace, false);
    EXPECT_EQ(line, nullptr);
    EXPECT_TRUE(outOfSpace);
    EXPECT_EQ(layout->nextChar, 0);
    EXPECT_FALSE(layout->isDone);
    EXPECT_LT(frame.requests, 1000);
}

TEST_F(ParagraphLayoutDriverTest, ALineTallerThanTheFrameIsForcedOnlyWhenOverflowIsAllowed) {
    struct Case {
        bool overflow;
        bool endsPage;
        bool expectLine;
        bool expectOutOfSpace;
    } cases[] = {
        {false, true, false, true},
        {true, true, true, true},
        {true, false, true, false},
    };
    for (const Case& k : cases) {
        setUp(kText, style(18));
        BandFrame frame;
        frame.widths = {260};
        frame.exclusionBelow = true;
        frame.height = 10;
        frame.policy->overflow = k.overflow;
        frame.policy->endsPage = k.endsPage;
        layout->setFrame(&frame, text::LineSlot{});
        bool outOfSpace = false;
        std::unique_ptr<TextLine> line = layout->layoutNextLine(outOfSpace, false);
        EXPECT_EQ(line != nullptr, k.expectLine) << k.overflow << k.endsPage;
        EXPECT_EQ(outOfSpace, k.expectOutOfSpace) << k.overflow << k.endsPage;
        if (line) {
            EXPECT_GT(line->getHeight(), frame.height);
        }
        if (!line) {
            EXPECT_EQ(layout->nextChar, 0);
        }
    }
}

TEST_F(ParagraphLayoutDriverTest, AnEmptyParagraphIsRefusedWithTheInvalidArgumentCode) {
    setUp(U"", style(18));
    BandFrame frame;
    layout->setFrame(&frame, text::LineSlot{});
    bool outOfSpace = false;
    try {
        layout->layoutNextLine(outOfSpace, false);
        ADD_FAILURE() << "no exception";
    } catch (const QZException& e) {
        EXPECT_EQ(e.code, 1007);
    }
}

TEST_F(ParagraphLayoutDriverTest, TheFirstLineTakesTheFirstLineStyleAndTheRestThePargraphs) {
    auto s = style(18);
    auto firstStyle = std::make_shared<qzsdk::__PropertyList>(nullptr);
    firstStyle->setProperty(qzSymbol("font_size"), testing::px(28));
    auto type = std::make_shared<qzsdk::__PropertyList>(nullptr);
    type->setProperty(qzSymbol("qz.number_of_lines"), qzsdk::PropertyValue::fromUnsignedInt(1));
    firstStyle->setProperty(qzSymbol("qz.first_line_style_type"),
                            qzsdk::PropertyValue::fromPropertyList(type));
    s->setProperty(qzSymbol("qz.first_line_style"),
                   qzsdk::PropertyValue::fromPropertyList(firstStyle), false);
    setUp(kText, s);
    layout->applyFirstLineStyle();
    ASSERT_EQ(layout->firstLineCount, 1);
    BandFrame frame;
    frame.widths = {300};
    frame.exclusionBelow = true;
    const std::vector<LineRange> ranges = layOut(&frame);
    expectCoverage(ranges, length());
    ASSERT_GE(lines.size(), 2u);
    for (const TextRun& run : lines[0]->getRuns()) EXPECT_NEAR(run.getFontSize(), 28, 0.01);
    for (const TextRun& run : lines[1]->getRuns()) EXPECT_NEAR(run.getFontSize(), 18, 0.01);
    EXPECT_GT(lines[0]->getHeight(), lines[1]->getHeight());
    EXPECT_EQ(layout->firstLineCount, -1);
    EXPECT_TRUE(layout->firstStyleLines.empty());
    EXPECT_EQ(layout->savedStyle, nullptr);
}

TEST_F(ParagraphLayoutDriverTest, AFirstLineStyleByShareStylesTheWordsStartingInThatShare) {
    auto s = style(18);
    auto firstStyle = std::make_shared<qzsdk::__PropertyList>(nullptr);
    firstStyle->setProperty(qzSymbol("font_size"), testing::px(24));
    auto type = std::make_shared<qzsdk::__PropertyList>(nullptr);
    type->setProperty(qzSymbol("qz.percentage"), qzsdk::PropertyValue::fromUnsignedInt(50));
    firstStyle->setProperty(qzSymbol("qz.first_line_style_type"),
                            qzsdk::PropertyValue::fromPropertyList(type));
    s->setProperty(qzSymbol("qz.first_line_style"),
                   qzsdk::PropertyValue::fromPropertyList(firstStyle), false);
    setUp(kText, s);
    layout->applyFirstLineStyle();
    ASSERT_EQ(layout->firstLineCount, 1);
    EXPECT_FLOAT_EQ(layout->firstLinePercentage, 0.5f);
    BandFrame frame;
    frame.widths = {400};
    frame.exclusionBelow = true;
    const std::vector<LineRange> ranges = layOut(&frame);
    expectCoverage(ranges, length());
    ASSERT_GE(lines.size(), 2u);
    // The first line was laid out again: it starts the paragraph, its leading words are set
    // in the first-line size and the rest of it in the paragraph's.
    const auto& runs = lines[0]->getRuns();
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs.front().firstChar, 0);
    EXPECT_NEAR(runs.front().getFontSize(), 24, 0.01);
    EXPECT_NEAR(runs.back().getFontSize(), 18, 0.01);
    const int32_t styledEnd = runs.front().lastChar;
    EXPECT_EQ((*layout->characters)[styledEnd + 1].codePoint, U' ');  // whole words
    for (const TextRun& run : lines[1]->getRuns()) EXPECT_NEAR(run.getFontSize(), 18, 0.01);
    EXPECT_EQ(layout->firstLinePercentage, -1);
}

TEST_F(ParagraphLayoutDriverTest, CachedLinesAreReusedAtTheSameWidthAndDroppedWhenItChanged) {
    for (const float grow : {0.0f, 0.002f}) {
        setUp(kText, style(18));
        BandFrame frame;
        frame.widths = {260};
        frame.exclusionBelow = true;
        layOut(&frame);
        ASSERT_GT(lines.size(), 2u);
        // The lines go back into the cache, and the paragraph starts again.
        LineCache cache;
        std::vector<TextLine*> kept;
        for (auto& line : lines) {
            kept.push_back(line.get());
            cache.put(line.release(),
                      qzsdk::Position(input->getParagraphId(),
                                      qzsdk::ElementOffset::scalar(kept.back()->firstChar)));
        }
        lines.clear();
        layout->lineCache = &cache;
        layout->startAt(0);  // the finished paragraph is laid out again from its start
        BandFrame again;
        again.widths = {260 + grow};
        again.exclusionBelow = true;
        const std::vector<LineRange> ranges = layOut(&again);
        expectCoverage(ranges, length());
        if (grow == 0) {
            ASSERT_EQ(lines.size(), kept.size());
            for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].get(), kept[i]) << i;
            EXPECT_EQ(cache.drops, 0);
            EXPECT_EQ(cache.hits, static_cast<int>(kept.size()));
        } else {
            EXPECT_EQ(cache.drops, 1);
            EXPECT_EQ(cache.hits, 1);
            EXPECT_TRUE(cache.lines.empty());
        }
        lines.clear();
        layout.reset();
    }
}

TEST_F(ParagraphLayoutDriverTest, AParagraphWithoutAnElementTakesNoCachedLine) {
    // Another element-less paragraph left its lines under the same empty position.
    setUp(U"Some other words entirely", style(18));
    input->paragraphId = 0;
    BandFrame first;
    first.widths = {300};
    first.exclusionBelow = true;
    layOut(&first);
    ASSERT_EQ(lines.size(), 1u);
    LineCache cache;
    cache.put(lines[0].release(), qzsdk::Position(0, qzsdk::ElementOffset::scalar(0)));
    lines.clear();

    setUp(kText, style(18));
    input->paragraphId = 0;
    layout->lineCache = &cache;
    BandFrame frame;
    frame.widths = {300};
    frame.exclusionBelow = true;
    expectCoverage(layOut(&frame), length());
    EXPECT_EQ(cache.hits, 0);
    EXPECT_EQ(cache.drops, 0);
    EXPECT_EQ(cache.lines.size(), 1u);
}

TEST_F(ParagraphLayoutDriverTest, TheFirstWordWidthStopsAtTheFirstBreak) {
    auto s = style(18);
    s->setProperty(qzSymbol("min_chars_per_line"), qzsdk::PropertyValue::fromUnsignedInt(50),
                   false);
    setUp(U"Hello world", s);
    layout->prepareAndFormat();
    float hello = 0;
    for (int32_t c = 0; c <= 4; ++c) {
        hello += (*layout->glyphs)[(*layout->characters)[c].glyph].advance;
    }
    // The break after the space ends the first word; the space does not count.
    EXPECT_NEAR(layout->getFirstWordWidth(0), hello, 0.01);
    EXPECT_GT(layout->getFirstWordWidth(6), 1.0f);
    // Without a least number of characters per line every cluster end may break.
    setUp(U"Hello world", style(18));
    layout->prepareAndFormat();
    EXPECT_NEAR(layout->getFirstWordWidth(0),
                (*layout->glyphs)[(*layout->characters)[0].glyph].advance, 0.01);
}

// --- Floats anchored in the text ----------------------------------------------------------------

// The paragraph with an object placeholder after its first sentence, anchoring a left float.
class AnchoredFloatTest : public ParagraphLayoutDriverTest {
  protected:
    void SetUp() override {
        ParagraphLayoutDriverTest::SetUp();
        makeParagraph();
    }

    void makeParagraph() {
        text = kText;
        anchor = static_cast<int32_t>(text.find(U"The hallway"));
        text.insert(static_cast<size_t>(anchor), 1, U'\uFFFC');
        setUp(text, style(18));
        structure = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("container"));
        structure->getPropertyList()->setProperty(qzSymbol("float"),
                                                  qzsdk::PropertyValue::fromUnsignedInt(1));
        InlineObjectRecord record;
        record.structure = structure;
        record.key = static_cast<uint32_t>(anchor);
        input->objects.push_back(std::move(record));
    }

    // The line that holds the anchor.
    size_t anchorLine(const std::vector<LineRange>& ranges) const {
        for (size_t i = 0; i < ranges.size(); ++i) {
            if (ranges[i].first <= anchor && anchor <= ranges[i].last) return i;
        }
        return ranges.size();
    }

    std::u32string text;
    int32_t anchor = 0;
    std::shared_ptr<qzsdk::Structure> structure;
};

TEST_F(AnchoredFloatTest, TheFloatIsPlacedOnceAndTheLineThatReachesItIsFittedBesideIt) {
    BandFrame frame;
    frame.widths = {300};
    frame.floatHeight = 50;
    const std::vector<LineRange> ranges = layOut(&frame);
    expectCoverage(ranges, length());
    ASSERT_EQ(frame.placedFloats.size(), 1u);
    EXPECT_EQ(frame.placedFloats[0], structure);
    EXPECT_EQ(frame.floatRequests, 1);
    const size_t at = anchorLine(ranges);
    ASSERT_LT(at, lines.size());
    // The first line beside the float is the one whose fit in the whole band reached the
    // anchor; it and the lines after it up to the float's bottom are fitted in the band the
    // float leaves, and the lines below the float take the whole band again.
    size_t beside = 0;
    while (beside < lines.size() && lines[beside]->getWidth() > 180.001f) ++beside;
    ASSERT_GT(beside, 0u);
    ASSERT_LE(beside, at);
    EXPECT_LE(lines[at]->getWidth(), 180.001f);
    bool wideAgain = false;
    for (size_t i = at + 1; i < lines.size(); ++i) wideAgain |= lines[i]->getWidth() > 180.001f;
    EXPECT_TRUE(wideAgain);
    TextLayout direct;
    LineInput other(testing::utf8(text));
    direct.setUp(nullptr, nullptr, &other, style(18));
    direct.prepareAndFormat();
    const auto fitEnd = [&](int32_t start, float width) {
        LineBuilder builder;
        EXPECT_EQ(direct.fitLine(0, width, start, builder), TextLayout::kFitted);
        return direct.lastCharacterOfGlyph(builder.lastIndex);
    };
    EXPECT_LT(fitEnd(ranges[beside - 1].first, 300), anchor);
    EXPECT_GE(fitEnd(ranges[beside].first, 300), anchor);
    EXPECT_EQ(fitEnd(ranges[beside].first, 180), ranges[beside].last);
}

TEST_F(AnchoredFloatTest, TheFittingWalkHandsTheFloatOverWhenItReachesTheAnchor) {
    BandFrame frame;
    frame.widths = {100000};
    text::LineSlot start;
    layout->setFrame(&frame, start);
    layout->prepareAndFormat();
    LineBuilder builder;
    // A band wide enough for the whole paragraph reaches the anchor: the walk stops there and
    // asks for a new band; the next walk finds the float placed and fits the line.
    EXPECT_EQ(layout->fitLine(0, 100000, 0, builder), TextLayout::kFloatPlaced);
    ASSERT_EQ(frame.placedFloats.size(), 1u);
    builder = LineBuilder();
    EXPECT_EQ(layout->fitLine(0, 100000, 0, builder), TextLayout::kFitted);
    EXPECT_EQ(frame.placedFloats.size(), 1u);
    // A frame without room stops the walk at the anchor.
    AnchoredFloatTest::makeParagraph();
    BandFrame full;
    full.widths = {100000};
    full.refuseFloats = true;
    layout->setFrame(&full, start);
    layout->prepareAndFormat();
    builder = LineBuilder();
    EXPECT_EQ(layout->fitLine(0, 100000, 0, builder), TextLayout::kFloatNoRoom);
}

TEST_F(AnchoredFloatTest, TotalFitStandsAsideWhileAFloatIsStillToBePlaced) {
    for (const bool floats : {false, true}) {
        makeParagraph();
        input->inSection = true;
        if (!floats) input->objects.clear();
        BandFrame frame;
        frame.widths = {300};
        frame.floatHeight = 50;
        layout->setFrame(&frame, text::LineSlot{});
        bool outOfSpace = false;
        std::unique_ptr<TextLine> line = layout->layoutNextLine(outOfSpace, false);
        ASSERT_NE(line, nullptr);
        // Without floats the paragraph is broken as a whole; with one, line by line.
        EXPECT_EQ(layout->lineBreaker != nullptr, !floats);
        int32_t end = static_cast<int32_t>(line->lastChar);
        for (int i = 0; i < 50 && line && !layout->isDone; ++i) {
            line = layout->layoutNextLine(outOfSpace, false);
            if (line) {
                EXPECT_EQ(static_cast<int32_t>(line->firstChar), end + 1);
                end = static_cast<int32_t>(line->lastChar);
            }
        }
        EXPECT_EQ(end, length() - 1);
        EXPECT_EQ(frame.placedFloats.size(), floats ? 1u : 0u);
        EXPECT_EQ(layout->lineBreaker, nullptr);
        lines.clear();
        layout.reset();
        input.reset();
    }
}

TEST_F(AnchoredFloatTest, AFloatWithoutRoomEndsTheFrameAtTheLineThatReachesIt) {
    BandFrame full;
    full.widths = {300};
    full.refuseFloats = true;
    bool outOfSpace = false;
    const std::vector<LineRange> first = layOut(&full, &outOfSpace);
    EXPECT_TRUE(outOfSpace);
    ASSERT_FALSE(first.empty());
    EXPECT_LT(first.back().last, anchor);
    EXPECT_EQ(layout->nextChar, first.back().last + 1);
    EXPECT_TRUE(full.placedFloats.empty());
    // The next frame places it and goes on from the same character.
    BandFrame next;
    next.widths = {300};
    const std::vector<LineRange> rest = layOut(&next);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.front().first, first.back().last + 1);
    EXPECT_EQ(rest.back().last, length() - 1);
    EXPECT_EQ(next.placedFloats.size(), 1u);
}

TEST_F(AnchoredFloatTest, AFloatPlacedInOneLayoutStateIsPlacedAgainInANewOne) {
    auto firstState = std::make_shared<LayoutState>();
    layout->layoutState = firstState;
    BandFrame frame;
    frame.widths = {300};
    expectCoverage(layOut(&frame), length());
    EXPECT_EQ(frame.placedFloats.size(), 1u);
    // Laid out again from the start in the same state: the float stays where it was put.
    layout->startAt(0);
    BandFrame again;
    again.widths = {300};
    expectCoverage(layOut(&again), length());
    EXPECT_EQ(again.floatRequests, 0);
    // A new layout pass with a state of its own places it again.
    auto secondState = std::make_shared<LayoutState>();
    layout->layoutState = secondState;
    layout->startAt(0);
    BandFrame fresh;
    fresh.widths = {300};
    expectCoverage(layOut(&fresh), length());
    EXPECT_EQ(fresh.placedFloats.size(), 1u);
}

TEST_F(AnchoredFloatTest, AnObjectThatDoesNotFloatIsNotHandedToTheFrame) {
    structure->getPropertyList()->setProperty(qzSymbol("float"),
                                              qzsdk::PropertyValue::fromUnsignedInt(0));
    BandFrame frame;
    frame.widths = {300};
    expectCoverage(layOut(&frame), length());
    EXPECT_EQ(frame.floatRequests, 0);
}

// --- A line taller than its page -----------------------------------------------------------------

TEST_F(ParagraphLayoutDriverTest, ALineTallerThanThePageEndsBeforeTheWordThatMakesItSo) {
    // "bright" is set three times as large; the band is wide enough for the whole paragraph.
    const auto tall = static_cast<uint32_t>(kText.find(U"bright"));
    struct Case {
        bool onPage;
        bool overflow;
        bool cut;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case& k : cases) {
        input = std::make_unique<LineInput>(testing::utf8(kText));
        input->addSpan(tall, 6)->setProperty(qzSymbol("font_size"), testing::px(60));
        input->spans.back().affectsLayout = 1;
        layout = std::make_unique<TextLayout>();
        layout->setUp(nullptr, nullptr, input.get(), style(18));
        struct PageFrame : BandFrame {
            bool onPage = true;
            bool isOnPage() const override { return onPage; }
        } frame;
        frame.onPage = k.onPage;
        frame.widths = {5000};
        frame.exclusionBelow = true;
        frame.pageHeight = 40;
        frame.policy->overflow = k.overflow;
        lines.clear();
        const std::vector<LineRange> ranges = layOut(&frame);
        expectCoverage(ranges, length());
        if (k.cut) {
            // The text before the tall word, the tall word alone (it cannot fit the page
            // however the line ends), then the rest.
            ASSERT_EQ(ranges.size(), 3u);
            EXPECT_EQ(ranges[0].last, static_cast<int32_t>(tall) - 1);  // after "a "
            EXPECT_EQ(ranges[1].last, static_cast<int32_t>(tall) + 6);  // "bright "
            EXPECT_LE(lines[0]->getHeight(), 40);
            EXPECT_GT(lines[1]->getHeight(), 40);
            EXPECT_LE(lines[2]->getHeight(), 40);
        } else {
            EXPECT_EQ(ranges.size(), 1u) << k.onPage << k.overflow;
        }
    }
}

// --- Drop caps ---------------------------------------------------------------------------------

class DropCapTest : public ParagraphLayoutDriverTest {
  protected:
    void prepare(uint32_t dropLines, uint32_t dropChars, float thirdOfExtent) {
        input = std::make_unique<LineInput>(testing::utf8(kText));
        input->dropCapLines = dropLines;
        input->dropCapChars = dropChars;
        input->thirdOfExtent = thirdOfExtent;
        layout = std::make_unique<TextLayout>();
        layout->setUp(nullptr, nullptr, input.get(), style(18));
    }

    static std::vector<const Container*> dropCaps(const TextLine& line) {
        std::vector<const Container*> out;
        for (const Container* child : line.getChildren()) {
            if (child != nullptr && child->getContentType() == 21) out.push_back(child);
        }
        return out;
    }
};

TEST_F(DropCapTest, TheGeometryDropsLinesUntilTheCapFitsAThirdOfTheColumn) {
    struct Case {
        float third;
        int32_t lines;
        int32_t characters;
    } cases[] = {{1000, 3, 1}, {60, 2, 1}, {10, 1, 0}};
    float extras[4] = {0, 0, 0, 0};
    for (const Case& k : cases) {
        prepare(3, 1, k.third);
        float height = 0, extra = 0;
        int32_t lines = 0, characters = 0;
        ASSERT_TRUE(layout->computeDropcapGeometry(height, extra, lines, characters));
        EXPECT_EQ(lines, k.lines) << k.third;
        EXPECT_EQ(characters, k.characters) << k.third;
        EXPECT_GT(height, extra);  // the cap height stays
        extras[k.lines] = extra;
    }
    // Each line given up takes one line height off.
    EXPECT_NEAR(extras[3], 2 * extras[2], 0.01);
    EXPECT_NEAR(extras[1], 0, 0.01);
    prepare(0, 1, 1000);
    float height = 0, extra = 0;
    int32_t lines = 0, characters = 0;
    EXPECT_FALSE(layout->computeDropcapGeometry(height, extra, lines, characters));
}

TEST_F(DropCapTest, TheFirstLineCarriesAKnockoutBoxOfTheCapsSizeAndTheRestRunsOn) {
    prepare(3, 1, 1000);
    float height = 0, extra = 0;
    int32_t spanned = 0, characters = 0;
    ASSERT_TRUE(layout->computeDropcapGeometry(height, extra, spanned, characters));
    BandFrame frame;
    frame.widths = {300};
    frame.exclusionBelow = true;
    layout->setFrame(&frame, text::LineSlot{});
    bool outOfSpace = false;
    std::unique_ptr<TextLine> first = layout->layoutDropcapLine(outOfSpace, false);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(outOfSpace);
    EXPECT_EQ(first->firstChar, 0u);
    EXPECT_EQ(input->dropCapLines, 3u);
    const std::vector<const Container*> boxes = dropCaps(*first);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0]->isKnockout());
    EXPECT_GT(boxes[0]->getWidth(), 0);
    EXPECT_NEAR(boxes[0]->getHeight(), height - 1, 0.01);
    // The first requested band was as tall as the lines the cap spans.
    ASSERT_FALSE(frame.requestedHeights.empty());
    EXPECT_GE(frame.requestedHeights.front(), extra);
    // The paragraph goes on after the first line.
    std::unique_ptr<TextLine> second = layout->layoutNextLine(outOfSpace, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->firstChar, first->lastChar + 1);
    EXPECT_TRUE(dropCaps(*second).empty());
}

TEST_F(DropCapTest, ACapTooLargeForTheColumnGivesAPlainFirstLine) {
    prepare(3, 1, 10);
    BandFrame frame;
    frame.widths = {300};
    frame.exclusionBelow = true;
    layout->setFrame(&frame, text::LineSlot{});
    bool outOfSpace = false;
    std::unique_ptr<TextLine> first = layout->layoutDropcapLine(outOfSpace, false);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(dropCaps(*first).empty());
    EXPECT_EQ(input->dropCapLines, 1u);
    EXPECT_EQ(input->dropCapChars, 0u);
}

TEST_F(DropCapTest, AFirstLineTooShortForTheCapIsLaidOutAgainWithoutIt) {
    prepare(3, 8, 1000);  // "It was a" set large
    BandFrame frame;
    // The cap's band, then a first line too narrow for the large words, then wide bands.
    frame.widths = {300, 40, 300};
    frame.exclusionBelow = true;
    layout->setFrame(&frame, text::LineSlot{});
    bool outOfSpace = false;
    std::unique_ptr<TextLine> first = layout->layoutDropcapLine(outOfSpace, false);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(outOfSpace);
    EXPECT_TRUE(dropCaps(*first).empty());
    EXPECT_EQ(input->dropCapLines, 1u);
    EXPECT_EQ(input->dropCapChars, 0u);
    EXPECT_EQ(first->firstChar, 0u);
    EXPECT_GE(first->lastChar, 8u);  // laid out again in a wide band
    EXPECT_GE(frame.requests, 3);    // the cap's band, the narrow line, the wide line
    EXPECT_EQ(layout->nextChar, static_cast<int32_t>(first->lastChar) + 1);
    EXPECT_EQ(layout->linesLaidOut, 1);
    for (const TextRun& run : first->getRuns()) EXPECT_NEAR(run.getFontSize(), 18, 0.01);
}

TEST_F(DropCapTest, TheRenderParagraphTakesTheDropCapPathForItsFirstLineOnly) {
    const std::string utf8 = testing::utf8(kText);
    auto model = std::make_shared<qzsdk::__Paragraph>(0, qzsdk::createNewPropertyList(nullptr), 77);
    model->getText() = qzds::SharedUnicodeBuf(reinterpret_cast<const unsigned char*>(utf8.data()),
                                              static_cast<unsigned>(utf8.size()));
    auto s = style(18);
    s->setProperty(qzSymbol("dropcap_lines"),
                   qzsdk::PropertyValue::fromInt(3, qzsdk::PropertyValue::px), false);
    s->setProperty(qzSymbol("dropcap_chars"),
                   qzsdk::PropertyValue::fromInt(1, qzsdk::PropertyValue::px), false);
    auto paragraph = std::make_shared<RenderParagraph>(model, nullptr, s);
    BandFrame frame;
    frame.widths = {300};
    frame.exclusionBelow = true;
    paragraph->prepare(0, &frame);
    ASSERT_NE(paragraph->layout(), nullptr);
    ASSERT_EQ(paragraph->input().getDropCapLines(), 3u);
    paragraph->layout()->setFrame(&frame, text::LineSlot{});
    bool outOfSpace = false;
    std::unique_ptr<TextLine> first = paragraph->layoutNextLine(outOfSpace, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dropCaps(*first).size(), 1u);
    std::unique_ptr<TextLine> second = paragraph->layoutNextLine(outOfSpace, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->firstChar, first->lastChar + 1);
    EXPECT_TRUE(dropCaps(*second).empty());
}

TEST_F(DropCapTest, AFrameWithoutRoomForTheCapKeepsTheParagraphAtItsStart) {
    prepare(3, 1, 1000);
    BandFrame frame;
    frame.widths = {300};
    frame.exclusionBelow = true;
    frame.height = 30;  // a line fits, the cap's three do not
    layout->setFrame(&frame, text::LineSlot{});
    bool outOfSpace = false;
    std::unique_ptr<TextLine> first = layout->layoutDropcapLine(outOfSpace, false);
    EXPECT_EQ(first, nullptr);
    EXPECT_TRUE(outOfSpace);
    EXPECT_EQ(layout->nextChar, 0);
    EXPECT_EQ(layout->linesLaidOut, 0);
    EXPECT_FALSE(layout->isDone);
}

// --- A position with nothing left
// ------------------------------------------------------------------

TEST_F(ParagraphLayoutDriverTest, APositionAtTheParagraphsEndFinishesItWithoutALine) {
    setUp(kText, style(18));
    layout->prepareAndFormat();
    BandFrame frame;
    layout->setFrame(&frame, text::LineSlot{});
    for (const int32_t past : {0, 3}) {
        layout->startAt(length() + past);
        layout->isDone = false;
        bool outOfSpace = true;
        EXPECT_EQ(layout->layoutNextLine(outOfSpace, false), nullptr);
        EXPECT_FALSE(outOfSpace);
        EXPECT_TRUE(layout->isDone);
        EXPECT_EQ(layout->breakIterators, nullptr);
        EXPECT_EQ(frame.requests, 0);
    }
}

// --- Plain lines ---------------------------------------------------------------------------------

// Paragraphs laid out with the short path of plain lines and with the general walk alone.
class PlainLineTest : public ParagraphLayoutDriverTest {
  protected:
    void TearDown() override {
        plainline::countForms(false);
        plainline::setEnabled(true);
        ParagraphLayoutDriverTest::TearDown();
    }

    // The input paragraph laid out afresh in bands of the widths, every line written out to the
    // bit; forms counts what each form of the short path took.
    std::string placed(bool plain, const std::vector<float>& widths, float size,
                       plainline::FormCounts* forms = nullptr) {
        plainline::setEnabled(plain);
        plainline::countForms(forms != nullptr);
        lines.clear();
        layout = std::make_unique<TextLayout>();
        layout->setUp(nullptr, nullptr, input.get(), style(size));
        BandFrame frame;
        frame.widths = widths;
        frame.exclusionBelow = widths.size() > 1;
        layOut(&frame);
        if (forms != nullptr) *forms = plainline::formCounts();
        plainline::countForms(false);
        plainline::setEnabled(true);
        std::string out;
        for (const auto& line : lines) out += testing::placedLine(*line);
        return out;
    }
};

// Plain and less plain paragraphs (ligatures, tabs, no-break and ideographic spaces, a larger
// span, narrow bands that hyphenate or break anywhere, bands of changing widths, justified
// lines) come out the same by either path: the same breaks, sizes, extents and glyph
// positions, advances and cells. Each form of the short path runs where it should: the record
// loop measures the lines of a paragraph broken as a whole, their runs are placed from the
// record, and cluster by cluster where there is none (lines asked one by one) or it ended (at a
// TAB); every line of one run is placed by one of them.
TEST_F(PlainLineTest, TheShortPathGivesTheGeneralWalksLines) {
    // Whether each form runs: true, on at least one line; false, on none.
    struct Forms {
        bool measuredFromRecord;
        bool placedFromRecord;
        bool placedClusterByCluster;
    };
    struct Case {
        const char* name;
        std::u32string text;
        std::vector<float> widths;
        float size;
        bool largerSpan;
        bool justified;
        Forms forms;  // the forms that run
    };
    const std::u32string ligatures =
        U"The officer\u2019s affable staff fled; final efforts fizzled.\tTabs\u00A0and  double  "
        U"spaces\u3000end. " +
        kText;
    const std::u32string twice = kText + U" " + kText;
    const std::vector<float> changing{260, 180, 320, 200, 240, 300};
    const Case cases[] = {
        {"prose in even bands", kText, {260}, 18, false, false, {true, true, false}},
        {"prose in wide bands", twice, {520}, 14, false, false, {true, true, false}},
        {"ligatures, tabs and odd spaces", ligatures, {300}, 18, false, false, {false, true, true}},
        {"a larger span among plain lines", kText, {260}, 18, true, false, {true, true, false}},
        {"narrow bands", kText, {90}, 18, false, false, {true, true, false}},
        {"bands of changing widths", kText, changing, 18, false, false, {false, false, true}},
        {"a justified paragraph", twice, {300}, 16, false, true, {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input = std::make_unique<LineInput>(testing::utf8(c.text));
        input->inSection = true;
        if (c.justified) input->alignment = qzSymbol("justify");
        if (c.largerSpan) {
            const auto at = static_cast<uint32_t>(c.text.find(U"hallway"));
            input->addSpan(at, 7)->setProperty(qzSymbol("font_size"), testing::px(24));
        }
        plainline::FormCounts forms;
        const std::string general = placed(false, c.widths, c.size);
        const std::string plain = placed(true, c.widths, c.size, &forms);
        EXPECT_FALSE(general.empty());
        EXPECT_EQ(plain, general);
        // A line and a cluster at least by each form that runs, none by the others.
        const auto expectForm = [](const char* form, const plainline::FormCount& count, bool runs) {
            SCOPED_TRACE(form);
            if (runs) {
                EXPECT_GE(count.lines, 1u);
                EXPECT_GE(count.clusters, count.lines);
            } else {
                EXPECT_EQ(count.lines, 0u);
                EXPECT_EQ(count.clusters, 0u);
            }
        };
        expectForm("measured from the record", forms.measuredFromRecord,
                   c.forms.measuredFromRecord);
        expectForm("placed from the record", forms.placedFromRecord, c.forms.placedFromRecord);
        expectForm("placed cluster by cluster", forms.placedClusterByCluster,
                   c.forms.placedClusterByCluster);
        // The line with the larger span holds two runs.
        const size_t oneRun = lines.size() - (c.largerSpan ? 1 : 0);
        EXPECT_EQ(forms.placedFromRecord.lines + forms.placedClusterByCluster.lines, oneRun);
    }
}

// What the short path leaves to the general walk: floats, inline objects, mixed styles, East
// Asian text and drop caps; a plain paragraph's line is taken.
TEST_F(PlainLineTest, RunsItDeclinesGoToTheGeneralWalk) {
    const auto withObject = [this](bool floats) {
        return [this, floats] {
            std::u32string text = kText;
            const size_t anchor = text.find(U"The hallway");
            text.insert(anchor, 1, U'\uFFFC');
            input = std::make_unique<LineInput>(testing::utf8(text));
            auto structure = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("container"));
            structure->getPropertyList()->setProperty(
                qzSymbol("float"), qzsdk::PropertyValue::fromUnsignedInt(floats ? 1 : 0));
            InlineObjectRecord record;
            record.structure = structure;
            record.key = static_cast<uint32_t>(anchor);
            input->objects.push_back(std::move(record));
            return anchor;
        };
    };
    struct Case {
        const char* name;
        std::function<size_t()> make;  // the character whose line is asked
        std::function<std::shared_ptr<RenderPropertyList>()> paragraphStyle;
        plainline::Decline expected;
    };
    const auto plainStyle = [this] { return style(18); };
    const Case cases[] = {
        {"a plain paragraph",
         [this] {
             input = std::make_unique<LineInput>(testing::utf8(kText));
             return size_t{0};
         },
         plainStyle, plainline::Decline::kTaken},
        {"a float", withObject(true), plainStyle, plainline::Decline::kObjects},
        {"an inline object", withObject(false), plainStyle, plainline::Decline::kObjects},
        {"mixed styles",
         [this] {
             input = std::make_unique<LineInput>(testing::utf8(kText));
             const size_t at = kText.find(U"cold");
             input->addSpan(static_cast<uint32_t>(at), 4)
                 ->setProperty(qzSymbol("font_size"), testing::px(24));
             return at;
         },
         plainStyle, plainline::Decline::kMixedRuns},
        {"East Asian text",
         [this] {
             input = std::make_unique<LineInput>(testing::utf8(
                 U"\u543E\u8F29\u306F\u732B\u3067\u3042\u308B\u3002\u540D\u524D\u306F\u307E"
                 U"\u3060\u7121\u3044\u3002\u3069\u3053\u3067\u751F\u308C\u305F\u304B\u3068"
                 U"\u3093\u3068\u898B\u5F53\u304C\u3064\u304B\u306C\u3002"));
             return size_t{0};
         },
         [this] {
             auto s = style(18);
             s->setProperty(qzSymbol("language"), testing::text("ja"), false);
             return s;
         },
         plainline::Decline::kJustifier},
        {"a drop cap",
         [this] {
             input = std::make_unique<LineInput>(testing::utf8(kText));
             input->dropCapLines = 2;
             input->dropCapChars = 1;
             return size_t{0};
         },
         plainStyle, plainline::Decline::kDropCap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        const size_t at = c.make();
        input->inSection = true;
        layout = std::make_unique<TextLayout>();
        layout->setUp(nullptr, nullptr, input.get(), c.paragraphStyle());
        BandFrame frame;
        frame.widths = {300};
        const std::vector<LineRange> ranges = layOut(&frame);
        ASSERT_FALSE(ranges.empty());
        const auto holding = std::find_if(ranges.begin(), ranges.end(), [&](const LineRange& r) {
            return r.first <= static_cast<int32_t>(at) && static_cast<int32_t>(at) <= r.last;
        });
        ASSERT_NE(holding, ranges.end());
        EXPECT_EQ(plainline::lineDecision(*layout, holding->first, holding->last), c.expected);
    }
}

}  // namespace
}  // namespace qz
