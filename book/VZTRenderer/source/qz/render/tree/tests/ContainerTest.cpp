// The container record: defaults, the shared transform record, side splits, the box-model
// message, destroy listeners, child removal and ownership, and the box-model arithmetic.
#include "ContainerFixture.h"

#include <functional>

#include "qz/render/content/LengthMeasure.h"
#include "qz/base/RenderLog.h"

using namespace qztest;
using qz::BoxEdges;
using qz::Container;
using qzsdk::qzSymbol;

TEST_F(ContainerTest, NewContainerDefaults) {
    auto c = make();
    EXPECT_TRUE(c->isVisible());
    // A plain block paints nothing until its style asks for it.
    EXPECT_TRUE(c->isBlank());
    EXPECT_EQ(c->getLayoutState(), Container::kLayoutNew);
    EXPECT_FALSE(c->hasOwnTransform());
    EXPECT_TRUE(c->getTransform().isIdentityLinear());
    EXPECT_EQ(c->getWidth(), 0.0f);
    EXPECT_EQ(c->getHeight(), 0.0f);
    EXPECT_EQ(c->getRelativeOffset(), (std::pair<float, float>{0.0f, 0.0f}));
    // kInitialFlags includes the paint bit, but a container of this kind has it off, which agrees
    // with isBlank above.
    EXPECT_EQ(c->getStateFlags(), Container::kInitialFlags & ~Container::kPaints);
    EXPECT_EQ(c->getPageRoot(), nullptr);
    // The viewport context is there even without a page root, so a caller has to test its width
    // for a value and not the pointer for null.
    EXPECT_NE(c->getViewportContext(), nullptr);
    EXPECT_FALSE(c->getViewportContext()->width.has_value());
    EXPECT_NE(c->getPaginationLayoutPolicy(), nullptr);
    EXPECT_EQ(c->getTotalScale(), 1.0);
    // With no children to search, the container itself is the answer for a default position.
    EXPECT_EQ(c->findContainerForPosition(qzsdk::Position()), c.get());
}

TEST_F(ContainerTest, IdentityRecordIsSharedUntilTheFirstChange) {
    auto a = make();
    auto b = make();
    // Comparing addresses shows that both containers refer to one record, not to two equal ones.
    EXPECT_EQ(&a->getTransform(), &b->getTransform());
    // Writing identity values over the identity counts as no change, so the container goes on
    // using the shared record.
    a->setLinearTransform(1, 0, 0, 1);
    EXPECT_FALSE(a->hasOwnTransform());
    a->setLinearTransform(2, 0, 0, 2);
    EXPECT_TRUE(a->hasOwnTransform());
    EXPECT_EQ(a->getTransform().a, 2.0f);
    // The first real change gives a its own record. Had it been written into the shared one, b and
    // every other untransformed container would now be scaled too.
    EXPECT_EQ(b->getTransform().a, 1.0f);
    EXPECT_EQ(&b->getTransform(), Container::sharedIdentity());
}

TEST_F(ContainerTest, SideSplitsUseTwoBitsPerSide) {
    auto c = make();
    c->setSideSplit(2);
    EXPECT_TRUE(c->isSideSplit(2));
    // Sides outside 0 to 3 are valid to ask about and read as not split.
    for (int side : {0, 1, 3, 5, -1}) EXPECT_FALSE(c->isSideSplit(side)) << side;
    // Side 2 sets bits 3 and 7, one in each half of the byte: 0x08 + 0x80 = 0x88.
    EXPECT_EQ(c->getSplitSides(), 0x88u);
    // A side out of range is ignored and leaves the bits as they were.
    c->setSideSplit(5);
    EXPECT_EQ(c->getSplitSides(), 0x88u);
    c->setSideSplit(3);
    // Side 3 adds bits 0 and 4, which is 0x11, and 0x88 together with 0x11 gives 0x99. Splits add
    // up; setting one side does not clear another.
    EXPECT_EQ(c->getSplitSides(), 0x99u);
}

