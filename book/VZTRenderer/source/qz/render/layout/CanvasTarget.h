// What a page is drawn into: the canvas, the canvas's kind (kind 4 is drawn at the second
// view level), and what the drawing tells it back (its render settings, a redraw to come).
#pragma once

#include <memory>

#include "qz/graphics/Canvas.h"

namespace qz {

class RenderSettings;

struct CanvasTarget {
    // The kind that pages draw at their second view level.
    static constexpr int kViewKind = 4;

    CanvasTarget() = default;
    explicit CanvasTarget(std::shared_ptr<__AbstractCanvas> target, int targetKind = 0)
        : canvas(std::move(target)), kind(targetKind) {}

    // The view level the page is drawn at.
    bool viewLevel() const { return kind == kViewKind; }
    // The canvas takes the colours of the settings' theme.
    void applyRenderSettings(const RenderSettings& settings) const;

    std::shared_ptr<__AbstractCanvas> canvas;
    int kind = 0;
    // Set when the content drawn is incomplete and is to be drawn again later.
    bool redrawLater = false;
};

}  // namespace qz
