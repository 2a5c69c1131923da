// The section page cache shared by threads: one thread adds, pins and evicts sections while
// another walks copies of the queue, saves and changes the cache directory.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "qz/render/document/PersistentPageCache.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/tests/PagedBook.h"

namespace qz {
namespace {

TEST(SectionPageCacheThreadsTest, EntriesChangeWhileAnotherThreadWalksAndSaves) {
    testing::PagedBook book(std::vector<testing::ChapterSize>(8, testing::ChapterSize{1}));
    book.open(200, 150);
    char pattern[] = "/tmp/spcthreadsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    auto cache = SectionPageCache::create(&book.renderer(), true);
    std::vector<SectionPageCacheData> entries;
    for (int c = 1; c <= 8; ++c) {
        SectionPageCacheData entry;
        entry.sectionId = book.section(c);
        entry.section = makeRenderSection(&book.renderer(), entry.sectionId);
        entries.push_back(entry);
    }
    std::atomic<bool> done{false};
    std::thread walker([&]() {
        size_t seen = 0;
        while (!done.load()) {
            cache->forEachSection([&](const SectionPageCacheData& e) { seen += e.pinCount; });
            cache->setCacheDirectory(folder);
            cache->save();
            cache->getPersistentCache();
        }
        (void)seen;
    });
    for (int round = 0; round < 50; ++round) {
        for (const auto& entry : entries) {
            cache->pinSection(entry.sectionId);
            cache->addSection(entry, round % 2 == 0);
            cache->unpinSection(entry.sectionId);
        }
        cache->removeSection(entries[static_cast<size_t>(round % 8)].sectionId, true);
        cache->getSection(entries[static_cast<size_t>((round + 3) % 8)].sectionId, true);
    }
    done = true;
    walker.join();
    EXPECT_LE(cache->entryCount(), 8u);
    cache.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qz
