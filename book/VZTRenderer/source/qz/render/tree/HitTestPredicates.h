// Hit-test predicates: objects that carry a query geometry (a point with a search radius, or a
// rectangle) through a walk of a container tree, test each container against it, keep the best
// candidates and decide where the walk descends; the walk itself, the overlap ratio, and the
// book positions under a hit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qzsdk/Position.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class Container;

// The containers a walk found, in the order they were added (not owned).
struct __HitTestData {
    std::vector<Container*> containers;
};
using HitTestDataPtr = std::shared_ptr<__HitTestData>;

class IHitTestPredicate {
  public:
    virtual ~IHitTestPredicate() = default;

    virtual bool test(Container& container);
    virtual bool shouldDescend(Container& container);
    // The container's selection box in its parent's coordinates.
    virtual Rectangle getHitRect(const Container& container);
    virtual HitTestDataPtr combine(HitTestDataPtr own, HitTestDataPtr child) = 0;
    virtual HitTestDataPtr createHitTestData();
    virtual void addResult(__HitTestData& data, Container& container);
    virtual void enterContainer(Container& container);
    virtual void leaveContainer();
    virtual void transformGeometry(const GenericMatrix33<double>& matrix) = 0;

    Container* getCurrent() const { return current; }

  protected:
    // The frame the geometry is in; null for the frame the tree's root is placed in.
    Container* current = nullptr;
};

class IHitTestPointPredicate : public IHitTestPredicate {
  public:
    explicit IHitTestPointPredicate(const Point& p) : startPoint(p), point(p) {}
    void transformGeometry(const GenericMatrix33<double>& matrix) override;
    const Point& getPoint() const { return point; }

  protected:
    Point startPoint;
    Point point;
};

// The container nearest to the point within the radius; later containers win ties.
class ClosestPointPredicate : public IHitTestPointPredicate {
  public:
    ClosestPointPredicate(const Point& point, double radius);
    bool test(Container& container) override;
    HitTestDataPtr combine(HitTestDataPtr own, HitTestDataPtr child) override;
    void transformGeometry(const GenericMatrix33<double>& matrix) override;
    double getBestDistanceSquared() const { return bestDistanceSquared; }
    const Point& getBestPoint() const { return bestPoint; }

  protected:
    double radiusSquared;
    Point bestPoint;
    double bestDistanceSquared;
};

// Zoomable content: scale-to-fit containers, never one inside another.
class IsScale2FitContainerPredicate : public ClosestPointPredicate {
  public:
    using ClosestPointPredicate::ClosestPointPredicate;
    bool test(Container& container) override;
    bool shouldDescend(Container& container) override;
};

// Containers that take coordinate positions (graphical highlights).
class SupportsGHLPredicate : public ClosestPointPredicate {
  public:
    using ClosestPointPredicate::ClosestPointPredicate;
    bool test(Container& container) override;
};

// Containers of one element.
class SameContainerPredicate : public ClosestPointPredicate {
  public:
    SameContainerPredicate(qzsdk::ElementID elementId, const Point& point, double radius)
        : ClosestPointPredicate(point, radius), elementId(elementId) {}
    bool test(Container& container) override;

  private:
    qzsdk::ElementID elementId;
};

// Selection and caret placement: in mode 1 the nearest text column wins first, then the
// smallest vertical distance, then the smallest horizontal one.
class SelectablePredicate : public ClosestPointPredicate {
  public:
    struct Request {
        float radius = 0;
        int32_t mode = 0;
        int32_t option = 0;
    };
    SelectablePredicate(const Point& point, const Request& request);
    bool test(Container& container) override;
    bool shouldDescend(Container& container) override;
    void enterContainer(Container& container) override;
    void leaveContainer() override;
    void transformGeometry(const GenericMatrix33<double>& matrix) override;

  private:
    bool acceptColumnCandidate(double v, double h, double w, const Rectangle& column) const;

