// Drawing the pages of a document renderer: the drawing pass while image loaders still work,
// pages drawn into canvases (down to their pixels) and thumbnails, page-turn status while
// neighbouring pages are still to be laid out, settings that reach the renderer and the
// observers that hear of them,
// what a document page keeps for the set it holds, and the sample book's pages drawn with
// their real text as the example host draws them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/Structure.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/resources/AbstractImageLoader.h"
#include "qz/render/content/Icon.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/document/tests/PictureBook.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/layout/PageSelection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/tests/RecordingCanvas.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

// An image loader that has not finished loading.
class LoadingImage : public AbstractImageLoader {
  public:
    // The count lets a test prove that a drawing pass reached the loader, as nothing else about it
    // changes.
    void updateQuality(const std::shared_ptr<RenderingState>&, int, int) override { ++updates; }
    void notify(int) override {}
    bool handleEvent(const std::shared_ptr<RenderingState>&, const Event&) override { return false; }
    bool handleLocationEvent(const std::shared_ptr<RenderingState>&, const LocationEvent&,
                             const Point&) override {
        return true;
    }
    void detach() override {}
    // Load state and isReady both follow the one flag, so a test moves the loader from loading to
    // loaded by setting ready, without installing another loader in the page.
    int getLoadState() const override { return ready ? kLoaded : 0; }
    bool isReady() const override { return ready; }
    bool isGray() const override { return false; }
    void setSelectionAccessible(bool) override {}
    qzsdk::SymbolID getResourceId() const override { return 0; }

    bool ready = false;
    int updates = 0;
};

// Records the navigation notifications the renderer sends.
class Observer : public Callbacks::Navigation::Handler {
  public:
    // Notifications go into one list in the order they arrive, so a test can check their sequence
    // as well as whether they came.
    void onBeforeRelayout(const DocumentPage&) override { heard.push_back("before relayout"); }
    void onRelaidOut(const DocumentPage&, const DocumentPage&) override {
        heard.push_back("relaid out");
    }
    std::vector<std::string> heard;
};

// Chapter 1 has three hand-laid pages, chapter 2 two; the renderer shows the first page. Pages
// laid out again after a change of settings pour their text through the pagination checks'
// stand-in.
class PageDrawingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(200, 150);
        pagetest::useFlowTextStandIn(true);
        // The second argument is one less than the number of pages made: 2 gives the three pages
        // of chapter 1, and 1 gives the two of chapter 2. The assertions below hold this fast,
        // because the tests index the vectors directly.
        first_ = book_.handChain(1, 2);
        second_ = book_.handChain(2, 1);
        ASSERT_EQ(first_.size(), 3u);
        ASSERT_EQ(second_.size(), 2u);
        ASSERT_TRUE(book_.renderer().goToPosition(PagedBook::position(1, 0, 0)));
        // The comparison is by pointer. Tests rely on the renderer showing this very set, so that
        // a change made through first_ or through the current page is seen by both.
        ASSERT_EQ(book_.renderer().getCurrentPage().getPageStateSet(), first_[0]);
    }
    void TearDown() override {
        // The fixture gives up its shared references to the page sets before the book they belong
        // to is closed.
        first_.clear();
        second_.clear();
        pagetest::useFlowTextStandIn(false);
        book_.close();
    }

    // One entry for each chapter. handChain and PagedBook::position count chapters from 1, so a
    // test that needs a third chapter has to add an entry here.
    PagedBook book_{{ChapterSize{6}, ChapterSize{2}}};
    std::vector<std::shared_ptr<PageStateSet>> first_;
    std::vector<std::shared_ptr<PageStateSet>> second_;
};

// Pins the status codes: 0 for a page with both neighbours, 1 for the first page, 2 for the last,
// 4 for a page without a set and 5 while the next page is still to come. The pending rows matter
// most, since a missing link must not be taken for the end of the book.
TEST_F(PageDrawingTest, PageTurnStatusWhileNeighboursAreStillToBeLaidOut) {
    // The last page of chapter 2 has not been linked yet: its section goes on.
    second_[0]->setNext(nullptr);
    struct Case {
        const char* name;
        std::shared_ptr<PageStateSet> set;
        int plain;
    };
    // The chain of chapter 1 is not linked to that of chapter 2, so first_[2] has no next page
    // although the book goes on, and it answers 5. second_[0] answers 5 because its link was cut
    // above, while second_[1] is the true end and answers 2.
    const Case cases[] = {
        {"first page of the book", first_[0], 1},
        {"page with both neighbours laid out", first_[1], 0},
        {"last page of a section, next section not laid out", first_[2], 5},
        {"page of the last section whose next page is pending", second_[0], 5},
        {"last page of the book", second_[1], 2},
    };
    for (const Case& c : cases) {
        // A DocumentPage made straight from a set answers for that set, so the renderer need not
        // be turned to each page.
        DocumentPage page(c.set);
        EXPECT_EQ(page.pageTurnStatus(false, 0), c.plain) << c.name;
        // Plain sets answer "no" for panels: the panel form agrees on starts and ends.
        if (c.plain >= 1 && c.plain <= 3) {
            // Of this table the condition lets through the start (1) and the end (2). The rows
            // with 0 and 5 are left unchecked in panel form.
            EXPECT_EQ(page.pageTurnStatus(false, 1), c.plain) << c.name;
        }
        // Without the renderer in panel view, mode 2 is the plain form.
        EXPECT_EQ(page.pageTurnStatus(false, 2), c.plain) << c.name;
    }
    DocumentPage empty;
    // Without a set the answer is 4 in each of the three modes, even with the first argument true,
    // so callers can tell "no page" from the start or end of the book.
    for (int mode : {0, 1, 2}) EXPECT_EQ(empty.pageTurnStatus(true, mode), 4) << mode;
    // The renderer still shows first_[0], so it must agree with the first row of the table.
    EXPECT_EQ(book_.renderer().getPageStatus(false, 0, true), 1);
}

TEST_F(PageDrawingTest, TheDrawingPassReportsLoadersStillAtWorkOnce) {
    // This is a copy, but it shares the laid-out page with the renderer. The loader installed
    // through it is therefore met by the renderer's own drawing pass.
    DocumentPage page = book_.renderer().getCurrentPage();
    auto loader = std::make_shared<LoadingImage>();
    page.getRenderDocPage()->setImageLoader(loader);
    int64_t elapsed = 16000;
    // The first pass finds a loader that is not ready: it asks the loader to update, marks the
    // page as having pending drawing and answers 1003 instead of 1001.
    EXPECT_EQ(book_.renderer().renderCurrentPage(&elapsed), 1003);
    EXPECT_TRUE(page.hasPendingDrawing());
    EXPECT_GT(loader->updates, 0);
    // Nothing progressed since: the page counts as drawn, unless a selection still has to be
    // drawn over it.
    const auto selection = book_.renderer().getSelectionHandler();
    // Selecting the whole page gives the next pass a second reason to draw. The loader is still
    // unfinished and has made no progress, which alone would no longer yield 1003.
    ASSERT_EQ(selection->setSelection(page.firstPosition(), page.lastPosition(), 0), 1001);
    ASSERT_TRUE(selection->needsRedraw());
    EXPECT_EQ(book_.renderer().renderCurrentPage(&elapsed), 1003);
    // Once the selection counts as drawn, the same call answers 1001 although the loader's ready
    // flag is still false. A stalled loader therefore does not keep a caller drawing for ever.
    book_.renderer().markSelectionsDrawn();
    EXPECT_EQ(book_.renderer().renderCurrentPage(&elapsed), 1001);
    loader->ready = true;
    EXPECT_EQ(book_.renderer().renderCurrentPage(&elapsed), 1001);
    // The pending mark goes away after a pass that finds the loader ready, so the pass at 1001
    // above must come before this check.
    EXPECT_FALSE(page.hasPendingDrawing());
    // A page without a set has nothing to wait for, so its pass reports completion even with an
    // empty target.
    EXPECT_EQ(DocumentPage().drawPass(elapsed, 0, CanvasTarget(), false), 1001);
}

