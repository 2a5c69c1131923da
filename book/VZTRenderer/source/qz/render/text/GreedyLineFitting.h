// The rules of fitting one line at a time: hyphenation penalties and allowances by the
// hyphenation history of the lines before, grid snapping of the line width, the choice between
// the longest line that fits and the first one that overflows, the hyphenation tolerance, and
// the emergency break opportunities added when a line is still too loose.
#pragma once

#include <cstdint>
#include <functional>

#include "qz/render/text/UnicodeEntry.h"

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

}  // namespace qz::greedy
