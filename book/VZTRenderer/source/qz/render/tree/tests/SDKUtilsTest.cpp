// Structure helpers over small structure trees made here.
#include <gtest/gtest.h>

#include "content/IContentIterator.h"
#include "model/BookLandmarks.h"
#include "model/BookNavigationInfo.h"
#include "model/NavigationContainer.h"
#include "model/NavigationUnit.h"
#include "model/Paragraph.h"
#include "model/Structure.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/SDKUtils.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using SdkNodePtr = std::shared_ptr<qzsdk::IStructure>;

namespace {

// Fixture for the structure helpers: node() builds small trees with ids the test picks, and the
// answers of SDKUtils are compared with those nodes by pointer or with the id lists from ids().
// The property list's initialize runs before each test body and terminate after it, so nodes and
// property lists have to be made inside a test, not in statics that would live across the two
// calls.
class SDKUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override { qzsdk::__PropertyList::initialize(); }
    void TearDown() override { qzsdk::__PropertyList::terminate(); }

    static constexpr qzsdk::SymbolID kContainer = qzSymbol("container");

    // Writes the id as the "id" property of the raw list, sets the type, then appends the children
    // in the order given, which is the sibling order the helpers see. Calls nest, so node(1, type,
    // {node(2), node(3)}) builds a tree from the leaves up. A test that compares by identity must
    // keep the returned pointer.
    static SdkNodePtr node(qzsdk::ElementID id, qzsdk::SymbolID type = kContainer,
                             std::vector<SdkNodePtr> children = {}) {
        auto s = std::make_shared<qzsdk::Structure>(nullptr, 0);
        s->getRawPropertyList()->setProperty(qzSymbol("id"), PropertyValue::fromUnsignedInt(id));
        s->setType(type);
        for (auto& c : children) s->appendChild(c);
        return s;
    }
};

// Reads direct children only, in sibling order, so each level of a tree needs its own call.
// Comparing the whole vector catches a missing, an extra and a misplaced child at once.
std::vector<qzsdk::ElementID> ids(qzsdk::IStructure& s) {
    std::vector<qzsdk::ElementID> out;
    for (auto& c : s.getChildList()) out.push_back(SDKUtils::getStructureId(*c));
    return out;
}

// Walks a fixed list of structures.
struct ListIterator : qzsdk::IContentIterator {
    std::vector<SdkNodePtr> items;
    // Index of the current item. It may reach items.size() or beyond, and current() then answers
    // null.
    size_t sdkUtilsAt = 0;
    SdkNodePtr current() const override {
        return sdkUtilsAt < items.size() ? items[sdkUtilsAt] : nullptr;
    }
    // Adding one to the index, rather than taking one from the size, keeps an empty list right: 0
    // + 1 < 0 is false, while an unsigned size of 0 minus 1 would wrap.
    bool hasNext() const override { return sdkUtilsAt + 1 < items.size(); }
    // Does not move the index and answers non-zero, unlike seekBegin and seekEnd, which answer 0.
    int seek(qzsdk::ElementID) override { return 1; }
    SdkNodePtr next() override {
        // The index moves first, even off the end. With two items and the index at 1, next() sets
        // it to 2 and answers null; previous() then steps back to item 1.
        return ++sdkUtilsAt < items.size() ? items[sdkUtilsAt] : nullptr;
    }
    bool hasPrevious() const override { return sdkUtilsAt > 0; }
    // At the first item the index stays put and null is answered, so the index never goes below
    // zero.
    SdkNodePtr previous() override { return sdkUtilsAt > 0 ? items[--sdkUtilsAt] : nullptr; }
    // The comma expression moves the index and then answers 0, whatever the index is.
    int seekBegin() override { return sdkUtilsAt = 0, 0; }
    int seekEnd() override { return sdkUtilsAt = items.size() - 1, 0; }
};

}  // namespace

// The tree puts the deeper text node in the first branch, so a depth-first and a breadth-first
// search give different answers.
TEST_F(SDKUtilsTest, BreadthFirstPrefersShallowMatches) {
    // root -> [a -> [deep(text)], b(text)]
    auto deep = node(3, qzSymbol("text"));
    auto b = node(4, qzSymbol("text"));
    auto root = node(1, qzSymbol("container"), {node(2, qzSymbol("container"), {deep}), b});
    // Depth-first order would meet node 3, under node 2, before node 4. Node 4 is one level down
    // and node 3 two, so the breadth-first search answers node 4.
    EXPECT_EQ(SDKUtils::findDescendantByType(*root, qzSymbol("text")), b);
    EXPECT_EQ(SDKUtils::findDescendantByID(*root, 3), deep);
    // The search covers descendants only: asking the root for its own id finds nothing.
    EXPECT_EQ(SDKUtils::findDescendantByID(*root, 1), nullptr);
    EXPECT_EQ(SDKUtils::getFirstChildStructure(*root), root->getChildList().front());
    EXPECT_EQ(SDKUtils::getLastChildStructure(*root), b);
    EXPECT_FALSE(SDKUtils::hasChildStructures(*b));
}

