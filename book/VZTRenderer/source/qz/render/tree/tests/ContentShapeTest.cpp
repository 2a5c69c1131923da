// Laid-out content inside a vector graphic: the shape found for a source element, a one-line
// label moved up onto its baseline, the content drawn through the shape, and the scene of a
// graphic of the layout tree built into shapes and drawn.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ContentOnlyBook.h"
#include "RecordingCanvas.h"
#include "TreeQueryPage.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/graphics/ZRVObjects.h"
#include "qz/render/kinds/VectorContent.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/tree/LayoutTreeRenderVisitor.h"
#include "qz/render/tree/QZContentShape.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderUtils.h"

using qzlayout::QZContentShape;

namespace {

// A label container of the element with the given number of lines, each holding one run at
// the baseline offset.
std::unique_ptr<qzlayout::ContainerContentNode> label(int lines, double baseline,
                                                      bool explicitTop) {
    auto node = std::make_unique<qzlayout::ContainerContentNode>();
    // Every label starts as element 500. A test that needs a second one must give it another id
    // afterwards.
    node->setPosition(qzsdk::Position(500, qzsdk::ElementOffset::scalar(0)));
    // The list is attached in either case. Without a top of its own the label has an empty list,
    // not a missing one.
    auto list = qzsdk::createNewPropertyList(nullptr);
    if (explicitTop)
        list->setProperty(qzsdk::qzSymbol("top"),
                          qzsdk::PropertyValue::fromFloat(4, qzsdk::PropertyValue::px), true);
    node->setPropertyList(list);
    for (int i = 0; i < lines; ++i) {
        auto line = std::make_unique<qzlayout::TextLineNode>();
        auto run = std::make_unique<qzlayout::TextRunNode>();
        // The baseline is the vertical shift of the run inside its line, and this is the number
        // that placing the shape takes off again.
        run->setTransform(qz::GenericMatrix33<double>::translation(0, baseline));
        line->addChild(std::move(run));
        node->addChild(std::move(line));
    }
    return node;
}

TEST(ContentShapeTest, OnlyAOneLineLabelWithoutItsOwnPlaceMovesToItsBaseline) {
    struct Case {
        const char* name;
        int lines;
        double baseline;
        bool explicitTop;
        // The shape is put at y = 20. A label that moves ends at 20 less its baseline, the others
        // stay at 20.
        double expectedY;
    };
    // The first case meets every condition for the move, and each of the others changes one thing:
    // a second line, a top of its own, or a baseline of 0.
    const Case cases[] = {
        {"one line", 1, 15, false, 5},
        {"two lines", 2, 15, false, 20},
        {"own top", 1, 15, true, 20},
        {"baseline at 0", 1, 0, false, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto vector = std::make_unique<qzlayout::ZRVContentNode>();
        vector->addChild(label(c.lines, c.baseline, c.explicitTop));
        // The graphic's child is found by its element id. The shape refers to that child, which
        // the graphic owns, so the graphic is declared first and outlives it.
        auto shape = QZContentShape::forSource(*vector, 500, nullptr);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->shapeType(), qz::ZRVShape::kContent);
        // The transform has to be set before place(), which adjusts it and does not start from
        // zero.
        shape->setTransform(qz::GenericMatrix33<double>::translation(3, 20));
        shape->place();
        // For one line on baseline 15 this is 20 - 15 = 5.
        EXPECT_DOUBLE_EQ(shape->transform().m21, c.expectedY);
        // The move is vertical only, so x keeps its 3.
        EXPECT_DOUBLE_EQ(shape->transform().m20, 3);
    }
    auto vector = std::make_unique<qzlayout::ZRVContentNode>();
    vector->addChild(label(1, 15, false));
    // The only child is element 500. An id that matches no child gives null, not an empty shape.
    EXPECT_EQ(QZContentShape::forSource(*vector, 501, nullptr), nullptr);
}

class ContentShapeDrawing : public qztest::TreeQueryPage {};

TEST_F(ContentShapeDrawing, TheContentIsDrawnOnTheGraphicsCanvas) {
    buildPage({"Drink me"}, {"Eat me"});
    // The parent of the page's first line is the text that holds it, so the shape draws this one
    // text and not the whole page.
    const qzlayout::IContent* text = treeLines().front()->getParent();
    QZContentShape shape(text, nullptr);
    qztest::RecordingCanvas canvas;
    shape.draw(canvas, {});
    // rfind with position 0 matches at the start only, so this counts the calls that begin with
    // the name, whatever their arguments are.
    const auto glyphs = std::count_if(canvas.calls.begin(), canvas.calls.end(), [](const auto& c) {
        return c.rfind("drawGlyphs", 0) == 0;
    });
    // One line of text gives one call. The other column is not part of the content and adds none.
    EXPECT_EQ(glyphs, 1);
}

// Adds nothing to the interface. The scene needs a book that has content, but these tests ask
// nothing of that content.
class SceneBookContent : public qzsdk::IBookContent {};

// Builds the number lists of a scene, used for both paths and transforms, with each number in px.
qzsdk::PropertyValue sceneNumbers(std::initializer_list<int> values) {
    std::vector<qzsdk::PropertyValue> items;
    for (int v : values) items.push_back(qzsdk::PropertyValue::fromInt(v, qzsdk::PropertyValue::px));
    return qzsdk::PropertyValue::fromList(items);
}

// One element of a scene: a drawn rectangle, or (type `text`) content of the graphic placed
// at (x, y).
qzsdk::PropertyValue sceneElement(bool drawn, int source, int x, int y) {
    // A drawn element ignores source, so callers pass 0 there. The other kind has neither path nor
    // colour and relies on source alone.
    auto element = qzsdk::createNewPropertyList(nullptr);
    const auto type = qzsdk::PropertyValue::fromSymbol(drawn ? qzsdk::qzSymbol("shape")
                                                             : qzsdk::qzSymbol("text"));
    element->setProperty(qzsdk::qzSymbol("type"), type, true);
    if (drawn) {
        // The corners run (0, 0), (40, 0), (40, 30), (0, 30). The scene test expects this path to
        // be recognised as a rectangle and not kept as a general path.
        element->setProperty(qzsdk::qzSymbol("path"), sceneNumbers({0, 0, 0, 1, 40, 0, 1, 40, 30,
                                                                    1, 0, 30, 4}),
                             true);
        // The colour test below reads this value back from a pixel.
        element->setProperty(qzsdk::qzSymbol("fill_color"),
                             qzsdk::PropertyValue::fromInt(0x2060c0, qzsdk::PropertyValue::px),
                             true);
    } else {
        // The source is the element id of a child of the graphic.
        element->setProperty(qzsdk::qzSymbol("source"),
                             qzsdk::PropertyValue::fromInt(source, qzsdk::PropertyValue::px), true);
    }
    // The first four numbers leave size and direction alone, and the last two are the shift, which
    // comes back as m20 and m21 of the shape.
    element->setProperty(qzsdk::qzSymbol("transform"), sceneNumbers({1, 0, 0, 1, x, y}), true);
    return qzsdk::PropertyValue::fromPropertyList(element);
}

// A graphic of 200 x 100 whose scene holds the given elements, over a book that has content.
std::unique_ptr<qzlayout::ZRVContentNode> graphic(const qzsdk::IDigitalBook& book,
                                                  const std::vector<qzsdk::PropertyValue>& scene) {
    auto node = std::make_unique<qzlayout::ZRVContentNode>();
    // The natural size becomes the size of the surface built from the node.
    node->naturalWidth = 200;
    node->naturalHeight = 100;
    // Element 400 is the graphic itself. The colour range below is keyed by it, and it differs
    // from the labels' 500 and 501.
    node->setPosition(qzsdk::Position(400, qzsdk::ElementOffset::scalar(0)));
    // The list is tied to the book, which decides whether the graphic has a scene at all, so the
    // book must outlive the node.
    auto list = qzsdk::createNewPropertyList(&book);
    list->setProperty(qzsdk::qzSymbol("shape_list"), qzsdk::PropertyValue::fromList(scene), true);
    node->setPropertyList(list);
    return node;
}

TEST(ContentShapeTest, AGraphicsSceneGivesOneShapePerUsableElementInItsOrder) {
    qztest::ContentOnlyBook<SceneBookContent> book;
    // Labels 500 (one line on baseline 15) and 501 (two lines) are the graphic's children.
    auto node = graphic(book, {sceneElement(true, 0, 5, 5), sceneElement(false, 500, 10, 60),
                               sceneElement(false, 999, 0, 0), sceneElement(false, 501, 120, 20)});
    // The scene named its sources before the children existed. That works because they are looked
    // up when the surface is built.
    const qzlayout::IContent* one = node->addChild(label(1, 15, false));
    auto* two = node->addChild(label(2, 15, false));
    // The second label must stop being 500, or two children would answer to the same source.
    two->setPosition(qzsdk::Position(501, qzsdk::ElementOffset::scalar(0)));

    auto canvas = std::make_shared<qztest::RecordingCanvas>();
    std::shared_ptr<qz::__AbstractCanvas> target = canvas;
    // The visitor is given the address of the options, so they are declared before it and live
    // longer.
    const qz::RenderOptions options{qz::RenderSettings()};
    qzlayout::RenderVisitor visitor(target, &options, nullptr,
                                    qzlayout::RenderUtils::prepareRenderOverrides);
    // The visitor is prepared with the node before it is asked for the node's surface.
    visitor.prepare(node.get());
    const std::unique_ptr<qz::ZRVSurface> surface = visitor.buildZRVSurface(*node);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width(), 200.0f);
    EXPECT_EQ(surface->height(), 100.0f);