TEST_F(PageDrawingTest, APageIsDrawnIntoTheRenderersCanvas) {
    DocRenderImpl& renderer = book_.renderer();
    // Rendering without a canvas is refused with 1005 and must leave the set unrendered. Otherwise
    // the page would count as drawn when a canvas arrives later.
    EXPECT_EQ(renderer.renderPage(RenderSettings()), 1005) << "no canvas yet";
    EXPECT_FALSE(renderer.getCurrentPage().getPageStateSet()->isRendered());

    // Without a canvas in the target nothing is drawn.
    DocumentPage page = renderer.getCurrentPage();
    CanvasTarget none;
    // Starts as true so that the false expected below can only come from drawInto writing it.
    bool complete = true;
    EXPECT_EQ(page.drawInto(none, RenderOptions(RenderSettings()), &complete), 1005);
    EXPECT_FALSE(complete);

    // A recording canvas shows that drawing commands were issued without depending on pixels.
    auto recording = std::make_shared<qztest::RecordingCanvas>();
    CanvasTarget target(recording);
    EXPECT_EQ(page.drawInto(target, RenderOptions(RenderSettings()), &complete), 1001);
    EXPECT_TRUE(complete);
    EXPECT_FALSE(recording->calls.empty());

    // ensureCanvas may be called before each drawing: a second call with the same format and size
    // succeeds as well.
    ASSERT_TRUE(renderer.ensureCanvas(kBufferRGB24, 200, 150));
    EXPECT_TRUE(renderer.ensureCanvas(kBufferRGB24, 200, 150)) << "the same canvas is kept";
    EXPECT_EQ(renderer.renderPage(RenderSettings()), 1001);
    EXPECT_TRUE(renderer.getCurrentPage().getPageStateSet()->isRendered());
    EXPECT_TRUE(renderer.isRenderComplete());
    // Overlays go over a page that is already rendered, so this call has to follow renderPage. The
    // end of the test shows the refusal when it does not.
    EXPECT_EQ(renderer.drawOverlays(), 1001);

    // A thumbnail leaves the canvas transform as the caller set it.
    auto canvas = renderer.getCanvas();
    // An offset that is not the identity is used on purpose: a thumbnail that reset the transform,
    // or left its own scale behind, would both fail the comparison below.
    canvas->translate(3.0f, 4.0f);
    const GenericMatrix33<double> before = canvas->matrix();
    EXPECT_EQ(renderer.renderThumbnail(50, 40), 1001);
    EXPECT_EQ(canvas->matrix(), before);

    // A new page shown is not rendered until it is drawn.
    ASSERT_TRUE(renderer.goToNextPage(false, false));
    // Turning the page replaces the current set with one not yet rendered, so the overlays that
    // answered 1001 above are now refused with 1005.
    EXPECT_EQ(renderer.drawOverlays(), 1005);
}

TEST_F(PageDrawingTest, AResourceTheBookHoldsIsNotWaitedFor) {
    // A book that holds all its resources has every one available: a resource reported
    // missing while drawing is dropped, and the page is drawn complete rather than waiting
    // for it.
    DocRenderImpl& renderer = book_.renderer();
    ASSERT_TRUE(renderer.ensureCanvas(kBufferRGB24, 200, 150));
    DocumentPage page = renderer.getCurrentPage();
    // The report is placed in the page's queue by hand, as a drawing would do on meeting a missing
    // resource. The name need not belong to anything in the book.
    RenderDocPage::reportMissingResource(page.getRenderDocPage()->getMissingQueue(), "pictures");
    CanvasTarget target(renderer.getCanvas());
    // Starts as false, opposite to the result expected, so it shows whether drawInto reports
    // completion.
    bool complete = false;
    EXPECT_EQ(page.drawInto(target, RenderOptions(RenderSettings()), &complete), 1001);
    // redrawLater is how the target asks for another drawing. It stays off because the report was
    // dropped, not put off.
    EXPECT_FALSE(target.redrawLater);
    EXPECT_EQ(renderer.renderPage(RenderSettings()), 1001);
    EXPECT_TRUE(page.getPageStateSet()->isRendered());
}

TEST_F(PageDrawingTest, FrameTimesAreDrawnOverThePageOnlyWhileLogged) {
    DocRenderImpl& renderer = book_.renderer();
    auto recording = std::make_shared<qztest::RecordingCanvas>();
    ASSERT_TRUE(renderer.setCanvas(recording));
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    // The number of canvas calls for the bare page is the baseline for both comparisons below.
    const size_t pageOnly = recording->calls.size();
    // The graph needs two timed frames.
    renderer.setFrameTimeLogging(true);
    for (int frame = 0; frame < 2; ++frame) {
        // Cleared before each frame, so the count after the loop is that of the second frame alone
        // and not a sum of two, which would exceed the baseline even without a graph.
        recording->calls.clear();
        ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    }
    EXPECT_GT(recording->calls.size(), pageOnly);
    renderer.setFrameTimeLogging(false);
    recording->calls.clear();
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    // The count has to be equal, not merely smaller: switching the logging off leaves no trace of
    // the graph in the next frame.
    EXPECT_EQ(recording->calls.size(), pageOnly);
}

