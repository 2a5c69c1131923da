// Decoration records: what each kind draws, in which order, and when it draws nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "GradientBook.h"
#include "RecordingCanvas.h"
#include "qz/graphics/BorderDrawing.h"
#include "qz/render/layout/LayoutDecoration.h"

// The style table's symbols are the ones the border drawing knows.
static_assert(qzsdk::qzSymbol("solid") == qz::kBorderSolid);
// A symbol that changed on one side alone would stop the build here, before any test runs.
static_assert(qzsdk::qzSymbol("dashed") == qz::kBorderDashed);
static_assert(qzsdk::qzSymbol("thin_thick") == qz::kBorderThinThick);
static_assert(qzsdk::qzSymbol("none") == qz::kBorderNone);

using namespace qzlayout;
using qztest::RecordingCanvas;

namespace {

// The context keeps a pointer to the canvas, so the canvas must outlive it. The book, the image
// callbacks and the image switch stay at their defaults, and a test that needs them sets them on
// the returned copy.
DecorationDrawContext contextFor(RecordingCanvas& canvas, float opacity) {
    DecorationDrawContext c;
    c.canvas = &canvas;
    c.opacity = opacity;
    return c;
}

// Whole strings are compared, so a search in `calls` must spell out the arguments, as in
// "setDash(2)", while a search in `names()` takes the bare call name, as in "stroke".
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
    // The top byte of a colour is its alpha. 0x00FF0000 is red with alpha 0 and gives no
    // background, while 0x80FF0000 at about half strength does.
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
        // Side 2 alone gets a width, so a predicate that looked only at the first side would fail
        // the first case.
        box.sides[2].width = c.sideWidth;
        EXPECT_EQ(box.hasBackground(), c.hasBackground) << std::hex << c.background;
        EXPECT_EQ(box.hasBorder(), c.hasBorder) << std::hex << c.background;
    }
}

TEST(DecorationDrawTest, BoxFillsUnscaledThenDrawsItsBorderAndNothingWithoutEither) {
    Decoration_Box d;
    d.box.rect = {0, 0, 20, 10};
    d.box.backgroundColor = 0xFF112233;
    d.box.sides[0] = {2.0f, 0xFF000000, 0};
    RecordingCanvas canvas;
    // The opacity travels beside the colour and is not multiplied into it: ff112233 is recorded
    // unchanged together with 0.5.
    d.draw(contextFor(canvas, 0.5f));
    const std::vector<std::string> fill = {
        "save",    "setScaledDrawing(0)",     "setColorWithOpacity(ff112233,0.5)",
        "newPath", "addRectangle(0,0,20,10)", "fill",
        "restore"};
    // The iterators below reach 7 calls in, so a shorter recording has to end the test here.
    // Strictly more than 7 are needed because the border calls come after the fill's "restore".
    ASSERT_GT(canvas.calls.size(), fill.size());
    EXPECT_EQ(std::vector<std::string>(canvas.calls.begin(), canvas.calls.begin() + 7), fill);
    // The border follows: only its top side has a width.
    const auto border = std::vector<std::string>(canvas.calls.begin() + 7, canvas.calls.end());
    EXPECT_NE(std::find(border.begin(), border.end(), "setColorWithOpacity(ff000000,0.5)"),
              border.end());

    Decoration_Box empty;
    empty.box.backgroundColor = qz::kColorNone;
    RecordingCanvas quiet;
    empty.draw(contextFor(quiet, 1.0f));
    // Not even a "save" and "restore" pair may be recorded for a box without background and
    // border.
    EXPECT_TRUE(quiet.calls.empty());
    // A border alone: nothing is filled.
    empty.box.rect = {0, 0, 20, 10};
    // The background is still kColorNone from above, so any "fill" or "setScaledDrawing" call
    // could only come from a fill step that should have been skipped.
    empty.box.sides[3] = {1.0f, 0xFF000000, 2};
    RecordingCanvas borderOnly;
    empty.draw(contextFor(borderOnly, 1.0f));
    EXPECT_EQ(count(borderOnly.names(), "fill"), 0);
    EXPECT_EQ(count(borderOnly.names(), "setScaledDrawing"), 0);
    EXPECT_FALSE(borderOnly.calls.empty());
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

    // This completes corner 0, and the whole outline changes its form: the three square corners
    // are then recorded as arcs too, which makes 4 and not 1.
    d.box.radii.ry[0] = 4.0f;
    RecordingCanvas rounded;
    d.draw(contextFor(rounded, 1.0f));
    EXPECT_EQ(count(rounded.names(), "addRectangle"), 0);
    EXPECT_EQ(count(rounded.names(), "ellipticalArc"), 4);  // one quarter per corner
}

