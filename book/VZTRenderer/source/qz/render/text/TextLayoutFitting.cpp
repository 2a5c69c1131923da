// Fitting a paragraph's lines one at a time: the walk over its glyph clusters, the choice
// between the longest line that fits and the first that overflows, hyphenation, emergency
// break opportunities, splitting a ruby group across lines, and the annotation-text services.
#include <algorithm>
#include <cfloat>
#include <memory>

#include "qz/fonts/Font.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/text/ClusterMeasure.h"
#include "qz/render/text/FittedLine.h"
#include "qz/render/text/GreedyLineFitting.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/Justifier.h"
#include "qz/render/text/LineBreakerAdapters.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/ParagraphClusters.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/ParagraphLineBreaker.h"
#include "qz/render/text/PlainLine.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutSymbols.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {
namespace {

using qzsdk::SymbolID;

constexpr SymbolID kTextLayoutFittingJustify = qzsdk::qzSymbol("justify");
constexpr SymbolID kTextLayoutFittingEllipsis = qzsdk::qzSymbol("ellipsis");
constexpr SymbolID kTextLayoutFittingTextClip = qzsdk::qzSymbol("text_clip");
constexpr SymbolID kTextLayoutFittingManual = qzsdk::qzSymbol("manual");
constexpr SymbolID kEnabled = qzsdk::qzSymbol("enabled");
constexpr SymbolID kTextLayoutFittingSubscript = qzsdk::qzSymbol("subscript");

// A line's prevClass starts with this value when nothing precedes it on its line of text: at the
// paragraph's first character or right after a mandatory break. Lines that continue running text
// start with the ordinary class below instead.
constexpr int kTextLayoutFittingLineEdgeClass = 54;
constexpr int kTextLayoutFittingOrdinaryClass = 3;
// Slack for rounding in summed advances. With a width of 100, a line measuring 100.0005 still
// counts as a fit, while one measuring 100.002 becomes the overflow candidate.
constexpr float kOverflowTolerance = 0.001f;

// Ruby flags of the character entries.
constexpr uint16_t kRubyGroupStart = kAnnotationGroupStart | kPerCharacterBaseB;
constexpr uint16_t kRubyEnd = kPerCharacterBaseC;

int32_t characterCount(const TextLayout& layout) {
    return layout.characters ? static_cast<int32_t>(layout.characters->size()) : 0;
}

// The last character of a base carries kRubyEnd and so answers false here: a break after it does
// not cut the group.
bool insideRubyBase(const UnicodeEntry& e) {
    return e.has(kAnnotationBase) && !e.has(kRubyEnd);
}

std::shared_ptr<fontaccess::FontInstance> fontOf(const TextRun* run) {
    return run ? run->getFontInstance() : nullptr;
}

// What one walk reads of the run it is in.
struct RunState {
    int32_t index = -1;
    TextRun* run = nullptr;
    std::shared_ptr<fontaccess::FontInstance> font;
    bool noBreak = false;
    bool fixedWidth = false;
};

// Enters the cursor's run; the options take its font and the justifier's edge allowance for
// it, asked once per run.
void enterRun(ParagraphCursor& cursor, RunState& state, ClusterMeasureOptions& options) {
    // A null run is looked up again on each call, since a matching index alone does not prove that
    // the run was found.
    if (cursor.run == state.index && state.run != nullptr) return;
    state.index = cursor.run;
    state.run = cursor.currentRun();
    state.font = fontOf(state.run);
    state.noBreak = cursor.isNoBreakRun();
    state.fixedWidth = state.run != nullptr && resolvedRun(*state.run).fixedWidthState == 1;
    // The options hold a bare pointer; state.font shares ownership of the instance and keeps it
    // alive for as long as the walk stays in this run.
    options.font = state.font.get();
    options.edgeAllowanceKnown = options.justifier != nullptr && options.font != nullptr;
    // Without a justifier or a font the allowance is 0, and edgeAllowanceKnown is false, so that
    // this 0 can be told from a real answer of 0.
    options.edgeAllowance =
        options.edgeAllowanceKnown ? options.justifier->getEdgeAllowance(options.font) : 0.0f;
}

// The options with which a cluster of the paragraph enters a line.
ClusterMeasureOptions measureOptions(const TextLayout& layout, int32_t lineStartGlyph,
                                     fontaccess::FontInstance* font, bool hanging,
                                     bool skipAnnotations, bool annotationLengths) {
    ClusterMeasureOptions options;
    options.lineStart = lineStartGlyph;
    options.considerHanging = hanging;
    options.skipAnnotations = skipAnnotations;
    // When the flag is off, both lengths keep the defaults of ClusterMeasureOptions.
    // fillLineBuilder measures that way, while line fitting passes true.
    if (annotationLengths) {
        options.fixedAnnotationWidth = static_cast<float>(layout.annotationWidth);
        options.annotationGap = static_cast<float>(layout.annotationGap);
    }
    options.font = font;
    options.justifier = layout.justifier;
    options.interClassGlue = layout.justifier == nullptr || layout.justifier->hasInterClassGlue();
    options.paragraphStyle = layout.style;
    // Points into the layout's own map, so the options must not outlive the layout. The map is
    // looked at as it stands when a cluster is measured.
    options.annotations = &layout.rubyAnnotations;
    return options;
}

bool hangingPunctuation(const TextLayout& layout) {
    return layout.typography && layout.typography->hangingPunctuation;
}

bool rightToLeft(const TextLayout& layout) {
    return layout.typography && layout.typography->rightToLeft;
}

// Sets up an empty line that starts at character startChar, the cursor standing on it.
void startLine(TextLayout& layout, LineBuilder& line, int32_t startChar, float leftIndent,
               const ParagraphCursor& cursor) {
    line.setRoomBefore(leftIndent);
    line.setRoomAfter(0);
    auto font = fontOf(cursor.currentRun());
    if (layout.justifier != nullptr && font) {
        line.leadingAllowance = layout.justifier->getEdgeAllowance(font.get());
    }
    const UnicodeEntryArray& chars = *layout.characters;
    // The entry read is startChar - 1, so a start equal to the character count is still in range;
    // the two bounds before it keep the index valid for other values.
    const bool afterMandatory = startChar > 0 && startChar <= static_cast<int32_t>(chars.size()) &&
                                chars[startChar - 1].has(kBreakMandatory);
    line.prevClass = startChar <= 0 || afterMandatory ? kTextLayoutFittingLineEdgeClass
                                                      : kTextLayoutFittingOrdinaryClass;
    line.leftToRight = !rightToLeft(layout);
}

// Puts the cursor where stepping past the groups before record i leaves it: on the cluster
// after the previous record's group (the given one for the walk's first), in the record's run
// and group.
void standOnRecord(ParagraphCursor& cursor, const ClusterRecord& record, int32_t cluster) {
    if (record.run != cursor.run) {
        cursor.run = record.run;
        // The cached no-break answer belongs to the run just left; -1 makes the cursor work it out
        // again for the new run.
        cursor.noBreakCache = -1;
    }
    cursor.cluster = cluster;
    cursor.groupFirstChar = record.firstChar;
    cursor.groupLastChar = record.lastChar;
    cursor.groupFirstCluster = record.firstCluster;
    cursor.groupLastCluster = record.lastCluster;
    // On a group the character index rests on its last character. The short step in addClusters
    // tests for exactly this before it trusts the group fields.
    cursor.charIndex = record.lastChar;
    cursor.atStart = false;
    cursor.moved = true;
}

// The record of the cursor's group, when the paragraph's cluster record describes the layout
// and holds that very group in the cursor's run where the last walk over it stopped (or at its
// start): the walk may then take the groups after it from the record. -1 otherwise.
int32_t recordOfCursorGroup(const TextLayout& layout, const ParagraphCursor& cursor) {
    const ParagraphClusters* record = layout.clusterRecord.get();
    if (record == nullptr || cursor.atEnd) return -1;
    const std::vector<ClusterRecord>& records = record->records();
    // The resume position is tried first because a line usually starts where the previous walk
    // stopped, and index 0 serves a walk that starts the paragraph over. Other positions are not
    // searched, so a walk starting elsewhere steps with the cursor.
    for (const size_t i : {record->resumeAt, size_t{0}}) {
        if (i >= records.size()) continue;
        const ClusterRecord& r = records[i];
        if (r.firstChar == cursor.groupFirstChar && r.lastChar == cursor.groupLastChar &&
            r.firstCluster == cursor.groupFirstCluster &&
            r.lastCluster == cursor.groupLastCluster && r.run == cursor.run &&
            !r.has(ClusterRecord::kFormatFailed)) {
            // The check against the whole layout comes after the cheap field comparison, so it
            // runs at most once per call. If the record is stale the other position is not tried,
            // as the answer concerns the record as a whole.
            return record->describes(layout) ? static_cast<int32_t>(i) : -1;
        }
    }
    return -1;
}

// Adds the clusters of characters [first, last] to the line, as the walk adds them. Where the
// paragraph's cluster record describes the layout, the groups after the first come from it:
// each is the group (and run) the cursor's step past the one before finds, as the record was
// filled by the same steps. The cursor steps on its own past a TAB (where the record ends),
// before a group the record could not format, and at the record's end.
void addClusters(TextLayout& layout, LineBuilder& line, int32_t lineStartGlyph, int32_t first,
                 int32_t last, bool hanging, bool skipAnnotations, bool annotationLengths) {
    ParagraphCursor cursor = cursorOver(layout);
    cursor.seekToCharacter(first);
    RunState state;
    // Made once for the walk: only the font changes from run to run.
    ClusterMeasureOptions options = measureOptions(layout, lineStartGlyph, nullptr, hanging,
                                                   skipAnnotations, annotationLengths);
    // An upper bound on groups, as each holds at least one character. Both the outer loop and the
    // record loop count against the same guard, so neither can spin on a cursor or record that
    // stops advancing.
    const int32_t bound = characterCount(layout) + 1;
    int32_t guard = 0;
    // A line of one plain run takes the short steps for the groups after its first.
    const plainline::MeasureRun plain = plainline::measureRunOf(layout, first, last);
    // The groups the short steps of the record loop measured, counted once the walk ends.
    struct MeasuredCount {
        uint64_t clusters = 0;
        // Counting in the destructor covers each way out of the walk, including the return from
        // inside the record loop.
        ~MeasuredCount() {
            if (clusters != 0) plainline::noteMeasuredFromRecord(clusters);
        }
    } measured;
    const auto add = [&] {
        if (cursor.run != state.index || state.run == nullptr) enterRun(cursor, state, options);
        if (state.run != nullptr) {
            addGlyphClusterToLineBuilder(cursor, *state.run, line, options);
        }
    };
    // The cursor's group by the short step where it may take it, else by the general one.
    const auto addAtCursor = [&] {
        // The short step needs the group's full extent, so it is tried only when the cursor rests
        // on the group's last character. If measureCluster declines, control falls through to the
        // general step, which then adds the group.
        if (plain.run >= 0 && cursor.charIndex == cursor.groupLastChar) {
            ClusterRecord group;
            group.firstChar = cursor.groupFirstChar;
            group.lastChar = cursor.groupLastChar;
            group.firstCluster = cursor.groupFirstCluster;
            group.lastCluster = cursor.groupLastCluster;
            group.run = cursor.run;
            if (plainline::measureCluster(layout, plain, group, lineStartGlyph, line)) return;
        }
        add();
    };
    for (; !cursor.atEnd && guard < bound; ++guard) {
        // Groups are added whole. With last = 5, a group over characters 4 to 6 still enters the
        // line, and the walk ends at the group starting at 7.
        if (cursor.groupFirstChar > last) break;
        addAtCursor();
        if (const int32_t at = recordOfCursorGroup(layout, cursor); at >= 0) {
            ParagraphClusters& record = *layout.clusterRecord;
            const std::vector<ClusterRecord>& records = record.records();
            auto i = static_cast<size_t>(at);
            // The cursor stands on the last group a short step took only when a general step
            // or the walk after the record needs it.
            bool cursorBehind = false;
            // Looks one group ahead: the loop leaves before a group it may not take, with i still
            // on the last group added. The cursor can then step on from there.
            while (i + 1 < records.size() && !records[i].has(ClusterRecord::kTab) &&
                   !records[i + 1].has(ClusterRecord::kFormatFailed) && guard + 1 < bound) {
                const ClusterRecord& next = records[i + 1];
                // Must be read before i moves on: the cursor's cluster is the one after the group
                // just left, which need not be the next group's first cluster.
                const int32_t nextCluster = records[i].lastCluster + 1;
                ++guard;
                ++i;
                if (next.firstChar > last) {
                    // i is now the first group beyond the line. Leaving it as the resume position
                    // lets a walk that starts the next line there find its record at once.
                    record.resumeAt = i;
                    return;
                }
                if (plain.run >= 0 &&
                    plainline::measureCluster(layout, plain, next, lineStartGlyph, line)) {
                    ++measured.clusters;
                    cursorBehind = true;
                    continue;
                }
                // The general step reads the cursor, so the cursor has to be brought to this group
                // first; groups taken by the short step skip that cost.
                standOnRecord(cursor, next, nextCluster);
                cursorBehind = false;
                add();
            }
            // cursorBehind is set only after i has been advanced at least once, so records[i - 1]
            // exists. Without this the step below would start from an earlier group and add
            // clusters twice.
            if (cursorBehind) standOnRecord(cursor, records[i], records[i - 1].lastCluster + 1);
            // The group the cursor is about to step to. This may equal the record's size, which
            // recordOfCursorGroup skips by its bounds check.
            record.resumeAt = i + 1;
        }
        if (!stepPastGroup(cursor)) break;
    }
}

// The first character of the word that ends at the first break opportunity at or after c.
int32_t wordEndFrom(const UnicodeEntryArray& chars, int32_t c) {
    // Returns the index of the character that carries the break flag, so the result is the word's
    // last character, inclusive. A negative c starts at 0; with no break ahead the answer is the
    // paragraph's last character, or -1 for an empty paragraph.
    const int32_t n = static_cast<int32_t>(chars.size());
    for (int32_t i = std::max(c, 0); i < n; ++i) {
        if (chars[i].flags & (kBreakAllowed | kBreakMandatory)) return i;
    }
    return n - 1;
}

// The boundary after character i ends a normal run before a superscript or subscript run.
bool beforeRaisedRun(const TextLayout& layout, int32_t i) {
    // Each run is compared with its successor, so the last run is left out and the end of the
    // paragraph answers false.
    for (size_t r = 0; r + 1 < layout.runs.size(); ++r) {
        const TextRun& run = layout.runs[r];
        if (run.lastChar != i) continue;
        const SymbolID next = layout.runs[r + 1].baselineStyle;
        return run.baselineStyle == runsym::kNormal &&
               (next == textsym::kSuperscript || next == kTextLayoutFittingSubscript);
    }
    return false;
}

}  // namespace

