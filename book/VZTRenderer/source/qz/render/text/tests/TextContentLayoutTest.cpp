// A story laid out page by page by text contents: every character placed once, the flow left
// at the first character not placed, lines inside their columns, per-page line dumps kept as
// golden files (one column and two), forced breaks, nowrap, a stop position and a story that
// ended before the page.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/EventsData.h"
#include "model/Structure.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/kinds/VectorContent.h"
#include "qz/render/kinds/VectorShapes.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/PageBox.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/text/InlineDecorations.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextIterator.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/LayoutDecoration.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/BookFactory.h"

namespace qz {
namespace {

namespace fs = std::filesystem;
using qzsdk::qzSymbol;
using testing::px;
using testing::symbol;

constexpr float kPageWidth = 600;
constexpr float kPageHeight = 800;

fs::path contentGoldenFolder() {
    return testing::sourceFolderOf(__FILE__) / "golden" / "text_content";
}

std::string utf8Of(const TextLine& line) {
    std::string out;
    for (uint32_t i = line.firstChar; i <= line.lastChar && i < line.characters->size(); ++i) {
        unsigned char bytes[8];
        const unsigned char* end = qzds::SharedUnicodeBuf::utf32to8(
            static_cast<unsigned>((*line.characters)[i].codePoint), bytes);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(end - bytes));
    }
    return out;
}

// One placed line as the dump shows it.
struct PlacedLine {
    int page;
    int column;
    uint32_t element;
    uint32_t first;
    uint32_t last;
    float x;
    float y;
    float width;
    float bottom;
    std::string text;
};

struct PageOutcome {
    std::unique_ptr<TextContent> content;
    LayoutResult result;
};

class TextContentLayoutTest : public testing::RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        settings = std::make_shared<LayoutSettings>();
        settings->dpi = 167;
        settings->pageWidth.assign(static_cast<int32_t>(kPageWidth));
        settings->pageHeight.assign(static_cast<int32_t>(kPageHeight));
        section->setOwnLayoutSettings(settings);
        auto base = qzsdk::createNewPropertyList(nullptr);
        base->setProperty(qzSymbol("font_size"), px(23));
        section->setPropertyList(std::make_shared<RenderPropertyList>(section.get(), base));
    }
    void TearDown() override {
        pages.clear();
        flow.paragraphs.clear();
        flow.blocks.clear();
        story.reset();
        RunFixture::TearDown();
    }

    // The story in 23 px Georgia (10 pt at 167 dpi), justified, with a centred title.
    void buildStory(const std::vector<std::string>& texts) {
        uint32_t element = 100;
        for (size_t i = 0; i < texts.size(); ++i) {
            const bool title = i == 0;
            flow.paragraphs.push_back(testing::makeStoryParagraph(
                texts[i], element++, section, [title](qzsdk::__PropertyList& list) {
                    list.setProperty(qzSymbol("font_size"), px(title ? 34 : 23));
                    list.setProperty(qzSymbol("text_alignment"),
                                     symbol(title ? qzSymbol("center") : qzSymbol("justify")));
                    if (title) list.setProperty(qzSymbol("space_after"), px(30));
                    if (!title) list.setProperty(qzSymbol("text_indent"), px(30));
                }));
        }
    }

    std::shared_ptr<RenderPropertyList> contentStyle() {
        auto s = style(23);
        return s;
    }

    // Lays the story out until the flow ends; at most limit pages.
    void layOutPages(const std::function<void(RenderPropertyList&)>& styleContent = {},
                     int limit = 40) {
        for (int page = 0; page < limit && !flow.isAtEnd(); ++page) {
            auto s = contentStyle();
            if (styleContent) styleContent(*s);
            PageOutcome out;
            out.content = TextContent::create(s);
            if (story) out.content->setStructure(story);
            out.content->setSize(kPageWidth, kPageHeight);
            out.result = out.content->doLayout(nullptr, &flow);
            pages.push_back(std::move(out));
        }
    }

    std::vector<PlacedLine> placedLines() const {
        std::vector<PlacedLine> out;
        for (size_t p = 0; p < pages.size(); ++p) {
            for (Container* child : pages[p].content->getChildren(false)) {
                if (child == nullptr || child->getContentType() != 19) continue;
                const auto& line = *static_cast<const TextLine*>(child);
                const BoxEdges& offsets = line.getPositionOffsets();
                // The ink of the line's text, trailing white space left out, in the
                // content's coordinates.
                const auto [inkX, inkWidth] =
                    line.measureRange(static_cast<int32_t>(line.firstChar),
                                      static_cast<int32_t>(line.lastChar), false);
                const float x = offsets.getNumber(BoxEdges::kLeft) + line.getMarginLeft() +
                                line.getPaddingLeft() + inkX;
                const float y = offsets.getNumber(BoxEdges::kTop) + line.getMarginTop();
                out.push_back({static_cast<int>(p) + 1, line.columnIndex, line.getElementId(),
                               line.firstChar, line.lastChar, x, y, inkWidth,
                               offsets.getNumber(BoxEdges::kTop) + line.getMarginRect().height,
                               utf8Of(line)});
            }
        }
        return out;
    }

    static std::string dump(const std::vector<PlacedLine>& lines) {
        std::string out = "# page\tcolumn\tx\ty\twidth\ttext\n";
        char buffer[96];
        for (const PlacedLine& l : lines) {
            std::snprintf(buffer, sizeof buffer, "%d\t%d\t%.1f\t%.1f\t%.1f\t", l.page, l.column,
                          l.x, l.y, l.width);
            out += buffer + l.text + "\n";
        }
        return out;
    }

    // Compares with the golden file; QZ_UPDATE_GOLDEN=1 writes it again.
    static void expectGolden(const std::string& name, const std::string& text) {
        qz::testing::expectGoldenText(contentGoldenFolder() / (name + ".txt"), text);
    }

    // Every paragraph's characters are placed exactly once, in order, page after page.
    void expectWholeStory(const std::vector<PlacedLine>& lines) const {
        size_t next = 0;
        for (const auto& paragraph : flow.paragraphs) {
            if (!paragraph) continue;  // a block
            const uint32_t length = paragraph->paragraph().charLength();
            uint32_t expected = 0;
            while (next < lines.size() && lines[next].element == paragraph->elementId()) {
                EXPECT_EQ(lines[next].first, expected) << paragraph->elementId();
                expected = lines[next].last + 1;
                ++next;
            }
            EXPECT_EQ(expected, length) << paragraph->elementId();
        }
        EXPECT_EQ(next, lines.size());
    }

    // Inserts a float of the size on the side (flags) before the story's item at, as a child
    // of the story's structure; its element id.
    uint32_t insertFloat(size_t at, uint32_t flags, float width, float height) {
        if (!story) {
            story = std::make_shared<qzsdk::Structure>(nullptr, 0);
            story->getPropertyList()->setProperty(qzSymbol("id"),
                                                  qzsdk::PropertyValue::fromUnsignedInt(50));
        }
        const uint32_t id = 900 + static_cast<uint32_t>(story->getChildList().size());
        auto f = std::make_shared<qzsdk::Structure>(nullptr, 0);
        auto& list = *f->getPropertyList();
        list.setProperty(qzSymbol("id"), qzsdk::PropertyValue::fromUnsignedInt(id));
        list.setProperty(qzSymbol("float"), qzsdk::PropertyValue::fromUnsignedInt(flags));
        list.setProperty(qzSymbol("width"), px(width));
        list.setProperty(qzSymbol("height"), px(height));
        story->appendChild(f);
        flow.blocks.resize(flow.paragraphs.size());
        flow.paragraphs.insert(flow.paragraphs.begin() + static_cast<std::ptrdiff_t>(at), nullptr);
        flow.blocks.insert(flow.blocks.begin() + static_cast<std::ptrdiff_t>(at), f);
        flow.state->setSection(section);
        return id;
    }

    // The floats placed on each page: page, element, x, y, width, height.
    struct PlacedFloat {
        int page;
        uint32_t element;
        Rectangle box;
    };
    std::vector<PlacedFloat> placedFloats() const {
        std::vector<PlacedFloat> out;
        for (size_t p = 0; p < pages.size(); ++p) {
            for (const Container* child : pages[p].content->getChildren(false)) {
                if (child == nullptr || child->getContentType() == 19) continue;
                const BoxEdges& at = child->getPositionOffsets();
                const Rectangle margin = child->getMarginRect();
                out.push_back({static_cast<int>(p) + 1, child->getElementId(),
                               Rectangle{at.getNumber(BoxEdges::kLeft), at.getNumber(BoxEdges::kTop),
                                         margin.width, margin.height}});
            }
        }
        return out;
    }

    // The float of the id and the one other child placed beside the lines of the first page.
    std::pair<PlacedFloat, PlacedFloat> floatAndBlock(uint32_t floatId) const {
        const std::vector<PlacedFloat> placed = placedFloats();
        EXPECT_EQ(placed.size(), 2u);
        if (placed.size() != 2) return {};
        return placed[0].element == floatId ? std::pair{placed[0], placed[1]}
                                            : std::pair{placed[1], placed[0]};
    }

    std::shared_ptr<qzsdk::IStructure> story;
    std::shared_ptr<RenderDocSection> section = std::make_shared<RenderDocSection>();
    std::shared_ptr<LayoutSettings> settings;
    testing::StoryFlow flow;
    std::vector<PageOutcome> pages;
};

TEST_F(TextContentLayoutTest, AStoryComesOutAsPagesOfLines) {
    buildStory(testing::aliceOpening());
    layOutPages();
    ASSERT_TRUE(flow.isAtEnd());
    ASSERT_GE(pages.size(), 3u);
    const std::vector<PlacedLine> lines = placedLines();
    expectWholeStory(lines);
    for (const PlacedLine& l : lines) {
        EXPECT_EQ(l.column, 0);
        EXPECT_LE(l.bottom, kPageHeight + 0.001f) << l.text;
        EXPECT_LE(l.x + l.width, kPageWidth + 0.5f) << l.text;
    }
    for (size_t p = 0; p < pages.size(); ++p) {
        const LayoutResult& r = pages[p].result;
        // Every page but the last is cut at its bottom while the story goes on.
        EXPECT_EQ(r.hasStatus(0x01), p + 1 < pages.size()) << p;
        EXPECT_FALSE(r.hasStatus(0x04)) << p;
        EXPECT_EQ(r.getUpperCount(), 1u);
        // The result holds exactly the characters of the page's lines.
        uint32_t inLines = 0;
        for (const PlacedLine& l : lines) {
            if (l.page == static_cast<int>(p) + 1) inLines += l.last - l.first + 1;
        }
        uint64_t inResult = 0;
        for (const auto& [element, range] : r.getPositions()->ranges()) {
            if (element != pages[p].content->getElementId()) inResult += range.second.value();
        }
        EXPECT_EQ(inResult, inLines) << p;
    }
    expectGolden("alice_600x800", dump(lines));
}

