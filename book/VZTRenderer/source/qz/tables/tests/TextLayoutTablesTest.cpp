// The text layout's constant tables: style defaults, decoration descriptors, break tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "qz/fonts/Font.h"
#include "qz/fonts/FontSetup.h"
#include "qz/tables/LayoutConstants.h"
#include "qz/fonts/TextLayoutTables.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Pins the constant tables and small helpers that text layout reads: which characters stay
// together at a line break, the default style sets, the decoration descriptors and the range and
// property constants. Most tests walk a local array of cases and print the failing one. The
// decoration test is the one that needs a real font, so it sets up the font system, measures
// through a fixed run and shuts the system down again.
TEST(LineBreakTables, NumbersStayTogether) {
    // The order of the pair matters: a digit holds a following percent sign, but a percent sign
    // does not hold a following digit. Two separators in a row, such as '/' and ':', also stay
    // together, and 0x110000, one past the last code point, holds nothing.
    struct Case {
        uint32_t previous, next;
        bool together;
    } cases[] = {
        {'1', ',', true},       {',', '0', true},        {'2', '.', true},
        {'.', '5', true},       {'0', '%', true},        {'0', 0xB0, true},
        {'%', '5', false},      {'/', ':', true},        {'.', 'a', false},
        {'a', '1', false},      {'1', 'a', false},       {0x0663, 0x066A, true},
        {0x0663, 0x0664, true}, {0x066A, 0x0663, false}, {',', 0xFF10, true},
        {0x20AC, '1', false},   {'7', 0x2044, true},     {0x110000, '1', false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keepsNumberTogether(c.previous, c.next), c.together)
            << std::hex << c.previous << " " << c.next;
    }
}

// A pair has a direction: 0x3033 then 0x3035 is unbreakable, the reverse is not. Repeating a
// character is not enough either, as 'a' twice shows.
TEST(LineBreakTables, UnbreakablePairs) {
    struct Case {
        uint32_t first, second;
        bool unbreakable;
    } cases[] = {
        {0x2014, 0x2014, true},  {0x2014, '-', false},   {0x3033, 0x3035, true},
        {0x3035, 0x3033, false}, {0x3034, 0x3035, true}, {0x2026, 0x2026, true},
        {0xFE31, 0xFE30, false}, {'a', 'a', false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isUnbreakablePair(c.first, c.second), c.unbreakable)
            << std::hex << c.first << " " << c.second;
    }
    // The cases above sample the tables; the sizes catch an entry added or dropped elsewhere.
    EXPECT_EQ(infixSeparators().size(), 14u);
    EXPECT_EQ(postfixCharacters().size(), 20u);
    EXPECT_EQ(unbreakablePairs().size(), 8u);
}

TEST(StyleDefaults, SetsHoldTheirValuesInOrder) {
    const auto& text = textDefaults();
    // Stops the test here on a wrong size, since front() and back() need a set that is not empty.
    ASSERT_EQ(text.size(), 10u);
    EXPECT_EQ(text.front().name, qzSymbol("baseline_style"));
    EXPECT_EQ(text.front().value, PropertyValue::fromSymbol(qzSymbol("normal")));
    const StyleDefault& background = text.back();
    EXPECT_EQ(background.name, qzSymbol("text_background_color"));
    EXPECT_EQ(background.value.getKind(), 0x400u);
    // The low 25 bits set, which is 33554431.
    EXPECT_EQ(background.value.asInt(), (1 << 25) - 1);
    for (const auto& d : text) EXPECT_EQ(d.rule, StyleDefaultRule::kIfAbsent);

    const auto& line = lineHeightDefault();
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].value.getKind(), 0x103u);
    EXPECT_EQ(line[0].value.asFloat(), 1.0f);
    EXPECT_EQ(line[0].rule, StyleDefaultRule::kOverrideUnlessSet);

    const auto& annotation = annotationTextDefaults();
    ASSERT_EQ(annotation.size(), 12u);
    EXPECT_EQ(annotation[0].name, qzSymbol("font_size"));
    EXPECT_EQ(annotation[0].value.asFloat(), 0.5f);
    EXPECT_EQ(annotation[0].rule, StyleDefaultRule::kIfAbsent);
    EXPECT_EQ(annotation[1].name, qzSymbol("line_height"));
    // The entry that opens the text defaults comes third here, after the two entries specific to
    // annotations; 2 + 10 gives the 12 expected above.
    EXPECT_EQ(annotation[2].name, qzSymbol("baseline_style"));

    const auto& fitted = fittedTextDefaults();
    ASSERT_EQ(fitted.size(), 12u);
    EXPECT_EQ(fitted[0].name, qzSymbol("fit_width"));
    EXPECT_EQ(fitted[0].value, PropertyValue::True);
    // This entry has the plain override rule, unlike the text defaults, which apply only if
    // absent.
    EXPECT_EQ(fitted[0].rule, StyleDefaultRule::kOverride);

    const auto& reset = baselineReset();
    ASSERT_EQ(reset.size(), 2u);
    EXPECT_EQ(reset[1].name, qzSymbol("baseline_shift"));
    EXPECT_EQ(reset[1].value, PropertyValue::Zero);
    EXPECT_EQ(kJustificationThreshold, 1.321f);
}