// --- The walk and the choice ---

int TextLayout::fitLine(float leftIndent, float slotWidth, int32_t startChar, LineBuilder& result) {
    // The snapped width is used both for choosing the line and for justifying it; mixing it with
    // the raw slot width would stretch the line to a different measure than the one it was chosen
    // for.
    const float width = snapWidthToGrid(slotWidth);
    ParagraphCursor cursor = cursorOver(*this);
    const int code = fitLineAtWidth(startChar, leftIndent, width, false, {}, cursor, result);
    if (code != kFitted) return code;
    result.leftToRight = !rightToLeft(*this);
    resolveLineAlignment(result);
    const bool force = typography && typography->fitText;
    // With fitText the limit is FLT_MAX, as the line was collected without regard to the width.
    result.justify(force ? FLT_MAX : width, justifier);
    return kFitted;
}

// Collects three states of the line in one walk: everything walked so far, the longest that fits
// and the first that overflows. chooseCandidate then picks one from their ratios or asks for
// refinement. Any code other than kWalkEnded goes straight back to the caller with the result
// untouched, including kFitted from the page height check.
int TextLayout::fitLineAtWidth(int32_t startChar, float leftIndent, float width, bool heightLimited,
                               const FitCallback& callback, ParagraphCursor& cursor,
                               LineBuilder& result) {
    LineBuilder current;
    LineBuilder fit;
    LineBuilder overflow;
    bool inFixedWidthRun = false;
    const int code =
        collectLineCandidates(startChar, -1, leftIndent, width, heightLimited, breakAnywhere, false,
                              callback, cursor, current, fit, overflow, inFixedWidthRun);
    if (code != kWalkEnded) return code;
    for (LineBuilder* line : {&current, &fit, &overflow}) {
        if (line->hasLine()) resolveLineAlignment(*line);
    }
    greedy::FitCandidates candidates;
    candidates.force = typography && typography->fitText;
    candidates.inFixedWidthRun = inFixedWidthRun;
    candidates.hasFit = fit.hasLine();
    candidates.hasOverflow = overflow.hasLine();
    candidates.overflowMinWidth = overflow.getMinWidth();
    // A missing candidate gets ratio 0, which by itself looks like a perfect line; hasFit and
    // hasOverflow tell the two cases apart.
    candidates.fitRatio = fit.hasLine() ? fit.getRatio(width, true) : 0;
    candidates.overflowRatio = overflow.hasLine() ? overflow.getRatio(width, true) : 0;
    candidates.fitMode = justifier ? justifier->getFitMode() : 0;
    switch (greedy::chooseCandidate(candidates, width)) {
        case greedy::FitChoice::Current:
            result = current;
            break;
        case greedy::FitChoice::Fit:
            result = fit;
            break;
        case greedy::FitChoice::Overflow:
            result = overflow;
            break;
        // Neither candidate is good enough, so remedies are tried in order of how much they
        // disturb the text: hyphenation, then breaks at emergency points, then breaking anywhere
        // and splitting ruby. Each later one runs only if the earlier ones left no line, or for
        // emergency breaks also a line stretched too far.
        case greedy::FitChoice::Refine: {
            LineBuilder line;
            tryHyphenation(startChar, leftIndent, width, fit, overflow, line);
            const float maxStretch = justifier ? justifier->getMaxStretchRatio() : FLT_MAX;
            if (!line.hasLine() || line.getRatio(width, true) > maxStretch) {
                // New breaks help only between the end of the line that fits and the end of the
                // one that overflows. If characters up to 40 fit and the overflow ends at 52, the
                // range handed on is 40 to 52.
                const int32_t from =
                    fit.hasLine() ? lastCharacterOfGlyph(fit.lastIndex) : startChar;
                const int32_t to = overflow.hasLine() ? lastCharacterOfGlyph(overflow.lastIndex)
                                                      : characterCount(*this) - 1;
                addEmergencyBreaks(startChar, leftIndent, width, from, to, line);
            }
            if (!line.hasLine()) {
                // splitRubyAcrossLines rewrites overflow when it finds something narrower and
                // otherwise leaves it alone, so the line taken here may still be wider than the
                // slot.
                splitRubyAcrossLines(startChar, leftIndent, width, overflow);
                line = overflow;
            }
            result = line;
            break;
        }
    }
    // Every line holds at least one cluster, so that the paragraph always moves on.
    if (!result.hasLine() && current.hasLine()) result = current;
    return kFitted;
}

