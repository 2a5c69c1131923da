// The table viewer a host opens on a table of the page: laid out for the canvas, with its
// geometry, drawn at the host's offset and scale; other elements give no table viewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/content/tests/TableBook.h"
#include "qz/render/document/ComponentViewerContainer.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/TableRenderer.h"
#include "qz/render/document/tests/PictureBook.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

TEST(TableViewerTest, TheTableOfThePageOpensInATableViewer) {
    tabletest::TableBookPlan plan;
    plan.rows = 12;
    plan.spanEvery = 4;
    testing::PictureBook book;
    book.open(320, 400, tabletest::TableBookWriter(plan).text());
    if (::testing::Test::HasFatalFailure()) return;
    DocRenderImpl& renderer = book.renderer();
    ASSERT_EQ(renderer.renderPage(RenderSettings()), SessionResult::Success);
    EXPECT_EQ(renderer.createTableViewer(4242), nullptr) << "no such table";
    std::unique_ptr<TableRenderer> table(
        renderer.createTableViewer(tabletest::TableBookWriter::kTableId));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getViewer().getConfig().loadingMode, kViewerOpenedByAffordance);
    // The viewer option of the renderer reaches its component viewers; a table's is cleared.
    EXPECT_EQ(renderer.getViewerOption(), 1);
    EXPECT_EQ(table->getViewer().getViewerOption(), 0);
    EXPECT_EQ(table->layout(), 1);
    EXPECT_GT(table->getViewer().getPageCount(), 0);
    const auto& geometry = table->getGeometry();
    EXPECT_GT(geometry[TableRenderer::kWidth], 0.0f);
    EXPECT_GT(geometry[TableRenderer::kHeight], 0.0f);
    EXPECT_GT(geometry[TableRenderer::kFitScale], 0.0f);
    const auto [w, h] = table->getContentSize(2.0);
    EXPECT_FLOAT_EQ(w, 2.0f * geometry[TableRenderer::kWidth]);
    EXPECT_FLOAT_EQ(h, 2.0f * geometry[TableRenderer::kHeight]);
    EXPECT_NE(table->getContainerIterator(), nullptr);

    auto canvas = std::make_shared<__CairoCanvas>(320, 400, kBufferRGB24, nullptr, 0);
    canvas->fillWithColor(1, 1, 1, 1);
    canvas->setColorTheme(ColorThemeFactory::getColorTheme(eColorThemeWhite));
    // Without a canvas nothing is drawn and the area is left as it was.
    Rectangle drawn{-1, -1, -1, -1};
    EXPECT_EQ(table->render(nullptr, Point{0, 0}, 1.0, 0, drawn), SessionResult::Failure);
    EXPECT_EQ(drawn.width, -1.0f);
    // The whole table at the first view's level fitted into the canvas.
    const double scale = geometry[TableRenderer::kLevel] * geometry[TableRenderer::kFitScale];
    ASSERT_EQ(table->render(canvas, Point{0, 0}, scale, 2, drawn), SessionResult::Success);
    EXPECT_EQ(table->getViewer().getRenderOption(), 2) << "the flag reaches the viewer";
    EXPECT_GE(drawn.x, 0.0f);
    EXPECT_GT(drawn.width, 0.0f);
    testing::expectGoldenPicture(
        qz::testing::sourceFolderOf(__FILE__) / "golden" / "table_viewer.png",
        canvas->surface(), 24, 400);
}

const Container* firstTableContent(const Container& c) {
    if (c.getContentType() == 10) return &c;
    for (const auto& child : c.getChildren()) {
        if (const Container* found = firstTableContent(*child)) return found;
    }
    return nullptr;
}

// A page only a few reference lengths wide lays its contents out with smaller spacing; a table
// on it that is not zoomable takes the page's factor.
TEST(TableViewerTest, ASmallPageShrinksTheSpacingOfItsTables) {
    struct Case {
        const char* name;
        int width, height;
        bool smaller;
    };
    for (const Case& c :
         {Case{"small page", 320, 400, true}, Case{"wide page", 1072, 1448, false}}) {
        tabletest::TableBookPlan plan;
        plan.rows = 4;
        testing::PictureBook book;
        book.open(c.width, c.height, tabletest::TableBookWriter(plan).text());
        if (::testing::Test::HasFatalFailure()) return;
        const auto page = book.renderer().getCurrentPage().getRenderDocPage();
        ASSERT_NE(page, nullptr) << c.name;
        const float factor = page->getInheritedFactor();
        EXPECT_FLOAT_EQ(factor, page->getSection()->getSmallPageScale(true)) << c.name;
        EXPECT_EQ(factor < 1.0f, c.smaller) << c.name << " " << factor;
        const Container* table = firstTableContent(*page);
        ASSERT_NE(table, nullptr) << c.name;
        EXPECT_FLOAT_EQ(table->getInheritedFactor(), factor) << c.name << ": not zoomable";
    }
}

}  // namespace
}  // namespace qz
