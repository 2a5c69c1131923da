// The float layout's queries and bookkeeping: float flags, floating structures and styles,
// pending floats and clearing, floats turned into blocks, and floats pushed down.
#include "qz/render/text/FloatLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>
#include "model/Structure.h"

#include "qz/render/layout/ILayoutState.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextFlowRegions.h"
#include "qz/render/text/TextLine.h"

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/TextExclusions.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

// Only an integer value carries flags. A missing property or one of another kind reads as 0, which
// the callers here take as no float.
uint32_t FloatLayout::floatFlags(const qzsdk::__PropertyList& list) {
    const qzsdk::PropertyValue v = list.getProperty(qzsdk::qzSymbol("float"));
    if (!v.isInteger()) return 0;
    return v.asUnsignedInt();
}

// Looks at the structure's own list alone. A structure without a list is no float, whatever its
// parents carry.
bool FloatLayout::isFloatStructure(qzsdk::IStructure& structure) {
    const std::shared_ptr<qzsdk::__PropertyList>& list = structure.getPropertyList();
    return list && isFloat(floatFlags(*list));
}

// Both properties must stand in this one list: nonzero float flags, and break_inside given as the
// symbol auto. A list that leaves break_inside out does not count as breakable.
bool FloatLayout::isBreakableFloat(const qzsdk::__PropertyList& list) {
    if (floatFlags(list) == 0) return false;
    const qzsdk::PropertyValue inside = list.getProperty(qzsdk::qzSymbol("break_inside"));
    return inside.isSymbol() && inside.getPayload() == qzsdk::qzSymbol("auto");
}

// Walks from the style up through its parents and judges each list by itself. Float flags in the
// child and break_inside auto in the parent do not add up to a breakable float; one list has to
// hold both.
bool FloatLayout::isBreakableFloat(const RenderPropertyList& style) {
    for (const RenderPropertyList* list = &style; list != nullptr; list = list->getParent().get()) {
        if (list->getProperties() && isBreakableFloat(*list->getProperties())) return true;
    }
    return false;
}

