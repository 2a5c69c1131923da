// The renderer's chain of viewers over a page with a paragraph, a caption and a picture: the
// picture component opening in a viewer of its own, the work that passes down to the viewer,
// the viewport operations on the innermost page, the container viewer's page (ranges, shown
// positions, overlay, theme) and the content map's zoom buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/layout/ContainerViewerConfig.h"
#include "qz/render/content/Icon.h"
#include "qz/render/kinds/ViewerContentMap.h"
#include "qz/render/document/ComponentViewerContainer.h"
#include "qz/render/document/ComponentViewerMap.h"
#include "qz/render/layout/ContainerCache.h"
#include "qz/render/document/EditingHelper.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/tests/PictureBook.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/settings/CustomColorTheme.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

using testing::PictureBook;

// The same number stands as a literal in the text of captionedBook, so the two have to change
// together. In reading order the caption comes before the picture although its id, 102, is the
// higher one.
constexpr int kCaptionId = 102;

// The picture book with a caption after the paragraph; the picture's layout is a picture's.
std::string captionedBook() {
    // The lengths of these two strings fix the positions in the book's position_id_map, so either
    // text can change without the map going wrong. Position 0 is the page template 10 and position
    // 1 the paragraph's first character. The paragraph has 32 characters, which puts the caption
    // at 33; the caption has 11, which puts the picture at 44. The picture takes one position, so
    // the closing entry stands at 45.
    const std::string words = "A picture of four bands follows.";
    const std::string caption = "Four bands.";
    const size_t captionAt = 1 + words.size();
    const size_t pictureAt = captionAt + caption.size();
    return "QuorinDigitalBook\n"
           "document_data::{max_id: 900000, reading_orders: [{reading_order_name: default, "
           "sections: [c1]}]}\n"
           "section::{section_name: c1, page_templates: [{id: 10, type: container, "
           "story_name: s1}]}\n"
           "storyline::{story_name: s1, content_list: [{id: 100, type: text, content: \"" +
           words + "\"}, {id: 102, type: text, content: \"" + caption +
           "\"}, {id: 101, type: image, resource_name: pic1, layout: image, margin_left: "
           "{value: 30, unit: px}, width: {value: 120, unit: px}}]}\n"
           "external_resource::{resource_name: pic1, location: \"pic.png\", format: png, "
           "mime: \"image/png\", resource_width: 240, resource_height: 160}\n"
           "position_map::[{section_name: c1, contains: [10, 100, 102, 101]}]\n"
           "position_id_map::[[0, 10], [1, 100], [" +
           std::to_string(captionAt) + ", 102], [" + std::to_string(pictureAt) + ", 101], [" +
           std::to_string(pictureAt + 1) + ", 99999]]\n";
}

// Searches depth first and looks at a container before its children, so the outermost match in
// document order is returned. A negative type accepts any content type. The type matters where one
// element has several containers: 18 asks for the text content, 2 for the picture. The result
// points into the tree passed in and is good for as long as that tree lives.
const Container* findElement(const Container& c, int elementId, int type) {
    if (static_cast<int>(c.getElementId()) == elementId &&
        (type < 0 || c.getContentType() == type)) {
        return &c;
    }
    // Child slots may be null and are stepped over. The search stops at the first branch that
    // holds a match.
    for (const Container* child : c.getChildren()) {
        if (child == nullptr) continue;
        if (const Container* found = findElement(*child, elementId, type)) return found;
    }
    return nullptr;
}

// A position inside an element, counted from the element's own start: at(102, 2) is the caption's
// third character, whatever comes before the caption in the book.
qzsdk::Position at(int elementId, uint32_t offset) {
    return qzsdk::Position(static_cast<qzsdk::ElementID>(elementId),
                           qzsdk::ElementOffset::scalar(offset));
}

// Records what the renderer tells its observers.
class ChainObserver : public Callbacks::Navigation::Handler {
  public:
    // Counts the announcement that comes before a turn, not a finished turn, so it tells whose
    // page began to turn even where there is no next page to go to.
    void onBeforeTurnForward(const DocumentPage&) override { ++turns; }
    void onNavigationFailed() override { ++failed; }
    void onPanZoomMoved() override { ++moved; }
    int turns = 0;
    int failed = 0;
    int moved = 0;
};

