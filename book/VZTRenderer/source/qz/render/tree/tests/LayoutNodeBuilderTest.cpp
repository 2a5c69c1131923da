// Layout trees of laid-out pages: the node kinds, columns, lines, runs and glyph records of
// text, the decorations nodes take from box and text properties, and nested blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LaidOutPage.h"
#include "model/EventsData.h"
#include "model/Paragraph.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/LayoutNodeBuilder.h"
#include "qz/render/tree/LayoutNodes.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

using namespace qzlayout;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

namespace {

// Long enough to wrap at a width of 300, which the tests that need several lines rely on.
const std::string kSentence =
    "Alice was beginning to get very tired of sitting by her sister on the bank, and of having "
    "nothing to do.";

// Callers pass colours without an alpha byte, and the builder makes them opaque: 0x336699 is later
// found in a decoration as 0xFF336699.
PropertyValue argb(uint32_t v) {
    return PropertyValue::fromUnsignedInt(v);
}

// The result is null when the node is of another kind, so the tests use it both to check a kind
// and to reach its interface.
template <typename I>
const I* as(const IContent* n) {
    return dynamic_cast<const I*>(n);
}

// The pointers are borrowed from the node and hold only as long as the tree they came from.
std::vector<const IContent*> childrenOf(const IContent& n) {
    std::vector<const IContent*> out;
    for (uint32_t i = 0; i < n.getChildren().size(); ++i) out.push_back(n.getChildren().at(i));
    return out;
}

// A node without decorations returns a null sequence, which becomes an empty list here so that
// callers can compare and count without a check of their own.
std::vector<const IDecoration*> items(const ISequence<const IDecoration*>* seq) {
    std::vector<const IDecoration*> out;
    if (seq == nullptr) return out;
    for (uint32_t i = 0; i < seq->size(); ++i) out.push_back(seq->at(i));
    return out;
}

class LayoutNodeBuilderTest : public qztest::LaidOutPage {
  protected:
    // The page node of a page holding the content at (10, 20).
    std::unique_ptr<IContent> buildPage(std::unique_ptr<qz::Container> content) {
        // Each call replaces the page of the previous one and destroys its containers with it.
        // Pointers to lines or runs of an earlier page must not be used after this.
        page = std::make_unique<qz::RenderDocPage>(style(20));
        page->setSize(400, 300);
        // Ownership moves to the page but the container object stays where it is, so lines fetched
        // from the content beforehand remain valid. The offset returns as the translation (10, 20)
        // of the page's first child.
        place(*page, std::move(content), 10, 20);
        return qz::ContainerUtils::buildLayoutNode(page.get(), nullptr);
    }

    // A box over a fresh style list with the properties, laid out at the size.
    static std::unique_ptr<qz::StandardContainer> box(
        std::initializer_list<std::pair<qzsdk::PropertyName, PropertyValue>> props, float w,
        float h) {
        auto list = std::make_shared<qz::RenderPropertyList>(nullptr);
        for (const auto& [name, value] : props) list->setProperty(name, value, true);
        auto c = std::make_unique<qz::StandardContainer>(list);
        c->applyProperties(nullptr, nullptr);
        // This is the size of the content box, and padding is added outside it. With a width of
        // 100 and a left padding of 4, the padding box starts at -4 and is 104 wide.
        c->setSize(w, h);
        return c;
    }

    // The fixture holds the page so that the containers behind a node tree live until the end of
    // the test or the next call of `buildPage`.
    std::unique_ptr<qz::RenderDocPage> page;
};

}  // namespace

