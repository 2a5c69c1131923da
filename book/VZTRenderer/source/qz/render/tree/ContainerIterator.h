// A cursor over the visible containers of a laid-out page, in post-order: every container
// after its visible descendants, siblings in child order, the start container last. The
// iterator keeps the page, and so every container it hands out, alive.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace qz {

class Container;
class RenderDocPage;

class ContainerIterator {
  public:
    // Walks the subtree of start, or the whole page when start is null.
    explicit ContainerIterator(std::shared_ptr<const RenderDocPage> page,
                               const Container* start = nullptr);

    // Each step answers the container reached; null once the walk has left either end.
    const Container* next();
    const Container* previous();
    // Steps until a container of the content type, or the end.
    const Container* nextOfType(int contentType);
    const Container* previousOfType(int contentType);
    // Moves to the first (the last: the start container) and answers it.
    const Container* first();
    const Container* last();
    size_t size() const { return walk_.size(); }

  private:
    void collect(const Container& container, bool isStart, int depth);

    std::shared_ptr<const RenderDocPage> page_;
    std::vector<const Container*> walk_;
    // The cursor: -1 before the first container, size() after the last.
    std::ptrdiff_t cursor_ = -1;
};

}  // namespace qz