// Walks from startChar group by group and copies the growing line into fit at each acceptable
// break within the width, and into overflow at the first one beyond it. Expects the three builders
// to be empty. An empty paragraph, a missing justifier or a start out of range ends as kWalkEnded
// with all three still empty, so callers test hasLine() and not just the code.
int TextLayout::collectLineCandidates(int32_t startChar, int32_t startCluster, float leftIndent,
                                      float width, bool heightLimited, bool breakAnywhereHere,
                                      bool breakInsideRuby, const FitCallback& callback,
                                      ParagraphCursor& cursor, LineBuilder& current,
                                      LineBuilder& fit, LineBuilder& overflow,
                                      bool& inFixedWidthRun) {
    if (input == nullptr) return kNoInput;
    const int32_t n = characterCount(*this);
    inFixedWidthRun = false;
    if (n == 0 || runs.empty() || justifier == nullptr || startChar < 0 || startChar >= n) {
        return kWalkEnded;
    }
    cursor.seekToCharacter(startChar);
    if (startCluster < 0) startCluster = cursor.groupFirstCluster;
    startLine(*this, current, startChar, leftIndent, cursor);
    const int32_t dropCapChars = static_cast<int32_t>(input->getDropCapChars());
    const bool force = typography && typography->fitText;
    const float pageHeight = heightLimited && frame ? frame->getPageMarginHeight() : FLT_MAX;
    const bool hanging = hangingPunctuation(*this);
    RunState state;
    // Made once for the walk: only the font changes from run to run.
    ClusterMeasureOptions options =
        measureOptions(*this, startCluster, nullptr, hanging, breakInsideRuby, true);
    // Each round consumes one group of clusters; the bound only guards against a cursor that
    // stops moving.
    for (int32_t guard = 0; !cursor.atEnd && guard <= n; ++guard) {
        // A float anchored in the text up to here goes to the frame before the line reaches it:
        // the line is then fitted again in the band the frame offers beside the float.
        if (const int code = placeAnchoredFloat(cursor.groupFirstChar); code != kFitted) {
            return code;
        }
        enterRun(cursor, state, options);
        // Overwritten for each group, so after the walk it tells about the last run visited;
        // chooseCandidate receives it from fitLineAtWidth.
        inFixedWidthRun = state.fixedWidth;
        if (state.run == nullptr) break;
        if (heightLimited && lineMetrics) {
            LineMetrics m;
            // Measures the whole line up to and including this group before adding it. A line too
            // tall for the page returns kFitted rather than kWalkEnded, which makes fitLineAtWidth
            // skip the choice of candidates.
            lineMetrics->collect(startChar, cursor.groupLastChar, m, false);
            if (m.lineHeight > pageHeight) return kFitted;
        }
        // White space directly after the drop cap takes no room: with one drop cap character, that
        // is a space at character 1. Control characters are zeroed too, except in fixed-width
        // runs, where they keep their advance.
        if ((dropCapChars > 0 && cursor.groupFirstChar == dropCapChars && cursor.isWhiteSpace()) ||
            (!state.fixedWidth && cursor.isControl())) {
            cursor.setClusterAdvance(0);
        }
        addGlyphClusterToLineBuilder(cursor, *state.run, current, options);
        // The flags below are read after the step and applied to the line ending with the group
        // just added, so this order must stay.
        const bool more = stepPastGroup(cursor);
        bool forced = false, opportunity = false, inBase = false, rubyEnd = false;
        cursor.getBreakFlags(forced, opportunity, inBase, rubyEnd);
        const bool mandatory = forced || (breakInsideRuby && rubyEnd);
        const bool textEnd = !more;
        // A no-break run can end a line only at a mandatory break or the end of the text, unless
        // the walk may break anywhere. That mode still respects ruby bases, except when
        // breakInsideRuby is also set.
        const bool acceptable = mandatory || (state.noBreak ? textEnd : opportunity || textEnd) ||
                                (breakAnywhereHere && (breakInsideRuby || !inBase));
        current.forcedBreak = mandatory;
        // No candidates are recorded inside a fixed-width run; the line just keeps growing in
        // current.
        if (state.fixedWidth) continue;
        // With fitText the width plays no part: fit and overflow stay empty and current runs to
        // the next mandatory break or the end of the text.
        if (force) {
            if (mandatory) break;
            continue;
        }
        // The width is tested only at acceptable breaks, so a long unbreakable word is walked to
        // its end even after it has passed the width, giving an overflow that ends at a real
        // break.
        if (!acceptable) continue;
        const float natural = current.getNaturalWidth();
        // With a width of 100 and breaks at natural widths 60, 95 and 110, fit is set at 60,
        // replaced at 95, and 110 becomes the overflow that ends the walk.
        if (natural - width >= kOverflowTolerance) {
            overflow = current;
            break;
        }
        if (callback) callback(natural, mandatory);
        fit = current;
        if (mandatory) break;
    }
    return kWalkEnded;
}

