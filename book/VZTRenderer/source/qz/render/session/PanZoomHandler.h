// The pan offset and zoom factor of one zoomable container, and how gestures, transitions and
// frames change them: drags with edge resistance, flings that glide, pinches with a zoom
// fling, double taps that toggle the zoom, and eased transitions. A content point p is shown at
// z·p − offset.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "qz/graphics/Animation.h"
#include "qz/graphics/Geometry.h"
#include "qz/render/layout/EventResult.h"
#include "qz/render/layout/GestureResult.h"
#include "qz/render/layout/PanZoomViewport.h"

namespace qz {

class Container;
class LocationEvent;

class PanZoomHandler : public PanZoomViewport {
  public:
    explicit PanZoomHandler(Container* owner) : owner_(owner) {}
    ~PanZoomHandler() = default;
    PanZoomHandler(const PanZoomHandler&) = delete;
    PanZoomHandler& operator=(const PanZoomHandler&) = delete;

    // Geometry.
    void setViewportSize(double width, double height, bool forceFit) override;
    std::pair<double, double> getViewportSize() const override;
    void setExtent(double width, double height) override;
    std::pair<double, double> getExtent() const override;
    void setMinimumScale(double scale) override;
    void setMaximumScale(double scale) override;
    void setZoomSteps(double home, double alternate) override;
    void setOverscrollAllowance(double x, double y) override;

    // The transform: the snapshot's while use-snapshot is set, else the live one.
    std::pair<double, double> getOffset() const override;
    double getScale() const override;
    OffsetAndScale getOffsetAndScale() const override;
    // For callers that hold the handler's mutex already.
    std::pair<double, double> getOffsetUnlocked() const override { return {x_, y_}; }
    Point getLiveOffset() const override;
    double getMinOffsetX() const override;
    double getMinOffsetY() const override;
    double getMaxOffsetX() const override;
    double getMaxOffsetY() const override;
    Point getCentringOffset() const override;
    GenericMatrix33<double> getTransform() const override;
    Point screenToContent(const Point& p) const override;
    Point getViewCentre() const override;
    Point getViewCentreInContent() const override;
    Point getTargetOffset() const override;
    void commitSnapshot() override;
    void setUseSnapshot(bool on) override;
    // Restores a live transform as it was kept; nothing is clamped.
    void setOffsetAndScale(double x, double y, double scale) override;

    // Transitions; durations in milliseconds.
    void animateTo(const Point& offset, double zoom, int64_t durationMs,
                   bool interruptible) override;
    void scrollTo(const Point& offset, int64_t durationMs, bool interruptible) override;
    void zoomTo(double zoom, std::optional<Point> anchor, int64_t durationMs,
                bool interruptible) override;
    void centreOn(const Point& point, int64_t durationMs, bool interruptible) override;
    void resetView() override;
    void flingTo(const Point& target, const Point& velocity) override;

    // One frame, elapsed microseconds; true while anything moves.
    bool advanceAnimations(int64_t elapsedMicros) override;
    // The containers step their handlers through this name.
    bool step(double elapsedMicros) override;
    bool isTransitionRunning() const override;

    // A reader event at a point of the owner's content.
    void handleGesture(GestureResult& result, const LocationEvent& event,
                       const Point& point) override;
    // The containers' hit test of a gesture: the same, answered as an event result.
    EventResult hitTestGesture(const LocationEvent& event, const Point& point) override;
    void onActiveChanged(bool active) override;

    // The gesture-in-progress flag, read without the mutex by the renderer.
    bool isBusy() const override { return gestureInProgress_.load(std::memory_order_seq_cst); }
    void setBusy(bool busy) override;

    // Switches the owning containers and views set.
    void setZoomEnabled(bool on) override;
    void setNavigationGesturesEnabled(bool on) override;
    void setEdgeResistance(bool on) override;
    void setPanEnabled(bool x, bool y) override;
    void setClampingEnabled(bool on) override;
    void setTapPassThrough(bool on) override;
    void setInputBlocked(bool on) override;
    void setEdgeFlags(uint8_t flags) override;
    bool isZoomTransitionActive() const override;
    // Whether a zoom animation runs.
    bool isZoomAnimating() const override;

