// What a page answers about its tree: layout kinds and first-match searches, components,
// points inside elements, range overlaps and the resources its renderers found missing.
#include <memory>
#include <string>
#include <vector>

#include "ContainerFixture.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/PageQueries.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qztest::ContainerTest;
using qztest::make;

// Hand-built container trees are checked for what a page and the search helpers answer about them.
// QueryPage makes the nested tree that three of the tests share, and its raw pointers serve as the
// expected answers, so they may be used only while its page lives. The stepping test builds its
// own flat page, and the range test needs no tree at all. Element ids tie the two halves together:
// a position or a container is matched to a panel by id, so the tests set ids by hand where they
// matter.
PropertyValue layoutOf(qzsdk::SymbolID layout) {
    return qztest::symbol(layout);
}
// The same value marks panels a, b and c, so a search can tell them apart only by their place in
// the tree.
const PropertyValue kPanel = qztest::symbol(csym::kEnabled);

// page > overflow wrapper > spread > (fit 1 > panel a, fit 2 > (panel b, note > panel c))
struct QueryPage {
    // Owns the whole tree; the pointers below dangle once it is reset.
    std::unique_ptr<RenderDocPage> page = make<RenderDocPage>();
    Container* wrapper;
    Container* spread;
    Container* fit1;
    Container* fit2;
    Container* panelA;
    Container* panelB;
    Container* note;
    Container* panelC;
    // The order of adoption is the order the searches see. Adopting fit2 before fit1, or the note
    // before panel b, would change which container counts as first or last.
    QueryPage() {
        wrapper = qztest::adopt(*page, make({{csym::kLayout, layoutOf(csym::kLayoutOverflow)}}));
        spread =
            qztest::adopt(*wrapper, make({{csym::kLayout, layoutOf(csym::kLayoutPageSpread)}}));
        fit1 = qztest::adopt(*spread, make({{csym::kLayout, layoutOf(csym::kLayoutScaleFit)}}));
        fit2 = qztest::adopt(*spread, make({{csym::kLayout, layoutOf(csym::kLayoutScaleFit)}}));
        panelA = qztest::adopt(*fit1, make({{qzSymbol("virtual_panel"), kPanel}}));
        panelB = qztest::adopt(*fit2, make({{qzSymbol("virtual_panel"), kPanel}}));
        note = qztest::adopt(
            *fit2,
            make({{qzSymbol("qz.classification"), qztest::symbol(qzSymbol("qz.chapternote"))}}));
        panelC = qztest::adopt(*note, make({{qzSymbol("virtual_panel"), kPanel}}));
    }
};

TEST_F(ContainerTest, PagesFindTheirLayoutKindAndFirstMatches) {
    QueryPage q;
    EXPECT_EQ(q.page->getFirstMeaningfulDescendantLayoutType(), csym::kLayoutPageSpread)
        << "overflow wrappers are skipped";
    EXPECT_TRUE(q.page->isPageSpread());
    EXPECT_TRUE(q.page->isSpreadPage());
    EXPECT_FALSE(q.page->isConnectedPageSpread());
    struct Case {
        const char* what;
        Container* found;
        // A member pointer, so a row names the field of the tree to compare with, and
        // q.*c.expected reads it in the loop.
        Container* QueryPage::*expected;
    };
    // The searches run while this table is being built; the loop below merely compares. In tree
    // order the panels are a, b, c, so the last one is c, although it lies a level deeper than b.
    const Case cases[] = {
        {"spread", findFirstSpreadDescendant(q.page.get()), &QueryPage::spread},
        {"scale to fit", findFirstScaleFitDescendant(q.page.get()), &QueryPage::fit1},
        {"first virtual panel", findFirstVirtualPanelDescendant(q.page.get()), &QueryPage::panelA},
        {"last virtual panel, deepest last", findLastVirtualPanelDescendant(q.page.get()),
         &QueryPage::panelC},
        {"chapter note", findFirstChapterNoteDescendant(q.page.get()), &QueryPage::note},
        {"no component: the container itself",
         ContainerUtils::findFirstWithComponentOrSelf(q.spread), &QueryPage::spread},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, q.*c.expected) << c.what;
    EXPECT_EQ(findFirstSpreadDescendant(q.spread), nullptr) << "the start is never tested";
    EXPECT_EQ(ContainerUtils::getComponentViewport(q.page.get()), GenericMatrix33<double>());
    EXPECT_TRUE(q.page->hasChapterNote());

    std::vector<Container*> fits;
    // With the last argument true the list comes back in reverse tree order, fit2 before fit1,
    // whereas the first-match search above gives fit1.
    collectScaleFitDescendants(q.page.get(), fits, true);
    EXPECT_EQ(fits, (std::vector<Container*>{q.fit2, q.fit1}));
}

