// Scale-to-fit and scroll containers: the scale and shown size, positions in percent of the
// natural size, the shared scale group, and the scroll container's drags and flicks between
// page stops.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ContainerFixture.h"
#include "FlowFixture.h"
#include "InfoBook.h"
#include "qz/render/kinds/PluginContent.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/Payloads.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/session/PanZoomHandler.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

using qztest::ContainerTest;
using qztest::FlowTest;
using qztest::make;

// A scale-to-fit container offered the size: a layout without content captures it.
std::unique_ptr<Scale2FitContainer> offeredBox(float width, float height,
                                               qztest::Props props = {}) {
    auto box = make<Scale2FitContainer>(props);
    box->setSize(width, height);
    box->setRefitLocked(true);
    box->doLayout(nullptr, nullptr);
    return box;
}

TEST_F(ContainerTest, TheScaleFitsTheNaturalSizeIntoTheOfferedSize) {
    struct Case {
        float naturalWidth, naturalHeight;
        double scale;
        float shownWidth, shownHeight;
    } cases[] = {
        {400, 300, 0.5, 200, 150},
        {0, 600, 0.5, 0, 300},
        {0, 0, 1.0, 0, 0},
        {100, 150, 2.0, 200, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.naturalWidth);
        auto box = offeredBox(200, 300);
        box->setSize(c.naturalWidth, c.naturalHeight);
        EXPECT_DOUBLE_EQ(box->getScale(), c.scale);
        EXPECT_FLOAT_EQ(box->getWidth(), c.shownWidth);
        EXPECT_FLOAT_EQ(box->getHeight(), c.shownHeight);
        EXPECT_FLOAT_EQ(box->getNaturalWidth(), c.naturalWidth);
        EXPECT_DOUBLE_EQ(box->getTotalScale(), c.scale);
    }
    // Sized before any layout offered it space, a box keeps its natural size: no zero scale.
    auto fresh = make<Scale2FitContainer>();
    fresh->setSize(400, 300);
    EXPECT_DOUBLE_EQ(fresh->getScale(), 1.0);
    EXPECT_FLOAT_EQ(fresh->getWidth(), 400);
    EXPECT_NE(std::dynamic_pointer_cast<OverflowLayoutPolicy>(fresh->getPaginationLayoutPolicy()),
              nullptr)
        << "scaled content is never split into pages";
}

TEST_F(ContainerTest, ALayoutTakesItsDesignSizeFromTheFixedSizes) {
    // Without content the design size is the natural size, scaled into the offered space.
    auto box = offeredBox(400, 1000,
                          {{qzsdk::qzSymbol("fixed_width"), qztest::px(800)},
                           {qzsdk::qzSymbol("fixed_height"), qztest::px(1000)}});
    EXPECT_FLOAT_EQ(box->getTargetWidth(), 800);
    EXPECT_FLOAT_EQ(box->getTargetHeight(), 1000);
    EXPECT_DOUBLE_EQ(box->getScale(), 0.5);
    EXPECT_FLOAT_EQ(box->getWidth(), 400);
    EXPECT_FLOAT_EQ(box->getHeight(), 500);
    // Drawn content is scaled into the box.
    const GenericMatrix33<double> toParent = box->getTransformToParent(true, true);
    const auto corner = toParent.transformPoint(800, 1000, 1);
    EXPECT_DOUBLE_EQ(corner.x, 400);
    EXPECT_DOUBLE_EQ(corner.y, 500);
}

// The host's full-page decorations of fixed-format content, for any range.
class FullPageNotes : public IContentDecorationDataProvider {
  public:
    size_t getDecorations(const qzsdk::Position&, const qzsdk::Position&, uint32_t filter,
                          PositionSpan** out) override {
        *out = nullptr;
        if (filter != 6) return 0;
        const qzsdk::Position at(9, qzsdk::ElementOffset::scalar(0));
        *out = new PositionSpan[1]{{std::make_shared<NotesPayload>("widget:fit"), at, at, 6}};
        return 1;
    }
    ReleaseFunction getReleaseFunction() override { return {}; }
    void setListener(IContentDecorationListener*) override {}
    void releaseDecorations(PositionSpan* spans, size_t) override { delete[] spans; }
};

