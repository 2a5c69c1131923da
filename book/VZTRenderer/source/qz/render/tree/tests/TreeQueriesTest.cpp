// Queries over laid-out pages: rectangles of ranges across lines and columns (checked against
// the rectangles of single positions and a golden picture), picture regions and their result
// codes, rectangles of selected ranges per line, and point, column and ancestor queries.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TreeQueryPage.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/resources/DecorationItems.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/tree/LayoutTreeRects.h"
#include "qz/render/tree/LayoutTreeRenderVisitor.h"
#include "qz/render/layout/RenderOptions.h"

using qz::Rectangle;
using qzlayout::LayoutTreeUtils;
using qzsdk::Position;

namespace {

// Becomes element 100 in the left column. It must wrap: the tests take offsets past the end of its
// first line and expect them on a second one.
const std::vector<std::string> kLeft = {
    "Alice was beginning to get very tired of sitting by her sister on the bank."};
// Becomes element 200 in the right column. It must wrap too, because the band test at the end
// counts two lines in each column.
const std::vector<std::string> kRight = {"Once or twice she had peeped into the book."};

// Lays out the same two-column page anew for each test, as gtest builds a fresh fixture every
// time. The helpers turn element numbers and character offsets into the positions, sets and
// rectangles that the queries take or are compared with.
class TreeQueriesTest : public qztest::TreeQueryPage {
  protected:
    void SetUp() override {
        TreeQueryPage::SetUp();
        buildPage(kLeft, kRight);
    }

    // Serves as the reference for the range queries, since it asks for one position at a time. A
    // failed lookup is recorded but does not stop the test, which then goes on with a default
    // rectangle.
    Rectangle rectOf(uint32_t element, uint32_t offset) {
        Rectangle r;
        EXPECT_TRUE(LayoutTreeUtils::getRectForPosition(at(element, offset), root.get(), r, nullptr));
        return r;
    }

    // The element offset of the last character of the first line of the element.
    uint32_t firstLineEnd(uint32_t element) {
        // The first line whose last child is a run of the element decides, so the result depends
        // on treeLines() giving the lines of a paragraph from top to bottom.
        for (const auto* line : treeLines()) {
            const auto& runs = line->getChildren();
            // A line without children has no last run, and size() - 1 would not be a valid index.
            if (runs.size() == 0) continue;
            const auto* run = dynamic_cast<const qzlayout::IRun*>(runs.at(runs.size() - 1));
            if (run != nullptr && run->getStartPosition().getElementID() == element)
                return run->getEndPosition().getElementOffset().value();
        }
        // The failure is not fatal here and the caller still receives 0, so a test that subtracts
        // from the result has to check it first.
        ADD_FAILURE() << "no line of element " << element;
        return 0;
    }

