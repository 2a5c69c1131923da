// Panel pages of a fixed-layout page: a zoom into a panel lays the panel out as a page of its
// own (once per panel), over a backdrop or side by side fitted to the screen, with a colour
// taken from the panel, its root's backdrop style or the defaults.
#include <gtest/gtest.h>

#include <cfloat>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "model/ObjectFactory.h"
#include "model/Structure.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/PictureBook.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Two panels side by side in a scale-to-fit container (20) on the left page (16) of a spread
// (15): each panel (30, 40) holds a backdrop (31, 41) and a frame (32, 42) with the picture.
// A zoom into panel 30 shows it over the page picture 25.
std::string panelBookText(bool stepView, bool publisherPanels = false) {
    // Each panel takes a run of four ids from its base: for 30, the backdrop is 31, the frame 32
    // and the image 33. The ordinal also comes from the base, 30 / 10 - 2 = 1 and 40 / 10 - 2 = 2,
    // so another panel needs a base that is a multiple of ten. The image ids 33 and 43 are
    // repeated by hand in the position maps below and must change with the base.
    const auto panel = [](int id, int x) {
        const std::string n = std::to_string(id);
        return "{id: " + n +
               ", type: container, layout: fixed, ordinal: " + std::to_string(id / 10 - 2) +
               ", left: {value: " + std::to_string(x) +
               ", unit: px}, fixed_width: 100, fixed_height: 150, activate: [{action: zoom_in, "
               "target: " +
               n + ", source: 25}], content_list: [{id: " + std::to_string(id + 1) +
               ", type: container, fixed_width: 100, fixed_height: 150}, {id: " +
               std::to_string(id + 2) +
               ", type: container, fixed_width: 100, fixed_height: 150, content_list: [{id: " +
               std::to_string(id + 3) +
               ", type: image, resource_name: pic1, fixed_width: 100, fixed_height: 150}]}]}";
    };
    // With both flags false, neither the view mode key nor the metadata value appears in the text
    // at all, so the plain book tests what happens when they are absent, not when they are
    // switched off.
    return std::string(
               "QuorinDigitalBook\n"
               "document_data::{max_id: 900000, reading_orders: [{reading_order_name: "
               "default, sections: [c1]}]}\n"
               "section::{section_name: c1, ") +
           (stepView ? "'qz.comic_panel_view_mode': 'qz.step_view', " : "") +
           "page_templates: [{id: 10, type: container, story_name: s1}]}\n"
           "storyline::{story_name: s1, content_list: [{id: 15, "
           "type: container, layout: page_spread, content_list: [{id: 16, type: container, "
           "layout: fixed, fixed_width: 200, fixed_height: 150, content_list: [{id: 20, type: "
           "container, layout: scale_fit, fixed_width: 200, fixed_height: 150, content_list: "
           "[{id: 25, type: image, resource_name: pic1, fixed_width: 200, fixed_height: 150}, " +
           panel(30, 0) + ", " + panel(40, 100) +
           "]}]}, {id: 17, type: container, layout: fixed, fixed_width: 200, fixed_height: "
           "150, content_list: [{id: 18, type: container, fixed_width: 200, fixed_height: "
           "150}]}]}]}\n"
           "external_resource::{resource_name: pic1, location: \"pic.png\", format: png, mime: "
           "\"image/png\", resource_width: 240, resource_height: 160}\n"
           "position_map::[{section_name: c1, contains: [10, 25, 33, 43]}]\n"
           "position_id_map::[[0, 10], [1, 25], [2, 33], [3, 43], [4, 99999]]\n" +
           (publisherPanels ? "book_metadata::{categorised_metadata: [{category: "
                              "\"pruvet_capability_metadata\", metadata: [{key: "
                              "\"qz_publisher_panels\", value: 1}]}]}\n"
                            : "");
}

