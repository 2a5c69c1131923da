// The drawing paths the graphics layer keeps between pages: stores of built paths register
// here, and the session's teardown releases every one of them at once.
#pragma once

#include <cstddef>
#include <memory>

namespace qz {

// A store of drawing paths kept for reuse (for example the shapes built from a book's path
// bundles). releasePaths drops every path it holds; the store stays usable.
class DrawingPathStore {
  public:
    virtual ~DrawingPathStore() = default;
    virtual void releasePaths() = 0;
};

// Adds the store to the process-wide list; the list does not keep it alive. A store that has
// gone is dropped from the list at the next registration or release.
void registerDrawingPaths(const std::shared_ptr<DrawingPathStore>& store);

// Releases the paths of every registered store that is still alive and empties the list.
void releaseDrawingPaths();

// The number of registered stores still alive.
size_t countDrawingPathStores();

}  // namespace qz
