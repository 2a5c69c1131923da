// Painting a box: corner radii, fill opacity, border sides split by a page break, and the
// index of a border style.
#include "ContainerFixture.h"
#include "GradientBook.h"
#include "RecordingCanvas.h"
#include "qz/render/content/BoxPainting.h"

using namespace qztest;
using namespace qz;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

namespace {

// The top left corner is index 0 in the radius arrays and in the mask.
constexpr qzsdk::PropertyName kTopLeft = qzSymbol("border_radius_top_left");

// Counts the calls that put something on the canvas. Colours and path building are left out, so
// zero means that nothing became visible.
int paints(const RecordingCanvas& canvas) {
    const auto n = canvas.names();
    return static_cast<int>(std::count(n.begin(), n.end(), "fill") +
                            std::count(n.begin(), n.end(), "stroke"));
}

}  // namespace

TEST_F(ContainerTest, CornerRadiiAsATable) {
    struct Case {
        const char* what;
        PropertyValue value;
        Rectangle rect;
        bool square;
        // The radii expected for the top left corner. They are checked even when nothing is
        // rounded: the list of 10 and 0 still yields 10 and 0, while the function returns false.
        float rx, ry;
        bool rounded;
    };
    // Worked through: in a 15 x 100 box half the short side is 7.5, which comes out as 8 and
    // replaces the 10 on both axes. Fifty percent is taken per axis, so 100 x 40 gives 50 and 20.
    const Case cases[] = {
        {"a length is capped by half the side and made round",
         px(10),
         {0, 0, 15, 100},
         false,
         8,
         8,
         true},
        {"a percentage keeps its ellipse", pct(50), {0, 0, 100, 40}, false, 50, 20, true},
        {"a list gives both lengths",
         PropertyValue::fromList({px(10), px(20)}),
         {0, 0, 100, 100},
         false,
         10,
         20,
         true},
        {"a square corner has none", px(10), {0, 0, 100, 100}, true, 0, 0, false},
        {"a zero radius rounds nothing", px(0), {0, 0, 100, 100}, false, 0, 0, false},
        {"a list with a zero side rounds nothing",
         PropertyValue::fromList({px(10), px(0)}),
         {0, 0, 100, 100},
         false,
         10,
         0,
         false},
    };
    for (const Case& c : cases) {
        auto list = listWith({{kTopLeft, c.value}});
        CornerMask mask;
        mask.square[0] = c.square;
        // Left uninitialised, so the checks below also require resolveBorderRadii to write all
        // four corners, including those without a radius.
        float rx[4], ry[4];
        EXPECT_EQ(resolveBorderRadii(c.rect, list.get(), 0, rx, ry, &mask), c.rounded) << c.what;
        EXPECT_FLOAT_EQ(rx[0], c.rx) << c.what;
        EXPECT_FLOAT_EQ(ry[0], c.ry) << c.what;
        for (int corner = 1; corner < 4; ++corner) EXPECT_EQ(rx[corner] + ry[corner], 0) << c.what;
    }
}

TEST_F(ContainerTest, FillsPaintAtTheirOpacityAndRoundOnlyWhenAsked) {
    struct Case {
        PropertyValue opacity;
        const char* color;  // the colour call, or none when nothing is painted
    };
    // No opacity means fully opaque, 3 is cut down to 1, and 0 skips the fill altogether.
    const Case cases[] = {
        {PropertyValue::Unset, "setColorWithOpacity(ff00ff00,1)"},
        {PropertyValue::fromFloat(0.5f, PropertyValue::px), "setColorWithOpacity(ff00ff00,0.5)"},
        {PropertyValue::fromFloat(3.0f, PropertyValue::px), "setColorWithOpacity(ff00ff00,1)"},
        {PropertyValue::fromFloat(0.0f, PropertyValue::px), nullptr},
    };
    for (const Case& c : cases) {
        auto list = listWith({});
        if (!c.opacity.isUnset()) list->setProperty(qzSymbol("fill_opacity"), c.opacity, true);
        RecordingCanvas canvas;
        // Snapping is off so that the recorded rectangle carries the same numbers as the one
        // passed in.
        canvas.setPixelSnap(false);
        drawFill(canvas, list.get(), 0, {1, 2, 30, 40}, 0xff00ff00, std::nullopt, false);
        if (!c.color) {
            // Not even a colour or a path call may be made when the fill is fully transparent.
            EXPECT_TRUE(canvas.calls.empty());
            continue;
        }
        // The complete sequence is compared, so an extra call such as a shadow would fail here;
        // the last argument of drawFill is false.
        EXPECT_EQ(canvas.calls, (std::vector<std::string>{c.color, "newPath",
                                                          "addRectangle(1,2,30,40)", "fill"}));
    }
    // A rounded corner draws the outline as a path; squared by the mask it is a rectangle again.
    auto rounded = listWith({{kTopLeft, px(5)}});
    RecordingCanvas canvas;
    canvas.setPixelSnap(false);
    drawFill(canvas, rounded.get(), 0, {0, 0, 30, 40}, 0xff00ff00, std::nullopt, true);
    const auto names = canvas.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "addRectangle"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "paintOuterShadow"), 1);
    CornerMask square;
    square.square[0] = true;
    RecordingCanvas squared;
    squared.setPixelSnap(false);
    drawFill(squared, rounded.get(), 0, {0, 0, 30, 40}, 0xff00ff00, square, false);
    // The same four calls as in the table above: colour, new path, rectangle and fill.
    EXPECT_EQ(squared.calls.size(), 4u);
}

