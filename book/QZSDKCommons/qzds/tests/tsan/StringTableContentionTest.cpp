// Thread tests of the string table and the shared Unicode buffer: interning, reference
// counts and copies changed on several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qzds/SharedUnicodeBuf.h"
#include "qzds/StringTable.h"

using namespace qzds;

// Threads intern overlapping sets of strings at once: every text must get one id, ids
// must be dense, and each id must resolve to its text from any thread.
TEST(StringTableContention, OneIdPerTextAcrossThreads) {
    auto table = IStringTable::create();
    constexpr int kThreads = 8;
    constexpr int kWords = 300;
    std::vector<std::vector<qzstl::StringID>> ids(kThreads, std::vector<qzstl::StringID>(kWords));
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWords; ++i) {
                int w = (i * 7 + t * 13) % kWords;
                std::string word = "word-" + std::to_string(w);
                qzstl::StringID id = table->findStringIndex(word.c_str(), -1, true);
                ids[t][w] = id;
                ImmutableString s = table->stringFromIndex(id);
                if (!(s == word.c_str())) ++bad;
                int length = 0;
                char const* text = table->getString(id, &length);
                if (text == nullptr || word != std::string(text, length)) ++bad;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(ids[t], ids[0]);
    EXPECT_TRUE(table->isValidIndex(kWords));
    EXPECT_FALSE(table->isValidIndex(kWords + 1));
}

// References taken and dropped from many threads keep the count exact.
TEST(StringTableContention, ReferenceCounting) {
    IStringTable* table = IStringTable::createNewStringTable();
    ImmutableString base = table->registerString("shared", -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                ImmutableString copy = base;
                ImmutableString other = copy;
                (void)other.length();
            }
        });
    }
    for (auto& th : threads) th.join();
    table->release();
    EXPECT_STREQ(base.cstring(), "shared");
}

// Copies of one buffer are read and changed on several threads; the source never changes.
TEST(SharedUnicodeBufContention, CopiesChangeIndependently) {
    std::string original = "shared text";
    SharedUnicodeBuf source(reinterpret_cast<unsigned char const*>(original.data()),
                            static_cast<unsigned int>(original.size()), UTF8);
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                SharedUnicodeBuf copy(source);
                SharedUnicodeBuf view(source, 0, 6, true);
                if (view.charLength() != 6) ++bad;
                unsigned char ch = static_cast<unsigned char>('a' + t);
                copy.appendText(&ch, 1);
                copy.deleteText(0, 1);
                if (copy.charLength() != original.size()) ++bad;
                if (source.charLength() != original.size()) ++bad;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(source.getRawData()), source.byteLength()),
              original);
}
