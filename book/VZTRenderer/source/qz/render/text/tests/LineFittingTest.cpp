// Fitting real shaped paragraphs into lines: line by line (hyphenation, emergency breaks, tabs,
// slots narrower than a cluster, ruby groups cut across lines, annotation text) and as a whole
// through the total-fit breaker's paragraph adapters; per-line dumps kept as golden files.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/render/text/FittedLine.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/render/text/Justifier.h"
#include "qz/render/text/LineBreakerAdapters.h"
#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/ParagraphClusters.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/ParagraphLineBreaker.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/tests/ParagraphFixture.h"
#include "qz/render/text/tests/SourceFolder.h"

namespace qz {
namespace {

namespace fs = std::filesystem;
using qzsdk::qzSymbol;
using qzsdk::SymbolID;

// Cuts shaped paragraphs into lines and checks that the lines cover the text without gaps and keep
// to the width, the dictionary and the stored dumps. Two paths make the lines: fitAll asks the
// layout for one line after another, and breakAll collects break candidates, chooses the breaks
// for the whole paragraph and builds the lines through a sink. Later tests set the cluster record
// and the group table against a plain walk with the cursor. The tests work on the fixture's
// layout, which fitting and walking change in place, so setUpParagraph has to be called again
// wherever a fresh paragraph is needed.
constexpr SymbolID kLineFittingJustify = qzSymbol("justify");
constexpr SymbolID kLineFittingLeft = qzSymbol("left");
constexpr SymbolID kHyphens = qzSymbol("hyphens");
constexpr SymbolID kNoneValue = qzSymbol("none");
constexpr SymbolID kAutoValue = qzSymbol("auto");

// The fixture reads its hyphenation dictionaries from here, so the tests that expect a hyphen need
// one for en-US in this folder.
const char* const kDebianHyphenFolder = "/usr/share/hyphen";

// Our own words.
const std::u32string kPlain =
    U"The lighthouse keeper counted the ships that passed his window every evening, "
    U"writing their names into a notebook whose pages had grown soft with salt and "
    U"years of careful handwriting.";
// Long words at widths of 150 to 230 leave few spaces on a line, so hyphenation has something to
// decide.
const std::u32string kLongWords =
    U"Extraordinarily uncomfortable circumstances notwithstanding, the international "
    U"representatives deliberated interminably about unquestionably incomprehensible "
    U"administrative responsibilities.";
// Counted from 0, the operators are characters 5, 10, 16 and 22; the emergency-break test expects
// its added break at 10.
const std::u32string kOperators = U"alpha/beta+gamma/delta+epsilon";

// A paragraph with the alignment, indent and title treatment of a test.
class SettableInput : public testing::FakeInputParagraph {
  public:
    using FakeInputParagraph::FakeInputParagraph;
    SymbolID alignment = kLineFittingLeft;
    // setUpParagraph does not touch this, so a justified paragraph still has a left-aligned last
    // line.
    SymbolID alignmentLast = kLineFittingLeft;
    float indent = 0;

    SymbolID getTextAlignment() const override { return alignment; }
    SymbolID getTextAlignmentLast() const override { return alignmentLast; }
    float getTextIndent() const override { return indent; }
    bool hasSection() const override { return true; }
};

// The numbers of one finished line, copied out so that they outlive the builder and the slot they
// came from.
struct Line {
    int32_t first = 0;
    // Inclusive, like first; the default of 0 to -1 is an empty range.
    int32_t last = -1;
    float natural = 0;
    float ratio = 0;
    bool hyphenated = false;
    float slotX = 0;  // the slot a line of total fit was built in
    float slotWidth = 0;
};

class LineFittingTest : public testing::RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        // The hyphenation system is shared through a static instance. Destroying it before
        // creating it gives each test a new one with its own resource opener, whatever ran before,
        // including the tests that destroy it halfway.
        HyphenationSystem::destroy();
        HyphenationSystem::create();
        HyphenationSystem::instance()->setResourceOpener(
            hyphenationResourceFolder(kDebianHyphenFolder));
    }
    void TearDown() override {
        // The layout was handed a plain pointer to the input, so it goes first and the input after
        // it.
        layout.reset();
        input.reset();
        HyphenationSystem::destroy();
        RunFixture::TearDown();
    }

    // A prepared and formatted paragraph in English at 20 px.
    void setUpParagraph(const std::u32string& text, SymbolID alignment, SymbolID hyphens,
                        float indent = 0, float fontSize = 20) {
        // Replaces the paragraph of the call before. References taken from the old layout, such as
        // one to its characters or glyphs, must not be used after this.
        input = std::make_unique<SettableInput>(testing::utf8(text));
        input->alignment = alignment;
        input->indent = indent;
        // The drop cap and the direction come from fixture members and not from parameters, so a
        // value once set holds for every later paragraph of the test until it is changed.
        input->dropCapChars = dropCapChars;
        auto s = style(fontSize);
        if (rightToLeft)
            s->setProperty(qzSymbol("bidi_direction"), testing::symbol(qzSymbol("rtl")), false);
        s->setProperty(qzSymbol("language"), testing::text("en-US"), false);
        s->setProperty(kHyphens, testing::symbol(hyphens), false);
        s->setProperty(qzSymbol("min_hyphen_word_length"),
                       qzsdk::PropertyValue::fromInt(5, qzsdk::PropertyValue::px), false);
        layout = std::make_unique<TextLayout>();
        layout->setUp(nullptr, nullptr, input.get(), std::move(s));
        layout->prepareAndFormat();
        // A failing ASSERT returns from this helper, which therefore has to stay void; the calling
        // test is not stopped by it.
        ASSERT_FALSE(layout->runs.empty());
        ASSERT_NE(layout->justifier, nullptr);
    }

    int32_t length() const { return static_cast<int32_t>(layout->characters->size()); }

    // Set-up of the next paragraph: its direction and drop-cap characters.
    bool rightToLeft = false;
    uint32_t dropCapChars = 0;

    // Both ends are inclusive, so a range whose last lies before its first gives an empty string.
    std::u32string textOf(int32_t first, int32_t last) const {
        std::u32string out;
        for (int32_t c = first; c <= last; ++c) out += (*layout->characters)[c].codePoint;
        return out;
    }

    // Every line of the paragraph fitted one at a time into the width.
    std::vector<Line> fitAll(float width) {
        std::vector<Line> lines;
        int32_t c = 0;
        const int32_t n = length();
        // Every accepted line takes at least one character, so a paragraph of n characters cannot
        // need more than n lines. The bound ends the loop even if that rule is broken.
        while (c < n && static_cast<int32_t>(lines.size()) <= n) {
            FittedLine f;
            EXPECT_EQ(layout->fitLine(0, width, c, f.builder), TextLayout::kFitted);
            // fitLine was given only the builder. This step works out the character range of the
            // line, so firstChar and lastChar must not be read before it.
            layout->describeFittedLine(f);
            // A line has to begin exactly where the last one ended. Otherwise the loop would skip
            // text or fit the same place again, so it records a failure and returns the lines made
            // so far.
            if (!f.hasLine() || f.firstChar != c) {
                ADD_FAILURE() << "no progress at " << c;
                break;
            }
            Line line{f.firstChar, f.lastChar, f.builder.getNaturalWidth(), f.builder.getRatio(),
                      f.builder.hyphenated};
            lines.push_back(line);
            // The history moves on by one line before this line's own mark is set, so the mark
            // belongs to the newest place. The next fitLine call reads it when it decides whether
            // to hyphenate.
            layout->currentSlot.shiftHyphenHistory();
            layout->currentSlot.markHyphenated(line.hyphenated);
            c = f.lastChar + 1;
        }
        return lines;
    }

    // Every line the total-fit breaker chooses, built through the paragraph adapters.
    std::vector<Line> breakAll(float width, ParagraphLineBreaker* keep = nullptr) {
        std::vector<Line> lines;
        auto breaker = createLineBreaker(*layout, width);
        // The order matters: hyphenation points are inserted between candidates already collected,
        // and the breaks are computed from both. A refusal at any step, such as a tab in the text,
        // returns no lines, which expectContiguous reports as a failure.
        if (!breaker || !collectParagraphCandidates(*breaker, *layout)) return lines;
        addParagraphHyphenation(*breaker, *layout);
        if (!breaker->computeBreaks(width)) return lines;
        TextLayoutLineSink sink(*layout, [&](text::LineSlot& slot, const FittedLine& f) {
            LineBuilder b = f.builder;
            lines.push_back(Line{f.firstChar, f.lastChar, b.getNaturalWidth(), b.getRatio(),
                                 b.hyphenated, slot.x, slot.width});
            // The sink wants a finished line, but the tests need just its numbers, so an empty
            // pointer is handed back.
            return std::unique_ptr<TextLine>();
        });
        text::LineSlot slot;
        slot.width = width;
        // The guard stops the loop after length() + 1 rounds, should the breaker report remaining
        // lines without using any up.
        for (int32_t guard = 0; breaker->remainingLineCount() > 0 && guard <= length(); ++guard) {
            // The slot is set again before each line because building one may change it: with an
            // indent of 15 the first line leaves x at 15 and the width 15 smaller, and the second
            // line must not inherit that.
            slot.x = 0;
            slot.width = width;
            breaker->nextLine(sink, slot, layout->justifier);
        }
        // Copied after the last line, so that the caller can compare the candidates and the chosen
        // breaks with the lines returned.
        if (keep != nullptr) *keep = *breaker;
        return lines;
    }

