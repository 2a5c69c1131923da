// The book positions a container covers and answers for: its range, the path of containers
// down to a position, the point and text direction at a position, and the rectangles that a
// range or a set of positions occupies on the page, with the containers that hold them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/IBookPositionInfo.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/CaretPositionInfo.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

using qzsdk::ElementOffset;
using qzsdk::Position;
using qzsdk::PropertyValue;

namespace {

constexpr qzsdk::PropertyName kDirection = qzsdk::qzSymbol("direction");
constexpr qzsdk::SymbolID kRtl = qzsdk::qzSymbol("rtl");
constexpr int kTextLineType = 19;

// A point offset carries a pair of coordinates within the element, any other kind a single number.
// The two kinds take different routes through the rest of the code, so callers test this before
// reading a value.
bool isPointOffset(const Position& p) {
    return p.getElementOffset().kind() == ElementOffset::Point;
}

uint32_t offsetOf(const Position& p) {
    return p.getElementOffset().value();
}

// The second half of the pair from getPositionRange carries a length, not an end, which is why
// only its offset is handed to PositionRange together with the start.
bool holds(const Container& c, const Position& position) {
    const auto range = c.getPositionRange();
    return qzsdk::PositionRange(range.first, range.second.getElementOffset()).contains(position);
}

// The third component is 1.0 so that the matrix's translation takes effect. The calculation runs
// in double and narrows to float only at the end.
Point mapPoint(const GenericMatrix33<double>& m, const Point& p) {
    const Vector3<double> v = m.transformPoint(p.x, p.y, 1.0);
    return {static_cast<float>(v.x), static_cast<float>(v.y)};
}

// The thickness of a line box across its text: a 200 by 18 rectangle gives 18 in horizontal
// writing and 200 in vertical writing. The absolute value keeps rectangles comparable when a
// transform has left a negative side.
float crossExtent(const Rectangle& r, qzsdk::SymbolID writingMode) {
    const bool vertical = writingMode == csym::kVerticalLr || writingMode == csym::kVerticalRl;
    return std::fabs(vertical ? r.width : r.height);
}

// The book is taken from the root container, or from the container itself when it has no root. A
// missing book and a call that succeeds without delivering an object both become error 17, so the
// caller can dereference the result without testing it.
std::shared_ptr<qzsdk::IBookPositionInfo> positionInfoOf(const Container& c) {
    const Container* root = c.getRootContainer();
    const qzsdk::IDigitalBook* book = (root ? root : &c)->getDigitalBook();
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    const int rc = book ? const_cast<qzsdk::IDigitalBook*>(book)->getBookPositionInfo(info) : 17;
    throwIfError(rc != 0 ? rc : (info ? 0 : 17), "getContainerRects", 2996);
    return info;
}

// Offsets only compare within one element. This turns a position into one number for the book,
// which lets getContainerRects compare rectangles of different elements.
uint32_t readingOrderValue(qzsdk::IBookPositionInfo& info, const Position& p, int line) {
    unsigned pid = 0;
    throwIfError(info.getPIDForPosition(p, pid), "getContainerRects", line);
    return pid;
}

// Walks the subtree in document order and goes below every child, including those that are lines
// themselves or that do not qualify. A line counts only when it passes both selection tests. The
// starting container itself is not tested, so a caller that may start on a line has to add it.
void collectSelectableLines(const Container* c, std::vector<const Container*>& out) {
    for (const Container* child : c->getChildren()) {
        if (!child) continue;
        if (child->getContentType() == kTextLineType && child->isSelectionEnabled() &&
            child->allowsSelection()) {
            out.push_back(child);
        }
        collectSelectableLines(child, out);
    }
}

}  // namespace

// Returns the start and, in place of an end position, the start's element with the length as its
// offset. Both ends are inclusive, hence the added one: a start of 5 and an end of 9 give 5. A
// start given as a point has no countable extent and yields 0.
std::pair<Position, Position> Container::getPositionRange() const {
    const Position start = getStartPosition();
    const Position end = getEndPosition();
    const uint32_t length = isPointOffset(start) ? 0u : offsetOf(end) - offsetOf(start) + 1u;
    return {start, Position(start.getElementID(), ElementOffset::scalar(length))};
}