    // Both offsets are inclusive while PositionRange takes a length: 0 to 4 becomes length 5, and
    // equal offsets give length 1. last must not be smaller than first, as the subtraction is
    // unsigned.
    static void addRange(qzsdk::__PositionSet& set, uint32_t element, uint32_t first,
                         uint32_t last) {
        set.add(qzsdk::PositionRange(at(element, first),
                                     qzsdk::ElementOffset::scalar(last - first + 1)));
    }
};

// Checks the edges of each range rectangle against the rectangles of its first and last
// characters, so no pixel values depend on the font. The golden picture then covers how the
// rectangles sit on the drawn page.
TEST_F(TreeQueriesTest, RangesAcrossLinesAndColumnsGiveOneRectanglePerLine) {
    const uint32_t lineEnd = firstLineEnd(100);
    // Fatal on purpose: the expectations below use lineEnd - 1, which would wrap around for the 0
    // that a failed firstLineEnd returns.
    ASSERT_GT(lineEnd, 5u);
    // The text has 75 characters, so this is 74, and the range from paragraphEnd - 4 covers
    // offsets 70 to 74, the closing "bank.".
    const uint32_t paragraphEnd = static_cast<uint32_t>(kLeft[0].size()) - 1;
    struct Piece {
        uint32_t element, first, last;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        // Expected rectangles: start and last character of each.
        std::vector<std::pair<Position, Position>> expected;
    };
    // In the two-line case the range includes the space at lineEnd, yet no expected rectangle
    // does: the first ends at lineEnd - 1 and the second starts at lineEnd + 1.
    const std::vector<Case> cases = {
        {"one word", {{100, 0, 4}}, {{at(100, 0), at(100, 4)}}},
        {"two lines",
         {{100, 6, lineEnd + 3}},
         {{at(100, 6), at(100, lineEnd - 1)}, {at(100, lineEnd + 1), at(100, lineEnd + 3)}}},
        {"two columns",
         {{100, paragraphEnd - 4, paragraphEnd}, {200, 0, 3}},
         {{at(100, paragraphEnd - 4), at(100, paragraphEnd)}, {at(200, 0), at(200, 3)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qzsdk::__PositionSet set;
        for (const Piece& p : c.pieces) addRange(set, p.element, p.first, p.last);
        std::vector<Rectangle> rects;
        // Starting at -1 shows that the call really writes both indexes, since 0 would already
        // look like a correct first index.
        int first = -1;
        int last = -1;
        // The end points span all pieces while the set holds the pieces themselves. For two
        // columns that means from offset 70 of element 100 to offset 3 of element 200.
        const Position from = at(c.pieces.front().element, c.pieces.front().first);
        const Position to = at(c.pieces.back().element, c.pieces.back().last);
        EXPECT_EQ(LayoutTreeUtils::collectRangeRects(root.get(), settings, from, to, set, rects,
                                                     {}, &first, &last),
                  1001);
        // Has to be fatal, because the loop below indexes the expected list by the number of
        // rectangles returned.
        ASSERT_EQ(rects.size(), c.expected.size());
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, static_cast<int>(rects.size()) - 1);
        for (size_t i = 0; i < rects.size(); ++i) {
            const Rectangle a = rectOf(c.expected[i].first.getElementID(),
                                       c.expected[i].first.getElementOffset().value());
            const Rectangle b = rectOf(c.expected[i].second.getElementID(),
                                       c.expected[i].second.getElementOffset().value());
            EXPECT_NEAR(rects[i].left(), a.left(), 0.01) << "rectangle " << i;
            EXPECT_NEAR(rects[i].right(), b.right(), 0.01) << "rectangle " << i;
            // Vertically an overlap with the characters is enough, so a rectangle may be taller
            // than the glyph boxes it covers.
            EXPECT_LT(rects[i].top(), a.bottom());
            EXPECT_GT(rects[i].bottom(), a.top());
        }
        // Two pieces mean two columns here: one rectangle has to end before x = 200 and the next
        // start at 210 or later, so none bridges the gap. Two rectangles from a single piece must
        // instead lie on successive lines.
        if (c.pieces.size() == 2) {
            EXPECT_LT(rects[0].right(), 200.0f);
            EXPECT_GE(rects[1].left(), 210.0f);
        } else if (rects.size() == 2) {
            EXPECT_GT(rects[1].top(), rects[0].top());
        }
    }

    // The cross-column rectangles drawn over the page.
    qzsdk::__PositionSet set;
    // Three rectangles follow from these ranges: the whole first line, the first three characters
    // of the second line, and "Once" in the right column.
    addRange(set, 100, 0, lineEnd + 3);
    addRange(set, 200, 0, 3);
    std::vector<Rectangle> rects;
    LayoutTreeUtils::collectRangeRects(root.get(), settings, at(100, 0), at(200, 3), set, rects,
                                       {}, nullptr, nullptr);
    ASSERT_EQ(rects.size(), 3u);
    auto canvas = std::make_shared<qz::__CairoCanvas>(400, 300, qz::kBufferRGB24, nullptr, 0);
    canvas->setColorTheme(qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite));
    // Both pointers share one canvas, so the fills made through the derived pointer land on the
    // page drawn through this one.
    std::shared_ptr<qz::__AbstractCanvas> base = canvas;
    qz::RenderOptions options{qz::RenderSettings()};
    ASSERT_EQ(qzlayout::renderLayoutTree(base, options, root.get(), nullptr,
                                         [](const auto&, const auto*, auto&) {}),
              1001);
    // The page has to be rendered before this, and the partial opacity keeps its text visible
    // under the rectangles.
    canvas->setColorWithOpacity(0xFFFFCC00, 0.4f);
    for (const Rectangle& r : rects) {
        // Starting a new path for each rectangle keeps earlier ones out of the fill, which would
        // otherwise darken them again.
        canvas->newPath();
        canvas->addRectangle(r.x, r.y, r.width, r.height);
        canvas->fill();
    }
    // The last argument works out to 600, one two-hundredth of the 120000 pixels on the canvas.
    qz::testing::expectGoldenPicture(
        qz::testing::sourceFolderOf(__FILE__) / "golden" / "queries" / "range_rects.png",
        canvas->surface(), 24, 400 * 300 / 200);
}

TEST_F(TreeQueriesTest, ASpaceAtALineEndAddsNothingAndSetsMergeOnlyOnOneLine) {
    const uint32_t lineEnd = firstLineEnd(100);
    // The line's last character is the space before the break.
    qzsdk::__PositionSet set;
    // The range deliberately ends on the space itself, so a query that counted it would give a
    // right edge beyond that of the character at lineEnd - 1.
    addRange(set, 100, 0, lineEnd);
    std::vector<Rectangle> rects;
    ASSERT_EQ(LayoutTreeUtils::collectPositionSetRects(root.get(), settings, set, rects, {}), 1001);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].right(), rectOf(100, lineEnd - 1).right(), 0.01);
    // Rectangles with state keep one state per line and append to what the list held.
    std::vector<qz::RectInfo> infos{qz::RectInfo(Rectangle{0, 1000, 5, 5})};
    ASSERT_EQ(LayoutTreeUtils::collectPositionSetRects(root.get(), settings, set, infos, {}), 1001);
    // The entry put in beforehand lies at y = 1000, well away from the text, so it cannot merge
    // with the new one. Two entries therefore prove that the list was appended to and not cleared.
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_TRUE(infos[1].horizontal);
    EXPECT_NEAR(infos[1].rect.width, rects[0].width, 0.01);
}

