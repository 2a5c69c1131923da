// Text layout utilities: glyph cluster queries, link and box decorations of a style, and the
// scaling of oversized paragraph spacing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {
namespace {

using TextLayoutUtils::GlyphCluster;
using TextLayoutUtils::LargeSpacingContext;

// Entries with one glyph per character and clusters as the marks give them ('[' start,
// ']' end, 'x' both, '.' neither).
struct Shaped {
    UnicodeEntryArray chars;
    GlyphEntryVector glyphs;
    // The glyph vector is sized from the text and filled by index, and marks is read at the same
    // index, so marks needs one sign for each character.
    Shaped(const std::u32string& text, const std::string& marks)
        : glyphs(static_cast<uint32_t>(text.size())) {
        for (size_t i = 0; i < text.size(); ++i) {
            UnicodeEntry e;
            e.codePoint = text[i];
            e.glyph = static_cast<int32_t>(i);
            const char m = marks[i];
            // The sign x passes both tests and so marks a cluster of a single character, while a
            // dot passes neither and leaves the character inside a cluster.
            if (m == '[' || m == 'x') e.flags |= kClusterStart;
            if (m == ']' || m == 'x') e.flags |= kClusterEnd;
            chars.push_back(e);
            // A non-zero id counts as a glyph that the font has. Tests set it to 0 to make the
            // glyph missing.
            glyphs[static_cast<uint32_t>(i)].glyphId = 7;
            // Glyph i covers the stretch from 10i to 10i + 10, which makes the extents of a
            // cluster easy to work out by hand.
            glyphs[static_cast<uint32_t>(i)].x = 10.0f * static_cast<float>(i);
            glyphs[static_cast<uint32_t>(i)].cellStart = 0;
            glyphs[static_cast<uint32_t>(i)].cellEnd = 10;
        }
    }
};

TEST(GlyphCluster, ExtendsToClusterBoundsAndAnswersQueries) {
    // Indices: 0 is a, 1 to 3 are e with two accents, 4 is the space, 5 to 7 are the keycap
    // sequence, 8 is the object placeholder and 9 is the kana.
    Shaped s(U"ae\u0301\u0302 1\uFE0F\u20E3\uFFFC\u3042", "x[.]x[.]xx");
    // Character 2 is in the middle of its cluster, so the constructor has to walk back to the
    // start mark at 1 and on to the end mark at 3.
    const GlyphCluster accented(2, s.chars, s.glyphs);
    EXPECT_EQ(accented.firstCharacter(), 1);
    EXPECT_EQ(accented.lastCharacter(), 3);
    EXPECT_EQ(accented.firstGlyph(), 1);
    EXPECT_EQ(accented.lastGlyph(), 3);
    // The left edge is the x of glyph 1, which is 10. The right edge is the x of glyph 3 plus its
    // cell end, 30 + 10 = 40.
    EXPECT_FLOAT_EQ(accented.leftExtent(), 10);
    EXPECT_FLOAT_EQ(accented.rightExtent(), 40);
    EXPECT_FALSE(accented.isSingleWhitespace());
    EXPECT_TRUE(GlyphCluster(4, s.chars, s.glyphs).isSingleWhitespace());
    // Bounds stop the extension.
    const GlyphCluster bounded(2, 2, 2, s.chars, s.glyphs);
    // Character 2 carries neither mark, so without the bounds this cluster would run from 1 to 3
    // like the one above.
    EXPECT_EQ(bounded.firstCharacter(), 2);
    EXPECT_EQ(bounded.lastCharacter(), 2);
    // A keycap sequence holds an enclosing mark: upright.
    EXPECT_EQ(GlyphCluster(6, s.chars, s.glyphs).verticalOrientation(), 0);
    EXPECT_EQ(GlyphCluster(0, s.chars, s.glyphs).verticalOrientation(), 1);  // Latin: rotated
    EXPECT_EQ(GlyphCluster(9, s.chars, s.glyphs).verticalOrientation(), 0);  // kana: upright
    EXPECT_EQ(TextLayoutUtils::verticalOrientationOf(0x3001), 3);  // ideographic comma: Tu
    EXPECT_EQ(TextLayoutUtils::verticalOrientationOf(0x30FC), 2);  // long vowel mark: Tr
    // Missing glyphs count unless the cluster is only a placeholder or controls.
    EXPECT_FALSE(accented.hasMissingGlyph());
    // The cluster was built before this change and still sees it, so it reads the glyph array it
    // was given and keeps no copy. That array has to outlive the cluster.
    s.glyphs[2].glyphId = 0;
    EXPECT_TRUE(accented.hasMissingGlyph());
    // Character 8 is U+FFFC, which stands for an inline object and needs no glyph of the font, so
    // an id of 0 is no loss.
    s.glyphs[8].glyphId = 0;
    EXPECT_FALSE(GlyphCluster(8, s.chars, s.glyphs).hasMissingGlyph());
    // Outside the arrays: an empty cluster.
    const GlyphCluster outside(40, s.chars, s.glyphs);
    // An empty cluster is expressed by a last index below the first. A loop from first to last
    // then does nothing, without a separate test.
    EXPECT_LT(outside.lastCharacter(), outside.firstCharacter());
    EXPECT_LT(outside.lastGlyph(), outside.firstGlyph());
}

// Covers when a link gets its line. An unset underline or none becomes solid, while a chosen style
// such as dashed is kept. In vertical text the language decides: 80 moves the line to the
// overline, 45 keeps the underline.
TEST(TextLayoutUtils, LinkAndBoxDecorations) {
    struct Case {
        bool link;
        // The value 0 means that the property is not set at all, which differs from setting it to
        // none.
        qzsdk::SymbolID underline;
        bool vertical;
        uint8_t language;
        qzsdk::SymbolID expectUnderline, expectOverline;
    } cases[] = {
        {true, 0, false, 45, textsym::kSolid, 0},
        {true, 0, true, 80, 0, textsym::kSolid},
        {true, 0, true, 45, textsym::kSolid, 0},
        {true, textsym::kNone, false, 45, textsym::kSolid, 0},
        {true, qzsdk::qzSymbol("dashed"), false, 45, qzsdk::qzSymbol("dashed"), 0},
        {false, 0, false, 45, 0, 0},
    };
    // An unset property has no symbol payload, so it is mapped to 0 and can be compared with the 0
    // in the expected columns.
    const auto symbolOf = [](const qzsdk::PropertyValue& v) -> qzsdk::SymbolID {
        return v.getKind() == qzsdk::PropertyValue::kSymbol ? v.getPayload() : 0;
    };
    for (const Case& c : cases) {
        RenderPropertyList list(static_cast<const qzsdk::IDigitalBook*>(nullptr));
        if (c.link) {
            list.setProperty(textsym::kLinkTo, qzsdk::PropertyValue::fromString("#n1", 3), true);
        }
        if (c.underline != 0) {
            list.setProperty(textsym::kUnderline, qzsdk::PropertyValue::fromSymbol(c.underline),
                             true);
        }
        // Called for the case without a link too, where it must leave underline, overline and fill
        // opacity alone.
        TextLayoutUtils::applyLinkDecoration(list, c.vertical, c.language);
        EXPECT_EQ(symbolOf(list.getProperty(textsym::kUnderline)), c.expectUnderline);
        EXPECT_EQ(symbolOf(list.getProperty(textsym::kOverline)), c.expectOverline);
        // Compares two truth values: the fill opacity is One exactly when the case is a link.
        EXPECT_EQ(list.getProperty(textsym::kFillOpacity) == qzsdk::PropertyValue::One, c.link);
    }

    // A new list for each name proves that one property alone is enough. The check before setting
    // it rules out a true answer that was there from the start.
    for (qzsdk::SymbolID name : textsym::kBoxDecorations) {
        RenderPropertyList list(static_cast<const qzsdk::IDigitalBook*>(nullptr));
        EXPECT_FALSE(TextLayoutUtils::hasBoxDecoration(list));
        list.setProperty(name, qzsdk::PropertyValue::fromUnsignedInt(1), true);
        EXPECT_TRUE(TextLayoutUtils::hasBoxDecoration(list)) << name;
    }
}

TEST(TextLayoutUtils, LengthsOfAStyle) {
    auto list =
        std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    const qzsdk::SymbolID left = qzsdk::qzSymbol("padding_left");
    const qzsdk::SymbolID top = qzsdk::qzSymbol("padding_top");
    // A property that is not set resolves to 0, as does the null list at the end, so callers need
    // no check of their own for either.
    EXPECT_EQ(TextLayoutUtils::resolveLength(list, 0, left), 0);
    list->setProperty(left, qzsdk::PropertyValue::fromFloat(7.5f, qzsdk::PropertyValue::px), true);
    // Top is set to a zero while left holds 7.5, so the turned lookup below can get 7.5 only by
    // reading the other side.
    list->setProperty(top, qzsdk::PropertyValue::Zero, true);
    EXPECT_FLOAT_EQ(TextLayoutUtils::resolveLength(list, 0, left), 7.5f);
    EXPECT_EQ(TextLayoutUtils::resolveLength(list, 0, top), 0);
    // Three quarter turns read the left side as the top.
    EXPECT_FLOAT_EQ(TextLayoutUtils::resolveLength(list, 3, top), 7.5f);
    EXPECT_EQ(TextLayoutUtils::resolveLength(nullptr, 0, left), 0);
}

// For unturned text the start is the left side and the end the right. Both are marked as set,
// since a side that is not set is a separate state.
LargeSpacingContext spacing(float outerStart, float outerEnd) {
    LargeSpacingContext c;
    c.outer.setSide(BoxEdges::kLeft, outerStart, BoxEdges::kSet);
    c.outer.setSide(BoxEdges::kRight, outerEnd, BoxEdges::kSet);
    return c;
}

TEST(TextLayoutUtils, LargeSpacingScalesDown) {
    const TextLayoutUtils::SpacingLimits standard;
    LargeSpacingContext c = spacing(200, 150);
    // The limit is 0.9 of the available 300, which is 270. The sides add up to 350, so both shrink
    // by 270 / 350: 200 becomes 154.29 and 150 becomes 115.71.
    c.scaleDownIfLarge(300, 300, 10, standard);
    // With an em of 10, 32 em are 320. Neither side passes that alone, but their sum of 350 does,
    // and side comes out as 0.
    EXPECT_EQ(c.side, 0);
    EXPECT_NEAR(c.outer.getNumber(BoxEdges::kLeft), 154.29f, 0.01f);
    EXPECT_NEAR(c.outer.getNumber(BoxEdges::kRight), 115.71f, 0.01f);
    EXPECT_NEAR(c.totalAbsolute(), 270, 0.01f);

    struct Case {
        float start, end, available;
        int side;
        bool scaled;
    } cases[] = {
        {400, 10, 300, 1, true},    // start beyond 32 em
        {10, 400, 300, 0, true},    // end beyond 32 em
        {140, 140, 300, 2, true},   // both within 32 em together
        {150, 120, 300, 2, false},  // exactly at the share: untouched
        {100, 100, 300, 2, false}, {100, 100, 0, 2, false},
    };
    for (const Case& k : cases) {
        LargeSpacingContext ctx = spacing(k.start, k.end);
        ctx.scaleDownIfLarge(k.available, 300, 10, standard);
        // Scaling is recognised by a smaller total. The margin of 0.01 keeps float rounding from
        // counting as a change.
        const bool scaled = ctx.totalAbsolute() < k.start + k.end - 0.01f;
        // Spacing within the share stays as it is and side stays 2. The available width of 0 needs
        // its own test, because 200 is not below a limit of 0 and yet must not be scaled.
        if (k.start + k.end <= 0.9f * k.available || k.available == 0) {
            EXPECT_FALSE(scaled);
            EXPECT_EQ(ctx.side, 2);
            continue;
        }
        EXPECT_EQ(ctx.side, k.side) << k.start << " " << k.end;
        EXPECT_EQ(scaled, k.scaled);
    }

    // Signs and shares survive; negative values shrink towards zero.
    LargeSpacingContext mixed = spacing(-40, 160);
    mixed.textIndent = 40;
    // The total counts sizes without their signs: 40 + 160 + 40 = 240. Reaching 120 takes a factor
    // of 0.5, which gives -20, 80 and an indent of 20.
    mixed.scaleDownProportionately(120);
    EXPECT_NEAR(mixed.outer.getNumber(BoxEdges::kLeft), -20, 0.001f);
    EXPECT_NEAR(mixed.outer.getNumber(BoxEdges::kRight), 80, 0.001f);
    EXPECT_NEAR(mixed.textIndent, 20, 0.001f);
    EXPECT_TRUE(mixed.outer.isSet(BoxEdges::kLeft));
    // With a total of 0 there is no ratio to scale by. The values must stay 0 and the sides must
    // not become marked as set.
    LargeSpacingContext zero;
    zero.scaleDownProportionately(10);
    EXPECT_EQ(zero.totalAbsolute(), 0);
    EXPECT_FALSE(zero.outer.isSet(BoxEdges::kLeft));
    // In vertical text the start is the top.
    LargeSpacingContext turned;
    turned.quarterTurns = 1;
    turned.outer.setSide(BoxEdges::kTop, 30, BoxEdges::kSet);
    // Start and end go through the rotation for reading and for writing: after one quarter turn
    // getStart reads the top and setEnd writes the bottom.
    EXPECT_EQ(turned.getStart(), 30);
    turned.setEnd(5);
    EXPECT_EQ(turned.outer.getNumber(BoxEdges::kBottom), 5);
}

}  // namespace
}  // namespace qz
