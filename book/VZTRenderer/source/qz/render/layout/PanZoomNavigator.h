// Stepping a viewport through content wider than it (a connected page spread) in fixed
// horizontal stops, each tied to the book position of the page it shows. The session's
// navigation handler implements it; a page makes one through makePanZoomNavigator.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qzsdk/Position.h"

namespace qz {

class Container;
class PanZoomViewport;

class PanZoomNavigator {
  public:
    struct Stop {
        float offset = 0.0f;  // horizontal pan offset at zoom 1
        int32_t second = 0;
        qzsdk::Position position;
    };

    virtual ~PanZoomNavigator() = default;

    virtual void rebuild() = 0;
    // The stop the view shows; −1 without stops or once the viewport is gone.
    virtual int currentIndex() = 0;
    virtual bool next() = 0;
    virtual bool previous() = 0;
    virtual bool scrollToIndex(int index, int64_t durationMs) = 0;
    virtual bool scrollToElement(const qzsdk::Position& position) = 0;
    // Hands the stop's position (−1: the current stop's) to the page's renderer.
    virtual void updateCurrentPosition(int index) = 0;

    virtual const std::vector<Stop>& getStops() const = 0;
    virtual float getStep() const = 0;
    virtual bool isAtStart() const = 0;
    virtual bool isAtEnd() const = 0;
};

// A navigator over the viewport's spread: the columns are the spread's pages in tree order
// (not owned); the page link is the page container that owns the navigator.
std::shared_ptr<PanZoomNavigator> makePanZoomNavigator(std::weak_ptr<PanZoomViewport> viewport,
                                                       std::vector<Container*> columns,
                                                       std::weak_ptr<Container> page);

}  // namespace qz
