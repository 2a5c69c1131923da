// Drawing a container tree onto a recording canvas: the order of the canvas calls, culling
// against the clip rectangle, and the kinds that draw differently.
#include <algorithm>

#include "ContainerFixture.h"
#include "RecordingCanvas.h"
#include "qz/render/content/Icon.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/TextWrapper.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderVisitor.h"

using namespace qztest;
using namespace qz;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using Calls = std::vector<std::string>;

namespace {

// Small trees are built by hand, drawn with renderLayer onto a RecordingCanvas and judged by the
// strings it kept. No layout pass runs: the helpers apply a style first and then write sizes,
// edges and opacity directly. Some tests fix the full list of calls, while others count saves and
// transforms or look for one call to prove an order. Special kinds are driven through small
// subclasses that supply an icon, a scale, render settings or a text.
const PropertyValue kRenderLayerTrue = PropertyValue::True;

// The width and height are those of the content; padding and margin are added outside. Margin 10,
// padding 5 and 100 by 50 give a filled area of 110 by 60 and an outer size of 130 by 80.
void renderLayerSetBox(Container& c, float margin, float padding, float w, float h) {
    for (int side = 0; side < 4; ++side) {
        c.getMutableMargin().setSide(side, margin, BoxEdges::kSet);
        c.getMutablePadding().setSide(side, padding, BoxEdges::kSet);
    }
    c.setSize(w, h);
    c.setAvailableDimensions(w, h);
}

// Hands the child to the parent and returns it under its own type, valid for as long as the parent
// keeps it. The raw pointer must be taken before the move empties the unique_ptr.
template <typename Kind>
Kind* addChild(Container& parent, std::unique_ptr<Kind> child) {
    Kind* raw = child.get();
    parent.adoptChild(std::move(child));
    raw->setParent(&parent);
    return raw;
}

// A 4-pixel solid top border, taken up as layout takes up a style: by applying the properties.
void giveTopBorder(Container& c) {
    // The container gives out its list as const, so the cast is needed to edit it in place.
    auto list = std::const_pointer_cast<RenderPropertyList>(c.getPropertyList());
    list->setProperty(qzSymbol("border_style_top"), symbol(qzSymbol("solid")), true);
    list->setProperty(qzSymbol("border_weight_top"), px(4), true);
    c.applyProperties(c.getParent(), nullptr);
}

RenderOptions defaultOptions() {
    return RenderOptions(RenderSettings());
}

// page -> block (filled, clipped; margin 10, padding 5) -> [plain (-> leaf), hidden, note]
struct RenderLayerSmallTree {
    // Owns the tree; the pointers below lead into it.
    std::unique_ptr<RenderDocPage> page = make<RenderDocPage>();
    StandardContainer* block;
    StandardContainer* plain;
    StandardContainer* leaf;
    StandardContainer* hidden;
    NoteComponentContainer* note;

    RenderLayerSmallTree() {
        block =
            addChild(*page, make({{csym::kFillColor, PropertyValue::fromUnsignedInt(0xFF112233)},
                                  {csym::kClip, kRenderLayerTrue}}));
        // The style is applied before the box and the opacity are written, so the values given by
        // hand are the last ones set. The border test keeps to the same order.
        block->applyProperties(page.get(), nullptr);
        renderLayerSetBox(*block, 10, 5, 100, 50);
        block->mutableBoxModel().setFillOpacity(1.0f);
        // Has neither fill nor border, so its own drawing is just a save, a transform, a move to
        // its content and a restore.
        plain = addChild(*block, make());
        plain->setSize(100, 20);
        plain->setPositionOffset(0, 0);
        leaf = addChild(*plain, make());
        leaf->setSize(10, 10);
        // This offset does not show in the recorded text, because the canvas keeps the name of a
        // transform without its matrix.
        leaf->setPositionOffset(3, 4);
        hidden = addChild(*block, make());
        hidden->setStateFlag(Container::kVisible, false);
        note = addChild(*block, make<NoteComponentContainer>());
        note->setSize(100, 30);
        note->setPositionOffset(0, 20);
    }
};

}  // namespace

