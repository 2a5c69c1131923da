// Laid-out content inside a vector graphic: the shape found for a source element, a one-line
// label moved up onto its baseline, and the content drawn through the shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "RecordingCanvas.h"
#include "TreeQueryPage.h"
#include "qz/render/tree/QZContentShape.h"

using qzlayout::QZContentShape;

namespace {

// A label container of the element with the given number of lines, each holding one run at
// the baseline offset.
std::unique_ptr<qzlayout::ContainerContentNode> label(int lines, double baseline,
                                                      bool explicitTop) {
    auto node = std::make_unique<qzlayout::ContainerContentNode>();
    node->setPosition(qzsdk::Position(500, qzsdk::ElementOffset::scalar(0)));
    auto list = qzsdk::createNewPropertyList(nullptr);
    if (explicitTop)
        list->setProperty(qzsdk::qzSymbol("top"),
                          qzsdk::PropertyValue::fromFloat(4, qzsdk::PropertyValue::px), true);
    node->setPropertyList(list);
    for (int i = 0; i < lines; ++i) {
        auto line = std::make_unique<qzlayout::TextLineNode>();
        auto run = std::make_unique<qzlayout::TextRunNode>();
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
        double expectedY;
    };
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
        auto shape = QZContentShape::forSource(*vector, 500, nullptr);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->shapeType(), qz::ZRVShape::kContent);
        shape->setTransform(qz::GenericMatrix33<double>::translation(3, 20));
        shape->place();
        EXPECT_DOUBLE_EQ(shape->transform().m21, c.expectedY);
        EXPECT_DOUBLE_EQ(shape->transform().m20, 3);
    }
    auto vector = std::make_unique<qzlayout::ZRVContentNode>();
    vector->addChild(label(1, 15, false));
    EXPECT_EQ(QZContentShape::forSource(*vector, 501, nullptr), nullptr);
}

class ContentShapeDrawing : public qztest::TreeQueryPage {};

TEST_F(ContentShapeDrawing, TheContentIsDrawnOnTheGraphicsCanvas) {
    buildPage({"Drink me"}, {"Eat me"});
    const qzlayout::IContent* text = treeLines().front()->getParent();
    QZContentShape shape(text, nullptr);
    qztest::RecordingCanvas canvas;
    shape.draw(canvas, {});
    const auto glyphs = std::count_if(canvas.calls.begin(), canvas.calls.end(), [](const auto& c) {
        return c.rfind("drawGlyphs", 0) == 0;
    });
    EXPECT_EQ(glyphs, 1);
}

}  // namespace
