// Turning a fitted line into a text line: the decoration groups that let neighbouring runs share
// one underline or overline, the document switch that leaves decorations to the style tree, and
// the visual order of a line's runs.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qz {

class RenderDocSection;
class TextAnnotation;
class TextRun;
struct BidiControl;

// What placing the runs of one line carries from cluster to cluster.
struct LinePlacement {
    bool endAligned = false;         // trailing white space takes no room
    bool hasVisibleContent = false;  // some placed character is not white space
    int32_t dropcapCharacters = 0;   // leading characters that form the drop cap
    bool endsParagraphOrBreak = false;
    bool lineStart = true;  // the next cluster placed is the line's first
    // The extent of the clusters placed so far under each annotation's base.
    std::unordered_map<const TextAnnotation*, std::pair<float, float>> annotationExtents;
};

// The runs that share one kind of decoration line while a line is built: they get the same
// position and the thickest of their thicknesses when the group is flushed.
struct DecorationGroup {
    // keepSmallest: the group keeps the smallest position (underline), else the largest.
    explicit DecorationGroup(bool keepSmallest) : keepSmallest(keepSmallest) { reset(); }

    void reset() {
        runs.clear();
        bypass = false;
        position = keepSmallest ? std::numeric_limits<float>::infinity()
                                : -std::numeric_limits<float>::infinity();
        thickness = -std::numeric_limits<float>::infinity();
    }

    std::vector<TextRun*> runs;
    float position = 0;
    float thickness = 0;
    bool keepSmallest = true;
    // Runs skip the group and keep their own values while set.
    bool bypass = false;
};

// The indices of the line's runs from left to right, by their first characters and levels and
// the paragraph's bidi controls.
void lineVisualRunOrder(const std::unordered_map<int32_t, std::deque<BidiControl>>& controls,
                        const std::vector<TextRun>& runs, std::vector<int32_t>& out);

// A decoration thickness as the run's record keeps it: whole pixels, at least one.
inline int32_t decorationThickness(float thickness) {
    if (!(thickness > 0)) return 1;
    return static_cast<int32_t>(std::ceil(thickness - 0.0001f));
}

}  // namespace qz
