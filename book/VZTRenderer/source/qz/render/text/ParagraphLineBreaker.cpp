// The total-fit line breaker: candidates, line costs, the backward dynamic program, line
// positioning and the re-fit after a width change.
#include "qz/render/text/ParagraphLineBreaker.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/ParagraphClusters.h"
#include "qz/render/text/TextLine.h"

namespace qz {
namespace {

constexpr qzsdk::SymbolID kParagraphLineBreakerJustify = qzsdk::qzSymbol("justify");
constexpr qzsdk::SymbolID kParagraphLineBreakerCenter = qzsdk::qzSymbol("center");
constexpr qzsdk::SymbolID kEllipsis = qzsdk::qzSymbol("ellipsis");
constexpr qzsdk::SymbolID kTextClip = qzsdk::qzSymbol("text_clip");

// Penalty units by the run of consecutive hyphenated line ends and by their number in the
// eight-line window.
constexpr float kConsecutive[9] = {0, 1, 1.5f, 2, 3, 5, 8, 13, 21};
// Both tables have nine entries because an eight-bit history gives 0 to 8 for the run as well as
// for the number. Up to two hyphens in the window cost nothing here; from the third on the window
// adds to the cost of the run.
constexpr float kTotal[9] = {0, 0, 0, 1, 3, 8, 9, 10, 10};

// These costs are added to squared spacing ratios, so 1 weighs as much as a line whose ratio r in
// costOfLine is 1.
constexpr float kEmptyStartCost = 5.0f;
constexpr float kLastLineCost = 0.5f;
constexpr float kHyphenatedLastLineCost = 5.0f;
constexpr float kShortLastLine = 0.2f;

}  // namespace

BreakerSettings BreakerSettings::of(const text::InputParagraph& input, float fontSize,
                                    bool hangingPunctuation) {
    BreakerSettings s;
    s.alignment = input.getTextAlignment();
    s.alignmentLast = input.getTextAlignmentLast();
    s.title = input.isTitle();
    s.hangingPunctuation = hangingPunctuation;
    s.dropCapChars = input.getDropCapChars();
    s.dropCapLines = input.getDropCapLines();
    s.fontSize = fontSize;
    s.textIndent = input.getTextIndent();
    return s;
}

bool ParagraphLineBreaker::isApplicable(const BreakerLayoutFacts& layout,
                                        const text::InputParagraph& input) {
    if (!input.hasSection()) return false;
    // A failed paragraph is turned away only past its start. At character 0 total fit may be tried
    // again, while a continuation would have no earlier line ends to agree with.
    if (layout.nextChar > 0 && input.getParagraphId() == layout.failedElement) return false;
    if (layout.textLength > kMaxCharacters) return false;
    if (layout.textOverflow == kEllipsis || layout.textOverflow == kTextClip) return false;
    if (layout.fitTextForce || layout.firstLineStyle || layout.eastAsianJustifier) return false;
    if (layout.settingsLengths || layout.hasAnnotations) return false;
    return !input.hasAnnotatedInlineObjects();
}

// The search takes its width as an argument of computeBreaks and refitToWidth; the width given
// here is only kept for getWidth.
ParagraphLineBreaker::ParagraphLineBreaker(const BreakerSettings& settings, float width)
    : settings(settings), width(width) {
    // With no font size the factor stays 1, so ragged slack is then weighed in layout units
    // instead of ems and nothing is divided by zero.
    inverseEm = settings.fontSize > 0 ? 1.0f / settings.fontSize : 1.0f;
}

// --- Candidates ---

namespace {

// A cluster handed out by a cluster source, as the candidate loop reads it.
struct SourceClusterView {
    // The view borrows the cluster, so it must be used up before the caller resets or refills that
    // cluster.
    const BreakerCluster& c;
    float advance() const { return c.advance; }
    int32_t lastChar() const { return c.lastChar; }
    bool lastOfGroup() const { return c.lastOfGroup; }
    bool mandatory() const { return c.mandatory; }
    bool opportunity() const { return c.opportunity; }
    bool clusterEnd() const { return c.clusterEnd; }
    bool noBreakRun() const { return c.noBreakRun; }
    bool wordSpace() const { return c.wordSpace; }
    bool hasSpace() const { return c.hasSpace; }
    float letterSpacing() const { return c.letterSpacing; }
    float wordSpacing() const { return c.wordSpacing; }
    float spaceAdvance() const { return c.spaceAdvance; }
    int32_t hangAt() const { return c.hangAt; }
    int32_t testedCount() const { return c.testedCount; }
    float edgeAllowance() const { return c.edgeAllowance; }
    bool runStart() const { return c.runStart; }
    bool runEnd() const { return c.runEnd; }
    float startEdge() const { return c.startEdge; }
    float startMargin() const { return c.startMargin; }
    float endEdge() const { return c.endEdge; }
    float endMargin() const { return c.endMargin; }
};

// A record of the paragraph's cluster record and its run's record, read in place: the same
// answers as the record's BreakerCluster.
struct RecordClusterView {
    const ClusterRecord& r;
    const ClusterRunRecord& run;
    float advance() const { return r.advance; }
    int32_t lastChar() const { return r.lastChar; }
    // Each record counts as a complete group, so in the collector the opportunity and word-space
    // tests depend on the record's own flags alone.
    static constexpr bool lastOfGroup() { return true; }
    bool mandatory() const { return r.has(ClusterRecord::kMandatory); }
    bool opportunity() const { return r.has(ClusterRecord::kOpportunity); }
    bool clusterEnd() const { return r.has(ClusterRecord::kClusterEnd); }
    bool noBreakRun() const { return run.noBreak; }
    bool wordSpace() const { return r.has(ClusterRecord::kWordSpace); }
    bool hasSpace() const { return r.has(ClusterRecord::kSpace); }
    float letterSpacing() const { return run.letterSpacing; }
    float wordSpacing() const { return run.wordSpacing; }
    float spaceAdvance() const { return run.spaceAdvance; }
    int32_t hangAt() const { return r.hangAt; }
    // Counts only the characters new to this record: newFirstChar 4 and lastChar 4 give 1,
    // newFirstChar 5 and lastChar 4 give 0. With 0 the collector does not take the cluster as
    // solid text.
    int32_t testedCount() const { return r.lastChar - r.newFirstChar + 1; }
    float edgeAllowance() const { return run.edgeAllowance; }
    bool runStart() const { return r.has(ClusterRecord::kRunStart); }
    bool runEnd() const { return r.has(ClusterRecord::kRunEnd); }
    float startEdge() const { return run.startEdge; }
    float startMargin() const { return run.startMargin; }
    float endEdge() const { return run.endEdge; }
    float endMargin() const { return run.endMargin; }
};

// Candidate collection, one cluster at a time, alike for every kind of cluster.
class CandidateCollector {
  public:
    // The list and the counter belong to the breaker and are written directly, so they are cleared
    // here and a collection that stops early leaves a partial list behind. Starting the running
    // width at the indent makes every line from segment 0 include it, while later lines subtract
    // it away with the preceding width.
    CandidateCollector(const BreakerSettings& settings, float textIndent, bool breakAtClusterEnds,
                       std::vector<BreakCandidate>& candidates, int32_t& forcedBreakCount)
        : settings_(settings),
          breakAtClusterEnds_(breakAtClusterEnds),
          candidates_(candidates),
          forcedBreakCount_(forcedBreakCount) {
        candidates_.clear();
        forcedBreakCount_ = 0;
        pending_.width = textIndent;
    }