TEST_F(ContainerTest, RenderLayerDrawsBoxThenContentThenChildrenInOrder) {
    RenderLayerSmallTree tree;
    RecordingCanvas canvas;
    EXPECT_EQ(tree.block->renderLayer(canvas, defaultOptions()), kRenderDone);
    // The fill starts at the margin, 10, and measures 100 + 2 * 5 by 50 + 2 * 5, which is 110 by
    // 60. The content starts at 10 + 5 = 15, and the clip is given from there, hence 0, 0, 100,
    // 50.
    const Calls expected = {
        // the block: into its space, its fill, into its content box, its clip
        "save", "transform", "setColorWithOpacity(ff112233,1)", "newPath",
        "addRectangle(10,10,110,60)", "fill", "translate(15,15)", "clipRect(0,0,100,50)",
        // the first child and its own child, each in its own space
        "save", "transform", "translate(0,0)", "save", "transform", "translate(0,0)", "restore",
        "restore",
        // the hidden child draws nothing; the note is framed in blue
        "save", "transform", "save", "setColorWithOpacity(ff0000ff,1)", "setLineWidth(1)",
        "newPath", "addRectangle(0,0,100,30)", "stroke", "restore", "translate(0,0)", "restore",
        // the block's state is given back
        "restore"};
    EXPECT_EQ(canvas.calls, expected);
}

TEST_F(ContainerTest, RenderLayerLeavesEverySaveRestored) {
    RenderLayerSmallTree tree;
    RecordingCanvas canvas;
    // Starts at the page, so the saves of the page's own drawing are counted as well as those of
    // the block's subtree.
    tree.page->renderLayer(canvas, defaultOptions());
    const Calls names = canvas.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "save"),
              std::count(names.begin(), names.end(), "restore"));
    // Equal totals would not notice a restore that comes before its save; a running depth that
    // never drops below zero does.
    int depth = 0;
    for (const std::string& n : names) {
        depth += n == "save" ? 1 : n == "restore" ? -1 : 0;
        ASSERT_GE(depth, 0);
    }
}

TEST_F(ContainerTest, BordersAreDrawnBetweenTheFillAndTheContent) {
    RenderLayerSmallTree tree;
    giveTopBorder(*tree.block);
    // Applying the border's style comes first, so the box and the fill opacity are written again
    // afterwards.
    renderLayerSetBox(*tree.block, 10, 5, 100, 50);
    tree.block->mutableBoxModel().setFillOpacity(1.0f);
    RecordingCanvas canvas;
    tree.block->renderLayer(canvas, defaultOptions());
    const Calls& calls = canvas.calls;
    const auto fill = std::find(calls.begin(), calls.end(), "fill");
    // The content lies at 10 + 5 = 15 from the left, and at 10 + 4 + 5 = 19 from the top because
    // of the 4-pixel border.
    const auto content = std::find(calls.begin(), calls.end(), "translate(15,19)");
    // Both must be found before the distance and the search below may use them.
    ASSERT_NE(fill, calls.end());
    ASSERT_NE(content, calls.end());
    // The border's own drawing lies strictly between them.
    EXPECT_GT(std::distance(fill, content), 2);
    // Begins one past the background's own fill, which would otherwise count as the border. Either
    // call is accepted, so the test does not fix how a border is painted.
    const bool bordered = std::any_of(
        fill + 1, content, [](const std::string& c) { return c == "fill" || c == "stroke"; });
    EXPECT_TRUE(bordered);
}

TEST_F(ContainerTest, ClippedPassesSkipSubtreesOutsideTheClipRectangle) {
    struct Case {
        Rectangle clip;
        float scale;
        bool drawn;
    };
    // The block's subtree covers (0, 0) to (130, 80) on the page.
    const Case cases[] = {
        {{0, 0, 50, 50}, 1.0f, true},
        {{200, 200, 50, 50}, 1.0f, false},
        {{200, 200, 50, 50}, 4.0f, true},  // bounds scaled by the options' scale reach it
        {{130, 0, 10, 10}, 1.0f, false},   // touching edges do not intersect
    };
    for (const Case& c : cases) {
        // A new tree and canvas for each case, so nothing drawn earlier can count.
        RenderLayerSmallTree tree;
        RenderOptions options = defaultOptions();
        // The region alone does not cull; the last part of this test sets one without this flag
        // and the tree is drawn.
        options.setClipEnabled(true);
        options.region.source = c.clip;
        // At scale 4 the 130 by 80 subtree reaches 520 by 320, which overlaps a clip starting at
        // (200, 200). At scale 1 it ends well short of it.
        options.setScale(c.scale);
        RecordingCanvas canvas;
        // A skipped subtree answers done as well, so the result cannot tell the cases apart. What
        // does is the canvas, which then receives no call at all, not even a save.
        EXPECT_EQ(tree.block->renderLayer(canvas, options), kRenderDone);
        EXPECT_EQ(!canvas.calls.empty(), c.drawn) << c.clip.x << " scale " << c.scale;
    }
    // Without clipping the same tree is always drawn.
    RenderLayerSmallTree tree;
    RenderOptions options = defaultOptions();
    options.region.source = {200, 200, 50, 50};
    RecordingCanvas canvas;
    tree.block->renderLayer(canvas, options);
    EXPECT_FALSE(canvas.calls.empty());
}