    std::string dump(const std::vector<Line>& lines) const {
        std::ostringstream out;
        for (const Line& l : lines) {
            char numbers[64];
            // A line that cannot reach its width has a ratio of plus or minus FLT_MAX, which is
            // written as a word instead of a number of 39 digits. A NaN fails the comparison too
            // and is written the same way.
            if (std::fabs(l.ratio) < 1e6f) {
                // One decimal of width and three of ratio are part of the golden format; another
                // precision would change the stored files.
                std::snprintf(numbers, sizeof numbers, "%.1f\t%.3f%s", l.natural, l.ratio,
                              l.hyphenated ? "\t-" : "");
            } else {
                std::snprintf(numbers, sizeof numbers, "%.1f\tunbounded%s", l.natural,
                              l.hyphenated ? "\t-" : "");
            }
            out << testing::utf8(textOf(l.first, l.last)) << "\t" << numbers << "\n";
        }
        return out.str();
    }

    // Declared before the layout on purpose of lifetime: members are destroyed in reverse order,
    // so the layout goes before the input it points to.
    std::unique_ptr<SettableInput> input;
    std::unique_ptr<TextLayout> layout;
};

// This file's folder.
fs::path sourceFolder() {
    return testing::sourceFolderOf(__FILE__);
}

// Together the checks show that no character is lost or taken twice: the first line starts at 0,
// each next one starts right after the last, and the final one ends at the last character. An
// empty list stops here, since front() needs an element.
void expectContiguous(const std::vector<Line>& lines, int32_t length, const char* name) {
    ASSERT_FALSE(lines.empty()) << name;
    EXPECT_EQ(lines.front().first, 0) << name;
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].first, lines[i - 1].last + 1) << name << " line " << i;
    EXPECT_EQ(lines.back().last, length - 1) << name;
}

TEST_F(LineFittingTest, GreedyFittingTable) {
    struct Case {
        const char* name;
        const std::u32string* text;
        SymbolID alignment;
        SymbolID hyphens;
        float width;
        bool expectHyphen;  // some line ends with a hyphen
    } cases[] = {
        {"ragged, no hyphenation", &kPlain, kLineFittingLeft, kNoneValue, 260, false},
        {"justified, no hyphenation", &kPlain, kLineFittingJustify, kNoneValue, 260, false},
        {"justified long words, hyphenation", &kLongWords, kLineFittingJustify, kAutoValue, 230,
         true},
        {"justified long words, none", &kLongWords, kLineFittingJustify, kNoneValue, 230, false},
        {"ragged long words narrow, hyphenation", &kLongWords, kLineFittingLeft, kAutoValue, 150,
         true},
        {"wide slot, one line", &kPlain, kLineFittingJustify, kAutoValue, 100000, false},
    };
    for (const Case& k : cases) {
        // Each case gets a new layout, as fitting may have left break flags and a hyphen history
        // in the old one.
        setUpParagraph(*k.text, k.alignment, k.hyphens);
        const auto lines = fitAll(k.width);
        expectContiguous(lines, length(), k.name);
        bool hyphen = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            hyphen = hyphen || l.hyphenated;
            // A line either fits or is a single word too long for the slot; a shrunk line
            // fits at its minimum width.
            if (l.natural > k.width + 0.01f) {
                // Trailing spaces do not count in the width, so they are removed before looking
                // for a space between words. "word " is still a single word, and may be too wide;
                // "two words" may not.
                std::u32string t = textOf(l.first, l.last);
                while (!t.empty() && t.back() == U' ') t.pop_back();
                EXPECT_EQ(t.find(U' '), std::u32string::npos) << k.name << " line " << i;
            }
            if (l.hyphenated) {
                // The hyphen is not a character of the paragraph, so the last character of such a
                // line is the letter before it.
                const uint32_t c = (*layout->characters)[l.last].codePoint;
                EXPECT_TRUE(u_isalpha(static_cast<UChar32>(c))) << k.name;
            }
        }
        // Works in both directions: a case that expects hyphens must show at least one, and the
        // others must show none at all.
        EXPECT_EQ(hyphen, k.expectHyphen) << k.name << "\n" << dump(lines);
        // Only the slot of 100000 is this wide, and it has to hold the whole paragraph.
        if (k.width > 10000) {
            EXPECT_EQ(lines.size(), 1u) << k.name;
        }
    }
}

TEST_F(LineFittingTest, AHyphenatedLineEndsAtADictionaryPoint) {
    setUpParagraph(kLongWords, kLineFittingJustify, kAutoValue);
    const auto lines = fitAll(230);
    const UnicodeEntryArray& chars = *layout->characters;
    auto system = HyphenationSystem::instance();
    int checked = 0;
    for (const Line& l : lines) {
        if (!l.hyphenated) continue;
        // The word around the break, from the dictionary.
        int32_t first = l.last;
        while (first > 0 && u_isalpha(static_cast<UChar32>(chars[first - 1].codePoint))) --first;
        // The two scans leave the word as first up to but not including end, so the lookup sees
        // the letters on both sides of the break.
        int32_t end = l.last + 1;
        while (end < length() && u_isalpha(static_cast<UChar32>(chars[end].codePoint))) ++end;
        // The settings come from the run that holds the break, so the dictionary asked here is the
        // one that belongs to that run's language.
        const TextRun& run = *layout->runAt(l.last);
        const HyphenationDictionaryInfo info = hyphenationSettingsOf(*layout, run);
        auto hyphenator = system->getHyphenator(info);
        ASSERT_NE(hyphenator, nullptr);
        int32_t start = first;
        auto mask = hyphenateWord(hyphenator.get(), chars, start, end, true, info);
        ASSERT_NE(mask, nullptr);
        // Positions in the mask count from the start of the word: for a word that starts at
        // character 10 and is broken after character 14, the mask is asked about 4.
        EXPECT_TRUE(mask->breakAfter(static_cast<uint32_t>(l.last - start)))
            << testing::utf8(textOf(first, end - 1)) << " at " << l.last - start;
        ++checked;
    }
    // Without a hyphenated line the loop would check nothing and still pass.
    EXPECT_GT(checked, 0);
}

TEST_F(LineFittingTest, HyphenatedLinesBeforeRaiseTheToleranceOfAJustifiedLine) {
    // Many spaces make the fitting line stretchable enough that the tolerance decides.
    std::u32string text;
    // Forty single letters with their spaces put 80 characters before the one long word, which
    // then meets the line end at some of the widths below.
    for (int i = 0; i < 40; ++i) text += U"a ";
    setUpParagraph(text + U"photography is fun", kLineFittingJustify, kAutoValue);
    // Over a range of widths: two hyphenated lines before never make the first line more
    // eager to hyphenate, and at some width they keep it from hyphenating.
    int lessEager = 0;
    for (float width = 500; width <= 800; width += 2) {
        bool hyphenated[2] = {};
        for (int h = 0; h < 2; ++h) {
            // Each bit stands for an earlier line: 0x0 is none hyphenated, 0x3 the last two. The
            // paragraph and the width are the same for both calls, so a different answer comes
            // from the history.
            layout->currentSlot.hyphenHistory = h == 0 ? 0x0 : 0x3;
            LineBuilder line;
            ASSERT_EQ(layout->fitLine(0, width, 0, line), TextLayout::kFitted);
            hyphenated[h] = line.hyphenated;
        }
        // Rules out the one wrong combination, a line hyphenated after two hyphenated lines but
        // not after none. The other three are allowed here.
        EXPECT_FALSE(!hyphenated[0] && hyphenated[1]) << width;
        if (hyphenated[0] && !hyphenated[1]) ++lessEager;
    }
    // Equal answers at every width would satisfy the check above, so at least one width has to
    // show the history at work.
    EXPECT_GT(lessEager, 0);
}

