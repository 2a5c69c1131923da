// The cache of laid-out containers that layout can take again by position, as the render tree
// gives containers back to it.
#pragma once

#include "qzsdk/Position.h"

namespace qz {

class Container;

class ContainerCache {
  public:
    virtual ~ContainerCache() = default;
    // Gives a container (or nothing) back under the position; true when the cache keeps it.
    virtual bool put(Container* container, const qzsdk::Position& position) = 0;
    // Forgets what is cached for the position.
    virtual void dropElement(const qzsdk::Position& position) = 0;
    // Removes and returns the container cached for exactly that position, or null.
    virtual Container* take(const qzsdk::Position& position) = 0;
};

}  // namespace qz
