// Link schemes handed to the host, gestures applied to a page-state set with their navigation
// requests, links followed into the note viewer or the book, and taps on decorations.
#include <gtest/gtest.h>

#include "qz/render/document/LinkEvents.h"

#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/layout/LocationEvent.h"

#if defined(QZ_SAMPLE_BOOK) && defined(QZ_DEVICE_FONT_DIR)
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/document/ContentView.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/render/session/tests/SampleBookRenderer.h"
#endif

namespace {

TEST(LinkScheme, IsTheLowerCasedNameBeforeTheFirstColon) {
    const struct {
        const char* address;
        const char* scheme;
    } cases[] = {
        {"https://example.org/a", "https"}, {"HTTP://EXAMPLE.ORG", "http"},
        {"mailto:reader@example.org", "mailto"}, {"x-app+v1.2:open", "x-app+v1.2"},
        {"no scheme here", ""}, {":nothing", ""}, {"1abc:x", ""},
        {"java script:alert", ""}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(qz::linkScheme(c.address), c.scheme) << c.address;
}

class CountingDecorationListener : public qz::IContentDecorationEventListener {
  public:
    int onDecorationEvent(const qz::PositionSpan&, const qz::Event&) override {
        ++calls;
        return answer;
    }
    int calls = 0;
    int answer = 1;
};

// A press on a decoration is consumed without the listener; a tap of count 1 reaches it; an
// unset span (style id 0) or none reaches nothing.
TEST(DecorationTap, PressesAreConsumedAndSingleTapsReachTheListener) {
    qz::PositionSpan span;
    span.styleId = 5;
    const struct {
        int kind;
        int count;
        bool withSpan;
        bool tapEvent;
        bool answer;
        int calls;
    } cases[] = {
        {2, 0, true, true, true, 0},    {3, 1, true, true, true, 1},
        {3, 2, true, false, true, 1},   {3, 1, false, true, false, 0},
        {8, 1, true, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.count << "/" << c.withSpan);
        qz::LocationEvent event(c.kind, qz::Point{1, 1});
        event.setCount(c.count);
        CountingDecorationListener listener;
        EXPECT_EQ(qz::isDecorationTapEvent(event), c.tapEvent);
        EXPECT_EQ(qz::notifyDecorationTap(&listener, event, c.withSpan ? &span : nullptr),
                  c.answer);
        EXPECT_EQ(listener.calls, c.calls);
    }
    qz::PositionSpan unset;
    CountingDecorationListener listener;
    EXPECT_FALSE(qz::notifyDecorationTap(&listener, qz::LocationEvent(3), &unset));
    EXPECT_EQ(listener.calls, 0);
}

#if defined(QZ_SAMPLE_BOOK) && defined(QZ_DEVICE_FONT_DIR)

// A content view whose gesture asks the page-state set to navigate, as a spread's stop does.
class RequestingView : public qz::ContentView {
  public:
    using qz::ContentView::ContentView;
    qz::GestureResult handleGesture(const qz::LocationEvent&, const qz::Point&) override {
        qz::GestureResult result;
        result.handled = 1;
        result.redraw = 1;
        result.navigationRequest[0] = 3;
        result.navigationRequest[1] = 7;
        return result;
    }
};

using LinkEventsTest = qz::testing::SampleBookRenderer;

TEST_F(LinkEventsTest, AGestureGoesToTheOpenContentViewAndMarksThePageStale) {
    EXPECT_EQ(qz::applyGestureToPageSet(nullptr, qz::LocationEvent(4), qz::Point{}).handled, 0);
    const auto set = renderer_->getCurrentPage().getPageStateSet();
    auto content = std::make_unique<qz::StandardContainer>(
        std::make_shared<qz::RenderPropertyList>(nullptr));
    content->setSize(300, 400);
    const auto view = qz::openContentView(set, std::move(content), nullptr,
                                          qz::LocationEvent(1, qz::Point{0, 0}), qz::Point{0, 0});
    ASSERT_TRUE(view);
    set->setRendered(true);
    const auto result =
        qz::applyGestureToPageSet(set, qz::LocationEvent(4, qz::Point{50, 50}), qz::Point{50, 50});
    EXPECT_EQ(result.handled, 1);
    EXPECT_EQ(set->isRendered(), result.redraw == 0);
    // The view took the double tap: its zoom-in runs in the set's frames.
    std::shared_ptr<qz::RenderDocPage> page;
    EXPECT_TRUE(set->advanceAnimations(400000, page));
    EXPECT_EQ(page, renderer_->getCurrentPage().getRenderDocPage());
    EXPECT_NEAR(view->getPanZoomHandler()->getScale(), view->getDoubleTapZoom(), 1e-4);
}

// A tap whose gesture result carries a navigation request hands it to the page-state set, and
// the redraw it asks for rebuilds the page's decorations.
TEST_F(LinkEventsTest, AGesturesNavigationRequestReachesTheSet) {
    const auto set = renderer_->getCurrentPage().getPageStateSet();
    const auto page = renderer_->getCurrentPage().getRenderDocPage();
    ASSERT_TRUE(set && page);
    EXPECT_EQ(set->getNavigationRequest(), std::make_pair(0u, 0u));
    page->buildDecorationMap();
    auto view = std::make_shared<RequestingView>(std::make_shared<qz::RenderPropertyList>(nullptr));
    set->setActiveContentView(view);
    const auto result =
        qz::applyGestureToPageSet(set, qz::LocationEvent(3, qz::Point{20, 20}), qz::Point{20, 20});
    EXPECT_EQ(result.handled, 1);
    EXPECT_EQ(set->getNavigationRequest(), std::make_pair(3u, 7u));
    EXPECT_FALSE(set->isRendered());
    EXPECT_EQ(page->getDecorationMap(), nullptr);
    set->setActiveContentView(nullptr);
}

// A content view whose gesture switches the renderer's panel view on or off.
class PanelSwitchingView : public qz::ContentView {
  public:
    using qz::ContentView::ContentView;
    qz::GestureResult handleGesture(const qz::LocationEvent&, const qz::Point&) override {
        qz::GestureResult result;
        result.handled = 1;
        result.panelStateChanged = 1;
        result.panelViewActive = active ? 1 : 0;
        return result;
    }
    bool active = true;
};

// The host's reader event on a document page reaches the content view open over it; the panel
// change the view reports switches the renderer's panel view and is told to the caller.
TEST_F(LinkEventsTest, APageEventThatChangesPanelsSwitchesThePanelView) {
    qz::DocumentPage page = renderer_->getCurrentPage();
    const auto set = page.getPageStateSet();
    ASSERT_TRUE(set);
    auto view =
        std::make_shared<PanelSwitchingView>(std::make_shared<qz::RenderPropertyList>(nullptr));
    set->setActiveContentView(view);
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active);
        view->active = active;
        bool changed = false;
        EXPECT_TRUE(page.handleEvent(qz::LocationEvent(3, qz::Point{20, 20}), &changed));
        EXPECT_TRUE(changed);
        EXPECT_EQ(renderer_->isPanelViewActive(), active);
    }
    set->setActiveContentView(nullptr);
    // Without a view and away from anything that takes a tap, nothing changes.
    bool changed = true;
    page.handleEvent(qz::LocationEvent(3, qz::Point{1, 1}), &changed);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(renderer_->isPanelViewActive());
}

// Links followed as notes open the note viewer only for the kinds of viewer that may open:
// 1, 4, 8 and 16, and none while the experience settings suppress viewers.
TEST_F(LinkEventsTest, NoteViewersOpenOnlyForAllowedViewerKinds) {
    for (const bool suppressed : {false, true}) {
        qz::ExperienceSettings experience;
        experience.viewerSuppression = suppressed;
        renderer_->setExperienceSettings(experience);
        for (int kind = -1; kind <= 17; ++kind) {
            const bool allowed = kind == 1 || kind == 4 || kind == 8 || kind == 16;
            EXPECT_EQ(renderer_->isViewerKindAllowed(kind), allowed && !suppressed) << kind;
        }
    }
}

TEST_F(LinkEventsTest, ALinkWithoutAnAnchorDoesNothing) {
    const auto page = renderer_->getCurrentPage().getRenderDocPage();
    const auto result = qz::handleLinkEvent(page.get(), 987654, false, qzsdk::Position());
    EXPECT_EQ(result.handled, 0);
    EXPECT_EQ(result.redraw, 0);
    EXPECT_EQ(qz::handleLinkEvent(nullptr, 1, false, qzsdk::Position()).handled, 0);
}

#endif

}  // namespace
