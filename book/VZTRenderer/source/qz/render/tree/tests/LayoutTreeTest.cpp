// The layout node model, its visitor, the child harvesters and the steered tree walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "qz/render/tree/LayoutNodes.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

using namespace qzlayout;
using qzsdk::PropertyValue;

namespace {

// Builds small layout trees by hand and checks what their nodes report and how they are visited,
// harvested, ordered and walked. A parent owns its children through unique_ptr, while addChild
// hands back a raw pointer that stays usable only as long as the root lives. Properties reach a
// node through the fixture's node helper, and the property system runs only between SetUp and
// TearDown, so nodes with properties belong inside a test body. KindRecorder doubles as the
// visitor for the dispatch test and the steered walks, where the sequence of its strings is the
// result.
constexpr qzsdk::PropertyName kFillOpacity = qzsdk::qzSymbol("fill_opacity");

class LayoutTreeTest : public ::testing::Test {
  protected:
    void SetUp() override { qzsdk::__PropertyList::initialize(); }
    void TearDown() override { qzsdk::__PropertyList::terminate(); }

    // Attaches a property list even when props is empty, so a test may call getPropertyList() on
    // the result and add properties later, as the stroke test does. Nodes made directly with
    // make_unique skip this step.
    template <typename Node>
    static std::unique_ptr<Node> node(
        std::initializer_list<std::pair<qzsdk::PropertyName, PropertyValue>> props = {}) {
        auto n = std::make_unique<Node>();
        auto list = std::make_shared<qzsdk::__PropertyList>(nullptr);
        for (const auto& [name, value] : props) list->setProperty(name, value, true);
        n->setPropertyList(list);
        return n;
    }
};

PropertyValue num(float v) {
    return PropertyValue::fromFloat(v, PropertyValue::px);
}
// Child order values are stored as integers, whereas num stores a float; the two helpers keep the
// value types of the properties apart.
PropertyValue order(int v) {
    return PropertyValue::fromInt(v, PropertyValue::px);
}

// Records the interface each accept reached.
struct KindRecorder : ContentVisitor {
    // Appended to in call order, so one comparison checks both which overload ran and when.
    std::vector<std::string> seen;
    void visit(const IContainer&) override { seen.push_back("container"); }
    void visit(const ITable&) override { seen.push_back("table"); }
    void visit(const ITableRow&) override { seen.push_back("row"); }
    void visit(const ITableCell&) override { seen.push_back("cell"); }
    void visit(const IText&) override { seen.push_back("text"); }
    void visit(const IColumn&) override { seen.push_back("column"); }
    void visit(const ITextLine&) override { seen.push_back("line"); }
    void visit(const qzlayout::IRun&) override { seen.push_back("run"); }
    void visit(const IExternalResource&) override { seen.push_back("image"); }
    void visit(const IPluginResource&) override { seen.push_back("plugin"); }
    void visit(const IZRVResource&) override { seen.push_back("zrv"); }
    void visit(const ITableAffordance&) override { seen.push_back("affordance"); }
    void visit(const IIcon&) override { seen.push_back("icon"); }
};

}  // namespace

// The nodes are held as IContent pointers, so only the virtual accept can bring each one to its
// own overload. The expected list follows the push order; a new node class needs an entry in both
// and an override in KindRecorder.
TEST_F(LayoutTreeTest, EveryNodeClassReachesTheVisitOfItsInterface) {
    std::vector<std::unique_ptr<IContent>> nodes;
    nodes.push_back(std::make_unique<ContainerContentNode>());
    nodes.push_back(std::make_unique<TableContentNode>());
    nodes.push_back(std::make_unique<TableRowContentNode>());
    nodes.push_back(std::make_unique<TableCellContentNode>());
    nodes.push_back(std::make_unique<TextContentNode>());
    nodes.push_back(std::make_unique<TextColumnNode>());
    nodes.push_back(std::make_unique<TextLineNode>());
    nodes.push_back(std::make_unique<TextRunNode>());
    nodes.push_back(std::make_unique<ImageContentNode>());
    nodes.push_back(std::make_unique<PluginContentNode>());
    nodes.push_back(std::make_unique<ZRVContentNode>());
    nodes.push_back(std::make_unique<TableAffordanceContentNode>());
    nodes.push_back(std::make_unique<IconNode>());
    KindRecorder rec;
    for (const auto& n : nodes) n->accept(rec);
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"container", "table", "row", "cell", "text",
                                                  "column", "line", "run", "image", "plugin", "zrv",
                                                  "affordance", "icon"}));
    // A bare visitor does nothing for any of them.
    ContentVisitor bare;
    for (const auto& n : nodes) n->accept(bare);
}