TEST_F(LineFittingTest, EmergencyBreaksSplitAnExpressionAfterItsOperators) {
    // Without a dictionary a word too long for the slot is not hyphenated, so the emergency
    // passes decide.
    HyphenationSystem::destroy();
    struct Case {
        const std::u32string text;
        float width;
        // Indexes into the whole paragraph, not into a line. In the first case 10 is the plus sign
        // that ends "beta+".
        std::vector<int32_t> added;  // characters that took an added break flag
        std::vector<std::u32string> lines;
    } cases[] = {
        // "beta+gamma/" overflows with two operators in it: a break after the plus sign.
        // "delta+epsilon" has one operator only: no operator break, the line is cut anywhere.
        {kOperators, 120, {10}, {U"alpha/", U"beta+", U"gamma/"}},
        // One operator in the whole word: no operator break is added.
        {U"alphabetagamma/deltaepsilonzeta", 120, {}, {}},
    };
    for (const Case& k : cases) {
        setUpParagraph(k.text, kLineFittingLeft, kNoneValue);
        // Emergency breaks are written into the flags of the layout's own characters, so the flags
        // have to be copied before fitting to tell the new ones from those that were there.
        std::vector<uint16_t> before;
        for (const UnicodeEntry& e : *layout->characters) before.push_back(e.flags);
        const auto lines = fitAll(k.width);
        expectContiguous(lines, length(), testing::utf8(k.text).c_str());
        std::vector<int32_t> added;
        for (int32_t c = 0; c < length(); ++c) {
            const bool now = (*layout->characters)[c].has(kBreakAllowed);
            if (now && (before[static_cast<size_t>(c)] & kBreakAllowed) == 0) added.push_back(c);
        }
        EXPECT_EQ(added, k.added) << testing::utf8(k.text) << "\n" << dump(lines);
        // Just the leading lines are listed. The text after them is cut wherever the width runs
        // out, which depends on the glyph widths, so the loop stops at the shorter of the two
        // lists.
        for (size_t i = 0; i < k.lines.size() && i < lines.size(); ++i)
            EXPECT_EQ(textOf(lines[i].first, lines[i].last), k.lines[i]) << dump(lines);
    }
}

TEST_F(LineFittingTest, ASlotNarrowerThanOneClusterStillMovesOnClusterByCluster) {
    setUpParagraph(U"Wide words", kLineFittingLeft, kNoneValue);
    // At 20 px no letter of this text is expected to fit into 3. Each line must take one cluster
    // all the same, or fitAll would stop for want of progress.
    const auto lines = fitAll(3);
    expectContiguous(lines, length(), "narrow");
    // One line per character, because each character of this text is a cluster of its own.
    ASSERT_EQ(lines.size(), static_cast<size_t>(length()));
    for (const Line& l : lines) EXPECT_EQ(l.first, l.last);
}

TEST_F(LineFittingTest, TabsAndControlsFitWithoutDividingByZero) {
    setUpParagraph(U"one\ttwo\tthree four\u0001five", kLineFittingLeft, kNoneValue);
    const auto lines = fitAll(400);
    expectContiguous(lines, length(), "tabs");
    EXPECT_EQ(lines.size(), 1u);
    for (const Line& l : lines) EXPECT_TRUE(std::isfinite(l.natural));
    // The control character takes no width.
    const GlyphEntry& control =
        (*layout->glyphs)[static_cast<uint32_t>((*layout->characters)[18].glyph)];
    // Character 18 is U+0001: "one", tab, "two" and tab fill 0 to 7, "three" 8 to 12, the space is
    // 13 and "four" ends at 17.
    EXPECT_EQ(control.advance, 0);
    // A font of size 0 has no space advance: a tab stop is then no width, never a division.
    setUpParagraph(U"one\ttwo", kLineFittingLeft, kNoneValue, 0, 0);
    {
        auto font = layout->runs.front().getFontInstance();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getSpaceAdvance(), 0);
    }
    const auto tiny = fitAll(400);
    expectContiguous(tiny, length(), "size 0");
    for (const Line& l : tiny) EXPECT_TRUE(std::isfinite(l.natural));
    // Back to 20 px, so that the refusal below is down to the tab and not to a font of size 0.
    setUpParagraph(U"one\ttwo\tthree four\u0001five", kLineFittingLeft, kNoneValue);
    // Total fit refuses a paragraph with a tab.
    auto breaker = createLineBreaker(*layout, 400);
    ASSERT_NE(breaker, nullptr);
    // Callers such as breakAll take this false as the sign to give up on total fit for the
    // paragraph.
    EXPECT_FALSE(collectParagraphCandidates(*breaker, *layout));
}

TEST_F(LineFittingTest, TheCallbackSeesEachAcceptedEndAndBreakAnywhereCutsInsideWords) {
    // No dictionary is left, so the ends reported below are word ends and no hyphenation points.
    HyphenationSystem::destroy();
    setUpParagraph(kPlain, kLineFittingLeft, kNoneValue);
    std::vector<float> seen;
    ParagraphCursor cursor;
    cursor.init(&layout->runs, layout->characters.get(), layout->glyphs.get(),
                ParagraphCursor::kGraphemeUnits);
    LineBuilder line;
    ASSERT_EQ(
        layout->fitLineAtWidth(
            0, 0, 260, false, [&](float natural, bool) { seen.push_back(natural); }, cursor, line),
        TextLayout::kFitted);
    ASSERT_GE(seen.size(), 3u);  // one per word end that fits
    // Each accepted end lies further along the line than the one before, so the widths must grow
    // strictly; an end reported twice would fail here.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_LE(seen.back(), 260);
    // The last end reported is the one the line keeps, so the two widths agree.
    EXPECT_NEAR(seen.back(), line.getNaturalWidth(), 0.01);

    // At the end of a page a paragraph that may break anywhere fills the width inside a word.
    layout->breakAnywhere = true;
    const auto lines = fitAll(95);
    expectContiguous(lines, length(), "anywhere");
    // A word break would leave the space at the end of the line; any other character shows that
    // the width was filled past it.
    EXPECT_NE(textOf(lines[0].first, lines[0].last).back(), U' ');
    // A line past the width is one that shrinks its spaces into it.
    for (const Line& l : lines) {
        if (l.natural > 95.01f) {
            std::u32string t = textOf(l.first, l.last);
            while (!t.empty() && t.back() == U' ') t.pop_back();
            // The reverse of the check in the greedy table. When a word may be cut anywhere, a
            // single long word is no reason to pass the width, so such a line must have spaces to
            // shrink.
            EXPECT_NE(t.find(U' '), std::u32string::npos) << dump(lines);
        }
    }
}

TEST_F(LineFittingTest, RightToLeftTextIsFittedInLogicalOrder) {
    HyphenationSystem::destroy();
    // The Latin words at the end put both directions into one paragraph. Lines are ranges in
    // logical order, so the check for gaps is the same as for Latin text.
    const std::u32string arabic =
        U"\u0643\u062A\u0628 \u0627\u0644\u0648\u0644\u062F \u0631\u0633\u0627\u0644\u0629 "
        U"\u0637\u0648\u064A\u0644\u0629 \u0625\u0644\u0649 \u0635\u062F\u064A\u0642\u0647 "
        U"\u0641\u064A \u0627\u0644\u0645\u062F\u064A\u0646\u0629 abc def";
    setUpParagraph(arabic, kLineFittingLeft, kNoneValue);
    const auto lines = fitAll(120);
    expectContiguous(lines, length(), "rtl");
    EXPECT_GT(lines.size(), 1u);
    for (const Line& l : lines) {
        std::u32string t = textOf(l.first, l.last);
        while (!t.empty() && t.back() == U' ') t.pop_back();
        if (l.natural > 120.01f) {
            // As in the greedy table, a line wider than the slot is accepted only if it is a
            // single word.
            EXPECT_EQ(t.find(U' '), std::u32string::npos) << dump(lines);
        }
    }
}

TEST_F(LineFittingTest, ForcedFitRunsToTheParagraphEnd) {
    setUpParagraph(kPlain, kLineFittingLeft, kNoneValue);
    // Set after the set-up, on the typography the layout will fit with. From here on the width no
    // longer ends a line.
    layout->typography->fitText = true;
    const auto lines = fitAll(100);
    ASSERT_EQ(lines.size(), 1u);
    // Shows that the single line really ran past the slot, and was not just short enough to fit.
    EXPECT_GT(lines[0].natural, 100);
}

