// The decoration records of inline elements on a line: underline, overline and strikethrough
// segments, and the boxes of elements with borders, paddings, fills or backgrounds.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/content/BoxModel.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class TextRun;

// One kind of text decoration: its properties and how a run places and measures it.
struct TextDecorationKind {
    qzsdk::PropertyName decoration = 0;
    qzsdk::PropertyName color = 0;
    qzsdk::PropertyName weight = 0;
    // One line across a group of runs; false: one line per run.
    uint8_t continuous = 0;
    // The lowest position wins and the line moves down by half its thickness; false: the
    // highest wins.
    uint8_t below = 0;
    std::function<float(const TextRun&)> offset;
    std::function<float(const TextRun&)> thickness;

    static const TextDecorationKind& underline();
    static const TextDecorationKind& overline();
    static const TextDecorationKind& strikethrough();
};

// One decoration segment in line coordinates.
struct TextDecorationLine {
    qzsdk::SymbolID style = 0;
    uint32_t color = 0;
    uint32_t contextSetting = 0;
    uint32_t visitedColor = 0;
    uint32_t unvisitedColor = 0;
    int32_t linkId = 0;
    float thickness = 0;
    float opacity = 1.0f;
    Point start;
    Point end;
};

// One box of an inline element on a line.
struct InlineBoxDecoration {
    BoxModel box;
    Rectangle rect;
    std::vector<int> runs;  // the runs the rectangle covers, in visual order
    uint32_t linkColor = 0;
    uint8_t linkColorSet = 0;
    int32_t linkId = 0;
    uint32_t visitedColor = 0;
    uint32_t unvisitedColor = 0;
};

// The x range of a decoration over the runs first to last: from the first run's left edge
// (after its leading spaces at a line start, else half a positive letter spacing before it)
// to the last run's right edge (with its trailing spaces at a line end, else half a positive
// letter spacing after it).
std::pair<float, float> decorationExtent(const TextRun& first, const TextRun& last, bool lineStart,
                                         bool lineEnd);

}  // namespace qz
