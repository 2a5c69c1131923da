// Selection on a page the renderer laid out and drew: a word set by its positions, then the
// same word found again by a press on its rectangle, through the book's own words; and a
// transient highlight shown and cleared beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <cairo.h>

#include "qz/base/SessionResult.h"
#include "qz/fonts/FontSetup.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/decorations/SelectionHandler.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/SampleRenderer.h"
#include "qz/render/session/Document.h"
#include "qz/render/session/Session.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace qz {
namespace {

#ifdef QZ_SAMPLE_BOOK
// The sample book opened in a session with the device fonts, its renderer on the first page
// that shows text.
class PageSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Session::initialize(SessionSettings()), SessionResult::Success);
        sessionOpen_ = true;
#ifdef QZ_DEVICE_FONT_DIR
        fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        fontaccess::FontSetup::updateFontCache();
        fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
#endif
        std::shared_ptr<qzsdk::IDigitalBook> book;
        ASSERT_EQ(qzsdk::BookFactory::getBook(QZ_SAMPLE_BOOK, book), 0);
        ASSERT_EQ(Session::openDocument(book, &document_), SessionResult::Success);
        testing::openSampleRenderer(*document_, renderer_);
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        if (document_ != nullptr) {
            if (renderer_ != nullptr) document_->destroyDocumentRender(renderer_);
            document_->release();
        }
        if (sessionOpen_) Session::terminate();
    }

    std::string selectedText(ISelectionState& handler) {
        const char* text = handler.getSelectedText();
        return text ? text : "(null)";
    }

    IDocument* document_ = nullptr;
    DocRenderImpl* renderer_ = nullptr;
    bool sessionOpen_ = false;
};

TEST_F(PageSelectionTest, AWordSetByPositionIsFoundAgainByAPressOnIt) {
    DocRenderImpl& renderer = *renderer_;
    auto handler = renderer.getSelectionHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(renderer.getSelectionHandler(), handler) << "one main handler";
    handler->setSnapOptions(false);

    // The first word of the first page that shows one.
    const Rectangle* rects = nullptr;
    std::string word;
    for (int page = 0; page < 6 && word.empty(); ++page) {
        if (page > 0) ASSERT_TRUE(renderer.goToNextPage(true, false));
        ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
        const qzsdk::Position first = renderer.getCurrentPage().firstPosition();
        if (handler->setSelection(first, first, 0) != 1001) continue;
        if (handler->getSelectionRects(&rects) == 1) word = selectedText(*handler);
    }
    ASSERT_FALSE(word.empty());
    EXPECT_EQ(word.find(' '), std::string::npos) << word;
    qzsdk::Position wordStart, wordEnd;
    ASSERT_EQ(handler->getSelectionRange(wordStart, wordEnd), 1001);
    ASSERT_EQ(handler->getSelectionRects(&rects), 1);
    const Point middle = {rects[0].x + rects[0].width / 2, rects[0].y + rects[0].height / 2};
    EXPECT_GT(rects[0].width, 0.0f);
    renderer.markSelectionsDrawn();
    EXPECT_FALSE(handler->needsRedraw());

    ASSERT_EQ(handler->clearSelection(), 1001);
    EXPECT_EQ(handler->getSelectionRects(&rects), 0);
    ASSERT_EQ(handler->startSelection(middle.x, middle.y, 0), 1001);
    ASSERT_EQ(handler->endSelection(), 1001);
    EXPECT_EQ(selectedText(*handler), word);
    qzsdk::Position start, end;
    ASSERT_EQ(handler->getSelectionRange(start, end), 1001);
    EXPECT_EQ(start, wordStart);
    EXPECT_EQ(end, wordEnd);

    // Drawing the page takes the selection's look; laying the pages out again keeps the
    // selection and measures it on the new page.
    EXPECT_TRUE(handler->needsRedraw());
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    EXPECT_FALSE(handler->needsRedraw());
    renderer.refreshAfterLayoutChange(false, false);
    EXPECT_EQ(selectedText(*handler), word);
    EXPECT_EQ(handler->getSelectionRects(&rects), 1);

    // A transient highlighter shows its ranges and, dropped, leaves the main selection alone.
    auto highlighter = renderer.createTransientHighlighter();
    qzsdk::__PositionSet set;
    set.add(qzsdk::PositionRange(wordStart, qzsdk::ElementOffset::scalar(1)));
    ASSERT_EQ(highlighter->highlightPositions(set), 1001);
    EXPECT_GE(highlighter->getSelectionRects(&rects), 1);
    ASSERT_EQ(highlighter->clearHighlight(), 1001);
    EXPECT_EQ(highlighter->getSelectionRects(&rects), 0);
    renderer.dropTransientHighlighter(highlighter);
    EXPECT_EQ(selectedText(*handler), word);
}

