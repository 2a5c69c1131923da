// Per-render overrides of a laid-out page: a reader's highlight drawn and taken away again
// without a new layout tree, its colour range, link colours by visited state, the order in
// which a line's decorations and highlight boxes are drawn, and property override chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "TreeQueryPage.h"
#include "qz/render/resources/DecorationItems.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/session/Document.h"
#include "qz/base/SessionResult.h"
#include "qz/render/tree/RenderFilters.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderUtils.h"

using qzlayout::RenderUtils;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

namespace {

// A document whose book is the page's book, so that the render reads its position ids.
class PositionedTestBook : public qztest::TestBook {
  public:
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    // Returns 0 when there is position info and 1 when the pointer is null; out is assigned in
    // both cases. Resetting info is how a test makes the lookup fail in the middle of its run.
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>& out) override {
        out = info;
        return info ? 0 : 1;
    }
};

// Builds the text a recorded fill call is searched for, with the colour in lowercase hex without a
// prefix: 0xFFFFEE00 gives "setColorWithOpacity(ffffee00,1)".
std::string fillColorCall(uint32_t color) {
    std::ostringstream out;
    out << "setColorWithOpacity(" << std::hex << color << std::dec << ",1)";
    return out.str();
}

// Matches a colour only as the last argument of a call: 0xFF0000FF gives ",ff0000ff)". The comma
// and bracket keep it from matching part of a longer number.
std::string glyphColorOf(uint32_t color) {
    std::ostringstream out;
    out << "," << std::hex << color << ")";
    return out.str();
}

// Counts calls, not occurrences: a call that contains the part twice still counts once.
size_t countCallsWith(const std::vector<std::string>& calls, const std::string& part) {
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
        return c.find(part) != std::string::npos;
    }));
}

// Ties a laid-out page to a document and a decoration map. A test builds the page, defines a style
// in the storage, puts an item with that style id in the map, and calls render(), which returns
// the recorded canvas calls to search.
class RenderOverridesTest : public qztest::TreeQueryPage {
  protected:
    void SetUp() override {
        TreeQueryPage::SetUp();
        // Both books now point to one position info object. A test that later resets
        // documentBook->info leaves the page's own pointer intact.
        documentBook->info = book->info;
        document = std::make_unique<qztest::TestDocument>(documentBook);
        storage = qz::StyleStorage::get(document.get(), true);
        map = std::make_shared<qz::DecorationInfoMap>();
        // The options share the map with the fixture, so items added or removed through map reach
        // the next render without setting it again.
        options.setDecorationMap(map);
    }
    void TearDown() override {
        // Members are let go in the reverse order of SetUp: the storage before the document it was
        // fetched from, and both before the base fixture is torn down.
        storage.reset();
        document.reset();
        TreeQueryPage::TearDown();
    }

    // Defines a highlight style and returns the id that map items refer to. A text of 0 means that
    // no text_color is set at all, not that the text is drawn in colour 0. The bottom border is
    // always set, with a width of 0 when a test wants none.
    uint32_t defineHighlight(uint32_t background, uint32_t text, float border) {
        auto style = qzsdk::createNewPropertyList(nullptr);
        style->setProperty(qzSymbol("text_background_color"),
                           PropertyValue::fromUnsignedInt(background), true);
        if (text != 0)
            style->setProperty(qzSymbol("text_color"), PropertyValue::fromUnsignedInt(text), true);
        style->setProperty(qzSymbol("border_weight_bottom"),
                           PropertyValue::fromFloat(border, PropertyValue::px), true);
        style->setProperty(qzSymbol("border_color_bottom"),
                           PropertyValue::fromUnsignedInt(0xFF00AA00), true);
        return storage->defineStyle(style, qz::StyleStorage::kHighlightKind);
    }

    // Each call records into a new canvas, so the result holds the calls of that render alone. The
    // status is checked with EXPECT because ASSERT can't be used in a function that returns a
    // value. An exception from the render passes through to the caller.
    std::vector<std::string> render() {
        auto canvas = std::make_shared<qztest::RecordingCanvas>();
        std::shared_ptr<qz::__AbstractCanvas> base = canvas;
        EXPECT_EQ(qzlayout::renderLayoutTree(base, options, root.get(), document.get(),
                                             RenderUtils::prepareRenderOverrides),
                  1001);
        return canvas->calls;
    }

