// Double dispatch over every container class and the forwarding to each class's base.
#include "ContainerFixture.h"

#include <functional>
#include <string>
#include <typeinfo>

#include "qz/render/layout/ContainerUtils.h"

using namespace qztest;
using namespace qz;

namespace {

// Records the class of each visit it receives; every visit is overridden.
struct ExactVisitor : ContainerVisitor {
    // Stays empty until a visit runs, so a class whose accept reached no visit would fail the name
    // comparison.
    std::string seen;
// The macro argument serves as the parameter type and, through #Class, as the recorded text:
// QZ_EXACT(ListItem) stores "ListItem". The names in everyClass must therefore spell each class
// exactly as it is listed here.
#define QZ_EXACT(Class)                 \
    void visit(const Class&) override { \
        seen = #Class;                  \
    }
    QZ_EXACT(Container)
    QZ_EXACT(ComponentContent)
    QZ_EXACT(DropcapContainer)
    QZ_EXACT(FixedFrameContent)
    QZ_EXACT(FlexContainer)
    QZ_EXACT(ListContent)
    QZ_EXACT(ListDecorator)
    QZ_EXACT(NoteComponentContainer)
    QZ_EXACT(StandardContainer)
    QZ_EXACT(TableAffordanceBottom)
    QZ_EXACT(TableAffordanceTop)
    QZ_EXACT(TableCell)
    QZ_EXACT(TableContainer)
    QZ_EXACT(TableRow)
    QZ_EXACT(TextContent)
    QZ_EXACT(TextLine)
    QZ_EXACT(ButtonContainer)
    QZ_EXACT(IconContent)
    QZ_EXACT(ImageContent)
    QZ_EXACT(ZRVContent)
    QZ_EXACT(PluginContent)
    QZ_EXACT(Scale2FitContainer)
    QZ_EXACT(ScrollContainer)
    QZ_EXACT(RenderDocPage)
    QZ_EXACT(ListItem)
    QZ_EXACT(TableAffordancePageButton)
    QZ_EXACT(TableViewerButton)
    QZ_EXACT(TableContent)
    QZ_EXACT(ContentView)
    QZ_EXACT(VirtualPanelContentView)
#undef QZ_EXACT
};

// A plain concrete container for the root class.
struct PlainContainer : Container {
    using Container::Container;
    ~PlainContainer() override = default;
};

// One row of the class table. The factory hides the concrete type, so rows for different classes
// fit in one vector and the tests handle every container through its root class.
struct Sample {
    std::string name;
    std::function<std::unique_ptr<Container>()> make;
    // The value getContentType must return. It does not identify a class, since several rows share
    // 0 and both content views share 20; failures are therefore reported by name.
    int contentType;
};

// The name is passed in rather than derived from K, because the root class is made as
// PlainContainer while its visit records "Container".
template <typename K>
Sample sample(const char* name, int type) {
    // The lambda captures nothing, as K is fixed by the instantiation. Each call makes a new
    // container that the caller owns.
    return {name, [] { return std::unique_ptr<Container>(qztest::make<K>()); }, type};
}

// The rows match the visits of ExactVisitor one to one. A new container class needs a visit there,
// a row here and an entry in the expected map of the redirect test.
std::vector<Sample> everyClass() {
    return {
        sample<PlainContainer>("Container", 0),
        sample<ComponentContent>("ComponentContent", 0),
        sample<DropcapContainer>("DropcapContainer", 21),
        sample<FixedFrameContent>("FixedFrameContent", 0),
        sample<FlexContainer>("FlexContainer", 0),
        sample<ListContent>("ListContent", 6),
        sample<ListDecorator>("ListDecorator", 8),
        sample<NoteComponentContainer>("NoteComponentContainer", 0),
        sample<StandardContainer>("StandardContainer", 0),
        sample<TableAffordanceBottom>("TableAffordanceBottom", 14),
        sample<TableAffordanceTop>("TableAffordanceTop", 13),
        sample<TableCell>("TableCell", 11),
        sample<TableContainer>("TableContainer", 9),
        sample<TableRow>("TableRow", 12),
        sample<TextContent>("TextContent", 18),
        sample<TextLine>("TextLine", 19),
        sample<ButtonContainer>("ButtonContainer", 15),
        sample<IconContent>("IconContent", 3),
        sample<ImageContent>("ImageContent", 2),
        sample<ZRVContent>("ZRVContent", 4),
        sample<PluginContent>("PluginContent", 5),
        sample<Scale2FitContainer>("Scale2FitContainer", 0),
        sample<ScrollContainer>("ScrollContainer", 1),
        sample<RenderDocPage>("RenderDocPage", 0),
        sample<ListItem>("ListItem", 7),
        sample<TableAffordancePageButton>("TableAffordancePageButton", 17),
        sample<TableViewerButton>("TableViewerButton", 16),
        sample<TableContent>("TableContent", 10),
        sample<ContentView>("ContentView", 20),
        sample<VirtualPanelContentView>("VirtualPanelContentView", 20),
    };
}

// Overrides one chosen set of visits and records which one caught the container.
struct Catcher : ContainerVisitorRedirectToSuper {
    // The using declaration below keeps the inherited visit overloads visible; the overrides here
    // would otherwise hide those for the classes not listed.
    std::string caught;
    using ContainerVisitorRedirectToSuper::visit;
    // The end of every forwarding chain: it catches whatever met no nearer override, such as a
    // TableCell or a TextLine.
    void visit(const Container&) override { caught = "Container"; }
    // None of these overrides calls the base visit, so forwarding stops at the first one reached.
    // An ImageContent ends here and does not go on to overwrite the result with "Container".
    void visit(const FixedFrameContent&) override { caught = "FixedFrameContent"; }
    void visit(const FlexContainer&) override { caught = "FlexContainer"; }
    void visit(const TextContent&) override { caught = "TextContent"; }
    void visit(const RenderDocPage&) override { caught = "RenderDocPage"; }
};

}  // namespace

