// The read-mostly lock: writers alone, readers together, with more threads than slots.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "storage/ReadMostlyMutex.h"

namespace {

using qzsdk::ReadMostlyMutex;

TEST(ReadMostlyMutex, WritersExcludeReadersAndEachOther) {
    ReadMostlyMutex mutex;
    // Plain data: a reader seeing a writer's half-done update, or two writers at once, is
    // a wrong sum here and a race under the thread sanitizer.
    long first = 0, second = 0;
    std::atomic<int> writersInside{0}, readersInside{0}, wrong{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    // More readers than slots, so some slots are shared.
    for (std::size_t t = 0; t < ReadMostlyMutex::kSlots + 4; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                std::shared_lock<ReadMostlyMutex> lock(mutex);
                readersInside.fetch_add(1);
                if (first != second || writersInside.load() != 0) wrong.fetch_add(1);
                readersInside.fetch_sub(1);
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                std::unique_lock<ReadMostlyMutex> lock(mutex);
                if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0) {
                    wrong.fetch_add(1);
                }
                ++first;
                std::this_thread::yield();
                ++second;
                writersInside.fetch_sub(1);
            }
        });
    }
    threads[threads.size() - 1].join();
    threads[threads.size() - 2].join();
    stop.store(true);
    for (std::size_t t = 0; t + 2 < threads.size(); ++t) threads[t].join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(first, 600);
    EXPECT_EQ(second, 600);
}

TEST(ReadMostlyMutex, ReadersHoldTogetherAndAWriterWaitsForThem) {
    ReadMostlyMutex mutex;
    std::atomic<int> readersInside{0};
    std::atomic<bool> writerCalled{false};
    // What happened, in order: each reader notes its release while it still holds the lock,
    // the writer notes its entry once it holds it.
    std::mutex logMutex;
    std::vector<std::string> log;
    auto note = [&](std::string what) {
        std::lock_guard<std::mutex> guard(logMutex);
        log.push_back(std::move(what));
    };
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            std::shared_lock<ReadMostlyMutex> lock(mutex);
            readersInside.fetch_add(1);
            // Every reader is inside at once, or none gets past here in time.
            EXPECT_TRUE(testwait::until([&] { return readersInside.load() == 3; }));
            // Held until the writer is on its way in.
            EXPECT_TRUE(testwait::until([&] { return writerCalled.load(); }));
            note("reader released");
        });
    }
    ASSERT_TRUE(testwait::until([&] { return readersInside.load() == 3; }));
    std::thread writer([&] {
        writerCalled.store(true);
        std::unique_lock<ReadMostlyMutex> lock(mutex);
        note("writer in");
    });
    for (auto& reader : readers) reader.join();
    writer.join();
    // The writer stayed out until every reader had let go.
    EXPECT_EQ(log, (std::vector<std::string>{"reader released", "reader released",
                                             "reader released", "writer in"}));
    // A reader arriving after the writer is done gets in.
    std::shared_lock<ReadMostlyMutex> lock(mutex);
}

}  // namespace