TEST_F(LayoutTreeTest, DefaultsOfANewNode) {
    ContainerContentNode a, b;
    EXPECT_EQ(&a.getChildren(), &b.getChildren());  // the one shared empty sequence
    EXPECT_EQ(a.getChildren().size(), 0u);
    EXPECT_TRUE(a.getChildren().empty());
    // An index beyond the end of the child sequence gives null here, unlike the cluster sequence
    // further down, which throws.
    EXPECT_EQ(a.getChildren().at(0), nullptr);
    EXPECT_EQ(a.getClip(), RoundedRect{});
    EXPECT_EQ(a.getDecorations(), nullptr);
    EXPECT_EQ(a.getOverlayDecorations(), nullptr);
    EXPECT_EQ(a.getTransform(), qz::GenericMatrix33<double>());
    EXPECT_EQ(a.getPosition().getElementID(), 0u);
    EXPECT_TRUE(a.getProperty(kFillOpacity).isUnset());
    EXPECT_TRUE(a.isPrimaryContent());
    IconNode icon;
    EXPECT_EQ(icon.getIconIndex(), kNoIcon);
}

TEST_F(LayoutTreeTest, AnnotationLinesAreTheOnlySecondaryContent) {
    TextLineNode line;
    EXPECT_TRUE(line.isPrimaryContent());
    // The flag belongs to the line alone: the run added below still answers that it is primary, so
    // a caller interested in a whole annotation has to ask the line and not its descendants.
    line.annotation = 1;
    EXPECT_FALSE(line.isPrimaryContent());
    auto run = line.addChild(std::make_unique<TextRunNode>());
    EXPECT_TRUE(run->isPrimaryContent());
    EXPECT_EQ(run->getParent(), static_cast<const IContent*>(&line));
}

namespace {

// Counts destructions so a test can see the whole tree go with its root.
struct CountingDecoration : Decoration_Line {
    // Shared by all instances, and expected to be back at 0 once a tree is gone. An instance
    // leaked by one test would upset later counts.
    static int alive;
    CountingDecoration() { ++alive; }
    // Copies must count too, since their destructor decrements as well; with an implicit copy
    // constructor the total would drop below zero.
    CountingDecoration(const CountingDecoration& o) : Decoration_Line(o) { ++alive; }
    ~CountingDecoration() override { --alive; }
};
int CountingDecoration::alive = 0;

}  // namespace

TEST_F(LayoutTreeTest, DeletingANodeDeletesItsRunsAndTheirDecorations) {
    {
        // The inner block ends the root's life before the final count. The raw line and run
        // pointers dangle from then on, which is why they are declared inside it.
        auto root = std::make_unique<ContainerContentNode>();
        auto* line = root->addChild(std::make_unique<TextLineNode>());
        auto* run = line->addChild(std::make_unique<TextRunNode>());
        run->lineDecorations = std::make_unique<DecorationSequence>();
        // The sequence receives a bare pointer and has to delete it itself; the count of 0 at the
        // end depends on that.
        run->lineDecorations->items().push_back(new CountingDecoration());
        run->lineThroughDecorations = std::make_unique<DecorationSequence>();
        run->lineThroughDecorations->items().push_back(new CountingDecoration());
        line->addDecoration(std::make_unique<CountingDecoration>());
        root->addOverlayDecoration(std::make_unique<CountingDecoration>());
        // Two decorations hang in the run's separate sequences, one on the line and one in the
        // root's overlay, which makes 4.
        EXPECT_EQ(CountingDecoration::alive, 4);
        EXPECT_EQ(root->getChildren().size(), 1u);
        // A line lists only its own decorations: the two held by its run are not added in.
        EXPECT_EQ(line->getDecorations()->size(), 1u);
    }
    EXPECT_EQ(CountingDecoration::alive, 0);
}

