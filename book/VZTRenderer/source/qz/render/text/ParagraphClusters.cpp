// The paragraph's cluster record: one walk over its character groups in glyph order, as the
// paragraph cursor steps past each group, with the group lookups taken inline.
#include "qz/render/text/ParagraphClusters.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>

#include "qz/fonts/Font.h"
#include "qz/render/text/CharacterGroupTable.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/Justifier.h"
#include "qz/render/text/LineBreakerAdapters.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextLayout.h"

namespace qz {
namespace {

constexpr uint32_t kRecordTab = 0x09;
constexpr int kRecordWordSpaceClass = 46;

// The run that holds glyph g, searched from run r as the cursor moves.
int32_t runOfGlyphFrom(const std::vector<TextRun>& runs, int32_t r, int32_t g) {
    // Searching forward and then backward also settles a glyph between two runs on the earlier
    // one: with runs over glyphs 0 to 4 and 7 to 9, glyph 5 moves r from 0 to 1, and the second
    // loop brings it back to 0.
    const auto count = static_cast<int32_t>(runs.size());
    if (r < 0) r = 0;
    while (r + 1 < count && runs[static_cast<size_t>(r)].lastGlyph < g) ++r;
    while (r > 0 && runs[static_cast<size_t>(r)].firstGlyph > g) --r;
    return r;
}

// Where the cursor stands: the current cluster, character, run and group.
struct RecordWalk {
    int32_t cluster = 0;
    // After a step this is the last character of the group, not its first.
    int32_t charIndex = 0;
    int32_t run = 0;
    CharacterGroup group;
};

// The group of glyph g in run r: the paragraph's group table answers as the group lookup
// would (table is null when it does not answer for these arrays); the lookup does the rest.
CharacterGroup recordGroupOfCluster(int32_t g, const TextRun& r, const CharacterGroupTable* table,
                                    const UnicodeEntryArray& chars,
                                    const GlyphEntryVector& glyphs) {
    if (table != nullptr) {
        const int32_t lowest = r.firstGlyph > 0 ? r.firstGlyph : 0;
        const CharacterGroupTable::ClusterOwner* owner = table->ownerOf(g);
        if (owner != nullptr && g >= lowest && g <= r.lastGlyph && owner->anchor >= lowest) {
            const int32_t c = owner->character;
            // A cluster that no character owns is a group of its own. Its character bounds of 0
            // stand in for none, so past the start of the text it adds no new character.
            if (c < 0) return CharacterGroup{0, 0, g, g, kOneToOne};
            const CharacterGroup& known = table->groupAt(c);
            // The table knows nothing of the run asked about, so its group is taken only when it
            // ends within the run's glyphs and its characters lie within the run. Otherwise the
            // lookup below works from the run's own ranges.
            if (known.firstChar >= r.firstChar && known.lastChar <= r.lastChar &&
                known.lastCluster <= r.lastGlyph) {
                return known;
            }
        }
    }
    return findGroupOfCluster(g, chars, InclusiveRange{r.firstChar, r.lastChar}, glyphs,
                              InclusiveRange{r.firstGlyph, r.lastGlyph});
}

// Steps past the walk's group, cluster by cluster as the cursor does; false at the end.
bool stepPastRecordGroup(RecordWalk& w, const std::vector<TextRun>& runs, int32_t count,
                         const CharacterGroupTable* table, const UnicodeEntryArray& chars,
                         const GlyphEntryVector& glyphs, int32_t lastCluster) {
    // Kept apart because w.group is overwritten at each cluster, while the loop must get past the
    // group it started from. From a group over clusters 4 to 6 the walk goes through 5 and 6 and
    // returns true at 7.
    const int32_t last = w.group.lastCluster;
    while (w.cluster + 1 <= lastCluster) {
        ++w.cluster;
        // The run is searched only when the cluster leaves the current one, and the search starts
        // there, so neighbouring runs are found in a step or two.
        if (w.run < 0 || w.run >= count ||
            w.cluster < runs[static_cast<size_t>(w.run)].firstGlyph ||
            w.cluster > runs[static_cast<size_t>(w.run)].lastGlyph) {
            w.run = runOfGlyphFrom(runs, w.run, w.cluster);
        }
        w.group =
            recordGroupOfCluster(w.cluster, runs[static_cast<size_t>(w.run)], table, chars, glyphs);
        w.charIndex = w.group.lastChar;
        if (w.cluster > last) return true;
    }
    // The paragraph's clusters ended inside the starting group. The walk has moved by then, so its
    // position is of no further use.
    return false;
}

// The TAB and justification-space flags of a character (isSpaceForJustification's ASCII answer
// inline).
inline uint16_t recordCharacterFlags(uint32_t code) {
    if (code < 0x80) {
        // Printable ASCII leaves here at once. Of the rest, TAB carries both flags, 0x0A only the
        // space flag, and 0x1F none.
        if (code > 0x20) return 0;
        if (code == kRecordTab) return ClusterRecord::kTab | ClusterRecord::kSpace;
        return code == 0x20 || (code >= 0x09 && code <= 0x0D) ? ClusterRecord::kSpace : 0;
    }
    return isSpaceForJustification(code, true) ? ClusterRecord::kSpace : 0;
}

// The cursor's control test on a group of one character.
bool isRecordControl(const UnicodeEntryArray& chars, const RecordWalk& w) {
    const auto n = static_cast<int32_t>(chars.size());
    // An index outside the text reads as code 0, which counts as a control.
    const uint32_t c =
        w.charIndex >= 0 && w.charIndex < n ? chars[static_cast<size_t>(w.charIndex)].codePoint : 0;
    if (c >= 0x20 && c < 0x7F) return false;
    // A TAB keeps its advance. ICU's test is wider than the C0 and C1 controls: it also takes in
    // format characters and the line and paragraph separators, such as U+2028.
    return w.group.firstChar == w.group.lastChar && c != kRecordTab &&
           u_iscntrl(static_cast<UChar32>(c));
}

// No advance for the group's clusters and an empty cell for all of them.
void zeroRecordGroup(GlyphEntryVector& glyphs, const CharacterGroup& group) {
    const auto capacity = static_cast<int32_t>(glyphs.capacity());
    for (int32_t g = group.firstCluster; g <= group.lastCluster; ++g) {
        if (g < 0 || g >= capacity) continue;
        GlyphEntry& e = glyphs[static_cast<uint32_t>(g)];
        e.advance = 0;
        if (g != group.firstCluster) {
            // FLT_MIN is the smallest positive normal float, not a negative one; the cell is empty
            // because its start lies beyond its end.
            e.cellStart = FLT_MAX;
            e.cellEnd = FLT_MIN;
        }
    }
    GlyphEntry& head = glyphs[static_cast<uint32_t>(group.firstCluster)];
    head.cellStart = FLT_MAX;
    head.cellEnd = FLT_MIN;
}

}  // namespace

bool ParagraphClusters::describes(const TextLayout& layout) const {
    // Build 0 means that the record was filled without a table, or not filled with anything, so it
    // can vouch for no later walk.
    if (tableBuild_ == 0 || !layout.characters || !layout.glyphs) return false;
    const UnicodeEntryArray& chars = *layout.characters;
    const GlyphEntryVector& glyphs = *layout.glyphs;
    // Addresses show that the arrays are the same ones, not that their contents are; a relinking
    // inside them is caught by the build number.
    if (layout.characters.get() != characters_ || layout.glyphs.get() != glyphs_ ||
        layout.runs.data() != runArray_ || layout.runs.size() != runBounds_.size() ||
        glyphs.groups.buildNumber() != tableBuild_ ||
        !glyphs.groups.answersFor(chars.data(), chars.data() + chars.size(), glyphs.count)) {
        return false;
    }
    // Runs can be changed in place without moving the array, so their bounds are compared one by
    // one.
    for (size_t r = 0; r < runBounds_.size(); ++r) {
        const TextRun& run = layout.runs[r];
        if (!(runBounds_[r] ==
              RunBounds{run.firstChar, run.lastChar, run.firstGlyph, run.lastGlyph})) {
            return false;
        }
    }
    return true;
}

void ParagraphClusters::stamp(const TextLayout& layout, bool withTable) {
    // Storing 0 makes describes() refuse this record until the next fill.
    tableBuild_ = withTable ? layout.glyphs->groups.buildNumber() : 0;
    characters_ = layout.characters.get();
    glyphs_ = layout.glyphs.get();
    runArray_ = layout.runs.data();
    runBounds_.clear();
    for (const TextRun& run : layout.runs) {
        runBounds_.push_back(RunBounds{run.firstChar, run.lastChar, run.firstGlyph, run.lastGlyph});
    }
}

// Needs a justifier: walk calls this only when hanging is set, which includes that test. A
// character may hang when either of the justifier's two hang types is 2.
bool ParagraphClusters::mayHang(const TextLayout& layout, uint32_t code) {
    const Justifier* justifier = layout.justifier;
    auto ask = [&] {
        return justifier->getHangType(code) == 2 || justifier->getLineEndHangType(code) == 2;
    };
    if (code >= 0x80) return ask();
    // ASCII answers are remembered for one walk. The first comma asks the justifier and stores 2
    // or 1, and later commas read that. Walk clears the array because the next layout may bring
    // another justifier.
    int8_t& known = asciiHangs_[code];
    if (known == 0) known = ask() ? 2 : 1;
    return known == 2;
}

bool ParagraphClusters::readRun(TextLayout& layout, int32_t index, bool hanging) {
    ClusterRunRecord& out = runs_[static_cast<size_t>(index)];
    if (out.known) return runHasFont_[static_cast<size_t>(index)];
    // Set before the font is looked up, so that a run without a font is remembered too and the
    // next call answers false from runHasFont_.
    out.known = true;
    TextRun& run = layout.runs[static_cast<size_t>(index)];
    const auto font = run.getFontInstance();
    runHasFont_[static_cast<size_t>(index)] = font != nullptr;
    if (!font) return false;
    // Letter and word spacing come from the resolved run, while the box edges and the no-break
    // test below use the run itself.
    const TextRun& resolved = resolvedRun(run);
    out.letterSpacing = resolved.letterSpacing;
    out.wordSpacing = resolved.wordSpacing;
    out.spaceAdvance = font->getSpaceAdvance();
    if (hanging && layout.justifier != nullptr) {
        out.edgeAllowance = layout.justifier->getEdgeAllowance(font.get());
    }
    out.noBreak = ParagraphCursor::isNoBreak(run);
    // Border and padding are summed into one edge, and the margin is kept apart: a border of 1
    // with a padding of 3 and a margin of 5 gives startEdge 4 and startMargin 5.
    out.startEdge =
        run.getBoxEdge(runsym::kBorderWeightLeft) + run.getBoxEdge(runsym::kPaddingLeft);
    out.startMargin = run.getBoxEdge(runsym::kMarginLeft);
    out.endEdge =
        run.getBoxEdge(runsym::kBorderWeightRight) + run.getBoxEdge(runsym::kPaddingRight);
    out.endMargin = run.getBoxEdge(runsym::kMarginRight);
    return true;
}

void ParagraphClusters::fill(TextLayout& layout, bool hangingPunctuation) {
    records_.clear();
    // Cleared before the walk, so a walk that records nothing leaves a record that describes()
    // refuses.
    tableBuild_ = 0;
    resumeAt = 0;
    walk(layout, hangingPunctuation);
    // Must come before the arrays are read: walk also returns without records when the layout has
    // no characters array.
    if (records_.empty()) return;
    // The walk rewrote no link: the table it read answers still.
    const UnicodeEntryArray& chars = *layout.characters;
    stamp(layout, layout.glyphs->groups.answersFor(chars.data(), chars.data() + chars.size(),
                                                   layout.glyphs->count));
}

void ParagraphClusters::walk(TextLayout& layout, bool hangingPunctuation) {
    // Both arrays get one entry per run up front, because readRun and runOf index them by run
    // number.
    runs_.assign(layout.runs.size(), ClusterRunRecord{});
    runHasFont_.assign(layout.runs.size(), false);
    std::fill(std::begin(asciiHangs_), std::end(asciiHangs_), static_cast<int8_t>(0));
    if (!layout.characters || layout.characters->empty() || layout.runs.empty()) return;
    UnicodeEntryArray& chars = *layout.characters;
    GlyphEntryVector& glyphs = *layout.glyphs;
    const std::vector<TextRun>& runs = layout.runs;
    const auto runCount = static_cast<int32_t>(runs.size());
    const auto n = static_cast<int32_t>(chars.size());
    const bool hanging = hangingPunctuation && layout.justifier != nullptr;
    const uint32_t dropCapChars = layout.input ? layout.input->getDropCapChars() : 0;

    // The paragraph cursor only finds the starting place; from there the walk keeps its own
    // position in w.
    ParagraphCursor start = cursorOver(layout);
    start.seekToCharacter(0);
    if (start.atEnd) return;
    const int32_t lastCluster = start.lastCluster;
    RecordWalk w;
    w.cluster = start.cluster;
    w.charIndex = start.charIndex;
    w.run = start.run;
    // The walk reads only the bounds of a group, so the kind given here does not affect the
    // records.
    w.group = CharacterGroup{start.groupFirstChar, start.groupLastChar, start.groupFirstCluster,
                             start.groupLastCluster, kOneToOne};
    records_.reserve(static_cast<size_t>(std::max<int32_t>(glyphs.count, 1)));

    // The table cannot change during the walk: zeroing a group rewrites no link.
    const CharacterGroupTable* table =
        glyphs.groups.answersFor(chars.data(), chars.data() + chars.size(), glyphs.count)
            ? &glyphs.groups
            : nullptr;
    // With no run met yet, the first group fails the short path's run test and goes through the
    // general one, which reads the run's record and sets run. The short path uses run without a
    // null test and relies on this.
    int32_t previousRun = -1;
    // The highest character covered so far. It never goes down, so a character shared by several
    // groups counts as new only once.
    int32_t previousLastChar = -1;
    const TextRun* run = nullptr;
    // The index of the character just after the drop cap: with 1 drop-cap character it is 1. The
    // value -1 matches nothing, since c is at least 0 once it exceeds previousLastChar.
    const int32_t dropCapAt = dropCapChars > 0 ? static_cast<int32_t>(dropCapChars) : -1;
    do {
        // The common case, kept short: one printable character, new to the walk, on one
        // cluster of the run already met (no control, TAB or drop-cap space to zero).
        bool recorded = false;
        // The loop ends in one of two states: recorded is false when w stands on a group the
        // general path must handle, and true when the group is recorded but the step past it is
        // still to be made.
        for (;;) {
            const int32_t c = w.charIndex;
            if (w.run != previousRun || c != w.group.firstChar || c != w.group.lastChar ||
                c <= previousLastChar || c >= n || c == dropCapAt ||
                w.group.firstCluster != w.group.lastCluster) {
                break;
            }
            const UnicodeEntry& e = chars[static_cast<size_t>(c)];
            const uint32_t code = e.codePoint;
            if (code < 0x20 || code >= 0x7F) break;
            {
                const int32_t g = w.group.firstCluster;
                ClusterRecord& rec = records_.emplace_back();
                rec.firstChar = rec.lastChar = rec.newFirstChar = c;
                rec.firstCluster = rec.lastCluster = g;
                rec.run = w.run;
                float advance = 0;
                const float a = glyphs[static_cast<uint32_t>(g)].advance;
                // FLT_MAX marks a glyph without a usable advance; adding it would swamp the sum,
                // so it counts as 0.
                if (a != FLT_MAX) advance += a;
                rec.advance = advance;
                uint16_t flags = code == 0x20 ? ClusterRecord::kSpace : 0;
                if (e.has(kBreakMandatory)) flags |= ClusterRecord::kMandatory;
                if (e.has(kBreakAllowed)) flags |= ClusterRecord::kOpportunity;
                if (e.has(kClusterEnd)) flags |= ClusterRecord::kClusterEnd;
                if (e.justifyClass == kRecordWordSpaceClass) flags |= ClusterRecord::kWordSpace;
                // The group has one character and it is new, so the index among the new characters
                // can only be 0.
                if (hanging && mayHang(layout, code)) rec.hangAt = 0;
                if (g == run->firstGlyph) flags |= ClusterRecord::kRunStart;
                if (g == run->lastGlyph) flags |= ClusterRecord::kRunEnd;
                rec.flags = flags;
                previousLastChar = c;
                recorded = true;
                // The step past it when the table answers for the next cluster of the run:
                // the group stepPastRecordGroup would find, without its run search.
                if (table == nullptr || w.cluster != g) break;
                const CharacterGroup* known =
                    groupOfNextClusterInRun(*table, *run, w.cluster, lastCluster);
                // Without an answer from the table, recorded stays true and stepPastRecordGroup
                // makes the step, across a run boundary if need be.
                if (known == nullptr) break;
                w.cluster += 1;
                w.group = *known;
                w.charIndex = known->lastChar;
                // The group now in w has no record yet, whichever path takes it.
                recorded = false;
            }
        }
        // In a do loop, continue goes to the condition, so stepPastRecordGroup still moves the
        // walk on before the next round.
        if (recorded) continue;
        ClusterRecord rec;
        rec.firstChar = w.group.firstChar;
        rec.lastChar = w.group.lastChar;
        rec.firstCluster = w.group.firstCluster;
        rec.lastCluster = w.group.lastCluster;
        const bool runChanged = w.run != previousRun;
        if (runChanged) {
            // A run's record is read the first time the walk meets it; a run without a font
            // (or no run) ends the walk.
            if (w.run < 0 || w.run >= runCount || !readRun(layout, w.run, hangingPunctuation)) {
                // This record keeps run at -1, so it has no run record to read; breakerCluster
                // tests the flag before it calls runOf.
                rec.flags = ClusterRecord::kFormatFailed;
                records_.push_back(rec);
                return;
            }
            previousRun = w.run;
            run = &runs[static_cast<size_t>(w.run)];
        }
        rec.run = w.run;
        // After characters up to 5, a group over 4 to 7 has 6 and 7 as its new ones, so first is
        // 6. When all its characters were covered before, first lies beyond last and the loops
        // over new characters do nothing.
        const int32_t first = std::max(previousLastChar + 1, w.group.firstChar);
        const int32_t last = w.group.lastChar;
        previousLastChar = std::max(previousLastChar, last);
        rec.newFirstChar = first;
        uint16_t flags = 0;
        for (int32_t c = first; c <= last; ++c) {
            flags |= recordCharacterFlags(chars[static_cast<size_t>(c)].codePoint);
        }
        // The count is tested first because a count of 0 would otherwise match a group that starts
        // at character 0. With 3 drop-cap characters, white space at index 3 loses its advance.
        const bool dropCapSpace =
            dropCapChars > 0 && w.group.firstChar == static_cast<int32_t>(dropCapChars) &&
            u_isUWhiteSpace(
                static_cast<UChar32>(chars[static_cast<size_t>(w.group.firstChar)].codePoint));
        const int32_t at = w.charIndex;
        const bool printable = at >= 0 && at < n &&
                               chars[static_cast<size_t>(at)].codePoint >= 0x20 &&
                               chars[static_cast<size_t>(at)].codePoint < 0x7F;
        if (dropCapSpace || (!printable && isRecordControl(chars, w))) {
            // Zeroing comes before the advances are summed, so that the record holds the width the
            // glyphs now have.
            zeroRecordGroup(glyphs, w.group);
            flags |= ClusterRecord::kZeroed;
        }
        float advance = 0;
        for (int32_t g = w.group.firstCluster; g <= w.group.lastCluster; ++g) {
            const float a = glyphs[static_cast<uint32_t>(g)].advance;
            if (a != FLT_MAX) advance += a;
        }
        rec.advance = advance;
        // A line can break only after the whole group, so the break and class flags come from its
        // last character, whereas the TAB and space flags above come from its new ones.
        const UnicodeEntry& tail = chars[static_cast<size_t>(last)];
        if (tail.has(kBreakMandatory)) flags |= ClusterRecord::kMandatory;
        if (tail.has(kBreakAllowed)) flags |= ClusterRecord::kOpportunity;
        if (tail.has(kClusterEnd)) flags |= ClusterRecord::kClusterEnd;
        if (tail.justifyClass == kRecordWordSpaceClass) flags |= ClusterRecord::kWordSpace;
        if (hanging) {
            for (int32_t c = first; c <= last; ++c) {
                if (mayHang(layout, chars[static_cast<size_t>(c)].codePoint)) {
                    // The index counts from the first new character: with first at 6, a hanging
                    // character at 8 gives 2.
                    rec.hangAt = c - first;
                    break;
                }
            }
        }
        // Entering a run counts as its start even at a later glyph, so that breakerCluster adds
        // the run's start edge and margin there.
        if (runChanged || w.group.firstCluster == run->firstGlyph) {
            flags |= ClusterRecord::kRunStart;
        }
        if (w.group.lastCluster == run->lastGlyph) flags |= ClusterRecord::kRunEnd;
        rec.flags = flags;
        // The record is stored before the TAB test, so a TAB's group is the last one recorded.
        // Only this path can meet a TAB, as the short path turns away codes below 0x20.
        records_.push_back(rec);
        // Line breaking stops at a TAB.
        if ((flags & ClusterRecord::kTab) != 0) return;
    } while (stepPastRecordGroup(w, runs, runCount, table, chars, glyphs, lastCluster));
}

}  // namespace qz
