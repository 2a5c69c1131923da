// Decorations on the sample book's first page: the in-memory decoration source and the
// listener of taps on decorations, the page's decoration map, and highlights drawn over the
// page and compared with golden pictures; removed again, the page is drawn as before.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/IBookPositionInfo.h"
#include "qz/fonts/FontSetup.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/content/Icon.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/decorations/AnnotationUI.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/decorations/GlossItems.h"
#include "qz/render/resources/GlossMetrics.h"
#include "qz/render/resources/Payloads.h"
#include "qz/render/decorations/SelectionHandler.h"
#include "qz/render/layout/SelectionTypes.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/session/Document.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/render/session/Session.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "storage/BookFactory.h"

namespace qz {
namespace {

#if defined(QZ_SAMPLE_BOOK) && defined(QZ_DEVICE_FONT_DIR)

// Puts decorations on the first page of a sample book opened in a real session and checks the
// stages they pass through. Additions and removals are queued in a ContentDecorationProvider, take
// effect in applyPendingChanges, reach the page's decoration map and are drawn for comparison with
// golden pictures. DecoratedSampleBook holds the session's document, the renderer and the
// installed source, and gives positions as offsets from the page's first character. HeardChanges
// and HeldSelection are small fakes for the listener and the selection. Teardown order matters,
// because pages return decoration records to their source.
Container* makeDecoratedBookText(const std::shared_ptr<const RenderPropertyList>& style) {
    return new TextContent(style);
}

// What a decoration source told its listener.
class HeardChanges : public IContentDecorationListener {
  public:
    void decorationsChanged(const ChangedDecoration*, size_t added, const ChangedDecoration*,
                            size_t removed) override {
        // One pair is stored per call, so the length of the list counts the calls and even a
        // change of nothing leaves a {0, 0} behind.
        heard.emplace_back(added, removed);
    }
    void decorationsInvalidated() override {}
    std::vector<std::pair<size_t, size_t>> heard;
};

// A selection handler that holds a range, a text and a mode, and records the styles it is
// given and whether it was cleared.
class HeldSelection : public ISelectionHandler {
  public:
    const char* getSelectedText() override { return text; }
    // Answers with a code other than 1001 and leaves the caller's pointer unset, so no rectangles
    // can be read from this fake.
    int getSelectionRects(const Rectangle**) override { return 1005; }
    int getSelectionRange(qzsdk::Position& start, qzsdk::Position& end) override {
        // Without a selection both positions keep what the caller had in them; they are filled
        // just when 1001 is returned.
        if (!selected) return 1019;
        start = first;
        end = last;
        return 1001;
    }
    bool hasSelection() override { return selected; }
    bool isViewableSelection() override { return selected; }
    bool isActive() override { return selected; }
    bool isStarting() override { return false; }
    bool isAreaSelection() override { return false; }
    bool isSelecting() override { return false; }
    bool needsRedraw() override { return false; }
    uint8_t getSelectionMode() override { return mode; }
    bool isForward() override { return true; }
    int clearSelection() override {
        // The state is emptied before the listener is told, so a listener that asks back from
        // inside the call finds no selection and an empty text. first and last keep their values,
        // but getSelectionRange no longer hands them out.
        selected = false;
        text = "";
        ++cleared;
        if (listener != nullptr) listener->selectionFinalized(this);
        return 1001;
    }
    int markDrawn() override { return 1001; }
    // The handler serves as its own state object, so both views share the same fields.
    ISelectionState* getSelectionState() override { return this; }
    int endSelection() override { return 1001; }
    int adjustSelection(int, int) override { return 1001; }
    int setSelectionListener(ISelectionListener* l) override {
        listener = l;
        return 1001;
    }
    int removeSelectionListener() override {
        listener = nullptr;
        return 1001;
    }
    int setSelectionLevel(uint8_t) override { return 1001; }
    // Each call appends a record, so the latest style is at the back. The unnamed arguments are
    // dropped because no check reads them.
    void setSelectionStyle(bool withHandles, int kind, uint32_t fill, float, uint32_t) override {
        styles.push_back({withHandles, kind, fill});
    }
    void setUnderlineStyle(bool, int, uint32_t, float) override {}
    uint32_t getOptions() override { return 0; }

    struct Style {
        bool handles;
        int kind;
        uint32_t fill;
    };
    // Null until a test sets it, which is itself one of the cases tried on the annotation bar.
    const char* text = nullptr;
    qzsdk::Position first, last;
    uint8_t mode = 0;
    bool selected = true;
    int cleared = 0;
    // Not owned: whoever registers must outlive the handler's use of it or be removed first.
    ISelectionListener* listener = nullptr;
    std::vector<Style> styles;
};

// The sample book opened in a session with one 600x800 renderer on its first page.
class DecoratedSampleBook : public ::testing::Test {
  protected:
    void SetUp() override {
        // The session comes first and the fonts next, since the text laid out further down depends
        // on which faces can be found.
        ASSERT_EQ(Session::initialize(SessionSettings()), SessionResult::Success);
        fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        fontaccess::FontSetup::updateFontCache();
        fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
        // The creator for text is swapped before the document is opened, so that the page's text
        // is built as TextContent from the start.
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeDecoratedBookText);
        std::shared_ptr<qzsdk::IDigitalBook> book;
        ASSERT_EQ(qzsdk::BookFactory::getBook(QZ_SAMPLE_BOOK, book), 0);
        ASSERT_EQ(book->getBookPositionInfo(info_), 0);
        ASSERT_EQ(Session::openDocument(book, &document_), SessionResult::Success);
        openRenderer(false);
        // Needs a renderer that already shows a page. It is taken once: openRenderer goes to the
        // first page again, so the offsets stay valid after a test opens a second renderer.
        ASSERT_EQ(info_->getPIDForPosition(renderer_->getCurrentPage().firstPosition(), firstPid_),
                  0);
    }