// The path comes out deepest container first with this one last, and it is appended to whatever
// the vector already holds. A container that does not allow selection hides its whole subtree from
// the search.
bool Container::findPathToPosition(const Position& position, std::vector<Container*>& path) {
    if (!allowsSelection()) return false;
    // The container's own range is tested before the children, so the search ends at the first
    // container that holds the position, even if a descendant would hold it too.
    if (holds(*this, position)) {
        path.push_back(this);
        return true;
    }
    for (Container* child : children_) {
        if (child && child->findPathToPosition(position, path)) {
            // Adding this container only after the child has succeeded gives the deepest-first
            // order and keeps failed branches out of the path.
            path.push_back(this);
            return true;
        }
    }
    return false;
}

// The same search for const containers, with the same order of results. mapPositionThroughPath
// depends on that order, since it takes the outermost container off the back of the vector.
bool Container::findPathToPositionConst(const Position& position,
                                        std::vector<const Container*>& path) const {
    if (!allowsSelection()) return false;
    if (holds(*this, position)) {
        path.push_back(this);
        return true;
    }
    for (const Container* child : children_) {
        if (child && child->findPathToPositionConst(position, path)) {
            path.push_back(this);
            return true;
        }
    }
    return false;
}

// This implementation ignores the point and answers with the start of the element, offset 0, so it
// succeeds for every point.
bool Container::getPositionForPoint(const Point&, Position& position) const {
    position = Position(elementId_, ElementOffset::scalar(0));
    return true;
}

// The second position is set to the first even when the lookup fails, so both outputs agree in
// either case.
bool Container::getPositionsForPoint(const Point& point, Position& position,
                                     Position& second) const {
    const bool found = getPositionForPoint(point, position);
    second = position;
    return found;
}

// Answers 0 for left to right, 1 for right to left and 2 when there is no answer: the position
// lies outside this container's range, or the property is not one of the two symbols.
int Container::getDirectionAt(const Position& position) const {
    if (!holds(*this, position)) return 2;
    const PropertyValue direction = orientedProperties_.getProperty(kDirection);
    if (!direction.isSymbol()) return 2;
    if (direction.asUnsignedInt() == kRtl) return 1;
    if (direction.asUnsignedInt() == csym::kLtr) return 0;
    return 2;
}

// Point offsets run from 0 to 65535 across the border box, whatever its size. With a box 200 wide,
// an x of 13107 is one fifth of the range and maps to 40. A position in another element, or one
// without coordinates, maps to the origin.
Point Container::getPointForPosition(const Position& position) const {
    double x = 0.0;
    double y = 0.0;
    if (position.getElementID() != getStartPosition().getElementID() ||
        !position.getElementOffset().asPoint(x, y)) {
        return {0.0f, 0.0f};
    }
    return {static_cast<float>(x / 65535.0 * getBorderBoxWidth()),
            static_cast<float>(y / 65535.0 * getBorderBoxHeight())};
}

// This implementation cannot divide the box, so any range selects all of it. The rectangle starts
// at the origin because getContainerRects applies the transform afterwards, and a box without area
// adds nothing.
void Container::collectRectsInRange(const Position&, const Position&,
                                    std::vector<Rectangle>& rects) const {
    if (width_ > 0.0f && height_ > 0.0f) rects.push_back({0.0f, 0.0f, width_, height_});
}

