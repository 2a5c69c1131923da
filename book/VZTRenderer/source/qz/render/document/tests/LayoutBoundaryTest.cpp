// Where a page may begin before a position: the start of the paragraph that holds it (within
// the backtrack limit), the start of a floating or unbreakable block, the start of the last
// row that carries all the table's columns, a search that descends into plain containers and
// follows a story name.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "model/IBookPositionInfo.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "qz/render/document/LayoutBoundaryHandler.h"
#include "qz/base/SessionResult.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace {

using qzsdk::ElementOffset;
using qzsdk::Position;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using BoundaryStructure = std::shared_ptr<qzsdk::IStructure>;

BoundaryStructure node(qzsdk::ElementID id, qzsdk::SymbolID type,
                       std::vector<BoundaryStructure> children = {}) {
    auto s = std::make_shared<qzsdk::Structure>(nullptr, 0);
    s->getRawPropertyList()->setProperty(qzSymbol("id"), PropertyValue::fromUnsignedInt(id));
    s->setType(type);
    for (auto& c : children) s->appendChild(c);
    return s;
}

BoundaryStructure text(qzsdk::ElementID id, const std::string& content) {
    BoundaryStructure s = node(id, qzSymbol("text"));
    s->appendText(static_cast<unsigned>(content.size()),
                  reinterpret_cast<const unsigned char*>(content.data()));
    return s;
}

BoundaryStructure cell(qzsdk::ElementID id, int span = 1) {
    BoundaryStructure s = node(id, qzSymbol("text"));
    if (span != 1)
        s->getRawPropertyList()->setProperty(qzSymbol("table_column_span"),
                                             PropertyValue::fromInt(span, PropertyValue::px));
    return s;
}

// Position indices: each element's first index, in the order the elements were given, one
// index per character.
class Positions : public qzsdk::IBookPositionInfo {
  public:
    std::map<qzsdk::ElementID, unsigned> firsts;
    int getPIDForPosition(const Position& p, unsigned& pid) override {
        const auto it = firsts.find(p.getElementID());
        if (it == firsts.end()) return 13;
        pid = it->second + p.getElementOffset().value();
        return 0;
    }
};

class StoryContent : public qzsdk::IBookContent {
  public:
    std::map<qzsdk::SymbolID, std::shared_ptr<qzsdk::IStoryLine>> stories;
    int getStoryLine(std::shared_ptr<qzsdk::IStoryLine>& out, qzsdk::SymbolID id, bool) override {
        const auto it = stories.find(id);
        if (it == stories.end()) return 13;
        out = it->second;
        return 0;
    }
};

constexpr qzsdk::SymbolID kBoundaryStory = 900;

class LayoutBoundaryTest : public ::testing::Test {
  protected:
    void TearDown() override { qz::setParagraphBacktrackLimit(5000); }
    bool find(const BoundaryStructure& root, const Position& target, Position& out) {
        return qz::findGoodPositionBefore(content, positions, root, target, out);
    }
    Positions positions;
    StoryContent content;
};

Position positionAt(qzsdk::ElementID id, uint32_t offset) {
    return Position(id, ElementOffset::scalar(offset));
}

TEST_F(LayoutBoundaryTest, ParagraphStartsWithinTheBacktrackLimit) {
    const BoundaryStructure big = text(2, std::string(13000, 'a'));
    const BoundaryStructure three = text(3, "first paragraph\rsecond paragraph\rthird");
    const BoundaryStructure root = node(1, qzSymbol("container"), {big, three});
    positions.firsts = {{2, 0}, {3, 13000}};
    Position out;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(find(root, positionAt(2, 12000), out));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    qz::setParagraphBacktrackLimit(20000);
    ASSERT_TRUE(find(root, positionAt(2, 12000), out));
    EXPECT_EQ(out, positionAt(2, 0));
    // Inside the second of three paragraphs: the second paragraph's start.
    ASSERT_TRUE(find(root, positionAt(3, 20), out));
    EXPECT_EQ(out, positionAt(3, 16));
}