TEST_F(ContainerTest, BoxModelChangeWhileLaidOutIsReportedAndMade) {
    auto c = make();
    // The message goes through the render log, so the level is set before the first capture.
    qz::setLogLevel(2);
    c->setLayoutState(Container::kLayoutRunning);
    // Google Test allows one stdout capture at a time, so each one is ended by GetCapturedStdout
    // before the next begins.
    testing::internal::CaptureStdout();
    c->getMutableMargin().setSide(BoxEdges::kTop, 4, BoxEdges::kSet);
    // While the state is running, edges may be changed without a message, since layout itself
    // takes edges off and puts them back.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    c->setLayoutState(Container::kLayoutDone);
    testing::internal::CaptureStdout();
    c->getMutableMargin().setSide(BoxEdges::kTop, 7, BoxEdges::kSet);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "QZ-ERROR:   Box model is forbidden to be modified during layout\n");
    // The message does not stop the write: the margin goes from 4 to 7. A caller cannot rely on
    // the check to protect a finished layout.
    EXPECT_EQ(c->getBoxModel().margin().getTop(), 7.0f);
}

TEST_F(ContainerTest, DestroyListenersRunOnceBeforeChildrenGo) {
    std::vector<std::string> events;
    // A child that reports its own deletion, so the order of teardown can be read from the event
    // list. It holds only a pointer to the list, which therefore has to outlive the parent.
    struct Probe : qz::StandardContainer {
        std::vector<std::string>* events;
        Probe(std::vector<std::string>* e) : StandardContainer(listWith({})), events(e) {}
        ~Probe() override { events->push_back("child deleted"); }
    };
    {
        auto parent = make();
        parent->adoptChild(std::make_unique<Probe>(&events));
        // The listener still sees the child in the list, so it may look at the children of the
        // container being destroyed. It runs when the inner scope ends.
        parent->addDestroyListener([&](Container* c) {
            events.push_back("listener");
            EXPECT_EQ(c->getChildren().size(), 1u);
        });
    }
    // Exact equality checks the count as well as the order: a second listener call or a second
    // deletion would add an entry.
    EXPECT_EQ(events, (std::vector<std::string>{"listener", "child deleted"}));
}

TEST_F(ContainerTest, RemoveChildrenIfKeepsOrderAndRefusesAnEmptyPredicate) {
    auto parent = make();
    // These pointers only observe; the parent owns the four children.
    Container* kids[4];
    for (auto& k : kids) k = parent->adoptChild(make());
    // A set width value serves as the mark for removal. The marked children, 1 and 3, are not
    // neighbours, so closing the gaps has to preserve the order of the rest.
    kids[1]->setWidthValue(px(1));
    kids[3]->setWidthValue(px(1));
    // Calling an empty std::function throws bad_function_call. The count below confirms that no
    // child is lost when that happens.
    EXPECT_THROW(parent->removeChildrenIf(Container::Predicate(), true), std::bad_function_call);
    EXPECT_EQ(parent->getChildren().size(), 4u);
    parent->removeChildrenIf([](const Container* c) { return !c->getWidthValue().isUnset(); },
                             true);
    EXPECT_EQ(parent->getChildren(), (Container::ChildList{kids[0], kids[2]}));
    std::vector<Container*> backwards;
    // The flag true walks from the last child to the first, and begin and end are both given it so
    // that the two iterators belong to the same direction.
    for (auto it = parent->childrenBegin(true); !(it == parent->childrenEnd(true)); ++it)
        backwards.push_back(*it);
    EXPECT_EQ(backwards, (std::vector<Container*>{kids[2], kids[0]}));
}

