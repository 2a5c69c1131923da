// The section page cache shared by threads: one thread adds, pins and evicts sections while
// another walks copies of the queue, saves and changes the cache directory; and the document's
// cache directory read while another thread sets it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "qz/render/document/PersistentPageCache.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/tests/PagedBook.h"

namespace qz {
namespace {

TEST(SectionPageCacheThreadsTest, EntriesChangeWhileAnotherThreadWalksAndSaves) {
    testing::PagedBook book(std::vector<testing::ChapterSize>(8, testing::ChapterSize{1}));
    book.open(200, 150);
    // mkdtemp writes the unique name over the six X in place, so the template has to be a writable
    // array and not a string literal.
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
    // Atomic because the test thread writes it while the walker polls it; a plain bool would
    // itself be a data race.
    std::atomic<bool> done{false};
    std::thread walker([&]() {
        size_t seen = 0;
        while (!done.load()) {
            // Summing pinCount makes the walker read a field of each entry it visits, which is
            // what puts the walk in competition with the pins and adds of the other thread; the
            // sum itself is not checked.
            cache->forEachSection([&](const SectionPageCacheData& e) { seen += e.pinCount; });
            cache->setCacheDirectory(folder);
            cache->save();
            cache->getPersistentCache();
        }
        (void)seen;
    });
    for (int round = 0; round < 50; ++round) {
        for (const auto& entry : entries) {
            // The section is pinned before it is added and unpinned right after, so each round
            // leaves its pins balanced while the flag passed to addSection alternates from round
            // to round.
            cache->pinSection(entry.sectionId);
            cache->addSection(entry, round % 2 == 0);
            cache->unpinSection(entry.sectionId);
        }
        cache->removeSection(entries[static_cast<size_t>(round % 8)].sectionId, true);
        // The offset of three asks for a different section from the one just removed: round 6
        // removes index 6 and looks up index (6 + 3) % 8 = 1.
        cache->getSection(entries[static_cast<size_t>((round + 3) % 8)].sectionId, true);
    }
    done = true;
    // The walker uses the cache through a reference, so it must have ended before the cache is
    // counted and reset.
    walker.join();
    // Only an upper bound holds: the rounds use eight section ids, and removal can leave fewer
    // entries.
    EXPECT_LE(cache->entryCount(), 8u);
    // The cache lets go before its directory is deleted, so nothing it does on the way out comes
    // after the removal.
    cache.reset();
    std::filesystem::remove_all(folder);
}

TEST(SectionPageCacheThreadsTest, TheCacheDirectoryIsReadWhileAnotherThreadSetsIt) {
    testing::PagedBook book(std::vector<testing::ChapterSize>(2, testing::ChapterSize{1}));
    book.open(200, 150);
    char pattern[] = "/tmp/spcdirsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string first = folder + "/first";
    // The two names differ in length, so a copy mixing one's characters with the other's size
    // would match neither.
    const std::string second = folder + "/second-with-a-longer-name";
    std::atomic<bool> done{false};
    std::thread reader([&]() {
        size_t seen = 0;
        while (!done.load()) {
            const std::string directory = book.document().getPaginationCacheDirectory();
            // Counts the copies that match no expected value; empty is accepted because the reader
            // may run before the first directory is set.
            seen += directory == first || directory == second || directory.empty() ? 0 : 1;
        }
        EXPECT_EQ(seen, 0u) << "every copy is one of the directories set";
    });
    for (int round = 0; round < 40; ++round) {
        book.document().setPaginationCacheDirectory(round % 2 == 0 ? first : second);
    }
    done = true;
    reader.join();
    book.close();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qz
