// Line-by-line fitting rules: hyphenation penalties and allowances by history, grid snapping,
// the choice between the fitting and the overflowing line, the hyphenation tolerance and the
// emergency break passes.
#include "qz/render/text/GreedyLineFitting.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::greedy {
namespace {

// Fills in only the code point and leaves the other fields at their defaults, so a test that needs
// flags sets them afterwards.
UnicodeEntryArray entries(const std::u32string& text) {
    UnicodeEntryArray out(text.size());
    for (size_t i = 0; i < text.size(); ++i) out[i].codePoint = text[i];
    return out;
}

// The characters after which a break was added, as a string of their indexes.
std::string marks(const UnicodeEntryArray& text) {
    // Each index is followed by a space, so breaks after 5 and 10 read "5 10 " and the number of
    // spaces equals the number of breaks, which the pass test relies on.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i].has(kBreakAllowed)) out += std::to_string(i) + " ";
    return out;
}

// The history has a bit per earlier line, the lowest for the line just before: 0x01 raises the
// penalty to 1.4, while the older 0x02 costs only 1.1.
TEST(GreedyLineFittingTest, HyphenationPenaltyAndAllowanceByHistory) {
    struct Case {
        uint8_t history;
        float penalty;
        float ems;
    };
    // The third column is in ems, so at a font size of 12 history 0x03 must allow 5 * 12 = 60
    // units.
    const Case cases[] = {
        {0x00, 1.0f, 3}, {0x01, 1.4f, 4},  {0x03, 1.7f, 5}, {0x02, 1.1f, 3},  {0x05, 1.4f, 4},
        {0x07, 2.2f, 8}, {0x0F, 3.0f, 10}, {0xFE, 1.8f, 4}, {0xFF, 3.0f, 10}, {0xAA, 1.5f, 4},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(hyphenPenalty(c.history), c.penalty) << int(c.history);
        EXPECT_FLOAT_EQ(hyphenAllowance(c.history, 12), 12 * c.ems) << int(c.history);
    }
}

// Snapping rounds down to a multiple of the step, so 107 on a step of 10 gives 100 and an exact
// multiple stays as it is. A step of zero or less leaves the width untouched.
TEST(GreedyLineFittingTest, GridSnapping) {
    EXPECT_FLOAT_EQ(snapWidthToGrid(107, 10), 100);
    EXPECT_FLOAT_EQ(snapWidthToGrid(100, 10), 100);
    EXPECT_FLOAT_EQ(snapWidthToGrid(107.5f, 0), 107.5f);
    EXPECT_FLOAT_EQ(snapWidthToGrid(107.5f, -3), 107.5f);
}

TEST(GreedyLineFittingTest, ChoiceBetweenFitAndOverflow) {
    struct Case {
        const char* name;
        FitCandidates c;
        FitChoice choice;
    };
    // The two flags that keep the current line, force and inFixedWidthRun, are not parameters
    // here; the two cases that need them set them on the result.
    auto make = [](bool fit, bool overflow, float minWidth, int mode, float fitRatio,
                   float overflowRatio) {
        FitCandidates c;
        c.hasFit = fit;
        c.hasOverflow = overflow;
        c.overflowMinWidth = minWidth;
        c.fitMode = mode;
        c.fitRatio = fitRatio;
        c.overflowRatio = overflowRatio;
        return c;
    };
    // With a minimum width of 150 against the 100 available the overflowing line could not shrink
    // enough, so Current has to come from the flag rather than from the widths.
    FitCandidates forced = make(true, true, 150, 0, 0, 0);
    forced.force = true;
    FitCandidates fixed = make(true, true, 150, 0, 0, 0);
    fixed.inFixedWidthRun = true;
    // An overflowing line counts as shrinkable when its minimum width is within 100, so 95 passes
    // and 101 does not. Mode 1 then takes it even against a good fit, mode 2 only when its ratio
    // is nearer zero (0.3 against 0.8, but not against 0.2), and mode 0 only when there is no
    // fitting line.
    const Case cases[] = {
        {"fit text force", forced, FitChoice::Current},
        {"inside a fixed-width run", fixed, FitChoice::Current},
        {"the rest fits", make(true, false, 0, 0, 0.5f, 0), FitChoice::Fit},
        {"shrinkable, mode 1", make(true, true, 95, 1, 0.2f, -0.9f), FitChoice::Overflow},
        {"shrinkable, no fit", make(false, true, 95, 0, 0, -0.9f), FitChoice::Overflow},
        {"shrinkable, mode 2, better", make(true, true, 95, 2, 0.8f, -0.3f), FitChoice::Overflow},
        {"shrinkable, mode 2, worse", make(true, true, 95, 2, 0.2f, -0.3f), FitChoice::Refine},
        {"shrinkable, mode 0", make(true, true, 95, 0, 0.8f, -0.1f), FitChoice::Refine},
        {"cannot shrink enough", make(false, true, 101, 1, 0, -2), FitChoice::Refine},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseCandidate(c.c, 100), c.choice) << c.name;
}

// The last three arguments are the line's width, the available width and the em.
TEST(GreedyLineFittingTest, HyphenationTolerance) {
    // Justified: the penalty of the history, 4 before a mandatory break.
    EXPECT_FLOAT_EQ(hyphenationTolerance(true, false, 0x03, 0, 100, 10), 1.7f);
    EXPECT_FLOAT_EQ(hyphenationTolerance(true, true, 0x03, 0, 100, 10), 4.0f);
    // Ragged: no hyphenation while the line reaches within three ems (empty history).
    EXPECT_FLOAT_EQ(hyphenationTolerance(false, false, 0, 71, 100, 10), 1000.0f);
    // Three ems of 10 put the limit at 100 - 30 = 70: a width of 71 gives the prohibitive 1000,
    // while 69 gives 1.
    EXPECT_FLOAT_EQ(hyphenationTolerance(false, false, 0, 69, 100, 10), 1.0f);
    // After one hyphenated line the allowance is four ems.
    EXPECT_FLOAT_EQ(hyphenationTolerance(false, false, 0x01, 65, 100, 10), 1000.0f);
    // Four ems move the limit to 60. The tolerance below it is a flat 1 and not the 1.4 that this
    // history costs in justified text.
    EXPECT_FLOAT_EQ(hyphenationTolerance(false, false, 0x01, 59, 100, 10), 1.0f);
    // A mandatory break lifts the limit of ragged text: 99 is far beyond 70 and still gives 1.
    EXPECT_FLOAT_EQ(hyphenationTolerance(false, true, 0, 99, 100, 10), 1.0f);
}

TEST(GreedyLineFittingTest, EmergencyBreakPasses) {
    struct Case {
        const char* name;
        std::u32string text;
        EmergencyPass pass;
        bool operatorsRan;
        std::string expected;
    };
    // Expected indexes name the character before the break. In "camelCaseWord" the capital C at 5
    // gives breaks on both sides, after 4 and after 5. Of adjacent punctuation or dashes only the
    // last one breaks, so "a:,b" gives 2 alone.
    const Case cases[] = {
        {"two operators", U"alpha/beta+gamma", EmergencyPass::Operators, false, "5 10 "},
        {"a single operator", U"alpha/betagamma", EmergencyPass::Operators, false, ""},
        {"letters and digits", U"ab12cd", EmergencyPass::LetterDigit, false, "1 3 "},
        {"underscore", U"snake_case", EmergencyPass::LetterDigit, false, "5 "},
        {"case changes", U"camelCaseWord", EmergencyPass::CaseChange, false, "4 5 8 9 "},
        {"a capital at a word start", U"x Word", EmergencyPass::CaseChange, false, ""},
        {"comma and stop", U"a,b.c", EmergencyPass::Punctuation, false, "1 3 "},
        {"comma after a digit", U"1,5", EmergencyPass::Punctuation, false, ""},
        {"comma after operators", U"a,b", EmergencyPass::Punctuation, true, ""},
        {"slash without operators", U"a/b", EmergencyPass::Punctuation, false, "1 "},
        {"colon and question", U"a:b?c", EmergencyPass::Punctuation, true, "1 3 "},
        {"punctuation before punctuation", U"a:,b", EmergencyPass::Punctuation, false, "2 "},
        {"dashes", U"a\u2014\u2014b", EmergencyPass::Punctuation, false, "2 "},
        {"one dash", U"a\u2014b", EmergencyPass::Punctuation, false, "1 "},
    };
    for (const Case& c : cases) {
        UnicodeEntryArray text = entries(c.text);
        EmergencyBreakContext context;
        // The range is inclusive at both ends, hence the size minus one.
        int32_t n = markEmergencyBreaks(text, 0, static_cast<int32_t>(text.size()) - 1, c.pass,
                                        c.operatorsRan, context);
        EXPECT_EQ(marks(text), c.expected) << c.name;
        EXPECT_EQ(n, static_cast<int32_t>(std::count(c.expected.begin(), c.expected.end(), ' ')))
            << c.name;
    }
}

// "ab12cd" would break after 1 and 3; the flag on the second character takes away the first of
// these.
TEST(GreedyLineFittingTest, EmergencyBreaksRespectRubyBasesSuperscriptsAndPairs) {
    UnicodeEntryArray ruby = entries(U"ab12cd");
    ruby[1].flags |= 0x0400;  // inside a ruby base
    EXPECT_EQ(markEmergencyBreaks(ruby, 0, 5, EmergencyPass::LetterDigit, false, {}), 1);
    EXPECT_EQ(marks(ruby), "3 ");

    UnicodeEntryArray sup = entries(U"x2");
    EmergencyBreakContext context;
    // Without this callback the change from letter to digit in "x2" would give a break after index
    // 0.
    context.superscriptBoundary = [](int32_t i) { return i == 0; };
    EXPECT_EQ(markEmergencyBreaks(sup, 0, 1, EmergencyPass::LetterDigit, false, context), 0);

    UnicodeEntryArray pair = entries(U"a-b+c");
    // The refused '-' still counts as one of the two operators the pass asks for, otherwise the
    // '+' at 3 would stand alone and get no break.
    context.noBreakPair = [](uint32_t c, uint32_t next) { return c == '-' && next == 'b'; };
    EXPECT_EQ(markEmergencyBreaks(pair, 0, 4, EmergencyPass::Operators, false, context), 1);
    EXPECT_EQ(marks(pair), "3 ");
}

TEST(GreedyLineFittingTest, AppendingTheHyphen) {
    struct Case {
        const char* name;
        std::u32string text;
        bool added;
    };
    // Trailing soft hyphens are looked through to find the character before them, and only a
    // letter there takes a hyphen.
    const Case cases[] = {
        {"after a letter", U"hyph", true},       {"over soft hyphens", U"hyph\u00AD\u00AD", true},
        {"after a digit", U"ab12", false},       {"after a dash", U"ab-", false},
        {"only soft hyphens", U"\u00AD", false},
    };
    for (const Case& c : cases) {
        UnicodeEntryArray text = entries(c.text);
        LineBuilder line;
        // The line starts at 40 and the hyphen is 6 wide, so 46 shows it was added and 40 that a
        // refusal left the line alone.
        line.addWidth(40, 0, 0, 0, static_cast<int32_t>(text.size()) - 1);
        int32_t last = static_cast<int32_t>(text.size()) - 1;
        EXPECT_EQ(appendHyphen(line, text, 0, last, 6, true), c.added) << c.name;
        EXPECT_EQ(line.hyphenated, c.added) << c.name;
        EXPECT_FLOAT_EQ(line.getNaturalWidth(), c.added ? 46.0f : 40.0f) << c.name;
    }
}

TEST(GreedyLineFittingTest, HyphenatedWordTakesTheLongestPointThatFits) {
    // The line so far is 60 wide; the word's prefixes up to its points, hyphen included.
    auto extend = [](int32_t point, LineBuilder& out) {
        // A refused point is skipped without ending the search: the longer point 3 is still
        // chosen.
        if (point == 2) return false;  // not at a cluster boundary
        out.addWidth(static_cast<float>(point * 10), 0, 0, 10, 10 + point);
        return true;
    };
    LineBuilder line;
    line.addWidth(60, 0, 0, 0, 9);
    // The points give widths of 70, 90 and 110 besides the refused one, and 90 is the longest
    // within 100.
    EXPECT_TRUE(chooseHyphenatedLine(line, {1, 2, 3, 5}, extend, 100, 0));
    EXPECT_FLOAT_EQ(line.getNaturalWidth(), 90);

    LineBuilder tight;
    tight.addWidth(95, 0, 0, 0, 9);
    // Even the shortest prefix makes 95 + 10 = 105, so nothing is chosen and the line must keep
    // its width.
    EXPECT_FALSE(chooseHyphenatedLine(tight, {1, 3}, extend, 100, 1));
    EXPECT_FLOAT_EQ(tight.getNaturalWidth(), 95);
}

TEST(GreedyLineFittingTest, LineAlignmentAndMinimumWordLength) {
    const qzsdk::SymbolID justify = qzsdk::qzSymbol("justify");
    const qzsdk::SymbolID left = qzsdk::qzSymbol("left");
    LineBuilder line;
    resolveLineAlignment(line, false, justify, left);
    EXPECT_EQ(line.alignment, justify);
    resolveLineAlignment(line, true, justify, left);
    EXPECT_EQ(line.alignment, left);
    // A forced break has the same effect as the flag: the line takes the second alignment although
    // the flag is false.
    line.forcedBreak = true;
    resolveLineAlignment(line, false, justify, left);
    EXPECT_EQ(line.alignment, left);

    // The two minimums are added, 2 + 3 = 5, even when that is below the 6 of the third argument;
    // that 6 answers when both are zero.
    EXPECT_EQ(minimumHyphenatedLength(2, 3, 6), 5);
    EXPECT_EQ(minimumHyphenatedLength(2, 4, 6), 6);
    EXPECT_EQ(minimumHyphenatedLength(0, 0, 6), 6);
}

}  // namespace
}  // namespace qz::greedy