TEST_F(TextContentLayoutTest, KeepRulesLeaveNoLoneLineAtAPageBreak) {
    flow.state->keepRulesEnabled = true;
    buildStory(testing::aliceOpening());
    layOutPages();
    ASSERT_TRUE(flow.isAtEnd());
    const std::vector<PlacedLine> lines = placedLines();
    expectWholeStory(lines);
    // Every paragraph broken by a page end keeps two lines on either side of the break.
    int breaks = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].element != lines[i + 1].element || lines[i].page == lines[i + 1].page) {
            continue;
        }
        ++breaks;
        int before = 0;
        int after = 0;
        for (const PlacedLine& l : lines) {
            if (l.element != lines[i].element) continue;
            if (l.page == lines[i].page) ++before;
            if (l.page == lines[i + 1].page) ++after;
        }
        EXPECT_GE(before, 2) << lines[i].text;
        EXPECT_GE(after, 2) << lines[i + 1].text;
    }
    EXPECT_GT(breaks, 0);
    // The results hold exactly the characters left on their pages.
    for (size_t p = 0; p < pages.size(); ++p) {
        uint32_t inLines = 0;
        for (const PlacedLine& l : lines) {
            if (l.page == static_cast<int>(p) + 1) inLines += l.last - l.first + 1;
        }
        uint64_t inResult = 0;
        for (const auto& [element, range] : pages[p].result.getPositions()->ranges()) {
            if (element != pages[p].content->getElementId()) inResult += range.second.value();
        }
        EXPECT_EQ(inResult, inLines) << p;
    }
}

TEST_F(TextContentLayoutTest, AParagraphKeptWithTheNextTakesItsLastLinesAlong) {
    // A content exactly as tall as the first paragraph: what follows it, a paragraph or a
    // block, finds no room there.
    auto measure = TextContent::create(contentStyle());
    measure->setSize(kPageWidth, 10000);
    testing::StoryFlow probe;
    probe.paragraphs = {testing::makeStoryParagraph(
        testing::aliceOpening()[3], 200, section, [](qzsdk::__PropertyList& list) {
            // As the story's first paragraph.
            list.setProperty(qzSymbol("font_size"), px(34));
            list.setProperty(qzSymbol("text_alignment"), symbol(qzSymbol("center")));
            list.setProperty(qzSymbol("space_after"), px(30));
        })};
    measure->doLayout(nullptr, &probe);
    ASSERT_TRUE(probe.isAtEnd());
    float bottom = 0;
    int firstLines = 0;
    for (const Container* child : measure->getChildren()) {
        bottom = std::max(bottom, child->getPositionOffsets().getNumber(BoxEdges::kTop) +
                                      child->getMarginRect().height);
        ++firstLines;
    }
    ASSERT_GE(firstLines, 5);

    for (const bool blockNext : {false, true}) {
        flow = testing::StoryFlow();
        pages.clear();
        buildStory({testing::aliceOpening()[3], testing::aliceOpening()[4]});
        if (blockNext) {
            flow.paragraphs.insert(flow.paragraphs.begin() + 1, nullptr);
            flow.blocks = {nullptr,
                           std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("container")),
                           nullptr};
            flow.state->setSection(section);
        }
        flow.paragraphs[0]->properties()->setProperty(qzSymbol("break_after"),
                                                      symbol(qzSymbol("avoid")), true);
        flow.state->keepRulesEnabled = true;
        auto page = TextContent::create(contentStyle());
        page->setSize(kPageWidth, bottom + 1);
        const LayoutResult result = page->doLayout(nullptr, &flow);
        // The first paragraph's last two lines went on with what follows.
        EXPECT_EQ(static_cast<int>(page->getChildren().size()), firstLines - 2) << blockNext;
        ASSERT_EQ(flow.item, 0u) << blockNext;
        const auto* last = static_cast<const TextLine*>(page->getChildren().back());
        EXPECT_EQ(flow.charIndex, last->lastChar + 1) << blockNext;
        uint64_t inResult = 0;
        for (const auto& [element, range] : result.getPositions()->ranges()) {
            if (element == 100) inResult += range.second.value();
        }
        EXPECT_EQ(inResult, last->lastChar + 1) << blockNext;
        // The next page starts with them.
        layOutPages({}, 1);
        ASSERT_EQ(pages.size(), 1u);
        const auto* next = static_cast<const TextLine*>(pages[0].content->getChildren(false)[0]);
        EXPECT_EQ(next->getElementId(), 100u) << blockNext;
        EXPECT_EQ(next->firstChar, last->lastChar + 1) << blockNext;
    }
}

TEST_F(TextContentLayoutTest, ABlockKeptWithTheNextEndsNoPage) {
    // Room below the title for the block but not for a line of the paragraph after it.
    buildStory({testing::aliceOpening()[0], testing::aliceOpening()[4]});
    auto measure = TextContent::create(contentStyle());
    measure->setSize(kPageWidth, 10000);
    testing::StoryFlow probe;
    probe.paragraphs = {flow.paragraphs[0]};
    measure->doLayout(nullptr, &probe);
    float titleBottom = 0;
    for (const Container* child : measure->getChildren()) {
        titleBottom = std::max(titleBottom, child->getPositionOffsets().getNumber(BoxEdges::kTop) +
                                                child->getMarginRect().height);
    }
    const size_t titleLines = measure->getChildren().size();
    ASSERT_GT(titleLines, 0u);
    flow.paragraphs.back()->properties()->setProperty(qzSymbol("font_size"), px(40), true);

    for (const bool kept : {false, true}) {
        flow.item = 0;
        flow.charIndex = 0;
        flow.paragraphs = {flow.paragraphs[0], nullptr, flow.paragraphs.back()};
        auto block = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("container"));
        if (kept)
            block->getPropertyList()->setProperty(qzSymbol("break_after"),
                                                  symbol(qzSymbol("avoid")));
        flow.blocks = {nullptr, block, nullptr};
        flow.state->setSection(section);
        flow.state->keepRulesEnabled = true;
        auto page = TextContent::create(contentStyle());
        page->setSize(kPageWidth, titleBottom + 24);
        page->doLayout(nullptr, &flow);
        // Kept with the paragraph, the block goes on to the next page with it.
        EXPECT_EQ(page->getChildren().size(), titleLines + (kept ? 0 : 1)) << kept;
        EXPECT_EQ(flow.item, kept ? 1u : 2u) << kept;
    }
}

TEST_F(TextContentLayoutTest, TextAnchorsMoveTheContentByItsFirstLine) {
    struct Case {
        const char* what;
        qzsdk::SymbolID vertical;
        qzsdk::SymbolID horizontal;
    } cases[] = {
        {"bottom", qzSymbol("text_bottom"), 0},
        {"baseline", qzSymbol("text_baseline"), 0},
        {"middle", 0, qzSymbol("text_middle")},
        {"end", 0, qzSymbol("text_end")},
    };
    for (const Case& c : cases) {
        testing::StoryFlow story;
        story.paragraphs = {testing::makeStoryParagraph("Down the Rabbit-Hole", 300, section, {})};
        auto s = contentStyle();
        if (c.vertical != 0)
            s->setProperty(qzSymbol("text_vert_anchor"), symbol(c.vertical), false);
        if (c.horizontal != 0) {
            s->setProperty(qzSymbol("text_hori_anchor"), symbol(c.horizontal), false);
        }
        auto content = TextContent::create(s);
        content->setSize(kPageWidth, kPageHeight);
        content->doLayout(nullptr, &story);
        ASSERT_EQ(content->getChildren().size(), 1u) << c.what;
        const auto& line = *static_cast<const TextLine*>(content->getChildren()[0]);
        float dy = 0;
        float dx = 0;
        if (c.vertical == qzSymbol("text_bottom")) dy = line.getHeight();
        if (c.vertical == qzSymbol("text_baseline")) dy = line.getHeight() - line.getBaseline();
        if (c.horizontal == qzSymbol("text_middle")) dx = line.getWidth() / 2;
        if (c.horizontal == qzSymbol("text_end")) dx = line.getWidth();
        // The box moves by the amount, and its drawing back by it.
        EXPECT_FLOAT_EQ(content->getPositionOffsets().getNumber(BoxEdges::kTop), -dy) << c.what;
        EXPECT_FLOAT_EQ(content->getPositionOffsets().getNumber(BoxEdges::kLeft), -dx) << c.what;
        EXPECT_FLOAT_EQ(content->getRelativeShift().first, dx) << c.what;
        EXPECT_FLOAT_EQ(content->getRelativeShift().second, dy) << c.what;
    }
}

TEST_F(TextContentLayoutTest, AFirstLineBaselineOffset) {
    buildStory({"Down the Rabbit-Hole"});
    auto empty = TextContent::create(contentStyle());
    EXPECT_FLOAT_EQ(empty->getFirstLineBaselineOffset(), 0);
    layOutPages({}, 1);
    ASSERT_EQ(pages.size(), 1u);
    const auto& line = *static_cast<const TextLine*>(pages[0].content->getChildren()[0]);
    // The test fonts give the roman baseline at 0: the offset is the line's descent.
    EXPECT_FLOAT_EQ(pages[0].content->getFirstLineBaselineOffset(), line.getDescent());
    EXPECT_GT(line.getDescent(), 0);
}