TEST_F(TreeQueriesTest, PictureRegionsAndResultCodes) {
    auto picture = std::make_unique<qzlayout::ImageContentNode>();
    picture->setBounds({5, 5, 200, 100});
    picture->setPosition(at(300, 0));
    picture->setTransform(qz::GenericMatrix33<double>::translation(10, 0));
    auto frame = std::make_unique<qzlayout::ContainerContentNode>();
    frame->addChild(std::move(picture));
    const auto corner = [](uint32_t element, double x, double y) {
        return Position(element, qzsdk::ElementOffset(x, y));
    };
    struct Case {
        const char* name;
        Position first, second;
        int result;
        std::vector<Rectangle> rects;
    };
    // Corner values act as percentages of the picture's size. For x, 10 and 60 percent of 200 are
    // 20 and 120, and the translation by 10 makes them 30 and 130, hence a width of 100. For y, 20
    // and 70 percent of 100 give 20 and 70. The origin (5, 5) of the bounds does not enter the
    // result.
    const std::vector<Case> cases = {
        {"region", corner(300, 10, 20), corner(300, 60, 70), 1001, {{30, 20, 100, 50}}},
        {"other element", corner(301, 10, 20), corner(301, 60, 70), 1005, {}},
        {"corners in two elements", corner(300, 10, 20), corner(301, 60, 70), 1005, {}},
        {"no width", corner(300, 30, 20), corner(300, 30, 70), 1005, {}},
        {"empty set", at(300, 0), at(300, 1), 1005, {}},
    };
    // The set stays empty in every case, so the rectangle of the region case can come from the two
    // corners alone. Where nothing is found, the result is 1005 and the list stays empty.
    const qzsdk::__PositionSet none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rectangle> rects;
        EXPECT_EQ(LayoutTreeUtils::collectRangeRects(frame.get(), settings, c.first, c.second, none,
                                                     rects, {}, nullptr, nullptr),
                  c.result);
        ASSERT_EQ(rects.size(), c.rects.size());
        for (size_t i = 0; i < rects.size(); ++i) EXPECT_EQ(rects[i], c.rects[i]);
    }
    std::vector<Rectangle> rects;
    EXPECT_EQ(LayoutTreeUtils::collectPositionSetRects(frame.get(), settings, none, rects, {}),
              1005);
}

