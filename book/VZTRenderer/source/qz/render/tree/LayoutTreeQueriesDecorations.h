// Finding the decorations of a page's map under a reader's point: icons and frames by their
// rectangles, everything else by the character under the point.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/resources/DecorationItems.h"

namespace qzsdk {
class IBookPositionInfo;
}

namespace qz {
class StyleStorage;
}

namespace qzlayout {

class IContent;

// The first note (style 1) or graphical highlight whose last rectangle, grown about its centre
// to at least twice the half sizes and mapped by itemTransform when given, holds the point
// (page-view coordinates, moved by the translation of the inverse page transform); null when
// none does.
const qz::DecorationInfoMap::Item* findDecorationItemAtPoint(
    const qz::DecorationInfoMap& map, const qz::StyleStorage& storage, const qz::Point& point,
    const qz::GenericMatrix33<double>& pageTransform, float halfWidth, float halfHeight,
    const qz::GenericMatrix33<double>* itemTransform);

// The items of other kinds whose range holds the character under the point, at most max of
// them, in map order; their count.
size_t findDecorationItemsAtPositionOfPoint(const qz::DecorationInfoMap& map,
                                            const qz::StyleStorage& storage, const IContent* root,
                                            qzsdk::IBookPositionInfo& info, const qz::Point& point,
                                            const qz::GenericMatrix33<double>& pageTransform,
                                            size_t max,
                                            std::vector<const qz::DecorationInfoMap::Item*>& out);

// The first of those, or null.
const qz::DecorationInfoMap::Item* findDecorationItemAtPositionOfPoint(
    const qz::DecorationInfoMap& map, const qz::StyleStorage& storage, const IContent* root,
    qzsdk::IBookPositionInfo& info, const qz::Point& point,
    const qz::GenericMatrix33<double>& pageTransform);

}  // namespace qzlayout
