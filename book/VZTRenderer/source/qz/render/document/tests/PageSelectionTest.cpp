// Selection on a page the renderer laid out and drew: a word set by its positions, then the
// same word found again by a press on its rectangle, through the book's own words; a
// transient highlight shown and cleared beside it; and selections drawn over the page, down to
// their pixels.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <string>

#include "qz/graphics/CairoCanvas.h"

#include "qz/fonts/FontSetup.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/SampleRenderer.h"
#include "qz/render/decorations/SelectionHandler.h"
#include "qz/render/session/Document.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qz/base/SessionResult.h"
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
        if (page > 0) {
            ASSERT_TRUE(renderer.goToNextPage(true, false));
        }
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

// The pixels of the canvas inside the rectangle that are mostly of one channel (0 blue,
// 1 green, 2 red).
int pixelsOfChannel(DocRenderImpl& renderer, const Rectangle& rect, int channel) {
    auto* canvas = dynamic_cast<__CairoCanvas*>(renderer.getCanvas().get());
    if (canvas == nullptr || canvas->surface() == nullptr) return -1;
    cairo_surface_t* surface = canvas->surface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    int count = 0;
    for (int y = std::max(0, int(rect.y)); y < std::min(height, int(rect.y + rect.height)); ++y) {
        for (int x = std::max(0, int(rect.x)); x < std::min(width, int(rect.x + rect.width)); ++x) {
            const unsigned char* p = data + y * stride + x * 4;  // B, G, R, unused
            bool strong = p[channel] > 200;
            for (int other = 0; other < 3; ++other) {
                if (other != channel && p[other] > 80) strong = false;
            }
            if (strong) ++count;
        }
    }
    return count;
}

// With overlays drawn on request, a word of the first page that shows one, selected in
// opaque red without handles: its rectangle on the screen and its first position.
void selectWordInRed(DocRenderImpl& renderer, ExperienceSettings& experience, Rectangle& word,
                     qzsdk::Position& first) {
    auto handler = renderer.getSelectionHandler();
    ASSERT_NE(handler, nullptr);
    handler->setSnapOptions(false);
    experience = *renderer.getExperienceSettings();
    experience.overlaysOnRequest = true;
    ASSERT_EQ(renderer.setExperienceSettings(experience), 1001);
    const Rectangle* rects = nullptr;
    for (int page = 0; page < 6 && word.width <= 0.0f; ++page) {
        if (page > 0) {
            ASSERT_TRUE(renderer.goToNextPage(true, false));
        }
        EXPECT_EQ(renderer.drawOverlays(), 1005) << "the page is not drawn yet";
        ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
        first = renderer.getCurrentPage().firstPosition();
        if (handler->setSelection(first, first, 0) != 1001) continue;
        if (handler->getSelectionRects(&rects) == 1) word = rects[0];
    }
    ASSERT_GT(word.width, 2.0f);
    ASSERT_GT(word.height, 2.0f);
    handler->setSelectionStyle(false, 0, 0xFFFF0000u, 0.0f, 0);
}

TEST_F(PageSelectionTest, SelectionsAreDrawnOverThePageOrWhenOverlaysAreAskedFor) {
    DocRenderImpl& renderer = *renderer_;
    auto handler = renderer.getSelectionHandler();
    ExperienceSettings experience;
    Rectangle word;
    qzsdk::Position first;
    selectWordInRed(renderer, experience, word, first);
    if (HasFatalFailure()) return;
    const Rectangle* rects = nullptr;
    const int area = int(word.width) * int(word.height);

    // On request the page is drawn without the selection, which drawOverlays adds.
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    EXPECT_EQ(pixelsOfChannel(renderer, word, 2), 0);
    ASSERT_EQ(renderer.drawOverlays(), 1001);
    EXPECT_GT(pixelsOfChannel(renderer, word, 2), area / 2);

    // Otherwise drawing the page draws the selections: here a further handler's highlight in
    // blue, while the main selection is cleared.
    experience.overlaysOnRequest = false;
    ASSERT_EQ(renderer.setExperienceSettings(experience), 1001);
    ASSERT_EQ(handler->clearSelection(), 1001);
    std::shared_ptr<IPageSelection> extra;
    ASSERT_EQ(renderer.createSelectionHandler(&extra), 1001);
    qzsdk::__PositionSet set;
    set.add(qzsdk::PositionRange(first, qzsdk::ElementOffset::scalar(2)));
    ASSERT_EQ(extra->highlightPositions(set), 1001);
    extra->setSelectionStyle(false, 2, 0xFF0000FFu, 0.0f, 0);
    ASSERT_GE(extra->getSelectionRects(&rects), 1);
    const Rectangle highlight = rects[0];
    ASSERT_GT(highlight.width, 2.0f);
    renderer.getCanvas()->fillWithColor(1, 1, 1, 1);
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    EXPECT_EQ(pixelsOfChannel(renderer, word, 2), 0) << "the main selection is gone";
    EXPECT_GT(pixelsOfChannel(renderer, highlight, 0),
              int(highlight.width) * int(highlight.height) / 2);
    EXPECT_EQ(renderer.drawOverlays(), 1001) << "nothing more is asked for";
    renderer.dropTransientHighlighter(extra);
}

// On a page zoomed and panned, the selection drawn on request lands where the page drew the
// word: at twice its size, moved by the offset.
TEST_F(PageSelectionTest, SelectionsOnAZoomedAndPannedPageAreDrawnWhereThePageShowsThem) {
    DocRenderImpl& renderer = *renderer_;
    ExperienceSettings experience;
    Rectangle word;
    qzsdk::Position first;
    selectWordInRed(renderer, experience, word, first);
    if (HasFatalFailure()) return;
    const Rectangle inPage =
        Rectangle::transform(word, renderer.getCurrentPage().getTransform().inverted());

    ASSERT_TRUE(renderer.zoomTo(2.0, Point{0, 0}, 0));
    ASSERT_TRUE(renderer.scrollTo(Point{40, 30}, 0, false));
    ASSERT_DOUBLE_EQ(renderer.getScale(), 2.0);
    ASSERT_FLOAT_EQ(renderer.getViewportOffset().x, 40.0f);
    ASSERT_FLOAT_EQ(renderer.getViewportOffset().y, 30.0f);
    renderer.getCanvas()->fillWithColor(1, 1, 1, 1);
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    ASSERT_EQ(renderer.drawOverlays(), 1001);
    // The word's place on the screen now: twice as large, moved by the offset.
    const Rectangle zoomed = Rectangle::transform(inPage, renderer.getCurrentPage().getTransform());
    EXPECT_NEAR(zoomed.width, word.width * 2, 1.0f);
    const int zoomedArea = int(zoomed.width) * int(zoomed.height);
    // Drawn at the unzoomed place, the selection would cover a quarter of it at the most.
    EXPECT_GT(pixelsOfChannel(renderer, zoomed, 2), zoomedArea / 2);
}
#endif

}  // namespace
}  // namespace qz