    struct Expected {
        const char* name;
        int kind;
        const qzlayout::IContent* content;
        double x, y;
    };
    // The source that names no child gives no shape; a one-line label stands on its baseline.
    const Expected expected[] = {
        {"the rectangle", qz::ZRVShape::kRectangle, nullptr, 5, 5},
        {"the one-line label", qz::ZRVShape::kContent, one, 10, 45},
        {"the two-line label", qz::ZRVShape::kContent, two, 120, 20},
    };
    // An ASSERT, because the loop below reads three children.
    ASSERT_EQ(surface->childCount(), 3);
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        const qz::ZRVShape* shape = surface->childAt(i);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->shapeType(), expected[i].kind);
        EXPECT_DOUBLE_EQ(shape->transform().m20, expected[i].x);
        EXPECT_DOUBLE_EQ(shape->transform().m21, expected[i].y);
        // The rectangle is drawn from its own path and has no content to compare.
        if (expected[i].content == nullptr) continue;
        const auto* content = dynamic_cast<const QZContentShape*>(shape);
        ASSERT_NE(content, nullptr);
        // The same pointer that addChild gave back: the shape refers to the graphic's child and
        // does not copy it.
        EXPECT_EQ(content->getContent(), expected[i].content);
    }

    // A book without content gives no scene.
    qztest::PositionedBook bare;
    // The element is one that gave a shape above, so the null below comes from the book and not
    // from the scene.
    auto without = graphic(bare, {sceneElement(true, 0, 5, 5)});
    qzlayout::RenderVisitor other(target, &options, nullptr,
                                  qzlayout::RenderUtils::prepareRenderOverrides);
    other.prepare(without.get());
    EXPECT_EQ(other.buildZRVSurface(*without), nullptr);
}

