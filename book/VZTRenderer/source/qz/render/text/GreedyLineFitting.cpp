// Hyphenation tables, the candidate choice and the emergency break passes of line-by-line
// fitting.
#include "qz/render/text/GreedyLineFitting.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace qz::greedy {
namespace {

// Supplies the decisions for filling one line at a time: how loose a line may be before
// hyphenating, which of two candidate lines to take, and where to add breaks when nothing else
// helps. The hyphenation history is a byte of bits, one per earlier line, and the four tables turn
// it into penalties and allowances. chooseCandidate settles the simple cases and answers Refine
// for the others, for which hyphenationTolerance, chooseHyphenatedLine and markEmergencyBreaks
// provide the means. The emergency passes write their result into the flags of the text entries,
// so a later pass sees the breaks of those before it.
constexpr float kPenaltyByRun[9] = {1.0f, 1.4f, 1.7f, 2.2f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
constexpr float kPenaltyByCount[9] = {1.0f, 1.1f, 1.3f, 1.3f, 1.5f, 1.6f, 1.7f, 1.8f, 2.5f};
// Nine entries cover the values 0 to 8 that a run or a count of bits in one byte can take.
constexpr float kEmsByRun[9] = {3, 4, 5, 8, 10, 10, 10, 10, 10};
constexpr float kEmsByCount[9] = {3, 3, 4, 4, 4, 4, 4, 4, 6};

constexpr uint16_t kAnnotationBase = 0x0400;
constexpr uint16_t kAnnotationEnd = 0x4000;

bool insideRubyBase(const UnicodeEntry& e) {
    // The entry that carries the end flag counts as outside, so a break may still follow the base
    // as a whole.
    return (e.flags & kAnnotationBase) != 0 && (e.flags & kAnnotationEnd) == 0;
}

bool isOperator(uint32_t c) {
    switch (c) {
        case 0x00D7:
        case 0x00F7:
        case '<':
        case '=':
        case '>':
        case '/':
        case '%':
        case '-':
        case '*':
        case '+':
            return true;
        default:
            return false;
    }
}

bool isPunct(uint32_t c) {
    // ICU counts only the punctuation categories here; mathematical symbols such as + and = are
    // not among them.
    return u_ispunct(static_cast<UChar32>(c)) != 0;
}

bool isLetter(uint32_t c) {
    return u_isalpha(static_cast<UChar32>(c)) != 0;
}

bool isDigit(uint32_t c) {
    return u_isdigit(static_cast<UChar32>(c)) != 0;
}

bool caseChange(uint32_t a, uint32_t b) {
    auto ca = static_cast<UChar32>(a);
    auto cb = static_cast<UChar32>(b);
    return (u_islower(ca) && u_isupper(cb)) || (u_isupper(ca) && u_islower(cb));
}

bool superscriptAt(const EmergencyBreakContext& context, int32_t i) {
    return context.superscriptBoundary && context.superscriptBoundary(i);
}

// Whether a break may be added after character i of [from, to] in the pass.
bool breaksAfter(const UnicodeEntryArray& text, int32_t i, int32_t to, EmergencyPass pass,
                 bool operatorsRan, const EmergencyBreakContext& context) {
    uint32_t c = text[i].codePoint;
    bool hasNext = i + 1 < static_cast<int32_t>(text.size());
    uint32_t next = hasNext ? text[i + 1].codePoint : 0;
    switch (pass) {
        case EmergencyPass::Operators:
            // The next character may lie beyond the range, so an operator at the end of the range
            // can take a break as long as the text goes on.
            return isOperator(c) && hasNext &&
                   !(context.noBreakPair && context.noBreakPair(c, next));
        case EmergencyPass::LetterDigit:
            // Tested before the range check, so an underscore gets its break even as the last
            // character.
            if (c == '_') return true;
            if (!hasNext || i >= to) return false;
            return ((isLetter(c) && isDigit(next)) || (isDigit(c) && isLetter(next))) &&
                   !superscriptAt(context, i);
        case EmergencyPass::CaseChange: {
            if (!hasNext || i >= to) return false;
            if (!caseChange(c, next)) return false;
            return !superscriptAt(context, i);
        }
        case EmergencyPass::Punctuation: {
            // In a run of punctuation only the last mark can take the break, which keeps closing
            // marks together.
            if (hasNext && isPunct(next)) return false;
            uint32_t before = i > 0 ? text[i - 1].codePoint : 0;
            switch (c) {
                case ',':
                case '.':
                case 0xFF0C:
                    // A mark after a digit is left alone, so 3.14 and 1,000 stay whole.
                    return !isDigit(before) && !operatorsRan;
                case '/':
                case '=':
                    return !operatorsRan;
                case 0xFF1A:
                case ':':
                case 0xFF1D:
                case '?':
                case 0x00B7:
                    return true;
                case 0x2014:
                    return next != 0x2014;
                default:
                    return false;
            }
        }
    }
    return false;
}

}  // namespace

float hyphenPenalty(uint8_t history) {
    // The run counts set bits from bit 0 up and the count takes them all. History 00001011 has run
    // 2 and count 3, so the penalty is max(1.7, 1.3) = 1.7; 11111110 has run 0 and count 7, which
    // gives 1.8.
    int run = std::countr_one(history);
    int count = std::popcount(history);
    return std::max(kPenaltyByRun[run], kPenaltyByCount[count]);
}

float hyphenAllowance(uint8_t history, float emSize) {
    int run = std::countr_one(history);
    int count = std::popcount(history);
    return emSize * std::max(kEmsByRun[run], kEmsByCount[count]);
}

float snapWidthToGrid(float w, float unit) {
    return unit > 0 ? std::floor(w / unit) * unit : w;
}

FitChoice chooseCandidate(const FitCandidates& c, float width) {
    if (c.force || c.inFixedWidthRun) return FitChoice::Current;
    if (!c.hasOverflow) return FitChoice::Fit;
    // The overflowing line must be able to shrink into the width. In mode 2 it also has to be no
    // further from its natural width than the fit: -0.3 beats 0.5, and a tie goes to the overflow.
    if (c.overflowMinWidth <= width &&
        (c.fitMode == 1 || !c.hasFit ||
         (c.fitMode == 2 && std::fabs(c.overflowRatio) <= std::fabs(c.fitRatio))))
        return FitChoice::Overflow;
    return FitChoice::Refine;
}

float hyphenationTolerance(bool justified, bool overflowMandatory, uint8_t history,
                           float fitNaturalWidth, float width, float referenceFontSize) {
    if (justified) return overflowMandatory ? 4.0f : hyphenPenalty(history);
    if (overflowMandatory) return 1.0f;
    // A ragged line that is nearly full gets a limit high enough to keep it as it is. With no
    // hyphens before, size 10 and width 300, the allowance is 30: a natural width of 275 gives
    // 1000, one of 265 gives 1.
    return fitNaturalWidth > width - hyphenAllowance(history, referenceFontSize) ? 1000.0f : 1.0f;
}

int32_t countOperators(const UnicodeEntryArray& text, int32_t from, int32_t to) {
    int32_t n = 0;
    int32_t end = std::min(to, static_cast<int32_t>(text.size()) - 1);
    for (int32_t i = std::max(from, 0); i <= end; ++i)
        if (isOperator(text[i].codePoint)) ++n;
    return n;
}

int32_t markEmergencyBreaks(UnicodeEntryArray& text, int32_t from, int32_t to, EmergencyPass pass,
                            bool operatorsRan, const EmergencyBreakContext& context) {
    // A lone operator, as in a-b, does not make an expression; a+b=c has two and qualifies.
    if (pass == EmergencyPass::Operators && countOperators(text, from, to) < 2) return 0;
    int32_t end = std::min(to, static_cast<int32_t>(text.size()) - 1);
    int32_t marked = 0;
    for (int32_t i = std::max(from, 0); i <= end; ++i) {
        if (insideRubyBase(text[i])) continue;
        if (pass == EmergencyPass::CaseChange && i > from) {
            uint32_t before = text[i - 1].codePoint;
            // The capital that opens a word is not cut off from the rest: in "a Word" there is no
            // break after W, because a space stands before it.
            if (u_isUWhiteSpace(static_cast<UChar32>(before)) || isPunct(before)) continue;
        }
        if (pass == EmergencyPass::CaseChange && i == from) continue;
        if (!breaksAfter(text, i, end, pass, operatorsRan, context)) continue;
        // Breaks that already exist are not counted, so a result of 0 means that the pass changed
        // nothing.
        if (text[i].has(kBreakAllowed)) continue;
        text[i].flags |= kBreakAllowed;
        ++marked;
    }
    return marked;
}

void resolveLineAlignment(LineBuilder& line, bool endsParagraph, qzsdk::SymbolID alignment,
                          qzsdk::SymbolID alignmentLast) {
    line.alignment = line.forcedBreak || endsParagraph ? alignmentLast : alignment;
}

int32_t minimumHyphenatedLength(int32_t leftMin, int32_t rightMin, int32_t minWordLength) {
    int32_t sum = leftMin + rightMin;
    // Minimums 2 and 3 with a word length of 6 give 5; 4 and 4 give 6, and so do two zeros.
    return sum > 0 && sum < minWordLength ? sum : minWordLength;
}

bool appendHyphen(LineBuilder& line, const UnicodeEntryArray& text, int32_t first, int32_t last,
                  float hyphenAdvance, bool allowHang) {
    int32_t end = std::min(last, static_cast<int32_t>(text.size()) - 1);
    while (end >= first && end >= 0 && text[end].codePoint == 0x00AD) --end;
    // All checks come before the first change, so the line is untouched when the answer is false.
    if (end < first || end < 0 || !isLetter(text[end].codePoint)) return false;
    line.addWidth(hyphenAdvance, 0, allowHang ? 2 : 0, -1, -1);
    line.hyphenWidth = hyphenAdvance;
    line.hyphenated = true;
    return true;
}

bool chooseHyphenatedLine(LineBuilder& line, const std::vector<int32_t>& points,
                          const std::function<bool(int32_t, LineBuilder&)>& extendTo, float width,
                          int fitMode) {
    LineBuilder best = line;
    bool taken = false;
    for (int32_t point : points) {
        // Each candidate starts from the original line, not from the previous candidate, so
        // extendTo always adds the whole piece up to its point.
        LineBuilder candidate = line;
        if (!extendTo(point, candidate)) continue;
        if (candidate.getNaturalWidth() <= width) {
            best = candidate;
            taken = true;
            continue;
        }
        // The points have to be in ascending order: later ones only make the line longer, so none
        // after this one could shrink into the width either.
        if (candidate.getMinWidth() > width) break;
        if (fitMode == 1 || (fitMode == 2 && candidate.isBetterThan(best, width))) {
            best = candidate;
            taken = true;
        }
    }
    if (taken) line = best;
    return taken;
}

}  // namespace qz::greedy
