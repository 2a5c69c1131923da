// The loader of one image resource as the render tree drives it: quality updates, events,
// readiness and load state. Loaders are held through shared pointers and guard their own
// state.
#pragma once

#include <memory>

#include "qz/graphics/Geometry.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class Event;
class LocationEvent;
class RenderingState;

class AbstractImageLoader {
  public:
    // The load state that counts as loaded.
    static constexpr int kLoaded = 2;

    virtual ~AbstractImageLoader() = default;

    virtual void updateQuality(const std::shared_ptr<RenderingState>& state, int a, int b) = 0;
    virtual void notify(int value) = 0;
    // True when the loader handled the event.
    virtual bool handleEvent(const std::shared_ptr<RenderingState>& state, const Event& event) = 0;
    // False stops the dispatch of the location event.
    virtual bool handleLocationEvent(const std::shared_ptr<RenderingState>& state,
                                     const LocationEvent& event, const Point& point) = 0;
    virtual void detach() = 0;
    virtual int getLoadState() const = 0;
    virtual bool isReady() const = 0;
    virtual bool isGray() const = 0;
    virtual void setSelectionAccessible(bool accessible) = 0;
    // The image resource the loader was made for.
    virtual qzsdk::SymbolID getResourceId() const = 0;
};

}  // namespace qz
