// A shown container tree: events and location events reach the container before its children
// and the top-most child first, image loaders are driven through the tree, pan-and-zoom
// handlers are stepped and reset, the tree is released into the container cache, and
// positions, directions and tap zones are answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContainerFixture.h"
#include "model/IBookPositionInfo.h"
#include "qz/render/resources/AbstractImageLoader.h"
#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/layout/ContainerCache.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/LayoutNodes.h"
#include "qzsdk/IDigitalBook.h"

namespace {

using namespace qztest;
using qz::Container;
using qzsdk::qzSymbol;
namespace csym = qz::csym;

constexpr qzsdk::SymbolID kCover = 70001;  // symbols of a book of its own
constexpr qzsdk::SymbolID kPng = 70002;

class RecordingLoader : public qz::AbstractImageLoader {
  public:
    RecordingLoader(std::string name, std::vector<std::string>* log, bool handles = false)
        : name_(std::move(name)), log_(log), handles_(handles) {}
    void updateQuality(const std::shared_ptr<qz::RenderingState>&, int, int) override {
        log_->push_back("update " + name_);
    }
    void notify(int) override { log_->push_back("notify " + name_); }
    bool handleEvent(const std::shared_ptr<qz::RenderingState>&, const qz::Event&) override {
        log_->push_back("event " + name_);
        return handles_;
    }
    bool handleLocationEvent(const std::shared_ptr<qz::RenderingState>&, const qz::LocationEvent&,
                             const qz::Point&) override {
        log_->push_back("location " + name_);
        return !handles_;  // a handling loader stops the dispatch
    }
    void detach() override { log_->push_back("detach " + name_); }
    int getLoadState() const override { return state; }
    bool isReady() const override { return ready; }
    bool isGray() const override { return true; }
    void setSelectionAccessible(bool accessible) override { selectable = accessible; }
    qzsdk::SymbolID getResourceId() const override { return 0; }

    int state = 0;
    bool ready = true;
    bool selectable = false;

  private:
    std::string name_;
    std::vector<std::string>* log_;
    bool handles_;
};

class Renderer : public qz::DocumentRender {
  public:
    bool supportsViewer(int kind) const override { return kind == kPanZoomViewer && viewers; }
    bool isSelectionEnabled() const override { return selection; }
    std::shared_ptr<qz::RenderingState> getRenderingState() const override { return nullptr; }
    const qz::ExperienceSettings* getExperienceSettings() const override { return &settings; }
    std::shared_ptr<qz::ImageManager> getImageManager() const override { return images; }

    bool viewers = true;
    bool selection = false;
    qz::ExperienceSettings settings;
    std::shared_ptr<qz::ImageManager> images;
};

class OneFormatImages : public qz::ImageManager {
  public:
    qzsdk::SymbolID getResourceFormat(qzsdk::SymbolID) override { return kPng; }
    std::pair<float, float> getResourceSize(qzsdk::SymbolID) override { return {10, 10}; }
};

class CountingHandler : public qz::PanZoomHandler {
  public:
    CountingHandler(Container* owner, bool running) : PanZoomHandler(owner), running_(running) {}
    bool step(double) override {
        ++steps;
        return running_;
    }
    int steps = 0;

