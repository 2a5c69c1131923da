// Layout policies: children along the vertical and horizontal axes, reversed rows, breaks,
// out-of-flow children, page pairs, facing pages and multiple spreads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/resources/tests/ResourceFixtures.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/tree/tests/FlowFixture.h"

namespace {

using qzsdk::qzSymbol;
using qztest::px;
using qztest::setStructureProperty;
using qztest::structure;
using qztest::StructurePtr;
using qztest::symbol;

// Lays out small trees of sized boxes and checks where the children land and what the result
// reports when a page ends early. Most tests go through the fixture's layOut, which replaces the
// shared layout state and leaves it in place, so a test can then look up the recorded flow or lay
// out the next page from it. Renderer and settings belong on the section before that state is
// created. The scroll and multiple spread tests call their layout code directly with a prepared
// flow. A box dimension of 0 is left unset, for the layout to decide.
StructurePtr box(qzsdk::ElementID id, float w, float h) {
    StructurePtr s = structure(id, "container");
    if (w > 0) setStructureProperty(s, "width", px(w));
    if (h > 0) setStructureProperty(s, "height", px(h));
    return s;
}

class Policies : public qztest::FlowTest {
  protected:
    // Each layout starts from a fresh state: a state resumes a flow it has recorded.
    std::unique_ptr<qz::Container> layOut(const StructurePtr& root, float w, float h,
                                          qz::LayoutResult& result) {
        state = qz::LayoutState::create(section);
        std::unique_ptr<qz::Container> c = state->buildContainer(root, nullptr);
        state->layoutStory(root, *c, w, h, result);
        return c;
    }
    // Child origins relative to the container, taken from the margin rectangle. Rounding to whole
    // pixels lets the tests compare them exactly with ==.
    static std::vector<std::pair<float, float>> origins(const qz::Container& c) {
        std::vector<std::pair<float, float>> out;
        for (const qz::Container* child : c.getChildren()) {
            const qz::Rectangle r = child->getMarginRect(&c, true);
            out.emplace_back(std::round(r.x), std::round(r.y));
        }
        return out;
    }
    using Origins = std::vector<std::pair<float, float>>;
};

// The boxes are 40, 50 and 70 wide and 30, 20 and 10 high. Reversed in a width of 300, each starts
// where the one before it ends, less its own width: 300 - 40 = 260, 260 - 50 = 210, 210 - 70 =
// 140.
TEST_F(Policies, ChildrenStackAlongTheAxisOfTheirContainer) {
    struct Case {
        const char* layout;
        const char* direction;
        Origins expected;
    } cases[] = {
        {"vertical", "ltr", {{0, 0}, {0, 30}, {0, 50}}},
        {"horizontal", "ltr", {{0, 0}, {40, 0}, {90, 0}}},
        {"horizontal", "rtl", {{260, 0}, {210, 0}, {140, 0}}},
        // A vertical container is never reversed.
        {"vertical", "rtl", {{0, 0}, {0, 30}, {0, 50}}},
    };
    for (const Case& c : cases) {
        StructurePtr root =
            structure(1, "container", {box(2, 40, 30), box(3, 50, 20), box(4, 70, 10)});
        setStructureProperty(root, "layout", symbol(qztest::wordId(c.layout)));
        setStructureProperty(root, "direction", symbol(qztest::wordId(c.direction)));
        setStructureProperty(root, "width", px(300));
        setStructureProperty(root, "height", px(200));
        qz::LayoutResult result;
        auto container = layOut(root, 300, 200, result);
        EXPECT_FALSE(result.isEmpty()) << c.layout;
        EXPECT_EQ(origins(*container), c.expected) << c.layout << " " << c.direction;
    }
}

// A break before the very first child is ignored, otherwise the page would end empty and the flow
// would not advance. With the plain box first, the page stops after that one child and reports
// both that the break was forced and that content continues.
TEST_F(Policies, AForcedBreakEndsThePageOnlyAfterContent) {
    for (bool first : {true, false}) {
        StructurePtr breaking = box(3, 0, 20);
        setStructureProperty(breaking, "break_before", symbol(qzSymbol("always")));
        std::vector<StructurePtr> children = {box(2, 0, 20), breaking};
        if (first) children = {breaking, box(2, 0, 20)};
        StructurePtr root = structure(1, "container", children);
        qz::LayoutResult result;
        auto container = layOut(root, 300, 200, result);
        EXPECT_EQ(container->getChildren().size(), first ? 2u : 1u) << first;
        EXPECT_EQ(result.hasStatus(qz::LayoutResult::kForcedBreak), !first) << first;
        EXPECT_EQ(result.hasStatus(qz::LayoutResult::kContinues), !first) << first;
    }
}

// The element ids of a container's children, and of their children one level down.
std::vector<std::vector<uint32_t>> childIds(const qz::Container& c) {
    // Every inner list starts with the child's own id, followed by its children's: {2, 3, 4} is
    // box 2 holding 3 and 4.
    std::vector<std::vector<uint32_t>> out;
    for (const qz::Container* child : c.getChildren()) {
        std::vector<uint32_t> ids{child->getElementId()};
        for (const qz::Container* grandchild : child->getChildren())
            ids.push_back(grandchild->getElementId());
        out.push_back(ids);
    }
    return out;
}

// Lays out two pages in a row to show that the break neither repeats nor loses a child. The boxes
// are 20 high on a page of 200, so it is the break and not lack of room that ends the first page.
TEST_F(Policies, AForcedBreakAfterAChildEndsThePageAfterIt) {
    using Ids = std::vector<std::vector<uint32_t>>;
    auto breakingBox = [](qzsdk::ElementID id) {
        StructurePtr s = box(id, 0, 20);
        setStructureProperty(s, "break_after", symbol(qzSymbol("always")));
        return s;
    };
    struct Case {
        const char* name;
        StructurePtr root;
        Ids firstPage;
        Ids secondPage;
    } cases[] = {
        {"between children",
         structure(1, "container", {box(2, 0, 20), breakingBox(3), box(4, 0, 20)}),
         {{2}, {3}},
         {{4}}},
        // After the last child of a block the break reaches the block's parent: the block is
        // cut there and resumes, empty, on the next page before its next sibling.
        {"after the last child of a block",
         structure(1, "container",
                   {structure(2, "container", {box(3, 0, 20), breakingBox(4)}), box(5, 0, 20)}),
         {{2, 3, 4}},
         {{2}, {5}}},
    };
    for (const Case& c : cases) {
        qz::LayoutResult first;
        auto page = layOut(c.root, 300, 200, first);
        EXPECT_EQ(childIds(*page), c.firstPage) << c.name;
        EXPECT_TRUE(first.hasStatus(qz::LayoutResult::kForcedBreak)) << c.name;
        EXPECT_TRUE(first.hasStatus(qz::LayoutResult::kContinues)) << c.name;
        // The next page resumes from the flows the state recorded: nothing is laid out twice.
        qz::LayoutResult second;
        // Built by hand instead of through layOut, which would create a new state and start again
        // from the first child.
        std::unique_ptr<qz::Container> next = state->buildContainer(c.root, nullptr);
        state->layoutStory(c.root, *next, 300, 200, second);
        EXPECT_EQ(childIds(*next), c.secondPage) << c.name;
        // The second page reaches the end of the story, so nothing continues; a break applied
        // again on resuming would show up here.
        EXPECT_FALSE(second.hasStatus(qz::LayoutResult::kContinues)) << c.name;
    }
}

// Box 2 takes 150 of the 200 pixels. The fixed box, 500 high, is placed without using any of the
// rest, but box 3 would need 300 in all and ends the page. Box 5 would fit in the remaining 50,
// yet it is not pulled ahead of box 3.
TEST_F(Policies, ContentThatDoesNotFitEndsThePageAndFixedChildrenNeverDo) {
    StructurePtr fixed = box(4, 50, 500);
    setStructureProperty(fixed, "position", symbol(qzSymbol("fixed")));
    StructurePtr root =
        structure(1, "container", {box(2, 0, 150), fixed, box(3, 0, 150), box(5, 0, 20)});
    qz::LayoutResult result;
    auto container = layOut(root, 300, 200, result);
    ASSERT_EQ(container->getChildren().size(), 2u);
    // The fixed box remains an ordinary entry in the child list, at its place in document order.
    EXPECT_EQ(container->getChildren()[1]->getElementId(), 4u);
    EXPECT_TRUE(result.hasStatus(qz::LayoutResult::kContinues));
    // The page resumes at the child that did not fit.
    auto resumed = state->findFlowIterator(1);
    // The flow is recorded under the element id of the container whose children it walks, here the
    // root's 1.
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->getCurrentStructure()->getElementID(), 3u);
}

