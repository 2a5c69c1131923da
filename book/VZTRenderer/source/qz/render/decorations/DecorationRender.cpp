// Filling and outlining a highlight's rectangles.
#include "qz/render/decorations/DecorationRender.h"

#include "qz/graphics/Canvas.h"

namespace qz {

// Fills a highlight's rectangles as one path under the given transform and then, for a border
// width above 0, strokes either the supplied outline or each rectangle's own border. Both steps
// run between one save and restore, so fill and stroke share the transform. With no canvas set
// nothing is drawn.
void DecorationRender::drawRects(const Rectangle* first, const Rectangle* last, uint32_t fill,
                                 const GenericMatrix33<double>& transform, float borderWidth,
                                 uint32_t borderColor, const std::vector<PathSegment>* outline) {
    if (!canvas_) return;
    __AbstractCanvas& c = *canvas_;
    c.setColor(fill);
    c.save();
    c.transform(transform);
    c.newPath();
    for (const Rectangle* r = first; r != last; ++r)
        c.addRectangle(r->x, r->y, r->width, r->height);
    c.fill();
    if (borderWidth > 0.0f) {
        if (outline != nullptr) {
            strokeOutline(*outline, borderWidth, borderColor);
        } else {
            c.newPath();
            for (const Rectangle* r = first; r != last; ++r) {
                c.addRectangle(r->x, r->y, r->width, r->height);
            }
            c.setLineWidth(borderWidth);
            c.setStrokeColor(borderColor);
            c.setColor(borderColor);
            c.stroke();
        }
    }
    c.restore();
}

// Applies no transform and saves no state: drawRects calls this before its restore, so the points
// are in the rectangles' coordinates there.
void DecorationRender::strokeOutline(const std::vector<PathSegment>& outline, float width,
                                     uint32_t color) {
    if (!canvas_) return;
    __AbstractCanvas& c = *canvas_;
    c.setLineWidth(width);
    c.newPath();
    for (const PathSegment& s : outline) {
        if (s.kind == PathSegment::kMoveTo) {
            c.moveTo(s.x, s.y);
        } else {
            // Other segments hold offsets from the current point: a move to (10, 5) and then (20,
            // 0) ends at (30, 5).
            c.relLineTo(s.x, s.y);
        }
    }
    c.setStrokeColor(color);
    c.setColor(color);
    c.stroke();
}

}  // namespace qz