TEST_F(ContainerTest, FillsWithAGradientTheBookDefinesWithoutShadow) {
    GradientBook book;
    auto list = std::make_shared<RenderPropertyList>(&book);
    list->setProperty(qzSymbol("fill_gradient"), PropertyValue::fromSymbol(55), true);
    list->setProperty(qzSymbol("fill_opacity"), PropertyValue::fromFloat(0.5f, PropertyValue::px),
                      true);
    RecordingCanvas canvas;
    canvas.setPixelSnap(false);
    drawFill(canvas, list.get(), 0, {1, 2, 30, 40}, 0xff00ff00, std::nullopt, true);
    // The gradient source carries the opacity in place of the colour call and is reset after the
    // fill, so it does not affect later drawing. No shadow is recorded although the last argument
    // is true.
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{
                                "createGradient(323)", "setGradientSource(gradient,0.5)", "newPath",
                                "addRectangle(1,2,30,40)", "fill", "setGradientSource(none,1)"}));
    // A name the book does not define fills with the colour, shadow included.
    list->setProperty(qzSymbol("fill_gradient"), PropertyValue::fromSymbol(56), true);
    RecordingCanvas plain;
    plain.setPixelSnap(false);
    drawFill(plain, list.get(), 0, {1, 2, 30, 40}, 0xff00ff00, std::nullopt, true);
    const auto names = plain.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "setGradientSource"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "paintOuterShadow"), 1);
    // Drops what is cached under this book's definition while the book still exists, so no entry
    // for it outlasts the test.
    GradientCache::removeOwner(book.content->definition.get());
}

TEST_F(ContainerTest, SidesSplitByAPageBreakLoseTheirBorderUnlessSpanning) {
    // Paints a box with a top weight of 3 pixels and returns the number of paint calls. The style
    // and the spanning flag have to be in the list before readFromProperties, because drawBorders
    // works from the box model filled there.
    const auto drawTop = [](bool spanning, bool styled, uint32_t split) {
        auto c = make({{qzSymbol("border_weight_top"), px(3)}});
        auto list = std::const_pointer_cast<RenderPropertyList>(c->getPropertyList());
        if (styled)
            list->setProperty(qzSymbol("border_style_top"), symbol(qzSymbol("solid")), true);
        if (spanning)
            list->setProperty(qzSymbol("draw_spanning_borders"), PropertyValue::True, true);
        c->mutableBoxModel().readFromProperties(c->getOrientedProperties(), 0);
        RecordingCanvas canvas;
        BoxModel::drawBorders(c->getBoxModel(), canvas, {0, 0, 50, 20}, split, 0, false);
        return paints(canvas);
    };
    // The baseline: unsplit, the border does paint, so the zero on the next line can only come
    // from the split.
    EXPECT_GT(drawTop(false, true, 0), 0);
    EXPECT_EQ(drawTop(false, true, 0x44), 0);  // top split: its border goes
    EXPECT_GT(drawTop(false, true, 0x88), 0);  // bottom split: the top stays
    EXPECT_GT(drawTop(true, true, 0x44), 0);   // spanning borders are kept
    EXPECT_EQ(drawTop(false, false, 0), 0);    // a weight without a style paints nothing
}

TEST(BorderStyleIndexTest, StylesOfTheDecorationTable) {
    EXPECT_EQ(borderStyleIndex(qzSymbol("solid")), 0);
    EXPECT_EQ(borderStyleIndex(qzSymbol("dashed")), 2);
    EXPECT_EQ(borderStyleIndex(qzSymbol("thin_thick")), 9);
    // Neither none nor a symbol that is no border style has an index of its own; both give 0, the
    // same as solid. The index therefore cannot tell whether a side has a border.
    EXPECT_EQ(borderStyleIndex(qzSymbol("none")), 0);
    EXPECT_EQ(borderStyleIndex(qzSymbol("left")), 0);
}

