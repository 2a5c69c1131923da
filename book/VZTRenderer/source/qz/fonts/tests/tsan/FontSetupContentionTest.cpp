// Thread test of the font start-up: directory scans and file name lookups from many threads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "qz/fonts/FontSetup.h"

namespace qz::fontaccess {
namespace {

namespace fs = std::filesystem;

// Hosts add directories and rescan while other threads resolve file names.
TEST(FontSetupContention, ScansAndLookupsFromManyThreads) {
    // The process id keeps test runs that go on at the same time out of each other's directories.
    const fs::path root =
        fs::temp_directory_path() / ("qz_fontsetup_tsan_" + std::to_string(getpid()));
    fs::remove_all(root);
    constexpr int kDirs = 4;
    for (int d = 0; d < kDirs; ++d) {
        fs::create_directories(root / std::to_string(d));
        for (int f = 0; f < 8; ++f) {
            // One byte is enough, as only the file names matter here.
            std::ofstream(root / std::to_string(d) /
                          ("Font" + std::to_string(d) + "_" + std::to_string(f) + ".ttf"))
                << "x";
        }
    }

    std::vector<std::thread> threads;
    for (int d = 0; d < kDirs; ++d) {
        threads.emplace_back(
            [&, d] { FontSetup::addFontDir((root / std::to_string(d)).string()); });
    }
    threads.emplace_back([] {
        for (int i = 0; i < 5; ++i) FontSetup::rescanFontDirs();
    });
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                // The names start with a small letter and the files with a capital, so lookups
                // must ignore case. The results are dropped: a directory may not have been scanned
                // yet.
                FontSetup::resolveFontFile("font" + std::to_string(i % kDirs) + "_" +
                                           std::to_string(i % 8) + ".ttf");
                FontSetup::fontDirs();
            }
        });
    }
    for (auto& t : threads) t.join();

    // With all threads joined, this scan gives a settled state to check.
    FontSetup::rescanFontDirs();
    for (int d = 0; d < kDirs; ++d) {
        EXPECT_NE(FontSetup::resolveFontFile("font" + std::to_string(d) + "_3.ttf"), "") << d;
    }
    // The repeated scans must not list a directory twice.
    EXPECT_EQ(FontSetup::fontDirs().size(), size_t(kDirs));
    fs::remove_all(root);
}

}  // namespace
}  // namespace qz::fontaccess
