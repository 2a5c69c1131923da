// The layout protocol: properties, sizes against an available size with min, max and aspect
// ratio, alignment in the parent, and box edges given up and regained at page breaks.
#include "ContainerFixture.h"

#include "qz/render/content/tests/SizedImageRenderer.h"
#include "qz/render/layout/LayoutContext.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/resources/ShapeEdgeList.h"
#include "model/Structure.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/ContentFlowIterator.h"

using namespace qztest;
using namespace qz;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

namespace {

// Stands in for the surrounding layout pass. The fields set the answers layout gets, while removed
// and relayouts record what it asked for, so a test sets the fields before layout and reads the
// records after finishLayout.
struct FakeContext : LayoutContext {
    bool moreFlow = false;
    bool spanning = false;
    bool growWidth = true;
    bool growHeight = true;
    std::vector<qzsdk::ElementID> removed;
    int relayouts = 0;
    bool hasLayoutState() const override { return true; }
    bool isPending() const override { return false; }
    bool spanningBordersSwitch() const override { return spanning; }
    std::optional<std::pair<std::pair<float, float>, qzsdk::SymbolID>> pageSize() const override {
        // An empty optional means there is no page size, so these tests give sizes only through
        // AvailableSize and the arguments of layout.
        return {};
    }
    bool canGrowWidth() const override { return growWidth; }
    bool canGrowHeight() const override { return growHeight; }
    void removeElement(qzsdk::ElementID e) override { removed.push_back(e); }
    void requestRelayout() override { ++relayouts; }
    bool hasMoreFlowContent(const Container&) const override { return moreFlow; }
};

const PropertyValue kTrue = PropertyValue::True;

// Builds a structure that carries nothing but an id, which is enough to give a flow iterator
// something to step over.
std::shared_ptr<qzsdk::IStructure> structureWithId(qzsdk::ElementID id) {
    auto s = std::make_shared<qzsdk::Structure>(nullptr, 0);
    s->getRawPropertyList()->setProperty(qzSymbol("id"), PropertyValue::fromUnsignedInt(id));
    return s;
}

// Runs the first two steps of the protocol, applyProperties and then layout, without a context and
// without finishLayout. The box comes back in the state that layout leaves it in.
std::unique_ptr<StandardContainer> laidOut(Props props, float w, float h) {
    auto parent = make();
    auto c = make(props);
    c->applyProperties(parent.get(), nullptr);
    AvailableSize size{w, h, 1.0f, 0, 0, {}};
    c->layout(w, h, size, nullptr, 0, Rectangle{});
    // The parent is a local and dies on return, so the link has to be cut here or the returned box
    // would keep a dangling pointer.
    c->setParent(nullptr);
    return c;
}

}  // namespace

TEST_F(ContainerTest, ApplyPropertiesReadsStyleIntoTheRecord) {
    auto parent = make();
    auto c = make({{qzSymbol("margin_left"), px(4)},
                   {qzSymbol("border_style_top"), symbol(qzSymbol("solid"))},
                   {qzSymbol("border_weight_top"), px(2)},
                   {qzSymbol("width"), symbol(qzSymbol("auto"))},
                   {qzSymbol("height"), px(30)},
                   {qzSymbol("visibility"), PropertyValue::False},
                   {qzSymbol("spacing_percent_base"), symbol(qzSymbol("width"))},
                   {qzSymbol("transform"),
                    PropertyValue::fromList({px(2), px(0), px(0), px(2), px(5), px(6)})}});
    // The paint bit is cleared first, so finding it set further down can only be the work of
    // applyProperties.
    c->setStateFlag(Container::kPaints, false);
    c->applyProperties(parent.get(), nullptr);
    EXPECT_EQ(c->getParent(), parent.get());
    // applyProperties itself moves the box from new to running. A later layout call takes it to
    // done, and finishLayout to finished.
    EXPECT_EQ(c->getLayoutState(), Container::kLayoutRunning);
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(c->getStateFlags() & Container::kSpacingFromWidth);
    EXPECT_TRUE(c->getStateFlags() & Container::kPaints);  // a border style other than none
    // The symbol auto reads back as an unset width, the same as a box whose style names no width.
    EXPECT_TRUE(c->getWidthValue().isUnset());
    EXPECT_FLOAT_EQ(c->getHeightValue().asFloat(), 30);
    EXPECT_TRUE(c->getBoxModel().hasBorders());
    EXPECT_FLOAT_EQ(c->getBoxModel().margin().getLeft(), 4);
    EXPECT_TRUE(c->hasOwnTransform());
    // The six transform numbers are split up: the leading ones form the linear record, where a is
    // 2, and the last two, 5 and 6, are kept apart as the relative shift.
    EXPECT_FLOAT_EQ(c->getTransform().a, 2);
    EXPECT_EQ(c->getRelativeShift(), (std::pair<float, float>{5, 6}));
    EXPECT_EQ(c->getOrientation(), 0);
}

