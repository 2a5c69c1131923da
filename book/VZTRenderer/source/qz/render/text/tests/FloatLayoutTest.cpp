// The float layout's bookkeeping on its own: which pending floats make a child start in the
// next column, floats pushed down one another within the page, a float turned into a block,
// and side-float groups centred when they leave no strip for text.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/text/FloatGroupCentring.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;

std::shared_ptr<RenderPropertyList> floatTestStyle() {
    auto list = qzsdk::createNewPropertyList(nullptr);
    list->setProperty(qzSymbol("font_size"), testing::px(20));
    return std::make_shared<RenderPropertyList>(nullptr, list);
}

std::shared_ptr<qzsdk::IStructure> floatTestStructure(uint32_t id, uint32_t flags,
                                                      qzsdk::SymbolID kind = 0) {
    auto s = std::make_shared<qzsdk::Structure>(nullptr, 0);
    s->getPropertyList()->setProperty(qzSymbol("id"), qzsdk::PropertyValue::fromUnsignedInt(id));
    if (flags != 0) {
        s->getPropertyList()->setProperty(qzSymbol("float"),
                                          qzsdk::PropertyValue::fromUnsignedInt(flags));
    }
    if (kind != 0) s->getPropertyList()->setProperty(qzSymbol("type"), testing::symbol(kind));
    return s;
}

// A box of the size at (x, y) whose style floats by the flags.
std::unique_ptr<StandardContainer> floatTestBox(float x, float y, float w, float h,
                                                uint32_t flags) {
    auto style = floatTestStyle();
    style->setProperty(qzSymbol("float"), qzsdk::PropertyValue::fromUnsignedInt(flags), true);
    auto box = std::make_unique<StandardContainer>(style);
    box->setSize(w, h);
    box->setPositionOffset(x, y);
    return box;
}