    // A 600x800 renderer on the first page, with word glosses switched on or off.
    void openRenderer(bool glosses) {
        // Pointers into the old renderer, such as a cast DocRenderImpl or a page, are dead after
        // this and must be fetched again.
        if (renderer_ != nullptr) document_->destroyDocumentRender(renderer_);
        // Cleared before the new one is made, so TearDown does not destroy the old renderer a
        // second time if creation fails.
        renderer_ = nullptr;
        LayoutSettings layout;
        // Page size, dpi and margins decide where lines break. Changing them shifts the golden
        // pictures and also which words the fixed offsets in the tests fall on.
        layout.pageWidth.assign(600);
        layout.pageHeight.assign(800);
        layout.dpi = 167;
        layout.setMargin(Margin::Left, 24, SettingUnit::Points);
        layout.setMargin(Margin::Right, 24, SettingUnit::Points);
        layout.setMargin(Margin::Top, 30, SettingUnit::Points);
        layout.setMargin(Margin::Bottom, 36, SettingUnit::Points);
        // This is the switch for word glosses; with it on, the renderer has gloss metrics and a
        // minimum line gap.
        layout.setFeatureEnabled(glosses);
        ASSERT_EQ(document_->createDocumentRender(layout, RenderSettings(), ExperienceSettings(),
                                                  &renderer_),
                  SessionResult::Success);
        ASSERT_TRUE(renderer_->ensureCanvas(kBufferRGB24, 600, 800));
        ASSERT_TRUE(renderer_->goToFirstPage());
    }

    // Used to compare how much text fits on the page: a smaller PID means that the page ends
    // earlier in the book.
    unsigned lastPidShown() {
        unsigned pid = 0;
        EXPECT_EQ(info_->getPIDForPosition(renderer_->getCurrentPage().lastPosition(), pid), 0);
        return pid;
    }
    void TearDown() override {
        // The renderer goes before the source and before the document that made it, as destroying
        // it needs the document.
        if (renderer_ != nullptr) document_->destroyDocumentRender(renderer_);
        // Pages give their decoration records back to the source: it goes after them.
        installed_.reset();
        // The factory's registrations are static and would carry over to later tests in the same
        // process.
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        if (document_ != nullptr) document_->release();
        info_.reset();
        Session::terminate();
    }

    // The position of the page's first character plus offset.
    qzsdk::Position at(unsigned offset) {
        qzsdk::Position p;
        // Offsets are added to the PID, which is a plain number, and the sum is turned back into a
        // Position: at(40) is the position for firstPid_ + 40.
        EXPECT_EQ(info_->getPositionForPID(firstPid_ + offset, p), 0);
        return p;
    }

    // Draws the current page on white.
    void draw() {
        int64_t elapsed = 16000;
        EXPECT_EQ(renderer_->renderCurrentPage(&elapsed), 1001);
        // The white fill comes after renderCurrentPage and before renderPage, so the compared
        // picture holds what renderPage draws and no traces of an earlier picture.
        renderer_->getCanvas()->fillWithColor(1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ(renderer_->renderPage(RenderSettings()), 1001);
    }

    void expectGolden(const std::string& name) {
        // The picture is compared from the cairo surface, which the abstract canvas does not
        // offer, hence the cast.
        auto* drawn = dynamic_cast<__CairoCanvas*>(renderer_->getCanvas().get());
        ASSERT_NE(drawn, nullptr);
        qz::testing::expectGoldenPicture(
            qz::testing::sourceFolderOf(__FILE__) / "golden" / "pages" / (name + ".png"),
            drawn->surface(), 24, 60);
    }

    // The returned id is what a decoration carries as its style. The colour has alpha in its top
    // byte, so 0xFFFFFF00 is opaque yellow.
    uint32_t defineHighlight(uint32_t background) {
        auto style = qzsdk::createNewPropertyList(nullptr);
        style->setProperty(qzsdk::qzSymbol("text_background_color"),
                           qzsdk::PropertyValue::fromUnsignedInt(background), true);
        return document_->addCustomStyleKind1(*style);
    }

    // Neither raw pointer is deleted directly: the document is given up with release, and the
    // renderer is destroyed through the document.
    IDocument* document_ = nullptr;
    DocumentRender* renderer_ = nullptr;
    // A source set on the document must live here and not in the test body, since a local would be
    // gone before TearDown destroys the pages that use it.
    std::unique_ptr<ContentDecorationProvider> installed_;
    std::shared_ptr<qzsdk::IBookPositionInfo> info_;
    unsigned firstPid_ = 0;
};

TEST_F(DecoratedSampleBook, TheSourceAnswersRangesAppliesChangesInOneStepAndTellsItsListener) {
    EXPECT_THROW(ContentDecorationProvider(nullptr), std::invalid_argument);
    ContentDecorationProvider provider(document_);
    HeardChanges listener;
    provider.setListener(&listener);
    // Starts as a non-null address on purpose, so the next check proves that an empty answer
    // writes null instead of leaving the pointer alone.
    PositionSpan* out = reinterpret_cast<PositionSpan*>(&listener);
    EXPECT_EQ(provider.getDecorations(at(0), at(100), 0, &out), 0u);
    EXPECT_EQ(out, nullptr);

    const uint32_t yellow = defineHighlight(0xFFFFFF00u);
    provider.addDecoration(at(0), at(10), yellow, nullptr);
    provider.addDecoration(at(5), at(20), 1, std::make_shared<NotesPayload>("a note", 0));
    provider.addDecoration(at(30), at(40), yellow, nullptr);
    EXPECT_EQ(provider.getDecorations(at(0), at(100), 0, &out), 0u) << "not applied yet";
    provider.applyPendingChanges();
    // Three additions are reported in a single call because the queue is applied as one step.
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], (std::pair<size_t, size_t>{3, 0}));

