// Paints a styled highlight: its rectangles filled in one colour under the page transform, and
// either the outline of their union or each rectangle's own border stroked.
#pragma once

#include <memory>
#include <vector>

#include "qz/render/resources/DecorationItems.h"

namespace qz {

class __AbstractCanvas;

class DecorationRender {
  public:
    DecorationRender() = default;
    virtual ~DecorationRender() { reset(); }
    void setCanvas(std::shared_ptr<__AbstractCanvas> canvas) { canvas_ = std::move(canvas); }
    void reset() { canvas_.reset(); }

    // Fills [first, last); with a border width above 0 strokes the outline (when given) or
    // each rectangle in the border colour.
    void drawRects(const Rectangle* first, const Rectangle* last, uint32_t fill,
                   const GenericMatrix33<double>& transform, float borderWidth,
                   uint32_t borderColor, const std::vector<PathSegment>* outline);
    void strokeOutline(const std::vector<PathSegment>& outline, float width, uint32_t color);

  private:
    std::shared_ptr<__AbstractCanvas> canvas_;
};

}  // namespace qz