TEST_F(TextContentLayoutTest, ATateChuYokoContentTakesTheTextDefaults) {
    auto s = contentStyle();
    s->setProperty(qzSymbol("text_combine"), symbol(qzSymbol("all")), false);
    s->setProperty(qzSymbol("line_height"), symbol(qzSymbol("auto")), false);
    auto combined = TextContent::create(s);
    EXPECT_TRUE(s->getProperty(qzSymbol("fit_width")).asBool());
    const qzsdk::PropertyValue lineHeight = s->getProperty(qzSymbol("line_height"));
    ASSERT_TRUE(lineHeight.isNumber());
    EXPECT_FLOAT_EQ(lineHeight.asFloat(), 1.0f);
    EXPECT_EQ(s->getProperty(qzSymbol("text_alignment")).getPayload(), qzSymbol("justify"));
    // Other contents keep their style as it is.
    auto plain = contentStyle();
    auto content = TextContent::create(plain);
    EXPECT_TRUE(plain->getProperty(qzSymbol("fit_width")).isUnset());
}

TEST_F(TextContentLayoutTest, AnEmbeddedObjectWithoutABuiltContainerIsScaledToFit) {
    auto content = TextContent::create(contentStyle());
    content->setSize(kPageWidth, kPageHeight);
    auto object = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("container"));
    auto inner = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("container"));
    inner->getPropertyList()->setProperty(qzSymbol("width"), px(900));
    inner->getPropertyList()->setProperty(qzSymbol("height"), px(700));
    object->appendChild(inner);
    text::SizeLimits limits{};
    limits[0] = {200, 100};
    LayoutResult result;
    std::unique_ptr<Container> box(content->getFrame().createInlineObjectContainer(
        flow.state.get(), object, nullptr, limits, 0, result));
    ASSERT_NE(box, nullptr);
    auto* fit = dynamic_cast<Scale2FitContainer*>(box.get());
    ASSERT_NE(fit, nullptr);
    EXPECT_TRUE(fit->isRefitLocked());  // laid out inline: its design size stays
    // The box keeps its width along the text; the book's structure keeps its sizes.
    const qzsdk::PropertyValue fixed = box->getPropertyList()->getProperty(qzSymbol("fixed_width"));
    ASSERT_TRUE(fixed.isNumber());
    EXPECT_FLOAT_EQ(fixed.asFloat(), box->getWidth());
    EXPECT_FALSE(inner->getPropertyList()->getProperty(qzSymbol("width")).isUnset());
    EXPECT_FALSE(inner->getPropertyList()->getProperty(qzSymbol("height")).isUnset());
    // Without a structure there is nothing to build.
    EXPECT_EQ(content->getFrame().createInlineObjectContainer(flow.state.get(), nullptr, nullptr,
                                                              limits, 0, result),
              nullptr);
}

TEST_F(TextContentLayoutTest, ABlockBetweenParagraphsTakesItsBand) {
    buildStory({testing::aliceOpening()[0], testing::aliceOpening()[4]});
    auto block = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("container"));
    block->getPropertyList()->setProperty(qzSymbol("height"), px(120));
    flow.paragraphs.insert(flow.paragraphs.begin() + 1, nullptr);
    flow.blocks = {nullptr, block, nullptr};
    flow.state->setSection(section);
    layOutPages({}, 1);
    ASSERT_TRUE(flow.isAtEnd());
    const auto& children = pages[0].content->getChildren(false);
    const Container* placed = nullptr;
    float titleBottom = 0;
    float nextTop = 0;
    for (const Container* c : children) {
        ASSERT_NE(c, nullptr);
        const float top = c->getPositionOffsets().getNumber(BoxEdges::kTop);
        if (c->getContentType() != 19) {
            placed = c;
        } else if (c->getElementId() == 100) {
            titleBottom = std::max(titleBottom, top + c->getMarginRect().height);
        } else if (nextTop == 0) {
            nextTop = top;
        }
    }
    ASSERT_NE(placed, nullptr);
    const float blockTop = placed->getPositionOffsets().getNumber(BoxEdges::kTop);
    // Below the title, and the next paragraph below the block.
    EXPECT_GE(blockTop + 0.5f, titleBottom);
    EXPECT_GE(nextTop + 0.5f, blockTop + placed->getMarginRect().height);
    // The block is the content's child by its placement index, between the paragraphs' lines.
    size_t at = 0;
    while (at < children.size() && children[at] != placed) ++at;
    ASSERT_LT(at, children.size());
    ASSERT_GT(at, 0u);
    EXPECT_EQ(children[at - 1]->getElementId(), 100u);
    ASSERT_LT(at + 1, children.size());
    EXPECT_EQ(children[at + 1]->getElementId(), 101u);
    expectWholeStory(placedLines());
}

// A text content under a layout policy of a given relaxation level, with the band of a block
// no band has room for exposed.
class RelaxedContent : public TextContent {
  public:
    using TextContent::bandWhenNoRoom;
    using TextContent::TextContent;
    std::shared_ptr<PaginationLayoutPolicy> getPaginationLayoutPolicy() const override {
        auto policy = std::make_shared<PaginationLayoutPolicy>();
        for (int i = 0; i < level; ++i) policy->relax();
        return policy;
    }
    int level = 0;
};

// A block no band has room for: none under a strict layout; under a relaxed one, what is left
// of the column at the available width; when it may also run past the page, the whole content.
TEST_F(TextContentLayoutTest, ABlockWithNoBandOverflowsOnlyUnderARelaxedLayout) {
    struct Case {
        const char* name;
        int level;
        bool found;
        bool wholeContent;
    } cases[] = {
        {"strict", 0, false, false},
        {"relaxed", 1, true, false},
        {"fully relaxed", 2, true, true},
    };
    RelaxedContent content(contentStyle());
    content.setSize(kPageWidth, kPageHeight);
    // One column, 300 pixels of it used.
    TextFlowRegions& regions = content.getColumnLayoutRegions();
    regions.prepare(contentStyle(), kPageWidth, false);
    regions.setupColumns(contentStyle(), settings.get(), false);
    regions.addHeight(nullptr, 300);
    const Rectangle rest = regions.currentFreeRect();
    ASSERT_EQ(rest.y, 300.0f);
    ASSERT_GT(rest.height, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content.level = c.level;
        text::LineSlot band;
        EXPECT_EQ(content.bandWhenNoRoom(content, 250, band), c.found);
        if (!c.found) continue;
        const Rectangle expected = c.wholeContent
                                       ? Rectangle{0, 0, 250, content.getHeight()}
                                       : Rectangle{rest.x, rest.y, 250, rest.height};
        EXPECT_EQ(band.x, expected.x);
        EXPECT_EQ(band.y, expected.y);
        EXPECT_EQ(band.width, expected.width);
        EXPECT_EQ(band.height, expected.height);
    }
}

// A block of no stated size after a float that leaves a strip narrower than a fifth of the
// column takes the free area below the float across the column; one of stated height stays in
// the strip beside the float.
TEST_F(TextContentLayoutTest, ABlockBesideAFloatTakesTheLargestFreeArea) {
    struct Case {
        const char* name;
        bool statedHeight;
        bool below;
    } cases[] = {{"no stated size", false, true}, {"a stated height", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.clear();
        story.reset();
        flow = testing::StoryFlow();
        buildStory({testing::aliceOpening()[0], testing::aliceOpening()[4]});
        const uint32_t floatId = insertFloat(1, FloatLayout::kLeft, 500, 180);
        auto block = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("container"));
        auto inner = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("container"));
        inner->getPropertyList()->setProperty(qzSymbol("height"), px(120));
        block->appendChild(inner);
        if (c.statedHeight) block->getPropertyList()->setProperty(qzSymbol("height"), px(120));
        flow.paragraphs.insert(flow.paragraphs.begin() + 2, nullptr);
        flow.blocks.insert(flow.blocks.begin() + 2, block);
        layOutPages({}, 1);
        ASSERT_TRUE(flow.isAtEnd());
        const auto [f, b] = floatAndBlock(floatId);
        if (c.below) {
            EXPECT_FLOAT_EQ(b.box.x, 0);
            EXPECT_GE(b.box.y + 0.5f, f.box.bottom());
            EXPECT_FLOAT_EQ(b.box.width, kPageWidth);
        } else {
            EXPECT_GE(b.box.x + 0.5f, f.box.right());
            EXPECT_LT(b.box.y, f.box.bottom());
        }
        expectWholeStory(placedLines());
    }
}

// A page box answering as scripted: 0 not placed, 1 or 2 no room, anything else placed (a
// box of its size at the area's origin). It records the areas it was offered.
class ScriptedPageBox : public PageBox {
  public:
    ScriptedPageBox(std::vector<int> answers, uint32_t floatFlags) : answers_(std::move(answers)) {
        auto list = qzsdk::createNewPropertyList(nullptr);
        if (floatFlags != 0) {
            list->setProperty(qzSymbol("float"), qzsdk::PropertyValue::fromUnsignedInt(floatFlags));
        }
        style_ = std::make_shared<RenderPropertyList>(nullptr, list);
    }
    void prepare(TextContent&) override {}
    const RenderPropertyList* getStyle() const override { return style_.get(); }
    int place(const Rectangle& area, LayoutResult&) override {
        areas.push_back(area);
        const int answer = next_ < answers_.size() ? answers_[next_++] : 3;
        if (answer == kNotPlaced || answer == kNoRoom || answer == kNoRoomHere) return answer;
        box_ = std::make_unique<StandardContainer>(style_);
        box_->setSize(100, 50);
        box_->setPositionOffset(area.x, area.y);
        return answer;
    }
    std::unique_ptr<Container> takeContainer() override { return std::move(box_); }
    std::vector<Rectangle> areas;

  private:
    std::vector<int> answers_;
    size_t next_ = 0;
    std::shared_ptr<RenderPropertyList> style_;
    std::unique_ptr<Container> box_;
};

