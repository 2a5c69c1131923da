// The pan-and-zoom state of a container as its geometry reads it: the viewport size and the
// view transform (scale, then the negated offset).
#pragma once

#include <mutex>
#include <utility>

#include "qz/graphics/Geometry.h"

namespace qz {

class Container;

class PanZoomHandler {
  public:
    explicit PanZoomHandler(Container* owner) : owner_(owner) {}
    virtual ~PanZoomHandler() = default;

    virtual GenericMatrix33<double> getTransform() const;
    virtual void setViewportSize(double width, double height, bool flag);
    std::pair<double, double> getViewportSize() const;
    std::pair<double, double> getOffset() const;
    double getScale() const;
    void setOffsetAndScale(double x, double y, double scale);
    Container* getOwner() const { return owner_; }

  private:
    Container* owner_;
    mutable std::mutex mutex_;
    double viewportWidth_ = 0.0;
    double viewportHeight_ = 0.0;
    double offsetX_ = 0.0;
    double offsetY_ = 0.0;
    double scale_ = 1.0;
};

}  // namespace qz