TEST_F(ContainerTest, APointInsideAnElementIsOnThePageThatShowsTheElement) {
    QueryPage q;
    // No shown range covers element 77, so a positive answer for it can only come from the tree.
    Container::setElementId(q.panelB, 77);
    qzsdk::__PositionSet shown;
    // Covers element 5 from offset 0 for a length of 10: offset 9 is the last one inside and 10
    // the first outside, as two of the cases check.
    shown.add(qzsdk::PositionRange(qzsdk::Position(5, qzsdk::ElementOffset::scalar(0)),
                                   qzsdk::ElementOffset::scalar(10)));
    LayoutResult result;
    result.addPositions(&shown);
    q.page->setLayoutResults(result);
    struct Case {
        qzsdk::Position position;
        bool contained;
    };
    // The two kinds of offset are answered differently. A coordinate pair such as (3, 4) in
    // element 77 is found through panel b's id, while scalar offset 0 in the same element is
    // refused because no shown range holds it.
    const Case cases[] = {
        {qzsdk::Position(77, qzsdk::ElementOffset(3.0, 4.0)), true},
        {qzsdk::Position(78, qzsdk::ElementOffset(3.0, 4.0)), false},
        {qzsdk::Position(5, qzsdk::ElementOffset::scalar(9)), true},
        {qzsdk::Position(5, qzsdk::ElementOffset::scalar(10)), false},
        {qzsdk::Position(77, qzsdk::ElementOffset::scalar(0)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(q.page->containsPosition(c.position), c.contained)
            << c.position.getElementID() << " kind " << c.position.getElementOffset().kind();
    }
}

TEST(PageQueriesRanges, OverlapsOfRangesInOneElement) {
    // Takes element, start and length, not start and end: range(1, 4, 2) runs from 4 to 6.
    auto range = [](qzsdk::ElementID e, uint32_t start, uint32_t length) {
        return qzsdk::PositionRange(qzsdk::Position(e, qzsdk::ElementOffset::scalar(start)),
                                    qzsdk::ElementOffset::scalar(length));
    };
    struct Case {
        qzsdk::PositionRange a, b;
        uint32_t start, end;
        qzsdk::ElementID element;
    };
    // The overlap runs from the larger start to the smaller end: 0 to 10 with 4 to 6 gives 4 to 6.
    // Touching ranges keep their element and give an empty overlap at 10, whereas different
    // elements give element 0 and both offsets 0.
    const Case cases[] = {
        {range(1, 5, 5), range(1, 10, 10), 10, 10, 1},  // touching: empty
        {range(1, 0, 10), range(1, 4, 2), 4, 6, 1},
        {range(1, 0, 10), range(2, 0, 10), 0, 0, 0},  // different elements
    };
    for (const Case& c : cases) {
        // The second position holds the end, not a length: the nested case expects 6, not 2.
        const auto [start, end] = intersectRanges(c.a, c.b);
        EXPECT_EQ(start.getElementID(), c.element);
        EXPECT_EQ(start.getElementOffset().value(), c.start);
        EXPECT_EQ(end.getElementOffset().value(), c.end);
    }
    qzsdk::__PositionSet a;
    a.add(range(1, 0, 10));
    qzsdk::__PositionSet near;
    // Starts at 10, just past the last offset of a, while the range of the next set starts at 9
    // and shares that one offset.
    near.add(range(1, 10, 5));
    qzsdk::__PositionSet over;
    over.add(range(1, 9, 5));
    EXPECT_FALSE(PositionSetUtils::intersects(&a, &near));
    EXPECT_TRUE(PositionSetUtils::intersects(&a, &over));
    EXPECT_FALSE(PositionSetUtils::intersects(&a, nullptr));
}

TEST_F(ContainerTest, MissingResourcesAreListedOnceAndOutliveTheirReports) {
    QueryPage q;
    EXPECT_FALSE(q.page->isWaitingForResource(""));
    EXPECT_FALSE(q.page->hasMissingResources());
    // Reports go through the page's queue and not through the page itself. The repeated cover.jpg
    // shows that a second report adds no second entry.
    RenderDocPage::reportMissingResource(q.page->getMissingQueue(), "cover.jpg");
    RenderDocPage::reportMissingResource(q.page->getMissingQueue(), "map.png");
    RenderDocPage::reportMissingResource(q.page->getMissingQueue(), "cover.jpg");
    // Asked before the listing, so a report can be seen by this query without listMissingResources
    // having run.
    EXPECT_TRUE(q.page->isWaitingForResource("map.png"));
    EXPECT_FALSE(q.page->isWaitingForResource("plate.png"));
    // Held by value, so these strings do not depend on the page that is destroyed below.
    const std::vector<std::string> listed = q.page->listMissingResources();
    EXPECT_EQ(listed, (std::vector<std::string>{"cover.jpg", "map.png"}));
    // Reports nobody drained go with the page.
    RenderDocPage::reportMissingResource(q.page->getMissingQueue(), "late.png");
    q.page.reset();
    EXPECT_EQ(listed.front(), "cover.jpg");
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// The page's panels in stepping order: scale-to-fit containers of elements 7, 8, 7 and 9.
// Forward from an element goes on from its first panel, backward from its last; the ends and
// a container no panel shares an element with give none.
TEST_F(ContainerTest, AdjacentPanelsFollowThePagesSteppingOrder) {
    auto page = make<RenderDocPage>();
    std::vector<Container*> fits;
    // Element 7 appears twice with 8 in between, so its first and last panels have different
    // neighbours.
    for (qzsdk::ElementID id : {7u, 8u, 7u, 9u}) {
        fits.push_back(
            qztest::adopt(*page, make({{csym::kLayout, qztest::symbol(csym::kLayoutScaleFit)}})));
        Container::setElementId(fits.back(), id);
    }
    Container* other = qztest::adopt(*page, make({}));
    Container::setElementId(other, 42);
    // Stepping goes by element, not by the container passed in. Forward from fits[2] starts at the
    // first panel of element 7, fits[0], and gives fits[1] rather than fits[3]. Backward from
    // fits[0] starts at the last one, fits[2], and gives fits[1] rather than nothing.
    const struct {
        const char* what;
        const Container* from;
        bool forward;
        const Container* expected;
    } cases[] = {
        {"forward from the first of element 7", fits[2], true, fits[1]},
        {"backward from the last of element 7", fits[0], false, fits[1]},
        {"forward from 8", fits[1], true, fits[2]},
        {"forward from the last", fits[3], true, nullptr},
        {"backward from 8", fits[1], false, fits[0]},
        {"no panel of that element", other, true, nullptr},
        {"no container", nullptr, true, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page->getAdjacentPanel(c.from, c.forward), c.expected) << c.what;
}

}  // namespace
}  // namespace qz
