// Narrowing a line band by the exclusion edges of a text content: every edge that cuts into the
// band, in the order that leaves the larger band.
#pragma once

#include <span>

#include "qz/graphics/Geometry.h"
#include "qz/render/text/LineSlot.h"

namespace qz::text {

// Narrows the band by every edge that cuts into it alone; with two or more, the edges are
// also applied in reverse order and the larger of the two bands is kept (the forward one on a
// tie). The edges that narrowed it join the slot's exclusions. False when none did.
bool narrowBand(LineSlot& slot, std::span<const ShapeEdge> edges);

}  // namespace qz::text