TEST_F(LayoutTreeTest, StrokeFromTheRunProperties) {
    struct Case {
        PropertyValue stroke;
        PropertyValue text;
        uint32_t color;
    };
    // With no stroke colour the text colour is used, and with neither the result is opaque black.
    // A colour whose top byte is zero becomes opaque, so 0x123456 gives 0xFF123456, while
    // 0x80123456 keeps its alpha. The float cases go through an unsigned integer first: 255.0
    // becomes 0xFF and then 0xFF0000FF, 1e20 stops at 0xFFFFFFFF, and -5 becomes 0 and then opaque
    // black.
    const Case cases[] = {
        {PropertyValue::fromSymbol(qzsdk::qzSymbol("none")), PropertyValue::Unset, qz::kColorNone},
        {PropertyValue::fromUnsignedInt(0x123456), PropertyValue::Unset, 0xFF123456},
        {PropertyValue::fromUnsignedInt(0x80123456), PropertyValue::Unset, 0x80123456},
        {PropertyValue::Unset, PropertyValue::fromUnsignedInt(0x00FF00), 0xFF00FF00},
        {PropertyValue::Unset, PropertyValue::Unset, 0xFF000000},
        // Float colours from a book: truncated, and saturated rather than overflowing.
        {PropertyValue::fromFloat(255.0f, PropertyValue::px), PropertyValue::Unset, 0xFF0000FF},
        {PropertyValue::fromFloat(1e20f, PropertyValue::px), PropertyValue::Unset, 0xFFFFFFFF},
        {PropertyValue::Unset, PropertyValue::fromFloat(-5.0f, PropertyValue::px), 0xFF000000},
    };
    for (const Case& c : cases) {
        // A new run for each case keeps the colours of the previous one from leaking in.
        auto run = node<TextRunNode>();
        // Leaving the property out altogether tests absence, rather than a stored Unset value.
        if (!c.stroke.isUnset())
            run->getPropertyList()->setProperty(qzsdk::qzSymbol("stroke_color"), c.stroke, true);
        if (!c.text.isUnset())
            run->getPropertyList()->setProperty(qzsdk::qzSymbol("text_color"), c.text, true);
        TextStroke s = run->getStroke();
        EXPECT_EQ(s.color, c.color);
        EXPECT_EQ(s.reserved, 0u);
    }
    auto run = node<TextRunNode>({{qzsdk::qzSymbol("stroke_width"), num(2.5f)}});
    EXPECT_FLOAT_EQ(run->getStroke().width, 2.5f);
}

namespace {

// Makes one glyph record for each x, with character offsets counting up from firstOffset. The last
// x only marks where the run ends, so {0, 10, 20, 30} gives four records but three clusters. At
// least one x is required, because the cluster count is the size minus one.
std::unique_ptr<TextRunNode> runWithGlyphs(std::vector<float> xs, uint32_t firstOffset) {
    auto run = std::make_unique<TextRunNode>();
    run->setPosition(qzsdk::Position(5, qzsdk::ElementOffset::scalar(firstOffset)));
    uint32_t last = firstOffset;
    for (float x : xs) run->glyphs.push_back({x, 0.0f, 3, last++, 0.0f});
    run->clusterCount = static_cast<uint32_t>(xs.size()) - 1;  // the last record closes the run
    return run;
}

}  // namespace

