// A section becomes pages: golden tables of every page's first and last position (the sample
// book and a long story, at two page sizes), pages that continue one another, pagination
// started at a page's first position and restored from a page's record giving the same
// pages, relaxation that places a block taller than the page, a page that cannot advance,
// and the policies' relaxation levels.
#include "qz/render/layout/AdaptiveLayoutState.h"
#include "qz/render/document/tests/PaginationFixture.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/content/RendererProperties.h"

namespace pagetest {
namespace {

namespace fs = std::filesystem;

// The path is built from this source file's own location, so the expected tables belong to the
// sources and a new case needs its file under golden/pagination.
fs::path goldenFolder() {
    return qz::testing::sourceFolderOf(__FILE__) / "golden" / "pagination";
}

// Compares with the golden file; QZ_UPDATE_GOLDEN=1 writes it again.
void expectGolden(const std::string& name, const std::string& text) {
    // The case name becomes the file name, so renaming a case also means renaming its table.
    qz::testing::expectGoldenText(goldenFolder() / (name + ".txt"), text);
}

// A page's range as two "element:offset" strings. Both ends are inclusive: the last position is
// that of the page's last character, which is why a continuing page starts at the last offset plus
// 1. Comparing text makes a failed check print readable positions.
std::pair<std::string, std::string> edges(const qz::PaginatedPage& p) {
    return {positionText(p.page->getFirstPosition()), positionText(p.page->getLastPosition())};
}

// Each page begins right after the page before: one character on in the same element, or
// at the start of a later element.
void expectContinuous(const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages) {
    // The loop starts at the second page and looks back, so a list of no pages or one page passes;
    // callers that need pages check for that themselves. For example, a page ending at 105:311 may
    // be followed by 105:312 or by 106:0, but not by 105:313 or 106:4.
    for (size_t i = 1; i < pages.size(); ++i) {
        const qzsdk::Position& last = pages[i - 1]->page->getLastPosition();
        const qzsdk::Position& first = pages[i]->page->getFirstPosition();
        if (first.getElementID() == last.getElementID()) {
            EXPECT_EQ(first.getElementOffset().value(), last.getElementOffset().value() + 1) << i;
        } else {
            // This relies on element ids rising in reading order, as they do in the story books,
            // where paragraph i has id 100 + i.
            EXPECT_GT(first.getElementID(), last.getElementID()) << i;
            EXPECT_EQ(first.getElementOffset().value(), 0u) << i;
        }
    }
}

// One golden table: which book to open and the page size to lay it out at. The name serves both as
// the test's suffix and as the golden file's name, so it must be unique and hold only letters,
// digits and underscores.
struct GoldenCase {
    const char* name;
    bool sampleBook;
    int width;
    int height;
};

class GoldenPagination : public PaginationTest, public testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenPagination, EveryPageOfEverySectionAsATable) {
    const GoldenCase& c = GetParam();
    if (c.sampleBook) {
        openBook(QZ_SAMPLE_BOOK);
    } else {
        // The story comes from a fixed seed, so the same 400 paragraphs appear on every run. A
        // change to the vocabulary, the seed or the order of the random draws changes the story
        // tables.
        openTextBook(storyBookText(generatedStory(400)));
    }
    // An ASSERT that fails inside the open helpers leaves only the helper, not this test. This
    // check stops the test before sectionNames uses a null book.
    ASSERT_TRUE(book);
    std::string table = "# section\tpage\tfirst\tlast\n";
    const std::vector<qzsdk::SymbolID> names = sectionNames();
    ASSERT_FALSE(names.empty());
    for (size_t s = 0; s < names.size(); ++s) {
        // Each section gets a fresh state, so nothing carries over from the section before and its
        // page numbers start at 1 again.
        auto state = newState(sectionAt(names[s], c.width, c.height));
        const auto pages = paginate(*state);
        ASSERT_FALSE(pages.empty()) << s;
        expectContinuous(pages);
        for (size_t i = 0; i < pages.size(); ++i) {
            // The end is marked in two places, on the pagination result and on the page itself.
            // Both must be set on the final page and on no earlier one.
            EXPECT_EQ(pages[i]->lastPage, i + 1 == pages.size()) << i;
            EXPECT_EQ(pages[i]->page->isLastPage(), i + 1 == pages.size()) << i;
            const auto [first, last] = edges(*pages[i]);
            table += std::to_string(s + 1) + "\t" + std::to_string(i + 1) + "\t" + first + "\t" +
                     last + "\n";
        }
        // Once the pages run out the state is finished and has dropped its paragraph mark, and a
        // further call returns null again instead of starting over.
        EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
        EXPECT_EQ(state->lastParagraphMark, -1);
        EXPECT_EQ(state->paginateNextPage(), nullptr);
    }
    // The table is compared once, after the last section, so one file covers the whole book at
    // this page size.
    expectGolden(c.name, table);
}

INSTANTIATE_TEST_SUITE_P(Books, GoldenPagination,
                         testing::Values(GoldenCase{"sample_600x800", true, 600, 800},
                                         GoldenCase{"sample_1072x1448", true, 1072, 1448},
                                         GoldenCase{"story_600x800", false, 600, 800},
                                         GoldenCase{"story_1072x1448", false, 1072, 1448}),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                             // Without this function the cases would be numbered; with it a
                             // failure names the book and page size, as in story_600x800.
                             return std::string(info.param.name);
                         });

