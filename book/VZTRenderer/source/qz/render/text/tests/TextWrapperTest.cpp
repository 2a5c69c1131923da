// The text wrapper: a short text laid out at the wrap size and drawn into a canvas (a golden
// picture made here), its size settings, a caller's text read within its bound, writing
// modes, and range styles.
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextIterator.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextWrapperImpl.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;

class TextWrapperTest : public testing::RunFixture {};

TEST_F(TextWrapperTest, AShortTextIsLaidOutAndDrawn) {
    std::shared_ptr<__TextWrapper> wrapper = __TextWrapper::getTextWrapper();
    ASSERT_NE(wrapper, nullptr);
    float w = -1;
    float h = -1;
    wrapper->getSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(wrapper->usedFontFallback());
    const std::string text = "Down the Rabbit-Hole, and what Alice found there";
    wrapper->setText(text.c_str(), static_cast<int>(text.size()));
    wrapper->setSize(240, 200, 167);
    wrapper->setRangeProperty(qzSymbol("font_weight"), testing::symbol(qzSymbol("bold")), 0, 4);
    wrapper->layout();
    wrapper->getSize(&w, &h);
    // Lines of 18 px text within the wrap width, in a content of the wrap height.
    EXPECT_GT(w, 100);
    EXPECT_LE(w, 240.5f);
    EXPECT_FLOAT_EQ(h, 200);
    // Its words can be walked.
    auto iterator = wrapper->getTextIterator();
    ASSERT_NE(iterator, nullptr);
    TextWord word;
    ASSERT_EQ(iterator->next(&word), 1);
    EXPECT_EQ(word.length, 4u);
    EXPECT_FALSE(wrapper->usedFontFallback());

    __CairoCanvas canvas(260, 100, kBufferRGB24, nullptr, 0);
    canvas.fillWithColor(1, 1, 1, 1);
    wrapper->drawAt(canvas, 10, 10, true, true);
    testing::expectGoldenPicture(
        testing::sourceFolderOf(__FILE__) / "golden" / "text_wrapper" / "short_text.png",
        canvas.surface(), 24, 40);
}

TEST_F(TextWrapperTest, SizesTextBoundsAndWritingModes) {
    auto wrapper = TextWrapperImpl::create(45);
    EXPECT_EQ(wrapper->getWrapWidth(), 10000.0);
    // A zero keeps the current side.
    wrapper->setSize(300, 0, 167);
    wrapper->setSize(0, 200, 167);
    EXPECT_EQ(wrapper->getWrapWidth(), 300.0);
    EXPECT_EQ(wrapper->getWrapHeight(), 200.0);

    // A length of 0 reads up to the first 0 byte, and never more than 4096 bytes of a text
    // that has none (the buffer ends right after them).
    struct Case {
        std::vector<char> bytes;
        int length;
        uint32_t characters;
    } cases[] = {
        {{'a', 'b', 0, 'c'}, 0, 2},
        {{'a', 'b', 'c', 'd'}, 2, 2},  // the length given, no further
        {std::vector<char>(TextWrapperImpl::kMaxTextBytes, 'x'), 0, 4096},
        {std::vector<char>(TextWrapperImpl::kMaxTextBytes, 'x'), -1, 4096},
    };
    for (const Case& c : cases) {
        const auto bytes = std::make_unique<char[]>(c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.get());
        wrapper->setText(bytes.get(), c.length);
        EXPECT_EQ(wrapper->getRenderParagraph()->paragraph().charLength(), c.characters);
    }
    wrapper->setText(nullptr, 3);  // keeps the text
    EXPECT_EQ(wrapper->getRenderParagraph()->paragraph().charLength(), 4096u);

    // Vertical modes turn later properties; any other mode stays horizontal.
    struct Mode {
        qzsdk::SymbolID mode;
        qzsdk::SymbolID stored;
    } modes[] = {
        {qzSymbol("vertical_rl"), qzSymbol("vertical_rl")},
        {qzSymbol("horizontal_tb"), qzSymbol("horizontal_tb")},
        {qzSymbol("left"), qzSymbol("left")},
    };
    for (const Mode& m : modes) {
        wrapper->setProperty(qzSymbol("writing_mode"), testing::symbol(m.mode));
        EXPECT_EQ(wrapper->getBlockStyle()->getProperty(qzSymbol("writing_mode")).getPayload(),
                  m.stored);
    }
    wrapper->setProperty(qzSymbol("writing_mode"), testing::symbol(qzSymbol("vertical_rl")));
    wrapper->setProperty(qzSymbol("margin_top"), testing::px(7));
    // A quarter turn: the block's top is the text's right.
    EXPECT_FALSE(wrapper->getTextStyle()->getProperty(qzSymbol("margin_right")).isUnset());
    EXPECT_TRUE(wrapper->getTextStyle()->getProperty(qzSymbol("margin_top")).isUnset());

    // A companion shares the fonts and leaves them when it goes.
    auto companion = TextWrapperImpl::clone(*wrapper);
    EXPECT_EQ(companion->getBlockStyle()->getTextWrapper(),
              wrapper->getBlockStyle()->getTextWrapper());
}

}  // namespace
}  // namespace qz