// Each test starts with the captioned book open on a page of 300 by 400, drawn once and with no
// viewer over it. The tests reach the renderer through renderer() and open the caption's viewer
// through openCaption.
class ViewerChainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(300, 400, captionedBook());
        // A fatal failure inside open() ends that call but not this one, so it is asked for here,
        // before the renderer is used.
        if (HasFatalFailure()) return;
        int64_t frame = 0;
        renderer().renderCurrentPage(&frame);
        ASSERT_EQ(renderer().renderPage(RenderSettings()), SessionResult::Success);
        // Taken while no viewer is open, so this is the book's own page. The tests compare against
        // it, and openCaption looks for the caption in it, also after viewers have opened and
        // closed.
        page_ = renderer().getCurrentPage().getRenderDocPage();
        ASSERT_NE(page_, nullptr);
    }
    DocRenderImpl& renderer() { return book_.renderer(); }
    // Opens a container viewer on the caption's structure, with the caption's rectangle measured
    // against the book's page. The configuration is given away with the call. Returns null when
    // the caption is not on the page, when the viewer does not open, or when the active viewer is
    // of another kind, so callers check the result before they use it. The renderer owns the
    // viewer; the pointer is of no use after closeViewerChain.
    ContainerViewer* openCaption(std::unique_ptr<ContainerViewerConfig> config) {
        const Container* caption = findElement(*page_, kCaptionId, 18);
        if (caption == nullptr) return nullptr;
        if (!renderer().openContainerViewer(caption->getStructure(),
                                            caption->getBorderRect(page_.get(), true),
                                            std::move(config))) {
            return nullptr;
        }
        return dynamic_cast<ContainerViewer*>(renderer().getActiveViewer().get());
    }

    // Declared before page_, so the page is let go first and the book with its renderer
    // afterwards.
    PictureBook book_;
    std::shared_ptr<RenderDocPage> page_;
};

// Goes from the refusal to the drawn picture: the paragraph gives no component and leaves no
// viewer active, then the picture opens, has one page with a pan and zoom handler that is ready,
// and is drawn through the outer renderer and compared with a stored picture.
TEST_F(ViewerChainTest, APictureComponentOpensInAViewerOfItsOwn) {
    // Only a component laid out as a picture has a component viewer.
    EXPECT_EQ(renderer().createComponentRender(PictureBook::kParagraphId, 0, true), nullptr);
    // The refusal must also leave the chain as it was, which is why the active viewer is asked
    // about next.
    EXPECT_FALSE(renderer().openComponentViewer(PictureBook::kParagraphId, 0, true));
    EXPECT_FALSE(renderer().isViewerActive());

    ASSERT_TRUE(renderer().openComponentViewer(PictureBook::kPictureId, 0, true));
    auto* viewer = dynamic_cast<ImageComponentRender*>(renderer().getActiveViewer().get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->getElementId(), static_cast<qzsdk::ElementID>(PictureBook::kPictureId));
    EXPECT_EQ(viewer->getViewerOption(), renderer().getViewerOption());
    EXPECT_EQ(viewer->getPageCount(), 1);
    const auto shown = viewer->getCurrentPage().getRenderDocPage();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(findElement(*shown, PictureBook::kPictureId, 2), nullptr) << "the picture is shown";
    ASSERT_NE(viewer->getPanZoomHandler(), nullptr);
    EXPECT_TRUE(viewer->getPanZoomHandler()->isReady());
    EXPECT_EQ(viewer->getViewState(), MapComponentRender::kBuilt) << "it shows at once";

    // The canvas still holds what SetUp drew. The grey fill gives the pixels the viewer leaves
    // alone a known colour, so the comparison does not depend on the earlier page.
    renderer().getCanvas()->fillWithColor(0.8f, 0.8f, 0.8f, 1.0f);
    RenderSettings drawing;
    drawing.colorTheme = ColorThemeFactory::getColorTheme(eColorThemeWhite);
    // The theme goes to the canvas as well as into the settings of the drawing, so both work with
    // the same white theme.
    renderer().getCanvas()->setColorTheme(drawing.colorTheme);
    EXPECT_EQ(renderer().renderPage(drawing), SessionResult::Success);
    auto* cairo = dynamic_cast<__CairoCanvas*>(renderer().getCanvas().get());
    ASSERT_NE(cairo, nullptr);
    testing::expectGoldenPicture(
        qz::testing::sourceFolderOf(__FILE__) / "golden" / "component_viewer.png",
        cairo->surface(), 24, 200);
}

