// Host components anchored in the text: placed beside the line they are anchored in, left and
// right by turns, the line built again around them, a component waiting below the previous
// one, nothing changed where components are off, and the page given up when one cannot fit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "model/IBookPositionInfo.h"
#include "qz/render/kinds/ImageContent.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/AdaptiveLayoutState.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/AdaptiveComponents.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;

// Lays out the opening of a story on a 600 by 800 page while a fake host supplies decorations,
// then reads the components and lines back from the content's children. The fixture links source,
// renderer and section, so layout reaches the anchors through the renderer's decoration provider.
// Anchors therefore have to be added before the page is laid out. A test that lays out twice first
// clears the paragraphs and rewinds the flow, while the layout state is made anew by each layout.
constexpr float kComponentPageWidth = 600;
constexpr float kComponentPageHeight = 800;

// Packs the element id above the offset, so that comparing two keys compares elements first and
// offsets second: element 101 offset 10 sorts before element 102 offset 0.
uint64_t componentKeyOf(const qzsdk::Position& p) {
    return (static_cast<uint64_t>(p.getElementID()) << 32) | p.getElementOffset().value();
}

// Position ids: element × 100000 + offset.
class ComponentPositions : public qzsdk::IBookPositionInfo {
  public:
    int getPIDForPosition(const qzsdk::Position& position, unsigned& pid) override {
        // Element 101 with offset 10 becomes 10100010. Ids stay distinct only while offsets are
        // below 100000; a longer element would run into the ids of the next one.
        pid = static_cast<unsigned>(position.getElementID()) * 100000u +
              position.getElementOffset().value();
        return 0;
    }
};

// A book that can answer for its position info alone. The other getters return a non-zero code or
// null and leave their output argument untouched.
class ComponentBook : public qzsdk::IDigitalBook {
  public:
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 15; }
    int getCategorisedMetadata(char const*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 15;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>&) override { return 15; }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>& out) override {
        out = std::make_shared<ComponentPositions>();
        return 0;
    }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 15; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return nullptr; }
};

// The host's decorations: those whose first position lies in the asked range.
class ComponentSource : public IContentDecorationDataProvider {
  public:
    // Filled by anchorAt; getDecorations hands matches out in this order and does not sort them by
    // position.
    std::vector<PositionSpan> spans;
    // Collects the matches first, so that the array handed out has exactly the returned count.
    // Both ends of the range are inclusive, and only a span's first position is compared, so a
    // span that begins earlier and reaches into the range is not reported.
    size_t getDecorations(const qzsdk::Position& first, const qzsdk::Position& last,
                          uint32_t styleFilter, PositionSpan** out) override {
        std::vector<PositionSpan> found;
        for (const PositionSpan& s : spans) {
            // A filter of 0 accepts every style.
            if (styleFilter != 0 && s.styleId != styleFilter) continue;
            const uint64_t at = componentKeyOf(s.first);
            if (at >= componentKeyOf(first) && at <= componentKeyOf(last)) found.push_back(s);
        }
        *out = nullptr;
        // With no match the output stays null and the count is 0, so there is nothing to release.
        if (found.empty()) return 0;
        *out = new PositionSpan[found.size()];
        // The array comes from new[] and passes to the caller, who gives it back through the
        // release function or releaseDecorations; both use delete[] to match.
        for (size_t i = 0; i < found.size(); ++i) (*out)[i] = found[i];
        return found.size();
    }
    ReleaseFunction getReleaseFunction() override {
        return [](PositionSpan* s, size_t) { delete[] s; };
    }
    void setListener(IContentDecorationListener*) override {}
    void releaseDecorations(PositionSpan* s, size_t) override { delete[] s; }
};

