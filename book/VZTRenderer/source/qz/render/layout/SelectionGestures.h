// The reader's events as the selection gestures read them, and the gesture handler the document
// renderer offers them to.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/layout/LocationEvent.h"

namespace qz {

class LayoutSettings;

// A reader event as the gesture handler reads it.
struct SelectionEvent {
    // Kinds.
    static constexpr int32_t kFingerDown = Event::kFingerDown;
    static constexpr int32_t kTap = Event::kTap;
    static constexpr int32_t kClearingTap = Event::kZoneTap;
    static constexpr int32_t kLongPress = Event::kLongPress;
    static constexpr int32_t kPan = Event::kDragStep;
    static constexpr int32_t kDirectEnd = Event::kSwipe;

    int32_t kind = 0;
    // Non-zero for events of the direct-selection source.
    uint8_t source = 0;
    float x = 0.0f;
    float y = 0.0f;
    // Pans: the translation since the pan began at (x, y).
    float dx = 0.0f;
    float dy = 0.0f;
    // Taps: the tap count and a second count.
    int32_t tapCount = 0;
    int32_t secondCount = 0;
    // The host's first class query (the renderer's own events answer false).
    bool firstClass = false;
};

// The reader event as the gesture handler reads it: kind, source and point, a pan's translation
// since it began, a tap's counts and the host's marked-tap class.
SelectionEvent selectionEventOf(const Event& event);

class ISelectionGestureHandler {
  public:
    virtual ~ISelectionGestureHandler() = default;
    // True when the event was used.
    virtual bool handleGesture(const SelectionEvent& event,
                               const std::shared_ptr<LayoutSettings>& settings) = 0;
    virtual bool handleDirectGesture(const SelectionEvent& event) = 0;
    virtual bool handleDirectWordGesture(const SelectionEvent& event) = 0;
};

}  // namespace qz
