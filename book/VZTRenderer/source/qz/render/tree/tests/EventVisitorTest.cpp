// Events delivered to containers and hit tests down a small tree: links, virtual panels,
// pinches, the page's fuzzy candidate, edge tolerances; and the pending container's ownership.
#include <memory>
#include <vector>

#include "ContainerFixture.h"
#include "qz/render/content/Icon.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/tree/EventVisitor.h"
#include "qz/render/tree/HitTestVisitors.h"
#include "qz/render/tree/PendingContainer.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qztest::ContainerTest;
using qztest::listWith;
using qztest::make;

// Stands in for the host of the page: it counts followed links and opened content views instead of
// acting on them, so a test can tell which requests an event led to.
class CountingTarget : public PageEventTarget {
  public:
    int links = 0;
    int views = 0;
    // Whether a followed link counts as handling the event.
    bool linksHandle = false;
    EventResult performAction(const PropertyValue&, int32_t) override { return {}; }
    EventResult followLink(const PropertyValue&, bool, const qzsdk::Position&) override {
        ++links;
        EventResult followed;
        followed.handled = linksHandle ? 1 : 0;
        return followed;
    }
    void openContentView(const Container&) override { ++views; }
};

// The least renderer the event code needs: it claims support for the pan-and-zoom viewer kind
// alone and has no rendering state or image manager to give.
class PanZoomRenderer : public DocumentRender {
  public:
    bool supportsViewer(int kind) const override { return kind == kPanZoomViewer; }
    bool isSelectionEnabled() const override { return false; }
    std::shared_ptr<RenderingState> getRenderingState() const override { return nullptr; }
    const ExperienceSettings* getExperienceSettings() const override { return &settings; }
    std::shared_ptr<ImageManager> getImageManager() const override { return nullptr; }
    // Public and handed out by address, so a test can change a setting between two events and the
    // next reader of the pointer sees it.
    ExperienceSettings settings;
};

// Hands the child to the parent and links it back. The raw pointer is taken before the move, which
// leaves the unique_ptr empty, and is valid for as long as the parent keeps the child.
template <typename Kind>
Kind* eventAddChild(Container& parent, std::unique_ptr<Kind> child) {
    Kind* raw = child.get();
    parent.adoptChild(std::move(child));
    raw->setParent(&parent);
    return raw;
}

struct EventPage {
    std::unique_ptr<RenderDocPage> page = make<RenderDocPage>();
    CountingTarget target;
    EventPage() {
        page->setSize(200, 200);
        page->setEventTarget(&target);
    }
};

// The event is given directly to the container, without a hit test, so the result depends on the
// event kind and not on finding the link.
TEST_F(ContainerTest, LinksAreFollowedByEveryEventButATap) {
    EventPage p;
    auto* linked =
        eventAddChild(*p.page, make({{qzSymbol("link_to"), PropertyValue::fromUnsignedInt(7)}}));
    linked->setSize(50, 20);
    struct Case {
        int32_t kind;
        int links;
    };
    for (const Case& c :
         {Case{Event::kTap, 0}, Case{Event::kZoneTap, 1}, Case{Event::kActivate, 1}}) {
        // The target is shared by all cases, so the count starts again from zero before each
        // event.
        p.target.links = 0;
        handleContainerEvent(*linked, LocationEvent(c.kind, Point{5, 5}), Point{5, 5});
        EXPECT_EQ(p.target.links, c.links) << c.kind;
    }
}

TEST_F(ContainerTest, AnActivatedVirtualPanelOpensAndNamesItsElement) {
    EventPage p;
    auto* panel =
        eventAddChild(*p.page, make({{qzSymbol("virtual_panel"), qztest::symbol(csym::kEnabled)}}));
    panel->setSize(50, 20);
    // The id set here is what the activation reports as its reference.
    Container::setElementId(panel, 77);
    const EventResult activated =
        handleContainerEvent(*panel, LocationEvent(Event::kActivate, Point{1, 1}), Point{1, 1});
    EXPECT_EQ(activated.reference, 77u);
    EXPECT_TRUE(activated.handled && activated.actionStarted && activated.hasTarget &&
                activated.zoomIn);
    const EventResult tapped =
        handleContainerEvent(*panel, LocationEvent(Event::kTap, Point{1, 1}), Point{1, 1});
    EXPECT_FALSE(tapped.handled);
}