    // Takes one cluster; false when the candidates cannot be told.
    template <typename View>
    bool add(const View& c) {
        // Stopping at 65534 leaves room for the one candidate finish() may still add, so the
        // count, which next holds at the paragraph end, is at most 65535.
        if (candidates_.size() >= UINT16_MAX - 1) return false;  // next is 16 bits wide
        float advance = c.advance();
        // A mandatory break holds even inside a no-break run. An ordinary opportunity does not,
        // and cluster ends count only when the caller asks for them, but then inside no-break runs
        // too.
        const bool breakAllowed = c.mandatory() ||
                                  (c.lastOfGroup() && c.opportunity() && !c.noBreakRun()) ||
                                  (c.clusterEnd() && breakAtClusterEnds_);
        float letterSpace = c.clusterEnd() ? c.letterSpacing() : 0;
        float startExtra = c.wordSpace() && c.lastOfGroup() ? c.wordSpacing() : 0;
        float endExtra = 0;
        if (c.hasSpace()) {
            // A space after solid text opens the trailing part of the segment. A space while the
            // state is still 0 belongs to the segment's start and leaves the state alone.
            if (edgeState_ == 1) edgeState_ = 2;
        } else if (settings_.hangingPunctuation) {
            if (c.hangAt() < 0) {
                if (c.testedCount() > 0) edgeState_ = 1;
            } else {
                // Characters tested before the hanging one are solid text and end the leading
                // part. With hangAt 0 in state 0 the cluster itself is still at the segment's
                // start, so its extra goes into startAdjust below.
                if (c.hangAt() > 0) edgeState_ = 1;
                float allowance = std::min(c.edgeAllowance(), advance);
                advance -= allowance;
                startExtra += allowance;
                endExtra = allowance;
                if (edgeState_ == 1) edgeState_ = 2;
            }
        } else {
            edgeState_ = 1;
        }
        float startEdge = 0, endEdge = 0;
        if (c.runStart()) {
            startEdge = c.startEdge();
            startExtra += c.startMargin();
        }
        if (c.runEnd()) {
            endEdge = c.endEdge();
            endExtra += c.endMargin();
            // Closing a run counts as trailing, so the end margin and letter spacing in endExtra
            // are taken off again when a line ends here.
            edgeState_ = 2;
        }
        endExtra += letterSpace;
        float total = advance + startEdge + endEdge + startExtra + endExtra;
        pending_.width += total;
        // The maximum keeps charIndex from going backwards when clusters report their last
        // characters out of order; the binary search in seekToCharacter relies on ascending
        // values.
        pending_.charIndex = std::max(pending_.charIndex, c.lastChar());
        // The width keeps everything, and the two adjustments say what a line drops at its edges.
        // A word of 30 followed by a plain space of 5 gives width 35 and endAdjust -5: a line
        // ending there measures 30, while one running on counts the full 35.
        if (c.hasSpace()) {
            if (edgeState_ != 0)
                pending_.endAdjust -= total - startExtra;
            else
                pending_.startAdjust -= startExtra;
        } else if (edgeState_ == 0) {
            pending_.startAdjust -= startExtra;
        } else if (edgeState_ == 1) {
            // Solid text after a space makes that space an inner one, so the reduction gathered so
            // far no longer applies to a line end.
            pending_.endAdjust = -0.0f;
        } else {
            pending_.endAdjust -= endExtra;
        }
        if (c.wordSpace() && c.lastOfGroup()) pending_.stretch += c.spaceAdvance();
        if (breakAllowed) {
            if (c.mandatory()) {
                ++forcedBreakCount_;
                pending_.flags |= BreakCandidate::kForced;
            } else {
                pending_.flags = 0;
            }
            candidates_.push_back(pending_);
            pending_.flags = 0;
            // Only the flags, the edge adjustments and the edge state start anew for the next
            // segment. Width, stretch and charIndex run on, since line measures are differences of
            // these running totals.
            pending_.startAdjust = pending_.endAdjust = 0;
            edgeState_ = 0;
        }
        return true;
    }

