// Content views over a page of the sample book: opened by the factory, driven by recorded
// gestures and frames, closed by zooming back; the page's own pan and zoom handlers leave
// gestures to an open view.
#include <gtest/gtest.h>

#if defined(QZ_SAMPLE_BOOK) && defined(QZ_DEVICE_FONT_DIR)

#include <cmath>

#include <string>
#include <vector>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/ContentView.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/render/session/tests/SampleBookRenderer.h"

namespace {

using ContentViewTest = qz::testing::SampleBookRenderer;

std::unique_ptr<qz::Container> content(const char* panels) {
    auto style = std::make_shared<qz::RenderPropertyList>(nullptr);
    auto made = std::make_unique<qz::StandardContainer>(style);
    if (panels != nullptr) {
        made->getOrientedProperties().setProperty(
            qzsdk::qzSymbol("virtual_panel"),
            qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("enabled")), true);
    }
    made->setSize(300, 400);
    return made;
}

// A picture page: one picture filling a 600 by 800 content, read in four quarters.
std::unique_ptr<qz::Container> picturePage() {
    auto made = content("enabled");
    made->setSize(600, 800);
    auto* picture = made->adoptChild(
        std::make_unique<qz::StandardContainer>(std::make_shared<qz::RenderPropertyList>(nullptr)));
    picture->setParent(made.get());
    picture->setSize(600, 800);
    return made;
}

qz::VirtualPanelContentView* openPanels(const std::shared_ptr<qz::PageStateSet>& set) {
    const auto opened = qz::openContentView(set, picturePage(), nullptr,
                                            qz::LocationEvent(1, qz::Point{0, 0}), qz::Point{0, 0});
    return dynamic_cast<qz::VirtualPanelContentView*>(opened.get());
}

// The navigation notifications a panel view sends, in order.
class PanelObserver : public qz::Callbacks::Navigation::Handler {
  public:
    void onBeforeTurnForward(const qz::DocumentPage&) override { heard.push_back("before+"); }
    void onBeforeTurnBackward(const qz::DocumentPage&) override { heard.push_back("before-"); }
    void onTurnedForward(const qz::DocumentPage&, const qz::DocumentPage&) override {
        heard.push_back("turned+");
    }
    void onTurnedBackward(const qz::DocumentPage&, const qz::DocumentPage&) override {
        heard.push_back("turned-");
    }
    void onPanelPage(const qz::DocumentPage&) override { heard.push_back("preview ended"); }
    void onViewPageShown() override { heard.push_back("zoom changed"); }
    std::vector<std::string> take() { return std::exchange(heard, {}); }
    std::vector<std::string> heard;
};

TEST_F(ContentViewTest, TheFactoryOpensAPanelViewOnlyForEnabledPanels) {
    const auto set = renderer_->getCurrentPage().getPageStateSet();
    ASSERT_TRUE(set);
    const qz::LocationEvent press(1, qz::Point{0, 0});
    for (const bool panels : {false, true}) {
        const auto view = qz::openContentView(set, content(panels ? "enabled" : nullptr), nullptr,
                                              press, qz::Point{0, 0});
        ASSERT_TRUE(view);
        EXPECT_EQ(dynamic_cast<qz::VirtualPanelContentView*>(view.get()) != nullptr, panels);
        EXPECT_EQ(view->getContentType(), 20);
        EXPECT_FALSE(view->allowsSelection());
        EXPECT_EQ(view->getChildren().size(), 1u);
        EXPECT_EQ(set->getActiveContentView(), view);
        EXPECT_DOUBLE_EQ(view->getDoubleTapZoom(), 2 * view->getBaseZoom());
    }
    EXPECT_FALSE(qz::openContentView(set, nullptr, nullptr, press, qz::Point{0, 0}));
}

// Content of the book opened in a view is laid out afresh at the view's size through a layout
// state of its own: a text content of the page gets the lines of its story again.
TEST_F(ContentViewTest, BookContentIsLaidOutAfreshInTheView) {
    const auto set = renderer_->getCurrentPage().getPageStateSet();
    ASSERT_TRUE(set && set->getSectionContext());
    const qz::Container* shown = lines_.front()->getParent();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->getStructure());
    const auto state = qz::LayoutState::create(set->getSectionContext());
    auto fresh = state->buildContainer(shown->getStructure(), nullptr);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->getChildren().empty());
    // The view takes over the flag of the page it was opened from.
    auto* sourcePage = dynamic_cast<qz::RenderDocPage*>(shown->getRootContainer());
    ASSERT_NE(sourcePage, nullptr);
    sourcePage->setPageFlag(5);
    const auto view = qz::openContentView(set, std::move(fresh), shown,
                                          qz::LocationEvent(1, qz::Point{0, 0}), qz::Point{0, 0});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getPageFlag(), 5);
    ASSERT_EQ(view->getChildren().size(), 1u);
    const qz::Container* laid = view->getChildren().front();
    EXPECT_EQ(laid->getElementId(), shown->getElementId());
    EXPECT_EQ(laid->getContentType(), shown->getContentType());
    // The story's lines from its start.
    EXPECT_GE(laid->getChildren().size(), 3u);
    EXPECT_EQ(laid->getChildren().front()->getContentType(), 19);
}