class NotedRenderer : public DocumentRender {
  public:
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return false; }
    std::shared_ptr<RenderingState> getRenderingState() const override { return nullptr; }
    const ExperienceSettings* getExperienceSettings() const override { return &settings_; }
    std::shared_ptr<ImageManager> getImageManager() const override { return nullptr; }
    IContentDecorationDataProvider* getDecorationProvider() const override { return source; }
    IContentDecorationDataProvider* source = nullptr;

  private:
    ExperienceSettings settings_;
};

class NotedPage : public StandardContainer {
  public:
    NotedPage() : StandardContainer(std::make_shared<RenderPropertyList>(nullptr)) {}
    DocumentRender* getDocumentRender() const override { return &renderer; }
    mutable NotedRenderer renderer;
};

Container* makeFitNotePlugin(const std::shared_ptr<const RenderPropertyList>& style) {
    return new PluginContent(style);
}

TEST_F(ContainerTest, FullPageDecorationsOfTheRenderersSourceCoverTheScaledContent) {
    ContainerFactory::registerCreator(qzsdk::qzSymbol("plugin"), makeFitNotePlugin);
    FullPageNotes notes;
    for (const bool withSource : {false, true}) {
        SCOPED_TRACE(withSource);
        NotedPage page;
        page.renderer.source = withSource ? &notes : nullptr;
        auto* box = qztest::adopt(page, make<Scale2FitContainer>(
                                            {{qzsdk::qzSymbol("fixed_width"), qztest::px(300)},
                                             {qzsdk::qzSymbol("fixed_height"), qztest::px(400)}}));
        box->setSize(150, 200);
        box->doLayout(nullptr, nullptr);
        ASSERT_EQ(box->getChildren().size(), withSource ? 1u : 0u);
        if (!withSource) continue;
        auto* plugin = dynamic_cast<PluginContent*>(box->getChildren()[0]);
        ASSERT_NE(plugin, nullptr);
        const auto* id = dynamic_cast<const DynamicPluginId*>(plugin->getPluginId().get());
        ASSERT_NE(id, nullptr);
        EXPECT_STREQ(id->getText(), "widget:fit");
    }
    ContainerFactory::unregisterCreator(qzsdk::qzSymbol("plugin"));
}

TEST_F(ContainerTest, PointsBecomePercentOfTheNaturalSizeClampedToTheDesign) {
    auto box = offeredBox(100, 50,
                          {{qzsdk::qzSymbol("fixed_width"), qztest::px(200)},
                           {qzsdk::qzSymbol("fixed_height"), qztest::px(100)}});
    ASSERT_DOUBLE_EQ(box->getScale(), 0.5);
    struct Case {
        Point point;
        double x, y;
    } cases[] = {
        {{100, 50}, 100, 100},  // the bottom-right corner of the design
        {{50, 25}, 50, 50},
        {{500, -20}, 100, 0},  // outside: clamped
    };
    for (const Case& c : cases) {
        qzsdk::Position position;
        ASSERT_TRUE(box->getPositionForPoint(c.point, position));
        double x = -1, y = -1;
        ASSERT_TRUE(position.getElementOffset().asPoint(x, y));
        EXPECT_NEAR(x, c.x, 0.01);
        EXPECT_NEAR(y, c.y, 0.01);
    }
}

TEST_F(ContainerTest, SiblingsShareOneScaleGroup) {
    auto parent = make();
    auto* first = qztest::adopt(
        *parent, make<Scale2FitContainer>({{csym::kOrdinal, qzsdk::PropertyValue::fromInt(
                                                                1, qzsdk::PropertyValue::px)}}));
    auto* second = qztest::adopt(*parent, make<Scale2FitContainer>());
    first->applyProperties(parent.get(), nullptr);
    // The first registration fills the group and hands a copy out, owned by the container.
    std::vector<OrdinalEntry> table;
    first->registerOrdinal(table);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].owner, first->getElementId());
    EXPECT_EQ(first->getScaleGroup().size(), 1u);
    // A shared group replaces whatever the caller's table held.
    first->shareScaleGroup(first->getScaleGroup());
    std::vector<OrdinalEntry> other(3);
    second->registerOrdinal(other);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].properties, table[0].properties);
}