// Three tests add to the result in turn: the clear property, the style's own float against floats
// already placed, and the least width. No test takes back what an earlier one set. The pair comes
// back as right first, then left, so callers must not read it in the usual left, right order.
std::pair<bool, bool> FloatLayout::getClearance(const text::LineSlot& slot,
                                                const RenderPropertyList& style,
                                                const text::FloatExtents& extents,
                                                const float* leastWidth,
                                                bool ignoreContinued,
                                                std::span<const ShapeEdge> edges,
                                                std::span<const Container* const> owners) {
    bool clearLeft = false;
    bool clearRight = false;
    const qzsdk::PropertyValue clear = style.getProperty(qzsdk::qzSymbol("qz.float_clear"));
    const qzsdk::SymbolID side = clear.isSymbol() ? clear.getPayload() : qzsdk::qzSymbol("none");
    const bool namesLeft = side == qzsdk::qzSymbol("left") || side == qzsdk::qzSymbol("both");
    const bool namesRight = side == qzsdk::qzSymbol("right") || side == qzsdk::qzSymbol("both");
    // A clear property only counts where floats really narrow the slot: a float of the named side
    // must be among the exclusions and a named side must have an inset above 0.001. With both, one
    // inset is enough to clear the two sides: a left inset of 0 and a right inset of 30 set both
    // flags.
    if (slot.narrowed != 0 && (namesLeft || namesRight)) {
        std::vector<uint32_t> flags;
        for (const ShapeEdge* edge : slot.exclusions) flags.push_back(edge->extra);
        if (text::hasFloatOnSide(flags, side) &&
            ((namesLeft && slot.leftInset > 0.001f) || (namesRight && slot.rightInset > 0.001f))) {
            clearLeft = namesLeft;
            clearRight = namesRight;
        }
    }
    // Read from the style's own list and not through its parents, so text inside a float is not
    // itself taken for one.
    const uint32_t own = style.getProperties() ? floatFlags(*style.getProperties()) : 0;
    // A bottom of exactly 0 stands for no float on that side.
    const bool leftFloats = extents.leftBottom != 0;
    const bool rightFloats = extents.rightBottom != 0;
    // A float of the side beside the band whose box goes on from the previous page.
    const auto besideContinued = [&](uint32_t sideFlags) {
        if (ignoreContinued) return false;
        for (const ShapeEdge* edge : slot.exclusions) {
            const Container* owner = nullptr;
            // The slot holds bare pointers, so an edge finds its owner by its place in the span,
            // which runs parallel to owners. An edge from outside the span, or past the end of
            // owners, has no owner and cannot count as continued.
            if (edge != nullptr && !edges.empty() && edge >= edges.data() &&
                edge < edges.data() + edges.size()) {
                const size_t index = static_cast<size_t>(edge - edges.data());
                if (index < owners.size()) owner = owners[index];
            }
            if (edge != nullptr && isContinuedFloatOnSide(sideFlags, *edge, owner)) return true;
        }
        return false;
    };
    if (leftFloats && (own & kLeft) != 0) {
        // A new left float may stand beside placed ones only on the same top. With leftTop at 100,
        // a slot at 120 clears the left side; a slot at 100 does not, unless a left float beside
        // it goes on from the previous page.
        if (std::fabs(slot.y - extents.leftTop) >= 1e-4f || besideContinued(kLeft)) {
            clearLeft = true;
        }
    } else if (rightFloats && (own & kRight) != 0) {
        if (std::fabs(slot.y - extents.rightTop) >= 1e-4f || besideContinued(kRight)) {
            clearRight = true;
        }
    }
    // Too narrow a slot clears the side whose floats end first, which costs the least height. With
    // leftBottom 150 and rightBottom 200 the left is cleared; with 200 and 150 the right is. Equal
    // bottoms clear the left. A null leastWidth leaves this test out.
    if (leastWidth != nullptr && slot.width < *leastWidth) {
        if (leftFloats) {
            if (!rightFloats || extents.leftBottom - extents.rightBottom < 1e-4f) {
                clearLeft = true;
            } else {
                clearRight = true;
            }
        } else if (rightFloats) {
            clearRight = true;
        }
    }
    return {clearRight, clearLeft};
}

bool FloatLayout::isContinuedFloatOnSide(uint32_t side, const ShapeEdge& edge,
                                         const Container* owner) {
    // Only a float's outline has float flags; the owner's own flags name its side.
    if (owner == nullptr || edge.extra == 0 || !owner->getPropertyList()) return false;
    const auto& list = owner->getPropertyList()->getProperties();
    // The flags must equal the side exactly, so a float with further flags set does not match. A
    // split at the block start is what marks a box as going on from an earlier page.
    return list && floatFlags(*list) == side && owner->isBlockStartSideSplit();
}

namespace {

constexpr float kFloatTolerance = 1e-4f;

// Reads this list alone. A value that is no symbol, or is symbol 0, gives the fallback just as a
// missing one does.
qzsdk::SymbolID floatSymbolOf(const qzsdk::__PropertyList* list, qzsdk::SymbolID name,
                              qzsdk::SymbolID fallback) {
    if (list == nullptr) return fallback;
    const qzsdk::PropertyValue v = list->getProperty(name);
    return v.isSymbol() && v.getPayload() != 0 ? v.getPayload() : fallback;
}

// Searches the children at every depth but not the structure itself, so a float does not count as
// holding a float merely by being one.
bool floatHoldsFloat(qzsdk::IStructure& structure) {
    for (const std::shared_ptr<qzsdk::IStructure>& child : structure.getChildList()) {
        if (!child) continue;
        if (FloatLayout::isFloatStructure(*child) || floatHoldsFloat(*child)) return true;
    }
    return false;
}

}  // namespace

// The structure itself counts, then its descendants, depth first, stopping at the first text. The
// keep rules use this to tell a nested block from a paragraph.
bool FloatLayout::containsText(qzsdk::IStructure& structure) {
    if (structure.getType() == qzsdk::qzSymbol("text")) return true;
    for (const std::shared_ptr<qzsdk::IStructure>& child : structure.getChildList()) {
        if (child && containsText(*child)) return true;
    }
    return false;
}

