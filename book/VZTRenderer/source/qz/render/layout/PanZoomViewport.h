// The viewport of a zoomable container as the containers, the pages and the document renderer
// see it: its pan offset and zoom factor, its transitions and gestures, and the switches its
// owner sets. A content point p is shown at z·p − offset. The pan-and-zoom handler of the
// session implements it; a container makes its own through makePanZoomViewport.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/EventResult.h"
#include "qz/render/layout/GestureResult.h"

namespace qz {

class Container;
class LocationEvent;
class PanZoomNavigator;

class PanZoomViewport {
  public:
    // Edge flags, set by the panel view: the view lies beyond its start or its end edge.
    static constexpr uint8_t kBeyondStartEdge = 1;
    static constexpr uint8_t kBeyondEndEdge = 2;

    struct OffsetAndScale {
        double x = 0.0;
        double y = 0.0;
        double scale = 1.0;
    };

    virtual ~PanZoomViewport() = default;

    // Geometry.
    virtual void setViewportSize(double width, double height, bool forceFit) = 0;
    virtual std::pair<double, double> getViewportSize() const = 0;
    virtual void setExtent(double width, double height) = 0;
    virtual std::pair<double, double> getExtent() const = 0;
    virtual void setMinimumScale(double scale) = 0;
    virtual void setMaximumScale(double scale) = 0;
    virtual void setZoomSteps(double home, double alternate) = 0;
    virtual void setOverscrollAllowance(double x, double y) = 0;

    // The transform: the snapshot's while use-snapshot is set, else the live one.
    virtual std::pair<double, double> getOffset() const = 0;
    virtual double getScale() const = 0;
    virtual OffsetAndScale getOffsetAndScale() const = 0;
    // For callers that hold mutex() already.
    virtual std::pair<double, double> getOffsetUnlocked() const = 0;
    virtual Point getLiveOffset() const = 0;
    virtual double getMinOffsetX() const = 0;
    virtual double getMinOffsetY() const = 0;
    virtual double getMaxOffsetX() const = 0;
    virtual double getMaxOffsetY() const = 0;
    virtual Point getCentringOffset() const = 0;
    virtual GenericMatrix33<double> getTransform() const = 0;
    virtual Point screenToContent(const Point& p) const = 0;
    virtual Point getViewCentre() const = 0;
    virtual Point getViewCentreInContent() const = 0;
    virtual Point getTargetOffset() const = 0;
    virtual void commitSnapshot() = 0;
    virtual void setUseSnapshot(bool on) = 0;
    // Restores a live transform as it was kept; nothing is clamped.
    virtual void setOffsetAndScale(double x, double y, double scale) = 0;

    // Transitions; durations in milliseconds.
    virtual void animateTo(const Point& offset, double zoom, int64_t durationMs,
                           bool interruptible) = 0;
    virtual void scrollTo(const Point& offset, int64_t durationMs, bool interruptible) = 0;
    virtual void zoomTo(double zoom, std::optional<Point> anchor, int64_t durationMs,
                        bool interruptible) = 0;
    virtual void centreOn(const Point& point, int64_t durationMs, bool interruptible) = 0;
    virtual void resetView() = 0;
    virtual void flingTo(const Point& target, const Point& velocity) = 0;

    // One frame, elapsed microseconds; true while anything moves.
    virtual bool advanceAnimations(int64_t elapsedMicros) = 0;
    // The containers step their viewports through this name.
    virtual bool step(double elapsedMicros) = 0;
    virtual bool isTransitionRunning() const = 0;

    // A reader event at a point of the owner's content.
    virtual void handleGesture(GestureResult& result, const LocationEvent& event,
                               const Point& point) = 0;
    // The containers' hit test of a gesture: the same, answered as an event result.
    virtual EventResult hitTestGesture(const LocationEvent& event, const Point& point) = 0;
    virtual void onActiveChanged(bool active) = 0;
    void setInactive() { onActiveChanged(false); }

    // The gesture-in-progress flag, read without the mutex by the renderer.
    virtual bool isBusy() const = 0;
    virtual void setBusy(bool busy) = 0;

    // Switches the owning containers and views set.
    virtual void setZoomEnabled(bool on) = 0;
    virtual void setNavigationGesturesEnabled(bool on) = 0;
    virtual void setEdgeResistance(bool on) = 0;
    virtual void setPanEnabled(bool x, bool y) = 0;
    virtual void setClampingEnabled(bool on) = 0;
    virtual void setTapPassThrough(bool on) = 0;
    virtual void setInputBlocked(bool on) = 0;
    virtual void setEdgeFlags(uint8_t flags) = 0;
    virtual bool isZoomTransitionActive() const = 0;
    // Whether a zoom animation runs.
    virtual bool isZoomAnimating() const = 0;

    virtual void setNavigator(std::shared_ptr<PanZoomNavigator> navigator) = 0;
    virtual std::shared_ptr<PanZoomNavigator> getNavigator() const = 0;
    // A viewer turns it on once it has set the viewport up.
    virtual void setReady(bool on) = 0;
    virtual bool isReady() const = 0;

    virtual Container* getOwner() const = 0;
    virtual std::recursive_mutex& mutex() const = 0;

    // Whether the extent was given by the page rather than measured, and the zoom mode a panel
    // page sets (3); written under mutex().
    virtual void setExtentKnown(bool on) = 0;
    virtual bool isExtentKnown() const = 0;
    virtual void setZoomMode(int mode) = 0;
    virtual int getZoomMode() const = 0;
};

// A new viewport for the container (not owned; it must outlive the viewport).
std::shared_ptr<PanZoomViewport> makePanZoomViewport(Container* owner);

}  // namespace qz
