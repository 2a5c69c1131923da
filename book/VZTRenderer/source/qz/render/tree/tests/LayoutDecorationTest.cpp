// Decoration records: what each kind draws, in which order, and when it draws nothing.
#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "qz/render/tree/LayoutDecoration.h"

using namespace qzlayout;
using qztest::RecordingCanvas;

namespace {

DecorationDrawContext contextFor(RecordingCanvas& canvas, float opacity) {
    DecorationDrawContext c;
    c.canvas = &canvas;
    c.opacity = opacity;
    return c;
}

int count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace

TEST(BoxDecorationTest, BackgroundAndBorderPredicates) {
    struct Case {
        uint32_t background;
        uint32_t gradient;
        float sideWidth;
        bool hasBackground;
        bool hasBorder;
    };
    const Case cases[] = {
        {qz::kColorNone, 0, 1.0f, false, true}, {qz::kColorNone, 0, 0.0f, false, false},
        {0x00FF0000, 0, 0.0f, false, false},  // fully transparent
        {0x00FF0000, 7, 0.0f, true, false},   // the gradient alone counts
        {0x80FF0000, 0, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        qz::BoxDecoration box;
        box.backgroundColor = c.background;
        box.gradientId = c.gradient;
        box.sides[2].width = c.sideWidth;
        EXPECT_EQ(box.hasBackground(), c.hasBackground) << std::hex << c.background;
        EXPECT_EQ(box.hasBorder(), c.hasBorder) << std::hex << c.background;
    }
}

TEST(DecorationDrawTest, BoxDrawsFillThenBorderAndNothingWithoutEither) {
    Decoration_Box d;
    d.box.rect = {0, 0, 20, 10};
    d.box.backgroundColor = 0xFF112233;
    d.box.sides[0] = {2.0f, 0xFF000000, 0};
    RecordingCanvas canvas;
    d.draw(contextFor(canvas, 1.0f));
    auto names = canvas.names();
    auto fillAt = std::find(names.begin(), names.end(), "fill");
    auto strokeAt = std::find(names.begin(), names.end(), "stroke");
    ASSERT_NE(fillAt, names.end());
    ASSERT_NE(strokeAt, names.end());
    EXPECT_LT(fillAt, strokeAt);
    EXPECT_EQ(count(names, "stroke"), 1);  // one side has a width
    EXPECT_EQ(count(names, "save"), count(names, "restore"));

    Decoration_Box empty;
    empty.box.backgroundColor = qz::kColorNone;
    RecordingCanvas quiet;
    empty.draw(contextFor(quiet, 1.0f));
    EXPECT_TRUE(quiet.calls.empty());
}

TEST(DecorationDrawTest, RoundedOnlyWhenACornerHasBothRadii) {
    Decoration_Box d;
    d.box.rect = {0, 0, 20, 10};
    d.box.backgroundColor = 0xFF112233;
    d.box.radii.rx[0] = 4.0f;  // x only: a plain rectangle
    RecordingCanvas canvas;
    d.draw(contextFor(canvas, 1.0f));
    EXPECT_EQ(count(canvas.names(), "addRectangle"), 1);
    EXPECT_EQ(count(canvas.names(), "ellipticalArc"), 0);

    d.box.radii.ry[0] = 4.0f;
    RecordingCanvas rounded;
    d.draw(contextFor(rounded, 1.0f));
    EXPECT_EQ(count(rounded.names(), "addRectangle"), 0);
    EXPECT_EQ(count(rounded.names(), "ellipticalArc"), 1);
}

TEST(DecorationDrawTest, ZeroOpacityDrawsNothing) {
    Decoration_Box box;
    box.box.backgroundColor = 0xFF000000;
    box.box.sides[1].width = 1;
    Decoration_Line line;
    line.thickness = 1;
    Decoration_PrimitiveLine prim;
    prim.thickness = 1;
    Decoration_BoxShadow shadow;
    for (const IDecoration* d :
         std::initializer_list<const IDecoration*>{&box, &line, &prim, &shadow}) {
        RecordingCanvas canvas;
        d->draw(contextFor(canvas, 0.0f));
        EXPECT_TRUE(canvas.calls.empty()) << d->getKind();
    }
}

TEST(DecorationDrawTest, PrimitiveLineDirectionAndLength) {
    Decoration_PrimitiveLine p;
    p.x1 = 0;
    p.y1 = 5;
    p.x2 = 10;
    p.y2 = 5.00005f;
    EXPECT_TRUE(p.isHorizontal());
    EXPECT_FLOAT_EQ(p.length(), 10.0f);
    p.y2 = 9;
    EXPECT_FALSE(p.isHorizontal());
    EXPECT_FLOAT_EQ(p.length(), 4.0f);
}

TEST(DecorationDrawTest, BackgroundImageTilesClippedToItsRectangle) {
    Decoration_BackgroundImage d;
    d.rect = {5, 6, 100, 100};
    d.rows = 2;
    d.columns = 3;
    d.resource = 42;
    RecordingCanvas canvas;
    auto ctx = contextFor(canvas, 1.0f);
    ctx.createImage = [](uint32_t, const qz::Rectangle&) {
        return std::make_shared<qztest::FakeImage>();
    };
    ctx.resourceSize = [](uint32_t) { return std::pair<float, float>{20, 30}; };
    d.draw(ctx);
    const std::vector<std::string> expected = {
        "save",
        "clipRect(5,6,100,100)",
        "scale(1,1)",
    };
    ASSERT_GE(canvas.calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(canvas.calls.begin(), canvas.calls.begin() + 3), expected);
    std::vector<std::string> images;
    for (const auto& c : canvas.calls) {
        if (c.rfind("drawImage", 0) == 0) images.push_back(c);
    }
    EXPECT_EQ(images, (std::vector<std::string>{"drawImage(5,6)", "drawImage(25,6)",
                                                "drawImage(45,6)", "drawImage(5,36)",
                                                "drawImage(25,36)", "drawImage(45,36)"}));
    EXPECT_EQ(canvas.calls.back(), "restore");

    ctx.imagesEnabled = false;
    RecordingCanvas off;
    ctx.canvas = &off;
    d.draw(ctx);
    EXPECT_TRUE(off.calls.empty());
}

TEST(DecorationDrawTest, ShadowsOuterAndInsetAtFullStrength) {
    Decoration_BoxShadow d;
    d.rect = {1, 2, 30, 40};
    d.shadow.color = 0x55000000;
    RecordingCanvas outer;
    d.draw(contextFor(outer, 0.5f));
    EXPECT_EQ(outer.names(),
              (std::vector<std::string>{"save", "newPath", "addRectangle", "prepareOuterShadow",
                                        "paintOuterShadow", "prepareNoShadow", "restore"}));
    d.shadow.inset = 1;
    RecordingCanvas inset;
    d.draw(contextFor(inset, 1.0f));
    EXPECT_EQ(inset.names(),
              (std::vector<std::string>{"save", "newPath", "addRectangle", "clipToCurrentPath",
                                        "translate", "drawInsetShadow", "restore"}));
}

TEST(DecorationCloneTest, CopiesEveryFieldAndTheTransformDeeply) {
    Decoration_LinkLine d;
    d.x1 = 1;
    d.y2 = 3;
    d.color = 0xFF00FF00;
    d.linkTarget = 77;
    d.setTransform(qz::GenericMatrix33<double>::translation(4, 5));
    std::unique_ptr<IDecoration> copy = d.clone();
    auto* link = dynamic_cast<Decoration_LinkLine*>(copy.get());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getKind(), IDecoration::kLinkLine);
    EXPECT_EQ(link->linkTarget, 77u);
    EXPECT_EQ(link->color, 0xFF00FF00u);
    ASSERT_NE(link->getTransform(), nullptr);
    EXPECT_NE(link->getTransform(), d.getTransform());
    EXPECT_EQ(*link->getTransform(), *d.getTransform());
    Decoration_Box box;
    box.box.ignoresClip = 1;
    EXPECT_TRUE(box.clone()->ignoresClip());
    EXPECT_FALSE(d.ignoresClip());
    EXPECT_STREQ(decorationStyleName(8), "thick_thin");
    EXPECT_STREQ(decorationStyleName(10), "none");
}