TEST_F(ContainerTest, SizesFromPropertiesWithMinMaxAndBounds) {
    struct Case {
        const char* what;
        Props props;
        float width, height;
    };
    // getWidth and getHeight give the content size, without border and padding. Two sides of 2 + 3
    // make 10, so an unset box in 200 by 100 comes out as 190 by 90.
    const float borders = 2 * 2 + 2 * 3;  // border 2, padding 3 on each side
    // By default a width from style includes border and padding: 50% of 200 is 100, which leaves
    // 90 for content. With content_bounds the 50 is all content. When the limits conflict, max
    // first gives 60 and min raises it to 80, so 70 remains.
    const Case cases[] = {
        {"unset: the available size less the box", {}, 200 - borders, 100 - borders},
        {"percent width of the available size",
         {{qzSymbol("width"), pct(50)}},
         100 - borders,
         100 - borders},
        {"content bounds",
         {{qzSymbol("width"), px(50)},
          {qzSymbol("sizing_bounds"), symbol(qzSymbol("content_bounds"))}},
         50,
         100 - borders},
        {"max width", {{qzSymbol("max_width"), px(60)}}, 60 - borders, 100 - borders},
        {"min wins over max",
         {{qzSymbol("max_width"), px(60)}, {qzSymbol("min_width"), px(80)}},
         80 - borders,
         100 - borders},
        {"fixed height", {{qzSymbol("height"), px(40)}}, 200 - borders, 40 - borders},
    };
    for (const Case& c : cases) {
        Props box = {{qzSymbol("border_weight_top"), px(2)},
                     {qzSymbol("border_weight_bottom"), px(2)},
                     {qzSymbol("border_weight_left"), px(2)},
                     {qzSymbol("border_weight_right"), px(2)},
                     {qzSymbol("border_style_top"), symbol(qzSymbol("solid"))},
                     {qzSymbol("border_style_bottom"), symbol(qzSymbol("solid"))},
                     {qzSymbol("border_style_left"), symbol(qzSymbol("solid"))},
                     {qzSymbol("border_style_right"), symbol(qzSymbol("solid"))},
                     {qzSymbol("padding_top"), px(3)},
                     {qzSymbol("padding_bottom"), px(3)},
                     {qzSymbol("padding_left"), px(3)},
                     {qzSymbol("padding_right"), px(3)}};
        std::vector<std::pair<qzsdk::PropertyName, PropertyValue>> all(box);
        // No row names a border or padding property, so the twelve settings above hold in every
        // case and the 10 can be taken off throughout.
        all.insert(all.end(), c.props.begin(), c.props.end());
        auto parent = make();
        // The lambda fills the list before the container is constructed from it, so the container
        // starts with the complete style.
        auto con = std::make_unique<StandardContainer>([&] {
            auto list = std::make_shared<RenderPropertyList>(nullptr);
            for (const auto& [n, v] : all) list->setProperty(n, v, true);
            return list;
        }());
        con->applyProperties(parent.get(), nullptr);
        AvailableSize size{200, 100, 1.0f, 0, 0, {}};
        const BoxLayoutOutcome outcome = con->layout(200, 100, size, nullptr, 0, Rectangle{});
        EXPECT_FLOAT_EQ(con->getWidth(), c.width) << c.what;
        EXPECT_FLOAT_EQ(con->getHeight(), c.height) << c.what;
        EXPECT_EQ(con->getLayoutState(), Container::kLayoutDone) << c.what;
        EXPECT_TRUE(outcome.widthFits) << c.what;
        // The outcome reports 200 in every row, even where the box is limited to 60 or 80. It must
        // not be read as the box's own width; getWidth gives that.
        EXPECT_EQ(outcome.width, 200) << c.what;
        con->setParent(nullptr);
    }
}

