// The selection gesture handler: turns the reader's touches, taps, long presses and pans into
// operations of the main selection handler, and tracks the page's edge zones while a selection
// is dragged.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/graphics/Geometry.h"

namespace qz {

class Event;
class LayoutSettings;
class SelectionHandler;

// A reader event as the gesture handler reads it.
struct SelectionEvent {
    // Kinds.
    static constexpr int32_t kFingerDown = 1;
    static constexpr int32_t kTap = 2;
    static constexpr int32_t kClearingTap = 3;
    static constexpr int32_t kLongPress = 6;
    static constexpr int32_t kPan = 8;
    static constexpr int32_t kDirectEnd = 9;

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

class SelectionGestureHandler : public ISelectionGestureHandler {
  public:
    // Horizontal: 0 none, 1 left zone, 2 right zone; vertical: 0 none, 2 top zone, 1 bottom.
    struct BorderPosition {
        int32_t horizontal = 0;
        int32_t vertical = 0;
        bool operator==(const BorderPosition&) const = default;
    };

    // The edge zones are edgeFraction inches deep.
    SelectionGestureHandler(std::shared_ptr<SelectionHandler> handler, float edgeFraction);

    bool handleGesture(const SelectionEvent& event,
                       const std::shared_ptr<LayoutSettings>& settings) override;
    bool handleDirectGesture(const SelectionEvent& event) override;
    bool handleDirectWordGesture(const SelectionEvent& event) override;

    BorderPosition computeBorder(float x, float y, const LayoutSettings& settings) const;
    BorderPosition getBorder() const { return border_; }
    bool isHandleTouched() const { return handleTouched_; }

  private:
    bool startPath(const SelectionEvent& event, bool panSelect);
    bool dragPath(const SelectionEvent& event, const std::shared_ptr<LayoutSettings>& settings);
    // Nothing taken: the result is in used, true returns at once.
    bool idlePath(const SelectionEvent& event, uint32_t options, bool& used);
    bool multipleTaps(const SelectionEvent& event, uint32_t options, bool used);

    std::shared_ptr<SelectionHandler> handler_;
    float edgeFraction_;
    BorderPosition border_;
    Point lastPoint_;
    uint8_t lastSource_ = 0;
    int32_t dpi_ = 0;
    bool handleTouched_ = false;
    bool ignoreGesture_ = false;
};

}  // namespace qz
