// What content nodes tell by kind: picture data from the book's resources, table buttons,
// table and row information, and plug-in links with the targets of their anchors.
#include <memory>
#include <string>
#include <vector>

#include "ContainerFixture.h"
#include "InfoBook.h"
#include "model/Structure.h"
#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/kinds/TableRow.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qztest::ContainerTest;

// Builds small pages of picture, table, row and plug-in containers and checks the plain data a
// content node reports about each of them. A test adds containers to an InfoPage, wraps one in a
// ContentNodeImpl and calls the getter for its kind. The pointer getters answer null when the
// container is of another kind, while the row getter answers with an empty cell list. What a
// picture or plug-in reports also depends on its book, so resources and anchors are registered
// before the node is asked. The walk test reaches the same getters through the page's iterator
// instead of a node built by hand.
constexpr qzsdk::SymbolID kInfoPicture = 9101;

// Wraps a whole number in the px unit, the unit the sizes in these cases are given in.
PropertyValue infoInteger(int v) {
    return PropertyValue::fromInt(v, PropertyValue::px);
}

// A page whose single child is the container given.
struct InfoPage {
    // Declared before the page, so it is destroyed after this struct has let go of the page built
    // from it.
    qztest::InfoBook book;
    std::shared_ptr<RenderDocPage> page;
    // The page moves from its unique pointer into a shared one and is then told of it through
    // setSelf. Both steps matter to the walk test below: a page without its shared pointer hands
    // out no iterator.
    InfoPage() {
        page = std::shared_ptr<RenderDocPage>(book.make<RenderDocPage>().release());
        page->setSelf(page);
    }
    template <typename Kind>
    Kind* add(std::unique_ptr<Kind> child) {
        // Ownership moves into the page. The pointer returned is borrowed and stays good while the
        // page keeps the child.
        return qztest::adopt(*page, std::move(child));
    }
    // The node shares the page pointer, and c may be null: the picture test asks such a node and
    // expects no data.
    ContentNodeImpl node(Container* c) { return ContentNodeImpl(page, c); }
};

TEST_F(ContainerTest, PictureDataComesFromTheResource) {
    struct Case {
        const char* name;
        qztest::Props resource;
        // The size expected in the picture data, which the cases below derive from the resource's
        // properties.
        double width, height;
    } cases[] = {
        {"a zero fixed width falls back",
         {{qzsdk::qzSymbol("fixed_width"), infoInteger(0)},
          {csym::kResourceWidth, infoInteger(300)},
          {csym::kResourceHeight, infoInteger(200)}},
         300,
         200},
        {"a float width is truncated",
         {{qzsdk::qzSymbol("fixed_width"), PropertyValue::fromFloat(12.7f, PropertyValue::px)},
          {qzsdk::qzSymbol("fixed_height"), infoInteger(40)},
          {csym::kResourceHeight, infoInteger(99)}},
         12,
         40},
        {"no sizes", {}, 0, 0},
    };
    // Each case gets a fresh page and book, so the resource registered under the same symbol in
    // one case cannot answer in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InfoPage p;
        p.book.addResource(kInfoPicture, c.resource);
        // The picture holds only the symbol of its resource. The minimum aspect ratio is set and
        // the maximum left out, so the checks below see one given value and one default of 0.
        auto* picture = p.add(p.book.make<ImageContent>(
            {{qzsdk::qzSymbol("resource_name"), PropertyValue::fromBookSymbol(kInfoPicture)},
             {qzsdk::qzSymbol("qz.min_aspect_ratio"),
              PropertyValue::fromFloat(0.5f, PropertyValue::px)}}));
        // Four different numbers, so a swapped edge would show in the offsets compared below.
        picture->setCrop(Rectangle{1, 2, 3, 4});
        const std::shared_ptr<ImageData> data = p.node(picture).getImageData();
        ASSERT_NE(data, nullptr);
        // A fixed size wins over the resource size unless it is 0. The first case has fixed width
        // 0 and so takes 300 from the resource, and the second turns 12.7 into 12 and prefers the
        // fixed height 40 to 99. With no sizes at all the data still exists, at 0 x 0.
        EXPECT_DOUBLE_EQ(data->width, c.width);
        EXPECT_DOUBLE_EQ(data->height, c.height);
        EXPECT_EQ(data->resourceId, kInfoPicture);
        EXPECT_EQ(data->resourceName, kInfoPicture);
        EXPECT_EQ(data->edgeOffsets, (std::array<float, 4>{1, 2, 3, 4}));
        EXPECT_FLOAT_EQ(data->minAspectRatio, 0.5f);
        EXPECT_FLOAT_EQ(data->maxAspectRatio, 0.0f);
    }
    // No data without a resource, without a name, or for another kind.
    InfoPage p;
    // This page has a new book with no resources registered, so the symbol named here leads
    // nowhere.
    auto* unknown = p.add(p.book.make<ImageContent>(
        {{qzsdk::qzSymbol("resource_name"), PropertyValue::fromBookSymbol(kInfoPicture + 1)}}));
    auto* unnamed = p.add(p.book.make<ImageContent>());
    auto* plain = p.add(p.book.make());
    EXPECT_EQ(p.node(unknown).getImageData(), nullptr);
    EXPECT_EQ(p.node(unnamed).getImageData(), nullptr);
    EXPECT_EQ(p.node(plain).getImageData(), nullptr);
    // A node without a container answers null as well, so a caller need not test the node first.
    EXPECT_EQ(p.node(nullptr).getImageData(), nullptr);
    EXPECT_EQ(p.node(plain).getBackgroundImageData(), nullptr) << "no background image";
}