// Runs the four combinations of the two arguments: the renderer's own settings or null, viewers
// closed or kept. In all four the current page, the page cache and the editing helper's container
// cache end up empty; the arguments decide about the viewers and the persistent records.
TEST_F(ViewerChainTest, ResettingTheCachesDropsWhatItIsAskedTo) {
    struct Case {
        const char* what;
        bool withSettings;
        bool closeViewers;
    };
    const Case cases[] = {
        {"the renderer's settings, viewers kept", true, false},
        {"the renderer's settings, viewers closed", true, true},
        {"every layout, viewers kept", false, false},
        {"every layout, viewers closed", false, true},
    };
    // The container cache checked below belongs to the editing helper, which the test needs before
    // the first round.
    renderer().setEditingEnabled(true);
    ASSERT_NE(renderer().getEditingHelper(), nullptr);
    SectionPageCache& cache = *renderer().getPageCache();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset of the round before left the current page empty, so each round first goes back
        // to a page. That also fills the page cache again, which the entry count below relies on.
        ASSERT_TRUE(renderer().goToFirstPage());
        ASSERT_TRUE(renderer().openComponentViewer(PictureBook::kPictureId, 0, true));
        const auto& lines = renderer().getEditingHelper()->getContainerCache();
        // One entry without a container is enough: the test counts entries and does not look into
        // them.
        ASSERT_TRUE(lines->put(nullptr, at(PictureBook::kParagraphId, 3)));
        // Taken before the reset, so that afterwards the cache can be asked whether it still has
        // the same records or has let them go.
        const auto records = cache.getPersistentCache();
        ASSERT_GT(cache.entryCount(), 0u);

        renderer().resetCaches(c.withSettings ? renderer().getLayoutSettings() : nullptr,
                               c.closeViewers);
        EXPECT_TRUE(renderer().getCurrentPage().isEmpty());
        EXPECT_EQ(cache.entryCount(), 0u);
        EXPECT_EQ(renderer().isViewerActive(), !c.closeViewers);
        // The container cache is asked for again after the reset, so the check looks at the one
        // the helper has now.
        EXPECT_EQ(renderer().getEditingHelper()->getContainerCache()->size(), 0u);
        // Records read for the same settings stay; without settings every record goes.
        if (records) {
            EXPECT_EQ(cache.getPersistentCache() == records, c.withSettings);
        }
        // Two of the cases keep the viewer open through the reset. Closing it here lets the next
        // round open its viewer straight over the book's page.
        renderer().closeViewerChain();
    }
}