    // Closes the paragraph: its end is a forced break.
    bool finish() {
        // Clusters after the last break still need a closing candidate. An empty paragraph also
        // gets one, with charIndex 0, so a finished list has at least one entry.
        if (candidates_.empty() || candidates_.back().charIndex < pending_.charIndex)
            candidates_.push_back(pending_);
        // A paragraph ending in a mandatory break already has its forced candidate and is not
        // counted twice.
        if (!candidates_.back().isForced()) {
            candidates_.back().flags |= BreakCandidate::kForced;
            ++forcedBreakCount_;
        }
        return true;
    }

  private:
    const BreakerSettings& settings_;
    bool breakAtClusterEnds_;
    std::vector<BreakCandidate>& candidates_;
    int32_t& forcedBreakCount_;
    // The segment being built; its totals run from the paragraph start, not from the last break.
    BreakCandidate pending_;
    // 0 while the segment has only leading material, 1 after solid text, 2 once trailing spaces,
    // hanging punctuation or a run end follow.
    int edgeState_ = 0;
};

}  // namespace

bool ParagraphLineBreaker::collectCandidates(BreakerClusterSource& source, float textIndent,
                                             bool breakAtClusterEnds) {
    CandidateCollector collector(settings, textIndent, breakAtClusterEnds, candidates,
                                 forcedBreakCount);
    BreakerCluster c;
    while (source.nextCluster(c)) {
        if (c.formatFailed || c.hasTab) return false;
        if (!collector.add(SourceClusterView{c})) return false;
        // Going back to the defaults keeps a field that the source leaves unset from carrying over
        // from the previous cluster.
        c = BreakerCluster{};
    }
    return collector.finish();
}

bool ParagraphLineBreaker::collectCandidates(const ParagraphClusters& clusters, float textIndent,
                                             bool breakAtClusterEnds) {
    CandidateCollector collector(settings, textIndent, breakAtClusterEnds, candidates,
                                 forcedBreakCount);
    // One mask tests both reasons to give up, the same two the source overload checks on its
    // cluster.
    constexpr uint16_t kStops = ClusterRecord::kFormatFailed | ClusterRecord::kTab;
    for (const ClusterRecord& r : clusters.records()) {
        if ((r.flags & kStops) != 0) return false;
        if (!collector.add(RecordClusterView{r, clusters.runOf(r)})) return false;
    }
    return collector.finish();
}

// Splits segments at their hyphenation points. This shifts the candidate indices, so it belongs
// after collectCandidates and before computeBreaks, whose next values index the final list.
void ParagraphLineBreaker::addHyphenationCandidates(HyphenPointSource& source) {
    // The candidates are copied once into a new list with each segment's points before its
    // end, rather than inserted in place, which moved the rest of the list for every word.
    std::vector<HyphenPoint> points;
    std::vector<BreakCandidate> merged;
    merged.reserve(candidates.size() + candidates.size() / 4);
    size_t added = 0;
    bool full = false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        BreakCandidate end = candidates[i];
        if (!full) {
            const int32_t segStart = i > 0 ? candidates[i - 1].charIndex + 1 : 0;
            points.clear();
            source.pointsIn(segStart, end.charIndex, points);
            // The original list is read here, not the merged one, because the points are measured
            // from the start of the unsplit segment.
            const BreakCandidate before = i > 0 ? candidates[i - 1] : BreakCandidate{};
            const size_t first = merged.size();
            for (const HyphenPoint& p : points) {
                // Only points strictly inside the segment, in order, can become breaks.
                if (p.charIndex < segStart || p.charIndex >= end.charIndex) continue;
                if (merged.size() > first && p.charIndex <= merged.back().charIndex) continue;
                BreakCandidate h;
                // Makes the width a running total like the others: a segment starting at 100 with
                // a point 22 in and a hyphen of 4 gets width 122. A line ending there measures
                // from its start to 126, and the next line starts counting at 122.
                h.width = p.widthFromSegmentStart + (i > 0 ? before.width : 0);
                // The stretch before the segment is kept, so a break inside a word adds no word
                // space of its own.
                h.stretch = before.stretch;
                h.endAdjust = p.hyphenAdvance;
                h.charIndex = p.charIndex;
                h.flags = BreakCandidate::kHyphen;
                merged.push_back(h);
            }
            const size_t made = merged.size() - first;
            if (made != 0 && candidates.size() + added + made >= UINT16_MAX - 1) {
                // No more fit: this segment and the ones after it keep no points.
                merged.resize(first);
                full = true;
            } else if (made != 0) {
                // The start adjustment belongs to the segment's first piece, which is now the
                // first hyphen point. The last piece starts in the middle of the segment and has
                // nothing to drop.
                merged[first].startAdjust = end.startAdjust;
                end.startAdjust = 0;
                added += made;
            }
        }
        merged.push_back(end);
    }
    candidates = std::move(merged);
}

