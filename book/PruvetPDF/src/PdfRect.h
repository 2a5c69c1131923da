// An integer rectangle (x, y, width, height) carrying page boxes, render boxes and clips.
#pragma once

#include <iosfwd>

namespace PruvetPDF {

class Rect {
  public:
    Rect() = default;
    Rect(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}

    // The bounding box of both; an empty other changes nothing, an empty this takes the other.
    void unite(const Rect& other);
    // Overlap length over the length of the spanned range, 0 for disjoint ranges.
    double horizontalOverlap(const Rect& other) const;
    double verticalOverlap(const Rect& other) const;
    bool isHorizontallyNear(const Rect& other, int tolerance) const;
    bool isVerticallyNear(const Rect& other, int tolerance) const;
    // Strictly inside the other grown by dx left and right and dy top and bottom.
    bool isInside(const Rect& other, int dx, int dy) const;
    bool isBefore(const Rect& other, bool flag) const;
    void extendVertically(int top, int bottom);
    bool operator==(const Rect& other) const = default;

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// How many extendVertically calls left y not below their bottom.
int getRectVerticalMisses();

// X11 geometry form: WIDTHxHEIGHT, then +X+Y when both are non-zero.
std::ostream& operator<<(std::ostream& out, const Rect& rect);
std::istream& operator>>(std::istream& in, Rect& rect);

}  // namespace PruvetPDF