// The page's pixels of the colour inside the box (clipped to the canvas).
int pixelsOfColor(__AbstractCanvas& canvas, const Rectangle& box, uint32_t rgb) {
    auto* cairoCanvas = dynamic_cast<__CairoCanvas*>(&canvas);
    if (cairoCanvas == nullptr) return -1;
    cairo_surface_t* surface = cairoCanvas->surface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    int count = 0;
    for (int y = std::max(0, static_cast<int>(box.top()));
         y < std::min(height, static_cast<int>(box.bottom())); ++y) {
        for (int x = std::max(0, static_cast<int>(box.left()));
             x < std::min(width, static_cast<int>(box.right())); ++x) {
            const uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
            if ((pixel & 0xffffffu) == (rgb & 0xffffffu)) ++count;
        }
    }
    return count;
}

// Goes forward to the first page whose first position starts a selection of at least the
// given number of rectangles when selected up to the page's last position.
bool showPageWithText(DocRenderImpl& renderer, IPageSelection& handler) {
    for (int page = 0; page < 6; ++page) {
        if (page > 0 && !renderer.goToNextPage(true, false)) return false;
        if (renderer.renderPage(RenderSettings()) != 1001) return false;
        const qzsdk::Position first = renderer.getCurrentPage().firstPosition();
        const Rectangle* rects = nullptr;
        if (handler.setSelection(first, first, 0) == 1001 && handler.getSelectionRects(&rects) == 1)
            return true;
    }
    return false;
}

TEST_F(PageSelectionTest, TheSelectionAndTheRenderersRangeQueryCoverTheSameText) {
    DocRenderImpl& renderer = *renderer_;
    auto handler = renderer.getSelectionHandler();
    ASSERT_NE(handler, nullptr);
    handler->setSnapOptions(false);
    ASSERT_TRUE(showPageWithText(renderer, *handler));
    // Ranges the reader drags over the page: from inside a line to inside a line of another
    // paragraph, inside one line, over the hyphen at the end of a line; and the whole page.
    const struct {
        const char* name;
        Point from, to;
    } ranges[] = {
        {"paragraphs", {150, 110}, {420, 400}},
        {"one line", {120, 220}, {380, 220}},
        {"hyphen", {500, 292}, {200, 328}},
        {"page", {}, {}},
    };
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.name);
        if (range.from.x == range.to.x) {
            ASSERT_EQ(handler->setSelection(renderer.getCurrentPage().firstPosition(),
                                            renderer.getCurrentPage().lastPosition(), 0),
                      1001);
        } else {
            ASSERT_EQ(handler->startSelection(range.from.x, range.from.y, 0), 1001);
            ASSERT_EQ(handler->updateSelection(range.to.x, range.to.y, 0), 1001);
            ASSERT_EQ(handler->endSelection(), 1001);
        }
        qzsdk::Position start, end;
        ASSERT_EQ(handler->getSelectionRange(start, end), 1001);
        const Rectangle* shown = nullptr;
        const int count = handler->getSelectionRects(&shown);
        ASSERT_GT(count, 0);
        std::vector<Rectangle> fromSelection(shown, shown + count);

        // The renderer's range query walks the page's containers; its rectangles are in page
        // coordinates.
        std::vector<Rectangle> fromQuery;
        ASSERT_EQ(renderer.getRangeRects(start, end, fromQuery), 1001);
        const GenericMatrix33<double> toScreen = renderer.getCurrentPage().getTransform();
        for (Rectangle& r : fromQuery) r = Rectangle::transform(r, toScreen);

        // One rectangle per line from each, over the same stretch of text: the same left and
        // right edges and each one's middle inside the other's band.
        const auto byTop = [](const Rectangle& a, const Rectangle& b) { return a.top() < b.top(); };
        std::sort(fromSelection.begin(), fromSelection.end(), byTop);
        std::sort(fromQuery.begin(), fromQuery.end(), byTop);
        ASSERT_EQ(fromSelection.size(), fromQuery.size());
        for (size_t i = 0; i < fromQuery.size(); ++i) {
            SCOPED_TRACE(i);
            const Rectangle& a = fromSelection[i];
            const Rectangle& b = fromQuery[i];
            EXPECT_NEAR(a.left(), b.left(), 1.0);
            EXPECT_NEAR(a.right(), b.right(), 1.0);
            EXPECT_GE(a.center().y, b.top());
            EXPECT_LE(a.center().y, b.bottom());
            EXPECT_GE(b.center().y, a.top());
            EXPECT_LE(b.center().y, a.bottom());
        }
    }
}