    // The source holds 0..10, 5..20 and 30..40. For 10..30 the first and last match by their end
    // points alone; for 11..29 just 5..20 overlaps, although it begins before the range.
    const struct {
        unsigned from, to;
        uint32_t filter;
        size_t count;
    } queries[] = {
        {10, 30, 0, 3},       // touching at both ends counts
        {11, 29, 0, 1},       // only the note lies inside
        {0, 100, yellow, 2},  // a filter keeps exactly its style
        {0, 100, 1, 1},      {50, 60, 0, 0},
    };
    for (const auto& q : queries) {
        const size_t n = provider.getDecorations(at(q.from), at(q.to), q.filter, &out);
        EXPECT_EQ(n, q.count) << q.from << ".." << q.to;
        if (n != 0) {
            ASSERT_NE(out, nullptr);
        }
        // The array is handed back with the count it came with, and this is done for empty answers
        // too.
        provider.releaseDecorations(out, n);
    }

    // Removing a decoration and adding an equal one leaves the new one at the end.
    provider.removeDecoration({nullptr, at(0), at(10), yellow});
    provider.addDecoration(at(0), at(10), yellow, std::make_shared<NotesPayload>("new", 0));
    // Equality takes in the range: an end of 11 differs from the stored end of 10, so this removal
    // does not show up in the counts below.
    provider.removeDecoration({nullptr, at(0), at(11), yellow});  // none equal: nothing
    provider.applyPendingChanges();
    EXPECT_EQ(listener.heard.back(), (std::pair<size_t, size_t>{1, 1}));
    const size_t n = provider.getDecorations(at(0), at(100), 0, &out);
    ASSERT_EQ(n, 3u);
    // What is left is 5..20, 30..40 and then the new 0..10, so answers follow the order of adding
    // and not the order in the book. The payload proves that the old, bare decoration went and not
    // its replacement.
    EXPECT_EQ(out[2].first, at(0));
    EXPECT_NE(out[2].payload, nullptr);
    provider.releaseDecorations(out, n);

    provider.applyPendingChanges();
    EXPECT_EQ(listener.heard.back(), (std::pair<size_t, size_t>{0, 0})) << "told even so";
    // The listener was declared after the provider and is destroyed first, so the provider must
    // let go of it here.
    provider.setListener(nullptr);
}

TEST_F(DecoratedSampleBook, TapsOnHighlightsSelectThemAndQueueTheirRemoval) {
    // This source is never set on the document, so no page holds records from it and it can be
    // local.
    ContentDecorationProvider provider(document_);
    const uint32_t yellow = defineHighlight(0xFFFFFF00u);
    provider.addDecoration(at(0), at(10), yellow, nullptr);
    provider.addDecoration(at(20), at(30), 1, nullptr);
    provider.applyPendingChanges();
    ContentDecorationClickLogger logger;
    logger.setProvider(&provider);
    std::vector<std::pair<qzsdk::Position, qzsdk::Position>> selected;
    // Collects the ranges that the logger asks to have selected, in place of a real selection.
    logger.setSelectionHandler([&selected](const qzsdk::Position& a, const qzsdk::Position& b,
                                           int) { selected.emplace_back(a, b); });
    // The logger needs the document's styles because a highlight's id is handed out at run time,
    // unlike the fixed 1 of a note.
    logger.setStyleStorage(StyleStorage::get(document_, false));
    const Event tap(Event::kTap);
    // Style 0 is reported as not handled. The note's style 1 on the next line is handled, yet
    // neither has an effect on the selection or the source.
    EXPECT_EQ(logger.onDecorationEvent({nullptr, at(0), at(10), 0}, tap), 0);
    EXPECT_EQ(logger.onDecorationEvent({nullptr, at(20), at(30), 1}, tap), 1);
    EXPECT_TRUE(selected.empty()) << "a note is neither selected nor removed";
    EXPECT_EQ(logger.onDecorationEvent({nullptr, at(0), at(10), yellow}, tap), 1);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].first, at(0));
    PositionSpan* out = nullptr;
    // The tap has only queued the removal, so both decorations are still found; after
    // applyPendingChanges just the note at 20..30 remains.
    EXPECT_EQ(provider.getDecorations(at(0), at(100), 0, &out), 2u) << "removal waits";
    provider.releaseDecorations(out, 2);
    provider.applyPendingChanges();
    EXPECT_EQ(provider.getDecorations(at(0), at(100), 0, &out), 1u);
    provider.releaseDecorations(out, 1);
}