// Text of 26,600 characters stands 2400 pixels high at a design width of 800 (lines of 12
// pixels, 6 pixels a character).
TEST_F(FlowTest, ANarrowScaleKeepsWideningTheDesignWidthUnlessLocked) {
    struct Case {
        bool locked;
        float targetWidth;
        double scale;
    } cases[] = {
        // 0.4167 < 0.99: the ratio 0.833 widens the design to 880, where the text stands 2196
        // high and fills the offered width.
        {false, 880, 400.0 / 880.0},
        {true, 800, 1000.0 / 2400.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locked);
        auto box =
            qztest::make<Scale2FitContainer>({{qzsdk::qzSymbol("fixed_width"), qztest::px(800)}});
        box->setSize(400, 1000);
        box->setRefitLocked(c.locked);
        auto flow = flowOver({qztest::paragraph(1, std::string(26600, 'a'))});
        box->doLayout(nullptr, flow);
        EXPECT_FLOAT_EQ(box->getTargetWidth(), c.targetWidth);
        EXPECT_NEAR(box->getScale(), c.scale, 0.001);
        EXPECT_EQ(box->getChildren().size(), 1u) << "earlier passes leave nothing behind";
        EXPECT_FALSE(flow->hasMore(true)) << "the flow moved past the content";
    }
}

// A page whose scroll container holds pictures 100 pixels high; the section's paging text is
// the one given.
struct ScrollPage {
    qztest::InfoBook book;
    std::shared_ptr<RenderDocPage> page;
    ScrollContainer* scroll = nullptr;

    ScrollPage(int pictures, std::string paging) {
        page = std::shared_ptr<RenderDocPage>(book.make<RenderDocPage>().release());
        page->setSelf(page);
        scroll = qztest::adopt(*page, book.make<ScrollContainer>());
        for (int i = 0; i < pictures; ++i) {
            const qzsdk::SymbolID name = 9001 + static_cast<qzsdk::SymbolID>(i);
            book.addResource(name, {{csym::kResourceHeight, qzsdk::PropertyValue::fromInt(
                                                                100, qzsdk::PropertyValue::px)}});
            qztest::adopt(*scroll,
                          book.make<ImageContent>({{qzsdk::qzSymbol("resource_name"),
                                                    qzsdk::PropertyValue::fromBookSymbol(name)}}));
        }
        ScrollContainer::setPagingTextSource([paging](const RenderDocPage&, std::string& text) {
            text = paging;
            return ScrollContainer::kPagingRead;
        });
        scroll->setSize(300, 200);
        scroll->doLayout(nullptr, nullptr);
        scroll->onLayoutComplete(1);
    }
    ~ScrollPage() { ScrollContainer::setPagingTextSource(nullptr); }

    void restAt(float y) { scroll->getPanZoomHandler()->setOffsetAndScale(0, y, 1.0); }
    EventResult send(int32_t kind, Point movement) {
        LocationEvent event(kind, Point{10, 10});
        event.setMovement(movement);
        return scroll->hitTestComponent(event, Point{10, 10});
    }
    double viewY() const { return scroll->getPanZoomHandler()->getOffsetAndScale().y; }
    std::vector<float> stopYs() const {
        std::vector<float> ys;
        for (const auto& stop : scroll->getPageStops()) ys.push_back(stop.y);
        return ys;
    }
};

TEST_F(ContainerTest, PageStopsFollowThePicturesUnlessTheSectionSaysOtherwise) {
    struct Case {
        int pictures;
        const char* paging;
        std::vector<float> stops;
    } cases[] = {
        {3, "portrait", {0, 100, 200}},  // the design is landscape: stops are used
        {3, "landscape", {}},
        {3, "always", {}},
        {1, "portrait", {}},  // a single stop is dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paging);
        ScrollPage s(c.pictures, c.paging);
        EXPECT_EQ(s.stopYs(), c.stops);
    }
}

TEST_F(ContainerTest, AScrollContainerShowsAtMostTheOfferedSize) {
    auto scroll = make<ScrollContainer>();
    ASSERT_NE(scroll->getPanZoomHandler(), nullptr) << "made with the container";
    scroll->setSize(300, 200);
    scroll->doLayout(nullptr, nullptr);
    scroll->setSize(900, 150);
    EXPECT_FLOAT_EQ(scroll->getWidth(), 300);
    EXPECT_FLOAT_EQ(scroll->getHeight(), 150);
    EXPECT_EQ(scroll->getPanZoomHandler()->getViewportSize(),
              (std::pair<double, double>{900, 150}));
    EXPECT_FALSE(scroll->isScrollActive());
    scroll->onLayoutComplete(2);
    EXPECT_TRUE(scroll->isScrollActive());
    EXPECT_FLOAT_EQ(scroll->getWidth(), 300);
    EXPECT_FLOAT_EQ(scroll->getHeight(), 200);
}