    std::shared_ptr<PositionedTestBook> documentBook = std::make_shared<PositionedTestBook>();
    std::unique_ptr<qztest::TestDocument> document;
    std::shared_ptr<qz::StyleStorage> storage;
    std::shared_ptr<qz::DecorationInfoMap> map;
    qz::RenderOptions options{qz::RenderSettings()};
};

TEST_F(RenderOverridesTest, AHighlightComesAndGoesWithoutANewLayoutTree) {
    buildPage({"Alice was beginning to get very tired of sitting by her sister on the bank."},
              {"Once or twice she had peeped into the book."});
    const qzlayout::IContent* tree = root.get();
    // One style serves all three steps; only the map item that refers to it comes and goes.
    const uint32_t style = defineHighlight(0xFFFFEE00, 0xFF0000FF, 0);
    const uint32_t plainText = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite)->textColor();

    struct Step {
        const char* name;
        bool highlighted;
    };
    for (const Step& step : {Step{"highlighted", true}, Step{"removed", false},
                             Step{"back again", true}}) {
        SCOPED_TRACE(step.name);
        if (step.highlighted) {
            // "Alice was " takes offsets 0 to 9, so an end at 12 falls inside "beginning" on the
            // next line, and the range needs two boxes.
            map->add(1, {at(100, 0), at(100, 12), style});
        } else {
            map->remove(1);
        }
        const auto calls = render();
        // One highlight box per line the range reaches: "Alice was" and "beginning".
        EXPECT_EQ(countCallsWith(calls, fillColorCall(0xFFFFEE00)), step.highlighted ? 2u : 0u);
        // The covered characters are drawn in the highlight's text colour.
        EXPECT_EQ(countCallsWith(calls, glyphColorOf(0xFF0000FF)) != 0, step.highlighted);
        // This holds in the highlighted steps too, since the range covers only the start of the
        // page and the rest keeps the theme's text colour.
        EXPECT_NE(countCallsWith(calls, glyphColorOf(plainText)), 0u);
    }
    // The address alone would not prove the tree was kept, because a new tree could be allocated
    // at the same place. The build count closes that gap.
    EXPECT_EQ(treeBuilds, 1);
    EXPECT_EQ(root.get(), tree);
}

TEST_F(RenderOverridesTest, ItemsWithoutACustomStyleOrBookChangeNothing) {
    buildPage({"Alice was beginning to get very tired."}, {"Once."});
    const uint32_t style = defineHighlight(0xFFFFEE00, 0, 0);
    map->add(1, {at(100, 0), at(100, 4), 3});  // a built-in style
    EXPECT_EQ(countCallsWith(render(), fillColorCall(0xFFFFEE00)), 0u);
    // Item 1 is still in the map here, so the single box counted next belongs to item 2 alone.
    map->add(2, {at(100, 0), at(100, 4), style});
    EXPECT_EQ(countCallsWith(render(), fillColorCall(0xFFFFEE00)), 1u);
    // A highlight without text colour adds no colour range.
    EXPECT_EQ(countCallsWith(render(), glyphColorOf(0xFF0000FF)), 0u);
    // A book without position info ends the render with an error.
    documentBook->info.reset();
    // This has to stay the last step: the position info is not put back, so further renders in
    // this test would fail as well.
    EXPECT_THROW(render(), qz::QZException);
}