// Paginates the long story once from the start before each test and keeps the result as the
// reference. The tests then make new states over the same section and compare their pages with it.
class StoryPagination : public PaginationTest {
  protected:
    void SetUp() override {
        PaginationTest::SetUp();
        openTextBook(storyBookText(generatedStory(400)));
        section = sectionAt(sectionNames().at(0), 600, 800);
        auto state = newState(section);
        pages = paginate(*state);
        // The tests index pages such as 3, the middle one and the last but one. At least 20 pages
        // keep those indexes in range and apart from one another.
        ASSERT_GE(pages.size(), 20u);
    }
    std::shared_ptr<qz::RenderDocSection> section;
    std::vector<std::shared_ptr<qz::PaginatedPage>> pages;
};

// From a page's first position (at a paragraph start or inside a paragraph) the pages that
// follow are those of the pagination from the start.
TEST_F(StoryPagination, StartingAtAPagesFirstPositionGivesTheSamePages) {
    // Finds the first page that starts in the middle of a paragraph. The search begins at page 1,
    // so 0 can stand for "none found", and the assertion below makes sure that the harder case is
    // really tested.
    size_t inside = 0;
    for (size_t i = 1; i < pages.size() && inside == 0; ++i) {
        if (pages[i]->page->getFirstPosition().getElementOffset().value() != 0) inside = i;
    }
    ASSERT_NE(inside, 0u);
    // The starts tried are the second page, one inside a paragraph, the middle page and the last
    // page, where a single page should follow.
    for (size_t k : {size_t{1}, inside, pages.size() / 2, pages.size() - 1}) {
        auto state = newState(section);
        ASSERT_TRUE(state->startPaginationAtPosition(pages[k]->page->getFirstPosition())) << k;
        EXPECT_EQ(state->status, qz::LayoutState::kStatusPaginating);
        // The next page to lay out begins exactly at the requested position, not at the start of
        // its paragraph or of the section.
        EXPECT_EQ(state->pageStartIndex, state->startPositionIndex);
        const auto again = paginate(*state);
        // The k pages before the start are left out: with 30 pages and k = 15, 15 pages must
        // follow, and new page i matches reference page 15 + i.
        ASSERT_EQ(again.size(), pages.size() - k) << k;
        for (size_t i = 0; i < again.size(); ++i)
            EXPECT_EQ(edges(*again[i]), edges(*pages[k + i])) << k << " " << i;
    }
}