TEST_F(DecoratedSampleBook, HighlightsAreDrawnUnderTheTextAndLeaveNoTraceWhenRemoved) {
    installed_ = std::make_unique<ContentDecorationProvider>(document_);
    ContentDecorationProvider& provider = *installed_;
    ASSERT_EQ(document_->setDecorationProvider(&provider), SessionResult::Success);
    const uint32_t yellow = defineHighlight(0xFFFFFF00u);
    const uint32_t blue = defineHighlight(0xFF80C0FFu);
    // The checks on the map tell the two highlights apart by style id, so the ids have to differ.
    ASSERT_NE(yellow, blue);
    provider.addDecoration(at(0), at(40), yellow, nullptr);
    provider.addDecoration(at(120), at(300), blue, nullptr);
    // The source is filled after it was set on the document, so the draw that follows must pick up
    // a change to a page already laid out.
    provider.applyPendingChanges();
    draw();
    expectGolden("sample_600x800_page1_highlights");

    const auto page = renderer_->getCurrentPage().getRenderDocPage();
    ASSERT_NE(page, nullptr);
    const auto map = page->getDecorationMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->size(), 2u);
    // The items stand in the order the decorations were added, here also their order on the page.
    const PositionSpan* first = map->getItemList().front()->getDecoration();
    const PositionSpan* second = map->getItemList().back()->getDecoration();
    EXPECT_EQ(first->styleId, yellow);
    EXPECT_EQ(second->styleId, blue);
    // A range that runs over several lines is split into one rectangle per line, and 120..300 is
    // long enough to wrap.
    EXPECT_GE(map->getItemList().back()->getRectInfos().size(), 2u) << "several lines";
    for (const RectInfo& r : map->getItemList().back()->getRectInfos()) {
        // Content type 19 belongs to text lines, so the rectangles come from lines and not from a
        // surrounding box.
        EXPECT_EQ(r.contentType, 19);
        EXPECT_TRUE(r.horizontal);
    }

    // Removal matches on range and style, so a fresh description of the highlight does as well as
    // the original.
    provider.removeDecoration({nullptr, at(0), at(40), yellow});
    provider.removeDecoration({nullptr, at(120), at(300), blue});
    provider.applyPendingChanges();
    draw();
    // A picture without highlights: any colour left behind by the removed decorations would show
    // as a difference.
    expectGolden("sample_600x800_page1");
}

TEST_F(DecoratedSampleBook, TheAnnotationBarLaysOutItsButtonsAndAppliesThemToTheSelection) {
    AnnotationUI bar(document_);
    __CairoCanvas canvas(600, 800, kBufferRGB24, nullptr, 0);
    // The bar has no geometry until it is drawn. At 72 dpi the button is 10.8 wide, and the width
    // of 248.4 is 23 of these: 11 buttons with a gap before, between and after them.
    bar.draw(canvas, 72.0f);
    EXPECT_FLOAT_EQ(bar.getBarHeight(), 21.6f);
    EXPECT_FLOAT_EQ(bar.getButtonSize(), 10.8f);
    EXPECT_FLOAT_EQ(bar.getBarWidth(), 248.4f);
    EXPECT_FLOAT_EQ(bar.getBarLeft(), (600.0f - 248.4f) / 2.0f);
    EXPECT_NEAR(800.0f - bar.getBarTop(), 25.92f, 1e-3f);
    ASSERT_EQ(bar.getButtons().size(), 11u);
    const float secondLeft = bar.getButtons()[1]->left;
    bar.draw(canvas, 72.0f);
    // Drawing again must compute the positions afresh and not add to the earlier ones.
    EXPECT_EQ(bar.getButtons()[1]->left, secondLeft) << "the same geometry";

    // A tap on the centre of a button applies it to the selected range.
    auto centre = [&bar](int i) {
        // Button i begins 2i + 1 button widths from the bar's left edge. For i = 1 that is 175.8 +
        // 32.4, and half a button more gives a centre at x = 213.6.
        return std::pair<float, float>{bar.getBarLeft() +
                                           bar.getButtonSize() * static_cast<float>(2 * i + 1) +
                                           bar.getButtonSize() / 2,
                                       bar.getBarTop() + bar.getButtonSize() / 2};
    };
    // The buttons act on this range, so it has to be set before the first tap.
    bar.setSelectionRange(at(0), at(20));
    PositionSpan* out = nullptr;
    const auto [hx, hy] = centre(1);
    EXPECT_EQ(bar.tap(hx, hy, 2.0f), 1);
    const auto [nx, ny] = centre(5);
    EXPECT_EQ(bar.tap(nx, ny, 2.0f), 5);
    // Both decorations are found without a call to applyPendingChanges here, so a tap on the bar
    // applies its own change.
    ASSERT_EQ(bar.getProvider().getDecorations(at(0), at(20), 0, &out), 2u);
    EXPECT_EQ(StyleStorage::resolveStyleId(*StyleStorage::get(document_, false), out[0].styleId),
              StyleStorage::kHighlightKind);
    EXPECT_EQ(out[1].styleId, 1u);
    ASSERT_NE(dynamic_cast<NotesPayload*>(out[1].payload.get()), nullptr);
    bar.getProvider().releaseDecorations(out, 2);
    // The tap lies at about y = 809.5, while the bar ends at 774.08 + 21.6 = 795.68. A miss is
    // answered with -1, a hit with the button's index.
    EXPECT_EQ(bar.tap(hx, hy + 30.0f, 2.0f), -1) << "below the bar";
    const auto [dx, dy] = centre(0);
    EXPECT_EQ(bar.tap(dx, dy, 2.0f), 0);
    // Button 0 clears the range of both kinds, the highlight and the note.
    EXPECT_EQ(bar.getProvider().getDecorations(at(0), at(20), 0, &out), 0u) << "deleted";
    bar.setVisible(false);
    // The point still lies on a button by the old geometry; being hidden is enough for the bar to
    // refuse it.
    EXPECT_EQ(bar.tap(dx, dy, 2.0f), -1);
}