float TextLayout::snapWidthToGrid(float width) const {
    return greedy::snapWidthToGrid(width, input ? input->getLineGridUnit() : 0);
}

void TextLayout::resolveLineAlignment(LineBuilder& line) const {
    if (input == nullptr) return;
    const int32_t n = characterCount(*this);
    // Reaching the last character is not enough: when the paragraph's text reports a split at its
    // back, the line is not treated as the paragraph's end and does not take the end-of-text
    // alignment on that ground.
    const bool endsText = line.hasLine() && lastCharacterOfGlyph(line.lastIndex) >= n - 1 &&
                          !input->getParagraph().getText().hasSplitBack();
    greedy::resolveLineAlignment(line, endsText, input->getTextAlignment(),
                                 input->getTextAlignmentLast());
}

// --- Hyphenation ---

void TextLayout::tryHyphenation(int32_t startChar, float leftIndent, float width,
                                const LineBuilder& fit, const LineBuilder& overflow,
                                LineBuilder& result) {
    // Starting from fit means that each early return below leaves the caller with the unhyphenated
    // line, or with an empty one if nothing fitted.
    result = fit;
    if (input == nullptr || !characters || justifier == nullptr) return;
    const UnicodeEntryArray& chars = *characters;
    // The word itself begins the line, so line start and word start are the same character. On
    // failure the result stays empty, which sends fitLineAtWidth on to the emergency breaks.
    if (!fit.hasLine()) {
        LineBuilder line;
        if (fitHyphenatedWord(line, startChar, leftIndent, width, startChar,
                              wordEndFrom(chars, startChar), kEnabled)) {
            result = line;
        }
        return;
    }
    const int32_t wordFirst = lastCharacterOfGlyph(fit.lastIndex) + 1;
    if (wordFirst <= 0 || wordFirst >= characterCount(*this)) return;
    auto run = runAt(wordFirst);
    if (run == runs.end()) return;
    SymbolID mode = resolvedRun(*run).hyphens;
    if (mode == textsym::kNone) return;
    if (typography && (typography->textOverflow == kTextLayoutFittingEllipsis ||
                       typography->textOverflow == kTextLayoutFittingTextClip)) {
        return;
    }
    // The automatic setting becomes manual in titles and enabled elsewhere. For manual,
    // fitHyphenatedWord passes false to hyphenateWord in place of the flag it passes for other
    // modes.
    if (mode == runsym::kAuto) mode = input->isTitle() ? kTextLayoutFittingManual : kEnabled;

    const bool overflowMandatory = overflow.hasLine() && overflow.forcedBreak;
    const float reference = style ? style->getFontInfo().getReferenceFontSize() : 12.0f;
    LineBuilder kept = fit;
    const float tolerance = greedy::hyphenationTolerance(
        input->getTextAlignment() == kTextLayoutFittingJustify, overflowMandatory,
        currentSlot.hyphenHistory, kept.getNaturalWidth(), width, reference);
    const float ratio = kept.getRatio(width, true);
    // Hyphenation is skipped only if the line is within both limits. With a tolerance of 0.5 and a
    // maximum stretch of 0.3, a ratio of 0.4 still goes on to try it.
    if (ratio <= tolerance && ratio <= justifier->getMaxStretchRatio()) return;

    // The overflow ends at the first acceptable break after the fit, so its last character closes
    // the word that did not fit. Without an overflow the end is searched for in the flags.
    const int32_t wordLast = overflow.hasLine() ? lastCharacterOfGlyph(overflow.lastIndex)
                                                : wordEndFrom(chars, wordFirst);
    ParagraphCursor cursor = cursorOver(*this);
    cursor.seekToCharacter(wordFirst);
    if (cursor.isNoBreakUpTo(wordLast)) return;
    const int32_t minLength = typography ? typography->minHyphenWordLength : 0;
    // A quick test on characters; fitHyphenatedWord applies the minimum again on clusters after
    // trimming the word's edges.
    if (wordLast - wordFirst + 1 < minLength) return;
    LineBuilder line = fit;
    if (fitHyphenatedWord(line, startChar, leftIndent, width, wordFirst, wordLast, mode)) {
        result = line;
    }
}

