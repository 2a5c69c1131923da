// Virtual panels read from a page container: its panel and layout properties, its children's
// margin rectangles in page coordinates, and the property-lookup shortcuts used on the way.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/PropertyAccess.h"
#include "qz/render/layout/VirtualPanelSequence.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// The property list code is started and ended around each test. Containers are locals of the test
// bodies, so they are destroyed before TearDown ends it.
class VirtualPanelContainer : public testing::Test {
  protected:
    void SetUp() override { qzsdk::__PropertyList::initialize(); }
    void TearDown() override { qzsdk::__PropertyList::terminate(); }

    // Puts the given properties into a new list and hands it to the container. An empty argument
    // gives a container without properties of its own.
    static std::unique_ptr<qz::StandardContainer> container(
        std::initializer_list<std::pair<uint32_t, PropertyValue>> props) {
        auto list = std::make_shared<qz::RenderPropertyList>(nullptr);
        for (const auto& [name, value] : props) list->setProperty(name, value, true);
        return std::make_unique<qz::StandardContainer>(list);
    }

    // A two-page spread, 1200 × 800, with its pages side by side (right page first).
    std::unique_ptr<qz::StandardContainer> spread(PropertyValue panels) {
        auto page =
            container({{qzSymbol("virtual_panel"), panels},
                       {qzSymbol("layout"), PropertyValue::fromSymbol(qzSymbol("page_spread"))}});
        page->setSize(1200, 800);
        // The right page is added first, so child order and left-to-right order differ, and a test
        // can tell which of them the code follows.
        for (float x : {600.0f, 0.0f}) {
            // The page takes ownership of the child; the raw pointer returned is valid only as
            // long as the page lives.
            qz::Container* child = page->adoptChild(container({}));
            child->setParent(page.get());
            child->setSize(600, 800);
            child->setPositionOffset(x, 0);
        }
        return page;
    }
};

TEST_F(VirtualPanelContainer, ReadsTheSpreadFromThePage) {
    auto page = spread(PropertyValue::fromSymbol(qzSymbol("auto")));
    const qz::VirtualPanelPage seen = qz::VirtualPanelSequence::describe(*page);
    EXPECT_TRUE(seen.virtualPanels);
    EXPECT_TRUE(seen.spread);
    ASSERT_EQ(seen.childMarginRects.size(), 2u);
    // The rectangles keep the order of the children, and the child's offset of 600 appears as its
    // left edge in page coordinates.
    EXPECT_EQ(seen.childMarginRects[0], (qz::Rectangle{600, 0, 600, 800}));

    // The second argument is left to right; false asks for right to left.
    qz::VirtualPanelSequence seq({0, 0, 1200, 800}, false, qzSymbol("horizontal_tb"));
    std::vector<qz::VirtualPanel> panels;
    ASSERT_TRUE(seq.build(*page, panels));
    // Two pages with three bands each make six panels.
    ASSERT_EQ(panels.size(), 6u);
    EXPECT_FLOAT_EQ(panels[0].originX, 600);  // right to left: the right page first
}

TEST_F(VirtualPanelContainer, DisabledOrMissingPanelsGiveNone) {
    // The same spread as in the test above except for the property value, so the missing panels
    // can only come from "disabled".
    auto disabled = spread(PropertyValue::fromSymbol(qzSymbol("disabled")));
    qz::VirtualPanelSequence seq({0, 0, 1200, 800}, true, qzSymbol("horizontal_tb"));
    std::vector<qz::VirtualPanel> panels;
    EXPECT_FALSE(seq.build(*disabled, panels));
    // A page without the property counts as having virtual panels off, so they have to be asked
    // for.
    auto plain = container({});
    plain->setSize(600, 800);
    EXPECT_FALSE(qz::VirtualPanelSequence::describe(*plain).virtualPanels);
    EXPECT_FALSE(seq.build(*plain, panels));
    // Neither failed build may leave anything in the caller's vector.
    EXPECT_TRUE(panels.empty());
}

// Properties are read through the view with a fallback value, and a border's weight depends on the
// style of the same side.
TEST_F(VirtualPanelContainer, PropertyShortcuts) {
    auto c =
        container({{qzSymbol("border_weight_top"), PropertyValue::fromFloat(3, PropertyValue::px)},
                   {qzSymbol("border_style_top"), PropertyValue::fromSymbol(qzSymbol("none"))},
                   {qzSymbol("border_weight_left"), PropertyValue::fromFloat(2, PropertyValue::px)},
                   {qzSymbol("border_style_left"), PropertyValue::fromSymbol(qzSymbol("solid"))}});
    const qz::OrientedPropertyList view = qz::getPropertyAccessor(*c);
    // Nothing turns this container, so the view reads the sides as they are stored: top stays top.
    EXPECT_EQ(view.getQuarterTurns(), 0);
    // A border weight under a border style of none reads 0; a solid one keeps its weight.
    EXPECT_FLOAT_EQ(
        qz::getProperty(view, qzSymbol("border_weight_top"), PropertyValue::Unset).asFloat(), 0);
    EXPECT_FLOAT_EQ(
        qz::getProperty(view, qzSymbol("border_weight_left"), PropertyValue::Unset).asFloat(), 2);
    // The container has no layout property, so the caller's fallback comes back.
    EXPECT_EQ(qz::getProperty(view, qzSymbol("layout"), PropertyValue::True), PropertyValue::True);
}

}  // namespace