TEST_F(LayoutNodeBuilderTest, TextBlocksBecomeTextColumnLineAndRunNodes) {
    struct Case {
        const char* what;
        qztest::StyleFn style;
        bool linkRuns;   // the laid-out runs are made to carry a link
        // The two counts only say whether such decorations must appear. How many there are depends
        // on how the sentence wraps into lines and runs.
        int underlines;  // run line decorations of the plain kind
        int linkLines;   // run line decorations that are links
        bool shadows;
    };
    const qzsdk::SymbolID target = 777;  // a book symbol of the link target
    const Case cases[] = {
        {"plain paragraph", nullptr, false, 0, 0, false},
        {"underlined",
         [](qzsdk::__PropertyList& l) {
             l.setProperty(qzSymbol("underline"), qz::testing::symbol(qzSymbol("solid")), true);
         },
         false, 1, 0, false},
        {"link",
         [](qzsdk::__PropertyList& l) {
             l.setProperty(qzSymbol("underline"), qz::testing::symbol(qzSymbol("solid")), true);
             // The underline colour differs from the text colour on purpose, so that the check of
             // the link line below can tell which of the two was taken.
             l.setProperty(qzSymbol("underline_color"), argb(0xFF0000), true);
             l.setProperty(qzSymbol("text_color"), argb(0x2244AA), true);
         },
         true, 0, 1, false},
        {"text shadow",
         [](qzsdk::__PropertyList& l) {
             auto shadow = qzsdk::createNewPropertyList(nullptr);
             shadow->setProperty(qzSymbol("horizontal_offset"), qz::testing::px(2), true);
             // The offsets are 2 and 1, so a builder that swapped the directions would fail the
             // check on `offsetX`.
             shadow->setProperty(qzSymbol("vertical_offset"), qz::testing::px(1), true);
             l.setProperty(qzSymbol("text_shadows"),
                           PropertyValue::fromList({PropertyValue::fromPropertyList(shadow)}),
                           true);
         },
         false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto content = layOut({kSentence}, c.style, 300, 200);
        // The lines have to be collected before the content is moved into the page, because the
        // pointer held here is empty afterwards.
        const auto lines = linesOf(*content);
        ASSERT_GE(lines.size(), 2u);
        for (const qz::TextLine* line : lines) {
            for (const qz::TextRun& run : line->getRuns()) {
                if (!c.linkRuns) continue;
                // The link is added after the layout and before the nodes are built, since the
                // builder reads it from the run's list. The runs hand out their list as const,
                // hence the cast.
                std::const_pointer_cast<qz::RenderPropertyList>(run.getPropertyList())
                    ->setProperty(qzSymbol("link_to"), qz::testing::symbol(target), true);
            }
        }
        auto root = buildPage(std::move(content));
        ASSERT_NE(as<IContainer>(root.get()), nullptr);
        ASSERT_EQ(root->getChildren().size(), 1u);
        const IContent* text = root->getChildren().at(0);
        ASSERT_NE(as<IText>(text), nullptr);
        EXPECT_EQ(text->getTransform(), qz::GenericMatrix33<double>::translation(10, 20));
        ASSERT_EQ(text->getChildren().size(), 1u);
        const auto* column = as<IColumn>(text->getChildren().at(0));
        ASSERT_NE(column, nullptr);
        // Text without column regions still gets one column node, so the path from text to line
        // has the same depth either way. Such a column is not marked as a region and adds no
        // offset.
        EXPECT_FALSE(column->isColumnRegion());
        EXPECT_EQ(column->getTransform(), qz::GenericMatrix33<double>());
        const auto lineNodes = childrenOf(*column);
        // The loop below indexes both lists with the same number, so different lengths must stop
        // the test here.
        ASSERT_EQ(lineNodes.size(), lines.size());

        int underlines = 0, linkLines = 0;
        bool shadows = false;
        for (size_t l = 0; l < lines.size(); ++l) {
            const auto* line = as<ITextLine>(lineNodes[l]);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->getElementPosition().getElementID(), 100u);
            const auto runs = childrenOf(*line);
            ASSERT_EQ(runs.size(), lines[l]->getRuns().size());
            for (size_t r = 0; r < runs.size(); ++r) {
                const auto* run = dynamic_cast<const TextRunNode*>(runs[r]);
                ASSERT_NE(run, nullptr);
                const qz::TextRun& source = lines[l]->getRuns()[r];
                // Only the last run of a hyphenated line carries the hyphen, so an earlier run on
                // that line must not have the extra record.
                const bool hyphenEnd = line->isHyphenated() && r + 1 == runs.size();
                // A run of 12 glyphs has 13 records, the last one closing the run. If the run ends
                // in a hyphen, that glyph adds another and makes 14.
                EXPECT_EQ(run->glyphs.size(),
                          static_cast<size_t>(source.getGlyphCount()) + (hyphenEnd ? 2 : 1));
                // Every cluster reaches glyphs of the run.
                auto clusters = run->getClusters();
                for (uint32_t k = 0; k < clusters->size(); ++k) EXPECT_NO_THROW(clusters->at(k));
                EXPECT_EQ(run->getStartPosition().getElementID(), 100u);
                for (const IDecoration* d : items(run->getLineDecorations())) {
                    // A link's line has a kind of its own and must not be counted as a plain
                    // underline, which is why the link case expects none of those although it sets
                    // the underline property.
                    if (d->getKind() == IDecoration::kLine) ++underlines;
                    if (d->getKind() == IDecoration::kLinkLine) {
                        ++linkLines;
                        const auto* link = static_cast<const Decoration_LinkLine*>(d);
                        EXPECT_EQ(link->linkTarget, target);
                        EXPECT_EQ(link->color, 0xFF2244AAu);  // the text colour
                    }
                }
                if (run->getTextShadows() != nullptr && run->getTextShadows()->size() == 1) {
                    shadows = true;
                    EXPECT_FLOAT_EQ(run->getTextShadows()->at(0).offsetX, 2);
                }
            }
        }
        // Comparing with zero on both sides tests presence alone, in line with how the table is
        // filled.
        EXPECT_EQ(underlines > 0, c.underlines > 0);
        EXPECT_EQ(linkLines > 0, c.linkLines > 0);
        EXPECT_EQ(shadows, c.shadows);
    }
}

TEST_F(LayoutNodeBuilderTest, RunsKeepGlyphsCharactersAndPaint) {
    auto content = layOut(
        {kSentence},
        [](qzsdk::__PropertyList& l) {
            l.setProperty(qzSymbol("stroke_width"), qz::testing::px(0.5f), true);
        },
        300, 200);
    const qz::TextLine* line = linesOf(*content).front();
    auto root = buildPage(std::move(content));
    // The steps go from the page through its text and its first column to the first line.
    const IContent* lineNode = root->getChildren().at(0)->getChildren().at(0)->getChildren().at(0);
    const auto* run = dynamic_cast<const TextRunNode*>(lineNode->getChildren().at(0));
    ASSERT_NE(run, nullptr);
    // The node's first run is compared with the first laid-out run. The line it comes from is
    // still alive, because the page now owns it.
    const qz::TextRun& source = line->getRuns().front();
    // The first record starts the run's text; the closing one ends it past its last character.
    EXPECT_EQ(run->glyphs.front().x, (*source.getGlyphs())[source.firstGlyph].x);
    // `lastChar` is inclusive, so a run ending at character 11 has a closing record of 12. That
    // leaves the end of the text readable from the records alone.
    EXPECT_EQ(run->glyphs.back().lastCharIndex, static_cast<uint32_t>(source.lastChar) + 1);
    EXPECT_EQ(run->glyphs.back().glyphId, 0);
    // Records of one cluster never run backwards in character order.
    for (size_t i = 1; i + 1 < run->glyphs.size(); ++i)
        EXPECT_LE(run->glyphs[i - 1].lastCharIndex, run->glyphs[i].lastCharIndex);
    // A thin stroke is widened to one pixel and paints with the fill.
    EXPECT_FLOAT_EQ(run->getProperty(qzSymbol("stroke_width")).asFloat(), 1.0f);
    // The same mode comes out in the paint mode test for a text with a stroke width and no colours
    // of its own.
    EXPECT_EQ(run->getProperty(qzSymbol("fill_rule")).getPayload(), 4u);
    // m21 is the vertical part of the translation. The baseline offset is rounded to a whole
    // number, so runs do not sit between two pixel rows.
    EXPECT_EQ(run->getTransform().m21, std::round(line->getRunBaselineOffset(source)));
}

