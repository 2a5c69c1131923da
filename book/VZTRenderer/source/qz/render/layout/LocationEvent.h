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
    // The kinds of reader events. The host names them; the renderer keys its behaviour on the
    // numbers only.
    // A finger touched the page (it may touch a selection handle).
    static constexpr int32_t kFingerDown = 1;
    // A press: the page takes it without acting on it, so that the tap that follows acts.
    static constexpr int32_t kTap = 2;
    // A tap that acts: it follows links, and its tap zone turns pages and panels.
    static constexpr int32_t kZoneTap = 3;
    // A double tap: it toggles the zoom; its navigation action is `activate`.
    static constexpr int32_t kDoubleTap = 4;
    static constexpr int32_t kActivate = kDoubleTap;
    // A long press starts a selection.
    static constexpr int32_t kLongPress = 6;
    static constexpr int32_t kDragEnd = 7;
    // A drag step (a pan): it steps sub-pages in panel view and drags selections.
    static constexpr int32_t kDragStep = 8;
    // A swipe (a drag that ended with a velocity), or the end of a direct-selection gesture.
    static constexpr int32_t kSwipe = 9;
    // A gesture opens (its location is recorded) and closes: a pinch and its end.
    static constexpr int32_t kGestureOpen = 10;
    static constexpr int32_t kGestureClose = 11;
    static constexpr int32_t kPinch = kGestureOpen;
    static constexpr int32_t kPinchEnd = kGestureClose;

    explicit Event(int32_t kind = 0) : kind_(kind) {}
    virtual ~Event() = default;
    int32_t getKind() const { return kind_; }
    // Whether the event carries a location (a location event).
    virtual bool isLocationEvent() const { return false; }
    // The value a handler leaves on the event (1: the press was taken by the page).
    int32_t getHandledValue() const { return handled_; }
    void setHandledValue(int32_t value) { handled_ = value; }
    // A class of events the host defines (with the second count of a location event); the
    // renderer's own events answer false.
    virtual bool isHostMarkedTap() const { return false; }
    // Non-zero for events of the direct-selection source (a pen).
    uint8_t getSource() const { return source_; }
    void setSource(uint8_t source) { source_ = source; }

  private:
    int32_t kind_;
    int32_t handled_ = 0;
    uint8_t source_ = 0;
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
    // A tap's tap count (the value after the location), and the second count beside it.
    int32_t getCount() const { return count_; }
    void setCount(int32_t count) { count_ = count; }
    int32_t getSecondCount() const { return secondCount_; }
    void setSecondCount(int32_t count) { secondCount_ = count; }
    double getScaleFactor() const { return scaleFactor_; }
    void setScaleFactor(double factor) { scaleFactor_ = factor; }
    // A drag step's finger movement since the previous step.
    const Point& getMovement() const { return movement_; }
    void setMovement(const Point& movement) { movement_ = movement; }
    // A pan's translation since it began at the event's point (selections drag by it).
    const Point& getPanTranslation() const { return panTranslation_; }
    void setPanTranslation(const Point& translation) { panTranslation_ = translation; }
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
    int32_t secondCount_ = 0;
    double scaleFactor_ = 1.0;
    Point movement_;
    Point panTranslation_;
    Point velocity_;
    bool hasVelocity_ = false;
    bool zoomGesture_ = false;
    bool gestureEnded_ = false;
    double zoomVelocity_ = 0.0;
    Point focus_;
};

// The navigation a reader event asks of a page or view.
enum class GestureAction { None, Next, Previous, ToggleZoom };

// A zone tap by the tap zone of the page at the event's point (left: previous, right: next,
// middle: none); a double tap toggles the zoom; an event with a velocity (a swipe) goes against
// its horizontal direction; anything else asks nothing. An event without a location of its own
// is read from its kind alone (at the page's origin).
GestureAction navigationActionForGesture(const Event& event, const Container* page);

// The property that names the event's navigation action on a container: `activate` for the
// activation kind; no property (0) for every other kind.
qzsdk::PropertyName navigationActionForEvent(const LocationEvent& event,
                                             const Container* container);

}  // namespace qz
