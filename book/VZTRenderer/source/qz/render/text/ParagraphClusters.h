// The record of a formatted paragraph's character groups in glyph order: for each group its
// character and cluster bounds, run, advance sum, break and spacing flags and hang index, and
// for each run what its clusters share, filled in one walk so that candidate collection (and
// any other walk over the paragraph's clusters) reads flat arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "qz/render/text/ParagraphLineBreaker.h"

namespace qz {

class TextLayout;

// One character group as the paragraph walk in glyph order meets it.
struct ClusterRecord {
    static constexpr uint16_t kTab = 0x1;          // one of its new characters is a TAB
    static constexpr uint16_t kMandatory = 0x2;    // its last character must break after
    static constexpr uint16_t kOpportunity = 0x4;  // its last character may break after
    static constexpr uint16_t kClusterEnd = 0x8;   // its last character ends a cluster
    static constexpr uint16_t kWordSpace = 0x10;   // its last character is of the word-space class
    static constexpr uint16_t kSpace = 0x20;       // a new character is a justification space
    static constexpr uint16_t kRunStart = 0x40;    // it opens its run (or the walk entered the run)
    static constexpr uint16_t kRunEnd = 0x80;      // it ends its run's glyphs
    static constexpr uint16_t kFormatFailed = 0x100;  // no run or no font: the walk stops here
    static constexpr uint16_t kZeroed = 0x200;        // a control or drop-cap space, zeroed

    int32_t firstChar = 0, lastChar = 0;
    int32_t firstCluster = 0, lastCluster = 0;
    // The first character no earlier record covered (after lastChar when there is none).
    int32_t newFirstChar = 0;
    int32_t run = -1;
    float advance = 0;    // the group's glyph advances, after zeroing
    int32_t hangAt = -1;  // of the new characters, the first that may hang (hanging asked)
    uint16_t flags = 0;

    bool has(uint16_t f) const { return (flags & f) != 0; }
};

// What every cluster of a run shares.
struct ClusterRunRecord {
    float letterSpacing = 0;
    float wordSpacing = 0;
    float spaceAdvance = 0;
    float edgeAllowance = 0;  // 0 unless hanging punctuation was asked
    float startEdge = 0, startMargin = 0;
    float endEdge = 0, endMargin = 0;
    bool noBreak = false;
    bool known = false;
};

class ParagraphClusters {
  public:
    // Walks the layout's formatted paragraph. Like every walk that breaks lines, the walk gives
    // a control or a drop-cap space no advance (in the glyphs themselves). It stops after the
    // first record without a run or font, or with a TAB: line breaking goes no further.
    void fill(TextLayout& layout, bool hangingPunctuation);

    const std::vector<ClusterRecord>& records() const { return records_; }

    // Whether the record still describes the layout's paragraph for a walk over its groups:
    // filled under the group table build the layout's glyphs answer from now (any relinking
    // resets or rebuilds the table, and every build is numbered anew), over the same character,
    // glyph and run arrays, with every run's bounds unchanged. A walk may then take each next
    // group and run from the record instead of looking it up.
    bool describes(const TextLayout& layout) const;
    // Where the last walk that took groups from the record left it: the index of the first
    // record it did not take. The next line's walk usually starts there.
    size_t resumeAt = 0;
    const ClusterRunRecord& runOf(const ClusterRecord& r) const {
        return runs_[static_cast<size_t>(r.run)];
    }

    // Record i as the breaker reads a cluster.
    BreakerCluster breakerCluster(size_t i) const {
        const ClusterRecord& r = records_[i];
        BreakerCluster out;
        if (r.has(ClusterRecord::kFormatFailed)) {
            out.formatFailed = true;
            return out;
        }
        const ClusterRunRecord& run = runOf(r);
        out.advance = r.advance;
        out.lastChar = r.lastChar;
        out.hasTab = r.has(ClusterRecord::kTab);
        out.mandatory = r.has(ClusterRecord::kMandatory);
        out.opportunity = r.has(ClusterRecord::kOpportunity);
        out.clusterEnd = r.has(ClusterRecord::kClusterEnd);
        out.noBreakRun = run.noBreak;
        out.wordSpace = r.has(ClusterRecord::kWordSpace);
        out.hasSpace = r.has(ClusterRecord::kSpace);
        out.letterSpacing = run.letterSpacing;
        out.wordSpacing = run.wordSpacing;
        out.spaceAdvance = run.spaceAdvance;
        out.hangAt = r.hangAt;
        out.testedCount = r.lastChar - r.newFirstChar + 1;
        out.edgeAllowance = run.edgeAllowance;
        out.runStart = r.has(ClusterRecord::kRunStart);
        out.runEnd = r.has(ClusterRecord::kRunEnd);
        if (out.runStart) {
            out.startEdge = run.startEdge;
            out.startMargin = run.startMargin;
        }
        if (out.runEnd) {
            out.endEdge = run.endEdge;
            out.endMargin = run.endMargin;
        }
        return out;
    }

  private:
    // Fills the run's record the first time a group of it is met; false without a font.
    bool readRun(TextLayout& layout, int32_t run, bool hanging);
    bool mayHang(const TextLayout& layout, uint32_t code);

    // What describes() compares: the table build (0 when the walk had no table), the arrays
    // and the runs' bounds.
    struct RunBounds {
        int32_t firstChar, lastChar, firstGlyph, lastGlyph;
        bool operator==(const RunBounds&) const = default;
    };
    void walk(TextLayout& layout, bool hangingPunctuation);
    void stamp(const TextLayout& layout, bool withTable);

    std::vector<ClusterRecord> records_;
    uint64_t tableBuild_ = 0;
    const void* characters_ = nullptr;
    const void* glyphs_ = nullptr;
    const void* runArray_ = nullptr;
    std::vector<RunBounds> runBounds_;
    std::vector<ClusterRunRecord> runs_;
    std::vector<bool> runHasFont_;
    int8_t asciiHangs_[128] = {};  // 0 not yet asked, 1 no, 2 yes
};

}  // namespace qz
