// Value types for positions, boxes and transforms: points, rectangles with normalised edges,
// 3x3 matrices carrying a type tag, 2x2 linear transforms and horizontal shape bands.
#include "qz/graphics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace qz {

namespace {

// Boxes, bands and matrices are plain values here, changed in place or returned as copies. A
// rectangle gives way to an obstacle or a sloping band by testing for overlap, keeping the wider
// free side, or shortening itself when enough height remains above. Matrices act on row vectors,
// with the translation in m20 and m21, and carry a type tag that transformPoint, multiply and
// inverted use for shortcuts. The tag must therefore match the elements, so whoever writes an
// element directly has to classify again.
constexpr double kMatrixEpsilon = 1e-4;
constexpr double kShapeTolerance = 1e-4;

bool isSmall(double v) {
    return std::fabs(v) < kMatrixEpsilon;
}

// Both constants are initialised at compile time, so static initialisers elsewhere can already use
// the references that the identity functions return.
constinit const LinearTransform kIdentityTransform{};
constinit const GenericMatrix33<double> kIdentityMatrix{};

// The x of the line through (topX, bandY) and (bottomX, bandY + height) at height atY.
float bandX(const ShapeEdge& e, float topX, float bottomX, float atY, bool clamp) {
    const float bandBottom = e.y + e.height;
    if (clamp) {
        // Clamping keeps the result between topX and bottomX; without it the side is extended as
        // an endless line.
        atY = std::min(std::max(atY, e.y), bandBottom);
    }
    const float span = e.y - bandBottom;
    if (span == 0.0f) {
        // A band without height has one x per side; the formula would divide 0 by 0.
        return topX;
    }
    // A band at y = 100 with height 50, topX = 10 and bottomX = 30 gives a factor of 0.5 at atY =
    // 125, hence x = 20.
    return bottomX + (topX - bottomX) * ((atY - bandBottom) / span);
}

}  // namespace

// ---- Point ----

