// Navigation stops over a connected page spread: built from the viewport and the handler's
// range, found from the live offset, and scrolled to.
#include "qz/render/session/PanZoomNavigationHandler.h"

#include <algorithm>
#include <cmath>

#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/layout/Container.h"

namespace qz {

namespace {

// Divides the horizontal pan range into even stops and moves the view between them. rebuild()
// derives the step and fills stops_; next() and previous() ask currentIndex() for the nearest
// stop, which also refreshes the edge flags they test, then hand an index to scrollToIndex(). Stop
// offsets are kept for zoom 1 and multiplied by the zoom on use. The handler is held weakly, and
// once it is gone nothing scrolls.
constexpr double kStopEpsilon = 0.0001;
constexpr int64_t kStopScrollMillis = 200;

}  // namespace

PanZoomNavigationHandler::PanZoomNavigationHandler(std::weak_ptr<PanZoomViewport> handler,
                                                   std::vector<Container*> columns,
                                                   std::weak_ptr<Container> page)
    : columns_(std::move(columns)), handler_(std::move(handler)), page_(std::move(page)) {
    // Viewport size and range are read at once, so the handler needs both by now; a later change
    // of either calls for another rebuild().
    rebuild();
}

void PanZoomNavigationHandler::rebuild() {
    const std::shared_ptr<PanZoomViewport> handler = handler_.lock();
    if (!handler || columns_.empty()) return;
    const double v = handler->getViewportSize().first;
    const double m = handler->getMaxOffsetX();
    // n stops per viewport, at least two, from the share of the viewport the range leaves; a
    // range as wide as the viewport leaves no room for a step.
    const double gap = v - m;
    const double n = gap != 0.0 ? std::max(std::trunc(v / gap), 2.0) : HUGE_VAL;
    // A viewport of 1000 with a range of 750 leaves a gap of 250, so n is 4 and the step 250. With
    // a range of 600, 1000 / 400 is cut to 2 and the step is 500. An infinite n gives step 0, and
    // no stops are built.
    step_ = static_cast<float>(std::min(v / n, m));
    if (step_ >= kStopEpsilon && std::fabs(m) >= kStopEpsilon) buildStops(m);
}

void PanZoomNavigationHandler::buildStops(double limit) {
    stops_.clear();
    double x = 0.0;
    size_t column = 0;
    // The epsilon keeps a last stop that rounding puts just past the limit, and the cap of 255
    // keeps the last index within uint8_t. A lone column is not advanced, so its stops share one
    // position.
    while (x <= limit + kStopEpsilon && column < columns_.size() && stops_.size() < 255) {
        const Container* c = columns_[column];
        stops_.push_back({static_cast<float>(x), 0, c ? c->getStartPosition() : qzsdk::Position()});
        if (columns_.size() >= 2) ++column;
        x += step_;
    }
    lastIndex_ = static_cast<uint8_t>(stops_.empty() ? 0 : stops_.size() - 1);
}

int PanZoomNavigationHandler::currentIndex() {
    const std::shared_ptr<PanZoomViewport> handler = handler_.lock();
    if (!handler || stops_.empty()) return -1;
    std::lock_guard<std::recursive_mutex> lock(handler->mutex());
    const double x = handler->getLiveOffset().x;
    const double z = handler->getScale();
    atStart_ = atEnd_ = false;
    atEnd_ = std::fabs(x - handler->getMaxOffsetX()) < kStopEpsilon;
    if (!atEnd_) atStart_ = std::fabs(x) < kStopEpsilon;
    int index = 0;
    for (const Stop& stop : stops_) {
        // Stops change half a step early: at zoom 1 with stops 0 and 500, x = 200 compares 500
        // with 450 and stays at index 0, while x = 300 compares 500 with 550 and gives 1. The
        // count can reach stops_.size(), so callers check it.
        if ((stop.offset + step_) * z - (x + step_ / 2) > kStopEpsilon) break;
        ++index;
    }
    return index;
}

bool PanZoomNavigationHandler::scrollToIndex(int index, int64_t durationMs) {
    const std::shared_ptr<PanZoomViewport> handler = handler_.lock();
    if (!handler || index < 0 || index >= static_cast<int>(stops_.size())) return false;
    const double z = handler->getScale();
    const float offset = stops_[static_cast<size_t>(index)].offset;
    Point target{offset, 0.0f};
    if (std::fabs(z - 1.0) >= kStopEpsilon) {
        // Shown offsets grow with the zoom, so stop 500 lies at 1000 for zoom 2; a zoomed view
        // also keeps its vertical place.
        target = {static_cast<float>(offset * z), handler->getLiveOffset().y};
    }
    handler->scrollTo(target, durationMs, false);
    return true;
}

bool PanZoomNavigationHandler::next() {
    int i = currentIndex();
    if (i < 0) return false;
    if (lastIndex_ != 0 && atEnd_) return false;
    if (i < lastIndex_) ++i;
    return i <= lastIndex_ && scrollToIndex(i, kStopScrollMillis);
}

bool PanZoomNavigationHandler::previous() {
    int i = currentIndex();
    if (i < 0) return false;
    if (i > 0) {
        // Index 0 does not mean the view rests on the first stop: at x = 100 it still scrolls back
        // to 0, and only a view already there reports failure.
        --i;
    } else if (atStart_) {
        return false;
    }
    return i <= lastIndex_ && scrollToIndex(i, kStopScrollMillis);
}

bool PanZoomNavigationHandler::scrollToElement(const qzsdk::Position& position) {
    for (size_t i = 0; i < stops_.size(); ++i) {
        if (stops_[i].position.getElementID() == position.getElementID()) {
            return scrollToIndex(static_cast<int>(i), 0);
        }
    }
    return false;
}

void PanZoomNavigationHandler::updateCurrentPosition(int index) {
    // The handler's lock comes before the navigator's, as on the handler's own calls.
    const std::shared_ptr<PanZoomViewport> handler = handler_.lock();
    std::unique_lock<std::recursive_mutex> handlerLock;
    if (handler) handlerLock = std::unique_lock<std::recursive_mutex>(handler->mutex());
    // This mutex is not recursive, so currentIndex(), called below with it held, must not take it;
    // the handler's mutex it does take is recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    const std::shared_ptr<Container> page = page_.lock();
    if (!page || stops_.empty()) return;
    const int i = index == -1 ? currentIndex() : index;
    if (i < 0 || i >= static_cast<int>(stops_.size())) return;
    const qzsdk::Position& position = stops_[static_cast<size_t>(i)].position;
    if (position.getElementID() == 0 && position.getElementOffset() == qzsdk::ElementOffset()) {
        return;
    }
    if (DocumentRender* renderer = page->getDocumentRender()) {
        renderer->setLastPosition(position);
    }
}

void PanZoomNavigationHandler::syncOffset(PanZoomNavigationHandler& from,
                                          PanZoomNavigationHandler& to) {
    const std::shared_ptr<PanZoomViewport> source = from.handler_.lock();
    const std::shared_ptr<PanZoomViewport> target = to.handler_.lock();
    if (!source || !target) return;
    target->scrollTo(source->getLiveOffset(), 0, true);
}

std::shared_ptr<PanZoomNavigator> makePanZoomNavigator(std::weak_ptr<PanZoomViewport> viewport,
                                                       std::vector<Container*> columns,
                                                       std::weak_ptr<Container> page) {
    return std::make_shared<PanZoomNavigationHandler>(std::move(viewport), std::move(columns),
                                                      std::move(page));
}

}  // namespace qz