TEST_F(LayoutNodeBuilderTest, PaintModeFollowsTextAndStrokeColours) {
    struct Case {
        PropertyValue text;
        PropertyValue strokeColor;
        PropertyValue strokeWidth;
        uint32_t mode;
    };
    const PropertyValue none = qz::testing::symbol(qzSymbol("none"));
    // The value none is a symbol that is present, whereas Unset leaves the property out. A stroke
    // colour of none with width 0 changes nothing (mode 1), a stroke colour without a width still
    // strokes (3), and a width without a stroke colour strokes along with the fill (4).
    const Case cases[] = {
        {argb(0x112233), PropertyValue::Unset, PropertyValue::Unset, 1},
        {argb(0x112233), none, qz::testing::px(0), 1},
        {none, none, PropertyValue::Unset, 0},
        {none, argb(0xFF0000), PropertyValue::Unset, 3},
        {PropertyValue::Unset, PropertyValue::Unset, qz::testing::px(2), 4},
    };
    for (const Case& c : cases) {
        auto content = layOut(
            {"Down the Rabbit-Hole"},
            [&c](qzsdk::__PropertyList& l) {
                // Unset entries are skipped so that the property is really absent from the list,
                // which is a different case from one holding an empty value.
                if (!c.text.isUnset()) l.setProperty(qzSymbol("text_color"), c.text, true);
                if (!c.strokeColor.isUnset())
                    l.setProperty(qzSymbol("stroke_color"), c.strokeColor, true);
                if (!c.strokeWidth.isUnset())
                    l.setProperty(qzSymbol("stroke_width"), c.strokeWidth, true);
            },
            300, 200);
        auto root = buildPage(std::move(content));
        const IContent* line = root->getChildren().at(0)->getChildren().at(0)->getChildren().at(0);
        EXPECT_EQ(line->getChildren().at(0)->getProperty(qzSymbol("fill_rule")).getPayload(),
                  c.mode)
            << c.mode;
    }
}

TEST_F(LayoutNodeBuilderTest, BoxDecorationsFromBoxProperties) {
    auto shadow = qzsdk::createNewPropertyList(nullptr);
    shadow->setProperty(qzSymbol("horizontal_offset"), qz::testing::px(3), true);
    auto inset = qzsdk::createNewPropertyList(nullptr);
    // This shadow has a blur and no offset, while the other has an offset and no blur. Their
    // rectangles below must therefore depend on the inset flag alone.
    inset->setProperty(qzSymbol("blur"), qz::testing::px(4), true);
    inset->setProperty(qzSymbol("inset"), PropertyValue::True, true);
    const PropertyValue solid = qz::testing::symbol(qzSymbol("solid"));
    struct Case {
        const char* what;
        std::vector<std::pair<qzsdk::PropertyName, PropertyValue>> props;
        std::vector<int> kinds;  // the node's decorations in order
    };
    // Background and border share one box only while nothing has to be drawn between them and both
    // cover the same area. Shadows are drawn over the background and under the border, so in the
    // last case the two are split and five decorations come out.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"background and border share one box",
         {{qzSymbol("fill_color"), argb(0x336699)},
          {qzSymbol("border_weight_top"), qz::testing::px(2)},
          {qzSymbol("border_style_top"), solid}},
         {IDecoration::kBox}},
        {"a padding fill gets a box of its own before the border",
         {{qzSymbol("fill_color"), argb(0x336699)},
          {qzSymbol("fill_bounds"), qz::testing::symbol(qzSymbol("padding_bounds"))},
          {qzSymbol("border_weight_top"), qz::testing::px(2)},
          {qzSymbol("border_style_top"), solid}},
         {IDecoration::kBox, IDecoration::kBox}},
        {"a background at opacity 0 makes nothing",
         {{qzSymbol("fill_color"), argb(0x336699)},
          {qzSymbol("fill_opacity"), PropertyValue::fromFloat(0, PropertyValue::px)}},
         {}},
        {"an outline without a style makes nothing",
         {{qzSymbol("outline_weight"), qz::testing::px(3)}},
         {}},
        {"a solid outline without colour is black",
         {{qzSymbol("outline_weight"), qz::testing::px(3)}, {qzSymbol("outline_style"), solid}},
         {IDecoration::kBox}},
        {"background, shadows, border and outline in chain order",
         {{qzSymbol("fill_color"), argb(0x336699)},
          {qzSymbol("shadows"), PropertyValue::fromList({PropertyValue::fromPropertyList(shadow),
                                                         PropertyValue::fromPropertyList(inset)})},
          {qzSymbol("border_weight_left"), qz::testing::px(1)},
          {qzSymbol("border_style_left"), solid},
          {qzSymbol("outline_weight"), qz::testing::px(2)},
          {qzSymbol("outline_style"), solid}},
         {IDecoration::kBox, IDecoration::kBoxShadow, IDecoration::kBoxShadow, IDecoration::kBox,
          IDecoration::kBox}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = std::make_shared<qz::RenderPropertyList>(nullptr);
        for (const auto& [name, value] : c.props) list->setProperty(name, value, true);
        // The top padding separates the content box from the padding box in each case: the content
        // starts at y = 0 and the padding box at y = -5.
        list->setProperty(qzSymbol("padding_top"), qz::testing::px(5), true);
        auto b = std::make_unique<qz::StandardContainer>(list);
        b->applyProperties(nullptr, nullptr);
        b->setSize(100, 50);
        auto root = buildPage(std::move(b));
        const IContent* node = root->getChildren().at(0);
        // The pointers belong to the node, so the root has to stay alive through all the checks
        // below.
        const auto decorations = items(node->getDecorations());
        std::vector<int> kinds;
        for (const IDecoration* d : decorations) kinds.push_back(d->getKind());

        EXPECT_EQ(kinds, c.kinds);
        for (const IDecoration* d : decorations) {
            if (d->getKind() == IDecoration::kBoxShadow) {
                const auto* s = static_cast<const Decoration_BoxShadow*>(d);
                // An inset shadow lies on the padding box, an outer one on the border box.
                EXPECT_FLOAT_EQ(s->rect.x, s->shadow.inset ? 0.0f : -1.0f);
                // The left border is 1 wide and the content 100, with no padding at the sides. The
                // padding box therefore runs from 0 over 100, and the border box from -1 over 101.
                EXPECT_FLOAT_EQ(s->rect.width, s->shadow.inset ? 100.0f : 101.0f);
                // This case has no top border, so the padding box and the border box share their
                // upper edge at -5.
                EXPECT_FLOAT_EQ(s->rect.y, -5.0f);
            }
        }
        // The case is recognised by a word in its description. Rewording the description without
        // changing this line would silently skip the checks.
        if (std::string(c.what).find("black") != std::string::npos) {
            const auto* outline = static_cast<const Decoration_Box*>(decorations.front());
            EXPECT_EQ(outline->box.sides[0].color, 0xFF000000u);
            EXPECT_FLOAT_EQ(outline->box.sides[0].width, 3);
            EXPECT_FLOAT_EQ(outline->box.rect.x, -3);  // around the border box
            // The top padding of 5 puts the border box at -5, and the outline of 3 lies outside
            // it: -5 - 3 = -8.
            EXPECT_FLOAT_EQ(outline->box.rect.y, -8);
        }
        // This again depends on a word in the case's description, as above.
        if (std::string(c.what).find("share") != std::string::npos) {
            const auto* shared = static_cast<const Decoration_Box*>(decorations.front());
            EXPECT_EQ(shared->box.backgroundColor, 0xFF336699u);
            // Side 0 is the top one, since the case sets only the top border weight.
            EXPECT_FLOAT_EQ(shared->box.sides[0].width, 2);
        }
    }
}