TEST_F(ContainerTest, ATapOnAComponentIsTaken) {
    EventPage p;
    auto* component = eventAddChild(*p.page, make());
    component->setSize(50, 20);
    int token = 0;
    // Sends the same tap each time, so a changed answer can come only from the component set in
    // between.
    const auto tapped = [&] {
        return handleContainerEvent(*component, LocationEvent(Event::kTap, Point{1, 1}),
                                    Point{1, 1})
            .handled;
    };
    EXPECT_FALSE(tapped());
    component->setRenderComponent(&token);
    EXPECT_TRUE(tapped());
    // The token is declared after the page and goes out of scope first, so the container must let
    // go of its address before the test ends.
    component->setRenderComponent(nullptr);
}

TEST_F(ContainerTest, PinchesOnAPanZoomViewerByTheirScale) {
    PanZoomRenderer renderer;
    EventPage p;
    p.page->setDocumentRender(&renderer);
    auto* viewer = eventAddChild(
        *p.page, make({{qzSymbol("pan_zoom_viewer"), qztest::symbol(csym::kEnabled)}}));
    viewer->setSize(50, 50);
    struct Case {
        double scale;
        bool handled;
    };
    // A scale of 1.00005 is treated like exactly 1 and the pinch is handled, while a real change
    // to 0.5 is left unhandled.
    for (const Case& c : {Case{1.0, true}, Case{1.00005, true}, Case{0.5, false}}) {
        LocationEvent pinch(10, Point{1, 1});
        pinch.setScaleFactor(c.scale);
        EXPECT_EQ(handleContainerEvent(*viewer, pinch, Point{1, 1}).handled != 0, c.handled)
            << c.scale;
    }
}

// A renderer that lays its pages out as fixed pages, or not.
class FixedPagesRenderer : public PanZoomRenderer {
  public:
    bool isFixedLayout() const override { return fixed; }
    bool fixed = true;
};

TEST_F(ContainerTest, ATapInTheMiddleZoneOfAFixedPageStaysWithThePage) {
    FixedPagesRenderer renderer;
    EventPage p;
    p.page->setDocumentRender(&renderer);
    auto* box = eventAddChild(*p.page, make());
    // As wide as the page and without an offset, so the x of each case is the same in the box and
    // on the page, and the point in the right zone still lies within the box.
    box->setSize(200, 50);
    struct Case {
        const char* name;
        bool fixed;
        int32_t kind;
        float x;
        bool handled;
    };
    // The page is 200 wide; the left and right zones take a quarter each.
    const Case cases[] = {
        {"middle of a fixed page", true, Event::kTap, 100, true},
        {"just inside the middle", true, Event::kTap, 50.01f, true},
        {"left zone", true, Event::kTap, 20, false},
        {"left edge of the middle", true, Event::kTap, 50, false},
        {"right zone", true, Event::kTap, 180, false},
        {"a zone tap in the middle", true, Event::kZoneTap, 100, false},
        {"a reflowable page", false, Event::kTap, 100, false},
    };
    for (const Case& c : cases) {
        renderer.fixed = c.fixed;
        const EventResult result =
            handleContainerEvent(*box, LocationEvent(c.kind, Point{c.x, 10}), Point{c.x, 10});
        EXPECT_EQ(result.handled != 0, c.handled) << c.name;
    }
}

TEST_F(ContainerTest, HitTestEdgesHoldWithinTheTolerance) {
    EventPage p;
    auto* panel =
        eventAddChild(*p.page, make({{qzSymbol("virtual_panel"), qztest::symbol(csym::kEnabled)}}));
    panel->setSize(50, 20);
    // The panel now covers x 10 to 60 and y 10 to 30 on the page. The cases place the tolerance
    // between 0.00005, which still hits, and 0.0003, which misses.
    panel->setPositionOffset(10, 10);
    struct Case {
        Point at;
        bool hit;
    };
    const Case cases[] = {{{10.0f, 15.0f}, true},      // on the left edge
                          {{9.99995f, 15.0f}, true},   // within the tolerance
                          {{9.9997f, 15.0f}, false},   // 0.0003 outside
                          {{35.0f, 30.00005f}, true},  // bottom edge, within
                          {{35.0f, 30.001f}, false}};
    // A panel that misses the point becomes the page's fuzzy candidate instead.
    for (const Case& c : cases) {
        // The page is reused, and the fourth case expects no candidate right after the third left
        // one, so a hit test must not keep the candidate of the one before.
        hitTestContainer(*p.page, LocationEvent(Event::kActivate, c.at), c.at);
        EXPECT_EQ(p.page->getFuzzyCandidate() == nullptr, c.hit) << c.at.x << "," << c.at.y;
    }
}

