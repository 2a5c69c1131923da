// Thread tests of the file cache read through shared-file streams, and of unique ids made on
// many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "qzio/FileHandleManager.h"
#include "qzio/InputStreams.h"
#include "qzio/UniqueIDGenerator.h"

using namespace qzio;
using qztest::pattern;
using qztest::TempDir;

// Many threads ask a small cache for a few files and read them through shared-file streams:
// every read must see the file's own bytes, whatever eviction does meanwhile.
TEST(FileCacheContention, ReadersAlwaysSeeTheirFile) {
    TempDir dir;
    auto strings = qzds::IStringTable::create();
    std::vector<qzstl::StringID> ids;
    for (int i = 0; i < 6; ++i) {
        std::vector<unsigned char> bytes(512, static_cast<unsigned char>(i + 1));
        std::string path = dir.write("f" + std::to_string(i), bytes);
        ids.push_back(strings->findStringIndex(path.c_str(), -1, true));
    }
    std::unique_ptr<IFileHandleManager> manager(
        IFileHandleManager::createFileHandleManager(3, strings.get()));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                int which = (t * 7 + round) % 6;
                std::shared_ptr<MultiAccessFile> file;
                if (manager->getFileHandle(ids[which], file) != 0) {
                    ++failures;
                    continue;
                }
                __SimpleIStream_SharedFile stream(file);
                stream.seekAbsolute(static_cast<unsigned long long>(round % 500));
                unsigned char got[8];
                unsigned int n = stream.readBytes(got, 8);
                if (n != 8 || got[0] != which + 1 || got[7] != which + 1) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(UniqueIDContention, NoDuplicatesAcrossThreads) {
    std::vector<std::vector<std::string>> results(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::string id;
                UniqueIDGenerator::getUniqueID(id);
                results[t].push_back(id);
            }
        });
    }
    for (auto& t : threads) t.join();
    std::set<std::string> all;
    for (auto const& r : results) all.insert(r.begin(), r.end());
    EXPECT_EQ(all.size(), 1600u);
}
