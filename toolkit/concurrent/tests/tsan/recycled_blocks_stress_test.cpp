// Recycled blocks passed between threads: blocks allocated on short-lived producer threads
// and freed on consumer threads are never handed out twice while in use, and threads that
// end hand their cached blocks on.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "concurrent/RecycledBlocks.h"

using pndk::concurrent::RecycledBlocks;

namespace {

struct Sent {
    unsigned char* block;
    std::size_t size;
    unsigned char fill;
};

class Channel {
  public:
    void send(Sent sent) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            items_.push_back(sent);
        }
        cv_.notify_one();
    }
    void finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        cv_.notify_all();
    }
    // False once finished and drained.
    bool receive(Sent& out) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return finished_ || !items_.empty(); });
        if (items_.empty()) return false;
        out = items_.front();
        items_.pop_front();
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Sent> items_;
    bool finished_ = false;
};

TEST(RecycledBlocksStress, BlocksCrossThreadsIntact) {
    constexpr int kWaves = 6;
    constexpr int kProducersPerWave = 3;
    constexpr int kBlocksPerProducer = 3000;
    Channel channel;
    std::atomic<long> damaged{0};
    std::atomic<long> received{0};

    std::vector<std::thread> consumers;
    for (int c = 0; c < 2; ++c) {
        consumers.emplace_back([&] {
            Sent sent{};
            while (channel.receive(sent)) {
                for (std::size_t i = 0; i < sent.size; ++i) {
                    if (sent.block[i] != sent.fill) {
                        damaged.fetch_add(1);
                        break;
                    }
                }
                // Some blocks are written again before they go back.
                std::memset(sent.block, 0, sent.size);
                RecycledBlocks::deallocate(sent.block, sent.size);
                received.fetch_add(1);
            }
        });
    }
    for (int wave = 0; wave < kWaves; ++wave) {
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducersPerWave; ++p) {
            producers.emplace_back([&channel, seed = wave * 10 + p] {
                std::mt19937 random(static_cast<unsigned>(seed));
                for (int i = 0; i < kBlocksPerProducer; ++i) {
                    const std::size_t size =
                        random() % 8 == 0 ? 1 + random() % 1000 : 1 + random() % 200;
                    auto* block = static_cast<unsigned char*>(RecycledBlocks::allocate(size));
                    const auto fill = static_cast<unsigned char>(random());
                    std::memset(block, fill, size);
                    channel.send(Sent{block, size, fill});
                    // A few stay with the producer and go back through its own cache.
                    if (i % 50 == 0) {
                        void* own = RecycledBlocks::allocate(size);
                        std::memset(own, 1, size);
                        RecycledBlocks::deallocate(own, size);
                    }
                }
            });
        }
        for (auto& t : producers) t.join();
    }
    channel.finish();
    for (auto& t : consumers) t.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(received.load(), long{kWaves} * kProducersPerWave * kBlocksPerProducer);
}

}  // namespace
