// Tests of the directory iterator.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "ToolkitTestSupport.h"
#include "fs/FileHandle.h"
#include "fs/FileIterator.h"

using pndk::fs::FileHandle;
using pndk::fs::FileIterator;
using toolkit_test::TempDir;
using toolkit_test::writeFile;

namespace {

// Runs directory iteration over a small tree holding a directory with three entries, an empty
// directory and a plain file. Most cases go through the iterator, taken from a file handle or
// built directly, and one drives the backend alone to see its step count. Entry order is up to the
// system, so results are sorted or put in a set before they are compared.
class DirectoryTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir((dir / "three").c_str(), 0755), 0);
        writeFile(dir / "three/a", "");
        writeFile(dir / "three/.hidden", "");
        ASSERT_EQ(::mkdir((dir / "three/nested").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir / "empty").c_str(), 0755), 0);
        writeFile(dir / "plain", "x");
    }

    TempDir dir;
};

// A plain file and a missing path cannot be opened as directories, and the iterator gives no error
// for them: a caller sees the same as for an empty directory.
TEST_F(DirectoryTest, EmptyOrUnreadablePathsLookEmpty) {
    for (const char* name : {"empty", "plain", "missing"}) {
        SCOPED_TRACE(name);
        FileHandle h(dir / name);
        EXPECT_TRUE(h.ListDirectory().empty());
        EXPECT_TRUE(h.Begin() == h.End());
    }
}

TEST_F(DirectoryTest, EveryEntryButDotAndDotDotIsReturned) {
    FileHandle h(dir / "three");
    std::vector<std::string> listed = h.ListDirectory();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{".hidden", "a", "nested"}));

    std::set<std::string> iterated;
    int steps = 0;
    for (FileIterator it = h.Begin(), end = h.End(); it != end; ++it) {
        const pndk::fs::FilePath entry = *it;
        // The directory part of an entry keeps its trailing slash, hence "three/" and not "three".
        EXPECT_EQ(entry.DirectoryPath(), dir / "three/");
        iterated.insert(entry.FileName());
        ++steps;
    }
    // The set would hide an entry returned twice; the count would not.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(iterated, (std::set<std::string>{".hidden", "a", "nested"}));
}

TEST_F(DirectoryTest, EntryPathsPutOneSeparatorAfterTheGivenPath) {
    FileHandle h(dir / "three/");
    const FileIterator it = h.Begin();
    ASSERT_TRUE(it != h.End());
    const std::string entry = (*it).Path();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The given path ends in "/" and another is added, so the entry begins with "three//".
    EXPECT_EQ(entry.rfind(dir / "three//", 0), 0u) << entry;
}

TEST_F(DirectoryTest, BackendCountsEveryStep) {
    pndk::fs::FileIteratorBackendImpl backend(dir / "three");
    for (int expected = 0; expected < 3; ++expected) {
        ASSERT_TRUE(backend.Valid());
        EXPECT_EQ(backend.Index(), expected);
        EXPECT_FALSE(backend.Name().empty());
        backend.Next();
    }
    EXPECT_FALSE(backend.Valid());
    // The third step reads past the last entry and still counts: 0, 1 and 2 for the entries, then
    // 3 at the end.
    EXPECT_EQ(backend.Index(), 3);
    EXPECT_EQ(backend.Name(), "");
    backend.Next();
    EXPECT_FALSE(backend.Valid());
    EXPECT_EQ(backend.Index(), 4);
    EXPECT_EQ(backend.Path(), dir / "three");

    pndk::fs::FileIteratorBackendImpl unreadable(dir / "plain");
    EXPECT_FALSE(unreadable.Valid());
    // Nothing was opened, so stepping returns before the counter and it stays at -1.
    EXPECT_EQ(unreadable.Index(), -1);
    unreadable.Next();
    EXPECT_EQ(unreadable.Index(), -1);
}

TEST(FileIterator, DefaultIteratorIsTheEnd) {
    FileIterator it;
    EXPECT_TRUE((*it).IsEmpty());
    ++it;
    EXPECT_TRUE(it == FileIterator());
}

// Equality compares the directory text and the number of steps, not the entry names.
TEST_F(DirectoryTest, IteratorsOnTheSameStringAndStepAreEqual) {
    FileIterator a(dir / "three");
    FileIterator b(dir / "three");
    EXPECT_TRUE(a == b);
    ++a;
    EXPECT_TRUE(a != b);
    ++b;
    EXPECT_TRUE(a == b);

    FileIterator slash(dir / "three/");
    FileIterator plain(dir / "three");
    // Both spellings reach the same directory, but the texts differ, so the iterators do too.
    EXPECT_TRUE(slash != plain);
}

TEST_F(DirectoryTest, CopyStartsAgainAtTheFirstEntry) {
    FileIterator source(dir / "three");
    const std::string first = (*source).FileName();
    ++source;
    ++source;
    // With three entries, two steps leave the source on the last one; at its end a copy would be
    // an end iterator as well and show nothing.
    ASSERT_TRUE(source != FileIterator());
    FileIterator copy(source);
    // Relies on an unchanged directory being read in the same order each time it is opened.
    EXPECT_EQ((*copy).FileName(), first);
    EXPECT_TRUE(copy != source);

    FileIterator assigned;
    assigned = source;
    EXPECT_EQ((*assigned).FileName(), first);
    assigned = FileIterator();
    EXPECT_TRUE(assigned == FileIterator());
}

TEST_F(DirectoryTest, EndStaysTheEnd) {
    FileIterator it(dir / "three");
    for (int i = 0; i < 3; ++i) ++it;
    EXPECT_TRUE(it == FileIterator());
    ++it;
    ++it;
    // The steps taken past the end raised the backend's count, but two ended iterators are equal
    // without comparing it.
    EXPECT_TRUE(it == FileIterator());
    const FileIterator copyOfEnd(it);
    EXPECT_TRUE(copyOfEnd == FileIterator());
}

}  // namespace