  private:
    bool running_;
};

class RecordingCache : public qz::ContainerCache {
  public:
    bool put(Container* c, const qzsdk::Position&) override {
        if (c == nullptr) return false;
        kept.emplace_back(c);
        return true;
    }
    void dropElement(const qzsdk::Position&) override {}
    Container* take(const qzsdk::Position&) override { return nullptr; }
    std::vector<std::unique_ptr<Container>> kept;
};

Container* child(Container& parent, Props props = {}) {
    Container* c = parent.adoptChild(make(props));
    c->setParent(&parent);
    return c;
}

qzsdk::Position at(qzsdk::ElementID id, uint32_t offset = 0) {
    return qzsdk::Position(id, qzsdk::ElementOffset::scalar(offset));
}

TEST_F(ContainerTest, EventsReachTheContainerFirstThenTheTopMostChild) {
    std::vector<std::string> log;
    auto root = make();
    root->setSize(100, 100);
    root->setImageLoader(std::make_shared<RecordingLoader>("root", &log));
    Container* first = child(*root);
    Container* last = child(*root);
    for (auto [c, name] : {std::pair{first, "first"}, std::pair{last, "last"}}) {
        c->setSize(10, 10);
        c->setImageLoader(std::make_shared<RecordingLoader>(name, &log, true));
    }
    EXPECT_TRUE(root->handleEvent(qz::Event(qz::Event::kTap)));
    EXPECT_EQ(log, (std::vector<std::string>{"event root", "event last"}));

    log.clear();
    EXPECT_FALSE(root->dispatchLocationEvent(qz::LocationEvent(10), {1, 1}));
    EXPECT_EQ(log, (std::vector<std::string>{"location root", "location last"}));

    log.clear();
    root->setStateFlag(Container::kVisible, false);
    EXPECT_FALSE(root->handleEvent(qz::Event(qz::Event::kTap)));
    EXPECT_TRUE(root->dispatchLocationEvent(qz::LocationEvent(10), {1, 1}));
    root->updateImageLoaders(1, 2, 3);
    EXPECT_TRUE(log.empty());

    // Notifying and detaching reach every loader in order, visible or not.
    root->notifyImageLoaders(1);
    root->detachImageLoaders();
    EXPECT_EQ(log, (std::vector<std::string>{"notify root", "notify first", "notify last",
                                             "detach root", "detach first", "detach last"}));
}

TEST_F(ContainerTest, ImageStatesAndReadinessComeFromTheLoaders) {
    std::vector<std::string> log;
    auto root = make();
    EXPECT_TRUE(root->areImagesLoaded());  // nothing to load
    EXPECT_FALSE(root->queryImageLoaders());
    Container* pictured = child(*root);
    auto loader = std::make_shared<RecordingLoader>("p", &log);
    loader->state = 1;
    pictured->setImageLoader(loader);
    EXPECT_TRUE(root->areImagesInState(2));  // a loader counts as loaded in any state
    EXPECT_TRUE(root->areImagesInState(1));
    EXPECT_FALSE(root->areImagesInState(3));
    loader->ready = false;
    EXPECT_TRUE(root->queryImageLoaders());
    pictured->setStateFlag(Container::kVisible, false);
    EXPECT_FALSE(root->queryImageLoaders());
    EXPECT_TRUE(root->areImagesInState(3));
}

TEST_F(ContainerTest, AnimationsStepEveryChildAndDeactivationResetsTheZoom) {
    auto root = make();
    Container* a = child(*root);
    Container* b = child(*root);
    auto running = std::make_shared<CountingHandler>(a, true);
    auto idle = std::make_shared<CountingHandler>(b, false);
    a->setPanZoomHandler(running);
    b->setPanZoomHandler(idle);
    EXPECT_TRUE(root->stepAnimations(0.1));
    EXPECT_EQ(running->steps, 1);
    EXPECT_EQ(idle->steps, 1);  // stepped after a running sibling

    idle->setOffsetAndScale(3, 4, 2.5);
    idle->setBusy(true);
    EXPECT_TRUE(root->isPanZoomBusy());
    root->setActive(true);
    EXPECT_DOUBLE_EQ(idle->getScale(), 2.5);
    root->setActive(false);
    EXPECT_DOUBLE_EQ(idle->getScale(), 1.0);
    EXPECT_FALSE(root->isPanZoomBusy());

    qz::PanZoomViewport& made = root->ensureComponent();
    EXPECT_EQ(&made, root->getPanZoomHandler().get());
    EXPECT_TRUE(root->getOrientedProperties().getProperty(csym::kClip).asBool());
}

TEST_F(ContainerTest, OrdinalsMemoryAndRelease) {
    auto root = make();
    child(*root, {{csym::kOrdinal, qzsdk::PropertyValue::fromUnsignedInt(3)}});
    child(*root, {{csym::kOrdinal, qzsdk::PropertyValue::fromUnsignedInt(1)}});
    std::vector<qz::OrdinalEntry> table;
    root->registerOrdinal(table);
    // The lower ordinal keeps the entry of the higher one.
    EXPECT_EQ(table.size(), 3u);
    EXPECT_NE(table[2].properties, nullptr);
    EXPECT_NE(table[0].properties, nullptr);

    auto lone = make();
    EXPECT_EQ(lone->estimateMemoryUsage(), 412 + lone->getPropertyList()->estimateMemoryUse());

    RecordingCache cache;
    Container* middle = child(*root);
    child(*middle);
    root->releaseResources(cache);
    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_EQ(cache.kept.size(), 4u);  // every descendant, not the root
    for (const auto& c : cache.kept) EXPECT_EQ(c->getParent(), nullptr);
}

TEST_F(ContainerTest, PositionsDirectionsAndPaths) {
    auto root = make();
    Container::setElementId(root.get(), 5);
    Container* rtl = child(*root, {{qzSymbol("direction"), symbol(qzSymbol("rtl"))}});
    Container::setElementId(rtl, 7);
    Container* plain = child(*root);
    Container::setElementId(plain, 8);

    EXPECT_EQ(rtl->getDirectionAt(at(7)), 1);
    EXPECT_EQ(rtl->getDirectionAt(at(8)), 2);  // not its element
    EXPECT_EQ(plain->getDirectionAt(at(8)), 2);

    const auto range = root->getPositionRange();
    EXPECT_EQ(range.second.getElementOffset().value(), 1u);  // one position

    std::vector<Container*> path;
    EXPECT_TRUE(root->findPathToPosition(at(8), path));
    EXPECT_EQ(path, (std::vector<Container*>{plain, root.get()}));
    EXPECT_FALSE(root->findPathToPosition(at(9), path));

    std::vector<qz::Rectangle> rects;
    plain->collectRectsInRange(at(8), at(8), rects);
    EXPECT_TRUE(rects.empty());  // no size, nothing
    qzsdk::__PositionSet none;
    int first = -1, last = -1;
    EXPECT_EQ(root->collectRectsForPositions(at(8), at(8), none, rects, nullptr, {}, &first, &last),
              1005);
    EXPECT_TRUE(rects.empty());
}

TEST_F(ContainerTest, TheRendererGivesTapZonesSelectionAndViewers) {
    auto page = make<qz::RenderDocPage>({{qzSymbol("pan_zoom_viewer"), symbol(csym::kEnabled)}});
    page->setSize(600, 100);
    Renderer renderer;
    renderer.settings.fractionA = 0.5f;
    renderer.settings.fractionB = 0.1f;
    page->setDocumentRender(&renderer);
    EXPECT_EQ(qz::ContainerUtils::getTapZone(page.get(), {250, 0}), 0);
    EXPECT_EQ(qz::ContainerUtils::getTapZone(page.get(), {545, 0}), 1);
    EXPECT_EQ(qz::ContainerUtils::getTapZone(page.get(), {400, 0}), 2);

    std::vector<std::string> log;
    auto loader = std::make_shared<RecordingLoader>("p", &log);
    page->setImageLoader(loader);
    page->getImageLoader();
    EXPECT_FALSE(loader->selectable);  // cached from the renderer's switch once
    renderer.selection = true;
    page->getImageLoader();
    EXPECT_FALSE(loader->selectable);

    EXPECT_TRUE(page->isPanZoomViewerEnabled());
    EXPECT_EQ(page->hitTestComponent(qz::LocationEvent(qz::Event::kTap), {1, 1}).handled, 1);
    renderer.viewers = false;
    EXPECT_FALSE(page->isPanZoomViewerEnabled());
}

TEST_F(ContainerTest, ABackgroundImageGetsItsLoaderOnAPage) {
    Renderer renderer;
    renderer.images = std::make_shared<OneFormatImages>();
    auto page = make<qz::RenderDocPage>();
    page->setDocumentRender(&renderer);
    const Props pictureStyle = {
        {csym::kBackgroundImage, qzsdk::PropertyValue::fromBookSymbol(kCover)}};
    Container* raw = page->adoptChild(make(pictureStyle));
    raw->applyProperties(page.get(), nullptr);
    const auto loader = std::dynamic_pointer_cast<qz::VariableQualityImage>(raw->getImageLoader());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->getResourceId(), kCover);
    EXPECT_EQ(loader->getFormat(), kPng);
    EXPECT_DOUBLE_EQ(loader->getScale(), 1.0);

