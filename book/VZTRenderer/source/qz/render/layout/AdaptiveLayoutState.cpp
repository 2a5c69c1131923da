// Adaptive layout entries and state.
#include "qz/render/layout/AdaptiveLayoutState.h"

#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/Container.h"

namespace qz {

// Defined here, where Container is a complete type, because destroying the owned container needs
// its full definition.
AdaptiveLayoutEntry::AdaptiveLayoutEntry(AdaptiveLayoutEntry&&) noexcept = default;
AdaptiveLayoutEntry& AdaptiveLayoutEntry::operator=(AdaptiveLayoutEntry&&) noexcept = default;
AdaptiveLayoutEntry::~AdaptiveLayoutEntry() = default;

void AdaptiveLayoutEntry::setContainer(std::unique_ptr<Container> container) {
    // The raw pointer is taken before the move, which leaves the parameter null.
    target_ = container.get();
    owned_ = std::move(container);
}

// Only ownership goes to the caller. target_ still points at the container, so getPlacedRect works
// after the release for as long as the new owner keeps the container alive.
std::unique_ptr<Container> AdaptiveLayoutEntry::releaseContainer() {
    return std::move(owned_);
}

// A margin rectangle at (10, 20) of height 100, with offset (5, -4) and extra height 12, gives
// (15, 16) and height 112: the extra height moves only the bottom edge. Without a container the
// result is empty.
Rectangle AdaptiveLayoutEntry::getPlacedRect() const {
    if (target_ == nullptr) return {};
    Rectangle r = target_->getMarginRect();
    const auto [dx, dy] = target_->getRelativeOffset();
    r.x += dx;
    r.y += dy;
    r.height += extraHeight_;
    return r;
}

AdaptiveLayoutState::AdaptiveLayoutState(std::shared_ptr<LayoutSettings> settings)
    : settings_(std::move(settings)) {
    // Runs after settings_ is initialised, since reset reads the mode from it; null settings turn
    // the mode off.
    reset();
}

void AdaptiveLayoutState::reset() {
    clearAll();
    attempts_ = 0;
    mode_ = settings_ && settings_->adaptiveLayout ? kModeOn : kModeOff;
}

bool AdaptiveLayoutState::step() {
    // Read before clearAll empties the lists, so the answer tells how the finished attempt ended.
    const bool drained = isDrained();
    clearAll();
    ++attempts_;
    // The mode goes off on the first step past the limit, not on the one that reaches it. reset
    // sets the count back to zero and takes the mode from the settings again.
    if (attempts_ > kAttemptLimit) mode_ = kModeOff;
    return !drained;
}

void AdaptiveLayoutState::clearAll() {
    placed_.clear();
    pending_.clear();
    closed_ = true;
}

namespace {

// Searches depth first and stops at the first match. Type 19 is tested before the children, so an
// image inside such a container does not count.
bool showsImageOrTable(const Container* c) {
    if (c == nullptr) return false;
    const int type = c->getContentType();
    if (type == 19) return false;  // text lines and what they hold are skipped
    if (type == 2 || type == 10) return true;
    for (const Container* child : c->getChildren()) {
        if (showsImageOrTable(child)) return true;
    }
    return false;
}

}  // namespace

// Null entries count as no match, and an empty list gives false.
bool containsImageOrTable(const std::vector<Container*>& containers) {
    for (const Container* c : containers) {
        if (showsImageOrTable(c)) return true;
    }
    return false;
}

}  // namespace qz