TEST_F(LayoutNodeBuilderTest, NestedBlocksKeepKindsOrderAndTransforms) {
    auto outer = box({{qzSymbol("fill_color"), argb(0xEEEEEE)}}, 360, 260);
    // `place` takes ownership and returns a plain pointer, which is how the inner box can still be
    // filled after it has been moved into the outer one.
    auto* inner = place(*outer, box({}, 300, 200), 5, 6);
    place(*inner, layOut({kSentence}, nullptr, 280, 180), 7, 8);
    auto hidden = box({{qzSymbol("visibility"), PropertyValue::False}}, 10, 10);
    place(*outer, std::move(hidden), 0, 0);
    // An opacity of 1.7 is out of range on purpose: the node has to report 1.
    auto faded = box(
        {{qzSymbol("fill_opacity"), PropertyValue::fromFloat(1.7f, PropertyValue::px)}}, 10, 10);
    place(*outer, std::move(faded), 0, 0);

    auto root = buildPage(std::move(outer));
    const IContent* outerNode = root->getChildren().at(0);
    ASSERT_NE(as<IContainer>(outerNode), nullptr);
    const auto kids = childrenOf(*outerNode);
    // All three must be there, since the hidden box is expected to keep its node and its place in
    // the order.
    ASSERT_EQ(kids.size(), 3u);
    const IContent* innerNode = kids[0];
    ASSERT_NE(as<IContainer>(innerNode), nullptr);
    // A node's transform is relative to its parent. The page's offset of (10, 20) therefore does
    // not appear in it, only the box's own (5, 6).
    EXPECT_EQ(innerNode->getTransform(), qz::GenericMatrix33<double>::translation(5, 6));
    ASSERT_EQ(innerNode->getChildren().size(), 1u);
    EXPECT_NE(as<IText>(innerNode->getChildren().at(0)), nullptr);
    // Child order, opacity from visibility and fill_opacity.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(kids[i]->getProperty(kChildOrderProperty).asInt(), i);
    // Hidden content is expressed as opacity 0 and not by dropping the node, so the child order
    // numbers of its siblings do not shift.
    EXPECT_EQ(getNodeOpacity(*kids[1]), 0.0f);
    EXPECT_EQ(getNodeOpacity(*kids[2]), 1.0f);
    // Children inherit through their parent nodes' property lists.
    EXPECT_EQ(kids[0]->getPropertyList()->getParentProperties(), outerNode->getPropertyList());
    EXPECT_EQ(kids[0]->getParent(), outerNode);
}

TEST_F(LayoutNodeBuilderTest, ButtonsOfOtherKindsAndTextLinesYieldNoNode) {
    // A node built with a null parent is the root of its own tree. The box and its node are both
    // temporaries that live until the end of this statement, so the node is not kept.
    EXPECT_EQ(qz::ContainerUtils::buildLayoutNode(box({}, 10, 10).get(), nullptr)->getParent(),
              nullptr);
    auto plainButton = std::make_unique<qz::ButtonContainer>(style(20));
    // The general button type has no node and gives null. The page button of a table, a more
    // special kind, does get one, as an icon.
    EXPECT_EQ(qz::ContainerUtils::buildLayoutNode(plainButton.get(), nullptr), nullptr);
    auto pageButton = std::make_unique<qz::TableAffordancePageButton>(style(20));
    auto icon = qz::ContainerUtils::buildLayoutNode(pageButton.get(), nullptr);
    ASSERT_NE(as<IIcon>(icon.get()), nullptr);
    EXPECT_EQ(as<IIcon>(icon.get())->getIconIndex(), 26);
    auto content = layOut({kSentence}, nullptr, 300, 200);
    // Lines get their nodes while the text around them is built, so asking for one directly gives
    // null.
    EXPECT_EQ(qz::ContainerUtils::buildLayoutNode(linesOf(*content).front(), nullptr), nullptr);
}

