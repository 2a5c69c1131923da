// Standard, flexible, component and button containers, the structural creators and the
// fixed placement of a flow's children.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/Icon.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/text/LayoutUtils.h"
#include "qz/render/tree/tests/FlowFixture.h"

namespace {

using qz::StandardContainer;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qztest::listWith;
using qztest::paragraph;
using qztest::px;
using qztest::structure;
using qztest::symbol;

// Fixture for the container kinds. It adds nothing to FlowTest, whose layout state and flowOver()
// the placement tests use: they build a container from a property list, apply its properties, and
// then lay out a flow of small structures into it or call its own layout.
class StandardKinds : public qztest::FlowTest {};

// Blocks stack across the lines: horizontal lines give a vertical stack, and both vertical writing
// modes give a horizontal one.
TEST_F(StandardKinds, ANullLayoutStacksAcrossTheLineDirection) {
    struct Case {
        const char* mode;
        qzsdk::SymbolID expected;
    } cases[] = {{"horizontal_tb", StandardContainer::kVertical},
                 {"vertical_rl", StandardContainer::kHorizontal},
                 {"vertical_lr", StandardContainer::kHorizontal}};
    for (const Case& c : cases) {
        // No layout is passed to the constructor, so the direction has to come from the writing
        // mode when the properties are applied.
        StandardContainer block(
            listWith({{qzSymbol("writing_mode"), symbol(qztest::wordId(c.mode))}}));
        block.applyProperties(nullptr, nullptr);
        EXPECT_EQ(block.getLayoutSymbol(), c.expected) << c.mode;
        // Later applications keep the choice.
        block.applyProperties(nullptr, nullptr);
        EXPECT_EQ(block.getLayoutSymbol(), c.expected) << c.mode;
    }
}

// The defaults belong to the kind of container, and the style is asked first. The first half gives
// an empty style and the second sets both properties.
TEST_F(StandardKinds, PageSpreadsAreCentredAndFitTheirWidthUnlessTheStyleSays) {
    StandardContainer plain(listWith({}), StandardContainer::kPageSpread);
    plain.applyProperties(nullptr, nullptr);
    EXPECT_EQ(plain.getFloatMode(), 68);
    EXPECT_TRUE(plain.getOrientedProperties().getProperty(qzSymbol("fit_width")).asBool());

    // The style says fit_width is false, not merely nothing. The default may only fill in a
    // property that is absent; testing the value alone would turn this false into true.
    StandardContainer own(listWith({{qzSymbol("float"), PropertyValue::fromUnsignedInt(2)},
                                    {qzSymbol("fit_width"), PropertyValue::False}}),
                          StandardContainer::kFacingPage);
    own.applyProperties(nullptr, nullptr);
    EXPECT_EQ(own.getFloatMode(), 2);
    EXPECT_FALSE(own.getOrientedProperties().getProperty(qzSymbol("fit_width")).asBool());
}

// Each row names a layout, the content type expected, and the layout symbol expected if a
// StandardContainer is made.
TEST_F(StandardKinds, CreatorsMakeEveryStructuralKind) {
    struct Case {
        const char* layout;
        int contentType;
        qzsdk::SymbolID standardLayout;  // 0 when the kind is not a standard container
    } cases[] = {{"scale_fit", 0, 0},
                 {"overflow", 1, 0},
                 {"text", 18, 0},
                 {"fixed", 0, StandardContainer::kFixed},
                 {"page_spread", 0, StandardContainer::kPageSpread},
                 {"qz.connected_page_spread", 0, StandardContainer::kConnectedPageSpread},
                 {"center", 0, StandardContainer::kNullLayout}};
    for (const Case& c : cases) {
        std::unique_ptr<qz::Container> made(qz::createLayoutContainer(
            listWith({{qzSymbol("layout"), symbol(qztest::wordId(c.layout))}})));
        ASSERT_NE(made, nullptr) << c.layout;
        EXPECT_EQ(made->getContentType(), c.contentType) << c.layout;
        // The cast fails for a kind with a class of its own, and the layout then counts as 0,
        // which is what the first three rows expect.
        auto* standard = dynamic_cast<StandardContainer*>(made.get());
        EXPECT_EQ(standard ? standard->getLayoutSymbol() : 0u, c.standardLayout) << c.layout;
    }
    std::unique_ptr<qz::Container> knockout(qz::createKnockoutContainer(listWith({})));
    EXPECT_TRUE(knockout->isKnockout());
    EXPECT_EQ(static_cast<StandardContainer*>(knockout.get())->getLayoutSymbol(),
              StandardContainer::kFixed);
    std::unique_ptr<qz::Container> zoom(qz::createZoomTargetContainer(listWith({})));
    // Visibility is checked after the properties are applied, the state in which a zoom target has
    // to be hidden.
    zoom->applyProperties(nullptr, nullptr);
    EXPECT_FALSE(zoom->isVisible());
    EXPECT_EQ(qz::createNoContainer(listWith({})), nullptr);
}

// Blocks and flexible containers paint nothing of their own until their style asks for a fill,
// a border, a shadow or an outline.
TEST_F(StandardKinds, ABlockPaintsOnlyWhatItsStyleAsksFor) {
    using Make = std::function<std::unique_ptr<qz::Container>(
        std::shared_ptr<const qz::RenderPropertyList>)>;
    const std::pair<const char*, Make> kinds[] = {
        {"standard", [](auto l) { return std::make_unique<StandardContainer>(l); }},
        {"scale_fit", [](auto l) { return std::make_unique<qz::Scale2FitContainer>(l); }},
        {"overflow", [](auto l) { return std::make_unique<qz::ScrollContainer>(l); }}};
    const char* styles[] = {"plain", "fill", "border"};
    // Any name other than "fill" and "border" gives an empty style, which is how "plain" works.
    // The border gets both a line style and a weight, on the top edge only.
    auto styleNamed = [](const std::string& name) {
        if (name == "fill")
            return listWith({{qzSymbol("fill_color"), PropertyValue::fromUnsignedInt(0xFF336699)}});
        if (name == "border")
            return listWith({{qzSymbol("border_style_top"), symbol(qzSymbol("solid"))},
                             {qzSymbol("border_weight_top"), px(2)}});
        return listWith({});
    };
    for (const auto& [kind, make] : kinds) {
        for (const char* name : styles) {
            // Each pair of kind and style gets a new container, so flags set by one style cannot
            // reach the next.
            std::unique_ptr<qz::Container> c = make(styleNamed(name));
            // The paint flag is clear even when the style has a fill or a border: it is worked out
            // when the properties are applied, not at construction.
            EXPECT_EQ(c->getStateFlags() & qz::Container::kPaints, 0) << kind << " " << name;
            c->applyProperties(nullptr, nullptr);
            const bool paints = std::string(name) != "plain";
            EXPECT_EQ((c->getStateFlags() & qz::Container::kPaints) != 0, paints)
                << kind << " " << name;
            // The container has no children, so being blank is simply the opposite of painting
            // something of its own.
            EXPECT_EQ(c->isBlank(), !paints) << kind << " " << name;
        }
    }
}

TEST_F(StandardKinds, FixedLayoutsKeepTheirSizeOnlyWhenBothAreGiven) {
    // Makes a fixed container with an explicit place and size in pixels, so the extent of the box
    // can be worked out by hand.
    auto child = [](qzsdk::ElementID id, float x, float y, float w, float h) {
        auto s = structure(id, "container");
        qztest::setStructureProperty(s, "layout", symbol(qzSymbol("fixed")));
        qztest::setStructureProperty(s, "left", px(x));
        qztest::setStructureProperty(s, "top", px(y));
        qztest::setStructureProperty(s, "width", px(w));
        qztest::setStructureProperty(s, "height", px(h));
        return s;
    };
    for (bool sized : {false, true}) {
        auto props = sized ? listWith({{qzSymbol("width"), px(400)}, {qzSymbol("height"), px(300)}})
                           : listWith({});
        StandardContainer box(props, StandardContainer::kFixed);
        box.applyProperties(nullptr, nullptr);
        auto flow = flowOver({child(1, 10, 20, 50, 30), child(2, 100, 5, 40, 100)});
        qz::LayoutResult result;
        // The same available space, 400 by 300, is given in both rounds. The first flag is true
        // only for the box without a size.
        qz::LayoutUtils::layoutChildAt(result, nullptr, &box, flow, 400, 300, !sized, false);
        // An assertion that ends the test, because the first child is indexed below.
        ASSERT_EQ(box.getChildren().size(), 2u);
        EXPECT_FALSE(result.isEmpty());
        // Without a size the box grows to the farthest edges of its children. The right edges are
        // 10 + 50 = 60 and 100 + 40 = 140, the bottom edges 20 + 30 = 50 and 5 + 100 = 105, so the
        // box becomes 140 by 105. With both sizes given it stays 400 by 300.
        EXPECT_FLOAT_EQ(box.getWidth(), sized ? 400 : 140);
        EXPECT_FLOAT_EQ(box.getHeight(), sized ? 300 : 105);
        EXPECT_EQ(box.getChildren()[0]->getParent(), &box);
    }
}

// The box asks for at least 500 pixels across and only 400 are available, so the child is not
// placed and the result stays empty.
TEST_F(StandardKinds, AChildBelowTheMinimumSizeIsDeletedOnce) {
    StandardContainer box(listWith({{qzSymbol("min_width"), px(500)}}), StandardContainer::kFixed);
    box.applyProperties(nullptr, nullptr);
    auto flow = flowOver({structure(1, "container")});
    qz::LayoutResult result;
    qz::LayoutUtils::layoutChildAt(result, nullptr, &box, flow, 400, 300, true, false);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_TRUE(box.getChildren().empty());
    // The flow must not go on pointing at a container that the box did not keep.
    EXPECT_EQ(flow->getContainer(), nullptr);
}

TEST_F(StandardKinds, IgnoredChildrenOnlyAdvanceTheFlow) {
    // Turned on before the layout runs, so that the mark on the first child takes effect.
    state->setIgnoreMarkedChildren(true);
    auto ignored = structure(1, "container");
    qztest::setStructureProperty(ignored, "ignore", PropertyValue::True);
    StandardContainer box(listWith({}), StandardContainer::kFixed);
    box.applyProperties(nullptr, nullptr);
    auto flow = flowOver({ignored, structure(2, "container")});
    qz::LayoutResult result;
    qz::LayoutUtils::layoutChildAt(result, nullptr, &box, flow, 400, 300, true, false);
    // The skipped child leaves a status bit in the result and no container. The flow moves on in
    // the same call, so structure 2 becomes the only child.
    EXPECT_TRUE(result.hasStatus(qz::LayoutResult::kSkippedChild));
    ASSERT_EQ(box.getChildren().size(), 1u);
    EXPECT_EQ(box.getChildren()[0]->getElementId(), 2u);
}

// An icon with a chosen natural size that draws nothing, which leaves only the scaling to look at.
class FixedSizeIcon : public qz::Icon {
  public:
    FixedSizeIcon(double w, double h) { setNaturalSize(w, h); }
    void draw(qz::__AbstractCanvas&, float, float) override {}
};

TEST_F(StandardKinds, ButtonsScaleTheirIconToTheirExtent) {
    auto icon = std::make_shared<FixedSizeIcon>(10, 20);
    qz::ButtonContainer button(listWith({}), icon, true, false);
    // The size has to be set before layoutContent, because the icon's scale is worked out from it.
    button.setSize(40, 30);
    button.layoutContent(nullptr);
    // The width would allow 40 / 10 = 4 and the height 30 / 20 = 1.5. The smaller one keeps the
    // whole icon inside, and the button then takes the icon's scaled size: 10 * 1.5 = 15 by 20 *
    // 1.5 = 30.
    EXPECT_DOUBLE_EQ(icon->getScale(), 1.5);
    EXPECT_FLOAT_EQ(button.getWidth(), 15);
    EXPECT_FLOAT_EQ(button.getHeight(), 30);
    EXPECT_FALSE(button.isStorylineContent());
    EXPECT_FLOAT_EQ(button.getMaxAutoGrow(), 1.0f);
    EXPECT_TRUE(button.loadResource());
    EXPECT_FALSE(button.isPdf());

    // An icon without extent keeps its scale rather than dividing by zero.
    auto flat = std::make_shared<FixedSizeIcon>(10, 0);
    qz::ButtonContainer other(listWith({}), flat, true, false);
    other.setSize(40, 30);
    other.layoutContent(nullptr);
    EXPECT_DOUBLE_EQ(flat->getScale(), 1.0);
}

// A vector icon that takes a colour.
class TintableIcon : public FixedSizeIcon {
  public:
    TintableIcon() : FixedSizeIcon(10, 10) {}
    int getTintKind() const override { return 1; }
    void setColor(uint32_t to) override { color = to; }
    // Stays 0 until setColor is called, which is how the test sees that an icon was left alone.
    uint32_t color = 0;
};

// Only a button that asks for tinting recolours its icon, and only a tintable one, with the
// text colour of its style's theme.
TEST_F(StandardKinds, ButtonsTintTintableIconsWithTheThemesTextColour) {
    const auto theme = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeDark);
    // Ends the test when there is no theme, since the loop dereferences it.
    ASSERT_TRUE(theme);
    for (const bool tint : {false, true}) {
        auto style = listWith({});
        // The button reads the theme through its style, so the theme is set before the layout asks
        // for the colour.
        style->setColorTheme(theme);
        auto icon = std::make_shared<TintableIcon>();
        qz::ButtonContainer button(style, icon, true, tint);
        button.setSize(20, 20);
        button.layoutContent(nullptr);
        // Both rounds use a tintable icon and a themed style, so the tint argument alone makes the
        // difference.
        EXPECT_EQ(icon->color, tint ? theme->getColor0() : 0u) << tint;
    }
    auto plain = std::make_shared<FixedSizeIcon>(10, 10);
    qz::ButtonContainer untintable(listWith({}), plain, true, true);
    untintable.setSize(20, 20);
    untintable.layoutContent(nullptr);  // no theme, no tint kind: nothing to recolour
    // The icon is still scaled, 20 / 10 = 2: having nothing to tint does not cut the layout short.
    EXPECT_DOUBLE_EQ(plain->getScale(), 2.0);
}

