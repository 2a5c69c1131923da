// Link schemes handed to the host, gestures applied to a page-state set, and links that lead
// nowhere.
#include <gtest/gtest.h>

#include "qz/render/session/LinkEvents.h"

#if defined(QZ_SAMPLE_BOOK) && defined(QZ_DEVICE_FONT_DIR)
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/session/ContentView.h"
#include "qz/render/session/LocationEvent.h"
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

#if defined(QZ_SAMPLE_BOOK) && defined(QZ_DEVICE_FONT_DIR)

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
    // The view took the double tap: its zoom-in runs.
    view->stepAnimations(400000);
    EXPECT_NEAR(view->getPanZoomHandler()->getScale(), view->getDoubleTapZoom(), 1e-4);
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