TEST_F(ContainerTest, AspectRatioInsetsPadTheLongerSide) {
    auto c = make({{qzSymbol("qz.max_aspect_ratio"), px(1)}});
    float h = 0, v = 0;
    // A box of 200 by 100 has the ratio 2, above the maximum of 1. The width has to come down to
    // 100, and the surplus of 100 is shared by two sides, 50 each.
    EXPECT_TRUE(c->getAspectRatioInsets(200, 100, h, v));
    EXPECT_FLOAT_EQ(h, 50);
    EXPECT_FLOAT_EQ(v, 0);
    auto m = make({{qzSymbol("qz.min_aspect_ratio"), px(1)}});
    // Here the ratio is 0.5, below the minimum of 1, so the height is the longer side: 200 less
    // 100 leaves 50 for top and for bottom.
    EXPECT_TRUE(m->getAspectRatioInsets(100, 200, h, v));
    EXPECT_FLOAT_EQ(v, 50);
    // With neither limit in the style there is nothing to inset, and the return value says so even
    // though this box is far from square.
    EXPECT_FALSE(make()->getAspectRatioInsets(100, 200, h, v));

    auto laid = laidOut({{qzSymbol("qz.max_aspect_ratio"), px(1)}}, 200, 100);
    // layout turns the inset into padding: 200 less 50 on each side leaves a content width of 100.
    EXPECT_FLOAT_EQ(laid->getWidth(), 100);
    EXPECT_FLOAT_EQ(laid->getBoxModel().padding().getLeft(), 50);
    // The box also ends up with a width value, although its style names none, so after layout a
    // set value does not prove that the style had one.
    EXPECT_FALSE(laid->getWidthValue().isUnset());
}

TEST_F(ContainerTest, ChildrenAreAlignedByFloatOrAlignment) {
    struct Case {
        const char* what;
        Props props;
        qzsdk::SymbolID axis;
        float dx, dy;
        bool moved;
    };
    // The child is 20 by 20 in a space of 100 by 50, so 80 is free across and 30 down. Center
    // takes half of 80, right all of it, middle half of 30. On the horizontal axis box_align works
    // downwards, which is why right gives 30 in dy. The last float value holds no placement bits,
    // and alignChild answers false.
    const Case cases[] = {
        {"left and top", {}, qzSymbol("vertical"), 0, 0, true},
        {"center",
         {{qzSymbol("box_align"), symbol(qzSymbol("center"))}},
         qzSymbol("vertical"),
         40,
         0,
         true},
        {"right",
         {{qzSymbol("box_align"), symbol(qzSymbol("right"))}},
         qzSymbol("vertical"),
         80,
         0,
         true},
        {"right on the horizontal axis",
         {{qzSymbol("box_align"), symbol(qzSymbol("right"))}},
         qzSymbol("horizontal"),
         0,
         30,
         true},
        {"bottom",
         {{qzSymbol("qz.vertical_align"), symbol(qzSymbol("bottom"))}},
         qzSymbol("vertical"),
         0,
         30,
         true},
        {"float right and middle",
         {{qzSymbol("float"), PropertyValue::fromInt(0x2 | 0x40, PropertyValue::px)}},
         qzSymbol("vertical"),
         80,
         15,
         true},
        {"float without placement bits",
         {{qzSymbol("float"), PropertyValue::fromInt(0x1000, PropertyValue::px)}},
         qzSymbol("vertical"),
         0,
         0,
         false},
    };
    for (const Case& c : cases) {
        auto parent = make();
        // The parent owns the child from here on, and the plain pointer is good only while the
        // parent lives. The parent link is set separately on the next line.
        Container* child = parent->adoptChild(make(c.props));
        child->setParent(parent.get());
        child->setSize(20, 20);
        // Both start at zero because the last row, where alignChild returns false, still expects a
        // shift of zero.
        float dx = 0, dy = 0;
        EXPECT_EQ(parent->alignChild(child, 100, 50, c.axis, &dx, &dy), c.moved) << c.what;
        EXPECT_FLOAT_EQ(dx, c.dx) << c.what;
        EXPECT_FLOAT_EQ(dy, c.dy) << c.what;
        // The shift is not only handed back through the pointers: alignChild also stores it in the
        // child's position offsets.
        EXPECT_FLOAT_EQ(child->getPositionOffsets().getLeft(), c.dx) << c.what;
    }
}

