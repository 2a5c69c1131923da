// The short path of plain lines: which lines take it, and its measuring and placing steps.
#include "qz/render/text/PlainLine.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>

#include "qz/fonts/Font.h"
#include "qz/render/text/ClusterMeasure.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/Justifier.h"
#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/ParagraphClusters.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLineBuilding.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/UnicodeEntry.h"

namespace qz::plainline {

namespace {

// Each paragraph decision reads the switch afresh, for measuring and again for placing, so a
// change between the two sends one line through different walks. Relaxed order is enough because
// no other data is published through the flag.
std::atomic<bool> plainLinesOn{true};

// The form counts: read by the steps only as the switch, unless a check turned it on.
std::atomic<bool> countingOn{false};
// Lines and clusters are two independent atomics, so a reader on another thread may see a line
// counted before its clusters are.
struct FormCounters {
    std::atomic<uint64_t> lines{0};
    std::atomic<uint64_t> clusters{0};

    // One call stands for one line however many clusters it brings. A walk that took no cluster (n
    // of 0) leaves the line count alone too.
    void note(uint64_t n) {
        if (n == 0 || !countingOn.load(std::memory_order_relaxed)) return;
        lines.fetch_add(1, std::memory_order_relaxed);
        clusters.fetch_add(n, std::memory_order_relaxed);
    }
    FormCount read() const {
        return {lines.load(std::memory_order_relaxed), clusters.load(std::memory_order_relaxed)};
    }
    void reset() {
        lines.store(0, std::memory_order_relaxed);
        clusters.store(0, std::memory_order_relaxed);
    }
};
FormCounters measuredFromRecord;
FormCounters placedFromRecord;
FormCounters placedClusterByCluster;

// Ruby group and segment bits of a character entry: a cluster carrying any of them opens,
// continues or closes an annotation segment.
constexpr uint16_t kPlainAnnotationBits =
    kAnnotationGroupStart | kPerCharacterBaseB | kPerCharacterBaseC | kAnnotationGroupEnd;
// The object replacement character. A cluster that directly follows one is refused by measuring,
// placing and the record check alike.
constexpr uint32_t kPlainObject = 0xFFFC;
constexpr uint32_t kPlainTab = 0x09;
constexpr uint32_t kPlainIdeographicSpace = 0x3000;

// The first test that fails names the reason, so the order matters: the null tests come before the
// later tests that read layout.input.
Decline paragraphDecision(TextLayout& layout) {
    if (!enabled()) return Decline::kSwitchedOff;
    if (!layout.characters || !layout.glyphs || layout.input == nullptr) return Decline::kNoText;
    // The space justifier is final and a single instance: no glue between classes, no
    // override of its steps.
    if (layout.justifier != SpaceJustifier::get()) return Decline::kJustifier;
    // Typography may be null; then isPlainLeftToRight alone settles the paragraph's form.
    const ParagraphTypography* t = layout.typography.get();
    if (!layout.isPlainLeftToRight ||
        (t != nullptr && (t->vertical || t->rightToLeft || t->hangingPunctuation || t->fitText))) {
        return Decline::kParagraphForm;
    }
    if (!layout.rubyAnnotations.empty() || !layout.annotations.empty()) {
        return Decline::kAnnotations;
    }
    if (layout.input->getDropCapChars() != 0) return Decline::kDropCap;
    if (!layout.input->getInlineObjectsForLayout().empty()) return Decline::kObjects;
    return Decline::kTaken;
}

// A run without a style has no edges, so getBoxEdge is only asked when there is one.
float boxEdge(const TextRun& run, qzsdk::SymbolID property) {
    return run.style ? run.getBoxEdge(property) : 0.0f;
}

// A run whose clusters take no edge, note glue, spacing or fixed width: the general steps for
// them reduce to the short path's.
bool plainRun(TextRun& run) {
    // The tests read the run that resolvedRun returns, not the argument itself.
    const TextRun& r = resolvedRun(run);
    if (r.isRightToLeft() || r.fixedWidthState == 1 || r.isNoteDisplay != 0 ||
        r.letterSpacing != 0 || r.wordSpacing != 0 || r.isObjectRun()) {
        return false;
    }
    // Each side is compared with zero by itself rather than through a sum: a margin of -5 beside a
    // padding of 5 adds up to nothing, yet the run still has edges and must be refused.
    for (const qzsdk::SymbolID side :
         {runsym::kMarginLeft, runsym::kBorderWeightLeft, runsym::kPaddingLeft,
          runsym::kPaddingRight, runsym::kBorderWeightRight, runsym::kMarginRight}) {
        if (boxEdge(r, side) != 0) return false;
    }
    return true;
}

// The layout's run that holds characters [first, last], or -1.
int32_t runHolding(const TextLayout& layout, int32_t first, int32_t last) {
    // The first run that contains `first` settles the answer. With runs over 0 to 9 and 10 to 19,
    // characters 3 to 9 give run 0, while 3 to 10 give -1 because the line goes on into the next
    // run.
    for (size_t i = 0; i < layout.runs.size(); ++i) {
        const TextRun& run = layout.runs[i];
        if (run.firstChar <= first && first <= run.lastChar) {
            return last <= run.lastChar ? static_cast<int32_t>(i) : -1;
        }
    }
    return -1;
}

// The index is set even when the run is then refused for its form, so callers must go by the
// returned decision and not by the index.
Decline runDecision(TextLayout& layout, int32_t first, int32_t last, int32_t& index) {
    index = runHolding(layout, first, last);
    if (index < 0) return Decline::kMixedRuns;
    TextRun& run = layout.runs[static_cast<size_t>(index)];
    if (!plainRun(run) || !run.getFontInstance()) return Decline::kRunForm;
    return Decline::kTaken;
}

// The records that cover the run piece's characters one whole grapheme cluster each, in
// order, with their glyphs inside the piece's: [begin, end). False when they do not.
bool recordSpan(const TextLayout& layout, const TextRun& run, size_t& begin, size_t& end) {
    if (!layout.clusterRecord || !layout.clusterRecord->describes(layout)) return false;
    const std::vector<ClusterRecord>& records = layout.clusterRecord->records();
    const UnicodeEntryArray& chars = *layout.characters;
    const GlyphEntryVector& glyphs = *layout.glyphs;
    // The signs are tested before the cast, as a negative character index would turn into a huge
    // unsigned one. The test on firstGlyph also keeps the glyph indexes in the loop below from
    // being negative.
    if (run.firstChar < 0 || run.lastChar < run.firstChar ||
        static_cast<size_t>(run.lastChar) >= chars.size() || run.firstGlyph < 0) {
        return false;
    }
    // The binary search relies on records ordered by their last character. With records ending at
    // 2, 3 and 5 and a run starting at 3, it finds the second.
    const auto from =
        std::partition_point(records.begin(), records.end(),
                             [&](const ClusterRecord& r) { return r.lastChar < run.firstChar; });
    begin = static_cast<size_t>(from - records.begin());
    // The next character a record must start with. For a run over 4 to 7, records 4-4, 5-6 and 7-7
    // move it to 5, 7 and 8, and 8 is lastChar + 1, so the run is covered. Records 4-4 and 6-7
    // fail at the second, which does not start at 5.
    int32_t expect = run.firstChar;
    size_t k = begin;
    for (; k < records.size() && expect <= run.lastChar; ++k) {
        const ClusterRecord& r = records[k];
        // One unfit record refuses the whole run: a gap, a cluster reaching past the run's end (as
        // when a line is cut inside it), glyphs outside the run's, or ends that are not grapheme
        // cluster boundaries.
        if (r.firstChar != expect || r.lastChar > run.lastChar ||
            r.has(ClusterRecord::kFormatFailed) || r.firstCluster < run.firstGlyph ||
            r.lastCluster > run.lastGlyph || r.lastCluster < r.firstCluster ||
            static_cast<uint32_t>(r.lastCluster) >= glyphs.count ||
            !chars[static_cast<size_t>(r.firstChar)].has(kClusterStart) ||
            !chars[static_cast<size_t>(r.lastChar)].has(kClusterEnd) ||
            (r.firstChar > 0 &&
             chars[static_cast<size_t>(r.firstChar - 1)].codePoint == kPlainObject)) {
            return false;
        }
        expect = r.lastChar + 1;
    }
    end = k;
    // Records that run out before the run's last character leave expect short of this value, so a
    // partly covered run is refused as well.
    return expect == run.lastChar + 1;
}

// The extent only ever grows, so pen positions may come in any order, also after a correction that
// moves the pen back.
void widenRun(TextRun& run, float x) {
    run.left = std::min(run.left, x);
    run.right = std::max(run.right, x);
}

// The line's decision, and the run holding it when it is taken.
Decline decide(TextLayout& layout, int32_t first, int32_t last, int32_t& index) {
    const Decline paragraph = paragraphDecision(layout);
    if (paragraph != Decline::kTaken) return paragraph;
    return runDecision(layout, first, last, index);
}

}  // namespace

void setEnabled(bool on) {
    plainLinesOn.store(on, std::memory_order_relaxed);
}

bool enabled() {
    return plainLinesOn.load(std::memory_order_relaxed);
}

// The counters are cleared on switching off as well as on, so formCounts must be read before
// countForms(false).
void countForms(bool on) {
    countingOn.store(false, std::memory_order_relaxed);
    for (FormCounters* c : {&measuredFromRecord, &placedFromRecord, &placedClusterByCluster}) {
        c->reset();
    }
    countingOn.store(on, std::memory_order_relaxed);
}

FormCounts formCounts() {
    return {measuredFromRecord.read(), placedFromRecord.read(), placedClusterByCluster.read()};
}

void noteMeasuredFromRecord(uint64_t clusters) {
    measuredFromRecord.note(clusters);
}

void notePlacedClusterByCluster(uint64_t clusters) {
    placedClusterByCluster.note(clusters);
}

Decline lineDecision(TextLayout& layout, int32_t first, int32_t last) {
    int32_t index = -1;
    return decide(layout, first, last, index);
}

MeasureRun measureRunOf(TextLayout& layout, int32_t first, int32_t last) {
    MeasureRun out;
    int32_t index = -1;
    // A refused line returns the default run of -1. For a taken one, runDecision has already found
    // the font instance to be there, so it is used below without another test.
    if (decide(layout, first, last, index) != Decline::kTaken) return out;
    const auto font = layout.runs[static_cast<size_t>(index)].getFontInstance();
    out.run = index;
    // Size and edge allowance are fetched once per line here, so that measureCluster need not ask
    // the font for every cluster.
    out.fontSize = font->getSize();
    out.edgeAllowance = layout.justifier->getEdgeAllowance(font.get());
    return out;
}

bool measureCluster(const TextLayout& layout, const MeasureRun& plain, const ClusterRecord& r,
                    int32_t lineStart, LineBuilder& builder) {
    const UnicodeEntryArray& chars = *layout.characters;
    const GlyphEntryVector& glyphs = *layout.glyphs;
    // All refusals come before the first change to the builder, so the caller can hand the same
    // cluster to the general walk. The paragraph's first character and the line's first glyph are
    // always refused; the bound of 1 also makes the look at the preceding character below valid.
    if (r.run != plain.run || r.has(ClusterRecord::kTab) || r.has(ClusterRecord::kFormatFailed) ||
        r.firstChar < 1 || r.lastChar < r.firstChar ||
        static_cast<size_t>(r.lastChar) >= chars.size() || r.firstCluster < 0 ||
        r.lastCluster < r.firstCluster ||
        static_cast<uint32_t>(r.lastCluster) >= glyphs.capacity() || r.firstCluster == lineStart) {
        return false;
    }
    const UnicodeEntry& first = chars[static_cast<size_t>(r.firstChar)];
    const UnicodeEntry& last = chars[static_cast<size_t>(r.lastChar)];
    if (((first.flags | last.flags) & kPlainAnnotationBits) != 0 || last.codePoint == kPlainTab ||
        chars[static_cast<size_t>(r.firstChar - 1)].codePoint == kPlainObject) {
        return false;
    }
    // Advances that are not finite or equal FLT_MAX count as nothing: 5, FLT_MAX and 3 give 8.
    // placeCluster likewise takes FLT_MAX as 0.
    float sum = 0;
    for (int32_t g = r.firstCluster; g <= r.lastCluster; ++g) {
        const float a = glyphs[static_cast<uint32_t>(g)].advance;
        if (std::isfinite(a) && a != FLT_MAX) sum += a;
    }
    const float s = plain.fontSize;
    // The class comes from the cluster's last character here, whereas placeCluster takes it from
    // the first.
    const int c = last.justifyClass;
    // At the line edge there is no preceding cluster whose size could apply, so the cluster's own
    // size stands in before the edge glue is added.
    if (builder.prevClass == justify::kClassLineEdge) builder.prevFontSize = s;
    builder.firstFlags = first.flags;
    builder.lastFlags = last.flags;
    // No glue between classes: the edge and start glue only enter the spacing state.
    builder.addEdgeGlue(nullptr, builder.prevFontSize);
    builder.addStartGlue(nullptr, s);
    // Only the space class becomes glue that justification can alter. Another lone white-space
    // character is added as fixed width, and everything else as ordinary width.
    if (c == justify::kClassSpace) {
        builder.addGlue(&SpaceJustifier::kSpaceGlue, sum, r.firstCluster, r.lastCluster);
    } else if (r.firstChar == r.lastChar && first.has(kSingleWhiteSpace)) {
        builder.addFixed(sum, first.codePoint == kPlainIdeographicSpace, r.firstCluster,
                         r.lastCluster);
    } else {
        builder.addWidth(sum, 0, 0, r.firstCluster, r.lastCluster);
    }
    // The run's letter spacing, and its word spacing after a space: both zero.
    builder.addFixed(0, false, r.firstCluster, r.lastCluster);
    // The zero entries are still added, to give the builder the same sequence of calls as the
    // general walk.
    if (c == justify::kClassSpace) builder.addFixed(0, false, r.firstCluster, r.lastCluster);
    builder.trailingAllowance = plain.edgeAllowance;
    builder.prevFontSize = s;
    // A zero-width break leaves no trace in the class state: the next cluster is set against the
    // class that came before the break.
    if (c != justify::kClassZeroWidthBreak) builder.prevClass = c;
    // The line-end glue belongs to the latest cluster, so that of the one before must be dropped
    // before this one's two entries are added.
    builder.resetLineEndGlue();
    builder.addLineEndGlue(nullptr, s);
    builder.addLineEndGlue(nullptr, s);
    return true;
}

// This tests the paragraph and the run's form, but not that the run is the line's only one; the
// caller has to see to that.
bool placesRun(TextLayout& layout, TextRun& run, const LineBuilder& builder,
               const LinePlacement& placement) {
    return placement.dropcapCharacters == 0 && builder.leftToRight &&
           paragraphDecision(layout) == Decline::kTaken && plainRun(run) && run.getFontInstance();
}

bool placeCluster(TextLayout& layout, TextRun& run, const ClusterRange& cluster, float fontSize,
                  LineBuilder& builder, LinePlacement& placement) {
    const UnicodeEntryArray& chars = *layout.characters;
    GlyphEntryVector& glyphs = *layout.glyphs;
    const int32_t firstGlyph = cluster.firstGlyph;
    const int32_t lastGlyph = cluster.lastGlyph;
    const uint32_t capacity = glyphs.capacity();
    // Everything that can refuse the cluster is tested before any glyph, run or builder is
    // written, so a false leaves the general step an unchanged state.
    if (cluster.firstChar < 0 || cluster.lastChar < cluster.firstChar ||
        static_cast<size_t>(cluster.lastChar) >= chars.size() || firstGlyph < 0 ||
        lastGlyph < firstGlyph || static_cast<uint32_t>(lastGlyph) >= capacity ||
        (cluster.firstChar > 0 &&
         chars[static_cast<size_t>(cluster.firstChar - 1)].codePoint == kPlainObject)) {
        return false;
    }
    bool counts = true;
    // The advance is cleared before the glyph loop reads it; a space then enters glueWidth with a
    // natural width of 0. The flag keeps the pen after the cluster, and its line-end cell, out of
    // the run's extent.
    if (placement.endAligned && builder.isBefore(firstGlyph)) {
        glyphs[static_cast<uint32_t>(firstGlyph)].advance = 0;
        counts = false;
    }
    const int cls = chars[static_cast<size_t>(cluster.firstChar)].justifyClass;
    const bool lineStart = placement.lineStart;

    // The cluster's glue between classes is none: its head cell only settles its start.
    if (builder.prevClass == justify::kClassLineEdge) builder.prevFontSize = fontSize;
    // A break only marks the pen's position in the run's extent: its cell start is not settled and
    // no glue steps are made.
    if (cls == justify::kClassBreak) {
        widenRun(run, builder.getPen());
    } else {
        GlyphEntry& head = glyphs[static_cast<uint32_t>(firstGlyph)];
        const int32_t previous = firstGlyph - 1;
        // Writes what getCellStart returns back into the field; taking zero away leaves the value
        // as it is. Inside a line with a glyph before this one, the field is not touched.
        if (lineStart || previous < 0 || static_cast<uint32_t>(previous) >= capacity) {
            head.cellStart = head.getCellStart() - 0.0f;
        }
        widenRun(run, builder.getPen());
        builder.advance(0.0f);
        builder.advance(0.0f);
    }
    // The correction comes after the run's extent took in the pen and before the glyphs are
    // placed, so it shifts the glyphs but not that recorded edge.
    builder.advance(leftBearingCorrection(run, firstGlyph, lineStart, false));
    const bool opportunity = cls == justify::kClassSpace;
    for (int32_t g = firstGlyph; g <= lastGlyph; ++g) {
        GlyphEntry& e = glyphs[static_cast<uint32_t>(g)];
        // Only the first glyph of a space takes the glue's width. The result replaces the natural
        // advance: if 4 becomes 6, the entry holds 6 from then on, and placing it again would
        // start from 6.
        if (opportunity && g == firstGlyph) {
            const float width = builder.glueWidth(&SpaceJustifier::kSpaceGlue,
                                                  e.advance == FLT_MAX ? 0.0f : e.advance);
            e.advance = width;
            e.cellEnd = width;
        }
        const float advance = e.advance == FLT_MAX ? 0.0f : e.advance;
        // The offset moves the glyph but not the pen: at pen 10, with offset 1 and advance 5, x is
        // 11 and the pen goes on to 15.
        e.x = builder.getPen() + e.offsetMain;
        builder.advance(advance);
    }
    if (counts) widenRun(run, builder.getPen());
    if (cls != justify::kClassZeroWidthBreak) builder.prevClass = cls;
    builder.prevFontSize = fontSize;
    placement.lineStart = false;

    // The line-end glue between classes is none as well.
    if (lastGlyph == builder.lastIndex && builder.withLineEndGlue) {
        builder.advance(0.0f);
        builder.advance(0.0f);
        GlyphEntry& g = glyphs[static_cast<uint32_t>(lastGlyph)];
        g.cellEnd = g.getCellEnd() + 0.0f;
        if (counts) widenRun(run, g.x + g.cellEnd);
    }
    // Once set, the flag stays set, and later clusters skip the scan. The test follows Unicode's
    // White_Space property: a no-break space is not visible content, but a zero-width space is.
    if (!placement.hasVisibleContent) {
        for (int32_t c = cluster.firstChar; c <= cluster.lastChar; ++c) {
            if (u_isUWhiteSpace(static_cast<UChar32>(chars[static_cast<size_t>(c)].codePoint)) ==
                0) {
                placement.hasVisibleContent = true;
                break;
            }
        }
    }
    return true;
}

bool placeRun(TextLayout& layout, TextRun& run, LineBuilder& builder, LinePlacement& placement) {
    size_t begin = 0;
    size_t end = 0;
    // The whole span is checked before the first cluster is placed. A false therefore never leaves
    // a half-placed run, and the caller can still place it cluster by cluster.
    if (!recordSpan(layout, run, begin, end)) return false;
    const std::vector<ClusterRecord>& records = layout.clusterRecord->records();
    const float s = run.getFontSize();
    for (size_t k = begin; k < end; ++k) {
        const ClusterRecord& r = records[k];
        // Every cluster of the span passed the checks that placeCluster makes.
        placeCluster(layout, run,
                     ClusterRange{r.firstChar, r.lastChar, r.firstCluster, r.lastCluster}, s,
                     builder, placement);
    }
    placedFromRecord.note(end - begin);
    return true;
}

}  // namespace qz::plainline
