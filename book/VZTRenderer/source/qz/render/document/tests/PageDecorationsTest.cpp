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
#include "qz/render/document/ContainerFactory.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/resources/AnnotationUI.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/resources/Payloads.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/session/DocumentPage.h"
#include "qz/render/session/ExperienceSettings.h"
#include "qz/render/session/IDocument.h"
#include "qz/render/session/LayoutSettings.h"
#include "qz/render/session/LocationEvent.h"
#include "qz/render/session/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qz/render/session/SessionResult.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "storage/BookFactory.h"

namespace qz {
namespace {

#if defined(QZ_SAMPLE_BOOK) && defined(QZ_DEVICE_FONT_DIR)

Container* makeDecoratedBookText(const std::shared_ptr<const RenderPropertyList>& style) {
    return new TextContent(style);
}

// What a decoration source told its listener.
class HeardChanges : public IContentDecorationListener {
  public:
    void decorationsChanged(const ChangedDecoration*, size_t added, const ChangedDecoration*,
                            size_t removed) override {
        heard.emplace_back(added, removed);
    }
    void decorationsInvalidated() override {}
    std::vector<std::pair<size_t, size_t>> heard;
};

// The sample book opened in a session with one 600x800 renderer on its first page.
class DecoratedSampleBook : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Session::initialize(SessionSettings()), SessionResult::Success);
        fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        fontaccess::FontSetup::updateFontCache();
        fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeDecoratedBookText);
        std::shared_ptr<qzsdk::IDigitalBook> book;
        ASSERT_EQ(qzsdk::BookFactory::getBook(QZ_SAMPLE_BOOK, book), 0);
        ASSERT_EQ(book->getBookPositionInfo(info_), 0);
        ASSERT_EQ(Session::openDocument(book, &document_), SessionResult::Success);
        LayoutSettings layout;
        layout.pageWidth.assign(600);
        layout.pageHeight.assign(800);
        layout.dpi = 167;
        layout.setMargin(Margin::Left, 24, SettingUnit::Points);
        layout.setMargin(Margin::Right, 24, SettingUnit::Points);
        layout.setMargin(Margin::Top, 30, SettingUnit::Points);
        layout.setMargin(Margin::Bottom, 36, SettingUnit::Points);
        ASSERT_EQ(document_->createDocumentRender(layout, RenderSettings(), ExperienceSettings(),
                                                  &renderer_),
                  SessionResult::Success);
        ASSERT_TRUE(renderer_->ensureCanvas(kBufferRGB24, 600, 800));
        ASSERT_TRUE(renderer_->goToFirstPage());
        ASSERT_EQ(info_->getPIDForPosition(renderer_->getCurrentPage().firstPosition(), firstPid_),
                  0);
    }
    void TearDown() override {
        if (renderer_ != nullptr) document_->destroyDocumentRender(renderer_);
        // Pages give their decoration records back to the source: it goes after them.
        installed_.reset();
        ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        if (document_ != nullptr) document_->release();
        info_.reset();
        Session::terminate();
    }

    // The position of the page's first character plus offset.
    qzsdk::Position at(unsigned offset) {
        qzsdk::Position p;
        EXPECT_EQ(info_->getPositionForPID(firstPid_ + offset, p), 0);
        return p;
    }

    // Draws the current page on white.
    void draw() {
        int64_t elapsed = 16000;
        EXPECT_EQ(renderer_->renderCurrentPage(&elapsed), 1001);
        renderer_->getCanvas()->fillWithColor(1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ(renderer_->renderPage(RenderSettings()), 1001);
    }

    void expectGolden(const std::string& name) {
        auto* drawn = dynamic_cast<__CairoCanvas*>(renderer_->getCanvas().get());
        ASSERT_NE(drawn, nullptr);
        qz::testing::expectGoldenPicture(
            std::filesystem::path(__FILE__).parent_path() / "golden" / "pages" / (name + ".png"),
            drawn->surface(), 24, 60);
    }

    uint32_t defineHighlight(uint32_t background) {
        auto style = qzsdk::createNewPropertyList(nullptr);
        style->setProperty(qzsdk::qzSymbol("text_background_color"),
                           qzsdk::PropertyValue::fromUnsignedInt(background), true);
        return document_->addCustomStyleKind1(*style);
    }

    IDocument* document_ = nullptr;
    DocumentRender* renderer_ = nullptr;
    std::unique_ptr<ContentDecorationProvider> installed_;
    std::shared_ptr<qzsdk::IBookPositionInfo> info_;
    unsigned firstPid_ = 0;
};