TEST_F(LayoutTreeTest, ClusterNeighboursEdgesAndCharacterIndices) {
    // The four records carry the offsets 17, 18, 19 and 20, the last belonging to the closing
    // record.
    auto run = runWithGlyphs({0, 10, 20, 30}, 17);
    auto clusters = run->getClusters();
    ASSERT_EQ(clusters->size(), 3u);
    auto c0 = clusters->at(0);
    auto c2 = clusters->at(2);
    // Points into the run's own vector, so it holds only while no glyph is added or removed.
    const GlyphRecord* g = run->glyphs.data();
    EXPECT_EQ(c2->glyphBegin(), g + 2);
    EXPECT_EQ(c2->glyphEnd(), g + 3);  // next: the closing record
    EXPECT_FLOAT_EQ(c2->getLeft(), 20);
    // The right edge is the x of the record after the cluster, here the closing one at 30; the
    // centre is then (20 + 30) / 2 = 25.
    EXPECT_FLOAT_EQ(c2->getRight(), 30);
    EXPECT_FLOAT_EQ(c2->getCenter(), 25);
    EXPECT_EQ(c0->getFirstCharIndex(), 17u);
    EXPECT_EQ(c2->getFirstCharIndex(), 19u);  // the previous cluster's record holds 18
    EXPECT_EQ(clusters->at(1)->getFirstCharIndex(), 18u);
    EXPECT_EQ(c2->getLastCharIndex(), 19u);

    // A cluster map out of step with the glyphs is refused, not read.
    run->clusterMap = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{0, 2});
    // The map has two entries for three clusters, so cluster 2 has none. The sequence was fetched
    // before the map was set, yet it sees it: the run is consulted on each call.
    EXPECT_THROW(clusters->at(2), std::out_of_range);
    run->clusterMap = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{0, 9, 2});
    // The map now has the right length, but its entry 9 lies outside the four glyph records.
    EXPECT_THROW(clusters->at(1), std::out_of_range);
}

TEST_F(LayoutTreeTest, RightEdgeOfTheFirstRightToLeftClusterIsTheRunBounds) {
    // The x values fall because the clusters run from right to left; the odd bidi level set next
    // is what marks that direction.
    auto run = runWithGlyphs({30, 20, 10, 0}, 0);
    run->bidiLevel = 1;
    run->setBounds({5, 0, 40, 10});
    // The first cluster has no predecessor to take an edge from, so the run's bounds supply it: 5
    // + 40 = 45.
    EXPECT_FLOAT_EQ(run->getClusters()->at(0)->getRight(), 45);
    run->setBounds({5, 0, -40, 10});
    // With a negative width the bounds reach from 5 to -35, and the right edge is still the
    // greater of the two, 5.
    EXPECT_FLOAT_EQ(run->getClusters()->at(0)->getRight(), 5);
    // A later cluster: the smallest edge of the previous cluster's records.
    EXPECT_FLOAT_EQ(run->getClusters()->at(1)->getRight(), 30);
}

TEST_F(LayoutTreeTest, WhitespaceClusters) {
    auto run = runWithGlyphs({0, 10, 20}, 0);
    run->glyphs[0].glyphId = 0;  // the space glyph of a run without font
    run->glyphs[1].glyphId = kNoGlyph;
    auto clusters = run->getClusters();
    EXPECT_TRUE(clusters->at(0)->isWhitespace());
    EXPECT_TRUE(clusters->at(1)->isWhitespace());
    // The glyph is unchanged, but a run standing for an object never counts as whitespace here,
    // whatever its glyph id.
    run->objectPlaceholder = 1;
    EXPECT_FALSE(clusters->at(0)->isWhitespace());
}

