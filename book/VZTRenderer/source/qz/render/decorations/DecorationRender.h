// Paints a styled highlight: its rectangles filled in one colour under the page transform, and
// either the outline of their union or each rectangle's own border stroked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/render/resources/DecorationItems.h"
#include "qz/render/layout/SelectionTypes.h"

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

    // Selection handles and marks drawn with built-in icons.
  public:
    // The built-in icon of a selection handle kind in a theme row (0
    // dark, 1 light): the left handle for types 1, 3, 6 and 7, the right one for 2, 4, 5 and
    // 8; Icon::kBuiltinCount (no icon) for any other type.
    static uint32_t handleIconIndex(HandleKind handleType, int themeRow);
    // Draws the handle of the type at the selection rectangle (a negative width or height
    // counts from the other side), scaled by scale, its stem as long as the rectangle's side
    // along the line.
    void drawSelectionHandle(const Rectangle& rect, HandleKind handleType, double scale);
    // Draws the built-in icon with its origin at (x, y); nothing without icon or canvas.
    void drawBuiltinIconAt(float x, float y, uint32_t iconIndex);
    // A positive value that differs from the current one becomes the line scale and asks for
    // the decorations to be drawn again.
    void setLineScale(double scale);
    double getLineScale() const { return lineScale_; }
    int getState() const { return state_; }
    double getReferenceSize() const { return referenceSize_; }
    uint32_t getColor(int which) const { return colors_[which != 0 ? 1 : 0]; }
    int getHandleThemeRow() const { return handleThemeRow_; }
    void setHandleThemeRow(int row) { handleThemeRow_ = row; }

    // A state that asks for every decoration to be drawn again.
    static constexpr int kStateRedraw = 3;

  private:
    int state_ = kStateRedraw;
    double referenceSize_ = 240.0;
    double lineScale_ = 1.5;
    uint32_t colors_[2] = {0x2fff0000u, 0x2fff0000u};
    int handleThemeRow_ = 0;
};

}  // namespace qz