// A story book with three structures beside its text, opened as a document with a renderer.
class StructureBook {
  public:
    // Each step that fails returns early and leaves renderer_ null, since a constructor cannot
    // report failure by value. Users must check renderer() before using it.
    StructureBook() {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/structurebookXXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before getBook reads the file. The three structures differ in one respect each: "flat"
        // is like "fitted" but half a pixel high, and "boxed" has the size of "fitted" without the
        // scale_fit layout.
        std::ofstream(dir_ + "/book.txt", std::ios::binary)
            << pagetest::storyBookText(pagetest::generatedStory(3))
            << "structure::{vzt_id: fitted, id: 500, type: container, layout: scale_fit, "
               "fixed_width: 300, fixed_height: 200}\n"
               "structure::{vzt_id: flat, id: 501, type: container, layout: scale_fit, "
               "fixed_width: 300, fixed_height: 0.5}\n"
               "structure::{vzt_id: boxed, id: 502, type: container, fixed_width: 300, "
               "fixed_height: 200}\n";
        std::shared_ptr<qzsdk::IDigitalBook> book;
        EXPECT_EQ(Session::initialize(SessionSettings()), SessionResult::Success);
        if (qzsdk::BookFactory::getBook((dir_ + "/book.txt").c_str(), book) != 0) return;
        if (book->getBookContent(content_) != 0) return;
        if (Session::openDocument(book, &document_) != SessionResult::Success) return;
        LayoutSettings layout;
        layout.pageWidth.assign(200);
        layout.pageHeight.assign(150);
        DocumentRender* made = nullptr;
        // The document hands out the public DocumentRender type, and the cast below reaches the
        // implementation whose content queries are tested. The document remains the one that
        // destroys it.
        if (document_->createDocumentRender(layout, RenderSettings(), ExperienceSettings(),
                                            &made) == SessionResult::Success) {
            renderer_ = dynamic_cast<DocRenderImpl*>(made);
        }
    }
    // Tears down in reverse order of use: the renderer through its document, then the document,
    // the content, the session and last the folder. Each step copes with a constructor that
    // stopped early.
    ~StructureBook() {
        if (document_ != nullptr) {
            if (renderer_ != nullptr) document_->destroyDocumentRender(renderer_);
            document_->release();
        }
        // Members are destroyed after the destructor body, which would be after
        // Session::terminate. The explicit reset lets go of the content while the session still
        // exists.
        content_.reset();
        Session::terminate();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    DocRenderImpl* renderer() const { return renderer_; }
    // Gives 0 when there is no content or the name is unknown, so 0 means "not found" and tests
    // check for it before passing the id on.
    qzsdk::SymbolID symbol(const char* name) const {
        qzsdk::SymbolID id = 0;
        return content_ && content_->lookupSymbol(id, name) == 0 ? id : 0;
    }

  private:
    std::string dir_;
    std::shared_ptr<qzsdk::IBookContent> content_;
    IDocument* document_ = nullptr;
    DocRenderImpl* renderer_ = nullptr;
};

TEST(ContentQueries, TheFixedSizeOfAScaleToFitElementAndTheBooksObjects) {
    StructureBook book;
    DocRenderImpl* renderer = book.renderer();
    // Also guards against a StructureBook whose constructor gave up early, before the pointer is
    // used.
    ASSERT_NE(renderer, nullptr);
    std::shared_ptr<qzsdk::IStructure> found;
    // Fails with a clear cause if the name did not resolve, instead of letting the queries below
    // fail on an id of 0.
    ASSERT_NE(book.symbol("fitted"), 0u);
    EXPECT_TRUE(renderer->hasBookContent(book.symbol("fitted"), found));
    EXPECT_NE(found, nullptr);
    std::shared_ptr<qzsdk::IStructure> none;
    EXPECT_FALSE(renderer->hasBookContent(987654, none));

    struct Case {
        const char* name;
        qzsdk::SymbolID element;
        int result;
    };
    // One success and three refusals. "boxed" has the same fixed size as "fitted", so its 1005 is
    // owed to the layout alone, and "flat" fails on its height of 0.5 although its width of 300 is
    // fine.
    const Case cases[] = {
        {"a scale-to-fit box", book.symbol("fitted"), 1001},
        {"less than a pixel high", book.symbol("flat"), 1005},
        {"a box that is not scale-to-fit", book.symbol("boxed"), 1005},
        {"an element the book does not hold", 987654, 1005},
    };
    for (const Case& c : cases) {
        // The -1 values show that 300 and 200 were written by the call. For refused elements the
        // outputs are not checked, so nothing is promised about them.
        float width = -1;
        float height = -1;
        EXPECT_EQ(renderer->getFixedWidthHeightOfContent(c.element, width, height), c.result)
            << c.name;
        if (c.result == 1001) {
            EXPECT_EQ(width, 300.0f) << c.name;
            EXPECT_EQ(height, 200.0f) << c.name;
        }
    }
    // The document's image manager hands out a proxy for the resource.
    EXPECT_NE(renderer->getImage(book.symbol("fitted"), false), nullptr);
}

// A built-in icon that notes where it is drawn.
class MarkIcon : public Icon {
  public:
    // Notes the position and draws nothing, so the mark's place can be checked exactly and the
    // pixels stay as they were.
    void draw(__AbstractCanvas&, float x, float y) override { drawnAt.push_back(Point{x, y}); }
    // The cache takes over the reference passed in. The test keeps its own shared pointer to the
    // same icon, through which it reads drawnAt afterwards.
    static bool install(uint32_t index, std::shared_ptr<Icon> icon) {
        return cacheBuiltinIcon(index, std::move(icon));
    }
    std::vector<Point> drawnAt;
};

TEST_F(PageDrawingTest, TheRenderMarkIsDrawnWhileTheExperienceSettingsAskForIt) {
    DocRenderImpl& renderer = book_.renderer();
    ASSERT_TRUE(renderer.ensureCanvas(kBufferRGB24, 200, 150));
    auto mark = std::make_shared<MarkIcon>();
    // The renderer looks the render mark up under index 14. Under another index the icon would not
    // be met and drawnAt would stay empty.
    ASSERT_TRUE(MarkIcon::install(14, mark));
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    EXPECT_TRUE(mark->drawnAt.empty()) << "off by default";
    // A copy of the settings in force, so that iconSwitch is the one thing changed.
    ExperienceSettings marked = *renderer.getExperienceSettings();
    marked.iconSwitch = true;
    ASSERT_EQ(renderer.setExperienceSettings(marked), 1001);
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    // One entry for one renderPage: setting the experience settings draws nothing by itself, and
    // the mark is drawn once a page.
    ASSERT_EQ(mark->drawnAt.size(), 1u);
    // A twentieth of an inch from the corner.
    const float inset = 0.05f * static_cast<float>(renderer.getLayoutSettings()->dpi);
    // The inset grows with the dpi of the layout settings: at 200 dpi, for example, it would be
    // 0.05 × 200 = 10 pixels both across and down.
    EXPECT_FLOAT_EQ(mark->drawnAt[0].x, inset);
    EXPECT_FLOAT_EQ(mark->drawnAt[0].y, inset);
    // The icon cache is not part of the fixture. Without clearing it the MarkIcon would still be
    // found by tests that run later.
    clearIconCache();
}

// Pixels of the canvas inside the rectangle (left and top included) whose colour passes the
// test (RGB24); -1 for a canvas that is not a Cairo canvas.
template <typename Test>
int pixelsInside(__AbstractCanvas& canvas, int left, int top, int right, int bottom, Test test) {
    auto* cairoCanvas = dynamic_cast<__CairoCanvas*>(&canvas);
    // No expectation in these tests accepts -1: they ask for an exact count of zero or more, or
    // for more than zero. A wrong kind of canvas therefore fails instead of passing for an empty
    // one.
    if (cairoCanvas == nullptr) return -1;
    cairo_surface_t* surface = cairoCanvas->surface();
    // Cairo may hold back drawing. It has to be flushed before the pixel memory is read directly,
    // or the count could miss the latest strokes.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The rectangle is clipped to the surface on all four sides, so callers may pass edges outside
    // it. A rectangle that ends up empty or reversed counts 0.
    right = std::min(right, cairo_image_surface_get_width(surface));
    bottom = std::min(bottom, cairo_image_surface_get_height(surface));
    int count = 0;
    for (int y = std::max(top, 0); y < bottom; ++y) {
        // The stride is in bytes and may exceed width × 4, so the row is found on the byte pointer
        // before the cast to 32-bit pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = std::max(left, 0); x < right; ++x) {
            // RGB24 keeps the colour in the lower 24 bits and leaves the upper 8 undefined.
            // Masking makes 0xFF336699 compare equal to 0x336699.
            if (test(row[x] & 0xFFFFFF)) ++count;
        }
    }
    return count;
}