float Point::distanceTo(const Point& other) const {
    // Points that share a coordinate give the signed difference along the other axis, negative
    // when the other point has the smaller value; the root is taken only for diagonal distances.
    if (x == other.x) {
        return y == other.y ? 0.0f : other.y - y;
    }
    if (y == other.y) {
        return other.x - x;
    }
    const float dx = other.x - x;
    const float dy = other.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

// ---- Rectangle ----

Rectangle Rectangle::fromCorners(float x1, float y1, float x2, float y2) {
    // The corners may come in any order: (10, 8) and (4, 2) give a box at (4, 2) that is 6 wide
    // and 6 high.
    const float l = std::min(x1, x2);
    const float t = std::min(y1, y2);
    return Rectangle{l, t, std::max(x1, x2) - l, std::max(y1, y2) - t};
}

Point Rectangle::center() const {
    return Point{x + width * 0.5f, y + height * 0.5f};
}

bool Rectangle::intersects(const Rectangle& other) const {
    // Zero width means empty and never intersects. The comparisons below also treat boxes that
    // merely touch as separate.
    if (width == 0.0f || other.width == 0.0f) {
        return false;
    }
    if (bottom() <= other.top() || top() >= other.bottom()) {
        return false;
    }
    if (right() <= other.left()) {
        return false;
    }
    return left() < other.right();
}

Rectangle Rectangle::intersection(const Rectangle& a, const Rectangle& b) {
    // This test keeps the subtractions below from producing a negative size.
    if (!a.intersects(b)) {
        return Rectangle{};
    }
    const float l = std::max(a.left(), b.left());
    const float t = std::max(a.top(), b.top());
    return Rectangle{l, t, std::min(a.right(), b.right()) - l,
                     std::min(a.bottom(), b.bottom()) - t};
}

void Rectangle::unite(const Rectangle& other) {
    // An empty box takes over the other one whole; otherwise its own position would be drawn into
    // the union.
    if (width == 0.0f) {
        *this = other;
        return;
    }
    const float l = std::min(left(), other.left());
    const float t = std::min(top(), other.top());
    const float r = std::max(right(), other.right());
    const float b = std::max(bottom(), other.bottom());
    *this = Rectangle{l, t, r - l, b - t};
}

// Measures to the nearest point of the box and is 0 inside it. For a box from 0 to 10 on both
// axes, the point (13, 14) gives 9 + 16 = 25.
float Rectangle::distanceSquared(const Point& p) const {
    float dx = 0.0f;
    float dy = 0.0f;
    if (p.x < left()) {
        dx = left() - p.x;
    } else if (p.x > right()) {
        dx = p.x - right();
    }
    if (p.y < top()) {
        dy = top() - p.y;
    } else if (p.y > bottom()) {
        dy = p.y - bottom();
    }
    return dx * dx + dy * dy;
}

Point Rectangle::clampPoint(const Point& p) const {
    Point r = p;
    if (r.x < left()) r.x = left();
    if (r.x > right()) r.x = right();
    if (r.y < top()) r.y = top();
    if (r.y > bottom()) r.y = bottom();
    return r;
}

bool Rectangle::nearlyEquals(const Rectangle& o, float tolerance) const {
    // The comparison is strict, so with a tolerance of 0 not even equal boxes match.
    return std::fabs(width - o.width) < tolerance && std::fabs(height - o.height) < tolerance &&
           std::fabs(x - o.x) < tolerance && std::fabs(y - o.y) < tolerance;
}

Rectangle Rectangle::transform(const Rectangle& rect, const GenericMatrix33<double>& m) {
    if (m.type == kMatrixIdentity) {
        return rect;
    }
    // Only two opposite corners are mapped, which describes the result fully for scaling and
    // translation. A mirroring matrix yields a negative size: m00 = -1 turns a width of 10 into
    // -10.
    const auto p1 = m.transformPoint(rect.x, rect.y, 1.0);
    const auto p2 =
        m.transformPoint(double(rect.x) + rect.width, double(rect.y) + rect.height, 1.0);
    return Rectangle{float(p1.x), float(p1.y), float(p2.x - p1.x), float(p2.y - p1.y)};
}

// Shrinks the box to clear the obstacle and returns whether it changed. The free strip beside the
// obstacle is worked out first, but it is applied only if the box cannot be shortened instead.
bool Rectangle::avoidRect(const Rectangle& obstacle, float minHeight) {
    if (bottom() <= obstacle.top() || top() >= obstacle.bottom()) {
        return false;
    }
    const float L = left();
    const float R = right();
    const float oL = obstacle.left();
    const float oR = obstacle.right();
    float newLeft;
    float newWidth;
    // The obstacle lies strictly inside the box's width, so the wider side is kept and a tie goes
    // left. For a box from 0 to 100 and an obstacle from 30 to 50, the right part from 50 to 100
    // remains.
    if (oL > L && R > oR) {
        const float leftSpace = oL - L;
        const float rightSpace = R - oR;
        if (leftSpace < rightSpace) {
            newLeft = oR;
            newWidth = rightSpace;
        } else {
            newLeft = L;
            newWidth = leftSpace;
        }
    } else if (oL > L) {
        newLeft = L;
        // The minimum covers an obstacle that starts beyond the right edge; the full width then
        // stays.
        newWidth = std::min(R, oL) - L;
    } else if (oR >= R) {
        // The obstacle spans the whole width, so nothing is left beside it.
        newLeft = L;
        newWidth = 0.0f;
    } else {
        newLeft = std::max(oR, L);
        newWidth = R - newLeft;
    }
    const float boxTop = top();
    const float boxHeight = bottom() - boxTop;
    // Keeping the full width takes precedence when narrowing would be needed and at least
    // minHeight fits above the obstacle. With a box 100 high from y = 0, an obstacle at 60 and
    // minHeight 40, the height becomes 60. A minHeight of 0 turns this off.
    if (newWidth != width && minHeight > 0.0f && minHeight < boxHeight) {
        const float room = obstacle.top() - boxTop;
        if (room >= minHeight) {
            y = boxTop;
            height = room;
            return true;
        }
    }
    if (newLeft != x || newWidth != width) {
        x = newLeft;
        width = newWidth;
        return true;
    }
    return false;
}

bool Rectangle::overlapsShapeEdge(const ShapeEdge& edge) const {
    const double t = top();
    const double b = bottom();
    // Overlaps thinner than the tolerance count as none, so a box that has just been fitted
    // against a band is not cut again because of rounding.
    if (double(edge.y) + edge.height - t < kShapeTolerance || b - edge.y < kShapeTolerance) {
        return false;
    }
    // The band's outermost extent within the box's height is what counts, so a box beside the
    // narrow end of a slope is still judged by the wider end it reaches.
    const double minL = edge.minLeftX(bottom(), top());
    const double maxR = edge.maxRightX(bottom(), top());
    if (double(right()) - minL < kShapeTolerance) {
        return false;
    }
    return maxR - left() >= kShapeTolerance;
}

// Does for a sloping band what avoidRect does for a rectangle, using the band's outermost x values
// over the box's original height.
bool Rectangle::avoidShapeEdge(const ShapeEdge& edge, float minHeight) {
    if (!overlapsShapeEdge(edge)) {
        return false;
    }
    const float minL = edge.minLeftX(bottom(), top());
    const float maxR = edge.maxRightX(bottom(), top());
    const float L = left();
    const float R = right();
    float newX = L;
    float newWidth = R - L;
    auto moveRightOfBand = [&] {
        // The width comes to R - maxR, held at 0 when the band reaches past the right edge.
        newX = maxR;
        newWidth = std::max(0.0f, (R - L) - (maxR - L));
    };
    auto keepLeftPart = [&] { newWidth = std::max(0.0f, minL - L); };
    if (L > minL) {
        if (L > maxR) {
            newWidth = 0.0f;
        } else {
            moveRightOfBand();
        }
    } else if (R > maxR) {
        // The band lies inside the box; as in avoidRect, the wider side wins and a tie keeps the
        // left part.
        const float leftSpace = minL - L;
        const float rightSpace = R - maxR;
        if (leftSpace < rightSpace) {
            moveRightOfBand();
        } else {
            keepLeftPart();
        }
    } else {
        keepLeftPart();
    }
    const float boxTop = top();
    const float boxHeight = bottom() - boxTop;
    if (newWidth != width && minHeight > 0.0f && minHeight < boxHeight) {
        // The room is measured to the band's top, whatever the slope of its sides.
        const float room = edge.y - boxTop;
        if (room >= minHeight) {
            y = boxTop;
            height = room;
            return true;
        }
    }
    if (newX != x || newWidth != width) {
        x = newX;
        width = newWidth;
        return true;
    }
    return false;
}

// ---- LinearTransform ----

const LinearTransform& LinearTransform::identity() {
    return kIdentityTransform;
}

bool LinearTransform::isIdentity() const {
    // The address check is a shortcut for the shared constant; the element comparison is exact,
    // with no tolerance.
    return this == &kIdentityTransform || (a == 1.0f && b == 0.0f && c == 0.0f && d == 1.0f);
}

// Makes this transform act first and o second, where x becomes a·x + b·y and y becomes c·x + d·y.
// Doubling x and then applying a swap of the axes maps (x, y) to (y, 2x).
void LinearTransform::thenApply(const LinearTransform& o) {
    if (o.isIdentity()) {
        return;
    }
    if (isIdentity()) {
        *this = o;
        return;
    }
    // The old elements are still needed after a and b have been overwritten.
    const LinearTransform t = *this;
    a = t.a * o.a + t.c * o.b;
    b = t.b * o.a + t.d * o.b;
    c = t.a * o.c + t.c * o.d;
    d = t.b * o.c + t.d * o.d;
}

// The opposite order to thenApply: o acts first. Doubling x after a swap maps (x, y) to (2y, x).
void LinearTransform::applyAfter(const LinearTransform& o) {
    if (o.isIdentity()) {
        return;
    }
    if (isIdentity()) {
        *this = o;
        return;
    }
    const LinearTransform t = *this;
    a = t.a * o.a + t.b * o.c;
    b = t.a * o.b + t.b * o.d;
    c = t.c * o.a + t.d * o.c;
    d = t.c * o.b + t.d * o.d;
}

// ---- ShapeEdge ----

float ShapeEdge::leftXAt(float atY, bool clamp) const {
    return bandX(*this, leftTop, leftBottom, atY, clamp);
}

float ShapeEdge::rightXAt(float atY, bool clamp) const {
    return bandX(*this, rightTop, rightBottom, atY, clamp);
}

// The side is a straight line, so its smallest x over a height range lies at one of the two ends.
// Heights outside the band are clamped to it, and y1 and y2 may come in either order.
float ShapeEdge::minLeftX(float y1, float y2) const {
    const float a = leftXAt(y1, true);
    const float b = leftXAt(y2, true);
    return b < a ? b : a;
}

float ShapeEdge::maxRightX(float y1, float y2) const {
    const float a = rightXAt(y1, true);
    const float b = rightXAt(y2, true);
    return b > a ? b : a;
}

ShapeEdge ShapeEdge::translated(float dx, float dy) const {
    ShapeEdge e = *this;
    e.translate(dx, dy);
    return e;
}

void ShapeEdge::translate(float dx, float dy) {
    y += dy;
    leftTop += dx;
    leftBottom += dx;
    rightTop += dx;
    rightBottom += dx;
}

// Scales about the origin, so the band's position changes along with its size.
ShapeEdge ShapeEdge::scaled(float sx, float sy) const {
    ShapeEdge e = *this;
    e.y *= sy;
    e.height *= sy;
    e.leftTop *= sx;
    e.leftBottom *= sx;
    e.rightTop *= sx;
    e.rightBottom *= sx;
    return e;
}

// ---- GenericMatrix33 ----

template <typename T>
const GenericMatrix33<T>& GenericMatrix33<T>::identity() {
    // The constant holds doubles, which ties this function to the double instantiation at the end.
    return kIdentityMatrix;
}

template <typename T>
GenericMatrix33<T> GenericMatrix33<T>::zero() {
    GenericMatrix33 m;
    // A fresh matrix is the identity, so only the diagonal has to be cleared. The projective tag
    // fits because m22 is no longer 1.
    m.m00 = m.m11 = m.m22 = 0;
    m.type = kMatrixProjective;
    return m;
}

template <typename T>
GenericMatrix33<T> GenericMatrix33<T>::translation(T tx, T ty) {
    GenericMatrix33 m;
    m.m20 = tx;
    m.m21 = ty;
    // The zero test is exact here, while classifyAffine ignores offsets below 1e-4, so a later
    // classification may turn a tiny translation into the identity.
    m.type = (tx == 0 && ty == 0) ? kMatrixIdentity : kMatrixTranslation;
    return m;
}

template <typename T>
GenericMatrix33<T> GenericMatrix33<T>::fromLinear(T a, T b, T c, T d) {
    GenericMatrix33 m;
    m.m00 = a;
    // b goes to m10 and c to m01, so that the row vector product gives x = a·x + b·y, matching
    // LinearTransform.
    m.m10 = b;
    m.m01 = c;
    m.m11 = d;
    m.classifyAffine();
    return m;
}

template <typename T>
GenericMatrix33<T> GenericMatrix33<T>::fromLinearAndTranslation(const LinearTransform& t, T tx,
                                                                T ty) {
    GenericMatrix33 m;
    m.m00 = t.a;
    m.m10 = t.b;
    m.m01 = t.c;
    m.m11 = t.d;
    m.m20 = tx;
    m.m21 = ty;
    m.classifyAffine();
    return m;
}

template <typename T>
Vector3<T> GenericMatrix33<T>::transformPoint(T x, T y, T w) const {
    // w = 1 transforms a position and w = 0 a direction, which the translation leaves alone. The
    // result is not divided by its w.
    if (type == kMatrixIdentity) {
        return Vector3<T>{x, y, w};
    }
    return Vector3<T>{x * m00 + y * m10 + w * m20, x * m01 + y * m11 + w * m21,
                      x * m02 + y * m12 + w * m22};
}

template <typename T>
void GenericMatrix33<T>::multiply(GenericMatrix33& result, const GenericMatrix33& a,
                                  const GenericMatrix33& b) {
    // For row vectors the product b × a applies b first and a second. Here the other operand is
    // copied together with its tag.
    if (a.type == kMatrixIdentity) {
        result = b;
        return;
    }
    if (b.type == kMatrixIdentity) {
        result = a;
        return;
    }
    // Full product b × a into a zero-initialised temporary, so result may alias an operand.
    GenericMatrix33 p = zero();
    // The nine elements are walked row by row starting at m00, so this relies on their order in
    // the struct.
    const T* bm = &b.m00;
    const T* am = &a.m00;
    T* pm = &p.m00;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            T s = 0;
            for (int k = 0; k < 3; ++k) {
                s += bm[i * 3 + k] * am[k * 3 + j];
            }
            pm[i * 3 + j] = s;
        }
    }
    // The tag follows from the operands' tags and not from the values: scaling by 2 and then by
    // 0.5 is still tagged as a scale.
    if (a.type == kMatrixProjective || b.type == kMatrixProjective) {
        p.type = kMatrixProjective;
    } else if (a.type == kMatrixScale && b.type == kMatrixScale) {
        p.type = kMatrixScale;
    } else if (a.type == kMatrixTranslation && b.type == kMatrixTranslation) {
        p.type = kMatrixTranslation;
    } else {
        p.m02 = 0;
        p.m12 = 0;
        p.m22 = 1;
        p.type = kMatrixAffine;
    }
    result = p;
}