TEST_F(ContainerTest, TableButtonsAndTablesDescribeThemselves) {
    InfoPage p;
    // The feature list with scale_fit is what the viewer flag is checked against below.
    auto* table = p.add(p.book.make<TableContent>(
        {{qzsdk::qzSymbol("qz.table_features"),
          PropertyValue::fromList({PropertyValue::fromSymbol(qzsdk::qzSymbol("scale_fit"))})}}));
    // header (1 row), body (2 rows), and a caption that holds no rows
    auto structureOf = [](qzsdk::SymbolID type) {
        // Each structure carries its kind in the "type" property, for the table, its groups and
        // its rows alike.
        auto made = std::make_shared<qzsdk::Structure>(nullptr, 0);
        made->getPropertyList()->setProperty(qzsdk::qzSymbol("type"),
                                             PropertyValue::fromSymbol(type));
        return made;
    };
    auto structure = structureOf(qzsdk::qzSymbol("table"));
    // The numbers are the rows put into each group. The caption gets 4 rows on purpose: the
    // expected count is 1 + 2 = 3, and counting the caption too would give 7.
    const std::pair<qzsdk::SymbolID, int> groups[] = {{qzsdk::qzSymbol("header"), 1},
                                                      {qzsdk::qzSymbol("body"), 2},
                                                      {qzsdk::qzSymbol("caption"), 4}};
    for (const auto& [type, rows] : groups) {
        auto group = structureOf(type);
        for (int r = 0; r < rows; ++r)
            group->appendChild(structureOf(qzsdk::qzSymbol("table_row")));
        structure->appendChild(group);
    }
    // The rows exist only in this structure; no row containers are added to the table, so the row
    // count has to come from here.
    table->setStructure(structure);
    auto* viewer = p.add(p.book.make<TableViewerButton>());
    // The button is given the table itself, but its info tells the table's element id, which a
    // caller can use without holding the container.
    viewer->setTable(table);
    auto* pager = p.add(p.book.make<TableAffordancePageButton>());
    const qzsdk::Position target(777, qzsdk::ElementOffset::scalar(3));
    pager->setTargetPosition(target);

    const std::shared_ptr<TableContentInfo> info = p.node(table).getTableContentInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->rowCount, 3);
    // The flag is compared as the number 1, not as a truth value.
    EXPECT_EQ(info->hasViewerFeature, 1);
    // The table has a structure but no child containers, so there is no text to find in it.
    EXPECT_TRUE(info->hasNoText);
    EXPECT_FLOAT_EQ(info->scale, 1.0f);
    const auto viewerInfo = p.node(viewer).getTableViewerButtonInfo();
    ASSERT_NE(viewerInfo, nullptr);
    EXPECT_EQ(viewerInfo->tableElementId, table->getElementId());
    const auto pagerInfo = p.node(pager).getTableAffordancePageButtonInfo();
    ASSERT_NE(pagerInfo, nullptr);
    EXPECT_EQ(pagerInfo->targetPosition, target);
    // Each answers only for its own kind.
    EXPECT_EQ(p.node(viewer).getTableContentInfo(), nullptr);
    EXPECT_EQ(p.node(table).getTableViewerButtonInfo(), nullptr);
    EXPECT_EQ(p.node(viewer).getTableAffordancePageButtonInfo(), nullptr);
    // The row getter returns a reference and so has no null to give. For a table it answers with
    // an info whose cell list is empty.
    ContentNodeImpl notARow = p.node(table);
    EXPECT_TRUE(notARow.getTableRowInfo().cells.empty());
}

// A table row as the table layout makes it.
class InfoRow : public Container {
  public:
    using Container::Container;
    // The type number that TableRow also reports in the walk test. This class reports it without
    // being a TableRow, which separates the cell list, found by type, from the row kind, which
    // stays 0.
    int getContentType() const override { return 12; }
};

