// The note viewer and the exported note renderer: a host showing a note of the sample book
// in a window of its own, the note panel with its bar, the viewer's one-section answers and
// close protocol, the panel's slide and the page counter's text.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <string>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/ViewerBar.h"
#include "qz/render/document/ComponentViewerNote.h"
#include "qz/render/document/NoteRenderer.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/HostStrings.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

std::filesystem::path goldenFile(const char* name) {
    return qz::testing::sourceFolderOf(__FILE__) / "golden" / name;
}

std::shared_ptr<__CairoCanvas> whitePage(int w, int h) {
    auto canvas = std::make_shared<__CairoCanvas>(w, h, kBufferRGB24, nullptr, 0);
    canvas->fillWithColor(1, 1, 1, 1);
    return canvas;
}

class NoteRendererTest : public ::testing::Test {
  protected:
    // Notes are laid out with the session's own text content over the device fonts.
    void SetUp() override {
        book_.open(300, 400);
        fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), realNoteText);
    }
    void TearDown() override {
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        book_.close();
    }
    static Container* realNoteText(const std::shared_ptr<const RenderPropertyList>& p) {
        return new TextContent(p);
    }

    PagedBook book_{{ChapterSize{4}, ChapterSize{2}}};
};

TEST_F(NoteRendererTest, AHostShowsANoteInAWindowOfItsOwn) {
    NoteRenderer note(&book_.renderer(), PagedBook::position(2, 1, 0));
    auto canvas = whitePage(240, 160);
    ASSERT_TRUE(note.doLayout(canvas));
    EXPECT_EQ(note.getCanvas(), canvas);
    EXPECT_TRUE(note.renderCurrentPage());
    EXPECT_FALSE(note.hasNextPage()) << "a one-page note";
    EXPECT_NE(note.getContainerIterator(), nullptr);
}

TEST_F(NoteRendererTest, ANoteRendererWithoutANoteAnswersEmptyValues) {
    NoteRenderer note(&book_.renderer(), qzsdk::Position(987654, qzsdk::ElementOffset::scalar(0)));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(note.doLayout(whitePage(10, 10)));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    if (isLogLevelEnabled(2)) {
        EXPECT_EQ(printed, "QZ-ERROR:   Trying to setCanvas, but fNoteRenderer is null!\n");
    }
    EXPECT_FALSE(note.renderCurrentPage());
    EXPECT_FALSE(note.hasNextPage());
    note.goToNextPage();
    EXPECT_EQ(note.getCanvas(), nullptr);
    EXPECT_EQ(note.getContainerIterator(), nullptr);
    EXPECT_EQ(note.firstPosition(), qzsdk::Position());
    EXPECT_EQ(note.lastPosition(), qzsdk::Position());
}

TEST_F(NoteRendererTest, TheNotePanelSlidesUpWithItsBar) {
    DocRenderImpl& parent = book_.renderer();
    ASSERT_TRUE(parent.ensureCanvas(kBufferRGB24, 300, 400));
    parent.getCanvas()->fillWithColor(0.8f, 0.8f, 0.8f, 1.0f);
    std::unique_ptr<DocRenderImpl> made(parent.createNoteRender(PagedBook::position(1, 2, 0), true, false));
    auto* note = dynamic_cast<NoteComponentRender*>(made.get());
    ASSERT_NE(note, nullptr);
    note->layoutComponent();
    ASSERT_EQ(note->getPageCount(), 1);
    ASSERT_NE(note->getSlide(), nullptr);
    EXPECT_TRUE(note->needsAnimationFrames());
    // The panel's paddings and horizontal writing stay the viewer's: the book's pages keep
    // their own style.
    EXPECT_NE(note->getRootProperties(), parent.getRenderProperties());
    EXPECT_GT(note->getRootProperties()->getProperty(qzsdk::qzSymbol("padding_top")).asFloat(), 0.0f);
    EXPECT_FALSE(parent.getRenderProperties()->getProperties()->hasProperty(
        qzsdk::qzSymbol("padding_top"), false));

    // The one-section document of the viewer.
    const qzsdk::SymbolID own = note->getCurrentSectionName();
    EXPECT_EQ(own, book_.section(1));
    EXPECT_EQ(note->getSectionNumberForId(own), 0);
    EXPECT_EQ(note->getSectionNumberForId(book_.section(2)), -1);
    EXPECT_EQ(note->getSectionRender(book_.section(2)), nullptr);
    EXPECT_EQ(note->getSectionIdForNumber(3, false), own);
    EXPECT_EQ(note->getSectionIdForNumber(3, true), 0u);

    // Events are taken and ignored while the panel slides.
    EXPECT_TRUE(note->handleReaderEvent(LocationEvent(3, Point{10, 10})));
    EXPECT_EQ(note->getExitRecord().exitState, ViewerExitRecord::kOpen);
    int64_t frame = 50000;
    int frames = 0;
    while (note->getSlide() && frames < 20) {
        EXPECT_EQ(note->renderCurrentPage(&frame), SessionResult::RenderAgain);
        ++frames;
    }
    // 400 ms of slide in 50 ms frames, however far into its curve it started.
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, 10);
    EXPECT_EQ(note->renderCurrentPage(&frame), SessionResult::Success);
    parent.getCanvas()->fillWithColor(0.8f, 0.8f, 0.8f, 1.0f);
    RenderSettings drawing;
    drawing.colorTheme = ColorThemeFactory::getColorTheme(eColorThemeWhite);
    EXPECT_EQ(note->renderPage(drawing), SessionResult::Success);
    auto* cairo = dynamic_cast<__CairoCanvas*>(parent.getCanvas().get());
    ASSERT_NE(cairo, nullptr);
    testing::expectGoldenPicture(goldenFile("note_panel.png"), cairo->surface(), 24, 80);

    // Closing slides the panel down; the viewer is closed at the first frame after.
    note->requestClose(true, 1);
    EXPECT_EQ(note->getExitRecord().exitState, ViewerExitRecord::kClosing);
    EXPECT_TRUE(note->getExitRecord().closeParent);
    ASSERT_NE(note->getSlide(), nullptr);
    note->renderCurrentPage(&frame);
    EXPECT_EQ(note->getExitRecord().exitState, ViewerExitRecord::kClosing) << "still sliding";
    frames = 0;
    while (note->getSlide() && frames < 40) {
        note->renderCurrentPage(&frame);
        ++frames;
    }
    EXPECT_EQ(note->getExitRecord().exitState, ViewerExitRecord::kClosed);
}

