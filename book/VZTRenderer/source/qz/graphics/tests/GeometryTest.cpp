// Tests of the geometry types: rectangles, points and shape edges.
#include <gtest/gtest.h>

#include "qz/graphics/Geometry.h"

namespace qz {
namespace {

using M = GenericMatrix33<double>;

TEST(Rectangle, EdgesAreNormalised) {
    // A negative size extends to the left of x or above y: x 10 with width -4 covers 6 to 10. The
    // edge getters put the smaller value first.
    const Rectangle r{10, 20, -4, -6};
    EXPECT_FLOAT_EQ(r.left(), 6);
    EXPECT_FLOAT_EQ(r.right(), 10);
    EXPECT_FLOAT_EQ(r.top(), 14);
    EXPECT_FLOAT_EQ(r.bottom(), 20);
}

struct IntersectCase {
    const char* name;
    Rectangle a;
    Rectangle b;
    bool expected;
};

class RectangleIntersects : public ::testing::TestWithParam<IntersectCase> {};

TEST_P(RectangleIntersects, MatchesTable) {
    const auto& c = GetParam();
    EXPECT_EQ(c.a.intersects(c.b), c.expected) << c.name;
    // Run a second time with the operands exchanged, as the answer must not depend on which
    // rectangle is asked.
    EXPECT_EQ(c.b.intersects(c.a), c.expected) << c.name << " (swapped)";
}

// The two axes differ for empty rectangles: zero width never counts as an overlap here, while zero
// height strictly inside the other does. Touching edges are no overlap on either axis.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectangleIntersects,
    ::testing::Values(
        IntersectCase{"overlap", {0, 0, 10, 10}, {5, 5, 10, 10}, true},
        IntersectCase{"zero width inside", {2, 2, 0, 5}, {0, 0, 10, 10}, false},
        IntersectCase{"zero height strictly inside", {2, 5, 4, 0}, {0, 0, 10, 10}, true},
        IntersectCase{"shared vertical edge", {0, 0, 10, 10}, {10, 0, 5, 5}, false},
        IntersectCase{"shared horizontal edge", {0, 0, 10, 10}, {0, 10, 5, 5}, false},
        IntersectCase{"negative sizes normalised", {10, 10, -10, -10}, {5, 5, 10, 10}, true},
        IntersectCase{"disjoint", {0, 0, 1, 1}, {5, 5, 1, 1}, false}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "zero width inside" becomes
        // zero_width_inside. The cast to unsigned char matters because isalnum is undefined for
        // negative char values.
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(Rectangle, IntersectionOfTouchingRectanglesIsZero) {
    // Rectangles that only touch give the all-zero rectangle, not a zero-width one placed at x 10.
    EXPECT_EQ(Rectangle::intersection({0, 0, 10, 10}, {10, 0, 5, 5}), Rectangle{});
    // x runs from max(0, 5) to min(10, 15) and y from max(0, -5) to min(10, 5), which leaves 5, 0
    // with size 5 by 5.
    EXPECT_EQ(Rectangle::intersection({0, 0, 10, 10}, {5, -5, 10, 10}), (Rectangle{5, 0, 5, 5}));
    EXPECT_EQ(Rectangle::intersection({10, 10, -10, -10}, {5, 5, 10, 10}), (Rectangle{5, 5, 5, 5}));
}

TEST(Rectangle, UniteTestsOnlyThisWidth) {
    // A width of 0 makes this rectangle count as empty, so it is replaced by the argument, even
    // when the argument is empty as well and the position 3, 3 is lost.
    Rectangle zeroWidth{3, 3, 0, 9};
    zeroWidth.unite(Rectangle{});
    EXPECT_EQ(zeroWidth, Rectangle{});

    // Zero height does not count as empty: the line at y 5 takes part, and the union runs from
    // min(5, 8) = 5 to max(5, 12) = 12, a height of 7.
    Rectangle zeroHeight{0, 5, 10, 0};
    zeroHeight.unite(Rectangle{2, 8, 3, 4});
    EXPECT_EQ(zeroHeight, (Rectangle{0, 5, 10, 7}));

    // The negative size is normalised first, to 5..10 on both axes, so the union with 0..1 covers
    // 0..10 and has positive sizes.
    Rectangle negative{10, 10, -5, -5};
    negative.unite(Rectangle{0, 0, 1, 1});
    EXPECT_EQ(negative, (Rectangle{0, 0, 10, 10}));
}

TEST(Rectangle, FromCornersAndCenter) {
    // The arguments are two opposite corners in any order; the smaller coordinate becomes the
    // origin.
    EXPECT_EQ(Rectangle::fromCorners(10, 20, 0, 5), (Rectangle{0, 5, 10, 15}));
    // Half the signed height is added, 0 + -4 / 2 = -2, so negative sizes need no normalising
    // here.
    EXPECT_EQ((Rectangle{0, 0, 10, -4}).center(), (Point{5, -2}));
}

TEST(Rectangle, DistanceSquaredAndClamp) {
    const Rectangle r{0, 0, 10, 10};
    EXPECT_FLOAT_EQ(r.distanceSquared({10, 10}), 0);  // edges count as inside
    // The result is squared, so compare it with a squared limit: 3 to the right gives 9, and 3
    // right with 4 below gives 9 + 16 = 25.
    EXPECT_FLOAT_EQ(r.distanceSquared({13, 5}), 9);
    EXPECT_FLOAT_EQ(r.distanceSquared({5, -2}), 4);
    EXPECT_FLOAT_EQ(r.distanceSquared({13, 14}), 25);
    // The axes are clamped separately: x -3 rises to 0 and y 14 falls to 10.
    EXPECT_EQ(r.clampPoint({-3, 14}), (Point{0, 10}));
    EXPECT_EQ(r.clampPoint({4, 5}), (Point{4, 5}));
}

TEST(Rectangle, NearlyEqualsIsStrict) {
    const Rectangle r{0, 0, 10, 10};
    EXPECT_TRUE(r.nearlyEquals({0.5f, 0, 10, 10}, 1.0f));
    // A difference equal to the tolerance already fails; it has to be smaller.
    EXPECT_FALSE(r.nearlyEquals({1.0f, 0, 10, 10}, 1.0f));
}

TEST(Rectangle, TransformMapsTwoCornersWithoutNormalising) {
    const Rectangle r{0, 0, 10, 5};
    const M mirror = M::fromLinear(-1, 0, 0, 1);
    // Only the corners (0, 0) and (10, 5) are mapped. The mirror sends the second to (-10, 5), and
    // the width stays negative, so callers that need positive sizes must go through the edge
    // getters.
    EXPECT_EQ(Rectangle::transform(r, mirror), (Rectangle{0, 0, -10, 5}));
    EXPECT_EQ(Rectangle::transform(r, M::translation(3, 4)), (Rectangle{3, 4, 10, 5}));
    EXPECT_EQ(Rectangle::transform(r, M{}), r);
}

TEST(Point, DistanceIsSignedAlongOneAxis) {
    // With equal x the result is the signed difference in y, -4 - 1 = -5, and with equal y the one
    // in x, 1 - 3 = -2. Otherwise it is the ordinary length, which has no sign.
    EXPECT_FLOAT_EQ((Point{3, 1}).distanceTo({3, -4}), -5);
    EXPECT_FLOAT_EQ((Point{3, 1}).distanceTo({1, 1}), -2);
    EXPECT_FLOAT_EQ((Point{0, 0}).distanceTo({3, 4}), 5);
    EXPECT_FLOAT_EQ((Point{2, 2}).distanceTo({2, 2}), 0);
}

TEST(Rectangle, AvoidRectCases) {
    // Obstacle centred: a tie keeps the left part.
    Rectangle box{0, 0, 100, 20};
    // The last argument is the height that must remain free above the obstacle for a cut in
    // height. The free widths are 40 on the left and 100 - 60 = 40 on the right.
    EXPECT_TRUE(box.avoidRect({40, 0, 20, 20}, 0));
    EXPECT_EQ(box, (Rectangle{0, 0, 40, 20}));

    // More room on the right: keep the right part.
    box = {0, 0, 100, 20};
    EXPECT_TRUE(box.avoidRect({10, 0, 20, 20}, 0));
    EXPECT_EQ(box, (Rectangle{30, 0, 70, 20}));

    // Obstacle over the right end, over the left end, over everything.
    box = {0, 0, 100, 20};
    // With a minimum of 0 the height is left alone, although 5 units are free above the obstacle,
    // and the box is narrowed instead.
    EXPECT_TRUE(box.avoidRect({80, 5, 50, 50}, 0));
    EXPECT_EQ(box, (Rectangle{0, 0, 80, 20}));
    box = {0, 0, 100, 20};
    EXPECT_TRUE(box.avoidRect({-10, 5, 30, 50}, 0));
    EXPECT_EQ(box, (Rectangle{20, 0, 80, 20}));
    box = {0, 0, 100, 20};
    // True reports that the box was changed, not that usable room is left; here the width is 0, so
    // a caller has to check it.
    EXPECT_TRUE(box.avoidRect({-10, 5, 200, 50}, 0));
    EXPECT_EQ(box, (Rectangle{0, 0, 0, 20}));

    // No vertical overlap, or no horizontal overlap: unchanged.
    box = {0, 0, 100, 20};
    // The obstacle's top equals the box's bottom at y 20, and touching is not overlapping.
    EXPECT_FALSE(box.avoidRect({40, 20, 20, 20}, 0));
    EXPECT_FALSE(box.avoidRect({200, 0, 20, 20}, 0));
    EXPECT_EQ(box, (Rectangle{0, 0, 100, 20}));

    // Enough room above the obstacle: only the height is cut.
    box = {0, 0, 100, 20};
    // 8 units are free above the obstacle, and at least 5 are asked for, so the full width is kept
    // and the bottom moves up to 8. With 3 free units below, that way is closed.
    EXPECT_TRUE(box.avoidRect({40, 8, 20, 20}, 5));
    EXPECT_EQ(box, (Rectangle{0, 0, 100, 8}));
    // Too little room above: narrowed instead.
    box = {0, 0, 100, 20};
    EXPECT_TRUE(box.avoidRect({40, 3, 20, 20}, 5));
    EXPECT_EQ(box, (Rectangle{0, 0, 40, 20}));
}

TEST(ShapeEdge, BoundaryInterpolatesAndClamps) {
    // The fields are y, height, left x at top and bottom, right x at top and bottom, and extra.
    // The left side runs from 0 to 10 and the right one from 100 to 80 between y 10 and 20.
    const ShapeEdge e{10, 10, 0, 10, 100, 80, 0};
    EXPECT_FLOAT_EQ(e.leftXAt(10, false), 0);
    EXPECT_FLOAT_EQ(e.leftXAt(20, false), 10);
    EXPECT_FLOAT_EQ(e.leftXAt(15, false), 5);
    // Without clamping the slanted line continues past the band: 20 units below its top it is at
    // 20. With clamping it stops at the bottom value, 10.
    EXPECT_FLOAT_EQ(e.leftXAt(30, false), 20);
    EXPECT_FLOAT_EQ(e.leftXAt(30, true), 10);
    EXPECT_FLOAT_EQ(e.rightXAt(0, true), 100);
    // The extremes are taken with y held inside the band. Extended to y 0, the sides would be at
    // -10 and 120.
    EXPECT_FLOAT_EQ(e.minLeftX(0, 30), 0);
    EXPECT_FLOAT_EQ(e.maxRightX(0, 30), 100);
    EXPECT_FLOAT_EQ(e.topWidth(), 100);
    EXPECT_FLOAT_EQ(e.bottomWidth(), 70);
    EXPECT_FLOAT_EQ(e.bandHeight(), 10);
}

TEST(ShapeEdge, ZeroHeightBandGivesFiniteBoundary) {
    // The slope would divide by the zero height, so the top values 5 and 50 are used, below the
    // band too and with or without clamping.
    const ShapeEdge e{10, 0, 5, 7, 50, 60, 0};
    EXPECT_FLOAT_EQ(e.leftXAt(10, true), 5);
    EXPECT_FLOAT_EQ(e.rightXAt(12, false), 50);
}

TEST(ShapeEdge, TranslateAndScaleKeepExtra) {
    const ShapeEdge e{1, 2, 3, 4, 5, 6, 77};
    const ShapeEdge t = e.translated(10, 20);
    EXPECT_FLOAT_EQ(t.y, 21);
    EXPECT_FLOAT_EQ(t.height, 2);
    EXPECT_FLOAT_EQ(t.leftTop, 13);
    EXPECT_FLOAT_EQ(t.rightBottom, 16);
    EXPECT_EQ(t.extra, 77u);
    // x values are multiplied by the first factor and y and height by the second: the left bottom
    // 4 becomes 8, y 1 becomes 3. The extra value is carried over untouched.
    const ShapeEdge s = e.scaled(2, 3);
    EXPECT_FLOAT_EQ(s.y, 3);
    EXPECT_FLOAT_EQ(s.height, 6);
    EXPECT_FLOAT_EQ(s.leftBottom, 8);
    EXPECT_EQ(s.extra, 77u);
}

TEST(Rectangle, ShapeEdgeOverlapAndAvoid) {
    // A band covering x 40..60 over the whole line height.
    const ShapeEdge band{0, 20, 40, 40, 60, 60, 0};
    Rectangle box{0, 0, 100, 20};
    EXPECT_TRUE(box.overlapsShapeEdge(band));
    EXPECT_TRUE(box.avoidShapeEdge(band, 0));
    EXPECT_EQ(box, (Rectangle{0, 0, 40, 20}));  // tie keeps the left part

    box = {0, 0, 100, 20};
    const ShapeEdge leftBand{0, 20, 0, 0, 30, 30, 0};
    EXPECT_TRUE(box.avoidShapeEdge(leftBand, 0));
    EXPECT_EQ(box, (Rectangle{30, 0, 70, 20}));

    // This box starts at y 30, below the band's end at 20; the one after it starts at x 70, right
    // of the band's 60.
    box = {0, 30, 100, 20};
    EXPECT_FALSE(box.overlapsShapeEdge(band));
    EXPECT_FALSE(box.avoidShapeEdge(band, 0));

    box = {70, 0, 20, 20};
    EXPECT_FALSE(box.overlapsShapeEdge(band));

    // Band starting below the line top with enough room: the height is cut.
    const ShapeEdge lower{10, 20, 40, 40, 60, 60, 0};
    box = {0, 0, 100, 20};
    // 10 units are free above the band and 5 are enough, so the height is cut instead of the
    // width.
    EXPECT_TRUE(box.avoidShapeEdge(lower, 5));
    EXPECT_EQ(box, (Rectangle{0, 0, 100, 10}));
}

TEST(Matrix, ConstructorsAndTags) {
    EXPECT_EQ(M{}.type, kMatrixIdentity);
    // An all-zero matrix has m22 = 0, so it is no plain 2D transform and gets the projective tag.
    EXPECT_EQ(M::zero().type, kMatrixProjective);
    EXPECT_EQ(M::translation(0, 0).type, kMatrixIdentity);
    EXPECT_EQ(M::translation(1, 0).type, kMatrixTranslation);
    EXPECT_EQ(M::fromLinear(2, 0, 0, 2).type, kMatrixScale);
    EXPECT_EQ(M::fromLinear(0, 1, -1, 0).type, kMatrixAffine);
    // Elements are compared with a tolerance: a shear of 0.00001 still counts as the identity.
    EXPECT_EQ(M::fromLinear(1, 0.00001, 0, 1).type, kMatrixIdentity);
    // No tag stands for scale and translation together, so the mix is affine.
    EXPECT_EQ(M::fromLinearAndTranslation({2, 0, 0, 2}, 5, 0).type, kMatrixAffine);
    EXPECT_EQ(M::fromLinearAndTranslation({1, 0, 0, 1}, 5, 0).type, kMatrixTranslation);
    const M lin = M::fromLinear(1, 2, 3, 4);
    EXPECT_EQ(lin.m00, 1);
    // The second argument goes to m10 and the third to m01; swapping them would transpose the
    // linear part.
    EXPECT_EQ(lin.m10, 2);
    EXPECT_EQ(lin.m01, 3);
    EXPECT_EQ(lin.m11, 4);
    EXPECT_EQ(M::identity().type, kMatrixIdentity);
}

TEST(Matrix, ClassifyDetectsProjective) {
    M m;
    m.m12 = 0.5;
    // Writing an element directly leaves the tag as it was, so classify has to follow before
    // anything relies on type.
    m.classify();
    EXPECT_EQ(m.type, kMatrixProjective);
}

TEST(Matrix, SetTranslation) {
    M m = M::fromLinear(2, 0, 0, 2);
    m.type = kMatrixAffine;  // a tag the elements do not justify
    // setTranslation returns to the tag only when a value changes, which is why the false affine
    // tag survives this call.
    m.setTranslation(0, 0);  // same values: tag untouched
    EXPECT_EQ(m.type, kMatrixAffine);
    m.setTranslation(1, 2);
    EXPECT_EQ(m.type, kMatrixAffine);
    M t;
    t.setTranslateX(3);
    EXPECT_EQ(t.type, kMatrixTranslation);
    // Setting the value back to 0 makes the matrix an identity again, and the tag follows.
    t.setTranslateX(0);
    EXPECT_EQ(t.type, kMatrixIdentity);
    t.setTranslateY(-1);
    EXPECT_EQ(t.m21, -1);
    EXPECT_EQ(t.type, kMatrixTranslation);
}

TEST(Matrix, ProductTagsAndOrder) {
    M s = M::fromLinear(2, 0, 0, 2);
    M h = M::fromLinear(0.5, 0, 0, 0.5);
    M p;
    M::multiply(p, s, h);
    // Scaling by 2 and by 0.5 cancels out, yet the tag still says scale. A tag other than identity
    // therefore does not prove that a product has any effect.
    EXPECT_EQ(p.type, kMatrixScale);  // never recomputed from the elements
    EXPECT_DOUBLE_EQ(p.m00, 1);

    M t1 = M::translation(1, 2), t2 = M::translation(10, 20);
    M::multiply(p, t1, t2);
    EXPECT_EQ(p.type, kMatrixTranslation);
    EXPECT_DOUBLE_EQ(p.m20, 11);
    EXPECT_DOUBLE_EQ(p.m21, 22);

    // multiply(r, a, b) applies b first, then a.
    M::multiply(p, M::translation(10, 0), M::fromLinear(2, 0, 0, 2));
    // The point is scaled to (2, 2) and then moved to (12, 2). The other order would give (1 + 10)
    // * 2 = 22 for x.
    auto v = p.transformPoint(1, 1, 1);
    EXPECT_DOUBLE_EQ(v.x, 12);
    EXPECT_DOUBLE_EQ(v.y, 2);
    EXPECT_EQ(p.type, kMatrixAffine);

    M proj;
    proj.m02 = 1;
    proj.classify();
    // One projective factor is enough to make the product projective, whatever the tag of the
    // other one.
    M::multiply(p, proj, s);
    EXPECT_EQ(p.type, kMatrixProjective);

    // *= applies the argument before what is held.
    M acc = M::translation(10, 0);
    acc *= M::fromLinear(2, 0, 0, 2);
    v = acc.transformPoint(1, 1, 1);
    EXPECT_DOUBLE_EQ(v.x, 12);
    EXPECT_DOUBLE_EQ(v.y, 2);

    // Identity operands give a copy of the other one.
    M::multiply(p, M{}, s);
    EXPECT_EQ(p, s);
}

TEST(Matrix, Inverse) {
    // The determinant is only 0.00001. The result is the zero matrix instead of elements near
    // 100000, so callers have to be ready for it.
    M collapsed = M::fromLinear(0.00001, 0, 0.00002, 1);
    EXPECT_EQ(collapsed.inverted(), M::zero());

    const M turn = M::fromLinear(0, -1, 1, 0);  // m01 = 1, m10 = -1
    // The inverse of a quarter turn is the turn the other way, so the two off-diagonal signs swap.
    const M back = turn.inverted();
    EXPECT_DOUBLE_EQ(back.m01, -1);
    EXPECT_DOUBLE_EQ(back.m10, 1);
    EXPECT_DOUBLE_EQ(back.m00, 0);
    EXPECT_EQ(back.type, kMatrixAffine);

    const M scale = M::fromLinear(2, 0, 0, 4);
    const M si = scale.inverted();
    EXPECT_DOUBLE_EQ(si.m00, 0.5);
    EXPECT_DOUBLE_EQ(si.m11, 0.25);
    EXPECT_EQ(si.type, kMatrixScale);

    const M st = M::fromLinearAndTranslation({2, 0, 0, 4}, 6, 8);
    const M sti = st.inverted();
    // The matrix moves the origin to (6, 8), so its inverse must bring that point back: (6 - 6) /
    // 2 and (8 - 8) / 4.
    auto v = sti.transformPoint(6, 8, 1);
    EXPECT_DOUBLE_EQ(v.x, 0);
    EXPECT_DOUBLE_EQ(v.y, 0);

    // General affine: the product with the original is near the identity.
    const M g = M::fromLinearAndTranslation({2, 1, 0.5, 3}, 7, -3);
    const M gi = g.inverted();
    M prod;
    M::multiply(prod, g, gi);
    // The determinant is 2 * 3 - 1 * 0.5 = 5.5, and dividing by it is not exact in binary, hence
    // the tolerances.
    EXPECT_NEAR(prod.m00, 1, 1e-6);
    EXPECT_NEAR(prod.m01, 0, 1e-6);
    EXPECT_NEAR(prod.m10, 0, 1e-6);
    EXPECT_NEAR(prod.m11, 1, 1e-6);
    EXPECT_NEAR(prod.m20, 0, 1e-5);
    EXPECT_NEAR(prod.m21, 0, 1e-5);

    M proj;
    // With m22 = 2 the matrix could be inverted mathematically, but projective matrices are not
    // supported and give the zero matrix.
    proj.m22 = 2;
    proj.classify();
    EXPECT_EQ(proj.inverted(), M::zero());
}

TEST(Matrix, NearIdentityLinear) {
    // The translation of 100 plays no part. Linear elements may be off by 0.005, while 0.02 is too
    // much.
    EXPECT_TRUE(
        M::fromLinearAndTranslation({1.005f, 0.005f, 0, 1}, 100, 100).isNearIdentityLinear());
    EXPECT_FALSE(M::fromLinear(1.02, 0, 0, 1).isNearIdentityLinear());
}

TEST(LinearTransform, Composition) {
    EXPECT_TRUE(LinearTransform::identity().isIdentity());
    // The fields are read row by row: {0, 3, 2, 0} means x' = 3y and y' = 2x.
    LinearTransform scale{2, 0, 0, 3};
    LinearTransform swap{0, 1, 1, 0};  // x' = y, y' = x

    LinearTransform t = scale;
    t.thenApply(swap);  // scale first, then swap: (x, y) -> (3y, 2x)
    EXPECT_EQ(t, (LinearTransform{0, 3, 2, 0}));

    t = scale;
    t.applyAfter(swap);  // swap first, then scale: (x, y) -> (2y, 3x)
    EXPECT_EQ(t, (LinearTransform{0, 2, 3, 0}));

    LinearTransform id;
    // Composing with the identity on either side must leave the other transform exactly as it was.
    id.thenApply(scale);
    EXPECT_EQ(id, scale);
    t = scale;
    t.applyAfter(LinearTransform::identity());
    EXPECT_EQ(t, scale);
}

}  // namespace
}  // namespace qz
