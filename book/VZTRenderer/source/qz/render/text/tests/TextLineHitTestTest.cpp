// Hit tests and range rectangles of laid-out lines over real fonts: a line of Latin text with
// an embedded Arabic phrase and a ligature, tapped at every character and measured over
// ranges that cross the change of direction.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qz/render/text/tests/StoryFlow.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;
using testing::px;
using testing::symbol;

// "The office of " السلام عليكم " in the first flight": Latin around an Arabic phrase, with
// the ffi ligature of the serif face.
const char* const kMixedLine =
    "The office of \u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 in the "
    "first flight";

class TextLineHitTestTest : public testing::RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        settings_ = std::make_shared<LayoutSettings>();
        settings_->dpi = 167;
        settings_->pageWidth.assign(900);
        settings_->pageHeight.assign(300);
        section_->setOwnLayoutSettings(settings_);
        auto base = qzsdk::createNewPropertyList(nullptr);
        base->setProperty(qzSymbol("font_size"), px(23));
        section_->setPropertyList(std::make_shared<RenderPropertyList>(section_.get(), base));
    }
    void TearDown() override {
        content_.reset();
        flow_.paragraphs.clear();
        RunFixture::TearDown();
    }

    // The paragraph laid out on one page, with a first-line indent; its first line.
    const TextLine* layOut(const std::string& text) {
        flow_.paragraphs.push_back(
            testing::makeStoryParagraph(text, 100, section_, [](qzsdk::__PropertyList& list) {
                list.setProperty(qzSymbol("font_size"), px(23));
                list.setProperty(qzSymbol("text_alignment"), symbol(qzSymbol("left")));
                list.setProperty(qzSymbol("text_indent"), px(30));
            }));
        flow_.state->setSection(section_);
        content_ = TextContent::create(style(23));
        content_->setSize(900, 300);
        content_->doLayout(nullptr, &flow_);
        for (Container* child : content_->getChildren(false)) {
            if (child != nullptr && child->getContentType() == 19)
                return static_cast<const TextLine*>(child);
        }
        return nullptr;
    }

    // The first character of the group (cluster) that holds c.
    static int32_t groupStart(const TextLine& line, int32_t c) {
        ParagraphCursor cursor(const_cast<TextLine&>(line), false);
        cursor.seekToCharacter(c);
        return cursor.groupFirstChar;
    }

    static uint32_t codeAt(const TextLine& line, int32_t c) {
        return (*line.characters)[static_cast<size_t>(c)].codePoint;
    }

    std::shared_ptr<RenderDocSection> section_ = std::make_shared<RenderDocSection>();
    std::shared_ptr<LayoutSettings> settings_;
    testing::StoryFlow flow_;
    std::unique_ptr<TextContent> content_;
};

TEST_F(TextLineHitTestTest, EveryCharacterIsFoundWhereItIsMeasured) {
    const TextLine* line = layOut(kMixedLine);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->firstChar, 0u);
    ASSERT_LT(line->glyphs->count, line->characters->size()) << "no ligature was formed";
    bool rightToLeft = false;
    for (const TextRun& run : line->getRuns()) rightToLeft |= run.isRightToLeft();
    ASSERT_TRUE(rightToLeft) << "the Arabic phrase makes no right-to-left run";

    // A tap in the middle of a character's box, given in the line's own coordinates (the
    // indent lies before the content box), finds that character's group.
    const float offset = line->getContentOffsetX();
    const float middle = line->getHeight() / 2;
    int tested = 0;
    for (int32_t c = 0; c <= static_cast<int32_t>(line->lastChar); ++c) {
        if (u_isUWhiteSpace(static_cast<UChar32>(codeAt(*line, c)))) continue;
        Rectangle box;
        ASSERT_EQ(line->getRangeBounds(c, 1, &box, true), 1);
        if (box.width < 1) continue;
        const Point at{offset + box.x + box.width / 2, middle};
        EXPECT_EQ(line->hitTestCharacter(at, false), groupStart(*line, c)) << c;
        qzsdk::Position position;
        ASSERT_TRUE(line->getPositionForPoint(at, position));
        EXPECT_EQ(position.getElementOffset().value(), static_cast<uint32_t>(groupStart(*line, c)))
            << c;
        ++tested;
    }
    EXPECT_GT(tested, 30);
}

