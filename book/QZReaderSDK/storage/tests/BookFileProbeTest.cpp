// Telling book files apart by their first bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "storage/BookFileProbe.h"

namespace {

// Writes each sample to a file of its own and removes them all after the test. The process id
// keeps test programs running side by side apart, the counter keeps the samples of one test apart.
class BookFileProbeTest : public ::testing::Test {
  protected:
    std::string write(std::string const& bytes) {
        std::string path = "/tmp/probe." + std::to_string(getpid()) + "." + std::to_string(++n_);
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        // Recorded here so that TearDown removes the file even when an expectation on it fails.
        paths_.push_back(path);
        return path;
    }
    void TearDown() override {
        for (auto const& path : paths_) std::remove(path.c_str());
    }
    int n_ = 0;
    std::vector<std::string> paths_;
};

// CONT must be the very first bytes and a SQLite header must be complete. The text word may follow
// white space and may be repeated, but the last one must be followed by white space, for which
// neither the end of the file nor a vertical tab counts.
TEST_F(BookFileProbeTest, FileKindsByTheirFirstBytes) {
    struct Case {
        char const* name;
        std::string bytes;
        bool accepted;
    } const cases[] = {
        {"container with garbage after", "CONT\xff\x00garbage", true},
        {"CON then end of file", "CON", false},
        {"white space before CONT", " CONT", false},
        {"SQLite header, any byte 15", std::string("SQLite format 3X", 16), true},
        {"SQLite header cut short", "SQLite form", false},
        {"text storage", "\n\t QuorinDigitalBook\n", true},
        {"word at end of file", "QuorinDigitalBook", false},
        {"word followed by a letter", "QuorinDigitalBookx", false},
        {"word followed by a vertical tab", "QuorinDigitalBook\v", false},
        {"word twice then a space", "QuorinDigitalBookQuorinDigitalBook ", true},
        {"half a word", "Quorin ", false},
        {"empty", "", false},
        {"other", "%PDF-1.4", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(qzsdk::canOpenBookFile(write(c.bytes).c_str()), c.accepted) << c.name;
    }
    EXPECT_FALSE(qzsdk::canOpenBookFile("/nonexistent/book"));
    EXPECT_FALSE(qzsdk::canOpenBookFile(nullptr));
}

// The storages' own probes return 0 with the flag set for a match, 1 with the flag cleared for
// another kind, and 12 when the file cannot be opened.
TEST_F(BookFileProbeTest, StorageProbesReportTheirRoad) {
    bool flag = true;
    // Only bytes 1-14 count for the storage's SQLite probe.
    EXPECT_EQ(qzsdk::probeSQLiteFile(write("XQLite format 3").c_str(), flag), 0);
    EXPECT_TRUE(flag);
    // The same bytes that satisfy the storage's probe are refused here, so the two cannot replace
    // each other.
    EXPECT_FALSE(qzsdk::canOpenBookFile(write("XQLite format 3").c_str()));
    EXPECT_EQ(qzsdk::probeSQLiteFile(write("CONT").c_str(), flag), 1);
    EXPECT_FALSE(flag);
    EXPECT_EQ(qzsdk::probeSQLiteFile("/nonexistent/book", flag), 12);

    // A leading space is skipped, and a carriage return is enough to end the word.
    EXPECT_EQ(qzsdk::probeTextStorageFile(write(" QuorinDigitalBook\r").c_str(), flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(qzsdk::probeTextStorageFile(write("QuorinDigitalBookx").c_str(), flag), 1);
    EXPECT_FALSE(flag);
    EXPECT_EQ(qzsdk::probeTextStorageFile("/nonexistent/book", flag), 12);
}

}  // namespace
