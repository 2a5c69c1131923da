// Hit tests and reader events on the sample book's first page, drawn as the example host draws
// it: taps and rectangles over its words snapped to whole words, the small position queries,
// and a gesture offered to the renderer event by event.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/IWordIterator.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/document/ContainerFactory.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/SampleRenderer.h"
#include "qz/render/document/WordSpan.h"
#include "qz/render/session/Document.h"
#include "qz/render/session/ExperienceSettings.h"
#include "qz/render/session/LayoutSettings.h"
#include "qz/render/session/LocationEvent.h"
#include "qz/render/session/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qz/render/session/SessionResult.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

#if defined(QZ_SAMPLE_BOOK) && defined(QZ_DEVICE_FONT_DIR)

namespace qz {
namespace {

Container* makeEventsPageText(const std::shared_ptr<const RenderPropertyList>& style) {
    return new TextContent(style);
}

// A word of the page: its positions, its text and its box on the page.
struct PageWord {
    qzsdk::Position start;
    qzsdk::Position end;
    std::string text;
    Rectangle box;
};

std::string wordText(const qzsdk::IWord& word) {
    std::shared_ptr<qzds::SharedUnicodeBuf> buffer;
    if (word.getText(buffer) != 0 || !buffer) return "";
    return std::string(reinterpret_cast<const char*>(buffer->getRawData()), buffer->byteLength());
}

std::string describe(const qzsdk::Position& p) {
    return std::to_string(p.getElementID()) + ":" + std::to_string(p.getElementOffset().value());
}

// The sample book's first page at 600 × 800, drawn once.
class ReaderEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SessionSettings settings;
        ASSERT_EQ(Session::initialize(settings), SessionResult::Success);
        fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        fontaccess::FontSetup::updateFontCache();
        fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeEventsPageText);
        ASSERT_EQ(qzsdk::BookFactory::getBook(QZ_SAMPLE_BOOK, book_), 0);
        ASSERT_EQ(Session::openDocument(book_, &document_), SessionResult::Success);
        testing::openSampleRenderer(*document_, renderer_);
        if (HasFatalFailure()) return;
        int64_t elapsed = 16000;
        ASSERT_EQ(renderer_->renderCurrentPage(&elapsed), 1001);
        ASSERT_EQ(renderer_->renderPage(RenderSettings()), 1001);
        collectWords();
    }
    void TearDown() override {
        if (document_ != nullptr) {
            if (renderer_ != nullptr) document_->destroyDocumentRender(renderer_);
            document_->release();
        }
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        book_.reset();
        Session::terminate();
    }

    // The first words of the page with their boxes on the page.
    void collectWords() {
        std::shared_ptr<qzsdk::IBookContent> content;
        ASSERT_EQ(book_->getBookContent(content), 0);
        std::shared_ptr<qzsdk::IWordIterator> words;
        ASSERT_EQ(
            content->createDocumentWordIterator(renderer_->getReadingOrder(), words, 2, nullptr),
            0);
        ASSERT_EQ(words->seek(renderer_->getCurrentPage().firstPosition()), 0);
        const auto page = renderer_->getCurrentPage().getRenderDocPage();
        ASSERT_NE(page, nullptr);
        std::shared_ptr<qzsdk::IWord> word;
        while (words_.size() < 12 && words->next(word) == 0) {
            PageWord w;
            word->getStartPosition(w.start);
            word->getEndPosition(w.end);
            w.text = wordText(*word);
            std::vector<Rectangle> rects;
            ASSERT_EQ(renderer_->getRangeRects(w.start, w.end, rects), 1001) << w.text;
            ASSERT_FALSE(rects.empty()) << w.text;
            ASSERT_TRUE(findWordRectOnPage(*page, w.start, w.end, w.box)) << w.text;
            words_.push_back(w);
        }
        ASSERT_EQ(words_.size(), 12u);
    }

    // The words of the first line, in reading order.
    std::vector<PageWord> firstLine() const {
        std::vector<PageWord> line;
        for (const PageWord& w : words_) {
            if (std::fabs(w.box.y - words_.front().box.y) < 1.0f) line.push_back(w);
        }
        return line;
    }

    std::shared_ptr<qzsdk::IDigitalBook> book_;
    IDocument* document_ = nullptr;
    DocRenderImpl* renderer_ = nullptr;
    std::vector<PageWord> words_;
};

