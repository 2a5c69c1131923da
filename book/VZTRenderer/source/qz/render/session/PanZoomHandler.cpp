// Viewport size and view transform of a pan-and-zoom state.
#include "qz/render/session/PanZoomHandler.h"

namespace qz {

GenericMatrix33<double> PanZoomHandler::getTransform() const {
    std::lock_guard<std::mutex> lock(mutex_);
    GenericMatrix33<double> m = GenericMatrix33<double>::fromLinear(scale_, 0, 0, scale_);
    m.setTranslation(-offsetX_, -offsetY_);
    m.classify();
    return m;
}

void PanZoomHandler::setViewportSize(double width, double height, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    viewportWidth_ = width;
    viewportHeight_ = height;
}

std::pair<double, double> PanZoomHandler::getViewportSize() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {viewportWidth_, viewportHeight_};
}

std::pair<double, double> PanZoomHandler::getOffset() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {offsetX_, offsetY_};
}

double PanZoomHandler::getScale() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scale_;
}

void PanZoomHandler::setOffsetAndScale(double x, double y, double scale) {
    std::lock_guard<std::mutex> lock(mutex_);
    offsetX_ = x;
    offsetY_ = y;
    scale_ = scale;
}

}  // namespace qz