TEST_F(ContainerTest, RowInformationListsTheCellsOnce) {
    InfoPage p;
    auto* row = p.add(p.book.make<InfoRow>());
    // The cells are adopted by the row, not by the page, and take columns 0, 1 and 2 of grid row
    // 4.
    for (uint32_t column = 0; column < 3; ++column) {
        auto* cell = qztest::adopt(*row, p.book.make<TableCell>());
        cell->setGridIndex(4, column);
    }
    // The node has a name because the info is a reference kept by the node. Taken from a temporary
    // node, it would dangle after the statement.
    ContentNodeImpl node = p.node(row);
    const TableRowInfo& info = node.getTableRowInfo();
    ASSERT_EQ(info.cells.size(), 3u);
    // The last cell was given (4, 2), and the differing numbers show that row and column are not
    // swapped.
    EXPECT_EQ(info.cells[2].gridRow, 4);
    EXPECT_EQ(info.cells[2].gridColumn, 2);
    EXPECT_TRUE(info.isNotStorylineContent);
    EXPECT_EQ(&node.getTableRowInfo(), &info) << "built once and kept";
    EXPECT_EQ(info.rowKind, 0u) << "not a row of the table layout";

    // A row of the table layout tells the group it was made in.
    struct KindCase {
        // A 0 stands for a row whose kind is never set, not for a kind of 0.
        qzsdk::SymbolID given;
        // The kind expected in the info: a row left alone tells table_row, the others repeat what
        // they were given.
        qzsdk::SymbolID told;
    } kinds[] = {{0, qzsdk::qzSymbol("table_row")},
                 {qzsdk::qzSymbol("header"), qzsdk::qzSymbol("header")},
                 {qzsdk::qzSymbol("footer"), qzsdk::qzSymbol("footer")}};
    // The new rows join the same page as the earlier one. That does no harm, as each node answers
    // for its own container.
    for (const KindCase& k : kinds) {
        auto* made = p.add(p.book.make<TableRow>());
        if (k.given != 0) made->setKind(k.given);
        ContentNodeImpl rowNode = p.node(made);
        EXPECT_EQ(rowNode.getTableRowInfo().rowKind, k.told);
    }
}

// A caller outside the layout walks a page that holds a table and a picture, finds each by
// its kind and reads what it holds, going down from the table to its cells.
TEST_F(ContainerTest, AWalkReadsThePictureAndTheTableOfAPage) {
    InfoPage p;
    p.book.addResource(kInfoPicture, {{csym::kResourceWidth, infoInteger(300)},
                                      {csym::kResourceHeight, infoInteger(200)}});
    auto* table = p.add(p.book.make<TableContent>());
    auto* row = qztest::adopt(*table, p.book.make<TableRow>());
    for (uint32_t column = 0; column < 2; ++column) {
        qztest::adopt(*row, p.book.make<TableCell>())->setGridIndex(0, column);
    }
    auto* picture = p.add(p.book.make<ImageContent>(
        {{qzsdk::qzSymbol("resource_name"), PropertyValue::fromBookSymbol(kInfoPicture)}}));
    // Explicit and different ids, so the id comparisons below can tell the table from the picture.
    Container::setElementId(table, 41);
    Container::setElementId(picture, 42);

    // A null start makes the page the root of the walk.
    auto iterator = p.page->getContainerIterator(nullptr);
    ASSERT_NE(iterator, nullptr);
    std::vector<int> kinds;
    // The end is a node that says isNull, not a null pointer, so the loop may call the node
    // without a check.
    for (auto node = iterator->next(); !node->isNull(); node = iterator->next()) {
        kinds.push_back(node->getContentType());
    }
    // Children come before their parent, so the two cells (11) precede their row (12), the row its
    // table (10), and the page (0) comes last.
    EXPECT_EQ(kinds, (std::vector<int>{11, 11, 12, 10, 2, 0})) << "cells, row, table, picture, page";

    // The loop ran the iterator past its end. Going back to the first cell lets the typed step
    // pass the other cell and the row and stop at the table.
    iterator->first();
    auto tableNode = iterator->nextOfType(10);
    ASSERT_FALSE(tableNode->isNull());
    EXPECT_EQ(tableNode->getElementId(), table->getElementId());
    ASSERT_NE(tableNode->getTableContentInfo(), nullptr);
    EXPECT_EQ(tableNode->getImageData(), nullptr);
    ASSERT_EQ(tableNode->getChildCount(), 1u);
    // Going down through the children leaves the iterator where it is, at the table.
    auto rowNode = tableNode->getChild(0);
    ASSERT_NE(rowNode, nullptr);
    EXPECT_EQ(rowNode->getContentType(), 12);
    EXPECT_EQ(rowNode->getTableRowInfo().cells.size(), 2u);
    EXPECT_EQ(rowNode->getParent()->getElementId(), table->getElementId());

    // The search goes on from the table, and the picture is the next container in the walk.
    auto pictureNode = iterator->nextOfType(2);
    ASSERT_FALSE(pictureNode->isNull());
    EXPECT_EQ(pictureNode->getElementId(), picture->getElementId());
    const std::shared_ptr<ImageData> data = pictureNode->getImageData();
    ASSERT_NE(data, nullptr);
    // No fixed sizes are given here, so the resource's own 300 x 200 is told.
    EXPECT_DOUBLE_EQ(data->width, 300);
    EXPECT_DOUBLE_EQ(data->height, 200);
    EXPECT_EQ(pictureNode->getTableContentInfo(), nullptr);
    EXPECT_TRUE(iterator->nextOfType(2)->isNull()) << "one picture";
    // The failed search left the iterator past the end. Stepping back passes the page and the
    // picture and arrives at the table.
    EXPECT_EQ(iterator->previousOfType(10)->getElementId(), table->getElementId());
}

