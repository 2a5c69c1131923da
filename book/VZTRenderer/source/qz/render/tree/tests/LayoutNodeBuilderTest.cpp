// Layout trees of laid-out pages: the node kinds, columns, lines, runs and glyph records of
// text, the decorations nodes take from box and text properties, and nested blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LaidOutPage.h"
#include "qz/render/tree/ContainerUtils.h"
#include "qz/render/tree/LayoutNodeBuilder.h"
#include "qz/render/tree/LayoutNodes.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

using namespace qzlayout;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

namespace {

const std::string kSentence =
    "Alice was beginning to get very tired of sitting by her sister on the bank, and of having "
    "nothing to do.";

PropertyValue argb(uint32_t v) {
    return PropertyValue::fromUnsignedInt(v);
}

template <typename I>
const I* as(const IContent* n) {
    return dynamic_cast<const I*>(n);
}

std::vector<const IContent*> childrenOf(const IContent& n) {
    std::vector<const IContent*> out;
    for (uint32_t i = 0; i < n.getChildren().size(); ++i) out.push_back(n.getChildren().at(i));
    return out;
}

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
        page = std::make_unique<qz::RenderDocPage>(style(20));
        page->setSize(400, 300);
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
        c->setSize(w, h);
        return c;
    }

    std::unique_ptr<qz::RenderDocPage> page;
};

}  // namespace

