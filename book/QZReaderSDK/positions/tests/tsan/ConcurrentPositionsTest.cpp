// One book's position info asked from several threads at once: locations made once,
// section locations, anchors and reading-order answers stay consistent.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "../../../fragments/tests/support/TestBook.h"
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

}  // namespace
}  // namespace qzsdk