// The renderer the section is built on. Tests steer it through its two fields; the services that
// layout is to do without are answered with null.
class ComponentRenderer : public DocumentRender {
  public:
    // Not owned; points at the fixture's source from SetUp on.
    ComponentSource* source = nullptr;
    // Reported by isComponentViewer; while it is true, no component may be placed.
    bool viewer = false;
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return false; }
    std::shared_ptr<RenderingState> getRenderingState() const override { return nullptr; }
    const ExperienceSettings* getExperienceSettings() const override { return nullptr; }
    std::shared_ptr<ImageManager> getImageManager() const override { return nullptr; }
    IContentDecorationDataProvider* getDecorationProvider() const override { return source; }
    bool isComponentViewer() const override { return viewer; }
};

// One child of a laid-out page as the table shows it.
std::string componentRow(const Container& child, const char* kind) {
    // Position comes from the offsets but size from the margin rectangle, so margins count towards
    // width and height. One decimal keeps tiny float differences out of the golden table.
    const BoxEdges& at = child.getPositionOffsets();
    const Rectangle margin = child.getMarginRect();
    char row[96];
    std::snprintf(row, sizeof row, "%s\t%.1f\t%.1f\t%.1f\t%.1f", kind,
                  at.getNumber(BoxEdges::kLeft), at.getNumber(BoxEdges::kTop), margin.width,
                  margin.height);
    return row;
}

// Holds the page, its story and the host side of one test, and offers the steps the tests combine:
// add anchors, lay out, read the children back.
class AdaptiveComponentsTest : public testing::RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        settings->dpi = 167;
        settings->pageWidth.assign(static_cast<int32_t>(kComponentPageWidth));
        settings->pageHeight.assign(static_cast<int32_t>(kComponentPageHeight));
        settings->adaptiveLayout = true;
        // The renderer gets its source before the section is built on it, so the section never
        // sees a renderer without a provider.
        renderer.source = &source;
        section = std::make_shared<RenderDocSection>(&renderer, std::make_shared<ComponentBook>(),
                                                     settings, nullptr, nullptr);
        // The section's base font size equals the 23 px of the paragraphs and of the content's
        // style, so the sizes agree at all levels.
        auto base = qzsdk::createNewPropertyList(nullptr);
        base->setProperty(qzSymbol("font_size"), testing::px(23));
        section->setPropertyList(std::make_shared<RenderPropertyList>(section.get(), base));
    }
    // Drops the laid-out content and the paragraphs first, so that they are gone by the time the
    // base fixture cleans up.
    void TearDown() override {
        content.reset();
        flow.paragraphs.clear();
        RunFixture::TearDown();
    }

    // Adds an empty span, first and last being the same position. Kind 1 is the style that gets a
    // component placed; kind 2 serves as a decoration that must not. Repeated calls add up until a
    // test clears the spans.
    void anchorAt(uint32_t element, uint32_t offset, uint32_t kind = 1) {
        PositionSpan span;
        span.first = qzsdk::Position(element, qzsdk::ElementOffset::scalar(offset));
        span.last = span.first;
        span.styleId = kind;
        source.spans.push_back(span);
    }

    // The first paragraphs of the story, 23 px, left aligned, laid out into one page.
    void layOutFirstPage(size_t paragraphs = 5) {
        // A new state for each layout, so components recorded as placed by an earlier pass do not
        // carry over.
        flow.state = LayoutState::create(section);
        // Element ids count up from 100, so 101 is the second paragraph and 102 the third; the
        // anchors in the tests rely on this.
        uint32_t element = 100;
        const auto& texts = testing::aliceOpening();
        for (size_t i = 0; i < paragraphs && i < texts.size(); ++i) {
            // Appends to what the flow already holds, which is why a second layout needs the list
            // cleared first.
            flow.paragraphs.push_back(testing::makeStoryParagraph(
                texts[i], element++, section, [](qzsdk::__PropertyList& list) {
                    list.setProperty(qzSymbol("font_size"), testing::px(23));
                }));
        }
        content = TextContent::create(style(23));
        // The content needs its size before layout, as the width shapes the lines and the height
        // decides where the page ends.
        content->setSize(kComponentPageWidth, kComponentPageHeight);
        result = content->doLayout(nullptr, &flow);
    }

    // Components and lines of the page in child order.
    std::string placement() const {
        std::string out = "# kind\tx\ty\twidth\theight\n";
        for (const Container* child : content->getChildren(false)) {
            if (child == nullptr) continue;
            // Content type 19 marks a text line here; any other child counts as a component.
            const bool line = child->getContentType() == 19;
            out += componentRow(*child, line ? "line" : "component") + "\n";
        }
        return out;
    }

    // Widths of the lines alone, in child order. A component beside a line makes the line
    // narrower, so equal lists mean that no line had to give way.
    std::vector<float> lineWidths() const {
        std::vector<float> out;
        for (const Container* child : content->getChildren(false)) {
            if (child != nullptr && child->getContentType() == 19) {
                out.push_back(child->getMarginRect().width);
            }
        }
        return out;
    }

    std::shared_ptr<LayoutSettings> settings = std::make_shared<LayoutSettings>();
    // Declaration order matters: members are destroyed in reverse, so the fixture lets go of the
    // section before the renderer it was given by raw pointer, and the renderer goes before the
    // source it points at.
    ComponentSource source;
    ComponentRenderer renderer;
    std::shared_ptr<RenderDocSection> section;
    testing::StoryFlow flow;
    std::unique_ptr<TextContent> content;
    // Outcome of the latest layOutFirstPage call.
    LayoutResult result;
};