// Extends line with the part of the word up to a hyphenation point and returns true if one was
// chosen. wordFirst and wordLast are inclusive. The line either ends just before the word or is
// empty, in which case it is set up at lineStart.
bool TextLayout::fitHyphenatedWord(LineBuilder& line, int32_t lineStart, float leftIndent,
                                   float width, int32_t wordFirst, int32_t wordLast,
                                   SymbolID mode) {
    const int32_t n = characterCount(*this);
    if (wordFirst < 0 || wordLast >= n || wordLast < wordFirst) return false;
    auto run = runAt(wordFirst);
    HyphenationSystem* system = HyphenationSystem::instance();
    if (run == runs.end() || system == nullptr) return false;
    const HyphenationDictionaryInfo info = hyphenationSettingsOf(*this, *run);
    std::unique_ptr<Hyphenator> hyphenator = system->getHyphenator(info, bookHyphenation);
    if (!hyphenator || !hyphenator->getPatterns()) return false;
    // A hyphenator with a restricting setting is used only for a word that opens its line, not to
    // fill up a line that already has content.
    if (hyphenator->getInfo().restricting != 0 && line.hasLine()) return false;

    const UnicodeEntryArray& chars = *characters;
    int32_t first = wordFirst;
    int32_t last = wordLast;
    // Moves first and last inwards past the trimmed edges. The trimmed count still adds to the
    // length compared with the limit below, but not to the four clusters required of the word
    // itself.
    const int trimmed = trimWordEdges(chars, first, last);
    if (last < first) return false;
    int32_t clusters = 0;
    for (int32_t c = first; c <= last; ++c) {
        // Counting cluster ends makes characters that share a cluster count once. A word of 5
        // clusters with 1 trimmed has length 6 and is refused if the limit is 7.
        if (chars[c].has(kClusterEnd)) ++clusters;
    }
    const int32_t minLength = typography ? typography->minHyphenWordLength : 0;
    const int32_t limit = greedy::minimumHyphenatedLength(
        static_cast<int32_t>(info.leftMin), static_cast<int32_t>(info.rightMin), minLength);
    if (clusters < 4 || trimmed + clusters < limit) return false;

    // A separate variable because hyphenateWord takes it alongside an exclusive end, and bit i of
    // the mask is then read as character start + i.
    int32_t start = first;
    auto mask = hyphenateWord(hyphenator.get(), chars, start, last + 1,
                              mode != kTextLayoutFittingManual, info);
    if (!mask) return false;
    std::vector<int32_t> points;
    for (uint32_t i = 0; i < mask->count(); ++i) {
        const int32_t c = start + static_cast<int32_t>(i);
        if (c > last || !mask->breakAfter(i)) continue;
        // A point inside a cluster would cut a glyph group, and one inside a ruby base would part
        // it from its annotation, so both are dropped.
        if (!chars[c].has(kClusterEnd) || insideRubyBase(chars[c])) continue;
        points.push_back(c);
    }
    if (points.empty()) return false;

    ParagraphCursor cursor = cursorOver(*this);
    cursor.seekToCharacter(lineStart);
    // Taken from the start of the line, not of the word, because cluster measurement needs to know
    // which glyph opens the line.
    const int32_t lineStartGlyph = cursor.groupFirstCluster;
    const bool hanging = hangingPunctuation(*this);
    // Builds one candidate: the clusters from the word's start through the point, then the hyphen.
    // The word is added from its beginning each time, so the candidate passed in must not contain
    // any part of it yet.
    const auto extendTo = [&](int32_t point, LineBuilder& candidate) {
        if (!candidate.hasLine()) {
            ParagraphCursor at = cursorOver(*this);
            at.seekToCharacter(lineStart);
            startLine(*this, candidate, lineStart, leftIndent, at);
        }
        addClusters(*this, candidate, lineStartGlyph, wordFirst, point, hanging, false, true);
        // The copied line may end at an ordinary break, but this one ends at a hyphen, which is
        // not a forced break.
        candidate.forcedBreak = false;
        return appendHyphen(candidate, wordFirst, point, hanging);
    };
    return greedy::chooseHyphenatedLine(line, points, extendTo, width,
                                        justifier ? justifier->getFitMode() : 0);
}