TEST_F(StoryPagination, APositionTheFlowNeverReachesIsReported) {
    auto state = newState(section);
    // The story's elements are 10 for the template and 100 to 499 for the paragraphs, so the flow
    // runs to its end without meeting 77777.
    EXPECT_FALSE(
        state->startPaginationAtPosition(qzsdk::Position(77777, qzsdk::ElementOffset::scalar(0))));
    // The status is the same as after a successful start, so only the return value tells a caller
    // that the position was not found.
    EXPECT_EQ(state->status, qz::LayoutState::kStatusPaginating);
}

// A new state restored from a page's record lays out that page again, and the next one.
TEST_F(StoryPagination, ARestoredStateLaysOutTheSamePages) {
    // The choice stops at the last page but one because each round also compares the page after k.
    for (size_t k : {size_t{0}, size_t{3}, pages.size() / 2, pages.size() - 2}) {
        ASSERT_NE(pages[k]->record, nullptr) << k;
        auto state = newState(section);
        // The record restores the layout's tables and the index says where the page starts;
        // together they replace laying out the k pages before it.
        state->restoreForPage(*pages[k]->record, pages[k]->startPositionIndex);
        EXPECT_EQ(state->status, qz::LayoutState::kStatusPaginating);
        EXPECT_EQ(state->getPolicy()->getLevel(), 0);
        const auto again = paginate(*state, 2);
        ASSERT_EQ(again.size(), 2u) << k;
        EXPECT_EQ(edges(*again[0]), edges(*pages[k])) << k;
        EXPECT_EQ(edges(*again[1]), edges(*pages[k + 1])) << k;
    }
}

TEST_F(StoryPagination, PagesAreRootsOfTheirSectionWithTheContentArea) {
    const qz::RenderDocPage& page = *pages.front()->page;
    EXPECT_EQ(page.getSection(), section);
    // A page is the top of its own container tree, so looking up the root from it gives the page
    // itself.
    EXPECT_EQ(page.getRootContainer(), &page);
    float w = 0;
    float h = 0;
    page.computeContentArea(w, h);
    // The page's size is its content area, what the paddings leave of 600 by 800, so it may be
    // smaller than the page size but never larger.
    EXPECT_FLOAT_EQ(page.getWidth(), w);
    EXPECT_FLOAT_EQ(page.getHeight(), h);
    EXPECT_GT(w, 0);
    EXPECT_LE(w, 600);
    EXPECT_LE(h, 800);
    ASSERT_EQ(page.getChildren().size(), 1u);
    EXPECT_EQ(page.getChildren().front()->getContentType(), 18);
    // The resolved paddings are published as the renderer's page margins.
    ASSERT_NE(qz::RendererProperty::pageMarginTop, 0u);
    const qzsdk::PropertyValue top =
        page.getOrientedProperties().getProperty(qz::RendererProperty::pageMarginTop);
    ASSERT_TRUE(top.isNumber());
    EXPECT_FLOAT_EQ(top.asFloat(), page.getPaddingTop());
    // The policy is lent to the page only while it is laid out.
    EXPECT_EQ(page.getPaginationLayoutPolicy(), nullptr);
    EXPECT_NE(page.getPositionSet(), nullptr);
}

// A block taller than the page fits nowhere: the policy is relaxed twice, the block is placed
// alone on its page, and the next page is laid out at level 0 again.
TEST_F(PaginationTest, RelaxationPlacesABlockTallerThanThePage) {
    // The block replaces paragraph 3, so its id is 103, and its height of 2000 exceeds the 800 of
    // the page.
    openTextBook(storyBookText(generatedStory(8), {{3, 2000}}));
    auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
    testing::internal::CaptureStdout();
    const auto pages = paginate(*state);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("layout failed, policy relaxed (now 1)"), std::string::npos);
    EXPECT_NE(log.find("layout failed, policy relaxed (now 2)"), std::string::npos);
    // The page count stands for "not found", which the assertion after the loop catches.
    // Paragraphs 100 to 102 come before the block, so there is a page before blockPage to look at.
    size_t blockPage = pages.size();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i]->page->getFirstPosition().getElementID() == 103) blockPage = i;
    }
    ASSERT_LT(blockPage, pages.size());
    EXPECT_EQ(pages[blockPage]->page->getLastPosition().getElementID(), 103u);
    EXPECT_EQ(pages[blockPage - 1]->page->getLastPosition().getElementID(), 102u);
    EXPECT_EQ(pages.back()->page->getLastPosition().getElementID(), 107u);
    EXPECT_EQ(state->getPolicy()->getLevel(), 0);
    expectContinuous(pages);
}

