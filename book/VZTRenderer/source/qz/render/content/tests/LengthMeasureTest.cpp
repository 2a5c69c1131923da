// Style lengths resolved to pixels: every unit at several dots per inch and view sizes, with
// and without a property list, and box sides read, resolved, scaled and fitted.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <functional>
#include <string>

#include "StyleTestSupport.h"
#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/base/RenderLog.h"

namespace qz {
namespace {

using namespace qz::testing;

// Checks how a style length becomes pixels, first as a single value and then as the side of a box.
// A property value carries its unit in its kind. The measure context supplies what relative units
// need: the length that percentages refer to and, through its property list, the dpi and the view
// size. Box sides store a number with a unit byte of their own, are filled from properties, and
// are turned into pixels by a later resolve step. The last tests shrink lengths to an available
// size and read values inherited through a section's page list.
constexpr qzsdk::PropertyName kViewWidth = qzSymbol("PRIVATE_view_width");
constexpr qzsdk::PropertyName kViewHeight = qzSymbol("PRIVATE_view_height");

// Builds a value from its raw parts, so that the tests can also form kinds without a named helper.
// The low bits hold the unit code, the float bit marks the number format, and the payload is the
// bit pattern of the float, not a converted integer.
PropertyValue unit(float n, int code) {
    return PropertyValue(PropertyValue::kFloatBit | static_cast<uint32_t>(code),
                         std::bit_cast<uint32_t>(n));
}
// Integer counterpart of unit(): the same unit code under the integer bit, with the number itself
// as payload. The two forms are not treated alike for every code; code 6 is accepted as a float
// and reported as an integer.
PropertyValue intUnit(int n, int code) {
    return PropertyValue(PropertyValue::kIntegerBit | static_cast<uint32_t>(code),
                         static_cast<uint32_t>(n));
}

// Returns what the body writes to standard output, which is where the log messages are expected.
// Google Test allows one capture at a time, so calls must not be nested. A failed expectation
// inside the body prints to the same stream and so also spoils the compared text.
std::string captured(const std::function<void()>& body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

TEST(AsMeasure, UnitsWithoutAListUseFixedSizes) {
    // A default context measures percentages against 100, so 50% gives 50; against the 600 of the
    // other context it gives 300. The cases hold references to both contexts, which therefore have
    // to be declared before the table.
    const MeasureContext none;
    const MeasureContext wide(static_cast<const RenderPropertyList*>(nullptr), 600.0f);
    struct Case {
        PropertyValue value;
        const MeasureContext& context;
        float expected;
    } cases[] = {
        {unit(7, 0), none, 7},      {intUnit(7, 0), none, 7},  {unit(12, 1), none, 12},
        {intUnit(36, 1), none, 36}, {unit(50, 2), none, 50},   {unit(50, 2), wide, 300},
        {unit(2, 3), none, 24},     {unit(1, 5), none, 15.6f}, {unit(1, 4), none, 3.6f},
        {unit(1, 8), none, 3},      {unit(1, 7), none, 12},    {intUnit(2, 7), none, 24},
        {unit(10, 9), none, 0},     {unit(10, 12), none, 0},   {PropertyValue::Unset, none, 0},
        {unit(3, 6), none, 0},
    };
    // Without a list there is no view size, so codes 9 and 12 give 0. Points equal pixels here
    // because the dpi falls back to 72, and the font-relative codes use fixed factors: code 3
    // makes 2 into 24, and code 5 makes 1 into 15.6.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(asMeasure(c.value, c.context), c.expected)
            << "kind " << c.value.getKind() << " payload " << c.value.getPayload();
    }
}

TEST(AsMeasure, PointsFollowTheListsDpi) {
    // Points scale by dpi / 72, so 12pt is 16 pixels at 96 dpi and 50 at 300. Pixel values must
    // stay at 12 whatever the dpi.
    for (int dpi : {72, 96, 167, 300}) {
        auto list = newList();
        list->setDpi(dpi);
        const MeasureContext context(list, 100.0f);
        EXPECT_FLOAT_EQ(asMeasure(pt(12), context), 12.0f * static_cast<float>(dpi) / 72.0f);
        EXPECT_FLOAT_EQ(asMeasure(px(12), context), 12.0f);
        EXPECT_EQ(context.getDpi(), dpi);
    }
    auto list = newList();
    list->setDpi(0);  // unset: 72
    EXPECT_FLOAT_EQ(asMeasure(pt(12), MeasureContext(list, 0)), 12.0f);
}

TEST(AsMeasure, ViewportUnitsReadTheViewSize) {
    // Codes 9 and 10 take a percentage of the view width and height, 11 and 12 of the smaller and
    // larger of the two. When one size is absent, 11 and 12 use the other, so 10 units of an 800
    // high view give 80, whereas 9 and 10 give 0 without their own size. Fractions of the view
    // size are kept: 10% of 1072.6 is 107.26.
    struct Case {
        float width;   // < 0: absent
        float height;  // < 0: absent
        int code;
        float expected;
    } cases[] = {
        {1072.6f, 1448, 9, 107.26f},
        {1072.6f, 1448, 10, 144.8f},
        {1072.6f, 1448, 11, 107.26f},
        {1072.6f, 1448, 12, 144.8f},
        {-1, 800, 11, 80},
        {-1, 800, 12, 80},
        {600, -1, 11, 60},
        {600, -1, 10, 0},
        {-1, 800, 9, 0},
        {-1, -1, 11, 0},
        {-1, -1, 12, 0},
        {0, 0, 12, 0},
    };
    for (const Case& c : cases) {
        auto list = newList();
        // A negative size leaves the property out altogether. That keeps an absent size distinct
        // from a view size of 0, which the last case sets.
        if (c.width >= 0) set(*list, kViewWidth, px(c.width));
        if (c.height >= 0) set(*list, kViewHeight, px(c.height));
        EXPECT_FLOAT_EQ(asMeasure(unit(10, c.code), MeasureContext(list, 100)), c.expected)
            << c.width << " x " << c.height << " unit " << c.code;
    }
}

TEST(AsMeasure, ViewSizeIsInheritedFromTheParent) {
    auto parent = newList();
    set(*parent, kViewWidth, px(800));
    auto child = newList();
    child->setParent(parent);
    // The child has no view size of its own, so half of the parent's 800 shows that the lookup
    // climbs to the parent list.
    EXPECT_FLOAT_EQ(asMeasure(unit(50, 9), MeasureContext(child, 100)), 400.0f);
}

TEST(AsMeasure, UnknownKindsAreReportedOnce) {
    // Messages appear at level 2 and are silent at level 1. The level outlives the test, which is
    // why it is set to 2 again at the end.
    setLogLevel(2);
    EXPECT_EQ(captured([] { EXPECT_EQ(asMeasure(PropertyValue::Unset, MeasureContext()), 0); }),
              "");
    // A float of code 6 quietly measures 0, while the integer form of the same code gives 0 and
    // writes a message. The reported number is the whole kind, format bit included: 1024 + 6 =
    // 1030.
    EXPECT_EQ(captured([] { EXPECT_EQ(asMeasure(unit(3, 6), MeasureContext()), 0); }), "");
    EXPECT_EQ(captured([] { EXPECT_EQ(asMeasure(intUnit(3, 6), MeasureContext()), 0); }),
              "QZ-ERROR:   PropertyValue::asMeasure unknown type 1030\n");
    EXPECT_EQ(captured([] { asMeasure(symbol("auto"), MeasureContext()); }),
              "QZ-ERROR:   PropertyValue::asMeasure unknown type 5\n");
    EXPECT_EQ(captured([] { asMeasure(PropertyValue::fromUnsignedInt(5), MeasureContext()); }),
              "QZ-ERROR:   PropertyValue::asMeasure unknown type 1037\n");
    setLogLevel(1);
    EXPECT_EQ(captured([] { asMeasure(intUnit(3, 6), MeasureContext()); }), "");
    setLogLevel(2);
}

// A unit byte counts only with its 0x80 bit set. Without that bit, or with the 0x40 bit for auto,
// the length is 0 whatever the number says. The low bits then choose the unit: 0x81 takes 10% of
// 200, which is 20, and 0x82 multiplies by 12. Low bits without a factor, as in 0x87 and 0x8F,
// pass the number through unchanged.
TEST(ResolveLength, UnitBytes) {
    const MeasureContext context(static_cast<const RenderPropertyList*>(nullptr), 200.0f);
    struct Case {
        unsigned char unit;
        float expected;
    } cases[] = {
        {0x00, 0},   {0x40, 0},   {0xC0, 0},  {0x80, 10}, {0x81, 20}, {0x82, 120},
        {0x83, 120}, {0x84, 156}, {0x85, 36}, {0x86, 30}, {0x87, 10}, {0x8F, 10},
    };
    for (const Case& c : cases) {
        // The cast makes a failure print the byte as a number; an unsigned char would be streamed
        // as a character.
        EXPECT_FLOAT_EQ(resolveLength(10, c.unit, context), c.expected) << int(c.unit);
    }
}

// Reads one side, margin_top, from the value through an unrotated view.
BoxEdges readTop(std::shared_ptr<RenderPropertyList> const& list, PropertyValue const& value,
                 BoxEdges box = BoxEdges()) {
    set(*list, qzSymbol("margin_top"), value);
    // The box is a copy, so a caller can pass a prepared box and still compare it with the result.
    // The unset default makes the three sides that have no property keep what the copy held.
    BoxEdges::readFromProperties(box, OrientedPropertyList(list), qzSymbol("margin_top"),
                                 qzSymbol("margin_left"), qzSymbol("margin_bottom"),
                                 qzSymbol("margin_right"), PropertyValue::Unset);
    return box;
}

TEST(BoxEdges, SidesKeepTheirUnitsOrBecomePixels) {
    // Points and view units become pixels on reading, so 36pt at 100 dpi is stored as 50 with byte
    // 0x80. Percentages and font-relative units keep their number and wait for the resolve step.
    // The unit byte has its own numbering: property code 7 becomes 0x83 and code 4 becomes 0x85.
    // Auto is stored as 0x40 without the set bit, and values that are not lengths clear the side
    // to 0x00.
    struct Case {
        PropertyValue value;
        float number;
        unsigned char unit;
    } cases[] = {
        {px(5), 5, 0x80},
        {intUnit(5, 0), 5, 0x80},
        {pt(36), 50, 0x80},
        {pct(20), 20, 0x81},
        {unit(2, 3), 2, 0x82},
        {unit(2, 7), 2, 0x83},
        {unit(2, 5), 2, 0x84},
        {unit(2, 4), 2, 0x85},
        {unit(2, 8), 2, 0x86},
        {unit(2, 6), 2, 0x87},
        {intUnit(2, 6), 0, 0x00},
        {unit(10, 9), 107.2f, 0x80},
        {unit(10, 10), 144.8f, 0x80},
        {unit(10, 11), 107.2f, 0x80},
        {unit(10, 12), 144.8f, 0x80},
        {symbol("auto"), 0, 0x40},
        {symbol("none"), 0, 0x00},
        {testing::text("12px"), 0, 0x00},
    };
    for (const Case& c : cases) {
        auto list = newList();
        // View sizes lose their fraction here, unlike in asMeasure: 1072.6 counts as 1072, so 10
        // units give 107.2, and 1448.9 counts as 1448, giving 144.8.
        list->setDpi(100);
        set(*list, kViewWidth, px(1072.6f));
        set(*list, kViewHeight, px(1448.9f));
        const BoxEdges box = readTop(list, c.value);
        EXPECT_FLOAT_EQ(box.getNumber(BoxEdges::kTop), c.number) << c.value.getKind();
        EXPECT_EQ(box.getUnit(BoxEdges::kTop), c.unit) << c.value.getKind();
    }
}

TEST(BoxEdges, UnsetValuesAndMissingViewSizesLeaveOrClearTheSide) {
    auto list = newList();
    BoxEdges before;
    before.setSide(BoxEdges::kTop, 9, 0x81);
    // An absent property with an unset default leaves the side as it was.
    BoxEdges::readFromProperties(before, OrientedPropertyList(list), qzSymbol("margin_top"),
                                 qzSymbol("margin_left"), qzSymbol("margin_bottom"),
                                 qzSymbol("margin_right"), PropertyValue::Unset);
    EXPECT_EQ(before.getUnit(BoxEdges::kTop), 0x81);
    // vmax needs both view sizes: the number stays, the side is no longer set.
    set(*list, kViewHeight, px(800));
    // Only the height is known here. asMeasure would fall back to that one size, but a box side is
    // cleared instead, so code must check the unit byte and not rely on the number left behind.
    const BoxEdges after = readTop(list, unit(10, 12), before);
    EXPECT_FLOAT_EQ(after.getNumber(BoxEdges::kTop), 9);
    EXPECT_EQ(after.getUnit(BoxEdges::kTop), 0x00);
    // A default given for absent properties is read like a value.
    BoxEdges defaulted;
    BoxEdges::readFromProperties(defaulted, OrientedPropertyList(newList()), qzSymbol("margin_top"),
                                 qzSymbol("margin_left"), qzSymbol("margin_bottom"),
                                 qzSymbol("margin_right"), px(3));
    // All four properties are absent, so each side must have received the default of 3 pixels.
    for (int side = 0; side < 4; ++side) EXPECT_EQ(defaulted.getUnit(side), 0x80);
}

TEST(BoxEdges, NamesAreReadInTheirOwnSidesAndUnderTurns) {
    auto list = newList();
    set(*list, qzSymbol("padding_top"), px(1));
    set(*list, qzSymbol("padding_right"), px(2));
    set(*list, qzSymbol("padding_bottom"), px(3));
    set(*list, qzSymbol("padding_left"), px(4));
    const RenderPropertyList* raw = list.get();
    // Sides are indexed 0 top, 1 right, 2 bottom, 3 left, and the paddings are numbered 1 to 4 in
    // that order. A turn shifts the index by one, wrapping with & 3: with one turn, side 0 reads
    // the right padding, 2, and side 3 reads the top padding, 1. The names are passed as top,
    // left, bottom, right, which is not the index order.
    for (int turns = 0; turns < 4; ++turns) {
        BoxEdges box;
        BoxEdges::readFromProperties(box, raw, turns, qzSymbol("padding_top"),
                                     qzSymbol("padding_left"), qzSymbol("padding_bottom"),
                                     qzSymbol("padding_right"), PropertyValue::Unset);
        for (int side = 0; side < 4; ++side) {
            EXPECT_FLOAT_EQ(box.getNumber(side), float(((side + turns) & 3) + 1))
                << "turns " << turns << " side " << side;
        }
    }
}

TEST(BoxEdges, ResolveScaledKeepsThinSidesAndFloorsAtTwo) {
    BoxEdges box;
    box.setSide(BoxEdges::kTop, 10, 0x80);
    box.setSide(BoxEdges::kRight, 3, 0x80);
    box.setSide(BoxEdges::kBottom, 1.5f, 0x80);
    box.setSide(BoxEdges::kLeft, -4, 0x80);
    const MeasureContext context;
    // Halving takes 10 to 5, but 3 would become 1.5 and is held at 2. A side that starts below 2
    // keeps its 1.5, and a negative side is scaled without a floor, from -4 to -2.
    box.resolveUniformScaled(context, context, 0.5f);
    EXPECT_FLOAT_EQ(box.getNumber(BoxEdges::kTop), 5);
    EXPECT_FLOAT_EQ(box.getNumber(BoxEdges::kRight), 2);
    EXPECT_FLOAT_EQ(box.getNumber(BoxEdges::kBottom), 1.5f);
    EXPECT_FLOAT_EQ(box.getNumber(BoxEdges::kLeft), -2);

    BoxEdges mixed;
    mixed.setSide(BoxEdges::kTop, 10, 0x81);    // 10% of the vertical 300
    mixed.setSide(BoxEdges::kLeft, 10, 0x81);   // 10% of the horizontal 100
    mixed.setSide(BoxEdges::kRight, 0, 0x40);   // auto: not set, stays
    mixed.setSide(BoxEdges::kBottom, 0, 0xC0);  // set and auto: an absolute 0
    const MeasureContext horizontal(static_cast<const RenderPropertyList*>(nullptr), 100);
    const MeasureContext vertical(static_cast<const RenderPropertyList*>(nullptr), 300);
    // Top and bottom use the vertical context and the second scale, left and right the horizontal
    // context and the first. The top is therefore 30 * 2 = 60 and the left 10 * 1 = 10.
    mixed.resolveScaled(horizontal, vertical, 1.0f, 2.0f);
    EXPECT_FLOAT_EQ(mixed.getNumber(BoxEdges::kTop), 60);
    EXPECT_FLOAT_EQ(mixed.getNumber(BoxEdges::kLeft), 10);
    EXPECT_EQ(mixed.getUnit(BoxEdges::kRight), 0x40);
    EXPECT_EQ(mixed.getUnit(BoxEdges::kBottom), 0x80);
    EXPECT_FLOAT_EQ(mixed.getNumber(BoxEdges::kBottom), 0);
}

TEST(BoxEdges, OffsetsAndRemainingSizes) {
    BoxEdges box;
    box.setSide(BoxEdges::kTop, 20, 0x81);
    // The offset is added to the stored number and the side is marked as pixels. The 20% is not
    // resolved first, so the top becomes 20 + 7 = 27, and the unset left side starts from 0.
    box.offsetTopLeft(5, 7);
    EXPECT_FLOAT_EQ(box.getNumber(BoxEdges::kTop), 27);
    EXPECT_EQ(box.getUnit(BoxEdges::kTop), 0x80);
    EXPECT_FLOAT_EQ(box.getNumber(BoxEdges::kLeft), 5);
    EXPECT_EQ(box.getUnit(BoxEdges::kLeft), 0x80);

    BoxEdges sides;
    sides.setSide(BoxEdges::kLeft, 10, 0x80);
    const MeasureContext context(static_cast<const RenderPropertyList*>(nullptr), 200);
    // A remaining size needs both opposite sides; with only the left one set the result is unset,
    // not a partial width.
    EXPECT_TRUE(sides.remainingWidth(context).isUnset());
    sides.setSide(BoxEdges::kRight, 5, 0x81);
    // 200 less 10 pixels and less 5% of 200 leaves 180.
    EXPECT_EQ(sides.remainingWidth(context), px(180));
    EXPECT_TRUE(sides.remainingHeight(context).isUnset());

    // The sum adds the stored numbers without looking at units: 10 + 5 = 15, although the 5 is
    // still a percentage.
    EXPECT_FLOAT_EQ(sides.getHorizontalSides(), 15);
    EXPECT_FLOAT_EQ(sides.getLogicalSide(BoxEdges::kTop, 3), 10);  // top lies on the left
    sides.setLogicalAfter(1, 4);                                   // bottom lies on the left
    EXPECT_FLOAT_EQ(sides.getLeft(), 4);
}

TEST(FitLengthsInto, ScalesDownToTheAvailableLength) {
    const std::vector<qzsdk::PropertyName> names{qzSymbol("width"), qzSymbol("height")};
    struct Case {
        float a, b, available;
        std::vector<float> minimums;
        float wantA, wantB;
    } cases[] = {
        {300, 100, 200, {}, 150, 50},  {300, 100, 200, {0, 80}, 150, 80},
        {300, 100, 400, {}, 300, 100}, {300, 100, -1, {}, 300, 100},
        {300, 100, 200, {0}, 150, 50},  // a short list counts as none for the rest
    };
    // 300 and 100 need 400, so an available 200 halves both. A minimum is applied after scaling
    // and its excess is not taken from the other length: 150 and 80 together exceed 200. Lengths
    // that already fit stay as they are, and a negative available length turns fitting off.
    for (const Case& c : cases) {
        auto list = newList();
        set(*list, qzSymbol("width"), px(c.a));
        set(*list, qzSymbol("height"), px(c.b));
        OrientedPropertyList view(list);
        fitLengthsInto(names, MeasureContext(list, 100), view, c.available, c.minimums);
        EXPECT_FLOAT_EQ(view.getProperty(qzSymbol("width")).asFloat(), c.wantA);
        EXPECT_FLOAT_EQ(view.getProperty(qzSymbol("height")).asFloat(), c.wantB);
    }
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

using namespace qz::testing;

// Lengths of a list inside a section: the section's dpi for points, the view size inherited
// from the section's page list, and defaults for absent properties.
TEST(AsMeasure, InheritedValuesInsideASection) {
    for (int dpi : {96, 167, 300}) {
        // The page refers to the section by address, so the section is declared before the lists
        // and is destroyed after them.
        SectionWithSettings section(dpi);
        auto page = newList();
        page->setRenderContext(&section.section);
        set(*page, qzSymbol("PRIVATE_view_width"), px(758));
        set(*page, qzSymbol("PRIVATE_view_height"), px(1024));
        auto block = newList();
        // The block gets no dpi, section or view size of its own; what it measures with must come
        // through this link. At 300 dpi its 12pt are 50 pixels, and 10 units of the smaller view
        // side, 758, are 75.8.
        block->setParent(page);
        const OrientedPropertyList view(block);
        const MeasureContext context(block, 400.0f);
        struct Case {
            PropertyValue value;
            float expected;
        } cases[] = {
            {pt(12), static_cast<float>(12.0 * (1.0 / 72.0) * dpi)},
            {px(12), 12},
            {pct(25), 100},
            {PropertyValue::fromFloat(10, PropertyValue::vw), 75.8f},
            {PropertyValue::fromFloat(10, PropertyValue::vh), 102.4f},
            {PropertyValue::fromFloat(10, PropertyValue::vmin), 75.8f},
            {PropertyValue::fromFloat(10, PropertyValue::vmax), 102.4f},
        };
        for (const Case& c : cases) {
            EXPECT_FLOAT_EQ(asMeasure(c.value, context), c.expected)
                << dpi << " dpi, kind " << c.value.getKind();
        }
        // An absent length reads as the stated default.
        EXPECT_FLOAT_EQ(asMeasure(view.getProperty(qzSymbol("width"), pt(36)), context),
                        static_cast<float>(36.0 * (1.0 / 72.0) * dpi));
        // Without a stated default an absent property comes back unset, which measures as 0.
        EXPECT_FLOAT_EQ(asMeasure(view.getProperty(qzSymbol("width")), context), 0.0f);
    }
}

}  // namespace
}  // namespace qz
