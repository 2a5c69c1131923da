// The section page cache's queue: the eviction pass's allowed distance, pins and placeholders,
// the section a lookup works on, removing pinned sections, the layouts evicted sections give
// back, the section the renderer shows, laying sections out on request, pages laid out from a
// position, and the section-wide invalidations.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/PersistentPageCache.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/document/tests/PaginationStory.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

class SectionPageCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(200, 150);
        cache_ = SectionPageCache::create(&book_.renderer(), true);
    }
    void TearDown() override {
        cache_.reset();
        book_.close();
    }

    SectionPageCacheData entryFor(int chapter) {
        SectionPageCacheData entry;
        entry.sectionId = book_.section(chapter);
        entry.section = makeRenderSection(&book_.renderer(), entry.sectionId);
        return entry;
    }
    // The chapters of the cached entries, front first.
    std::vector<int> cachedChapters() {
        std::vector<int> chapters;
        cache_->forEachSection([&](const SectionPageCacheData& entry) {
            for (int c = 1; c <= 12; ++c) {
                if (book_.section(c) == entry.sectionId) chapters.push_back(c);
            }
        });
        return chapters;
    }

    PagedBook book_{std::vector<ChapterSize>(12, ChapterSize{1})};
    std::shared_ptr<SectionPageCache> cache_;
};

// Without a current page, the entries nearest the front survive: three of them when ten are
// unpinned, four when eleven are; the section added last survives wherever it stands.
TEST_F(SectionPageCacheTest, TheAllowedDistanceGrowsWithMoreThanTenUnpinnedSections) {
    struct Case {
        int unpinned;
        std::vector<int> survivors;
    };
    const Case cases[] = {{10, {10, 9, 8, 1}}, {11, {11, 10, 9, 8, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unpinned);
        cache_ = SectionPageCache::create(&book_.renderer(), true);
        for (int chapter = 1; chapter <= c.unpinned; ++chapter)
            cache_->pinSection(book_.section(chapter));
        for (int chapter = 1; chapter <= c.unpinned; ++chapter)
            cache_->addSection(entryFor(chapter), false);
        EXPECT_EQ(cache_->entryCount(), static_cast<size_t>(c.unpinned)) << "pinned entries stay";
        for (int chapter = 1; chapter <= c.unpinned; ++chapter)
            cache_->unpinSection(book_.section(chapter));
        cache_->addSection(entryFor(1), true);
        EXPECT_EQ(cachedChapters(), c.survivors);
    }
}

TEST_F(SectionPageCacheTest, PinsKeepSectionsAndPlaceholdersAreFilled) {
    cache_->pinSection(book_.section(12));
    for (int chapter = 1; chapter <= 6; ++chapter) cache_->addSection(entryFor(chapter), false);
    std::vector<int> cached = cachedChapters();
    EXPECT_NE(std::find(cached.begin(), cached.end(), 12), cached.end()) << "the pinned section";
    EXPECT_FALSE(cache_->removeSection(book_.section(12), true)) << "pinned sections stay";

    // A lookup fills the placeholder with its section.
    auto section = cache_->getSection(book_.section(12), true);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getSectionName(), book_.section(12));
    EXPECT_EQ(cache_->getSection(book_.section(12), false), section);

    // Unpinned again, the next pass may evict it; a placeholder whose pin is gone is removed,
    // though it took its place among the three nearest the front.
    cache_->pinSection(book_.section(11));
    cache_->unpinSection(book_.section(11));
    cache_->unpinSection(book_.section(12));
    cache_->addSection(entryFor(7), false);
    EXPECT_EQ(cachedChapters(), (std::vector<int>{7, 6}));
    EXPECT_TRUE(cache_->removeSection(book_.section(7), true));
    EXPECT_FALSE(cache_->removeSection(book_.section(7), true)) << "already gone";
}


TEST_F(SectionPageCacheTest, EvictedSectionsGiveTheirLayoutsBackAndKeepTheirPages) {
    std::vector<std::shared_ptr<PageStateSet>> firsts;
    for (int chapter = 1; chapter <= 6; ++chapter) {
        firsts.push_back(cache_->getFirstPageState(
            makeRenderSection(&book_.renderer(), book_.section(chapter)), true));
        ASSERT_NE(firsts.back(), nullptr);
    }
    // Without a current page the three entries nearest the front stay.
    EXPECT_EQ(cachedChapters(), (std::vector<int>{6, 5, 4}));
    for (int chapter = 1; chapter <= 3; ++chapter) {
        SCOPED_TRACE(chapter);
        EXPECT_EQ(firsts[static_cast<size_t>(chapter - 1)]->getLoadState(),
                  PageStateSet::kUnloaded);
        auto kept = cache_->getPersistentCache()->findSection(book_.section(chapter));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->pageCount(), 1u);
    }
    EXPECT_EQ(firsts[5]->getLoadState(), PageStateSet::kLoaded);
    // A restored section lays its page out again from the record.
    EXPECT_TRUE(cache_->restoreFromPersistent(book_.section(1)));
    auto restored = cache_->getFirstPageState(
        makeRenderSection(&book_.renderer(), book_.section(1)), false);
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored->getPage(true), nullptr);
}