TEST_F(ContainerTest, PluginLinksLeadWhereTheirAnchorsSay) {
    const qzsdk::SymbolID anchor = 9201;
    const qzsdk::Position inside(500, qzsdk::ElementOffset::scalar(7));
    struct Case {
        const char* name;
        // When false, the plug-in still names the anchor but the book does not know it, and no
        // link comes out.
        bool hasAnchor;
        qzsdk::Position position;
        qztest::Props anchorProps;
        size_t links;
        // An address opens outside the book by default. With link_use_external_app set to false
        // the address is kept but this is false.
        bool external;
        // An empty string stands for a link without an address. The length passed with each
        // address is its 21 characters.
        const char* uri;
        bool confirm;
    } cases[] = {
        {"a book position", true, inside, {}, 1, false, "", false},
        {"an outside address",
         true,
         qzsdk::Position(),
         {{qzsdk::qzSymbol("uri"), PropertyValue::fromString("https://example.org/a", 21)}},
         1,
         true,
         "https://example.org/a",
         false},
        {"kept in the book when asked",
         true,
         qzsdk::Position(),
         {{qzsdk::qzSymbol("uri"), PropertyValue::fromString("https://example.org/a", 21)},
          {qzsdk::qzSymbol("link_use_external_app"), PropertyValue::fromBool(false)},
          {qzsdk::qzSymbol("link_confirm"), PropertyValue::fromBool(true)}},
         1,
         false,
         "https://example.org/a",
         true},
        {"a missing anchor", false, inside, {}, 0, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InfoPage p;
        // The anchor goes into the book before the node is asked, because the link is worked out
        // from the book's anchor and not stored in the plug-in.
        if (c.hasAnchor) p.book.addAnchor(anchor, c.position, c.anchorProps);
        auto* plugin = p.add(p.book.make<PluginContent>(
            {{qzsdk::qzSymbol("link_to"), PropertyValue::fromBookSymbol(anchor)},
             {qzsdk::qzSymbol("up_image"), PropertyValue::fromBookSymbol(9301)}}));
        ContentNodeImpl node = p.node(plugin);
        // Compared by address: the node hands out the plug-in's own placement and not a copy.
        EXPECT_EQ(node.getPluginPlacement(), &plugin->getPlacement());
        const std::vector<ContentLinkInfo>& links = node.getLinks();
        ASSERT_EQ(links.size(), c.links);
        // The missing anchor ends here, since front() on an empty list is undefined.
        if (links.empty()) continue;
        const ContentLinkInfo& link = links.front();
        EXPECT_EQ(link.openExternally, c.external);
        // A link without an address may hold a null string, which std::string must not be built
        // from, so it is read as empty.
        EXPECT_EQ(std::string(link.uri.cstring() != nullptr ? link.uri.cstring() : ""), c.uri);
        EXPECT_EQ(link.needsConfirmation, c.confirm);
        // The address cases give the anchor a default position, and the link repeats it unchanged.
        EXPECT_EQ(link.targetPosition, c.position);
        EXPECT_EQ(link.upImage, 9301u);
        // Only up_image was set on the plug-in, so the other image stays 0.
        EXPECT_EQ(link.downImage, 0u);
        ASSERT_EQ(link.rects.size(), 1u);
        // The link starts at the plug-in's own element, whatever its target is.
        EXPECT_EQ(link.startPosition.getElementID(), plugin->getElementId());
    }
}

}  // namespace
}  // namespace qz
