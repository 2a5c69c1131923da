// Hit tests and reader events on the sample book's first page, drawn as the example host draws
// it: taps and rectangles over its words snapped to whole words, the small position queries,
// a gesture offered to the renderer event by event, selections made by gestures, presses on
// the page's decorations, and links followed with and without a back link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "content/IWordIterator.h"
#include "qz/fonts/FontSetup.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/kinds/BackLinkState.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/document/tests/SampleRenderer.h"
#include "qz/render/document/WordSpan.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/decorations/SelectionHandler.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/session/Document.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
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
        // Pages give their decoration records back to the source: it goes after them.
        decorations_.reset();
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

    // Reader events reach the selection gestures and the annotations.
    void enableAnnotationEvents() {
        ExperienceSettings experience;
        experience.annotationEvents = true;
        ASSERT_EQ(renderer_->setExperienceSettings(experience), 1001);
    }

    std::string selectedText() {
        const char* text = renderer_->getSelectionHandler()->getSelectedText();
        return text ? text : "(null)";
    }

    // Highlights over the words, installed as the document's decorations and drawn.
    uint32_t highlight(const std::vector<const PageWord*>& words) {
        decorations_ = std::make_unique<ContentDecorationProvider>(document_);
        EXPECT_EQ(document_->setDecorationProvider(decorations_.get()), 1001);
        auto style = qzsdk::createNewPropertyList(nullptr);
        style->setProperty(qzsdk::qzSymbol("text_background_color"),
                           qzsdk::PropertyValue::fromUnsignedInt(0xFFFFFF00u), true);
        const uint32_t yellow = document_->addCustomStyleKind1(*style);
        for (const PageWord* w : words) decorations_->addDecoration(w->start, w->end, yellow, nullptr);
        decorations_->applyPendingChanges();
        EXPECT_EQ(renderer_->renderPage(RenderSettings()), 1001);
        return yellow;
    }

    std::shared_ptr<qzsdk::IDigitalBook> book_;
    IDocument* document_ = nullptr;
    DocRenderImpl* renderer_ = nullptr;
    std::vector<PageWord> words_;
    std::unique_ptr<ContentDecorationProvider> decorations_;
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