TEST_F(DecoratedSampleBook, GlossesMakeRoomBetweenLinesOnlyWhileSwitchedOn) {
    auto* impl = dynamic_cast<DocRenderImpl*>(renderer_);
    ASSERT_NE(impl, nullptr);
    const qzsdk::PropertyValue off =
        impl->getRenderProperties()->getProperty(RendererProperty::minLineGap);
    // Without glosses the gap is not a zero but no number at all, so asFloat would have nothing to
    // read.
    EXPECT_FALSE(off.isNumber());
    EXPECT_EQ(impl->getTalvenMetrics(), nullptr);
    // Must be read now, because openRenderer destroys the renderer that shows this page.
    const unsigned lastWithout = lastPidShown();

    openRenderer(true);
    impl = dynamic_cast<DocRenderImpl*>(renderer_);
    const auto metrics = impl->getTalvenMetrics();
    ASSERT_NE(metrics, nullptr);
    EXPECT_GT(metrics->fontSize, 0.0f);
    EXPECT_FLOAT_EQ(metrics->lineOffset, 0.35f * metrics->fontSize);
    const qzsdk::PropertyValue on =
        impl->getRenderProperties()->getProperty(RendererProperty::minLineGap);
    ASSERT_TRUE(on.isNumber());
    // The gap grows with the gloss font: a font size of 10 and a gap of 1 would give 13.5 + 6 =
    // 19.5.
    EXPECT_NEAR(on.asFloat(), 1.35f * metrics->fontSize + 6.0f * metrics->gap, 1e-3f);
    EXPECT_LT(lastPidShown(), lastWithout) << "wider gaps leave fewer lines on the page";
}

TEST_F(DecoratedSampleBook, GlossesAndSharedHighlightsAreLaidOutAndDrawnOverTheirWords) {
    // Glosses are switched on first, since this replaces the renderer and its page; the
    // decorations then go to the page that is drawn.
    openRenderer(true);
    installed_ = std::make_unique<ContentDecorationProvider>(document_);
    ContentDecorationProvider& provider = *installed_;
    ASSERT_EQ(document_->setDecorationProvider(&provider), SessionResult::Success);
    // Two glosses over one word: the second meets the first and stays off the page.
    provider.addDecoration(at(4), at(8), 4, std::make_shared<TalvenPayload>("a gloss", 0));
    provider.addDecoration(at(4), at(8), 4, std::make_shared<TalvenPayload>("hidden", 0));
    // The second argument of the payload is 1 here and 0 for the others, and it is what makes this
    // gloss one of low confidence.
    provider.addDecoration(at(60), at(64), 4, std::make_shared<TalvenPayload>("unsure", 1));
    // Long enough to cover several lines, which the checks on the caption and the marks below rely
    // on.
    provider.addDecoration(at(120), at(260), 3,
                           std::make_shared<CrowdMarkPayload>("12 highlights"));
    provider.addDecoration(at(300), at(310), 4, std::make_shared<TalvenPayload>("", 0));
    provider.applyPendingChanges();
    draw();
    expectGolden("sample_600x800_page1_glosses");

    const auto map = renderer_->getCurrentPage().getRenderDocPage()->getDecorationMap();
    ASSERT_NE(map, nullptr);
    std::vector<const DecorationMapTalvenItem*> glosses;
    const DecorationMapCrowdMarkItem* marks = nullptr;
    for (const auto& item : map->getItemList()) {
        if (const auto* g = dynamic_cast<const DecorationMapTalvenItem*>(item.get())) {
            glosses.push_back(g);
        }
        if (const auto* m = dynamic_cast<const DecorationMapCrowdMarkItem*>(item.get())) marks = m;
    }
    // Five decorations were added: the gloss at 4..8 and the one at 60..64 remain as glosses, in
    // that order, and the crowd mark is counted apart.
    ASSERT_EQ(glosses.size(), 2u) << "one of the two over one word, none without text";
    for (const DecorationMapTalvenItem* g : glosses) {
        const Rectangle word = g->getRectInfos().front().rect;
        // y grows downwards, so a bottom smaller than the word's top means that the gloss clears
        // its word.
        EXPECT_LT(g->getGlossRect().bottom(), word.top()) << "above its word";
        EXPECT_FALSE(g->isSplit());
        ASSERT_EQ(g->getConnectors().size(), 1u);
        EXPECT_FLOAT_EQ(g->getConnectors()[0].x, word.x);
        EXPECT_EQ(g->getCollisionRects().size(), 1u);
    }
    EXPECT_FALSE(glosses[0]->isLowConfidence());
    ASSERT_TRUE(glosses[1]->isLowConfidence());
    // The icon of an unsure gloss follows directly on its text, and its width equals the gloss's
    // height.
    EXPECT_FLOAT_EQ(glosses[1]->getIconRect().x, glosses[1]->getGlossRect().right());
    EXPECT_FLOAT_EQ(glosses[1]->getIconRect().width, glosses[1]->getGlossRect().height);
    ASSERT_NE(marks, nullptr);
    ASSERT_GE(marks->getLabelRects().size(), 2u) << "one mark per line";
    // The first label is the caption with its own height; the following one is a mark of fixed
    // height 10.
    EXPECT_FLOAT_EQ(marks->getLabelRects()[1].rect.height, 10.0f);
    EXPECT_GT(marks->getLabelRects()[0].rect.height, 0.0f) << "the caption's height";
    const Rectangle firstLine = marks->getRectInfos().front().rect;
    // Label i goes with the rectangle of line i: the mark sits 2.5 below the bottom of the second
    // line.
    EXPECT_FLOAT_EQ(marks->getLabelRects()[1].rect.y,
                    marks->getRectInfos()[1].rect.bottom() + 2.5f);
    EXPECT_GE(marks->getLabelRects()[0].rect.y, firstLine.bottom());
}

