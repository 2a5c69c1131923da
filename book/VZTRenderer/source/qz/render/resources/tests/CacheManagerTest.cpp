// The cache manager's budgets and trimming, its entries of dead proxies, the use tick, and a
// book of 300 images paged through under a budget.
#include <gtest/gtest.h>

#include "ResourceFixtures.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/resources/ResourceProxy.h"

namespace {

// A proxy whose last use and memory the test sets; it records its releases.
class CountedProxy : public qz::Proxy {
  public:
    CountedProxy(float lastUse, int32_t primary, int32_t secondary, std::vector<float>* released)
        : lastUse_(lastUse), primary_(primary), secondary_(secondary), released_(released) {}
    float getLastUse() override { return lastUse_; }
    // Either pointer may be null. The result says whether the proxy holds memory of either sort.
    bool getMemoryUsage(int32_t* primary, int32_t* secondary) override {
        if (primary != nullptr) *primary = primary_;
        if (secondary != nullptr) *secondary = secondary_;
        return primary_ != 0 || secondary_ != 0;
    }
    // The amounts are subtracted from the manager's usage before they are cleared; the other way
    // round, the usage would never fall. A second release is recorded again but subtracts zero.
    void release() override {
        released_->push_back(lastUse_);
        qz::CacheManager::instance().adjustUsage(-primary_, -secondary_, true);
        primary_ = secondary_ = 0;
    }
    // Reports what it holds, trimming.
    void report() { qz::CacheManager::instance().adjustUsage(primary_, secondary_, true); }

  private:
    // Doubles as the proxy's name in the released list, so each test gives its proxies different
    // values.
    float lastUse_;
    int32_t primary_;
    int32_t secondary_;
    std::vector<float>* released_;
};

// Every test starts with a new manager, so usage, limits and entries cannot carry over from one
// test to the next.
class CacheManagerTest : public testing::Test {
  protected:
    void SetUp() override {
        qz::CacheManager::destroyInstance();
        manager_ = qz::CacheManager::createInstance();
    }
    void TearDown() override { qz::CacheManager::destroyInstance(); }
    // Registers the proxy without counting its memory; usage changes only when the test calls
    // report. The caller must keep the returned pointer, or the proxy dies at once.
    std::shared_ptr<CountedProxy> add(float lastUse, int32_t primary, int32_t secondary = 0) {
        auto proxy = std::make_shared<CountedProxy>(lastUse, primary, secondary, &released_);
        manager_->addEntry(proxy);
        return proxy;
    }