// A side's width follows its style: no style, no width (whatever the weight); a style without
// a weight of its own is 3 points wide.
TEST_F(ContainerTest, BorderWidthsFollowTheirStyles) {
    struct Case {
        const char* what;
        bool styled;
        bool weighted;
        float width;
    };
    const Case cases[] = {
        {"a weight without a style", false, true, 0.0f},
        {"a style with its weight", true, true, 5.0f},
        {"a style without a weight", true, false, 3.0f},
        {"neither", false, false, 0.0f},
    };
    for (const Case& c : cases) {
        auto box = make();
        auto list = std::const_pointer_cast<RenderPropertyList>(box->getPropertyList());
        if (c.weighted) list->setProperty(qzSymbol("border_weight_top"), px(5), true);
        if (c.styled)
            list->setProperty(qzSymbol("border_style_top"), symbol(qzSymbol("solid")), true);
        BoxModel model;
        model.readFromProperties(box->getOrientedProperties(), 0);
        // Pixels per point, at 72 points to the inch: at 144 dpi the factor is 2, and the default
        // of 3 points becomes 6 pixels.
        const float dpiScale = static_cast<float>(box->getOrientedProperties().getDpi()) / 72.0f;
        // A weight given in pixels is compared as it is; only the default width is scaled, and a
        // width of 0 stays 0.
        const float expected = c.weighted ? c.width : c.width * dpiScale;
        // The side is marked as set in all four cases, even at width 0, so isSet does not mean
        // that there is a border; hasBorders follows the style.
        EXPECT_TRUE(model.border().isSet(BoxEdges::kTop)) << c.what;
        EXPECT_FLOAT_EQ(model.border().getTop(), expected) << c.what;
        EXPECT_EQ(model.hasBorders(), c.styled) << c.what;
    }
}

TEST(BoxModelTest, BorderWeightsGoToTheSideTheyNameAndNothingElse) {
    BoxModel model;
    model.setBorderWeight(qzSymbol("border_weight_right"), 4.0f);
    model.setBorderWeight(qzSymbol("border_weight_bottom"), 6.0f);
    EXPECT_FLOAT_EQ(model.border().getRight(), 4.0f);
    // Setting a weight marks the side as set and its unit as pixels, both in one value.
    EXPECT_EQ(model.border().getUnit(BoxEdges::kRight), BoxEdges::kSet | BoxEdges::kPixels);
    EXPECT_FLOAT_EQ(model.border().getBottom(), 6.0f);
    // A copy of all the edges, so the comparison below would notice a change on any side.
    const BoxEdges before = model.border();
    model.setBorderWeight(qzSymbol("margin_top"), 9.0f);
    EXPECT_EQ(model.border(), before) << "a symbol that is no border weight changes nothing";
}

TEST(BoxModelTest, BordersAreContinuousUnlessASideIsDashedOrDotted) {
    // A single side is styled and the others keep their defaults. A side with the style none does
    // not break continuity.
    for (const qzsdk::SymbolID style :
         {qzSymbol("none"), qzSymbol("solid"), qzSymbol("double"), qzSymbol("groove")}) {
        BoxModel model;
        model.setBorderStyle(BoxModel::kStyleLeft, style);
        EXPECT_TRUE(model.hasContinuousBorders()) << style;
    }
    // One dashed or dotted side is enough to make the whole box not continuous.
    for (const qzsdk::SymbolID style : {qzSymbol("dashed"), qzSymbol("dotted")}) {
        BoxModel model;
        model.setBorderStyle(BoxModel::kStyleBottom, style);
        EXPECT_FALSE(model.hasContinuousBorders()) << style;
    }
}

TEST(BoxGeometryTest, RoundingRectanglesAndScalingLengthsAndSizesByAMatrix) {
    // Each field is rounded on its own, with halves going away from zero: 1.5 becomes 2, -1.5
    // becomes -2 and -0.5 becomes -1. The width is rounded directly and not derived from rounded
    // edges.
    EXPECT_EQ(roundRect({1.5f, -1.5f, 2.4999f, -0.5f}), (Rectangle{2, -2, 2, -1}));
    struct Case {
        const char* what;
        GenericMatrix33<double> matrix;
        double scale;
        // A 10 x 4 size through the matrix.
        std::pair<double, double> size;
    };
    // Scales and sizes stay positive when the matrix mirrors or turns. A quarter turn swaps the
    // sides: 10 x 4 scaled by 3 becomes 12 wide and 30 high.
    const Case cases[] = {
        {"identity", GenericMatrix33<double>::identity(), 1.0, {10, 4}},
        {"a scale", GenericMatrix33<double>::fromLinear(2, 0, 0, 2), 2.0, {20, 8}},
        {"a mirrored scale", GenericMatrix33<double>::fromLinear(-3, 0, 0, 3), 3.0, {30, 12}},
        {"a scaled quarter turn", GenericMatrix33<double>::fromLinear(0, 3, -3, 0), 3.0, {12, 30}},
        {"a turn the other way", GenericMatrix33<double>::fromLinear(0, -1, 1, 0), 1.0, {4, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(transformScale(c.matrix), c.scale) << c.what;
        // A squared distance grows with the square of the factor.
        EXPECT_DOUBLE_EQ(scaleLength(4.0, c.matrix), 4.0 * c.scale * c.scale) << c.what;
        EXPECT_EQ(scaleSizeByTransform(10, 4, c.matrix), c.size) << c.what;
    }
}