TEST_F(LayoutTreeTest, RenderHarvestFollowsOpacity) {
    auto root = node<ContainerContentNode>();
    root->addChild(node<ContainerContentNode>({{kFillOpacity, num(0.0f)}}));
    auto* visible = root->addChild(node<TextContentNode>({{kFillOpacity, num(1.5f)}}));
    auto* plain = root->addChild(node<ContainerContentNode>());
    // The fully transparent child is dropped, a child without the property is kept, and the rest
    // stay in insertion order.
    EXPECT_EQ(RenderChildHarvester::harvest(*root), (std::vector<const IContent*>{visible, plain}));
    // The stored 1.5 is clamped to 1.
    EXPECT_FLOAT_EQ(getNodeOpacity(*visible), 1.0f);

    auto hidden = node<ContainerContentNode>({{kFillOpacity, num(0.0f)}});
    hidden->addChild(node<ContainerContentNode>({{kFillOpacity, num(1.0f)}}));
    // The harvest checks the parent as well: an opaque child of a transparent node is not
    // returned.
    EXPECT_TRUE(RenderChildHarvester::harvest(*hidden).empty());

    // Runs give no children to walk; icons and vector content leave the harvest empty.
    auto run = node<TextRunNode>();
    run->addChild(node<ContainerContentNode>());
    EXPECT_TRUE(RenderChildHarvester::harvest(*run).empty());
    EXPECT_FLOAT_EQ(getNodeOpacity(*node<ContainerContentNode>({{kFillOpacity, num(0.25f)}})),
                    0.25f);
}

TEST_F(LayoutTreeTest, ChildOrderComparison) {
    auto a = node<ContainerContentNode>({{kChildOrderProperty, order(2)}});
    auto b = node<ContainerContentNode>({{kChildOrderProperty, order(0)}});
    auto c = node<ContainerContentNode>({{kChildOrderProperty, order(1)}});
    auto none = node<ContainerContentNode>();
    std::vector<const IContent*> v{a.get(), b.get(), c.get()};
    std::sort(v.begin(), v.end(),
              [](const IContent* x, const IContent* y) { return isChildOrderBefore(*x, *y); });
    EXPECT_EQ(v, (std::vector<const IContent*>{b.get(), c.get(), a.get()}));
    // A node without the property ranks as 0: it does not come before b, which has 0, but does
    // come before c, which has 1. Equal ranks must compare false, or std::sort would lack the
    // strict ordering it requires.
    EXPECT_FALSE(isChildOrderBefore(*none, *b));
    EXPECT_TRUE(isChildOrderBefore(*none, *c));
}

TEST_F(LayoutTreeTest, NodeInfoVisitorTellsTheThreeKinds) {
    struct Case {
        std::unique_ptr<IContent> n;
        uint8_t run, line, zrv;
    };
    // Filled by push_back because a vector's initializer list would copy the cases, which their
    // unique_ptr forbids.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<TextRunNode>(), 1, 0, 0});
    cases.push_back({std::make_unique<TextLineNode>(), 0, 1, 0});
    cases.push_back({std::make_unique<ZRVContentNode>(), 0, 0, 1});
    cases.push_back({std::make_unique<TableCellContentNode>(), 0, 0, 0});
    for (const Case& c : cases) {
        // A new visitor for each node starts with all three flags clear; the table cell must leave
        // them so.
        LayoutNodeInfoVisitor v;
        c.n->accept(v);
        EXPECT_EQ(v.isRun, c.run);
        EXPECT_EQ(v.isTextLine, c.line);
        EXPECT_EQ(v.isVectorGraphics, c.zrv);
    }
}