TEST(StyleDefaults, InlineEdgesSplitLeftAndRight) {
    // Compares the whole set, in which order does not count; the right side is only sampled, by
    // one member and one name that must be missing.
    EXPECT_EQ(leftEdgeProperties(), (std::unordered_set<qzsdk::PropertyName>{
                                        qzSymbol("padding_left"), qzSymbol("margin_left"),
                                        qzSymbol("border_weight_left")}));
    EXPECT_EQ(rightEdgeProperties().count(qzSymbol("border_weight_right")), 1u);
    EXPECT_EQ(rightEdgeProperties().count(qzSymbol("padding_left")), 0u);
}

// A run at fixed positions over a real font instance.
class FixedRun : public IDecoratedRun {
  public:
    // Keeps the pointer without owning it, so the font instance must outlive the run. Null is
    // accepted and used below for a run without a font.
    explicit FixedRun(fontaccess::FontInstance* f) : m_font(f) {}
    // The three positions differ, so a descriptor that reads the wrong one fails the comparison.
    float underlinePosition() const override { return 3; }
    float overlinePosition() const override { return -9; }
    float lineThroughPosition() const override { return -4; }
    fontaccess::FontInstance* fontInstance() const override { return m_font; }

  private:
    fontaccess::FontInstance* m_font;
};

TEST(TextDecorations, DescriptorsReadTheirOwnPositionAndThickness) {
    // Has to come before getFactory() is used. The inner block makes the face and the instance go
    // out of scope before shutdown() runs.
    fontaccess::FontSetup::initialize(nullptr, false);
    {
        const auto font = std::filesystem::path(QZ_FONT_TEST_DATA) / "face-plain.ttf";
        auto face = fontaccess::FontSetup::getFactory()->createFont(
            "qzface", fontaccess::FontTraits(), font.lexically_normal().string());
        ASSERT_TRUE(face && face->hasFace()) << font;
        fontaccess::FontInstanceParams params;
        params.size = 40;
        auto instance = face->getInstance(params);
        ASSERT_TRUE(instance);
        const FixedRun run(instance.get());
        struct Case {
            const TextDecorationDescriptor& kind;
            const char* style;
            bool join, low;
            float position, thickness;
        } cases[] = {
            {underlineDecoration(), "underline", true, true, 3, instance->getUnderlineThickness()},
            {overlineDecoration(), "overline", true, false, -9, instance->getDecorationThickness()},
            {lineThroughDecoration(), "strikethrough", false, true, -4,
             instance->getStrikeoutThickness()},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(qzsdk::qzSymbolText(c.kind.styleProperty), c.style);
            // The property names follow a pattern: "underline" goes with "underline_color" and
            // "underline_weight".
            EXPECT_EQ(qzsdk::qzSymbolText(c.kind.colorProperty), std::string(c.style) + "_color");
            EXPECT_EQ(qzsdk::qzSymbolText(c.kind.weightProperty), std::string(c.style) + "_weight");
            EXPECT_EQ(c.kind.joinRuns, c.join) << c.style;
            EXPECT_EQ(c.kind.lowSide, c.low) << c.style;
            EXPECT_EQ(c.kind.position(run), c.position) << c.style;
            EXPECT_EQ(c.kind.thickness(run), c.thickness) << c.style;
        }
        // Without a font instance there is nothing to measure, and the thickness is 0 instead of a
        // null access.
        EXPECT_EQ(underlineDecoration().thickness(FixedRun(nullptr)), 0.0f);
    }
    fontaccess::FontSetup::shutdown();
}

