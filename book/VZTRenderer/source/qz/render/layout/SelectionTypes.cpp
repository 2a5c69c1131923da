// The selection snapshot's comparison and its turn into underline strips.
#include "qz/render/layout/SelectionTypes.h"

namespace qz {

namespace {

// Decides whether two selection snapshots would draw alike, settling the plain fields before the
// rectangle edges, and recasts a snapshot's rectangles as underline strips.
bool sameSnapshotRange(float a0, float a1, float b0, float b1) {
    return a0 == b0 && a1 == b1;
}

bool coversSameArea(const Rectangle& a, const Rectangle& b) {
    return sameSnapshotRange(a.left(), a.right(), b.left(), b.right()) &&
           sameSnapshotRange(a.top(), a.bottom(), b.top(), b.bottom());
}

}  // namespace

bool SelectionSnapshot::looksLike(const SelectionSnapshot& other) const {
    if (rects.size() != other.rects.size() || tracking != other.tracking ||
        vertical != other.vertical || fillColor != other.fillColor ||
        underlineColor != other.underlineColor || handlesOn != other.handlesOn ||
        startHandle != other.startHandle || endHandle != other.endHandle || kind != other.kind ||
        underlineMode != other.underlineMode || underlineWeight != other.underlineWeight)
        return false;
    // Rectangles are paired by index, so the same set in another order counts as different.
    for (size_t i = 0; i < rects.size(); ++i) {
        if (!coversSameArea(rects[i], other.rects[i])) return false;
    }
    return true;
}

void SelectionSnapshot::toUnderlineStrips() {
    underlineMode = 1;
    for (Rectangle& r : rects) {
        // With a negative height y is already the bottom edge and stays. At weight 2, y 10 and
        // height 20 become 30 and 2; a second call would move the strip on to 32.
        r.y = r.height >= 0.0f ? r.y + r.height : r.y;
        r.height = underlineWeight;
    }
}

}  // namespace qz
