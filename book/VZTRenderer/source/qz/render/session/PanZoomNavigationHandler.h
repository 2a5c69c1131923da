// Stepping through content wider than its viewport (a connected page spread) in fixed
// horizontal stops, each tied to the book position of the page it shows; attached to a
// pan-and-zoom handler as its navigator.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qz/render/layout/PanZoomNavigator.h"
#include "qzsdk/Position.h"

namespace qz {

class Container;
class PanZoomViewport;

class PanZoomNavigationHandler : public PanZoomNavigator {
  public:
    // The columns are the spread's pages in tree order (not owned); the page link is the page
    // container that owns the navigator.
    PanZoomNavigationHandler(std::weak_ptr<PanZoomViewport> handler,
                             std::vector<Container*> columns, std::weak_ptr<Container> page);

    void rebuild() override;
    // The stop the view shows; −1 without stops or once the handler is gone.
    int currentIndex() override;
    bool next() override;
    bool previous() override;
    bool scrollToIndex(int index, int64_t durationMs) override;
    bool scrollToElement(const qzsdk::Position& position) override;
    // Hands the stop's position (−1: the current stop's) to the page's renderer.
    void updateCurrentPosition(int index) override;
    // Sets the second navigator's view to the first one's offset at once.
    static void syncOffset(PanZoomNavigationHandler& from, PanZoomNavigationHandler& to);

    const std::vector<Stop>& getStops() const override { return stops_; }
    float getStep() const override { return step_; }
    bool isAtStart() const override { return atStart_; }
    bool isAtEnd() const override { return atEnd_; }

  private:
    void buildStops(double limit);

    std::vector<Stop> stops_;
    std::vector<Container*> columns_;
    uint8_t lastIndex_ = 0;
    float step_ = 0.0f;
    std::weak_ptr<PanZoomViewport> handler_;
    std::weak_ptr<Container> page_;
    bool atStart_ = false;
    bool atEnd_ = false;
    std::mutex mutex_;
};

}  // namespace qz