TEST_F(DecoratedSampleBook, TheSourceAnswersRangesAppliesChangesInOneStepAndTellsItsListener) {
    EXPECT_THROW(ContentDecorationProvider(nullptr), std::invalid_argument);
    ContentDecorationProvider provider(document_);
    HeardChanges listener;
    provider.setListener(&listener);
    PositionSpan* out = reinterpret_cast<PositionSpan*>(&listener);
    EXPECT_EQ(provider.getDecorations(at(0), at(100), 0, &out), 0u);
    EXPECT_EQ(out, nullptr);

    const uint32_t yellow = defineHighlight(0xFFFFFF00u);
    provider.addDecoration(at(0), at(10), yellow, nullptr);
    provider.addDecoration(at(5), at(20), 1, std::make_shared<NotesPayload>("a note", 0));
    provider.addDecoration(at(30), at(40), yellow, nullptr);
    EXPECT_EQ(provider.getDecorations(at(0), at(100), 0, &out), 0u) << "not applied yet";
    provider.applyPendingChanges();
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], (std::pair<size_t, size_t>{3, 0}));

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
        if (n != 0) ASSERT_NE(out, nullptr);
        provider.releaseDecorations(out, n);
    }

    // Removing a decoration and adding an equal one leaves the new one at the end.
    provider.removeDecoration({nullptr, at(0), at(10), yellow});
    provider.addDecoration(at(0), at(10), yellow, std::make_shared<NotesPayload>("new", 0));
    provider.removeDecoration({nullptr, at(0), at(11), yellow});  // none equal: nothing
    provider.applyPendingChanges();
    EXPECT_EQ(listener.heard.back(), (std::pair<size_t, size_t>{1, 1}));
    const size_t n = provider.getDecorations(at(0), at(100), 0, &out);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(out[2].first, at(0));
    EXPECT_NE(out[2].payload, nullptr);
    provider.releaseDecorations(out, n);

    provider.applyPendingChanges();
    EXPECT_EQ(listener.heard.back(), (std::pair<size_t, size_t>{0, 0})) << "told even so";
    provider.setListener(nullptr);
}

TEST_F(DecoratedSampleBook, TapsOnHighlightsSelectThemAndQueueTheirRemoval) {
    ContentDecorationProvider provider(document_);
    const uint32_t yellow = defineHighlight(0xFFFFFF00u);
    provider.addDecoration(at(0), at(10), yellow, nullptr);
    provider.addDecoration(at(20), at(30), 1, nullptr);
    provider.applyPendingChanges();
    ContentDecorationClickLogger logger;
    logger.setProvider(&provider);
    std::vector<std::pair<qzsdk::Position, qzsdk::Position>> selected;
    logger.setSelectionHandler([&selected](const qzsdk::Position& a, const qzsdk::Position& b,
                                           int) { selected.emplace_back(a, b); });
    logger.setStyleStorage(StyleStorage::get(document_, false));
    const Event tap(Event::kTap);
    EXPECT_EQ(logger.onDecorationEvent({nullptr, at(0), at(10), 0}, tap), 0);
    EXPECT_EQ(logger.onDecorationEvent({nullptr, at(20), at(30), 1}, tap), 1);
    EXPECT_TRUE(selected.empty()) << "a note is neither selected nor removed";
    EXPECT_EQ(logger.onDecorationEvent({nullptr, at(0), at(10), yellow}, tap), 1);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].first, at(0));
    PositionSpan* out = nullptr;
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
    ASSERT_NE(yellow, blue);
    provider.addDecoration(at(0), at(40), yellow, nullptr);
    provider.addDecoration(at(120), at(300), blue, nullptr);
    provider.applyPendingChanges();
    draw();
    expectGolden("sample_600x800_page1_highlights");

    const auto page = renderer_->getCurrentPage().getRenderDocPage();
    ASSERT_NE(page, nullptr);
    const auto map = page->getDecorationMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->size(), 2u);
    const PositionSpan* first = map->getItemList().front()->getDecoration();
    const PositionSpan* second = map->getItemList().back()->getDecoration();
    EXPECT_EQ(first->styleId, yellow);
    EXPECT_EQ(second->styleId, blue);
    EXPECT_GE(map->getItemList().back()->getRectInfos().size(), 2u) << "several lines";
    for (const RectInfo& r : map->getItemList().back()->getRectInfos()) {
        EXPECT_EQ(r.contentType, 19);
        EXPECT_TRUE(r.horizontal);
    }

    provider.removeDecoration({nullptr, at(0), at(40), yellow});
    provider.removeDecoration({nullptr, at(120), at(300), blue});
    provider.applyPendingChanges();
    draw();
    expectGolden("sample_600x800_page1");
}

