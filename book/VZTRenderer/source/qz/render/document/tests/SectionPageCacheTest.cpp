// The section page cache's queue: the eviction pass's allowed distance, pins and placeholders,
// the section a lookup works on, and removing pinned sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qz/render/document/PersistentPageCache.h"
#include "qz/render/document/RenderDocSection.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/tests/PagedBook.h"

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

}  // namespace
}  // namespace qz
