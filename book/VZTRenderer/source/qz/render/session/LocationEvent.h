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
    // Whether the event carries a location (a location event).
    virtual bool isLocationEvent() const { return false; }
    // The value a handler leaves on the event (1: the press was taken by the page).
    int32_t getHandledValue() const { return handled_; }
    void setHandledValue(int32_t value) { handled_ = value; }

  private:
    int32_t kind_;
    int32_t handled_ = 0;
};

// The reader's input as the document renderer receives it.
using ReaderEvent = Event;

class LocationEvent : public Event {
  public:
    explicit LocationEvent(int32_t kind = 0) : Event(kind) {}
    LocationEvent(int32_t kind, const Point& point) : Event(kind), point_(point), hasPoint_(true) {}
    bool isLocationEvent() const override { return true; }

    bool hasOwnPoint() const { return hasPoint_; }
    const Point& getPoint() const { return point_; }
    int32_t getCount() const { return count_; }
    void setCount(int32_t count) { count_ = count; }
    double getScaleFactor() const { return scaleFactor_; }
    void setScaleFactor(double factor) { scaleFactor_ = factor; }
    // A drag step's finger movement since the previous step.
    const Point& getMovement() const { return movement_; }
    void setMovement(const Point& movement) { movement_ = movement; }
    // A swipe's velocity, in units per second.
    bool hasVelocity() const { return hasVelocity_; }
    const Point& getVelocity() const { return velocity_; }
    void setVelocity(const Point& velocity) {
        velocity_ = velocity;
        hasVelocity_ = true;
    }
    // A pinch: its scale factor above, the zoom velocity once it has ended, and the point it
    // zooms about.
    bool isZoomGesture() const { return zoomGesture_; }
    void setZoomGesture(bool on) { zoomGesture_ = on; }
    bool hasGestureEnded() const { return gestureEnded_; }
    void setGestureEnded(bool ended) { gestureEnded_ = ended; }
    double getZoomVelocity() const { return zoomVelocity_; }
    void setZoomVelocity(double velocity) { zoomVelocity_ = velocity; }
    const Point& getFocusPoint() const { return focus_; }
    void setFocusPoint(const Point& focus) { focus_ = focus; }

  private:
    Point point_;
    bool hasPoint_ = false;
    int32_t count_ = 0;
    double scaleFactor_ = 1.0;
    Point movement_;
    Point velocity_;
    bool hasVelocity_ = false;
    bool zoomGesture_ = false;
    bool gestureEnded_ = false;
    double zoomVelocity_ = 0.0;
    Point focus_;
};

// The property that names the event's navigation action on a container: `activate` for the
// activation kind; no property (0) for every other kind.
qzsdk::PropertyName navigationActionForEvent(const LocationEvent& event,
                                             const Container* container);

}  // namespace qz
