// The text frame of a text content: answers off a page, word iteration, the float_clear of
// the paragraph style in the band search, and the content's services.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextFrameAdapter.h"

namespace qz {
namespace {

// One column 300 wide; a left float covers the top 100 pixels up to x 200.
class Services : public TextContentServices {
  public:
    bool columnsHoldChild() const override { return false; }
    bool columnHasNoFootnotes(int32_t) const override { return true; }
    float getFootnoteSpacing() const override { return 0; }
    // Hands out the full column at the asked offset and reports failure from 1000 downwards, which
    // gives a search that keeps moving down a place to end.
    bool placeLineBox(text::LineSlot& slot, float height, float offset, bool) override {
        slot.columnIndex = 0;
        slot.x = 0;
        slot.y = offset;
        slot.width = 300;
        slot.height = height;
        return offset < 1000;
    }
    bool fitTextForced() const override { return false; }
    bool wrapsText() const override { return true; }
    Point contentBoxOffset() const override { return {}; }
    // The rectangle is the left float. When narrowSlot reports false, the flag list stays as it
    // was; otherwise one flag is added for the narrowed slot.
    bool narrowByExclusions(text::LineSlot& slot, std::vector<uint32_t>& flags) override {
        if (!text::narrowSlot(slot, Rectangle{0, 0, 200, 100}, 0)) return false;
        flags.push_back(0x1);
        return true;
    }
    bool centreFloatsAsBlocks(const text::LineSlot&) const override { return false; }
    bool continueFloatsFromPreviousPage(ILayoutState*) override { return true; }
    // Must agree with the rectangle in narrowByExclusions, whose bottom lies at 100: true at y 50,
    // false at y 100.
    bool hasExclusionBelow(ILayoutState*, float y) const override { return y < 100; }
    float getColumnsTotalWidth() const override { return 300; }
    int getColumnCount() const override { return 1; }
    float getAvailableWidth(const Container*) const override { return 300; }
    bool layoutNestedStructure(ILayoutState*, const std::shared_ptr<qzsdk::IStructure>&,
                               text::LineSlot&, LayoutResult&) override {
        return false;
    }
    Container* createInlineObjectContainer(ILayoutState*, const std::shared_ptr<qzsdk::IStructure>&,
                                           InlineObjectRecord*, const text::SizeLimits&, uint32_t,
                                           LayoutResult&) override {
        // Counting matters because the null returned here looks the same as a null from an adapter
        // that made no call.
        ++created;
        return nullptr;
    }
    int created = 0;
};

TEST(TextFrameAdapter, AnswersFromTheContentAndItsServices) {
    // The cast gives the null book a pointer type, so that the choice of constructor is settled by
    // that type.
    auto style =
        std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    // Set before the content is built, this symbol is what the test expects usesModelWordIteration
    // to answer true for.
    style->setProperty(qzsdk::qzSymbol("word_iteration_type"),
                       qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("model")), true);
    TextContent content(style);
    Services services;
    TextFrameAdapter frame(content, services);
    // The content was never put on a page, so the four page sizes below read FLT_MAX, meaning no
    // limit, and the scale is neutral.
    EXPECT_FALSE(frame.isOnPage());
    EXPECT_FALSE(frame.isListMarkerText());
    EXPECT_TRUE(frame.usesModelWordIteration());
    EXPECT_EQ(frame.getPageMarginHeight(), FLT_MAX);
    EXPECT_EQ(frame.getPageMarginWidth(), FLT_MAX);
    EXPECT_EQ(frame.getPageContentHeight(), FLT_MAX);
    EXPECT_EQ(frame.getPageContentWidth(), FLT_MAX);
    EXPECT_EQ(frame.getScale(), 1.0f);
    EXPECT_EQ(frame.getContentType(), 18);
    // These three answers come from the fake: 300 as it stands, true because 50 lies above the
    // float's bottom at 100, and a plain true.
    EXPECT_EQ(frame.getColumnsTotalWidth(), 300);
    EXPECT_TRUE(frame.hasExclusionBelow(nullptr, 50));
    EXPECT_TRUE(frame.continueFloatsFromPreviousPage(nullptr));

    auto paragraph =
        std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    const text::LineMeasure measure{20, 20};
    // Without float_clear the line may sit beside the float: at y 0 it still leaves 300 - 200 =
    // 100 of the column free.
    EXPECT_EQ(frame.getNextLineSlot({}, measure, paragraph, 50, false).y, 0);
    // The same call is repeated with this one property changed, so the different result can come
    // from nothing else.
    paragraph->setProperty(qzsdk::qzSymbol("qz.float_clear"),
                           qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("left")), true);
    const text::LineSlot cleared = frame.getNextLineSlot({}, measure, paragraph, 50, false);
    // Clearing the left side moves the search past the float's bottom at 100, and there the slot
    // gets back the full 300.
    EXPECT_GE(cleared.y, 100);
    EXPECT_EQ(cleared.width, 300);

    LayoutResult result;
    EXPECT_EQ(frame.createInlineObjectContainer(nullptr, nullptr, nullptr, {}, 0, result), nullptr);
    EXPECT_EQ(services.created, 0);  // no structure: nothing asked
}

}  // namespace
}  // namespace qz