// The renderer opens a view over the element under a point of its page and tells observers;
// a point over no content opens none.
TEST_F(ContentViewTest, TheRendererOpensAViewOverTheContentUnderAPoint) {
    const auto set = renderer_->getCurrentPage().getPageStateSet();
    const auto page = renderer_->getCurrentPage().getRenderDocPage();
    ASSERT_TRUE(set && page);
    const qz::LocationEvent press(1, qz::Point{0, 0});
    EXPECT_FALSE(renderer_->openContentView(qz::Point{-50, -50}, press));
    EXPECT_FALSE(set->getActiveContentView());
    const qz::Container* line = lines_.front();
    const qz::Rectangle box = line->getMarginRect(page.get(), true);
    const qz::Point inside{box.x + box.width / 2, box.y + box.height / 2};
    ASSERT_TRUE(renderer_->openContentView(inside, press));
    const auto view = std::dynamic_pointer_cast<qz::ContentView>(set->getActiveContentView());
    ASSERT_TRUE(view);
    ASSERT_EQ(view->getChildren().size(), 1u);
    EXPECT_EQ(view->getChildren().front()->getElementId(), line->getParent()->getElementId());
    EXPECT_TRUE(renderer_->closeContentView());
}

// A recorded sequence: gestures (kind > 0) and frames (kind 0, elapsed µs), with the view's
// zoom (as a multiple of the base zoom; negative: between the base and twice it), its close
// flag and whether it is still open after each.
TEST_F(ContentViewTest, DoubleTapsZoomInAndThenCloseTheView) {
    const auto set = renderer_->getCurrentPage().getPageStateSet();
    const auto view = qz::openContentView(set, content(nullptr), nullptr,
                                          qz::LocationEvent(1, qz::Point{0, 0}), qz::Point{0, 0});
    ASSERT_TRUE(view);
    const double base = view->getBaseZoom();
    const struct Step {
        int kind;
        int64_t micros;
        double zoom;
        bool closePending;
        bool open;
    } steps[] = {
        {4, 0, 1.0, false, true},       // double tap: the zoom-in starts
        {0, 150000, -1, false, true},   // half way
        {0, 200000, 2.0, false, true},  // done: twice the base zoom
        {0, 16000, 2.0, false, true},   // a quiet frame
        {4, 0, 2.0, true, true},        // double tap above the base zoom: close requested
        {0, 400000, 1.0, true, true},   // back at the base zoom
        {0, 16000, 1.0, true, true},    // the page reports the frame after its transitions
        {0, 16000, 1.0, false, false},  // nothing moves any more: the view closes
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << n++);
        if (s.kind > 0) {
            const auto result = view->handleGesture(qz::LocationEvent(s.kind, qz::Point{100, 100}),
                                                    qz::Point{100, 100});
            EXPECT_EQ(result.handled, 1);
        } else {
            view->stepAnimations(static_cast<double>(s.micros));
        }
        const double zoom = view->getPanZoomHandler()->getScale();
        if (s.zoom > 0) {
            EXPECT_NEAR(zoom, s.zoom * base, 1e-4);
        } else {
            EXPECT_GT(zoom, base + 1e-4);
            EXPECT_LT(zoom, 2 * base - 1e-4);
        }
        EXPECT_EQ(view->isClosePending(), s.closePending);
        EXPECT_EQ(set->getActiveContentView() == view, s.open);
    }
}