TEST_F(LayoutTreeTest, WalkOrderAndItsSteering) {
    // root(order) -> [x(2) -> [x1], y(0), z(1)]
    auto root = node<ContainerContentNode>();
    auto* x = root->addChild(node<ContainerContentNode>({{kChildOrderProperty, order(2)}}));
    x->addChild(node<TextContentNode>());
    root->addChild(node<TableContentNode>({{kChildOrderProperty, order(0)}}));
    root->addChild(node<TextLineNode>({{kChildOrderProperty, order(1)}}));

    KindRecorder pre;
    TraversalCallbacks defaults;
    // The first flag selects child order over sequence order, the second visits a node before its
    // children. Sorted by 0, 1, 2 the table comes first, then the line, then x with its text. The
    // false result means nothing stopped the walk.
    EXPECT_FALSE(LayoutTreeUtils::walkTree(root.get(), pre, true, true, defaults));
    EXPECT_EQ(pre.seen,
              (std::vector<std::string>{"container", "table", "line", "container", "text"}));

    KindRecorder post;
    // Both flags off: children come in the order they were added, and the root is visited last.
    LayoutTreeUtils::walkTree(root.get(), post, false, false, defaults);
    EXPECT_EQ(post.seen,
              (std::vector<std::string>{"text", "container", "table", "line", "container"}));

    KindRecorder stopped;
    TraversalCallbacks stopAtLine;
    stopAtLine.stop = [](const IContent* n) {
        return dynamic_cast<const ITextLine*>(n) != nullptr;
    };
    std::vector<const IContent*> entered, left;
    stopAtLine.enter = [&](const IContent* n) { entered.push_back(n); };
    stopAtLine.leave = [&](const IContent* n) { left.push_back(n); };
    // Skipping concerns only what lies below x: x itself is still visited, entered and left, but
    // its text never shows up in the record.
    stopAtLine.skipChildren = [&](const IContent* n) { return n == x; };
    EXPECT_TRUE(LayoutTreeUtils::walkTree(root.get(), stopped, false, true, stopAtLine));
    EXPECT_EQ(stopped.seen, (std::vector<std::string>{"container", "container", "table", "line"}));
    // Root, x, table and line. The root is entered but never left either, since a stop ends the
    // walk without closing the open ancestors.
    EXPECT_EQ(entered.size(), 4u);
    EXPECT_EQ(left.size(), 2u);  // x and the table; the line stopped the walk

    KindRecorder none;
    EXPECT_FALSE(LayoutTreeUtils::walkTree(nullptr, none, true, true, defaults));
    EXPECT_TRUE(none.seen.empty());
}

TEST_F(LayoutTreeTest, PlainWalkWithReachVisitAndPrune) {
    // root -> [x(2) -> [x1], y(0), z(1)]
    auto root = node<ContainerContentNode>();
    auto* x = root->addChild(node<ContainerContentNode>({{kChildOrderProperty, order(2)}}));
    const IContent* x1 = x->addChild(node<TextContentNode>());
    const IContent* y = root->addChild(node<TableContentNode>({{kChildOrderProperty, order(0)}}));
    const IContent* z = root->addChild(node<TextLineNode>({{kChildOrderProperty, order(1)}}));

    std::vector<const IContent*> reached, visited;
    WalkCallbacks record;
    record.reached = [&](const IContent* n) { reached.push_back(n); };
    // Returning false lets the walk go on; true would end it.
    record.visit = [&](const IContent* n) {
        visited.push_back(n);
        return false;
    };
    EXPECT_FALSE(LayoutTreeUtils::walkTree(root.get(), 0, 1, true, record));
    // The children of the root sort as y (0), z (1), x (2), and x1 follows its parent directly.
    EXPECT_EQ(visited, (std::vector<const IContent*>{root.get(), y, z, x, x1}));
    EXPECT_EQ(reached, visited);

    // In child order off, unvisited: only reached, in sequence order; a pruned node's children
    // are skipped.
    reached.clear();
    visited.clear();
    // The copied callbacks still refer to the same two vectors, which is why both are cleared
    // first.
    WalkCallbacks pruneX = record;
    pruneX.prune = [&](const IContent* n) { return n == x; };
    EXPECT_FALSE(LayoutTreeUtils::walkTree(root.get(), 0, 0, false, pruneX));
    // The pruned x is itself reached; only x1 below it is missing.
    EXPECT_EQ(reached, (std::vector<const IContent*>{root.get(), x, y, z}));
    EXPECT_TRUE(visited.empty());

    // A visit that answers true stops everything.
    reached.clear();
    WalkCallbacks stopAtY = record;
    // Replaces the recording visit, so only reached is filled in this walk.
    stopAtY.visit = [&](const IContent* n) { return n == y; };
    EXPECT_TRUE(LayoutTreeUtils::walkTree(root.get(), 0, 1, true, stopAtY));
    // The node that stops the walk has already been reported as reached, while z and x after it
    // are not.
    EXPECT_EQ(reached, (std::vector<const IContent*>{root.get(), y}));
    EXPECT_FALSE(LayoutTreeUtils::walkTree(nullptr, 0, 1, true, record));
}