// Only the float's own type is checked against the four simple kinds. Below it, nothing but
// another float makes it complex: a container that holds a table passes as simple unless a float
// stands somewhere inside.
bool FloatLayout::isComplexFloat(qzsdk::IStructure& structure) {
    const qzsdk::SymbolID kind = structure.getType();
    if (kind != qzsdk::qzSymbol("text") && kind != qzsdk::qzSymbol("container") &&
        kind != qzsdk::qzSymbol("image") && kind != qzsdk::qzSymbol("horizontal_rule")) {
        return true;
    }
    return floatHoldsFloat(structure);
}

bool FloatLayout::isSnapBlockFloat(const qzsdk::__PropertyList& list) {
    // Compares the whole value and does not test a bit, so kSnapBlock together with another flag
    // is not a snap block.
    return floatFlags(list) == kSnapBlock;
}

bool FloatLayout::isSnapBlockFloat(const RenderPropertyList& style) {
    const qzsdk::PropertyValue v = style.getProperty(qzsdk::qzSymbol("float"));
    return v.isInteger() && v.asUnsignedInt() == kSnapBlock;
}

// Turning into a block is the default: no style, no property or a value that is not a boolean all
// give true. Only an explicit false keeps the container a float.
bool FloatLayout::isFloatToBlock(const Container& container) {
    const auto& style = container.getPropertyList();
    if (!style) return true;
    const qzsdk::PropertyValue v = style->getProperty(qzsdk::qzSymbol("qz.float_to_block"));
    return v.getKind() == qzsdk::PropertyValue::kBool ? v.asBool() : true;
}

// The overlap is measured against half the area of b, so the arguments cannot be swapped. If a is
// 100 by 100 and covers a b of 10 by 10, the overlap of 100 is more than 50 and the result is
// true; the other way round, 100 is less than 5000 and it is false. Exactly half is not enough.
bool FloatLayout::isMostlyInside(const Rectangle& a, const Rectangle& b) {
    // The order of these two tests decides the case where both widths are 0: the result is false.
    if (a.width == 0) return false;
    if (b.width == 0) return true;
    const Rectangle overlap = Rectangle::intersection(a, b);
    return std::fabs(overlap.width * overlap.height) > std::fabs(b.width * b.height) * 0.5f;
}

bool FloatLayout::isAllFlagged(const TextLine& line) {
    if (!line.characters) return false;
    const UnicodeEntryArray& chars = *line.characters;
    // The range includes lastChar. An index past the end of the characters makes the answer false
    // and is never read.
    for (uint32_t i = line.firstChar; i <= line.lastChar; ++i) {
        if (i >= chars.size() || !chars[i].has(0x100)) return false;
    }
    return true;
}

// Finds a descendant by id, parents before their children. The structure itself is not compared,
// so its own id gives null unless a descendant shares it. Nothing here checks that the match is a
// float.
std::shared_ptr<qzsdk::IStructure> FloatLayout::findFloatStructure(qzsdk::IStructure& structure,
                                                                   qzsdk::ElementID id) {
    for (const std::shared_ptr<qzsdk::IStructure>& child : structure.getChildList()) {
        if (!child) continue;
        if (child->getElementID() == id) return child;
        if (std::shared_ptr<qzsdk::IStructure> found = findFloatStructure(*child, id)) return found;
    }
    return nullptr;
}

// The state's pairs run from a content's element id to the ids of its pending floats, so one entry
// under this content's id is enough.
bool FloatLayout::hasPendingFloats(const TextContent& content, const ILayoutState& state) {
    return state.getElementPairs().count(content.getElementId()) != 0;
}