// Pixels of the canvas in the colour (RGB24).
int pixelsOfColour(__AbstractCanvas& canvas, uint32_t rgb) {
    // The match is exact, so blended edge pixels are not counted. That suits boxes on whole
    // pixels, not text.
    return pixelsInside(canvas, 0, 0, canvas.width(), canvas.height(),
                        [rgb](uint32_t pixel) { return pixel == rgb; });
}

TEST_F(PageDrawingTest, ABoxOfThePageReachesTheCanvasPixels) {
    DocRenderImpl& renderer = book_.renderer();
    auto style = std::make_shared<RenderPropertyList>(nullptr);
    // The fill colour carries its opacity in the top byte (FF, opaque), while the pixel counts
    // below leave that byte out: 0x336699.
    style->setProperty(qzsdk::qzSymbol("fill_color"), qzsdk::PropertyValue::fromUnsignedInt(0xFF336699),
                       true);
    auto box = std::make_unique<StandardContainer>(style);
    box->applyProperties(nullptr, nullptr);
    box->setSize(40, 20);
    // The page becomes the owner of the box, and the local pointer is empty afterwards. The page
    // is shared with the renderer, so the box appears in its next drawing.
    renderer.getCurrentPage().getRenderDocPage()->adoptChild(std::move(box));
    ASSERT_TRUE(renderer.ensureCanvas(kBufferRGB24, 200, 150));
    auto canvas = renderer.getCanvas();
    canvas->fillWithColor(1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    // The box has whole-pixel sides and no offset, so all its 40 × 20 = 800 pixels have the pure
    // colour. The other 200 × 150 − 800 = 29,200 must be white.
    EXPECT_EQ(pixelsOfColour(*canvas, 0x336699), 40 * 20);
    EXPECT_EQ(pixelsOfColour(*canvas, 0xFFFFFF), 200 * 150 - 40 * 20);

    // At the view level the page is drawn from its page image: the same pixels.
    canvas->fillWithColor(0.0f, 0.0f, 0.0f, 1.0f);
    DocumentPage page = renderer.getCurrentPage();
    // The same canvas under another target kind. The kind makes the page take the page-image path
    // instead of drawing its containers straight onto the canvas.
    CanvasTarget view(canvas, CanvasTarget::kViewKind);
    bool complete = false;
    EXPECT_EQ(page.drawInto(view, RenderOptions(*renderer.getRenderSettings()), &complete), 1001);
    EXPECT_TRUE(complete);
    EXPECT_EQ(pixelsOfColour(*canvas, 0x336699), 40 * 20);
    // The canvas was filled with black just before, so 29,200 white pixels show that this path
    // paints the page's background too and leaves nothing of the old canvas.
    EXPECT_EQ(pixelsOfColour(*canvas, 0xFFFFFF), 200 * 150 - 40 * 20);
}

TEST_F(PageDrawingTest, SettingsReachTheRendererAndItsObservers) {
    DocRenderImpl& renderer = book_.renderer();
    Observer observer;
    // The renderer is given a plain pointer to an object on the stack, so the handler has to be
    // removed again before the test ends.
    ASSERT_TRUE(renderer.addNavigationHandler(&observer));
    ASSERT_TRUE(renderer.ensureCanvas(kBufferRGB24, 200, 150));
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    // Keeping the set allows two checks later: whether it still counts as rendered, and whether
    // the renderer still shows the same one after a change.
    auto set = renderer.getCurrentPage().getPageStateSet();

    // The same render settings change nothing; others invalidate the page.
    EXPECT_EQ(renderer.setRenderSettings(*renderer.getRenderSettings()), 1001);
    EXPECT_TRUE(set->isRendered());
    RenderSettings inverted;
    // The value has to differ from the one in force, since equal settings are recognised and leave
    // the page rendered, as just shown.
    inverted.renderSwitch3 = false;
    EXPECT_EQ(renderer.setRenderSettings(inverted), 1001);
    EXPECT_FALSE(set->isRendered());
    EXPECT_FALSE(renderer.getRenderSettings()->renderSwitch3);

    // Invalid layout settings are refused.
    LayoutSettings invalid = *renderer.getLayoutSettings();
    invalid.dpi = 0;
    // The refusal is tied to isValid: settings that it turns down must get 1012 from the renderer.
    if (!invalid.isValid()) {
        EXPECT_EQ(renderer.setLayoutSettings(invalid), 1012);
    }

    // Fitting to a new view size keeps the layout and the page.
    LayoutSettings resized = *renderer.getLayoutSettings();
    resized.pageWidth.assign(300);
    // With this switch on, the change of width from 200 to 300 is handled as a fit to the view and
    // not as a new layout.
    resized.switchE = true;
    resized.fontSize = renderer.getLayoutSettings()->fontSize;
    EXPECT_EQ(renderer.setLayoutSettings(resized), 1001);
    EXPECT_EQ(renderer.getLayoutSettings()->pageWidth.value, 300);
    // The same set, by pointer, shows that no page was laid out anew. Accordingly observers hear
    // "relaid out" without a "before relayout" ahead of it.
    EXPECT_EQ(renderer.getCurrentPage().getPageStateSet(), set);
    EXPECT_EQ(observer.heard, (std::vector<std::string>{"relaid out"}));

    // Other layout changes lay the book out again around the reading position.
    observer.heard.clear();
    LayoutSettings narrower = *renderer.getLayoutSettings();
    // The height goes from 150 to 120, which cannot be met by fitting, so pages are made again.
    narrower.pageHeight.assign(120);
    EXPECT_EQ(renderer.setLayoutSettings(narrower), 1001);
    EXPECT_EQ(renderer.getLayoutSettings()->pageHeight.value, 120);
    ASSERT_FALSE(observer.heard.empty());
    // First and last are checked, not the whole list, so other notifications may come between
    // them. The order matters to observers that save state before the old pages go.
    EXPECT_EQ(observer.heard.front(), "before relayout");
    EXPECT_EQ(observer.heard.back(), "relaid out");
    // The observer is a local variable. Left registered, it would be a dangling pointer when the
    // fixture closes the book.
    renderer.removeNavigationHandler(&observer);
}

TEST_F(PageDrawingTest, PendingStylesAndTheEditingSwitchComeWithLayoutSettings) {
    DocRenderImpl& renderer = book_.renderer();
    ASSERT_TRUE(renderer.ensureCanvas(kBufferRGB24, 200, 150));
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    auto set = renderer.getCurrentPage().getPageStateSet();
    ASSERT_TRUE(set->isRendered());

    // Styles alone change no layout: they are stored and the page is drawn again.
    auto highlight = std::make_shared<qzsdk::__PropertyList>(nullptr);
    auto underline = std::make_shared<qzsdk::__PropertyList>(nullptr);
    LayoutSettings styled = *renderer.getLayoutSettings();
    // The entry of kind 0 without a style ends the list when it is read. Highlight comes before it
    // and is stored, while underline comes after it and is ignored, so an entry added after the
    // empty one has no effect.
    styled.styleOverrides = std::make_shared<StyleOverrideList>(
        StyleOverrideList{{StyleStorage::kHighlightKind, highlight},
                          {0, nullptr},
                          {StyleStorage::kUnderlineKind, underline}});
    EXPECT_EQ(renderer.setLayoutSettings(styled), 1001);
    // Styles are stored with the document and not with the renderer, so they are looked up there.
    auto storage = StyleStorage::get(renderer.getDocument(), false);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->getStyle(StyleStorage::kHighlightKind), highlight);
    EXPECT_EQ(storage->getStyle(StyleStorage::kUnderlineKind), nullptr) << "after the empty entry";
    // The page has to be drawn again because the new styles can change its look, even though its
    // layout still holds.
    EXPECT_FALSE(set->isRendered());

    // A change of layout keeps the settings without their pending styles and takes the
    // editing switch.
    LayoutSettings editing = styled;
    // The copy still carries the pending styles of "styled", which makes the check below
    // meaningful: the renderer drops them from the settings it keeps.
    editing.switchH = true;
    // The height of 140 against 150 is what makes this a change of layout. The editing switch
    // would not do so by itself.
    editing.pageHeight.assign(140);
    EXPECT_EQ(renderer.setLayoutSettings(editing), 1001);
    EXPECT_TRUE(renderer.isEditingEnabled());
    EXPECT_FALSE(renderer.getLayoutSettings()->styleOverrides);
    // Switching off travels with a relayout as well: the height goes back to 150 in the same call.
    editing.switchH = false;
    editing.pageHeight.assign(150);
    EXPECT_EQ(renderer.setLayoutSettings(editing), 1001);
    EXPECT_FALSE(renderer.isEditingEnabled());
    // The editing switch alone changes no layout and is taken all the same.
    for (const bool on : {true, false}) {
        editing.switchH = on;
        EXPECT_EQ(renderer.setLayoutSettings(editing), 1001);
        EXPECT_EQ(renderer.isEditingEnabled(), on);
        EXPECT_EQ(renderer.getLayoutSettings()->switchH, on);
        // The helper's existence follows the switch: there is one after switching on and none
        // after switching off, so callers must not keep the pointer across a change of settings.
        EXPECT_EQ(renderer.getEditingHelper() != nullptr, on);
    }
}

