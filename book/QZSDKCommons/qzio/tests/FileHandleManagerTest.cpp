// Tests of the file handle manager's cache of open files, and of the unique id generator.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "TempDir.h"
#include "TestKillPoints.h"
#include "qzio/FileHandleManager.h"
#include "qzio/InputStreams.h"
#include "qzio/UniqueIDGenerator.h"

using namespace qzio;
using qztest::pattern;
using qztest::TempDir;

namespace {

// Checks that the file handle manager hands out shared open files by path ID, and that the id
// generator yields well-formed, distinct texts. The fixture writes real files into a temporary
// directory and interns their paths, and the manager is then asked by those IDs. Cache hits and
// fresh openings are told apart by comparing the shared pointers received. The generator tests
// need no files: one draws ids in a loop, the other compares a parent's id with one drawn in a
// forked child.
struct Files {
    TempDir dir;
    std::shared_ptr<qzds::IStringTable> strings = qzds::IStringTable::create();
    qzstl::StringID add(std::string const& name, std::size_t size) {
        std::string path = dir.write(name, pattern(size));
        return strings->findStringIndex(path.c_str(), -1, true);
    }
};

}  // namespace

TEST(FileHandleManager, EvictsTheLeastRecentlyUsed) {
    Files files;
    auto a = files.add("a", 10), b = files.add("b", 20), c = files.add("c", 30);
    // The manager gets a raw pointer to the string table. Declaring files first makes it destroyed
    // last, so the table outlives the manager.
    std::unique_ptr<IFileHandleManager> manager(
        IFileHandleManager::createFileHandleManager(2, files.strings.get()));
    auto& cache = static_cast<FileHandleManager*>(manager.get())->cache();
    std::shared_ptr<MultiAccessFile> fa, fb, fa2, fc;
    ASSERT_EQ(manager->getFileHandle(a, fa), 0);
    ASSERT_EQ(manager->getFileHandle(b, fb), 0);
    // Asking for a again makes b the least recently used. With room for 2, opening c must then
    // drop b; eviction by order of insertion would drop a.
    ASSERT_EQ(manager->getFileHandle(a, fa2), 0);
    EXPECT_EQ(fa, fa2);
    ASSERT_EQ(manager->getFileHandle(c, fc), 0);
    EXPECT_TRUE(cache.contains(a));
    EXPECT_FALSE(cache.contains(b));
    EXPECT_TRUE(cache.contains(c));
    EXPECT_EQ(cache.size(), 2u);
    // An evicted file stays open for its holders; asking again opens it anew.
    EXPECT_EQ(fb->getLength(), 20u);
    std::shared_ptr<MultiAccessFile> fb2;
    ASSERT_EQ(manager->getFileHandle(b, fb2), 0);
    // fb still holds the evicted file, so its address cannot be reused and different pointers do
    // mean two openings.
    EXPECT_NE(fb, fb2);
}

TEST(FileHandleManager, SingleEntryHitAndCapacityZero) {
    Files files;
    auto a = files.add("a", 10);
    std::unique_ptr<IFileHandleManager> one(
        IFileHandleManager::createFileHandleManager(1, files.strings.get()));
    std::shared_ptr<MultiAccessFile> f1, f2;
    ASSERT_EQ(one->getFileHandle(a, f1), 0);
    ASSERT_EQ(one->getFileHandle(a, f2), 0);
    EXPECT_EQ(f1, f2);

    std::unique_ptr<IFileHandleManager> off(
        IFileHandleManager::createFileHandleManager(0, files.strings.get()));
    std::shared_ptr<MultiAccessFile> g1, g2;
    ASSERT_EQ(off->getFileHandle(a, g1), 0);
    ASSERT_EQ(off->getFileHandle(a, g2), 0);
    EXPECT_NE(g1, g2);
    EXPECT_EQ(static_cast<FileHandleManager*>(off.get())->cache().size(), 0u);
}

TEST(FileHandleManager, MissingFileLeavesOutAlone) {
    Files files;
    auto missing = files.strings->findStringIndex("/no/such/file", -1, true);
    std::unique_ptr<IFileHandleManager> manager(
        IFileHandleManager::createFileHandleManager(4, files.strings.get()));
    // A non-null start value shows both a reset and a replacement of out on failure.
    auto sentinel = std::make_shared<MultiAccessFile>();
    std::shared_ptr<MultiAccessFile> out = sentinel;
    EXPECT_EQ(manager->getFileHandle(missing, out), 1);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(manager->getFileHandle(0, out), 1);
    EXPECT_EQ(manager->getFileHandle(999, out), 1);
    EXPECT_EQ(out, sentinel);
}

TEST(FileHandleManager, StreamsShareTheOpenFile) {
    Files files;
    auto a = files.add("a", 300);
    std::unique_ptr<IFileHandleManager> manager(
        IFileHandleManager::createFileHandleManager(4, files.strings.get()));
    std::shared_ptr<MultiAccessFile> file;
    ASSERT_EQ(manager->getFileHandle(a, file), 0);
    __SimpleIStream_SharedFile s1(file), s2(file);
    // Moving s2 before s1 reads shows that each stream has its own cursor: with a shared one, s1
    // would start at 200 instead of 0.
    s2.seekAbsolute(200);
    unsigned char x[4], y[4];
    s1.readBytes(x, 4);
    s2.readBytes(y, 4);
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(y[0], 200);
}

TEST(UniqueIDGenerator, VersionFourTexts) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        std::string id;
        ASSERT_EQ(UniqueIDGenerator::getUniqueID(id), 0);
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4');
        // Index 19 opens the fourth group, whose top two bits are 10 in this variant, which leaves
        // the digits 8, 9, a and b.
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        for (int dash : {8, 13, 18, 23}) EXPECT_EQ(id[dash], '-');
        for (char ch : id) EXPECT_TRUE(ch == '-' || (std::isxdigit(ch) && !std::isupper(ch)));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64u);
}

// A process forked after its parent drew ids draws ids of its own, not the ones its parent
// draws next (a scratch file one left behind would take the other's name).
TEST(UniqueIDGenerator, AForkedProcessDrawsIdsOfItsOwn) {
    std::string id;
    // Drawing once before the fork seeds the generator, so the child inherits a live one. Without
    // this draw the child would seed afresh in any case and the test would prove nothing.
    ASSERT_EQ(UniqueIDGenerator::getUniqueID(id), 0);
    struct Drawn {
        // 36 characters and a terminator, held in place because a std::string's heap block would
        // stay in the child's memory.
        char id[37];
    };
    testkill::SharedRecord<Drawn> child;
    ASSERT_TRUE(child.ok());
    ASSERT_EQ(testkill::runInChild([&] {
                  std::string drawn;
                  UniqueIDGenerator::getUniqueID(drawn);
                  std::strncpy(child->id, drawn.c_str(), sizeof child->id - 1);
                  return 0;
              }),
              0);
    // This second draw is the one to compare: a child that went on with the inherited state would
    // have produced exactly this id.
    ASSERT_EQ(UniqueIDGenerator::getUniqueID(id), 0);
    EXPECT_NE(std::string(child->id), id);
    EXPECT_EQ(std::strlen(child->id), 36u);
}