// Goes through the content's pending floats in the order of the pairs and stops at the child that
// is about to be laid out: only floats before it can be cleared. With a left float, the child,
// then a right float pending, clear left gives true and clear right gives false.
bool FloatLayout::hasFloatToClear(const TextContent& content, const ILayoutState& state,
                                  qzsdk::ElementID child, qzsdk::SymbolID clear) {
    const bool both = clear == qzsdk::qzSymbol("both");
    const bool left = clear == qzsdk::qzSymbol("left");
    const bool right = clear == qzsdk::qzSymbol("right");
    if (!both && !left && !right) return false;
    const std::shared_ptr<qzsdk::IStructure> own = content.getStructure();
    const auto range = state.getElementPairs().equal_range(content.getElementId());
    for (auto it = range.first; it != range.second; ++it) {
        const std::shared_ptr<qzsdk::IStructure> pending =
            own ? findFloatStructure(*own, it->second) : nullptr;
        // A pair whose id is not found below the content's structure is passed over, and so is
        // every pair when the content has no structure.
        if (!pending) continue;
        if (pending->getElementID() == child) return false;
        if (both) return true;
        const uint32_t flags =
            pending->getPropertyList() ? floatFlags(*pending->getPropertyList()) : 0;
        if ((left && flags == kLeft) || (right && flags == kRight)) return true;
    }
    return false;
}

// Settles the clear value first and closes the column second. The override style wins over the
// style, which wins over none.
void FloatLayout::applyFloatClear(const TextContent& content, const ILayoutState& state,
                                  TextFlowRegions& regions, qzsdk::ElementID child,
                                  qzsdk::SymbolID kind, const RenderPropertyList& style,
                                  RenderPropertyList* overrideStyle) {
    const qzsdk::SymbolID clearName = qzsdk::qzSymbol("qz.float_clear");
    // A table clears both sides whatever its style says. The value has to be written before the
    // override is read below, since that read is how it takes effect here. Without an override
    // style the table follows its own clear property.
    if (kind == qzsdk::qzSymbol("table") && overrideStyle != nullptr) {
        overrideStyle->setProperty(clearName,
                                   qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("both")), true);
    }
    qzsdk::SymbolID clear =
        floatSymbolOf(style.getProperties().get(), clearName, qzsdk::qzSymbol("none"));
    if (overrideStyle != nullptr) {
        clear = floatSymbolOf(overrideStyle->getProperties().get(), clearName, clear);
    }
    // An empty column is left open even when a float has to be cleared. A table's override has
    // been written by now, so it stays in force in this case too.
    if (regions.currentIsEmpty()) return;
    if (hasFloatToClear(content, state, child, clear)) regions.closeColumn();
}

// Rewrites the style of a float that becomes a centred block. A float without text gets only the
// first group of properties and so keeps its own width and height settings.
void FloatLayout::writeBlockStyle(qzsdk::__PropertyList& overrideStyle, bool hasText, float width,
                                  float columnsWidth) {
    using Units = qzsdk::PropertyValue::eValueUnits;
    overrideStyle.setProperty(qzsdk::qzSymbol("float"), qzsdk::PropertyValue::fromSymbol(0));
    overrideStyle.setProperty(qzsdk::qzSymbol("qz.float_clear"),
                              qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("both")));
    overrideStyle.setProperty(qzsdk::qzSymbol("box_align"),
                              qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("center")));
    overrideStyle.setProperty(qzsdk::qzSymbol("margin"), qzsdk::PropertyValue::Zero);
    overrideStyle.unsetProperty(qzsdk::qzSymbol("min_width"), false);
    if (!hasText) return;
    overrideStyle.setProperty(qzsdk::qzSymbol("margin_top"),
                              qzsdk::PropertyValue::fromFloat(0.5f, Units::lh));
    overrideStyle.setProperty(qzsdk::qzSymbol("margin_bottom"),
                              qzsdk::PropertyValue::fromFloat(0.5f, Units::lh));
    overrideStyle.setProperty(qzsdk::qzSymbol("max_width"),
                              qzsdk::PropertyValue::fromFloat(100, Units::percent));
    overrideStyle.setProperty(qzsdk::qzSymbol("max_height"),
                              qzsdk::PropertyValue::fromFloat(100, Units::percent));
    // A negative width means that the float's width is not known, so no width is chosen.
    if (width < 0) return;
    overrideStyle.setProperty(qzsdk::qzSymbol("sizing_bounds"),
                              qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("border_bounds")));
    // True when the float is narrower than 80 percent of the columns. With columns 500 wide the
    // mark is 400: a float of 300 gets a width of 80 percent, one of 450 gets 100 percent.
    const bool wider = 0.8f * columnsWidth - width > 0.001f;
    overrideStyle.setProperty(qzsdk::qzSymbol("width"),
                              qzsdk::PropertyValue::fromFloat(wider ? 80 : 100, Units::percent));
}

