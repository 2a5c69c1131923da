// Position ranges, position lookups and range rectangles of containers checked against the
// text lines real text layout puts into them: a page of text inside a block.
#include <gtest/gtest.h>

#ifdef QZ_DEVICE_FONT_DIR

#include <memory>
#include <vector>

#include "qz/graphics/Geometry.h"

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/Position.h"

namespace {

using qzsdk::Position;
using qzsdk::qzSymbol;

constexpr float kRangesPageWidth = 420;
constexpr float kRangesPageHeight = 500;

Position charAt(uint32_t element, uint32_t index) {
    return Position(element, qzsdk::ElementOffset::scalar(index));
}

class ContainerTextRanges : public qz::testing::RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        auto settings = std::make_shared<qz::LayoutSettings>();
        settings->dpi = 167;
        settings->pageWidth.assign(static_cast<int32_t>(kRangesPageWidth));
        settings->pageHeight.assign(static_cast<int32_t>(kRangesPageHeight));
        section->setOwnLayoutSettings(settings);
        auto base = qzsdk::createNewPropertyList(nullptr);
        base->setProperty(qzSymbol("font_size"), qz::testing::px(23));
        section->setPropertyList(std::make_shared<qz::RenderPropertyList>(section.get(), base));
        uint32_t element = 100;
        for (const std::string& text : qz::testing::aliceOpening()) {
            flow.paragraphs.push_back(
                qz::testing::makeStoryParagraph(text, element++, section, nullptr));
        }
    }
    void TearDown() override {
        block.reset();
        flow.paragraphs.clear();
        RunFixture::TearDown();
    }

    // The first page of the story, in a text content that is the one child of a block.
    void layOutFirstPage() {
        block =
            std::make_unique<qz::StandardContainer>(style(23), qz::StandardContainer::kVertical);
        auto content = qz::TextContent::create(style(23));
        content->setSize(kRangesPageWidth, kRangesPageHeight);
        content->doLayout(nullptr, &flow);
        text = content.get();
        block->addChild(content.release());
        block->setSize(kRangesPageWidth, kRangesPageHeight);
        for (qz::Container* child : text->getChildren(false)) {
            if (child != nullptr && child->getContentType() == 19) {
                lines.push_back(static_cast<const qz::TextLine*>(child));
            }
        }
    }

    std::shared_ptr<qz::RenderDocSection> section = std::make_shared<qz::RenderDocSection>();
    qz::testing::StoryFlow flow;
    std::unique_ptr<qz::StandardContainer> block;
    qz::TextContent* text = nullptr;
    std::vector<const qz::TextLine*> lines;
};

// A line's range is its first character and its length; the path to a character runs from
// its line up to the block, and the line is the container of the character's element.
TEST_F(ContainerTextRanges, RangesAndPathsFollowTheLinesTheyHold) {
    layOutFirstPage();
    ASSERT_GE(lines.size(), 3u);
    for (const qz::TextLine* line : lines) {
        const uint32_t element = line->getElementId();
        const auto [start, length] = line->getPositionRange();
        EXPECT_EQ(start, charAt(element, line->firstChar));
        EXPECT_EQ(length, charAt(element, line->lastChar - line->firstChar + 1));
        EXPECT_EQ(line->getStartPosition(), charAt(element, line->firstChar));
        EXPECT_EQ(line->getEndPosition(), charAt(element, line->lastChar));
        const uint32_t middle = (line->firstChar + line->lastChar) / 2;
        std::vector<qz::Container*> path;
        ASSERT_TRUE(block->findPathToPosition(charAt(element, middle), path))
            << element << ":" << middle;
        ASSERT_EQ(path.size(), 3u);
        EXPECT_EQ(path.front(), line);
        EXPECT_EQ(path[1], text);
        EXPECT_EQ(path.back(), block.get());
        EXPECT_EQ(path.front()->findContainerForPosition(charAt(element, middle)), line);
    }
    // Through the container's operation, a text content finds the line as its child for each
    // character of it when the line is of the content's own element (here that of its first
    // line).
    qz::Container* content = text;
    qz::Container::setElementId(content, lines.front()->getElementId());
    int ownLines = 0;
    for (const qz::TextLine* line : lines) {
        const uint32_t element = line->getElementId();
        const bool own = element == text->getElementId();
        ownLines += own ? 1 : 0;
        const uint32_t middle = (line->firstChar + line->lastChar) / 2;
        for (const uint32_t c : {line->firstChar, middle, line->lastChar}) {
            const qz::Container* found = content->findChildAtPosition(charAt(element, c));
            EXPECT_EQ(found, own ? line : nullptr) << element << ":" << c;
        }
    }
    EXPECT_GT(ownLines, 0);
    EXPECT_EQ(content->findChildAtPosition(charAt(text->getElementId() + 1000, 0)), nullptr);
    EXPECT_EQ(block->findChildAtPosition(charAt(text->getElementId(), 0)), nullptr)
        << "a container of another kind has no such child";
    // A character the page does not show has no path.
    std::vector<qz::Container*> none;
    EXPECT_FALSE(block->findPathToPosition(charAt(999, 0), none));
    EXPECT_TRUE(none.empty());
}

// The rectangles of a set of positions come from the lines that hold its characters, each
// within its line's box in the block's coordinates, in line order; a line of another element
// gives none.
TEST_F(ContainerTextRanges, RectanglesOfAPositionSetLieOnTheLinesThatHoldIt) {
    layOutFirstPage();
    ASSERT_GE(lines.size(), 3u);
    const qz::TextLine* second = lines[1];
    qzsdk::__PositionSet set;
    set.add(qzsdk::PositionRange(
        second->getStartPosition(),
        qzsdk::ElementOffset::scalar(second->lastChar - second->firstChar + 1)));
    std::vector<qz::Rectangle> rects;
    std::vector<const qz::Container*> owners;
    block->collectRectsForPositionSet(set, qz::GenericMatrix33<double>(), rects, &owners, nullptr);
    ASSERT_EQ(rects.size(), owners.size());
    ASSERT_FALSE(rects.empty());
    bool secondReported = false;
    const qz::Container* previous = nullptr;
    for (size_t i = 0; i < rects.size(); ++i) {
        ASSERT_EQ(owners[i]->getContentType(), 19);
        EXPECT_EQ(owners[i]->getElementId(), second->getElementId());
        secondReported = secondReported || owners[i] == second;
        if (previous != nullptr && previous != owners[i]) {
            EXPECT_LT(previous->getMarginRect(block.get(), true).y,
                      owners[i]->getMarginRect(block.get(), true).y);
        }
        previous = owners[i];
        const qz::Rectangle box = owners[i]->getMarginRect(block.get(), true);
        EXPECT_GE(rects[i].y, box.y - 0.5f);
        EXPECT_LE(rects[i].y + rects[i].height, box.y + box.height + 0.5f);
        EXPECT_GE(rects[i].x, box.x - 0.5f);
        EXPECT_LE(rects[i].x + rects[i].width, box.x + box.width + 0.5f);
    }
    EXPECT_TRUE(secondReported);
}

}  // namespace

#endif