TEST_F(SectionPageCacheTest, PagesEvictedByAnotherThreadAreLetGoByTheThreadThatAddedThem) {
    std::weak_ptr<PageStateSet> ours =
        cache_->getFirstPageState(makeRenderSection(&book_.renderer(), book_.section(1)), true);
    ASSERT_FALSE(ours.expired());
    // Another thread's sections push ours out: its pages wait for this thread.
    std::vector<std::weak_ptr<PageStateSet>> theirs;  // chapters 2 to 5
    std::thread([&] {
        for (int chapter = 2; chapter <= 5; ++chapter) {
            theirs.push_back(cache_->getFirstPageState(
                makeRenderSection(&book_.renderer(), book_.section(chapter)), true));
        }
    }).join();
    EXPECT_EQ(cachedChapters(), (std::vector<int>{5, 4, 3}));
    EXPECT_FALSE(ours.expired());
    EXPECT_TRUE(theirs[0].expired()) << "pushed out by the thread that made it";
    // The next section this thread adds lets ours go here.
    cache_->addSection(entryFor(6), false);
    EXPECT_TRUE(ours.expired());
    // The other thread's sections this one pushes out wait for it, two at most: the oldest
    // past that goes at once.
    cache_->addSection(entryFor(7), false);
    cache_->addSection(entryFor(8), false);
    EXPECT_EQ(cachedChapters(), (std::vector<int>{8, 7, 6}));
    EXPECT_TRUE(theirs[1].expired());
    EXPECT_FALSE(theirs[2].expired());
    EXPECT_FALSE(theirs[3].expired());
}

TEST_F(SectionPageCacheTest, EvictionKeepsTheSectionsNearThePageShown) {
    ASSERT_TRUE(book_.renderer().goToSection(book_.section(6)));
    const auto& cache = book_.renderer().getPageCache();
    for (int chapter = 1; chapter <= 12; ++chapter) {
        SectionPageCacheData entry = entryFor(chapter);
        cache->addSection(entry, false);
    }
    std::set<int> kept;
    cache->forEachSection([&](const SectionPageCacheData& entry) {
        for (int c = 1; c <= 12; ++c) {
            if (book_.section(c) == entry.sectionId) kept.insert(c);
        }
    });
    EXPECT_EQ(kept, (std::set<int>{4, 5, 6, 7, 8, 12})) << "within two of the shown section, "
                                                          "and the one added last";
}

// Lays sections out on request and counts the requests.
class CountingLayouter : public SectionLayoutRequester {
  public:
    explicit CountingLayouter(bool succeed) : succeed_(succeed) {}
    SectionPageCacheEntry layoutSection(DocRenderImpl* renderer, uint32_t sectionId) override {
        ++calls;
        SectionPageCacheEntry entry;
        entry.sectionId = sectionId;
        if (succeed_) entry.section = made = makeRenderSection(renderer, sectionId);
        return entry;
    }
    int calls = 0;
    std::shared_ptr<RenderDocSection> made;

  private:
    bool succeed_;
};

TEST_F(SectionPageCacheTest, SectionsNeitherCachedNorKeptAreLaidOutOnRequest) {
    auto layouter = std::make_shared<CountingLayouter>(true);
    cache_->setSectionLayoutRequester(layouter);
    EXPECT_EQ(cache_->getSection(book_.section(3), false), nullptr) << "not asked to lay out";
    EXPECT_EQ(layouter->calls, 0);
    auto section = cache_->getSection(book_.section(3), true);
    EXPECT_EQ(layouter->calls, 1);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section, layouter->made);
    EXPECT_EQ(cache_->getSection(book_.section(3), true), section) << "cached now";
    EXPECT_EQ(layouter->calls, 1);

    auto failing = std::make_shared<CountingLayouter>(false);
    cache_->setSectionLayoutRequester(failing);
    EXPECT_EQ(cache_->getSection(book_.section(4), true), nullptr);
    EXPECT_EQ(failing->calls, 1);
}