TEST_F(ContainerTest, EveryClassReachesItsOwnVisitAndKeepsItsContentType) {
    for (const Sample& s : everyClass()) {
        auto c = s.make();
        // A new visitor for each class, so a name left by the previous row cannot satisfy the
        // check.
        ExactVisitor v;
        // The call goes through a Container pointer, so the right visit is reached only if the
        // class overrides accept itself. With an inherited accept, the name of a base would be
        // recorded instead.
        c->accept(v);
        EXPECT_EQ(v.seen, s.name);
        EXPECT_EQ(c->getContentType(), s.contentType) << s.name;
    }
}

TEST_F(ContainerTest, RedirectForwardsUpToTheNearestOverriddenBase) {
    // Maps the class made to the visit that must catch it. ListItem has no override in Catcher, so
    // it arrives at TextContent; ContentView stops at RenderDocPage, which is nearer than the
    // root.
    const std::map<std::string, std::string> expected = {
        {"Container", "Container"},
        {"ComponentContent", "Container"},
        {"DropcapContainer", "Container"},
        {"FixedFrameContent", "FixedFrameContent"},
        {"FlexContainer", "FlexContainer"},
        {"ListContent", "Container"},
        {"ListDecorator", "Container"},
        {"NoteComponentContainer", "Container"},
        {"StandardContainer", "Container"},
        {"TableAffordanceBottom", "Container"},
        {"TableAffordanceTop", "Container"},
        {"TableCell", "Container"},
        {"TableContainer", "Container"},
        {"TableRow", "Container"},
        {"TextContent", "TextContent"},
        {"TextLine", "Container"},
        {"ButtonContainer", "FixedFrameContent"},
        {"IconContent", "FixedFrameContent"},
        {"ImageContent", "FixedFrameContent"},
        {"ZRVContent", "FixedFrameContent"},
        {"PluginContent", "FixedFrameContent"},
        {"Scale2FitContainer", "FlexContainer"},
        {"ScrollContainer", "FlexContainer"},
        {"RenderDocPage", "RenderDocPage"},
        {"ListItem", "TextContent"},
        {"TableAffordancePageButton", "FixedFrameContent"},
        {"TableViewerButton", "FixedFrameContent"},
        {"TableContent", "FlexContainer"},
        {"ContentView", "RenderDocPage"},
        {"VirtualPanelContentView", "RenderDocPage"},
    };
    for (const Sample& s : everyClass()) {
        auto c = s.make();
        Catcher v;
        c->accept(v);
        // at() throws for a name without an entry, so a row added to everyClass alone fails here
        // instead of being skipped.
        EXPECT_EQ(v.caught, expected.at(s.name)) << s.name;
        // A bare redirecting visitor accepts every class and does nothing.
        ContainerVisitorRedirectToSuper bare;
        c->accept(bare);
    }
}