// The result takes the larger start and the smaller end: {3, 7} and {5, 9} give {5, 7}. If either
// input is already empty, like {4, 2}, the result is {1, 0} whichever side it is on.
TEST(LayoutConstants, IndexRangesIntersect) {
    struct Case {
        IndexRange a, b, want;
    } cases[] = {
        {{3, 7}, {5, 9}, {5, 7}},
        {{3, 7}, {8, 9}, {8, 7}},  // empty, but not replaced by the empty constant
        {{4, 2}, {1, 9}, {1, 0}},
        {{1, 9}, {4, 2}, {1, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(intersectIndexRanges(c.a, c.b), c.want);
    EXPECT_TRUE(emptyIndexRange.isEmpty());
    EXPECT_EQ(emptyFloatInterval, (FloatInterval{0.0f, 0.0f}));
}

TEST(LayoutConstants, SharedValues) {
    // Two calls must return the same object, not merely equal ones.
    EXPECT_EQ(&identityAffineTransform(), &identityAffineTransform());
    EXPECT_EQ(identityAffineTransform(), (AffineTransform{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(chineseLocale(), icu::Locale("zh"));
    EXPECT_STREQ(internalUriScheme, "vzt");
    EXPECT_STREQ(uriPathSeparator, "/");
    EXPECT_EQ(selectionHandleScale, 22.0f);
    EXPECT_EQ(textRangeInitialValue, -1);
    EXPECT_EQ(noteViewerStyle.offset[1], -1.5f);

    const auto& scroll = scrollContainerDefaults();
    ASSERT_EQ(scroll.size(), 3u);
    EXPECT_EQ(scroll[0].value, PropertyValue::fromSymbol(qzSymbol("inset")));
    EXPECT_EQ(scroll[0].unlessAny.size(), 4u);
    // The number equals the line height default, 1.0, but the kind is 0x100 where that one has
    // 0x103, so the kind is checked on its own.
    EXPECT_EQ(scroll[1].value.getKind(), 0x100u);
    EXPECT_EQ(scroll[1].value.asFloat(), 1.0f);
    EXPECT_TRUE(scroll[2].unlessAny.empty());
}

TEST(LayoutConstants, TablePropertyListsEndWithZeroAndRepeatNothing) {
    struct Case {
        const std::vector<qzsdk::PropertyName>& list;
        size_t names;
    } cases[] = {{tableCellBoxProperties(), 38},
                 {tableBorderProperties(), 16},
                 {tableOuterLayoutProperties(), 22}};
    for (const Case& c : cases) {
        // The extra element is the closing zero, so 38 names make 39 entries. Stopping on a wrong
        // size also keeps back() and end() - 1 off an empty list.
        ASSERT_EQ(c.list.size(), c.names + 1);
        EXPECT_EQ(c.list.back(), 0u);
        // The closing zero is left out, and a repeated name would make the set smaller than the
        // count.
        const std::set<qzsdk::PropertyName> unique(c.list.begin(), c.list.end() - 1);
        EXPECT_EQ(unique.size(), c.names);
    }
    // Every border property a table cell moves is one the table content copies.
    for (qzsdk::PropertyName p : tableBorderProperties()) {
        // Both lists end with zero, so looking it up would prove nothing about the names.
        if (p == 0) continue;
        EXPECT_NE(std::find(tableCellBoxProperties().begin(), tableCellBoxProperties().end(), p),
                  tableCellBoxProperties().end());
    }
}

}  // namespace
}  // namespace qz