TEST_F(LineFittingTest, AnnotationTextServicesFillAndHoldBack) {
    setUpParagraph(U"furigana", kLineFittingLeft, kNoneValue);
    LineBuilder whole;
    // A last index of -1 means up to the end of the paragraph. The range 5 to 2 at the end of this
    // test is empty instead and leaves no line.
    layout->fillLineBuilder(whole, 0, -1);
    ASSERT_TRUE(whole.hasLine());
    LineBuilder fitted;
    // The result is the index of the last character that fits: with no limit on the width that is
    // 7, for the eight letters.
    EXPECT_EQ(layout->fitAnnotationText(0, 0, FLT_MAX, fitted, false), length() - 1);
    EXPECT_NEAR(fitted.getNaturalWidth(), whole.getNaturalWidth(), 0.01);
    // The last argument holds back the final character, so the same unlimited width now ends at 6.
    EXPECT_EQ(layout->fitAnnotationText(0, 0, FLT_MAX, fitted, true), length() - 2);
    // Breaking anywhere: a width of about three letters holds about three.
    const float three = whole.getNaturalWidth() * 3 / 8 + 0.5f;
    const int32_t last = layout->fitAnnotationText(0, 0, three, fitted, false);
    // The width is three eighths of the whole plus half a pixel, but the letters differ in width,
    // so anything from two to five of them, last index 1 to 4, is accepted.
    EXPECT_GE(last, 1);
    EXPECT_LE(last, 4);
    LineBuilder empty;
    layout->fillLineBuilder(empty, 5, 2);
    EXPECT_FALSE(empty.hasLine());
}

// An annotation whose text fits up to a set character.
class FixedFitAnnotation : public TextAnnotation {
  public:
    // The annotation text is fixed at characters 0 to 9, and the tests choose the base range and
    // how much of the text fits.
    FixedFitAnnotation(int32_t baseStart, int32_t baseEnd, int32_t fits)
        : TextAnnotation(baseStart, baseEnd, 0, 9, false), fits_(fits) {}
    // Ignores the range and the width asked for, so the cut depends on the test's number and not
    // on fonts. A result of -1 means that not even the first character fits.
    int32_t measureRange(int32_t, int32_t, float, bool) override { return fits_; }

  private:
    int32_t fits_;
};

TEST_F(LineFittingTest, ARubyGroupTooWideForTheLineIsCutWithItsAnnotation) {
    struct Case {
        int32_t fits;  // the last annotation character that fits
        bool split;    // the group is cut in two; else its first characters leave it
    } cases[] = {{4, true}, {-1, false}};
    for (const Case& k : cases) {
        setUpParagraph(U"abcdefghijkl", kLineFittingLeft, kNoneValue);
        UnicodeEntryArray& chars = *layout->characters;
        for (int32_t c = 0; c <= 11; ++c) {
            // Every break inside the group is removed, the cast being needed because ~ widens the
            // flags to int. With the whole paragraph as one base, a line can end early only by
            // cutting the group.
            chars[c].flags &= static_cast<uint16_t>(~(kBreakAllowed | kBreakMandatory));
            chars[c].flags |= kAnnotationBase;
        }
        chars[0].flags |= kAnnotationGroupStart | kPerCharacterBaseB;
        chars[11].flags |= kAnnotationGroupEnd | kPerCharacterBaseC | kBreakMandatory;
        auto annotation = std::make_shared<FixedFitAnnotation>(0, 11, k.fits);
        // One annotation is entered under both the first and the last character of its base, so it
        // can be found from either end; cutting has to keep both entries right.
        layout->rubyAnnotations[0] = annotation;
        layout->rubyAnnotations[11] = annotation;
        LineBuilder whole;
        layout->fillLineBuilder(whole, 0, -1);
        // Room for about five and a half of the twelve letters, so the line end falls inside the
        // group.
        const float width = whole.getNaturalWidth() * 5.5f / 12;
        LineBuilder line;
        ASSERT_EQ(layout->fitLine(0, width, 0, line), TextLayout::kFitted);
        ASSERT_TRUE(line.hasLine());
        // The builder counts in glyphs, while flags and annotations go by character, so the index
        // is converted first.
        const int32_t s = layout->lastCharacterOfGlyph(line.lastIndex);
        EXPECT_LT(s, 11);
        if (k.split) {
            // The cut turns s into the end of one group and s + 1 into the start of the next, with
            // a break allowed between them.
            EXPECT_TRUE(chars[s].has(kPerCharacterBaseC));
            EXPECT_TRUE(chars[s].has(kBreakAllowed));
            EXPECT_TRUE(chars[s + 1].has(kAnnotationGroupStart));
            ASSERT_TRUE(layout->rubyAnnotations.count(s + 1));
            // The text is divided along with the base: with fits at 4, the first annotation keeps
            // text 0 to 4 over the base up to s, and a new one takes the text from 5 over the base
            // from s + 1 to 11.
            auto rest = layout->rubyAnnotations[s + 1];
            EXPECT_EQ(rest->getBaseStart(), s + 1);
            EXPECT_EQ(rest->getBaseEnd(), 11);
            EXPECT_EQ(rest->getTextStart(), k.fits + 1);
            EXPECT_EQ(annotation->getBaseEnd(), s);
            EXPECT_EQ(annotation->getTextEnd(), k.fits);
        } else {
            // Nothing of the annotation fits, so the characters on this line become plain text.
            // The same annotation moves on whole: its base now starts at s + 1 and its entry in
            // the map moves from 0 to there.
            EXPECT_FALSE(chars[0].has(kAnnotationBase));
            EXPECT_EQ(annotation->getBaseStart(), s + 1);
            EXPECT_TRUE(layout->rubyAnnotations.count(s + 1));
            EXPECT_FALSE(layout->rubyAnnotations.count(0));
        }
    }
}

// The paragraph's clusters read straight from its arrays, one per character group, as the
// breaker's own tests feed it: the adapter must give the same candidates.
class ArrayClusters : public BreakerClusterSource {
  public:
    explicit ArrayClusters(const TextLayout& layout) : layout_(layout) {}
    bool nextCluster(BreakerCluster& out) override {
        const UnicodeEntryArray& chars = *layout_.characters;
        const int32_t n = static_cast<int32_t>(chars.size());
        if (c_ >= n) return false;
        out = BreakerCluster{};
        const int32_t first = c_;
        int32_t last = c_;
        while (last + 1 < n && !chars[last].has(kClusterEnd)) ++last;
        c_ = last + 1;
        // Break flags are kept on the last character of a cluster, so they are read there, while
        // the glyph is looked up from the first.
        const UnicodeEntry& e = chars[last];
        out.lastChar = last;
        // Counts one glyph for the cluster, which suits the plain Latin paragraph this source is
        // used on but not clusters of several glyphs.
        out.advance = (*layout_.glyphs)[static_cast<uint32_t>(chars[first].glyph)].advance;
        out.mandatory = e.has(kBreakMandatory);
        out.opportunity = e.has(kBreakAllowed);
        out.clusterEnd = true;
        out.wordSpace = e.justifyClass == 46;
        out.hasSpace = e.codePoint == U' ';
        // The paragraph is taken as a single run: the first run's font gives the space advance for
        // all clusters, and the run edges lie at the first and the last character.
        auto font = layout_.runs.front().getFontInstance();
        out.spaceAdvance = font->getSpaceAdvance();
        out.runStart = first == 0;
        out.runEnd = last == n - 1;
        return true;
    }

  private:
    const TextLayout& layout_;
    int32_t c_ = 0;
};

TEST_F(LineFittingTest, TotalFitThroughTheAdaptersMatchesTheCoreOnTheSameClusters) {
    for (SymbolID alignment : {kLineFittingJustify, kLineFittingLeft}) {
        setUpParagraph(kPlain, alignment, kNoneValue, 15);
        const float width = 260;
        // A placeholder to be overwritten: breakAll assigns its own breaker to it once the lines
        // are built.
        ParagraphLineBreaker viaAdapters(BreakerSettings{}, width);
        const auto lines = breakAll(width, &viaAdapters);
        expectContiguous(lines, length(), "total fit");

        auto direct = createLineBreaker(*layout, width);
        ArrayClusters clusters(*layout);
        // The indent is passed by hand here, because this source knows nothing of the paragraph's
        // settings; it must be the 15 the adapters use.
        ASSERT_TRUE(direct->collectCandidates(clusters, input->getTextIndent()));
        ASSERT_TRUE(direct->computeBreaks(width));
        const auto& a = viaAdapters.getCandidates();
        const auto& b = direct->getCandidates();
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].charIndex, b[i].charIndex) << i;
            EXPECT_NEAR(a[i].width, b[i].width, 0.01) << i;
            EXPECT_NEAR(a[i].stretch, b[i].stretch, 0.01) << i;
            // The index of the candidate that starts the next line. These links are the chosen
            // breaks, so equal links mean equal lines.
            EXPECT_EQ(a[i].next, b[i].next) << i;
        }
        // Each built line is as wide as the breaker measured it, the indent on the first.
        int32_t start = 0;
        size_t lineIndex = 0;
        while (start < static_cast<int32_t>(a.size()) && lineIndex < lines.size()) {
            // A line covers the candidates from start up to the one before next: if the first
            // candidate has next 8, the line ends at candidate 7 and the second starts at 8.
            const int32_t end = a[start].next - 1;
            // The breaker counts the indent in the width of the first line, while the built line
            // has it in its slot, so 15 is taken off before comparing.
            const float measured =
                viaAdapters.lineWidth(start, end) - (start == 0 ? input->getTextIndent() : 0);
            EXPECT_NEAR(lines[lineIndex].natural, measured, 0.05) << "line " << lineIndex;
            EXPECT_EQ(lines[lineIndex].last, a[end].charIndex);
            start = end + 1;
            ++lineIndex;
        }
        // The loop stops at the end of either list, so this makes sure that no built line was left
        // over.
        EXPECT_EQ(lineIndex, lines.size());
        // The first line's slot starts after the indent and is narrower by it.
        ASSERT_GT(lines.size(), 1u);
        EXPECT_FLOAT_EQ(lines[0].slotX, 15);
        EXPECT_FLOAT_EQ(lines[0].slotWidth, width - 15);
        EXPECT_FLOAT_EQ(lines[1].slotX, 0);
        EXPECT_FLOAT_EQ(lines[1].slotWidth, width);
    }
}

