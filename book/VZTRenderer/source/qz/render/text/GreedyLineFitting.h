// The rules of fitting one line at a time: hyphenation penalties and allowances by the
// hyphenation history of the lines before, grid snapping of the line width, the choice between
// the longest line that fits and the first one that overflows, the hyphenation tolerance, and
// the emergency break opportunities added when a line is still too loose.
#pragma once

#include <cstdint>
#include <functional>

#include <vector>

#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/UnicodeEntry.h"
#include "qzsdk/SymbolIDs.h"

namespace qz::greedy {

// The largest of the penalties by consecutive hyphenated lines and by their number.
float hyphenPenalty(uint8_t history);
// emSize times the largest of the em allowances by consecutive lines and by their number.
float hyphenAllowance(uint8_t history, float emSize);
// w down to a whole number of grid units; unchanged without a grid.
float snapWidthToGrid(float w, float unit);

// What one walk left: the longest line that fits and the first that overflows.
struct FitCandidates {
    bool force = false;            // fit_text force
    bool inFixedWidthRun = false;  // the walk ended inside a run of fixed width
    bool hasFit = false;
    bool hasOverflow = false;
    float overflowMinWidth = 0;
    float fitRatio = 0;  // adjustment ratios at the width
    float overflowRatio = 0;
    int fitMode = 0;  // the justifier's fit mode
};

enum class FitChoice { Current, Fit, Overflow, Refine };

// Current for a forced or fixed-width line, Fit when nothing overflowed, Overflow when it can
// shrink into the width and the fit mode prefers it, else Refine (hyphenation, emergency
// breaks, ruby split, starting from the fit).
FitChoice chooseCandidate(const FitCandidates& c, float width);

// The adjustment ratio up to which a line is kept without hyphenating the next word.
float hyphenationTolerance(bool justified, bool overflowMandatory, uint8_t history,
                           float fitNaturalWidth, float width, float referenceFontSize);

// The emergency break passes, in the order they are tried.
enum class EmergencyPass { Operators, LetterDigit, CaseChange, Punctuation };

struct EmergencyBreakContext {
    // The boundary after character i ends a normal run before a superscript or subscript run.
    std::function<bool(int32_t)> superscriptBoundary;
    // The two characters may not be separated.
    std::function<bool(uint32_t, uint32_t)> noBreakPair;
};

// Counts the operators among characters [from, to].
int32_t countOperators(const UnicodeEntryArray& text, int32_t from, int32_t to);
// Marks the pass's break opportunities after characters of [from, to], skipping characters
// inside a ruby base; answers how many were marked. operatorsRan tells the punctuation pass
// whether the operator pass applied (two or more operators).
int32_t markEmergencyBreaks(UnicodeEntryArray& text, int32_t from, int32_t to, EmergencyPass pass,
                            bool operatorsRan, const EmergencyBreakContext& context);

// The alignment of a line: the last-line alignment when it ends at a mandatory break or ends the
// paragraph (which does not continue in a later piece of text), else the paragraph's.
void resolveLineAlignment(LineBuilder& line, bool endsParagraph, qzsdk::SymbolID alignment,
                          qzsdk::SymbolID alignmentLast);

// The smallest length (trimmed characters plus what was trimmed as digits or symbols) of a word
// that may be hyphenated: the dictionary's left and right minimums when their sum is positive and
// below the paragraph's minimum word length, else that length.
int32_t minimumHyphenatedLength(int32_t leftMin, int32_t rightMin, int32_t minWordLength);

// Appends the hyphen after character last: trailing soft hyphens are passed over, and only
// after a letter is the hyphen advance added (may hang past the line end when allowed); the line
// records it as its hyphen width and is marked hyphenated. False when no hyphen was added.
bool appendHyphen(LineBuilder& line, const UnicodeEntryArray& text, int32_t first, int32_t last,
                  float hyphenAdvance, bool allowHang);

// Picks, among the lines that end at the word's hyphenation points (extendTo builds the line up
// to a point, hyphen included; false for a point that cannot end a line), the best: one within
// the width, or past it only when it can shrink into it and the fit mode allows (1 always, 2
// when at least as good). The search ends at the first line that cannot shrink enough. The
// chosen line replaces line; false when no point was taken.
bool chooseHyphenatedLine(LineBuilder& line, const std::vector<int32_t>& points,
                          const std::function<bool(int32_t, LineBuilder&)>& extendTo, float width,
                          int fitMode);

}  // namespace qz::greedy
