// The hit-test predicates, the walk that drives them and the positions under a hit.
#include "qz/render/tree/HitTestPredicates.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/IBookPositionInfo.h"
#include "qz/render/content/BoxPainting.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/graphics/Easing.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Finds the containers at a point or under a rectangle and turns them into book positions.
// hitTest() walks the tree depth first, while a predicate decides which containers match, which
// subtrees are entered and how results merge. The predicate's point or rectangle travels along:
// enterContainer() maps it into a container's coordinates and leaveContainer() maps it back out.
// The closest-point predicates also remember their best match so far, so a new walk needs a new
// object. The position functions at the end take page coordinates and return 1001 for success and
// 1005 for no result.
constexpr double kHitTolerance = 0.0001;

// The squared length of the difference, each axis snapped to the 0.0001 grid.
double hitSnappedDistance2(const Point& a, const Point& b) {
    const double dx = snapCoordinate(static_cast<double>(a.x) - b.x);
    const double dy = snapCoordinate(static_cast<double>(a.y) - b.y);
    return dx * dx + dy * dy;
}

bool hitHasLayout(const Container& c, qzsdk::SymbolID layout) {
    const qzsdk::PropertyValue value = c.getOrientedProperties().getProperty(csym::kLayout);
    return value.isSymbol() && value.asUnsignedInt() == layout;
}

bool hitRectContains(const Rectangle& outer, const Rectangle& inner) {
    return inner.left() >= outer.left() - kHitTolerance &&
           inner.right() <= outer.right() + kHitTolerance &&
           inner.top() >= outer.top() - kHitTolerance &&
           inner.bottom() <= outer.bottom() + kHitTolerance;
}

bool hitRectHoldsPoint(const Rectangle& r, const Point& p) {
    return p.x >= r.left() - kHitTolerance && p.x <= r.right() + kHitTolerance &&
           p.y >= r.top() - kHitTolerance && p.y <= r.bottom() + kHitTolerance;
}

std::shared_ptr<qzsdk::IBookPositionInfo> hitPositionInfo(const Container& c) {
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    auto* book = const_cast<qzsdk::IDigitalBook*>(c.getDigitalBook());
    if (book == nullptr || book->getBookPositionInfo(info) != 0) return nullptr;
    return info;
}

bool hitPositionId(const Container& c, const qzsdk::Position& position, unsigned& pid) {
    auto info = hitPositionInfo(c);
    return info && info->getPIDForPosition(position, pid) == 0;
}

Point hitPointInContainer(const Point& pagePoint, const Container& c) {
    return ContainerUtils::convertPointFromPage(pagePoint, &c);
}

}  // namespace

// The interface's defaults.

bool IHitTestPredicate::test(Container& container) {
    (void)container;
    return true;
}

bool IHitTestPredicate::shouldDescend(Container& container) {
    (void)container;
    return true;
}

// The box is given in the coordinates of the container's parent, because test() runs before
// enterContainer() and the geometry is then still in the parent's space.
Rectangle IHitTestPredicate::getHitRect(const Container& container) {
    return ContainerUtils::convertRect(Container::computeSelectionBoundingBox(container),
                                       &container, container.getParent(), true, true);
}

HitTestDataPtr IHitTestPredicate::createHitTestData() {
    return std::make_shared<__HitTestData>();
}

void IHitTestPredicate::addResult(__HitTestData& data, Container& container) {
    data.containers.push_back(&container);
}

void IHitTestPredicate::enterContainer(Container& container) {
    // current still names the container entered last, so the matrix has to be taken before current
    // is replaced.
    transformGeometry(ContainerUtils::getInverseConversionMatrix(&container, current, true));
    current = &container;
}

void IHitTestPredicate::leaveContainer() {
    if (current == nullptr) return;
    Container* parent = current->getParent();
    transformGeometry(ContainerUtils::getConversionMatrix(current, parent, true, true));
    current = parent;
}

void IHitTestPointPredicate::transformGeometry(const GenericMatrix33<double>& matrix) {
    point = transformPointF(point, matrix);
}

// Closest point.

ClosestPointPredicate::ClosestPointPredicate(const Point& point, double radius)
    : IHitTestPointPredicate(point),
      radiusSquared(radius * radius),
      bestPoint{0, 0},
      bestDistanceSquared(radius * radius) {}