// The two 9s next to each other in the root catch a loop that steps on after an erase and so skips
// the element that moved into the gap. The third 9 is the first child of a nested node, so the
// removal also has to descend.
TEST_F(SDKUtilsTest, RemovingAdjacentMatchesAtAnyDepth) {
    auto inner = node(5, qzSymbol("container"), {node(9), node(6)});
    auto root = node(1, qzSymbol("container"), {node(2), node(3), node(9), node(9), inner});
    SDKUtils::removeDescendantsByID(*root, 9);
    EXPECT_EQ(ids(*root), (std::vector<qzsdk::ElementID>{2, 3, 5}));
    EXPECT_EQ(ids(*inner), (std::vector<qzsdk::ElementID>{6}));
}

// Only the leaf, two levels below the root, has a fill colour, and nothing in the tree has a fill
// opacity. The same two names serve for the search and for the copy, once as present and once as
// absent.
TEST_F(SDKUtilsTest, PropertiesAndIgnoreFlags) {
    auto leaf = node(3);
    leaf->getRawPropertyList()->setProperty(qzSymbol("ignore"), PropertyValue::True);
    leaf->getRawPropertyList()->setProperty(qzSymbol("fill_color"),
                                            PropertyValue::fromUnsignedInt(7));
    auto mid = node(2, qzSymbol("container"), {leaf});
    mid->getRawPropertyList()->setProperty(qzSymbol("ignore"), PropertyValue::False);
    auto root = node(1, qzSymbol("container"), {mid});
    EXPECT_EQ(SDKUtils::findPropertyInStructure(*root, qzSymbol("fill_color")).asUnsignedInt(), 7u);
    EXPECT_TRUE(SDKUtils::findPropertyInStructure(*root, qzSymbol("fill_opacity")).isUnset());
    qzsdk::__PropertyList to(nullptr);
    SDKUtils::copyPropertyIfPresent(qzSymbol("fill_color"), *leaf->getRawPropertyList(), to);
    // Copying a property the source lacks must leave the target without an entry, which the
    // hasProperty check below confirms.
    SDKUtils::copyPropertyIfPresent(qzSymbol("fill_opacity"), *leaf->getRawPropertyList(), to);
    EXPECT_EQ(to.getProperty(qzSymbol("fill_color")).asUnsignedInt(), 7u);
    EXPECT_FALSE(to.hasProperty(qzSymbol("fill_opacity"), false));
    // The result tells whether there was anything to clear: the first call answers true and the
    // leaf loses its flag, and the second finds nothing and answers false.
    EXPECT_TRUE(SDKUtils::clearIgnoreFlags(*root));
    EXPECT_FALSE(leaf->getRawPropertyList()->hasProperty(qzSymbol("ignore"), false));
    EXPECT_FALSE(SDKUtils::clearIgnoreFlags(*root));

    auto alt = std::make_shared<qzsdk::__PropertyList>(nullptr);
    alt->setProperty(qzSymbol("alt_content"), PropertyValue::True);
    // Alternative content is recognised in a list that holds a property list with alt_content set.
    // An empty list and a value that is no list at all both answer false.
    EXPECT_TRUE(
        SDKUtils::hasAltContent(PropertyValue::fromList({PropertyValue::fromPropertyList(alt)})));
    EXPECT_FALSE(SDKUtils::hasAltContent(PropertyValue::fromList({})));
    EXPECT_FALSE(SDKUtils::hasAltContent(PropertyValue::True));
}

TEST_F(SDKUtilsTest, LastTextOffsetAndLastPosition) {
    auto text = node(4, qzSymbol("text"));
    text->appendText(2, reinterpret_cast<const unsigned char*>("ab"));
    text->appendText(3, reinterpret_cast<const unsigned char*>("cde"));
    // The two pieces count as one text: "ab" and "cde" make five characters at offsets 0 to 4, so
    // the last offset is 4. A node without text answers 0 instead of going below zero.
    EXPECT_EQ(SDKUtils::getLastTextOffset(*text), 4u);
    EXPECT_EQ(SDKUtils::getLastTextOffset(*node(5)), 0u);

    // Reading order: start(2) -> its child text(4) -> after(7). The walk leaves at after.
    auto start = node(2, qzSymbol("container"), {text});
    ListIterator it;
    it.items = {start, text, node(7)};
    qzsdk::Position last;
    // The walk starts at the iterator's current item, node 2. Node 4 is inside it and node 7 is
    // not, so the answer is node 4 with its last text offset, 4.
    EXPECT_EQ(SDKUtils::findLastPosition(it, last), 0);
    EXPECT_EQ(last, qzsdk::Position(4, qzsdk::ElementOffset::scalar(4)));

    // The subtree ends the book: its last structure is still the one answered.
    ListIterator end;
    end.items = {start, text};
    EXPECT_EQ(SDKUtils::findLastPosition(end, last), 0);
    EXPECT_EQ(last, qzsdk::Position(4, qzsdk::ElementOffset::scalar(4)));
    ListIterator alone;
    // A single node without text or children is its own last structure, at offset 0.
    alone.items = {node(9)};
    SDKUtils::findLastPosition(alone, last);
    EXPECT_EQ(last, qzsdk::Position(9, qzsdk::ElementOffset::scalar(0)));
}

