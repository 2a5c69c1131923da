// The content flow iterator: ends with and without pending content, the cached structure,
// containers built, handed over, re-attached and refused, mid-content starts, render
// paragraphs kept when stepping back, clones and child flows.
#include <gtest/gtest.h>

#include "model/IBookPositionInfo.h"
#include "model/StructureIterator.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/tree/tests/ContentOnlyBook.h"
#include "qz/render/tree/tests/FlowFixture.h"

namespace {

using qz::ContentFlowIterator;
using qztest::paragraph;
using qztest::structure;

class FlowIterator : public qztest::FlowTest {};

TEST_F(FlowIterator, EndsHonourPendingContent) {
    std::shared_ptr<qzsdk::__StructureIterator> empty;
    qzsdk::__StructureIterator::getInstance(empty);
    // The flow has no structures at all; the last argument marks content as still pending, which
    // is the only thing that can hold it open.
    auto open = ContentFlowIterator::ContentFlowIteratorAt(state, nullptr, empty, 0, true);
    EXPECT_FALSE(open->isAtEnd(true, true));
    // With the second argument false, pending content is left out of the question and the empty
    // iterator alone decides.
    EXPECT_TRUE(open->isAtEnd(true, false));
    EXPECT_EQ(open->getCurrentStructure(), nullptr);

    auto flow = flowOver({paragraph(1, "x")});
    EXPECT_FALSE(flow->isAtEnd(true, true));
    flow->next();
    EXPECT_TRUE(flow->isAtEnd(true, true));
}

TEST_F(FlowIterator, TheCurrentStructureIsADuplicateKeptUntilTheNextStep) {
    auto a = paragraph(1, "x");
    auto b = paragraph(2, "y");
    auto flow = flowOver({a, b});
    auto first = flow->getCurrentStructure();
    ASSERT_NE(first, nullptr);
    // The flow hands out its own copy, so the pointer differs from the structure passed in while
    // the element id stays the same.
    EXPECT_NE(first, a);
    EXPECT_EQ(first->getElementID(), 1u);
    // Asking again without a step returns the same cached object and not another duplicate.
    EXPECT_EQ(flow->getCurrentStructure(), first);
    flow->next();
    auto second = flow->getCurrentStructure();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getElementID(), 2u);
    flow->previous();
    // Only the id is compared here, since stepping away ended the life of the first cached
    // duplicate in the flow.
    EXPECT_EQ(flow->getCurrentStructure()->getElementID(), 1u);
}

TEST_F(FlowIterator, ContainersAreBuiltOnceHandedOverAndRefusedInsideThemselves) {
    auto flow = flowOver({structure(1, "container", {paragraph(2, "x")}), paragraph(3, "y")});
    qz::Container* built = flow->resolveContainer(nullptr);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->getElementId(), 1u);
    // The second call finds the container already built. The flow still owns it, so built is a
    // borrowed pointer.
    EXPECT_EQ(flow->resolveContainer(nullptr), built);

    // A parent inside the container cannot take it: the flow drops it.
    auto inner = qztest::makeStubText(std::make_shared<qz::RenderPropertyList>(nullptr));
    std::unique_ptr<qz::Container> ownedInner(inner);
    // Makes inner a descendant of built. Attaching built under inner would then close a loop of
    // parents, which is the case the next call must refuse.
    inner->setParent(built);
    EXPECT_EQ(flow->resolveContainer(inner), nullptr);
    EXPECT_EQ(flow->getContainer(), nullptr);

    // Built again, handed over, and the flow moves on without touching it.
    qz::Container* again = flow->resolveContainer(nullptr);
    ASSERT_NE(again, nullptr);
    // Ownership passes to the test here, so the following step must neither destroy nor change the
    // container.
    std::unique_ptr<qz::Container> taken = flow->takeContainer();
    EXPECT_EQ(taken.get(), again);
    flow->next();
    EXPECT_EQ(taken->getElementId(), 1u);
    // A container built and never taken goes with the step (no leak under the sanitizer).
    ASSERT_NE(flow->resolveContainer(nullptr), nullptr);
    flow->next();
    EXPECT_TRUE(flow->isAtEnd(true, true));
}

