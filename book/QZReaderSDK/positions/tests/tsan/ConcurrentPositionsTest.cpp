// One book's position info asked from several threads at once: locations made once,
// section locations, anchors and reading-order answers stay consistent, and position ids
// come out the same while the maps are loaded under the threads' feet.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "../../../fragments/tests/support/TestBook.h"
#include "../SectionBook.h"
#include "positions/BookPositionInfo.h"

namespace qzsdk {
namespace {

TEST(ConcurrentPositions, ThreadsShareOnePositionInfo) {
    fragtest::TestBook book;
    book.addTextFragment(qzSymbol("position_id_map"), book.symbol("pidmap"),
                         "[0, 300, 300, 300, 300]");
    book.addTextFragment(qzSymbol("anchor"), book.symbol("a1"),
                         "{anchor_name: a1, position: {id: 2, offset: 7}}");
    BookPositionInfo info(&book);
    constexpr int kThreads = 6;
    std::vector<std::vector<unsigned>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&info, &book, &seen, t] {
            for (unsigned pid = static_cast<unsigned>(t); pid < 1200; pid += 13) {
                unsigned location = 0;
                if (info.getLocationForPID(pid, location) == 0) seen[t].push_back(location);
            }
            info.getFirstLocationForSection(book.symbol("s1"));
            AnchorRecord record;
            info.getAnchorRecord(book.symbol("a1"), record);
            std::shared_ptr<std::vector<Position>> locations;
            info.getLocations(locations);
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        unsigned pid = static_cast<unsigned>(t);
        for (unsigned location : seen[t]) {
            EXPECT_EQ(location, pid / 128 + 1) << pid;
            pid += 13;
        }
    }
    unsigned count = 0;
    ASSERT_EQ(info.getNumberOfLocations(count), 0);
    EXPECT_EQ(count, 1200u / 128 + 1);
}

// Each position's id (or ~0u for none), asked in one thread.
std::vector<unsigned> pidsOf(BookPositionInfo& info, std::vector<Position> const& positions) {
    std::vector<unsigned> pids;
    for (Position const& position : positions) {
        unsigned pid = 0;
        pids.push_back(info.getPIDForPosition(position, pid) == 0 ? pid : ~0u);
    }
    return pids;
}

TEST(ConcurrentPositions, ThreadsLoadingTheMapsTogetherFindTheSameIds) {
    std::vector<Position> positions;
    for (ElementID element : {10u, 11u, 20u, 21u, 22u, 30u}) {
        for (unsigned offset : {0u, 1u, 4u, 5u, 9u}) {
            positions.emplace_back(element, ElementOffset::scalar(offset));
        }
    }
    fragtest::TestBook quiet;
    postest::addSectionBook(quiet);
    BookPositionInfo reference(&quiet);
    const std::vector<unsigned> expected = pidsOf(reference, positions);
    ASSERT_EQ(expected.front(), 0u);
    ASSERT_EQ(expected[10], 3u);  // element 20 opens the second section

    constexpr int kThreads = 6;
    for (int round = 0; round < 4; ++round) {
        fragtest::TestBook book;
        postest::addSectionBook(book);
        BookPositionInfo info(&book);  // nothing loaded yet: the threads race for it
        std::atomic<bool> go{false};
        std::vector<std::vector<unsigned>> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                // Half the threads start from the second section.
                std::vector<Position> mine = positions;
                if (t % 2 == 1) std::rotate(mine.begin(), mine.begin() + 10, mine.end());
                std::vector<unsigned> got = pidsOf(info, mine);
                if (t % 2 == 1) std::rotate(got.rbegin(), got.rbegin() + 10, got.rend());
                seen[t] = std::move(got);
            });
        }
        go.store(true);
        for (auto& thread : threads) thread.join();
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], expected) << round << " " << t;
    }
}

}  // namespace
}  // namespace qzsdk