TEST_F(TextLineHitTestTest, RightToLeftTextAndLigaturesMeasureByCluster) {
    const TextLine* line = layOut(kMixedLine);
    ASSERT_NE(line, nullptr);
    // Character indexes: "The office of " is 14 characters; the Arabic phrase follows.
    const int32_t arabic = 14;
    // Inside the Arabic words a later character lies further left (the zero-width alef that
    // the font puts after its lam ligature form shares the lam's left edge).
    int compared = 0;
    for (int32_t c = arabic; c < arabic + 11; ++c) {
        if (line->getCharacterRight(c) - line->getCharacterLeft(c) < 1 ||
            line->getCharacterRight(c + 1) - line->getCharacterLeft(c + 1) < 1) {
            continue;
        }
        EXPECT_LE(line->getCharacterRight(c + 1), line->getCharacterLeft(c) + 0.01) << c;
        ++compared;
    }
    EXPECT_GE(compared, 6);
    // The characters of the ffi ligature share its glyph's box, and a tap on any part of
    // that box finds the ligature's first character.
    const int32_t ffi = 5;  // "o" is 4
    ASSERT_EQ(groupStart(*line, ffi + 1), ffi);
    const auto ligature = line->getCharacterSpan(ffi, ffi);
    EXPECT_EQ(line->getCharacterSpan(ffi + 2, ffi + 2), ligature);
    EXPECT_GT(ligature.second - ligature.first, 10);
    const float offset = line->getContentOffsetX();
    for (float f : {0.1f, 0.5f, 0.9f}) {
        const float x = offset + ligature.first + f * (ligature.second - ligature.first);
        EXPECT_EQ(line->hitTestCharacter(Point{x, 5}, false), ffi) << f;
    }

    // A range from the Latin text into the Arabic phrase gives one box per stretch of one
    // direction, each covering exactly the characters it holds; a range that goes on into the
    // Latin text after the phrase takes the phrase into the Latin box.
    const auto span = [&](int32_t from, int32_t to) {
        float left = FLT_MAX;
        float right = -FLT_MAX;
        for (int32_t c = from; c <= to; ++c) {
            left = std::min(left, line->getCharacterLeft(c));
            right = std::max(right, line->getCharacterRight(c));
        }
        return std::make_pair(left, right);
    };
    std::vector<Rectangle> rects;
    line->getRectsForRange(ffi, arabic + 3, rects, false);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[0].x, span(ffi, arabic - 2).first, 0.01);
    EXPECT_NEAR(rects[0].right(), span(ffi, arabic - 2).second, 0.01) << "the space is left out";
    EXPECT_NEAR(rects[1].x, span(arabic, arabic + 3).first, 0.01);
    EXPECT_NEAR(rects[1].right(), span(arabic, arabic + 3).second, 0.01);
    rects.clear();
    const int32_t in = arabic + 13;  // "i" of "in"
    line->getRectsForRange(ffi, in + 1, rects, false);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].x, line->getCharacterLeft(ffi), 0.01);
    EXPECT_NEAR(rects[0].right(), line->getCharacterRight(in + 1), 0.01);
}

TEST_F(TextLineHitTestTest, TapsBesideTheTextAndOnSpaces) {
    const TextLine* line = layOut(kMixedLine);
    ASSERT_NE(line, nullptr);
    const float offset = line->getContentOffsetX();
    // Left of the first (left-to-right) run: its first character. Right of the last: its last.
    EXPECT_EQ(line->hitTestCharacter(Point{0, 5}, false), 0);
    int32_t last = static_cast<int32_t>(line->lastChar);
    while (u_isUWhiteSpace(static_cast<UChar32>(codeAt(*line, last)))) --last;
    EXPECT_EQ(line->hitTestCharacter(Point{offset + 2000, 5}, false), groupStart(*line, last));
    // The space after "The" gives the "e" before it, unless whole units are asked for.
    const Rectangle space = [&] {
        Rectangle r;
        line->getRangeBounds(3, 1, &r, true);
        return r;
    }();
    ASSERT_GT(space.width, 1);
    const Point onSpace{offset + space.x + space.width / 2, 5};
    EXPECT_EQ(line->hitTestCharacter(onSpace, false), 2);
    EXPECT_EQ(line->hitTestCharacter(onSpace, true), 3);
    // The space alone measures nothing unless kept; with the word before it the space is left
    // out of the box.
    Rectangle r;
    EXPECT_EQ(line->getRangeBounds(3, 1, &r, false), 1);
    EXPECT_EQ(r.width, 0);
    line->getRangeBounds(0, 4, &r, false);
    EXPECT_NEAR(r.right(), line->getCharacterRight(2), 0.01);
}

}  // namespace
}  // namespace qz