// The property sits on the frame, not on the icon that is asked for, so a count of 0 shows that
// the walk stops at a disabled container before it reaches its children.
TEST_F(TreeQueriesTest, UnselectableNodesHideTheirSubtree) {
    const qzsdk::PropertyValue disabled = qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("disabled"));
    const qzsdk::PropertyValue enabled = qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("enabled"));
    struct Case {
        const char* name;
        const qzsdk::PropertyValue* frameSelection;
        size_t rects;
    };
    // A null pointer leaves the property out of the list, which must count as selectable, just
    // like an explicit "enabled".
    const Case cases[] = {{"unset", nullptr, 1}, {"enabled", &enabled, 1}, {"disabled", &disabled, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto icon = std::make_unique<qzlayout::IconNode>();
        icon->setBounds({0, 0, 12, 12});
        icon->setPosition(at(300, 0));
        auto frame = std::make_unique<qzlayout::ContainerContentNode>();
        auto list = qzsdk::createNewPropertyList(nullptr);
        if (c.frameSelection != nullptr)
            list->setProperty(qzsdk::qzSymbol("selection"), *c.frameSelection, true);
        frame->setPropertyList(list);
        frame->addChild(std::move(icon));
        auto top = std::make_unique<qzlayout::ContainerContentNode>();
        top->addChild(std::move(frame));
        qzsdk::__PositionSet set;
        // The icon takes up a single position, so a range of length 1 covers it.
        addRange(set, 300, 0, 0);
        std::vector<Rectangle> rects;
        LayoutTreeUtils::collectPositionSetRects(top.get(), settings, set, rects, {});
        EXPECT_EQ(rects.size(), c.rects);
    }
}

TEST_F(TreeQueriesTest, SelectedRangesGiveOneBandHighRectanglePerLineAndRange) {
    const uint32_t lineEnd = firstLineEnd(100);
    // Range 0 comes first although it starts to the right of range 1 on the same line. This
    // separates the order of the ranges from their order on the page.
    const std::vector<LayoutTreeUtils::Range> ranges = {
        {at(100, 2), at(100, lineEnd + 8)},  // two lines
        {at(100, 0), at(100, 1)},            // on the first line, second in its order
        {at(200, 0), at(200, 3)},            // the other column
    };
    const auto rects =
        LayoutTreeUtils::getSelectedRects(root.get(), book->info, ranges, true, false, true, false);
    // Range 0 gives two pieces, one per line, and ranges 1 and 2 give one each.
    ASSERT_EQ(rects.size(), 4u);
    // Lines come in walk order; on the first line the ranges in the order they got a piece.
    const int expectedRange[] = {0, 1, 0, 2};
    for (size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rects[i].rangeIndex, expectedRange[i]);
        const auto* line = dynamic_cast<const qzlayout::ITextLine*>(rects[i].node);
        ASSERT_NE(line, nullptr);
        // The rectangles are in the coordinates of their line node and take their y and height
        // from its bounds, not from the glyphs. They need a transform before they can be compared
        // with page rectangles.
        EXPECT_EQ(rects[i].rect.y, line->getBounds().y);
        EXPECT_EQ(rects[i].rect.height, line->getBounds().height);
        EXPECT_GT(rects[i].rect.width, 1.0f);
    }
    EXPECT_EQ(rects[0].node, rects[1].node);
    EXPECT_NE(rects[0].node, rects[2].node);
    // Range 0 starts after range 1 ends on the same line.
    EXPECT_GT(rects[0].rect.x, rects[1].rect.x + rects[1].rect.width - 0.01f);
    // In page coordinates the pieces start and end where their characters do.
    const Rectangle onPage = LayoutTreeUtils::transformRectToParent(rects[1].node, root.get(),
                                                                    rects[1].rect, true, false);
    EXPECT_NEAR(onPage.left(), rectOf(100, 0).left(), 0.01);
    EXPECT_NEAR(onPage.right(), rectOf(100, 1).right(), 0.01);
}

