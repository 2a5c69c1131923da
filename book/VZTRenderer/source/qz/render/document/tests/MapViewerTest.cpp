// The pan-and-zoom viewers over a page: a double tap on a picture opens its image viewer,
// which glides into its fitted view and closes again; a container opens full screen in the
// container viewer; the viewers' scales for pictures shown larger or smaller than their pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "model/Structure.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/layout/ContainerViewerConfig.h"
#include "qz/render/document/ComponentViewerContainer.h"
#include "qz/render/document/ComponentViewerMap.h"
#include "qz/render/document/tests/PictureBook.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/tree/FontDebugOverlay.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

using testing::PictureBook;

// Drives the real renderer over a small picture book and checks the image and container viewers it
// opens over a page. The fixture lays out and draws the first page. Tests then look up a container
// by its type number, open a viewer by event or direct call, and draw frames until it settles.
// Opening and closing are animated, so view states and exit records change across frames and a
// test has to draw them before it checks the end state. The last tests need no viewer: they cut a
// component out of the document and compare viewer configurations.
constexpr int kDoubleTap = 4;

// The path starts from this source file's folder, so the golden pictures are found whatever the
// working directory is.
std::filesystem::path viewerGolden(const char* name) {
    return qz::testing::sourceFolderOf(__FILE__) / "golden" / name;
}

// Searches depth first and tests the container itself before its children, so the outermost match
// in document order wins. Null children are skipped, and null comes back when nothing matches. The
// result is a borrowed pointer into the tree, so the page must stay alive while it is used.
const Container* findType(const Container& c, int type) {
    if (c.getContentType() == type) return &c;
    for (const Container* child : c.getChildren()) {
        if (child == nullptr) continue;
        if (const Container* found = findType(*child, type)) return found;
    }
    return nullptr;
}

// Draws frames until the viewer settles (or the frame budget is spent); the frames drawn.
int settle(DocRenderImpl& renderer, int budget) {
    // Animation time per frame in microseconds, so each pass moves the viewer on by 50 ms.
    int64_t frame = 50000;
    int frames = 0;
    // The budget is tested before drawing, so an animation that never ends still stops. The call
    // that answers something other than RenderAgain has been made but is not counted: three such
    // answers followed by Success give 3.
    while (frames < budget && renderer.renderCurrentPage(&frame) == SessionResult::RenderAgain) {
        ++frames;
    }
    return frames;
}

class MapViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(300, 400);
        // A fatal assertion inside a helper leaves only that helper, so setup has to stop here
        // itself before it touches a renderer that may not be ready.
        if (HasFatalFailure()) return;
        int64_t frame = 0;
        book_.renderer().renderCurrentPage(&frame);
        ASSERT_EQ(book_.renderer().renderPage(RenderSettings()), SessionResult::Success);
        // Holding the page by shared pointer keeps it alive while a viewer covers it, since the
        // tests go on using raw container pointers and rectangles from it.
        page_ = book_.renderer().getCurrentPage().getRenderDocPage();
        ASSERT_NE(page_, nullptr);
    }
    void drawViewer(const char* golden) {
        DocRenderImpl& renderer = book_.renderer();
        // The grey ground makes areas the viewer leaves unpainted visible in the golden picture
        // and covers whatever earlier frames drew.
        renderer.getCanvas()->fillWithColor(0.8f, 0.8f, 0.8f, 1.0f);
        RenderSettings drawing;
        drawing.colorTheme = ColorThemeFactory::getColorTheme(eColorThemeWhite);
        // The theme is set on the canvas as well as in the drawing settings, so both agree for
        // this drawing.
        renderer.getCanvas()->setColorTheme(drawing.colorTheme);
        EXPECT_EQ(renderer.renderPage(drawing), SessionResult::Success);
        auto* cairo = dynamic_cast<__CairoCanvas*>(renderer.getCanvas().get());
        // A failure here ends only this helper; the calling test carries on.
        ASSERT_NE(cairo, nullptr);
        testing::expectGoldenPicture(viewerGolden(golden), cairo->surface(), 24, 200);
    }

    PictureBook book_;
    std::shared_ptr<RenderDocPage> page_;
};

