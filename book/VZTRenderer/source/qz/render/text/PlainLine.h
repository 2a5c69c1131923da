// The short path of plain lines: a line whose characters lie in one run of one style, left to
// right, without inline boxes, notes, letter or word spacing, objects, floats, annotations or a
// drop cap, under the space justifier (the only justifier without glue between classes), is
// measured and placed in small loops, over the paragraph's cluster record where it still
// describes the paragraph, cluster by cluster otherwise. Each step takes the
// decisions the general walk takes for such a cluster (addGlyphClusterToLineBuilder measuring,
// placeGlyphClusterOnLine placing), in the same order and with the same arithmetic, so that
// lines, positions and pixels stay the same; every other line, run or cluster takes the general
// walk.
#pragma once

#include <cstdint>

namespace qz {

class LineBuilder;
class TextLayout;
class TextLine;
class TextRun;
struct ClusterRange;
struct ClusterRecord;
struct LinePlacement;

namespace plainline {

// On unless switched off; checks switch it off to hold the general walk beside it.
void setEnabled(bool on);
bool enabled();

// How many lines and clusters each form of the short path took while counting was on: the
// clusters measured in the record loop (a line there is one measuring walk over it), the runs
// placed from the record, and those placed cluster by cluster. Off unless a check switches it
// on; while it is off the steps add nothing up.
struct FormCount {
    uint64_t lines = 0;
    uint64_t clusters = 0;
};
struct FormCounts {
    FormCount measuredFromRecord;
    FormCount placedFromRecord;
    FormCount placedClusterByCluster;
};
// Switches counting on from zero, or off.
void countForms(bool on);
FormCounts formCounts();
// What a measuring walk and a cluster-by-cluster placing took: one line of `clusters` (none
// counted when `clusters` is 0, nor while counting is off).
void noteMeasuredFromRecord(uint64_t clusters);
void notePlacedClusterByCluster(uint64_t clusters);

// Why a line goes to the general walk (kTaken when the short path takes it).
enum class Decline {
    kTaken,
    kSwitchedOff,
    kNoText,         // no characters, glyphs or input paragraph
    kJustifier,      // not the space justifier: glue between classes, East Asian spacing
    kParagraphForm,  // vertical, right to left, bidi levels, hanging punctuation or fitted text
    kAnnotations,    // ruby or other annotations
    kDropCap,
    kObjects,    // inline objects or floats anchored in the paragraph
    kMixedRuns,  // the line spans more than one run
    kRunForm,    // an inline box, a note, spacing, fixed width or no font
};

// Whether the short path takes the line of characters [first, last] of the layout: what the
// measuring and placing steps below decide for its paragraph and its run.
Decline lineDecision(TextLayout& layout, int32_t first, int32_t last);

// The run the short path measures: the layout's run index, or -1 when none may be.
struct MeasureRun {
    int32_t run = -1;
    float fontSize = 0;
    float edgeAllowance = 0;
};

// For a measuring walk over characters [first, last] of the layout: the run whose clusters
// may be measured by measureCluster (run -1 when the line is not plain).
MeasureRun measureRunOf(TextLayout& layout, int32_t first, int32_t last);

// Adds the cluster of record r to the builder as addGlyphClusterToLineBuilder adds it when it
// does not start the line (lineStart: the line's first glyph); false (the builder untouched)
// when the cluster needs the general walk.
bool measureCluster(const TextLayout& layout, const MeasureRun& run, const ClusterRecord& r,
                    int32_t lineStart, LineBuilder& builder);

// Whether the short path places the run (the line's only run, cut to the line): what
// placeRunClusters' steps reduce to for its clusters under the paragraph's plain form.
bool placesRun(TextLayout& layout, TextRun& run, const LineBuilder& builder,
               const LinePlacement& placement);
// Places one cluster of such a run as placeRunClusters places it (placeGlyphClusterOnLine and
// the line-end glue); false (nothing changed) when the cluster needs the general step.
bool placeCluster(TextLayout& layout, TextRun& run, const ClusterRange& cluster, float fontSize,
                  LineBuilder& builder, LinePlacement& placement);
// Places every cluster of such a run from the paragraph's cluster record, in order; false
// (nothing changed) when the record does not describe the paragraph or the run's clusters.
bool placeRun(TextLayout& layout, TextRun& run, LineBuilder& builder, LinePlacement& placement);

}  // namespace plainline
}  // namespace qz