TEST_F(ContainerTest, AFailedChildIsTakenBackWithOneOwner) {
    auto parent = make();
    Container* child = parent->adoptChild(make());
    // The child's layout failed: the caller takes it back and it is deleted exactly once.
    std::unique_ptr<Container> back = parent->releaseChild(child);
    // Ownership moves back to the caller while the object stays the same, so the plain pointer
    // remains valid as long as back holds it.
    EXPECT_EQ(back.get(), child);
    EXPECT_TRUE(parent->getChildren().empty());
    // Releasing a child that is no longer in the list gives null, so a repeated call cannot create
    // a second owner.
    EXPECT_EQ(parent->releaseChild(child), nullptr);
    back.reset();
    parent.reset();  // nothing is deleted twice (the sanitizers would say so)
}

TEST_F(ContainerTest, BlankFollowsThePropertyThePaintBitAndTheChildren) {
    auto c = make();
    EXPECT_TRUE(c->isBlank());
    c->setStateFlag(Container::kPaints, true);
    EXPECT_FALSE(c->isBlank());
    c->setStateFlag(Container::kPaints, false);
    auto* child = c->adoptChild(make());
    // A child that paints nothing does not make its parent count as painted.
    EXPECT_TRUE(c->isBlank());
    child->setStateFlag(Container::kPaints, true);
    // Only the child's bit was changed, yet the parent's answer follows, and it returns to blank
    // when the bit is cleared. Blankness depends on the current state of the children.
    EXPECT_FALSE(c->isBlank());
    child->setStateFlag(Container::kPaints, false);
    EXPECT_TRUE(c->isBlank());
    auto flagged = make({{qzSymbol("blank"), qzsdk::PropertyValue::True}});
    EXPECT_TRUE(flagged->isBlank());
}

TEST_F(ContainerTest, BoxLengthsResolveByUnitAgainstTheirReference) {
    struct Case {
        const char* what;
        float number;
        unsigned char unit;
        float reference;
        float expected;
    };
    // The number alone means nothing: without kSet, or with kAuto, 12 resolves to 0. Only the
    // percent rows depend on the reference.
    const Case cases[] = {
        {"absolute", 12, BoxEdges::kSet | BoxEdges::kPixels, 100, 12},
        {"unset", 12, 0, 100, 0},
        {"auto", 12, BoxEdges::kSet | BoxEdges::kAuto, 100, 0},
        {"percent of 100", 50, BoxEdges::kSet | BoxEdges::kPercent, 100, 50},
        {"percent of 200", 50, BoxEdges::kSet | BoxEdges::kPercent, 200, 100},
    };
    for (const Case& c : cases) {
        auto box = make();
        // The height is made twice the width, so a percentage taken from the wrong dimension shows
        // up as a factor of two.
        box->setAvailableDimensions(c.reference, c.reference * 2);
        for (auto* edges :
             {&box->getMutableMargin(), &box->getMutablePadding(), &box->getMutableBorder()}) {
            // All four sides of all three families get the same length, so any difference between
            // the getters comes from the reference they use.
            for (int side = 0; side < 4; ++side) edges->setSide(side, c.number, c.unit);
        }
        // Left and right resolve against the available width.
        EXPECT_FLOAT_EQ(box->getMarginLeft(), c.expected) << c.what;
        EXPECT_FLOAT_EQ(box->getPaddingRight(), c.expected) << c.what;
        EXPECT_FLOAT_EQ(box->getBorderLeft(), c.expected) << c.what;
        // Top and bottom of margins and paddings against the height unless spacing follows the
        // width; border top and bottom always against the height.
        const bool percent =
            (c.unit & 0x0F) == BoxEdges::kPercent && (c.unit & BoxEdges::kAuto) == 0 && c.unit != 0;
        // Half of a width of 100 is 50, and half of the matching height of 200 is 100, so a
        // percentage doubles. Absolute, unset and auto lengths are the same either way.
        const float vertical = percent ? c.expected * 2 : c.expected;
        EXPECT_FLOAT_EQ(box->getMarginTop(), vertical) << c.what;
        EXPECT_FLOAT_EQ(box->getPaddingBottom(), vertical) << c.what;
        EXPECT_FLOAT_EQ(box->getBorderBottom(), vertical) << c.what;
        // From here the top margin is measured against the width, while the top border below keeps
        // to the height.
        box->setStateFlag(Container::kSpacingFromWidth, true);
        EXPECT_FLOAT_EQ(box->getMarginTop(), c.expected) << c.what;
        EXPECT_FLOAT_EQ(box->getBorderTop(), vertical) << c.what;
        // The lookup by property name gives the resolved length, as the getters do, and not the
        // raw number.
        EXPECT_FLOAT_EQ(box->getBoxLengthByProperty(qzSymbol("margin_right")), c.expected)
            << c.what;
    }
    // Font-relative units: the fixed metrics of a measure without a style.
    const std::pair<unsigned char, float> fontUnits[] = {
        {BoxEdges::kEm, 12.0f}, {BoxEdges::kRem, 12.0f}, {BoxEdges::kLineHeight, 15.6f},
        {BoxEdges::kEx, 3.6f},  {BoxEdges::kCh, 3.0f},   {9, 1.0f}};
    // Each length is 2 units, so em gives 24 and line height 31.2. Unit 9 has no font metric
    // behind it and counts as 1, which leaves 2.
    for (const auto& [unit, perUnit] : fontUnits) {
        BoxEdges e;
        e.setSide(BoxEdges::kLeft, 2, BoxEdges::kSet | unit);
        EXPECT_FLOAT_EQ(e.resolveLeft(qz::MeasureContext()), 2 * perUnit) << int(unit);
        // Resolving leaves the stored number and its unit alone, so the same edges can be resolved
        // again against another reference.
        EXPECT_FLOAT_EQ(e.getLeft(), 2.0f) << int(unit);
    }
}

