// Keep rules of blocks: a text content that must not break, nested in another text content,
// goes to the next page whole when it does not fit in what is left here but fits on a page of
// its own; the first and last of sibling blocks keep to their neighbours.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/Structure.h"
#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;

// Exposes the trial of a content that must not break.
class TrialContent : public TextContent {
  public:
    using TextContent::TextContent;
    using TextContent::applySiblingRule;
    using TextContent::isBreakInsideAvoidTooLarge;
};

std::shared_ptr<qzsdk::Structure> avoidStructure(uint32_t id) {
    auto s = std::make_shared<qzsdk::Structure>(nullptr, 0);
    s->getPropertyList()->setProperty(qzSymbol("id"), qzsdk::PropertyValue::fromUnsignedInt(id));
    return s;
}

std::shared_ptr<RenderPropertyList> avoidStyle() {
    return std::make_shared<RenderPropertyList>(nullptr, qzsdk::createNewPropertyList(nullptr));
}

// Without every condition met the trial answers false before laying anything out: keep rules
// on, break_inside avoid, a current structure that does not float, horizontal text, content
// already placed, a text content as parent (the trial itself is checked over a book's
// structures with the nested blocks).
TEST(BreakInsideAvoid, OnlyANestedUnbreakableContentHoldingTextIsTried) {
    struct Case {
        const char* name;
        bool keepRules = true;
        bool avoid = true;
        bool floatingNext = false;
        bool vertical = false;
        bool holdsContent = true;
        bool textParent = true;
        float room = 400;      // the content's available height
        float page = 1000;     // the page's content height
        bool tooLarge = false;  // the answer
    } cases[] = {
        {"keep rules off", false, true, false, false, true, true, 400, 1000, false},
        {"may break", true, false, false, false, true, true, 400, 1000, false},
        {"the next structure floats", true, true, true, false, true, true, 400, 1000, false},
        {"vertical text", true, true, false, true, true, true, 400, 1000, false},
        {"nothing placed yet", true, true, false, false, false, true, 400, 1000, false},
        {"not inside a text content", true, true, false, false, true, false, 400, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::StoryFlow flow;
        auto section = std::make_shared<RenderDocSection>();
        flow.state = LayoutState::create(section);
        flow.state->keepRulesEnabled = c.keepRules;
        flow.state->setContentSize(600, c.page);
        // The block: three boxes of 300 pixels one under the other.
        auto block = avoidStructure(40);
        for (uint32_t i = 0; i < 3; ++i) {
            auto box = avoidStructure(41 + i);
            box->getPropertyList()->setProperty(
                qzSymbol("height"), qzsdk::PropertyValue::fromFloat(300, qzsdk::PropertyValue::px));
            block->appendChild(box);
        }
        auto next = avoidStructure(50);
        if (c.floatingNext) {
            next->getPropertyList()->setProperty(qzSymbol("float"),
                                                 qzsdk::PropertyValue::fromUnsignedInt(1));
        }
        flow.paragraphs = {nullptr};
        flow.blocks = {next};

        auto style = avoidStyle();
        if (c.avoid) style->setProperty(qzSymbol("break_inside"), testing::symbol(qzSymbol("avoid")), true);
        if (c.vertical) {
            style->setProperty(qzSymbol("writing_mode"), testing::symbol(qzSymbol("vertical_rl")),
                               true);
        }
        std::unique_ptr<Container> parent;
        if (c.textParent) {
            parent = TextContent::create(avoidStyle());
        } else {
            parent = std::make_unique<StandardContainer>(avoidStyle());
        }
        auto owned = std::make_unique<TrialContent>(style);
        TrialContent* content = owned.get();
        content->setStructure(block);
        content->setSize(600, c.room);
        content->setAvailableDimensions(600, c.room);
        if (c.holdsContent) content->addChild(new ImageContent(avoidStyle()));
        parent->addChild(owned.release());
        EXPECT_EQ(content->isBreakInsideAvoidTooLarge(&flow), c.tooLarge);
    }
}


// Of two or more siblings the first keeps with the next and the last with the previous, unless
// the block says otherwise itself; a single block, or one in the middle, gets nothing.
TEST(BreakInsideAvoid, TheFirstAndLastSiblingsKeepToTheirNeighbours) {
    struct Case {
        const char* name;
        size_t count;
        size_t index;
        bool ownBreakAfter;
        bool afterAvoid;
        bool beforeAvoid;
    } cases[] = {
        {"first of three", 3, 0, false, true, false},
        {"middle of three", 3, 1, false, false, false},
        {"last of three", 3, 2, false, false, true},
        {"first, setting break_after itself", 3, 0, true, false, false},
        {"alone", 1, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<qzsdk::IStructure>> siblings;
        for (size_t i = 0; i < c.count; ++i) siblings.push_back(avoidStructure(60 + static_cast<uint32_t>(i)));
        auto& block = *siblings[c.index];
        if (c.ownBreakAfter) {
            block.getPropertyList()->setProperty(qzSymbol("break_after"),
                                                 testing::symbol(qzSymbol("always")));
        }
        auto style = avoidStyle();
        TrialContent::applySiblingRule(siblings, block, *style);
        const auto avoided = [&style](qzsdk::SymbolID name) {
            const qzsdk::PropertyValue v = style->getProperties()->getProperty(name);
            return v.isSymbol() && v.getPayload() == qzSymbol("avoid");
        };
        EXPECT_EQ(avoided(qzSymbol("break_after")), c.afterAvoid);
        EXPECT_EQ(avoided(qzSymbol("break_before")), c.beforeAvoid);
    }
}

}  // namespace
}  // namespace qz