TEST_F(MapViewerTest, ADoubleTapOnAPictureOpensItsViewerWhichClosesAgain) {
    DocRenderImpl& renderer = book_.renderer();
    const Container* picture = findType(*page_, 2);
    ASSERT_NE(picture, nullptr);
    const Rectangle place = picture->getBorderRect(page_.get(), true);
    ASSERT_GT(place.width, 0.0f);
    // The tap lands in the middle of the picture, in page coordinates, because the rectangle was
    // taken relative to the page.
    LocationEvent tap(kDoubleTap, Point{place.x + place.width / 2, place.y + place.height / 2});
    EXPECT_TRUE(renderer.handleEvent(tap));
    ASSERT_TRUE(renderer.isViewerActive());
    auto* viewer = dynamic_cast<ImageViewerRender*>(renderer.getActiveViewer().get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->getLoadingMode(), kViewerOpenedByDoubleTap);
    EXPECT_EQ(viewer->getSourceRect().width, place.width);
    EXPECT_NE(viewer->getFullImage(), nullptr) << "the picture at full scale is asked for";
    // Shown at half its pixels on the page, the picture opens at its own resolution, which
    // the screen holds; while it glides in the backdrop fades.
    EXPECT_DOUBLE_EQ(viewer->getPageScale(), place.width / PictureBook::kPictureWidth);
    EXPECT_DOUBLE_EQ(viewer->getFitScale(), 1.0);
    EXPECT_EQ(viewer->getViewState(), MapComponentRender::kFadingIn);
    // The event is consumed, so it cannot reach the page below, yet it does not start a close
    // while the fade runs.
    EXPECT_TRUE(viewer->handleReaderEvent(LocationEvent(3, Point{150, 200})));
    EXPECT_EQ(viewer->getExitRecord().exitState, ViewerExitRecord::kOpen) << "taps wait the fade";
    const int frames = settle(renderer, 40);
    EXPECT_GE(frames, 3);
    EXPECT_EQ(viewer->getViewState(), MapComponentRender::kShown);
    EXPECT_DOUBLE_EQ(viewer->getPanZoomHandler()->getScale(), 1.0);
    // The size on the page is the lower limit of the zoom, so the picture cannot be shrunk below
    // where it came from.
    EXPECT_DOUBLE_EQ(viewer->getMinScale(), viewer->getPageScale());
    drawViewer("image_viewer.png");

    // Closing fades the viewer out; the page is shown again once it closed.
    EXPECT_TRUE(viewer->closeTopViewer());
    EXPECT_EQ(viewer->getViewState(), MapComponentRender::kFadingOut);
    // Closing only starts the fade; the renderer lets go of the viewer while these frames are
    // drawn. The raw viewer pointer must not be used after this.
    settle(renderer, 40);
    EXPECT_FALSE(renderer.isViewerActive());
}

TEST_F(MapViewerTest, APinchBackToThePageSizeClosesTheViewer) {
    DocRenderImpl& renderer = book_.renderer();
    const Container* picture = findType(*page_, 2);
    ASSERT_NE(picture, nullptr);
    const Rectangle place = picture->getBorderRect(page_.get(), true);
    // Opens the viewer directly with the pinch mode instead of sending a gesture. The cast to
    // FixedFrameContent is unchecked and relies on type 2 having been matched above.
    ASSERT_TRUE(renderer.openImageViewer(
        static_cast<const FixedFrameContent*>(picture)->getResourceName(), place,
        picture->getElementId(), kViewerOpenedByPinch, 0xffffffffu));
    auto* viewer = dynamic_cast<ImageViewerRender*>(renderer.getActiveViewer().get());
    ASSERT_NE(viewer, nullptr);
    // A pinch opens under the fingers: the picture starts as large as on the page.
    EXPECT_EQ(viewer->getViewState(), MapComponentRender::kUserZoom);
    EXPECT_TRUE(viewer->needsAnimationFrames());
    // Five frames are a fixed budget here: a viewer under a pinch keeps asking for frames but does
    // not glide away from the page scale.
    settle(renderer, 5);
    EXPECT_NEAR(viewer->getPanZoomHandler()->getScale(), viewer->getPageScale(), 1e-6);
    // Ends the pinch while the scale still equals the page scale, which the viewer takes as a wish
    // to close.
    LocationEvent end(11, Point{150, 200});
    EXPECT_TRUE(viewer->handleReaderEvent(end));
    EXPECT_EQ(viewer->getViewState(), MapComponentRender::kPinchedClosed);
    EXPECT_EQ(viewer->getExitRecord().exitState, ViewerExitRecord::kClosing);
    EXPECT_TRUE(viewer->getExitRecord().closeParent);
    settle(renderer, 20);
    EXPECT_FALSE(renderer.isViewerActive());
}