TEST_F(LineFittingTest, TotalFitInsertsHyphenationPointsOfTheDictionary) {
    setUpParagraph(kLongWords, kLineFittingJustify, kAutoValue);
    auto breaker = createLineBreaker(*layout, 230);
    ASSERT_TRUE(collectParagraphCandidates(*breaker, *layout));
    const size_t plain = breaker->getCandidates().size();
    addParagraphHyphenation(*breaker, *layout);
    int hyphens = 0;
    for (const BreakCandidate& c : breaker->getCandidates()) {
        if (!c.isHyphen()) continue;
        ++hyphens;
        EXPECT_TRUE(u_isalpha(static_cast<UChar32>((*layout->characters)[c.charIndex].codePoint)));
        EXPECT_GT(c.endAdjust, 0);  // the hyphen's advance
    }
    // Inserting hyphenation points must leave the word ends alone: the list grows by exactly the
    // number of hyphens.
    EXPECT_EQ(breaker->getCandidates().size(), plain + static_cast<size_t>(hyphens));
    EXPECT_GT(hyphens, 5);
    // With hyphens none nothing is inserted.
    setUpParagraph(kLongWords, kLineFittingJustify, kNoneValue);
    breaker = createLineBreaker(*layout, 230);
    ASSERT_TRUE(collectParagraphCandidates(*breaker, *layout));
    // Counted again, since this is a new paragraph and its candidates are its own.
    const size_t before = breaker->getCandidates().size();
    addParagraphHyphenation(*breaker, *layout);
    EXPECT_EQ(breaker->getCandidates().size(), before);
}

// The cluster source reads a run's spacing, space advance and edge allowance once and keeps
// the ASCII hang answers: each cluster must carry what the run, its font and the justifier
// give directly.
TEST_F(LineFittingTest, ClusterSourceCarriesWhatRunFontAndJustifierGive) {
    // Mixes curly and straight quotes, dashes, an ellipsis and brackets, so that hanging
    // characters occur both inside and outside the ASCII range.
    const std::u32string punctuated =
        U"\u201CWell,\u201D she said\u2014\u2018it\u2019s late\u2026\u2019 \"Yes.\" "
        U"-- (maybe) 'so'; done.";
    for (const std::u32string* text : {&kPlain, &punctuated}) {
        for (const bool hanging : {false, true}) {
            setUpParagraph(*text, kLineFittingJustify, kNoneValue);
            ASSERT_NE(layout->justifier, nullptr);
            ParagraphClusterSource source(*layout, hanging);
            const UnicodeEntryArray& chars = *layout->characters;
            BreakerCluster c;
            int clusters = 0;
            int hung = 0;
            while (source.nextCluster(c)) {
                ASSERT_FALSE(c.formatFailed);
                // testedCount is the number of characters the cluster looked at, ending with
                // lastChar: a lastChar of 9 with a count of 2 gives 8.
                const int32_t first = c.lastChar - c.testedCount + 1;
                TextRun& run =
                    *std::find_if(layout->runs.begin(), layout->runs.end(), [&](const TextRun& r) {
                        return r.firstChar <= c.lastChar && c.lastChar <= r.lastChar;
                    });
                const auto font = run.getFontInstance();
                ASSERT_TRUE(font);
                EXPECT_EQ(c.letterSpacing, resolvedRun(run).letterSpacing);
                EXPECT_EQ(c.wordSpacing, resolvedRun(run).wordSpacing);
                EXPECT_EQ(c.spaceAdvance, font->getSpaceAdvance());
                int32_t hangAt = -1;
                // Finds the first hanging character of the cluster as an offset from first, not as
                // a paragraph index. Without hanging punctuation the loop does not run and -1
                // stays, which the source must report too.
                for (int32_t i = first; hanging && hangAt < 0 && i <= c.lastChar; ++i) {
                    const uint32_t code = chars[static_cast<size_t>(i)].codePoint;
                    if (layout->justifier->getHangType(code) == 2 ||
                        layout->justifier->getLineEndHangType(code) == 2) {
                        hangAt = i - first;
                    }
                }
                EXPECT_EQ(c.hangAt, hangAt) << "cluster ending at " << c.lastChar;
                EXPECT_EQ(c.edgeAllowance,
                          hanging ? layout->justifier->getEdgeAllowance(font.get()) : 0.0f);
                hung += hangAt >= 0 ? 1 : 0;
                ++clusters;
            }
            EXPECT_GT(clusters, 20);
            if (hanging && text == &punctuated) {
                // Makes sure the comparison has seen real hanging characters and not just a row of
                // -1.
                EXPECT_GT(hung, 5);
            }
        }
    }
}

// The paragraph walked cluster by cluster through the cursor, as the breaker's cluster source
// read it before the cluster record: the reference the record must match in every field.
struct WalkedCluster {
    BreakerCluster cluster;
    CharacterGroup group;
    // Stays -1 for the cluster that ends the walk because its run has no font.
    int32_t run = -1;
    bool zeroed = false;
};