TEST_F(DecoratedSampleBook, APageKeepsItsSuppressedDecorationsOffAndFramesItsComponentsNotes) {
    installed_ = std::make_unique<ContentDecorationProvider>(document_);
    ContentDecorationProvider& provider = *installed_;
    ASSERT_EQ(document_->setDecorationProvider(&provider), SessionResult::Success);
    const uint32_t yellow = defineHighlight(0xFFFFFF00u);
    provider.addDecoration(at(0), at(10), yellow, nullptr);
    provider.addDecoration(at(50), at(60), yellow, nullptr);
    provider.addDecoration(at(20), at(30), 1, std::make_shared<NotesPayload>("framed", 0));
    provider.addDecoration(at(20), at(40), 1, std::make_shared<NotesPayload>("no component", 0));
    provider.applyPendingChanges();
    const auto page = renderer_->getCurrentPage().getRenderDocPage();
    ASSERT_NE(page, nullptr);
    // Just the positions 5 to 6 are hidden, yet the highlight over 0..10 is left out as a whole
    // because it meets them. The suppression names the highlight kind, so it does not touch the
    // notes.
    auto hidden = std::make_shared<qzsdk::__PositionSet>();
    info_->getPositionRanges(at(5), at(6), *hidden);
    page->suppressDecorations(StyleStorage::kHighlightKind, hidden);
    // Laid out as a component page, notes frame the component placed at their end.
    page->setLayoutKind(1);
    Container* component = page->getChildren().front();
    ASSERT_NE(component, nullptr);
    // Placed at the end of the note over 20..30. The other note ends at 40, where no component is
    // placed, and so it gets no item.
    page->addComponentPlacement(at(30), component);
    // The page kind, the placements and the suppression were set by hand, so a map made earlier
    // would not reflect them; it is dropped and built anew without drawing.
    page->releaseDecorationMap();
    const auto map = page->buildDecorationMap();
    ASSERT_NE(map, nullptr);
    std::vector<const DecorationMapItem*> items;
    for (const auto& item : map->getItemList()) {
        items.push_back(dynamic_cast<const DecorationMapItem*>(item.get()));
    }
    ASSERT_EQ(items.size(), 2u) << "the highlight over the hidden positions and the note without "
                                   "a component stay off";
    // Tells which of the two highlights survived, something the count alone would not show.
    EXPECT_EQ(items[0]->getFirst(), at(50));
    const auto* note = dynamic_cast<const DecorationNoteItem*>(items[1]);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isComponent());
    ASSERT_EQ(note->getRectInfos().size(), 1u);
    // The note's frame takes its width from the component, not from the text between 20 and 30.
    EXPECT_FLOAT_EQ(note->getRectInfos()[0].rect.width, component->getBorderBoxWidth());
    page->setLayoutKind(241);
}

TEST_F(DecoratedSampleBook, TheBarFollowsTheSelectionAndHighlightsSeveralWordsAtOnce) {
    AnnotationUI bar(document_);
    HeldSelection held;
    held.first = at(0);
    held.last = at(20);
    bar.selectionStarted(&held);
    EXPECT_FALSE(bar.isVisible()) << "hidden while the reader selects";
    // The plain style without handles needs both several words and mode 1. One word, mode 0 or a
    // null text each brings the handles and the other fill back.
    const struct {
        const char* text;
        uint8_t mode;
        bool handles;
        uint32_t fill;
    } updates[] = {
        {"two words", 1, false, 0x2F107010u},
        {"word", 1, true, 0x2F101010u},
        {"two words", 0, true, 0x2F101010u},
        {nullptr, 1, true, 0x2F101010u},  // a text that cannot be read counts as empty
    };
    for (const auto& u : updates) {
        held.text = u.text;
        held.mode = u.mode;
        bar.selectionUpdated(&held);
        ASSERT_FALSE(held.styles.empty());
        EXPECT_EQ(held.styles.back().handles, u.handles) << (u.text ? u.text : "null");
        EXPECT_EQ(held.styles.back().kind, 2);
        EXPECT_EQ(held.styles.back().fill, u.fill);
    }

    // One word in word mode: the range is kept for the buttons, the selection stays.
    held.text = "word";
    // The mode is still 1 from the last row of the table, so this is a single word in word mode.
    bar.selectionFinalized(&held);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.getSelectionFirst(), at(0));
    EXPECT_EQ(held.cleared, 0);
    PositionSpan* out = nullptr;
    EXPECT_EQ(bar.getProvider().getDecorations(at(0), at(20), 0, &out), 0u);

    // Several words in word mode: cleared and highlighted in yellow at once.
    held.text = "two words";
    // With the bar as listener, its own call to clearSelection leads back into selectionFinalized.
    // By then the text is empty and nothing is selected, so the inner call must not clear or
    // highlight again.
    held.setSelectionListener(&bar);
    bar.selectionFinalized(&held);
    EXPECT_EQ(held.cleared, 1);
    ASSERT_EQ(bar.getProvider().getDecorations(at(0), at(20), 0, &out), 1u);
    EXPECT_EQ(out[0].first, at(0));
    EXPECT_EQ(out[0].last, at(20));
    const auto style = StyleStorage::get(document_, false)->getStyle(out[0].styleId);
    ASSERT_NE(style, nullptr);
    // The bar's yellow is translucent: its alpha is 0xAA, two thirds of 0xFF.
    EXPECT_EQ(DecorationStyle::fromProperties(*style).backgroundColor, 0xAAFFFF00u);
    bar.getProvider().releaseDecorations(out, 1);
}