TEST_F(MapViewerTest, AContainerOpensFullScreenInTheContainerViewer) {
    DocRenderImpl& renderer = book_.renderer();
    const Container* text = findType(*page_, 18);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->getStructure(), nullptr);
    const Rectangle place = text->getBorderRect(page_.get(), true);
    // Without a configuration the renderer takes its defaults.
    ::testing::internal::CaptureStdout();
    // The null configuration is accepted with a log line, which is why the output is captured
    // around this call.
    ASSERT_TRUE(renderer.openContainerViewer(text->getStructure(), place, nullptr));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("null config passed for container viewer"), std::string::npos);
    auto* viewer = dynamic_cast<ContainerViewer*>(renderer.getActiveViewer().get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->isFeatureEnabled(4)) << "no image viewer inside a container viewer";
    EXPECT_GT(viewer->getPageCount(), 0);
    EXPECT_GT(viewer->getInitialScale(), 0.0);
    settle(renderer, 40);
    drawViewer("container_viewer.png");
    // The font flags are the book pages', never a viewer page's.
    __CairoCanvas scratch(300, 400, kBufferRGB24, nullptr, 0);
    // The overlay collects its fonts while drawing, so it must be drawn before they are read; the
    // scratch canvas keeps this out of the golden picture.
    FontDebugOverlay onPage(*page_);
    onPage.draw(scratch);
    EXPECT_FALSE(onPage.getFonts().empty());
    const auto shown = viewer->getCurrentPage().getRenderDocPage();
    ASSERT_NE(shown, nullptr);
    FontDebugOverlay inViewer(*shown);
    inViewer.draw(scratch);
    EXPECT_TRUE(inViewer.getFonts().empty());
    // The renderer's viewport is the innermost viewer's.
    EXPECT_DOUBLE_EQ(renderer.getScale(), viewer->getPanZoomHandler()->getScale());
    // With a duration of 0 the new scale holds at once, so the checks below need no frames and the
    // viewport is not busy.
    ASSERT_TRUE(renderer.animateTo(Point{0, 0}, 1.5, 0));
    EXPECT_DOUBLE_EQ(viewer->getPanZoomHandler()->getScale(), 1.5);
    EXPECT_DOUBLE_EQ(renderer.getScale(), 1.5);
    EXPECT_FALSE(renderer.isPanZoomBusy());
    // Going somewhere the viewer does not show closes it towards the place.
    const qzsdk::Position elsewhere(PictureBook::kPictureId, qzsdk::ElementOffset::scalar(0));
    // The picture's element lies outside the text container shown here, so the viewer accepts the
    // request and records that the renderer should navigate once it has closed.
    EXPECT_TRUE(viewer->goToPosition(elsewhere));
    EXPECT_TRUE(viewer->getExitRecord().navigateOnClose);
}