// This changes the layout: it sets advances and cells of some glyphs. A test that compares the
// result with another walk has to keep a copy of the glyphs and set the paragraph up again.
std::vector<WalkedCluster> walkClusterByCluster(TextLayout& layout, bool hanging) {
    std::vector<WalkedCluster> out;
    if (!layout.characters || layout.characters->empty() || layout.runs.empty()) return out;
    const Justifier* justifier = layout.justifier;
    const UnicodeEntryArray& chars = *layout.characters;
    GlyphEntryVector& glyphs = *layout.glyphs;
    const uint32_t dropCap = layout.input ? layout.input->getDropCapChars() : 0;
    ParagraphCursor cursor = cursorOver(layout);
    cursor.seekToCharacter(0);
    int32_t previousRun = -1;
    int32_t previousLast = -1;
    for (bool more = !cursor.atEnd; more; more = stepPastGroup(cursor)) {
        WalkedCluster w;
        w.group = CharacterGroup{cursor.groupFirstChar, cursor.groupLastChar,
                                 cursor.groupFirstCluster, cursor.groupLastCluster, kOneToOne};
        BreakerCluster& c = w.cluster;
        TextRun* run = cursor.currentRun();
        const auto font = run != nullptr ? run->getFontInstance() : nullptr;
        // A missing font ends the walk with one failed cluster, and nothing after it is listed.
        if (!font) {
            c.formatFailed = true;
            out.push_back(w);
            break;
        }
        w.run = cursor.run;
        const bool runChanged = cursor.run != previousRun;
        previousRun = cursor.run;
        // Characters that the cluster before has covered are not tested twice. If that one ended
        // at 6 and this group spans 5 to 8, the tested part starts at 7 and its count is 2.
        const int32_t first = std::max(previousLast + 1, cursor.groupFirstChar);
        const int32_t last = cursor.groupLastChar;
        previousLast = std::max(previousLast, last);
        // The space right after the drop cap takes no room: with one drop-cap character, in "A
        // story", that is character 1. White space further on keeps its width.
        const bool dropCapSpace =
            dropCap > 0 && cursor.groupFirstChar == static_cast<int32_t>(dropCap) &&
            u_isUWhiteSpace(static_cast<UChar32>(chars[cursor.groupFirstChar].codePoint));
        if (dropCapSpace || cursor.isControl()) {
            cursor.setClusterAdvance(0);
            // The test compares these cell values for every glyph, so they have to be the very
            // ones the cluster record writes.
            glyphs[static_cast<uint32_t>(cursor.groupFirstCluster)].cellStart = FLT_MAX;
            glyphs[static_cast<uint32_t>(cursor.groupFirstCluster)].cellEnd = FLT_MIN;
            w.zeroed = true;
        }
        for (int32_t g = cursor.groupFirstCluster; g <= cursor.groupLastCluster; ++g) {
            const float a = glyphs[static_cast<uint32_t>(g)].advance;
            // An advance of FLT_MAX is a marker and not a width; added in, it would swallow the
            // rest of the sum.
            if (a != FLT_MAX) c.advance += a;
        }
        c.lastChar = last;
        const UnicodeEntry& tail = chars[last];
        c.mandatory = tail.has(kBreakMandatory);
        c.opportunity = tail.has(kBreakAllowed);
        c.clusterEnd = tail.has(kClusterEnd);
        c.noBreakRun = cursor.isNoBreakRun();
        c.wordSpace = tail.justifyClass == 46;
        for (int32_t k = first; k <= last; ++k) {
            if (chars[k].codePoint == 0x09) c.hasTab = true;
            if (isSpaceForJustification(chars[k].codePoint, true)) c.hasSpace = true;
        }
        c.letterSpacing = resolvedRun(*run).letterSpacing;
        c.wordSpacing = resolvedRun(*run).wordSpacing;
        c.spaceAdvance = font->getSpaceAdvance();
        c.testedCount = last - first + 1;
        if (hanging && justifier != nullptr) {
            c.edgeAllowance = justifier->getEdgeAllowance(font.get());
            for (int32_t k = first; k <= last && c.hangAt < 0; ++k) {
                if (justifier->getHangType(chars[k].codePoint) == 2 ||
                    justifier->getLineEndHangType(chars[k].codePoint) == 2) {
                    c.hangAt = k - first;
                }
            }
        }
        // A cluster starts a run when the cursor has just moved into another run or stands on the
        // run's first glyph. The box edges below are read for such clusters only and stay at their
        // defaults elsewhere.
        c.runStart = runChanged || cursor.groupFirstCluster == run->firstGlyph;
        c.runEnd = cursor.groupLastCluster == run->lastGlyph;
        if (c.runStart) {
            // Border and padding are added up, while the margin is kept apart in its own field;
            // the end of the run is treated the same way.
            c.startEdge =
                run->getBoxEdge(runsym::kBorderWeightLeft) + run->getBoxEdge(runsym::kPaddingLeft);
            c.startMargin = run->getBoxEdge(runsym::kMarginLeft);
        }
        if (c.runEnd) {
            c.endEdge = run->getBoxEdge(runsym::kBorderWeightRight) +
                        run->getBoxEdge(runsym::kPaddingRight);
            c.endMargin = run->getBoxEdge(runsym::kMarginRight);
        }
        out.push_back(w);
        // The tab's own cluster is still listed and then the walk ends, because total fit refuses
        // the paragraph. The record must stop at the same cluster, or the two sizes would differ.
        if (c.hasTab) break;
    }
    return out;
}

void expectSameCluster(const BreakerCluster& a, const BreakerCluster& b, const std::string& where) {
    // The fields are compared for exact equality, floats included, and with EXPECT, so that one
    // run shows all the fields that differ.
    EXPECT_EQ(a.formatFailed, b.formatFailed) << where;
    EXPECT_EQ(a.advance, b.advance) << where;
    EXPECT_EQ(a.lastChar, b.lastChar) << where;
    EXPECT_EQ(a.hasTab, b.hasTab) << where;
    // The reference walk does not set this field, so the record has to leave it at its default as
    // well.
    EXPECT_EQ(a.lastOfGroup, b.lastOfGroup) << where;
    EXPECT_EQ(a.mandatory, b.mandatory) << where;
    EXPECT_EQ(a.opportunity, b.opportunity) << where;
    EXPECT_EQ(a.clusterEnd, b.clusterEnd) << where;
    EXPECT_EQ(a.noBreakRun, b.noBreakRun) << where;
    EXPECT_EQ(a.wordSpace, b.wordSpace) << where;
    EXPECT_EQ(a.hasSpace, b.hasSpace) << where;
    EXPECT_EQ(a.letterSpacing, b.letterSpacing) << where;
    EXPECT_EQ(a.wordSpacing, b.wordSpacing) << where;
    EXPECT_EQ(a.spaceAdvance, b.spaceAdvance) << where;
    EXPECT_EQ(a.hangAt, b.hangAt) << where;
    EXPECT_EQ(a.testedCount, b.testedCount) << where;
    EXPECT_EQ(a.edgeAllowance, b.edgeAllowance) << where;
    EXPECT_EQ(a.runStart, b.runStart) << where;
    EXPECT_EQ(a.runEnd, b.runEnd) << where;
    EXPECT_EQ(a.startEdge, b.startEdge) << where;
    EXPECT_EQ(a.startMargin, b.startMargin) << where;
    EXPECT_EQ(a.endEdge, b.endEdge) << where;
    EXPECT_EQ(a.endMargin, b.endMargin) << where;
}