// --- Costs ---

namespace {

// The measures of lines between candidates, local so that the search for line ends takes them
// inline.
float widthBetween(const std::vector<BreakCandidate>& candidates, int32_t a, int32_t b) {
    // Running totals make any line a subtraction: through b, less everything before a, with the
    // edge adjustments of both ends applied.
    const BreakCandidate& end = candidates[b];
    return end.width + end.endAdjust + candidates[a].startAdjust -
           (a > 0 ? candidates[a - 1].width : 0);
}

float stretchBetween(const std::vector<BreakCandidate>& candidates, int32_t a, int32_t b) {
    float before = a > 0 ? candidates[a - 1].stretch : 0;
    // The closing segment's stretch is left out, since the space it ends with does not lie inside
    // the line. With totals 5, 10 and 15, a line over segments 0 to 2 has 10 to stretch; the added
    // 0.1 keeps a line without inner spaces from dividing by zero.
    float through = b > 0 ? candidates[b - 1].stretch : 0;
    return through - before + 0.1f;
}

float penaltyOfHistory(uint8_t h) {
    if (h == 0) return 0;
    // Bit 0 is the nearest line end, so trailing ones are the current run. History 0b11 costs 1.5
    // * (1.5 + 0) = 2.25, 0b101 costs 1.5 * (1 + 0) = 1.5, and 0b111 costs 1.5 * (2 + 1) = 4.5.
    int run = std::countr_one(h);
    int total = std::popcount(h);
    return 1.5f * (kConsecutive[run] + kTotal[total]);
}

}  // namespace