TEST_F(PageDrawingTest, StylesOfTheFirstLayoutSettingsAreRegisteredAtConstruction) {
    // Separate property lists, so that comparing pointers tells which of the two was stored.
    auto note = std::make_shared<qzsdk::__PropertyList>(nullptr);
    auto later = std::make_shared<qzsdk::__PropertyList>(nullptr);
    LayoutSettings layout = *book_.renderer().getLayoutSettings();
    layout.styleOverrides = std::make_shared<StyleOverrideList>(StyleOverrideList{
        {StyleStorage::kHighlightKind, note}, {0, nullptr}, {StyleStorage::kUnderlineKind, later}});
    DocumentRender* made = nullptr;
    // A second renderer on the fixture's document. The styles are handed over with its first
    // settings, without a call to setLayoutSettings.
    ASSERT_EQ(book_.document().createDocumentRender(layout, RenderSettings(), ExperienceSettings(),
                                                    &made),
              1001);
    ASSERT_NE(made, nullptr);
    auto storage = StyleStorage::get(&book_.document(), false);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->getStyle(StyleStorage::kHighlightKind), note);
    EXPECT_EQ(storage->getStyle(StyleStorage::kUnderlineKind), nullptr) << "after the empty entry";
    // The shared settings keep no pending list; the caller's settings are left as they were.
    ASSERT_NE(made->getLayoutSettings(), nullptr);
    EXPECT_FALSE(made->getLayoutSettings()->styleOverrides);
    // All three entries, the empty one included, are still in the caller's list: the constructor
    // reads it without consuming it, so the same settings can be used for another renderer.
    EXPECT_EQ(layout.styleOverrides->size(), 3u);
    // The document destroys what it created, and this has to happen before TearDown closes the
    // book.
    EXPECT_EQ(book_.document().destroyDocumentRender(made), 1001);
}

TEST_F(PageDrawingTest, TheRendererAnswersThroughItsViewNavigationAndEditListener) {
    // Held as its public base type. The references to Navigation, View and Edit::IListener below
    // check that each interface reaches the same renderer.
    DocumentRender& renderer = book_.renderer();
    ASSERT_TRUE(renderer.ensureCanvas(kBufferRGB24, 200, 150));
    Navigation& navigation = renderer;
    ASSERT_TRUE(navigation.goToNextSection());
    EXPECT_EQ(renderer.getCurrentPage().getPageStateSet(), second_[0]);
    // Going back a section leads to its first page, first_[0], and not to first_[2], the page just
    // before the section that was left.
    EXPECT_TRUE(navigation.goToPreviousSection());
    EXPECT_EQ(renderer.getCurrentPage().getPageStateSet(), first_[0]);
    // Element 1 of chapter 2 lies on the chapter's second page, so the jump must find the page
    // within the section and not stop at its start.
    EXPECT_TRUE(navigation.goToPosition(PagedBook::position(2, 1, 0)));
    EXPECT_EQ(renderer.getCurrentPage().getPageStateSet(), second_[1]);
    View& view = renderer;
    EXPECT_FALSE(view.isViewerActive());
    ASSERT_EQ(renderer.renderPage(RenderSettings()), 1001);
    // Pan and zoom are prepared after the page has been rendered, and start at a scale of 1.0, so
    // preparing them does not by itself enlarge the page.
    EXPECT_EQ(view.preparePanZoom(), 1001);
    EXPECT_TRUE(view.hasPanZoom());
    EXPECT_DOUBLE_EQ(view.getScale(), 1.0);
    // Without editing switched on an edit finds no helper.
    Edit::IListener& listener = renderer;
    // 1022 is the answer when there is no editing helper. It comes before the null edit could
    // matter.
    EXPECT_EQ(listener.onEdit(nullptr), 1022);
}

TEST_F(PageDrawingTest, MarginsLeaveTooNarrowAColumnForTheFontSize) {
    DocRenderImpl& renderer = book_.renderer();
    struct Case {
        double fontSize;  // pixels; 0 leaves it unset
        double margin;    // pixels, left and right
        bool narrow;
    };
    // A line of 600 pixels less both margins against 11.93 × 20 × 1.321 = 315.2 pixels.
    const Case cases[] = {{0, 150, false}, {20, 50, false}, {20, 140, false}, {20, 150, true}};
    // Margins of 140 leave 600 − 280 = 320 pixels, just above 315.2, and margins of 150 leave 300,
    // just below. With the font size unset the same 300 pixels do not count as too narrow, as
    // there is nothing to measure them against.
    for (const Case& c : cases) {
        LayoutSettings layout = *renderer.getLayoutSettings();
        layout.pageWidth.assign(600);
        // Cleared first, because the copy carries the font size of the round before, and the case
        // with 0 must leave it unset.
        layout.fontSize = {};
        if (c.fontSize > 0) layout.fontSize.assign(c.fontSize, SettingUnit::Pixels);
        ASSERT_TRUE(layout.setMargin(Margin::LeftFirst, c.margin, SettingUnit::Pixels));
        ASSERT_TRUE(layout.setMargin(Margin::RightFirst, c.margin, SettingUnit::Pixels));
        // The second parts are set to zero so that the margin of the case is the whole margin on
        // each side.
        ASSERT_TRUE(layout.setMargin(Margin::LeftSecond, 0.0, SettingUnit::Pixels));
        ASSERT_TRUE(layout.setMargin(Margin::RightSecond, 0.0, SettingUnit::Pixels));
        ASSERT_EQ(renderer.setLayoutSettings(layout), 1001);
        EXPECT_EQ(renderer.isMarginTooNarrow(), c.narrow) << c.fontSize << " " << c.margin;
    }
    float insets[4] = {};
    EXPECT_EQ(renderer.getPageInsets(insets), 1005);
}

