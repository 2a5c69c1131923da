// Drawing layout trees: the three layers in order, child order, hidden and culled subtrees,
// node clips, colour ranges and glyph batches on a recording canvas, and a laid-out page drawn
// by Cairo compared with a golden picture.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "LaidOutPage.h"
#include "RecordingCanvas.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/resources/tests/ResourceFixtures.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/LayoutNodes.h"
#include "qz/render/tree/LayoutTreeRenderVisitor.h"
#include "qz/render/layout/RenderOptions.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

using namespace qzlayout;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

namespace {

// Records glyph batches as drawGlyphs(colour, count) and draws nothing.
class GlyphRecordingCanvas : public qztest::RecordingCanvas {
  public:
    // The recorded text is all the tests can see of a glyph call: the colour as lower-case hex
    // with no 0x, then the number of glyphs. Ninety-six opaque black glyphs read
    // "drawGlyphs(ff000000,96)". The font, the glyph records and the paint are dropped, so a
    // change in those goes unnoticed here.
    bool drawGlyphs(qz::fontaccess::FontInstance*, uint32_t color,
                    const qz::fontaccess::GlyphRecord*, int count, const qz::TextPaint*) override {
        std::ostringstream out;
        // std::hex stays on until it is switched off; without std::dec a count of 96 would be
        // written as 60.
        out << "drawGlyphs(" << std::hex << color << std::dec << "," << count << ")";
        record(out.str());
        return true;
    }
};

// A callable that leaves the overrides as they are. It can't be replaced by nullptr, because an
// empty callback makes the renderer throw std::bad_function_call, as the end of
// ClipsCanvasStateAndCallback checks.
const RenderVisitor::PreRenderCallback kNoOverrides = [](const RenderVisitor&, const IContent*,
                                                         RenderOverrides&) {};

// The order decides where a node comes among its siblings when drawn. An opacity of 0 is how the
// tests hide a node together with its subtree.
std::shared_ptr<qzsdk::__PropertyList> propsWith(int order, float opacity = 1.0f) {
    auto list = qzsdk::createNewPropertyList(nullptr);
    list->setProperty(kChildOrderProperty, PropertyValue::fromInt(order, PropertyValue::px), true);
    list->setProperty(qzSymbol("fill_opacity"),
                      PropertyValue::fromFloat(opacity, PropertyValue::px), true);
    return list;
}

// A 10 x 10 box node at (x, y) filled with the colour.
std::unique_ptr<ContainerContentNode> filledBox(uint32_t color, int order, float x = 0, float y = 0,
                                                float opacity = 1.0f) {
    auto node = std::make_unique<ContainerContentNode>();
    node->setPropertyList(propsWith(order, opacity));
    // Only the transform places the box. The bounds and the fill rectangle both stay at the origin
    // in the node's own coordinates, so they must be changed together if the box size changes.
    node->setTransform(qz::GenericMatrix33<double>::translation(x, y));
    node->setBounds({0, 0, 10, 10});
    auto d = std::make_unique<Decoration_Box>();
    d->box.rect = {0, 0, 10, 10};
    d->box.backgroundColor = color;
    node->addDecoration(std::move(d));
    return node;
}

// Builds the recorded form of a colour set at full opacity: 0xFF00FF00 gives
// "setColorWithOpacity(ff00ff00,1)". A colour set at another opacity would not match it.
std::string colorCall(uint32_t color) {
    std::ostringstream out;
    out << "setColorWithOpacity(" << std::hex << color << std::dec << ",1)";
    return out.str();
}

// Positions come out in rising order, so front() is the first matching call and back() the last;
// the layer tests depend on that. On an empty result neither may be used, so tests check the size
// first where a missing call is possible.
std::vector<size_t> indicesOf(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<size_t> out;
    for (size_t i = 0; i < calls.size(); ++i) {
        // rfind with position 0 can match only at the start of the call, which makes it a prefix
        // test: "save" also finds calls with arguments or a longer name.
        if (calls[i].rfind(prefix, 0) == 0) out.push_back(i);
    }
    return out;
}

// Googletest builds a new fixture for each test, so options changed in one test don't reach the
// next. Within a test they last from one drawing to another, which is why loops over cases set
// them again on every pass.
class LayoutTreeRenderTest : public qztest::LaidOutPage {
  protected:
    int render(const IContent* root,
               const RenderVisitor::PreRenderCallback& callback = kNoOverrides) {
        // A new canvas for each drawing keeps calls from piling up. It also ends the life of the
        // previous canvas unless someone else holds it, so references into its calls must not be
        // used after the next render().
        canvas = std::make_shared<GlyphRecordingCanvas>();
        std::shared_ptr<qz::__AbstractCanvas> base = canvas;
        // The document argument is null, so a tree drawn through this helper gets no pictures;
        // tests that need them call renderLayoutTree themselves.
        return renderLayoutTree(base, options, root, nullptr, callback);
    }