    auto lone = make(pictureStyle);  // no page: no loader
    lone->applyProperties(nullptr, nullptr);
    EXPECT_EQ(lone->getImageLoader(), nullptr);
}

class AnchorView : public qz::ContentView {
  public:
    using qz::ContentView::ContentView;
    bool scrollToAnchor(const qzsdk::Position& p) override {
        anchors.push_back(p.getElementID());
        return true;
    }
    std::vector<qzsdk::ElementID> anchors;
};

TEST_F(ContainerTest, ScrollingToAPositionMovesTheZoomableAncestor) {
    auto view = std::make_unique<AnchorView>(listWith({}));
    auto handler = std::make_shared<qz::PanZoomHandler>(view.get());
    handler->setViewportSize(600, 800, false);
    handler->setExtent(600, 2000);  // content taller than the view, so it can scroll
    view->setPanZoomHandler(handler);
    Container* line = child(*view);
    Container::setElementId(line, 8);
    line->setPositionOffset(0, 300);

    EXPECT_FALSE(view->scrollToPosition(at(9)));  // nothing holds it
    EXPECT_TRUE(view->anchors.empty());
    EXPECT_TRUE(view->scrollToPosition(at(8)));
    EXPECT_DOUBLE_EQ(handler->getOffset().second, 300);
    EXPECT_EQ(view->anchors, (std::vector<qzsdk::ElementID>{8}));
    EXPECT_FALSE(view->scrollToPosition(at(8)));  // already there
}