    // Valid only between SetUp and TearDown, which destroys the instance behind it.
    qz::CacheManager* manager_ = nullptr;
    std::vector<float> released_;
};

TEST_F(CacheManagerTest, ABudgetReleasesOnlyTheOldestTicks) {
    manager_->setLimits(1000, 0);
    auto older = add(5, 600);
    auto newer = add(9, 600);
    older->report();
    EXPECT_TRUE(released_.empty());
    // Usage goes from 600 to 1200, over the limit of 1000. Releasing tick 5 brings it back to 600,
    // so tick 9 stays.
    newer->report();
    EXPECT_EQ(released_, (std::vector<float>{5}));
    EXPECT_EQ(manager_->getPrimaryUsage(), 600u);
}

TEST_F(CacheManagerTest, OnlyProxiesHoldingTheDimensionOverBudgetAreReleasedPinnedLast) {
    manager_->setLimits(1000, 100);
    auto pinned = add(qz::AbstractResourceProxy::kPinnedUse, 500);
    auto secondaryOnly = add(1, 0, 50);
    auto old = add(2, 200);
    auto recent = add(3, 200);
    for (auto* p : {pinned.get(), secondaryOnly.get(), old.get(), recent.get()}) p->report();
    // Primary usage is 500 + 200 + 200 = 900 of 1000 and secondary usage is 50 of 100, so both are
    // within budget.
    EXPECT_TRUE(released_.empty());
    auto big = add(4, 600);
    big->report();
    // 1500 over 1000: release 2 (1300), 3 (1100), 4 (500); the pinned one and the proxy with
    // only secondary memory stay.
    EXPECT_EQ(released_, (std::vector<float>{2, 3, 4}));
    released_.clear();
    manager_->adjustUsage(-100, 0, true);
    EXPECT_TRUE(released_.empty()) << "decreases never trim";
    // Of the 500 primary bytes left, 400 are still counted after the decrease. The new limit of
    // 100 trims at once, and the pinned proxy is now the only one with primary memory to give.
    manager_->setLimits(100, 100);
    EXPECT_EQ(released_, (std::vector<float>{qz::AbstractResourceProxy::kPinnedUse}));
}

TEST_F(CacheManagerTest, DeadEntriesGoAndEmptyOnesMoveToTheEnd) {
    auto empty = add(1, 0);
    auto gone = add(2, 10);
    auto held = add(3, 10);
    held->report();
    // The manager's entry does not keep the proxy alive. The dead entry is still counted until the
    // next trim.
    gone.reset();
    EXPECT_EQ(manager_->entryCount(), 3u);
    // The held proxy's 10 bytes exceed the new limit of 5, which starts the trim that removes the
    // dead entry and releases tick 3.
    manager_->setLimits(5, 0);
    EXPECT_EQ(manager_->entryCount(), 2u);
    EXPECT_EQ(released_, (std::vector<float>{3}));
    manager_->releaseAll();
    // The first 3 comes from the trim above. releaseAll then visits both surviving proxies, even
    // though neither holds memory any more.
    EXPECT_EQ(released_, (std::vector<float>{3, 3, 1})) << "the empty entry now comes last";
}

// Renderers made and destroyed over a session without budgets: nearly every proxy dies soon
// after it is tracked, and the entries of the dead ones must not pile up.
TEST_F(CacheManagerTest, EntriesOfDeadProxiesGoWithoutABudget) {
    std::vector<std::shared_ptr<CountedProxy>> live;
    for (int i = 0; i < 10000; ++i) {
        auto proxy = add(static_cast<float>(i), 0);
        // One proxy in a hundred is kept, 100 in all; the others die at the end of their turn of
        // the loop.
        if (i % 100 == 0) live.push_back(std::move(proxy));
    }
    // The bound is 2 * 100 + 64 = 264 entries out of 10000 added. It leaves room for dead entries
    // to be removed in batches and not one by one.
    EXPECT_LE(manager_->entryCount(), 2 * live.size() + 64);
    manager_->releaseAll();
    EXPECT_EQ(released_.size(), live.size()) << "every live proxy is still tracked";
}

TEST(ProxyGenerationTest, TicksIncreaseByOne) {
    // The counter may have advanced in earlier tests, so the checks are relative to this first
    // value. The last one shows that the manager's use tick draws on the same counter.
    const uint32_t first = qz::nextProxyGeneration();
    EXPECT_GE(first, 1u);
    EXPECT_EQ(qz::nextProxyGeneration(), first + 1);
    EXPECT_EQ(qz::CacheManager::instance().nextUseTick(), first + 2);
}

TEST_F(CacheManagerTest, PagingThroughAManyImageBookStaysWithinTheBudget) {
    qztest::ImageBook book;
    constexpr int kImages = 300;
    // 96 by 64 pixels at 4 bytes each, 24576 bytes. The budget below holds 20 such images, 491520
    // bytes, against 300 in the book.
    constexpr int32_t kImageBytes = 96 * 4 * 64;
    const auto png = std::make_shared<std::vector<uint8_t>>(qztest::patternPng(0, 0, 96, 64));
    // All the resources share one encoded PNG, but each has its own id and is requested through
    // its own proxy.
    for (int i = 1; i <= kImages; ++i) book.addResource(1000 + i, 96, 64)->bytes = png;
    constexpr uint32_t kBudget = 20 * kImageBytes;
    manager_->setLimits(kBudget, 0);
    qz::Preloader::AsyncLoader preloader(book.book);
    preloader.setRunning(true);
    uint32_t peak = 0;
    // Each page shows two images; every laid-out page keeps its proxies, so only the cache
    // manager gives image memory back.
    std::vector<std::shared_ptr<qz::ImageResourceProxy>> laidOut;
    for (int page = 0; page < kImages / 2; ++page) {
        for (int k = 1; k <= 2; ++k) {
            // Page 0 shows 1001 and 1002, and page 149 shows 1299 and 1300, matching the ids added
            // above.
            const uint32_t id = 1000 + page * 2 + k;
            laidOut.push_back(book.manager.getImageProxy(id, 1, qz::ImageParams{},
                                                         qz::ImageRequest(id, 1), true, false));
            ASSERT_NE(laidOut.back()->getImage(&preloader, true), nullptr) << id;
        }
        // Usage is sampled after both images of a page have loaded.
        peak = std::max(peak, manager_->getPrimaryUsage());
    }
    preloader.shutdown();
    EXPECT_LE(peak, kBudget);
    EXPECT_EQ(laidOut.front()->getHeldImage(), nullptr) << "the oldest images were released";
    EXPECT_NE(laidOut.back()->getHeldImage(), nullptr);
    // The peak must come within two images of the budget, above 18 * 24576 = 442368 bytes; a
    // manager that released everything on each overflow too early would fail here.
    EXPECT_GT(peak, kBudget - 2 * kImageBytes) << "the cache is used, not emptied";
}

}  // namespace