float ParagraphLineBreaker::lineWidth(int32_t a, int32_t b) const {
    return widthBetween(candidates, a, b);
}

float ParagraphLineBreaker::stretchOf(int32_t a, int32_t b) const {
    return stretchBetween(candidates, a, b);
}

float ParagraphLineBreaker::hyphenPenalty(uint8_t h) const {
    return penaltyOfHistory(h);
}

float ParagraphLineBreaker::lineCost(int32_t a, int32_t b, float x, float* outNatural) const {
    return costOfLine(a, b, x, outNatural);
}

// Prices a line from segment a through b plus the best remainder after it, so the start b + 1 must
// already be settled. This is why the starts are worked through from the paragraph end.
float ParagraphLineBreaker::costOfLine(int32_t a, int32_t b, float x, float* outNatural) const {
    const int32_t n = count();
    float natural = widthBetween(candidates, a, b);
    if (outNatural) *outNatural = natural;
    float rest = b + 1 < n ? candidates[b + 1].cost : 0;
    float stretch = stretchBetween(candidates, a, b);
    bool justify, forcedLine;
    // Balanced text weighs its final line by the same rule as the others instead of letting it run
    // short for almost nothing.
    if (balanced && b == n - 1) {
        justify = settings.alignment == kParagraphLineBreakerJustify;
        forcedLine = false;
    } else if (candidates[b].isForced()) {
        justify = settings.alignmentLast == kParagraphLineBreakerJustify;
        forcedLine = true;
    } else {
        justify = settings.alignment == kParagraphLineBreakerJustify;
        forcedLine = false;
    }
    float slack = x - natural;
    float r;
    if (slack < 0) {
        float m =
            settings.title || settings.alignment == kParagraphLineBreakerJustify ? 0.179f : 0.099f;
        // A line may overrun only by a share of its stretch, standing for spaces squeezed
        // together. Justified with a stretch of 20.1 it may be about 3.6 too wide; beyond that the
        // large cost marks it as rejected, still comparable if overfull lines are accepted.
        if (-slack > stretch * m) return rest + kRejected;
        r = 2.5f * slack / stretch;
    } else if (justify) {
        // Slack of 10 over a stretch of 20 gives a ratio of 1 and a cost of 1; the square makes
        // one very loose line dearer than several slightly loose ones.
        r = 2.0f * slack / stretch;
    } else {
        // Ragged slack is measured in ems: 32 units at font size 16 give 1.22, a cost of about
        // 1.49. Balanced slack is a share of the width, so a quarter of the line gives 1.
        r = balanced ? 4.0f * slack / x : 0.61f * slack * inverseEm;
        // The square turns this into a ten-thousandth of the cost, so white space after a forced
        // break hardly counts.
        if (forcedLine) r *= 0.01f;
    }
    float cost = rest + r * r;
    // True when the line's first segment has no width of its own once its trailing part is
    // dropped, such as one made of spaces alone.
    if (a > 0 && std::fabs(candidates[a].width + candidates[a].endAdjust -
                           candidates[a - 1].width) < 0.0001f)
        cost += kEmptyStartCost;
    // The history after b already records whether b is a hyphen. Shifting it and adding the end
    // before a gives the window seen from this line; the cast drops the oldest of more than eight.
    uint8_t after = b + 1 < n ? candidates[b + 1].hyphenHistory : 0;
    uint8_t h = after;
    if (a > 0)
        h = static_cast<uint8_t>(static_cast<uint8_t>(after << 1) +
                                 (candidates[a - 1].isHyphen() ? 1 : 0));
    return cost + penaltyOfHistory(h);
}