TEST(DecorationDrawTest, GradientBoxesFillThroughTheBooksCachedGradient) {
    qztest::GradientBook book;
    Decoration_Box d;
    d.box.rect = {0, 0, 20, 10};
    // With no background colour, a fill recorded below can only come from the gradient.
    d.box.backgroundColor = qz::kColorNone;
    d.box.gradientId = 55;
    d.box.radii.rx[2] = d.box.radii.ry[2] = 3.0f;
    RecordingCanvas canvas;
    auto ctx = contextFor(canvas, 0.75f);
    ctx.book = &book;
    d.draw(ctx);
    d.draw(ctx);  // the second draw takes the cached gradient
    EXPECT_EQ(canvas.gradientsMade, 1);
    std::vector<std::string> sources;
    for (const auto& c : canvas.calls) {
        // Searching with `rfind` from position 0 can match only at the start of the string, which
        // makes it a prefix test. The other recorded calls are left out so that the order of
        // source, fill and reset stands alone.
        if (c.rfind("setGradientSource", 0) == 0 || c == "fill" ||
            c.rfind("createGradient", 0) == 0)
            sources.push_back(c);
    }
    // Each fill is followed by a reset of the source to none at opacity 1, so the gradient does
    // not leak into later drawing. "createGradient" appears once for two draws because the second
    // one finds the gradient in the cache.
    EXPECT_EQ(sources, (std::vector<std::string>{
                           "createGradient(323)", "setGradientSource(gradient,0.75)", "fill",
                           "setGradientSource(none,1)", "setGradientSource(gradient,0.75)", "fill",
                           "setGradientSource(none,1)"}));
    EXPECT_EQ(count(canvas.names(), "ellipticalArc"), 8);  // rounded both times

    // An id the book does not define falls back to the background colour.
    d.box.gradientId = 56;
    // The colour was kColorNone until now. It needs a visible value, or the fallback would have
    // nothing to draw and the test could not see it.
    d.box.backgroundColor = 0xFF00FF00;
    RecordingCanvas missing;
    ctx.canvas = &missing;
    d.draw(ctx);
    EXPECT_EQ(count(missing.names(), "setGradientSource"), 0);
    EXPECT_EQ(count(missing.calls, "setColorWithOpacity(ff00ff00,0.75)"), 1);

    // The cache knows an owner by the address of its definition, so the entry is dropped while
    // that definition still exists, before the book gets another one.
    qz::GradientCache::removeOwner(book.content->definition.get());

    // A book that is gone may leave its definition's address to another one: the new
    // definition gets a gradient of its own, not the cached one of the old.
    alignas(qzsdk::__GradientDefinition) unsigned char slot[sizeof(qzsdk::__GradientDefinition)];
    // Building both definitions in the same bytes gives them the same address for certain, which a
    // heap allocator would do only by chance.
    const auto inSlot = [&slot](qzsdk::SymbolID type) {
        auto* p = new (slot) qzsdk::__GradientDefinition();
        p->gradientType = type;
        // The bytes belong to the array on the stack, so the deleter runs the destructor and frees
        // nothing. The default `delete` would be undefined behaviour here.
        return std::shared_ptr<qzsdk::__GradientDefinition>(
            p, [](qzsdk::__GradientDefinition* q) { q->~__GradientDefinition(); });
    };
    d.box.gradientId = 55;
    book.content->definition = inSlot(322);
    RecordingCanvas before;
    ctx.canvas = &before;
    d.draw(ctx);
    // The old definition has to be destroyed before the next one is built in its bytes. Assigning
    // directly would construct the new object first, and releasing the old pointer would then run
    // the destructor on the new object.
    book.content->definition.reset();
    book.content->definition = inSlot(327);
    RecordingCanvas after;
    ctx.canvas = &after;
    d.draw(ctx);
    // The recorded number is the gradient type of the definition used, so 322 and 327 tell which
    // of the two definitions each draw took.
    EXPECT_EQ(count(before.calls, "createGradient(322)"), 1);
    EXPECT_EQ(count(after.calls, "createGradient(327)"), 1);
    // The slot is about to go out of scope, so its cache entry must go first, or a later
    // definition at the same address could meet it.
    qz::GradientCache::removeOwner(slot);
    // Locals are destroyed in reverse order, so the slot goes before the book. Without this reset
    // the book would run the deleter on storage that no longer exists.
    book.content->definition.reset();
}