TEST_F(FlowIterator, ReattachesItsContainerUnderAnotherParent) {
    auto flow = flowOver({paragraph(1, "x")});
    auto parentA = qztest::make();
    auto parentB = qztest::make();
    qz::Container* built = flow->resolveContainer(parentA.get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->getParent(), parentA.get());
    // A different parent moves the existing container rather than building a second one: the
    // pointer is the same and only its parent changes.
    EXPECT_EQ(flow->resolveContainer(parentB.get()), built);
    EXPECT_EQ(built->getParent(), parentB.get());
}

TEST_F(FlowIterator, StartsMidContentOnlyPastTheFirstPiece) {
    auto flow = flowOver({paragraph(1, "x"), paragraph(2, "y")});
    EXPECT_FALSE(flow->startsMidContent(true));
    EXPECT_FALSE(flow->startsMidContent(false));
    flow->next();
    // On the second structure the flow has left content behind it, so it no longer starts at the
    // beginning.
    EXPECT_TRUE(flow->startsMidContent(true));
}

// Structures entered again give new paragraph objects for the same paragraphs: stepping back
// into a paragraph keeps the render paragraph it was laid out with, and stepping on again
// finds the one it left.
TEST_F(FlowIterator, SteppingBackIntoAParagraphKeepsItsRenderParagraph) {
    auto flow = flowOver({paragraph(1, "abc"), paragraph(2, "de")});
    const auto first = flow->getRenderParagraph(nullptr);
    ASSERT_NE(first, nullptr);
    // Uses up all three characters of "abc", which carries the flow into the second paragraph.
    flow->advance(3);
    const auto second = flow->getRenderParagraph(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->elementId(), 2u);
    // Gives back one character of "abc": the index becomes 3 - 1 = 2. Passing first lets the flow
    // take up that object again instead of making a new one.
    flow->backupIntoPreviousParagraph(1, first);
    int index = 0;
    EXPECT_EQ(flow->getRenderParagraph(&index), first);
    EXPECT_EQ(index, 2);
    // From index 2 one character reaches the end of "abc", so the flow crosses into "de" and must
    // find the render paragraph it left there.
    flow->advance(1);
    EXPECT_EQ(flow->getRenderParagraph(nullptr), second);
}

TEST_F(FlowIterator, ClonesStandWhereTheFlowStandsAndMoveApart) {
    auto flow = flowOver({paragraph(1, "x"), paragraph(2, "y"), paragraph(3, "z")});
    flow->next();
    auto copy = flow->clone();
    EXPECT_EQ(copy->getCurrentStructure()->getElementID(), 2u);
    copy->next();
    EXPECT_EQ(copy->getCurrentStructure()->getElementID(), 3u);
    EXPECT_EQ(flow->getCurrentStructure()->getElementID(), 2u);
    // The count covers the whole flow wherever it stands, while the preceding count takes in only
    // element 1, the one before the current position.
    EXPECT_EQ(flow->getStructureCount(), 3u);
    EXPECT_EQ(flow->countPrecedingStructures(0, nullptr), 1u);
}

TEST_F(FlowIterator, ChildFlowsWalkTheCurrentStructuresContent) {
    auto flow = flowOver({structure(1, "container", {paragraph(2, "x"), paragraph(3, "y")})});
    auto child = flow->makeChildFlow();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getCurrentStructure()->getElementID(), 2u);
    child->next();
    EXPECT_EQ(child->getCurrentStructure()->getElementID(), 3u);
    // Past the last structure there is no content to walk, yet makeChildFlow still returns a flow,
    // one already at its end, so callers need no null check here.
    flow->next();
    EXPECT_TRUE(flow->makeChildFlow()->isAtEnd(true, true));
}

TEST_F(FlowIterator, AFlowWhoseLayoutStateIsGoneBuildsNothing) {
    auto flow = flowOver({paragraph(1, "x")});
    // Dropping the fixture's reference must be enough to end the layout state. The flow may not
    // keep it alive, or the container would still be built.
    state.reset();
    EXPECT_EQ(flow->resolveContainer(nullptr), nullptr);
    EXPECT_TRUE(flow->makeChildFlow()->isAtEnd(true, true));
}

// Position ids of 100 per element plus the offset; element 9 has none.
struct HundredsPositions : qzsdk::IBookPositionInfo {
    // Returns 0 on success and a nonzero code on failure, in which case pid is left untouched.
    // Element 2 at offset 5 gives 2 * 100 + 5 = 205.
    int getPIDForPosition(const qzsdk::Position& p, unsigned& pid) override {
        if (p.getElementID() == 9) return 13;
        pid = p.getElementID() * 100 + p.getElementOffset().value();
        return 0;
    }
};