TEST_F(RenderOverridesTest, VisitedLinksAreRecolouredPerRender) {
    const auto theme = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite);
    struct Case {
        const char* name;
        bool visited;
        uint32_t visitedStyleColor;  // 0: no link_visited_style
        uint32_t expected;
    };
    const Case cases[] = {
        {"unvisited", false, 0, theme->getColor3()},
        {"visited", true, 0, theme->getColor2()},
        {"visited with its own style", true, 0xFF800000, 0xFF800000},
    };
    // The order of the cases matters. They share one document and nothing takes target 42 out of
    // its state again, so the unvisited case must run first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case drops the link targets and visited styles that the previous
        // case wrote into its runs.
        buildPage({"Follow the White Rabbit."}, {"Once."});
        // Every run of the page links to target 42, as the node builder marks link runs.
        qzlayout::LambdaVisitor links([&](const qzlayout::IRun& r) {
            // The walker hands out const runs, but the test has to edit them in place. The cast to
            // a reference throws std::bad_cast if a run is not a TextRunNode.
            auto& run = const_cast<qzlayout::TextRunNode&>(
                dynamic_cast<const qzlayout::TextRunNode&>(r));
            run.linkTarget = 42;
            // Without a style of its own, a visited run is expected to fall back to the theme's
            // getColor2().
            if (c.visitedStyleColor == 0) return;
            auto visitedStyle = qzsdk::createNewPropertyList(nullptr);
            visitedStyle->setProperty(qzSymbol("text_color"),
                                      PropertyValue::fromUnsignedInt(c.visitedStyleColor), true);
            // The visited style is a whole property list stored as one property value, and its
            // text_color is what the render should pick up.
            run.getPropertyList()->setProperty(qzSymbol("link_visited_style"),
                                               PropertyValue::fromPropertyList(visitedStyle), true);
        });
        qzlayout::LayoutTreeUtils::walkTree(root.get(), links, false, true, {});
        const auto state = qz::DocumentState::get(document.get(), true);
        if (c.visited) state->insert(42);
        const auto calls = render();
        EXPECT_NE(countCallsWith(calls, glyphColorOf(c.expected)), 0u);
        // Equal counts mean that no glyph call used another colour. With no glyph calls at all
        // this would hold as 0 == 0, which the check before it rules out.
        EXPECT_EQ(countCallsWith(calls, "drawGlyphs"), countCallsWith(calls, glyphColorOf(c.expected)));
    }
}

TEST_F(RenderOverridesTest, HighlightsOnAPageMatchTheirGoldenPicture) {
    buildPage({"Alice was beginning to get very tired of sitting by her sister on the bank."},
              {"Once or twice she had peeped into the book."});
    // In the first paragraph offset 6 is the "w" of "was" and offset 22 is just after "to", so the
    // range starts and ends inside the text, with plain text on both sides.
    map->add(1, {at(100, 6), at(100, 22), defineHighlight(0xFFFFEE00, 0xFF0000FF, 2)});
    auto canvas = std::make_shared<qz::__CairoCanvas>(400, 300, qz::kBufferRGB24, nullptr, 0);
    canvas->setColorTheme(qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite));
    std::shared_ptr<qz::__AbstractCanvas> base = canvas;
    // ASSERT stops the test here, so a failed render is not also reported as a picture mismatch.
    ASSERT_EQ(qzlayout::renderLayoutTree(base, options, root.get(), document.get(),
                                         RenderUtils::prepareRenderOverrides),
              1001);
    qz::testing::expectGoldenPicture(
        qz::testing::sourceFolderOf(__FILE__) / "golden" / "queries" / "highlight.png",
        canvas->surface(), 24, 400 * 300 / 200);
}