// A book that only answers reading-order values: every position of an element counts the
// element's value, and element 13 has none.
class ReadingOrderBook : public qzsdk::IDigitalBook {
    struct Info : qzsdk::IBookPositionInfo {
        int getPIDForPosition(qzsdk::Position const& p, unsigned& pid) override {
            if (p.getElementID() == 13) return 13;
            pid = p.getElementID() == 6 ? 100u : p.getElementID() == 7 ? 100u : 50u;
            return 0;
        }
    };

  public:
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 15; }
    int getCategorisedMetadata(char const*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 15;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>&) override { return 15; }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>& out) override {
        out = std::make_shared<Info>();
        return 0;
    }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 15; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return nullptr; }
};

std::unique_ptr<qz::StandardContainer> inBook(ReadingOrderBook& book, qzsdk::ElementID id, float w,
                                              float h) {
    auto list = std::make_shared<qzsdk::__PropertyList>(&book);
    list->setProperty(csym::kSelection, symbol(csym::kEnabled), true);
    auto c = std::make_unique<qz::StandardContainer>(
        std::make_shared<qz::RenderPropertyList>(nullptr, list));
    Container::setElementId(c.get(), id);
    c->setSize(w, h);
    return c;
}

TEST_F(ContainerTest, RectanglesOfAPositionSetKnowTheirFirstAndLast) {
    ReadingOrderBook book;
    auto root = inBook(book, 5, 0, 0);
    Container* shorter = root->adoptChild(inBook(book, 6, 10, 20));
    Container* taller = root->adoptChild(inBook(book, 7, 10, 40));
    shorter->setParent(root.get());
    taller->setParent(root.get());
    qzsdk::__PositionSet set;
    for (qzsdk::ElementID id : {6u, 7u}) {
        set.add(qzsdk::PositionRange(at(id), qzsdk::ElementOffset::scalar(1)));
    }
    std::vector<qz::Rectangle> rects;
    std::vector<const Container*> holders;
    int first = -1, last = -1;
    EXPECT_EQ(root->collectRectsForPositions(at(6), at(7), set, rects, &holders, {}, &first, &last),
              1001);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(holders, (std::vector<const Container*>{shorter, taller}));
    EXPECT_EQ(first, 1);  // same reading-order value: the taller one
    EXPECT_EQ(last, 1);

    // Without both index outputs nothing is tracked and the book is not asked.
    Container* unknown = root->adoptChild(inBook(book, 13, 10, 10));
    unknown->setParent(root.get());
    set.add(qzsdk::PositionRange(at(13), qzsdk::ElementOffset::scalar(1)));
    EXPECT_EQ(root->collectRectsForPositions(at(6), at(7), set, rects, nullptr, {}, nullptr, &last),
              1001);
    EXPECT_EQ(rects.size(), 3u);
    try {
        root->collectRectsForPositions(at(6), at(7), set, rects, nullptr, {}, &first, &last);
        ADD_FAILURE() << "a book failure must raise";
    } catch (const qz::QZException& e) {
        EXPECT_STREQ(e.what(), "getContainerRects:2998");
        EXPECT_EQ(rects.size(), 3u);  // what was appended before stays
    }
}

TEST_F(ContainerTest, PointRangesGiveRectanglesOfTheirCorners) {
    auto fit = make<qz::Scale2FitContainer>();
    fit->setSize(200, 100);
    Container::setElementId(fit.get(), 4);
    const auto point = [](double x, double y) {
        return qzsdk::Position(4, qzsdk::ElementOffset(x, y));
    };
    qzsdk::__PositionSet none;
    std::vector<qz::Rectangle> rects;
    int first = 7, last = 7;
    EXPECT_EQ(fit->collectRectsForPositions(point(10, 20), point(60, 70), none, rects, nullptr, {},
                                            &first, &last),
              1001);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].x, 20);  // percentages of the content size
    EXPECT_FLOAT_EQ(rects[0].y, 20);
    EXPECT_FLOAT_EQ(rects[0].width, 100);
    EXPECT_FLOAT_EQ(rects[0].height, 50);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);

    first = last = 7;
    EXPECT_EQ(fit->collectRectsForPositions(point(30, 20), point(30, 70), none, rects, nullptr, {},
                                            &first, &last),
              1001);
    EXPECT_TRUE(rects.empty());  // both corners share an x
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 7);
}