// The selection measures its rectangles over the page's layout tree, the renderer's range
// query over its containers: both cover the same text line by line.
TEST_F(ReaderEventsTest, TheSelectionAndTheRenderersRangeQueryCoverTheSameText) {
    DocRenderImpl& renderer = *renderer_;
    auto handler = renderer.getSelectionHandler();
    ASSERT_NE(handler, nullptr);
    handler->setSnapOptions(false);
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

TEST_F(ReaderEventsTest, ALongPressDraggedAndReleasedSelectsTheWordsBetween) {
    const std::vector<PageWord> line = firstLine();
    ASSERT_GE(line.size(), 4u);
    const PageWord& from = line[1];
    const PageWord& to = line[3];
    LocationEvent press(Event::kLongPress, from.box.center());
    EXPECT_FALSE(renderer_->handleEvent(press)) << "annotation events are off";
    EXPECT_FALSE(renderer_->getSelectionHandler()->isActive());

    enableAnnotationEvents();
    ASSERT_TRUE(renderer_->handleEvent(press));
    LocationEvent drag(Event::kDragStep, from.box.center());
    drag.setPanTranslation(Point{to.box.center().x - from.box.center().x, 0.0f});
    ASSERT_TRUE(renderer_->handleEvent(drag));
    LocationEvent release(Event::kDragEnd, to.box.center());
    ASSERT_TRUE(renderer_->handleEvent(release));

    qzsdk::Position start;
    qzsdk::Position end;
    ASSERT_EQ(renderer_->getSelectionHandler()->getSelectionRange(start, end), 1001);
    EXPECT_EQ(describe(start), describe(from.start));
    EXPECT_EQ(describe(end), describe(to.end));
    EXPECT_EQ(selectedText(), from.text + " " + line[2].text + " " + to.text);

    // A single tap while the selection stands is taken and leaves it alone.
    LocationEvent single(Event::kTap, line[0].box.center());
    single.setCount(1);
    EXPECT_TRUE(renderer_->handleEvent(single));
    EXPECT_EQ(selectedText(), from.text + " " + line[2].text + " " + to.text);
}

// Records what the host's interaction handler hears.
class HeardPresses : public IContentDecorationEventListener {
  public:
    int onDecorationEvent(const PositionSpan& span, const Event& event) override {
        heard.emplace_back(span.first, event.getKind());
        return 1;
    }
    std::vector<std::pair<qzsdk::Position, int32_t>> heard;
};

TEST_F(ReaderEventsTest, PressesOnHighlightsReachTheInteractionHandlerOncePerElement) {
    const std::vector<PageWord> line = firstLine();
    ASSERT_GE(line.size(), 4u);
    highlight({&line[1], &line[3]});
    LocationEvent onPlainWord(Event::kTap, line[0].box.center());
    LocationEvent onFirst(Event::kTap, line[1].box.center());
    LocationEvent onSecond(Event::kTap, line[3].box.center());

    HeardPresses host;
    renderer_->setInteractionHandler(&host);
    EXPECT_FALSE(renderer_->handleEvent(onPlainWord));
    EXPECT_TRUE(renderer_->handleEvent(onFirst));
    EXPECT_TRUE(renderer_->handleEvent(onFirst)) << "pressed again: answered at once";
    LocationEvent tapTaken(Event::kZoneTap, line[1].box.center());
    tapTaken.setHandledValue(1);
    EXPECT_TRUE(renderer_->handleEvent(tapTaken));
    ASSERT_EQ(host.heard.size(), 2u);
    EXPECT_EQ(host.heard[0].first, line[1].start);
    EXPECT_EQ(host.heard[0].second, Event::kTap);
    EXPECT_EQ(host.heard[1].second, Event::kZoneTap);

    // The annotations' click listener selects the highlight through the renderer's selection
    // handler and queues its removal.
    ContentDecorationClickLogger listener;
    listener.setProvider(decorations_.get());
    renderer_->attachDecorationClickListener(listener);
    EXPECT_EQ(renderer_->getInteractionHandler(), &listener);
    EXPECT_TRUE(renderer_->handleEvent(onSecond));
    qzsdk::Position start;
    qzsdk::Position end;
    ASSERT_EQ(renderer_->getSelectionHandler()->getSelectionRange(start, end), 1001);
    EXPECT_EQ(describe(start), describe(line[3].start));
    EXPECT_EQ(describe(end), describe(line[3].end));
    decorations_->applyPendingChanges();
    PositionSpan* left = nullptr;
    const size_t count = decorations_->getDecorations(line[0].start, line[3].end, 0, &left);
    EXPECT_EQ(count, 1u) << "the pressed highlight is removed";
    decorations_->releaseDecorations(left, count);
    renderer_->setInteractionHandler(nullptr);
}

TEST_F(ReaderEventsTest, APenGestureBegunOnACustomHighlightStartsNoSelection) {
    const std::vector<PageWord> line = firstLine();
    ASSERT_GE(line.size(), 3u);
    enableAnnotationEvents();
    highlight({&line[1]});
    auto handler = renderer_->getSelectionHandler();
    const auto pen = [this](int32_t kind, const PageWord& word) {
        LocationEvent event(kind, word.box.center());
        event.setSource(1);
        return renderer_->handleEvent(event);
    };
    EXPECT_TRUE(pen(Event::kDragStep, line[1]));
    EXPECT_FALSE(handler->isSelecting());
    EXPECT_TRUE(pen(Event::kDragStep, line[2])) << "the rest of that gesture";
    EXPECT_FALSE(handler->isSelecting());
    // A new touch begins a new gesture, which selects from plain text.
    EXPECT_TRUE(pen(Event::kFingerDown, line[2]));
    EXPECT_TRUE(pen(Event::kDragStep, line[2]));
    EXPECT_TRUE(handler->isSelecting());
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

// A book of two chapters with links, drawn at 400 × 500 with margins: a tap on a link jumps to
// its anchor; a link a viewer asks for is followed with a back link, whose page lights the link
// back up with its icon beside it; a press on the icon is taken, a tap follows the link back and
// leaving the page clears it. Pages prepared ahead carry their decorations.

using testing::BookAnchor;
using testing::BookLink;
using testing::ChapterSize;
using testing::PagedBook;

// "persist" (chapter 1) links to the note at the start of chapter 2's second paragraph, whose
// first word "One" links back to it.
const qzsdk::Position kBackLinkReference = PagedBook::position(1, 0, 7);
const qzsdk::Position kBackLinkNote = PagedBook::position(2, 1, 0);

class LinkedBookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(400, 500);
        if (HasFatalFailure()) return;
        fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeEventsPageText);
        DocRenderImpl& renderer = book_.renderer();
        // A tap reaches a link only on it: the icon beside a link is not the link.
        ExperienceSettings experience;
        experience.largeHitTolerance = false;
        ASSERT_EQ(renderer.setExperienceSettings(experience), 1001);
        // The back link's icon stands in the margin left of the link.
        LayoutSettings layout = *renderer.getLayoutSettings();
        for (const Margin::en side : {Margin::Left, Margin::Right, Margin::Top, Margin::Bottom}) {
            layout.setMargin(side, 24, SettingUnit::Points);
        }
        ASSERT_EQ(renderer.setLayoutSettings(layout), 1001);
        ASSERT_TRUE(renderer.ensureCanvas(kBufferRGB24, 400, 500));
        ASSERT_TRUE(renderer.goToFirstPage());
        draw();
    }
    void TearDown() override {
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        book_.close();
        // Pages give their decoration records back to the source: it goes after them.
        decorations_.reset();
    }

    // A highlight over the first characters of the set's page, in the document's decorations.
    uint32_t highlightStartOf(PageStateSet& set) {
        IDocument& document = book_.document();
        decorations_ = std::make_unique<ContentDecorationProvider>(&document);
        EXPECT_EQ(document.setDecorationProvider(decorations_.get()), 1001);
        auto style = qzsdk::createNewPropertyList(nullptr);
        style->setProperty(qzsdk::qzSymbol("text_background_color"),
                           qzsdk::PropertyValue::fromUnsignedInt(0xFFFFFF00u), true);
        const uint32_t yellow = document.addCustomStyleKind1(*style);
        const qzsdk::Position first = set.getFirstPosition();
        const qzsdk::Position last(
            first.getElementID(),
            qzsdk::ElementOffset::scalar(first.getElementOffset().value() + 5));
        decorations_->addDecoration(first, last, yellow, nullptr);
        decorations_->applyPendingChanges();
        return yellow;
    }

    static bool mapHolds(const std::shared_ptr<DecorationInfoMapImpl>& map, uint32_t style) {
        if (!map) return false;
        for (const auto& item : map->getItemList()) {
            if (item->getDecoration() != nullptr && item->getDecoration()->styleId == style)
                return true;
        }
        return false;
    }

    void draw() {
        DocRenderImpl& renderer = book_.renderer();
        int64_t elapsed = 16000;
        EXPECT_EQ(renderer.renderCurrentPage(&elapsed), 1001);
        renderer.getCanvas()->fillWithColor(1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ(renderer.renderPage(RenderSettings()), 1001);
    }

    bool showing(const qzsdk::Position& position) {
        return book_.renderer().getCurrentPage().containsPosition(position);
    }

    // The box of characters [from, from + length) of the position's paragraph on the page shown.
    Rectangle boxOf(const qzsdk::Position& from, uint32_t length) {
        const auto page = book_.renderer().getCurrentPage().getRenderDocPage();
        const uint32_t first = from.getElementOffset().value();
        const qzsdk::Position to(from.getElementID(),
                                 qzsdk::ElementOffset::scalar(first + length - 1));
        Rectangle box;
        EXPECT_TRUE(page && findWordRectOnPage(*page, from, to, box));
        return box;
    }

    bool tap(int32_t kind, const Point& at) {
        LocationEvent event(kind, at);
        return book_.renderer().handleEvent(event);
    }

    // The share of the whole pixels inside the box whose colour (RGB) passes the test.
    template <typename Test>
    double pixelShare(const Rectangle& box, Test test) {
        auto* canvas = dynamic_cast<__CairoCanvas*>(book_.renderer().getCanvas().get());
        if (canvas == nullptr) return 0.0;
        cairo_surface_t* surface = canvas->surface();
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        int passed = 0;
        int all = 0;
        for (int y = std::max(0, static_cast<int>(std::ceil(box.y)));
             y < std::min(height, static_cast<int>(std::floor(box.bottom()))); ++y) {
            for (int x = std::max(0, static_cast<int>(std::ceil(box.x)));
                 x < std::min(width, static_cast<int>(std::floor(box.right()))); ++x) {
                ++all;
                if (test(*reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xffffffu))
                    ++passed;
            }
        }
        return all == 0 ? 0.0 : static_cast<double>(passed) / all;
    }

    // The share of the box's pixels, its outer row of pixels left out, in the back link's
    // highlight colour.
    double highlightShare(const Rectangle& box) {
        return pixelShare(
            Rectangle{box.x + 1, box.y + 1, box.width - 2, box.height - 2},
            [](uint32_t rgb) { return rgb == (BackLinkState::kHighlightColor & 0xffffffu); });
    }

    // The share of the box's pixels that are not white.
    double inkShare(const Rectangle& box) {
        return pixelShare(box, [](uint32_t rgb) { return rgb != 0xffffffu; });
    }

    PagedBook book_{{ChapterSize{6}, ChapterSize{4}},
                    {BookLink{1, 0, 7, 7, "note"}, BookLink{2, 1, 0, 3, "back"}},
                    {BookAnchor{"note", kBackLinkNote}, BookAnchor{"back", kBackLinkReference}}};
    std::unique_ptr<ContentDecorationProvider> decorations_;
};