// Accepting a container also tightens the limit. With a radius of 5 the limit starts at 25: a box
// whose nearest point is 3 across and 4 down gives 9 + 16 = 25 and passes, one at 1 across and 2
// down lowers the limit to 5, and a later one at 9 is refused. An equal distance passes, so of two
// equally near containers the later one wins.
bool ClosestPointPredicate::test(Container& container) {
    const Point nearest = getHitRect(container).clampPoint(point);
    const double d = hitSnappedDistance2(point, nearest);
    if (d > bestDistanceSquared) return false;
    bestDistanceSquared = d;
    bestPoint = nearest;
    return true;
}

// A child's hit was accepted after the own one and so is at least as near, which is why it can
// replace it without comparing distances.
HitTestDataPtr ClosestPointPredicate::combine(HitTestDataPtr own, HitTestDataPtr child) {
    return hasHit(child) ? child : own;
}

void ClosestPointPredicate::transformGeometry(const GenericMatrix33<double>& matrix) {
    IHitTestPointPredicate::transformGeometry(matrix);
    bestPoint = transformPointF(bestPoint, matrix);
    bestDistanceSquared = scaleLength(bestDistanceSquared, matrix);
}

bool IsScale2FitContainerPredicate::test(Container& container) {
    // The layout is checked first because ClosestPointPredicate::test changes the best distance.
    // The other way round, a container of the wrong layout could tighten the limit and shut out
    // the right one.
    return hitHasLayout(container, csym::kLayoutScaleFit) && ClosestPointPredicate::test(container);
}

bool IsScale2FitContainerPredicate::shouldDescend(Container& container) {
    // Stops at the outermost match, so a container of this layout nested in another is never
    // tested.
    return !hitHasLayout(container, csym::kLayoutScaleFit);
}

bool SupportsGHLPredicate::test(Container& container) {
    return container.acceptsCoordinatePositions() && ClosestPointPredicate::test(container);
}

bool SameContainerPredicate::test(Container& container) {
    return container.getElementId() == elementId && ClosestPointPredicate::test(container);
}

// Selectable.

SelectablePredicate::SelectablePredicate(const Point& point, const Request& request)
    : ClosestPointPredicate(point, request.radius),
      bestVertical(radiusSquared),
      bestHorizontal(radiusSquared),
      radius(request.radius),
      mode(request.mode),
      option(request.option),
      bestColumnDistance(radiusSquared) {}

bool SelectablePredicate::shouldDescend(Container& container) {
    return container.allowsSelection();
}

void SelectablePredicate::enterContainer(Container& container) {
    // The base call comes first: it maps the outer columns into this container's space before they
    // are put aside. They stay untouched while deeper levels come and go, and fit again once the
    // walk is back in this space.
    ClosestPointPredicate::enterContainer(container);
    bool pushed = false;
    if (container.getContentType() == 18) {
        if (const auto* text = dynamic_cast<const TextContent*>(&container)) {
            std::vector<Rectangle> regions;
            text->getColumnLayoutRegions().appendRects(regions);
            if (!regions.empty()) {
                savedColumns.push_back(std::move(columns));
                columns = std::move(regions);
                pushed = true;
            }
        }
    }
    // One flag is kept per entered container, even when no columns were replaced, so
    // leaveContainer() knows whether there is anything to restore.
    pushedColumns.push_back(pushed);
}

void SelectablePredicate::leaveContainer() {
    if (!pushedColumns.empty()) {
        // The outer columns are put back before the base call: they were stored in this
        // container's space, and the base call then maps them out to the parent with the rest.
        if (pushedColumns.back() && !savedColumns.empty()) {
            columns = std::move(savedColumns.back());
            savedColumns.pop_back();
        }
        pushedColumns.pop_back();
    }
    ClosestPointPredicate::leaveContainer();
}

void SelectablePredicate::transformGeometry(const GenericMatrix33<double>& matrix) {
    ClosestPointPredicate::transformGeometry(matrix);
    // A quarter turn leaves nothing on the diagonal, so the scales are read from the other two
    // entries and the limits change places: at scale 1, horizontal 2 and vertical 6 become
    // horizontal 6 and vertical 2.
    const bool quarterTurn = std::fabs(matrix.m00) < kHitTolerance;
    const double sx = quarterTurn ? std::fabs(matrix.m10) : std::fabs(matrix.m00);
    const double sy = quarterTurn ? std::fabs(matrix.m01) : std::fabs(matrix.m11);
    if (quarterTurn) std::swap(bestHorizontal, bestVertical);
    bestHorizontal *= sx;
    bestVertical *= sy;
    bestColumnDistance = scaleLength(bestColumnDistance, matrix);
    for (Rectangle& column : columns) column = ContainerUtils::transformRect(column, matrix);
    // A default Rectangle means that no column has been chosen yet. Mapping it could give it a
    // position, and acceptColumnCandidate would then take it for a real column.
    if (bestColumn != Rectangle()) bestColumn = ContainerUtils::transformRect(bestColumn, matrix);
}