// Settles start a by trying its line ends from the furthest back to a itself. The caller goes
// through the starts in descending order and hands the same limit along, which only shrinks.
bool ParagraphLineBreaker::chooseLineEnd(int32_t a, int32_t& limit, float x, bool acceptOverfull) {
    const int32_t n = count();
    // No line may run past a forced break, and earlier starts inherit this limit, so they can
    // still end at a but not beyond it.
    if (candidates[a].isForced()) limit = a;
    float best = FLT_MAX;
    int32_t bestEnd = -1;
    for (int32_t d = limit; d >= a; --d) {
        float natural = 0;
        float c = costOfLine(a, d, x, &natural);
        // An end this far too wide is not tried for earlier starts, whose lines would be longer
        // still. If segment a alone is too wide, limit becomes a - 1, which is just the next
        // start's own segment.
        if (natural > 1.2f * x) limit = d - 1;
        // The strict comparison keeps the longer line when two ends cost the same.
        if (c < best) {
            best = c;
            bestEnd = d;
        } else if (natural < 0.8f * x) {
            break;
        }
    }
    if (bestEnd < 0 || (!acceptOverfull && best >= kRejected)) return false;
    BreakCandidate& start = candidates[a];
    start.next = static_cast<uint16_t>(bestEnd + 1);
    start.cost = best;
    uint8_t history = bestEnd + 1 < n ? candidates[bestEnd + 1].hyphenHistory : 0;
    if (a > 0)
        history = static_cast<uint8_t>(static_cast<uint8_t>(history << 1) +
                                       (candidates[a - 1].isHyphen() ? 1 : 0));
    start.hyphenHistory = history;
    return true;
}

// Settles the starts whose rest of the paragraph fits on one last line; stop is the first
// start left for the search.
void ParagraphLineBreaker::settleTail(float x, int32_t& stop) {
    const int32_t n = count();
    bool allHyphenated = true;
    int32_t s = n - 1;
    for (; s >= 0; --s) {
        // Every start but the last must stop at its own forced break, so it cannot share a last
        // line with what follows. Segment n - 1 is exempt because its forced break is the
        // paragraph end itself.
        if (s != n - 1 && candidates[s].isForced()) break;
        float natural = lineWidth(s, n - 1);
        // Written as a negation so that a width that is not a number also ends the loop and leaves
        // the start to the search.
        if (!(natural < x)) break;
        BreakCandidate& start = candidates[s];
        start.next = static_cast<uint16_t>(n);
        if (balanced) {
            start.cost = 0.65f * lineCost(s, n - 1, x);
            continue;
        }
        bool hyphenBefore = s > 0 && candidates[s - 1].isHyphen();
        // Stays true only while every start seen from the end follows a hyphen, that is, while the
        // last line would hold nothing but the rest of a hyphenated word. That costs 5 instead of
        // 0.5.
        allHyphenated = allHyphenated && hyphenBefore;
        start.hyphenHistory = hyphenBefore ? 1 : 0;
        start.cost = hyphenBefore && allHyphenated ? kHyphenatedLastLineCost : kLastLineCost;
        float share = natural / x;
        // A last line filling a tenth of the width adds (0.2 - 0.1) * 4.2 = 0.42.
        if (share < kShortLastLine) start.cost += (kShortLastLine - share) * 4.2f;
    }
    stop = s;
}

