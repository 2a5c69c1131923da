// Side floats standing together in a column: when a new left or right float and the floats
// already beside it leave too narrow a strip for text, the group is centred in the column and
// the new float stops floating.
#pragma once

#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/PlacedFloatRecord.h"

namespace qz {

class Container;

// Centres the new float with the placed floats that stand beside it when the room they leave
// is narrower than the strip text needs (from the reference font size); the group's records
// leave the list and the new float's float property becomes none. The lowest float of the
// group, or null when nothing changed. The transform maps the records into the column's
// coordinates.
Container* centerSideFloatGroup(std::vector<PlacedFloatRecord>& placed, float referenceFontSize,
                                Container& newFloat, float columnLeft, float columnWidth,
                                const GenericMatrix33<double>& transform);

}  // namespace qz
