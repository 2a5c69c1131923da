// Pan and zoom: the view transform and its kinds, the minimum zoom a viewport gives, drags with
// edge resistance, snap-back and zoom flings, the double-tap toggle, and the navigation stops of
// a connected spread.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/render/session/PanZoomNavigationHandler.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace {

using qz::GestureResult;
using qz::LocationEvent;
using qz::PanZoomHandler;
using qz::Point;

class StillRenderer : public qz::DocumentRender {
  public:
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return false; }
    std::shared_ptr<qz::RenderingState> getRenderingState() const override { return nullptr; }
    const qz::ExperienceSettings* getExperienceSettings() const override { return &settings_; }
    std::shared_ptr<qz::ImageManager> getImageManager() const override { return nullptr; }

  private:
    qz::ExperienceSettings settings_;
};

// A page of its own renderer, sized as asked.
class ShownContainer : public qz::StandardContainer {
  public:
    ShownContainer(float width, float height)
        : StandardContainer(std::make_shared<qz::RenderPropertyList>(nullptr)) {
        setSize(width, height);
    }
    qz::DocumentRender* getDocumentRender() const override { return &renderer_; }

  private:
    mutable StillRenderer renderer_;
};

class PanZoom : public testing::Test {
  protected:
    void SetUp() override { qzsdk::__PropertyList::initialize(); }
    void TearDown() override { qzsdk::__PropertyList::terminate(); }

    // A 600 × 800 view of a container of the same size, zoomed to 2.
    std::shared_ptr<PanZoomHandler> zoomedView() {
        owner_ = std::make_unique<ShownContainer>(600, 800);
        auto handler = std::make_shared<PanZoomHandler>(owner_.get());
        handler->setViewportSize(600, 800, false);
        handler->setOffsetAndScale(0, 0, 2);
        return handler;
    }

    static GestureResult drag(PanZoomHandler& handler, float dx, float dy) {
        LocationEvent event(8);
        event.setMovement({dx, dy});
        GestureResult result;
        handler.handleGesture(result, event, {});
        return result;
    }

    std::unique_ptr<ShownContainer> owner_;
};

TEST_F(PanZoom, TransformKindsAndTheMinimumZoomOfAViewport) {
    PanZoomHandler lone(nullptr);
    EXPECT_EQ(lone.getTransform().type, qz::kMatrixIdentity);
    lone.setClampingEnabled(false);
    lone.setOffsetAndScale(0, 0, 2.0);
    EXPECT_EQ(lone.getTransform().type, qz::kMatrixScale);
    lone.setOffsetAndScale(0.00005, 0, 2.0);  // below the tolerance: still no translation
    EXPECT_EQ(lone.getTransform().type, qz::kMatrixScale);
    lone.setOffsetAndScale(0.001, 0, 2.0);
    EXPECT_EQ(lone.getTransform().type, qz::kMatrixAffine);
    EXPECT_EQ(lone.screenToContent({10, 20}), (Point{5.0005f, 10}));

    ShownContainer big(1200, 1600);
    PanZoomHandler handler(&big);
    handler.setViewportSize(600, 800, false);
    EXPECT_DOUBLE_EQ(handler.getScale(), 2.0);
    handler.zoomTo(1.0, std::nullopt, 0, true);
    EXPECT_DOUBLE_EQ(handler.getScale(), 2.0);  // the minimum holds
}

TEST_F(PanZoom, DragsMeetTheEdgesAsTheyShould) {
    auto handler = zoomedView();
    EXPECT_DOUBLE_EQ(handler->getMaxOffsetX(), 600);

    // Without resistance a drag is clamped; at the edge a sideways drag is left to page turning.
    GestureResult moved = drag(*handler, -100, 0);
    EXPECT_TRUE(moved.handled && moved.redraw && moved.inMotion);
    EXPECT_TRUE(handler->isBusy());
    EXPECT_FLOAT_EQ(handler->getLiveOffset().x, 100);
    handler->setOffsetAndScale(600, 0, 2);
    EXPECT_FALSE(drag(*handler, -30, 0).handled);
    EXPECT_FLOAT_EQ(handler->getLiveOffset().x, 600);

    // Beyond the end by half the range a movement is scaled by (1/2)³; at the full range by 0.
    handler->setEdgeResistance(true);
    handler->setClampingEnabled(false);
    handler->setOffsetAndScale(900, 0, 2);
    drag(*handler, -8, 0);
    EXPECT_FLOAT_EQ(handler->getLiveOffset().x, 901);
    handler->setOffsetAndScale(1200, 0, 2);
    drag(*handler, -8, 0);
    EXPECT_FLOAT_EQ(handler->getLiveOffset().x, 1200);

    // With the start-edge flag the first 50 units beyond the start edge move nothing.
    handler->setOffsetAndScale(0, 0, 2);
    handler->setEdgeFlags(PanZoomHandler::kBeyondStartEdge);
    drag(*handler, 10, 0);  // from inside the range: passes
    EXPECT_FLOAT_EQ(handler->getLiveOffset().x, -10);
    for (float held : {20.0f, 20.0f}) {
        drag(*handler, held, 0);
        EXPECT_FLOAT_EQ(handler->getLiveOffset().x, -10);
    }
    drag(*handler, 20, 0);  // 60 units held so far: passes unchanged
    EXPECT_FLOAT_EQ(handler->getLiveOffset().x, -30);
}

