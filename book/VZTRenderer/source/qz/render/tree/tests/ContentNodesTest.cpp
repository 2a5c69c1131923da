// Walking a page's visible containers through content nodes: post-order in both directions,
// hidden subtrees, the ends of the walk, typed steps, and nodes that keep their page alive.
#include <memory>
#include <vector>

#include "ContainerFixture.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qztest::ContainerTest;
using qztest::make;

// page > (a > (a1, a2), hidden > h1, b)
struct NodePage {
    // Content nodes hold a share of this page too, so it can outlive the struct.
    std::shared_ptr<RenderDocPage> page;
    // This and the other plain pointers are borrowed from the tree and are good only while the
    // page lives.
    Container* a;
    Container* a1;
    Container* a2;
    Container* hidden;
    Container* b;
    NodePage() {
        page = std::shared_ptr<RenderDocPage>(make<RenderDocPage>().release());
        // Without this the page has no shared pointer to give to nodes, and getContainerIterator
        // answers null.
        page->setSelf(page);
        a = qztest::adopt(*page, make());
        a1 = qztest::adopt(*a, make());
        a2 = qztest::adopt(*a, make());
        hidden = qztest::adopt(*page, make({{csym::kVisibility, PropertyValue::False}}));
        // This child is not marked hidden itself. It drops out of the walk because its parent is
        // hidden.
        qztest::adopt(*hidden, make());
        // A scroll container has content type 1, which gives the typed steps something to find
        // among plain containers.
        b = qztest::adopt(*page, make<ScrollContainer>());
        // Reading its properties hides the container.
        hidden->applyProperties(page.get(), nullptr);
    }
};

// Gives null for a null pointer and for a node of another class, as the dynamic cast passes both
// on as null.
Container* containerOf(const std::shared_ptr<__ContentNode>& node) {
    auto* impl = dynamic_cast<ContentNodeImpl*>(node.get());
    return impl != nullptr ? impl->getContainer() : nullptr;
}

TEST_F(ContainerTest, AWalkVisitsVisibleContainersInPostOrderBothWays) {
    NodePage p;
    // The walks below prove something about hidden subtrees only if the container is really
    // hidden.
    ASSERT_FALSE(p.hidden->isVisible());
    auto iterator = p.page->getContainerIterator(nullptr);
    ASSERT_NE(iterator, nullptr);
    Container* page = p.page.get();
    std::vector<Container*> forward;
    for (auto node = iterator->next(); !node->isNull(); node = iterator->next()) {
        forward.push_back(containerOf(node));
    }
    EXPECT_EQ(forward, (std::vector<Container*>{p.a1, p.a2, p.a, p.b, page}));
    EXPECT_EQ(iterator->next()->getContentType(), kNullContentType) << "stays past the end";

    std::vector<Container*> backward;
    // Two calls of next() ran past the end, yet one step back reaches the page: the end is a
    // single place, however often it is overrun.
    for (auto node = iterator->previous(); !node->isNull(); node = iterator->previous()) {
        backward.push_back(containerOf(node));
    }
    EXPECT_EQ(backward, (std::vector<Container*>{page, p.b, p.a, p.a2, p.a1}));
    EXPECT_TRUE(iterator->previous()->isNull()) << "never past the root";

    EXPECT_EQ(containerOf(iterator->first()), p.a1);
    EXPECT_EQ(containerOf(iterator->last()), page);
    iterator->first();
    // From a1 the search passes a2 and a before it stops at b.
    EXPECT_EQ(containerOf(iterator->nextOfType(1)), p.b) << "the scroll container";
    EXPECT_TRUE(iterator->nextOfType(5)->isNull()) << "no plug-ins";
}

TEST_F(ContainerTest, NodesKeepTheirPageAndAnswerForMissingContainers) {
    // Declared outside the block so that they outlive the page's last outside owner.
    std::shared_ptr<__ContentNode> node;
    std::shared_ptr<__ContentNode> end;
    {
        NodePage p;
        auto iterator = p.page->getContainerIterator(p.a);
        node = iterator->next();
        EXPECT_EQ(containerOf(node), p.a1);
        // The walk is rooted at a, so its last node is a and not the page.
        end = iterator->last();
        EXPECT_EQ(containerOf(end), p.a) << "a start container is the walk's root";
    }
    // The page is gone from the caller, not from the nodes.
    EXPECT_EQ(node->getParent()->getChildCount(), 2u);
    // Both ways lead to a2. The containers are compared, since the nodes may be separate objects.
    EXPECT_EQ(containerOf(node->getParent()->getChild(1)), containerOf(end->getChild(1)));
    // An index equal to the child count gives a null pointer, unlike the iterator, which ends with
    // a null node.
    EXPECT_EQ(end->getChild(2), nullptr);

    // With neither page nor container, each question gets a neutral answer.
    ContentNodeImpl null(nullptr, nullptr);
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.getContentType(), kNullContentType);
    EXPECT_EQ(null.getChildCount(), 0u);
    EXPECT_EQ(null.getChild(0), nullptr);
    EXPECT_EQ(null.getParent(), nullptr);
    EXPECT_TRUE(null.getTransform().isIdentityLinear());
    EXPECT_EQ(null.getBounds(csym::kNull), Rectangle());
    EXPECT_FALSE(null.hasZoomInAction());
}

TEST_F(ContainerTest, APageNotHeldBySharedPointerGivesNoIterator) {
    // Held by a unique pointer and never given setSelf, so there is nothing a node could share.
    auto page = make<RenderDocPage>();
    EXPECT_EQ(page->getContainerIterator(nullptr), nullptr);
}

}  // namespace
}  // namespace qz
