// The snippet viewer over a page: a stretch of the book across two chapters shown as one strip
// in the height asked for, with its close label, which closes it towards the stretch's start.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <memory>

#include "qz/fonts/FontSetup.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/DocumentSnippetRender.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

class SnippetViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(300, 400);
        fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), snippetText);
    }
    void TearDown() override {
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        book_.close();
    }
    static Container* snippetText(const std::shared_ptr<const RenderPropertyList>& p) {
        return new TextContent(p);
    }
    // Shows the first chapter's first page and opens the snippet from start to end over it, in
    // 280 by 300 pixels; null when none opened.
    DocumentSnippetRender* openOverFirstPage(const qzsdk::Position& start,
                                             const qzsdk::Position& end) {
        DocRenderImpl& parent = book_.renderer();
        if (!parent.goToPosition(PagedBook::position(1, 0, 0))) return nullptr;
        int64_t frame = 0;
        parent.renderCurrentPage(&frame);
        if (!parent.openSnippetViewer(start, end, 280, 300)) return nullptr;
        return dynamic_cast<DocumentSnippetRender*>(parent.getActiveViewer().get());
    }

    PagedBook book_{{ChapterSize{3}, ChapterSize{2}}};
};

TEST_F(SnippetViewerTest, AStretchAcrossChaptersIsShownAsOneStrip) {
    DocRenderImpl& parent = book_.renderer();
    ASSERT_TRUE(parent.ensureCanvas(kBufferRGB24, 300, 400));
    // An end before the start, or outside the book, gives no snippet.
    EXPECT_EQ(parent.createSnippetRender(PagedBook::position(2, 0, 0), PagedBook::position(1, 0, 0),
                                         true, false),
              nullptr);
    EXPECT_FALSE(parent.openSnippetViewer(PagedBook::position(1, 2, 0),
                                          PagedBook::position(2, 0, 5), 280, 300))
        << "no page shown yet";
    int64_t frame = 0;
    DocumentSnippetRender* snippet =
        openOverFirstPage(PagedBook::position(1, 2, 0), PagedBook::position(2, 0, 5));
    ASSERT_NE(snippet, nullptr);
    ASSERT_FALSE(snippet->getPieces().empty());
    EXPECT_LE(snippet->getPieces().size(), 2u);

    parent.getCanvas()->fillWithColor(1, 1, 1, 1);
    RenderSettings drawing;
    drawing.colorTheme = ColorThemeFactory::getColorTheme(eColorThemeWhite);
    EXPECT_EQ(parent.renderPage(drawing), SessionResult::Success);
    EXPECT_TRUE(snippet->getPieces().empty()) << "each piece is drawn once";
    auto* cairo = dynamic_cast<__CairoCanvas*>(parent.getCanvas().get());
    ASSERT_NE(cairo, nullptr);
    testing::expectGoldenPicture(
        qz::testing::sourceFolderOf(__FILE__) / "golden" / "snippet_viewer.png",
        cairo->surface(), 24, 200);

    // A tap elsewhere does nothing; the close label closes the snippet towards its start.
    EXPECT_TRUE(snippet->handleReaderEvent(LocationEvent(3, Point{150, 10})));
    EXPECT_EQ(snippet->getExitRecord().exitState, ViewerExitRecord::kOpen);
    const Rectangle label = snippet->getCloseLabel().getRect();
    ASSERT_GT(label.width, 0.0f);
    EXPECT_TRUE(snippet->handleReaderEvent(
        LocationEvent(3, Point{label.x + label.width / 2, label.y + label.height / 2})));
    EXPECT_EQ(snippet->getExitRecord().exitState, ViewerExitRecord::kClosing);
    EXPECT_EQ(snippet->getExitRecord().target, PagedBook::position(1, 2, 0));
    parent.renderCurrentPage(&frame);
    EXPECT_FALSE(parent.isViewerActive());
}

TEST_F(SnippetViewerTest, AStretchEndsAtItsEndAndItsPieceSeesAViewportOfItsOwn) {
    DocRenderImpl& parent = book_.renderer();
    ASSERT_TRUE(parent.ensureCanvas(kBufferRGB24, 300, 400));
    DocumentSnippetRender* snippet =
        openOverFirstPage(PagedBook::position(1, 0, 0), PagedBook::position(1, 0, 5));
    ASSERT_NE(snippet, nullptr);
    ASSERT_EQ(snippet->getPieces().size(), 1u);
    const std::shared_ptr<RenderDocPage> page = snippet->getPieces().front().page;
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->containsPosition(PagedBook::position(1, 0, 2)));
    EXPECT_FALSE(page->containsPosition(PagedBook::position(1, 1, 0)))
        << "the stretch ends in its first paragraph";
    EXPECT_FALSE(page->getViewportContext()->width.has_value());

    RenderSettings drawing;
    drawing.colorTheme = ColorThemeFactory::getColorTheme(eColorThemeWhite);
    EXPECT_EQ(parent.renderPage(drawing), SessionResult::Success);
    // Drawn at the piece's size, the page's viewport is the canvas again afterwards.
    const auto viewport = page->getViewportContext();
    EXPECT_EQ(viewport->width, 300.0f);
    EXPECT_EQ(viewport->height, 400.0f);
    EXPECT_TRUE(viewport->widthChanged);
    EXPECT_TRUE(viewport->heightChanged);
}

}  // namespace
}  // namespace qz