TEST_F(ContainerTest, ABoxBrokenByAPageGivesUpAndRegainsItsEdges) {
    auto context = std::make_shared<FakeContext>();
    auto parent = make();
    auto c = make({{qzSymbol("PRIVATE_is_storyline_content"), kTrue},
                   {qzSymbol("margin_top"), px(8)},
                   {qzSymbol("margin_bottom"), px(6)},
                   {qzSymbol("padding_bottom"), px(4)},
                   {qzSymbol("border_weight_bottom"), px(2)},
                   {qzSymbol("border_style_bottom"), symbol(qzSymbol("solid"))}});
    c->applyProperties(parent.get(), nullptr);
    // The box is laid out from a flow that stands past its first structure.
    ContentFlowIterator flow({}, nullptr, {structureWithId(1), structureWithId(2)}, 0);
    // One step leaves structure 1 behind, so the flow handed to layout no longer stands at its
    // start.
    flow.next();
    AvailableSize size{200, 100, 1.0f, 0, 0, {}};
    // The outcome has to be kept and passed to finishLayout. Once layout has zeroed the block end
    // in the box model, the amounts needed to restore it are in the outcome.
    BoxLayoutOutcome outcome = c->layout(200, 100, size, context, 1, Rectangle{}, &flow);
    // The box continues from an earlier page: its block start is split and gives up its margin.
    EXPECT_TRUE(c->isBlockStartSideSplit());
    EXPECT_FLOAT_EQ(c->getBoxModel().margin().getTop(), 0);
    // Its block end was taken off for a possible break.
    EXPECT_FLOAT_EQ(outcome.removedMarginAfter, 6);
    // Margin, padding and border are reported separately, since each has to go back to its own
    // family.
    EXPECT_FLOAT_EQ(outcome.removedPaddingAfter, 4);
    EXPECT_FLOAT_EQ(outcome.removedBorderAfter, 2);
    EXPECT_FLOAT_EQ(c->getBoxModel().margin().getBottom(), 0);

    // The content ended on this page: the block end comes back.
    c->setSize(200, 20);
    LayoutResult done;
    done.addElementRangeAlways(1, 5);
    c->finishLayout(done, context, &outcome);
    EXPECT_EQ(c->getLayoutState(), Container::kLayoutFinished);
    // At a height of 20 the box leaves 80 of the 100 free, more than the 6 + 4 + 2 that were taken
    // off, so the edges return in full.
    EXPECT_FLOAT_EQ(c->getBoxModel().margin().getBottom(), 6);
    EXPECT_FLOAT_EQ(c->getBoxModel().padding().getBottom(), 4);
    EXPECT_FLOAT_EQ(c->getBoxModel().border().getBottom(), 2);

    // Content that continues marks the block end split instead.
    auto d = make({{qzSymbol("PRIVATE_is_storyline_content"), kTrue}});
    d->applyProperties(parent.get(), nullptr);
    outcome = d->layout(200, 100, size, context, 1, Rectangle{});
    LayoutResult more;
    more.addElementRangeAlways(1, 5);
    // This status is what tells finishLayout that the box goes on after this page, so the block
    // end is marked as split.
    more.setStatus(LayoutResult::kContinues, true);
    d->finishLayout(more, context, &outcome);
    // Sides count from the top clockwise, so 2 is the bottom, which is the block end of this
    // horizontal box.
    EXPECT_TRUE(d->isSideSplit(2));
    c->setParent(nullptr);
    d->setParent(nullptr);
}

TEST_F(ContainerTest, RegainedEdgesShrinkToTheRoomLeft) {
    auto context = std::make_shared<FakeContext>();
    auto parent = make();
    auto c = make({{qzSymbol("PRIVATE_is_storyline_content"), kTrue},
                   {qzSymbol("margin_bottom"), px(30)},
                   {qzSymbol("padding_bottom"), px(10)}});
    c->applyProperties(parent.get(), nullptr);
    AvailableSize size{200, 100, 1.0f, 0, 0, {}};
    BoxLayoutOutcome outcome = c->layout(200, 100, size, context, 1, Rectangle{});
    c->setSize(200, 80);  // 20 left of the 100
    LayoutResult done;
    done.addElementRangeAlways(1, 5);
    c->finishLayout(done, context, &outcome);
    // The removed edges come to 30 + 10 = 40 but only 20 is left, so both shrink by the same
    // factor of 0.5: the margin to 15 and the padding to 5. Neither is favoured over the other.
    EXPECT_FLOAT_EQ(c->getBoxModel().margin().getBottom(), 15);
    EXPECT_FLOAT_EQ(c->getBoxModel().padding().getBottom(), 5);
    c->setParent(nullptr);
}