template <typename T>
GenericMatrix33<T>& GenericMatrix33<T>::operator*=(const GenericMatrix33& other) {
    // The other matrix therefore acts before this one: a translation by 10 multiplied by a scale
    // of 2 takes x = 1 to 12, not 22.
    multiply(*this, *this, other);
    return *this;
}

template <typename T>
GenericMatrix33<T> GenericMatrix33<T>::inverted() const {
    // A projective matrix, or one with a row that vanishes within 1e-4, yields the zero matrix;
    // callers can tell a failed inversion by its projective tag.
    if (type == kMatrixProjective || (isSmall(m00) && isSmall(m01)) ||
        (isSmall(m10) && isSmall(m11))) {
        return zero();
    }
    if (type == kMatrixIdentity) {
        return *this;
    }
    GenericMatrix33 r = zero();
    if (type == kMatrixScale) {
        r.m00 = 1 / m00;
        r.m11 = 1 / m11;
    } else if (isSmall(m10) && isSmall(m01)) {
        // Without rotation each axis is undone alone: m00 = 2 and m20 = 10 give 0.5 and -5, which
        // takes 12 back to 1.
        r.m00 = 1 / m00;
        r.m11 = 1 / m11;
        r.m20 = -m20 / m00;
        r.m21 = -m21 / m11;
    } else if (isSmall(m00) && isSmall(m11)) {
        // In a quarter turn the axes trade places, so each offset is divided by the other axis's
        // factor. The general case below would divide by an m11 near zero.
        r.m01 = 1 / m10;
        r.m10 = 1 / m01;
        r.m20 = -m21 / m01;
        r.m21 = -m20 / m10;
    } else {
        // Cofactor inverse; the intermediate quotients are kept in single precision.
        const T h = float(m10 / m11);
        // Subtracting h times the y equation from the x equation removes y; l is the reciprocal of
        // the factor left on x, and k carries the translation through the same step.
        const T l = float(1 / (m00 - h * m01));
        const T m01l = float(m01 * l);
        const T k = float(h * m21 - m20);
        r.m00 = l;
        r.m10 = -h * l;
        r.m01 = -m01l / m11;
        r.m11 = (1 + m01l * h) / m11;
        r.m20 = k * l;
        r.m21 = (-m21 - m01l * k) / m11;
    }
    r.m02 = 0;
    r.m12 = 0;
    r.m22 = 1;
    // r still has the projective tag from zero(), and with it could not be inverted again.
    r.classifyAffine();
    return r;
}

