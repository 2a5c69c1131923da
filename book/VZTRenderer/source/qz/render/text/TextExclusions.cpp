// Narrowing a line band by several exclusion edges.
#include "qz/render/text/TextExclusions.h"

#include <vector>

namespace qz::text {

namespace {

bool narrowByOneEdge(LineSlot& slot, const ShapeEdge& edge) {
    return narrowSlotByPath(slot, std::span<const ShapeEdge>(&edge, 1), 0);
}

float bandArea(const LineSlot& slot) {
    return slot.width * slot.height;
}

}  // namespace

bool narrowBand(LineSlot& slot, std::span<const ShapeEdge> edges) {
    LineSlot forward = slot;
    std::vector<const ShapeEdge*> hits;
    for (const ShapeEdge& edge : edges) {
        LineSlot trial = slot;
        if (!narrowByOneEdge(trial, edge)) continue;
        hits.push_back(&edge);
        narrowByOneEdge(forward, edge);
        forward.exclusions.push_back(&edge);
    }
    if (hits.empty()) return false;
    if (hits.size() >= 2) {
        LineSlot backward = slot;
        for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
            narrowByOneEdge(backward, **it);
            backward.exclusions.push_back(*it);
        }
        if (bandArea(backward) > bandArea(forward)) {
            slot = std::move(backward);
            return true;
        }
    }
    slot = std::move(forward);
    return true;
}

}  // namespace qz::text