    // A run of glyphs whose clusters end at the character offsets, in element 7.
    std::unique_ptr<TextRunNode> runWithClusters(const std::vector<uint32_t>& lastChars) {
        // The offsets must not be empty, since front() and back() are read without a check, and
        // they are expected in rising order. The run starts at the first offset in the list.
        auto run = std::make_unique<TextRunNode>();
        run->setPropertyList(propsWith(0));
        run->font = style(20)->getFontInfo().getFontInstance();
        run->setPosition(qzsdk::Position(7, qzsdk::ElementOffset::scalar(lastChars.front())));
        float x = 0;
        // Each cluster gets one glyph, 10 units after the one before: offsets {8, 10, 12} give x =
        // 10, 20 and 30.
        for (uint32_t last : lastChars) run->glyphs.push_back({x += 10, 0, 40, last, 0});
        // A closing record follows the last cluster, one step further on and one character later:
        // after {8, 10, 12} it has x = 40 and offset 13. It is not a glyph to draw.
        run->glyphs.push_back({x + 10, 0, 0, lastChars.back() + 1, 0});
        // Leaves out the closing record, so glyphs holds one entry more than this count. The batch
        // test relies on it: 200 clusters are drawn as 200 glyphs, not 201.
        run->clusterCount = static_cast<uint32_t>(lastChars.size());
        run->setBounds({0, -20, x + 10, 25});
        return run;
    }

    qz::RenderOptions options{qz::RenderSettings()};
    // The canvas of the latest drawing; null until a test renders or sets one.
    std::shared_ptr<GlyphRecordingCanvas> canvas;
};

}  // namespace

// Checks the order of the three layers over the whole page, not line by line: the last underline
// must come before the first glyph, and the first line-through after the last glyph.
TEST_F(LayoutTreeRenderTest, UnderlinesComeBeforeEveryGlyphAndLineThroughsAfter) {
    // Lines of runs, or lines of nested spans drawn by the line.
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested spans" : "runs");
        // Has to be set before layOut, since the lines are built there.
        section->nestedSpans = nested;
        auto content = layOut(
            {"Alice was beginning to get very tired of sitting by her sister."},
            [](qzsdk::__PropertyList& l) {
                l.setProperty(qzSymbol("underline"), qz::testing::symbol(qzSymbol("solid")), true);
                // The colours are given without alpha but are drawn opaque, so 0x00FF00 is looked
                // up below as 0xFF00FF00. Two distinct colours let the recorded calls tell
                // underlines from line-throughs.
                l.setProperty(qzSymbol("underline_color"), PropertyValue::fromUnsignedInt(0x00FF00),
                              true);
                l.setProperty(qzSymbol("strikethrough"), qz::testing::symbol(qzSymbol("solid")),
                              true);
                l.setProperty(qzSymbol("strikethrough_color"),
                              PropertyValue::fromUnsignedInt(0xFF0000), true);
            },
            200, 200);
        // One line would prove too little. With two, a renderer that finished each line in turn
        // would draw the second underline after the first line's glyphs and fail.
        ASSERT_GE(linesOf(*content).size(), 2u);
        auto root = qz::ContainerUtils::buildLayoutNode(content.get(), nullptr);
        const IContent* line = root->getChildren().at(0)->getChildren().at(0);
        // With nested spans the line node itself carries the underline and the line-through, in
        // separate lists for below and above the text. With plain runs it has neither list.
        EXPECT_EQ(line->getDecorations() != nullptr, nested);
        EXPECT_EQ(line->getOverlayDecorations() != nullptr, nested);
        EXPECT_EQ(render(root.get()), 1001);
        const auto glyphs = indicesOf(canvas->calls, "drawGlyphs");
        const auto under = indicesOf(canvas->calls, colorCall(0xFF00FF00));
        const auto through = indicesOf(canvas->calls, colorCall(0xFFFF0000));
        ASSERT_FALSE(glyphs.empty());
        ASSERT_GE(under.size(), 2u);
        ASSERT_GE(through.size(), 2u);
        EXPECT_LT(under.back(), glyphs.front());
        EXPECT_GT(through.front(), glyphs.back());
        // The page is cleared once before anything is drawn.
        EXPECT_EQ(canvas->names().front(), "save");
        EXPECT_EQ(indicesOf(canvas->calls, "fillWithColor").size(), 1u);
    }
}