class VectorGraphicDrawing : public qztest::TreeQueryPage {};

TEST_F(VectorGraphicDrawing, TheGraphicDrawsItsSceneAndTheTextItNamesOnce) {
    buildPage({"Drink me"}, {"Eat me"});
    qztest::ContentOnlyBook<SceneBookContent> contentBook;
    struct Case {
        const char* name;
        bool namesTheText;
        // The expected number of drawGlyphs calls for the whole graphic.
        long glyphCalls;
    };
    const Case cases[] = {{"source names the text", true, 1}, {"source names nothing", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene starts out empty because the id of the text is known only after its node has
        // been built.
        auto node = graphic(contentBook, {});
        // The list of children has to exist before a node is appended to it.
        node->ensureChildren();
        node->appendChild(qz::ContainerUtils::buildLayoutNode(leftColumn, node.get()));
        ASSERT_EQ(node->getChildren().size(), 1u);
        // The id is read from the built child, so the scene names whatever element the fixture
        // gave the column.
        const int text = static_cast<int>(node->getChildren().at(0)->getPosition().getElementID());
        // Replaces the empty scene. When the source is 999 the text is still a child of the
        // graphic but no shape refers to it, and the expected count of 0 shows that children are
        // not drawn for themselves.
        node->getPropertyList()->setProperty(
            qzsdk::qzSymbol("shape_list"),
            qzsdk::PropertyValue::fromList({sceneElement(true, 0, 5, 5),
                                            sceneElement(false, c.namesTheText ? text : 999, 0, 40)}),
            true);
        // A new canvas for each case, as the calls would otherwise add up.
        auto canvas = std::make_shared<qztest::RecordingCanvas>();
        std::shared_ptr<qz::__AbstractCanvas> target = canvas;
        qzlayout::renderLayoutTree(target, qz::RenderOptions(qz::RenderSettings()), node.get(),
                                   nullptr, qzlayout::RenderUtils::prepareRenderOverrides);
        const auto starting = [&](const char* name) {
            return std::count_if(canvas->calls.begin(), canvas->calls.end(),
                                 [name](const auto& call) { return call.rfind(name, 0) == 0; });
        };
        // The rectangle is drawn once in both cases, so a scene with an unusable source still
        // draws its other elements.
        EXPECT_EQ(starting("addRectangle"), 1) << "the scene's rectangle";
        EXPECT_EQ(starting("drawGlyphs"), c.glyphCalls) << "the text only through its shape";
    }
}

// A vector graphic laid out as a container: the node built from it carries the scene, which
// gives the same shapes as the container's own surface.
TEST(ContentShapeTest, TheNodeOfALaidOutVectorGraphicCarriesItsScene) {
    qztest::ContentOnlyBook<SceneBookContent> book;
    auto style = std::make_shared<qz::RenderPropertyList>(&book);
    style->setProperty(qzsdk::qzSymbol("fixed_width"),
                       qzsdk::PropertyValue::fromFloat(200, qzsdk::PropertyValue::px), false);
    style->setProperty(qzsdk::qzSymbol("fixed_height"),
                       qzsdk::PropertyValue::fromFloat(100, qzsdk::PropertyValue::px), false);
    style->setProperty(qzsdk::qzSymbol("shape_list"),
                       qzsdk::PropertyValue::fromList(
                           {sceneElement(true, 0, 5, 5), sceneElement(true, 0, 60, 30)}),
                       false);
    auto page = std::make_unique<qz::RenderDocPage>(std::make_shared<qz::RenderPropertyList>(&book));
    page->setSize(300, 200);
    // The container lives on the stack and only knows its parent; the page does not own it.
    // Declared after the page, it is destroyed before it.
    qz::ZRVContent vector(style);
    vector.setParent(page.get());
    // The order counts: the properties bring in the sizes and the scene, layout works with them,
    // and the surface's children are counted after doLayout.
    vector.applyProperties(page.get(), nullptr);
    qz::AvailableSize available;
    available.width = 300;
    available.height = 200;
    vector.layout(300, 200, available, nullptr, 0, qz::Rectangle{}, nullptr);
    vector.doLayout(nullptr, nullptr);
    // The loop at the end reads two children from each side, so both counts are made sure of
    // first.
    ASSERT_EQ(vector.childCount(), 2);

    const auto node = qz::ContainerUtils::buildLayoutNode(&vector, nullptr);
    // The scene is reached through the resource interface, which the visitor accepts in place of
    // the node class used in the tests above.
    const auto* graphic = dynamic_cast<const qzlayout::IZRVResource*>(node.get());
    ASSERT_NE(graphic, nullptr);
    auto canvas = std::make_shared<qztest::RecordingCanvas>();
    std::shared_ptr<qz::__AbstractCanvas> target = canvas;
    const qz::RenderOptions options{qz::RenderSettings()};
    qzlayout::RenderVisitor visitor(target, &options, nullptr,
                                    qzlayout::RenderUtils::prepareRenderOverrides);
    visitor.prepare(node.get());
    const std::unique_ptr<qz::ZRVSurface> surface = visitor.buildZRVSurface(*graphic);
    ASSERT_NE(surface, nullptr);
    // Both sizes go back to the fixed 200 x 100 of the style, once by way of the layout and once
    // by way of the node.
    EXPECT_EQ(surface->width(), vector.width());
    EXPECT_EQ(surface->height(), vector.height());
    ASSERT_EQ(surface->childCount(), vector.childCount());
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(surface->childAt(i)->shapeType(), vector.childAt(i)->shapeType());
        // The two shapes stand at x = 5 and x = 60, so a changed order would show here.
        EXPECT_DOUBLE_EQ(surface->childAt(i)->transform().m20, vector.childAt(i)->transform().m20);
    }
}

