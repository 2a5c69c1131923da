// The region of a page to draw: a source rectangle of the page and the target rectangle it
// goes to. A target of width 0 means the whole page.
#pragma once

#include "qz/graphics/Geometry.h"

namespace qz {

struct RenderRegion {
    Rectangle source;
    Rectangle target;

    RenderRegion() = default;
    RenderRegion(const Rectangle& sourceRect, const Rectangle& targetRect)
        : source(sourceRect), target(targetRect) {}

    // Rectangles compare by their normalised edges.
    bool operator==(const RenderRegion& other) const {
        return sameArea(source, other.source) && sameArea(target, other.target);
    }
    bool operator!=(const RenderRegion& other) const { return !(*this == other); }

  private:
    static bool sameArea(const Rectangle& a, const Rectangle& b) {
        return a.left() == b.left() && a.right() == b.right() && a.top() == b.top() &&
               a.bottom() == b.bottom();
    }
};

}  // namespace qz
