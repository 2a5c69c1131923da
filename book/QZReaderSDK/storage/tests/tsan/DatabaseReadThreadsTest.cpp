// Eight threads reading random fragments of one database storage get the right bytes, also
// while others write, inside read scopes of their own on a store opened read-only, and
// searching an index of a read-only store that keeps its lock, by its searches and through
// one kept index reader they share.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "DatabaseFixtures.h"
#include "search/IndexIdentifier.h"
#include "storage/LocalDBStorage.h"
#include "storage/SearchTerm.h"

namespace {

using namespace qzsdk;

// The text depends on the number alone, so writers and checking threads each work it out afresh
// and need no shared table. The tail of i % 97 marks varies the length too: 100 gives "fragment
// 100###", since 100 % 97 is 3.
std::string bytesOf(int i) {
    return "fragment " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '#');
}

TEST(DatabaseReadThreadsTest, EightReadersGetTheirFragments) {
    dbtest::ScratchDir dir;
    std::shared_ptr<IDBStorage> store;
    ASSERT_EQ(LocalDBStorage::open(store, dir.path() / "book.vzb", "b", DBStorageConfig(), 3,
                                   "QZCustomVfs"),
              0);
    constexpr int kFragments = 300;
    // One transaction holds all 300 writes, and it is committed before the first thread starts, so
    // a reader here has no excuse for missing a fragment.
    ASSERT_EQ(store->beginTransaction(), 0);
    for (int i = 0; i < kFragments; ++i) {
        ASSERT_EQ(store->putFragment(dbtest::fragment("f" + std::to_string(i), bytesOf(i))), 0);
    }
    ASSERT_EQ(store->commitTransaction(), 0);
    std::vector<std::thread> threads;
    // One counter for each thread, sized before the threads start and not resized after. Separate
    // int elements may be written at once without a lock; the packed bits of a vector<bool> could
    // not.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing t. The rest is
        // captured by reference, which holds only because the threads are joined before these
        // locals go away.
        threads.emplace_back([&, t] {
            // Each thread owns its generator, as one shared generator would itself be a race.
            // Seeding with the thread number gives each its own sequence, the same in every run.
            std::mt19937 random(static_cast<unsigned>(t));
            for (int k = 0; k < 400; ++k) {
                int i = static_cast<int>(random() % kFragments);
                if (dbtest::read(*store, "f" + std::to_string(i)) != bytesOf(i)) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST(DatabaseReadThreadsTest, WritersAndReadersShareOneStore) {
    dbtest::ScratchDir dir;
    std::shared_ptr<IDBStorage> store;
    ASSERT_EQ(LocalDBStorage::open(store, dir.path() / "book.vzb", "b", DBStorageConfig(), 3,
                                   "QZCustomVfs"),
              0);
    constexpr int kEach = 60;
    std::vector<std::thread> threads;
    std::vector<int> failed(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kEach; ++k) {
                // Threads 0 to 2 write and 3 to 5 read, paired by t % 3: writer 1 and reader 4
                // both go through "t1-0" to "t1-59". The writers' ids never overlap, so a fragment
                // has one writer.
                std::string id = "t" + std::to_string(t % 3) + "-" + std::to_string(k);
                if (t < 3) {
                    if (store->putFragment(dbtest::fragment(id, bytesOf(k), {{"child", "x"}})) !=
                        0) {
                        ++failed[t];
                    }
                } else {
                    std::string got = dbtest::read(*store, id);
                    // The reader may get to an id before its writer does, so "<14>" is accepted
                    // beside the full bytes. Anything else, such as part of a fragment, counts as
                    // a failure.
                    if (got != bytesOf(k) && got != "<14>") ++failed[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failed, std::vector<int>(6, 0));
    std::vector<std::string> ids;
    ASSERT_EQ(store->getFragmentIds(ids), 0);
    // Three writers with 60 ids each, none in common, leave 180 fragments; a lost write or a
    // double listing changes the count.
    EXPECT_EQ(ids.size(), 3u * kEach);
}

// The scopes nest across threads: each thread's reads are right wherever the one transaction
// begins and ends, and once every scope ended the store holds no lock (a writer commits).
TEST(DatabaseReadThreadsTest, ReadScopesOfManyThreadsShareOneTransaction) {
    dbtest::ScratchDir dir;
    std::shared_ptr<IDBStorage> store;
    auto const file = dir.path() / "book.vzb";
    ASSERT_EQ(LocalDBStorage::open(store, file, "b", DBStorageConfig(), 3, "QZCustomVfs"), 0);
    constexpr int kFragments = 100;
    for (int i = 0; i < kFragments; ++i) {
        ASSERT_EQ(store->putFragment(dbtest::fragment("f" + std::to_string(i), bytesOf(i))), 0);
    }
    // A second store on the same file, opened while the first stays open: the threads read through
    // this one, and the first does the write at the end.
    std::shared_ptr<IDBStorage> reader;
    ASSERT_EQ(LocalDBStorage::open(reader, file, "b", DBStorageConfig(), 4, "QZCustomVfs"), 0);
    std::vector<std::thread> threads;
    std::vector<int> wrong(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (int k = 0; k < 60; ++k) {
                // A new scope for each round covers three reads and ends with the round, so scopes
                // of the six threads begin and end at different moments and overlap in changing
                // ways.
                DBReadScope scope(reader);
                for (int n = 0; n < 3; ++n) {
                    int i = static_cast<int>(random() % kFragments);
                    if (dbtest::read(*reader, "f" + std::to_string(i)) != bytesOf(i)) ++wrong[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(6, 0));
    // The reader store is still open here, so this write cannot owe its success to the reader
    // having been closed.
    EXPECT_EQ(store->putFragment(dbtest::fragment("after", "x")), 0);
}

// Threads of a read-only store that keeps its lock share its index list, its kept index
// query and its idle statements: every search and read is right.
TEST(DatabaseReadThreadsTest, SearchesOfManyThreadsOnAStoreThatKeepsItsLock) {
    dbtest::ScratchDir dir;
    auto const file = dir.path() / "book.vzb";
    constexpr int kWords = 100;
    {
        // The writing store's pointer lives only in this block, so it is let go before the reader
        // opens the same file with the exclusive locking mode.
        std::shared_ptr<IDBStorage> store;
        ASSERT_EQ(LocalDBStorage::open(store, file, "b", DBStorageConfig(), 3, "QZCustomVfs"), 0);
        auto words = std::make_shared<IndexIdentifier>("dict", "words", "word");
        ASSERT_EQ(store->createIndex(words), 0);
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 0; i < kWords; ++i) {
            // Word i leads to fragment i alone, so the right answer of a search follows from the
            // number: "w7" must give just "f7".
            entries.emplace_back("w" + std::to_string(i), "f" + std::to_string(i));
            ASSERT_EQ(store->putFragment(dbtest::fragment("f" + std::to_string(i), bytesOf(i))), 0);
        }
        ASSERT_EQ(store->insertIndexEntries(words, entries), 0);
    }
    std::shared_ptr<IDBStorage> reader;
    DBStorageConfig config;
    config.setLockingMode(kLockingExclusive);
    ASSERT_EQ(LocalDBStorage::open(reader, file, "b", config, 4, "QZCustomVfs"), 0);
    std::vector<std::shared_ptr<IIndexIdentifier>> listed;
    ASSERT_EQ(reader->getIndexesInNamespace("dict", listed), 0);
    ASSERT_EQ(listed.size(), 1u);
    // Opened once, before the threads start, and used by all of them; the index lists and searches
    // in the loop are made anew in each round.
    auto const kept = reader->openIndexReader(listed[0], kMatchEqual);
    ASSERT_TRUE(kept);
    // It captures nothing and writes only through the context pointer, so the threads can share it
    // while each passes a vector of its own. The id is taken by its size, not by a closing null.
    auto collect = [](void* context, char const* id, unsigned size) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(id, size);
    };
    std::vector<std::thread> threads;
    std::vector<int> wrong(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (int k = 0; k < 80; ++k) {
                DBReadScope scope(reader);
                std::vector<std::shared_ptr<IIndexIdentifier>> indexes;
                if (reader->getIndexesInNamespace("dict", indexes) != 0 || indexes.size() != 1) {
                    // The search below uses indexes[0], so a round without exactly one index is
                    // counted and left.
                    ++wrong[t];
                    continue;
                }
                int i = static_cast<int>(random() % kWords);
                std::vector<std::string> ids;
                // The order of the tests matters: ids[0] is read only once ids is known to hold
                // exactly the one expected id. Equality matters as well: "w1" also begins "w10" to
                // "w19", so a prefix match would give too many ids.
                if (reader->search(2, {{kMatchEqual, "w" + std::to_string(i), indexes[0]}},
                                   2147483647, ids) != 0 ||
                    ids != std::vector<std::string>{"f" + std::to_string(i)} ||
                    dbtest::read(*reader, ids[0]) != bytesOf(i)) {
                    ++wrong[t];
                }
                std::vector<std::string> found;
                if (kept->read("w" + std::to_string(i), collect, &found) != 0 || found != ids) {
                    ++wrong[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(6, 0));
}

}  // namespace
