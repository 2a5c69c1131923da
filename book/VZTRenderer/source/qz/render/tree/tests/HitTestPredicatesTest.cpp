// Hit-test predicates over a small tree: the nearest container to a point, rectangles over
// selectable containers, underlines, scale-to-fit content, hidden subtrees, overlap ratios.
#include <memory>
#include <vector>

#include "ContainerFixture.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/tree/HitTestPredicates.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qztest::ContainerTest;
using qztest::make;

Container* hitAddChild(Container& parent, std::unique_ptr<Container> child, float x, float y,
                       float w, float h) {
    Container* raw = qztest::adopt(parent, std::move(child));
    raw->setSize(w, h);
    raw->setPositionOffset(x, y);
    return raw;
}

const PropertyValue kSelectable = qztest::symbol(csym::kEnabled);

// A root of no size at the origin, so that it is never the nearest; children A and B side by
// side, C inside B, D hidden with E inside it.
struct HitTree {
    std::unique_ptr<Container> root = make();
    Container* a;
    Container* b;
    Container* c;
    Container* d;
    Container* e;
    HitTree() {
        root->setSize(0, 0);
        a = hitAddChild(*root, make({{csym::kSelection, kSelectable}}), 0, 0, 20, 20);
        b = hitAddChild(*root, make({{csym::kSelection, kSelectable}}), 40, 0, 20, 20);
        c = hitAddChild(*b, make({{csym::kSelection, kSelectable}}), 5, 5, 5, 5);
        d = hitAddChild(*root, make({{csym::kVisibility, PropertyValue::False}}), 100, 100, 20, 20);
        e = hitAddChild(*d, make(), 0, 0, 10, 10);
    }
};

std::vector<Container*> found(const HitTestDataPtr& data) {
    return data ? data->containers : std::vector<Container*>{};
}

TEST_F(ContainerTest, TheNearestContainerWithinTheRadiusIsFound) {
    HitTree t;
    struct Case {
        const char* what;
        Point at;
        double radius;
        Container* HitTree::*expected;
    };
    const Case cases[] = {
        {"equal distances go to the later container", {30, 10}, 10, &HitTree::b},
        {"beyond the radius nothing is found", {72, 10}, 10, nullptr},
        {"exactly at the radius is found", {70, 10}, 10, &HitTree::b},
        {"a point inside beats any point outside", {10, 10}, 50, &HitTree::a},
        {"the deepest container under the point", {47, 7}, 5, &HitTree::c},
        {"hidden subtrees are skipped", {105, 105}, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClosestPointPredicate predicate(c.at, c.radius);
        const HitTestDataPtr data = hitTest(t.root.get(), predicate);
        EXPECT_EQ(predicate.getCurrent(), nullptr) << "the walk returns to its starting frame";
        if (c.expected == nullptr) {
            EXPECT_EQ(hitResultCode(data), 1005);
        } else {
            EXPECT_EQ(hitResultCode(data), 1001);
            EXPECT_EQ(found(data), std::vector<Container*>{t.*c.expected});
        }
    }
}

TEST_F(ContainerTest, RectanglesCollectTheSelectableContainersTheyOverlap) {
    HitTree t;
    // An unselectable container over the whole area is never collected.
    hitAddChild(*t.root, make(), 0, 0, 60, 20);
    struct Case {
        const char* what;
        Rectangle rect;
        std::vector<Container * HitTree::*> expected;
    };
    const Case cases[] = {
        {"both halves, parents before children",
         {0, 0, 60, 20},
         {&HitTree::a, &HitTree::b, &HitTree::c}},
        {"less than the threshold of A", {15, 0, 40, 20}, {&HitTree::b, &HitTree::c}},
        {"a line of no height inside A", {0, 10, 20, 0}, {&HitTree::a}},
        {"the gap between them", {21, 0, 18, 20}, {}},
        {"hidden subtrees", {100, 100, 20, 20}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HitTestRectOverlapPredicate predicate(c.rect, 0.4f, 0.4f);
        std::vector<Container*> expected;
        for (auto member : c.expected) expected.push_back(t.*member);
        EXPECT_EQ(found(hitTest(t.root.get(), predicate)), expected);
    }
}

TEST_F(ContainerTest, AnUnderlineFindsTheOverlappingLineNearestToItsCentre) {
    std::unique_ptr<Container> root = make();
    root->setSize(0, 0);
    Container* first = hitAddChild(*root, make({{csym::kSelection, kSelectable}}), 0, 0, 100, 10);
    Container* second = hitAddChild(*root, make({{csym::kSelection, kSelectable}}), 0, 12, 100, 10);
    struct Case {
        const char* what;
        Rectangle rect;
        Container* expected;
    };
    const Case cases[] = {
        // Lines are moved down by half their height before they are compared.
        {"an underline just below the first line", {0, 11, 100, 2}, first},
        {"a line-shaped rectangle across both", {0, 8, 100, 16}, second},
        {"too narrow an overlap", {90, 11, 30, 2}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Point centre{c.rect.x + c.rect.width * 0.5f, c.rect.y + c.rect.height * 0.5f};
        UnderlineOverlapPredicate predicate(c.rect, centre, 0.4f, 0.5f);
        const HitTestDataPtr data =
            hitTest(root.get(), static_cast<HitTestRectOverlapPredicate&>(predicate));
        EXPECT_EQ(found(data),
                  c.expected ? std::vector<Container*>{c.expected} : std::vector<Container*>{});
    }
}

TEST_F(ContainerTest, ZoomableContentIsNeverFoundInsideZoomableContent) {
    std::unique_ptr<Container> root = make();
    root->setSize(0, 0);
    const PropertyValue scaleFit = qztest::symbol(csym::kLayoutScaleFit);
    Container* outer = hitAddChild(*root, make({{csym::kLayout, scaleFit}}), 0, 0, 50, 50);
    hitAddChild(*outer, make({{csym::kLayout, scaleFit}}), 10, 10, 10, 10);
    Container* plain = hitAddChild(*root, make(), 60, 0, 50, 50);
    Container* inPlain = hitAddChild(*plain, make({{csym::kLayout, scaleFit}}), 5, 5, 10, 10);
    IsScale2FitContainerPredicate inOuter(Point{15, 15}, 2);
    EXPECT_EQ(found(hitTest(root.get(), inOuter)), std::vector<Container*>{outer});
    IsScale2FitContainerPredicate nested(Point{68, 8}, 2);
    EXPECT_EQ(found(hitTest(root.get(), nested)), std::vector<Container*>{inPlain});
    qzsdk::Position position;
    EXPECT_EQ(getScaleFitPositionAtPoint(root.get(), 200, 200, 2, position), 1005);
}

TEST(HitTestOverlap, RatiosOfIntervals) {
    struct Case {
        float a0, a1, b0, b1, ratio;
    };
    const Case cases[] = {
        {0, 10, 5, 15, 0.5f},   // half of each
        {0, 10, 2, 4, 1.0f},    // the small one wholly covered
        {0, 10, 3, 3, 1.0f},    // a point inside
        {0, 10, 10, 20, 0.0f},  // touching only
        {10, 0, 15, 5, 0.5f},   // bounds given the other way round
        {0, 10, 12, 12, 0.0f},  // a point outside
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(overlapRatio(c.a0, c.a1, c.b0, c.b1), c.ratio)
            << c.a0 << "," << c.a1 << " / " << c.b0 << "," << c.b1;
    }
}

}  // namespace
}  // namespace qz
