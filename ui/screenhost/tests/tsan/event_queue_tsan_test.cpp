// The host's queue under concurrent producers: property writes and bus events from several
// threads while the main thread drains and dispatches, as the screen process does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <shaltor.h>

#include "TestWait.h"

extern "C" {
uint32_t g_shaltor_plog_mask = 0;
}

namespace {

class QueueRace : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(shaltor_init_conf(&conf_), 0);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
        readFd_ = fds[0];
        conf_.wakeup_fd = fds[1];
    }
    void TearDown() override {
        shaltor_event_destroy_Q(&conf_.queue);
        close(readFd_);
        close(conf_.wakeup_fd);
        pthread_mutex_destroy(&conf_.event_mutex);
        pthread_mutex_destroy(&conf_.module_mutex);
    }
    // Takes every queued node under the event lock, as the screen process does.
    int drain() {
        char buf[256];
        while (read(readFd_, buf, sizeof buf) > 0) {
        }
        int n = 0;
        for (;;) {
            pthread_mutex_lock(&conf_.event_mutex);
            ShaltorEvent* node = shaltor_event_dequeue(&conf_.queue);
            pthread_mutex_unlock(&conf_.event_mutex);
            if (!node) return n;
            // No module is loaded: loader events for unknown names fail, which is fine here.
            if (node->type == SHALTOR_EVENT_TYPE_LOAD) ++n;
            shaltor_event_destroy(node);
        }
    }
    ShaltorConf conf_{};
    int readFd_ = -1;
};

}  // namespace

TEST_F(QueueRace, ConcurrentLoaderWritesAreAllDelivered) {
    constexpr int kThreads = 4, kWrites = 100;
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i) {
                std::string names = "m" + std::to_string(t) + " n" + std::to_string(i);
                shaltor_event_callback_loaders_set(nullptr, i % 2 ? "load" : "unload",
                                                   names.c_str(), &conf_);
            }
            ++done;
        });
    int received = 0;
    // Drained as the writes wake the main thread, until the producers are done and it is empty.
    EXPECT_TRUE(testwait::untilStepping(
        [&] { return done.load() == kThreads && shaltor_event_is_Q_empty(&conf_.queue); },
        [&] {
            pollfd p{readFd_, POLLIN, 0};
            poll(&p, 1, 5);
            received += drain();
        }));
    for (std::thread& t : producers) t.join();
    received += drain();
    EXPECT_EQ(received, kThreads * kWrites * 2);
}