// A page too narrow for any content never advances: both relaxations are tried, then the
// tables are emptied and the failure is thrown.
TEST_F(PaginationTest, APageThatCannotAdvanceThrowsAfterTwoRelaxations) {
    openTextBook(storyBookText(generatedStory(3)));
    auto state = newState(sectionAt(sectionNames().at(0), 0, 800));
    testing::internal::CaptureStdout();
    EXPECT_THROW(
        {
            try {
                // The inner try checks the message and throws again, so that EXPECT_THROW can
                // still check the type.
                state->paginateNextPage();
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "Pagination not advancing");
                throw;
            }
        },
        std::logic_error);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("(now 2)"), std::string::npos);
    // A failed page leaves the policy at its highest level; the return to level 0 seen in the test
    // above follows a page that was laid out.
    EXPECT_EQ(state->getPolicy()->getLevel(), 2);
    EXPECT_TRUE(state->isFinished(1));
}

// A page template whose type has no creator lays out nothing, however often it is tried:
// pagination gives up with the failure instead of making blank pages for ever.
TEST_F(PaginationTest, ATemplateOfATypeWithoutCreatorThrowsInsteadOfBlankPages) {
    for (const char* type : {"text", "section", "nocreator"}) {
        SCOPED_TRACE(type);
        std::string text = storyBookText(generatedStory(3));
        const std::string given = "page_templates: [{id: 10, type: text,";
        // This text must match the one in storyBookOpening exactly. If it is not found, replace
        // throws std::out_of_range and the test fails there rather than running with an unchanged
        // template.
        text.replace(text.find(given), given.size(),
                     std::string("page_templates: [{id: 10, type: ") + type + ",");
        openTextBook(text);
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
        testing::internal::CaptureStdout();
        std::vector<std::shared_ptr<qz::PaginatedPage>> pages;
        std::string failure;
        try {
            // The limit of 20 ends the test soon if blank pages do come out. When paginate throws,
            // nothing is assigned and pages stays empty.
            pages = paginate(*state, 20);
        } catch (const std::logic_error& e) {
            failure = e.what();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(failure, "Pagination not advancing");
        EXPECT_TRUE(pages.empty()) << pages.size();
        // Each round opens a book in a new folder and overwrites dir, while the tear-down removes
        // only the last one, so the folder is removed here.
        std::filesystem::remove_all(dir);
        dir.clear();
    }
}

// An adaptive placement that never settles would retry a page for ever: the page's last
// attempt is kept, and every page still comes out.
TEST_F(PaginationTest, APageRetriedWithoutEndIsKeptAfterItsLastAttempt) {
    const auto story = generatedStory(60);
    openTextBook(storyBookText(story));
    auto plain = newState(sectionAt(sectionNames().at(0), 600, 800));
    const auto expected = paginate(*plain);
    FlowTextStandIn::keepsAdaptiveOpen = true;
    auto state = newState(sectionAt(sectionNames().at(0), 600, 800, true));
    const auto pages = paginate(*state);
    ASSERT_EQ(pages.size(), expected.size());
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(edges(*pages[i]), edges(*expected[i]));
    EXPECT_EQ(state->status, qz::LayoutState::kStatusFinished);
}

// One page laid out on its own leaves the status alone; a cancelled layout gives no page,
// and ends pagination only when it was paginating.
TEST_F(PaginationTest, OnePageAtATimeAndCancelledLayouts) {
    openTextBook(storyBookText(generatedStory(40)));
    const auto section = sectionAt(sectionNames().at(0), 600, 800);
    auto reference = newState(section);
    const auto pages = paginate(*reference, 2);
    ASSERT_EQ(pages.size(), 2u);

    auto single = newState(section);
    // With both arguments null the page is laid out from the section's start, so it must match the
    // first page of the reference.
    const auto page = single->layoutPageAt(nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(single->status, qz::LayoutState::kStatusNotStarted);
    EXPECT_EQ(page->getFirstPosition(), pages[0]->page->getFirstPosition());
    EXPECT_EQ(page->getLastPosition(), pages[0]->page->getLastPosition());

    single->cancel();
    EXPECT_EQ(single->layoutPageAt(nullptr, nullptr), nullptr);
    EXPECT_EQ(single->status, qz::LayoutState::kStatusNotStarted);
    EXPECT_EQ(single->paginateNextPage(), nullptr);
    EXPECT_EQ(single->status, qz::LayoutState::kStatusFinished);
    EXPECT_EQ(single->lastParagraphMark, -1);
}

TEST_F(PaginationTest, ElementOrderExtentsAndPendingItems) {
    auto state = qz::LayoutState::create(nullptr);
    // The order is that of first sight: 30, then 10, then 20. Since 30 is the second id of the
    // pair (5, 30), the question is true for 10 and false for 30 itself.
    state->noteElementOrder(30);
    state->noteElementOrder(10);
    state->noteElementOrder(30);  // keeps its first number
    state->noteElementOrder(20);
    state->addElementPair(5, 30);
    EXPECT_TRUE(state->isPairedElementBefore(10));  // 30 was seen first
    EXPECT_FALSE(state->isPairedElementBefore(30));
    EXPECT_FALSE(state->isPairedElementBefore(99));  // never seen
    EXPECT_FALSE(state->isActiveElementBefore(20));  // nothing continues

    float extent = 0;
    uint8_t continued = 0;
    EXPECT_FALSE(state->findElementExtent(7, extent, continued));
    state->setElementExtent(7, 120.5f);
    // The entry is returned by reference, so writing its second member changes the stored flag
    // that findElementExtent reads back.
    state->getElementExtent(7).second = 1;
    ASSERT_TRUE(state->findElementExtent(7, extent, continued));
    EXPECT_FLOAT_EQ(extent, 120.5f);
    EXPECT_EQ(continued, 1);
    auto record = state->saveRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->entryMap.size(), 1u);
    state->eraseElementExtent(7);
    EXPECT_FALSE(state->findElementExtent(7, extent, continued));

    // Items carried to the next page: a state holding one has no record.
    state->pushPendingBack(nullptr);
    // A null item is dropped, not queued. That keeps a null from popPending unambiguous: it means
    // the queue is empty.
    EXPECT_EQ(state->pendingCount(), 0u);
    state->pushPendingBack(std::make_shared<int>(2));
    // Pushed to the front after 2 was pushed to the back, 1 comes out first. Only when both are
    // taken can the state give a record again.
    state->pushPendingFront(std::make_shared<int>(1));
    EXPECT_EQ(state->saveRecord(), nullptr);
    EXPECT_EQ(*std::static_pointer_cast<const int>(state->popPending()), 1);
    EXPECT_EQ(*std::static_pointer_cast<const int>(state->popPending()), 2);
    EXPECT_EQ(state->popPending(), nullptr);
    EXPECT_NE(state->saveRecord(), nullptr);
    // Without a section the layout flags keep their defaults.
    EXPECT_EQ(state->getStateBytes(), (std::array<uint8_t, 11>{0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1}));
}

TEST_F(PaginationTest, TheTextCacheIsMadeEmptyWithItsStateAndKeptWhileItLives) {
    auto state = qz::LayoutState::create(nullptr);
    qz::TextCache* cache = state->getTextCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->empty());
    EXPECT_GE(cache->bucketCount(), qz::TextCache::kInitialBuckets);
    // Widths and heights are kept apart even for equal keys: after a width is stored under 7, a
    // height looked up under 7 is still missing.
    cache->storeWidth(7, 12.5f);
    cache->storeHeight(8, 3.0f);
    // Finishing the pagination neither clears nor replaces the cache, so pointers to it and its
    // entries stay good while the state lives.
    state->finish();
    EXPECT_EQ(state->getTextCache(), cache) << "the same cache for the state's life";
    EXPECT_EQ(cache->findWidth(7), 12.5f);
    EXPECT_EQ(cache->findHeight(8), 3.0f);
    EXPECT_FALSE(cache->findHeight(7).has_value());
    auto other = qz::LayoutState::create(nullptr);
    EXPECT_NE(other->getTextCache(), cache);
    EXPECT_TRUE(other->getTextCache()->empty()) << "each state has its own";
}

