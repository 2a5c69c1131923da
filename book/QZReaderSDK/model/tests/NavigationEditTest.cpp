// Editing navigation: units listed across conditional groups and nested containers, the
// unit of a position, child and entry insertion with their neighbour links, and the
// book's landmarks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeBook.h"
#include "TextBook.h"
#include "model/BookLandmarks.h"
#include "model/BookNavigationInfo.h"
#include "model/ConditionalNavigationGroupUnit.h"
#include "model/IBookPositionInfo.h"
#include "model/NavigationContainer.h"
#include "model/NavigationUnit.h"
#include "storage/BookFactory.h"

namespace {

using namespace qzsdk;
using Units = std::vector<std::shared_ptr<INavigationUnit>>;

// Positions whose id is ten times their element id; element 99 cannot be placed.
class TenfoldPositions : public IBookPositionInfo {
  public:
    int getPIDForPosition(Position const& position, unsigned& pid) override {
        // Failed requests are counted as well. Only the element counts: element 4 gives 40 at any
        // offset, and for element 99 the caller's pid is left untouched.
        ++asked;
        if (position.getElementID() == 99) return 36;
        pid = position.getElementID() * 10;
        return 0;
    }
    int asked = 0;
};

// Supplies the position info that units need to turn their target into a position id. A plain
// FakeBook has none, which one of the tests relies on.
class NavigationPositionedBook : public modeltest::FakeBook {
  public:
    int getBookPositionInfo(std::shared_ptr<IBookPositionInfo>& out) override {
        out = positions;
        return 0;
    }
    std::shared_ptr<TenfoldPositions> positions = std::make_shared<TenfoldPositions>();
};

class NavigationEditTest : public ::testing::Test {
  protected:
    void SetUp() override { BookFactory::initialize(); }
    void TearDown() override { BookFactory::terminate(); }

