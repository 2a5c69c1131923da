// Container geometry and the container utilities over a small tree: sizes and rectangles,
// transforms between spaces, searches, collection and writing rotations.
#include "ContainerFixture.h"

#include <cmath>

#include "qz/render/session/PanZoomHandler.h"
#include "qz/render/layout/ContainerUtils.h"

using namespace qztest;
using namespace qz;
using qzsdk::qzSymbol;

namespace {

void setBox(Container& c, float margin, float border, float padding, float w, float h) {
    for (int side = 0; side < 4; ++side) {
        c.getMutableMargin().setSide(side, margin, BoxEdges::kSet);
        c.getMutableBorder().setSide(side, border, BoxEdges::kSet);
        c.getMutablePadding().setSide(side, padding, BoxEdges::kSet);
    }
    c.setSize(w, h);
    c.setAvailableDimensions(w, h);
}

void expectRect(const Rectangle& r, float x, float y, float w, float h, const char* what = "") {
    EXPECT_NEAR(r.x, x, 1e-4) << what;
    EXPECT_NEAR(r.y, y, 1e-4) << what;
    EXPECT_NEAR(r.width, w, 1e-4) << what;
    EXPECT_NEAR(r.height, h, 1e-4) << what;
}

// page(0,0) -> block(margin 10, border 2, padding 5) -> [line a, image b at (0, 30)]
struct SmallTree {
    std::unique_ptr<RenderDocPage> page = make<RenderDocPage>();
    Container* block;
    Container* line;
    Container* image;

    SmallTree() {
        block = page->adoptChild(make<StandardContainer>(
            {{qzSymbol("PRIVATE_is_storyline_content"), qzsdk::PropertyValue::True}}));
        block->setParent(page.get());
        line = block->adoptChild(make<TextLine>(
            {{qzSymbol("PRIVATE_is_storyline_content"), qzsdk::PropertyValue::True}}));
        line->setParent(block);
        image = block->adoptChild(make<ImageContent>(
            {{qzSymbol("PRIVATE_is_storyline_content"), qzsdk::PropertyValue::True}}));
        image->setParent(block);
        setBox(*block, 10, 2, 5, 100, 50);
        line->setSize(100, 20);
        image->setSize(40, 20);
        image->setPositionOffset(0, 30);
        image->setAvailableDimensions(100, 50);
        page->setSize(600, 800);
    }
};

}  // namespace

TEST_F(ContainerTest, BoxSizesAndRectangles) {
    auto c = make();
    setBox(*c, 10, 2, 5, 100, 50);
    EXPECT_EQ(c->getBorderBoxWidth(), 114);
    EXPECT_EQ(c->getBorderBoxHeight(), 64);
    EXPECT_EQ(c->getOuterWidth(), 134);
    EXPECT_EQ(c->getOuterHeight(), 84);
    EXPECT_EQ(c->getContentOffsetX(), 17);
    EXPECT_EQ(c->getContentOffsetY(), 17);
    EXPECT_EQ(c->getBorderBoxRight(), 124);
    expectRect(c->getBorderRect(), 10, 10, 114, 64);
    expectRect(c->getMarginRect(), 0, 0, 134, 84);
    expectRect(c->getContentRect(), 17, 17, 100, 50);
    expectRect(c->getFillRect(qzSymbol("padding_bounds")), 12, 12, 110, 60);
    expectRect(c->getFillRect(qzSymbol("left")), 0, 0, 0, 0, "other symbol");
    expectRect(c->getFillRect(qzSymbol("null")), 10, 10, 114, 64, "fill_bounds unset");
    EXPECT_EQ(c->getHorizontalInsetAt(0), 34);
}