// A page laid out from a position keeps the reference position in its layout state; with flag
// bit 0 it joins the section's chain after the last page that ends before it; without a first
// page, other flags and two real positions make it the section's first page.
TEST(SectionPageCachePositions, PagesLaidOutFromAPositionJoinTheSection) {
    PagedBook book({ChapterSize{14}});
    book.open(200, 150);
    const pagetest::FlowTextStandInScope standIn;
    const qzsdk::Position start = PagedBook::position(1, 6, 0);
    const qzsdk::Position reference = PagedBook::position(1, 5, 0);
    struct Case {
        const char* what;
        bool firstPageCached;
        int flags;
        qzsdk::Position reference;
        bool linkedAfterFirst;
        bool becomesFirst;
    };
    const Case cases[] = {
        {"linked after the first page", true, 1, reference, true, false},
        {"not linked without flag bit 0", true, 2, reference, false, false},
        {"the first page of an empty section", false, 2, reference, false, true},
        {"not kept without flags", false, 0, reference, false, false},
        {"not kept without a reference", false, 2, qzsdk::Position(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cache = SectionPageCache::create(&book.renderer(), false);
        auto section = makeRenderSection(&book.renderer(), book.section(1));
        ASSERT_NE(section, nullptr);
        std::shared_ptr<PageStateSet> first;
        if (c.firstPageCached) {
            first = cache->getFirstPageState(section, true);
            ASSERT_NE(first, nullptr);
            ASSERT_TRUE(first->hasValidRange());
            ASSERT_LT(first->getLastPid(), book.pidOf(start))
                << "the first page does not end before the start";
        }
        auto made = cache->paginateFrom(section, start, c.flags, c.reference);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getFirstPid(), book.pidOf(start));
        ASSERT_NE(made->getLayoutState(), nullptr);
        EXPECT_EQ(made->getLayoutState()->getStartPosition(), c.reference);
        if (first) {
            EXPECT_EQ(first->getNextPage(PageStateSet::NavCachedLink) == made, c.linkedAfterFirst);
        }
        EXPECT_EQ(cache->getFirstPageState(section, false) == made, c.becomesFirst);
    }
    book.close();
}

// One footnote frame over whatever range is asked.
class OneHighlight : public IContentDecorationDataProvider {
  public:
    size_t getDecorations(const qzsdk::Position& first, const qzsdk::Position& last, uint32_t,
                          PositionSpan** out) override {
        ++calls;
        asked = first;
        *out = new PositionSpan[1];
        (*out)[0].first = first;
        (*out)[0].last = last;
        (*out)[0].styleId = 7;
        return 1;
    }
    ReleaseFunction getReleaseFunction() override { return {}; }
    void setListener(IContentDecorationListener*) override {}
    void releaseDecorations(PositionSpan* spans, size_t) override { delete[] spans; }
    int calls = 0;
    qzsdk::Position asked;
};

TEST(SectionPageCacheInvalidation, PagesMeetingTheChangeAreDrawnAgainAndDecorationsRebuilt) {
    testing::PagedBook book(std::vector<ChapterSize>(2, ChapterSize{6}));
    book.open(200, 150);
    OneHighlight highlights;
    book.renderer().setDecorationProvider(&highlights);
    const auto sets = book.handChain(1, 2);
    ASSERT_EQ(sets.size(), 3u);
    const auto& cache = book.renderer().getPageCache();
    auto renderedFlags = [&sets]() {
        std::vector<bool> flags;
        for (const auto& set : sets) flags.push_back(set->isRendered());
        return flags;
    };
    for (const auto& set : sets) set->setRendered(true);
    auto changed = std::make_shared<qzsdk::__PositionSet>();
    changed->add(qzsdk::PositionRange(PagedBook::position(1, 3, 2), qzsdk::ElementOffset::scalar(4)));
    cache->invalidateRenderingCache(changed);
    EXPECT_EQ(renderedFlags(), (std::vector<bool>{true, false, true}));
    cache->invalidateRenderingCache(nullptr);
    EXPECT_EQ(renderedFlags(), (std::vector<bool>{false, false, false}));

    auto page = sets[1]->getPage(false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getDecorationMap(), nullptr) << "never built by reading";
    auto map = page->buildDecorationMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(highlights.calls, 1) << "asked for the page's range";
    EXPECT_EQ(highlights.asked, page->getFirstPosition());
    EXPECT_EQ(page->buildDecorationMap(), map) << "kept";
    cache->invalidateDecorationMap();
    EXPECT_EQ(page->getDecorationMap(), nullptr);
    EXPECT_NE(page->buildDecorationMap(), map);
    EXPECT_EQ(highlights.calls, 2);
    // The maps give their records back to the source, so they go before it.
    cache->invalidateDecorationMap();
    map.reset();
    book.renderer().setDecorationProvider(nullptr);
    book.close();
}

}  // namespace
}  // namespace qz