bool TextLayout::appendHyphen(LineBuilder& line, int32_t wordFirst, int32_t last, bool allowHang) {
    if (!characters || last < 0 || last >= characterCount(*this)) return false;
    auto run = runAt(last);
    auto font = run == runs.end() ? nullptr : run->getFontInstance();
    // Uses the font of the run that holds the last character before the break. Without a font the
    // hyphen is added with no width.
    const float advance = font ? font->getHyphenAdvance() : 0;
    return greedy::appendHyphen(line, *characters, wordFirst, last, advance, allowHang);
}

// --- Emergency break opportunities ---

bool TextLayout::addEmergencyBreaks(int32_t lineStart, float leftIndent, float width, int32_t from,
                                    int32_t to, LineBuilder& result) {
    // Tries one kind of break after another and refits the line after each pass that marked
    // something. Marks go into the layout's own character entries and are not taken back between
    // passes, so each refit sees those of the earlier passes too.
    if (!characters || characters->empty()) return false;
    UnicodeEntryArray& chars = *characters;
    greedy::EmergencyBreakContext context;
    context.superscriptBoundary = [this](int32_t i) { return beforeRaisedRun(*this, i); };
    // Two or more operators in the range set this flag, which goes to all four passes, not just
    // the one for operators.
    const bool operatorsRan = greedy::countOperators(chars, from, to) >= 2;
    for (auto pass : {greedy::EmergencyPass::Operators, greedy::EmergencyPass::LetterDigit,
                      greedy::EmergencyPass::CaseChange, greedy::EmergencyPass::Punctuation}) {
        if (greedy::markEmergencyBreaks(chars, from, to, pass, operatorsRan, context) == 0) {
            continue;
        }
        // False does not mean that nothing changed: a refit may have improved the result while
        // leaving it stretched beyond the maximum. The improvement is kept and the next pass tries
        // to better it.
        if (refitWithBreaks(lineStart, leftIndent, width, result)) return true;
    }
    return false;
}

bool TextLayout::refitWithBreaks(int32_t lineStart, float leftIndent, float width,
                                 LineBuilder& result) {
    ParagraphCursor cursor = cursorOver(*this);
    LineBuilder current;
    LineBuilder fit;
    LineBuilder overflow;
    bool inFixedWidthRun = false;
    const int code =
        collectLineCandidates(lineStart, -1, leftIndent, width, false, breakAnywhere, false, {},
                              cursor, current, fit, overflow, inFixedWidthRun);
    if (code != kWalkEnded || !fit.hasLine()) return false;
    resolveLineAlignment(fit);
    // The result may already hold a hyphenated line, which a new break replaces only if it gives a
    // better one.
    if (result.hasLine() && !fit.isBetterThan(result, width)) return false;
    result = fit;
    const float maxStretch = justifier ? justifier->getMaxStretchRatio() : FLT_MAX;
    return result.getRatio(width, true) <= maxStretch;
}

// --- Ruby groups across lines ---

