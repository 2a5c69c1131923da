// Narrowing a line band by the exclusion edges of a text content: every edge that cuts into the
// band, in the order that leaves the larger band.
#pragma once

#include <span>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/text/LineSlot.h"

namespace qz {
class Container;
}  // namespace qz

namespace qz::text {

// Narrows the band by every edge that cuts into it alone; with two or more, the edges are
// also applied in reverse order and the larger of the two bands is kept (the forward one on a
// tie). The edges that narrowed it join the slot's exclusions. False when none did.
bool narrowBand(LineSlot& slot, std::span<const ShapeEdge> edges);

// How far down the floats beside a band reach, per side: the top and the bottom of the floats
// that narrowed it on the left and on the right (0 for a side without floats).
struct FloatExtents {
    float leftTop = 0;
    float leftBottom = 0;
    float rightTop = 0;
    float rightBottom = 0;
};

// narrowBand for the band of a block, which keeps at least minHeight (10 when not positive),
// reporting the extents of the floats beside it. owners holds, for every edge, the container
// whose outline it is (null for none). A float that clears others and starts below the band's
// top sets both tops.
bool narrowBandWithFloatExtents(LineSlot& slot, float minHeight, std::span<const ShapeEdge> edges,
                                std::span<const Container* const> owners, FloatExtents& extents);

// An exclusion edge with the container whose outline it is.
struct OwnedEdge {
    ShapeEdge* edge = nullptr;
    const Container* owner = nullptr;
};

// Moves by (dx, dy) every edge of the list that belongs to the container or one of its
// descendants, and takes it out of the list, so that no edge moves twice.
void moveEdgesOf(std::vector<OwnedEdge>& edges, const Container& container, float dx, float dy);

}  // namespace qz::text
