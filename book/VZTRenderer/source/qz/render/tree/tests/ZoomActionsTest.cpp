// Zoom actions of a page: which scale-to-fit container a zoom into a panel concerns, zooming
// back out, and action lists that ask for nothing the page does.
#include <memory>
#include <vector>

#include "ContainerFixture.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qztest::ContainerTest;
using qztest::make;

// Wraps one property list in a list, the shape performAction is given here. The target is an
// element id, such as 41 for the panel, and the source is fixed at 1.
PropertyValue zoomActionList(qzsdk::SymbolID action, uint32_t target) {
    auto item = std::make_shared<qzsdk::__PropertyList>(nullptr);
    item->setProperty(qzSymbol("action"), PropertyValue::fromSymbol(action));
    item->setProperty(qzSymbol("target"), PropertyValue::fromUnsignedInt(target));
    item->setProperty(qzSymbol("source"), PropertyValue::fromUnsignedInt(1));
    return PropertyValue::fromList({PropertyValue::fromPropertyList(item)});
}

TEST_F(ContainerTest, AZoomIntoAPanelNamesTheScaleToFitContainerThatHoldsIt) {
    // The page gets a shared owner because setSelf and PageStateSet::create both take it as a
    // shared pointer.
    auto page = std::shared_ptr<RenderDocPage>(make<RenderDocPage>().release());
    page->setSelf(page);
    Container* fit =
        qztest::adopt(*page, make({{csym::kLayout, qztest::symbol(csym::kLayoutScaleFit)}}));
    Container* panel = qztest::adopt(*fit, make());
    // The two ids differ so that a result shows which container it names: the actions target 41,
    // while the expected reference is 40.
    Container::setElementId(fit, 40);
    Container::setElementId(panel, 41);

    // Without a page-state set the page does nothing.
    EXPECT_EQ(page->performAction(zoomActionList(qzSymbol("zoom_in"), 41), 7).handled, 0);
    // Creating the set also attaches it to the page, which the next line checks. The zoom that
    // went unhandled above is handled from here on.
    auto set = PageStateSet::create(page);
    ASSERT_EQ(page->getPageState(), set);

    struct Case {
        const char* what;
        PropertyValue action;
        uint8_t handled;
        uintptr_t reference;
        int32_t value;
        uint8_t zoomIn;
    };
    // Zooming in returns the 7 passed to performAction as the value, and zooming out returns 0. An
    // unmatched target still counts as handled, with reference 0, while the last three cases leave
    // all four fields at 0.
    const Case cases[] = {
        {"zoom into the panel", zoomActionList(qzSymbol("zoom_in"), 41), 1, 40, 7, 1},
        {"zoom back out", zoomActionList(qzSymbol("zoom_out"), 41), 1, 40, 0, 0},
        {"a target no scale-to-fit container holds", zoomActionList(qzSymbol("zoom_in"), 99), 1, 0,
         7, 1},
        {"an action the page does not know", zoomActionList(qzSymbol("link_to"), 41), 0, 0, 0, 0},
        {"not a list", PropertyValue::fromUnsignedInt(3), 0, 0, 0, 0},
        {"an empty list", PropertyValue::fromList({}), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EventResult r = page->performAction(c.action, 7);
        EXPECT_EQ(r.handled, c.handled);
        EXPECT_EQ(r.reference, c.reference);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.zoomIn, c.zoomIn);
    }
}

}  // namespace
}  // namespace qz
