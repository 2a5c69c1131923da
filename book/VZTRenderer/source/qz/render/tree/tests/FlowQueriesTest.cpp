// Container queries that depend on flows and content kinds: whether paginated content
// continues from an earlier page, the first content of a page inside text, and the container
// predicates of page states and panel search.
#include <gtest/gtest.h>

#include "model/StructureIterator.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/tests/FlowFixture.h"

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qztest::listWith;
using qztest::paragraph;
using qztest::symbol;

class FlowQueries : public qztest::FlowTest {};

TEST_F(FlowQueries, PaginatedContentContinuesWhenItsFlowStartsInside) {
    auto story = qztest::make({{qzSymbol("PRIVATE_is_storyline_content"), PropertyValue::True}});
    auto plain = qztest::make();
    auto flow = flowOver({paragraph(1, "a"), paragraph(2, "b")});
    EXPECT_FALSE(qz::ContainerUtils::hasMoreFlowContent(story.get(), flow.get()));
    EXPECT_FALSE(qz::ContainerUtils::hasMoreFlowContent(story.get(), nullptr));
    flow->next();
    EXPECT_TRUE(qz::ContainerUtils::hasMoreFlowContent(story.get(), flow.get()));
    EXPECT_FALSE(qz::ContainerUtils::hasMoreFlowContent(plain.get(), flow.get()));

    std::shared_ptr<qzsdk::__StructureIterator> empty;
    qzsdk::__StructureIterator::getInstance(empty);
    auto pending = qz::ContentFlowIterator::ContentFlowIteratorAt(state, nullptr, empty, 0, true);
    EXPECT_TRUE(qz::ContainerUtils::hasMoreFlowContent(story.get(), pending.get()));
}

TEST_F(FlowQueries, TheFirstContentOfAPageIsFoundInsideTextContent) {
    qz::TextContent text(listWith({}));
    qz::TextLine line(listWith({}));
    // The line is placed in the text's flow but not (yet) among its children.
    text.indexedChildren = {nullptr, &line};
    EXPECT_EQ(qz::ContainerUtils::getFirstContentInPage(&text, false), &line);
    text.indexedChildren.clear();
    EXPECT_EQ(qz::ContainerUtils::getFirstContentInPage(&text, false), nullptr);
}

TEST_F(FlowQueries, PredicatesOfPageStatesAndPanelSearch) {
    using namespace qz::ContainerUtils;
    auto root = qztest::make();
    auto* fit =
        root->adoptChild(qztest::make({{qzSymbol("layout"), symbol(qzSymbol("scale_fit"))}}));
    fit->setParent(root.get());
    auto* image = fit->adoptChild(
        qztest::make<qz::ImageContent>({{qzSymbol("format"), symbol(qzSymbol("pdf"))}}));
    image->setParent(fit);
    auto* lastFit = root->adoptChild(qztest::make<qz::ScrollContainer>(
        {{qzSymbol("layout"), symbol(qzSymbol("scale_fit"))},
         {qzSymbol("virtual_panel"), symbol(qzSymbol("enabled"))},
         {qzSymbol("qz.connected_panels"), PropertyValue::True}}));
    lastFit->setParent(root.get());
    auto* inner = lastFit->adoptChild(qztest::make());
    inner->setParent(lastFit);

    EXPECT_EQ(findFirstImage(root.get()), image);
    EXPECT_EQ(findLastScaleFitContainer(root.get()), lastFit);
    EXPECT_TRUE(isScaleFitLayout(fit));
    EXPECT_TRUE(isPdfImage(image));
    EXPECT_FALSE(isPdfImage(fit));
    EXPECT_TRUE(isImageContainer(image));
    EXPECT_TRUE(isVirtualPanelEnabled(lastFit));
    EXPECT_FALSE(isVirtualPanelEnabled(fit));
    EXPECT_TRUE(hasConnectedPanels(lastFit));
    EXPECT_EQ(findScrollAncestor(inner), lastFit);
    EXPECT_EQ(findScrollAncestor(image), nullptr);
    for (const qz::Container* none : {static_cast<qz::Container*>(nullptr)}) {
        EXPECT_FALSE(isScaleFitLayout(none));
        EXPECT_EQ(findFirstImage(none), nullptr);
        EXPECT_FALSE(hasColor(none));
    }
    EXPECT_TRUE(qz::isNumericKind(PropertyValue::fromFloat(1, PropertyValue::px).getKind()));
    EXPECT_TRUE(qz::isNumericKind(PropertyValue::fromUnsignedInt(1).getKind()));
    EXPECT_FALSE(qz::isNumericKind(symbol(qzSymbol("pdf")).getKind()));
}

}  // namespace