template <typename T>
void GenericMatrix33<T>::setTranslateX(T tx) {
    m20 = tx;
    classify();
}

template <typename T>
void GenericMatrix33<T>::setTranslateY(T ty) {
    m21 = ty;
    classify();
}

template <typename T>
void GenericMatrix33<T>::setTranslation(T tx, T ty) {
    // An unchanged offset leaves the tag as it is, without classifying again.
    if (tx == m20 && ty == m21) {
        return;
    }
    m20 = tx;
    m21 = ty;
    classify();
}

template <typename T>
bool GenericMatrix33<T>::isNearIdentityLinear() const {
    // Much looser than kMatrixEpsilon and blind to translation: a factor of 1.005 passes, 1.02
    // does not.
    const double tol = double(0.01f);
    return std::fabs(m00 - 1) < tol && std::fabs(m10) < tol && std::fabs(m01) < tol &&
           std::fabs(m11 - 1) < tol;
}

template <typename T>
void GenericMatrix33<T>::classify() {
    // The last column is compared exactly, so the slightest deviation from 0, 0, 1 counts as
    // projective.
    if (m02 != 0 || m12 != 0 || m22 != 1) {
        type = kMatrixProjective;
        return;
    }
    classifyAffine();
}

template <typename T>
void GenericMatrix33<T>::classifyAffine() {
    // Any off-diagonal element counts as rotation, shears included, while a mirroring m00 = -1 is
    // still a scale.
    const bool rotated = !(isSmall(m10) && isSmall(m01));
    const bool nonIdentity =
        rotated || std::fabs(m00 - 1) >= kMatrixEpsilon || std::fabs(m11 - 1) >= kMatrixEpsilon;
    const bool translated = std::fabs(m20) >= kMatrixEpsilon || std::fabs(m21) >= kMatrixEpsilon;
    // A scale with an offset has to be affine, because inverted drops the translation of anything
    // tagged kMatrixScale.
    if (nonIdentity && translated) {
        type = kMatrixAffine;
    } else if (nonIdentity) {
        type = rotated ? kMatrixAffine : kMatrixScale;
    } else if (translated) {
        type = kMatrixTranslation;
    } else {
        type = kMatrixIdentity;
    }
}

// The member templates are defined in this source file, so this instantiation is what makes them
// available for linking elsewhere.
template struct GenericMatrix33<double>;

}  // namespace qz