// A jump closes the viewers whether or not it gets anywhere. The last case asks for a section
// after the book's single one: the call returns false, yet the viewer is gone and the renderer
// still has a page.
TEST_F(ViewerChainTest, JumpsCloseTheViewers) {
    // Read before a viewer opens, while the current page is the renderer's own. Position id 1,
    // used below, is the paragraph's first character.
    const qzsdk::SymbolID section = renderer().getCurrentPage().getSectionID();
    struct Case {
        const char* what;
        std::function<bool(DocRenderImpl&)> jump;
        bool moves;
    };
    const Case cases[] = {
        {"to a position",
         [](DocRenderImpl& r) { return r.goToPosition(at(PictureBook::kParagraphId, 4)); }, true},
        {"to a position id", [](DocRenderImpl& r) { return r.goToPositionId(1); }, true},
        {"to a section", [section](DocRenderImpl& r) { return r.goToSection(section); }, true},
        {"to the next section, which the book lacks",
         [](DocRenderImpl& r) { return r.goToNextSection(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(renderer().openComponentViewer(PictureBook::kPictureId, 0, true));
        EXPECT_EQ(c.jump(renderer()), c.moves);
        EXPECT_FALSE(renderer().isViewerActive());
        EXPECT_FALSE(renderer().getCurrentPage().isEmpty());
    }
}

// Compares the renderer with and without a viewer over it. Questions about the page, the render
// mode and page turns go to the viewer while it is open, and come back to the renderer once the
// chain is closed.
TEST_F(ViewerChainTest, TheRenderersWorkPassesDownToTheViewer) {
    ChainObserver observer;
    ASSERT_TRUE(renderer().addNavigationHandler(&observer));
    // Remembered before the viewer opens. Comparing this state set later shows that the renderer's
    // own page was neither replaced nor turned in the meantime.
    const auto own = renderer().getCurrentPage().getPageStateSet();
    EXPECT_TRUE(renderer().isInnermostMain());
    EXPECT_TRUE(renderer().canOpenViewer());
    EXPECT_FALSE(renderer().viewerHook1());
    EXPECT_FALSE(renderer().viewerHook2());

    ASSERT_TRUE(renderer().openComponentViewer(PictureBook::kPictureId, 0, true));
    const std::shared_ptr<DocRenderImpl> viewer = renderer().getActiveViewer();
    ASSERT_NE(viewer, nullptr);
    // The page asked for is the viewer's, unless the renderer's own is asked for.
    EXPECT_EQ(renderer().getCurrentPage(false).getPageStateSet(),
              viewer->getCurrentPage().getPageStateSet());
    EXPECT_EQ(renderer().getCurrentPage(true).getPageStateSet(), own);
    // The two questions differ: isInnermostMain turns false as soon as a viewer lies over the
    // renderer, while isMainRenderer is about the renderer itself and stays true.
    EXPECT_FALSE(renderer().isInnermostMain());
    EXPECT_TRUE(renderer().isMainRenderer());
    EXPECT_TRUE(renderer().canOpenViewer());
    EXPECT_EQ(renderer().isRenderComplete(), viewer->isRenderComplete());

    // The render mode is set on both; a page turn is the viewer's, whose one page has no next.
    renderer().enableRenderMode();
    EXPECT_EQ(renderer().getRenderMode(), 1);
    EXPECT_EQ(viewer->getRenderMode(), 1);
    renderer().disableRenderMode();
    EXPECT_EQ(renderer().getRenderMode(), 0);
    EXPECT_EQ(viewer->getRenderMode(), 0);
    EXPECT_FALSE(renderer().goToNextPage(true, true));
    EXPECT_EQ(observer.turns, 0) << "the renderer's own page did not begin a turn";
    EXPECT_EQ(renderer().getCurrentPage(true).getPageStateSet(), own);
    EXPECT_FALSE(renderer().closeContentView());

    renderer().closeViewerChain();
    EXPECT_TRUE(renderer().isInnermostMain());
    // The result is not checked, since the book may have no further page. What counts is that the
    // turn was announced to the observer, which did not happen while the viewer was open.
    renderer().goToNextPage(true, true);
    EXPECT_EQ(observer.turns, 1) << "without a viewer the renderer turns its own page";
    // The observer is a local of the test and the renderer belongs to the fixture, which lives
    // longer, so the observer is taken off before it goes.
    renderer().removeNavigationHandler(&observer);
}

// Follows one page through three states: no zoom, zoomed to 2 and scrolled, and covered by a
// viewer with a handler of its own. The steps build on each other: the last check needs the zoom
// set in the second state.
TEST_F(ViewerChainTest, ViewportOperationsWorkOnTheInnermostPage) {
    ChainObserver observer;
    ASSERT_TRUE(renderer().addNavigationHandler(&observer));
    // Without a handler: no offset, no content size; the content rectangle from the page.
    EXPECT_EQ(renderer().getViewportOffset().x, 0.0f);
    EXPECT_EQ(renderer().getContentSize().first, 0.0f);
    const Rectangle margin = page_->getMarginRect();
    const Rectangle content = page_->getContentRect();
    // Before any zoom the rectangle comes from the page alone: x is half of what the content is
    // wider than the margin rectangle, and the width is the content's width times the page's
    // horizontal scale.
    const Rectangle plain = renderer().getContentRect(true);
    EXPECT_FLOAT_EQ(plain.x, (content.width - margin.width) * 0.5f);
    EXPECT_FLOAT_EQ(plain.width, content.width * page_->getTransform().a);

    // Zoomed to 2 the view shows half the page across; a scroll moves the offset. Each change
    // is reported once.
    ASSERT_TRUE(renderer().zoomTo(2.0, Point{0, 0}, 0));
    EXPECT_EQ(observer.moved, 1);
    EXPECT_DOUBLE_EQ(renderer().getScale(), 2.0);
    const auto handler = renderer().getPanZoomHandler();
    ASSERT_NE(handler, nullptr);
    // The content size is that of the handler's owner times the scale, so at scale 2 a content
    // width of 300 would be reported as 600. The content rectangle goes the other way: the view
    // covers half the margin width.
    const Rectangle owned = handler->getOwner()->getContentRect();
    EXPECT_FLOAT_EQ(renderer().getContentSize().first, owned.width * 2.0f);
    EXPECT_NEAR(renderer().getContentRect(true).width, margin.width / 2.0f, 1e-3);
    ASSERT_TRUE(renderer().scrollTo(Point{20, 10}, 0, false));
    EXPECT_EQ(observer.moved, 2);
    EXPECT_FLOAT_EQ(renderer().getViewportOffset().x, 20.0f);
    EXPECT_FLOAT_EQ(renderer().getViewportOffset().y, 10.0f);
    // The offset is kept in screen pixels and the rectangle in page units, so the offset of 20 is
    // divided by the scale of 2.
    EXPECT_NEAR(renderer().getContentRect(true).x, 10.0f, 1e-3) << "20 screen pixels at 2";

    // With a viewer open the operations are the viewer page's.
    ASSERT_TRUE(renderer().openComponentViewer(PictureBook::kPictureId, 0, true));
    auto* viewer = dynamic_cast<MapComponentRender*>(renderer().getActiveViewer().get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(renderer().getPanZoomHandler(), viewer->getPanZoomHandler());
    EXPECT_DOUBLE_EQ(renderer().getScale(), viewer->getPanZoomHandler()->getScale());
    ASSERT_TRUE(renderer().scrollTo(Point{3, 4}, 0, false));
    // The expected offset is read from the viewer's handler, not written as 3 and 4, so the check
    // holds wherever the viewer lets the scroll end.
    const auto [x, y] = viewer->getPanZoomHandler()->getOffset();
    EXPECT_FLOAT_EQ(renderer().getViewportOffset().x, static_cast<float>(x));
    EXPECT_FLOAT_EQ(renderer().getViewportOffset().y, static_cast<float>(y));
    EXPECT_NEAR(renderer().getContentRect(true).width, margin.width / 2.0f, 1e-3)
        << "the renderer's own page keeps its zoom";
    renderer().removeNavigationHandler(&observer);
}

// The viewer shows the caption alone, positions 33 to 43 of the book. A range counts as on the
// page when it meets them, even if both its ends lie outside.
TEST_F(ViewerChainTest, TheContainerViewerPageAnswersForWholeRangesAndShowsItsPositions) {
    ContainerViewer* viewer =
        openCaption(ContainerViewerConfig::createContainerViewerConfig(kViewerOpenedByCall));
    ASSERT_NE(viewer, nullptr);
    struct Case {
        qzsdk::Position first;
        qzsdk::Position last;
        bool onPage;
    };
    // The first case runs from position 4 to 44 and so spans the caption. The third ends at 6,
    // before the caption, and the last is the picture at 44, just after it. Order follows the
    // book's positions, not the ids: 101 comes after 102.
    const Case cases[] = {
        {at(100, 3), at(101, 0), true},  // the caption lies between two positions off the page
        {at(kCaptionId, 1), at(kCaptionId, 4), true},
        {at(100, 0), at(100, 5), false},
        {at(101, 0), at(101, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(viewer->rangeOnPage(c.first, c.last), c.onPage)
            << c.first.getElementID() << " to " << c.last.getElementID();
    }
    EXPECT_TRUE(viewer->showPositionInView(at(kCaptionId, 2)));
    EXPECT_FALSE(viewer->showPositionInView(at(100, 2)));

    // A change refreshes the page's overlay before the pages are drawn again.
    const auto shown = viewer->getCurrentPage().getRenderDocPage();
    ASSERT_NE(shown, nullptr);
    // The count is compared with its value just before the call, because opening the viewer may
    // have refreshed the overlay already. The set of changes is empty and the call is made on the
    // outer renderer, yet the viewer's page is refreshed exactly once.
    const uint32_t before = shown->getOverlayRefreshCount();
    qzsdk::__PositionSet changed;
    renderer().invalidate(changed);
    EXPECT_EQ(shown->getOverlayRefreshCount(), before + 1);
}

TEST_F(ViewerChainTest, TheConfigurationSetsTheOverlayTheThemeAndTheLayoutFeature) {
    // The reader's settings allow the layout feature; a container viewer never does.
    renderer().getLayoutSettings()->setFeatureEnabled(true);
    struct Case {
        bool tableColours;
        bool pageOverlay;
    };
    // The two switches are set opposite to each other in both rounds, so each is seen on and off,
    // and a viewer that mixed them up would fail.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        auto config = ContainerViewerConfig::createContainerViewerConfig(kViewerOpenedByCall);
        config->tableColours = c.tableColours;
        config->pageOverlay = c.pageOverlay;
        // The configuration is moved into the call and is empty afterwards, so the checks below
        // compare with the case and not with config.
        ContainerViewer* viewer = openCaption(std::move(config));
        ASSERT_NE(viewer, nullptr);
        const auto shown = viewer->getCurrentPage().getRenderDocPage();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getOverlaySwitch(), c.pageOverlay);
        EXPECT_EQ(shown->isOverlayReleased(), !c.pageOverlay);
        const auto theme = viewer->getRenderSettings()->colorTheme;
        ASSERT_NE(theme, nullptr);
        EXPECT_EQ(theme->getForceAdjust(), c.tableColours);
        // The book may have no colour theme set, which counts as not forced; the pointer is tested
        // before it is asked.
        EXPECT_FALSE(renderer().getRenderSettings()->colorTheme &&
                     renderer().getRenderSettings()->colorTheme->getForceAdjust())
            << "the book's pages keep their theme";
        EXPECT_FALSE(viewer->getLayoutSettings()->isFeatureEnabled());
        EXPECT_TRUE(renderer().getLayoutSettings()->isFeatureEnabled());
        // Closes this round's viewer, so the next configuration opens over the book's page again.
        renderer().closeViewerChain();
    }
}

// Forwards, the offset is the target's start, held to content minus viewer: 900 becomes 1000 - 400
// = 600. Backwards, it is the target's end minus the viewer's size, held to 0: 700 - 400 = 300,
// while 120 - 400 = -280 becomes 0. Content shorter than the viewer ignores the target and gets
// half the difference, (300 - 400) / 2 = -50, a negative offset that leaves equal room on both
// sides.
TEST(ContainerViewerOffsetTest, TheFirstViewStartsAtTheTargetAlongEitherBlockDirection) {
    struct Case {
        bool backwards;
        double targetStart, targetEnd, content, viewer;
        double offset;
    };
    const Case cases[] = {
        {false, 100, 150, 1000, 400, 100},  // the target's start at the viewer's start
        {false, 900, 950, 1000, 400, 600},  // not past the content's end
        {false, 100, 150, 300, 400, -50},   // short content is centred
        {true, 600, 700, 1000, 400, 300},   // backwards: the target's end edge at the viewer's
        {true, 50, 120, 1000, 400, 0},      // not past the content's end (the origin)
        {true, 100, 150, 300, 400, -50},    // short content is centred either way
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ContainerViewer::firstBlockOffset(c.backwards, c.targetStart, c.targetEnd,
                                                           c.content, c.viewer),
                         c.offset)
            << c.backwards << " " << c.targetStart << " " << c.content;
    }
}

// A built-in icon of 50 by 50 pixels that draws nothing.
class SquareIcon : public Icon {
  public:
    // The size is what the test needs from the icon: the map's buttons take their rectangles from
    // icons, and a button of no width could not be hit.
    SquareIcon() { setNaturalSize(50.0, 50.0); }
    void draw(__AbstractCanvas&, float, float) override {}
    std::shared_ptr<Icon> clone() const override { return std::make_shared<SquareIcon>(); }
    static bool install(uint32_t index) {
        // Puts a fresh icon into the cache of built-in icons under the given index. It stays there
        // after the test unless it is erased.
        return cacheBuiltinIcon(index, std::make_shared<SquareIcon>());
    }
};

// Checks where the buttons stand, then sends events to their centres. The icons are installed
// before the map is made and taken out again at the end.
TEST(ContentMapButtonsTest, TheZoomButtonsStandAboveTheMapAndStepTheZoom) {
    ASSERT_TRUE(SquareIcon::install(ContentMap::kZoomInIcon));
    ASSERT_TRUE(SquareIcon::install(ContentMap::kZoomOutIcon));
    auto handler = std::make_shared<PanZoomHandler>(nullptr);
    // The limits are wide enough that the steps between 1.0 and 1.4 do not run into them.
    handler->setMaximumScale(4.0);
    handler->setMinimumScale(0.5);
    ContentMap map(nullptr, true);
    map.setPanZoomHandler(handler);
    map.setContentSize(300.0f, 600.0f);
    map.updateLayout(1200.0f, 1920.0f);
    const Rectangle frame = map.getRect();
    EXPECT_EQ(frame.x, 1030.0f);
    EXPECT_EQ(frame.y, 1650.0f);
    const Rectangle in = map.getZoomInButton().getRect();
    const Rectangle out = map.getZoomOutButton().getRect();
    ASSERT_GT(in.width, 0.0f) << "the buttons carry their icons";
    // Zoom out starts at the map's left edge and zoom in ends at its right edge. The top of the
    // button lies one and a half button heights above the map, which leaves a gap of half a button
    // between the two.
    EXPECT_NEAR(in.width, 0.4f * frame.width, 1e-3);
    EXPECT_NEAR(out.x, frame.x, 1e-3);
    EXPECT_NEAR(in.x, frame.x + frame.width - in.width, 1e-3);
    EXPECT_NEAR(in.y, frame.y - 1.5f * in.height, 1e-3);

    const Point onIn{in.x + in.width / 2, in.y + in.height / 2};
    const Point onOut{out.x + out.width / 2, out.y + out.height / 2};
    // An event of type 2 on a button is taken but leaves the scale at 1.0; type 3 makes the step.
    // Zooming in gives 1.4, and zooming out from there comes back to 1.0.
    EXPECT_TRUE(map.handleEvent(LocationEvent(2, onIn)));
    EXPECT_FALSE(map.handleEvent(LocationEvent(2, Point{10, 10})));
    EXPECT_DOUBLE_EQ(handler->getScale(), 1.0) << "a press alone does not zoom";
    EXPECT_TRUE(map.handleEvent(LocationEvent(3, onIn)));
    EXPECT_NEAR(handler->getScale(), 1.4, 1e-9);
    EXPECT_TRUE(map.handleEvent(LocationEvent(3, onOut)));
    EXPECT_NEAR(handler->getScale(), 1.0, 1e-9);
    // A map made with false has no buttons to answer: the same event at the same point is not
    // taken, although the icons are still installed and the handler is the same.
    ContentMap plain(nullptr, false);
    plain.setPanZoomHandler(handler);
    EXPECT_FALSE(plain.handleEvent(LocationEvent(3, onIn)));
    // The icon cache outlives the test, so the square icons are removed before other tests can
    // pick them up.
    eraseIcon(ContentMap::kZoomInIcon);
    eraseIcon(ContentMap::kZoomOutIcon);
}

}  // namespace
}  // namespace qz
