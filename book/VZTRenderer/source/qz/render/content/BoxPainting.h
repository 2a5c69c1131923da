// Painting the fill of a container's box.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace qz {

class __AbstractCanvas;
class RenderPropertyList;
struct Rectangle;

// Corners in the order of the border radii: top-left, bottom-left, bottom-right, top-right.
struct CornerMask {
    bool square[4] = {false, false, false, false};
};

// Fills the box rectangle with the colour at fill_opacity (clamped to 1; 1 without one);
// nothing when that opacity is not positive. Flagged corners stay square; border radii are
// not applied yet, so every corner is square.
void drawFill(__AbstractCanvas& canvas, const std::shared_ptr<const RenderPropertyList>& list,
              int orientation, const Rectangle& rect, uint32_t argb,
              const std::optional<CornerMask>& corners, bool hasShadows);

}  // namespace qz