TEST_F(DecoratedSampleBook, TheRendererOwnsTheBarWhileTheSettingsSwitchItOn) {
    auto* impl = dynamic_cast<DocRenderImpl*>(renderer_);
    ASSERT_NE(impl, nullptr);
    // Default settings give no bar; it comes into being when annotationOverlay is switched on.
    EXPECT_EQ(impl->getAnnotationBar(), nullptr);
    ExperienceSettings on;
    on.annotationOverlay = true;
    ASSERT_EQ(renderer_->setExperienceSettings(on), SessionResult::Success);
    const auto bar = std::dynamic_pointer_cast<AnnotationUI>(impl->getAnnotationBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getView(), impl);
    EXPECT_EQ(impl->getInteractionHandler(), &bar->getClickListener())
        << "taps on decorations reach the bar's listener";
    EXPECT_EQ(impl->tapAnnotationBar(300.0f, 780.0f), -1) << "no selection, no bar";
    ASSERT_EQ(impl->getSelectionHandler()->setSelection(at(0), at(20), 0), 1001);
    // The bar takes its size and place from a draw, so the coordinates below can be read only
    // after it.
    draw();
    EXPECT_GT(bar->getBarHeight(), 0.0f);
    const float y = bar->getBarTop() + bar->getButtonSize() / 2;
    // Button 1 begins three button widths from the left edge, by the rule 2i + 1, and the half
    // button leads to its centre.
    const float x = bar->getBarLeft() + bar->getButtonSize() * 3 + bar->getButtonSize() / 2;
    bar->setSelectionRange(at(0), at(20));
    EXPECT_EQ(impl->tapAnnotationBar(x, y), 1) << "the yellow highlight button";
    auto* document = dynamic_cast<Document*>(document_);
    ASSERT_NE(document, nullptr);
    // Switching the bar on also makes its source the document's source, which is how its
    // highlights reach the page.
    EXPECT_EQ(document->getDecorationProvider(), &bar->getProvider());

    // A tap on that highlight reaches the bar's listener, which selects its range through the
    // renderer's selection handler.
    ASSERT_EQ(impl->getSelectionHandler()->clearSelection(), 1001);
    PositionSpan* made = nullptr;
    ASSERT_EQ(bar->getProvider().getDecorations(at(0), at(20), 0, &made), 1u);
    // Copied before the release on the next line, because the array must not be read once it has
    // been given back.
    const PositionSpan highlight = made[0];
    bar->getProvider().releaseDecorations(made, 1);
    LocationEvent onHighlight(Event::kTap, Point{x, y});
    ASSERT_NE(impl->getInteractionHandler(), nullptr);
    EXPECT_EQ(impl->getInteractionHandler()->onDecorationEvent(highlight, onHighlight), 1);
    qzsdk::Position first;
    qzsdk::Position last;
    // The listener selected through the renderer's real handler, so the range can be read back
    // from there; it had been cleared before the tap.
    ASSERT_EQ(impl->getSelectionHandler()->getSelectionRange(first, last), 1001);
    EXPECT_EQ(first, at(0));
    EXPECT_EQ(last, at(20));

    // The reader's tap that acts goes to the button under it while the bar is shown.
    ExperienceSettings withEvents = on;
    withEvents.annotationEvents = true;
    ASSERT_EQ(renderer_->setExperienceSettings(withEvents), SessionResult::Success);
    // Changing another setting while the overlay stays on keeps the same bar, so its range and
    // geometry survive.
    ASSERT_EQ(impl->getAnnotationBar(), bar);
    bar->setSelectionRange(at(30), at(40));
    // Button 2, by the same rule: 2 * 2 + 1 = 5 button widths from the left edge.
    const float blueX = bar->getBarLeft() + bar->getButtonSize() * 5 + bar->getButtonSize() / 2;
    draw();
    LocationEvent tapped(Event::kZoneTap, Point{blueX, y});
    impl->handleReaderEvent(tapped);
    PositionSpan* spans = nullptr;
    // The new range 30..40 lies apart from the earlier 0..20, so the first highlight cannot be
    // counted here.
    const size_t count = bar->getProvider().getDecorations(at(30), at(40), 0, &spans);
    EXPECT_EQ(count, 1u) << "the second highlight button";
    bar->getProvider().releaseDecorations(spans, count);

    ASSERT_EQ(renderer_->setExperienceSettings(ExperienceSettings()), SessionResult::Success);
    // The renderer has let go of the bar, though the object lives on through this test's own
    // pointer.
    EXPECT_EQ(impl->getAnnotationBar(), nullptr);
    EXPECT_EQ(impl->getInteractionHandler(), nullptr) << "the listener went with the bar";
    EXPECT_EQ(document->getDecorationProvider(), nullptr) << "taken back before the bar went";
    EXPECT_EQ(impl->getDecorationProvider(), nullptr);
    // Drawing must also work with no source set, after the bar's source was taken away.
    draw();
    // Switched on again, the bar goes with the renderer.
    ASSERT_EQ(renderer_->setExperienceSettings(on), SessionResult::Success);
    // The bar is left on deliberately, so TearDown destroys a renderer that still has one.
    ASSERT_NE(impl->getAnnotationBar(), nullptr);
    draw();
}

