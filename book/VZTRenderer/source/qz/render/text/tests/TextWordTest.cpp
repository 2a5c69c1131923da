// Reading positions of text units and glyph outlines of glyph chunks.
#include <gtest/gtest.h>

#include "RunFixture.h"
#include "qz/render/text/TextWord.h"

namespace qz {
namespace {

TEST(TextWord, PositionsOfUnits) {
    struct Case {
        uint32_t start;
        uint32_t length;
        uint8_t storyline;
        uint32_t wantStart, wantEnd;
    } cases[] = {
        {40, 5, 1, 40, 44},
        {40, 1, 1, 40, 40},
        {40, 0, 1, 40, 39},  // an empty unit ends one before it starts
        {40, 5, 0, 0, 0},    // a running header: offset 0 at both ends
        {40, 70000, 1, 40, 70039},  // a unit longer than 16 bits count
    };
    for (const Case& c : cases) {
        TextWord w;
        w.elementId = 7;
        w.startOffset = c.start;
        w.length = c.length;
        w.isStorylineContent = c.storyline;
        EXPECT_EQ(w.start().getElementID(), 7u);
        EXPECT_TRUE(w.start().getElementOffset() == qzsdk::ElementOffset::scalar(c.wantStart));
        EXPECT_TRUE(w.end().getElementOffset() == qzsdk::ElementOffset::scalar(c.wantEnd));
    }
}

class GlyphChunkTest : public testing::RunFixture {};

TEST_F(GlyphChunkTest, OutlinesOfGlyphsInsideTheChunk) {
    paragraph(U"ab");
    auto s = style();
    TextRun r = run(s, 0, 1);
    const auto font = r.getFontInstance();
    ASSERT_TRUE(font);
    (*glyphs)[0].glyphId = static_cast<int32_t>(font->getGlyphIndex('o'));
    (*glyphs)[1].glyphId = static_cast<int32_t>(font->getGlyphIndex(' '));
    GlyphChunk chunk;
    chunk.glyphs = glyphs->data();
    chunk.glyphCount = 2;
    chunk.run = &r;
    EXPECT_EQ(chunk.getGlyphOutline(-1), nullptr);
    EXPECT_EQ(chunk.getGlyphOutline(2), nullptr);
    fontaccess::GlyphOutline* o = chunk.getGlyphOutline(0);
    ASSERT_NE(o, nullptr);
    EXPECT_GT(o->pointCount, 0u);
    EXPECT_GE(o->contourCount, 2u);  // the letter o has an inner contour
    fontaccess::GlyphOutline* again = chunk.getGlyphOutline(0);
    EXPECT_EQ(again, o);  // the same record, cleared and filled again
    EXPECT_GE(again->contourCount, 2u);
}

}  // namespace
}  // namespace qz