void Container::getContainerRects(const GenericMatrix33<double>& transform, uint32_t first,
                                  uint32_t last, std::vector<Rectangle>& rects,
                                  std::vector<const Container*>* containers,
                                  RectExtremes* tracking) const {
    // The rectangles are collected in the container's own coordinates first, since the output list
    // already holds transformed ones from other containers.
    std::vector<Rectangle> local;
    collectRectsInRange(Position(elementId_, ElementOffset::scalar(first)),
                        Position(elementId_, ElementOffset::scalar(last)), local);
    const size_t firstAppended = rects.size();
    for (const Rectangle& r : local) {
        rects.push_back(Rectangle::transform(r, transform));
        // One entry per rectangle keeps the two lists aligned by index, so a container can be
        // looked up by its rectangle's position.
        if (containers) containers->push_back(this);
    }
    const size_t appended = rects.size() - firstAppended;
    // The reading-order lookup below needs a book and reports an error without one. It is
    // therefore skipped when nobody asked for both indexes or nothing was added.
    if (!tracking || !tracking->firstIndex || !tracking->lastIndex || appended == 0) return;

    const auto info = positionInfoOf(*this);
    const uint32_t startOffset = offsetOf(getStartPosition());
    const uint32_t endOffset = offsetOf(getEndPosition());
    // The requested offsets are clamped to the element before the lookup. For an element covering
    // 10 to 49, a request for 3 to 500 is looked up as 10 and 49.
    const uint32_t firstValue = readingOrderValue(
        *info, Position(elementId_, ElementOffset::scalar(std::max(first, startOffset))), 2998);
    const uint32_t lastValue = readingOrderValue(
        *info, Position(elementId_, ElementOffset::scalar(std::min(last, endOffset))), 2999);
    const PropertyValue mode = orientedProperties_.getProperty(csym::kWritingMode);
    const qzsdk::SymbolID writingMode =
        mode.isSymbol() ? mode.asUnsignedInt() : csym::kHorizontalTb;

    // An index that points at no rectangle yet counts as -1, so any real extent, which is never
    // negative, wins against it.
    const auto extentAt = [&](int index) {
        return index >= 0 && static_cast<size_t>(index) < rects.size()
                   ? crossExtent(rects[static_cast<size_t>(index)], writingMode)
                   : -1.0f;
    };
    const int firstNew = static_cast<int>(firstAppended);
    const int lastNew = static_cast<int>(rects.size() - 1);
    // The first new rectangle stands for the start of this range. It takes over when it comes
    // earlier in reading order or, at the same value, when it is thicker across the line: of two
    // starting at 120 with heights 14 and 20, the second is kept. Equal extents leave the earlier
    // choice.
    if (firstValue < tracking->lowest ||
        (firstValue == tracking->lowest &&
         crossExtent(rects[firstAppended], writingMode) > extentAt(*tracking->firstIndex))) {
        *tracking->firstIndex = firstNew;
        tracking->lowest = firstValue;
    }
    // The mirror case for the end: the last new rectangle takes over on a higher reading-order
    // value, with the same rule for ties.
    if (lastValue > tracking->highest ||
        (lastValue == tracking->highest &&
         crossExtent(rects.back(), writingMode) > extentAt(*tracking->lastIndex))) {
        *tracking->lastIndex = lastNew;
        tracking->highest = lastValue;
    }
}

void Container::collectRectsForPositionSet(const qzsdk::__PositionSet& set,
                                           const GenericMatrix33<double>& transform,
                                           std::vector<Rectangle>& rects,
                                           std::vector<const Container*>* containers,
                                           RectExtremes* tracking) const {
    // The matrix for this level joins the content offset, the step to the parent and the caller's
    // matrix. Children receive it as their transform, so all rectangles end up in the coordinates
    // of the outermost caller.
    GenericMatrix33<double> level =
        GenericMatrix33<double>::translation(getContentOffsetX(), getContentOffsetY());
    GenericMatrix33<double>::multiply(
        level, ContainerUtils::getConversionMatrix(this, parent_, false, true), level);
    GenericMatrix33<double>::multiply(level, transform, level);
    // Two separate tests apply: this one decides whether the container contributes rectangles of
    // its own, while allowsSelection further down decides whether its children are visited.
    if (isSelectionEnabled()) {
        const auto ranges = set.equal_range(elementId_);
        for (auto it = ranges.first; it != ranges.second; ++it) {
            const uint32_t s = it->second.first.value();
            const uint32_t n = it->second.second.value();
            // The set stores a start and a length. Start 10 with length 5 covers 10 to 14, and a
            // length of 0 is treated as the single position 10. The minimum and maximum below keep
            // the bounds in order should the sum wrap around.
            const uint32_t e = n == 0 ? s : s + n - 1;
            getContainerRects(level, std::min(s, e), std::max(s, e), rects, containers, tracking);
        }
        if (getContentType() == kTextLineType) {
            const auto* line = static_cast<const TextLine*>(this);
            // An element nested in a line can be in the set under its own identifier. It then also
            // selects the one offset it occupies in the line, so the line's rectangles cover it. A
            // child the line cannot place is passed over.
            for (const Container* child : children_) {
                if (!child || child->getContentType() == 0) continue;
                const auto nested = set.equal_range(child->getElementId());
                if (nested.first == nested.second) continue;
                const auto at = line->findNestedElementPosition(child->getElementId());
                if (!at.second) continue;
                const auto offset = static_cast<uint32_t>(at.first);
                getContainerRects(level, offset, offset, rects, containers, tracking);
            }
        }
    }
    if (!allowsSelection()) return;
    for (const Container* child : children_) {
        if (child) child->collectRectsForPositionSet(set, level, rects, containers, tracking);
    }
}