TEST_F(ContainerTest, TransformsToParentAndAncestors) {
    auto c = make();
    setBox(*c, 10, 2, 5, 100, 50);
    const auto toParent = c->getTransformToParent(true, true);
    EXPECT_EQ(toParent, GenericMatrix33<double>::translation(17, 17));
    EXPECT_EQ(Container::getTransformToAncestor(c.get(), c.get(), true), GenericMatrix33<double>());
    const Point p = Container::transformPointToAncestor(c.get(), c.get(), {1, 2});
    EXPECT_EQ(p, (Point{18, 19}));
    const Point back = Container::transformPointFromAncestor(c.get(), c.get(), p);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.y, 2, 1e-5);

    // A quarter turn: the rectangle becomes the normalised box of its mapped corners.
    auto r = make();
    r->setLinearTransform(0, -1, 1, 0);
    const Rectangle turned = Container::transformRectToAncestor(r.get(), r.get(), {0, 0, 100, 50});
    expectRect(turned, -50, 0, 50, 100);

    // Pan and zoom: the view transform takes the place of an identity linear part.
    auto z = make();
    z->setPanZoomHandler(std::make_shared<PanZoomHandler>(z.get()));
    z->getPanZoomHandler()->setOffsetAndScale(10, 0, 2);
    z->addRelativeShift(3, 4);
    const auto local = z->getLocalTransform(true);
    EXPECT_EQ(local.m00, 2.0);
    EXPECT_EQ(local.m20, -7.0);
    EXPECT_EQ(local.m21, 4.0);
    EXPECT_EQ(z->getLocalTransform(false), GenericMatrix33<double>::translation(3, 4));
}

TEST_F(ContainerTest, TreeSearchesCollectionAndConversion) {
    SmallTree t;
    using namespace ContainerUtils;
    auto always = [](const Container*) { return true; };
    EXPECT_EQ(getAncestor(t.line, always), t.block);
    EXPECT_EQ(getAncestor(nullptr, always), nullptr);
    EXPECT_EQ(getDescendant(t.page.get(), always, true), t.block);
    EXPECT_EQ(getDescendant(t.page.get(), always, false), t.line);
    EXPECT_EQ(getDescendants(t.page.get(), always),
              (std::vector<Container*>{t.block, t.line, t.image}));
    EXPECT_EQ(getAncestors(t.image, always), (std::vector<Container*>{t.block, t.page.get()}));
    EXPECT_EQ(getAncestorByType(t.line, 0), t.block);
    EXPECT_EQ(getDescendantsByType(t.page.get(), 2), (std::vector<Container*>{t.image}));
    Container::setElementId(t.image, 77);
    EXPECT_EQ(getDescendantById(t.page.get(), 77), t.image);
    EXPECT_EQ(getAncestorByLayoutTypeOrTopLevel(t.line, qzSymbol("scale_fit")), t.page.get());
    EXPECT_EQ(getAncestorByLayoutTypeOrTopLevel(t.page.get(), qzSymbol("scale_fit")), nullptr);
    EXPECT_EQ(getFirstContentInPage(t.image, true), t.line);

    ContainerCollectOptions lines;
    lines.types = {19, 2};
    lines.setFirstOnly(false);
    std::vector<Container*> found;
    collectContainers(found, t.page.get(), lines);
    // A childless container of a collected type is appended twice (once per rule).
    EXPECT_EQ(found, (std::vector<Container*>{t.line, t.line, t.image, t.image}));
    EXPECT_EQ(findFirstContainer(t.page.get(), lines), t.line);
    found.clear();
    collectContainers(found, t.page.get(), ContainerCollectOptions(lines).setForward(false));
    EXPECT_EQ(found.front(), t.image);

    // The image sits at (0, 30) of the block's content box, which starts at (17, 17).
    const Rectangle onPage = convertRect({0, 0, 40, 20}, t.image, nullptr, true, true);
    expectRect(onPage, 17, 47, 40, 20);
    const Rectangle inBlock = convertRect({0, 0, 40, 20}, t.image, t.block, false, true);
    expectRect(inBlock, 0, 30, 40, 20);
    const Point local = convertPointFromPage({27, 57}, t.image);
    EXPECT_NEAR(local.x, 10, 1e-4);
    EXPECT_NEAR(local.y, 10, 1e-4);
    const Point origin = Container::getPageOrigin(t.image);
    EXPECT_EQ(origin, (Point{17, 47}));
    EXPECT_EQ(getOwnScale(t.image), 1.0);
    EXPECT_EQ(getOwnScale(nullptr), 1.0);
}

