// Tests of the atomic work list: order, many producers with one consumer, and the hardware
// concurrency.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "qz/base/AtomicWorkList.h"

namespace qz {
namespace {

// Pushes heap-allocated items onto a shared list head, takes the whole chain off in one call, and
// checks the order and that no item is lost or seen twice. An item carries its producer and
// sequence number, which the checks read back after a downcast from the base node. Whoever takes a
// chain owns its nodes and deletes them while walking it.
struct Item : AtomicWorkItem {
    Item(int p, int s) : producer(p), seq(s) {}
    int producer;
    int seq;
};

TEST(AtomicWorkList, EmptyTakeAllReturnsNull) {
    AtomicWorkHead head{nullptr};
    EXPECT_EQ(AtomicWorkList::takeAll(head), nullptr);
    EXPECT_EQ(head.load(), nullptr);
}

TEST(AtomicWorkList, ComesOutNewestFirst) {
    AtomicWorkHead head{nullptr};
    for (int i = 0; i < 3; ++i) AtomicWorkList::push(head, new Item(0, i));
    AtomicWorkItem* n = AtomicWorkList::takeAll(head);
    EXPECT_EQ(head.load(), nullptr);
    std::vector<int> order;
    while (n) {
        // The link is read first, because the node is gone after the delete.
        AtomicWorkItem* next = n->next;
        order.push_back(static_cast<Item*>(n)->seq);
        delete n;
        n = next;
    }
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

TEST(AtomicWorkList, ManyProducersOneConsumerSeeEveryItemOnce) {
    constexpr int kProducers = 8;
    constexpr int kPerProducer = 5000;
    AtomicWorkHead head{nullptr};
    std::atomic<int> running{kProducers};
    std::vector<std::vector<int>> seen(kProducers, std::vector<int>(kPerProducer, 0));
    std::vector<int> lastSeq(kProducers, kPerProducer);

    // Runs on the test thread alone, so the counts in seen need no lock.
    auto drain = [&] {
        AtomicWorkItem* n = AtomicWorkList::takeAll(head);
        // Within one chain a producer's items come newest first.
        std::vector<int> prev(kProducers, kPerProducer);
        while (n) {
            AtomicWorkItem* next = n->next;
            auto* item = static_cast<Item*>(n);
            ++seen[item->producer][item->seq];
            // prev starts at 5000, one above the highest sequence number, so a producer's first
            // item in a chain passes.
            EXPECT_LT(item->seq, prev[item->producer]);
            prev[item->producer] = item->seq;
            delete n;
            n = next;
        }
    };

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int s = 0; s < kPerProducer; ++s) AtomicWorkList::push(head, new Item(p, s));
            // Counted down after this producer's last push, so zero means that all pushes are
            // done.
            running.fetch_sub(1);
        });
    }
    while (running.load() > 0) drain();
    for (auto& t : producers) t.join();
    // Picks up items pushed between the loop's last takeAll and the end of the producers.
    drain();

    for (int p = 0; p < kProducers; ++p)
        for (int s = 0; s < kPerProducer; ++s)
            ASSERT_EQ(seen[p][s], 1) << "producer " << p << " item " << s;
    EXPECT_EQ(head.load(), nullptr);
}

TEST(AtomicWorkList, HardwareConcurrencyMatchesPlatform) {
    EXPECT_EQ(hardwareConcurrency(), std::thread::hardware_concurrency());
}

}  // namespace
}  // namespace qz
