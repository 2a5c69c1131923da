// The easing curves and snapped distances of the view animations.
#include "qz/graphics/Easing.h"

#include <cmath>

namespace qz {

namespace {

// With no time to run, a curve is at its end.
double progress2(int64_t t, int64_t d) {
    // Time becomes x, which runs from 0 to 2 over the duration, and the two halves of each eased
    // curve meet at x = 1 with b + c/2. The point versions apply one x to both coordinates. Times
    // beyond d are not clamped: at x = 3 the quadratic curve is back at b + c/2.
    return d > 0 ? 2.0 * static_cast<double>(t) / static_cast<double>(d) : 2.0;
}

double quad(double x, double b, double c) {
    if (x < 1.0) return b + c / 2.0 * x * x;
    return b - c / 2.0 * ((x - 1.0) * (x - 3.0) - 1.0);
}

double expo(double x, double b, double c) {
    // At x = 0 this is b + c/2048, so the curve starts slightly past b.
    if (x < 1.0) return b + c / 2.0 * std::pow(2.0, 10.0 * (x - 1.0));
    return b + c / 2.0 * (2.0 - std::pow(2.0, -10.0 * (x - 1.0)));
}

}  // namespace

double easeInOutQuad(int64_t t, int64_t d, double b, double c) {
    return quad(progress2(t, d), b, c);
}

Point easeInOutQuad(int64_t t, int64_t d, Point b, Point c) {
    const double x = progress2(t, d);
    return {static_cast<float>(quad(x, b.x, c.x)), static_cast<float>(quad(x, b.y, c.y))};
}

Point easeInOutExpo(int64_t t, int64_t d, Point b, Point c) {
    const double x = progress2(t, d);
    return {static_cast<float>(expo(x, b.x, c.x)), static_cast<float>(expo(x, b.y, c.y))};
}

Point easeLinear(int64_t t, int64_t d, Point b, Point c) {
    const double f = d > 0 ? static_cast<double>(t) / static_cast<double>(d) : 1.0;
    return {static_cast<float>(b.x + f * c.x), static_cast<float>(b.y + f * c.y)};
}

float snapCoordinate(double x) {
    // The small addend lifts values just under a grid line onto it: 0.499995 becomes 0.5.
    return static_cast<float>(std::floor((x + 0.00001) / 0.0001) * 0.0001);
}

double snappedLength(Point p) {
    return std::hypot(static_cast<double>(snapCoordinate(p.x)),
                      static_cast<double>(snapCoordinate(p.y)));
}

}  // namespace qz
