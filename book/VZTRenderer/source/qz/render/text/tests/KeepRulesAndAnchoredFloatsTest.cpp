// Pages of a reflowable section keep their keep rules: a paragraph's last line that would open
// a page alone is joined by the line before it; a fixed-layout section keeps none. The anchor
// of a float embedded in a paragraph's text is found from the paragraph's lines. The vertical
// stack centres side floats that leave too narrow a strip.
#include <map>
#include <sstream>

#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace pagetest {
namespace {

// A renderer whose pages are fixed.
class FixedPagesRenderer : public DocumentOnlyRenderer {
  public:
    bool isFixedLayout() const override { return true; }
};

TEST_F(TextPaginationTest, OnlyReflowableSectionsKeepTheirKeepRules) {
    openTextBook(storyBookText(generatedStory(3)));
    const auto reflowable = sectionAt(sectionNames().at(0), 600, 800);
    auto state = newState(reflowable);
    EXPECT_TRUE(state->keepRulesEnabled);
    EXPECT_TRUE(state->pinSplitFloats);
    // A copy of a state is a state of the same section.
    std::shared_ptr<qz::LayoutState> copy;
    qz::LayoutState::copyFrom(copy, *state);
    EXPECT_TRUE(copy->keepRulesEnabled);

    const auto fixed = sectionAt(sectionNames().at(0), 600, 800);
    FixedPagesRenderer renderer;
    fixed->setRenderer(&renderer);
    auto fixedState = newState(fixed);
    EXPECT_FALSE(fixedState->keepRulesEnabled);
    EXPECT_FALSE(fixedState->pinSplitFloats);
    fixed->setRenderer(nullptr);
    // Without a section there is no reflowable text to keep rules for.
    EXPECT_FALSE(qz::LayoutState::create(nullptr)->keepRulesEnabled);
}

// The first page break of the story at this page height falls after the first line of a
// paragraph's last line: the element of that paragraph, else 0.
qzsdk::ElementID widowAtFirstBreak(const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages,
                                   size_t paragraphs) {
    if (pages.size() < 2) return 0;
    for (size_t i = 0; i < paragraphs; ++i) {
        const auto id = static_cast<qzsdk::ElementID>(100 + i);
        const std::vector<size_t> lines = linesPerPage(pages, id);
        // Three or more lines before the break (no orphan rule) and one after it.
        if (lines[0] >= 3 && lines[1] == 1) return id;
    }
    return 0;
}

// Paginated with the keep rules off, the story leaves a paragraph's last line alone at the top
// of the second page; the main job's state (rules on by default) moves one more line with it,
// so that the page opens with two lines of the paragraph, and still shows every character once.
TEST_F(TextPaginationTest, AWidowIsPulledToTheNextPageWithALineBeforeIt) {
    const std::vector<std::string> story = generatedStory(40);
    openTextBook(storyBookText(story));
    bool found = false;
    for (int height = 700; height <= 900 && !found; height += 6) {
        const auto section = sectionAt(sectionNames().at(0), 600, height);
        auto plain = newState(section);
        plain->keepRulesEnabled = false;
        const auto without = paginate(*plain, 2);
        const qzsdk::ElementID widow = widowAtFirstBreak(without, story.size());
        if (widow == 0) continue;
        found = true;
        SCOPED_TRACE("page height " + std::to_string(height));
        auto state = newState(section);
        ASSERT_TRUE(state->keepRulesEnabled);
        const auto pages = paginate(*state);
        expectEveryCharacterOnce(pages, story);
        const std::vector<size_t> before = linesPerPage(without, widow);
        const std::vector<size_t> after = linesPerPage(pages, widow);
        EXPECT_EQ(after[0], before[0] - 1);
        EXPECT_EQ(after[1], 2u);
    }
    EXPECT_TRUE(found) << "no page height gave a widow";
}

constexpr qzsdk::ElementID kAnchoredFloat = 600;

// A book of three paragraphs 100, 101, 102; paragraph 101 embeds, after `before`, a left float
// 600 (a box 601 of 150 px, 30 % wide) and goes on with `after`.
std::string anchoredFloatBook(const std::string& first, const std::string& before,
                              const std::string& after, const std::string& last) {
    std::ostringstream out;
    out << storyBookOpening() << "{id: 100, type: text, content: \"" << first << "\"}, "
        << "{id: 101, type: text, content_list: [\"" << before << "\", {id: " << kAnchoredFloat
        << ", type: container, float: [left], width: {value: 30, unit: percent}, "
           "content_list: [{id: 601, type: container, height: 150}]}, \""
        << after << "\"]}, {id: 102, type: text, content: \"" << last << "\"}]}\n";
    // Positions: one per character, one for the float and one for its box; the paragraph
    // goes on past the float's placeholder character.
    size_t pid = 2;
    out << "position_map::[{section_name: c1, contains: [10, 100, 101, 600, 601, 102]}]\n"
        << "position_id_map::[{pid: 1, eid: 10}, {pid: " << pid << ", eid: 100}";
    pid += first.size();
    out << ", {pid: " << pid << ", eid: 101}";
    pid += before.size();
    out << ", {pid: " << pid << ", eid: 600}, {pid: " << pid + 1 << ", eid: 601}";
    pid += 2;
    out << ", {pid: " << pid << ", eid: 101, offset: " << before.size() + 1 << "}";
    pid += after.size();
    out << ", {pid: " << pid << ", eid: 102}";
    pid += last.size();
    out << ", {pid: " << pid << ", eid: 99999}]\n";
    return out.str();
}

// The anchor of the float embedded in paragraph 101 is found from the paragraph's lines (the
// character after "Anchored here "), and from no other line; a flow the layout state keeps
// for the float's structure is seen.
TEST_F(TextPaginationTest, TheAnchorOfAnEmbeddedFloatIsFoundFromItsParagraphsLines) {
    const std::vector<std::string> words = generatedStory(4);
    openTextBook(
        anchoredFloatBook(words[0], "Anchored here ", words[1] + " " + words[2], words[3]));
    auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
    const auto pages = paginate(*state);
    ASSERT_FALSE(pages.empty());
    size_t anchored = 0;
    size_t others = 0;
    for (const qz::Container* c :
         qz::ContainerUtils::getDescendantsByType(pages[0]->page.get(), 19)) {
        const auto& line = static_cast<const qz::TextLine&>(*c);
        uint32_t offset = 0;
        const bool found =
            qz::FloatLayout::findOffsetInAncestors(kAnchoredFloat, line, *state, offset);
        if (line.paragraph && line.paragraph->elementId() == 101) {
            EXPECT_TRUE(found);
            EXPECT_EQ(offset, 14u);
            ++anchored;
        } else {
            EXPECT_FALSE(found);
            ++others;
        }
    }
    EXPECT_GE(anchored, 1u);
    EXPECT_GE(others, 1u);
    const std::shared_ptr<qzsdk::IStructure> structure =
        pages[0]->page->getChildren().front()->getStructure();
    ASSERT_TRUE(structure);
    const auto floatStructure =
        qz::FloatLayout::findFloatStructure(*structure, *state, kAnchoredFloat);
    ASSERT_TRUE(floatStructure);
    EXPECT_FALSE(qz::FloatLayout::hasFlowIterator(*floatStructure, *state));
    state->setFlowIterator(kAnchoredFloat,
                           state->createFlowIterator(floatStructure, 0, kAnchoredFloat), true);
    EXPECT_TRUE(qz::FloatLayout::hasFlowIterator(*floatStructure, *state));
}

// A child's margin box where its content placed it.
qz::Rectangle placedRect(const qz::Container& c) {
    const qz::BoxEdges& at = c.getPositionOffsets();
    const qz::Rectangle box = c.getMarginRect();
    return {at.getNumber(qz::BoxEdges::kLeft), at.getNumber(qz::BoxEdges::kTop), box.width,
            box.height};
}

// A left float anchored in a paragraph's text takes room: it is placed once, the lines of the
// paragraph beside it start right of it and are narrower than those below it, every character
// of the story is shown once and the pagination ends.
TEST_F(TextPaginationTest, AnAnchoredSideFloatIsPlacedOnceAndTheLinesBesideItNarrow) {
    const std::vector<std::string> words = generatedStory(4);
    const std::string after = words[1] + " " + words[2];
    openTextBook(anchoredFloatBook(words[0], "Anchored here ", after, words[3]));
    auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
    const auto pages = paginate(*state, 50);
    ASSERT_FALSE(pages.empty());
    ASSERT_LT(pages.size(), 50u) << "the pagination does not end";
    EXPECT_EQ(linesText(pages), withoutSpaces({words[0], "Anchored here " + after, words[3]}));

    const qz::Container* box = nullptr;
    size_t floats = 0;
    for (const auto& page : pages) {
        for (const qz::Container* c : childrenOf(*page, kAnchoredFloat)) {
            box = c;
            ++floats;
        }
    }
    ASSERT_EQ(floats, 1u) << "the float is placed once";
    const qz::Rectangle floatRect = placedRect(*box);
    ASSERT_GT(floatRect.height, 100.0f);
    size_t beside = 0;
    size_t below = 0;
    float besideWidth = 0;
    float belowWidth = 0;
    for (const auto& page : pages) {
        if (childrenOf(*page, kAnchoredFloat).empty()) continue;
        for (const qz::Container* c : childrenOf(*page, 101)) {
            if (c->getContentType() != 19) continue;
            const qz::Rectangle line = placedRect(*c);
            if (line.y + line.height <= floatRect.y) continue;
            if (line.y < floatRect.y + floatRect.height) {
                EXPECT_GE(line.x + 0.5f, floatRect.x + floatRect.width) << "a line over the float";
                besideWidth = std::max(besideWidth, line.width);
                ++beside;
            } else {
                belowWidth = std::max(belowWidth, line.width);
                ++below;
            }
        }
    }
    EXPECT_GE(beside, 2u);
    EXPECT_GE(below, 1u);
    EXPECT_LT(besideWidth, belowWidth);
}

// A side float of the given flags and margin box in a vertical stack, at (x, y).
std::unique_ptr<qz::StandardContainer> sideFloat(qz::Container& parent, float x, float y, float w,
                                                 float h, uint32_t flags) {
    auto list = qzsdk::createNewPropertyList(nullptr);
    list->setProperty(qzsdk::qzSymbol("float"), qzsdk::PropertyValue::fromUnsignedInt(flags));
    auto box = std::make_unique<qz::StandardContainer>(
        std::make_shared<qz::RenderPropertyList>(nullptr, list));
    box->setSize(w, h);
    box->setPositionOffset(x, y);
    box->setParent(&parent);
    return box;
}

// The vertical stack hands every side float it places to the group centring: a float beside
// which the floats already placed leave less than the strip text needs (about 132 px at the
// default reference size of 12) is centred with them and stops floating, and the group's
// lowest float is the answer; with room to spare the float is only recorded.
TEST(VerticalLayoutPolicy, SideFloatsLeavingNoStripAreCentredWhenPlaced) {
    struct Case {
        const char* name;
        float secondWidth;
        bool centred;
    } cases[] = {{"room for text", 200, false}, {"a sliver left", 300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qz::StandardContainer parent(std::make_shared<qz::RenderPropertyList>(
            nullptr, qzsdk::createNewPropertyList(nullptr)));
        parent.setSize(600, 800);
        qz::VerticalLayoutPolicy policy;
        policy.beginLayout(parent, nullptr);
        auto first = sideFloat(parent, 0, 0, 250, 200, qz::FloatLayout::kLeft);
        auto second = sideFloat(parent, 250, 0, c.secondWidth, 120, qz::FloatLayout::kLeft);
        EXPECT_EQ(policy.placeFloat(parent, *first), nullptr);
        ASSERT_EQ(policy.placedFloats().size(), 1u);
        const qz::Container* lowest = policy.placeFloat(parent, *second);
        const uint32_t flags =
            qz::FloatLayout::floatFlags(*second->getPropertyList()->getProperties());
        const float left = first->getPositionOffsets().getNumber(qz::BoxEdges::kLeft);
        if (c.centred) {
            EXPECT_EQ(lowest, first.get());
            EXPECT_TRUE(policy.placedFloats().empty());
            EXPECT_EQ(flags, 0u);
            // 550 of 600 taken: both move right by half of the 50 left.
            EXPECT_FLOAT_EQ(left, 25);
            EXPECT_FLOAT_EQ(second->getPositionOffsets().getNumber(qz::BoxEdges::kLeft), 275);
        } else {
            EXPECT_EQ(lowest, nullptr);
            EXPECT_EQ(policy.placedFloats().size(), 2u);
            EXPECT_EQ(flags, qz::FloatLayout::kLeft);
            EXPECT_FLOAT_EQ(left, 0);
        }
        // A float of another kind is not grouped.
        auto centre = sideFloat(parent, 0, 0, 100, 50, qz::FloatLayout::kCenter);
        EXPECT_EQ(policy.placeFloat(parent, *centre), nullptr);
    }
}

}  // namespace
}  // namespace pagetest
