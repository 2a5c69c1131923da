// Narrowing a line band by several exclusion edges.
#include "qz/render/text/TextExclusions.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/Container.h"

namespace qz::text {

namespace {

// Cuts a line band down by the float outlines and other shape edges that reach into it. Each edge
// is first tried alone on a copy of the untouched band; the edges that cut it are then applied one
// after another, forwards and backwards, and the larger result replaces the caller's slot. The
// block variant runs the same steps while noting how far down the floats on either side reach.
// Edges of a container that moves are shifted and leave the list.
constexpr qzsdk::SymbolID kExclusionFloatClear = qzsdk::qzSymbol("qz.float_clear");

bool narrowByOneEdge(LineSlot& slot, const ShapeEdge& edge, float minHeight = 0) {
    return narrowSlotByPath(slot, std::span<const ShapeEdge>(&edge, 1), minHeight);
}

// The float that an edge outlines asks to clear others.
bool ownerClearsFloats(const Container* owner) {
    // A missing owner, a missing property list or a value that is not a symbol counts as not
    // clearing.
    if (owner == nullptr || !owner->getPropertyList()) return false;
    const qzsdk::PropertyValue v = owner->getPropertyList()->getProperty(kExclusionFloatClear);
    return v.isSymbol() && v.getPayload() != qzsdk::qzSymbol("none");
}

const Container* ownerAt(std::span<const Container* const> owners, size_t i) {
    return i < owners.size() ? owners[i] : nullptr;
}

float bandArea(const LineSlot& slot) {
    return slot.width * slot.height;
}

// Both narrowings; extents, when given, collect the floats beside the band.
bool narrowBandBy(LineSlot& slot, std::span<const ShapeEdge> edges, float minHeight,
                  std::span<const Container* const> owners, FloatExtents* extents) {
    LineSlot forward = slot;
    std::vector<const ShapeEdge*> hits;
    for (size_t i = 0; i < edges.size(); ++i) {
        const ShapeEdge& edge = edges[i];
        LineSlot trial = slot;
        if (!narrowByOneEdge(trial, edge, minHeight)) continue;
        hits.push_back(&edge);
        narrowByOneEdge(forward, edge, minHeight);
        // The slot keeps pointers into the caller's span, so the edges must stay in place for as
        // long as the slot's exclusions are read.
        forward.exclusions.push_back(&edge);
        if (extents == nullptr || ownerAt(owners, i) == nullptr) continue;
        const float bottom = edge.y + edge.height;
        if (trial.leftInset > 0) {
            // The lowest top wins, since y grows downwards: left floats starting at 10 and 40 give
            // 40.
            extents->leftTop = std::max(extents->leftTop, edge.y);
            extents->leftBottom = std::max(extents->leftBottom, bottom);
        }
        if (trial.rightInset > 0) {
            extents->rightTop = std::max(extents->rightTop, edge.y);
            extents->rightBottom = std::max(extents->rightBottom, bottom);
        }
    }
    if (hits.empty()) return false;
    if (hits.size() >= 2) {
        LineSlot backward = slot;
        for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
            narrowByOneEdge(backward, **it, minHeight);
            backward.exclusions.push_back(*it);
        }
        // For example, a forward band of 200 by 20 (4000) loses to a backward one of 150 by 30
        // (4500).
        if (bandArea(backward) > bandArea(forward)) {
            slot = std::move(backward);
            return true;
        }
    }
    slot = std::move(forward);
    return true;
}

}  // namespace

bool narrowBand(LineSlot& slot, std::span<const ShapeEdge> edges) {
    return narrowBandBy(slot, edges, 0, {}, nullptr);
}

bool narrowBandWithFloatExtents(LineSlot& slot, float minHeight, std::span<const ShapeEdge> edges,
                                std::span<const Container* const> owners, FloatExtents& extents) {
    extents = FloatExtents{};
    if (minHeight <= 0) minHeight = 10.0f;
    for (size_t i = 0; i < edges.size(); ++i) {
        // These tops are set before the narrowing, which can only raise them: with 50 set here, a
        // left float starting at 30 leaves leftTop at 50.
        if (ownerClearsFloats(ownerAt(owners, i)) && edges[i].y > slot.y) {
            extents.leftTop = extents.rightTop = edges[i].y;
        }
    }
    return narrowBandBy(slot, edges, minHeight, owners, &extents);
}

void moveEdgesOf(std::vector<OwnedEdge>& edges, const Container& container, float dx, float dy) {
    const auto owned = [&container](const OwnedEdge& e) { return e.owner == &container; };
    for (OwnedEdge& e : edges) {
        if (owned(e)) e.edge->translate(dx, dy);
    }
    // Only the list entries go; the edges they point to live on at their new place.
    edges.erase(std::remove_if(edges.begin(), edges.end(), owned), edges.end());
    for (const Container* child : container.getChildren()) moveEdgesOf(edges, *child, dx, dy);
}

}  // namespace qz::text