// Boxes waiting in the state are placed before the text of the next page, in the first
// column's area, else in the next column's; one with no room in either waits again, one not
// placed is dropped, and a box at the bottom moves down to the content's bottom.
TEST_F(TextContentLayoutTest, PageBoxesWaitingInTheStateArePlacedFirst) {
    settings->columnsEnabled = true;
    settings->columnsForced = true;
    const float secondColumn = (kPageWidth - 24) / 2 + 24;
    struct Case {
        const char* name;
        std::vector<int> answers;
        uint32_t flags;
        bool placed;
        float x;
        float y;
        size_t waiting;
    } cases[] = {
        {"placed at once", {3}, 0, true, 0, 0, 0},
        {"no room in the first column", {1, 4}, 0, true, secondColumn, 0, 0},
        {"no room in either", {1, 1}, 0, false, 0, 0, 1},
        {"not placed", {0}, 0, false, 0, 0, 0},
        {"no room here twice", {2, 2}, 0, false, 0, 0, 0},
        {"at the bottom", {3}, FloatLayout::kBottom, true, 0, kPageHeight - 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.clear();
        flow = testing::StoryFlow();
        buildStory({testing::aliceOpening()[0]});
        flow.state->setSection(section);
        auto box = std::make_shared<ScriptedPageBox>(c.answers, c.flags);
        PageBox::queue(*flow.state, box);
        layOutPages(
            [](RenderPropertyList& s) {
                s.setProperty(qzSymbol("column_count"),
                              qzsdk::PropertyValue::fromInt(2, qzsdk::PropertyValue::px), false);
                s.setProperty(qzSymbol("column_gap"), px(24), false);
            },
            1);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(box->areas.size(), std::min<size_t>(c.answers.size(), 2));
        const std::vector<Rectangle>& rects = pages[0].content->getFloatRects();
        EXPECT_EQ(flow.state->pendingCount(), c.waiting);
        if (!c.placed) {
            EXPECT_TRUE(rects.empty());
            continue;
        }
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_FLOAT_EQ(rects[0].x, c.x);
        EXPECT_FLOAT_EQ(rects[0].y, c.y);
    }
}

TEST(TextContent, KeepRulesMoveAtMostAShareOfThePage) {
    struct Case {
        float pageHeight;
        float lineHeight;
        uint32_t cap;
        uint32_t lines;
    } cases[] = {
        {800, 30, 10, 4},       // 15% of 800 holds four lines of 30
        {800, 30, 2, 2},        // never more than the paragraph has on the page
        {800, 0, 10, 0},        // a line of no height: no count, nothing moves
        {800, 1e-38f, 10, 10},  // a share of the page too large for any count
        {0, 30, 10, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextContent::keepLinesLimit(c.pageHeight, c.lineHeight, c.cap), c.lines)
            << c.pageHeight << " " << c.lineHeight;
    }
}

TEST(TextContent, WidthsFitTheCharacterGrid) {
    struct Case {
        float width;
        float fontSize;
        float fitted;
        float sidePadding;
    } cases[] = {
        {210, 20, 200, 5},  // ten and a half characters: ten, a quarter character a side
        {200, 20, 200, 0},  // whole characters
        {16, 20, 16, 0},    // under one character
    };
    for (const Case& c : cases) {
        auto style =
            std::make_shared<RenderPropertyList>(nullptr, qzsdk::createNewPropertyList(nullptr));
        TextContent content(style);
        content.setSize(c.width, 100);
        content.fitCharacterGrid(c.fontSize);
        EXPECT_FLOAT_EQ(content.getWidth(), c.fitted) << c.width;
        EXPECT_FLOAT_EQ(content.getPaddingLeft(), c.sidePadding) << c.width;
        EXPECT_FLOAT_EQ(content.getPaddingRight(), c.sidePadding) << c.width;
    }
}

TEST_F(TextContentLayoutTest, TwoColumnsFillLeftThenRight) {
    settings->columnsEnabled = true;
    settings->columnsForced = true;
    buildStory(testing::aliceOpening());
    layOutPages([](RenderPropertyList& s) {
        s.setProperty(qzSymbol("column_count"),
                      qzsdk::PropertyValue::fromInt(2, qzsdk::PropertyValue::px), false);
        s.setProperty(qzSymbol("column_gap"), px(24), false);
        s.setProperty(qzSymbol("column_rule_style"), symbol(qzSymbol("solid")), false);
    });
    ASSERT_TRUE(flow.isAtEnd());
    const std::vector<PlacedLine> lines = placedLines();
    expectWholeStory(lines);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.front().content->getColumnLayoutRegions().regionRects().size(), 2u);
    EXPECT_EQ(pages.front().result.getUpperCount(), 2u);
    // One rule, between the columns, handed to the layout nodes as a line decoration.
    const TextFlowRegions& regions = pages.front().content->getColumnLayoutRegions();
    ASSERT_EQ(regions.separatorLines().size(), 1u);
    const auto rule = regions.makeSeparatorDecoration(0);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->style, 0);  // solid
    EXPECT_FLOAT_EQ(rule->thickness, 1);
    EXPECT_FLOAT_EQ(rule->x1, rule->x2);
    EXPECT_GT(rule->y2, rule->y1);
    EXPECT_EQ(regions.makeSeparatorDecoration(1), nullptr);
    EXPECT_TRUE(pages.front().content->hasPlainBorders());
    const float column = (kPageWidth - 24) / 2;
    for (const PlacedLine& l : lines) {
        const float left = l.column == 0 ? 0 : column + 24;
        EXPECT_GE(l.x + 0.5f, left) << l.text;
        EXPECT_LE(l.x + l.width, left + column + 0.5f) << l.text;
        EXPECT_LE(l.bottom, kPageHeight + 0.001f) << l.text;
    }
    expectGolden("alice_two_columns", dump(lines));
}

// A float rectangle on the page (200 x 160 at the left, from y 120; a right one lower down):
// the lines beside it start after it, the lines below it take the whole width again; the
// bands as a table.
TEST_F(TextContentLayoutTest, LinesAvoidAFloatRectangle) {
    buildStory(testing::aliceOpening());
    ShapeEdge left{120, 160, 0, 0, 200, 200};
    left.extra = 0x1;
    ShapeEdge right{420, 100, 380, 380, 600, 600};
    right.extra = 0x2;
    flow.state->pageEdges.insertSorted(left);
    flow.state->pageEdges.insertSorted(right);
    layOutPages({}, 1);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<PlacedLine> lines = placedLines();
    ASSERT_GT(lines.size(), 12u);
    int beside = 0;
    for (const PlacedLine& l : lines) {
        const bool nearLeft = l.y < 280 && l.bottom > 120;
        const bool nearRight = l.y < 520 && l.bottom > 420;
        if (nearLeft) {
            EXPECT_GE(l.x + 0.01f, 200) << l.text;
            ++beside;
        }
        if (nearRight) {
            EXPECT_LE(l.x + l.width, 380.5f) << l.text;
        }
        if (!nearLeft && !nearRight && l.element != 100) {
            EXPECT_LT(l.x, 200) << l.text;
        }
    }
    EXPECT_GT(beside, 3);
    expectGolden("alice_float_bands", dump(lines));
}

// A story that ends on the page in two columns leaves them balanced: the second column
// takes the lines below the middle of the first.
TEST_F(TextContentLayoutTest, TheLastPageOfTwoColumnsIsBalanced) {
    settings->columnsEnabled = true;
    settings->columnsForced = true;
    const auto& alice = testing::aliceOpening();
    buildStory({alice[1], alice[2], alice[4]});
    layOutPages([](RenderPropertyList& s) {
        s.setProperty(qzSymbol("column_count"),
                      qzsdk::PropertyValue::fromInt(2, qzsdk::PropertyValue::px), false);
        s.setProperty(qzSymbol("column_gap"), px(24), false);
    });
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<PlacedLine> lines = placedLines();
    expectWholeStory(lines);
    int counts[2] = {0, 0};
    float bottoms[2] = {0, 0};
    for (const PlacedLine& l : lines) {
        ASSERT_TRUE(l.column == 0 || l.column == 1);
        ++counts[l.column];
        bottoms[l.column] = std::max(bottoms[l.column], l.bottom);
        if (l.column == 1) {
            EXPECT_GE(l.x, 300) << l.text;
        }
    }
    // Unbalanced, the first column would be full. Balanced, the columns end within a line
    // (35 px, the first paragraph's) of each other.
    EXPECT_GT(counts[0] + counts[1], 8);
    EXPECT_GT(counts[1], 8);
    EXPECT_LT(bottoms[0], kPageHeight - 100);
    EXPECT_LE(std::abs(bottoms[0] - bottoms[1]), 35.0f) << dump(lines);
}

TEST_F(TextContentLayoutTest, BalancingKeepsAParagraphWithTheNextInOneColumn) {
    settings->columnsEnabled = true;
    settings->columnsForced = true;
    const auto& alice = testing::aliceOpening();
    buildStory({alice[0], alice[3], alice[4]});
    flow.paragraphs[1]->properties()->setProperty(qzSymbol("break_after"),
                                                  symbol(qzSymbol("avoid")), true);
    layOutPages([](RenderPropertyList& s) {
        s.setProperty(qzSymbol("column_count"),
                      qzsdk::PropertyValue::fromInt(2, qzsdk::PropertyValue::px), false);
        s.setProperty(qzSymbol("column_gap"), px(24), false);
    });
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<PlacedLine> lines = placedLines();
    expectWholeStory(lines);
    // Half the height falls inside the kept paragraph; the cut moves past all of it.
    int kept[2] = {0, 0};
    int after[2] = {0, 0};
    for (const PlacedLine& l : lines) {
        if (l.element == 101) ++kept[l.column];
        if (l.element == 102) ++after[l.column];
    }
    EXPECT_GT(kept[0], 8);
    EXPECT_EQ(kept[1], 0) << dump(lines);
    EXPECT_GT(after[1], 0) << dump(lines);
}

// Footnote lines go to the bottom of the column, each new one pushing the earlier ones up,
// until one does not fit; the flow stands at the first character not placed.
TEST_F(TextContentLayoutTest, FootnoteLinesFillTheColumnFromTheBottom) {
    buildStory({testing::aliceOpening()[3], testing::aliceOpening()[6]});
    auto content = TextContent::create(contentStyle());
    content->setSize(kPageWidth, 200);
    LayoutResult into;
    EXPECT_TRUE(content->layoutFootnoteLines(&flow, into));
    EXPECT_FALSE(flow.isAtEnd());
    const std::vector<Container*>& lines = content->getChildren(false);
    ASSERT_GE(lines.size(), 4u);
    float previousBottom = -1;
    uint32_t placed = 0;
    for (const Container* c : lines) {
        const auto* line = static_cast<const TextLine*>(c);
        EXPECT_EQ(line->isFootnote, 1);
        const float top = line->getPositionOffsets().getNumber(BoxEdges::kTop);
        EXPECT_GE(top + 0.01f, previousBottom);
        EXPECT_GE(top, -0.01f);
        previousBottom = top + line->getMarginRect().height;
        placed += line->lastChar - line->firstChar + 1;
    }
    EXPECT_NEAR(previousBottom, 200, 0.01f);  // the last line sits on the column's bottom
    uint64_t recorded = 0;
    for (const auto& [element, range] : into.getPositions()->ranges())
        recorded += range.second.value();
    EXPECT_EQ(recorded, placed);
    EXPECT_EQ(flow.charIndex + (flow.item == 1 ? flow.paragraphs[0]->paragraph().charLength() : 0),
              placed);
    // The separator above the footnotes runs from the first one's left edge over the line
    // length.
    TextFlowRegions& regions = content->getColumnLayoutRegions();
    regions.finishColumns(false);
    EXPECT_TRUE(regions.separatorLines().empty());  // no footnote_line_weight
}

