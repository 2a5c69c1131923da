// The components waiting to be placed near their point of the text in adaptive layout, those
// placed on the current page, the attempt counter and the adaptive mode of text containers.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qzsdk/Position.h"

namespace qz {

class Container;
class LayoutSettings;

// One component: its container (owned while the entry has it), its anchor in the text and
// the extra height its space is measured with.
class AdaptiveLayoutEntry {
  public:
    explicit AdaptiveLayoutEntry(const qzsdk::Position& position) : position_(position) {}
    AdaptiveLayoutEntry(AdaptiveLayoutEntry&&) noexcept;
    AdaptiveLayoutEntry& operator=(AdaptiveLayoutEntry&&) noexcept;
    AdaptiveLayoutEntry(const AdaptiveLayoutEntry&) = delete;
    AdaptiveLayoutEntry& operator=(const AdaptiveLayoutEntry&) = delete;
    ~AdaptiveLayoutEntry();

    // The entry owns the container from now on; an earlier owned container is destroyed.
    void setContainer(std::unique_ptr<Container> container);
    // Hands the owned container over (for example into the page); the target stays known.
    std::unique_ptr<Container> releaseContainer();
    Container* getTarget() const { return target_; }
    void setExtraHeight(float h) { extraHeight_ = h; }
    float getExtraHeight() const { return extraHeight_; }
    qzsdk::Position getPosition() const { return position_; }
    // The target's margin rectangle in its parent, its height grown by the extra height.
    Rectangle getPlacedRect() const;

  private:
    std::unique_ptr<Container> owned_;
    Container* target_ = nullptr;
    qzsdk::Position position_;
    float extraHeight_ = 0.0f;
};

class AdaptiveLayoutState {
  public:
    static constexpr int32_t kModeOn = 1;
    static constexpr int32_t kModeOff = 241;
    // Attempts beyond this count switch adaptive placement off for the page.
    static constexpr int32_t kAttemptLimit = 0;

    explicit AdaptiveLayoutState(std::shared_ptr<LayoutSettings> settings);

    void reset();
    // One failed attempt: empties the state and answers whether it still held anything.
    bool step();
    bool isDrained() const { return closed_ && pending_.empty(); }
    int32_t getMode() const { return mode_; }
    int32_t getAttempts() const { return attempts_; }
    void clearAll();
    void reopen() { closed_ = false; }
    bool isClosed() const { return closed_; }
    bool hasPending() const { return !pending_.empty(); }
    AdaptiveLayoutEntry& frontPending() { return pending_.front(); }
    void popPending() { pending_.pop_front(); }
    void pushPending(AdaptiveLayoutEntry entry) { pending_.push_back(std::move(entry)); }
    void addPlaced(AdaptiveLayoutEntry entry) { placed_.push_back(std::move(entry)); }
    std::vector<AdaptiveLayoutEntry>& placedEntries() { return placed_; }

  private:
    std::vector<AdaptiveLayoutEntry> placed_;
    std::deque<AdaptiveLayoutEntry> pending_;
    std::shared_ptr<LayoutSettings> settings_;
    int32_t attempts_ = 0;
    int32_t mode_ = kModeOff;
    bool closed_ = true;
};

// True when a container of the list, or one below it outside text lines, shows an image or a
// table body.
bool containsImageOrTable(const std::vector<Container*>& containers);

}  // namespace qz
