// The fade-in, fade-out and hide timer of a viewer's bar and content map: the bar fades in
// on show, fades out by itself a second after it settled unless it is pinned, and a new fade
// starts from where a running one is. Times in microseconds unless said otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "qz/graphics/Geometry.h"
#include "qz/graphics/Animation.h"

namespace qz {

class __AbstractCanvas;

// A linear opacity fade of the viewers: start + change × elapsed ÷ duration.
std::shared_ptr<FixedDurationAnimation<float>> makeLinearFade(float from, float to,
                                                              int64_t durationMicros);

class VisibilityManager {
  public:
    // A full change of opacity takes this long.
    static constexpr int64_t kFullFadeMillis = 250;
    static constexpr double kHideAfterSeconds = 1.0;

    void show();
    void showPinned();
    void hide();
    // Advances the fade or the hide timer; true while a fade runs.
    bool tick(int64_t elapsedMicros);
    // Read without the lock.
    bool isFullyVisible() const;
    bool isPinned() const;
    float currentOpacity() const;
    double getHideTimer() const;
    // Around the bar's and the content map's drawing; the bar is drawn in full whatever its
    // opacity, which only decides whether it takes taps and when it goes.
    void beginDraw(__AbstractCanvas& canvas, const Rectangle& rect) {
        (void)canvas;
        (void)rect;
    }
    void endDraw(__AbstractCanvas& canvas, const Rectangle& rect) {
        (void)canvas;
        (void)rect;
    }

  private:
    // The opacity the bar is heading for: the running fade's end, else the settled one.
    float targetOpacity() const;
    void fadeTo(float target);
    void restartTimer();

    double hideTimer_ = kHideAfterSeconds;
    float opacity_ = 0.0f;
    std::shared_ptr<FixedDurationAnimation<float>> fade_;
    mutable std::recursive_mutex lock_;
    bool pinned_ = false;
};

}  // namespace qz
