// The small controls that viewers draw over the page (buttons, short texts, overlays, bars):
// a frame in page coordinates and a draw step, positioned and drawn by their owners.
#pragma once

#include "qz/graphics/Geometry.h"

namespace qz {

class __AbstractCanvas;

class UIElement {
public:
    virtual ~UIElement() = default;
    virtual void draw(__AbstractCanvas& canvas) = 0;

    // The frame: the top-left corner in page coordinates and the size.
    Rectangle getRect() const { return {x, y, width, height}; }
    void setFrame(const Rectangle& frame) {
        x = frame.x;
        y = frame.y;
        width = frame.width;
        height = frame.height;
    }
    // Owners call it for each element they hold; an element has nothing to do by default.
    void touch() {}

protected:
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

}  // namespace qz