TEST_F(ContainerTest, DragsAndFlicksMoveBetweenPageStops) {
    const float dpi = 72.0f;  // the threshold is 0.04 inch: 2.88 pixels
    {
        // A horizontal drag starting on a stop puts the view on it and is let go.
        ScrollPage s(3, "portrait");
        s.restAt(100.5f);
        s.send(1, {});
        EXPECT_EQ(s.send(8, {2, 0}).handled, 1) << "below the threshold";
        EXPECT_EQ(s.send(8, {2, 0}).handled, 0);
        EXPECT_DOUBLE_EQ(s.viewY(), 100);
        EXPECT_EQ(s.scroll->getGestureState(), 1);
        EXPECT_EQ(s.send(8, {50, 0}).handled, 1) << "the rest of the drag is swallowed";
    }
    {
        // A vertical drag beyond the threshold pans.
        ScrollPage s(3, "portrait");
        s.restAt(40);
        s.send(1, {});
        s.send(8, {0, 20});
        EXPECT_EQ(s.scroll->getGestureState(), 2);
        EXPECT_EQ(s.send(2, {}).handled, 0) << "a release with stops is not handled";
    }
    struct Flick {
        float viewY;
        float velocity;
        double endY;
    } flicks[] = {
        {90, 5 * dpi + 1, 0},      // above stop 1, flung down the page: back to stop 0
        {-10, 5 * dpi + 1, 0},     // at stop 0 it stays
        {110, -5 * dpi - 1, 200},  // below stop 1, flung up the page: on to stop 2
        {210, -5 * dpi - 1, 200},  // the last stop stays
        {110, 1, 100},             // slow: the nearest stop
    };
    for (const Flick& f : flicks) {
        SCOPED_TRACE(f.viewY);
        ScrollPage s(3, "portrait");
        s.restAt(f.viewY);
        s.send(1, {});
        EXPECT_EQ(s.send(9, {0, f.velocity}).handled, 1);
        // The view glides there frame by frame.
        const auto& handler = s.scroll->getPanZoomHandler();
        for (int frame = 0; frame < 1000 && handler->advanceAnimations(16000); ++frame) {
        }
        EXPECT_FALSE(handler->isTransitionRunning());
        EXPECT_NEAR(s.viewY(), f.endY, 0.5);
    }
}

TEST_F(ContainerTest, ASpreadGetsANavigatorOverItsScaledPages) {
    const qztest::Props scaled = {
        {qzsdk::qzSymbol("layout"), qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("scale_fit"))}};
    auto page = std::shared_ptr<RenderDocPage>(make<RenderDocPage>().release());
    page->setSelf(page);
    // The handler's container holds no scaled content of its own; the spread's pages do.
    auto* view = qztest::adopt(*page, make<ScrollContainer>());
    qztest::adopt(*view, make<StandardContainer>());
    qztest::adopt(*page, make<StandardContainer>(scaled));
    qztest::adopt(*page, make<StandardContainer>(scaled));
    page->createNavigationHandler();
    ASSERT_NE(page->getNavigationHandler(), nullptr);
    EXPECT_EQ(view->getPanZoomHandler()->getNavigator(), page->getNavigationHandler());

    // Without a pan-and-zoom handler there is nothing to navigate.
    auto bare = std::shared_ptr<RenderDocPage>(make<RenderDocPage>().release());
    bare->setSelf(bare);
    qztest::adopt(*bare, make<StandardContainer>(scaled));
    bare->createNavigationHandler();
    EXPECT_EQ(bare->getNavigationHandler(), nullptr);
    // A page not held by a shared pointer gives the navigator no link.
    RenderDocPage unshared(qztest::listWith({}));
    qztest::adopt(unshared, make<ScrollContainer>());
    EXPECT_THROW(unshared.createNavigationHandler(), std::bad_weak_ptr);
}

}  // namespace
}  // namespace qz