TEST_F(RenderOverridesTest, ALinkLineTakesItsVisitedColourAsAPlainLine) {
    qzlayout::ContainerContentNode node;
    auto link = std::make_unique<qzlayout::Decoration_LinkLine>();
    link->linkTarget = 77;
    link->color = 0xFF0000AA;
    link->unvisitedColor = 0xFF0000AA;
    link->visitedColor = 0xFF00AA00;
    auto plain = std::make_unique<qzlayout::Decoration_Line>();
    plain->color = 0xFF000000;
    // The raw pointers are taken before the moves, which leave link and plain null. The objects
    // keep their addresses inside the node, so the pointers can still identify them.
    const qzlayout::IDecoration* linkRaw = link.get();
    const qzlayout::IDecoration* plainRaw = plain.get();
    node.addDecoration(std::move(link));
    node.addDecoration(std::move(plain));
    std::shared_ptr<qz::__AbstractCanvas> canvas = std::make_shared<qztest::RecordingCanvas>();
    qzlayout::RenderVisitor visitor(canvas, &options, document.get(),
                                    RenderUtils::prepareRenderOverrides);
    // Each call asks the same visitor again, so a change in the document state between two calls
    // has to show without building a new visitor.
    const auto decorations = [&] {
        return visitor.getDecorations(node, node.getDecorations(),
                                      qzlayout::RenderVisitor::kLayerUnder);
    };
    // Unvisited, the colours are what the lines hold: both records stay.
    auto list = decorations();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], linkRaw);
    EXPECT_EQ(list[1], plainRaw);
    const auto state = qz::DocumentState::get(document.get(), true);
    state->insert(77);
    list = decorations();
    ASSERT_EQ(list.size(), 2u);
    // A different pointer shows that the visited link is answered by a substitute. The node's own
    // record is not the one returned, and the substitute keeps its place in the order.
    ASSERT_NE(list[0], linkRaw);
    EXPECT_EQ(list[0]->getKind(), qzlayout::IDecoration::kLine);
    EXPECT_EQ(static_cast<const qzlayout::Decoration_Line*>(list[0])->color, 0xFF00AA00u);
    EXPECT_EQ(list[1], plainRaw);
}

TEST_F(RenderOverridesTest, ADarkThemeRecoloursBoxBackgroundsAndBorders) {
    options.colorTheme = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeDark);
    ASSERT_TRUE(options.colorTheme);
    options.colorTheme->setAdjustColors(true);
    // Makes a box whose four sides are alike. A side colour of 0 gives sides of width 0, so there
    // is no border; any other colour gives a width of 2. The unvisited colour is left to the
    // theme, as the third box needs.
    auto box = [](uint32_t background, uint32_t side, uint32_t link) {
        auto d = std::make_unique<qzlayout::Decoration_Box>();
        d->box.backgroundColor = background;
        d->box.fillColor = background;
        d->box.adjustWithTheme = 1;
        for (auto& s : d->box.sides) s = {side != 0 ? 2.0f : 0.0f, side, 0};
        d->linkTarget = link;
        d->visitedColor = 0xFF00AA00;
        d->unvisitedColor = qz::kColorFromTheme;
        return d;
    };
    qzlayout::ContainerContentNode node;
    // A background from the theme, a black border, and a link's border without own colours.
    const struct {
        // Target 9 is never put into the document state, so the third box counts as an unvisited
        // link.
        uint32_t background, side, link;
    } boxes[] = {{qz::kColorFromTheme, 0, 0}, {qz::kColorNone, 0xFF000000, 0}, {qz::kColorNone, 0xFF000000, 9}};
    for (const auto& b : boxes) node.addDecoration(box(b.background, b.side, b.link));
    std::shared_ptr<qz::__AbstractCanvas> canvas = std::make_shared<qztest::RecordingCanvas>();
    qzlayout::RenderVisitor visitor(canvas, &options, document.get(),
                                    RenderUtils::prepareRenderOverrides);
    const auto list =
        visitor.getDecorations(node, node.getDecorations(), qzlayout::RenderVisitor::kLayerUnder);
    ASSERT_EQ(list.size(), 3u);
    // Returns a copy of the box. The cast is unchecked and relies on the node holding nothing but
    // boxes.
    auto boxOf = [&list](size_t i) {
        return static_cast<const qzlayout::Decoration_Box*>(list[i])->box;
    };
    const uint32_t page = options.colorTheme->pageColor();
    // The mask keeps the low 24 bits, so the colours are compared without their alpha.
    EXPECT_EQ(boxOf(0).backgroundColor & 0xFFFFFFu,
              options.colorTheme->ensureSoftContrast(page, visitor.getAdjustedBackgroundColor()) &
                  0xFFFFFFu);
    EXPECT_EQ(boxOf(0).fillColor, boxOf(0).backgroundColor);
    EXPECT_NE(boxOf(1).sides[0].color, 0xFF000000u) << "black on a dark page is made readable";
    EXPECT_EQ(boxOf(1).sides[0].color, boxOf(1).sides[3].color);
    EXPECT_EQ(boxOf(2).sides[0].color,
              options.colorTheme->ensureContrast(options.colorTheme->getColor3(),
                                                 visitor.getAdjustedBackgroundColor()))
        << "an unvisited link border takes the theme's link colour";
}