TEST_F(ContainerTest, KindsThatDrawDifferently) {
    // A drop cap draws nothing and answers done.
    auto drop = make<DropcapContainer>();
    RecordingCanvas dropCanvas;
    EXPECT_EQ(drop->renderLayer(dropCanvas, defaultOptions()), kRenderDone);
    EXPECT_TRUE(dropCanvas.calls.empty());

    // Rows and tables draw no borders while table borders collapse; cells neither.
    const auto bordersDrawn = [](std::unique_ptr<Container> c) {
        // The containers tried here are given a border and no fill, so a fill or a stroke among
        // the calls can only belong to the border.
        giveTopBorder(*c);
        c->setSize(20, 10);
        RecordingCanvas canvas;
        c->renderLayer(canvas, defaultOptions());
        const Calls n = canvas.names();
        return std::count(n.begin(), n.end(), "stroke") + std::count(n.begin(), n.end(), "fill") >
               0;
    };
    // Rows and cells are tried with and without this property, so it alone makes the difference
    // between their answers.
    const Props collapse = {{qzSymbol("table_border_collapse"), kRenderLayerTrue}};
    EXPECT_FALSE(bordersDrawn(make<TableRow>(collapse)));
    EXPECT_FALSE(bordersDrawn(make<TableContent>(collapse)));
    EXPECT_FALSE(bordersDrawn(make<TableCell>(collapse)));
    EXPECT_TRUE(bordersDrawn(make<TableRow>()));
    EXPECT_TRUE(bordersDrawn(make<TableCell>()));
    // A text line has no borders of its own.
    EXPECT_FALSE(bordersDrawn(make<TextLine>()));
    EXPECT_TRUE(bordersDrawn(make<StandardContainer>()));
}

namespace {

// Marks its place with a moveTo, so the position it was given can be read from the calls.
class DotIcon : public Icon {
  public:
    void draw(__AbstractCanvas& canvas, float x, float y) override { canvas.moveTo(x, y); }
};

}  // namespace

TEST_F(ContainerTest, ButtonsDrawOnlyTheirIconAtTheirCornerInTheParentSpace) {
    auto parent = make();
    auto* button = addChild(*parent, make<ButtonContainer>());
    // The margin of 2 is there to show that it is not added: the icon lands on (30, 40), the
    // button's position offset, not on (32, 42).
    renderLayerSetBox(*button, 2, 0, 20, 20);
    button->setPositionOffset(30, 40);
    button->adoptChild(make());  // children of a button are not drawn
    // Without an icon a button makes no calls, although it has a child.
    RecordingCanvas without;
    EXPECT_EQ(button->renderLayer(without, defaultOptions()), kRenderDone);
    EXPECT_TRUE(without.calls.empty());

    button->setIcon(std::make_shared<DotIcon>());
    RecordingCanvas canvas;
    EXPECT_EQ(button->renderLayer(canvas, defaultOptions()), kRenderDone);
    // The whole list is a single call, so the button adds no save, transform or restore around its
    // icon.
    EXPECT_EQ(canvas.calls, (Calls{"moveTo(30,40)"}));
}