// "avoid" alone keeps a block whole: the block is checked before any child is placed, when it
// has no descendant yet, and a block cut short reports that it placed nothing.
TEST_F(Policies, ABlockThatAvoidsBreaksInsideMovesOnWhole) {
    // Two boxes of 150 need 300 on a page of 200. With "auto" the first is placed and the block
    // continues; with "avoid" the result is empty, so a caller must treat "does not fit" as a
    // request to offer the whole block again, not as a partial page.
    for (const char* breakInside : {"auto", "avoid"}) {
        const bool avoid = std::string(breakInside) == "avoid";
        StructurePtr root = structure(1, "container", {box(2, 0, 150), box(3, 0, 150)});
        setStructureProperty(root, "break_inside", symbol(qztest::wordId(breakInside)));
        qz::LayoutResult result;
        auto container = layOut(root, 300, 200, result);
        EXPECT_EQ(result.hasStatus(qz::LayoutResult::kDoesNotFit), avoid) << breakInside;
        EXPECT_EQ(result.hasStatus(qz::LayoutResult::kContinues), !avoid) << breakInside;
        EXPECT_EQ(result.isEmpty(), avoid) << breakInside;
    }
}

// The width has to exceed the height for two pages to appear: 400 by 600 gives one page of the
// full 400, 800 by 600 gives two. A plain spread halves the width exactly, while facing pages
// first give up a gap between them.
TEST_F(Policies, PagePairsShowOnePageInPortraitAndTwoInLandscape) {
    struct Case {
        const char* layout;
        float width;
        float height;
        size_t pages;
        float pageWidth;
    } cases[] = {{"page_spread", 400, 600, 1, 400},
                 {"page_spread", 800, 600, 2, 400},
                 {"facing_page", 400, 600, 1, 400},
                 // Each page is (800 − ceil(3 % of 800)) ÷ 2 wide.
                 {"facing_page", 800, 600, 2, 388}};
    for (const Case& c : cases) {
        // Pages take the width they are offered and need some: a page offered none does not
        // fit.
        auto page = [](qzsdk::ElementID id) {
            StructurePtr p = box(id, 0, 0);
            setStructureProperty(p, "min_width", px(10));
            setStructureProperty(p, "fit_width", qzsdk::PropertyValue::False);
            return p;
        };
        StructurePtr root = structure(1, "container", {page(2), page(3), page(4)});
        setStructureProperty(root, "layout", symbol(qztest::wordId(c.layout)));
        setStructureProperty(root, "width", px(c.width));
        setStructureProperty(root, "height", px(c.height));
        qz::LayoutResult result;
        auto container = layOut(root, c.width, c.height, result);
        // Fatal, since the width check below would prove nothing with the wrong number of pages.
        ASSERT_EQ(container->getChildren().size(), c.pages) << c.layout << " " << c.width;
        // The width each page was offered.
        for (const qz::Container* page : container->getChildren())
            EXPECT_FLOAT_EQ(page->getAvailableWidth(), c.pageWidth) << c.layout << " " << c.width;
        // Three pages are supplied and at most two are shown, so something is always left for the
        // next spread.
        EXPECT_TRUE(result.hasStatus(qz::LayoutResult::kContinues)) << c.layout;
    }
}