TEST_F(NoteRendererTest, TheBarClosesOnlyWhileItIsActive) {
    DocRenderImpl& parent = book_.renderer();
    ASSERT_TRUE(parent.ensureCanvas(kBufferRGB24, 300, 400));
    std::unique_ptr<DocRenderImpl> made(parent.createNoteRender(PagedBook::position(1, 0, 0), true, false));
    auto* note = dynamic_cast<NoteComponentRender*>(made.get());
    ASSERT_NE(note, nullptr);
    note->layoutComponent();
    ComponentViewerBar* bar = note->getViewerBar();
    ASSERT_NE(bar, nullptr);
    auto canvas = whitePage(300, 400);
    bar->setOrigin({0.0f, 0.0f});
    bar->draw(*canvas);
    const Rectangle close = bar->getCloseButton().getRect();
    const LocationEvent tap(3, Point{close.x + close.width / 2, close.y + close.height / 2});
    // A tap beside the buttons is not the bar's.
    EXPECT_FALSE(note->handleComponentEvent(LocationEvent(3, Point{150, close.y + 1}), true));
    EXPECT_EQ(note->getExitRecord().exitState, ViewerExitRecord::kOpen);
    // The note bar's close button closes the note viewer only, even while the bar fades.
    EXPECT_TRUE(note->handleComponentEvent(tap, false));
    EXPECT_EQ(note->getExitRecord().exitState, ViewerExitRecord::kClosing);
    EXPECT_FALSE(note->getExitRecord().closeParent);
    // Going somewhere closes the viewer towards the position.
    const qzsdk::Position there = PagedBook::position(2, 0, 3);
    EXPECT_TRUE(note->goToPosition(there));
    EXPECT_TRUE(note->getExitRecord().navigateOnClose);
    EXPECT_TRUE(note->getExitRecord().closeParent);
    EXPECT_EQ(note->getExitRecord().target, there);
}

TEST_F(NoteRendererTest, ANoteViewerOpensOverThePageAndIsReleasedOnceClosed) {
    DocRenderImpl& parent = book_.renderer();
    ASSERT_TRUE(parent.ensureCanvas(kBufferRGB24, 300, 400));
    EXPECT_FALSE(parent.openNoteViewer(PagedBook::position(1, 1, 0))) << "no page shown yet";
    ASSERT_TRUE(parent.goToPosition(PagedBook::position(1, 0, 0)));
    int64_t frame = 50000;
    parent.renderCurrentPage(&frame);
    EXPECT_FALSE(parent.openNoteViewer(qzsdk::Position(987654, qzsdk::ElementOffset::scalar(0))));
    EXPECT_FALSE(parent.isViewerActive());
    ASSERT_TRUE(parent.openNoteViewer(PagedBook::position(1, 1, 0)));
    ASSERT_TRUE(parent.isViewerActive());
    auto* note = dynamic_cast<NoteComponentRender*>(parent.getActiveViewer().get());
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(parent.releaseClosedViewer()) << "an open viewer stays";

    // The link closes the viewer towards the note; the parent goes there once it closed.
    const qzsdk::Position target = PagedBook::position(2, 1, 0);
    note->goToPosition(target);
    for (int i = 0; i < 20 && note->getExitRecord().exitState != ViewerExitRecord::kClosed; ++i) {
        note->renderCurrentPage(&frame);
    }
    ASSERT_EQ(note->getExitRecord().exitState, ViewerExitRecord::kClosed);
    EXPECT_TRUE(parent.releaseClosedViewer());
    EXPECT_FALSE(parent.isViewerActive());
    EXPECT_EQ(parent.getCurrentPage().getPageStateSet()->getSectionId(), book_.section(2));
    // Closing a chain without a viewer does nothing.
    parent.closeViewerChain();
    EXPECT_FALSE(parent.isViewerActive());
}

