// Ordered insertion, merging and moving of text-wrap bands, and the float query of a band.
#include "qz/render/resources/ShapeEdgeList.h"

#include <algorithm>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/Container.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Keeps text-wrap bands sorted by top and then by left bound, and answers float questions about a
// single band. Insertion and merging share this one comparison, so a list built by either can be
// fed to the other. Both rely on their input being sorted already, and bands equal in both values
// stay as separate entries.
bool bandBefore(const ShapeEdge& a, const ShapeEdge& b) {
    return a.y < b.y || (a.y == b.y && a.leftTop < b.leftTop);
}

}  // namespace

size_t ShapeEdgeList::insertSorted(const ShapeEdge& edge) {
    const auto at = std::lower_bound(edges_.begin(), edges_.end(), edge, bandBefore);
    const auto index = static_cast<size_t>(at - edges_.begin());
    edges_.insert(at, edge);
    return index;
}

void ShapeEdgeList::mergeWith(const ShapeEdgeList& other) {
    std::vector<ShapeEdge> merged;
    merged.reserve(edges_.size() + other.edges_.size());
    auto mine = edges_.begin();
    auto theirs = other.edges_.begin();
    while (mine != edges_.end() && theirs != other.edges_.end()) {
        // The comparison is strict, so equal bands fall to the else branch and the other list's
        // band goes first, just as insertSorted() puts a new band before its equals.
        if (bandBefore(*mine, *theirs)) {
            merged.push_back(*mine++);
        } else {
            merged.push_back(*theirs++);
        }
    }
    merged.insert(merged.end(), mine, edges_.end());
    merged.insert(merged.end(), theirs, other.edges_.end());
    edges_ = std::move(merged);
}

void ShapeEdgeList::translate(float dx, float dy) {
    for (ShapeEdge& edge : edges_) edge.translate(dx, dy);
}

// The result tells whether the owner floats; clear is optional and is filled in even when the
// result is false.
bool ShapeEdge::getFloatProperty(uint32_t* clear) const {
    constexpr qzsdk::SymbolID kNone = qzsdk::qzSymbol("none");
    if (owner == nullptr) {
        if (clear != nullptr) *clear = kNone;
        return false;
    }
    if (clear != nullptr) {
        const auto& list = owner->getPropertyList();
        const qzsdk::PropertyValue value =
            list ? list->getProperty(qzsdk::qzSymbol("qz.float_clear")) : qzsdk::PropertyValue();
        *clear = value.isSymbol() ? value.getPayload() : kNone;
    }
    // Bit 0x1000 alone does not count as floating: 0x1000 gives false, 0x1001 gives true.
    return (owner->getFloatMode() & ~0x1000) != 0;
}

}  // namespace qz