// A book whose pages progress from right to left, shown by a renderer of its own.
class RightToLeftDocument : public qztest::TestDocument {
  public:
    RightToLeftDocument() : TestDocument(nullptr) {}
    // The answer is fixed, so the test needs no real book to supply a page direction.
    bool isRightToLeft() override { return true; }
};

class DocumentOnlyRenderer : public qz::DocumentRender {
  public:
    // Not owned: the document has to outlive its use through this renderer, and it is null until a
    // test sets it.
    qz::IDocument* document = nullptr;
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return true; }
    std::shared_ptr<qz::RenderingState> getRenderingState() const override { return nullptr; }
    const qz::ExperienceSettings* getExperienceSettings() const override { return nullptr; }
    std::shared_ptr<qz::ImageManager> getImageManager() const override { return nullptr; }
    qz::IDocument* getDocument() const override { return document; }
};

// The direction comes from the document behind the section's renderer; the root sets no direction
// property. Without a renderer the pages run from left to right.
TEST_F(Policies, PagePairsRunFromTheRightInARightToLeftBook) {
    RightToLeftDocument document;
    DocumentOnlyRenderer renderer;
    renderer.document = &document;
    for (const char* layout : {"page_spread", "facing_page"}) {
        for (const bool rightToLeft : {false, true}) {
            // Has to precede layOut, which creates its state from the section and lays out at
            // once.
            section->setRenderer(rightToLeft ? &renderer : nullptr);
            auto page = [](qzsdk::ElementID id) {
                StructurePtr p = box(id, 0, 0);
                setStructureProperty(p, "min_width", px(10));
                setStructureProperty(p, "fit_width", qzsdk::PropertyValue::False);
                return p;
            };
            // Two pages of equal width fill the spread, so swapping their sides changes their x
            // positions and nothing else.
            StructurePtr root = structure(1, "container", {page(2), page(3)});
            setStructureProperty(root, "layout", symbol(qztest::wordId(layout)));
            setStructureProperty(root, "width", px(800));
            setStructureProperty(root, "height", px(600));
            qz::LayoutResult result;
            auto container = layOut(root, 800, 600, result);
            const Origins placed = origins(*container);
            ASSERT_EQ(placed.size(), 2u) << layout;
            // The first page stands on the side the book starts from.
            EXPECT_EQ(placed[0].first > placed[1].first, rightToLeft)
                << layout << " " << placed[0].first << " " << placed[1].first;
        }
    }
    // The section belongs to the fixture and outlives this function's renderer, so the pointer is
    // taken back before the local goes away.
    section->setRenderer(nullptr);
}