TEST_F(SDKUtilsTest, PositionSetOrder) {
    // Builds a set from triples of element id, start offset and the value given as the range's
    // second argument.
    auto set = [](std::initializer_list<std::tuple<uint32_t, uint32_t, uint32_t>> ranges) {
        qzsdk::__PositionSet s;
        for (auto [e, start, len] : ranges) {
            s.add(qzsdk::PositionRange(qzsdk::Position(e, qzsdk::ElementOffset::scalar(start)),
                                       qzsdk::ElementOffset::scalar(len)));
        }
        return s;
    };
    struct Case {
        qzsdk::__PositionSet a, b;
        bool less;
    };
    // The rows cover a strict order: equal sets are not less, an empty set comes before a filled
    // one, and a set that is a prefix of another comes first. Between ranges the element id
    // decides, then the start, then the third number. In {1, 3, 5} against {1, 2, 9} start 3 is
    // above 2, so the answer is false although 5 is below 9.
    const Case cases[] = {
        {set({}), set({}), false},
        {set({}), set({{1, 0, 1}}), true},
        {set({{1, 0, 1}}), set({}), false},
        {set({{1, 0, 5}}), set({{1, 0, 5}, {2, 0, 1}}), true},
        {set({{1, 0, 5}}), set({{2, 0, 1}}), true},
        {set({{1, 3, 5}}), set({{1, 2, 9}}), false},
        {set({{1, 2, 4}}), set({{1, 2, 5}}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(SDKUtils::positionSetLess(c.a, c.b), c.less);
}

TEST_F(SDKUtilsTest, LookupWithoutABookThrowsWithItsLocation) {
    try {
        SDKUtils::getStructureByID(nullptr, 3);
        // Reached only when the lookup returns instead of throwing. FAIL ends the test function
        // there, so the checks after the catch do not run.
        FAIL();
    } catch (const qz::QZException& e) {
        // Compares the whole message, number included, so a change to the text that
        // getStructureByID throws has to be repeated here.
        EXPECT_STREQ(e.what(), "getStructureByID:77");
    }
    auto s = node(1);
    // Unlike the lookup by id, a null book is answered here with null and no exception.
    EXPECT_EQ(SDKUtils::getMainContentStructure(nullptr, *s), nullptr);
}

TEST_F(SDKUtilsTest, FilteredCopiesDropExcludedSubtreesOnly) {
    auto grandchild = node(4);
    grandchild->getRawPropertyList()->setProperty(qzSymbol("story_name"),
                                                  PropertyValue::fromSymbol(qzSymbol("none")));
    auto root = node(1, qzSymbol("container"),
                     {node(2, qzSymbol("container"), {grandchild, node(5)}), node(3)});
    // A structure is excluded when it has the named property with this value. Only node 4 carries
    // it.
    const std::vector<std::pair<qzsdk::PropertyName, PropertyValue>> excl = {
        {qzSymbol("story_name"), PropertyValue::fromSymbol(qzSymbol("none"))}};
    SdkNodePtr copy = SDKUtils::filterStructure(*root, excl);
    ASSERT_NE(copy, nullptr);
    // Even though the root itself is kept, the result is a new object, so the filter can drop
    // children without touching the source tree.
    EXPECT_NE(copy, root);
    EXPECT_EQ(ids(*copy), (std::vector<qzsdk::ElementID>{2, 3}));
    // Node 2 stays although one of its children was excluded: an exclusion removes the matching
    // node and what is below it, not its parent.
    EXPECT_EQ(ids(*copy->getChildList()[0]), (std::vector<qzsdk::ElementID>{5}));
    EXPECT_EQ(ids(*root->getChildList()[0]),
              (std::vector<qzsdk::ElementID>{4, 5}));  // the original is intact
    // When the structure passed in is itself excluded, nothing is left to copy and the answer is
    // null.
    EXPECT_EQ(SDKUtils::filterStructure(*grandchild, excl), nullptr);
}

namespace {

// Navigation whose landmarks are given, or none.
struct FixedNavigation : qzsdk::IBookNavigationInfo {
    // Null stands for a book without landmarks: getBookLandmarks then answers 13 and leaves its
    // out parameter alone.
    std::shared_ptr<qzsdk::BookLandmarks> landmarks;
    // The navigation queries answer a non-zero result and set nothing, so a helper run against
    // this class can only get its answer from the landmarks.
    int getBookNavigation(std::shared_ptr<qzsdk::INavigationProvider>&) override { return 13; }
    int removeBookNavigation(qzsdk::SymbolID const&) override { return 13; }
    int getBookNavigation(std::shared_ptr<qzsdk::INavigationProvider>&,
                          qzsdk::SymbolID const&) override {
        return 13;
    }
    int getSectionNavigation(std::shared_ptr<qzsdk::INavigationProvider>&,
                             qzsdk::SymbolID const&) override {
        return 13;
    }
    int getBookLandmarks(std::shared_ptr<qzsdk::BookLandmarks>& out) override {
        if (!landmarks) return 13;
        out = landmarks;
        return 0;
    }
    int getBookLandmarks(std::shared_ptr<qzsdk::BookLandmarks>& out,
                         qzsdk::SymbolID const&) override {
        // The symbol is ignored, so both overloads give the same landmarks.
        return getBookLandmarks(out);
    }
    int serialize(std::shared_ptr<qzsdk::IonWriter>&, bool) override { return 0; }
    int getDependencies(qzsdk::VZTObjectInfoList&) override { return 0; }
};

qzsdk::Position sdkUtilsAt(qzsdk::ElementID id, uint32_t offset = 0) {
    return qzsdk::Position(id, qzsdk::ElementOffset::scalar(offset));
}

}  // namespace

TEST_F(SDKUtilsTest, EmbeddedStructuresAreFoundWithTheirOffset) {
    qzsdk::__Paragraph paragraph(0, nullptr, 1);
    paragraph.getText().appendText(reinterpret_cast<const unsigned char*>("ab"), 2);
    paragraph.appendEmbeddedObject(node(40));
    paragraph.appendEmbeddedObject(node(41));
    // Starts at a value the search cannot produce here, so a helper that forgot to write the
    // offset would be noticed.
    uint32_t offset = 99;
    EXPECT_TRUE(SDKUtils::findEmbeddedStructure(41, paragraph, &offset));
    // The text "ab" takes offsets 0 and 1 and each embedded object takes one more: node 40 is at 2
    // and node 41 at 3.
    EXPECT_EQ(offset, 3u);
    // The offset is optional; with a null pointer the helper only tells whether the structure is
    // there.
    EXPECT_TRUE(SDKUtils::findEmbeddedStructure(40, paragraph, nullptr));
    EXPECT_FALSE(SDKUtils::findEmbeddedStructure(42, paragraph, &offset));
    EXPECT_EQ(offset, 3u);  // untouched when nothing is found
}

TEST_F(SDKUtilsTest, TheCoverPageComesFromTheLandmarks) {
    FixedNavigation navigation;
    EXPECT_FALSE(SDKUtils::isInCoverPage(navigation, sdkUtilsAt(7)));  // no landmarks at all

    qzsdk::__NavigationContainer container(nullptr, qzSymbol("landmarks"));
    auto cover = std::make_shared<qzsdk::__NavigationUnit>(nullptr);
    cover->setProperty(qzSymbol("landmark_type"),
                       PropertyValue::fromSymbol(qzSymbol("cover_page")));
    // The landmark points at offset 12 of element 7 while the query below uses offset 0, so a
    // match has to rest on the element id alone.
    cover->setTargetPosition(sdkUtilsAt(7, 12));
    // The unit goes into the container before the landmarks are initialized from it, and a failed
    // insert ends the test, since the checks below would mean nothing.
    ASSERT_EQ(container.insertUnit(cover, 0), 0);
    navigation.landmarks = std::make_shared<qzsdk::BookLandmarks>();
    navigation.landmarks->initialize(container);

    EXPECT_TRUE(SDKUtils::isInCoverPage(navigation, sdkUtilsAt(7)));  // any offset of the element
    EXPECT_FALSE(SDKUtils::isInCoverPage(navigation, sdkUtilsAt(8)));
    qzsdk::Position found;
    EXPECT_FALSE(SDKUtils::getLandmarkPosition(nullptr, qzSymbol("cover_page"), found));
    // The cast names the pointer type so that the overload taking a book is called, not the one
    // taking navigation used above. A null book answers false.
    EXPECT_FALSE(
        SDKUtils::isInCoverPage(static_cast<qzsdk::IDigitalBook*>(nullptr), sdkUtilsAt(7)));
    EXPECT_EQ(SDKUtils::getStructurePositionSet(nullptr, 1, 7), nullptr);
}