class Highlights : public IContentDecorationDataProvider {
  public:
    // Reports no decorations: a null list and a count of 0. With nothing handed out,
    // releaseDecorations has nothing to free.
    size_t getDecorations(const qzsdk::Position&, const qzsdk::Position&, uint32_t,
                          PositionSpan** out) override {
        *out = nullptr;
        return 0;
    }
    ReleaseFunction getReleaseFunction() override { return {}; }
    // Keeps a plain pointer without owning it. The test reads it to see whom the renderer
    // introduced.
    void setListener(IContentDecorationListener* l) override { listener = l; }
    void releaseDecorations(PositionSpan*, size_t) override {}
    IContentDecorationListener* listener = nullptr;
};

// Gives the page a first child with an aspect ratio, which carries the page's content: 120 x
// 100 at (30, 20).
void adoptContentBox(RenderDocPage& page) {
    auto style = std::make_shared<RenderPropertyList>(page.getDigitalBook());
    // The aspect ratio property is what marks the box as the carrier of the page's content.
    // Without it the page has no content insets to compute.
    style->setProperty(qzsdk::qzSymbol("qz.max_aspect_ratio"),
                       qzsdk::PropertyValue::fromFloat(1.5f, qzsdk::PropertyValue::px), false);
    auto owned = std::make_unique<StandardContainer>(style);
    owned->setSize(120, 100);
    // On a page of 200 x 150 this leaves 30 on the left, 20 at the top, 200 − 30 − 120 = 50 on the
    // right and 150 − 20 − 100 = 30 at the bottom. Both tests that use the box rely on these
    // numbers.
    owned->setPositionOffset(30, 20);
    page.adoptChild(std::move(owned));
}

TEST_F(PageDrawingTest, PageInsetsAreThoseOfTheContentBoxShown) {
    DocRenderImpl& renderer = book_.renderer();
    float insets[4] = {-1, -1, -1, -1};
    EXPECT_EQ(renderer.getPageInsets(insets), 1005) << "a reflowable page without a content box";
    // A first child with an aspect ratio carries the page's content: 120 x 100 at (30, 20) on
    // the page of 200 x 150.
    const std::shared_ptr<RenderDocPage> page = renderer.getCurrentPage().getRenderDocPage();
    ASSERT_TRUE(page);
    // The content box is recognised as the first child, so a page that already had children would
    // make the test meaningless.
    ASSERT_TRUE(page->getChildren().empty());
    adoptContentBox(*page);
    // The insets are computed once and kept by the page. getPageInsets reads what is kept, so this
    // call has to come after the box is adopted.
    page->computeContentInsets();
    ASSERT_EQ(renderer.getPageInsets(insets), 1001);
    EXPECT_EQ(std::vector<float>(insets, insets + 4), (std::vector<float>{20, 30, 30, 50}))
        << "top, bottom, left, right";
}