// Margins, paddings and border weights from style, in every unit and writing mode: a vertical
// container reads the book's physical sides a quarter turn round (its top is the book's right),
// left and right resolve against the available width, top and bottom against the height, and
// the block-start side is the writing mode's (top, right for vertical_rl, left for vertical_lr).
TEST_F(ContainerTest, BoxModelFromStyleInEveryUnitAndWritingMode) {
    using qzsdk::PropertyValue;
    // The four name tables share the order top, right, bottom, left, which is also that of the
    // side numbers, so one index serves names, BoxEdges and the expected values.
    const qzsdk::PropertyName margins[4] = {qzSymbol("margin_top"), qzSymbol("margin_right"),
                                            qzSymbol("margin_bottom"), qzSymbol("margin_left")};
    const qzsdk::PropertyName paddings[4] = {qzSymbol("padding_top"), qzSymbol("padding_right"),
                                             qzSymbol("padding_bottom"), qzSymbol("padding_left")};
    const qzsdk::PropertyName weights[4] = {
        qzSymbol("border_weight_top"), qzSymbol("border_weight_right"),
        qzSymbol("border_weight_bottom"), qzSymbol("border_weight_left")};
    const qzsdk::PropertyName styles[4] = {
        qzSymbol("border_style_top"), qzSymbol("border_style_right"),
        qzSymbol("border_style_bottom"), qzSymbol("border_style_left")};
    struct Mode {
        qzsdk::SymbolID mode;
        int orientation;
        int blockStart;  // the book's physical side that starts a block
    };
    // Both vertical modes have orientation 1 and read the sides alike. They differ only in the
    // side that starts a block.
    const Mode modes[] = {{qzSymbol("horizontal_tb"), 0, BoxEdges::kTop},
                          {qzSymbol("vertical_rl"), 1, BoxEdges::kRight},
                          {qzSymbol("vertical_lr"), 1, BoxEdges::kLeft}};
    const PropertyValue::eValueUnits units[] = {
        PropertyValue::px, PropertyValue::percent, PropertyValue::em, PropertyValue::rem,
        PropertyValue::ex, PropertyValue::ch,      PropertyValue::lh};
    // The two dimensions differ so that a percentage taken from the wrong one cannot pass.
    const float width = 200.0f, height = 100.0f;
    for (const Mode& m : modes) {
        for (const auto unit : units) {
            auto parent = make();
            // A kind that takes part in vertical writing.
            auto c = make<qz::ListDecorator>();
            // The getter returns a const list, so the cast is needed to fill in the style. This
            // has to happen before applyProperties reads it.
            auto list = std::const_pointer_cast<qz::RenderPropertyList>(c->getPropertyList());
            list->setProperty(qzSymbol("writing_mode"), symbol(m.mode), true);
            // Book side s (0 top ... 3 left) of each family gets its own number.
            const auto number = [](int family, int side) { return float(family * 4 + side + 1); };
            for (int side = 0; side < 4; ++side) {
                list->setProperty(margins[side], PropertyValue::fromFloat(number(0, side), unit),
                                  true);
                list->setProperty(paddings[side], PropertyValue::fromFloat(number(1, side), unit),
                                  true);
                list->setProperty(weights[side], PropertyValue::fromFloat(number(2, side), unit),
                                  true);
                list->setProperty(styles[side], symbol(qzSymbol("solid")), true);
            }
            c->applyProperties(parent.get(), nullptr);
            // The getters resolve percentages when they are called, so the reference has to be set
            // before they are read.
            c->setAvailableDimensions(width, height);
            ASSERT_EQ(c->getOrientation(), m.orientation);
            // Works out a length independently of the box model. With orientation 1 the
            // container's left, side 3, maps to (3 + 1) % 4 = 0, the book's top. For a margin in
            // percent that is 1% of the width of 200, which is 2: the number follows the book's
            // side, the reference the container's own.
            const auto expected = [&](int family, int ownSide) {
                const int bookSide = (ownSide + m.orientation) % 4;
                const bool across = ownSide == BoxEdges::kLeft || ownSide == BoxEdges::kRight;
                // The style list goes into the measure as well, so font-relative units are
                // resolved with the same style the container has.
                return qz::asMeasure(PropertyValue::fromFloat(number(family, bookSide), unit),
                                     qz::MeasureContext(list, across ? width : height));
            };
            // Rows are families and columns are the container's own sides, in the order that
            // expected takes them.
            const float got[3][4] = {
                {c->getMarginTop(), c->getMarginRight(), c->getMarginBottom(), c->getMarginLeft()},
                {c->getPaddingTop(), c->getPaddingRight(), c->getPaddingBottom(),
                 c->getPaddingLeft()},
                {c->getBorderTop(), c->getBorderRight(), c->getBorderBottom(), c->getBorderLeft()}};
            for (int family = 0; family < 3; ++family) {
                for (int side = 0; side < 4; ++side) {
                    EXPECT_FLOAT_EQ(got[family][side], expected(family, side))
                        << "mode " << m.mode << " unit " << unit << " family " << family << " side "
                        << side;
                }
            }
            // The logical block start holds the writing mode's physical side.
            EXPECT_EQ(c->getBoxModel().margin().getLogicalSide(0, c->getWritingTurns()),
                      number(0, m.blockStart))
                << "mode " << m.mode;
        }
    }
}

