// The sample book's pages begin and end at positions that the book's position ids know, so the
// indexer can place the page shown.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/IBookPositionInfo.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/document/tests/SampleRenderer.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/session/Session.h"
#include "storage/BookFactory.h"

namespace qz {
namespace {

#if defined(QZ_SAMPLE_BOOK) && defined(QZ_DEVICE_FONT_DIR)
// Walks forward from the first page, which openSampleRenderer leaves current, and turns both edges
// of each visited page into position ids. The ids may repeat but must not fall, within a page or
// across a page turn.
TEST(SampleBookPositions, EveryPageEdgeHasAPositionId) {
    SessionSettings settings;
    ASSERT_EQ(Session::initialize(settings), SessionResult::Success);
    fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
    fontaccess::FontSetup::updateFontCache();
    testing::useBookText(true);
    std::shared_ptr<qzsdk::IDigitalBook> book;
    ASSERT_EQ(qzsdk::BookFactory::getBook(QZ_SAMPLE_BOOK, book), 0);
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    ASSERT_EQ(book->getBookPositionInfo(info), 0);
    IDocument* document = nullptr;
    ASSERT_EQ(Session::openDocument(book, &document), SessionResult::Success);
    DocRenderImpl* renderer = nullptr;
    testing::openSampleRenderer(*document, renderer);
    // The assertions inside openSampleRenderer return from that helper alone, so the test needs
    // its own check before it uses the renderer.
    ASSERT_NE(renderer, nullptr);

    std::vector<unsigned> edges;
    int pages = 0;
    // The body runs before the first turn, so the opening page is checked too; the walk ends after
    // 100 pages or when no turn succeeds.
    do {
        const DocumentPage page = renderer->getCurrentPage();
        for (const qzsdk::Position& edge : {page.firstPosition(), page.lastPosition()}) {
            SCOPED_TRACE(::testing::Message()
                         << "page " << pages + 1 << " edge (" << edge.getElementID() << ", "
                         << edge.getElementOffset().value() << ")");
            unsigned pid = 0;
            ASSERT_EQ(info->getPIDForPosition(edge, pid), 0);
            if (!edges.empty()) {
                EXPECT_GE(pid, edges.back());
            }
            edges.push_back(pid);
        }
        ++pages;
    } while (pages < 100 && renderer->goToNextPage(true, false));
    // At least three pages, so that the order check has crossed two page turns.
    EXPECT_GT(pages, 2);

    // The renderer goes back through the document that made it, so this comes before the
    // document's release.
    document->destroyDocumentRender(renderer);
    document->release();
    testing::useBookText(false);
    Session::terminate();
}
#endif

}  // namespace
}  // namespace qz