// A kind whose total scale is set by the test.
class ScaledContainer : public StandardContainer {
  public:
    using StandardContainer::StandardContainer;
    double scale = 1.0;
    double getTotalScale() const override { return scale; }
};

TEST_F(ContainerTest, CollapsedScalesAreNeverInverted) {
    struct Case {
        double parentScale;
        double ownScale;
        double expected;
    };
    // A parent whose scale has no usable inverse leaves the child its own scale.
    for (const Case& c :
         {Case{2.0, 4.0, 2.0}, Case{0.0, 3.0, 3.0}, Case{1e-12, 3.0, 3.0}, Case{-0.5, 1.0, -2.0}}) {
        auto parent = make<ScaledContainer>();
        parent->scale = c.parentScale;
        auto* child = static_cast<ScaledContainer*>(parent->adoptChild(make<ScaledContainer>()));
        child->setParent(parent.get());
        child->scale = c.ownScale;
        EXPECT_DOUBLE_EQ(ContainerUtils::getOwnScale(child), c.expected) << c.parentScale;
    }
    // Mapping a page point into a container squashed to nothing gives finite numbers.
    for (float squash : {0.0f, 1e-7f}) {
        SmallTree t;
        t.image->setLinearTransform(squash, 0, 0, squash);
        const Point p = ContainerUtils::convertPointFromPage({27, 57}, t.image);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << squash;
        const Point q = Container::transformPointFromAncestor(t.image, nullptr, {27, 57});
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y)) << squash;
    }
}

TEST_F(ContainerTest, SubtreeBoundsAreCachedUntilInvalidated) {
    SmallTree t;
    const Rectangle first = t.block->getSubtreeBounds();
    t.image->setPositionOffset(0, 300);
    EXPECT_EQ(t.block->getSubtreeBounds(), first);
    t.block->invalidateSubtreeBounds();
    t.image->invalidateSubtreeBounds();
    EXPECT_GT(t.block->getSubtreeBounds().bottom(), first.bottom());
    // No viewport height: never in the viewport.
    EXPECT_FALSE(t.image->intersectsViewport({0, 0, 10, 10}));
}

TEST_F(ContainerTest, WritingRotationsAndRectangleTransforms) {
    using namespace ContainerUtils;
    struct Case {
        int turns;
        Point in, out;
    };
    const Case cases[] = {
        {0, {3, 4}, {3, 4}},    {1, {0, 0}, {50, 0}},  {1, {100, 50}, {0, 100}},
        {2, {0, 0}, {100, 50}}, {3, {0, 0}, {0, 100}}, {3, {10, 5}, {5, 90}},
    };
    for (const Case& c : cases) {
        const auto v = getWritingMatrix(c.turns, 100, 50).transformPoint(c.in.x, c.in.y, 1.0);
        EXPECT_NEAR(v.x, c.out.x, 1e-6) << c.turns;
        EXPECT_NEAR(v.y, c.out.y, 1e-6) << c.turns;
    }
    expectRect(transformRect({0, 0, 100, 50}, getWritingMatrix(1, 100, 50)), 0, 0, 50, 100);
    expectRect(transformRect({5, 5, -5, -5}, GenericMatrix33<double>()), 5, 5, -5, -5,
               "identity keeps it");
}

TEST_F(ContainerTest, ScaleFitOrOverflowDescendantsAreFoundDepthFirst) {
    using namespace ContainerUtils;
    const auto withLayout = [](qzsdk::SymbolID layout) {
        return make({{qzSymbol("layout"), symbol(layout)}});
    };
    auto root = make<StandardContainer>({{qzSymbol("layout"), symbol(qzSymbol("scale_fit"))}});
    Container* plain = root->adoptChild(make());
    Container* deep = plain->adoptChild(withLayout(qzSymbol("overflow")));
    Container* later = root->adoptChild(withLayout(qzSymbol("scale_fit")));
    EXPECT_EQ(findScaleFitOrOverflowDescendant(root.get()), deep);  // not the root itself
    EXPECT_EQ(findScaleFitOrOverflowDescendant(plain), deep);
    EXPECT_EQ(findScaleFitOrOverflowDescendant(later), nullptr);
    EXPECT_EQ(findScaleFitOrOverflowDescendant(nullptr), nullptr);
    plain->adoptChild(withLayout(qzSymbol("fixed")));
    EXPECT_EQ(findScaleFitOrOverflowDescendant(plain), deep);
}