// Logical side 0 is the block start, and each quarter turn moves it one physical side on, from top
// to right to bottom to left. The side after the block lies opposite, two steps further.
TEST_F(ContainerTest, LogicalSidesFollowTheWritingTurns) {
    struct Case {
        int turns;
        int physicalStart;
        int physicalAfter;
    };
    for (const Case& c :
         {Case{0, BoxEdges::kTop, BoxEdges::kBottom}, Case{1, BoxEdges::kRight, BoxEdges::kLeft},
          Case{2, BoxEdges::kBottom, BoxEdges::kTop}, Case{3, BoxEdges::kLeft, BoxEdges::kRight}}) {
        BoxEdges e;
        // Each side holds its own number plus one, so the value read back names the side it came
        // from: one turn must give 2, the right.
        for (int side = 0; side < 4; ++side) e.setSide(side, float(side + 1), BoxEdges::kSet);
        EXPECT_EQ(e.getLogicalSide(0, c.turns), float(c.physicalStart + 1)) << c.turns;
        // The value 40 lies outside the 1 to 4 used above, so finding it on the opposite side
        // shows that this call wrote it there.
        e.setLogicalAfter(c.turns, 40.0f);
        EXPECT_EQ(e.getNumber(c.physicalAfter), 40.0f) << c.turns;
    }
}

