// The selection gesture handler: turns the reader's touches, taps, long presses and pans into
// operations of the main selection handler, and tracks the page's edge zones while a selection
// is dragged.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/SelectionGestures.h"

namespace qz {

class LayoutSettings;
class SelectionHandler;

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