// Fills next for every start, not just those on the best path from 0, so seekToCharacter can
// resume at any segment start. When it returns false, some starts may still be unsettled.
bool ParagraphLineBreaker::computeBreaks(float x) {
    const int32_t n = count();
    if (n == 0) return false;
    bool justifyLast = settings.alignmentLast == kParagraphLineBreakerJustify;
    int32_t from = n - 1;
    if (!justifyLast) {
        // Must be set before settleTail, whose costs depend on it.
        balanced = settings.title || settings.alignment == kParagraphLineBreakerCenter;
        settleTail(x, from);
    }
    int32_t limit = n - 1;
    // If the whole paragraph fits on one line, settleTail leaves from at -1 and nothing is
    // searched. A justified last line skips the tail step and in return accepts overfull lines
    // instead of failing.
    for (int32_t s = from; s >= 0; --s)
        if (!chooseLineEnd(s, limit, x, justifyLast)) return false;
    currentLine = 0;
    // Only a drop cap deeper than one line arms the re-fit, with its depth as the starting count.
    if (settings.dropCapChars != 0 && settings.dropCapLines > 1)
        refitCountdown = static_cast<int32_t>(settings.dropCapLines);
    return true;
}

void ParagraphLineBreaker::setSingleLine() {
    // Every start points to the paragraph end, so the rest forms one line from whichever segment
    // the reading resumes.
    for (BreakCandidate& c : candidates) c.next = static_cast<uint16_t>(count());
    currentLine = 0;
}

// --- Positioning ---

bool ParagraphLineBreaker::seekToCharacter(int32_t c) {
    if (c == 0) {
        currentLine = 0;
        return true;
    }
    // The usual case when lines are read in order: the current line already starts at c. The end
    // position count() also matches here, for the character just after the paragraph.
    if (currentLine >= 1 && currentLine <= count() &&
        candidates[currentLine - 1].charIndex + 1 == c)
        return true;
    auto it = std::lower_bound(
        candidates.begin(), candidates.end(), c,
        [](const BreakCandidate& k, int32_t value) { return k.charIndex < value; });
    // The search finds the segment holding c. In the first segment only character 0 starts a line,
    // and that was handled above; a failed seek leaves the current line unchanged.
    if (it == candidates.end() || it == candidates.begin()) return false;
    int32_t i = static_cast<int32_t>(it - candidates.begin());
    if (candidates[i - 1].charIndex + 1 != c) return false;
    currentLine = i;
    return true;
}

int32_t ParagraphLineBreaker::currentLineEndCharacter() const {
    if (currentLine < 0 || currentLine >= count()) return -1;
    int32_t end = candidates[currentLine].next;
    if (end < 1 || end > count()) return -1;
    return candidates[end - 1].charIndex;
}

int32_t ParagraphLineBreaker::remainingLineCount() const {
    const int32_t n = count();
    if (currentLine < 0 || currentLine >= n) return 0;
    int32_t lines = 1;
    // Follows the chosen line starts. The bound on lines and the check for a start pointing at
    // itself end the loop even when next was not filled in.
    for (int32_t i = currentLine; lines <= n;) {
        int32_t next = candidates[i].next;
        if (next >= n || next == i) break;
        ++lines;
        i = next;
    }
    return lines;
}

// --- Lines ---