    std::shared_ptr<__NavigationUnit> unit(char const* label, ElementID target = 0) {
        auto u = std::make_shared<__NavigationUnit>(&book);
        u->setProperty(qzSymbol("label"), PropertyValue::fromString(label, -1));
        // A target of 0 leaves the unit without a target position, which is different from a
        // target at offset 0.
        if (target != 0) u->setTargetPosition(Position(target, ElementOffset::scalar(0)));
        return u;
    }
    static std::string label(std::shared_ptr<INavigationUnit> const& u) {
        qzds::ImmutableString text;
        // A null unit, a failing getter and a null text all give "-". A search that finds nothing
        // can thus be compared in the same way as one that does.
        if (!u || u->getLabel(text) != 0 || !text.cstring()) return "-";
        return std::string(text.cstring(), text.length());
    }
    static std::string labels(Units const& units) {
        std::string out;
        for (auto const& u : units) out += label(u);
        return out;
    }
    // The labels from the first unit along the `next` links, and back along `previous`.
    static std::string chained(Units const& units) {
        // Each walk stops at the first unit whose getter gives an error. "ABCE|ECBA" therefore
        // shows that both chains are complete and that neither end keeps a link to a unit outside
        // the list. A cycle would make the walk endless.
        std::string out;
        std::shared_ptr<INavigationUnit> u = units.empty() ? nullptr : units.front();
        while (u) {
            out += label(u);
            std::shared_ptr<INavigationUnit> next;
            u = u->getNext(next) == 0 ? next : nullptr;
        }
        out += "|";
        u = units.empty() ? nullptr : units.back();
        while (u) {
            out += label(u);
            std::shared_ptr<INavigationUnit> previous;
            u = u->getPrevious(previous) == 0 ? previous : nullptr;
        }
        return out;
    }
    std::shared_ptr<IConditionalNavigationGroupUnitEntry> groupEntry(SymbolID orientation,
                                                                     Units const& units) {
        // An entry holds the units that apply to one orientation; a group can have several of
        // them.
        auto entry = std::make_shared<__ConditionalNavigationGroupUnitEntry>();
        entry->setOrientation(orientation);
        for (auto const& u : units) entry->getUnits().push_back(u);
        return entry;
    }
    NavigationPositionedBook book;
};

TEST_F(NavigationEditTest, UnitsAreChainedAcrossGroupsAndNestedContainers) {
    auto container = std::make_shared<__NavigationContainer>(&book, book.symbol("toc"));
    auto group = std::make_shared<__ConditionalNavigationGroupUnit>();
    group->addEntry(groupEntry(qzSymbol("portrait"), {unit("B"), unit("C")}));
    group->addEntry(groupEntry(qzSymbol("landscape"), {unit("D")}));
    auto nested = std::make_shared<__NavigationContainer>(&book, 0);
    ASSERT_EQ(nested->insertUnit(unit("E"), 0), 0);
    ASSERT_EQ(container->insertUnit(unit("A"), 0), 0);
    // The container has one entry, so index 5 lies past the end and the group is appended.
    // Inserting accepts such an index, while removing does not.
    ASSERT_EQ(container->insertConditionalGroup(
                  std::static_pointer_cast<IConditionalNavigationGroupUnit>(group), 5),
              0);
    container->addEntry(__NavigationContainerEntry::ofContainer(nested));

    Units units;
    ASSERT_EQ(container->getUnits(units, qzSymbol("portrait")), 0);
    EXPECT_EQ(labels(units), "ABCE");
    EXPECT_EQ(chained(units), "ABCE|ECBA");
    // The neighbour links are stored in the units themselves, so every listing sets them anew: A
    // was followed by B in the portrait listing and is now followed by D. The vector is refilled
    // too, not extended. Links are only valid for the latest listing.
    ASSERT_EQ(container->getUnits(units, qzSymbol("landscape")), 0);
    EXPECT_EQ(labels(units), "ADE");
    EXPECT_EQ(chained(units), "ADE|EDA");
    ASSERT_EQ(container->getUnits(units), 0);
    EXPECT_EQ(labels(units), "AE");  // the group has no entry without orientation

    // Only units go in as units; a group is no model object and cannot come that way.
    EXPECT_EQ(container->insertUnit(nested, 0), 1);
    // A unit is not accepted as a group, and a null group is refused with the same code 1.
    EXPECT_EQ(container->insertConditionalGroup(unit("X"), 0), 1);
    EXPECT_EQ(
        container->insertConditionalGroup(std::shared_ptr<IConditionalNavigationGroupUnit>(), 0),
        1);
    // Index 1 puts F between A and the group, so the listing without orientation is A, F, E.
    ASSERT_EQ(container->insertUnit(unit("F"), 1), 0);
    ASSERT_EQ(container->getUnits(units), 0);
    EXPECT_EQ(labels(units), "AFE");
    // Valid indexes end at the count less one; the count itself gives 2 and removes nothing. The
    // four entries are A, F, the group and the nested container, so the refused inserts above
    // added nothing.
    EXPECT_EQ(container->removeEntry(container->getEntryCount()), 2);
    EXPECT_EQ(container->getEntryCount(), 4u);
}

TEST_F(NavigationEditTest, TheUnitOfAPositionIsTheDeepestAtOrBeforeIt) {
    auto container = std::make_shared<__NavigationContainer>(&book, book.symbol("toc"));
    // With ten ids to an element the units start at 100, 200 and 300, and the two children of the
    // second at 220 and 250.
    auto one = unit("1", 10), two = unit("2", 20), three = unit("3", 30);
    ASSERT_EQ(two->insertChild(unit("2a", 22), 0), 0);
    ASSERT_EQ(two->insertChild(unit("2b", 25), 1), 0);
    // Index 99 lies past the end each time, so the units are appended in order.
    for (auto const& u : {one, two, three}) container->insertUnit(u, 99);

    struct Case {
        int pid;
        int code;
        char const* label;
    };
    // For 260 the last top-level unit that starts at or before it is "2" at 200, and among its
    // children the last one is "2b" at 250. For 200 both children start later, so the parent
    // itself is the answer.
    Case const cases[] = {
        {50, 13, "-"},                   // before the first unit
        {100, 0, "1"},                   // exactly the first
        {150, 0, "1"},                   // between two: the earlier one
        {200, 0, "2"},                   // the parent, whose children all start later
        {230, 0, "2a"},                  // descends into the children
        {260, 0, "2b"}, {9999, 0, "3"},  // past the end: the last
    };
    for (Case const& c : cases) {
        std::shared_ptr<INavigationUnit> found;
        // When every unit starts after the position, the result is 13 and no unit is set.
        EXPECT_EQ(container->findUnit(found, c.pid), c.code) << c.pid;
        EXPECT_EQ(label(found), c.label) << c.pid;
    }
}

TEST_F(NavigationEditTest, PositionIdsFollowTheTarget) {
    auto u = unit("u");
    int id = 0;
    EXPECT_EQ(u->getPositionId(id), 1);  // no target
    u->setTargetPosition(Position(4, ElementOffset::scalar(0)));
    ASSERT_EQ(u->getPositionId(id), 0);
    EXPECT_EQ(id, 40);
    ASSERT_EQ(u->getPositionId(id), 0);
    // The second request was answered from the unit without asking the position info again.
    EXPECT_EQ(book.positions->asked, 1);  // cached
    // A new target must discard the stored id; otherwise the unit would go on answering 40 for a
    // target that is now at 70.
    u->setTargetPosition(Position(7, ElementOffset::scalar(0)));
    ASSERT_EQ(u->getPositionId(id), 0);
    EXPECT_EQ(id, 70);
    u->setTargetPosition(Position(99, ElementOffset::scalar(0)));
    // The position info's own error code 36 is passed on, and the 70 stored for the previous
    // target is not returned in its place.
    EXPECT_EQ(u->getPositionId(id), 36);

    modeltest::FakeBook unplaced;
    auto lost = std::make_shared<__NavigationUnit>(&unplaced);
    lost->setTargetPosition(Position(4, ElementOffset::scalar(0)));
    EXPECT_EQ(lost->getPositionId(id), 1);  // the book has no position info
}

TEST_F(NavigationEditTest, ChildrenKeepTheirParentAndNeighbours) {
    auto parent = unit("P");
    auto a = unit("a"), b = unit("b"), c = unit("c");
    ASSERT_EQ(parent->insertChild(a, 0), 0);
    // Index 7 is past the end of a list of one, so c is appended. The later insert at 1 puts b
    // between a and c and must link it to both.
    ASSERT_EQ(parent->insertChild(c, 7), 0);
    ASSERT_EQ(parent->insertChild(b, 1), 0);
    Units children;
    ASSERT_EQ(parent->getChildren(children), 0);
    EXPECT_EQ(chained(children), "abc|cba");
    std::shared_ptr<INavigationUnit> up;
    ASSERT_EQ(b->getParent(up), 0);
    // The child gives back the very unit it was inserted into.
    EXPECT_EQ(up, parent);
    // A container cannot be a child of a unit.
    EXPECT_EQ(parent->insertChild(std::make_shared<__NavigationContainer>(&book, 0), 0), 1);

    // With three children the last valid index is 2, so 3 is refused with code 2.
    EXPECT_EQ(parent->removeChild(3), 2);
    ASSERT_EQ(parent->removeChild(1), 0);  // the middle one: its neighbours meet
    parent->getChildren(children);
    EXPECT_EQ(chained(children), "ac|ca");
    // Removing the first child leaves only c.
    ASSERT_EQ(parent->removeChild(0), 0);
    EXPECT_EQ(parent->getChildCount(), 1u);
    EXPECT_EQ(parent->clearChildren(), 0);
    // A unit without children gives 1 here, not success with an empty list.
    EXPECT_EQ(parent->getChildren(children), 1);
}

// The container lm1 is only named in the navigation and defined as a value of its own. Two of its
// units are cover pages and one has no landmark type. The reading order `bare` has no containers
// at all.
std::string const kLandmarksBook =
    "document_data::{max_id: 500, reading_orders: [{reading_order_name: main, sections: [c1]},"
    " {reading_order_name: bare, sections: [c1]}]}\n"
    "book_navigation::[{reading_order_name: main, nav_containers: [lm1]},"
    " {reading_order_name: bare, nav_containers: []}]\n"
    "nav_container::{nav_container_name: lm1, nav_type: landmarks, entries: ["
    "nav_unit::{representation: {label: \"Cover\"}, landmark_type: cover_page},"
    "nav_unit::{representation: {label: \"Untyped\"}},"
    "nav_unit::{representation: {label: \"Start\"}, landmark_type: srl},"
    "nav_unit::{representation: {label: \"Second cover\"}, landmark_type: cover_page}]}\n";

class LandmarksTest : public modeltest::LoadedTextBookTest {
  protected:
    LandmarksTest() : LoadedTextBookTest(kLandmarksBook) {}
};

TEST_F(LandmarksTest, UnitsAreFoundByLandmarkType) {
    std::shared_ptr<IBookNavigationInfo> navigation;
    ASSERT_EQ(book_->getBookNavigationInfo(navigation), 0);
    std::shared_ptr<BookLandmarks> landmarks;
    ASSERT_EQ(navigation->getBookLandmarks(landmarks, id("main")), 0);
    ASSERT_NE(landmarks, nullptr);
    std::shared_ptr<INavigationUnit> found;
    ASSERT_EQ(landmarks->getLandmark(found, qzSymbol("cover_page")), 0);
    qzds::ImmutableString text;
    found->getLabel(text);
    EXPECT_STREQ(text.cstring(), "Cover");  // the first of a type wins
    ASSERT_EQ(landmarks->getLandmark(found, id("srl")), 0);
    // The container has no unit of this type, so the lookup gives 13.
    EXPECT_EQ(landmarks->getLandmark(found, qzSymbol("toc")), 13);

    // The default reading order is the book's first.
    std::shared_ptr<BookLandmarks> byDefault;
    // Called without a reading order, this succeeds because the first one, `main`, has landmarks.
    EXPECT_EQ(navigation->getBookLandmarks(byDefault), 0);
    std::shared_ptr<BookLandmarks> none;
    // A reading order that exists but has no landmarks gives 13 and leaves the result null, while
    // an unknown reading order gives 1.
    EXPECT_EQ(navigation->getBookLandmarks(none, id("bare")), 13);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(navigation->getBookLandmarks(none, id("nowhere")), 1);
}

}  // namespace