TEST_F(PaginationTest, APageOfASectionWithoutSizeIsMadeAndItsTreeBuiltOnRequest) {
    openTextBook(storyBookText(generatedStory(2)));
    testing::internal::CaptureStdout();
    // A page size of 0 by 0 is reported in the log but does not stop the page from being made.
    auto page = qz::RenderDocPage::make(sectionAt(sectionNames().at(0), 0, 0));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("RenderDocPage: given content area of"), std::string::npos) << log;
    EXPECT_EQ(page->sharedFromThis(), page);
    testing::internal::CaptureStdout();
    // The page was never laid out, so the first request builds the tree and logs that. The second
    // returns the same tree and logs nothing.
    const auto tree = page->getLayoutTree();
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Layout tree was not build as part of layout process"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(page->getLayoutTree(), tree);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(tree, nullptr);
}

// Chinese and Japanese pages grow their side paddings so that lines hold whole characters.
TEST_F(PaginationTest, JapanesePagesFitTheirWidthToWholeCharacters) {
    openTextBook(storyBookText(generatedStory(2)));
    for (const char* tag : {"en", "ja"}) {
        const auto section = sectionAt(sectionNames().at(0), 610, 800);
        const auto& list = section->getPropertyList();
        // Both properties are set on the section before the page is made, because making the page
        // works out its paddings.
        list->setProperty(qzsdk::qzSymbol("language"),
                          qzsdk::PropertyValue::fromString(book->getStringTable(), tag, 2), true);
        list->setProperty(qzsdk::qzSymbol("font_size"),
                          qzsdk::PropertyValue::fromFloat(20, qzsdk::PropertyValue::px), true);
        const auto page = qz::RenderDocPage::make(section);
        // At 20 pixels a character, 610 holds 30 characters, or 600 pixels. The 10 left over are
        // split into 5 on each side, while the English page keeps its full width.
        const float side = std::string(tag) == "ja" ? 5.0f : 0.0f;
        EXPECT_FLOAT_EQ(page->getPaddingLeft(), side) << tag;
        EXPECT_FLOAT_EQ(page->getPaddingRight(), side) << tag;
        EXPECT_FLOAT_EQ(page->getWidth(), 610 - 2 * side) << tag;
    }
}