// A rectangle over the line from a share of one word's width to a share of another's.
Rectangle spanOf(const PageWord& from, float fromShare, const PageWord& to, float toShare) {
    const float left = from.box.x + from.box.width * fromShare;
    const float right = to.box.x + to.box.width * toShare;
    return Rectangle{left, from.box.y + 1.0f, right - left, from.box.height - 2.0f};
}

TEST_F(ReaderEventsTest, TapsAndRectanglesOverTheLineGiveWholeWords) {
    const std::vector<PageWord> line = firstLine();
    ASSERT_GE(line.size(), 4u);
    const PageWord& a = line[0];
    const PageWord& b = line[1];
    const PageWord& c = line[2];

    // A tap lands inside the word under it.
    for (const PageWord& w : line) {
        SCOPED_TRACE(w.text);
        qzsdk::Position start;
        qzsdk::Position end;
        DocRenderImpl::SelectableRequest request;
        request.radius = 10.0f;
        request.mode = 1;
        ASSERT_EQ(renderer_->hitTestSelectable(w.box.center(), request, start, end), 1001);
        EXPECT_EQ(start.getElementID(), w.start.getElementID());
        EXPECT_GE(start.getElementOffset().value(), w.start.getElementOffset().value());
        EXPECT_LE(start.getElementOffset().value(), w.end.getElementOffset().value());
    }

    struct Case {
        const char* what;
        Rectangle rect;
        const PageWord* first;
        const PageWord* last;
    };
    const Case cases[] = {
        {"one word", spanOf(b, 0.0f, b, 1.0f), &b, &b},
        {"a word and a third of the next", spanOf(b, 0.0f, c, 0.3f), &b, &b},
        {"a word and two thirds of the next", spanOf(b, 0.0f, c, 0.7f), &b, &c},
        {"the last fifth of a word and the next", spanOf(a, 0.8f, b, 1.0f), &b, &b},
        {"half a word and the next", spanOf(a, 0.5f, b, 1.0f), &a, &b},
        {"three words", spanOf(a, 0.0f, c, 1.0f), &a, &c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        qzsdk::Position start;
        qzsdk::Position end;
        ASSERT_EQ(renderer_->hitTestRectangle(k.rect, start, end), 1001);
        EXPECT_EQ(describe(start), describe(k.first->start)) << k.first->text;
        EXPECT_EQ(describe(end), describe(k.last->end)) << k.last->text;
    }

    // An underline below a word finds the line above it and the word.
    const Rectangle underline{b.box.x, b.box.y + b.box.height * 0.8f, b.box.width, 2.0f};
    qzsdk::Position start;
    qzsdk::Position end;
    ASSERT_EQ(renderer_->hitTestLine(underline, start, end), 1001);
    EXPECT_EQ(describe(start), describe(b.start));
    EXPECT_EQ(describe(end), describe(b.end));

    // Nothing lies far outside the page; the book shows no graphical highlights to fall back on.
    DocRenderImpl::SelectableRequest near;
    near.radius = 2.0f;
    near.mode = 1;
    EXPECT_EQ(renderer_->hitTestSelectable(Point{-500.0f, -500.0f}, near, start, end), 1002);
    EXPECT_EQ(renderer_->hitTestRectangle(Rectangle{-500, -500, 10, 10}, start, end), 1005);
    EXPECT_EQ(renderer_->hitTestPoint(300, 400, 5, start), 1005) << "no zoomable content";
}

TEST_F(ReaderEventsTest, SmallPositionQueries) {
    Rectangle rect;
    const qzsdk::Position scalar(5, qzsdk::ElementOffset::scalar(3));
    const qzsdk::Position p(5, qzsdk::ElementOffset(10.0, 40.0));
    const qzsdk::Position q(5, qzsdk::ElementOffset(4.0, 50.0));
    EXPECT_EQ(renderer_->getRectFromPositions(scalar, p, rect), 1005);
    ASSERT_EQ(renderer_->getRectFromPositions(p, q, rect), 1001);
    EXPECT_FLOAT_EQ(rect.x, 4.0f);
    EXPECT_FLOAT_EQ(rect.y, 40.0f);
    EXPECT_FLOAT_EQ(rect.width, 6.0f);
    EXPECT_FLOAT_EQ(rect.height, 10.0f);

    EXPECT_EQ(renderer_->isPointWithinRadius(3, 4, 0, 0, 5), 1001) << "exactly on the circle";
    EXPECT_EQ(renderer_->isPointWithinRadius(3, 4.01f, 0, 0, 5), 1002);

    const PageWord& first = words_.front();
    const qzsdk::Position beyond(first.start.getElementID() + 100000,
                                 qzsdk::ElementOffset::scalar(0));
    EXPECT_TRUE(renderer_->rangeOnCurrentPage(first.start, first.end, 1));
    EXPECT_FALSE(renderer_->rangeOnCurrentPage(first.start, beyond, 1));
    EXPECT_TRUE(renderer_->rangeOnCurrentPage(first.start, beyond, 0));
}

// Records the pan-and-zoom notifications.
class PanZoomObserver : public Callbacks::Navigation::Handler {
  public:
    void onPanZoomStarted() override { heard.push_back("started"); }
    void onPanZoomMoved() override { heard.push_back("moved"); }
    void onPanZoomEnded() override { heard.push_back("ended"); }
    std::vector<std::string> heard;
};

TEST_F(ReaderEventsTest, AGestureIsRecordedFromItsOpeningToItsClose) {
    PanZoomObserver observer;
    ASSERT_TRUE(renderer_->addNavigationHandler(&observer));
    const Point at = words_.front().box.center();
    struct Step {
        int32_t kind;
        Point point;
        bool open;  // the gesture is open afterwards
    };
    const Step steps[] = {
        {10, at, true},
        {10, Point{at.x + 40, at.y}, true},  // a second opening keeps the first start
        {8, Point{at.x + 20, at.y}, true},
        {8, Point{at.x + 40, at.y}, true},
        {11, Point{at.x + 40, at.y}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.kind);
        LocationEvent event(s.kind, s.point);
        event.setMovement(Point{20, 0});
        // Plain text takes no drags and the page has no panels to step through.
        EXPECT_FALSE(renderer_->handleEvent(event));
        EXPECT_EQ(renderer_->isGestureOpen(), s.open);
        if (s.open) {
            EXPECT_FLOAT_EQ(renderer_->getGestureStart().x, at.x);
            EXPECT_FLOAT_EQ(renderer_->getGestureStart().y, at.y);
        }
    }
    EXPECT_TRUE(observer.heard.empty()) << "the page has no pan and zoom";
    EXPECT_TRUE(renderer_->removeNavigationHandler(&observer));
}

TEST_F(ReaderEventsTest, APageNotDrawnYetTakesNoEvents) {
    const PageWord& word = words_.front();
    auto set = renderer_->getCurrentPage().getPageStateSet();
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->isRendered());
    set->setRendered(false);
    LocationEvent opening(10, word.box.center());
    EXPECT_FALSE(renderer_->handleEvent(opening));
    EXPECT_FALSE(renderer_->isGestureOpen()) << "the event went nowhere";
}

}  // namespace
}  // namespace qz

#endif