TEST(DecorationDrawTest, LinesDrawInTheirStyle) {
    struct Case {
        int32_t style;
        int dashCount;  // pattern handed to setDash; -1 when no dash is set
    };
    // Style 0 hands over an empty pattern, which means a solid stroke, and styles 2 and 3 hand
    // over two entries each. The unknown style 42 sets no pattern but is still stroked once.
    const Case cases[] = {{0, 0}, {2, 2}, {3, 2}, {42, -1}};
    for (const Case& c : cases) {
        Decoration_Line line;
        line.x1 = 0;
        line.y1 = 10;
        line.x2 = 30;
        line.y2 = 10;
        line.thickness = 2;
        line.color = 0xFF0000FF;
        line.style = c.style;
        RecordingCanvas canvas;
        line.draw(contextFor(canvas, 1.0f));
        EXPECT_EQ(count(canvas.names(), "stroke"), 1) << c.style;
        const auto names = canvas.names();
        auto dash = std::find(names.begin(), names.end(), "setDash");
        if (c.dashCount < 0) {
            EXPECT_EQ(dash, names.end()) << c.style;
        } else {
            ASSERT_NE(dash, names.end()) << c.style;
            // The position found in `names()` is used as an index into `calls`, which relies on
            // both lists having one entry per recorded call in the same order.
            EXPECT_EQ(canvas.calls[dash - names.begin()],
                      "setDash(" + std::to_string(c.dashCount) + ")");
        }
    }
}