TEST_F(ContainerTest, APointOutsideEveryContainerLeavesTheNearestAsFuzzyCandidate) {
    EventPage p;
    const auto panelAt = [&](float x, float y) {
        auto* c = eventAddChild(
            *p.page, make({{qzSymbol("virtual_panel"), qztest::symbol(csym::kEnabled)}}));
        c->setSize(20, 20);
        c->setPositionOffset(x, y);
        return c;
    };
    panelAt(150, 150);
    panelAt(40, 40);
    // As near to the point as the one above, and tried first (top-most): it stays.
    Container* alsoNear = panelAt(40, 80);
    // The panel at (40, 40) ends at y 60 and the one at (40, 80) begins at 80, so both are 10 away
    // from this point; the one at (150, 150) is much farther. A tie does not replace the candidate
    // already held.
    const Point at{50, 70};
    const EventResult r = hitTestContainer(*p.page, LocationEvent(Event::kActivate, at), at);
    EXPECT_EQ(p.page->getFuzzyCandidate(), alsoNear);
    // Nothing contains the point; the page hands the event to its candidate.
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(p.target.views, 0);  // no structure: no content view, the element is named
}

// Both panels cover the same square, so the element id in the result is what shows which one took
// the event. The child added later lies on top and is asked first.
TEST_F(ContainerTest, TheTopMostOfOverlappingChildrenTakesTheEvent) {
    EventPage p;
    auto* under =
        eventAddChild(*p.page, make({{qzSymbol("virtual_panel"), qztest::symbol(csym::kEnabled)}}));
    auto* over =
        eventAddChild(*p.page, make({{qzSymbol("virtual_panel"), qztest::symbol(csym::kEnabled)}}));
    for (Container* c : {static_cast<Container*>(under), static_cast<Container*>(over)}) {
        c->setSize(40, 40);
        c->setPositionOffset(10, 10);
    }
    Container::setElementId(under, 1);
    Container::setElementId(over, 2);
    const Point at{20, 20};
    EXPECT_EQ(hitTestContainer(*p.page, LocationEvent(Event::kActivate, at), at).reference, 2u);
}

// Draws nothing; it exists so that a button can have an icon.
class PlainIcon : public Icon {
  public:
    void draw(__AbstractCanvas&, float, float) override {}
};