TEST(RenderDocPage, LengthValuesByUnit) {
    using PV = qzsdk::PropertyValue;
    // Unit code 0 gives pixels and 2 gives percent; 13 has no length unit here and gives an unset
    // value.
    EXPECT_EQ(qz::RenderDocPage::makeLengthPropertyValue(12, 0), PV::fromFloat(12, PV::px));
    EXPECT_EQ(qz::RenderDocPage::makeLengthPropertyValue(50, 2), PV::fromFloat(50, PV::percent));
    EXPECT_TRUE(qz::RenderDocPage::makeLengthPropertyValue(1, 13).isUnset());
}

TEST_F(PaginationTest, ARecordGroupsElementPairsByTheirFirstId) {
    auto state = qz::LayoutState::create(nullptr);
    state->addElementPair(7, 9);
    state->addElementPair(7, 12);
    state->addElementPair(8, 9);
    state->addElementPair(7, 9);  // stored once
    auto record = state->saveRecord();
    ASSERT_NE(record, nullptr);
    using Groups = std::vector<std::pair<uint32_t, std::vector<uint32_t>>>;
    EXPECT_EQ(record->elementLists, (Groups{{7, {9, 12}}, {8, {9}}}));
    // Removing by the second id takes out (7, 9) and (8, 9). Group 8 is then empty and disappears
    // from the record, leaving 12 under 7.
    state->removePairsWithValue(9);
    EXPECT_EQ(state->saveRecord()->elementLists, (Groups{{7, {12}}}));
}