// The cluster record, filled in one walk, against the cluster-by-cluster walk through the
// cursor: every record field, the glyphs it zeroes and the candidates collected from it, on
// paragraphs of plain story text, mixed scripts, right to left, combining marks, ligatures,
// soft hyphens, controls, a drop cap and a TAB, and on random mixes of them.
TEST_F(LineFittingTest, ClusterRecordMatchesTheClusterByClusterWalk) {
    const std::vector<std::u32string> pieces = {
        U"The lamp by the river ",
        U"walked slowly under a grey sky, ",
        U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ",
        U"\u0643\u062A\u0628 \u0627\u0644\u0648\u0644\u062F ",
        U"cafe\u0301 na\u0308ive \u1EC7 ",
        U"office affluent flow fjord ",
        U"hy\u00ADphen\u00ADated ",
        U"\u201CWell,\u201D she said\u2014\u2018late\u2026\u2019 ",
        U"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002 ",
        U"\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E ",
        U"x\u0001y ",
        U"(maybe) 'so'; done. ",
        U"\U0001F600 smile ",
    };
    std::vector<std::u32string> texts = {kPlain, kLongWords};
    for (const std::u32string& p : pieces) texts.push_back(p + p + U"end.");
    texts.push_back(U"A story with a drop cap.");
    texts.push_back(U"Before the tab\tafter it.");
    uint32_t seed = 88;
    const auto next = [&seed](uint32_t n) {
        // A small generator with a fixed start value, so every run tests the same mixes. The upper
        // bits are used because the low bits of such a generator repeat after a short period.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int i = 0; i < 24; ++i) {
        std::u32string t;
        const uint32_t count = 1 + next(8);
        for (uint32_t k = 0; k < count; ++k)
            t += pieces[next(static_cast<uint32_t>(pieces.size()))];
        texts.push_back(t);
    }
    int records = 0, zeroed = 0, groups = 0, hung = 0, rightToLeftRuns = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Variant 0 is plain, 1 turns on hanging punctuation and 2 sets the paragraph right to
        // left.
        for (const int variant : {0, 1, 2}) {
            const bool hanging = variant == 1;
            rightToLeft = variant == 2;
            dropCapChars = texts[i].starts_with(U"A story") ? 1 : 0;
            const std::string where =
                "text " + std::to_string(i) + " variant " + std::to_string(variant);
            setUpParagraph(texts[i], kLineFittingJustify, kNoneValue);
            const std::vector<WalkedCluster> walked = walkClusterByCluster(*layout, hanging);
            // The glyphs are copied after the walk, with its changes in them, as the paragraph is
            // about to be set up again.
            const GlyphEntryVector walkedGlyphs = *layout->glyphs;
            ParagraphLineBreaker byWalk(BreakerSettings::of(*input, 20, hanging), 300);
            {
                size_t k = 0;
                // Plays the walked clusters back to the breaker one at a time, so that its
                // candidates come from the reference and not from the layout.
                struct Replay final : BreakerClusterSource {
                    const std::vector<WalkedCluster>* all;
                    size_t* at;
                    bool nextCluster(BreakerCluster& out) override {
                        if (*at >= all->size()) return false;
                        out = (*all)[(*at)++].cluster;
                        return true;
                    }
                } replay;
                replay.all = &walked;
                replay.at = &k;
                byWalk.collectCandidates(replay, 7);
            }

            // The walk has changed the glyphs, so the record is filled from an untouched
            // paragraph; otherwise it would find advances already set to zero.
            setUpParagraph(texts[i], kLineFittingJustify, kNoneValue);
            ParagraphClusters record;
            record.fill(*layout, hanging);
            ASSERT_EQ(record.records().size(), walked.size()) << where;
            for (size_t k = 0; k < walked.size(); ++k) {
                const ClusterRecord& r = record.records()[k];
                const std::string at = where + " cluster " + std::to_string(k);
                expectSameCluster(record.breakerCluster(k), walked[k].cluster, at);
                EXPECT_EQ(r.firstChar, walked[k].group.firstChar) << at;
                EXPECT_EQ(r.lastChar, walked[k].group.lastChar) << at;
                EXPECT_EQ(r.firstCluster, walked[k].group.firstCluster) << at;
                EXPECT_EQ(r.lastCluster, walked[k].group.lastCluster) << at;
                EXPECT_EQ(r.run, walked[k].run) << at;
                EXPECT_EQ(r.has(ClusterRecord::kZeroed), walked[k].zeroed) << at;
                ++records;
                // What the cases must reach for the comparison to mean something.
                zeroed += walked[k].zeroed ? 1 : 0;
                groups += r.lastChar > r.firstChar || r.lastCluster > r.firstCluster ? 1 : 0;
                hung += r.hangAt >= 0 ? 1 : 0;
                // An odd bidi level means right to left.
                rightToLeftRuns +=
                    r.run >= 0 && (layout->runs[static_cast<size_t>(r.run)].bidiLevel & 1) != 0;
            }
            // The walk without the group table (the lookups searched each time) fills the same
            // record: the table's shortcuts change nothing.
            ASSERT_TRUE(layout->glyphs->groups.answersFor(
                layout->characters->data(), layout->characters->data() + layout->characters->size(),
                layout->glyphs->count))
                << where;
            ParagraphClusters searched;
            // Dropping the table makes the second fill search for each group. The assertion before
            // it shows that the first fill did have a valid table to read.
            layout->glyphs->groups.reset();
            searched.fill(*layout, hanging);
            ASSERT_EQ(searched.records().size(), record.records().size()) << where;
            for (size_t k = 0; k < searched.records().size(); ++k) {
                const ClusterRecord& r = record.records()[k];
                const ClusterRecord& q = searched.records()[k];
                const std::string at = where + " cluster " + std::to_string(k);
                EXPECT_EQ(std::tie(q.firstChar, q.lastChar, q.firstCluster, q.lastCluster,
                                   q.newFirstChar, q.run, q.hangAt, q.flags),
                          std::tie(r.firstChar, r.lastChar, r.firstCluster, r.lastCluster,
                                   r.newFirstChar, r.run, r.hangAt, r.flags))
                    << at;
                // Compares the bits, which tells 0 from -0 and lets equal NaNs pass, where ==
                // would do neither.
                EXPECT_EQ(std::memcmp(&q.advance, &r.advance, sizeof q.advance), 0) << at;
            }
            const GlyphEntryVector& glyphs = *layout->glyphs;
            // Checked after both fills, so the second one must not have changed the glyphs any
            // further.
            ASSERT_EQ(glyphs.count, walkedGlyphs.count) << where;
            for (uint32_t g = 0; g < glyphs.count; ++g) {
                EXPECT_EQ(glyphs[g].advance, walkedGlyphs[g].advance) << where << " glyph " << g;
                EXPECT_EQ(glyphs[g].cellStart, walkedGlyphs[g].cellStart)
                    << where << " glyph " << g;
                EXPECT_EQ(glyphs[g].cellEnd, walkedGlyphs[g].cellEnd) << where << " glyph " << g;
            }
            // The breaker collects the same candidates from the record, bit for bit.
            ParagraphLineBreaker byRecord(BreakerSettings::of(*input, 20, hanging), 300);
            byRecord.collectCandidates(record, 7);
            const auto& a = byWalk.getCandidates();
            const auto& b = byRecord.getCandidates();
            ASSERT_EQ(a.size(), b.size()) << where;
            EXPECT_EQ(byWalk.getForcedBreakCount(), byRecord.getForcedBreakCount()) << where;
            for (size_t k = 0; k < a.size(); ++k) {
                EXPECT_EQ(std::memcmp(&a[k], &b[k], sizeof a[k]), 0) << where << " candidate " << k;
            }
        }
    }
    rightToLeft = false;
    dropCapChars = 0;
    // Lower limits on what the texts have reached. If a change to the pieces or the shaping leaves
    // a kind of cluster out, these fail instead of the comparison passing on too little.
    EXPECT_GT(records, 3000);
    EXPECT_GT(zeroed, 2);
    EXPECT_GT(groups, 50);
    EXPECT_GT(hung, 20);
    EXPECT_GT(rightToLeftRuns, 500);
}

// What a measuring walk leaves in a builder and the glyphs, bit for bit.
std::vector<float> measuredState(const LineBuilder& b, const GlyphEntryVector& glyphs) {
    // Everything is turned into a float so that a single memcmp compares the lot. Indexes convert
    // exactly as long as they stay within 2 to the power of 24, far above the length of these
    // texts.
    std::vector<float> out = {b.getNaturalWidth(),
                              b.getMinWidth(),
                              static_cast<float>(b.firstIndex),
                              static_cast<float>(b.lastIndex),
                              static_cast<float>(b.committedIndex),
                              static_cast<float>(b.prevClass),
                              b.prevFontSize,
                              static_cast<float>(b.lastFlags),
                              static_cast<float>(b.state),
                              b.trailingAllowance,
                              b.trailingHang,
                              b.leadingHang,
                              b.lineEndGlue.getNatural(),
                              b.pendingSpace.getNatural()};
    // The advances belong to the state, because measuring may change glyphs too, not only the
    // builder.
    for (uint32_t g = 0; g < glyphs.count; ++g) out.push_back(glyphs[g].advance);
    return out;
}

// Measuring lines with the groups taken from the paragraph's cluster record against the
// cursor's own walk (the record taken away): the same builder and glyphs, bit for bit, for lines
// from every record's group to several ends, across TABs, controls, a drop cap, groups, right to
// left and hanging punctuation.
TEST_F(LineFittingTest, MeasuringFromTheClusterRecordMatchesTheCursorWalk) {
    const std::vector<std::u32string> texts = {
        kPlain,
        U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and back again.",
        U"cafe\u0301 na\u0308ive \u1EC7 office affluent flow fjord end.",
        U"\u201CWell,\u201D she said\u2014\u2018late\u2026\u2019 (maybe) 'so'; done.",
        U"\u0928\u092E\u0938\u094D\u0924\u0947 x\u0001y \U0001F600 smile",
        U"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002 hy\u00ADphen\u00ADated end.",
        U"A story with a drop cap.",
        U"Before the tab\tafter it and more words.",
    };
    int fromRecord = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        for (const int variant : {0, 1, 2}) {
            rightToLeft = variant == 2;
            dropCapChars = texts[i].starts_with(U"A story") ? 1 : 0;
            setUpParagraph(texts[i], kLineFittingJustify, kNoneValue);
            if (variant == 1) {
                layout->typography->hangingPunctuation = true;
                // Letters joined with the punctuation after them into groups of two
                // characters on two clusters, whose last character may hang.
                UnicodeEntryArray& chars = *layout->characters;
                for (size_t c = 0; c + 1 < texts[i].size(); ++c) {
                    const char32_t next = texts[i][c + 1];
                    if (!u_isalpha(static_cast<UChar32>(texts[i][c])) ||
                        (next != U'.' && next != U',' && next != U'\u2019')) {
                        continue;
                    }
                    const int32_t g = chars[c].glyph;
                    // The two characters are joined only if their glyphs are neighbours in the
                    // same order. In "done." the e and the full stop then form one group of two
                    // characters on two clusters.
                    if (g >= 0 && chars[c + 1].glyph == g + 1) {
                        setGroupMapping(chars, *layout->glyphs, static_cast<int32_t>(c),
                                        static_cast<int32_t>(c + 1), g, g + 1);
                    }
                }
                // The table still describes the groups from before the joining, so it is built
                // anew before anything reads it.
                layout->glyphs->groups.build(chars, *layout->glyphs);
            }
            auto breaker = createLineBreaker(*layout, 300);
            ASSERT_NE(breaker, nullptr);
            // Called for what it leaves behind, the layout's cluster record. The answer is not
            // used, as the text with the tab is refused but still leaves a record to measure from.
            collectParagraphCandidates(*breaker, *layout);
            ASSERT_NE(layout->clusterRecord, nullptr);
            ASSERT_TRUE(layout->clusterRecord->describes(*layout));
            const std::vector<ClusterRecord> records = layout->clusterRecord->records();
            const int32_t n = length();
            // Takes two records and skips the third, 0, 1, 3, 4, 6, 7 and so on, to keep the
            // number of lines down.
            for (size_t k = 0; k < records.size(); k += 1 + k % 3) {
                const int32_t first = records[k].firstChar;
                for (const int32_t last : {first, first + 4, first + 17, n - 1}) {
                    if (last >= n) continue;
                    const std::string where = "text " + std::to_string(i) + " variant " +
                                              std::to_string(variant) + " from " +
                                              std::to_string(first) + " to " + std::to_string(last);
                    BrokenLine line;
                    line.firstChar = first;
                    line.lastChar = last;
                    line.alignment = kLineFittingJustify;
                    // Points the record at the group the line starts with. If the index has moved
                    // after the line is built, the groups were taken from the record, which is
                    // what the count below relies on.
                    layout->clusterRecord->resumeAt = k;
                    FittedLine viaRecord;
                    layout->buildBrokenLine(line, 300, nullptr, viaRecord);
                    fromRecord += layout->clusterRecord->resumeAt != k ? 1 : 0;
                    const std::vector<float> a = measuredState(viaRecord.builder, *layout->glyphs);
                    // With the record moved out, the layout has to walk with the cursor for the
                    // same line. It is put back straight after, before the next line needs it.
                    std::unique_ptr<ParagraphClusters> kept = std::move(layout->clusterRecord);
                    FittedLine viaCursor;
                    layout->buildBrokenLine(line, 300, nullptr, viaCursor);
                    layout->clusterRecord = std::move(kept);
                    const std::vector<float> b = measuredState(viaCursor.builder, *layout->glyphs);
                    ASSERT_EQ(a.size(), b.size()) << where;
                    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
                        << where;
                }
            }
        }
    }
    rightToLeft = false;
    dropCapChars = 0;
    // Most walks went through the record.
    EXPECT_GT(fromRecord, 1000);
}