TEST_F(TreeQueriesTest, PointsColumnsAndAncestors) {
    const Rectangle word = rectOf(100, 2);
    // The centre of a known character is used so that the hit test and the glyph lookup have to
    // lead back to the same offset, 2.
    const qz::Point inside{word.x + word.width / 2, word.y + word.height / 2};
    const auto hit = LayoutTreeUtils::hitTestNearest(inside, root.get());
    ASSERT_NE(hit.node, nullptr);
    EXPECT_NE(dynamic_cast<const qzlayout::IRun*>(hit.node), nullptr);
    // The lookup takes the point returned with the node, not the page point that was passed to the
    // hit test.
    EXPECT_EQ(LayoutTreeUtils::getGlyphPositionFromNode(hit.node, hit.point), at(100, 2));
    EXPECT_TRUE(LayoutTreeUtils::containsPosition(hit.node, at(100, 2)));
    // Despite the search for the nearest node, a point this far outside the page gives no node at
    // all.
    EXPECT_EQ(LayoutTreeUtils::hitTestNearest({-50, -50}, root.get()).node, nullptr);

    const auto lines = treeLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(LayoutTreeUtils::getCommonAncestor(lines[0], lines[1]), lines[0]->getParent());
    EXPECT_EQ(LayoutTreeUtils::getCommonAncestor(lines[0], nullptr), nullptr);
    const qz::Point p{3, 4};
    const qz::Point same = LayoutTreeUtils::transformPointToParent(lines[0], lines[0]->getParent(),
                                                                   p, false, false);
    EXPECT_FLOAT_EQ(same.x, 3);
    EXPECT_FLOAT_EQ(same.y, 4);
    // With the first flag set, the line's own transform is applied, so y grows by its m21 entry.
    // With it cleared, as above, the point comes back unchanged.
    const qz::Point moved = LayoutTreeUtils::transformPointToParent(lines[0], lines[0]->getParent(),
                                                                    p, true, false);
    EXPECT_FLOAT_EQ(moved.y, 4 + static_cast<float>(lines[0]->getTransform().m21));

    // A rectangle of one character in root coordinates lies inside its line's band.
    const Rectangle line = LayoutTreeUtils::transformRectToParent(lines[0], root.get(),
                                                                  lines[0]->getBounds(), true, false);
    EXPECT_GE(word.left(), line.left() - 0.01f);
    EXPECT_LE(word.right(), line.right() + 0.01f);
    EXPECT_LT(word.width, 30.0f);
    // The value -1 marks the insets as untouched. The first call must leave it in place, and the
    // second, on the root, must replace all four with 0, so the order of the two calls matters.
    float l = -1, t = -1, r = -1, b = -1;
    LayoutTreeUtils::getPageContentInsetFromPage(lines[0]->getParent(), l, t, r, b);
    EXPECT_EQ(l, -1.0f) << "a page with a parent or several children is left alone";
    LayoutTreeUtils::getPageContentInsetFromPage(root.get(), l, t, r, b);
    EXPECT_EQ(std::vector<float>({l, t, r, b}), std::vector<float>({0, 0, 0, 0}));
}


TEST_F(TreeQueriesTest, ColumnsAndBands) {
    auto page = std::make_unique<qzlayout::ContainerContentNode>();
    for (uint32_t i = 0; i < 2; ++i) {
        auto column = std::make_unique<qzlayout::TextColumnNode>();
        column->columnRegion = 1;
        column->columnIndex = i;
        column->setBounds({0, 0, 180, 280});
        // The columns cover x from 10 to 190 and from 210 to 390 on the page, leaving a gap of 20
        // between them.
        column->setTransform(qz::GenericMatrix33<double>::translation(10 + 200.0 * i, 10));
        page->addChild(std::move(column));
    }
    struct Case {
        qz::Point point;
        uint32_t column;
    };
    // The point at x = 205 lies in the gap, 15 from the left column and 5 from the right, so
    // column 1 wins. The last point is outside both columns and still gets the closer one, column
    // 0.
    const Case cases[] = {{{50, 50}, 0}, {{250, 50}, 1}, {{205, 50}, 1}, {{-40, 900}, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(LayoutTreeUtils::getClosestColumnIndex(page.get(), c.point), c.column)
            << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(LayoutTreeUtils::getColumnBoundsForIndex(page.get(), 1), (Rectangle{210, 10, 180, 280}));
    // An index that no column has gives an empty rectangle.
    EXPECT_EQ(LayoutTreeUtils::getColumnBoundsForIndex(page.get(), 5), Rectangle{});

    // The runs of the real page that a band across the first two lines meets, either way round.
    LayoutTreeUtils::GetNodeRelativeToBoundsOptions runs;
    runs.vertical = true;
    runs.flags = LayoutTreeUtils::GetNodeRelativeToBoundsOptions::kRunsOnly;
    // The second pair is the same band with its ends swapped and must give the same count.
    for (const auto& [lo, hi] : {std::pair<float, float>{10, 50}, {50, 10}}) {
        const auto met = LayoutTreeUtils::getNodesRelativeToBounds(root.get(), lo, hi, runs);
        size_t shown = 0;
        for (const auto& n : met) {
            EXPECT_NE(dynamic_cast<const qzlayout::IRun*>(n.node), nullptr);
            // The result may also hold runs that the band does not show, so those with a fraction
            // of 0 are left out of the count.
            if (n.visibleFraction > 0.0f) ++shown;
        }
        EXPECT_EQ(shown, 4u) << "two lines of each column";
    }
}

}  // namespace
