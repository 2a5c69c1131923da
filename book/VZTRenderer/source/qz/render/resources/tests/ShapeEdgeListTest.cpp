// Band lists for text wrapping: merging, moving and the bounds and float query of a band.
#include <gtest/gtest.h>

#include "qz/render/resources/ShapeEdgeList.h"
#include "qzsdk/SymbolIDs.h"

namespace {

// The two corners of each side differ, so a result shows which corner was used: with x1 = 20 the
// left side runs from 20 to 18 and the right side from 70 to 75. The tag goes into extra, which
// lets a test recognise a band after sorting, and owner is left as the default sets it.
qz::ShapeEdge band(float y, float x1, uint32_t tag) {
    qz::ShapeEdge e;
    e.y = y;
    e.height = 10;
    e.leftTop = x1;
    e.leftBottom = x1 - 2;
    e.rightTop = x1 + 50;
    e.rightBottom = x1 + 55;
    e.extra = tag;
    return e;
}

std::vector<uint32_t> tags(const qz::ShapeEdgeList& list) {
    std::vector<uint32_t> out;
    for (const auto& e : list.edges()) out.push_back(e.extra);
    return out;
}

TEST(ShapeEdgeListTest, InsertionOrdersByTopThenLeftWithANewBandBeforeEqualOnes) {
    const struct {
        const char* name;
        std::vector<qz::ShapeEdge> inserted;
        std::vector<uint32_t> order;
    } cases[] = {
        {"one band", {band(5, 5, 1)}, {1}},
        {"by top first", {band(20, 0, 1), band(10, 90, 2), band(30, -5, 3)}, {2, 1, 3}},
        {"then by left", {band(10, 40, 1), band(10, 20, 2), band(10, 30, 3)}, {2, 3, 1}},
        {"equal top and left: newest first", {band(10, 20, 1), band(10, 20, 2), band(10, 20, 3)},
         {3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qz::ShapeEdgeList list;
        for (const auto& b : c.inserted) list.insertSorted(b);
        EXPECT_EQ(tags(list), c.order);
    }
}

// Tags 2 and 4 both sit at y 10 and x 0, so their places in the result show how a tie is settled:
// the incoming 4 lands before 2.
TEST(ShapeEdgeListTest, MergingKeepsTheOrderTheOtherListsEqualBandFirst) {
    qz::ShapeEdgeList mine;
    qz::ShapeEdgeList theirs;
    for (const auto& b : {band(0, 5, 1), band(10, 0, 2), band(20, 0, 3)}) mine.insertSorted(b);
    for (const auto& b : {band(10, 0, 4), band(15, 0, 5), band(30, 0, 6)}) theirs.insertSorted(b);
    // Copied before the merge, because the argument has to come out of it unchanged.
    const qz::ShapeEdgeList before = theirs;
    mine.mergeWith(theirs);
    EXPECT_EQ(tags(mine), (std::vector<uint32_t>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(tags(theirs), tags(before));

    // An empty list is tried on both sides of the merge, as argument and as receiver.
    qz::ShapeEdgeList empty;
    qz::ShapeEdgeList copy = mine;
    copy.mergeWith(empty);
    EXPECT_EQ(tags(copy), tags(mine));
    empty.mergeWith(mine);
    EXPECT_EQ(tags(empty), tags(mine));
}

TEST(ShapeEdgeListTest, TranslationMovesEdgesButNotHeightsOrOwners) {
    qz::ShapeEdgeList list;
    list.translate(3, 4);
    EXPECT_TRUE(list.empty());
    list.insertSorted(band(10, 20, 1));
    // Both corners of a side move by -5: left 20 and 18 become 15 and 13, right 70 and 75 become
    // 65 and 70, while the top goes from 10 to 17.
    list.translate(-5, 7);
    const qz::ShapeEdge& e = list.edges().front();
    EXPECT_FLOAT_EQ(e.y, 17);
    EXPECT_FLOAT_EQ(e.height, 10);
    EXPECT_FLOAT_EQ(e.getLeft(), 13);   // the smaller of 15 and 13
    EXPECT_FLOAT_EQ(e.getRight(), 70);  // the larger of 65 and 70
    EXPECT_EQ(e.owner, nullptr);
}

TEST(ShapeEdgeListTest, ABandWithoutOwnerDoesNotFloatAndClearsNone) {
    const qz::ShapeEdge e = band(0, 0, 0);
    // The symbol for none has to be written through the pointer even though the call returns
    // false, and a null pointer has to be accepted.
    uint32_t clear = 0;
    EXPECT_FALSE(e.getFloatProperty(&clear));
    EXPECT_EQ(clear, qzsdk::qzSymbol("none"));
    EXPECT_FALSE(e.getFloatProperty(nullptr));
}

}  // namespace
