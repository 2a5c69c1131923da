// Containers built for structures or taken back from the cache, stories laid out into the
// first candidate size that works, and copies of layout states.
#include <gtest/gtest.h>

#include <map>

#include "qz/render/layout/ContainerCache.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/tree/tests/FlowFixture.h"

namespace {

using qztest::paragraph;
using qztest::px;
using qztest::setStructureProperty;
using qztest::structure;
using qztest::StructurePtr;

// Keeps what it is given, hands out what was put under an element.
class ElementCache : public qz::ContainerCache {
  public:
    // Takes over the raw pointer and ignores the position. Null is refused with false. What is
    // kept stays alive as long as the cache, so a test can compare addresses afterwards.
    bool put(qz::Container* c, const qzsdk::Position&) override {
        if (!c) return false;
        returned.emplace_back(c);
        return true;
    }
    void dropElement(const qzsdk::Position&) override {}
    // Looks up by element id alone, whatever the offset, and hands ownership to the caller. The
    // entry goes with it, so a second take for the same element answers null.
    qz::Container* take(const qzsdk::Position& p) override {
        auto it = held.find(p.getElementID());
        if (it == held.end()) return nullptr;
        // Released before the erase, since erasing an entry that still owned the container would
        // delete it.
        qz::Container* c = it->second.release();
        held.erase(it);
        return c;
    }
    // Filled directly by the tests; put() adds to the other list, so containers handed back are
    // not offered again.
    std::map<qzsdk::ElementID, std::unique_ptr<qz::Container>> held;
    std::vector<std::unique_ptr<qz::Container>> returned;
};

class StoryCandidates : public qztest::FlowTest {};

TEST_F(StoryCandidates, CachedContainersAreReusedButNeverTextLines) {
    ElementCache cache;
    auto block = std::make_unique<qz::StandardContainer>(std::make_shared<qz::RenderPropertyList>(
        section.get(), std::make_shared<qzsdk::__PropertyList>(nullptr)));
    // An offset other than zero, so the checks below can see that reuse resets it.
    block->setPositionOffset(30, 40);
    // Kept before the move empties the unique pointer, and used only to recognise the container by
    // its address.
    qz::Container* cachedBlock = block.get();
    cache.held[1] = std::move(block);
    auto line = std::make_unique<qz::TextLine>(std::make_shared<qz::RenderPropertyList>(
        section.get(), std::make_shared<qzsdk::__PropertyList>(nullptr)));
    qz::Container* cachedLine = line.get();
    cache.held[2] = std::move(line);

    std::unique_ptr<qz::Container> reused = qz::buildContainerForStructure(
        structure(1, "container"), nullptr, nullptr, &cache, section.get(), nullptr);
    EXPECT_EQ(reused.get(), cachedBlock);
    EXPECT_FLOAT_EQ(reused->getPositionOffsets().getLeft(), 0);
    EXPECT_FLOAT_EQ(reused->getPositionOffsets().getTop(), 0);

    // The cache holds a text line under element 2, but the structure is a paragraph. The line is
    // taken out, handed back through put(), and a new container of content type 18 is built.
    std::unique_ptr<qz::Container> fresh = qz::buildContainerForStructure(
        paragraph(2, "x"), nullptr, nullptr, &cache, section.get(), nullptr);
    EXPECT_NE(fresh.get(), cachedLine);
    EXPECT_EQ(fresh->getContentType(), 18);
    // Exactly one: the block reused above was not handed back, only the line.
    ASSERT_EQ(cache.returned.size(), 1u);
    EXPECT_EQ(cache.returned[0].get(), cachedLine);

    // A container made for another section is not reused.
    qz::RenderDocSection other;
    // The property list ties this container to the other section, so the one built for element 3
    // must refer to the fixture's section instead.
    cache.held[3] =
        std::make_unique<qz::StandardContainer>(std::make_shared<qz::RenderPropertyList>(
            &other, std::make_shared<qzsdk::__PropertyList>(nullptr)));
    std::unique_ptr<qz::Container> rebuilt = qz::buildContainerForStructure(
        structure(3, "container"), nullptr, nullptr, &cache, section.get(), nullptr);
    EXPECT_EQ(rebuilt->getPropertyList()->getRenderContext(), section.get());

    // A type no creator makes gets a standard container.
    std::unique_ptr<qz::Container> unknown = qz::buildContainerForStructure(
        structure(4, "center"), nullptr, nullptr, nullptr, section.get(), nullptr);
    EXPECT_NE(dynamic_cast<qz::StandardContainer*>(unknown.get()), nullptr);
    EXPECT_EQ(unknown->getElementId(), 4u);

    // The parent and the style given are those the container's properties are applied with.
    qz::StandardContainer parent(std::make_shared<qz::RenderPropertyList>(
        section.get(), std::make_shared<qzsdk::__PropertyList>(nullptr)));
    auto style = std::make_shared<qz::RenderPropertyList>(
        section.get(), std::make_shared<qzsdk::__PropertyList>(nullptr));
    // The first round passes no style and the second passes one. The new container's properties
    // inherit from the style when there is one, and otherwise from the parent container's own
    // list.
    for (const auto& given : {std::shared_ptr<qz::RenderPropertyList>(), style}) {
        std::unique_ptr<qz::Container> placed = qz::buildContainerForStructure(
            structure(5, "container"), &parent, given, nullptr, section.get(), nullptr);
        EXPECT_EQ(placed->getParent(), &parent);
        EXPECT_EQ(placed->getPropertyList()->getParent().get(),
                  given ? given.get() : parent.getPropertyList().get());
    }
}

TEST_F(StoryCandidates, TheFirstCandidateThatPlacesContentWins) {
    // The story needs 200 pixels across: the narrower candidates place nothing.
    StructurePtr story = structure(1, "container", {paragraph(2, "some words")});
    setStructureProperty(story, "min_width", px(200));
    qz::LayoutResult result;
    // Sizes are tried in the order given. Widths 100 and 150 are below the minimum of 200, so 250
    // is the first that places anything.
    std::unique_ptr<qz::Container> chosen = state->layoutStoryInCandidateSizes(
        story, nullptr, nullptr, {{100, 400}, {150, 400}, {250, 400}}, 20, result, 0);
    ASSERT_NE(chosen, nullptr);
    EXPECT_FLOAT_EQ(chosen->getAvailableWidth(), 250);
    EXPECT_FALSE(result.isEmpty());
    ASSERT_EQ(chosen->getChildren().size(), 1u);

    qz::LayoutResult none;
    // With the 250 wide candidate left out, no size reaches 200 and the answer is null.
    EXPECT_EQ(state->layoutStoryInCandidateSizes(story, nullptr, nullptr, {{100, 400}, {150, 400}},
                                                 0, none, 0),
              nullptr);
    EXPECT_TRUE(none.isEmpty());
    // The failed attempts must leave nothing behind in the state: no flow iterator for the story
    // and no mark that it was placed, so a later layout can try it again.
    EXPECT_EQ(state->findFlowIterator(1), nullptr);
    EXPECT_FALSE(state->isPlaced(1));
    // A null story is answered with null, without trying any size.
    EXPECT_EQ(
        state->layoutStoryInCandidateSizes(nullptr, nullptr, nullptr, {{100, 400}}, 0, none, 0),
        nullptr);
}

TEST_F(StoryCandidates, CopiesStandWhereTheSourceStandsAndLoseAGoneSection) {
    auto flow = std::make_shared<qz::ContentFlowIterator>(
        state, nullptr,
        std::vector<StructurePtr>{paragraph(1, "a"), paragraph(2, "b"), paragraph(3, "c")}, 0);
    // Two steps take the flow from the first paragraph to the third, so a copy that started over
    // would show element 1, not 3.
    flow->next();
    flow->next();
    state->setFlowIterator(flow);
    state->constraintSize = std::make_pair(10.0f, 20.0f);
    state->setPendingItems({std::make_shared<int>(7)});

    std::shared_ptr<qz::LayoutState> copy;
    // The first argument is filled with a new state; the source is only read from.
    qz::LayoutState::copyFrom(copy, *state);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSection(), section);
    EXPECT_EQ(copy->constraintSize, state->constraintSize);
    EXPECT_EQ(copy->getPendingItems().size(), 1u);
    ASSERT_NE(copy->getFlowIterator(), nullptr);
    EXPECT_EQ(copy->getFlowIterator()->getCurrentStructure()->getElementID(), 3u);

    // Dropping the fixture's pointer leaves the section without an owner, as a state does not keep
    // its section alive. The copy made afterwards has no section, and this comes last because the
    // checks above still need it.
    section.reset();
    std::shared_ptr<qz::LayoutState> orphan;
    qz::LayoutState::copyFrom(orphan, *state);
    EXPECT_EQ(orphan->getSection(), nullptr);
    EXPECT_FALSE(orphan->hasSectionOwner());
}

}  // namespace