TEST_F(LayoutNodeBuilderTest, TwoColumnRegionsTakeEachLineOnce) {
    settings->columnsEnabled = true;
    settings->columnsForced = true;
    // The column settings and the page width have to be in place before the layout runs, because
    // the layout is what makes the column regions.
    settings->pageWidth.assign(600);
    // Three paragraphs of two sentences each are more than one column of height 160 takes, so
    // lines flow into the second column as well.
    std::vector<std::string> story(3, kSentence + " " + kSentence);
    auto content = layOut(story, nullptr, 600, 160, [](qz::RenderPropertyList& s) {
        // This callback receives the section's list, so the column properties apply to the whole
        // flow and not to a single paragraph.
        s.setProperty(qzSymbol("column_count"), PropertyValue::fromInt(2, PropertyValue::px),
                      false);
        s.setProperty(qzSymbol("column_gap"), qz::testing::px(20), false);
        s.setProperty(qzSymbol("column_rule_style"), qz::testing::symbol(qzSymbol("solid")), false);
    });
    const auto& regions = content->getColumnLayoutRegions().regionRects();
    // The loop below reads both regions by index. The reference into the content stays valid after
    // the move, because the page keeps the same object.
    ASSERT_EQ(regions.size(), 2u);
    // The count is taken now, as the content pointer is given away in the next statement.
    const size_t lineCount = linesOf(*content).size();
    auto root = buildPage(std::move(content));
    const IContent* text = root->getChildren().at(0);
    ASSERT_EQ(text->getChildren().size(), 2u);
    // The rule belongs to the text node and not to a column, and two columns have a single gap
    // between them.
    ASSERT_EQ(items(text->getDecorations()).size(), 1u);  // the rule between the columns
    size_t lines = 0;
    for (uint32_t i = 0; i < 2; ++i) {
        const auto* column = as<IColumn>(text->getChildren().at(i));
        ASSERT_NE(column, nullptr);
        EXPECT_TRUE(column->isColumnRegion());
        EXPECT_EQ(column->getColumnIndex(), i);
        // m20 is the horizontal part of the translation, so each column node sits at the left edge
        // of its region.
        EXPECT_EQ(column->getTransform().m20, regions[i].left());
        for (const IContent* line : childrenOf(*column)) {
            ASSERT_NE(as<ITextLine>(line), nullptr);
            // Lines are moved into their column: they start near its left edge.
            EXPECT_LT(std::abs(line->getTransform().m20), regions[i].width / 2);
            ++lines;
        }
        // The total below would also be right if all lines were in one column, so each column is
        // checked for content of its own.
        EXPECT_FALSE(column->getChildren().empty());
    }
    // A line that straddled the boundary and was put in both columns would make the sum too high,
    // and a lost one would make it too low.
    EXPECT_EQ(lines, lineCount);
}

TEST_F(LayoutNodeBuilderTest, ClustersOfLigaturesAndMarksStayInsideTheRun) {
    // "ffix": a three-letter ligature and a letter; "ab": a letter carrying a mark glyph.
    struct Case {
        std::u32string text;
        // A cluster is named by the index of its first character. A glyph marked -1 belongs to the
        // cluster of the glyph before it.
        std::vector<int32_t> clusterOfGlyph;  // -1: a glyph inside its cluster
        std::vector<uint32_t> lastChars;      // per glyph record, the closing one last
        uint32_t clusters;
    };
    // In "ffix" the next cluster starts at 3, so the ligature ends at character 2, the x is 3 and
    // the closing record 4. In "ab" the mark shares the 0 of its letter, the b is 1 and the
    // closing record 2.
    const Case cases[] = {
        {U"ffix", {0, 3}, {2, 3, 4}, 2},
        {U"ab", {0, -1, 1}, {0, 0, 1, 2}, 2},
    };
    for (const Case& c : cases) {
        paragraph(c.text);
        glyphs =
            std::make_shared<qz::GlyphEntryVector>(static_cast<uint32_t>(c.clusterOfGlyph.size()));
        glyphs->count = static_cast<uint32_t>(c.clusterOfGlyph.size());
        for (size_t g = 0; g < c.clusterOfGlyph.size(); ++g) {
            (*glyphs)[static_cast<uint32_t>(g)].x = 10.0f * static_cast<float>(g);
            (*glyphs)[static_cast<uint32_t>(g)].advance = 10;
            (*glyphs)[static_cast<uint32_t>(g)].cluster = c.clusterOfGlyph[g];
            (*glyphs)[static_cast<uint32_t>(g)].glyphId = 3;
        }
        qz::TextLine line(style(20));
        // The character range is inclusive, so the last index is the text's size minus one: 0 to 3
        // for "ffix".
        qz::TextRun r = run(style(20), 0, static_cast<int32_t>(c.text.size()) - 1);
        r.glyphs = glyphs;
        r.firstGlyph = 0;
        // The glyph range is inclusive as well. For "ffix" it is 0 to 1, although the text has
        // four characters.
        r.lastGlyph = static_cast<int32_t>(c.clusterOfGlyph.size()) - 1;
        line.getRuns().push_back(r);
        // The line is built by hand with a single run, and the last argument picks the run by its
        // index.
        auto built = qz::LayoutNodeBuilder::BuildTextRunNode(line, nullptr, 0);
        const auto& node = dynamic_cast<const TextRunNode&>(*built);
        std::vector<uint32_t> lasts;
        for (const GlyphRecord& g : node.glyphs) lasts.push_back(g.lastCharIndex);
        EXPECT_EQ(lasts, c.lastChars);
        auto clusters = node.getClusters();
        ASSERT_EQ(clusters->size(), c.clusters);
        uint32_t next = 0;
        for (uint32_t k = 0; k < clusters->size(); ++k) {
            auto cluster = clusters->at(k);
            // Each cluster has to start right after the one before it, so there can be neither a
            // gap nor an overlap. For "ffix" they cover 0 to 2 and 3 to 3.
            EXPECT_EQ(cluster->getFirstCharIndex(), next);
            next = cluster->getLastCharIndex() + 1;
        }
        // Together with the start at 0 this shows that the clusters cover the whole text.
        EXPECT_EQ(next, c.text.size());
        // The line has one run, so index 1 is the first one past the end.
        EXPECT_THROW(qz::LayoutNodeBuilder::BuildTextRunNode(line, nullptr, 1), std::out_of_range);
    }
}