// The host's texts reach the viewers opened over its renderer; a kind it has no text for
// keeps the built-in one.
TEST_F(NoteRendererTest, TheNoteViewerCountsPagesInTheHostsWords) {
    struct HostTexts : StringProvider {
        std::string getString(int kind) const override {
            return kind == 1 ? "Seite %d von %d" : std::string();
        }
    } texts;
    DocRenderImpl& parent = book_.renderer();
    ASSERT_TRUE(parent.ensureCanvas(kBufferRGB24, 300, 400));
    ASSERT_TRUE(parent.goToPosition(PagedBook::position(1, 0, 0)));
    int64_t frame = 50000;
    parent.renderCurrentPage(&frame);
    struct Case {
        const StringProvider* provider;
        const char* counter;  // before the page count
    } cases[] = {{nullptr, "1 of "}, {&texts, "Seite 1 von "}};
    for (const Case& c : cases) {
        parent.setStringProvider(c.provider);
        ASSERT_TRUE(parent.openNoteViewer(PagedBook::position(1, 1, 0)));
        auto* note = dynamic_cast<NoteComponentRender*>(parent.getActiveViewer().get());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->counterText(1), c.counter + std::to_string(note->getPageCount()));
        parent.closeViewerChain();
        parent.releaseClosedViewer();
    }
    parent.setStringProvider(nullptr);
}

TEST(NotePanelSlideTest, TheSlideStartsAtThePanelsSpeed) {
    struct Case {
        float distance;
        float speed;
        int64_t curveStart;  // microseconds into the curve, within 100
        int64_t duration;
    };
    const Case cases[] = {
        {50.0f, 1.5f, 16520, 400000},   // slow start on a short way: later on the curve
        {100.0f, 1.5f, 0, 400000},      // past 88.6 pixels the curve starts at its beginning
        {50.0f, 0.0f, 0, 400000},       // no speed: the beginning
        {10.0f, 1000.0f, 34657, 69315},  // faster than the curve allows: a shorter glide
    };
    for (const Case& c : cases) {
        NotePanelSlide slide({0.0f, 400.0f}, {0.0f, -c.speed}, {0.0f, 400.0f - c.distance}, 400000);
        EXPECT_NEAR(static_cast<double>(slide.getElapsed()), static_cast<double>(c.curveStart), 100.0)
            << c.distance << " at " << c.speed;
        EXPECT_NEAR(static_cast<double>(slide.getDuration()), static_cast<double>(c.duration), 2.0);
        // It starts where the panel is and ends at the target.
        EXPECT_NEAR(slide.getValue().y, 400.0f, 1e-3);
        slide.advance(400000);
        EXPECT_TRUE(slide.isStopped());
        EXPECT_NEAR(slide.getValue().y, 400.0f - c.distance, 0.1);
    }
}

TEST(NoteCounterTest, TheHostsTextIsNeverAFormat) {
    struct Case {
        const char* text;
        int page, count;
        const char* shown;
    };
    const Case cases[] = {
        {"%d of %d", 2, 5, "2 of 5"},
        {"Page %d / %d", 10, 12, "Page 10 / 12"},
        {"%s %n %x %d %d %d", 1, 2, "%s %n %x 1 2 %d"},
        {"%%d %d", 3, 4, "%3 4"},
        {"no numbers", 1, 2, "no numbers"},
        {"%d of %d and a very long tail that goes past the limit", 1, 2,
         "1 of 2 and a very long tail that goes past the li"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatNoteCounter(c.text, c.page, c.count), c.shown) << c.text;
    }
    // A cut never ends inside a character.
    std::string wide(48, 'a');
    wide += "\xc3\xa9";
    EXPECT_EQ(formatNoteCounter(wide, 1, 1), std::string(48, 'a'));
    EXPECT_EQ(formatNoteCounter(wide.substr(1), 1, 1), wide.substr(1)) << "49 bytes fit";
}

}  // namespace
}  // namespace qz
