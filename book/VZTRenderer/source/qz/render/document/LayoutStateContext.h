// The page layout context that pagination hands to the containers it lays out: it answers
// from the section's layout state, which it holds weakly, so that a container kept past its
// layout never keeps the state alive.
#pragma once

#include <atomic>
#include <memory>

#include "qz/render/layout/LayoutContext.h"

namespace qz {

class LayoutState;

class LayoutStateContext : public LayoutContext {
  public:
    explicit LayoutStateContext(std::weak_ptr<LayoutState> state) : state_(std::move(state)) {}

    bool hasLayoutState() const override;
    // The state's cancel flag: a load still runs and layout is to stop.
    bool isPending() const override;
    bool spanningBordersSwitch() const override;
    // The state carries no page size of its own: the container's inline size stands.
    std::optional<std::pair<std::pair<float, float>, qzsdk::SymbolID>> pageSize() const override {
        return std::nullopt;
    }
    // Pages do not limit the containers laid out on them.
    bool canGrowWidth() const override { return true; }
    bool canGrowHeight() const override { return true; }
    // Forgets the element's extent and the pairs it leads.
    void removeElement(qzsdk::ElementID element) override;
    // Recorded; the pagination that owns the context reads it.
    void requestRelayout() override { relayoutRequested_ = true; }
    bool relayoutRequested() const { return relayoutRequested_; }
    // Whether the flow the state keeps for the container's structure goes on past a page end.
    bool hasMoreFlowContent(const Container& container) const override;

  private:
    std::weak_ptr<LayoutState> state_;
    std::atomic<bool> relayoutRequested_{false};
};

}  // namespace qz
