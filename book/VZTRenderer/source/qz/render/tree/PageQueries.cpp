// Queries over a page's container tree: components, layout classes, first-match searches, the
// container of a position, and position-set helpers.
#include "qz/render/tree/PageQueries.h"

#include <algorithm>
#include <functional>

#include "model/IBookPositionInfo.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"

namespace qz {

namespace {

// Searches a page's container tree and works out how positions and ranges relate. Most of the tree
// searches share queryFirstMatch, a depth-first walk that takes a test on a container's layout or
// another property and returns the first descendant that passes. Finding the container of a
// position goes through the path the root supplies, and aliases are read from the book's position
// id map. The helpers at the end compare position sets and ranges by element and offset. Nothing
// is cached, so each call walks the tree or reads the map again.
bool queryLayoutIs(const Container* c, std::initializer_list<qzsdk::SymbolID> layouts) {
    if (c == nullptr) return false;
    const qzsdk::PropertyValue v = c->getOrientedProperties().getProperty(csym::kLayout);
    if (!v.isSymbol()) return false;
    return std::find(layouts.begin(), layouts.end(), v.asUnsignedInt()) != layouts.end();
}

// The container must not be null, unlike in queryLayoutIs. The walk in queryFirstMatch keeps to
// this by skipping null children before it runs a test.
bool querySymbolIs(const Container* c, qzsdk::SymbolID property, qzsdk::SymbolID value) {
    const qzsdk::PropertyValue v = c->getOrientedProperties().getProperty(property);
    return v.isSymbol() && v.asUnsignedInt() == value;
}

// The first descendant (pre-order) the test holds for.
Container* queryFirstMatch(const Container* container, bool reverse,
                           const std::function<bool(const Container*)>& matches) {
    if (container == nullptr) return nullptr;
    // The container itself is never tested. Reverse changes the order of siblings only, and a
    // parent still comes before its children: with children A (holding A1) and B, the reverse
    // order is B, A, A1.
    for (auto it = container->childrenBegin(reverse); !(it == container->childrenEnd(reverse));
         ++it) {
        Container* child = *it;
        if (child == nullptr) continue;
        if (matches(child)) return child;
        if (Container* found = queryFirstMatch(child, reverse, matches)) return found;
    }
    return nullptr;
}

bool queryIsVirtualPanel(const Container* c) {
    return querySymbolIs(c, qzsdk::qzSymbol("virtual_panel"), csym::kEnabled);
}

}  // namespace

namespace ContainerUtils {

// Returns null only for a null container; one without a component stands for itself.
Container* findFirstWithComponentOrSelf(Container* container) {
    if (container == nullptr) return nullptr;
    Container* found = container->findFirstWithComponent();
    return found != nullptr ? found : container;
}

GenericMatrix33<double> getComponentTransform(Container* container) {
    return Container::getTransformChainReversed(findFirstWithComponentOrSelf(container), nullptr,
                                                true);
}

// Has no fallback to the container itself, unlike getComponentTransform: without a component or a
// pan and zoom handler the result is a default matrix.
GenericMatrix33<double> getComponentViewport(Container* container) {
    Container* holder = container != nullptr ? container->findFirstWithComponent() : nullptr;
    if (holder == nullptr || !holder->getPanZoomHandler()) return GenericMatrix33<double>();
    return holder->getPanZoomHandler()->getTransform();
}

bool isSpreadLayout(const Container* container) {
    return queryLayoutIs(container, {csym::kLayoutConnectedSpread, csym::kLayoutPageSpread,
                                     csym::kLayoutFacingPage});
}

Container* getContainerForPosition(Container* root, const qzsdk::Position& position) {
    if (root == nullptr) return nullptr;
    std::vector<Container*> path;
    if (!root->findPathToPosition(position, path) || path.empty()) return nullptr;
    // The path runs innermost first: look from the outermost end inwards.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (*it != nullptr && (*it)->getElementId() == position.getElementID()) {
            // The outermost container with the element's id decides. If it finds nothing for the
            // position the result is null, and inner containers with the same id are not tried.
            return (*it)->findContainerForPosition(position);
        }
    }
    return nullptr;
}

