// Viewport size and view transform of a pan-and-zoom state.
#include "qz/render/session/PanZoomHandler.h"

#include <algorithm>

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

PanZoomHandler::OffsetAndScale PanZoomHandler::getOffsetAndScale() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {offsetX_, offsetY_, scale_};
}

void PanZoomHandler::setMinimumScale(double scale) {
    std::lock_guard<std::mutex> lock(mutex_);
    minScale_ = scale;
}

void PanZoomHandler::setMaximumScale(double scale) {
    std::lock_guard<std::mutex> lock(mutex_);
    maxScale_ = scale;
}

void PanZoomHandler::setExtent(double width, double height) {
    std::lock_guard<std::mutex> lock(mutex_);
    extentWidth_ = width;
    extentHeight_ = height;
}

std::pair<double, double> PanZoomHandler::getExtent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {extentWidth_, extentHeight_};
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

void PanZoomHandler::setBusy(bool busy) {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_.store(busy);
}

bool PanZoomHandler::isTransitionRunning() const {
    return false;  // transitions are not run by this handler
}

bool PanZoomHandler::step(double) {
    return isTransitionRunning();
}

void PanZoomHandler::setInactive() {
    setBusy(false);
}

void PanZoomHandler::zoomTo(double scale, bool clamp, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    scale_ = clamp ? std::clamp(scale, minScale_, maxScale_) : scale;
}

void PanZoomHandler::scrollTo(const Point& offset, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    offsetX_ = offset.x;
    offsetY_ = offset.y;
}

EventResult PanZoomHandler::hitTestGesture(const LocationEvent&, const Point&) {
    return {};
}

}  // namespace qz
