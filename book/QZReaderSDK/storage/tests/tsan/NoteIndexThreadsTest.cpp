// Two threads of one process writing one book's notes at once, each through plain-file
// storages of its own opened afresh in each round: every note whose save answered 0 is listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "DatabaseFixtures.h"
#include "NoteWriters.h"

namespace {

TEST(NoteIndexThreads, TwoWritersAtOnceKeepEveryNote) {
    constexpr int kRounds = 100;
    dbtest::ScratchDir dir;
    std::string const folder = dir.path().string();
    boost::filesystem::create_directories(dir.path() / "book");
    int failed[2] = {0, 0};
    // Each deletes its note of round 10 in round 50.
    std::thread other(
        [&] { failed[1] = notewriters::writeRounds(folder, "book", 'b', kRounds, 50, 10); });
    failed[0] = notewriters::writeRounds(folder, "book", 'a', kRounds, 50, 10);
    other.join();
    EXPECT_EQ(failed[0], 0);
    EXPECT_EQ(failed[1], 0);
    std::vector<std::string> expected;
    for (char writer : {'a', 'b'}) {
        for (int round = 0; round < kRounds; ++round) {
            if (round != 10) expected.push_back(notewriters::noteId(writer, round));
        }
    }
    std::vector<std::string> listed = notewriters::listedNotes(folder, "book");
    std::sort(listed.begin(), listed.end());
    std::size_t kept = 0;
    for (auto const& id : expected) kept += std::binary_search(listed.begin(), listed.end(), id);
    EXPECT_TRUE(listed == expected) << "lists " << kept << " of the " << expected.size() << " and "
                                    << listed.size() - kept << " not expected";
}

}  // namespace