void TextLayout::splitRubyAcrossLines(int32_t lineStart, float leftIndent, float width,
                                      LineBuilder& overflow) {
    // Last resort for a line with no acceptable break. A line that does not start at a ruby group
    // is refitted with breaks anywhere outside bases; one that does may have its group divided,
    // with flags and annotation map updated first so that the final walk can break at the new
    // boundary.
    const int32_t n = characterCount(*this);
    if (n == 0 || lineStart < 0 || lineStart >= n) return;
    UnicodeEntryArray& chars = *characters;
    const auto walk = [&](bool insideRuby, LineBuilder& fit, LineBuilder& over) {
        ParagraphCursor cursor = cursorOver(*this);
        LineBuilder current;
        bool fixed = false;
        return collectLineCandidates(lineStart, -1, leftIndent, width, false, true, insideRuby, {},
                                     cursor, current, fit, over, fixed) == kWalkEnded;
    };
    // Runs a fresh walk over the current flags, so it must come after the changes to the group.
    // With neither a fit nor an overflow, the caller's line is kept.
    const auto finish = [&]() {
        LineBuilder fit;
        LineBuilder over;
        if (!walk(false, fit, over)) return;
        if (fit.hasLine()) {
            overflow = fit;
        } else if (over.hasLine()) {
            overflow = over;
        }
        resolveLineAlignment(overflow);
    };
    if (!chars[lineStart].has(kPerCharacterBaseB)) {
        finish();
        return;
    }
    int32_t groupEnd = -1;
    for (int32_t c = lineStart; c < n; ++c) {
        if (chars[c].has(kRubyEnd)) {
            groupEnd = c;
            break;
        }
    }
    // If no break is allowed after the group, the overflow may come from text attached behind it.
    // Breaking anywhere outside the base may then be enough, and the group can stay whole.
    if (groupEnd >= 0 && !chars[groupEnd].has(kBreakAllowed) &&
        !chars[groupEnd].has(kBreakMandatory)) {
        LineBuilder fit;
        LineBuilder over;
        if (walk(false, fit, over) && fit.hasLine()) {
            resolveLineAlignment(fit);
            overflow = fit;
            return;
        }
    }
    auto found = rubyAnnotations.find(lineStart);
    std::shared_ptr<TextAnnotation> annotation =
        found == rubyAnnotations.end() ? nullptr : found->second;
    if (annotation) {
        LineBuilder fit;
        LineBuilder over;
        if (!walk(true, fit, over)) return;
        // s becomes the last base character to stay on this line. When not even one cluster fits,
        // the first cluster of the overflow stays anyway, so that the line is not empty.
        int32_t s = -1;
        if (fit.hasLine()) {
            s = lastCharacterOfGlyph(fit.lastIndex);
        } else if (over.hasLine()) {
            s = lastCharacterOfGlyph(over.firstIndex);
        }
        if (s < 0 || s >= n) return;
        bool stayed = false;
        if (!fit.hasLine() && chars[s].has(kRubyEnd)) return;  // the caller keeps its overflow
        // The whole base fits, so its last cluster is held back to leave something for the rest of
        // the annotation on the next line. With a base over characters 10 to 12, s goes from 12 to
        // 11. A base of a single cluster cannot be divided and stays whole.
        if (fit.hasLine() && chars[s].has(kRubyEnd)) {
            const int32_t previous = firstCharacterOfGlyph(fit.lastIndex) - 1;
            if (previous >= lineStart) {
                s = previous;
            } else {
                stayed = true;
            }
        }
        const int32_t t = annotation->measureRange(annotation->getTextStart(),
                                                   annotation->getTextEnd(), width, !stayed);
        // The base stays complete on this line and only the annotation's text end is moved to t.
        if (chars[s].has(kRubyEnd)) {
            annotation->setTextEnd(t);
        } else if (s + 1 < n && t < annotation->getTextStart()) {
            // None of the annotation's text fits here, so it moves as a whole to the base
            // characters after s. With a base of 10 to 12 and s = 10, character 10 becomes plain
            // text and the group starts at 11.
            const int32_t oldStart = annotation->getBaseStart();
            for (int32_t c = std::max(oldStart, 0); c <= s; ++c) {
                chars[c].flags &= static_cast<uint16_t>(~kAnnotationBase);
            }
            if (oldStart >= 0 && oldStart < n) {
                // The start flags have to be copied to the new first character before they are
                // cleared on the old one.
                chars[s + 1].flags |= chars[oldStart].flags & kRubyGroupStart;
                chars[oldStart].flags &= static_cast<uint16_t>(~kRubyGroupStart);
            }
            annotation->setBaseStart(s + 1);
            auto old = rubyAnnotations.find(oldStart);
            // The entry is removed only if it still refers to this annotation, so that another one
            // stored under the same character is not lost.
            if (old != rubyAnnotations.end() && old->second == annotation) {
                rubyAnnotations.erase(old);
            }
            rubyAnnotations[s + 1] = annotation;
        } else if (s + 1 < n) {
            // Both parts get text: the annotation keeps the base up to s and its text up to t, and
            // the returned rest begins at s + 1 and t + 1.
            std::shared_ptr<TextAnnotation> rest = annotation->splitAt(s + 1, t + 1);
            // Closing the group at s and allowing a break there is what lets the walk in finish()
            // end the line between the two halves.
            chars[s].flags |= kAnnotationGroupEnd | kRubyEnd | kBreakAllowed;
            chars[s + 1].flags |= kRubyGroupStart;
            // The map holds a group under its first and its last base character. The first half is
            // already found at lineStart, so it needs only its new end, while the rest needs both
            // keys.
            rubyAnnotations[s] = annotation;
            if (rest) {
                rubyAnnotations[s + 1] = rest;
                rubyAnnotations[rest->getBaseEnd()] = rest;
                annotations.push_back(rest);
            }
        }
    }
    finish();
}

// --- Annotation text ---

int32_t TextLayout::fitAnnotationText(int32_t startChar, float leftIndent, float width,
                                      LineBuilder& result, bool holdBackLastCluster) {
    // Fits one line of annotation text, with breaks allowed anywhere outside ruby bases, and
    // returns its last character. If nothing fits the first overflow is taken; startChar - 1 means
    // that no line was made at all.
    ParagraphCursor cursor = cursorOver(*this);
    LineBuilder current;
    LineBuilder fit;
    LineBuilder overflow;
    bool fixed = false;
    collectLineCandidates(startChar, -1, leftIndent, width, false, true, false, {}, cursor, current,
                          fit, overflow, fixed);
    result = fit.hasLine() ? fit : overflow;
    if (!result.hasLine()) return startChar - 1;
    int32_t answer = lastCharacterOfGlyph(result.lastIndex);
    // When the whole text fits, the answer leaves out its last cluster, so that a split annotation
    // has text for its second half. For 8 characters in single clusters it is 6 instead of 7; the
    // line in result still holds all 8.
    if (holdBackLastCluster && answer == characterCount(*this) - 1) {
        answer = firstCharacterOfGlyph(result.lastIndex) - 1;
    }
    return answer;
}