// The box and its edges must move by the same amount, or text would flow around the place the
// float has left. A container can own several edges, so the whole list is searched.
void FloatLayout::moveFloat(std::vector<FloatEdge>& edges, Container& container, float dx,
                            float dy) {
    const BoxEdges& at = container.getPositionOffsets();
    container.setPositionOffset(at.getNumber(BoxEdges::kLeft) + dx,
                                at.getNumber(BoxEdges::kTop) + dy);
    for (FloatEdge& e : edges) {
        if (e.container == &container) e.edge.translate(dx, dy);
    }
}

// Moves a float by dy and then, by recursion, the later records it runs into, or leaves everything
// as it was and returns false. With dy 20, A at 0 to 50 and B below it at 50 to 80, a limit of 110
// gives A 20 to 70 and B 70 to 100. With a limit of 90, B would end at 100, so B and then A go
// back.
bool FloatLayout::pushFloatDown(std::vector<FloatEdge>& edges, size_t moved, size_t start,
                                std::set<const Container*>& visited, float dy, float bottomLimit) {
    if (moved >= edges.size()) return true;
    for (size_t i = start; i < edges.size(); ++i) {
        const ShapeEdge m = edges[moved].edge;
        const ShapeEdge& r = edges[i].edge;
        // When start equals moved, the call begins with the record itself, which is moved without
        // an overlap test. The recursive calls start one further on and look only for what the
        // moved record now hits.
        if (i == moved && moved != start) continue;
        if (i != moved) {
            const float mLeft = std::min(m.leftTop, m.leftBottom);
            const float mRight = std::max(m.rightTop, m.rightBottom);
            // Boxes that merely touch, at the sides here or at top and bottom below, are not in
            // each other's way.
            if (std::min(r.leftTop, r.leftBottom) >= mRight) continue;
            if (std::max(r.rightTop, r.rightBottom) <= mLeft) continue;
            if (r.y >= m.y + m.height || r.y + r.height <= m.y) continue;
        }
        Container* owner = edges[i].container;
        // A record no float owns cannot be moved out of the way.
        if (owner == nullptr) return false;
        // A float with several records moves once, however often the chain meets it. Its later
        // records are still checked against the limit and followed further.
        const bool seen = visited.count(owner) != 0;
        if (!seen) {
            moveFloat(edges, *owner, 0, dy);
            visited.insert(owner);
        }
        bool ok = edges[i].edge.y + edges[i].edge.height <= bottomLimit + kFloatTolerance;
        if (ok) ok = pushFloatDown(edges, i, i + 1, visited, dy, bottomLimit);
        // Only the call that moved the owner moves it back. As the recursion unwinds, each level
        // undoes its own step, and visited again matches what has really moved.
        if (!ok && !seen) {
            moveFloat(edges, *owner, 0, -dy);
            visited.erase(owner);
        }
        return ok;
    }
    return true;
}

namespace {

// The owner of an edge of the content's exclusion list; null for one no container owns.
const Container* stripEdgeOwner(const TextContent& content, const ShapeEdge* edge) {
    const std::vector<ShapeEdge>& all = content.getExclusionEdges().edges();
    // The edge's index is valid only if the pointer lies in the content's own list, so this comes
    // before the subtraction. Callers rely on it: an owner that is not null proves that the index
    // is in range.
    if (all.empty() || edge < all.data() || edge >= all.data() + all.size()) return nullptr;
    const size_t i = static_cast<size_t>(edge - all.data());
    const std::vector<const Container*>& owners = content.getEdgeOwners();
    return i < owners.size() ? owners[i] : nullptr;
}

// Exact comparison is meant for an edge and its own record or a twin of it, which must not count
// as a neighbour.
bool stripSameGeometry(const ShapeEdge& a, const ShapeEdge& b) {
    return a.y == b.y && a.height == b.height && a.leftTop == b.leftTop &&
           a.leftBottom == b.leftBottom && a.rightTop == b.rightTop &&
           a.rightBottom == b.rightBottom;
}

bool stripOverlapsVertically(const ShapeEdge& a, const ShapeEdge& b) {
    const ShapeEdge& lower = a.y >= b.y ? a : b;
    const ShapeEdge& upper = a.y >= b.y ? b : a;
    // Touching is no overlap: 0 to 50 and 50 to 80 give 50 < 50. A record of height 0 does not
    // even overlap itself.
    return lower.y < upper.y + upper.height;
}

// The margin rectangle gives only the size; the place comes from the position offsets.
Rectangle stripMarginBox(const Container& c) {
    const BoxEdges& at = c.getPositionOffsets();
    const Rectangle m = c.getMarginRect();
    return Rectangle{at.getNumber(BoxEdges::kLeft), at.getNumber(BoxEdges::kTop), m.width,
                     m.height};
}

}  // namespace