// Within the best column, or one that contains it or lies in it, only the container's own
// distances count, vertical before horizontal. For another column the distance to that column
// comes first: with the best column at 0 and its container 5 away vertically, a container level
// with the point in a column at distance 4 is still refused. Ties pass, so the later container
// wins.
bool SelectablePredicate::acceptColumnCandidate(double v, double h, double w,
                                                const Rectangle& column) const {
    auto worse = [&]() {
        return v > bestVertical + kHitTolerance ||
               (std::fabs(v - bestVertical) <= kHitTolerance && h > bestHorizontal + kHitTolerance);
    };
    const bool sameColumn = bestColumn != Rectangle() && (hitRectContains(bestColumn, column) ||
                                                          hitRectContains(column, bestColumn));
    if (sameColumn) return !worse();
    if (w > bestColumnDistance + kHitTolerance) return false;
    if (std::fabs(w - bestColumnDistance) <= kHitTolerance && worse()) return false;
    return true;
}

bool SelectablePredicate::test(Container& container) {
    if (!container.isSelectionEnabled()) return false;
    bool highlights = false;
    if (DocumentRender* renderer = container.getDocumentRender()) {
        if (IDocument* document = renderer->getDocument()) {
            highlights = document->showsGraphicalHighlights();
        }
    }
    // Mode 0, or a document that shows graphical highlights, uses plain nearest-box matching. This
    // comes before the parent check below, so children of a container of type 19 can match here
    // but not in the column search.
    if (mode == 0 || highlights) return ClosestPointPredicate::test(container);
    const Container* parent = container.getParent();
    if ((parent != nullptr && parent->getContentType() == 19) || mode != 1) return false;
    const Rectangle r = getHitRect(container);
    const Point corner{r.left(), r.top()};
    const Point nearest = r.clampPoint(point);
    const double h = std::fabs(point.x - nearest.x);
    const double v = std::fabs(point.y - nearest.y);
    const double dist = hitSnappedDistance2(point, nearest);
    double w = dist;
    Rectangle column = r;
    // The top left corner decides which column a container belongs to, and the first match is
    // taken. A container in no column acts as its own, with its own distance as the column
    // distance.
    for (const Rectangle& candidate : columns) {
        if (hitRectHoldsPoint(candidate, corner)) {
            w = hitSnappedDistance2(point, candidate.clampPoint(point));
            column = candidate;
            break;
        }
    }
    if (!acceptColumnCandidate(v, h, w, column)) return false;
    // Stored only after acceptance, so that a refused container leaves the earlier best as it was.
    bestHorizontal = h;
    bestVertical = v;
    bestColumnDistance = w;
    bestDistanceSquared = dist;
    bestPoint = nearest;
    bestColumn = column;
    return true;
}

// Rectangles.