// Two points with the same x enclose nothing and add no rectangle. Otherwise a null container is
// recorded, because the rectangle belongs to a pair of points and not to a container, and the
// lists must stay the same length.
bool Container::rectFromCorners(const Point& a, const Point& b,
                                const GenericMatrix33<double>& transform,
                                std::vector<Rectangle>& rects,
                                std::vector<const Container*>* containers) {
    const Rectangle r = Rectangle::fromCorners(a.x, a.y, b.x, b.y);
    if (r.width == 0.0f) return false;
    rects.push_back(Rectangle::transform(r, transform));
    if (containers) containers->push_back(nullptr);
    return true;
}

void Container::collectRectsForPointRange(const Position& first, const Position& last,
                                          const GenericMatrix33<double>& transform,
                                          std::vector<Rectangle>& rects,
                                          std::vector<const Container*>* containers) const {
    GenericMatrix33<double> level = getTransformToParent(true, false);
    GenericMatrix33<double>::multiply(level, transform, level);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (acceptsCoordinatePositions() && first.getElementID() == last.getElementID() &&
        first.getElementOffset().asPoint(x1, y1) && last.getElementOffset().asPoint(x2, y2)) {
        const GenericMatrix33<double> own = getTransformToParent(false, false);
        // Dividing by the container's own scale gives its size before the transform, which is part
        // of the matrix applied afterwards. With a width of 400 and a scale of 2, sx is 200, and
        // an x of 25, read as a percentage, lands at 50. A zero scale gives zero width, which
        // rectFromCorners rejects.
        const double sx = own.m00 != 0.0 ? width_ / own.m00 : 0.0;
        const double sy = own.m11 != 0.0 ? height_ / own.m11 : 0.0;
        rectFromCorners({static_cast<float>(x1 / 100.0 * sx), static_cast<float>(y1 / 100.0 * sy)},
                        {static_cast<float>(x2 / 100.0 * sx), static_cast<float>(y2 / 100.0 * sy)},
                        level, rects, containers);
    }
    for (const Container* child : children_) {
        if (child) child->collectRectsForPointRange(first, last, level, rects, containers);
    }
}

// Chooses between two ways of selecting. Two point offsets span a rectangle and the set is not
// consulted; anything else goes through the set. Only the rectangles are cleared here, so the
// container list should arrive empty if the two are to match by index.
int Container::collectRectsForPositions(const Position& first, const Position& last,
                                        const qzsdk::__PositionSet& set,
                                        std::vector<Rectangle>& rects,
                                        std::vector<const Container*>* containers,
                                        const GenericMatrix33<double>& transform, int* firstIndex,
                                        int* lastIndex) const {
    rects.clear();
    if (isPointOffset(first) && isPointOffset(last)) {
        collectRectsForPointRange(first, last, transform, rects, containers);
        // The indexes are written only when there is a rectangle for them to name. The result is
        // 1001 either way, so callers tell the difference by looking at the list.
        if (!rects.empty()) {
            if (firstIndex) *firstIndex = 0;
            if (lastIndex) *lastIndex = 0;
        }
        return 1001;
    }
    // An empty set has its own result, 1005, and leaves the indexes untouched.
    if (set.size() == 0) return 1005;
    RectExtremes tracking;
    tracking.firstIndex = firstIndex;
    tracking.lastIndex = lastIndex;
    collectRectsForPositionSet(set, transform, rects, containers, &tracking);
    return 1001;
}

