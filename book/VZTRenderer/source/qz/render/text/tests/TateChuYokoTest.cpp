// Recognising combined (horizontal-in-vertical) text in styles and containers.
#include <gtest/gtest.h>

#include <memory>

#include "qz/render/text/TateChuYoko.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/ParagraphFixture.h"

namespace qz::testing {
namespace {

using qzsdk::qzSymbol;

// The style helper here gives each test a fresh property list, so containers in one test never
// share a style object.
class TateChuYokoTest : public ParagraphFixture {
  protected:
    // Gives three distinct styles: "all" sets the symbol all, another string sets none, and
    // nullptr leaves text_combine unset, which has to count as not combined.
    std::shared_ptr<RenderPropertyList> combining(const char* value) {
        auto s = style();
        if (value != nullptr) {
            s->setProperty(qzSymbol("text_combine"),
                           symbol(std::string(value) == "all" ? qzSymbol("all") : qzSymbol("none")),
                           false);
        }
        return s;
    }
};

TEST_F(TateChuYokoTest, OnlyTextCombineAllCombines) {
    EXPECT_TRUE(isTextCombineAll(*combining("all")));
    // The overload taking the underlying properties has to agree with the one taking the render
    // list.
    EXPECT_TRUE(isTextCombineAll(*combining("all")->getProperties()));
    EXPECT_FALSE(isTextCombineAll(*combining("none")));
    EXPECT_FALSE(isTextCombineAll(*combining(nullptr)));
}

TEST_F(TateChuYokoTest, CombinedContainersAreTextContentsOrLines) {
    TextContent content(combining("all"));
    TextLine line(combining("all"));
    DropcapContainer dropcap(combining("all"));
    TextContent plain(combining("none"));
    EXPECT_TRUE(isTcyContainer(&content));
    EXPECT_TRUE(isTcyContainer(&line));
    // This drop cap has the same combining style as the accepted content and line, so it is
    // refused for its kind of container alone.
    EXPECT_FALSE(isTcyContainer(&dropcap));
    EXPECT_FALSE(isTcyContainer(&plain));
    EXPECT_FALSE(isTcyContainer(nullptr));
}

TEST_F(TateChuYokoTest, InnerLineLookupNeedsALineInABook) {
    const qzsdk::Position at(5, qzsdk::ElementOffset::scalar(0));
    TextContent content(combining("all"));
    TextLine line(style());
    EXPECT_EQ(getTcyTextLineAtPosition(nullptr, at), nullptr);
    // The content combines but is not a line, so the lookup answers null for it.
    EXPECT_EQ(getTcyTextLineAtPosition(&content, at), nullptr);
    EXPECT_EQ(getTcyTextLineAtPosition(&line, at), nullptr);  // no book to ask
}

}  // namespace
}  // namespace qz::testing