void IHitTestRectPredicate::transformGeometry(const GenericMatrix33<double>& matrix) {
    rect = Rectangle::transform(rect, matrix);
    rect = Rectangle::fromCorners(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
}

// Returns the shared length as a part of the shorter range, so a small box inside a large one
// counts as fully covered. For 0 to 10 and 8 to 28 the shared 2 is 0.2 of the first and 0.1 of the
// second, and 0.2 is returned. Ranges with length that only touch give 0.
float overlapRatio(float a0, float a1, float b0, float b1) {
    if (a0 > a1) std::swap(a0, a1);
    if (b0 > b1) std::swap(b0, b1);
    // A query without length has no shared length to measure, so lying within the container's
    // range counts as full overlap.
    if (b1 - b0 == 0.0f && a0 <= b0 && b0 <= a1) return 1.0f;
    const float low = std::max(a0, b0);
    const float high = std::min(a1, b1);
    const float e = low <= high ? high - low : 0.0f;
    if (e == 0.0f) return 0.0f;
    const float byA = a1 - a0 > 0.0f ? e / (a1 - a0) : 1.0f;
    const float byB = b1 - b0 > 0.0f ? e / (b1 - b0) : 1.0f;
    return std::max(byA, byB);
}

float overlapRatioX(const Rectangle& container, const Rectangle& query) {
    return overlapRatio(container.x, container.x + container.width, query.x, query.x + query.width);
}

float overlapRatioY(const Rectangle& container, const Rectangle& query) {
    return overlapRatio(container.y, container.y + container.height, query.y,
                        query.y + query.height);
}

bool HitTestRectOverlapPredicate::test(Container& container) {
    if (!container.isSelectionEnabled()) return false;
    const Rectangle r = getHitRect(container);
    return acceptOverlap(container, overlapRatioX(r, rect), overlapRatioY(r, rect));
}

bool HitTestRectOverlapPredicate::shouldDescend(Container& container) {
    return container.allowsSelection();
}

HitTestDataPtr HitTestRectOverlapPredicate::combine(HitTestDataPtr own, HitTestDataPtr child) {
    if (!own) return child;
    if (child) {
        // The child's containers go after the own ones, which keeps the list in walk order,
        // parents before children.
        own->containers.insert(own->containers.end(), child->containers.begin(),
                               child->containers.end());
    }
    return own;
}

bool HitTestRectOverlapPredicate::acceptOverlap(const Container& container, float overlapX,
                                                float overlapY) {
    (void)container;
    return overlapX >= minOverlapX && overlapY >= minOverlapY;
}

// Underline.

UnderlineOverlapPredicate::UnderlineOverlapPredicate(const Rectangle& rect, const Point& point,
                                                     float minOverlapX, float lineOffset)
    : HitTestRectOverlapPredicate(rect, minOverlapX, 0.0f),
      ClosestPointPredicate(point, std::numeric_limits<float>::max()),
      lineOffset(lineOffset) {}

Rectangle UnderlineOverlapPredicate::getHitRect(const Container& container) {
    Rectangle r = ContainerUtils::convertRect(Container::computeSelectionBoundingBox(container),
                                              &container, container.getParent(), false, true);
    r.y += r.height * lineOffset;
    return r;
}

bool UnderlineOverlapPredicate::test(Container& container) {
    // The overlap test goes first, so a container that misses the rectangle cannot change the best
    // distance.
    return HitTestRectOverlapPredicate::test(container) && ClosestPointPredicate::test(container);
}

bool UnderlineOverlapPredicate::shouldDescend(Container& container) {
    return HitTestRectOverlapPredicate::shouldDescend(container);
}

HitTestDataPtr UnderlineOverlapPredicate::combine(HitTestDataPtr own, HitTestDataPtr child) {
    return ClosestPointPredicate::combine(std::move(own), std::move(child));
}

HitTestDataPtr UnderlineOverlapPredicate::createHitTestData() {
    return HitTestRectOverlapPredicate::createHitTestData();
}

void UnderlineOverlapPredicate::addResult(__HitTestData& data, Container& container) {
    HitTestRectOverlapPredicate::addResult(data, container);
}

// Both bases follow the walk, so that each maps its own geometry.
void UnderlineOverlapPredicate::enterContainer(Container& container) {
    HitTestRectOverlapPredicate::enterContainer(container);
    ClosestPointPredicate::enterContainer(container);
}

void UnderlineOverlapPredicate::leaveContainer() {
    HitTestRectOverlapPredicate::leaveContainer();
    ClosestPointPredicate::leaveContainer();
}

void UnderlineOverlapPredicate::transformGeometry(const GenericMatrix33<double>& matrix) {
    HitTestRectOverlapPredicate::transformGeometry(matrix);
    ClosestPointPredicate::transformGeometry(matrix);
}

bool UnderlineOverlapPredicate::acceptOverlap(const Container& container, float overlapX,
                                              float overlapY) {
    (void)container;
    // The constructor passes 0 as the vertical minimum, which the base's inclusive comparison
    // would let boxes without vertical overlap meet. Here the overlap must be greater than 0.
    return overlapX >= minOverlapX && overlapY > 0.0f;
}

// The walk.

HitTestDataPtr hitTest(Container* container, IHitTestPredicate& predicate) {
    HitTestDataPtr data = predicate.createHitTestData();
    if (container == nullptr || !container->allowsSelection()) return data;
    // Only a visibility set to false hides a subtree; containers whose style leaves it unset
    // are visible, as they are when drawn.
    const qzsdk::PropertyValue visibility = container->getOrientedProperties().getProperty(
        csym::kVisibility, qzsdk::PropertyValue::True);
    if (!visibility.isUnset() && !visibility.asBool()) return data;
    // Tested before entering, while the geometry is in the parent's space. A failed test does not
    // stop the descent, so a child can match where its parent does not.
    if (predicate.test(*container)) predicate.addResult(*data, *container);
    const auto& children = container->getChildren();
    if (!children.empty() && predicate.shouldDescend(*container)) {
        // Enter and leave must stay paired around the loop; returning from between them would
        // leave the geometry in this container's space for the siblings that follow.
        predicate.enterContainer(*container);
        for (const auto& child : children) {
            data = predicate.combine(data, hitTest(child, predicate));
        }
        predicate.leaveContainer();
    }
    return data;
}

bool hasHit(const HitTestDataPtr& data) {
    return data && !data->containers.empty();
}

int hitResultCode(const HitTestDataPtr& data) {
    return hasHit(data) ? 1001 : 1005;
}

// Positions.

int getPositionsAtHit(const HitTestDataPtr& data, const Point& point, qzsdk::Position& first,
                      qzsdk::Position& second) {
    if (!hasHit(data)) return 1005;
    const Container& hit = *data->containers.front();
    // When the container has no positions for the point, its whole range is returned.
    if (!hit.getPositionsForPoint(hitPointInContainer(point, hit), first, second)) {
        first = hit.getStartPosition();
        second = hit.getEndPosition();
    }
    return 1001;
}

int getScaleFitPositionAtPoint(Container* root, float x, float y, float radius,
                               qzsdk::Position& position) {
    IsScale2FitContainerPredicate predicate(Point{x, y}, radius);
    HitTestDataPtr data = hitTest(root, predicate);
    if (!hasHit(data)) return 1005;
    // Both results go to the same variable. In the fallback the end position is written last and
    // is what remains.
    getPositionsAtHit(data, Point{x, y}, position, position);
    return 1001;
}

bool findExtremeContainers(const HitTestDataPtr& data, Container*& first, Container*& last) {
    if (!hasHit(data)) return false;
    first = last = data->containers.front();
    if (data->containers.size() == 1) return true;
    qzsdk::Position firstStart;
    qzsdk::Position lastEnd;
    unsigned firstPid = 0;
    unsigned lastPid = 0;
    bool any = false;
    for (Container* c : data->containers) {
        const qzsdk::Position start = c->getStartPosition();
        const qzsdk::Position end = c->getEndPosition();
        unsigned startPid = 0;
        unsigned endPid = 0;
        // One failed lookup gives up the whole search. first and last have been written by then,
        // so they count only when this returns true.
        if (!hitPositionId(*c, start, startPid) || !hitPositionId(*c, end, endPid)) return false;
        if (!any) {
            first = last = c;
            firstStart = start;
            lastEnd = end;
            firstPid = startPid;
            lastPid = endPid;
            any = true;
            continue;
        }
        // Within one element the offsets are compared, otherwise the position ids: starts at
        // offsets 4 and 9 of one element put 4 first. The strict comparison keeps the earlier
        // entry of the list on a tie.
        const bool earlier =
            start.getElementID() == firstStart.getElementID()
                ? start.getElementOffset().value() < firstStart.getElementOffset().value()
                : startPid < firstPid;
        if (earlier) {
            first = c;
            firstStart = start;
            firstPid = startPid;
        }
        // Here a tie goes to the later entry, so among containers that end at the same place the
        // last one in the list is chosen.
        const bool later =
            end.getElementID() == lastEnd.getElementID()
                ? end.getElementOffset().value() >= lastEnd.getElementOffset().value()
                : endPid >= lastPid;
        if (later) {
            last = c;
            lastEnd = end;
            lastPid = endPid;
        }
    }
    return true;
}

int getHitRangeForRect(const HitTestDataPtr& data, const Rectangle& rect, qzsdk::Position& start,
                       qzsdk::Position& end) {
    Container* first = nullptr;
    Container* last = nullptr;
    if (!findExtremeContainers(data, first, last)) return 1005;
    const Point topLeft{rect.x, rect.y};
    const Point bottomRight{rect.x + rect.width, rect.y + rect.height};
    qzsdk::Position a;
    qzsdk::Position b;
    unsigned pidA = 0;
    unsigned pidB = 0;
    // The top left corner is looked up in the first container and the bottom right one in the
    // last. start and end are left unwritten when a lookup fails.
    if (!first->getPositionForPoint(hitPointInContainer(topLeft, *first), a) ||
        !last->getPositionForPoint(hitPointInContainer(bottomRight, *last), b) ||
        !hitPositionId(*first, a, pidA) || !hitPositionId(*last, b, pidB)) {
        return 1005;
    }
    // The corners need not follow reading order: ids 120 and 80 are swapped, so that start does
    // not come after end.
    if (pidB < pidA) std::swap(a, b);
    start = a;
    end = b;
    return 1001;
}

}  // namespace qz