    double bestVertical;
    double bestHorizontal;
    float radius;
    int32_t mode;
    int32_t option;
    double bestColumnDistance;
    Rectangle bestColumn;
    std::vector<Rectangle> columns;
    std::vector<std::vector<Rectangle>> savedColumns;
    // Whether entering each text content on the way pushed columns.
    std::vector<bool> pushedColumns;
};

class IHitTestRectPredicate : public IHitTestPredicate {
  public:
    explicit IHitTestRectPredicate(const Rectangle& r) : startRect(r), rect(r) {}
    void transformGeometry(const GenericMatrix33<double>& matrix) override;
    virtual bool acceptOverlap(const Container& container, float overlapX, float overlapY) = 0;
    const Rectangle& getRect() const { return rect; }

  protected:
    Rectangle startRect;
    Rectangle rect;
};

// Every selectable container the rectangle overlaps enough, parents before descendants.
class HitTestRectOverlapPredicate : public IHitTestRectPredicate {
  public:
    HitTestRectOverlapPredicate(const Rectangle& rect, float minOverlapX, float minOverlapY)
        : IHitTestRectPredicate(rect), minOverlapX(minOverlapX), minOverlapY(minOverlapY) {}
    bool test(Container& container) override;
    bool shouldDescend(Container& container) override;
    HitTestDataPtr combine(HitTestDataPtr own, HitTestDataPtr child) override;
    bool acceptOverlap(const Container& container, float overlapX, float overlapY) override;

  protected:
    float minOverlapX;
    float minOverlapY;
};

// The text line under an underline: of the containers the moved-down rectangle overlaps, the
// one nearest to the point.
class UnderlineOverlapPredicate : public HitTestRectOverlapPredicate, public ClosestPointPredicate {
  public:
    UnderlineOverlapPredicate(const Rectangle& rect, const Point& point, float minOverlapX,
                              float lineOffset);
    bool test(Container& container) override;
    bool shouldDescend(Container& container) override;
    Rectangle getHitRect(const Container& container) override;
    HitTestDataPtr combine(HitTestDataPtr own, HitTestDataPtr child) override;
    HitTestDataPtr createHitTestData() override;
    void addResult(__HitTestData& data, Container& container) override;
    void enterContainer(Container& container) override;
    void leaveContainer() override;
    void transformGeometry(const GenericMatrix33<double>& matrix) override;
    bool acceptOverlap(const Container& container, float overlapX, float overlapY) override;

  private:
    float lineOffset;
};

// The walk: tests the container, then, when the predicate lets it, every child in order.
HitTestDataPtr hitTest(Container* container, IHitTestPredicate& predicate);
bool hasHit(const HitTestDataPtr& data);
// 1001 with a hit, else 1005.
int hitResultCode(const HitTestDataPtr& data);

// The share of the smaller of two intervals that the other covers; 1 for an empty query
// interval inside the container's.
float overlapRatio(float a0, float a1, float b0, float b1);
float overlapRatioX(const Rectangle& container, const Rectangle& query);
float overlapRatioY(const Rectangle& container, const Rectangle& query);

// The positions under the point (page coordinates) in the first container hit; its start and
// end positions when it cannot tell. 1005 without a hit.
int getPositionsAtHit(const HitTestDataPtr& data, const Point& point, qzsdk::Position& first,
                      qzsdk::Position& second);
// The position of the scale-to-fit container nearest to the point.
int getScaleFitPositionAtPoint(Container* root, float x, float y, float radius,
                               qzsdk::Position& position);
// The hit containers whose first position is earliest and whose last is latest.
bool findExtremeContainers(const HitTestDataPtr& data, Container*& first, Container*& last);
// The positions under the rectangle's corners in the extreme containers, start before end.
int getHitRangeForRect(const HitTestDataPtr& data, const Rectangle& rect, qzsdk::Position& start,
                       qzsdk::Position& end);

}  // namespace qz