// The record stops describing the paragraph once its groups or runs may have changed: a
// rebuilt or reset group table (even over the same arrays), a run with other bounds, a run
// more.
TEST_F(LineFittingTest, TheClusterRecordStopsDescribingAChangedParagraph) {
    struct Case {
        const char* name;
        std::function<void(TextLayout&)> change;
        bool describes;
    } cases[] = {
        {"unchanged", [](TextLayout&) {}, true},
        {"table rebuilt", [](TextLayout& l) { l.glyphs->groups.build(*l.characters, *l.glyphs); },
         false},
        {"table reset", [](TextLayout& l) { l.glyphs->groups.reset(); }, false},
        {"run bounds", [](TextLayout& l) { l.runs.front().lastGlyph -= 1; }, false},
        {"run split",
         [](TextLayout& l) {
             auto run = l.runs.begin();
             l.isolateRunRange(run, 4, 9);
         },
         false},
    };
    for (const Case& k : cases) {
        // Each change is made to a paragraph of its own, so an earlier one cannot be the reason
        // the record stops describing it.
        setUpParagraph(kPlain, kLineFittingJustify, kNoneValue);
        auto breaker = createLineBreaker(*layout, 300);
        collectParagraphCandidates(*breaker, *layout);
        ASSERT_NE(layout->clusterRecord, nullptr);
        // Nothing tells the record about the change; describes has to notice it from the layout it
        // is given.
        k.change(*layout);
        EXPECT_EQ(layout->clusterRecord->describes(*layout), k.describes) << k.name;
    }
}

// The group step that reads the group table against the cursor's own step cluster by cluster,
// from every character a line may start at: the same position, run and group after each step,
// on plain text, right to left, combining marks, ligatures, controls and emoji.
TEST_F(LineFittingTest, GroupStepMatchesTheClusterByClusterStep) {
    const std::vector<std::u32string> texts = {
        kPlain,
        U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and back",
        U"cafe\u0301 na\u0308ive \u1EC7 office affluent flow fjord",
        U"\u0928\u092E\u0938\u094D\u0924\u0947 x\u0001y \U0001F600 smile",
        U"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002 (maybe) 'so'; done.",
    };
    int steps = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        for (const bool rtl : {false, true}) {
            rightToLeft = rtl;
            setUpParagraph(texts[i], kLineFittingJustify, kNoneValue);
            const auto n = static_cast<int32_t>(texts[i].size());
            // Starting at every character includes those in the middle of a group, such as a
            // combining mark, where a line would not normally begin.
            for (int32_t start = 0; start < n; ++start) {
                ParagraphCursor byTable = cursorOver(*layout);
                byTable.seekToCharacter(start);
                ParagraphCursor byClusters = byTable;
                byClusters.seekToCharacter(start);
                for (int32_t guard = 0; guard <= n; ++guard) {
                    const std::string where = "text " + std::to_string(i) + " from " +
                                              std::to_string(start) + " step " +
                                              std::to_string(guard);
                    const bool a = stepPastGroup(byTable);
                    const bool b = stepPastGroupByClusters(byClusters);
                    // Has to stop the test, because two cursors that disagree about the end would
                    // be out of step for all the comparisons after it. The positions are compared
                    // after the last step as well.
                    ASSERT_EQ(a, b) << where;
                    EXPECT_EQ(byTable.cluster, byClusters.cluster) << where;
                    EXPECT_EQ(byTable.charIndex, byClusters.charIndex) << where;
                    EXPECT_EQ(byTable.run, byClusters.run) << where;
                    EXPECT_EQ(byTable.groupFirstChar, byClusters.groupFirstChar) << where;
                    EXPECT_EQ(byTable.groupLastChar, byClusters.groupLastChar) << where;
                    EXPECT_EQ(byTable.groupFirstCluster, byClusters.groupFirstCluster) << where;
                    EXPECT_EQ(byTable.groupLastCluster, byClusters.groupLastCluster) << where;
                    EXPECT_EQ(byTable.atEnd, byClusters.atEnd) << where;
                    EXPECT_EQ(byTable.atStart, byClusters.atStart) << where;
                    if (!a) break;
                    ++steps;
                }
            }
        }
    }
    rightToLeft = false;
    EXPECT_GT(steps, 1000);
}

TEST_F(LineFittingTest, BreakerFactsFollowTheLayout) {
    setUpParagraph(kPlain, kLineFittingJustify, kNoneValue);
    EXPECT_TRUE(ParagraphLineBreaker::isApplicable(layout->breakerFacts(), *input));
    layout->breakerFailedElement = input->getParagraphId();
    // A failed paragraph is refused only while the layout stands inside it: at character 10 it is,
    // and back at 0, with the failure still noted, total fit may be tried again.
    layout->nextChar = 10;
    EXPECT_FALSE(ParagraphLineBreaker::isApplicable(layout->breakerFacts(), *input));
    layout->nextChar = 0;
    EXPECT_TRUE(ParagraphLineBreaker::isApplicable(layout->breakerFacts(), *input));
    // A single ruby annotation is enough to rule total fit out, even at the start of the
    // paragraph.
    layout->rubyAnnotations[3] = std::make_shared<TextAnnotation>(3, 4, 0, 1, false);
    EXPECT_FALSE(ParagraphLineBreaker::isApplicable(layout->breakerFacts(), *input));
}

// Per-line dumps (text, natural width, ratio) of a few paragraphs, greedy and total fit,
// against the files kept beside this test; QZ_UPDATE_GOLDEN=1 writes them again.
TEST_F(LineFittingTest, GoldenLineDumps) {
    struct Case {
        const char* name;
        const std::u32string* text;
        SymbolID alignment;
        SymbolID hyphens;
        float width;
    } cases[] = {
        {"plain_ragged_260", &kPlain, kLineFittingLeft, kNoneValue, 260},
        {"plain_justified_300", &kPlain, kLineFittingJustify, kAutoValue, 300},
        {"long_justified_230", &kLongWords, kLineFittingJustify, kAutoValue, 230},
    };
    const fs::path folder = sourceFolder() / "golden" / "line_fitting";
    // The variable counts as soon as it is set, whatever its value, so setting it to 0 writes the
    // files too.
    const bool update = std::getenv("QZ_UPDATE_GOLDEN") != nullptr;
    for (const Case& k : cases) {
        setUpParagraph(*k.text, k.alignment, k.hyphens);
        std::string text = "# greedy\n" + dump(fitAll(k.width));
        // Set up again because the greedy pass may have changed break flags and the hyphen
        // history, which would show in the total-fit lines.
        setUpParagraph(*k.text, k.alignment, k.hyphens);
        text += "# total fit\n" + dump(breakAll(k.width));
        const fs::path file = folder / (std::string(k.name) + ".txt");
        if (update) {
            fs::create_directories(folder);
            // Binary mode here and in the reading below keeps line ends as they are, so the text
            // compares equal byte for byte on every platform.
            std::ofstream(file, std::ios::binary) << text;
            // An update run writes and compares nothing, so its passing says nothing about the
            // lines; the new files need a look before they are kept.
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(text, expected.str()) << k.name;
    }
}

}  // namespace
}  // namespace qz
