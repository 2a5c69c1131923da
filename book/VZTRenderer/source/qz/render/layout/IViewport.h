// The viewport of a view: its pan-and-zoom handler, offset, scale and the content it shows.
#pragma once

#include <cstdint>
#include <utility>

#include "qz/graphics/Geometry.h"

namespace qz {

class IViewport {
  public:
    virtual ~IViewport() = default;
    // 1001 once the page has a pan-and-zoom handler (made when it has none), 1005 without a
    // page. The transitions answer false without a page; durationMs 0 jumps.
    virtual int preparePanZoom() { return 1005; }
    virtual bool hasPanZoom() { return false; }
    virtual bool animateTo(const Point& offset, double scale, int64_t durationMs) {
        (void)offset, (void)scale, (void)durationMs;
        return false;
    }
    // The handler's offset and scale; false without a handler.
    virtual bool getOffsetAndScale(Point& offset, double& scale) {
        (void)offset, (void)scale;
        return false;
    }
    virtual bool scrollTo(const Point& offset, int64_t durationMs, bool interruptible) {
        (void)offset, (void)durationMs, (void)interruptible;
        return false;
    }
    // The handler's offset; zero without a handler.
    virtual Point getViewportOffset() { return Point(); }
    virtual bool zoomTo(double scale, const Point& anchor, int64_t durationMs) {
        (void)scale, (void)anchor, (void)durationMs;
        return false;
    }
    // The handler's scale; 1 without one.
    virtual double getScale() { return 1.0; }
    // The part of the page's content the view shows (own: this view's page, not that of a
    // viewer open over it); all zero without a rendered page.
    virtual Rectangle getContentRect(bool own) {
        (void)own;
        return Rectangle();
    }
    // The page's content at the handler's scale with the page's insets; zero without one.
    virtual std::pair<float, float> getContentSize() { return {0.0f, 0.0f}; }
    virtual bool isPanZoomBusy() { return false; }
};

}  // namespace qz
