// Rotated views: side, corner and axis names under quarter turns, aspect ratios, the
// border-style rule, colours, writing modes and writes through a view.
#include <gtest/gtest.h>

#include "StyleTestSupport.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/layout/Container.h"

namespace qz {
namespace {

using namespace qz::testing;

// Each physical name holds its own index; a view with n turns reads name i as the stored
// value of the name it maps to.
TEST(OrientedPropertyList, NamesTurnWithTheView) {
    // The names in a family run clockwise, so adding one to an index is one quarter turn. The
    // corner family starts at the top left instead of the top, which makes no difference because
    // the test only relies on the step between neighbours.
    struct Family {
        const char* names[4];  // top, right, bottom, left order around the box
    } families[] = {
        {{"margin_top", "margin_right", "margin_bottom", "margin_left"}},
        {{"padding_top", "padding_right", "padding_bottom", "padding_left"}},
        {{"top", "right", "bottom", "left"}},
        {{"border_color_top", "border_color_right", "border_color_bottom", "border_color_left"}},
        {{"border_style_top", "border_style_right", "border_style_bottom", "border_style_left"}},
        {{"qz.user_margin_top_percentage", "qz.user_margin_right_percentage",
          "qz.user_margin_bottom_percentage", "qz.user_margin_left_percentage"}},
        {{"border_radius_top_left", "border_radius_top_right", "border_radius_bottom_right",
          "border_radius_bottom_left"}},
    };
    for (const Family& f : families) {
        auto list = newList();
        for (int i = 0; i < 4; ++i) {
            set(*list, symbol(f.names[i]).getPayload(), px(float(i)));
        }
        for (int turns = 0; turns < 4; ++turns) {
            // The view is built over the same stored values for each turn count; nothing in the
            // list is rewritten between turns, so a wrong answer can only come from the mapping of
            // the name.
            const OrientedPropertyList view(list, turns);
            for (int i = 0; i < 4; ++i) {
                // The mask wraps an index that runs past the last name back to the first. For
                // margin_bottom (i = 2) under 3 turns, (2 + 3) & 3 is 1, so the view must answer
                // with the value stored under margin_right.
                EXPECT_FLOAT_EQ(view.getProperty(symbol(f.names[i]).getPayload()).asFloat(),
                                float((i + turns) & 3))
                    << f.names[i] << " under " << turns;
            }
        }
    }
}

// A pair of axis names has only two positions, so the parity of the turn count decides which one
// is read. A shorthand names no single side and is looked up under its own name whatever the turn.
TEST(OrientedPropertyList, AxesSwapOnOddTurnsAndShorthandsStay) {
    auto list = newList();
    const std::pair<const char*, const char*> pairs[] = {{"width", "height"},
                                                         {"min_width", "min_height"},
                                                         {"max_width", "max_height"},
                                                         {"background_sizex", "background_sizey"}};
    for (const auto& [a, b] : pairs) {
        set(*list, symbol(a).getPayload(), px(1));
        set(*list, symbol(b).getPayload(), px(2));
        for (int turns = 0; turns < 4; ++turns) {
            // With 1 stored under the first name and 2 under the second, width reads 1 at 0 and 2
            // turns, and reads height's 2 at 1 and 3 turns.
            EXPECT_FLOAT_EQ(
                OrientedPropertyList(list, turns).getProperty(symbol(a).getPayload()).asFloat(),
                turns % 2 == 0 ? 1.0f : 2.0f)
                << a << " under " << turns;
        }
    }
    list->getProperties()->setProperty(qzsdk::ElementTypeExt{qzSymbol("margin")}, px(9));
    EXPECT_EQ(OrientedPropertyList(list, 1).getProperty(qzSymbol("margin")), px(9));
    EXPECT_TRUE(OrientedPropertyList::isOrientationDependent(qzSymbol("margin_top")));
    // An aspect ratio counts as dependent even though its name stays the same under a turn,
    // because its value is inverted instead.
    EXPECT_TRUE(OrientedPropertyList::isOrientationDependent(qzSymbol("qz.max_aspect_ratio")));
    EXPECT_FALSE(OrientedPropertyList::isOrientationDependent(qzSymbol("margin")));
    EXPECT_FALSE(OrientedPropertyList::isOrientationDependent(qzSymbol("font_size")));
}

TEST(OrientedPropertyList, AspectRatiosInvertPerTurn) {
    auto list = newList();
    // The view refers to the list and does not copy it, so this one object also sees the values
    // stored further down.
    const OrientedPropertyList turned(list, 1);
    // Writing through an odd turn inverts the value before it is stored: 2 becomes 1 / 2 = 0.5 in
    // the list. Reading through the same view inverts it again, 1 / 0.5 = 2, so a write and a read
    // through one view cancel out.
    turned.setProperty(qzSymbol("qz.min_aspect_ratio"),
                       PropertyValue::fromFloat(2.0f, PropertyValue::px), true);
    EXPECT_FLOAT_EQ(
        OrientedPropertyList(list).getProperty(qzSymbol("qz.min_aspect_ratio")).asFloat(), 0.5f);
    EXPECT_FLOAT_EQ(turned.getProperty(qzSymbol("qz.min_aspect_ratio")).asFloat(), 2.0f);
    // A half turn leaves width and height on their own axes, so the stored 0.5 comes back as it
    // is.
    EXPECT_FLOAT_EQ(
        OrientedPropertyList(list, 2).getProperty(qzSymbol("qz.min_aspect_ratio")).asFloat(), 0.5f);
    // Integer values are not inverted; a zero ratio stays 0 instead of becoming infinite.
    set(*list, qzSymbol("qz.max_aspect_ratio"), PropertyValue::fromInt(3, PropertyValue::px));
    EXPECT_EQ(turned.getProperty(qzSymbol("qz.max_aspect_ratio")).asInt(), 3);
    set(*list, qzSymbol("qz.max_aspect_ratio"), px(0));
    EXPECT_EQ(turned.getProperty(qzSymbol("qz.max_aspect_ratio")), px(0));
}

// Reading a border weight also looks at the style of the same side, and the weight comes back as 0
// unless that style draws something. The stored weight is left alone, so it reappears as soon as
// the style becomes visible.
TEST(OrientedPropertyList, BorderWeightsNeedAVisibleStyle) {
    auto list = newList();
    const qzsdk::PropertyName top = qzSymbol("border_weight_top");
    set(*list, top, px(3));
    const OrientedPropertyList view(list);
    EXPECT_EQ(view.getProperty(top), px(0));  // no style: none
    set(*list, qzSymbol("border_style_top"), symbol("solid"));
    EXPECT_EQ(view.getProperty(top), px(3));
    set(*list, qzSymbol("border_style_top"), symbol("none"));
    // The default of 7 is not used here: a weight is stored, and the style rule turns it into 0
    // instead of treating it as missing.
    EXPECT_EQ(view.getProperty(top, px(7)), px(0));
    set(*list, qzSymbol("border_style_top"), symbol("null"));
    EXPECT_EQ(view.getProperty(top), px(0));
    // Asked without the rule, the stored weight shows.
    EXPECT_EQ(view.getProperty(top, PropertyValue::Unset, false), px(3));

    // Under a turn the weight and its style both come from the right side.
    set(*list, qzSymbol("border_weight_right"), px(5));
    const OrientedPropertyList turned(list, 1);
    EXPECT_EQ(turned.getProperty(top), px(0));
    set(*list, qzSymbol("border_style_right"), symbol("dashed"));
    // The top style is still the invisible "null" at this point, so a 5 can only appear if the
    // view takes the style from the right side along with the weight.
    EXPECT_EQ(turned.getProperty(top), px(5));
}

TEST(OrientedPropertyList, Colours) {
    auto list = newList();
    const OrientedPropertyList view(list);
    const qzsdk::PropertyName name = qzSymbol("fill_color");
    // A number whose top byte is 0 is taken as having no alpha and comes back opaque, while
    // 0x80123456 keeps its alpha of 0x80. The float case loses nothing, as 0x123456 is 1193046,
    // below the 2^24 up to which a float holds whole numbers exactly. The symbol none gives 0,
    // fully transparent; another symbol, or no value and no default, gives opaque black.
    struct Case {
        PropertyValue value;
        uint32_t expected;
    } cases[] = {
        {PropertyValue::fromUnsignedInt(0x123456), 0xff123456u},
        {PropertyValue::fromUnsignedInt(0x80123456u), 0x80123456u},
        {PropertyValue::fromFloat(float(0x123456), PropertyValue::px), 0xff123456u},
        {symbol("none"), 0u},
        {symbol("solid"), 0xff000000u},
        {PropertyValue::Unset, 0xff000000u},
    };
    for (const Case& c : cases) {
        if (c.value.isUnset()) {
            // The name has to be removed here, or the lookup would find the symbol left by the
            // case before it and the missing value would go untested.
            list->getProperties()->unsetProperty(name, true);
        } else {
            set(*list, name, c.value);
        }
        EXPECT_EQ(view.getColor(name, PropertyValue::Unset), c.expected) << c.value.getKind();
    }
}

TEST(OrientedPropertyList, WritesThroughTheView) {
    auto parent = newList();
    auto list = newList();
    list->setParent(parent);
    // Under one turn top maps to right, right to bottom, bottom to left and left to top; the
    // physical names checked below follow from this.
    const OrientedPropertyList view(list, 1);
    view.setProperty(qzSymbol("margin_top"), px(4), true);  // stored as margin_right
    EXPECT_EQ(list->getProperty(qzSymbol("margin_right")), px(4));
    // The check for an existing value uses the turned name too: margin_right already holds 4, so
    // the 8 is dropped.
    view.setPropertyIfAbsent(qzSymbol("margin_top"), px(8), true);
    EXPECT_EQ(list->getProperty(qzSymbol("margin_right")), px(4));
    // Under this view margin_left maps to margin_top, which is empty. Passing Unset must not
    // create an entry there, so the list's own values are checked, not just the value read back.
    view.setPropertyIfAbsent(qzSymbol("margin_left"), PropertyValue::Unset, true);
    EXPECT_FALSE(list->getProperties()->hasProperty(qzSymbol("margin_top"), false));
    // Inherited only: set.
    set(*parent, qzSymbol("language"), testing::text("fr"));
    OrientedPropertyList(list).setPropertyIfAbsent(qzSymbol("language"), testing::text("de"), true);
    // The false limits the question to the list's own values, so the parent's "fr" does not count
    // and the child must have gained its own entry.
    EXPECT_TRUE(list->getProperties()->hasProperty(qzSymbol("language"), false));
    view.unsetProperty(qzSymbol("margin_top"));
    EXPECT_TRUE(list->getProperty(qzSymbol("margin_right")).isUnset());

    auto source = newList();
    set(*source, qzSymbol("padding_right"), px(6));
    set(*source, qzSymbol("padding_left"), px(7));
    // The names are ended by a 0, which marks where the move stops; an array without it would be
    // read past its end.
    const qzsdk::PropertyName names[] = {qzSymbol("padding_top"), qzSymbol("padding_bottom"), 0};
    // The names are turned for the source and the target alike, so padding_top takes the source's
    // padding_right and stores it under padding_right here. The true also removes each value from
    // the source.
    view.moveProperties(*source, names, true);
    EXPECT_EQ(list->getProperty(qzSymbol("padding_right")), px(6));
    EXPECT_EQ(list->getProperty(qzSymbol("padding_left")), px(7));
    EXPECT_TRUE(source->getProperty(qzSymbol("padding_right")).isUnset());
    const qzsdk::ElementTypeExt exact[] = {qzsdk::ElementTypeExt{qzSymbol("padding_top")},
                                           qzsdk::ElementTypeExt{0}};
    set(*source, qzSymbol("padding_right"), px(9));
    // With false the values are copied: the target's 6 is replaced by 9 and the source keeps its
    // 9. This overload takes ElementTypeExt names, again ended by a zero entry.
    view.moveProperties(*source, exact, false);
    EXPECT_EQ(list->getProperty(qzSymbol("padding_right")), px(9));
    EXPECT_EQ(source->getProperty(qzSymbol("padding_right")), px(9));
}

TEST(OrientedPropertyList, RawListsMustBeShared) {
    // The cast picks the constructor that takes a book, since a bare nullptr could match several
    // pointer types. The list lives on the stack, so no shared_ptr owns it.
    RenderPropertyList loose(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    // A view built from a raw pointer looks up the shared owner of the list, and a list without
    // one makes that throw. A list must therefore be held by a shared_ptr before a view is made
    // from its address.
    EXPECT_THROW(OrientedPropertyList{&loose}, std::bad_weak_ptr);
    auto list = newList();
    const RenderPropertyList* raw = list.get();
    EXPECT_EQ(OrientedPropertyList(raw, 2).getPropertyList(), list);
}

TEST(QuarterTurns, WritingModesAndSides) {
    // The result is the mode's own turn count less the base, modulo 4, with horizontal_tb at 0,
    // vertical_rl at 1 and vertical_lr at 3. So vertical_lr over 1 gives 3 - 1 = 2, and
    // horizontal_tb over 1 gives -1, which wraps to 3.
    EXPECT_EQ(QuarterTurns::fromWritingMode(qzSymbol("vertical_rl"), 0).value(), 1);
    EXPECT_EQ(QuarterTurns::fromWritingMode(qzSymbol("vertical_lr"), 1).value(), 2);
    EXPECT_EQ(QuarterTurns::fromWritingMode(qzSymbol("horizontal_tb"), 1).value(), 3);
    EXPECT_EQ(QuarterTurns::fromWritingMode(qzSymbol("vertical_lr"), 0).value(), 3);
    // Side 3 is left; two turns on, (3 + 2) & 3 = 1 is right.
    EXPECT_EQ(QuarterTurns(2).toPhysicalSide(3), 1);
    EXPECT_EQ(QuarterTurns(1).difference(QuarterTurns(3)), 2);
    EXPECT_EQ(QuarterTurns(3).difference(QuarterTurns(1)), 2);
    // The difference is the left count less the argument, modulo 4. The two cases above give 2 in
    // either order, so only 0 - 1 = 3 shows which way the subtraction goes.
    EXPECT_EQ(QuarterTurns(0).difference(QuarterTurns(1)), 3);
}

TEST(OrientedPropertyList, WidthOrMinWidth) {
    auto parent = newList();
    auto list = newList();
    list->setParent(parent);
    EXPECT_FALSE(hasWidthOrMinWidth(OrientedPropertyList(list)));
    set(*list, qzSymbol("min_width"), px(3));
    // A min_width is enough by itself; width is still unset here.
    EXPECT_TRUE(hasWidthOrMinWidth(OrientedPropertyList(list)));
    EXPECT_FALSE(hasWidthOrMinWidth(OrientedPropertyList(list, 1)));  // reads min_height
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

using namespace qz::testing;

TEST(OrientedPropertyList, TurnCountsOutsideTheCircleMapByTheirRemainder) {
    auto list = newList();
    set(*list, qzSymbol("margin_right"), px(1));
    set(*list, qzSymbol("margin_left"), px(3));
    // 5 leaves a remainder of 1, so top reads right. -1 wraps to 3, so top reads left. 1 << 30 is
    // a multiple of 4, so left reads itself.
    EXPECT_EQ(OrientedPropertyList(list, 5).getProperty(qzSymbol("margin_top")), px(1));
    EXPECT_EQ(OrientedPropertyList(list, -1).getProperty(qzSymbol("margin_top")), px(3));
    EXPECT_EQ(OrientedPropertyList(list, 1 << 30).getProperty(qzSymbol("margin_left")), px(3));
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

using namespace qz::testing;

// A vertical block reads its logical sides from the physical sides its writing mode turns
// them to; writing through the view lands on the same physical side.
TEST(OrientedPropertyList, WritingModesChooseTheTurns) {
    // The base is subtracted from the mode's turns: vertical_rl over 1 gives 1 - 1 = 0 and top
    // stays top, while horizontal_tb over 1 gives -1, wrapped to 3, which puts top on the left.
    struct Case {
        const char* mode;
        int base;
        const char* physicalOfTop;
    } cases[] = {
        {"horizontal_tb", 0, "margin_top"},  {"vertical_rl", 0, "margin_right"},
        {"vertical_lr", 0, "margin_left"},   {"vertical_rl", 1, "margin_top"},
        {"horizontal_tb", 1, "margin_left"},
    };
    for (const Case& c : cases) {
        auto list = newList();
        set(*list, qzSymbol("writing_mode"), symbol(c.mode));
        const QuarterTurns turns = QuarterTurns::fromWritingMode(
            list->getProperty(qzSymbol("writing_mode")).getPayload(), c.base);
        const OrientedPropertyList view(list, turns.value());
        view.setProperty(qzSymbol("margin_top"), px(11), true);
        // Reading the list directly shows the physical side that was written; the read through the
        // view below would succeed even if both directions were wrong in the same way.
        EXPECT_EQ(list->getProperty(symbol(c.physicalOfTop).getPayload()), px(11))
            << c.mode << " over " << c.base;
        EXPECT_EQ(view.getProperty(qzSymbol("margin_top")), px(11));
    }
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

using namespace qz::testing;

TEST(OrientedPropertyList, AContainersViewIsItsStyleUnturned) {
    auto list = newList();
    set(*list, qzSymbol("margin_top"), px(4));
    // Inheriting the constructors is all this type does; it lets the test build a container from
    // nothing but a style list.
    struct PlainContainer : Container {
        using Container::Container;
    };
    const PlainContainer container(list);
    const OrientedPropertyList view(container);
    // The view holds the container's own list, not a copy, so writes through such a view change
    // the container's style.
    EXPECT_EQ(view.getPropertyList(), list);
    EXPECT_EQ(view.getQuarterTurns().value(), 0);
    EXPECT_EQ(view.getProperty(qzSymbol("margin_top")), px(4));
}

}  // namespace
}  // namespace qz