TEST_F(TextContentLayoutTest, AFootnoteSeparatorAboveTheFirstFootnote) {
    buildStory({"Alice", "Rabbit"});
    auto style = contentStyle();
    style->setProperty(qzSymbol("footnote_line_weight"), px(2), false);
    style->setProperty(qzSymbol("footnote_line_length"), px(100), false);
    style->setProperty(qzSymbol("footnote_spacing"), px(8), false);
    auto content = TextContent::create(style);
    content->setSize(kPageWidth, 200);
    LayoutResult into;
    ASSERT_TRUE(content->layoutFootnoteLines(&flow, into));
    const auto* first = content->getChildren(false).front();
    const float top = first->getPositionOffsets().getNumber(BoxEdges::kTop);
    TextFlowRegions& regions = content->getColumnLayoutRegions();
    regions.finishColumns(false);
    ASSERT_EQ(regions.separatorLines().size(), 1u);
    const SeparatorLine& line = regions.separatorLines()[0];
    EXPECT_FLOAT_EQ(line.weight, 2);
    EXPECT_FLOAT_EQ(line.end.x - line.start.x, 100);
    EXPECT_FLOAT_EQ(line.start.y, top - 1 - 2);
    EXPECT_EQ(line.style, qzSymbol("solid"));
    // A length of 0 draws none.
    style->setProperty(qzSymbol("footnote_line_length"), px(0), false);
    flow.item = 0;
    flow.charIndex = 0;
    auto second = TextContent::create(style);
    second->setSize(kPageWidth, 200);
    ASSERT_TRUE(second->layoutFootnoteLines(&flow, into));
    second->getColumnLayoutRegions().finishColumns(false);
    EXPECT_TRUE(second->getColumnLayoutRegions().separatorLines().empty());
}

TEST_F(TextContentLayoutTest, ForcedBreaksNowrapAndTheEndOfTheStory) {
    // break after (0x1000) on the first paragraph ends the page after it.
    buildStory({"First paragraph.", "Second paragraph.", "Third paragraph."});
    flow.paragraphs[0]->properties()->setProperty(qzSymbol("break_after"),
                                                  symbol(qzSymbol("always")), true);
    layOutPages();
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(pages[0].result.hasStatus(0x02));
    EXPECT_EQ(pages[0].content->getChildren(false).size(), 1u);

    // A story that ended on the previous page: nothing laid out, 0x08.
    auto content = TextContent::create(contentStyle());
    content->setSize(kPageWidth, kPageHeight);
    const LayoutResult done = content->doLayout(nullptr, &flow);
    EXPECT_TRUE(done.hasStatus(0x08));
    EXPECT_TRUE(content->getChildren().empty());

    // nowrap: a single line.
    pages.clear();
    flow.paragraphs.clear();
    flow.item = 0;
    buildStory({testing::aliceOpening()[1]});
    flow.paragraphs[0]->properties()->setProperty(qzSymbol("white_space"),
                                                  symbol(qzSymbol("nowrap")), true);
    layOutPages({}, 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].content->getChildren().size(), 1u);

    // No flow at all.
    auto empty = TextContent::create(contentStyle());
    EXPECT_FALSE(empty->doLayout(nullptr, nullptr).hasStatus(0x01));
}

TEST_F(TextContentLayoutTest, AStopPositionEndsTheLayoutAfterItsCharacter) {
    buildStory(testing::aliceOpening());
    const auto& p = flow.paragraphs[3];
    flow.state->stopPosition = qzsdk::Position(p->elementId(), qzsdk::ElementOffset::scalar(40));
    layOutPages({}, 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].result.hasStatus(0x80));
    const std::vector<PlacedLine> lines = placedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().element, p->elementId());
    EXPECT_GE(lines.back().last, 40u);
}

TEST_F(TextContentLayoutTest, AParagraphIsMeasuredForItsIntrinsicWidths) {
    buildStory({"Curiouser and", "Hello wonderland"});
    flow.paragraphs[1]->properties()->setProperty(qzSymbol("text_indent"), px(-50), true);
    layOutPages({}, 1);
    ASSERT_EQ(pages.size(), 1u);
    TextLayout* layout = flow.paragraphs[1]->layout();
    ASSERT_NE(layout, nullptr);
    const IntrinsicWidths w = layout->measureParagraph(MeasureContext(), false);
    // Two pieces: the first word with its space, then the second word.
    ASSERT_EQ(w.getSamples().size(), 2u);
    const float line = w.getWidth(1);
    const float first = static_cast<float>(w.getSamples()[0] - 1);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, line);
    EXPECT_NEAR(static_cast<float>(w.getSamples()[1] - 1), line, 1.0f);
    EXPECT_NEAR(w.getWidth(0), std::max(first, line - first), 1.0f);
    EXPECT_GT(w.getWidth(4), 0);  // the widest cluster
    EXPECT_LE(w.getWidth(4), w.getWidth(0));
    // The negative indent is the minimum width and the indents' width.
    EXPECT_FLOAT_EQ(w.getWidth(3), -50);
    EXPECT_FLOAT_EQ(w.getWidth(2), -50);
    // The content measures each paragraph once; its widest line is the paragraph's.
    const IntrinsicWidths all =
        pages[0].content->computeIntrinsicWidths(nullptr, MeasureContext(), 0);
    EXPECT_GE(all.getWidth(1), line);
    EXPECT_EQ(all.getSamples().size(), 4u);
}

// Underline and strikethrough over a line whose ligatures give it fewer glyphs than
// characters: the underline spans every run of the line, the strikethrough has one segment per
// run, at the run's own edges.
TEST_F(TextContentLayoutTest, DecorationsOnALineWithALigature) {
    buildStory({"The first office flight"});
    auto& style = *flow.paragraphs[0]->properties();
    style.setProperty(qzSymbol("link_to"), symbol(qzSymbol("left")), true);
    style.setProperty(qzSymbol("text_alignment"), symbol(qzSymbol("left")), true);
    style.setProperty(qzSymbol("text_indent"), px(0), true);
    style.setProperty(qzSymbol("underline"), symbol(qzSymbol("solid")), true);
    style.setProperty(qzSymbol("strikethrough"), symbol(qzSymbol("dashed")), true);
    layOutPages({}, 1);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].content->getChildren().size(), 1u);
    const auto& line = *static_cast<const TextLine*>(pages[0].content->getChildren()[0]);
    TextLayout* layout = flow.paragraphs[0]->layout();
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(layout->rootStyleNode, nullptr);
    ASSERT_LT(layout->glyphs->count, layout->characters->size());  // ligatures were formed
    const auto& runs = line.getRuns();
    ASSERT_FALSE(runs.empty());
    float left = FLT_MAX;
    float right = -FLT_MAX;
    for (const TextRun& run : runs) {
        left = std::min(left, run.getLeft(false));
        right = std::max(right, run.getRight(false));
    }

    const std::vector<TextDecorationLine> under =
        layout->rootStyleNode->buildTextDecorations(line, TextDecorationKind::underline(), false);
    ASSERT_EQ(under.size(), 1u);
    EXPECT_EQ(under[0].style, qzSymbol("solid"));
    EXPECT_GT(under[0].thickness, 0);
    EXPECT_GT(under[0].start.y, 0);  // below the baseline
    EXPECT_FLOAT_EQ(under[0].start.y, under[0].end.y);
    EXPECT_NEAR(under[0].start.x, left, 0.01f);
    EXPECT_NEAR(under[0].end.x, right, 0.01f);

    const std::vector<TextDecorationLine> strike = layout->rootStyleNode->buildTextDecorations(
        line, TextDecorationKind::strikethrough(), false);
    ASSERT_EQ(strike.size(), runs.size());
    EXPECT_NEAR(strike.front().start.x, runs.front().getLeft(false), 0.01f);
    EXPECT_NEAR(strike.back().end.x, runs.back().getRight(false), 0.01f);
    for (const TextDecorationLine& s : strike) EXPECT_EQ(s.style, qzSymbol("dashed"));

    // Linked elements draw their lines elsewhere.
    EXPECT_TRUE(
        layout->rootStyleNode->buildTextDecorations(line, TextDecorationKind::underline(), true)
            .empty());
}

// A drop cap of three lines: the first line carries the knockout box, the next two lines
// start after it, the fourth takes the whole width again.
TEST_F(TextContentLayoutTest, LinesBesideADropCap) {
    buildStory({testing::aliceOpening()[3]});
    auto& style = *flow.paragraphs[0]->properties();
    style.setProperty(qzSymbol("text_indent"), px(0), true);
    style.setProperty(qzSymbol("dropcap_lines"),
                      qzsdk::PropertyValue::fromInt(3, qzsdk::PropertyValue::px), true);
    style.setProperty(qzSymbol("dropcap_chars"),
                      qzsdk::PropertyValue::fromInt(1, qzsdk::PropertyValue::px), true);
    layOutPages({}, 1);
    ASSERT_EQ(pages.size(), 1u);
    const auto& children = pages[0].content->getChildren(false);
    ASSERT_GT(children.size(), 4u);
    const auto* first = static_cast<const TextLine*>(children[0]);
    const Container* box = nullptr;
    for (const Container* c : first->getChildren()) {
        if (c->getContentType() == 21) box = c;
    }
    ASSERT_NE(box, nullptr);
    const auto* dropcap = static_cast<const DropcapContainer*>(box);
    EXPECT_TRUE(dropcap->isKnockout());
    EXPECT_EQ(dropcap->characterCount, 1);
    // Its own property application gave it the knockout float mode, and the page knows it.
    EXPECT_EQ(box->getFloatMode(), 0x1000);
    const auto& knockouts = flow.state->getPageLayoutState().getKnockoutContainers();
    EXPECT_NE(std::find(knockouts.begin(), knockouts.end(), box), knockouts.end());
    EXPECT_EQ(dropcap->getStartPosition(), first->positionOf(0));
    EXPECT_EQ(dropcap->getEndPosition(), first->positionOf(0));
    const float right = box->getPositionOffsets().getNumber(BoxEdges::kLeft) + box->getWidth();
    const std::vector<PlacedLine> lines = placedLines();
    EXPECT_GE(lines[1].x + 0.5f, right);
    EXPECT_GE(lines[2].x + 0.5f, right);
    EXPECT_LT(lines[3].x, right);
    expectWholeStory(lines);
}

