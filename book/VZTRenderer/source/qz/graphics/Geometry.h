// Value types for positions, boxes and transforms: points, rectangles with normalised edges,
// 3x3 matrices carrying a type tag, 2x2 linear transforms and horizontal shape bands.
#pragma once

#include <cstdint>

namespace qz {

struct Point {
    float x = 0.0f;
    float y = 0.0f;

    // Signed difference along the one axis that differs, or the Euclidean distance when both
    // do. Callers that need a magnitude take the absolute value.
    float distanceTo(const Point& other) const;

    bool operator==(const Point&) const = default;
};

struct LinearTransform;
struct ShapeEdge;
class Container;
template <typename T>
struct GenericMatrix33;

// An axis-aligned box. Width and height may be negative; every operation reads the normalised
// edges, and operations that build a rectangle from edges store the origin at the left/top edge.
struct Rectangle {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float left() const { return width >= 0.0f ? x : x + width; }
    float right() const { return width >= 0.0f ? x + width : x; }
    float top() const { return height >= 0.0f ? y : y + height; }
    float bottom() const { return height >= 0.0f ? y + height : y; }

    static Rectangle fromCorners(float x1, float y1, float x2, float y2);
    Point center() const;

    // False when either width is exactly 0; touching edges never intersect.
    bool intersects(const Rectangle& other) const;
    // The overlap of a and b, or the all-zero rectangle when they do not intersect.
    static Rectangle intersection(const Rectangle& a, const Rectangle& b);
    // Grows this to the bounding box of both; a rectangle of width 0 becomes a copy of other.
    void unite(const Rectangle& other);

    float distanceSquared(const Point& p) const;
    Point clampPoint(const Point& p) const;
    bool nearlyEquals(const Rectangle& other, float tolerance) const;

    // Maps the two corners (x, y) and (x + width, y + height); nothing is normalised.
    static Rectangle transform(const Rectangle& rect, const GenericMatrix33<double>& m);

    // Narrow this line box so that it no longer overlaps the obstacle; when that would narrow
    // it and there is room of at least minHeight above the obstacle, the box is shortened
    // instead. True when the box changed.
    bool avoidRect(const Rectangle& obstacle, float minHeight);
    bool avoidShapeEdge(const ShapeEdge& edge, float minHeight);
    bool overlapsShapeEdge(const ShapeEdge& edge) const;

    bool operator==(const Rectangle&) const = default;
};

// x' = a·x + b·y, y' = c·x + d·y.
struct LinearTransform {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;

    // The shared identity instance, built once when the library loads.
    static const LinearTransform& identity();

    bool isIdentity() const;
    // This becomes the transform that applies this first and other second.
    void thenApply(const LinearTransform& other);
    // This becomes the transform that applies other first and this second.
    void applyAfter(const LinearTransform& other);

    bool operator==(const LinearTransform&) const = default;
};

// One horizontal band of a non-rectangular shape: from y to y + height, bounded on the left by
// the line (leftTop, y)-(leftBottom, y + height) and on the right by (rightTop, y)-(rightBottom,
// y + height).
struct ShapeEdge {
    float y = 0.0f;
    float height = 0.0f;
    float leftTop = 0.0f;
    float leftBottom = 0.0f;
    float rightTop = 0.0f;
    float rightBottom = 0.0f;
    // Carried with the record for its owner; the operations here leave it alone.
    uint32_t extra = 0;
    // The container the band belongs to (not owned); may be null.
    const Container* owner = nullptr;

    float leftXAt(float atY, bool clamp) const;
    float rightXAt(float atY, bool clamp) const;
    float minLeftX(float y1, float y2) const;
    float maxRightX(float y1, float y2) const;
    float topWidth() const { return rightTop - leftTop; }
    float bottomWidth() const { return rightBottom - leftBottom; }
    float bandHeight() const { return (y + height) - y; }

    ShapeEdge translated(float dx, float dy) const;
    void translate(float dx, float dy);
    ShapeEdge scaled(float sx, float sy) const;

    // The outermost left bound (the smaller of leftTop and leftBottom) and right bound.
    float getLeft() const { return leftBottom < leftTop ? leftBottom : leftTop; }
    float getRight() const { return rightBottom > rightTop ? rightBottom : rightTop; }
    // Whether the owner floats; stores the owner's float clearing (the symbol `none` without
    // an owner or the property) into clear when it is not null.
    bool getFloatProperty(uint32_t* clear) const;
};

// Type tags of GenericMatrix33: they let every operation skip work.
enum MatrixType : int32_t {
    kMatrixIdentity = 0,
    kMatrixScale = 1,        // diagonal linear part, not the identity, no translation
    kMatrixTranslation = 2,  // linear part identity
    kMatrixAffine = 3,       // any other matrix whose last column is (0, 0, 1)
    kMatrixProjective = 4,   // last column not (0, 0, 1), or the all-zero "no inverse" value
};

template <typename T>
struct Vector3 {
    T x;
    T y;
    T w;
};

// Row-major 3x3 matrix for row vectors: (x, y, w) maps to
// (x·m00 + y·m10 + w·m20, x·m01 + y·m11 + w·m21, x·m02 + y·m12 + w·m22).
template <typename T>
struct GenericMatrix33 {
    T m00 = 1, m01 = 0, m02 = 0;
    T m10 = 0, m11 = 1, m12 = 0;
    T m20 = 0, m21 = 0, m22 = 1;
    int32_t type = kMatrixIdentity;

    constexpr GenericMatrix33() = default;

    static GenericMatrix33 zero();
    static GenericMatrix33 translation(T tx, T ty);
    // m00 = a, m10 = b, m01 = c, m11 = d.
    static GenericMatrix33 fromLinear(T a, T b, T c, T d);
    static GenericMatrix33 fromLinearAndTranslation(const LinearTransform& t, T tx, T ty);
    static const GenericMatrix33& identity();

    Vector3<T> transformPoint(T x, T y, T w) const;

    // result = b × a: the transform that applies b first and then a. result may alias a or b.
    static void multiply(GenericMatrix33& result, const GenericMatrix33& a,
                         const GenericMatrix33& b);
    // this = other × this: other is applied before the transform already held.
    GenericMatrix33& operator*=(const GenericMatrix33& other);

    // The inverse, or the all-zero matrix (tag 4) when the matrix is projective or an axis
    // of its linear part collapses.
    GenericMatrix33 inverted() const;

    void setTranslateX(T tx);
    void setTranslateY(T ty);
    void setTranslation(T tx, T ty);

    bool isNearIdentityLinear() const;

    // Recompute the tag from the elements (classify also detects projective matrices).
    void classify();
    void classifyAffine();

    bool operator==(const GenericMatrix33&) const = default;
};

extern template struct GenericMatrix33<double>;

}  // namespace qz
