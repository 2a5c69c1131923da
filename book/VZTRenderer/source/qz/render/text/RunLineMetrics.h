// The vertical line metrics of a paragraph style and of one text run inside its paragraph:
// ascent, descent and the height the line needs, with the 1.2-em content cap and the
// min_line_gap leading; and the edge sums of inline boxes.
#pragma once

#include <memory>

#include "qz/render/content/BoxEdges.h"
#include "qz/render/text/LineMetrics.h"

namespace qz {

class RenderPropertyList;
class TextRun;
struct Rectangle;

namespace TextLayoutUtils {

// Rounds a height: 0.0001 added, halves away from zero.
float roundHeight(float value);

void computeStyleLineMetrics(LineMetrics& metrics,
                             const std::shared_ptr<const RenderPropertyList>& style);
void computeRunLineMetrics(LineMetrics& metrics, const TextRun& run,
                           const LineMetrics& paragraphMetrics, float minLineGap);

}  // namespace TextLayoutUtils

// An inline box's edges: margins (outer), borders and paddings (inner) and three extra
// lengths.
struct InlineBoxEdges {
    BoxEdges outer;
    BoxEdges inner;
    float extra[3] = {0, 0, 0};
    int quarterTurns = 0;
};

// The start and end sizes of both edge sets plus the extra lengths, and the same sum of
// absolute values.
float inlineEdgeSum(const InlineBoxEdges& box);
float inlineEdgeMagnitude(const InlineBoxEdges& box);
// Resolves every side of edges whose unit is set against the rectangle: left and right against
// its width, top and bottom against its height; otherEdges, when given, the same way.
void resolveEdges(const Rectangle& rect, BoxEdges& edges, BoxEdges* otherEdges);

}  // namespace qz