TEST(LayoutPolicies, RelaxationLevels) {
    testing::internal::CaptureStdout();
    qz::PaginationLayoutPolicy pagination;
    EXPECT_TRUE(pagination.paginates());
    EXPECT_FALSE(pagination.isRelaxed());
    EXPECT_TRUE(pagination.relax());
    EXPECT_TRUE(pagination.isRelaxed());
    EXPECT_FALSE(pagination.isFullyRelaxed());
    EXPECT_TRUE(pagination.relax());
    EXPECT_TRUE(pagination.isFullyRelaxed());
    EXPECT_TRUE(pagination.allowsVerticalOverflow());
    // At level 2 nothing is left to relax: the call returns false, the level stays and no further
    // line is logged. Callers use that false to give up.
    EXPECT_FALSE(pagination.relax());
    EXPECT_EQ(pagination.getLevel(), 2);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("policy relaxed (now 1)"), std::string::npos);
    EXPECT_NE(log.find("policy relaxed (now 2)"), std::string::npos);
    EXPECT_EQ(log.find("(now 3)"), std::string::npos);

    pagination.resetRelaxation();
    EXPECT_TRUE(pagination.relax());
    // Saved at level 1, raised to 2 and refused once more, the policy goes back to 1, not to 0.
    pagination.saveRelaxation();
    pagination.relax();
    pagination.relax();
    pagination.restoreRelaxation();
    EXPECT_EQ(pagination.getLevel(), 1);

    // This policy starts out fully relaxed, so it has no further level to offer and refuses at
    // once.
    qz::OverflowLayoutPolicy overflow;
    EXPECT_FALSE(overflow.relax());
    EXPECT_TRUE(overflow.isRelaxed());
    EXPECT_TRUE(overflow.isFullyRelaxed());
    EXPECT_FALSE(overflow.paginates());
}

TEST(LayoutPolicies, AdaptivePolicyTriesThePageAgainBeforeRaisingTheLevel) {
    auto settings = std::make_shared<qz::LayoutSettings>();
    auto state = std::make_shared<qz::AdaptiveLayoutState>(settings);
    qz::AdaptiveLayoutPolicy off(settings, state);
    testing::internal::CaptureStdout();
    // With adaptive layout not switched on, the level rises at the first call, as in the plain
    // policy.
    EXPECT_TRUE(off.relax());
    EXPECT_EQ(off.getLevel(), 1);

    settings->adaptiveLayout = true;
    // The new policy has its own level, so it starts at 0 although the other one, sharing the same
    // settings and state, is at 1.
    qz::AdaptiveLayoutPolicy on(settings, state);
    state->reopen();
    state->pushPending(qz::AdaptiveLayoutEntry(qzsdk::Position()));
    // True means that the page should be tried again, not that the level rose. The pending entry
    // is used up by this attempt, so the next call has to raise the level.
    EXPECT_TRUE(on.relax());  // another attempt at the same level
    EXPECT_EQ(on.getLevel(), 0);
    EXPECT_TRUE(on.relax());  // drained: the level rises
    EXPECT_EQ(on.getLevel(), 1);
    testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace pagetest
