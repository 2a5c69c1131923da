// The pan-and-zoom state of a container as its geometry reads it: the viewport size and the
// view transform (scale, then the negated offset).
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

#include "qz/graphics/Geometry.h"
#include "qz/render/tree/EventResult.h"

namespace qz {

class Container;
class LocationEvent;

class PanZoomHandler {
  public:
    explicit PanZoomHandler(Container* owner) : owner_(owner) {}
    virtual ~PanZoomHandler() = default;

    virtual GenericMatrix33<double> getTransform() const;
    virtual void setViewportSize(double width, double height, bool flag);
    std::pair<double, double> getViewportSize() const;
    std::pair<double, double> getOffset() const;
    // For callers that hold the handler's mutex already.
    std::pair<double, double> getOffsetUnlocked() const { return {offsetX_, offsetY_}; }
    double getScale() const;
    void setOffsetAndScale(double x, double y, double scale);
    // The offset and the scale read together under the handler's mutex.
    struct OffsetAndScale {
        double x = 0.0;
        double y = 0.0;
        double scale = 1.0;
    };
    OffsetAndScale getOffsetAndScale() const;
    // The limits that a clamped zoom keeps to.
    void setMinimumScale(double scale);
    void setMaximumScale(double scale);
    // The size of the content that panning is bounded by.
    void setExtent(double width, double height);
    std::pair<double, double> getExtent() const;
    Container* getOwner() const { return owner_; }

    // The busy flag: set while a gesture or the view side works on the handler.
    bool isBusy() const { return busy_.load(); }
    // Under the handler's mutex.
    void setBusy(bool busy);
    // Whether a zoom or a scroll transition runs.
    bool isTransitionRunning() const;
    // Advances the running transitions by the time; true while one still runs.
    virtual bool step(double time);
    // The handler's container was deactivated: no gesture is in progress any more.
    void setInactive();
    // Zooms to the scale (clamped to the handler's limits when asked); the animated form
    // ends at the same state as long as no transitions are run.
    void zoomTo(double scale, bool clamp, bool animate);
    // Scrolls so that the offset becomes the point.
    void scrollTo(const Point& offset, bool animate);
    // The handler's answer to a gesture at a point of its content box; empty while it takes
    // no gesture.
    virtual EventResult hitTestGesture(const LocationEvent& event, const Point& point);
    std::mutex& mutex() const { return mutex_; }

  private:
    Container* owner_;
    mutable std::mutex mutex_;
    double viewportWidth_ = 0.0;
    double viewportHeight_ = 0.0;
    double offsetX_ = 0.0;
    double offsetY_ = 0.0;
    double scale_ = 1.0;
    double minScale_ = 1.0;
    double maxScale_ = 4.0;
    double extentWidth_ = 0.0;
    double extentHeight_ = 0.0;
    std::atomic<bool> busy_{false};
};

}  // namespace qz