TEST_F(LayoutNodeBuilderTest, TextBlocksBecomeTextColumnLineAndRunNodes) {
    struct Case {
        const char* what;
        qztest::StyleFn style;
        bool linkRuns;  // the laid-out runs are made to carry a link
        int underlines;      // run line decorations of the plain kind
        int linkLines;       // run line decorations that are links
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
         [target](qzsdk::__PropertyList& l) {
             l.setProperty(qzSymbol("underline"), qz::testing::symbol(qzSymbol("solid")), true);
             l.setProperty(qzSymbol("underline_color"), argb(0xFF0000), true);
             l.setProperty(qzSymbol("text_color"), argb(0x2244AA), true);
         },
         true, 0, 1, false},
        {"text shadow",
         [](qzsdk::__PropertyList& l) {
             auto shadow = qzsdk::createNewPropertyList(nullptr);
             shadow->setProperty(qzSymbol("horizontal_offset"), qz::testing::px(2), true);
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
        const auto lines = linesOf(*content);
        ASSERT_GE(lines.size(), 2u);
        for (const qz::TextLine* line : lines) {
            for (const qz::TextRun& run : line->getRuns()) {
                if (!c.linkRuns) continue;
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
        EXPECT_FALSE(column->isColumnRegion());
        EXPECT_EQ(column->getTransform(), qz::GenericMatrix33<double>());
        const auto lineNodes = childrenOf(*column);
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
                const bool hyphenEnd = line->isHyphenated() && r + 1 == runs.size();
                EXPECT_EQ(run->glyphs.size(),
                          static_cast<size_t>(source.getGlyphCount()) + (hyphenEnd ? 2 : 1));
                // Every cluster reaches glyphs of the run.
                auto clusters = run->getClusters();
                for (uint32_t k = 0; k < clusters->size(); ++k) EXPECT_NO_THROW(clusters->at(k));
                EXPECT_EQ(run->getStartPosition().getElementID(), 100u);
                for (const IDecoration* d : items(run->getLineDecorations())) {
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
        EXPECT_EQ(underlines > 0, c.underlines > 0);
        EXPECT_EQ(linkLines > 0, c.linkLines > 0);
        EXPECT_EQ(shadows, c.shadows);
    }
}

TEST_F(LayoutNodeBuilderTest, RunsKeepGlyphsCharactersAndPaint) {
    auto content = layOut({kSentence}, [](qzsdk::__PropertyList& l) {
        l.setProperty(qzSymbol("stroke_width"), qz::testing::px(0.5f), true);
    }, 300, 200);
    const qz::TextLine* line = linesOf(*content).front();
    auto root = buildPage(std::move(content));
    const IContent* lineNode = root->getChildren().at(0)->getChildren().at(0)->getChildren().at(0);
    const auto* run = dynamic_cast<const TextRunNode*>(lineNode->getChildren().at(0));
    ASSERT_NE(run, nullptr);
    const qz::TextRun& source = line->getRuns().front();
    // The first record starts the run's text; the closing one ends it past its last character.
    EXPECT_EQ(run->glyphs.front().x, (*source.getGlyphs())[source.firstGlyph].x);
    EXPECT_EQ(run->glyphs.back().lastCharIndex, static_cast<uint32_t>(source.lastChar) + 1);
    EXPECT_EQ(run->glyphs.back().glyphId, 0);
    // Records of one cluster never run backwards in character order.
    for (size_t i = 1; i + 1 < run->glyphs.size(); ++i)
        EXPECT_LE(run->glyphs[i - 1].lastCharIndex, run->glyphs[i].lastCharIndex);
    // A thin stroke is widened to one pixel and paints with the fill.
    EXPECT_FLOAT_EQ(run->getProperty(qzSymbol("stroke_width")).asFloat(), 1.0f);
    EXPECT_EQ(run->getProperty(qzSymbol("fill_rule")).getPayload(), 4u);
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
    const Case cases[] = {
        {argb(0x112233), PropertyValue::Unset, PropertyValue::Unset, 1},
        {argb(0x112233), none, qz::testing::px(0), 1},
        {none, none, PropertyValue::Unset, 0},
        {none, argb(0xFF0000), PropertyValue::Unset, 3},
        {PropertyValue::Unset, PropertyValue::Unset, qz::testing::px(2), 4},
    };
    for (const Case& c : cases) {
        auto content = layOut({"Down the Rabbit-Hole"}, [&c](qzsdk::__PropertyList& l) {
            if (!c.text.isUnset()) l.setProperty(qzSymbol("text_color"), c.text, true);
            if (!c.strokeColor.isUnset()) l.setProperty(qzSymbol("stroke_color"), c.strokeColor, true);
            if (!c.strokeWidth.isUnset()) l.setProperty(qzSymbol("stroke_width"), c.strokeWidth, true);
        }, 300, 200);
        auto root = buildPage(std::move(content));
        const IContent* line = root->getChildren().at(0)->getChildren().at(0)->getChildren().at(0);
        EXPECT_EQ(line->getChildren().at(0)->getProperty(qzSymbol("fill_rule")).getPayload(), c.mode)
            << c.mode;
    }
}

TEST_F(LayoutNodeBuilderTest, BoxDecorationsFromBoxProperties) {
    auto shadow = qzsdk::createNewPropertyList(nullptr);
    shadow->setProperty(qzSymbol("horizontal_offset"), qz::testing::px(3), true);
    auto inset = qzsdk::createNewPropertyList(nullptr);
    inset->setProperty(qzSymbol("blur"), qz::testing::px(4), true);
    inset->setProperty(qzSymbol("inset"), PropertyValue::True, true);
    const PropertyValue solid = qz::testing::symbol(qzSymbol("solid"));
    struct Case {
        const char* what;
        std::vector<std::pair<qzsdk::PropertyName, PropertyValue>> props;
        std::vector<int> kinds;  // the node's decorations in order
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"background and border share one box",
         {{qzSymbol("fill_color"), argb(0x336699)}, {qzSymbol("border_weight_top"), qz::testing::px(2)},
          {qzSymbol("border_style_top"), solid}},
         {IDecoration::kBox}},
        {"a padding fill gets a box of its own before the border",
         {{qzSymbol("fill_color"), argb(0x336699)}, {qzSymbol("fill_bounds"), qz::testing::symbol(qzSymbol("padding_bounds"))},
          {qzSymbol("border_weight_top"), qz::testing::px(2)}, {qzSymbol("border_style_top"), solid}},
         {IDecoration::kBox, IDecoration::kBox}},
        {"a background at opacity 0 makes nothing",
         {{qzSymbol("fill_color"), argb(0x336699)},
          {qzSymbol("fill_opacity"), PropertyValue::fromFloat(0, PropertyValue::px)}},
         {}},
        {"an outline without a style makes nothing", {{qzSymbol("outline_weight"), qz::testing::px(3)}}, {}},
        {"a solid outline without colour is black",
         {{qzSymbol("outline_weight"), qz::testing::px(3)}, {qzSymbol("outline_style"), solid}},
         {IDecoration::kBox}},
        {"background, shadows, border and outline in chain order",
         {{qzSymbol("fill_color"), argb(0x336699)},
          {qzSymbol("shadows"), PropertyValue::fromList({PropertyValue::fromPropertyList(shadow),
                                                         PropertyValue::fromPropertyList(inset)})},
          {qzSymbol("border_weight_left"), qz::testing::px(1)}, {qzSymbol("border_style_left"), solid},
          {qzSymbol("outline_weight"), qz::testing::px(2)}, {qzSymbol("outline_style"), solid}},
         {IDecoration::kBox, IDecoration::kBoxShadow, IDecoration::kBoxShadow, IDecoration::kBox,
          IDecoration::kBox}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = std::make_shared<qz::RenderPropertyList>(nullptr);
        for (const auto& [name, value] : c.props) list->setProperty(name, value, true);
        list->setProperty(qzSymbol("padding_top"), qz::testing::px(5), true);
        auto b = std::make_unique<qz::StandardContainer>(list);
        b->applyProperties(nullptr, nullptr);
        b->setSize(100, 50);
        auto root = buildPage(std::move(b));
        const IContent* node = root->getChildren().at(0);
        const auto decorations = items(node->getDecorations());
        std::vector<int> kinds;
        for (const IDecoration* d : decorations) kinds.push_back(d->getKind());

        EXPECT_EQ(kinds, c.kinds);
        for (const IDecoration* d : decorations) {
            if (d->getKind() == IDecoration::kBoxShadow) {
                const auto* s = static_cast<const Decoration_BoxShadow*>(d);
                // An inset shadow lies on the padding box, an outer one on the border box.
                EXPECT_FLOAT_EQ(s->rect.x, s->shadow.inset ? 0.0f : -1.0f);
                EXPECT_FLOAT_EQ(s->rect.width, s->shadow.inset ? 100.0f : 101.0f);
                EXPECT_FLOAT_EQ(s->rect.y, -5.0f);
            }
        }
        if (std::string(c.what).find("black") != std::string::npos) {
            const auto* outline = static_cast<const Decoration_Box*>(decorations.front());
            EXPECT_EQ(outline->box.sides[0].color, 0xFF000000u);
            EXPECT_FLOAT_EQ(outline->box.sides[0].width, 3);
            EXPECT_FLOAT_EQ(outline->box.rect.x, -3);  // around the border box
            EXPECT_FLOAT_EQ(outline->box.rect.y, -8);
        }
        if (std::string(c.what).find("share") != std::string::npos) {
            const auto* shared = static_cast<const Decoration_Box*>(decorations.front());
            EXPECT_EQ(shared->box.backgroundColor, 0xFF336699u);
            EXPECT_FLOAT_EQ(shared->box.sides[0].width, 2);
        }
    }
}

TEST_F(LayoutNodeBuilderTest, NestedBlocksKeepKindsOrderAndTransforms) {
    auto outer = box({{qzSymbol("fill_color"), argb(0xEEEEEE)}}, 360, 260);
    auto* inner = place(*outer, box({}, 300, 200), 5, 6);
    place(*inner, layOut({kSentence}, nullptr, 280, 180), 7, 8);
    auto hidden = box({{qzSymbol("visibility"), PropertyValue::False}}, 10, 10);
    place(*outer, std::move(hidden), 0, 0);
    auto faded = box({{qzSymbol("fill_opacity"), PropertyValue::fromFloat(1.7f, PropertyValue::px)}}, 10, 10);
    place(*outer, std::move(faded), 0, 0);

    auto root = buildPage(std::move(outer));
    const IContent* outerNode = root->getChildren().at(0);
    ASSERT_NE(as<IContainer>(outerNode), nullptr);
    const auto kids = childrenOf(*outerNode);
    ASSERT_EQ(kids.size(), 3u);
    const IContent* innerNode = kids[0];
    ASSERT_NE(as<IContainer>(innerNode), nullptr);
    EXPECT_EQ(innerNode->getTransform(), qz::GenericMatrix33<double>::translation(5, 6));
    ASSERT_EQ(innerNode->getChildren().size(), 1u);
    EXPECT_NE(as<IText>(innerNode->getChildren().at(0)), nullptr);
    // Child order, opacity from visibility and fill_opacity.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kids[i]->getProperty(kChildOrderProperty).asInt(), i);
    EXPECT_EQ(getNodeOpacity(*kids[1]), 0.0f);
    EXPECT_EQ(getNodeOpacity(*kids[2]), 1.0f);
    // Children inherit through their parent nodes' property lists.
    EXPECT_EQ(kids[0]->getPropertyList()->getParentProperties(), outerNode->getPropertyList());
    EXPECT_EQ(kids[0]->getParent(), outerNode);
}

TEST_F(LayoutNodeBuilderTest, ButtonsOfOtherKindsAndTextLinesYieldNoNode) {
    EXPECT_EQ(qz::ContainerUtils::buildLayoutNode(box({}, 10, 10).get(), nullptr)->getParent(),
              nullptr);
    auto plainButton = std::make_unique<qz::ButtonContainer>(style(20));
    EXPECT_EQ(qz::ContainerUtils::buildLayoutNode(plainButton.get(), nullptr), nullptr);
    auto pageButton = std::make_unique<qz::TableAffordancePageButton>(style(20));
    auto icon = qz::ContainerUtils::buildLayoutNode(pageButton.get(), nullptr);
    ASSERT_NE(as<IIcon>(icon.get()), nullptr);
    EXPECT_EQ(as<IIcon>(icon.get())->getIconIndex(), 26);
    auto content = layOut({kSentence}, nullptr, 300, 200);
    EXPECT_EQ(qz::ContainerUtils::buildLayoutNode(linesOf(*content).front(), nullptr), nullptr);
}
