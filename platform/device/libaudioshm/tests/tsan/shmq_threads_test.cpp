// The byte queue between a producer and a consumer thread, with a poll object following it and a
// hang-up ending the stream.
#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audioshm.h"
#include "shm_test_support.h"

namespace {

// Sends 200000 bytes through a 1000-byte queue from a producer thread to a consumer, each using
// its own ShmQOpen handle, while a poll object follows the consumer's. The producer hangs up after
// its last byte, and the consumer drains what is left before its read returns 0.
TEST(ShmQThreads, ProducerConsumerAndPoll) {
    std::string name = shmTestName("tq");
    ASSERT_EQ(ShmQCreate(name.c_str(), 1000), 0);
    CircQueue* consumer = ShmQOpen(name.c_str());
    ASSERT_NE(consumer, nullptr);
    ShmQPoll* poll = ShmQPollCreate(consumer, 1, 0);
    ASSERT_NE(poll, nullptr);
    ShmQPollSetThreshold(poll, 100);
    constexpr uint32_t kBytes = 200000;
    std::thread producer([&] {
        CircQueue* q = ShmQOpen(name.c_str());
        std::vector<char> chunk(333);
        for (uint32_t sent = 0; sent < kBytes;) {
            uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(chunk.size()), kBytes - sent);
            // 251 is prime and divides neither the 333-byte chunk nor the capacity, so shifted or
            // repeated chunks break the pattern.
            for (uint32_t i = 0; i < n; ++i) chunk[i] = static_cast<char>((sent + i) % 251);
            ASSERT_EQ(ShmQWrite(q, chunk.data(), n), static_cast<int>(n));
            sent += n;
        }
        ShmQHangUp(q, 2);
        ShmQClose(q);
    });
    uint32_t got = 0;
    bool ordered = true;
    std::vector<char> buffer(700);
    for (;;) {
        struct pollfd p = {ShmQPollGetFd(poll), POLLIN, 0};
        ::poll(&p, 1, 20);
        // The poll result is ignored on purpose of progress: a tail below the threshold of 100
        // need not signal, so the read goes ahead after 20 ms at the latest.
        ShmQPollAckFd(poll);
        int n = ShmQRead(consumer, buffer.data(), 1, static_cast<unsigned>(buffer.size()));
        if (n <= 0) break;
        for (int i = 0; i < n; ++i)
            ordered = ordered && buffer[i] == static_cast<char>((got + i) % 251);
        got += static_cast<uint32_t>(n);
    }
    producer.join();
    EXPECT_EQ(got, kBytes);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(ShmQGetHangUpType(consumer), 2);
    ShmQPollDestroy(poll);
    ShmQClose(consumer);
    ShmQDelete(name.c_str());
}

}  // namespace