// A size of 1000000 plays the unbounded axis. With the height unbounded the second box lands below
// the first, at y 30; with the width unbounded it lands beside it, at x 40. In the other two cases
// there is no single axis to stack along, and both boxes stay at the origin.
TEST_F(Policies, ScrollContainersStackAlongTheirUnboundedAxisOnly) {
    struct Case {
        float width;
        float height;
        Origins expected;
    } cases[] = {{300, 1000000, {{0, 0}, {0, 30}}},
                 {1000000, 200, {{0, 0}, {40, 0}}},
                 // Both or neither unbounded: each child at its own place.
                 {300, 200, {{0, 0}, {0, 0}}},
                 {1000000, 1000000, {{0, 0}, {0, 0}}}};
    for (const Case& c : cases) {
        // layOut is bypassed because the scroll container is made directly, so the fresh state for
        // each case has to be created here.
        state = qz::LayoutState::create(section);
        qz::ScrollContainer scroll(qztest::listWith({}));
        scroll.applyProperties(nullptr, nullptr);
        auto flow = flowOver({box(2, 40, 30), box(3, 50, 20)});
        qz::LayoutResult result;
        qz::layoutScrollContainerChildren(result, nullptr, scroll, flow, c.width, c.height, true);
        EXPECT_EQ(origins(scroll), c.expected) << c.width << "x" << c.height;
    }
}

// Three boxes of 60 need 180, but the container is offered 100, so just the first is placed.
// Without a page size the fitted width is that box's 50. With one, the width is the widest of all
// three, 120, so it already covers children that come on later pages.
TEST_F(Policies, AFittedContainerCutShortTakesItsWidthFromATrialAtTwiceThePage) {
    for (bool pageKnown : {false, true}) {
        auto settings = std::make_shared<qz::LayoutSettings>();
        if (pageKnown) {
            settings->pageWidth.assign(400);
            settings->pageHeight.assign(600);
        }
        // Set before layOut so that the state created from the section sees these settings.
        section->setOwnLayoutSettings(settings);
        StructurePtr root =
            structure(1, "container", {box(2, 50, 60), box(3, 80, 60), box(4, 120, 60)});
        setStructureProperty(root, "fit_tight", qzsdk::PropertyValue::True);
        qz::LayoutResult result;
        auto container = layOut(root, 300, 100, result);
        EXPECT_TRUE(result.isIncomplete());
        ASSERT_EQ(container->getChildren().size(), 1u);
        // Only the first child fits the box; the trial lays all three out.
        EXPECT_FLOAT_EQ(container->getWidth(), pageKnown ? 120 : 50) << pageKnown;
        // The width is also stored under the container's element id. The fallback of -1 makes a
        // missing entry fail the comparison instead of throwing.
        EXPECT_FLOAT_EQ(state->getStoredCrossSize(1).value_or(-1), pageKnown ? 120 : 50);
    }
}

// Three spreads share 900 as 300 each. A count of 0 behaves like 1 and gives the full 900, so the
// width is never divided by zero.
TEST_F(Policies, MultipleSpreadsShareTheWidth) {
    struct Case {
        uint32_t count;
        float expected;
    } cases[] = {{3, 300}, {1, 900}, {0, 900}};
    for (const Case& c : cases) {
        StructurePtr root = structure(1, "container", {box(2, 0, 0)});
        std::unique_ptr<qz::Container> container = state->buildContainer(root, nullptr);
        container->setSize(900, 600);
        qz::MultipleSpreadPolicy policy(c.count);
        qz::LayoutResult result;
        auto flow = flowOver({box(2, 0, 0)});
        // The page width is read after this call, from the same policy object, so every case makes
        // its own policy.
        policy.layout(result, nullptr, *container, flow, 900, 600, false);
        EXPECT_FLOAT_EQ(policy.getPageWidth(), c.expected) << c.count;
    }
}

}  // namespace