TEST_F(ContainerTest, FixedFramesScaleTheirChildrenAndPluginsMayStopBeforeThem) {
    auto frame = make<FixedFrameContent>();
    frame->setSize(10, 10);
    addChild(*frame, make())->setSize(5, 5);
    RecordingCanvas canvas;
    // Three saves are expected: one for the frame's layer, one around its children and one for the
    // child.
    frame->renderLayer(canvas, defaultOptions());
    // Inherited scale 1: no scaling, but the frame keeps its own saved state around the children.
    EXPECT_EQ(std::count(canvas.calls.begin(), canvas.calls.end(), "save"), 3);

    auto plugin = make<PluginContent>();
    plugin->setSize(10, 10);
    addChild(*plugin, make())->setSize(5, 5);
    RenderOptions options = defaultOptions();
    // Switched off, this stops the plugin before its children. The default options further down
    // leave it on, and the child is drawn.
    options.renderSwitch1 = false;
    RecordingCanvas stopped;
    EXPECT_EQ(plugin->renderLayer(stopped, options), kRenderDone);
    // Each container drawn here makes one transform, so 1 means the plugin alone and 2 the plugin
    // with its child.
    EXPECT_EQ(std::count(stopped.calls.begin(), stopped.calls.end(), "transform"), 1);
    RecordingCanvas drawn;
    plugin->renderLayer(drawn, defaultOptions());
    EXPECT_EQ(std::count(drawn.calls.begin(), drawn.calls.end(), "transform"), 2);
}

TEST_F(ContainerTest, ClippedPagesMovePastTheirPaddings) {
    auto page = make<RenderDocPage>();
    renderLayerSetBox(*page, 0, 8, 100, 100);
    RenderOptions options = defaultOptions();
    options.setClipEnabled(true);
    // Large enough to hold the whole page, so clipping is on but nothing is culled.
    options.region.source = {0, 0, 500, 500};
    RecordingCanvas canvas;
    page->renderLayer(canvas, options);
    // Protects the indexed reads that follow.
    ASSERT_GE(canvas.calls.size(), 4u);
    EXPECT_EQ(canvas.calls[0], "save");
    EXPECT_EQ(canvas.calls[1], "fillWithColor(1,1,1,1)");  // no theme: a white page
    // The negative of the page's padding of 8. It comes after the clearing, so the clearing itself
    // is not shifted.
    EXPECT_EQ(canvas.calls[2], "translate(-8,-8)");
    EXPECT_EQ(canvas.calls.back(), "restore");
}

TEST_F(ContainerTest, PanelViewsDrawAsPagesAndRecordWhatTheirLayerGave) {
    auto view = make<VirtualPanelContentView>();
    renderLayerSetBox(*view, 0, 0, 100, 100);
    StandardContainer* child = addChild(*view, make());
    child->setSize(40, 30);
    child->setPositionOffset(5, 6);
    EXPECT_FALSE(view->lastLayerDrawn()) << "nothing drawn yet";
    RecordingCanvas canvas;
    EXPECT_EQ(view->renderLayer(canvas, defaultOptions()), kRenderDone);
    // The flag was false before the call above, so this value comes from that drawing.
    EXPECT_TRUE(view->lastLayerDrawn());
    EXPECT_FALSE(view->lastLayerSpecial());
    // Drawn as a page: the canvas is cleared behind the content, the child placed inside.
    ASSERT_GE(canvas.calls.size(), 2u);
    EXPECT_EQ(canvas.calls[0], "save");
    EXPECT_EQ(canvas.calls[1], "fillWithColor(1,1,1,1)");
    // One transform for the view and one for the child.
    EXPECT_EQ(std::count(canvas.calls.begin(), canvas.calls.end(), "transform"), 2);
    EXPECT_EQ(canvas.calls.back(), "restore");
}