TEST_F(ContainerTest, PositionOffsetsAndRelativeOffset) {
    auto c = make();
    c->setAvailableDimensions(200, 100);
    c->setPositionOffset(3, 4);
    // setPositionOffset replaces the offsets, while offsetPosition adds to them: 3 + 1 and 4 + 1.
    c->offsetPosition(1, 1);
    EXPECT_EQ(c->getRelativeOffset(), (std::pair<float, float>{4.0f, 5.0f}));
    auto d = make();
    d->setAvailableDimensions(200, 100);
    // Offsets may be percentages too: left takes 10% of the width of 200 and top 10% of the height
    // of 100, which gives 20 and 10.
    d->mutablePositionOffsets().setSide(BoxEdges::kLeft, 10, BoxEdges::kSet | BoxEdges::kPercent);
    d->mutablePositionOffsets().setSide(BoxEdges::kTop, 10, BoxEdges::kSet | BoxEdges::kPercent);
    EXPECT_EQ(d->getRelativeOffset(), (std::pair<float, float>{20.0f, 10.0f}));
}

TEST_F(ContainerTest, StylePropertiesAndFillColors) {
    auto c = make({{qzSymbol("fill_color"), qzsdk::PropertyValue::fromUnsignedInt(0x00FF00)},
                   {qzSymbol("fill_opacity"), px(0.5f)}});
    EXPECT_TRUE(c->hasOpaqueFill());
    const uint32_t fill = c->getFillColor(false);
    EXPECT_EQ(fill >> 24, 0xFFu);  // an opaque alpha is added before the theme maps it
    auto child = make();
    child->setParent(c.get());
    // With false only the container's own fill counts, and 0 stands for no fill. With true the
    // search goes on to the parent, so this child reports the parent's color.
    EXPECT_EQ(child->getFillColor(false), 0u);
    EXPECT_EQ(child->getFillColor(true), fill);
    child->setParent(nullptr);

    qzsdk::__PropertyList outer(nullptr);
    auto inner = std::make_shared<qzsdk::__PropertyList>(nullptr);
    inner->setProperty(qzSymbol("margin_left"), px(3));
    // The margin sits in a list nested under the style property, so it can be reached only by
    // resolving style first.
    outer.setProperty(qzSymbol("style"), qzsdk::PropertyValue::fromPropertyList(inner));
    auto style = c->resolveStyleProperty(outer, qzSymbol("style"));
    ASSERT_NE(style, nullptr);
    EXPECT_FLOAT_EQ(style->getProperty(qzSymbol("margin_left")).asFloat(), 3);
    // Asked for directly, margin_left is not a property of the outer list, and the result is null.
    // Callers have to check for that before using the list.
    EXPECT_EQ(c->resolveStyleProperty(outer, qzSymbol("margin_left")), nullptr);
}

TEST_F(ContainerTest, HeightValueCopiesAreDeep) {
    auto c = make();
    c->setHeightValue(qzsdk::PropertyValue::fromList({px(1), px(2)}));
    qzsdk::PropertyValue copy = c->getHeightValue();
    std::vector<qzsdk::PropertyValue>* items = nullptr;
    // asList points into the value it is called on and gives no ownership, so items is usable only
    // while copy lives.
    ASSERT_TRUE(copy.asList(&items));
    items->push_back(px(3));
    std::vector<qzsdk::PropertyValue> const* kept = nullptr;
    // The value is kept in a named local because kept will point into it; a temporary would be
    // gone before the size is read.
    const qzsdk::PropertyValue again = c->getHeightValue();
    ASSERT_TRUE(again.asList(&kept));
    // The third item went into the copy alone. If the two shared their list, a caller changing its
    // copy would silently alter the container's height.
    EXPECT_EQ(kept->size(), 2u);
}
