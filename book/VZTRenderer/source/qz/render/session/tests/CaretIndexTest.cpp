// The caret index of a page: plain lines linked by their top edges, a table walked row by row
// and column by column, row spans, the end of a table, and where a caret enters the page.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/CaretIndex.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace {

using qz::CaretIndex;
using qz::Container;

// Stands for a laid-out text line: the index reads only its kind, place and selection, which
// is on for text lines unless the book turns it off.
class LineStandIn : public qz::StandardContainer {
  public:
    using StandardContainer::StandardContainer;
    int getContentType() const override { return 19; }
    bool isSelectionEnabled() const override { return selectable; }
    bool selectable = true;
};

class CaretPage : public testing::Test {
  protected:
    void SetUp() override {
        qzsdk::__PropertyList::initialize();
        page_ = std::make_shared<qz::RenderDocPage>(props());
        page_->setSize(600, 800);
    }
    void TearDown() override {
        page_.reset();
        qzsdk::__PropertyList::terminate();
    }

    static std::shared_ptr<qz::RenderPropertyList> props() {
        return std::make_shared<qz::RenderPropertyList>(nullptr);
    }

    template <typename Kind>
    static Kind* hang(Container& parent, float x, float y, float w, float h,
                      std::shared_ptr<qz::RenderPropertyList> list = props()) {
        auto* child = static_cast<Kind*>(parent.adoptChild(std::make_unique<Kind>(list)));
        child->setParent(&parent);
        child->setPositionOffset(x, y);
        child->setSize(w, h);
        return child;
    }

    const Container* line(Container& parent, float y, float x = 0, float w = 600) {
        return hang<LineStandIn>(parent, x, y, w, 20);
    }

    // A table at the given top whose cells (row, column, row span) hold one line each; cells
    // are 100 wide and their rows 40 high.
    std::vector<const Container*> table(float top, std::vector<std::vector<uint32_t>> cells) {
        auto* t = hang<qz::TableContent>(*page_, 0, top, 600, 200);
        std::vector<const Container*> lines;
        for (const auto& c : cells) {
            auto spans = props();
            spans->setProperty(qzsdk::qzSymbol("table_row_span"),
                               qzsdk::PropertyValue::fromUnsignedInt(c[2]), true);
            auto* cell = hang<qz::TableCell>(*t, 100.0f * c[1], 40.0f * c[0], 100, 40, spans);
            cell->setGridIndex(c[0], c[1]);
            lines.push_back(line(*cell, 0, 0, 100));
        }
        return lines;
    }

    std::shared_ptr<qz::RenderDocPage> page_;
};

TEST_F(CaretPage, PlainLinesAndAnEmptyPage) {
    CaretIndex empty(page_);
    EXPECT_TRUE(empty.getTopLines().empty());
    EXPECT_EQ(empty.entryLine(true, 0, false), nullptr);

    const Container* second = line(*page_, 40);
    const Container* first = line(*page_, 0);
    auto* unselectable = hang<LineStandIn>(*page_, 0, 20, 600, 20);
    unselectable->selectable = false;
    CaretIndex index(page_);
    EXPECT_EQ(index.linksOf(unselectable), nullptr);
    ASSERT_NE(index.linksOf(first), nullptr);
    EXPECT_EQ(index.linksOf(first)->below, std::vector<const Container*>{second});
    EXPECT_EQ(index.linksOf(first)->next, std::vector<const Container*>{second});
    EXPECT_EQ(index.linksOf(second)->previous, std::vector<const Container*>{first});
    EXPECT_EQ(index.getTopLines(), std::vector<const Container*>{first});
    EXPECT_EQ(index.getBottomLines(), std::vector<const Container*>{second});

    uint8_t edge = 9;
    int32_t row = -1;
    EXPECT_EQ(index.step(second, CaretIndex::kBelow, edge, row, 0), nullptr);
    EXPECT_EQ(edge, 1);  // the caller may turn the page
    EXPECT_EQ(index.step(second, 7, edge, row, 0), nullptr);
    EXPECT_EQ(edge, 0);
    EXPECT_EQ(empty.step(first, CaretIndex::kNext, edge, row, 0), nullptr);
    EXPECT_EQ(edge, 0);  // not a line of that page
}

TEST_F(CaretPage, ATableIsWalkedRowByRow) {
    // (0,0) (0,1) / (1,0) (1,1)
    const auto cells = table(0, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}});
    {
        CaretIndex index(page_);
        uint8_t edge = 0;
        int32_t row = 0;
        EXPECT_EQ(index.step(cells[1], CaretIndex::kNext, edge, row, 0), cells[2]);
        EXPECT_EQ(row, 1);  // the target starts a row
        EXPECT_EQ(index.step(cells[2], CaretIndex::kPrevious, edge, row, 0), cells[1]);
        EXPECT_EQ(row, 0);  // the starting line starts a row
        EXPECT_EQ(index.step(cells[0], CaretIndex::kBelow, edge, row, 0), cells[2]);
        EXPECT_EQ(index.step(cells[3], CaretIndex::kNext, edge, row, 0), nullptr);
        EXPECT_EQ(edge, 1);  // the end of the table holds a placeholder
        EXPECT_EQ(index.entryLine(true, 150, true), cells[1]);  // the top line right of x
        EXPECT_EQ(index.entryLine(false, 0, false), cells[3]);
    }
    // A line after the table takes the placeholder's place.
    const Container* after = line(*page_, 300);
    CaretIndex index(page_);
    uint8_t edge = 0;
    int32_t row = 1;
    EXPECT_EQ(index.step(cells[3], CaretIndex::kNext, edge, row, 0), after);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(index.step(after, CaretIndex::kAbove, edge, row, 150), cells[3]);
}

TEST_F(CaretPage, ACellSpanningTwoRowsHasACandidatePerRow) {
    // (0,0) spans rows 0 and 1; (0,1) and (1,1) sit beside it; (2,0) below.
    const auto cells = table(0, {{0, 0, 2}, {0, 1, 1}, {1, 1, 1}, {2, 0, 1}});
    CaretIndex index(page_);
    const auto* links = index.linksOf(cells[0]);
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->next, (std::vector<const Container*>{cells[1], cells[2]}));
    uint8_t edge = 0;
    int32_t row = 1;  // the caret is in the second row of the spanning cell
    EXPECT_EQ(index.step(cells[0], CaretIndex::kNext, edge, row, 0), cells[2]);
    row = 0;
    EXPECT_EQ(index.step(cells[0], CaretIndex::kNext, edge, row, 0), cells[1]);
    EXPECT_EQ(index.step(cells[2], CaretIndex::kNext, edge, row = 1, 0), cells[3]);
    EXPECT_EQ(row, 2);
}

}  // namespace