// Floats beside the text: a left float that fits is set at the top of its band with the
// lines beside it; a right float too tall for what is left of the page goes on to the top of
// the next page, before the text there, and the text of both pages avoids it.
TEST_F(TextContentLayoutTest, AFloatThatDoesNotFitContinuesOnTheNextPage) {
    buildStory(testing::aliceOpening());
    const uint32_t early = insertFloat(2, FloatLayout::kLeft, 200, 180);
    const uint32_t late = insertFloat(5, FloatLayout::kRight, 240, 560);
    layOutPages();
    ASSERT_TRUE(flow.isAtEnd());
    const std::vector<PlacedLine> lines = placedLines();
    expectWholeStory(lines);
    const std::vector<PlacedFloat> floats = placedFloats();
    ASSERT_EQ(floats.size(), 2u);
    EXPECT_EQ(floats[0].element, early);
    EXPECT_EQ(floats[0].page, 1);
    EXPECT_FLOAT_EQ(floats[0].box.x, 0);
    EXPECT_EQ(floats[1].element, late);
    EXPECT_EQ(floats[1].page, 2);
    // At the top of the page, moved down to the top of the text of the line beside it.
    EXPECT_GE(floats[1].box.y, 0);
    EXPECT_LT(floats[1].box.y, 1);
    EXPECT_FLOAT_EQ(floats[1].box.x + floats[1].box.width, kPageWidth);
    // The page it did not fit on went on below it, and the text stays clear of both.
    bool textAfterOnFirstPage = false;
    for (const PlacedLine& l : lines) {
        if (l.page == 1 && l.y > floats[0].box.bottom() + 60) textAfterOnFirstPage = true;
        for (const PlacedFloat& f : floats) {
            if (f.page != l.page || l.bottom <= f.box.top() || l.y >= f.box.bottom()) continue;
            EXPECT_TRUE(l.x + l.width <= f.box.left() + 0.5f || l.x + 0.5f >= f.box.right())
                << l.page << " " << l.text;
        }
    }
    EXPECT_TRUE(textAfterOnFirstPage);
    EXPECT_TRUE(pages[0].result.hasStatus(0x01));
    std::string text = dump(lines) + "# float\tpage\tx\ty\twidth\theight\n";
    char buffer[96];
    for (const PlacedFloat& f : floats) {
        std::snprintf(buffer, sizeof buffer, "%u\t%d\t%.1f\t%.1f\t%.1f\t%.1f\n", f.element, f.page,
                      f.box.x, f.box.y, f.box.width, f.box.height);
        text += buffer;
    }
    expectGolden("alice_floats", text);
}

// A paragraph whose style floats, given by the flow as a paragraph and not as the float's
// structure, is laid out as the float its element names (found among the story's
// structures): the page comes out as when the flow gives the float's structure, with no line
// of the floating paragraph and the text beside the float.
TEST_F(TextContentLayoutTest, AFloatingParagraphIsLaidOutAsTheFloatOfItsElement) {
    std::vector<PlacedFloat> floats[2];
    std::vector<PlacedLine> lines[2];
    for (int asParagraph = 0; asParagraph < 2; ++asParagraph) {
        SCOPED_TRACE(asParagraph ? "as a paragraph" : "as a structure");
        pages.clear();
        story.reset();
        flow = testing::StoryFlow();
        buildStory(testing::aliceOpening());
        const uint32_t id = insertFloat(2, FloatLayout::kLeft, 200, 180);
        if (asParagraph) {
            flow.paragraphs[2] = testing::makeStoryParagraph(
                "A floating paragraph", id, section, [](qzsdk::__PropertyList& list) {
                    list.setProperty(qzSymbol("float"),
                                     qzsdk::PropertyValue::fromUnsignedInt(FloatLayout::kLeft));
                });
            flow.blocks[2] = nullptr;
        }
        layOutPages();
        ASSERT_TRUE(flow.isAtEnd());
        floats[asParagraph] = placedFloats();
        lines[asParagraph] = placedLines();
        ASSERT_EQ(floats[asParagraph].size(), 1u);
        EXPECT_EQ(floats[asParagraph][0].element, id);
        EXPECT_EQ(floats[asParagraph][0].page, 1);
        EXPECT_FLOAT_EQ(floats[asParagraph][0].box.x, 0);
        size_t beside = 0;
        for (const PlacedLine& l : lines[asParagraph]) {
            EXPECT_NE(l.element, id) << l.text;
            const Rectangle& f = floats[asParagraph][0].box;
            if (l.page != 1 || l.bottom <= f.top() || l.y >= f.bottom()) continue;
            EXPECT_GE(l.x + 0.5f, f.right()) << l.text;
            ++beside;
        }
        EXPECT_GE(beside, 3u);
    }
    EXPECT_FLOAT_EQ(floats[1][0].box.y, floats[0][0].box.y);
    EXPECT_FLOAT_EQ(floats[1][0].box.height, floats[0][0].box.height);
    EXPECT_EQ(dump(lines[1]), dump(lines[0]));
}

// A float left for the next page opens it, unless a story flow of the section still holds
// floats of its own for later: the float then waits.
TEST_F(TextContentLayoutTest, AFloatLeftForTheNextPageWaitsWhileAStoryFlowHoldsFloats) {
    for (bool held : {false, true}) {
        SCOPED_TRACE(held);
        pages.clear();
        flow = testing::StoryFlow();
        story.reset();
        buildStory(testing::aliceOpening());
        insertFloat(2, FloatLayout::kLeft, 200, 180);
        const uint32_t late = insertFloat(5, FloatLayout::kRight, 240, 560);
        layOutPages({}, 1);
        const std::vector<PlacedFloat> first = placedFloats();
        ASSERT_TRUE(std::none_of(first.begin(), first.end(),
                                 [late](const PlacedFloat& f) { return f.element == late; }));
        if (held) {
            flow.state->getOrCreateFlow(qzSymbol("sidebar"))->setPendingContent(true);
        }
        layOutPages({}, 1);
        ASSERT_EQ(pages.size(), 2u);
        size_t onSecond = 0;
        for (const PlacedFloat& f : placedFloats()) {
            if (f.page == 2 && f.element == late) ++onSecond;
        }
        EXPECT_EQ(onSecond, held ? 0u : 1u);
    }
}