// True means that floats which may become blocks leave too narrow a slot, not that something
// moved: it is also returned when the slot has no width, there is no current column or no cluster
// qualifies. Otherwise the floats are grouped by height, and each group that fits the conditions
// is centred and stops floating.
bool FloatLayout::centreFloatsAsBlocks(TextContent& content, const text::LineSlot& slot) {
    const auto& style = content.getPropertyList();
    const float reference = style ? style->getFontInfo().getScaledReferenceSize() : 0.0f;
    // The least strip for text is 12/13 of the reference size: 12 for a size of 13, 24 for 26.
    // Without a style it is 0, and then only a slot with practically no width goes on.
    const float limit = 12.0f / 13.0f * reference;
    if (slot.narrowed == 0 || slot.exclusions.empty() || slot.width - limit > kFloatTolerance) {
        return false;
    }
    bool anyFloat = false;
    for (const ShapeEdge* edge : slot.exclusions) {
        const Container* owner = stripEdgeOwner(content, edge);
        if (owner == nullptr) continue;
        anyFloat = true;
        // One float that must stay a float rules out the whole slot, before anything has been
        // moved.
        if (!isFloatToBlock(*owner)) return false;
    }
    if (!anyFloat) return false;
    if (slot.width == 0) return true;
    TextFlowRegions& regions = content.getColumnLayoutRegions();
    const int32_t current = regions.currentColumn();
    if (current < 0 || current >= regions.getColumnCount()) return true;
    const ColumnBox& column = regions.columns()[static_cast<size_t>(current)];
    const float columnRight = column.x + column.width;
    // The slot's float edges and, for each, the first other record of the list beside it.
    const std::vector<ShapeEdge>& all = content.getExclusionEdges().edges();
    std::vector<bool> taken(all.size(), false);
    for (const ShapeEdge* edge : slot.exclusions) {
        if (stripEdgeOwner(content, edge) == nullptr) continue;
        taken[static_cast<size_t>(edge - all.data())] = true;
        for (size_t i = 0; i < all.size(); ++i) {
            const ShapeEdge& r = all[i];
            if (stripSameGeometry(r, *edge)) continue;
            // The neighbour must lie wholly within the current column, so records of other columns
            // do not join.
            const bool inside =
                std::min(r.leftTop, r.leftBottom) + kFloatTolerance >= column.x &&
                std::max(r.rightTop, r.rightBottom) <= columnRight + kFloatTolerance;
            if (inside && stripOverlapsVertically(r, *edge)) {
                taken[i] = true;
                break;
            }
        }
    }
    std::vector<size_t> remaining;
    for (size_t i = 0; i < all.size(); ++i) {
        if (taken[i]) remaining.push_back(i);
    }
    // Clusters: the first remaining record with every remaining one beside it.
    std::vector<std::vector<Container*>> clusters;
    // Overlap is tested against the first record only and is not passed on. Of records at 0 to 50,
    // 40 to 90 and 80 to 120, the first two form a cluster and the third stands alone.
    while (!remaining.empty()) {
        const ShapeEdge first = all[remaining.front()];
        std::vector<Container*> cluster;
        std::vector<size_t> rest;
        for (const size_t i : remaining) {
            // The first record is taken by its index because one of height 0 would fail the
            // overlap test with itself; it would then stay in remaining and the loop would not
            // end.
            if (i == remaining.front() || stripOverlapsVertically(all[i], first)) {
                auto* owner = const_cast<Container*>(
                    content.getEdgeOwners().size() > i ? content.getEdgeOwners()[i] : nullptr);
                // A null owner is kept on purpose: a cluster that holds one is rejected as a whole
                // below.
                cluster.push_back(owner);
            } else {
                rest.push_back(i);
            }
        }
        clusters.push_back(cluster);
        remaining = rest;
    }
    for (const std::vector<Container*>& cluster : clusters) {
        if (cluster.empty() || cluster.front() == nullptr) continue;
        const uint32_t flags =
            cluster.front()->getPropertyList() &&
                    cluster.front()->getPropertyList()->getProperties()
                ? floatFlags(*cluster.front()->getPropertyList()->getProperties())
                : 0;
        float left = FLT_MAX, right = -FLT_MAX, top = FLT_MAX, bottom = FLT_MAX;
        float free = content.getColumnsTotalWidth();
        std::vector<Container*> members;
        bool usable = true;
        for (Container* c : cluster) {
            const bool inColumn =
                c != nullptr && std::any_of(column.floats.begin(), column.floats.end(),
                                            [c](const ColumnEntry& e) { return e.container == c; });
            const uint32_t own = c && c->getPropertyList() && c->getPropertyList()->getProperties()
                                     ? floatFlags(*c->getPropertyList()->getProperties())
                                     : 0;
            // Every member must be in this column's float list, be allowed to become a block and
            // float to the same side as the first. One exception drops the cluster, so no group is
            // moved in part.
            if (!inColumn || !isFloatToBlock(*c) || own == 0 || own != flags) {
                usable = false;
                break;
            }
            // A float with several records in the cluster must have its width taken from the free
            // room only once.
            if (std::find(members.begin(), members.end(), c) != members.end()) continue;
            members.push_back(c);
            const Rectangle box = stripMarginBox(*c);
            left = std::min(left, box.left());
            right = std::max(right, box.right());
            top = std::min(top, box.top());
            bottom = std::min(bottom, box.bottom());
            free -= box.width;
        }
        if (!usable || members.empty()) continue;
        if (!column.children.empty()) {
            const Rectangle last = stripMarginBox(*column.children.back().container);
            // The column's last child must end at or above the group's top. If it ends at 80 and
            // the group starts at 60, content already stands beside the floats and centring would
            // push them over it.
            if (last.bottom() - top >= kFloatTolerance) continue;
        }
        const bool atLeft =
            left - column.x < kFloatTolerance && columnRight - right - limit < kFloatTolerance;
        const bool atRight =
            right - columnRight < kFloatTolerance && left - column.x - limit < kFloatTolerance;
        if (!atLeft && !atRight) continue;
        for (Container* c : members) {
            // Half the free room goes on each side. In one column 300 wide, left floats of 150 and
            // 140 leave 10, so both move right by 5 and the group goes from 0 to 290 to 5 to 295.
            // All members share one shift, which keeps their distances.
            const float dx = flags == kLeft ? free / 2 : -free / 2;
            const BoxEdges& at = c->getPositionOffsets();
            c->setPositionOffset(at.getNumber(BoxEdges::kLeft) + dx, at.getNumber(BoxEdges::kTop));
            // The exclusion edges follow the box by the same shift, so the list still describes
            // where the float stands.
            content.moveEdgesOf(*c, dx, 0);
            if (const auto own = std::const_pointer_cast<RenderPropertyList>(c->getPropertyList());
                own && own->getProperties()) {
                own->getProperties()->unsetProperty(qzsdk::qzSymbol("float"), false);
            }
        }
        const ColumnBox& now = regions.columns()[static_cast<size_t>(current)];
        if (now.usedHeight < bottom + kFloatTolerance) {
            // The missing height is rounded up to a whole unit: with 100 used and a bottom of
            // 130.4, 31 is added.
            regions.addHeight(nullptr, std::ceil(bottom - now.usedHeight));
        }
    }
    return true;
}

}  // namespace qz