// Knows a single style, "bold". Any other name fails with a nonzero code and leaves out unset.
struct StyleContent : qzsdk::IBookContent {
    int getStyle(std::shared_ptr<qzsdk::IStyle>& out, qzsdk::SymbolID id) override {
        if (id != qzsdk::qzSymbol("bold")) return 13;
        out = style;
        return 0;
    }
    struct NamedStyle : qzsdk::IStyle {
        std::shared_ptr<qzsdk::__PropertyList> list =
            std::make_shared<qzsdk::__PropertyList>(nullptr);
        std::shared_ptr<qzsdk::__PropertyList> getPropertyList() override { return list; }
    };
    // One instance for the life of the content, so the test can fill its list beforehand and later
    // compare the resolved list by pointer.
    std::shared_ptr<NamedStyle> style = std::make_shared<NamedStyle>();
};

struct PositionBook : qztest::ContentOnlyBook<StyleContent> {
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>& out) override {
        out = std::make_shared<HundredsPositions>();
        return 0;
    }
};

TEST_F(FlowIterator, AnEndPositionEndsTheFlowPastIt) {
    auto book = std::make_shared<PositionBook>();
    // Replaces the fixture's state before the flow is made, because the end position is turned
    // into an id through the book's position info.
    state = qz::LayoutState::create(section, book);
    auto flow = flowOver({paragraph(1, "x"), paragraph(2, "y"), paragraph(3, "z")});
    flow->setEndPosition(qzsdk::Position(2, qzsdk::ElementOffset::scalar(0)));
    EXPECT_EQ(flow->getEndId(), 200u);
    EXPECT_FALSE(flow->isAtEnd(true, true));
    flow->next();
    // The end is inclusive: element 2 has id 200, equal to the end id, and still belongs to the
    // flow. Element 3 with id 300 lies past it.
    EXPECT_FALSE(flow->isAtEnd(true, true));
    flow->next();
    EXPECT_TRUE(flow->isAtEnd(true, true));
    // With the first argument false the end position is ignored, and element 3 is still there to
    // be read. The current structure is null all the same.
    EXPECT_FALSE(flow->isAtEnd(false, true));
    EXPECT_EQ(flow->getCurrentStructure(), nullptr);
    // Stepping back looks again.
    flow->previous();
    EXPECT_FALSE(flow->isAtEnd(true, true));

    // The empty position and a position without an id set no end.
    flow->setEndPosition(qzsdk::Position());
    // An end id of 0 stands for no end, so the empty position also clears the 200 set earlier.
    EXPECT_EQ(flow->getEndId(), 0u);
    flow->setEndPosition(qzsdk::Position(9, qzsdk::ElementOffset::scalar(0)));
    EXPECT_EQ(flow->getEndId(), 0u);
}

TEST_F(FlowIterator, StylePropertiesResolveNamedStylesOfTheBook) {
    auto book = std::make_shared<PositionBook>();
    book->content->style->list->setProperty(qzsdk::qzSymbol("font_weight"),
                                            qztest::symbol(qzsdk::qzSymbol("bold")));
    auto own = std::make_shared<qzsdk::__PropertyList>(book.get());
    auto list = std::make_shared<qz::RenderPropertyList>(section.get(), own);
    qz::StandardContainer c(list);
    qzsdk::__PropertyList holder(book.get());
    holder.setProperty(qzsdk::qzSymbol("style"), qztest::symbol(qzsdk::qzSymbol("bold")));
    // "center" is a valid symbol but no style of this book, so the lookup fails and the result is
    // null, just as for "width", which holder does not have at all.
    holder.setProperty(qzsdk::qzSymbol("link_to"), qztest::symbol(qzsdk::qzSymbol("center")));
    auto named = c.resolveStyleProperty(holder, qzsdk::qzSymbol("style"));
    ASSERT_NE(named, nullptr);
    // The resolved list wraps the style's own property list and not a copy, hence the comparison
    // by pointer.
    EXPECT_EQ(named->getProperties(), book->content->style->list);
    EXPECT_EQ(c.resolveStyleProperty(holder, qzsdk::qzSymbol("link_to")), nullptr);
    EXPECT_EQ(c.resolveStyleProperty(holder, qzsdk::qzSymbol("width")), nullptr);
}

}  // namespace