// What the pagination and a float's own qz.float_bias decide for it: a float whose structure
// the state has flagged is a block (no line beside it); a float that does not fit and goes to
// the next page with qz.float_bias qz.at ends its column, so no text after it stays on the
// page.
TEST_F(TextContentLayoutTest, AFlaggedFloatIsABlockAndAnUnplacedFloatAtEndsTheColumn) {
    struct Case {
        const char* name;
        bool flagged;
        bool biasAt;
        bool lineBesideFloat;
        bool textAfterOnFirstPage;
    } cases[] = {
        {"plain", false, false, true, true},
        {"flagged by the pagination", true, false, false, true},
        {"qz.at, not placed", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.clear();
        story.reset();
        flow = testing::StoryFlow();
        buildStory(testing::aliceOpening());
        const uint32_t early = insertFloat(2, FloatLayout::kLeft, 200, 180);
        const uint32_t late = insertFloat(5, FloatLayout::kRight, 240, 560);
        if (c.flagged) flow.state->setStructureRecord(early, {nullptr, 1});
        if (c.biasAt) {
            story->getChildList().back()->getPropertyList()->setProperty(
                qzSymbol("qz.float_bias"), symbol(qzSymbol("qz.at")));
        }
        layOutPages();
        ASSERT_TRUE(flow.isAtEnd());
        const std::vector<PlacedLine> lines = placedLines();
        expectWholeStory(lines);
        const std::vector<PlacedFloat> floats = placedFloats();
        ASSERT_EQ(floats.size(), 2u);
        ASSERT_EQ(floats[0].element, early);
        EXPECT_EQ(floats[1].element, late);
        EXPECT_EQ(floats[1].page, 2);
        bool beside = false;
        bool after = false;
        for (const PlacedLine& l : lines) {
            if (l.page != 1) continue;
            if (l.y < floats[0].box.bottom() && l.bottom > floats[0].box.top()) beside = true;
            // Paragraphs after the late float's anchor.
            if (l.element >= 104) after = true;
        }
        EXPECT_EQ(beside, c.lineBesideFloat);
        EXPECT_EQ(after, c.textAfterOnFirstPage);
    }
}

// A float taller than any page is not lost: at the top of a page it becomes a block.
TEST_F(TextContentLayoutTest, AFloatTallerThanThePageBecomesABlock) {
    buildStory({testing::aliceOpening()[1], testing::aliceOpening()[2]});
    insertFloat(0, FloatLayout::kLeft, 200, 2000);
    layOutPages({}, 4);
    ASSERT_TRUE(flow.isAtEnd());
    const std::vector<PlacedFloat> floats = placedFloats();
    ASSERT_EQ(floats.size(), 1u);
    EXPECT_EQ(floats[0].page, 1);
    expectWholeStory(placedLines());
    // No line stands beside it: the block spans the column.
    for (const PlacedLine& l : placedLines()) {
        if (l.page == 1) {
            EXPECT_GE(l.y + 0.5f, floats[0].box.bottom()) << l.text;
        }
    }
}

// The text iterator over a laid-out page: forwards and backwards it gives the same words in
// opposite order, each with its text, position and a rectangle inside the page; it stops at
// both ends and comes back from them; getText bounds what it writes.
TEST_F(TextContentLayoutTest, TheTextIteratorWalksAPageBothWays) {
    buildStory({testing::aliceOpening()[0], testing::aliceOpening()[1]});
    layOutPages({}, 1);
    ASSERT_EQ(pages.size(), 1u);
    const TextContent& page = *pages[0].content;
    auto iterator = createTextIterator(page, false, 0, true, true);
    ASSERT_NE(iterator, nullptr);
    struct Unit {
        uint32_t element, start, length;
        uint8_t flags;
        std::u32string text;
        Rectangle box;
    };
    auto textOf = [&iterator](const TextWord& w) {
        std::vector<uint32_t> buffer(w.length + 1, 0xFFFF);
        EXPECT_EQ(iterator->getText(&w, buffer.data(), static_cast<int>(buffer.size())), 1);
        return std::u32string(buffer.begin(), buffer.begin() + w.length);
    };
    std::vector<Unit> forwards;
    TextWord w;
    while (iterator->next(&w) == 1) {
        forwards.push_back({w.elementId, w.startOffset, w.length, w.flags, textOf(w), w.bounds});
    }
    ASSERT_GT(forwards.size(), 20u);
    EXPECT_EQ(forwards[0].text, U"Down");
    EXPECT_EQ(forwards[0].element, 100u);
    EXPECT_EQ(forwards[0].flags & 0x4, 0x4);  // first of its line
    EXPECT_EQ(forwards.back().element, 101u);
    EXPECT_EQ(w.startOffset, 0u);
    EXPECT_EQ(w.length, 0u);
    int lineEnds = 0;
    for (size_t i = 0; i < forwards.size(); ++i) {
        const Unit& u = forwards[i];
        EXPECT_GE(u.box.x, -0.5f) << i;
        EXPECT_LE(u.box.x + u.box.width, kPageWidth + 0.5f) << i;
        EXPECT_GT(u.box.height, 0) << i;
        if (i > 0 && u.element == forwards[i - 1].element) {
            EXPECT_GT(u.start, forwards[i - 1].start) << i;
            // A word on the same line stands right of the one before; a new line lower.
            if ((u.flags & 0x4) == 0) {
                EXPECT_GT(u.box.x, forwards[i - 1].box.x) << i;
            } else {
                EXPECT_GT(u.box.y, forwards[i - 1].box.y) << i;
            }
        }
        if ((u.flags & 0x8) != 0) ++lineEnds;
    }
    EXPECT_EQ(lineEnds, static_cast<int>(page.getChildren().size()));
    // Back from the end: the last word again, then every word in reverse.
    std::vector<Unit> backwards;
    while (iterator->previous(&w) == 1) {
        backwards.push_back({w.elementId, w.startOffset, w.length, w.flags, textOf(w), w.bounds});
    }
    ASSERT_EQ(backwards.size(), forwards.size());
    for (size_t i = 0; i < forwards.size(); ++i) {
        const Unit& a = forwards[i];
        const Unit& b = backwards[backwards.size() - 1 - i];
        EXPECT_EQ(a.element, b.element) << i;
        EXPECT_EQ(a.start, b.start) << i;
        EXPECT_EQ(a.text, b.text) << i;
        EXPECT_EQ(a.flags, b.flags) << i;
        EXPECT_FLOAT_EQ(a.box.y, b.box.y) << i;
    }
    EXPECT_EQ(w.length, 0u);
    // Before the first unit: the next one is the first again.
    ASSERT_EQ(iterator->next(&w), 1);
    EXPECT_EQ(w.startOffset, forwards[0].start);

    // getText writes at most count - 1 characters and the terminating 0, and nothing for a
    // count that cannot hold it or a unit of another paragraph.
    struct Case {
        int count;
        int answer;
        std::vector<uint32_t> written;
    } cases[] = {
        {3, 1, {'D', 'o', 0}},
        {1, 1, {0, 0xFFFF, 0xFFFF}},
        {0, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
        {-5, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> buffer(3, 0xFFFF);
        EXPECT_EQ(iterator->getText(&w, buffer.data(), c.count), c.answer) << c.count;
        EXPECT_EQ(buffer, c.written) << c.count;
    }
    TextWord other = w;
    other.elementId = 101;
    std::vector<uint32_t> buffer(8, 0xFFFF);
    EXPECT_EQ(iterator->getText(&other, buffer.data(), 8), 0);
    EXPECT_EQ(buffer[0], 0xFFFFu);
    EXPECT_EQ(iterator->getText(nullptr, buffer.data(), 8), 0);
    // Glyph chunks cover the page's lines, a new line flagged at each line start.
    auto glyphs = createTextIterator(page, false, 0, false, false);
    int chunks = 0;
    int newLines = 0;
    bool newLine = false;
    while (GlyphChunk* chunk = static_cast<__TextIterator&>(*glyphs).nextGlyphs(false, &newLine)) {
        ++chunks;
        if (newLine) ++newLines;
        EXPECT_EQ(chunk->placed.size(), chunk->glyphCount);
    }
    EXPECT_GT(chunks, static_cast<int>(forwards.size()));
    EXPECT_EQ(newLines + 1, static_cast<int>(page.getChildren().size()));
    // A content without lines gives no iterator.
    auto empty = TextContent::create(contentStyle());
    EXPECT_EQ(createTextIterator(*empty, false, 0, false, false), nullptr);
}

// A path that keeps the bounds of the points it is given and counts its contours.
class BoundsPath : public AbstractPath {
  public:
    void moveTo(float x, float y) override {
        ++contours;
        take(x, y);
    }
    void lineTo(float x, float y) override { take(x, y); }
    void newPath() override {}
    void closePath() override {}
    void quadTo(float cx, float cy, float x, float y) override {
        take(cx, cy);
        take(x, y);
    }
    void curveTo(float x1, float y1, float x2, float y2, float x3, float y3) override {
        take(x1, y1);
        take(x2, y2);
        take(x3, y3);
    }
    int contours = 0;
    float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;

  private:
    void take(float x, float y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
};

// A scene's clip path can be the text of a child: the glyph outlines of the child's lines,
// where the child stands in the scene.
TEST_F(TextContentLayoutTest, AScenesClipPathTakesTheGlyphOutlinesOfAChild) {
    buildStory({"Clip"});
    layOutPages({}, 1);
    ASSERT_EQ(pages.size(), 1u);
    std::unique_ptr<TextContent> owned = std::move(pages[0].content);
    TextContent* text = owned.get();
    Container::setElementId(text, 77);
    ZRVContent scene(contentStyle());
    scene.adoptChild(std::move(owned));
    text->setParent(&scene);
    qzsdk::__PropertyList element(nullptr);
    element.setProperty(qzSymbol("source"), qzsdk::PropertyValue::fromInt(77, qzsdk::PropertyValue::px));

    BoundsPath atOrigin;
    ASSERT_TRUE(addContainerGlyphsToPath(atOrigin, element, scene.getChildren()));
    // "C", "l", "i" (its dot a contour of its own) and "p" (with its bowl).
    EXPECT_GE(atOrigin.contours, 6);
    EXPECT_GE(atOrigin.left, 0.0f);
    EXPECT_LT(atOrigin.right, kPageWidth);
    EXPECT_GE(atOrigin.top, 0.0f);
    EXPECT_LT(atOrigin.bottom, 80.0f) << "the glyphs stand on the first line";

    text->offsetPosition(30, 40);
    BoundsPath moved;
    ASSERT_TRUE(addContainerGlyphsToPath(moved, element, scene.getChildren()));
    EXPECT_EQ(moved.contours, atOrigin.contours);
    EXPECT_NEAR(moved.left, atOrigin.left + 30, 0.01f);
    EXPECT_NEAR(moved.top, atOrigin.top + 40, 0.01f);

    BoundsPath none;
    element.setProperty(qzSymbol("source"), qzsdk::PropertyValue::fromInt(78, qzsdk::PropertyValue::px));
    EXPECT_FALSE(addContainerGlyphsToPath(none, element, scene.getChildren()));
    EXPECT_EQ(none.contours, 0);
}

// Where a float stands beside the text: by default its top meets the top of the text of the
// first line beside it; qz.float_align top keeps it at the top of its band. qz.float_bias
// qz.at with the float in the column moves the column's used height to the float's top,
// where it already is: the text still goes on beside it.
TEST_F(TextContentLayoutTest, FloatsAlignToTheTextBesideThem) {
    struct Case {
        const char* name;
        qzsdk::SymbolID align;  // 0: none set
        qzsdk::SymbolID bias;   // 0: none set
        bool atTextTop;
    } cases[] = {
        {"default", 0, 0, true},
        {"qz.float_align top", qzSymbol("top"), 0, false},
        {"qz.float_bias qz.at", qzSymbol("top"), qzSymbol("qz.at"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.clear();
        flow = testing::StoryFlow();
        story.reset();
        buildStory(testing::aliceOpening());
        const uint32_t id = insertFloat(2, FloatLayout::kLeft, 200, 180);
        auto& list = *story->getChildList().back()->getPropertyList();
        if (c.align != 0) list.setProperty(qzSymbol("qz.float_align"), symbol(c.align));
        if (c.bias != 0) list.setProperty(qzSymbol("qz.float_bias"), symbol(c.bias));
        layOutPages({}, 1);
        const std::vector<PlacedFloat> floats = placedFloats();
        ASSERT_EQ(floats.size(), 1u);
        ASSERT_EQ(floats[0].element, id);
        // The first line of the paragraph after the float, and where its text begins.
        const TextLine* first = nullptr;
        for (Container* child : pages[0].content->getChildren(false)) {
            if (child != nullptr && child->getContentType() == 19 &&
                child->getElementId() == flow.paragraphs[3]->elementId()) {
                first = static_cast<const TextLine*>(child);
                break;
            }
        }
        ASSERT_NE(first, nullptr);
        const float lineTop = first->getPositionOffsets().getNumber(BoxEdges::kTop) +
                              first->getMarginTop();
        const float textTop = lineTop + first->getBaselinePosition(0) - first->getCapHeight();
        EXPECT_NEAR(floats[0].box.y, c.atTextTop ? textTop : lineTop, 0.01f);
        EXPECT_GT(textTop, lineTop);
        // The text beside the float avoids it.
        EXPECT_LT(lineTop, floats[0].box.bottom());
        for (const PlacedLine& l : placedLines()) {
            if (l.bottom <= floats[0].box.top() || l.y >= floats[0].box.bottom()) continue;
            EXPECT_GE(l.x + 0.5f, floats[0].box.right()) << l.text;
        }
    }
}

// Widows and orphans: a paragraph cut by the page's end after n of its lines leaves before
// and after the break the lines its keep values ask for (orphans low nibble, widows high
// nibble; two and two by default), or moves whole when too few would stay.
TEST_F(TextContentLayoutTest, WidowsAndOrphansSetTheLinesOnEitherSideOfABreak) {
    const std::vector<std::string> texts{testing::aliceOpening()[3], testing::aliceOpening()[6]};
    // Where the second paragraph's lines end when nothing cuts it.
    buildStory(texts);
    PageOutcome probe;
    probe.content = TextContent::create(contentStyle());
    probe.content->setSize(kPageWidth, 20000);
    probe.result = probe.content->doLayout(nullptr, &flow);
    pages.push_back(std::move(probe));
    std::vector<float> bottoms;
    for (const PlacedLine& l : placedLines()) {
        if (l.element == 101) bottoms.push_back(l.bottom);
    }
    const int total = static_cast<int>(bottoms.size());
    ASSERT_GE(total, 10);
    struct Case {
        const char* name;
        bool keepRules;
        int keepValue;  // keep_lines_together; -1 unset
        int fitting;    // lines of the paragraph that fit on the first page
        int before;     // lines it keeps there
    } cases[] = {
        {"keep rules off", false, -1, total - 1, total - 1},
        {"a widow: one more line goes along", true, -1, total - 1, total - 2},
        {"an orphan: the paragraph moves whole", true, -1, 1, 0},
        {"enough on both sides", true, -1, 5, 5},
        {"three and three", true, 0x33, total - 1, total - 3},
        {"three orphans, two fit", true, 0x33, 2, 0},
        {"no limits", true, 0, total - 1, total - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flow = testing::StoryFlow();
        pages.clear();
        buildStory(texts);
        flow.state->keepRulesEnabled = c.keepRules;
        if (c.keepValue >= 0) {
            flow.paragraphs[1]->properties()->setProperty(
                qzSymbol("keep_lines_together"),
                qzsdk::PropertyValue::fromInt(c.keepValue, qzsdk::PropertyValue::px), true);
        }
        auto first = TextContent::create(contentStyle());
        first->setSize(kPageWidth, bottoms[static_cast<size_t>(c.fitting) - 1] + 0.5f);
        PageOutcome out;
        out.result = first->doLayout(nullptr, &flow);
        out.content = std::move(first);
        pages.push_back(std::move(out));
        layOutPages({}, 1);
        int before = 0;
        int after = 0;
        for (const PlacedLine& l : placedLines()) {
            if (l.element != 101) continue;
            (l.page == 1 ? before : after) += 1;
        }
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(after, total - c.before);
        expectWholeStory(placedLines());
    }
}

// A content that is its paragraph's own element already applied the paragraph's box: the
// paragraph loses its alignment, and the sides the content set, before it is laid out.
TEST_F(TextContentLayoutTest, ASingleParagraphContentStripsWhatItApplied) {
    buildStory({"Alice"});
    RenderParagraph& p = *flow.paragraphs[0];
    p.properties()->setProperty(qzSymbol("padding_left"), px(10), true);
    p.properties()->setProperty(qzSymbol("padding_right"), px(12), true);
    auto other = TextContent::create(contentStyle());
    EXPECT_FALSE(other->adjustPositionsAfterLayout(p));  // a story's content strips nothing
    EXPECT_FALSE(p.properties()->getProperty(qzSymbol("text_alignment")).isUnset());
    auto own = TextContent::create(contentStyle());
    Container::setElementId(own.get(), p.elementId());
    own->getMutablePadding().setSide(BoxEdges::kLeft, 5, BoxEdges::kSet);
    EXPECT_TRUE(own->adjustPositionsAfterLayout(p));
    EXPECT_TRUE(p.properties()->getProperty(qzSymbol("text_alignment")).isUnset());
    EXPECT_TRUE(p.properties()->getProperty(qzSymbol("padding_left")).isUnset());
    EXPECT_FALSE(p.properties()->getProperty(qzSymbol("padding_right")).isUnset());
}

// Vertical Japanese with ruby from a book: the rubies of the book's ruby content annotate
// their bases, the lines run top to bottom and are stacked in the content, the story is
// placed whole; the lines and their annotations as a golden dump.
class VerticalRubyTest : public TextContentLayoutTest {
  protected:
    void TearDown() override {
        TextContentLayoutTest::TearDown();
        if (book_) {
            book_.reset();
            qzsdk::BookFactory::terminate();
        }
        if (!dir_.empty()) {
            std::remove((dir_ + "/book.txt").c_str());
            std::remove(dir_.c_str());
        }
    }

    void openRubyBook() {
        char pattern[] = "/tmp/verticalrubyXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // 吾輩 over わがはい, 猫 over ねこ, 名前 over なまえ.
        std::ofstream(dir_ + "/book.txt", std::ios::binary)
            << "QuorinDigitalBook\n"
            << "ruby_content::{ruby_name: rA, content_list: [{ruby_id: 1, content: "
               "\"\u308F\u304C\u306F\u3044\"}, {ruby_id: 2, content: \"\u306D\u3053\"}, "
               "{ruby_id: 3, content: \"\u306A\u307E\u3048\"}]}\n\n";
        qzsdk::BookFactory::initialize();
        ASSERT_EQ(qzsdk::BookFactory::getBook((dir_ + "/book.txt").c_str(), book_), 0);
    }

    // A ruby of the book over the paragraph's characters [start, start + length).
    void addRuby(RenderParagraph& p, uint32_t start, uint32_t length, unsigned id) {
        auto props = qzsdk::createNewPropertyList(book_.get());
        props->setProperty(
            qzSymbol("ruby_name"),
            qzsdk::PropertyValue::fromSymbol(book_->getSymbolTable()->registerSymbol("rA", -1)));
        props->setProperty(qzSymbol("ruby_id"), qzsdk::PropertyValue::fromUnsignedInt(id));
        qzsdk::EventsData event(book_.get());
        event.setOffset(qzsdk::ElementOffset::scalar(start));
        event.setLength(qzsdk::ElementOffset::scalar(length));
        event.setPropertyList(props);
        const_cast<qzsdk::__Paragraph&>(p.paragraph()).getEvents().push_back(event);
    }

    std::string dir_;
    std::shared_ptr<qzsdk::IDigitalBook> book_;
};

TEST_F(VerticalRubyTest, VerticalJapaneseWithRuby) {
    openRubyBook();
    // The opening of Natsume Soseki's I Am a Cat (1905).
    const std::string first =
        "\u543E\u8F29\u306F\u732B\u3067\u3042\u308B\u3002\u540D\u524D\u306F\u307E"
        "\u3060\u7121\u3044\u3002";
    const std::string second =
        "\u3069\u3053\u3067\u751F\u308C\u305F\u304B\u3068\u3093\u3068\u898B\u5F53"
        "\u304C\u3064\u304B\u306C\u3002\u4F55\u3067\u3082\u8584\u6697\u3044\u3058"
        "\u3081\u3058\u3081\u3057\u305F\u6240\u3067\u30CB\u30E3\u30FC\u30CB\u30E3"
        "\u30FC\u6CE3\u3044\u3066\u3044\u305F\u4E8B\u3060\u3051\u306F\u8A18\u61B6"
        "\u3057\u3066\u3044\u308B\u3002";
    uint32_t element = 100;
    for (const std::string* text : {&first, &second, &first, &second}) {
        flow.paragraphs.push_back(
            testing::makeStoryParagraph(*text, element++, section, [](qzsdk::__PropertyList& list) {
                list.setProperty(qzSymbol("font_size"), px(28));
                list.setProperty(qzSymbol("font_family"), testing::text("TBMincho"));
                list.setProperty(qzSymbol("language"), testing::text("ja"));
                list.setProperty(qzSymbol("writing_mode"), symbol(qzSymbol("vertical_rl")));
            }));
    }
    for (size_t i = 0; i < flow.paragraphs.size(); i += 2) {
        addRuby(*flow.paragraphs[i], 0, 2, 1);
        addRuby(*flow.paragraphs[i], 3, 1, 2);
        addRuby(*flow.paragraphs[i], 8, 2, 3);
    }
    layOutPages([](RenderPropertyList& s) {
        s.setProperty(qzSymbol("writing_mode"), symbol(qzSymbol("vertical_rl")), false);
        s.setProperty(qzSymbol("language"), testing::text("ja"), false);
    });
    ASSERT_TRUE(flow.isAtEnd());
    const std::vector<PlacedLine> lines = placedLines();
    expectWholeStory(lines);
    std::string text = dump(lines);
    int annotated = 0;
    for (const PageOutcome& page : pages) {
        for (const Container* child : page.content->getChildren(false)) {
            const auto* line = static_cast<const TextLine*>(child);
            const auto* annotations = line->getAnnotations();
            if (annotations == nullptr) continue;
            for (const auto& a : *annotations) {
                ++annotated;
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "ruby\t%u\t%d\t%d\n", line->getElementId(),
                              a->getBaseStart(), a->getBaseEnd());
                text += buffer;
            }
        }
    }
    EXPECT_EQ(annotated, 6);
    expectGolden("soseki_vertical_ruby", text);
}

TEST(TextContent, ChildrenByPlacementIndex) {
    auto content = TextContent::create(nullptr);
    EXPECT_EQ(content->getContentType(), 18);
    EXPECT_EQ(content->lastChildIndex, -1);
    EXPECT_TRUE(content->getChildren(false).empty());
    for (int i = 0; i < 3; ++i) content->addChild(new TextLine());
    ASSERT_EQ(content->getChildren(false).size(), 3u);
    EXPECT_EQ(content->lastChildIndex, 2);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(content->getChildren(false)[i], content->getChildren(true)[i]);
        EXPECT_EQ(content->getChildren(true)[i]->getParent(), content.get());
    }
    // A later index leaves holes.
    content->addChildAt(new TextLine(), 6);
    EXPECT_EQ(content->getChildren(false).size(), 7u);
    EXPECT_EQ(content->getChildren(false)[4], nullptr);
    EXPECT_EQ(content->getChildren(true).size(), 4u);
    content->removeAllChildren(true);
    EXPECT_TRUE(content->getChildren(false).empty());
    EXPECT_TRUE(content->getChildren(true).empty());
}

}  // namespace
}  // namespace qz