void TextLayout::fillLineBuilder(LineBuilder& out, int32_t first, int32_t last) {
    const int32_t n = characterCount(*this);
    // -1 stands for the end of the paragraph. An invalid range leaves the builder as it was.
    if (last == -1) last = n - 1;
    if (last < first || first < 0 || first >= n) return;
    out.prevClass = kTextLayoutFittingLineEdgeClass;
    out.leftToRight = !rightToLeft(*this);
    ParagraphCursor cursor = cursorOver(*this);
    cursor.seekToCharacter(first);
    // The line is measured plainly, without hanging punctuation or annotation lengths, and is not
    // justified; the caller gets its natural extent.
    addClusters(*this, out, cursor.groupFirstCluster, first, std::min(last, n - 1), false, false,
                false);
    resolveLineAlignment(out);
}

// --- Lines and characters ---

int32_t TextLayout::firstCharacterOfGlyph(int32_t g) const {
    if (!glyphs || g < 0 || static_cast<uint32_t>(g) >= glyphs->capacity()) return -1;
    // Glyph slots with a negative cluster belong to the glyph before them, so the search goes back
    // to the nearest one that links to a character. If slot 0 is negative too, the answer is -1.
    int32_t k = g;
    while (k > 0 && (*glyphs)[static_cast<uint32_t>(k)].cluster < 0) --k;
    const int32_t c = (*glyphs)[static_cast<uint32_t>(k)].cluster;
    if (c < 0 || c >= characterCount(*this) || !characters) return -1;
    // A ligature's glyph links to the last character of its group: the group's first
    // character is the one the glyph starts with.
    return std::min(c, findGroupOfCharacter(c, *characters, *glyphs).firstChar);
}

int32_t TextLayout::lastCharacterOfGlyph(int32_t g) const {
    const int32_t first = firstCharacterOfGlyph(g);
    if (first < 0 || runs.empty()) return first;
    // The group of that character inside its run, as a cursor seeking to it finds it.
    size_t r = 0;
    while (r + 1 < runs.size() && runs[r].lastChar < first) ++r;
    const TextRun& run = runs[r];
    // The search is limited to the run's characters and glyphs so that the group cannot reach
    // across a run boundary. The clamp to run.lastChar matters when the character lies past the
    // last run.
    const CharacterGroup group = findGroupOfCharacter(
        std::min(first, run.lastChar), *characters, InclusiveRange{run.firstChar, run.lastChar},
        *glyphs, InclusiveRange{run.firstGlyph, run.lastGlyph});
    // Keeps the answer from falling before the glyph's first character, so that a line's last
    // character does not precede its start.
    return std::max(group.lastChar, first);
}

void TextLayout::describeFittedLine(FittedLine& line) const {
    line.firstChar = line.builder.hasLine() ? firstCharacterOfGlyph(line.builder.firstIndex) : -1;
    line.lastChar = line.builder.hasLine() ? lastCharacterOfGlyph(line.builder.lastIndex) : -1;
    line.firstLine = line.firstChar == 0;
    // The first test is needed for an empty paragraph, where a lastChar of -1 would otherwise
    // equal the count minus 1 and pass as a last line.
    line.lastLine = line.lastChar >= 0 && line.lastChar >= characterCount(*this) - 1;
}

// --- Total fit ---

BreakerLayoutFacts TextLayout::breakerFacts() const {
    // Gathers the layout's state into one value for the line breaker; missing typography or a
    // missing justifier turns into zero or false rather than a failure.
    BreakerLayoutFacts facts;
    facts.nextChar = nextChar;
    facts.failedElement = breakerFailedElement;
    facts.textLength = characterCount(*this);
    facts.textOverflow = typography ? typography->textOverflow : 0;
    facts.fitTextForce = typography && typography->fitText;
    facts.firstLineStyle = firstLineCount > 0;
    facts.eastAsianJustifier = justifier != nullptr && justifier->isEastAsian() != 0;
    facts.settingsLengths = hasAnnotationLengths;
    facts.hasAnnotations = !rubyAnnotations.empty() || !annotations.empty();
    return facts;
}

void TextLayout::buildBrokenLine(const BrokenLine& line, float width,
                                 const Justifier* lineJustifier, FittedLine& out) {
    // Builds and justifies a line whose ends the breaker has already chosen; no fitting takes
    // place here. The output is reset first, so an invalid start leaves an empty line rather than
    // earlier contents.
    out = FittedLine{};
    const int32_t n = characterCount(*this);
    if (n == 0 || runs.empty() || line.firstChar < 0 || line.firstChar >= n) return;
    LineBuilder& builder = out.builder;
    ParagraphCursor cursor = cursorOver(*this);
    cursor.seekToCharacter(line.firstChar);
    // The line's own justifier, when given, replaces the layout's for the leading allowance and
    // the final justification.
    const Justifier* j = lineJustifier ? lineJustifier : justifier;
    builder.leftToRight = !rightToLeft(*this);
    auto font = fontOf(cursor.currentRun());
    if (j != nullptr && font) builder.leadingAllowance = j->getEdgeAllowance(font.get());
    builder.forcedBreak = line.forced;
    builder.alignment = line.alignment;
    const bool afterMandatory =
        line.firstChar > 0 && (*characters)[line.firstChar - 1].has(kBreakMandatory);
    builder.prevClass = line.firstChar == 0 || afterMandatory ? kTextLayoutFittingLineEdgeClass
                                                              : kTextLayoutFittingOrdinaryClass;
    const bool hanging = hangingPunctuation(*this);
    addClusters(*this, builder, cursor.groupFirstCluster, line.firstChar,
                std::min(line.lastChar, n - 1), hanging, false, true);
    if (line.hyphenated) {
        // The word may have begun on an earlier line, so its start is clamped to this line's first
        // character.
        appendHyphen(builder, std::max(line.wordStart, line.firstChar), line.lastChar, hanging);
    }
    // The indent is taken off the target instead of being set as room before the line, as
    // startLine does. A first line with width 300 and indent 20 is justified to 280.
    const float target = line.firstLine ? width - line.indent : width;
    // Set again after the clusters and the hyphen are in, so that justify works with the breaker's
    // decision whatever the steps between have left there.
    builder.forcedBreak = line.forced;
    builder.alignment = line.alignment;
    builder.justify(target, j);
    describeFittedLine(out);
    // These must follow describeFittedLine, which derives both flags from character positions; the
    // breaker's own answers take precedence.
    out.firstLine = line.firstLine;
    out.lastLine = line.lastLine;
}

}  // namespace qz