BrokenLine ParagraphLineBreaker::describeLine(int32_t first, int32_t last) const {
    BrokenLine line;
    const BreakCandidate& end = candidates[last];
    line.firstChar = first > 0 ? candidates[first - 1].charIndex + 1 : 0;
    line.lastChar = end.charIndex;
    line.forced = end.isForced();
    line.hyphenated = end.isHyphen();
    line.firstLine = first == 0;
    line.lastLine = last + 1 >= count();
    line.alignment = line.forced ? settings.alignmentLast : settings.alignment;
    if (line.firstLine) line.indent = settings.textIndent;
    if (line.hyphenated) {
        // Earlier pieces of the same word also end in hyphens, so the walk goes back to the last
        // other break. With ends at 4 (a space), 7 and 9 (hyphens), a line ending at 9 has
        // wordStart 5.
        int32_t k = last - 1;
        while (k >= 0 && candidates[k].isHyphen()) --k;
        line.wordStart = k >= 0 ? candidates[k].charIndex + 1 : 0;
    }
    return line;
}

std::unique_ptr<TextLine> ParagraphLineBreaker::emitLine(BrokenLineSink& sink, text::LineSlot& slot,
                                                         int32_t first, int32_t last,
                                                         const Justifier* justifier) const {
    if (first < 0 || last < first || last >= count()) return nullptr;
    return sink.buildBrokenLine(describeLine(first, last), slot, justifier);
}

std::unique_ptr<TextLine> ParagraphLineBreaker::nextLine(BrokenLineSink& sink, text::LineSlot& slot,
                                                         const Justifier* justifier) {
    if (currentLine < 0 || currentLine >= count()) return nullptr;
    int32_t next = candidates[currentLine].next;
    // A next of 0 marks a start that was not settled, so no line is built and the position stays
    // put.
    if (next <= currentLine || next > count()) return nullptr;
    auto line = emitLine(sink, slot, currentLine, next - 1, justifier);
    // The position moves on even when the sink returned no line.
    currentLine = next;
    return line;
}

// Fits the lines beside a drop cap, after the first, to a new width. The countdown holds the
// state: above 1 the work is still to be done, below 0 it has been done and further calls just
// succeed, and 0 or 1 means there is nothing to fit.
bool ParagraphLineBreaker::refitToWidth(float x) {
    if (refitCountdown < 0) {
        ++refitCountdown;
        return true;
    }
    if (refitCountdown <= 1) return false;
    const int32_t n = count();
    const int32_t lines = refitCountdown;
    int32_t s = n > 0 ? candidates[0].next : n;
    for (int32_t line = 2; line <= lines && s < n; ++line) {
        // Pulls each line end back until the line fits, but leaves it at least one segment, so the
        // walk moves forward even if that segment is too wide.
        int32_t e = candidates[s].next - 1;
        while (e > s && lineWidth(s, e) > x) --e;
        candidates[s].next = static_cast<uint16_t>(e + 1);
        s = e + 1;
    }
    std::vector<int32_t> starts{0};
    for (int32_t at = 0; at < n && static_cast<int32_t>(starts.size()) <= lines;) {
        at = candidates[at].next;
        starts.push_back(at);
    }
    // Without a second line there is nothing beside the drop cap to re-fit; clearing the count
    // makes later calls return false at once.
    if (starts.size() < 3) {
        refitCountdown = 0;
        return false;
    }
    int32_t limit = std::min(n - 1, starts.back());
    // Only starts up to the middle of the last narrowed line are chosen again; later ones keep
    // their costs for the old width. With starts 0, 4, 9, 15 and enough segments, limit is 15 and
    // starts 12 down to 4 are redone, leaving the first line as it is.
    int32_t from = (limit + starts[starts.size() - 2]) / 2;
    for (int32_t at = from; at >= starts[1]; --at)
        if (!chooseLineEnd(at, limit, x, false)) return false;
    // For a depth of 3 this gives -1: one more call succeeds, and the one after it returns false.
    // Together with this call that makes one success for each line after the first.
    refitCountdown = 2 - lines;
    return true;
}

}  // namespace qz