TEST_F(ContainerTest, AListItemVisitorDoesNotSeePlainTextContent) {
    // Overrides a derived class only. Forwarding runs from a class to its base and not the other
    // way, so a plain TextContent must pass by uncounted.
    struct ListItemOnly : ContainerVisitorRedirectToSuper {
        int hits = 0;
        using ContainerVisitorRedirectToSuper::visit;
        void visit(const ListItem&) override { ++hits; }
    } v;
    make<TextContent>()->accept(v);
    EXPECT_EQ(v.hits, 0);
    make<ListItem>()->accept(v);
    EXPECT_EQ(v.hits, 1);
}

TEST_F(ContainerTest, TraversalVisitorsDoNotForward) {
    // Handles text content only and forwards nothing, like the column-division test of text.
    struct TextOnly : ContainerUtils::ContainerTraversalVisitor {
// An empty body ends the visit on the spot, which is what keeps a derived class from arriving at
// the visit of its base.
#define QZ_IGNORE(Class) \
    void visit(const Class&) override {}
        QZ_IGNORE(Container)
        QZ_IGNORE(ComponentContent)
        QZ_IGNORE(DropcapContainer)
        QZ_IGNORE(FixedFrameContent)
        QZ_IGNORE(FlexContainer)
        QZ_IGNORE(ListContent)
        QZ_IGNORE(ListDecorator)
        QZ_IGNORE(NoteComponentContainer)
        QZ_IGNORE(StandardContainer)
        QZ_IGNORE(TableAffordanceBottom)
        QZ_IGNORE(TableAffordanceTop)
        QZ_IGNORE(TableCell)
        QZ_IGNORE(TableContainer)
        QZ_IGNORE(TableRow)
        QZ_IGNORE(TextLine)
        QZ_IGNORE(ButtonContainer)
        QZ_IGNORE(IconContent)
        QZ_IGNORE(ImageContent)
        QZ_IGNORE(ZRVContent)
        QZ_IGNORE(PluginContent)
        QZ_IGNORE(Scale2FitContainer)
        QZ_IGNORE(ScrollContainer)
        QZ_IGNORE(RenderDocPage)
        QZ_IGNORE(ListItem)
        QZ_IGNORE(TableAffordancePageButton)
        QZ_IGNORE(TableViewerButton)
        QZ_IGNORE(TableContent)
        QZ_IGNORE(ContentView)
        QZ_IGNORE(VirtualPanelContentView)
#undef QZ_IGNORE
        void visit(const TextContent&) override {
            // The result field comes from the traversal visitor base, and nothing in this struct
            // sets it back to 0.
            accepted = 1;
        }
    } v;
    // The ListItem has to go first: accepted stays 1 once set, so after a TextContent the check
    // for 0 could not hold. Under a redirecting visitor the same ListItem would have reached the
    // TextContent visit.
    make<ListItem>()->accept(v);
    EXPECT_EQ(v.accepted, 0);
    make<TextContent>()->accept(v);
    EXPECT_EQ(v.accepted, 1);
}