TEST_F(LayoutBoundaryTest, BlocksThatMayNotSplitBeginThePage) {
    // A floating block without text holding a text, and a plain block holding a text: the
    // search stops at the floating block and descends into the plain one.
    const BoundaryStructure inFloat = text(11, "inside the float");
    const BoundaryStructure floating = node(10, qzSymbol("container"), {inFloat});
    floating->getRawPropertyList()->setProperty(qzSymbol("float"),
                                                PropertyValue::fromSymbol(qzSymbol("left")));
    const BoundaryStructure inPlain = text(21, "one\rtwo");
    const BoundaryStructure plain = node(20, qzSymbol("container"), {inPlain});
    const BoundaryStructure root = node(1, qzSymbol("container"), {floating, plain});
    positions.firsts = {{10, 0}, {11, 0}, {20, 16}, {21, 16}};
    Position out;
    ASSERT_TRUE(find(root, positionAt(11, 5), out));
    EXPECT_EQ(out, positionAt(10, 0));
    ASSERT_TRUE(find(root, positionAt(21, 5), out));
    EXPECT_EQ(out, positionAt(21, 4));
}

TEST_F(LayoutBoundaryTest, ARowTiedByASpanMovesBackToTheRowAbove) {
    // Three columns in the first row; row 3 has two cells (a span from row 2 covers one).
    const BoundaryStructure row1 =
        node(31, qzSymbol("table_row"), {cell(311), cell(312), cell(313)});
    const BoundaryStructure row2 = node(32, qzSymbol("table_row"), {cell(321, 2), cell(322)});
    const BoundaryStructure row3 = node(33, qzSymbol("table_row"), {cell(331), cell(332)});
    const BoundaryStructure table = node(30, qzSymbol("table"), {row1, row2, row3});
    const BoundaryStructure root = node(1, qzSymbol("container"), {table});
    positions.firsts = {{30, 0}, {31, 0}, {32, 3}, {33, 6}, {311, 0}, {321, 3}, {331, 6}};
    qz::TableRowLayoutBoundaryHandler handler(table);
    EXPECT_EQ(handler.getColumnCount(), 3u);
    Position out;
    ASSERT_TRUE(find(root, positionAt(33, 0), out));
    EXPECT_EQ(out, positionAt(32, 0));
    ASSERT_TRUE(find(root, positionAt(32, 0), out));
    EXPECT_EQ(out, positionAt(32, 0));
    // A table without rows gives no good position.
    qz::TableRowLayoutBoundaryHandler empty(node(40, qzSymbol("table")));
    EXPECT_EQ(empty.findPositionAt(row1, positionAt(31, 0), out),
              qz::LayoutBoundaryHandler::kError);
}

TEST_F(LayoutBoundaryTest, AStoryNameLeadsIntoTheNamedStory) {
    auto story = std::make_shared<qzsdk::StoryLine>(nullptr, kBoundaryStory, false);
    story->appendChild(text(51, "alpha\rbeta"));
    content.stories[kBoundaryStory] = story;
    const BoundaryStructure root = node(1, qzSymbol("container"));
    root->getRawPropertyList()->setProperty(qzSymbol("story_name"),
                                            PropertyValue::fromSymbol(kBoundaryStory));
    positions.firsts = {{51, 0}};
    Position out;
    ASSERT_TRUE(find(root, positionAt(51, 7), out));
    EXPECT_EQ(out, positionAt(51, 6));
    content.stories.clear();
    EXPECT_FALSE(find(root, positionAt(51, 7), out));
}

TEST_F(LayoutBoundaryTest, AnIndexThatCannotBeFoundThrowsTheRendererException) {
    const BoundaryStructure root = node(1, qzSymbol("container"), {text(2, "a"), text(3, "b")});
    positions.firsts = {{2, 0}};
    Position out;
    try {
        find(root, positionAt(3, 0), out);
        FAIL() << "no exception";
    } catch (const qz::QZException& e) {
        EXPECT_NE(std::string(e.what()).find("findGoodPositionBefore"), std::string::npos);
    }
}

}  // namespace