TEST_F(ContentViewTest, AnOpenViewTakesThePagesGesturesInPanelView) {
    const auto set = renderer_->getCurrentPage().getPageStateSet();
    const auto page = renderer_->getCurrentPage().getRenderDocPage();
    auto& pageHandler = page->ensureComponent();
    pageHandler.setClampingEnabled(false);
    // A press while the page's zoom animation runs stops it: handled.
    const qz::LocationEvent press(1, qz::Point{300, 300});
    const auto view = qz::openContentView(set, content(nullptr), nullptr,
                                          qz::LocationEvent(1, qz::Point{0, 0}), qz::Point{0, 0});
    ASSERT_TRUE(view);
    const struct {
        bool panelView;
        bool viewOpen;
        bool pageTakes;
    } cases[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    for (const auto& c : cases) {
        renderer_->setPanelViewActive(c.panelView);
        set->setActiveContentView(c.viewOpen ? view : nullptr);
        qz::GestureResult result;
        result.handled = 7;
        pageHandler.animateTo(qz::Point{0, 0}, 2.0, 1000, true);
        pageHandler.handleGesture(result, press, qz::Point{300, 300});
        EXPECT_EQ(result.handled, c.pageTakes ? 1 : 0);
    }
    renderer_->setPanelViewActive(false);
    // The view's own handler still takes its gestures.
    renderer_->setPanelViewActive(true);
    set->setActiveContentView(view);
    const auto own = view->handleGesture(qz::LocationEvent(4, qz::Point{10, 10}), qz::Point{10, 10});
    EXPECT_EQ(own.handled, 1);
    renderer_->setPanelViewActive(false);
}

TEST_F(ContentViewTest, ScrollingToAnAnchorFindsTheElementInTheView) {
    const auto set = renderer_->getCurrentPage().getPageStateSet();
    auto made = content(nullptr);
    auto style = std::make_shared<qz::RenderPropertyList>(nullptr);
    auto* inner = made->adoptChild(std::make_unique<qz::StandardContainer>(style));
    inner->setParent(made.get());
    qz::Container::setElementId(inner, 4242);
    inner->setPositionOffset(50, 120);
    inner->setSize(100, 100);
    const auto view = qz::openContentView(set, std::move(made), nullptr,
                                          qz::LocationEvent(1, qz::Point{0, 0}), qz::Point{0, 0});
    ASSERT_TRUE(view);
    view->getPanZoomHandler()->setClampingEnabled(false);
    EXPECT_FALSE(view->scrollToAnchor(qzsdk::Position(999, qzsdk::ElementOffset::scalar(0))));
    EXPECT_TRUE(view->scrollToAnchor(qzsdk::Position(4242, qzsdk::ElementOffset::scalar(0))));
    const auto offset = view->getPanZoomHandler()->getOffset();
    EXPECT_NEAR(offset.second, 120 * view->getBaseZoom(), 1e-3);
}

// A picture page (one picture filling a 600 by 800 page) read panel by panel: its four
// quarters in reading order, stepped forward and back; past the last panel the view slides to
// the next page, which shows no panels: back to zoom 1 over 300 ms.
TEST_F(ContentViewTest, APicturePageIsReadPanelByPanelInReadingOrder) {
    const auto set = renderer_->getCurrentPage().getPageStateSet();
    auto* view = openPanels(set);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isPanelView());
    const auto& panels = view->getPanels();
    ASSERT_EQ(panels.size(), 4u);
    // Top left, top right, bottom left, bottom right.
    const float origins[4][2] = {{0, 0}, {300, 0}, {0, 400}, {300, 400}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(panels[i].originX, origins[i][0]);
        EXPECT_FLOAT_EQ(panels[i].originY, origins[i][1]);
    }
    EXPECT_EQ(view->getCurrentPanel(), qz::VirtualPanelContentView::kNoPanel);
    // Steps (+1 forward, -1 back) and frames (0, elapsed µs): the panel shown after each, and
    // whether the view then shows that panel's offsets (a move still running does not).
    constexpr size_t none = qz::VirtualPanelContentView::kNoPanel;
    const struct {
        int step;
        int64_t micros;
        size_t panel;
        bool arrived;
        bool closing;
    } sequence[] = {
        {+1, 0, 0, false, false}, {0, 310000, 0, true, false},
        // Beside the first: a 300 ms move.
        {+1, 0, 1, false, false}, {0, 310000, 1, true, false},
        // Diagonally away: 500 ms.
        {+1, 0, 2, false, false}, {0, 310000, 2, false, false}, {0, 200000, 2, true, false},
        {-1, 0, 1, false, false}, {0, 510000, 1, true, false},
        {+1, 0, 2, false, false}, {+1, 0, 3, false, false}, {0, 510000, 3, true, false},
        // Past the last panel: the slide to the next page starts.
        {+1, 0, 3, false, false},
    };
    int n = 0;
    for (const auto& s : sequence) {
        SCOPED_TRACE(testing::Message() << "step " << n++);
        if (s.step != 0) {
            EXPECT_TRUE(view->stepPanel(s.step > 0));
        } else {
            view->stepAnimations(static_cast<double>(s.micros));
        }
        EXPECT_EQ(view->getCurrentPanel(), s.panel);
        EXPECT_EQ(view->isClosePending(), s.closing);
        if (s.panel == none) continue;
        const auto offset = view->getPanZoomHandler()->getOffset();
        const bool there = std::fabs(offset.first - panels[s.panel].offsetX) < 0.01 &&
                           std::fabs(offset.second - panels[s.panel].offsetY) < 0.01;
        if (s.step == 0) {
            EXPECT_EQ(there, s.arrived);
        }
        if (s.arrived) {
            EXPECT_NEAR(view->getPanZoomHandler()->getScale(), panels[s.panel].scale, 1e-4);
        }
    }
    EXPECT_EQ(view->getNeighbourDirection(), 1);
    ASSERT_TRUE(view->getNeighbour());
    EXPECT_FALSE(view->getNeighbour()->isPanelView());
    ASSERT_TRUE(view->getSlide() && view->getSlideZoom());
    EXPECT_EQ(view->getSlide()->getDuration(), 300000);
    EXPECT_DOUBLE_EQ(view->getSlideZoom()->getEndValue(), 1.0);
    EXPECT_DOUBLE_EQ(view->getSlideStartZoom(), panels[3].scale);
    EXPECT_TRUE(view->isPanZoomBusy());
    // While the slide runs a step moves nothing.
    EXPECT_TRUE(view->stepPanel(false));
    EXPECT_EQ(view->getCurrentPanel(), 3u);
    EXPECT_EQ(view->getNeighbourDirection(), 1);
    view->close();
    EXPECT_FALSE(view->getSlide());
    // While the close is pending no step is taken.
    EXPECT_FALSE(view->stepPanel(true));
}