// A zone tap is taken by a button within a circle about its centre: half its larger side, or
// the dpi tolerance when that is larger (a quarter of the dpi with the large tolerance, else a
// hundredth; 72 dpi here). A press is only marked handled; a button without icon takes nothing.
TEST_F(ContainerTest, ZoneTapsNearAButtonReachItWithinItsRadius) {
    PanZoomRenderer renderer;
    EventPage p;
    // Makes a followed link report itself as handled, as a host that opens the link would.
    p.target.linksHandle = true;
    p.page->setDocumentRender(&renderer);
    auto* button = eventAddChild(
        *p.page, make<ButtonContainer>({{qzSymbol("link_to"), PropertyValue::fromUnsignedInt(7)}}));
    button->setSize(20, 10);
    button->setPositionOffset(50, 50);  // centre (60, 55), half the larger side 10
    struct Case {
        const char* name;
        int32_t kind;
        Point at;
        bool largeTolerance;
        bool icon;
        int links;
        // False means that the result is not checked, not that the event must stay unhandled; the
        // link count is compared in every case.
        bool handled;
    };
    // Distances run straight down from the centre at y 55. The box ends at y 60, so 64 is outside
    // it but 9 away, within the radius of 10; 66 is 11 away and misses. The large tolerance is 72
    // / 4 = 18, which takes in 11 but not the 19 of y 74.
    const Case cases[] = {
        {"on the button", Event::kZoneTap, {60, 55}, false, true, 1, false},
        {"outside its box, inside the circle", Event::kZoneTap, {60, 64}, false, true, 1, false},
        {"outside the circle", Event::kZoneTap, {60, 66}, false, true, 0, false},
        {"inside the large tolerance", Event::kZoneTap, {60, 66}, true, true, 1, false},
        {"outside the large tolerance", Event::kZoneTap, {60, 74}, true, true, 0, false},
        {"a press", Event::kTap, {60, 55}, false, true, 0, true},
        {"no icon", Event::kZoneTap, {60, 55}, false, false, 0, false},
    };
    for (const Case& c : cases) {
        renderer.settings.largeHitTolerance = c.largeTolerance;
        // The button is shared by the cases, so the icon is set or removed before each event.
        button->setIcon(c.icon ? std::make_shared<PlainIcon>() : nullptr);
        p.target.links = 0;
        const EventResult r = hitTestContainer(*p.page, LocationEvent(c.kind, c.at), c.at);
        EXPECT_EQ(p.target.links, c.links) << c.name;
        if (c.handled) {
            EXPECT_TRUE(r.handled) << c.name;
        }
    }
}

// Follows one container by its address through assignment, construction by move and the final
// hand-over, checking after each step that the new holder has it and the old one is empty.
TEST_F(ContainerTest, PendingContainersOwnTheirContainerUntilHandedOn) {
    struct Target : PendingContainerTarget {
        // Keeps the container alive after the hand-over, so that its address can still be
        // compared.
        std::unique_ptr<Container> taken;
        void insertContainer(std::unique_ptr<Container> c,
                             const std::shared_ptr<RenderPropertyList>&) override {
            taken = std::move(c);
        }
    };
    auto style = listWith({{qzSymbol("float"), qztest::symbol(qzSymbol("left"))}});
    auto node = std::make_shared<InlineStyleNode>(0, 4, style, 0, false, false, false, 0);
    // The node is shared, so the second holder below can be made from it too; the numbers 9 and 3
    // tell the two holders apart.
    PendingContainer first(node, 9);
    // The float mode is the code the style keeps for its float value.
    EXPECT_NE(first.getFloatMode(), 0u);
    // The check for a non-zero mode comes first because a style without a float gives 0, and two
    // zeros would also compare equal.
    EXPECT_EQ(first.getFloatMode(), style->getProperty(qzSymbol("float")).getPayload());
    EXPECT_EQ(
        PendingContainer(
            std::make_shared<InlineStyleNode>(0, 4, listWith({}), 0, false, false, false, 0), 1)
            .getFloatMode(),
        0u);
    EXPECT_EQ(first.getContainer(), nullptr);

    // Move-assigning over a holder with a container deletes that container.
    struct Watched : StandardContainer {
        // Points at a flag of the test, which must outlive the container because the destructor
        // writes to it.
        bool* deleted;
        Watched(bool* flag) : StandardContainer(listWith({})), deleted(flag) {}
        ~Watched() override { *deleted = true; }
    };
    bool oldDeleted = false;
    first.setContainer(std::make_unique<Watched>(&oldDeleted));
    PendingContainer second(node, 3);
    second.setContainer(make());
    // A raw pointer taken before the moves identifies the container afterwards; it owns nothing.
    Container* moved = second.getContainer();
    // The value travels with the container: the first holder's 9 becomes 3.
    first = std::move(second);
    EXPECT_TRUE(oldDeleted);
    EXPECT_EQ(first.getContainer(), moved);
    EXPECT_EQ(second.getContainer(), nullptr);
    EXPECT_EQ(first.getValue(), 3u);

    PendingContainer third(std::move(first));
    EXPECT_EQ(third.getContainer(), moved);
    EXPECT_EQ(first.getContainer(), nullptr);
    Target target;
    // After this the target owns the container and the holder is empty, so only one of them will
    // delete it.
    third.attachTo(&target);
    EXPECT_EQ(target.taken.get(), moved);
    EXPECT_EQ(third.getContainer(), nullptr);
}

}  // namespace
}  // namespace qz
