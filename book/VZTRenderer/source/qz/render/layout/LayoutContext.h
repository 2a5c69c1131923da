// What the box layout of a container asks of the page layout around it: the layout state's
// page size, its switches and pending flag, whether the page may grow, and the flow.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "qzsdk/SymbolIDs.h"

namespace qz {

class Container;

class LayoutContext {
  public:
    virtual ~LayoutContext() = default;

    // False once the layout state the context refers to is gone.
    virtual bool hasLayoutState() const = 0;
    // The state's pending flag (a load still runs); false without a state.
    virtual bool isPending() const = 0;
    // The spanning-borders switch of the state (byte 5 of its state bytes).
    virtual bool spanningBordersSwitch() const = 0;
    // The page size the state carries, with the writing mode it was given in.
    virtual std::optional<std::pair<std::pair<float, float>, qzsdk::SymbolID>> pageSize() const = 0;
    // The value the kinds' setAvailableSize receives from the state.
    virtual float availableSizeHint() const { return 0.0f; }
    // Whether the state's size holder may still grow in width or in height.
    virtual bool canGrowWidth() const = 0;
    virtual bool canGrowHeight() const = 0;
    // Removes the element from the state's per-element tables.
    virtual void removeElement(qzsdk::ElementID element) = 0;
    // Asks the layout to lay the page out again.
    virtual void requestRelayout() = 0;
    // The flow has more content for the container after a structure boundary.
    virtual bool hasMoreFlowContent(const Container& container) const = 0;
    // The section layout switches: split story containers, pad filled boxes at page splits.
    virtual bool splitsStoryContainers() const { return false; }
    virtual bool padsFilledSplits() const { return false; }
};

}  // namespace qz