// Two picture pages in a row, each with its panel view open: the reader steps through the
// four panels of the first, slides over to the first panel of the second, and steps back
// into the last panel of the first. After each step (+1, -1) or frame (0, elapsed µs): the
// current page, the panel of each view, the slide's direction and what the observers heard.
TEST_F(ContentViewTest, PanelsOfTwoPicturePagesAreReadAcrossTheTurn) {
    const auto firstSet = renderer_->getCurrentPage().getPageStateSet();
    ASSERT_TRUE(firstSet);
    const auto secondSet = firstSet->nextPage(11);
    ASSERT_TRUE(secondSet);
    auto* second = openPanels(secondSet);
    auto* first = openPanels(firstSet);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    PanelObserver observer;
    ASSERT_TRUE(renderer_->addNavigationHandler(&observer));
    constexpr size_t none = qz::VirtualPanelContentView::kNoPanel;
    using Heard = std::vector<std::string>;
    const struct Step {
        int step;
        int64_t micros;
        int page;  // 1 or 2
        size_t firstPanel;
        size_t secondPanel;
        int32_t direction;
        Heard heard;
    } steps[] = {
        {+1, 0, 1, 0, none, 0, {}},
        {0, 600000, 1, 0, none, 0, {"zoom changed"}},  // from zoom 1 to the panel's zoom
        {+1, 0, 1, 1, none, 0, {}},
        {+1, 0, 1, 2, none, 0, {}},
        {+1, 0, 1, 3, none, 0, {}},
        {0, 600000, 1, 3, none, 0, {}},
        // Past the last panel: the preview is announced and the slide runs for 500 ms.
        {+1, 0, 1, 3, none, 1, {"before+"}},
        {0, 250000, 1, 3, none, 1, {}},
        {0, 250000, 1, 3, none, 1, {}},
        // The slide has ended: the page turns and the second view shows its first panel.
        {0, 16000, 2, none, 0, 0, {"turned+"}},
        // Back from the first panel of the second page: to the last panel of the first.
        {-1, 0, 2, none, 0, 2, {"before-"}},
        {0, 500000, 2, none, 0, 2, {}},
        {0, 16000, 1, 3, none, 0, {"turned-"}},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << n++);
        qz::VirtualPanelContentView* shown = renderer_->getCurrentPage().getPageStateSet() ==
                                                     firstSet
                                                 ? first
                                                 : second;
        if (s.step != 0) {
            EXPECT_TRUE(shown->stepPanel(s.step > 0));
        } else {
            shown->stepAnimations(static_cast<double>(s.micros));
        }
        const auto current = renderer_->getCurrentPage().getPageStateSet();
        EXPECT_EQ(current, s.page == 1 ? firstSet : secondSet);
        EXPECT_EQ(first->getCurrentPanel(), s.firstPanel);
        EXPECT_EQ(second->getCurrentPanel(), s.secondPanel);
        EXPECT_EQ((s.page == 1 ? first : second)->getNeighbourDirection(), s.direction);
        EXPECT_EQ(observer.take(), s.heard);
    }
    // The slide to a page with panels went to its first panel at that panel's zoom.
    renderer_->removeNavigationHandler(&observer);
}

}  // namespace

#endif