TEST_F(ContainerTest, PagesClearBehindTheirFirstChild) {
    struct Case {
        const char* what;
        bool aspect;
        int type;  // content type of the child: 2 is a picture
        bool fullSize;
        bool paintFirst;
        Calls expected;  // the clearing calls before the page's own drawing
    };
    const Calls white = {"fillWithColor(1,1,1,1)"};
    // White is painted under the child on a black page. The corner is the child's offset plus the
    // page's padding and the child's margin: 10 + 5 + 2 = 17 and 20 + 5 + 2 = 27. The size of 40.7
    // by 30.2 is cut down to 40 by 30, not rounded.
    const Calls blackWithContent = {"fillWithColor(0,0,0,1)", "setColorWithOpacity(ffffffff,1)",
                                    "newPath", "addRectangle(17,27,40,30)", "fill"};
    // Being a picture is not enough to leave out the white rectangle: the picture must also be
    // full size. With painting switched off not even the page colour is laid down.
    const Case cases[] = {
        {"a plain child", false, 0, false, true, white},
        {"an aspect-ratio child", true, 0, false, true, blackWithContent},
        {"a full-size picture", true, 2, true, true, {"fillWithColor(0,0,0,1)"}},
        {"a picture not full size", true, 2, false, true, blackWithContent},
        {"painting switched off", true, 0, false, false, {}},
    };
    for (const Case& c : cases) {
        auto page = make<RenderDocPage>();
        renderLayerSetBox(*page, 0, 5, 200, 200);
        page->setPaintFirstChild(c.paintFirst);
        // Both branches are converted to the same pointer type, since the conditional operator
        // finds no common type for the two kinds by itself.
        auto child = c.type == 2 ? std::unique_ptr<Container>(make<ImageContent>())
                                 : std::unique_ptr<Container>(make());
        // Entries are written straight into the list, and no applyProperties call follows. For the
        // page's choice of background that is enough.
        auto list = std::const_pointer_cast<RenderPropertyList>(child->getPropertyList());
        if (c.aspect)
            list->setProperty(csym::kMinAspect, PropertyValue::fromFloat(1.5f, PropertyValue::px),
                              true);
        // Width and height are both set to 100 percent; this pair is what sets the full-size
        // picture apart from the other one.
        if (c.fullSize) {
            list->setProperty(csym::kWidth, pct(100), true);
            list->setProperty(csym::kHeight, pct(100), true);
        }
        // The unique_ptr is empty after the move, so the child is reached from here on through the
        // returned pointer.
        Container* placed = page->adoptChild(std::move(child));
        placed->setParent(page.get());
        renderLayerSetBox(*placed, 2, 0, 40.7f, 30.2f);
        placed->setPositionOffset(10, 20);
        RecordingCanvas canvas;
        canvas.setPixelSnap(false);
        page->renderLayer(canvas, defaultOptions());
        // Everything between the page renderer's save and the base drawing's save.
        const auto end = std::find(canvas.calls.begin(), canvas.calls.end(), "transform");
        // Keeps the range below from running backwards. With painting off the calls begin save,
        // save, transform: the transform is at index 2 and the range from 1 to 1 is empty, as that
        // case expects.
        ASSERT_GE(end - canvas.calls.begin(), 2);
        const Calls before(canvas.calls.begin() + 1, end - 1);
        EXPECT_EQ(before, c.expected) << c.what;
    }
}

TEST_F(ContainerTest, ShadowsAreDrawnAroundTheBackgroundAndBadItemsAreReported) {
    auto shadow = std::make_shared<qzsdk::__PropertyList>(nullptr);
    shadow->setProperty(qzSymbol("horizontal_offset"), px(2), true);
    // Marked as inset, unlike the first shadow, and so drawn after the fill.
    auto inset = std::make_shared<qzsdk::__PropertyList>(nullptr);
    inset->setProperty(qzSymbol("blur"), px(3), true);
    inset->setProperty(qzSymbol("inset"), kRenderLayerTrue, true);
    // The list holds a plain number, the inset shadow and then the outer one. The order in the
    // list does not decide the order of drawing: the outer shadow still comes before the fill and
    // the inset one after it.
    auto c = make(
        {{csym::kFillColor, PropertyValue::fromUnsignedInt(0xFF445566)},
         {csym::kShadows, PropertyValue::fromList({PropertyValue::fromInt(7, PropertyValue::px),
                                                   PropertyValue::fromPropertyList(inset),
                                                   PropertyValue::fromPropertyList(shadow)})}});
    c->applyProperties(nullptr, nullptr);
    renderLayerSetBox(*c, 0, 0, 20, 10);
    c->mutableBoxModel().setFillOpacity(1.0f);
    setLogLevel(2);
    RecordingCanvas canvas;
    ::testing::internal::CaptureStdout();
    c->renderLayer(canvas, defaultOptions());
    // Reading the captured text also ends the capture. Exactly one line is expected, so the bad
    // item is reported once although the list serves both outer and inset shadows, and the good
    // items after it are still drawn.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "QZ-ERROR:   item in Text or Box Shadow is not a property list\n");
    // The outer shadow, then the fill, then the inset one, then the end of shadows.
    Calls shadowCalls;
    // Keeps the four names that matter in the order they came and drops the path and state calls
    // between them.
    for (const std::string& n : canvas.names()) {
        if (n == "prepareOuterShadow" || n == "fill" || n == "drawInsetShadow" ||
            n == "prepareNoShadow")
            shadowCalls.push_back(n);
    }
    EXPECT_EQ(shadowCalls,
              (Calls{"prepareOuterShadow", "fill", "drawInsetShadow", "prepareNoShadow"}));
}

