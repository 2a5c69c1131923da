// Input events as the render tree receives them: a kind code, and for location events a
// point of their own, a count and a scale factor; and the navigation action an event asks of
// a container.
#pragma once

#include <cstdint>

#include "qz/graphics/Geometry.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class Container;

class Event {
  public:
    // Kinds the render tree reacts to.
    static constexpr int32_t kTap = 2;
    static constexpr int32_t kDoubleTap = 3;
    static constexpr int32_t kActivate = 4;

    explicit Event(int32_t kind = 0) : kind_(kind) {}
    virtual ~Event() = default;
    int32_t getKind() const { return kind_; }

  private:
    int32_t kind_;
};

class LocationEvent : public Event {
  public:
    explicit LocationEvent(int32_t kind = 0) : Event(kind) {}
    LocationEvent(int32_t kind, const Point& point) : Event(kind), point_(point), hasPoint_(true) {}

    bool hasOwnPoint() const { return hasPoint_; }
    const Point& getPoint() const { return point_; }
    int32_t getCount() const { return count_; }
    void setCount(int32_t count) { count_ = count; }
    double getScaleFactor() const { return scaleFactor_; }
    void setScaleFactor(double factor) { scaleFactor_ = factor; }
    // A drag's movement since the last one; a flick's velocity.
    const Point& getMovement() const { return movement_; }
    void setMovement(const Point& movement) { movement_ = movement; }

  private:
    Point point_;
    bool hasPoint_ = false;
    int32_t count_ = 0;
    double scaleFactor_ = 1.0;
    Point movement_;
};

// The property that names the event's navigation action on a container: `activate` for the
// activation kind; no property (0) for every other kind.
qzsdk::PropertyName navigationActionForEvent(const LocationEvent& event,
                                             const Container* container);

}  // namespace qz