TEST_F(ContainerTest, FitTightThatOverflowsAsksForAnotherPass) {
    auto context = std::make_shared<FakeContext>();
    // The box asks for 300 where 200 is available, and with this answer the missing 100 cannot be
    // gained by growing.
    context->growWidth = false;
    auto parent = make();
    auto c = make({{qzSymbol("fit_tight"), kTrue}, {qzSymbol("width"), px(300)}});
    // The id must match the range added to the result below, and it is also the one the context is
    // asked to remove.
    Container::setElementId(c.get(), 42);
    c->applyProperties(parent.get(), nullptr);
    AvailableSize size{200, 100, 1.0f, 0, 0, {}};
    BoxLayoutOutcome outcome = c->layout(200, 100, size, context, 0, Rectangle{});
    EXPECT_TRUE(outcome.fitTight);
    // layout reports that the width fits although 300 exceeds 200. For a fit_tight box the
    // overflow is dealt with only in finishLayout.
    EXPECT_TRUE(outcome.widthFits);
    LayoutResult result;
    result.addElementRangeAlways(42, 1);
    c->finishLayout(result, context, &outcome);
    // finishLayout changes the result it is given: it sets the retry flag and empties the ranges.
    // A caller has to look at kRetry before it takes the empty result for a box without content.
    EXPECT_TRUE(result.hasFlag(LayoutResult::kRetry));
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(context->removed, (std::vector<qzsdk::ElementID>{42}));
    EXPECT_EQ(context->relayouts, 1);
    c->setParent(nullptr);
}

TEST_F(ContainerTest, KnockoutRegionsAndBackgrounds) {
    auto c = make();
    c->setSize(40, 0);
    c->setPositionOffset(5, 7);
    c->setAvailableDimensions(100, 100);
    ShapeEdgeList edges;
    // The return value follows the knockout flag and does not tell whether an edge was added: the
    // call answers false here, yet one edge is in the list.
    EXPECT_FALSE(c->addKnockoutRegion(edges));
    ASSERT_EQ(edges.edges().size(), 1u);
    EXPECT_FLOAT_EQ(edges.edges()[0].y, 7);
    EXPECT_FLOAT_EQ(edges.edges()[0].height, 1);  // a zero height counts as one
    EXPECT_FLOAT_EQ(edges.edges()[0].leftTop, 5);
    // The right edge is the left offset plus the width, 5 + 40.
    EXPECT_FLOAT_EQ(edges.edges()[0].rightTop, 45);
    Container::setKnockoutFlag(c.get(), true);
    EXPECT_TRUE(c->addKnockoutRegion(edges));

    // The image's size comes from the image manager of the section's renderer.
    qz::imagetesting::SizedImageRenderer renderer({20, 10});
    RenderDocSection section(listWith({}));
    // The section is given only the renderer's address. The renderer is declared before the
    // section and so outlives it.
    section.setRenderer(&renderer);
    auto b = make({{qzSymbol("background_image"), symbol(qzSymbol("none"))}});
    // The list is reached through a const accessor, hence the cast. The context must be in place
    // before updateBackgrounds, as it links the box's style to the section and its renderer.
    const_cast<RenderPropertyList&>(*b->getPropertyList()).setRenderContext(&section);
    // With the bit cleared, its presence below shows that updateBackgrounds turned painting on.
    b->setStateFlag(Container::kPaints, false);
    b->setSize(20, 10);
    b->updateBackgrounds();
    EXPECT_NE(b->getBackgroundFill(), nullptr);
    EXPECT_TRUE(b->getStateFlags() & Container::kPaints);
    EXPECT_EQ(b->getBackgroundRect(), (Rectangle{0, 0, 20, 10}));
    auto empty = make();
    empty->updateBackgrounds();
    EXPECT_EQ(empty->getBackgroundFill(), nullptr);
    EXPECT_TRUE(empty->hasPlainBorders());
}

TEST_F(ContainerTest, IntrinsicWidthsMergeChildrenAndAddTheInset) {
    auto parent = make({{qzSymbol("margin_left"), px(5)}});
    // The temporary parent is destroyed at the end of this statement, so the next line must drop
    // the pointer to it before anything follows the link.
    parent->applyProperties(make().get(), nullptr);
    parent->setParent(nullptr);
    parent->adoptChild(make<ImageContent>({{qzSymbol("width"), px(70)}}))
        ->applyProperties(parent.get(), nullptr);
    parent->adoptChild(make<ImageContent>({{qzSymbol("width"), px(90)}}))
        ->applyProperties(parent.get(), nullptr);
    const IntrinsicWidths w = parent->computeIntrinsicWidths(nullptr, MeasureContext(), 0);
    // The children are merged by the larger width, 90, and not by the sum of 160. The left margin
    // of 5 is reported as an entry of its own and is not added to the 90.
    EXPECT_FLOAT_EQ(w.getWidth(4), 90);
    EXPECT_FLOAT_EQ(w.getWidth(2), 5);
}