// Finds the position just before an element's start in the map that has the same id. With entries
// for id 40 of element 7 at offset 12, then element 9 at offset 0, asking for 9 gives element 7,
// offset 12. When it returns false, out is left as it was.
bool findAliasPosition(qzsdk::IBookPositionInfo* info, qzsdk::ElementID elementId,
                       qzsdk::Position& out) {
    if (info == nullptr) return false;
    std::vector<qzsdk::PIDMapEntry> entries;
    if (info->getPositionIdMapEntries(entries) != 0) return false;
    unsigned ordinal = 0;
    if (info->getPIDForPosition(qzsdk::Position(elementId, qzsdk::ElementOffset::scalar(0)),
                                ordinal) != 0) {
        return false;
    }
    // The binary search relies on the entries being sorted by id. It lands on the first entry with
    // this id, and the loop goes through the others that share it.
    const auto first =
        std::lower_bound(entries.begin(), entries.end(), ordinal,
                         [](const qzsdk::PIDMapEntry& e, unsigned value) { return e.pid < value; });
    for (auto it = first; it != entries.end() && it->pid == ordinal; ++it) {
        if (it->elementId != elementId) continue;
        // The first entry with this id has none before it that shares the id. This check also
        // keeps the step back below from leaving the list.
        if (it == first) return false;
        const qzsdk::PIDMapEntry& before = *(it - 1);
        out = qzsdk::Position(before.elementId, qzsdk::ElementOffset::scalar(before.offset));
        return true;
    }
    return false;
}

}  // namespace ContainerUtils

Container* findFirstSpreadDescendant(const Container* container) {
    return queryFirstMatch(container, false, ContainerUtils::isSpreadLayout);
}

Container* findFirstScaleFitDescendant(const Container* container) {
    return queryFirstMatch(container, false, [](const Container* c) {
        return queryLayoutIs(c, {csym::kLayoutScaleFit});
    });
}

Container* findFirstColoredDescendant(const Container* container) {
    return queryFirstMatch(container, false, [](const Container* c) { return c->usesColor(); });
}

Container* findFirstChapterNoteDescendant(const Container* container) {
    return queryFirstMatch(container, false, [](const Container* c) {
        return querySymbolIs(c, qzsdk::qzSymbol("qz.classification"),
                             qzsdk::qzSymbol("qz.chapternote"));
    });
}

Container* findFirstVirtualPanelDescendant(const Container* container) {
    return queryFirstMatch(container, false, queryIsVirtualPanel);
}

// Walks siblings from the end but still tests a parent before its children, so for a panel nested
// in another panel the outer one is returned.
Container* findLastVirtualPanelDescendant(const Container* container) {
    return queryFirstMatch(container, true, queryIsVirtualPanel);
}

// Adds to the list without clearing it, and goes on below a match, so nested ones are collected
// too. A container that does not allow selection hides its descendants, but it can be listed
// itself, because its parent's loop adds it before the recursive call checks it.
void collectScaleFitDescendants(const Container* container, std::vector<Container*>& list,
                                bool reverse) {
    if (container == nullptr || !container->allowsSelection()) return;
    for (auto it = container->childrenBegin(reverse); !(it == container->childrenEnd(reverse));
         ++it) {
        Container* child = *it;
        if (child == nullptr) continue;
        if (queryLayoutIs(child, {csym::kLayoutScaleFit})) list.push_back(child);
        collectScaleFitDescendants(child, list, reverse);
    }
}

OrientedPropertyList getOrientedPropertiesForPage(const Container& container,
                                                  const Container& page) {
    return container.getOrientedPropertyList(page.getBaseOrientation());
}

namespace PositionSetUtils {

// True when some range of a overlaps b in the same element. A null set overlaps nothing.
bool intersects(const qzsdk::__PositionSet* a, const qzsdk::__PositionSet* b) {
    if (a == nullptr || b == nullptr) return false;
    for (const auto& [element, range] : a->ranges()) {
        const uint32_t start = range.first.value();
        const uint32_t length = range.second.value();
        // The ranges hold a start and a length, while intersection takes an inclusive end: start
        // 10 and length 5 become 10 to 14. An empty range has no last offset, and at start 0 the
        // subtraction would wrap.
        if (length == 0) continue;
        std::pair<int, int> overlap;
        if (b->intersection(element, static_cast<int>(start), static_cast<int>(start + length - 1),
                            overlap) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace PositionSetUtils

// Returns the start and the exclusive end of the common part: 10 with length 5 and 12 with length
// 10 give 12 and 15. Ranges in different elements give two default positions. For ranges that do
// not overlap the end is not above the start, so callers must compare the two.
std::pair<qzsdk::Position, qzsdk::Position> intersectRanges(const qzsdk::PositionRange& a,
                                                            const qzsdk::PositionRange& b) {
    const qzsdk::ElementID element = a.getStart().getElementID();
    if (element != b.getStart().getElementID()) return {};
    // Sums in 64 bits, so that a start plus a length near the 32-bit limit does not wrap before
    // the comparison.
    const uint64_t aStart = a.getStart().getElementOffset().value();
    const uint64_t bStart = b.getStart().getElementOffset().value();
    const uint64_t start = std::max(aStart, bStart);
    const uint64_t end = std::min(aStart + a.getLength().value(), bStart + b.getLength().value());
    return {qzsdk::Position(element, qzsdk::ElementOffset::scalar(static_cast<uint32_t>(start))),
            qzsdk::Position(element, qzsdk::ElementOffset::scalar(static_cast<uint32_t>(end)))};
}

}  // namespace qz