namespace {

// Fixes the inherited scale at one half, so the test needs no scaled ancestor.
class HalfScaleFrame : public FixedFrameContent {
  public:
    using FixedFrameContent::FixedFrameContent;
    float getInheritedScale() const override { return 0.5f; }
};

}  // namespace

TEST_F(ContainerTest, FixedFramesDrawTheirChildrenAtTheirInheritedScale) {
    auto frame = make<HalfScaleFrame>();
    frame->setSize(10, 10);
    addChild(*frame, make())->setSize(5, 5);
    RecordingCanvas canvas;
    frame->renderLayer(canvas, defaultOptions());
    // The next search starts from this point, so the frame's own earlier transform cannot be taken
    // for the child's.
    const auto scaleAt = std::find(canvas.calls.begin(), canvas.calls.end(), "scale(0.5,0.5)");
    ASSERT_NE(scaleAt, canvas.calls.end());
    // The child is drawn after the scale.
    EXPECT_NE(std::find(scaleAt, canvas.calls.end(), "transform"), canvas.calls.end());
}

namespace {

// A renderer that offers settings and nothing else: the other answers are false or null. The
// settings are returned by address, so a change made by the test is seen at the next drawing.
class SettingsRenderer : public DocumentRender {
  public:
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return false; }
    std::shared_ptr<RenderingState> getRenderingState() const override { return nullptr; }
    const ExperienceSettings* getExperienceSettings() const override { return nullptr; }
    std::shared_ptr<ImageManager> getImageManager() const override { return nullptr; }
    const RenderSettings* getCurrentRenderSettings() const override { return &settings; }
    RenderSettings settings;
};

}  // namespace

TEST_F(ContainerTest, PluginsShowACrossedPlaceholderWhenTheRendererAsks) {
    // Declared before the page so that it outlives it, because the page is given a plain pointer.
    SettingsRenderer renderer;
    auto page = make<RenderDocPage>();
    page->setPaintFirstChild(false);
    page->setDocumentRender(&renderer);
    // The plugin gets no renderer of its own; it has to reach the settings through the page it
    // hangs under.
    auto* plugin = addChild(*page, make<PluginContent>());
    plugin->setSize(30, 20);
    plugin->setSizePair(2, 3);
    // Uses a new canvas each time and returns a copy of its calls, so the two drawings can be
    // compared apart.
    const auto draw = [&] {
        RecordingCanvas canvas;
        plugin->renderLayer(canvas, defaultOptions());
        return canvas.calls;
    };
    const Calls plain = draw();
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "stroke"), 0);
    EXPECT_NE(std::find(plain.begin(), plain.end(), "scale(2,3)"), plain.end());

    // Changed between two drawings of the same tree; nothing is rebuilt, so the setting is read
    // when drawing.
    renderer.settings.renderSwitch6 = true;
    const Calls shown = draw();
    const auto at = std::find(shown.begin(), shown.end(), "setColorWithOpacity(ffaaaaaa,1)");
    ASSERT_NE(at, shown.end());
    // Takes nine calls from the colour on, so the placeholder must be recorded in one piece. Its
    // box and both diagonals use the plugin's size of 30 by 20, not the scale pair of 2 and 3, and
    // a single stroke draws them all.
    const Calls placeholder(at, at + 9);
    EXPECT_EQ(placeholder, (Calls{"setColorWithOpacity(ffaaaaaa,1)", "setLineWidth(2)", "newPath",
                                  "addRectangle(0,0,30,20)", "moveTo(0,0)", "lineTo(30,20)",
                                  "moveTo(30,0)", "lineTo(0,20)", "stroke"}));
}

