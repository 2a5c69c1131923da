// The total-fit line breaker: candidates from a cluster walk, the chosen breaks against a
// search of every break set under the same line costs, line positioning and re-fitting.
#include "qz/render/text/ParagraphLineBreaker.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "qz/render/text/LineSlot.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/FakeInputParagraph.h"

namespace qz {
namespace {

// Alignment names used throughout the tests. One pair goes into the settings as the alignment of
// ordinary lines and of lines that end at a forced break.
constexpr qzsdk::SymbolID kParagraphLineBreakerJustify = qzsdk::qzSymbol("justify");
constexpr qzsdk::SymbolID kParagraphLineBreakerLeft = qzsdk::qzSymbol("left");
constexpr qzsdk::SymbolID kCenter = qzsdk::qzSymbol("center");
// Width of each word space and also the stretch it contributes, so the expected widths and
// stretches both grow by 5 per space.
constexpr float kParagraphLineBreakerSpace = 5;
constexpr float kEm = 10;

// Words of given widths separated by single spaces; a word may carry hyphenation points
// (widths from the word start) and a tab or a forced break after it.
struct Word {
    float width;
    std::vector<float> points = {};
    // Carried by the space cluster after the word, so it has no effect on the last word, which has
    // no space. The tab flag sits on the word cluster itself and works there too.
    bool forcedAfter = false;
    bool tab = false;
};

// Feeds the breaker by alternating one cluster for a word with one for the space after it. The
// walk can be made once, because nothing resets its position, while pointsIn reads only the word
// tables and still works after the walk is used up.
class WordSource : public BreakerClusterSource, public HyphenPointSource {
  public:
    // Gives each word four characters plus one per hyphenation point, then one character for the
    // space. Words {30}, {40, {12, 25}}, {10} get starts 0, 5, 12 and inclusive ends 3, 10, 15.
    explicit WordSource(std::vector<Word> words) : words(std::move(words)) {
        int32_t c = 0;
        // The parameter of the same name has been moved from, so the loop must go through the
        // member.
        for (const Word& w : this->words) {
            int32_t length = 4 + static_cast<int32_t>(w.points.size());
            starts.push_back(c);
            c += length;
            ends.push_back(c - 1);
            c += 1;  // the space
        }
    }

    // Returns false once the words are used up. The word index advances after the space, or
    // directly after the last word, so the walk ends on a word and not on a space.
    bool nextCluster(BreakerCluster& out) override {
        if (word >= words.size()) return false;
        out = BreakerCluster{};
        const Word& w = words[word];
        if (!inSpace) {
            out.advance = w.width;
            out.lastChar = ends[word];
            out.hasTab = w.tab;
            bool last = word + 1 == words.size();
            inSpace = !last;
            if (last) ++word;
            return true;
        }
        out.advance = kParagraphLineBreakerSpace;
        out.lastChar = ends[word] + 1;
        out.hasSpace = true;
        out.wordSpace = true;
        out.spaceAdvance = kParagraphLineBreakerSpace;
        // The line may break after the space, which makes the space the last character of the line
        // before the break.
        out.opportunity = true;
        out.mandatory = w.forcedAfter;
        inSpace = false;
        ++word;
        return true;
    }

    // Reports points only for words that lie wholly inside the inclusive segment. Point k sits on
    // character start + k + 1, which is inside the word because of the extra character per point.
    // The final 3 is the width added at the line end when that point is used.
    void pointsIn(int32_t segStart, int32_t segEnd, std::vector<HyphenPoint>& out) override {
        for (size_t i = 0; i < words.size(); ++i) {
            if (starts[i] < segStart || ends[i] > segEnd) continue;
            for (size_t k = 0; k < words[i].points.size(); ++k)
                out.push_back({starts[i] + static_cast<int32_t>(k) + 1, words[i].points[k], 3});
        }
    }