TEST_F(PanZoom, SwipesOutOfRangeSnapBackAndPinchesFlingOnlyWithinTheLimits) {
    auto handler = zoomedView();
    handler->setClampingEnabled(false);
    handler->setOffsetAndScale(901, 0, 2);
    handler->setClampingEnabled(true);
    LocationEvent swipe(9);
    swipe.setVelocity({-5000, 0});  // a fast swipe still only snaps back
    GestureResult result;
    handler->handleGesture(result, swipe, {});
    EXPECT_TRUE(result.handled && result.inMotion);
    EXPECT_FALSE(handler->isBusy());
    EXPECT_TRUE(handler->advanceAnimations(100000));
    EXPECT_GT(handler->getLiveOffset().x, 600);
    EXPECT_TRUE(handler->advanceAnimations(100000));
    EXPECT_FLOAT_EQ(handler->getLiveOffset().x, 600);
    EXPECT_FALSE(handler->advanceAnimations(16000));
    EXPECT_FALSE(handler->isTransitionRunning());

    // A pinch that ends at the maximum with an outward velocity starts no zoom fling; one that
    // ends inside the limits does.
    handler->setOffsetAndScale(0, 0, 4);
    LocationEvent pinch(10, {300, 400});
    pinch.setZoomGesture(true);
    pinch.setGestureEnded(true);
    pinch.setZoomVelocity(2.0);
    handler->handleGesture(result, pinch, {});
    EXPECT_TRUE(result.handled);
    EXPECT_FALSE(handler->isTransitionRunning());
    pinch.setZoomVelocity(-2.0);
    handler->handleGesture(result, pinch, {});
    EXPECT_TRUE(handler->isTransitionRunning());
    handler->advanceAnimations(100000);
    EXPECT_LT(handler->getScale(), 4.0);
}

TEST_F(PanZoom, ADoubleTapTogglesTheZoomAboutTheTappedPointAndBack) {
    owner_ = std::make_unique<ShownContainer>(600, 800);
    PanZoomHandler handler(owner_.get());
    handler.setViewportSize(600, 800, false);
    handler.setNavigationGesturesEnabled(true);
    const Point tapped{150, 200};
    const Point before = handler.screenToContent(tapped);

    LocationEvent doubleTap(4, tapped);
    GestureResult result;
    handler.handleGesture(result, doubleTap, tapped);
    EXPECT_TRUE(result.handled);
    EXPECT_TRUE(handler.isZoomTransitionActive());
    handler.advanceAnimations(100000);
    EXPECT_GT(handler.getScale(), 1.0);
    EXPECT_LT(handler.getScale(), 2.0);
    handler.advanceAnimations(100000);
    handler.advanceAnimations(16000);  // the animations are dropped and the transition ends
    EXPECT_FALSE(handler.isZoomTransitionActive());
    EXPECT_DOUBLE_EQ(handler.getScale(), 2.0);
    EXPECT_EQ(handler.screenToContent(tapped), before);

    handler.handleGesture(result, doubleTap, tapped);
    for (int frame = 0; frame < 3; ++frame) handler.advanceAnimations(100000);
    EXPECT_DOUBLE_EQ(handler.getScale(), 1.0);
    EXPECT_EQ(handler.getLiveOffset(), (Point{0, 0}));
}

TEST_F(PanZoom, ASpreadIsSteppedStopByStop) {
    // A 600-wide view of a 3000-wide spread: the range reaches 1200, so stops lie 300 apart.
    owner_ = std::make_unique<ShownContainer>(600, 800);
    auto handler = std::make_shared<PanZoomHandler>(owner_.get());
    handler->setViewportSize(600, 800, false);
    handler->setExtent(3000, 800);
    ASSERT_DOUBLE_EQ(handler->getMaxOffsetX(), 1200);

    std::vector<std::unique_ptr<ShownContainer>> pages;
    std::vector<qz::Container*> columns;
    for (int i = 0; i < 5; ++i) {
        pages.push_back(std::make_unique<ShownContainer>(600, 800));
        columns.push_back(pages.back().get());
    }
    struct {
        size_t columns;
        size_t stops;
    } cases[] = {{5, 5}, {3, 3}, {1, 5}};
    for (const auto& c : cases) {
        qz::PanZoomNavigationHandler stops(
            handler, std::vector<qz::Container*>(columns.begin(), columns.begin() + c.columns), {});
        EXPECT_FLOAT_EQ(stops.getStep(), 300) << c.columns;
        ASSERT_EQ(stops.getStops().size(), c.stops) << c.columns;
        EXPECT_FLOAT_EQ(stops.getStops().back().offset, 300.0f * (c.stops - 1)) << c.columns;
    }

    auto navigator = std::make_shared<qz::PanZoomNavigationHandler>(handler, columns,
                                                                    std::weak_ptr<qz::Container>());
    handler->setNavigator(navigator);
    EXPECT_EQ(navigator->currentIndex(), 0);
    EXPECT_FALSE(navigator->previous());  // at the start already
    EXPECT_TRUE(navigator->next());
    for (int frame = 0; frame < 3; ++frame) handler->advanceAnimations(100000);
    EXPECT_FLOAT_EQ(handler->getLiveOffset().x, 300);
    EXPECT_EQ(navigator->currentIndex(), 1);
    EXPECT_TRUE(navigator->scrollToIndex(4, 0));
    EXPECT_EQ(navigator->currentIndex(), 4);
    EXPECT_FALSE(navigator->next());  // at the end

    // When the range equals the viewport the step is too small and no stops are built.
    handler->setExtent(1800, 800);
    ASSERT_DOUBLE_EQ(handler->getMaxOffsetX(), 600);
    qz::PanZoomNavigationHandler none(handler, columns, {});
    EXPECT_TRUE(none.getStops().empty());
    EXPECT_EQ(none.currentIndex(), -1);
}

}  // namespace