TEST_F(DecoratedSampleBook, TheNotebookButtonOpensTheRangeInAViewerUnlessViewersAreSuppressed) {
    auto* impl = dynamic_cast<DocRenderImpl*>(renderer_);
    ASSERT_NE(impl, nullptr);
    for (const bool suppressed : {false, true}) {
        SCOPED_TRACE(suppressed ? "suppressed" : "allowed");
        ExperienceSettings on;
        on.annotationOverlay = true;
        on.viewerSuppression = suppressed;
        // Each round starts with the overlay off and makes a new bar, as the end of the loop
        // switches it off again.
        ASSERT_EQ(renderer_->setExperienceSettings(on), SessionResult::Success);
        const auto bar = std::dynamic_pointer_cast<AnnotationUI>(impl->getAnnotationBar());
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(impl->getSelectionHandler()->setSelection(at(0), at(20), 0), 1001);
        draw();
        bar->setSelectionRange(at(0), at(120));
        const size_t last = bar->getButtons().size() - 1;
        ASSERT_EQ(bar->getButtons()[last]->getType(), 9);
        // With 11 buttons the last index is 10, so the button begins 21 widths from the left edge.
        const float x = bar->getBarLeft() + bar->getButtonSize() * static_cast<float>(2 * last + 1) +
                        bar->getButtonSize() / 2;
        const float y = bar->getBarTop() + bar->getButtonSize() / 2;
        // The tap reports the button's index in both rounds; suppression shows just in whether a
        // viewer opens.
        EXPECT_EQ(impl->tapAnnotationBar(x, y), static_cast<int>(last));
        EXPECT_EQ(impl->isViewerActive(), !suppressed);
        PositionSpan* spans = nullptr;
        EXPECT_EQ(bar->getProvider().getDecorations(at(0), at(120), 0, &spans), 0u)
            << "the source is left alone";
        // An open viewer is closed before the bar is switched off and before the next round asks
        // isViewerActive again.
        impl->closeViewerChain();
        ASSERT_EQ(renderer_->setExperienceSettings(ExperienceSettings()), SessionResult::Success);
    }
}

// The note icon of a light page: a dark square of 12 x 12 pixels.
class NoteSquareIcon : public Icon {
  public:
    // draw takes its width and height from this size, so the square is set in one place.
    NoteSquareIcon() { setNaturalSize(12.0, 12.0); }
    void draw(__AbstractCanvas& canvas, float x, float y) override {
        canvas.setColor(0xFF203060u);
        canvas.addRectangle(x, y, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
        canvas.fill();
    }
    static bool install(uint32_t index) {
        return cacheBuiltinIcon(index, std::make_shared<NoteSquareIcon>());
    }
};

// A note's icon stands over the upper part of its last character, not on the line's bottom.
TEST_F(DecoratedSampleBook, ANoteIconStandsOverTheUpperPartOfItsLastCharacter) {
    // Must be installed before the page is drawn, or the golden picture would not contain the
    // square.
    ASSERT_TRUE(NoteSquareIcon::install(10));
    installed_ = std::make_unique<ContentDecorationProvider>(document_);
    ContentDecorationProvider& provider = *installed_;
    ASSERT_EQ(document_->setDecorationProvider(&provider), SessionResult::Success);
    const uint32_t yellow = defineHighlight(0xFFFFFF00u);
    // Covers the same range as the note, so that its last rectangle shows where the line under the
    // icon lies.
    provider.addDecoration(at(0), at(40), yellow, nullptr);
    provider.addDecoration(at(0), at(40), 1, std::make_shared<NotesPayload>("a note", 0));
    provider.applyPendingChanges();
    draw();
    expectGolden("sample_600x800_page1_note");

    const auto page = renderer_->getCurrentPage().getRenderDocPage();
    ASSERT_NE(page, nullptr);
    const auto map = page->getDecorationMap();
    ASSERT_NE(map, nullptr);
    const DecorationNoteItem* note = nullptr;
    const DecorationMapItem* highlight = nullptr;
    for (const auto& item : map->getItemList()) {
        if (const auto* n = dynamic_cast<const DecorationNoteItem*>(item.get())) {
            note = n;
        } else {
            // Just one other decoration was added, so an item that is not the note must be the
            // highlight.
            highlight = dynamic_cast<const DecorationMapItem*>(item.get());
        }
    }
    ASSERT_NE(note, nullptr);
    ASSERT_NE(highlight, nullptr);
    // The range may wrap, and the note's icon belongs to its last character, so the rectangle of
    // the last line is the one to compare with.
    const Rectangle line = highlight->getRectInfos().back().rect;
    const Rectangle icon = note->getRectInfos().front().rect;
    EXPECT_GE(icon.x, line.right() - 1.0f) << "after the last character";
    // For a line from y = 100 to 130, the icon must end above 120 and, by the next check, below
    // 100.
    EXPECT_LT(icon.bottom(), line.bottom() - line.height / 3) << "raised off the line's bottom";
    EXPECT_GT(icon.bottom(), line.top()) << "still beside its line";
    // The cache outlives the fixture's objects, so the square is dropped to keep it out of later
    // tests.
    clearIconCache();
}

#endif

}  // namespace
}  // namespace qz