TEST_F(MapViewerTest, TheContainerViewerAbsorbsSizeChangesAndClosesForOthers) {
    DocRenderImpl& renderer = book_.renderer();
    const Container* text = findType(*page_, 18);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(renderer.openContainerViewer(
        text->getStructure(), text->getBorderRect(page_.get(), true),
        ContainerViewerConfig::createContainerViewerConfig(kViewerOpenedByCall)));
    auto* viewer = dynamic_cast<ContainerViewer*>(renderer.getActiveViewer().get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->getViewState(), MapComponentRender::kBuilt) << "an outside call opens still";
    // A copy of the current settings, so the font size is the only thing that differs.
    LayoutSettings larger(*renderer.getLayoutSettings());
    larger.fontSize.assign(30, SettingUnit::Pixels);
    EXPECT_EQ(renderer.setLayoutSettings(larger), SessionResult::Success);
    EXPECT_TRUE(renderer.isViewerActive()) << "a font size change is the viewer's own";
    LayoutSettings invalid(larger);
    invalid.dpi = 0;
    // Passed straight to the viewer, so the renderer's own settings never take on a dpi of 0.
    EXPECT_TRUE(viewer->layoutSettingsChanged(invalid));
    // Starts from the settings already applied, not the invalid ones, so the font family alone
    // causes the close. No frames are drawn before the check: this close is immediate.
    LayoutSettings other(larger);
    other.fontFamilySet = true;
    other.fontFamily = "georgia";
    EXPECT_EQ(renderer.setLayoutSettings(other), SessionResult::Success);
    EXPECT_FALSE(renderer.isViewerActive()) << "another style closes the viewer";
}

TEST_F(MapViewerTest, AComponentIsCutOutOfTheDocumentUnderGivenSettings) {
    DocRenderImpl& renderer = book_.renderer();
    LayoutSettings narrow(*renderer.getLayoutSettings());
    // Narrows a copy to 200 against the 300 the book was opened with; the renderer's own layout is
    // left as it was.
    narrow.pageWidth.assign(200);
    // The position points to offset 3 inside the paragraph, yet the component that comes back is
    // the whole paragraph element.
    const auto cut = ComponentRender::extractComponentFromDocument(
        renderer.getDocument(), narrow,
        qzsdk::Position(PictureBook::kParagraphId, qzsdk::ElementOffset::scalar(3)));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->getElementID(), static_cast<qzsdk::ElementID>(PictureBook::kParagraphId));
    // An element the document does not have gives null, and so does a null document below.
    EXPECT_EQ(ComponentRender::extractComponentFromDocument(
                  renderer.getDocument(), narrow,
                  qzsdk::Position(987654, qzsdk::ElementOffset::scalar(0))),
              nullptr);
    EXPECT_EQ(ComponentRender::extractComponentFromDocument(nullptr, narrow, qzsdk::Position()),
              nullptr);
}

TEST(ContainerViewerConfigTest, TheDefaultsAndTheRenderersFallback) {
    const auto opened = ContainerViewerConfig::createContainerViewerConfig(kViewerOpenedByPinch);
    const auto fallback = ContainerViewerConfig::fallback();
    struct Case {
        const ContainerViewerConfig* config;
        bool functions;
        bool useHeight;
    };
    // Both configurations share the same font limits and overlays; only the callbacks and the use
    // of the available height differ. The cases borrow raw pointers, so the two owners above must
    // outlive the loop.
    for (const Case& c : {Case{opened.get(), true, true}, Case{fallback.get(), false, false}}) {
        EXPECT_EQ(c.config->minFontSize, 10.0);
        EXPECT_EQ(c.config->maxFontSize, 50.0);
        EXPECT_EQ(c.config->baseFontSize, 16.0);
        EXPECT_TRUE(c.config->showViewerControls);
        EXPECT_TRUE(c.config->pageOverlay);
        EXPECT_FALSE(c.config->ownLayoutSettings);
        // Tests only whether a callback is set; it is not called.
        EXPECT_EQ(static_cast<bool>(c.config->onOpen), c.functions);
        EXPECT_EQ(c.config->useAvailableHeight, c.useHeight);
    }
    EXPECT_EQ(opened->loadingMode, kViewerOpenedByPinch);
    EXPECT_STREQ(ContainerViewerConfig::triggerName(kViewerOpenedByDoubleTap), "DoubleTap");
    EXPECT_STREQ(ContainerViewerConfig::triggerName(kViewerOpenedByPinch), "Pinch");
    // The trigger name does not follow the constant's name: opening by affordance is reported as
    // an external call.
    EXPECT_STREQ(ContainerViewerConfig::triggerName(kViewerOpenedByAffordance), "ExternalCall");
}

}  // namespace
}  // namespace qz
