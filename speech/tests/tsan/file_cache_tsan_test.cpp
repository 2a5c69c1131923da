// The shared-file cache under concurrent acquire and release: one load per file version.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tts_file.h"

namespace {

std::atomic<int> g_loads{0};

void* slow_load(const char* path, void*) {
    ++g_loads;
    // A load that takes a while, so the other threads ask for the file while it runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ufw_strdup(path);
}

void plain_free(void* data) { ufw_free(data); }

TEST(FileCacheThreads, ConcurrentAcquireLoadsOnce) {
    g_loads = 0;
    std::string path = testing::TempDir() + "speech_tsan_cache.dat";
    FILE* f = fopen(path.c_str(), "wb");
    fputs("data", f);
    fclose(f);
    file_cache* cache = file_cache_new(slow_load, plain_free);
    std::vector<std::thread> threads;
    std::vector<void*> got(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { got[i] = file_cache_acquire(cache, path.c_str(), nullptr); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(g_loads.load(), 1);
    for (void* g : got) EXPECT_EQ(g, got[0]);
    threads.clear();
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { file_cache_release(cache, got[i]); });
    for (auto& t : threads) t.join();
    file_cache_free(cache);
}

}  // namespace