TEST_F(LinkedBookTest, ATapOnALinkJumpsToItsAnchorWithoutABackLink) {
    DocRenderImpl& renderer = book_.renderer();
    ASSERT_TRUE(showing(kBackLinkReference));
    const Rectangle link = boxOf(kBackLinkReference, 7);
    EXPECT_TRUE(tap(Event::kTap, link.center())) << "a press on a link is only taken";
    EXPECT_TRUE(showing(kBackLinkReference));
    draw();
    EXPECT_TRUE(tap(Event::kZoneTap, link.center()));
    EXPECT_TRUE(showing(kBackLinkNote));
    EXPECT_FALSE(renderer.getBackLinkState()->isActive());
}

TEST_F(LinkedBookTest, ALinkAViewerAsksForIsFollowedAndTheBackLinkLeadsBack) {
    DocRenderImpl& renderer = book_.renderer();
    ASSERT_TRUE(renderer.openNoteViewer(kBackLinkNote));
    ASSERT_TRUE(renderer.isViewerActive());
    renderer.getActiveViewer()->setPendingLink({2, false, true, kBackLinkNote});
    int64_t elapsed = 16000;
    renderer.renderCurrentPage(&elapsed);
    EXPECT_FALSE(renderer.isViewerActive()) << "the viewer closes";
    ASSERT_TRUE(showing(kBackLinkNote));
    const BackLinkState& link = *renderer.getBackLinkState();
    ASSERT_TRUE(link.isActive());
    EXPECT_EQ(link.getReturnPosition(), kBackLinkNote);

    // The page lights the link back up and draws the icon left of it.
    draw();
    const Rectangle back = boxOf(kBackLinkNote, 3);
    const BackLinkState::IconPlacement icon = link.getIconPlacement();
    ASSERT_GT(icon.halfSize, 0.0f);
    EXPECT_LE(icon.x + icon.halfSize, back.x);
    EXPECT_GT(icon.y + icon.size, back.y);
    EXPECT_LT(icon.y, back.bottom());
    // The link back's target is the anchor at the reference.
    qzsdk::AnchorRecord anchor;
    ASSERT_EQ(renderer.getDocument()->getBookContent()->getAnchorRecord(link.getTargetBlock(),
                                                                          anchor),
              0);
    EXPECT_EQ(anchor.position, kBackLinkReference);
    EXPECT_GT(highlightShare(back), 0.3);
    // The chevron (half as wide as high) is drawn where its placement records it, and
    // nothing of it spills further out into the margin.
    EXPECT_GT(inkShare(Rectangle{icon.x, icon.y, icon.halfSize, icon.size}), 0.1);
    EXPECT_EQ(inkShare(Rectangle{icon.x - icon.halfSize - 1, icon.y, icon.halfSize, icon.size}),
              0.0);

    // A press on the icon is taken and the page stays; a tap follows the link back, and the
    // page left clears the back link.
    const Point onIcon{icon.x + icon.halfSize / 2.0f, icon.y + icon.size / 2.0f};
    EXPECT_TRUE(tap(Event::kTap, onIcon));
    EXPECT_TRUE(showing(kBackLinkNote));
    EXPECT_TRUE(link.isActive());
    draw();
    EXPECT_TRUE(tap(Event::kZoneTap, onIcon));
    EXPECT_TRUE(showing(kBackLinkReference));
    EXPECT_FALSE(link.isActive());
}