TEST_F(ContainerTest, SmallPredicatesOfTheUtilities) {
    using namespace ContainerUtils;
    auto page = make<RenderDocPage>();
    page->setSize(600, 100);
    EXPECT_EQ(getTapZone(page.get(), {150, 0}), 0);
    EXPECT_EQ(getTapZone(page.get(), {450, 0}), 1);
    EXPECT_EQ(getTapZone(page.get(), {300, 0}), 2);

    const float extras = getHorizontalExtras(
        [](qzsdk::PropertyName n) {
            return n == qzSymbol("margin_left") ? pct(10) : qzsdk::PropertyValue::Unset;
        },
        [](qzsdk::PropertyName, uint32_t) { return 0.0f; }, 900);
    EXPECT_FLOAT_EQ(extras, 100);
    EXPECT_THROW(getHorizontalExtras(
                     [](qzsdk::PropertyName) { return qzsdk::PropertyValue::Unset; }, {}, 10),
                 std::bad_function_call);

    EXPECT_FALSE(BorderStyles::isContinuous(qzSymbol("dashed")));
    EXPECT_FALSE(BorderStyles::isContinuous(qzSymbol("dotted")));
    EXPECT_TRUE(BorderStyles::isContinuous(qzSymbol("none")));
    EXPECT_TRUE(BorderStyles::isContinuous(qzSymbol("solid")));

    auto fixed = make({{qzSymbol("layout"), symbol(qzSymbol("scale_fit"))}});
    EXPECT_TRUE(isInsideFixedLayout(fixed.get()));
    EXPECT_FALSE(isInsideFixedLayout(make().get()));
    EXPECT_EQ(getWritingMode(nullptr), qzSymbol("horizontal_tb"));
    EXPECT_FALSE(isVerticalWritingMode(nullptr));
    EXPECT_TRUE(takesPartInVerticalWriting(make<TextLine>().get()));
    EXPECT_FALSE(takesPartInVerticalWriting(make<ButtonContainer>().get()));

    auto holder = make();
    holder->adoptChild(
        make<ImageContent>({{qzSymbol("width"), pct(100)}, {qzSymbol("height"), pct(100)}}));
    EXPECT_TRUE(isSingleFullImage(holder.get()));
    EXPECT_TRUE(Container::isStructureEmpty(holder.get()));
}

// The page knows the floats the text layout placed on it; a band of content that does not
// float needs no registration.
TEST_F(ContainerTest, RegisteredFloatsOfThePage) {
    auto page = make<RenderDocPage>();
    auto floating =
        make({{qzSymbol("float"), qzsdk::PropertyValue::fromInt(0x1, qzsdk::PropertyValue::px)}});
    auto other =
        make({{qzSymbol("float"), qzsdk::PropertyValue::fromInt(0x2, qzsdk::PropertyValue::px)}});
    auto inFlow = make();
    ShapeEdge band;
    band.owner = floating.get();
    EXPECT_FALSE(page->isRegisteredFloat(band));
    page->registerFloat(floating.get());
    page->registerFloat(nullptr);
    EXPECT_TRUE(page->isRegisteredFloat(band));
    band.owner = other.get();
    EXPECT_FALSE(page->isRegisteredFloat(band)) << "another float was not registered";
    band.owner = inFlow.get();
    EXPECT_TRUE(page->isRegisteredFloat(band)) << "content in the flow is no float";
    band.owner = nullptr;
    EXPECT_TRUE(page->isRegisteredFloat(band));
}