// A colour range over the graphic's element recolours its scene.
TEST(ContentShapeTest, AColourRangeOverTheGraphicRecoloursItsScene) {
    qztest::ContentOnlyBook<SceneBookContent> book;
    struct Case {
        const char* name;
        bool ranged;
        // The colour expected in the pixel, without its top byte.
        uint32_t rgb;
    };
    const Case cases[] = {{"its own colour", false, 0x2060c0u}, {"the range's", true, 0xc03010u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = graphic(book, {sceneElement(true, 0, 5, 5)});
        // A real bitmap instead of the recording canvas, because the colour is judged by a
        // finished pixel. Its size is that of the graphic.
        auto cairoCanvas = std::make_shared<qz::__CairoCanvas>(200, 100, qz::kBufferRGB24, nullptr, 0);
        // White first, so a rectangle that was not drawn would read 0xFFFFFF and match neither
        // case.
        cairoCanvas->fillWithColor(1, 1, 1, 1);
        std::shared_ptr<qz::__AbstractCanvas> target = cairoCanvas;
        qz::RenderOptions options{qz::RenderSettings()};
        // Set in both cases, which leaves the range as their only difference.
        options.setRenderFlag3(true);
        const bool ranged = c.ranged;
        // The callback adds a range for element 400, the graphic's own id, and in the other case
        // leaves the overrides as they are.
        qzlayout::renderLayoutTree(target, options, node.get(), nullptr,
                                   [ranged](const qzlayout::RenderVisitor&, const qzlayout::IContent*,
                                            qzlayout::RenderOverrides& overrides) {
                                       if (ranged)
                                           overrides.colorRanges.emplace(
                                               400, qzlayout::ColorRange{0, 0, 0xFFC03010u});
                                   });
        // Cairo may still hold back drawing; it must be flushed before the pixels are read
        // directly.
        cairo_surface_flush(cairoCanvas->surface());
        // Row 20 by the stride, which can be wider than the pixels need. The rectangle covers x
        // from 5 to 45 and y from 5 to 35, so the point (20, 20) lies well inside, away from its
        // edges.
        const unsigned char* row = cairo_image_surface_get_data(cairoCanvas->surface()) +
                                   20 * cairo_image_surface_get_stride(cairoCanvas->surface());
        uint32_t pixel = 0;
        // Four bytes per pixel. Copying them avoids reading the byte buffer through a pointer of
        // another type.
        std::memcpy(&pixel, row + 20 * 4, 4);
        // The top byte of an RGB24 pixel is unused and is masked off, so 0xFFC03010 from the range
        // is compared as 0xC03010.
        EXPECT_EQ(pixel & 0xFFFFFFu, c.rgb);
    }
}

}  // namespace