// Each target with the page picture as its source; the first item asks to zoom in.
PropertyValue zoomInto(std::initializer_list<uint32_t> targets) {
    // For {30, 40} the list holds {action zoom_in, target 30, source 25} and then {target 40,
    // source 25}.
    std::vector<PropertyValue> items;
    for (const uint32_t target : targets) {
        auto item = qzsdk::createNewPropertyList(nullptr);
        // The list is empty on the first pass alone, so later targets carry no action of their
        // own.
        if (items.empty())
            item->setProperty(qzSymbol("action"), PropertyValue::fromSymbol(qzSymbol("zoom_in")));
        item->setProperty(qzSymbol("target"),
                          PropertyValue::fromInt(static_cast<int>(target), PropertyValue::px));
        item->setProperty(qzSymbol("source"), PropertyValue::fromInt(25, PropertyValue::px));
        items.push_back(PropertyValue::fromPropertyList(item));
    }
    return PropertyValue::fromList(items);
}

// Accepts null so that the result of an id lookup can be passed straight in: a missing container
// then reads as Unset instead of being dereferenced. The value comes from the oriented properties,
// the set in which the laid-out page holds its changes.
PropertyValue propertyOf(const Container* c, qzsdk::PropertyName name) {
    return c != nullptr ? c->getOrientedProperties().getProperty(name) : PropertyValue::Unset;
}

// Holds the open book, the state set of its current page and the page itself. A panel page is
// fetched from the same set under a pair of numbers: the id of the container that was zoomed and
// the count handed to performAction.
class PanelPagesTest : public ::testing::Test {
  protected:
    // An ASSERT in a helper leaves just the helper, not the test that called it. The tests
    // therefore wrap this call in ASSERT_NO_FATAL_FAILURE, without which they would go on with a
    // null page.
    void open(int width, int height, bool stepView, bool publisherPanels = false) {
        book_.open(width, height, panelBookText(stepView, publisherPanels));
        set_ = book_.renderer().getCurrentPage().getPageStateSet();
        ASSERT_TRUE(set_);
        // The pair (0, 0) names the page as the book opened it, before a panel is zoomed.
        page_ = set_->getSubPage(0, 0);
        ASSERT_TRUE(page_);
        // Panel 30 has to be on this very page, since the zooms below start from it.
        ASSERT_NE(ContainerUtils::getDescendantById(page_.get(), 30), nullptr);
    }

    // Members are destroyed in reverse order, so the book declared first outlives the page and the
    // state set that came out of it.
    testing::PictureBook book_;
    std::shared_ptr<PageStateSet> set_;
    std::shared_ptr<RenderDocPage> page_;
};

TEST_F(PanelPagesTest, AZoomIntoAPanelLaysItOutOnceOverTheBackdrop) {
    ASSERT_NO_FATAL_FAILURE(open(480, 400, false));
    const EventResult result = page_->performAction(zoomInto({30}), 1);
    // The reference names the scale-to-fit container 20 that holds the panel, not panel 30. The
    // same number is the first key of the new page in the state set, with the count 1 as the
    // second.
    EXPECT_EQ(result.reference, 20u);
    EXPECT_EQ(result.handled, 1);
    ASSERT_TRUE(set_->hasSubPage(20, 1));
    const std::shared_ptr<RenderDocPage> panelPage = set_->getSubPage(20, 1);
    ASSERT_TRUE(panelPage);
    EXPECT_NE(panelPage, page_);
    // The same panel again reuses the page.
    page_->performAction(zoomInto({30}), 1);
    // Comparing shared pointers compares addresses, so a second page with an equal layout would
    // fail here.
    EXPECT_EQ(set_->getSubPage(20, 1), panelPage);

    const Container* target = ContainerUtils::getDescendantById(panelPage.get(), 30);
    ASSERT_NE(target, nullptr);
    const PropertyValue out = propertyOf(target, qzSymbol("activate"));
    const std::vector<PropertyValue>* items = nullptr;
    // The book gave the panel a single zoom_in action. Its panel page must hold a single zoom_out
    // in its place, so that activating the panel again leads back. The size is asserted first
    // because the next check reads element 0.
    ASSERT_TRUE(out.asList(&items) && items != nullptr && items->size() == 1u);
    EXPECT_EQ((*items)[0].asPropertyList()->getProperty(qzSymbol("action")).getPayload(),
              qzSymbol("zoom_out"));
    // The page picture behind the panel is hidden, the panel's backdrop takes the overlay colour
    // and the other page of the spread is covered by it.
    EXPECT_EQ(
        propertyOf(ContainerUtils::getDescendantById(panelPage.get(), 25), qzSymbol("visibility")),
        PropertyValue::False);
    // The overlay colour has alpha 0xCC, 204 of 255 or 80 percent, over a dark grey, so the
    // backdrop lets some of what lies behind show through.
    EXPECT_EQ(
        propertyOf(ContainerUtils::getDescendantById(panelPage.get(), 31), qzSymbol("fill_color"))
            .asUnsignedInt(),
        0xCC333333u);
    // Container 18 fills the facing page 17 and is empty in the book. The one child it has here
    // was added for the panel page.
    const Container* cover = ContainerUtils::getDescendantById(panelPage.get(), 18);
    ASSERT_NE(cover, nullptr);
    ASSERT_EQ(cover->getChildren().size(), 1u);
    EXPECT_EQ(propertyOf(cover->getChildren()[0], qzSymbol("fill_color")).asUnsignedInt(),
              0xCC333333u);
    EXPECT_FALSE(page_->openVirtualPanelView(true)) << "no container has virtual panels";
    // The page it came from keeps its own content.
    EXPECT_TRUE(ContainerUtils::getDescendantById(page_.get(), 18)->getChildren().empty());
}