TEST_F(StandardKinds, ComponentsAreLaidOutThroughTheSessionsHook) {
    // No hook is set at this point, so the component has nobody to lay it out and answers an empty
    // result.
    qz::ComponentContent empty(listWith({{qzSymbol("component_name"), symbol(qzSymbol("image"))}}));
    EXPECT_TRUE(empty.layoutContent(nullptr).isEmpty());

    // The hook is static and shared by all components, so it stays in force until the last line of
    // the test clears it. It answers 2 with a root for "image" and 1 without a root for any other
    // name.
    qz::ComponentContent::setComponentLayout([](qz::RenderDocSection*, qzsdk::SymbolID name,
                                                qz::ComponentContent&, qz::LayoutResult&,
                                                std::unique_ptr<qz::Container>& root) {
        if (name != qzSymbol("image")) return 1;
        // Ownership of the new root passes to the caller through the reference; the host then has
        // it as its child, with itself as the parent.
        root = qztest::make();
        return 2;
    });
    qz::ComponentContent host(listWith({{qzSymbol("component_name"), symbol(qzSymbol("image"))}}));
    host.setAvailableDimensions(70, 50);
    host.layoutContent(nullptr);
    ASSERT_EQ(host.getChildren().size(), 1u);
    EXPECT_EQ(host.getChildren()[0]->getParent(), &host);
    // The host takes its width from the available dimensions set before the layout, not from the
    // root the hook made.
    EXPECT_FLOAT_EQ(host.getWidth(), 70);
    qz::ComponentContent other(listWith({{qzSymbol("component_name"), symbol(qzSymbol("text"))}}));
    // The hook does not know "text" and answers 1, which the component reports as content that
    // does not fit.
    EXPECT_TRUE(other.layoutContent(nullptr).hasStatus(qz::LayoutResult::kDoesNotFit));
    qz::ComponentContent::setComponentLayout(nullptr);
}

TEST_F(StandardKinds, OrdinalsGrowTheTableOnlyWithinTheCap) {
    std::vector<qz::OrdinalEntry> table(3);
    // An ordinal far beyond the cap must leave the table as it was; growing to two billion entries
    // would exhaust memory.
    auto far = qztest::make(
        {{qzSymbol("ordinal"), PropertyValue::fromInt(2000000000, PropertyValue::px)}});
    far->registerOrdinal(table);
    EXPECT_EQ(table.size(), 3u);
    auto near = qztest::make({{qzSymbol("ordinal"), PropertyValue::fromInt(5, PropertyValue::px)}});
    near->registerOrdinal(table);
    // Ordinals count from 1, so ordinal 5 uses index 4 and the table grows from 3 to 5 entries.
    EXPECT_EQ(table.size(), 5u);
    auto low = qztest::make({{qzSymbol("ordinal"), PropertyValue::fromInt(1, PropertyValue::px)}});
    low->registerOrdinal(table);
    // A lower ordinal keeps the entries of the others.
    EXPECT_EQ(table.size(), 5u);
    // Index 4 is the entry written for ordinal 5, still filled after ordinal 1 was registered.
    EXPECT_NE(table[4].properties, nullptr);
}

}  // namespace