TEST_F(AdaptiveComponentsTest, ComponentsStandBesideTheirLinesLeftThenRight) {
    // Two components in the first line of the second paragraph, one in the third paragraph's
    // first line, which lies above the bottom of the second component and waits.
    anchorAt(101, 2);
    // Offsets 2 and 10 fall in the same line, which forces the second component to wait for a
    // later one.
    anchorAt(101, 10);
    anchorAt(102, 0);
    layOutFirstPage();
    const std::string table = placement();
    qz::testing::expectGoldenText(
        testing::sourceFolderOf(__FILE__) / "golden" / "text_content" / "adaptive_components.txt",
        table);
    // Gathered in child order, which the checks below take as the order of placement.
    std::vector<const Container*> components;
    for (const Container* child : content->getChildren(false)) {
        if (child != nullptr && child->getContentType() != 19) components.push_back(child);
    }
    ASSERT_EQ(components.size(), 3u);
    const auto left = [](const Container* c) {
        return c->getPositionOffsets().getNumber(BoxEdges::kLeft);
    };
    const auto top = [](const Container* c) {
        return c->getPositionOffsets().getNumber(BoxEdges::kTop);
    };
    // Left, right, left: at the content's edges.
    EXPECT_EQ(left(components[0]), 0.0f);
    // A right-hand component is checked by its outer edge: left plus margin width must come to the
    // full 600.
    EXPECT_EQ(left(components[1]) + components[1]->getMarginRect().width, kComponentPageWidth);
    EXPECT_EQ(left(components[2]), 0.0f);
    // The second one, anchored in the first one's line, and the third waited for a line below
    // the previous component and twice its line's height.
    for (size_t i = 1; i < components.size(); ++i) {
        // With a line height of 24 the gap must exceed 48: after a component at 100 that is 200
        // high, the next one has to start below 348.
        EXPECT_GT(top(components[i]),
                  top(components[i - 1]) + components[i - 1]->getMarginRect().height + 2 * 24)
            << i;
    }
    // Lines are not given to a component twice, and the page state knows the three.
    EXPECT_EQ(flow.state->getAdaptiveState()->placedEntries().size(), 3u);
    EXPECT_FALSE(flow.state->getAdaptiveState()->hasPending());
}