TEST_F(LayoutTreeRenderTest, ChildOrderOpacityAndCulling) {
    struct Case {
        const char* what;
        bool clip;
        // Compared as a whole, so an extra, missing or misplaced box fails the case.
        std::vector<uint32_t> drawn;  // background colours, in drawing order
    };
    const Case cases[] = {
        {"children by child order, a hidden subtree left out",
         false,
         {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000005}},
        {"a clip that misses a subtree leaves it out", true, {0xFF000001, 0xFF000002, 0xFF000003}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = std::make_unique<ContainerContentNode>();
        root->setPropertyList(propsWith(0));
        root->setBounds({0, 0, 400, 400});
        // Added as 2, 0, 1, so drawing in insertion order would give colours 3, 1, 2 instead of
        // the expected 1, 2, 3.
        root->addChild(filledBox(0xFF000003, 2));
        root->addChild(filledBox(0xFF000001, 0));
        root->addChild(filledBox(0xFF000002, 1));
        auto* hidden = root->addChild(filledBox(0xFF000004, 3, 0, 0, 0.0f));
        // This child is opaque itself; its colour may be missing from the result only because its
        // parent is hidden.
        hidden->addChild(filledBox(0xFF000009, 0));
        // Lies at 200 to 210 in both directions, outside the 100 x 100 source region set below. It
        // is therefore drawn in the first case and culled in the second.
        auto* far = root->addChild(filledBox(0xFF000005, 4, 200, 200));
        far->addChild(filledBox(0xFF000006, 0, 0, 0, 0.0f));
        // The region is set in both cases, so this switch alone makes the difference between them.
        options.setClipEnabled(c.clip);
        options.region.source = {0, 0, 100, 100};
        render(root.get());
        std::vector<uint32_t> drawn;
        for (const std::string& call : canvas->calls) {
            // The prefix holds seven of the eight hex digits, so it finds the colours 0xFF000000
            // to 0xFF00000F; a new box colour must stay in that range to be seen.
            // "setColorWithOpacity(" is 20 characters long, hence the offset at which the colour
            // is cut out.
            if (call.rfind("setColorWithOpacity(ff00000", 0) == 0)
                drawn.push_back(static_cast<uint32_t>(std::stoul(call.substr(20, 8), nullptr, 16)));
        }
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST_F(LayoutTreeRenderTest, LayersBetweenAStartAndAStopNode) {
    // The root has a fill of its own, so the test would notice if an ancestor of the start node
    // were still painted.
    auto root = filledBox(0xFF000009, 0);
    auto* start = root->addChild(filledBox(0xFF000001, 0));
    root->addChild(filledBox(0xFF000002, 1));
    auto* stop = root->addChild(filledBox(0xFF000003, 2));
    // Set up by hand because render() draws the whole tree and takes no layer range, start node or
    // stop node.
    canvas = std::make_shared<GlyphRecordingCanvas>();
    std::shared_ptr<qz::__AbstractCanvas> base = canvas;
    // Layers 0 to 2: the start node and the root before it are left out, and so is
    // everything from the stop node on.
    EXPECT_EQ(renderLayoutTreeLayers(base, options, root.get(), nullptr, kNoOverrides, {2, 0},
                                     start, stop),
              1001);
    std::vector<std::string> fills;
    for (const std::string& call : canvas->calls) {
        if (call.rfind("setColorWithOpacity(ff00000", 0) == 0) fills.push_back(call);
    }
    EXPECT_EQ(fills, std::vector<std::string>{colorCall(0xFF000002)});
}

TEST_F(LayoutTreeRenderTest, ColourRangesSwitchAtClusterBoundaries) {
    auto run = runWithClusters({8, 10, 12, 14, 16});
    const auto callback = [](const RenderVisitor&, const IContent*, RenderOverrides& o) {
        // The range gives its last character first, and both ends count: 14 down to 10 colours the
        // clusters ending at 10, 12 and 14. Those at 8 and 16 keep the run's black, which splits
        // the run into batches of 1, 3 and 1.
        o.colorRanges.insert({7, ColorRange{14, 10, 0xFFFF0000}});
        o.colorRanges.insert({7, ColorRange{5, 1, 0xFF00FF00}});   // ends before the run
        // From 8 to 16 this would cover all five clusters, so blue would show up if the element
        // number, 7 for this run, were ignored.
        o.colorRanges.insert({8, ColorRange{16, 8, 0xFF0000FF}});  // another element
    };
    render(run.get(), callback);
    const auto batches = indicesOf(canvas->calls, "drawGlyphs");
    std::vector<std::string> got;
    for (size_t i : batches) got.push_back(canvas->calls[i]);
    EXPECT_EQ(got, (std::vector<std::string>{"drawGlyphs(ff000000,1)", "drawGlyphs(ffff0000,3)",
                                             "drawGlyphs(ff000000,1)"}));
}

TEST_F(LayoutTreeRenderTest, LongRunsAreDrawnInBatchesWithOnePaint) {
    std::vector<uint32_t> lasts(200);
    // One cluster per character, all in one colour, so the splits can come only from the batch
    // limit: 96 + 96 + 8 = 200.
    for (uint32_t i = 0; i < lasts.size(); ++i) lasts[i] = i;
    auto run = runWithClusters(lasts);
    render(run.get());
    const auto batches = indicesOf(canvas->calls, "drawGlyphs");
    std::vector<std::string> got;
    for (size_t i : batches) got.push_back(canvas->calls[i]);
    EXPECT_EQ(got, (std::vector<std::string>{"drawGlyphs(ff000000,96)", "drawGlyphs(ff000000,96)",
                                             "drawGlyphs(ff000000,8)"}));
}

TEST_F(LayoutTreeRenderTest, ClipsCanvasStateAndCallback) {
    auto node = filledBox(0xFF000001, 0);
    RoundedRect clip;
    clip.rect = {10, 20, 30, 40};
    node->setClip(clip);
    options.setRenderFlag3(true);
    render(node.get());
    // Refers into the current canvas, which the next render() replaces; the checks after it read
    // canvas->calls afresh.
    const auto& calls = canvas->calls;
    // No clear; the crop moves the content before the clip; every save is restored.
    EXPECT_TRUE(indicesOf(calls, "fillWithColor").empty());
    const auto moved = std::find(calls.begin(), calls.end(), "translate(-10,-20)");
    // Ends the test here if the move is missing, because the next check reads through the
    // iterator. The clip must be the very next call: with another step between them, the check
    // fails.
    ASSERT_NE(moved, calls.end());
    EXPECT_EQ(*(moved + 1), "clipRect(10,20,30,40)");
    EXPECT_EQ(indicesOf(calls, "save").size(), indicesOf(calls, "restore").size());

    // A zero-width clip does not clip; an empty callback draws nothing at all.
    node->setClip(RoundedRect{});
    render(node.get());
    EXPECT_TRUE(indicesOf(canvas->calls, "clipRect").empty());
    canvas = std::make_shared<GlyphRecordingCanvas>();
    std::shared_ptr<qz::__AbstractCanvas> base = canvas;
    // The nullptr becomes an empty std::function, which throws when called. That no call was
    // recorded shows the callback runs before the renderer first touches the canvas.
    EXPECT_THROW(renderLayoutTree(base, options, node.get(), nullptr, nullptr),
                 std::bad_function_call);
    EXPECT_TRUE(canvas->calls.empty());
}

namespace {

namespace fs = std::filesystem;

fs::path layoutGoldenFolder() {
    return qz::testing::sourceFolderOf(__FILE__) / "golden" / "layout_tree";
}

// Pixels whose channels differ by more than the tolerance; -1 when the sizes differ.
int differingPixels(cairo_surface_t* a, cairo_surface_t* b, int tolerance) {
    // Cairo may still hold back drawing; flushing is required before the pixel memory is read
    // directly.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a);
    const int h = cairo_image_surface_get_height(a);
    // The loops below index both pictures with the size of the first, so unequal sizes must be
    // turned away before any pixel is read.
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return -1;
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    // Rows can be padded and the two surfaces may pad differently, so each is stepped by its own
    // stride instead of width * 4.
    const int sa = cairo_image_surface_get_stride(a);
    const int sb = cairo_image_surface_get_stride(b);
    int differing = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A pixel takes four bytes; the fourth is not compared. The break below counts a pixel
            // once, however many of its channels differ.
            for (int ch = 0; ch < 3; ++ch) {
                if (std::abs(pa[y * sa + x * 4 + ch] - pb[y * sb + x * 4 + ch]) > tolerance) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

// Compares the canvas with the golden picture of that name (or writes it when asked to).
void expectLayoutGolden(qz::__CairoCanvas& canvas, const std::string& name) {
    const fs::path golden = layoutGoldenFolder() / (name + ".png");
    // Any value of the variable will do, even an empty one. The picture is then written and
    // nothing is compared, so a run with it set proves nothing about the drawing.
    if (std::getenv("QZ_UPDATE_GOLDEN") != nullptr) {
        fs::create_directories(golden.parent_path());
        ASSERT_TRUE(canvas.writePng(golden.c_str()));
        return;
    }
    // Cairo reports a missing or unreadable file through the surface's status and does not return
    // null, so the status is what has to be checked. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    cairo_surface_t* expected = cairo_image_surface_create_from_png(golden.c_str());
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << golden;
    const int differing = differingPixels(canvas.surface(), expected, 24);
    cairo_surface_destroy(expected);
    // The -1 for unequal sizes would slip through the upper limit below, so it needs a check of
    // its own.
    EXPECT_GE(differing, 0) << "sizes differ";
    // Allows 384 pixels, half a percent of a 320 x 240 page. The limit is fixed to that size and
    // must be changed if a golden picture gets another one.
    EXPECT_LE(differing, 320 * 240 / 200) << "pixels differing from " << golden;
}

}  // namespace

TEST_F(LayoutTreeRenderTest, LaidOutPagesMatchTheirGoldenPictures) {
    struct Case {
        const char* golden;
        bool nestedSpans;
    };
    const Case cases[] = {
        {"framed_paragraphs", false},
        {"framed_paragraphs_nested_spans", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        section->nestedSpans = c.nestedSpans;
        auto page = std::make_unique<qz::RenderDocPage>(style(20));
        page->setSize(320, 240);
        auto list = std::make_shared<qz::RenderPropertyList>(nullptr);
        list->setProperty(qzSymbol("fill_color"), PropertyValue::fromUnsignedInt(0xDDDDDD), true);
        list->setProperty(qzSymbol("border_weight_top"), qz::testing::px(3), true);
        list->setProperty(qzSymbol("border_style_top"), qz::testing::symbol(qzSymbol("solid")),
                          true);
        list->setProperty(qzSymbol("border_weight_left"), qz::testing::px(3), true);
        list->setProperty(qzSymbol("border_style_left"), qz::testing::symbol(qzSymbol("solid")),
                          true);
        list->setProperty(qzSymbol("padding_left"), qz::testing::px(6), true);
        list->setProperty(qzSymbol("padding_top"), qz::testing::px(6), true);
        list->setProperty(qzSymbol("outline_weight"), qz::testing::px(2), true);
        list->setProperty(qzSymbol("outline_style"), qz::testing::symbol(qzSymbol("dashed")), true);
        auto frame = std::make_unique<qz::StandardContainer>(list);
        frame->applyProperties(nullptr, nullptr);
        frame->setSize(280, 190);
        // The page takes the frame over, and frame is null after the move. The raw pointer is used
        // to put the text inside the frame and is good only while the page keeps it.
        auto* frameRaw = place(*page, std::move(frame), 12, 12);
        place(*frameRaw,
              layOut(
                  {"Down the Rabbit-Hole",
                   "Alice was beginning to get very tired of sitting by her sister on the "
                   "bank."},
                  [](qzsdk::__PropertyList& l) {
                      l.setProperty(qzSymbol("underline"), qz::testing::symbol(qzSymbol("solid")),
                                    true);
                  },
                  270, 180),
              0, 0);
        auto root = qz::ContainerUtils::buildLayoutNode(page.get(), nullptr);

        // The size has to equal that of the golden picture, and the format has the four bytes per
        // pixel that differingPixels steps by.
        auto cairoCanvas =
            std::make_shared<qz::__CairoCanvas>(320, 240, qz::kBufferRGB24, nullptr, 0);
        cairoCanvas->setColorTheme(qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite));
        std::shared_ptr<qz::__AbstractCanvas> base = cairoCanvas;
        ASSERT_EQ(renderLayoutTree(base, options, root.get(), nullptr, kNoOverrides), 1001);

        expectLayoutGolden(*cairoCanvas, c.golden);
    }
}

namespace {

// A document whose pictures come from the image manager of a test book.
class PictureDocument : public qztest::TestDocument {
  public:
    // The deleter does nothing, so the shared pointer does not own the manager. The manager must
    // outlive the document and any pointer handed out by getPictureManager(); the tests declare
    // the ImageBook first so that it is destroyed last.
    PictureDocument(std::shared_ptr<qztest::TestBook> book, qz::ImageManager& manager)
        : TestDocument(std::move(book)), manager_(&manager, [](qz::ImageManager*) {}) {}
    std::shared_ptr<qz::ImageManager> getPictureManager() const override { return manager_; }

  private:
    std::shared_ptr<qz::ImageManager> manager_;
};

// A picture node of the resource, natural size 40 x 30, shown twice as large at (x, y).
std::unique_ptr<ImageContentNode> pictureAt(uint32_t resource, float x, float y) {
    auto node = std::make_unique<ImageContentNode>();
    node->setPropertyList(propsWith(20));
    qz::GenericMatrix33<double> placed = qz::GenericMatrix33<double>::translation(x, y);
    // The far corner (40, 30) becomes (80, 60) and is then moved, so a picture at (20, 130) covers
    // x from 20 to 100 and y from 130 to 190. In the other order the position would be doubled
    // too.
    placed *= qz::GenericMatrix33<double>::fromLinear(2, 0, 0, 2);  // scaled first
    node->setTransform(placed);
    // Natural size, since the transform already doubles it.
    node->setBounds({0, 0, 40, 30});
    node->displayResource = node->resourceName = resource;
    node->naturalWidth = 40;
    node->naturalHeight = 30;
    // Has to agree with the factor 2 in the transform above.
    node->displayScale = node->scaleLimited = node->limitedScale = 2.0f;
    return node;
}

}  // namespace

// A page of text with a picture the book holds and one it does not: the first is drawn from its
// pixels at its shown size, the second as the placeholder, both in the content layer.
TEST_F(LayoutTreeRenderTest, APageWithAPictureAndAMissingOneMatchesItsGoldenPicture) {
    qztest::ImageBook images;
    images.addPng(61, 40, 30);
    PictureDocument document(images.book, images.manager);

    auto page = std::make_unique<qz::RenderDocPage>(style(20));
    page->setSize(320, 240);
    place(*page,
          layOut({"Alice took the bottle from the shelf and looked at the picture on its "
                  "label."},
                 [](qzsdk::__PropertyList&) {}, 296, 100),
          12, 12);
    auto root = qz::ContainerUtils::buildLayoutNode(page.get(), nullptr);
    // The built tree comes back as a type without the means to add children, hence the cast. The
    // pointer is borrowed; root still owns the tree.
    auto* rootNode = dynamic_cast<LayoutNodeBase*>(root.get());
    ASSERT_NE(rootNode, nullptr);
    rootNode->addChild(pictureAt(61, 20, 130));
    // The book was given no resource 404, so this node stands for the missing picture. At twice
    // its size it ends at x = 270 and stays clear of the first one.
    rootNode->addChild(pictureAt(404, 190, 130));

    // On a recording canvas the found picture is one image drawn in the content layer.
    render(root.get());
    EXPECT_EQ(indicesOf(canvas->calls, "drawImage").size(), 0u) << "no pictures without a document";
    canvas = std::make_shared<GlyphRecordingCanvas>();
    std::shared_ptr<qz::__AbstractCanvas> recording = canvas;
    ASSERT_EQ(renderLayoutTree(recording, options, root.get(), &document, kNoOverrides), 1001);
    const std::vector<size_t> drawn = indicesOf(canvas->calls, "drawImage");
    // The tree holds two picture nodes, so a count of one shows that the missing one is not drawn
    // as an image.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_GT(drawn.front(), indicesOf(canvas->calls, "drawGlyphs").front());

    auto cairoCanvas = std::make_shared<qz::__CairoCanvas>(320, 240, qz::kBufferRGB24, nullptr, 0);
    cairoCanvas->setColorTheme(qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite));
    std::shared_ptr<qz::__AbstractCanvas> base = cairoCanvas;
    ASSERT_EQ(renderLayoutTree(base, options, root.get(), &document, kNoOverrides), 1001);

    expectLayoutGolden(*cairoCanvas, "page_with_picture_and_placeholder");
}

// A background image under a node is tiled from the document's pictures, each tile one
// resource size further on (40 x 30 here, two columns over a 100-wide box); without a document
// nothing is drawn.
TEST_F(LayoutTreeRenderTest, BackgroundImagesAreTiledFromTheDocumentsPictures) {
    qztest::ImageBook images;
    images.addPng(61, 40, 30);
    PictureDocument document(images.book, images.manager);
    ContainerContentNode root;
    root.setPropertyList(propsWith(0));
    root.setBounds({0, 0, 100, 40});
    auto tiles = std::make_unique<Decoration_BackgroundImage>();
    tiles->rect = {0, 0, 100, 40};
    tiles->resource = 61;
    tiles->rows = 1;
    tiles->columns = 2;
    root.addDecoration(std::move(tiles));

    // Dark pixels of the strip x0 <= x < x0 + 20 in the top 30 rows.
    const auto darkIn = [](qz::__CairoCanvas& drawn, int x0) {
        // Counts pixels whose first byte is below 0xF0, at most 20 x 30 = 600. There is no bounds
        // check: x0 + 20 may not exceed the width of 100, and the canvas must be at least 30 rows
        // high.
        cairo_surface_t* surface = drawn.surface();
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        int dark = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = x0; x < x0 + 20; ++x) dark += data[y * stride + x * 4] < 0xF0 ? 1 : 0;
        }
        return dark;
    };
    // The casts give both entries one type; a braced list of nullptr and a PictureDocument pointer
    // could not be deduced for the loop.
    for (qz::IDocument* with : {static_cast<qz::IDocument*>(nullptr),
                                static_cast<qz::IDocument*>(&document)}) {
        auto cairoCanvas =
            std::make_shared<qz::__CairoCanvas>(100, 40, qz::kBufferRGB24, nullptr, 0);
        cairoCanvas->setColorTheme(qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite));
        std::shared_ptr<qz::__AbstractCanvas> base = cairoCanvas;
        ASSERT_EQ(renderLayoutTree(base, options, &root, with, kNoOverrides), 1001);
        if (with == nullptr) {
            EXPECT_EQ(darkIn(*cairoCanvas, 0), 0) << "no pictures without a document";
            continue;
        }
        // Needed before the comparison of the tiles, which would also hold if both were blank.
        EXPECT_GT(darkIn(*cairoCanvas, 0), 0);
        // Tiles are 40 wide, so the second starts at x = 40 and must show the same pixels as the
        // first. Two columns end at 80, which leaves the strip from 80 to 100 empty although the
        // rectangle reaches that far.
        EXPECT_EQ(darkIn(*cairoCanvas, 40), darkIn(*cairoCanvas, 0)) << "the second tile";
        EXPECT_EQ(darkIn(*cairoCanvas, 80), 0) << "past the two columns";
    }
}