TEST_F(PageSelectionTest, AFinishedSelectionShowsItsHandlesAtItsEnds) {
    DocRenderImpl& renderer = *renderer_;
    auto handler = renderer.getSelectionHandler();
    ASSERT_NE(handler, nullptr);
    handler->setSnapOptions(false);
    ASSERT_TRUE(showPageWithText(renderer, *handler));
    const Rectangle* rects = nullptr;
    ASSERT_EQ(handler->getSelectionRects(&rects), 1);
    const Rectangle word = rects[0];
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    const auto canvas = renderer.getCanvas();
    ASSERT_NE(canvas, nullptr);
    constexpr uint32_t kHandleBlue = 0x1470e0;
    // The start handle hangs from the word's left edge with its knob above the line, the end
    // handle from its right edge with its knob below.
    const float reach = 3 * word.height;
    const Rectangle startSide{word.left() - reach / 2, word.top() - reach, reach,
                              word.height + reach};
    const Rectangle endSide{word.right() - reach / 2, word.top(), reach, word.height + reach};
    EXPECT_EQ(pixelsOfColor(*canvas, startSide, kHandleBlue), 0);
    EXPECT_EQ(pixelsOfColor(*canvas, endSide, kHandleBlue), 0);
    handler->draw(canvas);
    if (const char* out = std::getenv("QZ_HANDLE_PAGE_PNG")) {
        if (auto* cairoCanvas = dynamic_cast<__CairoCanvas*>(canvas.get()))
            cairo_surface_write_to_png(cairoCanvas->surface(), out);
    }
    EXPECT_GT(pixelsOfColor(*canvas, startSide, kHandleBlue), 20);
    EXPECT_GT(pixelsOfColor(*canvas, endSide, kHandleBlue), 20);
    // The knobs: above the line at the start, below it at the end.
    EXPECT_GT(
        pixelsOfColor(*canvas, Rectangle{startSide.x, startSide.y, reach, reach}, kHandleBlue), 10);
    EXPECT_GT(
        pixelsOfColor(*canvas, Rectangle{endSide.x, word.bottom(), reach, reach}, kHandleBlue), 10);
    // Without a selection nothing is drawn.
    ASSERT_EQ(handler->clearSelection(), 1001);
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    handler->draw(canvas);
    EXPECT_EQ(pixelsOfColor(*canvas, startSide, kHandleBlue), 0);
}
#endif

}  // namespace
}  // namespace qz