TEST_F(AdaptiveComponentsTest, WithoutActiveComponentsTheLinesStayAsTheyWere) {
    // The baseline has the switch on but no decorations at all, so it shows the lines at their
    // full widths.
    layOutFirstPage();
    const std::vector<float> plain = lineWidths();
    // An empty baseline would equal an empty second layout and let the cases pass without checking
    // anything.
    ASSERT_FALSE(plain.empty());
    struct Case {
        const char* name;
        bool switchOn;
        bool viewer;
        uint32_t kind;
    };
    // Each case takes away one condition for placement and leaves the others met: the switch, a
    // renderer that is not a component viewer, or a decoration of the right kind.
    for (const Case& c :
         {Case{"switch off", false, false, 1}, Case{"component viewer", true, true, 1},
          Case{"other decorations only", true, false, 2}}) {
        SCOPED_TRACE(c.name);
        settings->adaptiveLayout = c.switchOn;
        renderer.viewer = c.viewer;
        source.spans.clear();
        anchorAt(101, 2, c.kind);
        // Paragraphs are appended by each layout and the flow remembers how far it was read, so
        // both go back to the start before the next pass.
        flow.paragraphs.clear();
        flow.item = 0;
        flow.charIndex = 0;
        layOutFirstPage();
        EXPECT_EQ(lineWidths(), plain);
        EXPECT_TRUE(flow.state->getAdaptiveState()->placedEntries().empty());
    }
}

TEST_F(AdaptiveComponentsTest, AComponentReachingBelowTheContentGivesThePageUp) {
    // The page is full; a component anchored in its last line would stand below the
    // content's bottom.
    layOutFirstPage(testing::aliceOpening().size());
    // Text left over proves that the page was filled, so its last line really stands near the
    // bottom.
    ASSERT_FALSE(flow.isAtEnd());
    const TextLine* last = nullptr;
    for (const Container* child : content->getChildren(false)) {
        if (child != nullptr && child->getContentType() == 19) {
            // The cast rests on the type check just above. Later lines overwrite earlier ones,
            // which leaves the last line.
            last = static_cast<const TextLine*>(child);
        }
    }
    ASSERT_NE(last, nullptr);
    // Copied by value because the next layout replaces the content and destroys this line with it.
    // Element ids start at 100 again, so the position names the same place in the second pass.
    const qzsdk::Position at = last->getStartPosition();
    flow.paragraphs.clear();
    flow.item = 0;
    flow.charIndex = 0;
    anchorAt(at.getElementID(), at.getElementOffset().value());
    layOutFirstPage(testing::aliceOpening().size());
    // The pass stopped with nothing recorded, and the state asks for another attempt.
    EXPECT_TRUE(result.getPositions() == nullptr || result.getPositions()->size() == 0);
    EXPECT_FALSE(flow.state->getAdaptiveState()->isDrained());
}

TEST_F(AdaptiveComponentsTest, AContentWithAnImageReopensPlacementOnlyWhileComponentsArePlaced) {
    struct Case {
        const char* name;
        bool placed;
        bool image;
        bool reopened;
    };
    for (const Case& c :
         {Case{"nothing placed", false, true, false}, Case{"no image", true, false, false},
          Case{"placed and image", true, true, true}}) {
        SCOPED_TRACE(c.name);
        // No layout runs here; a fresh state is prepared by hand, so that the check depends only
        // on the recorded entry and the image.
        flow.state = LayoutState::create(section);
        const std::shared_ptr<AdaptiveLayoutState> adaptive = flow.state->getAdaptiveState();
        if (c.placed) {
            adaptive->addPlaced(
                AdaptiveLayoutEntry(qzsdk::Position(100, qzsdk::ElementOffset::scalar(0))));
        }
        content = TextContent::create(style(23));
        if (c.image) {
            // addChild takes a raw pointer, so release gives up the unique_ptr's ownership at the
            // call.
            content->addChild(
                std::make_unique<ImageContent>(std::make_shared<RenderPropertyList>(nullptr))
                    .release());
        }
        EXPECT_EQ(AdaptiveComponentLayout::checkPageTemplate(*content, &flow), c.reopened);
        // The answer and the state must agree: a true answer leaves placement open, a false one
        // leaves it closed.
        EXPECT_EQ(adaptive->isClosed(), !c.reopened);
    }
}

}  // namespace
}  // namespace qz