// A child that must clear floats left for the next page closes a column holding something,
// when a pending float stands on a side its clear value names; a table clears both sides.
TEST(FloatLayout, PendingFloatsMakeAClearingChildStartTheNextColumn) {
    auto story = floatTestStructure(50, 0);
    story->appendChild(floatTestStructure(901, FloatLayout::kLeft));
    story->appendChild(floatTestStructure(902, FloatLayout::kRight));
    struct Case {
        const char* name;
        qzsdk::SymbolID clear;  // on the child's style; 0 for none
        std::vector<uint32_t> pending;
        bool columnHoldsSomething;
        uint32_t child;
        qzsdk::SymbolID kind;
        bool closes;
    } cases[] = {
        {"left, a left float pending", qzSymbol("left"), {901}, true, 7, 0, true},
        {"right, a left float pending", qzSymbol("right"), {901}, true, 7, 0, false},
        {"both, a left float pending", qzSymbol("both"), {901}, true, 7, 0, true},
        {"right, a right float pending", qzSymbol("right"), {902}, true, 7, 0, true},
        {"left, both pending", qzSymbol("left"), {902, 901}, true, 7, 0, true},
        {"none", qzSymbol("none"), {901, 902}, true, 7, 0, false},
        {"no value", 0, {901}, true, 7, 0, false},
        {"left in an empty column", qzSymbol("left"), {901}, false, 7, 0, false},
        {"nothing pending", qzSymbol("both"), {}, true, 7, 0, false},
        {"the pending float itself", qzSymbol("both"), {901}, true, 901, 0, false},
        {"a table", 0, {902}, true, 7, qzSymbol("table"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto contentStyle = floatTestStyle();
        auto content = TextContent::create(contentStyle);
        content->setStructure(story);
        content->setSize(600, 800);
        TextFlowRegions& regions = content->getColumnLayoutRegions();
        regions.prepare(contentStyle, 600, false);
        regions.setupColumns(contentStyle, nullptr, false);
        ASSERT_EQ(regions.getColumnCount(), 1);
        auto held = floatTestBox(0, 0, 600, 50, 0);
        if (c.columnHoldsSomething) regions.addBlock(*held, 0);
        LayoutState state;
        for (uint32_t id : c.pending) state.addElementPair(50, id);
        auto childStyle = floatTestStyle();
        if (c.clear != 0) {
            childStyle->setProperty(qzSymbol("qz.float_clear"), testing::symbol(c.clear), true);
        }
        auto overrideStyle = floatTestStyle();
        FloatLayout::applyFloatClear(*content, state, regions, c.child, c.kind, *childStyle,
                                     overrideStyle.get());
        EXPECT_EQ(regions.currentFreeRect().height == 0, c.closes);
    }
}

// A float moved down pushes the floats it comes to overlap; when one of them would leave the
// page, or would have to push a record that no float owns, nothing moves.
TEST(FloatLayout, FloatsArePushedDownTogetherOrNotAtAll) {
    struct Case {
        const char* name;
        float bottomLimit;
        bool fixedRecordBelow;
        bool pushed;
    } cases[] = {
        {"room below", 800, false, true},
        {"the lower float would leave the page", 300, false, false},
        {"a record no float owns below", 800, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto upper = floatTestBox(400, 100, 200, 100, FloatLayout::kRight);
        auto lower = floatTestBox(420, 150, 180, 100, FloatLayout::kRight);
        auto left = floatTestBox(0, 120, 100, 100, FloatLayout::kLeft);
        std::vector<FloatLayout::FloatEdge> edges{
            {{100, 100, 400, 400, 600, 600}, upper.get()},
            {{120, 100, 0, 0, 100, 100}, left.get()},
            {{150, 100, 420, 420, 600, 600}, lower.get()},
        };
        if (c.fixedRecordBelow) edges.push_back({{260, 40, 450, 450, 600, 600}, nullptr});
        std::set<const Container*> visited;
        EXPECT_EQ(FloatLayout::pushFloatDown(edges, 0, 0, visited, 80, c.bottomLimit), c.pushed);
        const float d = c.pushed ? 80 : 0;
        EXPECT_FLOAT_EQ(upper->getPositionOffsets().getNumber(BoxEdges::kTop), 100 + d);
        EXPECT_FLOAT_EQ(edges[0].edge.y, 100 + d);
        EXPECT_FLOAT_EQ(lower->getPositionOffsets().getNumber(BoxEdges::kTop), 150 + d);
        EXPECT_FLOAT_EQ(edges[2].edge.y, 150 + d);
        // The left float beside them never moves.
        EXPECT_FLOAT_EQ(left->getPositionOffsets().getNumber(BoxEdges::kTop), 120);
        EXPECT_FLOAT_EQ(edges[1].edge.y, 120);
    }
}

// The narrow-strip rule: a left float leaving a strip narrower than text may take beside it
// is centred in the column and stops floating, and the column's used height moves below it;
// a float that may not become a block, or a wide enough strip, leaves everything as it is.
TEST(FloatLayout, AFloatLeavingTooNarrowAStripIsCentred) {
    struct Case {
        const char* name;
        float floatWidth;
        bool floatToBlock;
        bool applies;
        bool centred;
    } cases[] = {
        {"a strip of 10 px", 590, true, true, true},
        {"a float that may not become a block", 590, false, false, false},
        {"a strip of 200 px", 400, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto contentStyle = floatTestStyle();
        auto content = TextContent::create(contentStyle);
        content->setSize(600, 800);
        TextFlowRegions& regions = content->getColumnLayoutRegions();
        regions.prepare(contentStyle, 600, false);
        regions.setupColumns(contentStyle, nullptr, false);
        auto owned = floatTestBox(0, 0, c.floatWidth, 100, FloatLayout::kLeft);
        if (!c.floatToBlock) {
            std::const_pointer_cast<RenderPropertyList>(owned->getPropertyList())
                ->setProperty(qzSymbol("qz.float_to_block"), qzsdk::PropertyValue::False, true);
        }
        Container* box = owned.release();
        content->addChildAt(box, 0);
        regions.registerFloat(box, 0, 0);
        ShapeEdge edge{0, 100, 0, 0, c.floatWidth, c.floatWidth};
        edge.extra = FloatLayout::kLeft;
        content->addEdges({edge}, box);
        text::LineSlot slot;
        slot.x = 0;
        slot.y = 10;
        slot.width = 600;
        slot.height = 24;
        slot.columnIndex = 0;
        std::vector<uint32_t> flags;
        ASSERT_TRUE(content->narrowByExclusions(slot, flags));
        EXPECT_EQ(FloatLayout::centreFloatsAsBlocks(*content, slot), c.applies);
        const float x = box->getPositionOffsets().getNumber(BoxEdges::kLeft);
        const uint32_t own = FloatLayout::floatFlags(*box->getPropertyList()->getProperties());
        if (c.centred) {
            EXPECT_FLOAT_EQ(x, (600 - c.floatWidth) / 2);
            EXPECT_EQ(own, 0u);
            EXPECT_FLOAT_EQ(content->getExclusionEdges().edges()[0].leftTop, x);
            EXPECT_FLOAT_EQ(regions.currentFreeRect().y, 100);
        } else {
            EXPECT_FLOAT_EQ(x, 0);
            EXPECT_EQ(own, FloatLayout::kLeft);
            EXPECT_FLOAT_EQ(regions.currentFreeRect().y, 0);
        }
    }
}

TEST(FloatLayout, AFloatTurnedIntoABlockIsCentredAndWidened) {
    struct Case {
        bool hasText;
        float width;
        float wantWidth;  // percent; 0 none set
    } cases[] = {
        {false, 180, 0},   // no text: only the float and its margins go
        {true, -1, 0},     // text without a width of its own
        {true, 180, 80},   // 30% of 600 grows to 80%
        {true, 540, 100},  // 90% is wider than 80%: the whole width
    };
    for (const Case& c : cases) {
        auto list = qzsdk::createNewPropertyList(nullptr);
        list->setProperty(qzSymbol("min_width"), testing::px(50));
        FloatLayout::writeBlockStyle(*list, c.hasText, c.width, 600);
        EXPECT_EQ(FloatLayout::floatFlags(*list), 0u);
        EXPECT_EQ(list->getProperty(qzSymbol("qz.float_clear")).getPayload(), qzSymbol("both"));
        EXPECT_EQ(list->getProperty(qzSymbol("box_align")).getPayload(), qzSymbol("center"));
        EXPECT_TRUE(list->getProperty(qzSymbol("min_width")).isUnset());
        EXPECT_EQ(list->getProperty(qzSymbol("max_width")).isUnset(), !c.hasText);
        const qzsdk::PropertyValue width = list->getProperty(qzSymbol("width"));
        if (c.wantWidth == 0) {
            EXPECT_TRUE(width.isUnset()) << c.width;
        } else {
            EXPECT_FLOAT_EQ(width.asFloat(), c.wantWidth) << c.width;
        }
    }
}

TEST(FloatLayout, StructureAndAreaQueries) {
    auto image = floatTestStructure(1, FloatLayout::kLeft, qzSymbol("image"));
    auto table = floatTestStructure(2, FloatLayout::kLeft, qzSymbol("table"));
    auto box = floatTestStructure(3, FloatLayout::kRight);
    box->appendChild(floatTestStructure(4, 0, qzSymbol("text")));
    auto nesting = floatTestStructure(5, FloatLayout::kRight);
    nesting->appendChild(floatTestStructure(6, FloatLayout::kLeft));
    EXPECT_FALSE(FloatLayout::isComplexFloat(*image));
    EXPECT_TRUE(FloatLayout::isComplexFloat(*table));
    EXPECT_FALSE(FloatLayout::isComplexFloat(*box));
    EXPECT_TRUE(FloatLayout::isComplexFloat(*nesting));
    EXPECT_TRUE(FloatLayout::containsText(*box));
    EXPECT_FALSE(FloatLayout::containsText(*image));
    EXPECT_EQ(FloatLayout::findFloatStructure(*nesting, 6), nesting->getChildList()[0]);
    EXPECT_EQ(FloatLayout::findFloatStructure(*nesting, 7), nullptr);

    struct Case {
        Rectangle a;
        Rectangle b;
        bool inside;
    } cases[] = {
        {{0, 0, 100, 100}, {50, 0, 100, 100}, false},  // exactly half
        {{0, 0, 100, 100}, {40, 0, 100, 100}, true},
        {{0, 0, 0, 100}, {0, 0, 10, 10}, false},    // a has no width
        {{0, 0, 100, 100}, {500, 0, 0, 10}, true},  // b has none
    };
    for (const Case& c : cases) EXPECT_EQ(FloatLayout::isMostlyInside(c.a, c.b), c.inside);
}

// Two left floats leaving less than the strip text needs (132 px at a reference size of 12)
// are centred together and the new one stops floating; a single float in a wide column, or a group
// with a float of another parent, stays.
TEST(FloatGroupCentring, SideFloatsLeavingNoStripAreCentred) {
    const GenericMatrix33<double> identity;
    StandardContainer parent(floatTestStyle());
    StandardContainer otherParent(floatTestStyle());
    struct Case {
        const char* name;
        bool withPlaced;
        bool placedInOtherParent;
        bool centred;
    } cases[] = {
        {"a single float", false, false, false},
        {"two left floats leaving 80 px", true, false, true},
        {"a placed float of another parent", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto placedBox = floatTestBox(0, 0, 250, 200, FloatLayout::kLeft);
        auto newBox = floatTestBox(260, 20, 260, 150, FloatLayout::kLeft);
        // Children of the parent for the check only; the boxes own themselves.
        newBox->setParent(&parent);
        placedBox->setParent(c.placedInOtherParent ? &otherParent : &parent);
        std::vector<PlacedFloatRecord> placed;
        if (c.withPlaced) placed.push_back({0, 250, 0, 0, 200, 200, placedBox.get()});
        Container* lowest = centerSideFloatGroup(placed, 12, *newBox, 0, 600, identity);
        const uint32_t newFlags =
            FloatLayout::floatFlags(*newBox->getPropertyList()->getProperties());
        if (c.centred) {
            EXPECT_EQ(lowest, placedBox.get());
            EXPECT_TRUE(placed.empty());
            EXPECT_EQ(newFlags, 0u);
            // The group spans 520 of 600: both move right by half of the 80 left free.
            EXPECT_FLOAT_EQ(newBox->getPositionOffsets().getNumber(BoxEdges::kLeft), 300);
            EXPECT_FLOAT_EQ(placedBox->getPositionOffsets().getNumber(BoxEdges::kLeft), 40);
        } else {
            EXPECT_EQ(lowest, nullptr);
            EXPECT_EQ(newFlags, FloatLayout::kLeft);
            EXPECT_EQ(placed.size(), c.withPlaced ? 1u : 0u);
        }
    }
}

}  // namespace
}  // namespace qz