// Two panels of 100 × 150 (200 wide together): a row while the tallest panel, scaled with the
// row to the page width (480), fits the page height, else a column.
TEST_F(PanelPagesTest, FitToScreenPanelsFormARowOrAColumnByThePageShape) {
    // Worked through: 200 wide scaled to 480 is a factor of 2.4, which makes the 150 high panels
    // 360 high. That fits in 400, giving a row, but not in 300, giving a column.
    const struct {
        int width;
        int height;
        bool row;
    } cases[] = {{480, 400, true}, {480, 300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        ASSERT_NO_FATAL_FAILURE(open(c.width, c.height, true));
        // The step view key in the section is what selects fitting to the screen; without this
        // mode the zoom would give an overlay and the checks below would not apply.
        ASSERT_TRUE(page_->isStepViewPanelMode());
        page_->performAction(zoomInto({30, 40}), 2);
        // Two targets were zoomed with a count of 2, so the page is stored under (20, 2) and not
        // under (20, 1) as for a single panel.
        const std::shared_ptr<RenderDocPage> panelPage = set_->getSubPage(20, 2);
        ASSERT_TRUE(panelPage);
        ASSERT_FALSE(panelPage->getChildren().empty());
        // The backdrop is looked up as the last child, so anything the page adds after it would
        // break this test.
        const Container* backdrop = panelPage->getChildren().back();
        EXPECT_EQ(propertyOf(backdrop, qzSymbol("layout")).getPayload(),
                  c.row ? qzSymbol("horizontal") : qzSymbol("vertical"));
        // Neither panel has a fill, so this is the opaque black that the colour test below expects
        // as the fit to screen default.
        EXPECT_EQ(propertyOf(backdrop, qzSymbol("fill_color")).asUnsignedInt(), 0xFF000000u);
        ASSERT_EQ(backdrop->getChildren().size(), 1u);
        // One scale-to-fit container holds both frames, so they are scaled together. Its exact
        // count of two also shows that the backdrops 31 and 41 are left out.
        const Container* fit = backdrop->getChildren()[0];
        EXPECT_TRUE(ContainerUtils::isScaleFitLayout(fit));
        // The panels' frames, one after the other.
        ASSERT_EQ(fit->getChildren().size(), 2u);
        EXPECT_EQ(fit->getChildren()[0]->getElementId(), 32u);
        EXPECT_EQ(fit->getChildren()[1]->getElementId(), 42u);
        // The next turn opens the book again at another page height, so this one is closed first.
        book_.close();
    }
}

TEST_F(PanelPagesTest, APanelsColourComesFromItsFillItsBackdropStyleOrTheDefault) {
    ASSERT_NO_FATAL_FAILURE(open(480, 400, false));
    std::shared_ptr<qzsdk::ObjectFactory> factory;
    // The page hands out a const book while getObjectFactory is called on a non-const one, hence
    // the cast. The factory serves just to make bare structures whose properties the cases set.
    ASSERT_EQ(const_cast<qzsdk::IDigitalBook*>(page_->getDigitalBook())->getObjectFactory(factory),
              0);
    // Makes a structure with the given fill and opacity. An Unset argument leaves the property out
    // altogether, which is what lets a case reach the next source of colour.
    const auto node = [&](PropertyValue fill, PropertyValue opacity) {
        auto made = factory->createStructure();
        if (!fill.isUnset()) made->getRawPropertyList()->setProperty(qzSymbol("fill_color"), fill);
        if (!opacity.isUnset())
            made->getRawPropertyList()->setProperty(qzSymbol("fill_opacity"), opacity);
        return made;
    };
    const auto opacity = [](float v) { return PropertyValue::fromFloat(v, PropertyValue::px); };
    const auto colour = [](uint32_t v) { return PropertyValue::fromUnsignedInt(v); };
    // A root whose colour sits inside a nested backdrop style, with an opacity of its own, rather
    // than directly among its properties.
    auto styled = factory->createStructure();
    auto style = qzsdk::createNewPropertyList(nullptr);
    style->setProperty(qzSymbol("fill_color"), colour(0xFF00FF00u));
    style->setProperty(qzSymbol("fill_opacity"), opacity(0.5f));
    styled->getRawPropertyList()->setProperty(qzSymbol("backdrop_style"),
                                              PropertyValue::fromPropertyList(style));
    const auto plain = factory->createStructure();
    // An alpha of 0 with an opacity counts as 255, and 255 × 0.5 = 127.5 is cut to 127, 0x7F, not
    // rounded up. Likewise 0x80 × 0.5 gives 0x40. An opacity of 300 gives 0xFF rather than the
    // colour's own 0x10, so it replaces the alpha instead of scaling it. Without an opacity even
    // an alpha of 0 stays. The last two cases pass no source at all and must reach the defaults.
    const struct {
        const char* what;
        std::shared_ptr<qzsdk::IStructure> root;
        std::shared_ptr<qzsdk::IStructure> source;
        bool fitToScreen;
        uint32_t expected;
    } cases[] = {
        {"no alpha counts as opaque", plain, node(colour(0x00FF0000u), opacity(0.5f)), true,
         0x7FFF0000u},
        {"the alpha is scaled", plain, node(colour(0x80112233u), opacity(0.5f)), true, 0x40112233u},
        {"an opacity above 1 is opaque", plain, node(colour(0x10112233u), opacity(300.0f)), true,
         0xFF112233u},
        {"a colour without opacity is kept", plain, node(colour(0x00123456u), PropertyValue::Unset),
         false, 0x00123456u},
        {"the root's backdrop style", styled, node(PropertyValue::Unset, PropertyValue::Unset),
         true, 0x7F00FF00u},
        {"fit to screen default", plain, nullptr, true, 0xFF000000u},
        {"overlay default", plain, nullptr, false, 0xCC333333u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(page_->getPanelColor(c.root, c.source, c.fitToScreen), c.expected);
    }
}

// Where a backdrop panel page scrolls: one page centres the panel's picture frame (100 wide) in
// the page width (480); several pages start from the panel's own width less the frame's and add
// up the frames' widths; a single target on a spread takes the scale-to-fit container's edge.
TEST_F(PanelPagesTest, TheBackgroundShiftCentresOrLinesUpThePanels) {
    ASSERT_NO_FATAL_FAILURE(open(480, 400, false));
    // Marks a shift that has not been chosen yet. A call that finds it may set the shift, while
    // the later target with a shift of 5 keeps that value.
    constexpr float kUnset = FLT_MAX;
    // One page: (100 - 480) / 2 = -190. Several pages: the panel is 100 wide and so is its frame,
    // so the shift is 100 - 100 = 0 and the extent grows from 0 to 100, then from 100 to 200 at
    // the later target. The container's edge on the spread lies at 0. For an id that is not on the
    // page both values come back as they went in.
    const struct {
        const char* what;
        uint32_t target;
        size_t count;
        bool single;
        float shift;
        float extent;
        float expectedShift;
        float expectedExtent;
    } cases[] = {
        {"one page", 30, 1, true, kUnset, 0, -190, 0},
        {"several pages, first target", 30, 2, false, kUnset, 0, 0, 100},
        {"several pages, a later target", 40, 2, false, 5, 100, 5, 200},
        {"one target on a spread", 40, 2, true, kUnset, 0, 0, 0},
        {"a target the page lacks", 99, 1, true, 7, 3, 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The call changes both values through its arguments, so each case works on copies of its
        // starting values.
        float shift = c.shift;
        float extent = c.extent;
        page_->calculatePanelBackgroundShift(c.target, c.count, c.single, shift, extent);
        EXPECT_FLOAT_EQ(shift, c.expectedShift);
        EXPECT_FLOAT_EQ(extent, c.expectedExtent);
    }
}

// A page of a book with its own panels pans over the extent of its content, which it gives
// its pan-and-zoom handler, in the panel page zoom mode.
TEST_F(PanelPagesTest, APageWithPublisherPanelsGivesItsHandlerTheContentsExtent) {
    ASSERT_NO_FATAL_FAILURE(open(480, 400, false, true));
    // The handler may not exist until the page has its component, so the component is made on
    // demand.
    if (!page_->getPanZoomHandler()) page_->ensureComponent();
    const std::shared_ptr<PanZoomViewport> handler = page_->getPanZoomHandler();
    ASSERT_TRUE(handler);
    // Checked before updateBackgrounds so that the later check proves that this call, and not
    // opening the book, supplies the extent.
    EXPECT_FALSE(handler->isExtentKnown());
    page_->updateBackgrounds();
    ASSERT_FALSE(page_->getChildren().empty());
    // The expected size is read from the laid-out first child instead of being written as numbers,
    // so the test does not depend on how the page was scaled.
    const Rectangle content = page_->getChildren()[0]->getMarginRect();
    EXPECT_TRUE(handler->isExtentKnown());
    EXPECT_EQ(handler->getZoomMode(), 3);
    EXPECT_FLOAT_EQ(static_cast<float>(handler->getExtent().first), content.width);
    EXPECT_FLOAT_EQ(static_cast<float>(handler->getExtent().second), content.height);
}

// Two pictures read panel by panel; the page opens the first or the last in a panel view.
TEST_F(PanelPagesTest, APanelViewOpensOnTheFirstOrLastContainerWithVirtualPanels) {
    // The picture's id is one above its container's, giving 51 and 61, which the position map
    // below lists by hand.
    const auto picture = [](int id) {
        return "{id: " + std::to_string(id) +
               ", type: container, virtual_panel: enabled, fixed_width: 200, fixed_height: 100, "
               "content_list: [{id: " +
               std::to_string(id + 1) +
               ", type: image, resource_name: pic1, fixed_width: 200, fixed_height: 100}]}";
    };
    // The fixture's own open() cannot be used here, since it insists on a container 30 that this
    // book lacks. Its steps are repeated below.
    book_.open(480, 400,
               "QuorinDigitalBook\n"
               "document_data::{max_id: 900000, reading_orders: [{reading_order_name: default, "
               "sections: [c1]}]}\n"
               "section::{section_name: c1, page_templates: [{id: 10, type: container, "
               "story_name: s1}]}\n"
               "storyline::{story_name: s1, content_list: [" +
                   picture(50) + ", " + picture(60) +
                   "]}\n"
                   "external_resource::{resource_name: pic1, location: \"pic.png\", format: png, "
                   "mime: \"image/png\", resource_width: 240, resource_height: 160}\n"
                   "position_map::[{section_name: c1, contains: [10, 51, 61]}]\n"
                   "position_id_map::[[0, 10], [1, 51], [2, 61], [3, 99999]]\n");
    set_ = book_.renderer().getCurrentPage().getPageStateSet();
    ASSERT_TRUE(set_);
    page_ = set_->getSubPage(0, 0);
    ASSERT_TRUE(page_);
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        // Going forward starts at the first container, 50, and going backward at the last, 60.
        // Both are opened from the same page, so both pictures have to be laid out on it.
        const uint32_t expected = forward ? 50 : 60;
        const std::shared_ptr<ContentView> view = page_->openVirtualPanelView(forward);
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->isPanelView());
        // The view holds the chosen container alone, without its neighbour.
        ASSERT_EQ(view->getChildren().size(), 1u);
        EXPECT_EQ(view->getChildren()[0]->getElementId(), expected);
        // A panel view is stored in the same set as the zoomed pages, under its container's id but
        // with 0 where those have their count.
        EXPECT_EQ(set_->getSubPage(expected, 0), view);
    }
}

}  // namespace
}  // namespace qz
