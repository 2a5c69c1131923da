// Easing curves of the view animations, each taking (elapsed t, duration d, start b, change c),
// and the snapped distances that slides compare against their stop distances.
#pragma once

#include <cstdint>

#include "qz/graphics/Geometry.h"

namespace qz {

// x < 1: b + c/2·x²; otherwise b − c/2·((x − 1)(x − 3) − 1), with x = 2t/d.
double easeInOutQuad(int64_t t, int64_t d, double b, double c);
Point easeInOutQuad(int64_t t, int64_t d, Point b, Point c);
// x < 1: b + c/2·2^(10(x − 1)); otherwise b + c/2·(2 − 2^(−10(x − 1))). No end-point case:
// at t = d it gives b + c·(1 − 1/2048).
Point easeInOutExpo(int64_t t, int64_t d, Point b, Point c);
// b + (t/d)·c.
Point easeLinear(int64_t t, int64_t d, Point b, Point c);

// floor((x + 0.00001) / 0.0001) · 0.0001.
float snapCoordinate(double x);
// The length of the point after snapping both coordinates.
double snappedLength(Point p);

// Point arithmetic of the animations.
inline Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
inline Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
inline Point operator*(double k, Point p) {
    return {static_cast<float>(k * p.x), static_cast<float>(k * p.y)};
}

}  // namespace qz