// Three own decorations and one highlight give five entries, because a box with both a background
// and a border is split in two so that the highlight can lie between them.
TEST(HighlightsFilterTest, BoxesLieOverBackgroundsAndUnderBordersAndLines) {
    auto framed = std::make_unique<qzlayout::Decoration_Box>();
    framed->box.backgroundColor = 0xFF111111;
    // One side with a width is enough to make the box count as bordered. The plain box has none
    // and stays in one piece.
    framed->box.sides[0].width = 1;
    auto plain = std::make_unique<qzlayout::Decoration_Box>();
    plain->box.backgroundColor = 0xFF222222;
    auto underline = std::make_unique<qzlayout::Decoration_Line>();
    auto highlight = std::make_unique<qzlayout::Decoration_Box>();
    const qzlayout::IDecoration* highlightRaw = highlight.get();
    const qzlayout::IDecoration* underlineRaw = underline.get();

    qzlayout::HighlightsFilter filter(nullptr);
    filter.addOwnDecoration(std::move(framed));
    filter.addOwnDecoration(std::move(plain));
    filter.addOwnDecoration(std::move(underline));
    // The highlight is added last but expected third, so its place comes from the layering and not
    // from the order of the calls.
    filter.addHighlightBox(std::move(highlight));
    const auto list = filter.apply();
    ASSERT_EQ(list.size(), 5u);
    // Background of the framed box, the plain box, the highlight, then the frame's border and
    // the underline.
    const auto* fill = static_cast<const qzlayout::Decoration_Box*>(list[0]);
    EXPECT_EQ(fill->box.backgroundColor, 0xFF111111u);
    EXPECT_FALSE(fill->box.hasBorder());
    EXPECT_EQ(static_cast<const qzlayout::Decoration_Box*>(list[1])->box.backgroundColor,
              0xFF222222u);
    EXPECT_EQ(list[2], highlightRaw);
    // The border half must carry no background, or it would paint over the highlight drawn just
    // before it.
    const auto* border = static_cast<const qzlayout::Decoration_Box*>(list[3]);
    EXPECT_TRUE(border->box.hasBorder());
    EXPECT_EQ(border->box.backgroundColor, qz::kColorNone);
    EXPECT_EQ(list[4], underlineRaw);
}

// Builds the chain second, first, base, and asks only its outer end. A list that lacks a property
// passes the question on to the filter it was built over.
TEST(PropertyOverrideTest, LaterOverridesAnswerFirstAndUnsetFallsThrough) {
    const qzsdk::PropertyName a = qzSymbol("text_color");
    const qzsdk::PropertyName b = qzSymbol("stroke_color");
    const qzsdk::PropertyName c = qzSymbol("fill_color");
    auto earlier = qzsdk::createNewPropertyList(nullptr);
    earlier->setProperty(a, PropertyValue::fromUnsignedInt(1), true);
    earlier->setProperty(b, PropertyValue::fromUnsignedInt(2), true);
    auto later = qzsdk::createNewPropertyList(nullptr);
    later->setProperty(a, PropertyValue::fromUnsignedInt(3), true);
    // The end of the chain answers 9 for every name, so a 9 shows that neither list had the
    // property.
    const qzlayout::PropertyFilter base(
        [](const qzlayout::PropertyFilter*, qzsdk::PropertyName) { return PropertyValue::fromUnsignedInt(9); });
    // Each override is given the address of the one before it, so the inner filters are declared
    // first and outlive the outer ones.
    qzlayout::PropertyListOverride first(earlier, &base);
    qzlayout::PropertyListOverride second(later, &first);
    // Both lists set a, and the later value 3 hides the earlier 1. Only the earlier list sets b,
    // which gives 2, and c is set in neither, which gives 9.
    EXPECT_EQ(second.apply(a).getPayload(), 3u);
    EXPECT_EQ(second.apply(b).getPayload(), 2u);
    EXPECT_EQ(second.apply(c).getPayload(), 9u);
}

}  // namespace
