// Events on fixed-frame content that defines clickable regions: the top-most region that holds
// the point decides, taps are only taken, and links need the page's set.
#include <memory>
#include <optional>

#include "ContainerFixture.h"
#include "model/EventsData.h"
#include "model/Structure.h"
#include "qz/render/kinds/FixedFrameContent.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/tree/EventVisitor.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qztest::ContainerTest;

// Remembers the last link followed and reports it as handled. Actions return a default result and
// leave no trace, so an empty value means that followLink was not called.
class LinkRecorder : public PageEventTarget {
  public:
    std::optional<uint32_t> followed;
    EventResult performAction(const PropertyValue&, int32_t) override { return {}; }
    EventResult followLink(const PropertyValue& link, bool, const qzsdk::Position&) override {
        followed = static_cast<uint32_t>(link.asUnsignedInt());
        EventResult result;
        result.handled = 1;
        return result;
    }
    void openContentView(const Container&) override {}
};

// A range of the frame's element between two corner points; a link of 0 gives none.
void addRegion(qzsdk::Structure& structure, double x1, double y1, double x2, double y2,
               uint32_t link) {
    qzsdk::EventsData event(nullptr);
    event.setOffset(qzsdk::ElementOffset(x1, y1));
    // The length holds the second corner itself, not a distance from the first: the region from
    // (80, 80) to (50, 50) is stored as exactly those two pairs.
    event.setLength(qzsdk::ElementOffset(x2, y2));
    if (link != 0)
        event.setProperties()->setProperty(qzSymbol("link_to"),
                                           PropertyValue::fromUnsignedInt(link));
    auto events = structure.getEvents();
    // Inserted after the existing events, or at 0 when there are none yet, so the order of the
    // calls is the order in which the regions lie over each other.
    structure.insertEvent(event, events ? static_cast<unsigned>(events->size()) : 0u);
}

// A 200 x 200 page holding a 100 x 100 frame with three overlapping regions. The points from 100
// to 200 lie on the page but outside the frame's regions.
struct RegionPage {
    std::shared_ptr<RenderDocPage> page;
    FixedFrameContent* frame = nullptr;
    LinkRecorder target;
    std::shared_ptr<PageStateSet> set;

    explicit RegionPage(bool withSet) {
        page = std::make_shared<RenderDocPage>(qztest::listWith({}));
        page->setSelf(page);
        page->setSize(200, 200);
        // The page is given the address of a member, so a copied RegionPage would still report to
        // the target of the original.
        page->setEventTarget(&target);
        frame = qztest::adopt(*page, qztest::make<FixedFrameContent>());
        frame->setSize(100, 100);
        auto structure = std::make_shared<qzsdk::Structure>(nullptr, 0);
        addRegion(*structure, 0, 0, 100, 100, 7);
        // Drawn over the first; its corners come bottom-right first.
        addRegion(*structure, 80, 80, 50, 50, 9);
        // Neither a link nor an action: only taps reach it.
        addRegion(*structure, 0, 0, 20, 20, 0);
        // Given to the frame only once all three regions are in it, because the frame reads them a
        // single time.
        frame->setStructure(structure);
        if (withSet) set = PageStateSet::create(page);
    }
};

TEST_F(ContainerTest, TheTopMostActiveRegionOfAFrameTakesTheEvent) {
    struct Case {
        const char* what;
        int32_t kind;
        Point at;
        bool withSet;
        // The link that must reach the target, kept apart from handled: a tap counts as handled
        // although no link is followed.
        std::optional<uint32_t> followed;
        bool handled;
    };
    const Case cases[] = {
        {"inside both linked regions", Event::kDoubleTap, {60, 60}, true, 9u, true},
        {"on the later region's edge", Event::kDoubleTap, {50, 50}, true, 9u, true},
        {"inside the first only", Event::kDoubleTap, {30, 70}, true, 7u, true},
        {"under the region without a link", Event::kDoubleTap, {10, 10}, true, 7u, true},
        {"outside every region", Event::kDoubleTap, {150, 150}, true, std::nullopt, false},
        {"a tap", Event::kTap, {60, 60}, true, std::nullopt, true},
        {"a page without its set", Event::kDoubleTap, {60, 60}, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // A new page for each case, so a link recorded by one cannot satisfy the next.
        RegionPage p(c.withSet);
        ASSERT_EQ(p.frame->getActiveRegions().size(), 3u);
        // The point goes in unconverted, both in the event and as the position, so the table's
        // coordinates are those of the regions.
        const EventResult result =
            handleContainerEvent(*p.frame, LocationEvent(c.kind, c.at), c.at);
        EXPECT_EQ(p.target.followed, c.followed) << c.what;
        EXPECT_EQ(result.handled != 0, c.handled) << c.what;
    }
}

TEST_F(ContainerTest, RegionsOfAFrameCarryOrdinalsAndMakeItAPanelPage) {
    EXPECT_FALSE(qztest::make<FixedFrameContent>()->isVirtualPanelEnabled(0)) << "no regions";

    RegionPage p(false);
    // None of these regions has an ordinal yet, so having regions is enough to enable the panel.
    EXPECT_TRUE(p.frame->isVirtualPanelEnabled(0));
    auto structure = p.frame->getStructure();
    // Adds a region and then sets the ordinal on the last event, which is the new one because
    // addRegion appends. The events are fetched again after the insertion.
    const auto withOrdinal = [&](const PropertyValue& ordinal) {
        addRegion(dynamic_cast<qzsdk::Structure&>(*structure), 0, 0, 10, 10, 0);
        auto events = structure->getEvents();
        events->back().setProperties()->setProperty(qzSymbol("ordinal"), ordinal);
    };
    // Regions are read once: a fresh frame over the same element sees the new ones.
    for (const PropertyValue& ordinal :
         {PropertyValue::fromUnsignedInt(3), PropertyValue::fromUnsignedInt(1),
          PropertyValue::fromUnsignedInt(70000), PropertyValue::fromInt(-2, PropertyValue::px)})
        withOrdinal(ordinal);
    auto* frame = qztest::adopt(*p.page, qztest::make<FixedFrameContent>());
    frame->setStructure(structure);
    std::vector<OrdinalEntry> table;
    frame->registerOrdinal(table);
    // The table reaches up to the highest accepted ordinal, with ordinal n at index n - 1: 3 fills
    // table[2] and 1 fills table[0].
    ASSERT_EQ(table.size(), 3u) << "the ordinal past the cap and the negative one are ignored";
    EXPECT_TRUE(table[0].properties);
    // No region has ordinal 2, so its slot exists but stays empty.
    EXPECT_FALSE(table[1].properties);
    // Both filled slots hold the same properties, although they come from different regions.
    EXPECT_EQ(table[2].properties, table[0].properties);

    AvailableSize size;
    size.width = 50;
    size.height = 40;
    frame->setAvailableSize(size, 0);
    EXPECT_FALSE(frame->getFrameSize()) << "no frame size passed";
    // The frame size is independent of width and height: 50 x 40 alone set none, and here 300 x
    // 200 is stored unchanged beside them.
    size.frameSize = std::make_pair(300.0f, 200.0f);
    frame->setAvailableSize(size, 0);
    ASSERT_TRUE(frame->getFrameSize());
    EXPECT_EQ(*frame->getFrameSize(), std::make_pair(300.0f, 200.0f));
}

}  // namespace
}  // namespace qz