TEST(DecorationDrawTest, PrimitiveLinesSolidAtExactThicknessDashedOnWholePixels) {
    Decoration_PrimitiveLine solid;
    solid.x1 = 0.5f;
    solid.y1 = 5;
    solid.x2 = 10.5f;
    // The end lies 0.00005 below the start, close enough for the line to count as horizontal.
    solid.y2 = 5.00005f;
    solid.thickness = 1.5f;
    RecordingCanvas canvas;
    solid.draw(contextFor(canvas, 1.0f));
    EXPECT_EQ(count(canvas.names(), "stroke"), 1);
    EXPECT_EQ(count(canvas.calls, "setDash(2)"), 0);
    // From the exact start, along x, centred on the exact thickness.
    EXPECT_EQ(count(canvas.calls, "moveTo(0.5,5.75)"), 1);
    // Both ends get y = 5 + 1.5 / 2 = 5.75, so the tiny difference between y1 and y2 does not tilt
    // the line.
    EXPECT_EQ(count(canvas.calls, "lineTo(10.5,5.75)"), 1);

    // The copy keeps the start at 0.5 and the thickness of 1.5, two fractions that the dashed
    // drawing has to bring to whole pixels.
    Decoration_PrimitiveLine dashed = solid;
    dashed.style = 2;
    dashed.x2 = 40.5f;
    RecordingCanvas dashes;
    dashed.draw(contextFor(dashes, 1.0f));
    EXPECT_GE(count(dashes.calls, "setDash(2)"), 1);
    EXPECT_EQ(count(dashes.calls, "setLineWidth(2)"), 1);  // the thickness rounded
    for (const auto& c : dashes.calls) {
        if (c.rfind("moveTo", 0) == 0) {
            // A decimal point in either coordinate would mean that a dash starts between two
            // pixels.
            EXPECT_EQ(c.find('.'), std::string::npos) << c;
        }
    }

    // Lengths and thicknesses far outside the pixel range draw without overflowing.
    for (float huge : {1e30f, -1e30f, std::nanf("")}) {
        // Converting such a float, or a NaN, to an integer is undefined behaviour in C++, so a
        // pixel count must be limited before the conversion. Nothing is compared here: the draws
        // only have to finish.
        Decoration_PrimitiveLine wild = dashed;
        wild.x2 = huge;
        wild.thickness = huge;
        RecordingCanvas canvas;
        wild.draw(contextFor(canvas, 1.0f));
        Decoration_PrimitiveLine dotted = wild;
        dotted.style = 3;
        dotted.draw(contextFor(canvas, 1.0f));
    }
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
    // The calls go through the common interface, and the kind is printed on failure because the
    // loop gives no other hint which decoration drew something.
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
    // The length is measured along the line's main direction only: 9 - 5 = 4 once the line counts
    // as vertical, not the diagonal of about 10.8.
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
    // The size of the resource sets the distance between tiles. With 20 by 30 the columns start at
    // 5, 25 and 45 and the rows at 6 and 36.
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
    // Tiles come row by row, and their number is rows times columns, 2 * 3 = 6. The rectangle does
    // not decide it: 100 / 20 would leave room for five columns.
    EXPECT_EQ(images, (std::vector<std::string>{"drawImage(5,6)", "drawImage(25,6)",
                                                "drawImage(45,6)", "drawImage(5,36)",
                                                "drawImage(25,36)", "drawImage(45,36)"}));
    // The closing "restore" matches the first "save", so neither the clip nor the scale outlasts
    // the decoration.
    EXPECT_EQ(canvas.calls.back(), "restore");

    // A collapsed scale (zero, vanishing or not a number) draws no tile.
    for (float collapsed : {0.0f, 1e-30f, -1e-6f, std::nanf("")}) {
        Decoration_BackgroundImage scaled = d;
        // One collapsed direction is enough; scaleX keeps its default. The check has to come
        // before the first canvas call, since not even "save" may be recorded.
        scaled.scaleY = collapsed;
        RecordingCanvas none;
        ctx.canvas = &none;
        scaled.draw(ctx);
        EXPECT_TRUE(none.calls.empty()) << collapsed;
    }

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
    RecordingCanvas none;
    d.draw(contextFor(none, 0.0f));
    EXPECT_TRUE(none.calls.empty());
    // An inset shadow turns the same rectangle path into a clip, which keeps the shadow inside the
    // box, whereas an outer one is painted from the path itself.
    d.shadow.inset = 1;
    RecordingCanvas inset;
    d.draw(contextFor(inset, 1.0f));
    EXPECT_EQ(inset.names(),
              (std::vector<std::string>{"save", "newPath", "addRectangle", "clipToCurrentPath",
                                        "translate", "drawInsetShadow", "restore"}));
    // A corner rounded in one direction only still makes the shadow's path rounded.
    d.radii.ry[1] = 5.0f;
    RecordingCanvas rounded;
    d.draw(contextFor(rounded, 1.0f));
    // This differs from a box fill, where a corner with one radius alone still gives a plain
    // rectangle. The shadow is still inset at this point.
    EXPECT_EQ(count(rounded.names(), "addRectangle"), 0);
    EXPECT_EQ(count(rounded.names(), "ellipticalArc"), 4);
}

TEST(DecorationCloneTest, CopiesEveryFieldAndTheTransformDeeply) {
    Decoration_LinkLine d;
    d.x1 = 1;
    d.y2 = 3;
    d.color = 0xFF00FF00;
    d.linkTarget = 77;
    d.setTransform(qz::GenericMatrix33<double>::translation(4, 5));
    std::unique_ptr<IDecoration> copy = d.clone();
    // The cast succeeds only if `clone` made the derived type. A copy sliced to a plain line would
    // have lost the link target.
    auto* link = dynamic_cast<Decoration_LinkLine*>(copy.get());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getKind(), IDecoration::kLinkLine);
    EXPECT_EQ(link->linkTarget, 77u);
    EXPECT_EQ(link->color, 0xFF00FF00u);
    ASSERT_NE(link->getTransform(), nullptr);
    // Different addresses with equal values show that the copy owns a matrix of its own, so
    // changing or destroying one decoration cannot affect the other.
    EXPECT_NE(link->getTransform(), d.getTransform());
    EXPECT_EQ(*link->getTransform(), *d.getTransform());
    Decoration_Box box;
    box.box.ignoresClip = 1;
    // The flag sits in the inner box record, so this checks both that the clone copied it and that
    // the decoration reports it from there.
    EXPECT_TRUE(box.clone()->ignoresClip());
    EXPECT_FALSE(d.ignoresClip());
    EXPECT_STREQ(decorationStyleName(8), "thick_thin");
    EXPECT_STREQ(decorationStyleName(10), "none");
}