TEST(PageMarginTrimming, AnIllustratedPageGivesUpTheMarginsItsContentIsInsetBeyond) {
    // Content of 120 x 100 at (30, 20) on a page of 200 x 150: insets left 30, top 20, right
    // 50, bottom 30. The top's second part (10) and the left's (5) lie within them; the
    // bottom's (40) does not and the right has none.
    struct Case {
        const char* name;
        bool illustrated;
        bool trimming;
        bool trimmed;
    } cases[] = {
        {"switch off by default", true, false, false},
        {"switch on, illustrated book", true, true, true},
        {"switch on, book without the illustrated layout", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new book for each case, because the metadata is part of the book's text and the
        // margins are changed in its settings.
        testing::PictureBook book;
        const std::string illustrated =
            "book_metadata::{categorised_metadata: [{category: \"pruvet_capability_metadata\", "
            "metadata: [{key: \"qz_illustrated_layout\", value: 1}]}]}\n";
        book.open(200, 150, testing::PictureBook::text() + (c.illustrated ? illustrated : ""));
        // A fatal assertion inside open leaves just that function. This check carries the stop
        // over to the test before the renderer is used.
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const std::shared_ptr<LayoutSettings> settings = book.renderer().getLayoutSettings();
        ASSERT_TRUE(settings);
        EXPECT_FALSE(settings->marginTrimming) << "off unless asked for";
        // These are the renderer's own shared settings, changed in place. No relayout follows,
        // which is why a fresh page is made below.
        settings->marginTrimming = c.trimming;
        const std::pair<Margin::en, double> parts[] = {
            {Margin::TopFirst, 4},   {Margin::TopSecond, 10},  {Margin::LeftFirst, 2},
            {Margin::LeftSecond, 5}, {Margin::BottomFirst, 3}, {Margin::BottomSecond, 40},
            {Margin::RightFirst, 1}, {Margin::RightSecond, 0}};
        for (const auto& [margin, value] : parts) {
            ASSERT_TRUE(settings->setMargin(margin, value, SettingUnit::Pixels));
        }
        const auto shown = book.renderer().getCurrentPage().getRenderDocPage();
        ASSERT_TRUE(shown);
        // The page shown was laid out before the margins were set. A new one for the same section
        // takes the margins in force now, and gets its size by hand since no layout runs.
        const std::shared_ptr<RenderDocPage> page = RenderDocPage::make(shown->getSection());
        page->setSize(200, 150);
        // The paddings before trimming, in the order top, left, bottom, right. The checks below
        // index them by that order.
        const float before[] = {page->getPaddingTop(), page->getPaddingLeft(),
                                page->getPaddingBottom(), page->getPaddingRight()};
        adoptContentBox(*page);
        std::array<float, 4> insets{};
        // Trimming happens in this step: it compares each inset with the second part of the margin
        // on that side and, where the content lies further in, sets that part to zero.
        page->computeContentInsets();
        ASSERT_TRUE(page->getContentInsets(insets));

        double top = -1, left = -1, bottom = -1, right = -1;
        ASSERT_TRUE(settings->getMargin(Margin::TopSecond, top, SettingUnit::Pixels));
        ASSERT_TRUE(settings->getMargin(Margin::LeftSecond, left, SettingUnit::Pixels));
        ASSERT_TRUE(settings->getMargin(Margin::BottomSecond, bottom, SettingUnit::Pixels));
        ASSERT_TRUE(settings->getMargin(Margin::RightSecond, right, SettingUnit::Pixels));
        // Read back from the shared settings, so trimming alters more than this page. The top
        // inset of 20 exceeds the second part of 10, and the left inset of 30 exceeds 5, so both
        // become 0. The bottom inset of 30 falls short of 40, so that part stays.
        EXPECT_EQ(top, c.trimmed ? 0.0 : 10.0);
        EXPECT_EQ(left, c.trimmed ? 0.0 : 5.0);
        EXPECT_EQ(bottom, 40.0) << "the content is not inset beyond it";
        EXPECT_EQ(right, 0.0);
        if (c.trimmed) {
            // The trimmed sides are padded by what is left of their margins.
            EXPECT_EQ(page->getPaddingTop(), 4.0f);
            EXPECT_EQ(page->getPaddingLeft(), 2.0f);
        } else {
            EXPECT_EQ(page->getPaddingTop(), before[0]);
            EXPECT_EQ(page->getPaddingLeft(), before[1]);
        }
        EXPECT_EQ(page->getPaddingBottom(), before[2]);
        EXPECT_EQ(page->getPaddingRight(), before[3]);
        // This array starts with left and then top, unlike getPageInsets, which starts with top.
        // The insets include the padding from before trimming: with a former left padding of 7,
        // for example, the value would be 37, whether or not the margin was trimmed.
        EXPECT_EQ(insets[0], 30.0f + before[1]);
        EXPECT_EQ(insets[1], 20.0f + before[0]);
    }
}

TEST_F(PageDrawingTest, AHighlightProviderIsHeldWeaklyAndToldOfTheDocument) {
    DocRenderImpl& renderer = book_.renderer();
    auto provider = std::make_shared<Highlights>();
    EXPECT_EQ(renderer.setHighlightProvider(provider), 1001);
    // The document, not the renderer, is introduced to the provider as its listener. The cast is
    // needed to compare the pointers as the same interface type.
    EXPECT_EQ(provider->listener, dynamic_cast<IContentDecorationListener*>(&book_.document()));
    EXPECT_EQ(renderer.getHighlightProvider().lock(), provider);
    // The test held the sole owning reference. Whoever installs a provider must keep it alive,
    // because the renderer does not.
    provider.reset();
    EXPECT_TRUE(renderer.getHighlightProvider().expired());
}

class ShownPages : public PageShownListener {
  public:
    // Keeps a shared reference to each page, so a recorded page stays valid for comparison after
    // the renderer has moved on.
    void pageShown(const std::shared_ptr<RenderDocPage>& page) override { shown.push_back(page); }
    std::vector<std::shared_ptr<RenderDocPage>> shown;
};

TEST_F(PageDrawingTest, TheInstalledListenerHearsOfEveryPageShown) {
    DocRenderImpl& renderer = book_.renderer();
    ShownPages listener;
    // The call answers with a pair whose second part is the listener now installed: this one after
    // switching on, null after switching off.
    EXPECT_EQ(renderer.setTrackedValue(true, &listener).second, &listener);
    ASSERT_TRUE(renderer.goToNextPage(false, false));
    ASSERT_FALSE(listener.shown.empty());
    // The last page heard is compared and the number is left open, since a page turn may report
    // more than one page.
    EXPECT_EQ(listener.shown.back(), first_[1]->getPage(false));
    EXPECT_EQ(renderer.setTrackedValue(false, &listener).second, nullptr);
    const size_t heard = listener.shown.size();
    ASSERT_TRUE(renderer.goToNextPage(false, false));
    // The turn succeeded, yet the count stands still, so the listener was really removed and may
    // safely go out of scope with the test.
    EXPECT_EQ(listener.shown.size(), heard);
}

TEST_F(PageDrawingTest, PagesMarkTheSetTheyHoldAndWalkItsContainers) {
    DocumentPage page(first_[1]);
    // Constructing a page marks its set as held. The mark sits on the set itself, so anyone with
    // the set can see it.
    EXPECT_TRUE(first_[1]->isHeldByPage());
    DocumentPage other(first_[2]);
    // After the swap "page" holds first_[2], the set that "other" was made with.
    page.swap(other);
    EXPECT_FALSE(first_[1]->isHeldByPage()) << "swap clears the set given up";
    EXPECT_TRUE(first_[2]->isHeldByPage());
    // Replacing the set moves the mark: first_[2] is released and first_[0] is marked.
    page.setPageStateSet(first_[0], true);
    EXPECT_FALSE(first_[2]->isHeldByPage());
    EXPECT_TRUE(first_[0]->isHeldByPage());

    DocumentPage empty;
    // A page without a set answers each query with a neutral value (null, the identity, false), so
    // callers need not test for a set beforehand.
    EXPECT_EQ(empty.getContainerIterator(), nullptr);
    EXPECT_EQ(empty.getTransform(), GenericMatrix33<double>::identity());
    EXPECT_FALSE(empty.hasPendingDrawing());
    EXPECT_FALSE(empty.handleEvent(Event(Event::kTap), nullptr));
    EXPECT_EQ(empty.getLayoutTree(), nullptr);
    ASSERT_NE(page.getLayoutTree(), nullptr);
    EXPECT_EQ(page.getLayoutTree(), page.getRenderDocPage()->getLayoutTree())
        << "the laid-out page's own tree";

    auto iterator = page.getContainerIterator();
    ASSERT_NE(iterator, nullptr);
    auto last = std::dynamic_pointer_cast<ContentNodeImpl>(iterator->last());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getContainer(), page.getRenderDocPage().get()) << "the page comes last";
    // last() leaves the iterator at the end, so next() has nothing more to give. Either a null
    // pointer or a null node counts as the end.
    auto after = iterator->next();
    EXPECT_TRUE(after == nullptr || after->isNull());
    EXPECT_EQ(page.getTransform(), GenericMatrix33<double>::identity());
}

#if defined(QZ_SAMPLE_BOOK) && defined(QZ_DEVICE_FONT_DIR)
// Channels further apart than this count as a differing pixel; a picture may have this many.
constexpr int kPageChannelTolerance = 24;
// Both tolerances absorb small differences in glyph smoothing. Raising this one also lets through
// larger real changes of the page.
constexpr int kPageMaxDifferingPixels = 60;

Container* makeSampleBookText(const std::shared_ptr<const RenderPropertyList>& style) {
    // The creator returns a plain pointer to a new container, so ownership passes to whoever calls
    // it.
    return new TextContent(style);
}

// Compares the canvas with its golden PNG; QZ_UPDATE_GOLDEN=1 writes the PNG again.
void expectGoldenPage(__AbstractCanvas& canvas, const std::string& name) {
    auto* drawn = dynamic_cast<__CairoCanvas*>(&canvas);
    // Returns from this helper alone when it fails; the calling test goes on with its remaining
    // checks.
    ASSERT_NE(drawn, nullptr);
    // The path is built from this source file's folder, so the result does not depend on the
    // directory the test is started from.
    qz::testing::expectGoldenPicture(
        qz::testing::sourceFolderOf(__FILE__) / "golden" / "pages" / (name + ".png"),
        drawn->surface(), kPageChannelTolerance, kPageMaxDifferingPixels);
}

// The reader's margins of the example host, in points: left and right, top, bottom.
constexpr double kSampleSideMargin = 24.0;
constexpr double kSampleTopMargin = 30.0;
constexpr double kSampleBottomMargin = 36.0;

// Pixels of the canvas inside the rectangle that are not white (RGB24).
int inkInside(__AbstractCanvas& canvas, int left, int top, int right, int bottom) {
    // Anything but pure white counts, including the faint grey of smoothed glyph edges. The canvas
    // therefore has to be filled with white before the page is drawn.
    return pixelsInside(canvas, left, top, right, bottom,
                        [](uint32_t pixel) { return pixel != 0xFFFFFF; });
}