    std::vector<Word> words;
    std::vector<int32_t> starts, ends;
    size_t word = 0;
    bool inSpace = false;
};

// The font size matters for ragged lines, whose cost divides the leftover width by it.
BreakerSettings settingsFor(qzsdk::SymbolID align, qzsdk::SymbolID last) {
    BreakerSettings s;
    s.alignment = align;
    s.alignmentLast = last;
    s.fontSize = kEm;
    return s;
}

// --- The line costs, written out per line over a whole break set ---

struct Demerits {
    const std::vector<BreakCandidate>& k;
    BreakerSettings s;
    float x;
    bool balanced;

    // Widths are running totals, so a line is the difference of two of them plus the adjustments
    // at its ends. With totals 35, 60, 70 and end adjustments -5, -5, 0, candidates 0 to 1 measure
    // 60 - 5 = 55, before any start adjustment.
    float natural(int a, int b) const {
        return k[b].width + k[b].endAdjust + k[a].startAdjust - (a > 0 ? k[a - 1].width : 0);
    }
    // Index -1, the place before the first candidate, counts as not hyphenated.
    bool hyph(int i) const { return i >= 0 && k[i].isHyphen(); }
    // Bit 0 is the earliest line end in the history. Adds a charge for the unbroken run of hyphens
    // from bit 0 to one for the number of hyphens overall. History 0b011 costs 1.5 * (1.5 + 0) =
    // 2.25, and 0b111 costs 1.5 * (2 + 1) = 4.5.
    static float penalty(unsigned h) {
        static const float run[9] = {0, 1, 1.5f, 2, 3, 5, 8, 13, 21};
        static const float total[9] = {0, 0, 0, 1, 3, 8, 9, 10, 10};
        // Keeps eight bits, so both counts stay within the nine table entries.
        h &= 0xFF;
        if (h == 0) return 0;
        return 1.5f * (run[std::countr_one(h)] + total[std::popcount(h)]);
    }
    // The spacing, empty-start and hyphen cost of one line; the rejection cost alone for a
    // line that would shrink too much. history
    // holds the hyphenated ends from this line's predecessor (when a > 0) onwards.
    float line(int a, int b, unsigned history) const {
        int n = static_cast<int>(k.size());
        float w = natural(a, b);
        // Takes the stretch up to the candidate before b, because the total at b already includes
        // the space that ends the line. The 0.1 keeps the divisor above zero for a line with no
        // inner space.
        float st = (b > 0 ? k[b - 1].stretch : 0) - (a > 0 ? k[a - 1].stretch : 0) + 0.1f;
        // The final line of a balanced paragraph follows the ordinary alignment. Other lines
        // ending at a forced break follow the last-line alignment.
        bool justify = balanced && b == n - 1 ? s.alignment == kParagraphLineBreakerJustify
                       : k[b].isForced()      ? s.alignmentLast == kParagraphLineBreakerJustify
                                              : s.alignment == kParagraphLineBreakerJustify;
        bool forcedLine = !(balanced && b == n - 1) && k[b].isForced();
        float slack = x - w, r;
        if (slack < 0) {
            // The shrink limit is a share of the line's stretch. A justified line with two inner
            // spaces has stretch 10.1 and may be about 1.8 too wide before it is rejected.
            float m = s.title || s.alignment == kParagraphLineBreakerJustify ? 0.179f : 0.099f;
            if (-slack > st * m) return ParagraphLineBreaker::kRejected;
            r = 2.5f * slack / st;
        } else if (justify) {
            r = 2 * slack / st;
        } else {
            // A ragged line is measured in font sizes: 20 units left over at size 10 give r = 1.22
            // and a cost of about 1.49.
            r = balanced ? 4 * slack / x : 0.61f * slack / s.fontSize;
            // The factor is squared with r, so leftover width before a forced break costs a
            // ten-thousandth of the usual amount.
            if (forcedLine) r *= 0.01f;
        }
        float c = r * r;
        // Adds 5 when the line's first candidate contributes no width of its own, leaving the line
        // with an empty start.
        if (a > 0 && std::fabs(k[a].width + k[a].endAdjust - k[a - 1].width) < 0.0001f) c += 5;
        return c + penalty(history);
    }
    // The first start whose rest is set as the last line without search; n when none.
    int tailStart() const {
        int n = static_cast<int>(k.size());
        if (s.alignmentLast == kParagraphLineBreakerJustify) return n;
        int s0 = n;
        for (int i = n - 1; i >= 0; --i) {
            if (i != n - 1 && k[i].isForced()) break;
            if (!(natural(i, n - 1) < x)) break;
            s0 = i;
        }
        return s0;
    }
    // A balanced paragraph pays 0.65 of the normal line cost here. Otherwise the base is 0.5, or 5
    // when every candidate from a on follows a hyphen, meaning the last line is only the remainder
    // of a divided word. Below a fifth of the width a surcharge is added.
    float tail(int a) const {
        int n = static_cast<int>(k.size());
        if (balanced) return 0.65f * line(a, n - 1, hyph(a - 1) ? 1 : 0);
        bool all = true;
        for (int i = n - 1; i >= a; --i) all = all && hyph(i - 1);
        float c = all ? 5.0f : 0.5f;
        float share = natural(a, n - 1) / x;
        if (share < 0.2f) c += (0.2f - share) * 4.2f;
        return c;
    }
    // The cost of the break set given by its line ends; infinity when not allowed.
    float total(const std::vector<int>& ends) const {
        int n = static_cast<int>(k.size());
        float sum = 0;
        int tail0 = tailStart();
        for (size_t li = 0; li < ends.size(); ++li) {
            int a = li == 0 ? 0 : ends[li - 1] + 1;
            int b = ends[li];
            // A forced break may only be the end of a line, so a set that runs past one is ruled
            // out.
            for (int i = a; i < b; ++i)
                if (k[i].isForced()) return std::numeric_limits<float>::infinity();
            // Once the rest fits as a last line it is priced by tail, which replaces the normal
            // line cost.
            if (b == n - 1 && a >= tail0) {
                sum += tail(a);
                continue;
            }
            // Collects up to eight line ends: the one before this line, if there is one, then this
            // line's own and the following ones. Each hyphen can therefore be charged in several
            // lines, and a line's cost depends on breaks chosen after it.
            unsigned h = 0;
            int bit = 0;
            if (a > 0) h |= (hyph(a - 1) ? 1u : 0u) << bit++;
            for (size_t lj = li; lj < ends.size() && bit < 8; ++lj)
                h |= (hyph(ends[lj]) ? 1u : 0u) << bit++;
            sum += line(a, b, h);
        }
        return sum;
    }
    // The least cost over every break set.
    float bruteForce() const {
        int n = static_cast<int>(k.size());
        float best = std::numeric_limits<float>::infinity();
        for (uint32_t mask = 0; mask < (1u << (n - 1)); ++mask) {
            std::vector<int> ends;
            for (int i = 0; i < n - 1; ++i)
                if (mask & (1u << i)) ends.push_back(i);
            ends.push_back(n - 1);
            best = std::min(best, total(ends));
        }
        return best;
    }
};

// Follows the next links from candidate 0 and returns the inclusive line ends. Each link names the
// first candidate of the following line, and the chain ends when it reaches the candidate count.
std::vector<int> chainOf(const ParagraphLineBreaker& b) {
    std::vector<int> ends;
    const auto& k = b.getCandidates();
    for (int at = 0; at < static_cast<int>(k.size());) {
        int next = k[at].next;
        EXPECT_GT(next, at);
        // The expectation above does not stop the function, so this exit prevents an endless loop
        // on a link that fails to advance.
        if (next <= at) break;
        ends.push_back(next - 1);
        at = next;
    }
    return ends;
}

// Whole-number widths from 8 to 60. At most three words per paragraph get a point, at half their
// width, which keeps the exhaustive search small.
std::vector<Word> randomWords(std::mt19937& rng, int count, bool hyphenated) {
    std::uniform_real_distribution<float> width(8, 60);
    std::vector<Word> words;
    int points = 0;
    for (int i = 0; i < count; ++i) {
        Word w{std::round(width(rng))};
        if (hyphenated && w.width > 30 && points < 3) {
            w.points = {std::round(w.width / 2)};
            ++points;
        }
        words.push_back(w);
    }
    return words;
}

// The chosen breaks cost what the same costs give for them, and no break set costs less.
TEST(ParagraphLineBreakerTest, TotalFitMatchesSearchOfAllBreakSets) {
    std::mt19937 rng(2024);
    const qzsdk::SymbolID aligns[][2] = {
        {kParagraphLineBreakerJustify, kParagraphLineBreakerLeft},
        {kParagraphLineBreakerLeft, kParagraphLineBreakerLeft},
        {kCenter, kCenter},
        {kParagraphLineBreakerJustify, kParagraphLineBreakerJustify}};
    int compared = 0, optimalHyphenated = 0, optimalPlain = 0;
    for (int round = 0; round < 400; ++round) {
        bool hyphenated = round % 2 == 1;
        // Halving the round pairs each alignment with both a plain and a hyphenated paragraph.
        // Together with the cycles of 7 word counts and 5 widths, every combination comes up
        // within 280 rounds.
        const auto& align = aligns[(round / 2) % 4];
        WordSource source(randomWords(rng, 6 + round % 7, hyphenated));
        float x = 90 + static_cast<float>(round % 5) * 20;
        ParagraphLineBreaker breaker(settingsFor(align[0], align[1]), x);
        // The order matters: the walk creates the candidates, the hyphenation points are inserted
        // among them, and only then are the breaks computed.
        ASSERT_TRUE(breaker.collectCandidates(source, 0));
        if (hyphenated) breaker.addHyphenationCandidates(source);
        bool ok = breaker.computeBreaks(x);
        // Built after computeBreaks so that it sees the final candidates and the balanced state
        // the breaker settled on.
        Demerits d{breaker.getCandidates(), settingsFor(align[0], align[1]), x,
                   breaker.isBalanced()};
        float best = d.bruteForce();
        if (!ok) {
            // Some start found no line below the rejection cost; a justified last line
            // accepts such lines instead.
            EXPECT_NE(align[1], kParagraphLineBreakerJustify) << "round " << round;
            continue;
        }
        // The cost stored at candidate 0 covers the whole paragraph from there to its end, so it
        // can be compared with the total over the chain. The tolerance is relative, but at least
        // 0.001.
        float mine = breaker.getCandidates()[0].cost;
        float chainCost = d.total(chainOf(breaker));
        EXPECT_NEAR(mine, chainCost, 1e-3f * std::max(1.0f, mine)) << "round " << round;
        EXPECT_GE(mine + 1e-3f * std::max(1.0f, mine), best) << "round " << round;
        ++compared;
        // Below the rejection cost the search finds the best set, with or without hyphenation
        // points; above it, where a justified last line forces overfull or one-word lines, the
        // search's early stops may not.
        if (mine < ParagraphLineBreaker::kRejected) {
            EXPECT_NEAR(mine, best, 1e-3f * std::max(1.0f, best)) << "round " << round;
            ++(hyphenated ? optimalHyphenated : optimalPlain);
        }
    }
    // Rounds without a result are skipped above, so these counts make sure that enough paragraphs
    // of both kinds were really compared.
    EXPECT_GT(compared, 300);
    EXPECT_GT(optimalHyphenated, 100);
    EXPECT_GT(optimalPlain, 100);
}

TEST(ParagraphLineBreakerTest, CandidatesFromTheWalk) {
    struct Case {
        const char* name;
        std::vector<Word> words;
        float indent;
        bool collected;
        // Each total includes the space after the word, and the end adjustment of -5 takes that
        // space off again when the line ends there. An indent is part of the first total: 7 + 30 +
        // 5 = 42.
        std::vector<float> widths;  // cumulative
        std::vector<float> stretches;
        std::vector<float> endAdjusts;
        // The end of the paragraph counts as a forced break, so the number is 1 even when no word
        // forces one.
        int forced;
    };
    const Case cases[] = {
        {"one word", {{30}}, 0, true, {30}, {0}, {-0.0f}, 1},
        {"three words", {{30}, {20}, {10}}, 0, true, {35, 60, 70}, {5, 10, 10}, {-5, -5, -0.0f}, 1},
        {"indent on the first", {{30}, {20}}, 7, true, {42, 62}, {5, 5}, {-5, -0.0f}, 1},
        {"forced break inside", {{30, {}, true}, {20}}, 0, true, {35, 55}, {5, 5}, {-5, -0.0f}, 2},
        {"a tab", {{30}, {20, {}, false, true}}, 0, false, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WordSource source(c.words);
        ParagraphLineBreaker breaker(
            settingsFor(kParagraphLineBreakerJustify, kParagraphLineBreakerLeft), 100);
        ASSERT_EQ(breaker.collectCandidates(source, c.indent), c.collected);
        // A tab makes the collection fail, and the candidates are then not examined.
        if (!c.collected) continue;
        const auto& k = breaker.getCandidates();
        ASSERT_EQ(k.size(), c.widths.size());
        for (size_t i = 0; i < k.size(); ++i) {
            EXPECT_FLOAT_EQ(k[i].width, c.widths[i]) << i;
            EXPECT_FLOAT_EQ(k[i].stretch, c.stretches[i]) << i;
            EXPECT_FLOAT_EQ(k[i].endAdjust, c.endAdjusts[i]) << i;
        }
        EXPECT_TRUE(k.back().isForced());
        EXPECT_EQ(breaker.getForcedBreakCount(), c.forced);
    }
}

TEST(ParagraphLineBreakerTest, HyphenationCandidatesGoBeforeTheirSegment) {
    WordSource source({{30}, {40, {12, 25}}, {10}});
    ParagraphLineBreaker breaker(
        settingsFor(kParagraphLineBreakerJustify, kParagraphLineBreakerLeft), 100);
    ASSERT_TRUE(breaker.collectCandidates(source, 0));
    breaker.addHyphenationCandidates(source);
    const auto& k = breaker.getCandidates();
    ASSERT_EQ(k.size(), 5u);
    EXPECT_TRUE(k[1].isHyphen());
    EXPECT_TRUE(k[2].isHyphen());
    // The first word and its space take 35, and the point adds its distance from the word start.
    // The stretch of 5 checked below comes from that one space.
    EXPECT_FLOAT_EQ(k[1].width, 35 + 12);
    EXPECT_FLOAT_EQ(k[2].width, 35 + 25);
    // The width that pointsIn gives for the hyphen, added only if the line ends here.
    EXPECT_FLOAT_EQ(k[1].endAdjust, 3);
    EXPECT_FLOAT_EQ(k[2].stretch, 5);
    EXPECT_LT(k[1].charIndex, k[2].charIndex);
    EXPECT_LT(k[2].charIndex, k[3].charIndex);
}

// Lines in a sink, and the breaker's positions between them.
class RecordingSink : public BrokenLineSink {
  public:
    std::unique_ptr<TextLine> buildBrokenLine(const BrokenLine& line, text::LineSlot&,
                                              const Justifier*) override {
        lines.push_back(line);
        return nullptr;
    }
    std::vector<BrokenLine> lines;
};

TEST(ParagraphLineBreakerTest, LinesAreEmittedInOrderAndPositionsFollow) {
    std::vector<Word> words;
    for (int i = 0; i < 12; ++i) words.push_back({static_cast<float>(20 + (i * 7) % 25)});
    // The only word with a point, which is why any hyphenated line must report this word's start.
    words[5].points = {10};
    WordSource source(words);
    BreakerSettings s = settingsFor(kParagraphLineBreakerJustify, kParagraphLineBreakerLeft);
    s.textIndent = 15;
    ParagraphLineBreaker breaker(s, 100);
    // The indent is passed here as well as in the settings, because the walk adds it to the first
    // candidate's width.
    ASSERT_TRUE(breaker.collectCandidates(source, s.textIndent));
    breaker.addHyphenationCandidates(source);
    ASSERT_TRUE(breaker.computeBreaks(100));
    int32_t total = breaker.remainingLineCount();
    ASSERT_GE(total, 3);
    RecordingSink sink;
    text::LineSlot slot;
    int32_t next = 0;
    for (int32_t i = 0; i < total; ++i) {
        ASSERT_TRUE(breaker.seekToCharacter(next));
        EXPECT_EQ(breaker.remainingLineCount(), total - i);
        // Read before nextLine, which moves the breaker on to the following line.
        int32_t end = breaker.currentLineEndCharacter();
        breaker.nextLine(sink, slot, nullptr);
        ASSERT_EQ(sink.lines.size(), static_cast<size_t>(i + 1));
        const BrokenLine& line = sink.lines.back();
        EXPECT_EQ(line.firstChar, next);
        EXPECT_EQ(line.lastChar, end);
        EXPECT_EQ(line.firstLine, i == 0);
        EXPECT_EQ(line.lastLine, i + 1 == total);
        EXPECT_FLOAT_EQ(line.indent, i == 0 ? 15.0f : 0.0f);
        if (line.hyphenated) {
            EXPECT_EQ(line.wordStart, source.starts[5]);
        }
        // Line ends are inclusive, so the next line starts one character later. Seeking there must
        // succeed, which shows that the lines join without gaps.
        next = end + 1;
    }
    EXPECT_EQ(breaker.remainingLineCount(), 0);
    // A position inside a line is not a line start.
    EXPECT_FALSE(breaker.seekToCharacter(2));
    EXPECT_TRUE(breaker.seekToCharacter(0));
}

TEST(ParagraphLineBreakerTest, SingleLineAndUnbreakableParagraph) {
    WordSource one(std::vector<Word>{{300}});
    ParagraphLineBreaker unbreakable(
        settingsFor(kParagraphLineBreakerLeft, kParagraphLineBreakerLeft), 100);
    ASSERT_TRUE(unbreakable.collectCandidates(one, 0));
    ASSERT_EQ(unbreakable.getCandidates().size(), 1u);
    EXPECT_EQ(unbreakable.getForcedBreakCount(), 1);

    WordSource words({{30}, {20}, {10}});
    ParagraphLineBreaker breaker(settingsFor(kParagraphLineBreakerLeft, kParagraphLineBreakerLeft),
                                 100);
    ASSERT_TRUE(breaker.collectCandidates(words, 0));
    // Works without computeBreaks: the whole paragraph becomes one line that ends at the last
    // candidate.
    breaker.setSingleLine();
    EXPECT_EQ(breaker.remainingLineCount(), 1);
    EXPECT_EQ(breaker.currentLineEndCharacter(), breaker.getCandidates().back().charIndex);
}

TEST(ParagraphLineBreakerTest, LastLineCostsAndRejectedLines) {
    // A ragged last line costs 0.5, plus the short-line penalty below a fifth of the width.
    struct Case {
        std::vector<Word> words;
        float x;
        float cost;
    };
    // The first word fills 0.6 of the width and pays only the base. The second fills 0.1, giving
    // 0.5 + 0.42 = 0.92.
    const Case cases[] = {
        {{{60}}, 100, 0.5f},
        {{{10}}, 100, 0.5f + (0.2f - 0.1f) * 4.2f},
    };
    for (const Case& c : cases) {
        WordSource source(c.words);
        ParagraphLineBreaker breaker(
            settingsFor(kParagraphLineBreakerJustify, kParagraphLineBreakerLeft), c.x);
        ASSERT_TRUE(breaker.collectCandidates(source, 0));
        ASSERT_TRUE(breaker.computeBreaks(c.x));
        EXPECT_NEAR(breaker.getCandidates()[0].cost, c.cost, 1e-5f);
    }
    // A word wider than the line fails unless the last line is justified.
    WordSource wide({{30}, {150}, {30}});
    ParagraphLineBreaker ragged(
        settingsFor(kParagraphLineBreakerJustify, kParagraphLineBreakerLeft), 100);
    ASSERT_TRUE(ragged.collectCandidates(wide, 0));
    EXPECT_FALSE(ragged.computeBreaks(100));
    // A second source is needed because the first walk has used up the other one.
    WordSource wide2({{30}, {150}, {30}});
    ParagraphLineBreaker justified(
        settingsFor(kParagraphLineBreakerJustify, kParagraphLineBreakerJustify), 100);
    ASSERT_TRUE(justified.collectCandidates(wide2, 0));
    EXPECT_TRUE(justified.computeBreaks(100));
}

TEST(ParagraphLineBreakerTest, RefitNarrowsTheLinesBesideADropCap) {
    std::vector<Word> words;
    // The words and spaces add up to 585, so at width 150 there are at least four lines and the
    // second one is not the last.
    for (int i = 0; i < 20; ++i) words.push_back({static_cast<float>(15 + (i * 11) % 20)});
    WordSource source(words);
    BreakerSettings s = settingsFor(kParagraphLineBreakerJustify, kParagraphLineBreakerLeft);
    s.dropCapChars = 1;
    s.dropCapLines = 3;
    ParagraphLineBreaker breaker(s, 150);
    ASSERT_TRUE(breaker.collectCandidates(source, 0));
    ASSERT_TRUE(breaker.computeBreaks(150));
    ASSERT_TRUE(breaker.refitToWidth(110));
    const auto& k = breaker.getCandidates();
    // Candidate 0 links to the start of the second line, which lies beside the three-line drop
    // cap, and that line's link gives the start of the third.
    int32_t second = k[0].next;
    int32_t third = k[second].next;
    EXPECT_LE(breaker.lineWidth(second, third - 1), 110 * 1.001f);
    // Once adapted, the next width change is taken as is, and after that none is made.
    EXPECT_TRUE(breaker.refitToWidth(150));
    EXPECT_FALSE(breaker.refitToWidth(150));
}

// Makes the two paragraph properties that the applicability check is tested on switchable, leaving
// the rest to the fake paragraph.
class SectionParagraph : public testing::FakeInputParagraph {
  public:
    SectionParagraph() : FakeInputParagraph("text") {}
    bool hasSection() const override { return section; }
    bool hasAnnotatedInlineObjects() const override { return annotated; }
    bool section = true;
    bool annotated = false;
};

TEST(ParagraphLineBreakerTest, Applicability) {
    struct Case {
        const char* name;
        // Applied to fresh facts and a fresh paragraph for each case, so one case cannot affect
        // another. As a plain function pointer it accepts only lambdas without captures.
        void (*change)(BreakerLayoutFacts&, SectionParagraph&);
        bool applicable;
    };
    const Case cases[] = {
        {"plain", [](BreakerLayoutFacts&, SectionParagraph&) {}, true},
        {"no section", [](BreakerLayoutFacts&, SectionParagraph& p) { p.section = false; }, false},
        {"failed before, resumed",
         [](BreakerLayoutFacts& f, SectionParagraph&) {
             // An earlier failure rules the breaker out only together with a position past the
             // start. The next case sets the failure alone and stays applicable.
             f.failedElement = 7;
             f.nextChar = 3;
         },
         false},
        {"failed before, from the start",
         [](BreakerLayoutFacts& f, SectionParagraph&) { f.failedElement = 7; }, true},
        {"too long", [](BreakerLayoutFacts& f, SectionParagraph&) { f.textLength = 2501; }, false},
        {"at the length limit",
         [](BreakerLayoutFacts& f, SectionParagraph&) { f.textLength = 2500; }, true},
        {"ellipsis",
         [](BreakerLayoutFacts& f, SectionParagraph&) {
             f.textOverflow = qzsdk::qzSymbol("ellipsis");
         },
         false},
        {"fit text", [](BreakerLayoutFacts& f, SectionParagraph&) { f.fitTextForce = true; },
         false},
        {"first-line style",
         [](BreakerLayoutFacts& f, SectionParagraph&) { f.firstLineStyle = true; }, false},
        {"East Asian",
         [](BreakerLayoutFacts& f, SectionParagraph&) { f.eastAsianJustifier = true; }, false},
        {"annotations", [](BreakerLayoutFacts& f, SectionParagraph&) { f.hasAnnotations = true; },
         false},
        {"annotated objects", [](BreakerLayoutFacts&, SectionParagraph& p) { p.annotated = true; },
         false},
    };
    for (const Case& c : cases) {
        BreakerLayoutFacts facts;
        // An ordinary length well below the limit of 2500, which is itself still accepted, so the
        // other cases depend only on their own change.
        facts.textLength = 100;
        SectionParagraph paragraph;
        c.change(facts, paragraph);
        EXPECT_EQ(ParagraphLineBreaker::isApplicable(facts, paragraph), c.applicable) << c.name;
    }
}

}  // namespace
}  // namespace qz