TEST_F(LayoutNodeBuilderTest, TablesTheirPartsAndAffordances) {
    // A table container with its table content (one row of two cells), a bottom affordance
    // and a caption block.
    auto table = std::make_unique<qz::TableContainer>(style(20));
    table->setSize(200, 100);
    // The offset of 10 inside the table is what the node positions below have to make up for.
    auto* content = place(*table, std::make_unique<qz::TableContent>(style(20)), 0, 10);
    content->setSize(200, 80);
    auto* row = place(*content, std::make_unique<qz::TableRow>(style(20)), 0, 0);
    row->setSize(200, 20);
    auto* cell = place(*row, std::make_unique<qz::TableCell>(style(20)), 0, 0);
    cell->setSize(100, 40);  // taller than its row
    place(*row, std::make_unique<qz::TableCell>(style(20)), 100, 0)->setSize(100, 20);
    place(*table, std::make_unique<qz::TableAffordanceBottom>(style(20)), 0, 90);
    place(*table, box({}, 50, 10), 0, 0);
    auto root = buildPage(std::move(table));
    const IContent* tableNode = root->getChildren().at(0);
    ASSERT_NE(as<ITable>(tableNode), nullptr);
    // The table content's node stands for the table, placed where the table is.
    EXPECT_EQ(tableNode->getTransform(), qz::GenericMatrix33<double>::translation(10, 30));
    const auto kids = childrenOf(*tableNode);
    // The row comes first, then the affordance and the caption block. The table content does not
    // appear as a child, because the table node itself stands for it.
    ASSERT_EQ(kids.size(), 3u);
    ASSERT_NE(as<ITableRow>(kids[0]), nullptr);
    EXPECT_EQ(kids[0]->getChildren().size(), 2u);
    EXPECT_NE(as<ITableCell>(kids[0]->getChildren().at(0)), nullptr);
    // The row was laid out 20 high, but its first cell is 40, so the node takes 40.
    EXPECT_FLOAT_EQ(kids[0]->getBounds().height, 40);  // raised to its tallest cell
    // Affordances and other blocks are moved out of the table content's offset.
    ASSERT_NE(as<ITableAffordance>(kids[1]), nullptr);
    // The affordance lies at 90 in the container and the table node already includes the content's
    // 10, which leaves 80. On the page it is still at 30 + 80 = 110, the same as 20 + 90.
    EXPECT_EQ(kids[1]->getTransform(), qz::GenericMatrix33<double>::translation(0, 80));
    ASSERT_NE(as<IContainer>(kids[2]), nullptr);
    // The caption block starts above the table content, so its position becomes negative: 0 - 10.
    EXPECT_EQ(kids[2]->getTransform(), qz::GenericMatrix33<double>::translation(0, -10));

    // Without a table content: a bare table whose blocks keep their places.
    auto bare = std::make_unique<qz::TableContainer>(style(20));
    bare->setSize(200, 100);
    place(*bare, box({}, 50, 10), 5, 5);
    place(*bare, std::make_unique<qz::TableCell>(style(20)), 0, 0);  // only built by its row
    // Building this page destroys the first table's containers, so the checks from here on use the
    // new tree only.
    auto bareRoot = buildPage(std::move(bare));
    const IContent* bareNode = bareRoot->getChildren().at(0);
    ASSERT_NE(as<ITable>(bareNode), nullptr);
    // The box is the only child: a cell placed directly in the table gets no node.
    ASSERT_EQ(bareNode->getChildren().size(), 1u);
    EXPECT_EQ(bareNode->getChildren().at(0)->getTransform(),
              qz::GenericMatrix33<double>::translation(5, 5));
}