TEST_F(ContainerTest, PicturesDrawTheirChildrenAtTheirScalePair) {
    struct Case {
        float x, y;
        bool flag3;
        bool childDrawn;
        const char* scale;  // the scale call, if any
    };
    // A scale of 1 by 1 makes no scale call, and a pair with one side changed makes a single call
    // with both values. The last row has a pair of 2 by 2 and still expects no call, because the
    // flag stops the drawing before the scaling.
    const Case cases[] = {
        {1, 1, false, true, nullptr},
        {2, 0.5f, false, true, "scale(2,0.5)"},
        {0, 1, false, false, nullptr},  // a zero scale draws no children
        {2, 2, true, false, nullptr},   // the third render flag stops after the picture
    };
    for (const Case& c : cases) {
        auto image = make<ImageContent>();
        image->setSize(10, 10);
        image->setSizePair(c.x, c.y);
        addChild(*image, make())->setSize(5, 5);
        RenderOptions options = defaultOptions();
        options.setRenderFlag3(c.flag3);
        RecordingCanvas canvas;
        EXPECT_EQ(image->renderLayer(canvas, options), kRenderDone);
        const Calls& calls = canvas.calls;
        // Two transforms mean the picture and its child, one means the picture alone.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "transform"), c.childDrawn ? 2 : 1)
            << c.x << "," << c.y;
        // Searching backwards from index 0 can match only at the start, so this asks whether the
        // call begins with "scale(".
        const auto scales = std::count_if(calls.begin(), calls.end(), [](const std::string& s) {
            return s.rfind("scale(", 0) == 0;
        });
        EXPECT_EQ(scales, c.scale ? 1 : 0) << c.x << "," << c.y;
        if (c.scale) {
            EXPECT_NE(std::find(calls.begin(), calls.end(), c.scale), calls.end());
        }
    }
}

namespace {

// Records what the note asks of its text.
class NoteText : public __TextWrapper {
  public:
    // Refers to the test's vector, which must outlive the wrapper. The test therefore declares the
    // vector before the note that holds the wrapper.
    std::vector<std::string>& calls;
    explicit NoteText(std::vector<std::string>& sink) : calls(sink) {}
    void setSize(double, double, int) override {}
    void setSizeFromValues(const PropertyValue&, const PropertyValue&, int) override {}
    void setFontSize(double) override {}
    void setText(const char*, int) override {}
    // Keeps the text colour alone, as a decimal number; other properties pass without a trace.
    void setProperty(qzsdk::PropertyName name, const PropertyValue& value) override {
        if (name == qzSymbol("text_color"))
            calls.push_back("text_color " + std::to_string(value.asUnsignedInt()));
    }
    void addStyleEvent(const std::shared_ptr<qzsdk::__PropertyList>&, int, int) override {}
    void setRangeProperty(qzsdk::PropertyName, const PropertyValue&, int, int) override {}
    void setProperties(const std::shared_ptr<qzsdk::__PropertyList>&) override {}
    qzds::IStringTable* getStringTable() override { return nullptr; }
    void layout() override { calls.push_back("layout"); }
    std::shared_ptr<__TextIterator> getTextIterator() override { return nullptr; }
    std::shared_ptr<RenderParagraph> getRenderParagraph() override { return nullptr; }
    void draw(__AbstractCanvas&, bool) override {}
    void drawAt(__AbstractCanvas& canvas, float x, float y, bool, bool) override {
        canvas.moveTo(x, y);  // marks the text in the canvas calls
    }
    // Writes through both pointers, so neither may be null.
    void getSize(float* w, float* h) override { *w = *h = 0; }
    void setColorTheme(const std::shared_ptr<IColorTheme>&) override { calls.push_back("theme"); }
    bool usedFontFallback() override { return false; }
};

}  // namespace

TEST_F(ContainerTest, NotesDrawTheirTextOverTheirChildren) {
    std::vector<std::string> textCalls;
    auto note = make<NoteComponentContainer>();
    note->setSize(40, 20);
    addChild(*note, make())->setSize(5, 5);
    note->setTextWrapper(std::make_shared<NoteText>(textCalls));
    RecordingCanvas canvas;
    EXPECT_EQ(note->renderLayer(canvas, defaultOptions()), kRenderDone);
    // Without a canvas theme the text is black, its alpha byte cleared.
    EXPECT_EQ(textCalls, (Calls{"theme", "text_color 0", "layout"}));
    const Calls& calls = canvas.calls;
    // Skips the note's own save and transform, which come first, so the transform found is the
    // child's.
    const auto child = std::find(calls.begin() + 2, calls.end(), "transform");
    // Comes from NoteText's drawAt; the note's frame is drawn as a rectangle and makes no moveTo
    // of its own.
    const auto text = std::find(calls.begin(), calls.end(), "moveTo(0,0)");
    ASSERT_NE(child, calls.end());
    ASSERT_NE(text, calls.end());
    EXPECT_LT(child, text);
}
