// Floats going on over pages on their own: a block beside a float continued from the page
// before clears it, the flows and pending pairs of a float handed from one layout state to
// another, set free and registered again, and the least inner margin of a float with text.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextExclusions.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;

std::shared_ptr<qzsdk::Structure> continuationStructure(uint32_t id, size_t children = 0) {
    auto s = std::make_shared<qzsdk::Structure>(nullptr, 0);
    s->getPropertyList()->setProperty(qzSymbol("id"), qzsdk::PropertyValue::fromUnsignedInt(id));
    for (size_t i = 0; i < children; ++i) {
        s->appendChild(continuationStructure(id * 10 + static_cast<uint32_t>(i) + 1));
    }
    return s;
}

std::shared_ptr<RenderPropertyList> continuationStyle(uint32_t floatFlags) {
    auto list = qzsdk::createNewPropertyList(nullptr);
    if (floatFlags != 0) {
        list->setProperty(qzSymbol("float"), qzsdk::PropertyValue::fromUnsignedInt(floatFlags));
    }
    return std::make_shared<RenderPropertyList>(nullptr, list);
}

// A left float beside the band: a left-floating block clears it when the float goes on from
// the page before, unless continued floats are to be ignored; a float starting on this page
// at the band's top is not cleared.
TEST(FloatContinuation, ABlockClearsAFloatContinuedFromThePageBefore) {
    struct Case {
        const char* name;
        bool continued;
        bool ignoreContinued;
        bool clearLeft;
    } cases[] = {
        {"continued", true, false, true},
        {"continued, ignored", true, true, false},
        {"starts on this page", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandardContainer owner(continuationStyle(FloatLayout::kLeft));
        owner.setSize(200, 300);
        if (c.continued) owner.setSideSplit(BoxEdges::kTop);
        std::vector<ShapeEdge> edges{ShapeEdge{0, 300, 0, 0, 200, 200}};
        edges[0].extra = FloatLayout::kLeft;
        const std::vector<const Container*> owners{&owner};
        text::LineSlot slot;
        slot.y = 0;
        slot.x = 200;
        slot.width = 400;
        slot.narrowed = 1;
        slot.leftInset = 200;
        slot.exclusions = {&edges[0]};
        text::FloatExtents extents;
        extents.leftTop = 0;
        extents.leftBottom = 300;
        const auto block = continuationStyle(FloatLayout::kLeft);
        const auto [clearRight, clearLeft] = FloatLayout::getClearance(
            slot, *block, extents, nullptr, c.ignoreContinued, edges, owners);
        EXPECT_EQ(clearLeft, c.clearLeft);
        EXPECT_FALSE(clearRight);
    }
}

// The records of a float laid out with a state of its own move to the content's: a flow with
// content left is dropped there (the float lays it out again), an exhausted one moves over,
// bound to the content's state; the pairs keyed by the float follow it, for its descendants
// too.
TEST(FloatContinuation, FloatRecordsMoveToTheContentsState) {
    for (const bool exhausted : {false, true}) {
        SCOPED_TRACE(exhausted);
        auto from = std::make_shared<LayoutState>();
        auto to = std::make_shared<LayoutState>();
        const auto structure = continuationStructure(7, 2);
        StandardContainer box(continuationStyle(FloatLayout::kRight));
        box.setStructure(structure);
        auto inner = std::make_unique<StandardContainer>(continuationStyle(0));
        inner->setStructure(continuationStructure(71));
        box.addChild(inner.release());

        const auto flow = from->createFlowIterator(structure, 0, 7);
        from->setFlowIterator(7, flow, true);
        if (exhausted) {
            while (!flow->isAtEnd(true, false)) flow->next();
        }
        to->setFlowIterator(7, to->createFlowIterator(structure, 0, 7), true);
        from->addElementPair(7, 70);
        from->addElementPair(71, 710);
        to->addElementPair(7, 99);

        FloatLayout::transferFloatRecords(box, *from, *to);
        if (exhausted) {
            EXPECT_EQ(to->findFlowIterator(7), flow);
            EXPECT_EQ(flow->getOwner(), to);
        } else {
            EXPECT_EQ(to->findFlowIterator(7), nullptr);
        }
        const std::multimap<uint32_t, uint32_t> pairs(to->getElementPairs().begin(),
                                                      to->getElementPairs().end());
        EXPECT_EQ(pairs, (std::multimap<uint32_t, uint32_t>{{7, 70}, {71, 710}}));
    }
}

// A float placed again on a page keeps a held flow and, when it goes on, a pending pair; while
// the floats of the page before are continued nothing is recorded. Setting its flows free
// walks them to their end.
TEST(FloatContinuation, ContinuingFloatsAreHeldAndSetFree) {
    struct Case {
        const char* name;
        bool continuingFloats;
        bool incomplete;
        bool held;
        bool paired;
    } cases[] = {
        {"goes on", false, true, true, true},
        {"ends here", false, false, true, false},
        {"while floats are continued", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = std::make_shared<LayoutState>();
        state->textPageRecord.continuingFloats = c.continuingFloats;
        auto content = TextContent::create(continuationStyle(0));
        content->setStructure(continuationStructure(5));
        StandardContainer box(continuationStyle(FloatLayout::kLeft));
        box.setStructure(continuationStructure(8, 3));
        LayoutResult result;
        result.setStatus(0x01, c.incomplete);
        FloatLayout::registerContinuingFloat(*content, box, *state, result);
        const auto flow = state->findFlowIterator(8);
        EXPECT_EQ(flow != nullptr && flow->hasPendingContent(), c.held);
        EXPECT_EQ(FloatLayout::hasPendingFloats(*content, *state), c.paired);
        if (!flow) continue;
        EXPECT_TRUE(flow->hasMore(true));
        FloatLayout::resetFloatFlows(box, *state);
        EXPECT_FALSE(flow->hasPendingContent());
        EXPECT_FALSE(flow->hasMore(true));
    }
}

// A float with text keeps at least 1.3 rem toward the text, on its inner side; the stored
// number decides whatever its unit.
TEST(FloatContinuation, TextFloatsKeepALeastInnerMargin) {
    using Units = qzsdk::PropertyValue::eValueUnits;
    struct Case {
        const char* name;
        uint32_t flags;
        qzsdk::SymbolID side;
        float stored;  // negative: none
        Units unit;
        bool raised;
    } cases[] = {
        {"left float, 0.5 em", FloatLayout::kLeft, qzSymbol("margin_right"), 0.5f, Units::em, true},
        {"left float, 2 px", FloatLayout::kLeft, qzSymbol("margin_right"), 2, Units::px, false},
        {"left float, none", FloatLayout::kLeft, qzSymbol("margin_right"), -1, Units::px, true},
        {"right float, 1 em", FloatLayout::kRight, qzSymbol("margin_left"), 1, Units::em, true},
        {"right float, 1.3 em", FloatLayout::kRight, qzSymbol("margin_left"), 1.3f, Units::em,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto structure = continuationStructure(3);
        if (c.stored >= 0) {
            structure->getPropertyList()->setProperty(c.side,
                                                      qzsdk::PropertyValue::fromFloat(c.stored, c.unit));
        }
        auto style = continuationStyle(c.flags);
        FloatLayout::widenInnerMargin(*structure, c.flags, *style);
        const qzsdk::PropertyValue set = style->getProperties()->getProperty(c.side);
        if (c.raised) {
            ASSERT_TRUE(set.isNumber());
            EXPECT_FLOAT_EQ(set.asFloat(), 1.3f);
            EXPECT_EQ(set.getKind(), qzsdk::PropertyValue::fromFloat(1.3f, Units::rem).getKind());
        } else {
            EXPECT_TRUE(set.isUnset());
        }
        // The outer side is never touched.
        const qzsdk::SymbolID outer =
            c.side == qzSymbol("margin_left") ? qzSymbol("margin_right") : qzSymbol("margin_left");
        EXPECT_TRUE(style->getProperties()->getProperty(outer).isUnset());
    }
}

}  // namespace
}  // namespace qz