TEST_F(LinkedBookTest, PagesPreparedAheadCarryTheirDecorationsAndTheirMark) {
    DocRenderImpl& renderer = book_.renderer();
    // A section laid out ahead marks the first page it prepared; a page laid out on demand is
    // not marked.
    EXPECT_FALSE(renderer.getCurrentPage().getRenderDocPage()->isPreloaded());
    renderer.preloadSection(book_.section(2), true);
    const DocumentPage chapter = renderer.getPageForSection(book_.section(2));
    const auto ahead = chapter.getRenderDocPage();
    ASSERT_TRUE(ahead);
    EXPECT_TRUE(ahead->isPreloaded());

    const auto set = chapter.getPageStateSet();
    const uint32_t yellow = highlightStartOf(*set);
    EXPECT_EQ(ahead->getDecorationMap(), nullptr) << "nothing drew the page yet";
    // Drawn ahead into an image, the page builds its decorations from the document's.
    ASSERT_TRUE(renderer.preloadRendering(set, true));
    EXPECT_TRUE(mapHolds(ahead->getDecorationMap(), yellow));
    // Laid out again ahead, the new page comes with them too.
    renderer.preloadPage(set, Preloader::SubPageKey{0, 0}, true);
    const auto results =
        renderer.getPreloader()->takePageLayoutResults(renderer.getRootPreloadKey());
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results.front().newPage);
    EXPECT_TRUE(mapHolds(results.front().newPage->getDecorationMap(), yellow));
}

}  // namespace
}  // namespace qz

#endif