TEST_F(LayoutNodeBuilderTest, PictureCropsClipUnlessAPluginAllowsTheWholeCrop) {
    // Only the left value varies, the other three sides are 0. Two lists made with the same number
    // are separate objects, so they are equal by their values and not by address.
    auto maxCrop = [](float left) {
        auto l = qzsdk::createNewPropertyList(nullptr);
        for (const qzsdk::PropertyName side :
             {qzSymbol("left"), qzSymbol("right"), qzSymbol("top"), qzSymbol("bottom")})
            l->setProperty(side, qz::testing::px(side == qzSymbol("left") ? left : 0), true);
        return PropertyValue::fromPropertyList(l);
    };
    struct Case {
        const char* what;
        bool crop;
        bool inPlugin;
        PropertyValue pluginMax;
        bool clipped;
    };
    // The picture has a largest crop of 4 on its left in each case. A plug-in value of 4 matches
    // it and the crop is dropped, while 9 does not match and the crop stays.
    const Case cases[] = {
        {"no crop", false, false, PropertyValue::Unset, false},
        {"a crop clips", true, false, PropertyValue::Unset, true},
        {"a plug-in without a largest crop drops it", true, true, PropertyValue::Unset, false},
        {"a plug-in with the same largest crop drops it", true, true, maxCrop(4), false},
        {"a plug-in with another largest crop keeps it", true, true, maxCrop(9), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = std::make_shared<qz::RenderPropertyList>(nullptr);
        list->setProperty(qzSymbol("qz.max_crop"), maxCrop(4), true);
        auto picture = std::make_unique<qz::ImageContent>(list);
        picture->setSize(40, 30);
        // The crop lies well inside the 40 by 30 picture, so a clip that did apply is easy to tell
        // from the full size.
        if (c.crop) picture->setCrop({2, 3, 20, 10});
        std::unique_ptr<qz::Container> top;
        if (c.inPlugin) {
            auto plugList = std::make_shared<qz::RenderPropertyList>(nullptr);
            if (!c.pluginMax.isUnset())
                plugList->setProperty(qzSymbol("qz.max_crop"), c.pluginMax, true);
            auto plugin = std::make_unique<qz::PluginContent>(plugList);
            plugin->setSize(50, 50);
            // The picture moves into the plug-in first, and the plug-in becomes the page's
            // content. The tree is then one level deeper, which the check below allows for.
            place(*plugin, std::move(picture), 0, 0);
            top = std::move(plugin);
        } else {
            top = std::move(picture);
        }
        auto root = buildPage(std::move(top));
        const IContent* node = root->getChildren().at(0);
        if (c.inPlugin) {
            ASSERT_NE(as<IPluginResource>(node), nullptr);
            node = node->getChildren().at(0);
        }
        ASSERT_NE(as<IExternalResource>(node), nullptr);
        const RoundedRect clip = node->getClip();
        // A clip rectangle without a width stands for no clip at all.
        EXPECT_EQ(clip.rect.width != 0.0f, c.clipped);
        if (c.clipped) {
            EXPECT_EQ(clip.rect, (qz::Rectangle{2, 3, 20, 10}));
        }
    }
}

TEST_F(LayoutNodeBuilderTest, ALineWithLigaturesKeepsEveryClusterInsideItsGlyphs) {
    auto content = layOut({"The first office flight"}, nullptr, 380, 200);
    const qz::TextLine* line = linesOf(*content).front();
    size_t glyphCount = 0;
    size_t charCount = 0;
    for (const qz::TextRun& r : line->getRuns()) {
        // Glyphs and characters are counted over the whole line, since a ligature makes one glyph
        // out of several characters within a run.
        glyphCount += static_cast<size_t>(r.getGlyphCount());
        charCount += static_cast<size_t>(r.lastChar - r.firstChar + 1);
    }
    // If the font formed no ligature, the rest would pass without testing anything, so the test
    // ends here in that case.
    ASSERT_LT(glyphCount, charCount);  // ligatures were formed
    auto root = buildPage(std::move(content));
    const IContent* lineNode = root->getChildren().at(0)->getChildren().at(0)->getChildren().at(0);
    size_t clustered = 0;
    for (const IContent* child : childrenOf(*lineNode)) {
        const auto* run = dynamic_cast<const TextRunNode*>(child);
        ASSERT_NE(run, nullptr);
        auto clusters = run->getClusters();
        for (uint32_t k = 0; k < clusters->size(); ++k) {
            auto cluster = clusters->at(k);
            // `glyphEnd` lies one past the last glyph, so the difference is the number of glyphs
            // in the cluster.
            clustered += static_cast<size_t>(cluster->glyphEnd() - cluster->glyphBegin());
        }
        // The record before the closing one holds the run's last character, even where a ligature
        // ends the run, and the closing record is one more.
        EXPECT_EQ(run->glyphs.back().lastCharIndex,
                  run->glyphs[run->glyphs.size() - 2].lastCharIndex + 1);
    }
    // The sum matches only if each glyph is in exactly one cluster and the closing records are in
    // none.
    EXPECT_EQ(clustered, glyphCount);
}

TEST_F(LayoutNodeBuilderTest, PagesLetterboxAspectLimitedContent) {
    struct Case {
        const char* what;
        bool limited;
        bool fullImage;
        std::vector<uint32_t> backgrounds;  // of the page node's boxes, in order
    };
    // Under an aspect limit the page is first filled with black. Content other than a full-size
    // picture gets a second box in the theme's colour over it, because it may not fill its own
    // area.
    const Case cases[] = {
        {"no aspect limit", false, false, {}},
        {"a full-size picture", true, true, {0xFF000000}},
        {"other content", true, false, {0xFF000000, qz::kColorFromTheme}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = std::make_shared<qz::RenderPropertyList>(nullptr);
        if (c.limited)
            list->setProperty(qzSymbol("qz.max_aspect_ratio"),
                              PropertyValue::fromFloat(1.5f, PropertyValue::px), true);
        auto holder = std::make_unique<qz::StandardContainer>(list);
        holder->applyProperties(nullptr, nullptr);
        holder->setSize(300, 200);
        if (c.fullImage) {
            auto imageList = std::make_shared<qz::RenderPropertyList>(nullptr);
            // The picture is never given a size by `setSize`; these two percentages are what makes
            // it full-size.
            const PropertyValue all = PropertyValue::fromFloat(100, PropertyValue::percent);
            imageList->setProperty(qzSymbol("width"), all, true);
            imageList->setProperty(qzSymbol("height"), all, true);
            place(*holder, std::make_unique<qz::ImageContent>(imageList), 0, 0);
        }
        auto root = buildPage(std::move(holder));
        std::vector<uint32_t> backgrounds;
        // The boxes belong to the page node, not to the limited container, because the bars lie
        // outside that container.
        for (const IDecoration* d : items(root->getDecorations())) {
            ASSERT_EQ(d->getKind(), IDecoration::kBox);
            backgrounds.push_back(static_cast<const Decoration_Box*>(d)->box.backgroundColor);
        }
        EXPECT_EQ(backgrounds, c.backgrounds);
    }
}

TEST_F(LayoutNodeBuilderTest, BackgroundImagesOfBoxesAndLines) {
    auto b = box({{qzSymbol("background_image"), qz::testing::symbol(qzSymbol("cover_image"))},
                  {qzSymbol("padding_left"), qz::testing::px(4)}},
                 100, 50);
    auto root = buildPage(std::move(b));
    const auto decorations = items(root->getChildren().at(0)->getDecorations());
    ASSERT_EQ(decorations.size(), 1u);
    // The kind is asserted before the cast below, which itself checks nothing.
    ASSERT_EQ(decorations[0]->getKind(), IDecoration::kBackgroundImage);
    const auto* image = static_cast<const Decoration_BackgroundImage*>(decorations[0]);
    EXPECT_EQ(image->resource, qzSymbol("cover_image"));
    // Over the padding box, in the node's coordinates.
    EXPECT_EQ(image->rect, (qz::Rectangle{-4, 0, 104, 50}));
    // A string is no image.
    auto named = box({{qzSymbol("background_image"), qz::testing::text("cover.png")}}, 10, 10);
    // An ignored value leaves no decoration sequence at all: the node returns null and not an
    // empty list.
    EXPECT_EQ(buildPage(std::move(named))->getChildren().at(0)->getDecorations(), nullptr);
}

TEST_F(LayoutNodeBuilderTest, InlineElementsWithATextBackgroundGetABoxOnTheirLine) {
    // A paragraph with a span over "was" whose text has a background colour.
    const std::string text = "Alice was beginning to get very tired.";
    // The paragraph is put together by hand, since the test needs a span inside the text and not
    // just a property on the whole paragraph.
    auto model =
        std::make_shared<qzsdk::__Paragraph>(0, qzsdk::createNewPropertyList(nullptr), 100);
    model->getText() = qzds::SharedUnicodeBuf(reinterpret_cast<const unsigned char*>(text.data()),
                                              static_cast<unsigned>(text.size()));
    auto props = qzsdk::createNewPropertyList(nullptr);
    props->setProperty(qzSymbol("text_background_color"), argb(0xFFFF00), true);
    qzsdk::EventsData span(nullptr);
    // "Alice " takes characters 0 to 5, so an offset of 6 and a length of 3 cover exactly "was".
    span.setOffset(qzsdk::ElementOffset::scalar(6));
    span.setLength(qzsdk::ElementOffset::scalar(3));
    span.setPropertyList(props);
    // The span has to be in the model before the layout runs, because the layout splits the text
    // into runs by it.
    model->getEvents().push_back(span);
    flow.paragraphs = {std::make_shared<qz::RenderParagraph>(model, section)};
    auto content = qz::TextContent::create(style(20));
    content->setSize(380, 200);
    content->doLayout(nullptr, &flow);

    auto root = buildPage(std::move(content));
    const IContent* line = root->getChildren().at(0)->getChildren().at(0)->getChildren().at(0);
    const auto decorations = items(line->getDecorations());
    // The box hangs on the line and not on the run or the paragraph, and there is one for the
    // single span.
    ASSERT_EQ(decorations.size(), 1u);
    ASSERT_EQ(decorations[0]->getKind(), IDecoration::kBox);
    const auto* background = static_cast<const Decoration_Box*>(decorations[0]);
    EXPECT_EQ(background->box.backgroundColor, 0xFFFFFF00u);
    // Over "was", after "Alice ": inside the line's first half.
    EXPECT_GT(background->box.rect.x, 20);
    EXPECT_GT(background->box.rect.width, 10);
    // The limits are loose because glyph widths depend on the font. 190 is half of the 380 wide
    // line, so a box over the whole line would fail.
    EXPECT_LT(background->box.rect.right(), 190) << background->box.rect.x;
    // A block with the same property gets no box.
    auto block = box({{qzSymbol("text_background_color"), argb(0xFFFF00)}}, 10, 10);
    // The property colours the area behind inline text only; a block takes its background from the
    // fill colour.
    EXPECT_EQ(buildPage(std::move(block))->getChildren().at(0)->getDecorations(), nullptr);
}

TEST_F(LayoutNodeBuilderTest, AVanishingFrameScaleLeavesBoundsAndRadiiFinite) {
    auto list = std::make_shared<qz::RenderPropertyList>(nullptr);
    // The padding and the corner radius give the builder lengths that are not zero, so dividing
    // them by a vanished scale would produce infinity.
    list->setProperty(qzSymbol("padding_left"), qz::testing::px(4), true);
    list->setProperty(qzSymbol("border_radius_top_left"), qz::testing::px(6), true);
    auto picture = std::make_unique<qz::ImageContent>(list);
    picture->applyProperties(nullptr, nullptr);
    picture->setSize(40, 30);
    // A size pair of zero is what makes the frame's scale vanish while the picture keeps its own
    // 40 by 30.
    picture->setSizePair(0, 0);
    picture->setCrop({2, 3, 20, 10});
    auto root = buildPage(std::move(picture));
    const IContent* node = root->getChildren().at(0);
    const qz::Rectangle b = node->getBounds();
    // `isfinite` rejects both infinity and NaN, the results of 4 / 0 and 0 / 0 in floating point.
    for (float v : {b.x, b.y, b.width, b.height}) EXPECT_TRUE(std::isfinite(v)) << v;
    const RoundedRect clip = node->getClip();
    // All four corners are checked although only one has a radius: the zero radii of the others
    // would become NaN if they were divided by a zero scale.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(clip.radii.rx[i]));
        EXPECT_TRUE(std::isfinite(clip.radii.ry[i]));
    }
}
