// Queries over a page's container tree: the container that carries the pan-and-zoom component
// and its transforms, layout classes, first-match searches for particular containers, the
// container that shows a position, and helpers over position sets and position ranges.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qzsdk/Position.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IBookPositionInfo;
}  // namespace qzsdk

namespace qz {

class Container;
class OrientedPropertyList;

namespace ContainerUtils {

// From that container to the root of its tree, with pan-and-zoom.
GenericMatrix33<double> getComponentTransform(Container* container);
// The view transform of the subtree's pan-and-zoom handler; the identity without one.
GenericMatrix33<double> getComponentViewport(Container* container);
// layout is qz.connected_page_spread, page_spread or facing_page.
bool isSpreadLayout(const Container* container);
// The innermost container of the path to the position that shows the position's element;
// null when none does.
Container* getContainerForPosition(Container* root, const qzsdk::Position& position);
// An earlier element sharing the ordinal of the element: the entry before it at that ordinal.
bool findAliasPosition(qzsdk::IBookPositionInfo* info, qzsdk::ElementID elementId,
                       qzsdk::Position& out);

}  // namespace ContainerUtils

// Depth-first, pre-order searches of the container's descendants (the container itself is
// never tested).
Container* findFirstSpreadDescendant(const Container* container);
Container* findFirstScaleFitDescendant(const Container* container);
Container* findFirstColoredDescendant(const Container* container);
Container* findFirstChapterNoteDescendant(const Container* container);
Container* findFirstVirtualPanelDescendant(const Container* container);
// The same search with children taken last to first.
Container* findLastVirtualPanelDescendant(const Container* container);
// Appends every scale-to-fit descendant below containers that allow selection, ancestors first.
void collectScaleFitDescendants(const Container* container, std::vector<Container*>& list,
                                bool reverse);
// The container's properties turned by the page's orientation.
OrientedPropertyList getOrientedPropertiesForPage(const Container& container,
                                                  const Container& page);

namespace PositionSetUtils {
// Some range of a overlaps some range of b; false when either is absent.
bool intersects(const qzsdk::__PositionSet* a, const qzsdk::__PositionSet* b);
}  // namespace PositionSetUtils

// The overlap (start, end) of two ranges of one element; (0, 0) for ranges of different
// elements. Empty when start is not below end.
std::pair<qzsdk::Position, qzsdk::Position> intersectRanges(const qzsdk::PositionRange& a,
                                                            const qzsdk::PositionRange& b);

}  // namespace qz