// Consumes a path as findPathToPositionConst builds it. Each level removes itself from the back
// and recurses into the next container inward. The innermost one supplies the point, and each
// level maps it into its parent's coordinates on the way out.
Point Container::mapPositionThroughPath(const Position& position,
                                        std::vector<const Container*>& path, bool& changed) const {
    if (!path.empty()) path.pop_back();
    Point point;
    if (!path.empty() && path.back() != nullptr) {
        point = path.back()->mapPositionThroughPath(position, path, changed);
    } else {
        point = getPointForPosition(position);
    }
    if (!panZoomHandler_) return mapPoint(getTransformToParent(true, false), point);
    GenericMatrix33<double> linear = getTransformToParent(true, false);
    // The handler's offset is compared with the point scaled and turned but not moved, so the
    // translation is removed from a copy of the matrix first.
    linear.setTranslation(0.0, 0.0);
    linear.classify();
    const Point target = mapPoint(linear, point);
    bool differs = false;
    {
        // The braces limit the lock to reading the offset, so it is released before scrollTo is
        // called. Narrowing the offset to float avoids a scroll caused only by the extra digits of
        // a double.
        std::lock_guard<std::recursive_mutex> lock(panZoomHandler_->mutex());
        const auto offset = panZoomHandler_->getOffsetUnlocked();
        differs = static_cast<float>(offset.first) != target.x ||
                  static_cast<float>(offset.second) != target.y;
    }
    if (differs) {
        // The flag is only raised here, never lowered, so one scroll at any level survives the
        // whole walk. The caller has to start it at false.
        changed = true;
        panZoomHandler_->scrollTo(target, 0, true);
    }
    // Once this level has scrolled, the target sits at its corner, so the outer levels continue
    // from the origin.
    return {0.0f, 0.0f};
}

// False means either that no container holds the position or that every pan and zoom offset
// already matched. The anchor request to the page's root view does not influence the answer.
bool Container::scrollToPosition(const Position& position) {
    std::vector<const Container*> path;
    if (!findPathToPositionConst(position, path)) return false;
    bool changed = false;
    mapPositionThroughPath(position, path, changed);
    if (auto* view = dynamic_cast<ContentView*>(getPageRoot())) view->scrollToAnchor(position);
    return changed;
}

// Picks a line by vertical distance alone, so a point far to the side still finds the line at its
// height. It returns null without a context or without candidates.
const Container* Container::findNearestChildVertically(const Container* context,
                                                       const Point& point) {
    if (!context) return nullptr;
    std::vector<const Container*> candidates;
    if (context->getContentType() == kTextLineType) candidates.push_back(context);
    collectSelectableLines(context, candidates);
    const Container* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const Container* c : candidates) {
        const Rectangle b = c->getSubtreeBounds();
        // The distance stays 0 between a line's top and bottom. For a line from 100 to 120, a
        // point at 90 and a point at 130 are both 10 away. The strict comparison below lets the
        // earlier line win a tie.
        float distance = 0.0f;
        if (point.y < b.top()) {
            distance = b.top() - point.y;
        } else if (point.y > b.bottom()) {
            distance = point.y - b.bottom();
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    return best;
}

bool Container::placeCaretNearPoint(const Container* context, const Point& point,
                                    std::vector<std::shared_ptr<CaretPositionInfo>>& carets) {
    const Container* line = findNearestChildVertically(context, point);
    if (!line) return false;
    const Rectangle b = line->getSubtreeBounds();
    auto caret = std::make_shared<CaretPositionInfo>();
    // With edges at 0 and 100, an x of 30 chooses the start of the line. At 50 the distances are
    // equal, the test fails and the end is chosen.
    const bool nearerLeft = point.x - b.left() < b.right() - point.x;
    // A blank context puts the caret at the line's start on either side. Only the end position
    // marks the caret as trailing.
    if (!nearerLeft && !context->isBlank()) {
        caret->position = line->getEndPosition();
        caret->side = CaretPositionInfo::kTrailing;
    } else {
        caret->position = line->getStartPosition();
    }
    carets.push_back(std::move(caret));
    return true;
}

}  // namespace qz