// The page's paddings are the layout settings' margins, and no ink falls into them (a glyph's
// side bearing may reach a pixel or two past the content box).
void expectInkInsideMargins(const DocumentPage& page, __AbstractCanvas& canvas, int dpi) {
    auto rendered = page.getRenderDocPage();
    ASSERT_NE(rendered, nullptr);
    // A point is 1/72 inch. At 167 dpi the side margin is 24 × 167 / 72 = 55.67 pixels and at 300
    // dpi it is 100; the top margin is 69.58 or 125 and the bottom one 83.5 or 150.
    const float pixelsPerPoint = static_cast<float>(dpi) / 72.0f;
    const float side = static_cast<float>(kSampleSideMargin) * pixelsPerPoint;
    const float top = static_cast<float>(kSampleTopMargin) * pixelsPerPoint;
    const float bottom = static_cast<float>(kSampleBottomMargin) * pixelsPerPoint;
    EXPECT_NEAR(rendered->getPaddingLeft(), side, 0.01f);
    EXPECT_NEAR(rendered->getPaddingRight(), side, 0.01f);
    EXPECT_NEAR(rendered->getPaddingTop(), top, 0.01f);
    EXPECT_NEAR(rendered->getPaddingBottom(), bottom, 0.01f);
    constexpr int kBearing = 2;
    const int w = canvas.width();
    const int h = canvas.height();
    // Rounded down and eased by the bearing: 55.67 becomes 55 − 2 = 53 columns at 167 dpi. On a
    // canvas 600 wide the strips checked are columns 0 to 52 and 547 to 599.
    const int sidePx = static_cast<int>(side) - kBearing;
    EXPECT_EQ(inkInside(canvas, 0, 0, sidePx, h), 0) << "left margin";
    EXPECT_EQ(inkInside(canvas, w - sidePx, 0, w, h), 0) << "right margin";
    EXPECT_EQ(inkInside(canvas, 0, 0, w, static_cast<int>(top) - kBearing), 0) << "top margin";
    // For a height of 800 and a margin of 83.5 the strip starts at row 800 − 83 + 2 = 719.
    EXPECT_EQ(inkInside(canvas, 0, h - static_cast<int>(bottom) + kBearing, w, h), 0)
        << "bottom margin";
    // Guards the four checks above, which a blank page would pass as well.
    EXPECT_GT(inkInside(canvas, 0, 0, w, h), 0) << "the page has text";
}

// The road the example host takes, through the renderer's public interface: every page of the
// sample book, turned from the first, is laid out with its real text over the device fonts and
// drawn into the renderer's canvas between the reader's margins; the pages' first positions go
// forward, and the first page matches its golden picture at both sizes.
TEST(SampleBookPages, EveryPageIsDrawnInReadingOrderAtBothSizes) {
    SessionSettings settings;
    ASSERT_EQ(Session::initialize(settings), SessionResult::Success);
    fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
    // The cache is updated after the folder is added, so that its fonts are known before the
    // default font is chosen and any text is laid out.
    fontaccess::FontSetup::updateFontCache();
    fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
    pagetest::useFlowTextStandIn(false);
    // Elements of type "text" now become TextContent. The creator has to be registered before a
    // renderer lays out the first page.
    ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeSampleBookText);
    std::shared_ptr<qzsdk::IDigitalBook> book;
    ASSERT_EQ(qzsdk::BookFactory::getBook(QZ_SAMPLE_BOOK, book), 0);
    IDocument* document = nullptr;
    ASSERT_EQ(Session::openDocument(book, &document), SessionResult::Success);
    // The document goes on working without this reference, as the drawing below shows.
    book.reset();
    struct Size {
        int width, height, dpi;
        const char* golden;
    };
    for (const Size size : {Size{600, 800, 167, "sample_600x800_page1"},
                            Size{1072, 1448, 300, "sample_1072x1448_page1"}}) {
        SCOPED_TRACE(size.golden);
        LayoutSettings layout;
        layout.pageWidth.assign(size.width);
        layout.pageHeight.assign(size.height);
        layout.dpi = size.dpi;
        // The margins are given in points so that both sizes get the same physical margins,
        // whatever their resolution.
        ASSERT_TRUE(layout.setMargin(Margin::Left, kSampleSideMargin, SettingUnit::Points));
        ASSERT_TRUE(layout.setMargin(Margin::Right, kSampleSideMargin, SettingUnit::Points));
        ASSERT_TRUE(layout.setMargin(Margin::Top, kSampleTopMargin, SettingUnit::Points));
        ASSERT_TRUE(layout.setMargin(Margin::Bottom, kSampleBottomMargin, SettingUnit::Points));
        DocumentRender* renderer = nullptr;
        ASSERT_EQ(document->createDocumentRender(layout, RenderSettings(), ExperienceSettings(),
                                                 &renderer),
                  SessionResult::Success);
        ASSERT_TRUE(renderer->ensureCanvas(kBufferRGB24, size.width, size.height));
        ASSERT_TRUE(renderer->goToFirstPage());
        std::vector<uint32_t> firstIds;
        // The first page is drawn before any turn, so the loop body runs at least once and
        // firstIds is not empty afterwards.
        do {
            int64_t elapsed = 16000;
            EXPECT_EQ(renderer->renderCurrentPage(&elapsed), 1001);
            // renderPage follows on a clean white canvas. Ink left from the page before would
            // otherwise be counted in this page's margins.
            renderer->getCanvas()->fillWithColor(1.0f, 1.0f, 1.0f, 1.0f);
            EXPECT_EQ(renderer->renderPage(RenderSettings()), 1001) << firstIds.size();
            // firstIds is still empty just on the first page, the one page with a golden picture
            // for each size.
            if (firstIds.empty()) expectGoldenPage(*renderer->getCanvas(), size.golden);
            expectInkInsideMargins(renderer->getCurrentPage(), *renderer->getCanvas(), size.dpi);
            const qzsdk::Position first = renderer->getCurrentPage().firstPosition();
            // Element and offset are packed into one sortable number: element 12 at offset 34
            // gives 12034. The order holds as long as offsets stay below 1000. The limit of 100
            // pages in the loop's condition stops a page turn that never reaches an end.
            firstIds.push_back(first.getElementID() * 1000 + first.getElementOffset().value());
        } while (renderer->goToNextPage(true, false) && firstIds.size() < 100);
        EXPECT_GE(firstIds.size(), 4u);
        // Positions may repeat but must not go back, as sorted order allows equal neighbours.
        EXPECT_TRUE(std::is_sorted(firstIds.begin(), firstIds.end()));
        // Status 2 is the last page of the book, so a loop cut off at its limit in the middle of
        // the book fails here.
        EXPECT_EQ(renderer->getPageStatus(true, 0, true), 2);
        // Each size has its own renderer on the one document. It is destroyed before the next is
        // made and before the document is released.
        EXPECT_EQ(document->destroyDocumentRender(renderer), SessionResult::Success);
    }
    pagetest::useFlowTextStandIn(false);
    document->release();
    Session::terminate();
}
#endif

}  // namespace
}  // namespace qz