    void setNavigator(std::shared_ptr<PanZoomNavigator> navigator) override;
    std::shared_ptr<PanZoomNavigator> getNavigator() const override;
    // A viewer turns it on once it has set the handler up.
    void setReady(bool on) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        ready_ = on;
    }
    bool isReady() const override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return ready_;
    }

    Container* getOwner() const override { return owner_; }
    std::recursive_mutex& mutex() const override { return mutex_; }

    // Whether the extent was given by the page rather than measured, and the zoom mode a panel
    // page sets (3); written under mutex().
    void setExtentKnown(bool on) override { extentKnown_ = on; }
    bool isExtentKnown() const override { return extentKnown_; }
    void setZoomMode(int mode) override { zoomMode_ = mode; }
    int getZoomMode() const override { return zoomMode_; }

  private:
    struct Size {
        double width = 0.0;
        double height = 0.0;
    };
    // The renderer is in panel view and a content view is open over its current page: that
    // view takes the gesture itself.
    bool contentViewTakesGestures() const;
    Size ownerMarginBox() const;
    Size ownerContentBox() const;
    double minOffsetX(double z) const;
    double minOffsetY(double z) const;
    double maxOffsetX(double z) const;
    double maxOffsetY(double z) const;
    Point clampedOffset(double x, double y, double z) const;
    void clamp();
    bool limitZoom(double requested, double& limited) const;
    void zoomAbout(const Point& anchor, double factor);
    void startTransition(const Point& offset, double zoom, int64_t durationMs, bool interruptible,
                         bool linear);
    void refreshNavigator();
    double resist(double d, double offset, double minOffset, double maxOffset, uint8_t startFlag,
                  uint8_t endFlag);
    bool rendererPanelViewActive() const;
    // The resolution of the owner's layout settings, or the settings' default.
    int32_t dpiOfOwner() const;
    void handleDrag(GestureResult& result, const LocationEvent& event);
    void handleSwipe(GestureResult& result, const LocationEvent& event);
    void handleZoomGesture(GestureResult& result, const LocationEvent& event, const Point& point);
    void handleNavigation(GestureResult& result, const LocationEvent& event, const Point& point);
    void toggleZoom(const Point& at);

    // The transform last committed for display, and the live one.
    double snapX_ = 0.0, snapY_ = 0.0, snapZoom_ = 1.0;
    double x_ = 0.0, y_ = 0.0, zoom_ = 1.0;
    double zoomOutStartX_ = 0.0, zoomOutStartY_ = 0.0, zoomOutStartZoom_ = 1.0;
    std::shared_ptr<PanZoomNavigator> navigator_;
    bool zoomEnabled_ = true;
    bool navigationEnabled_ = false;
    bool edgeResistance_ = false;
    bool panX_ = true, panY_ = true;
    bool slideIsSnapBack_ = false;
    bool useSnapshot_ = false;
    bool fits_ = false;
    bool zoomOutInterpolating_ = false;
    bool clampingEnabled_ = true;
    bool tapPassThrough_ = false;
    bool ready_ = false;
    Container* owner_;
    mutable std::recursive_mutex mutex_;
    double viewportWidth_ = 0.0, viewportHeight_ = 0.0;
    float extentWidth_ = 0.0f, extentHeight_ = 0.0f;
    bool extentKnown_ = false;
    int zoomMode_ = 0;
    double centringX_ = 0.0, centringY_ = 0.0;
    std::shared_ptr<Animation<Point>> slide_;
    double allowanceX_ = 0.0, allowanceY_ = 0.0;
    double minZoom_ = 1.0, homeZoom_ = 1.0, alternateZoom_ = 2.0, maxZoom_ = 4.0;
    double zoomOutRateX_ = 0.0, zoomOutRateY_ = 0.0;
    Point transitionStart_;
    Point zoomAnchor_;
    Point lockedAnchor_{-1.0f, -1.0f};
    std::shared_ptr<KnownDurationAnimation<double>> zoomAnimation_;
    bool zoomTransitionActive_ = false;
    uint8_t edgeFlags_ = 0;
    double accumulatedOverscroll_ = 0.0;
    bool inputBlocked_ = false;
    std::atomic<bool> gestureInProgress_{false};
};

}  // namespace qz