TEST_F(DecoratedSampleBook, TheAnnotationBarLaysOutItsButtonsAndAppliesThemToTheSelection) {
    AnnotationUI bar(document_);
    __CairoCanvas canvas(600, 800, kBufferRGB24, nullptr, 0);
    bar.draw(canvas, 72.0f);
    EXPECT_FLOAT_EQ(bar.getBarHeight(), 21.6f);
    EXPECT_FLOAT_EQ(bar.getButtonSize(), 10.8f);
    EXPECT_FLOAT_EQ(bar.getBarWidth(), 248.4f);
    EXPECT_FLOAT_EQ(bar.getBarLeft(), (600.0f - 248.4f) / 2.0f);
    EXPECT_NEAR(800.0f - bar.getBarTop(), 25.92f, 1e-3f);
    ASSERT_EQ(bar.getButtons().size(), 11u);
    const float secondLeft = bar.getButtons()[1]->left;
    bar.draw(canvas, 72.0f);
    EXPECT_EQ(bar.getButtons()[1]->left, secondLeft) << "the same geometry";

    // A tap on the centre of a button applies it to the selected range.
    auto centre = [&bar](int i) {
        return std::pair<float, float>{bar.getBarLeft() +
                                           bar.getButtonSize() * static_cast<float>(2 * i + 1) +
                                           bar.getButtonSize() / 2,
                                       bar.getBarTop() + bar.getButtonSize() / 2};
    };
    bar.setSelectionRange(at(0), at(20));
    PositionSpan* out = nullptr;
    const auto [hx, hy] = centre(1);
    EXPECT_EQ(bar.tap(hx, hy, 2.0f), 1);
    const auto [nx, ny] = centre(5);
    EXPECT_EQ(bar.tap(nx, ny, 2.0f), 5);
    ASSERT_EQ(bar.getProvider().getDecorations(at(0), at(20), 0, &out), 2u);
    EXPECT_EQ(StyleStorage::resolveStyleId(*StyleStorage::get(document_, false), out[0].styleId),
              StyleStorage::kHighlightKind);
    EXPECT_EQ(out[1].styleId, 1u);
    ASSERT_NE(dynamic_cast<NotesPayload*>(out[1].payload.get()), nullptr);
    bar.getProvider().releaseDecorations(out, 2);
    EXPECT_EQ(bar.tap(hx, hy + 30.0f, 2.0f), -1) << "below the bar";
    const auto [dx, dy] = centre(0);
    EXPECT_EQ(bar.tap(dx, dy, 2.0f), 0);
    EXPECT_EQ(bar.getProvider().getDecorations(at(0), at(20), 0, &out), 0u) << "deleted";
    bar.setVisible(false);
    EXPECT_EQ(bar.tap(dx, dy, 2.0f), -1);
}

#endif

}  // namespace
}  // namespace qz
