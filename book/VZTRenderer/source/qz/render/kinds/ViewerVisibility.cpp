// Fades and the hide timer of the viewer bars.
#include "qz/render/kinds/ViewerVisibility.h"

#include <cmath>

namespace qz {

namespace {

constexpr float kOpacityTolerance = 1e-4f;

// A quarter of the way through a fade from 1 with change -1 this gives 0.75. A duration of zero or
// less yields the end value at once and avoids the division.
float linearFadeValue(int64_t t, int64_t d, float b, float c) {
    if (d <= 0) return b + c;
    return b + c * static_cast<float>(static_cast<double>(t) / static_cast<double>(d));
}

}  // namespace

std::shared_ptr<FixedDurationAnimation<float>> makeLinearFade(float from, float to,
                                                              int64_t durationMicros) {
    return std::make_shared<FixedDurationAnimation<float>>(linearFadeValue, from, to,
                                                           durationMicros);
}

// fadeTo calls this while show, hide or tick already holds the lock, which is why the mutex is
// recursive.
float VisibilityManager::currentOpacity() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return fade_ ? fade_->getValue() : opacity_;
}

// Takes no lock itself; show, showPinned and hide call it with the lock held.
float VisibilityManager::targetOpacity() const {
    return fade_ ? fade_->getEndValue() : opacity_;
}

bool VisibilityManager::isPinned() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return pinned_;
}

double VisibilityManager::getHideTimer() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return hideTimer_;
}

// Looks at the settled opacity, which changes only when tick ends a fade. It therefore stays false
// through a whole fade-in and true through a whole fade-out.
bool VisibilityManager::isFullyVisible() const {
    return std::fabs(opacity_ - 1.0f) < kOpacityTolerance;
}

// The time shrinks with the distance: from 0.5 to 1 takes 125 of the 250 milliseconds. Starting at
// the current opacity keeps a fade that is turned round from jumping.
void VisibilityManager::fadeTo(float target) {
    const float from = currentOpacity();
    if (from == target) return;
    const auto millis =
        static_cast<int64_t>(static_cast<double>(kFullFadeMillis) * std::fabs(from - target));
    if (millis <= 0) return;
    fade_ = makeLinearFade(from, target, millis * 1000);
}

void VisibilityManager::restartTimer() {
    if (!pinned_) hideTimer_ = kHideAfterSeconds;
}

// While hidden or fading out this starts a fade-in, and tick sets the timer once that settles.
// Otherwise it only restarts the timer, so repeated calls keep the bar up.
void VisibilityManager::show() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    pinned_ = false;
    if (targetOpacity() == 0.0f) {
        fadeTo(1.0f);
    } else {
        restartTimer();
    }
}

void VisibilityManager::showPinned() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // With the timer at zero tick has nothing to count down, and the pinned flag keeps
    // restartTimer from setting it again when the fade-in ends.
    hideTimer_ = 0.0;
    pinned_ = true;
    if (targetOpacity() == 0.0f) fadeTo(1.0f);
}

// Does nothing when the bar is already hidden or on its way out.
void VisibilityManager::hide() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    pinned_ = false;
    if (targetOpacity() == 1.0f) fadeTo(0.0f);
}

// A fade goes before the timer, so the timer stands still while one runs. The tick after a fade's
// end stores its final value and, if that is 1, starts the timer.
bool VisibilityManager::tick(int64_t elapsedMicros) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (fade_ && !fade_->isFinished()) {
        float value = 0.0f;
        fade_->advanceFrame(elapsedMicros, value);
        return true;
    }
    if (fade_) {
        opacity_ = fade_->getValue();
        fade_.reset();
        if (opacity_ == 1.0f) restartTimer();
        return false;
    }
    if (hideTimer_ > 0.0) {
        hideTimer_ -= static_cast<double>(elapsedMicros) / 1000000.0;
        // The timer stays at or below zero after this, so the fade-out is started once. The next
        // tick is the first to advance it.
        if (hideTimer_ <= 0.0) fadeTo(0.0f);
    }
    return false;
}

}  // namespace qz
