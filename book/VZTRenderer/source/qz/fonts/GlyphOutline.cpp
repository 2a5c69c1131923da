// Glyph outlines: growing arrays of points, tags and contours, built with move, line, quad
// and cubic steps.
#include <cstdlib>
#include <limits>

#include "qz/fonts/Font.h"

namespace qz::fontaccess {

namespace {

constexpr uint32_t kInitialPoints = 8;
constexpr uint32_t kInitialContours = 2;

// On failure realloc leaves the old block alive and array still points to it, so the caller keeps
// its data and still has to free it.
template <typename T>
bool growArray(T*& array, uint32_t count) {
    void* grown = std::realloc(array, size_t(count) * sizeof(T));
    if (grown == nullptr) return false;
    array = static_cast<T*>(grown);
    return true;
}

}  // namespace

bool initOutline(GlyphOutline& outline) {
    // Overwrites the struct without freeing, so an outline that already owns arrays must go
    // through freeOutline first.
    outline = GlyphOutline();
    outline.points = static_cast<GlyphOutline::Point*>(
        std::malloc(kInitialPoints * sizeof(GlyphOutline::Point)));
    outline.tags = static_cast<uint8_t*>(std::malloc(kInitialPoints));
    outline.contourEnds = static_cast<uint32_t*>(std::malloc(kInitialContours * sizeof(uint32_t)));
    if (outline.points == nullptr || outline.tags == nullptr || outline.contourEnds == nullptr) {
        // All three pointers are assigned by now and free ignores null, so a partial allocation is
        // released here too.
        freeOutline(outline);
        return false;
    }
    outline.pointCapacity = kInitialPoints;
    outline.contourCapacity = kInitialContours;
    return true;
}

void freeOutline(GlyphOutline& outline) {
    std::free(outline.points);
    std::free(outline.tags);
    std::free(outline.contourEnds);
    outline = GlyphOutline();
}

// Keeps the arrays and their capacities, so the next glyph is built in the same memory.
void resetOutline(GlyphOutline& outline) {
    outline.pointCount = 0;
    outline.contourCount = 0;
}

bool addPoint(GlyphOutline& outline, float x, float y, uint8_t tag) {
    if (outline.pointCount == outline.pointCapacity) {
        const uint32_t old = outline.pointCapacity;
        // Keeps the growth below from wrapping. Under 4 a quarter rounds down to 0, hence the
        // fixed step there.
        if (old > std::numeric_limits<uint32_t>::max() / 2) return false;
        // Grow by a quarter: 8, 10, 12, 15, 18, ...
        const uint32_t capacity = old < 4 ? old + kInitialPoints : old + old / 4;
        // The capacity is raised only once both arrays have grown; if the second fails, the old
        // value still holds for both.
        if (!growArray(outline.points, capacity) || !growArray(outline.tags, capacity)) {
            return false;
        }
        outline.pointCapacity = capacity;
    }
    outline.points[outline.pointCount] = {x, y};
    outline.tags[outline.pointCount] = tag;
    ++outline.pointCount;
    return true;
}

// Stores the same tag as lineTo and starts no contour itself: closeContour must end the previous
// one first, or both run together.
bool moveTo(GlyphOutline& outline, float x, float y) {
    return addPoint(outline, x, y, 1);
}

bool lineTo(GlyphOutline& outline, float x, float y) {
    return addPoint(outline, x, y, 1);
}

// Tag 0 marks control points, 1 the points on the curve.
bool quadTo(GlyphOutline& outline, float cx, float cy, float x, float y) {
    return addPoint(outline, cx, cy, 0) && addPoint(outline, x, y, 1);
}

// Two 0 tags in a row tell a cubic from a quad's single one.
bool cubicTo(GlyphOutline& outline, float c1x, float c1y, float c2x, float c2y, float x, float y) {
    return addPoint(outline, c1x, c1y, 0) && addPoint(outline, c2x, c2y, 0) &&
           addPoint(outline, x, y, 1);
}

bool closeContour(GlyphOutline& outline) {
    if (outline.pointCount == 0) return true;
    if (outline.contourCount == outline.contourCapacity) {
        const uint32_t capacity = outline.contourCapacity + 2;
        if (!growArray(outline.contourEnds, capacity)) return false;
        outline.contourCapacity = capacity;
    }
    // Stores the index of the contour's last point, inclusive: closing after 4 points records 3.
    outline.contourEnds[outline.contourCount++] = outline.pointCount - 1;
    return true;
}

}  // namespace qz::fontaccess