TEST_F(ContainerTest, ColourUseComesFromFillsBordersOutlinesAndLoaders) {
    const auto colour = [](uint32_t argb) { return qzsdk::PropertyValue::fromUnsignedInt(argb); };
    struct Case {
        const char* what;
        Props props;
        float fillOpacity;
        bool bordered;
        bool expected;
    };
    const Case cases[] = {
        {"plain", {}, -1, false, false},
        {"red fill", {{csym::kFillColor, colour(0xFFFF0000)}}, 1, false, true},
        {"red fill, no opacity", {{csym::kFillColor, colour(0xFFFF0000)}}, 0, false, false},
        {"grey fill", {{csym::kFillColor, colour(0xFF808080)}}, 1, false, false},
        {"red border", {{qzSymbol("border_color_left"), colour(0xFFFF0000)}}, -1, true, true},
        {"red border, no style",
         {{qzSymbol("border_color_left"), colour(0xFFFF0000)}},
         -1,
         false,
         false},
        {"blue outline",
         {{csym::kOutlineStyle, symbol(qzSymbol("solid"))},
          {csym::kOutlineColor, colour(0xFF0000FF)}},
         -1,
         false,
         true},
        {"hidden red fill",
         {{csym::kFillColor, colour(0xFFFF0000)}, {csym::kVisibility, qzsdk::PropertyValue::False}},
         1,
         false,
         false},
    };
    for (const auto& k : cases) {
        auto c = make(k.props);
        c->mutableBoxModel().setFillOpacity(k.fillOpacity);
        if (k.bordered) c->mutableBoxModel().setBorderStyle(1, qzSymbol("solid"));
        EXPECT_EQ(c->usesColor(), k.expected) << k.what;
    }
    std::vector<std::string> log;
    auto pictured = make();
    pictured->setImageLoader(std::make_shared<RecordingLoader>("p", &log));
    EXPECT_FALSE(pictured->usesColor());  // its loader is grey
}

TEST_F(ContainerTest, VirtualPanelsAnswerTheActivationEvent) {
    auto on = make({{qzSymbol("virtual_panel"), symbol(csym::kEnabled)}});
    auto named = make({{qzSymbol("activate"), symbol(qzSymbol("left"))}});
    auto off = make();
    EXPECT_TRUE(on->isVirtualPanelEnabled(qz::LocationEvent(qz::Event::kActivate)));
    EXPECT_FALSE(on->isVirtualPanelEnabled(qz::LocationEvent(qz::Event::kTap)));
    EXPECT_TRUE(named->isVirtualPanelEnabled(qz::LocationEvent(qz::Event::kActivate)));
    EXPECT_FALSE(off->isVirtualPanelEnabled(qz::LocationEvent(qz::Event::kActivate)));
}

TEST_F(ContainerTest, LayoutNodesFollowTheContainerClasses) {
    EXPECT_EQ(qz::ContainerUtils::buildLayoutNode(nullptr, nullptr), nullptr);
    auto page = make<qz::RenderDocPage>();
    page->setSize(300, 400);
    Container::setElementId(page.get(), 3);
    Container* plain = page->adoptChild(make());
    Container* table = page->adoptChild(make<qz::TableContainer>());
    Container* image = page->adoptChild(make<qz::ImageContent>());
    Container::setElementId(image, 9);
    page->adoptChild(make<qz::TableViewerButton>());
    page->adoptChild(make<qz::TableRow>());  // built by its table's builder: no node
    table->adoptChild(make<qz::TableCell>());
    (void)plain;

    auto root = qz::ContainerUtils::buildLayoutNode(page.get(), nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<const qzlayout::IContainer*>(root.get()), nullptr);
    EXPECT_EQ(root->getPosition().getElementID(), 3u);
    EXPECT_FLOAT_EQ(root->getContentSize().first, 300);
    const auto& kids = root->getChildren();
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_NE(dynamic_cast<const qzlayout::IContainer*>(kids.at(0)), nullptr);
    EXPECT_NE(dynamic_cast<const qzlayout::ITable*>(kids.at(1)), nullptr);
    EXPECT_TRUE(kids.at(1)->getChildren().empty());
    const auto* picture = dynamic_cast<const qzlayout::IExternalResource*>(kids.at(2));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getElementId(), 9u);
    EXPECT_NE(dynamic_cast<const qzlayout::IIcon*>(kids.at(3)), nullptr);
    for (uint32_t i = 0; i < kids.size(); ++i) EXPECT_EQ(kids.at(i)->getParent(), root.get());
}

}  // namespace
