// The plain-file database storage and the storage factory that opens either kind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <string>
#include <vector>

#include "DatabaseFixtures.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"
#include "storage/LocalFileStorage.h"

namespace {

using namespace qzsdk;
using dbtest::fragment;
using dbtest::read;
namespace fs = boost::filesystem;
using Ids = std::vector<std::string>;

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string fileBytes(fs::path const& file) {
    std::ifstream in(file.string(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(StorageFactoryTest, PathsTypesAndFlags) {
    dbtest::ScratchDir dir;
    std::string base = dir.path().string();
    fs::create_directories(dir.path() / "exists");
    struct Case {
        char const* name;
        int type;
        unsigned flags;
        int expected;
    };
    // Each row gives name, type, flags and the expected answer. Folder and type are judged
    // separately: "missing" answers 12 for type 0, yet "exists" also answers 12 for type 1,
    // although its folder is there.
    Case const cases[] = {
        {"exists", 0, 4, 19}, {"missing", 0, 4, 12}, {"missing", 0, 1, 12},
        {"exists", 1, 1, 12}, {"exists", 2, 1, 19},  {"made1", 1, 2, 19},
        {"made0", 0, 3, 0},   {"made", 1, 3, 0},     {"empty", 1, 6, 28},
    };
    // Has to exist before the loop reaches the row that expects 28 for it.
    fs::create_directories(dir.path() / "empty");
    for (auto const& c : cases) {
        // Declared inside the loop, so every row starts from a null pointer and this reference is
        // dropped before the next row and before the checks below.
        std::shared_ptr<IDBStorage> storage;
        EXPECT_EQ(
            StorageFactory::getInstance(storage, base, c.name, static_cast<eStorageType>(c.type),
                                        DBStorageConfig(), c.flags),
            c.expected)
            << c.name << " " << c.type << " " << c.flags;
        if (c.expected == 0) {
            EXPECT_TRUE(storage) << c.name;
        }
    }
    // The "made1" row was answered 19, but its folder was made all the same: a refused open can
    // leave a directory behind.
    EXPECT_TRUE(fs::is_directory(dir.path() / "made1"));
    // Looks into the database through the command line rather than the storage, so the tables are
    // shown to be in book.vzb itself.
    EXPECT_EQ(dbtest::cli(dir.path() / "made" / "book.vzb",
                          "select name from sqlite_master where type='table' order by name"),
              "capabilities\nfragment_properties\nfragments\n");
    std::shared_ptr<IDBStorage> reopened;
    // Relies on the "made" row above having created the database. The name reported afterwards is
    // the folder's name, not the full path.
    EXPECT_EQ(
        StorageFactory::getInstance(reopened, base, "made", kLocalDBStorage, DBStorageConfig(), 1),
        0);
    EXPECT_EQ(reopened->getStorageType(), kLocalDBStorage);
    EXPECT_EQ(std::string(reopened->getName()), "made");
}

// Opens the note storage `name` below `base` as a reader of the book does, creating its folder
// when it is missing; the factory's answer.
int openNotes(std::string const& base, std::string const& name) {
    std::shared_ptr<IDBStorage> storage;
    int rc = StorageFactory::getInstance(storage, base, name.c_str(), kLocalFileStorage,
                                         DBStorageConfig(), kOpenReadWrite | kOpenCreate);
    // An answer of 0 with no storage counts as a failure too. The -1 leaves a child process as 255
    // after the 0xff mask.
    return rc == 0 && !storage ? -1 : rc;
}

// Two processes released together open one book's note storage, whose folder is missing: each
// is answered 0 and gets a storage, whichever of them made the folder, in every round. The
// control: one process alone, with the folder missing and with the folder there.
TEST(StorageFactoryTest, TwoProcessesCreatingOneNoteStorageBothOpenIt) {
    dbtest::ScratchDir dir;
    std::string const base = dir.path().string();
    EXPECT_EQ(openNotes(base, "alone"), 0);
    EXPECT_EQ(openNotes(base, "alone"), 0);
    constexpr int kRounds = 100;
    std::vector<std::string> failed;
    for (int round = 0; round < kRounds; ++round) {
        // A fresh name each round keeps the folder missing when the two processes start.
        std::string const name = "book" + std::to_string(round) + ".sdr";
        int release[2];
        ASSERT_EQ(pipe(release), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            // The child must end through _exit: returning would run the parent's destructors,
            // including that of the shared scratch directory, and go on with the remaining tests
            // in a second process.
            if (child == 0) {
                ::close(release[1]);
                char byte;
                // Both wait for the end of the pipe, which reaches them at once.
                if (::read(release[0], &byte, 1) != 0) _exit(100);
                _exit(openNotes(base, name) & 0xff);
            }
            ASSERT_GT(child, 0);
        }
        ::close(release[0]);
        ::close(release[1]);
        // The wait comes after the parent has closed its write end. Before that, both children
        // would still be blocked in read and waitpid would never return.
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // A child killed by a signal has no exit code and is recorded as -1, distinct from the
            // 255 of a null storage.
            int const code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (code != 0) failed.push_back(name + " answered " + std::to_string(code));
        }
    }
    // The message is built only when the expectation fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << 2 * kRounds
                                << " opens failed; the first: " << failed.front();
}

class LocalFileStorageTest : public ::testing::Test {
  protected:
    void SetUp() override { open(); }
    // Also called in mid-test to reopen the folder. The old storage is released first, so what the
    // new one knows has to come from disk.
    void open() {
        store_.reset();
        ASSERT_EQ(StorageFactory::getInstance(store_, dir_.path().string(), "notes_store",
                                              kLocalFileStorage, DBStorageConfig(), 3),
                  0);
    }
    fs::path root() const { return dir_.path() / "notes_store"; }
    // Declared before store_, so it is destroyed after it and the fixture lets go of the storage
    // while the folder still exists.
    dbtest::ScratchDir dir_;
    std::shared_ptr<IDBStorage> store_;
};

TEST_F(LocalFileStorageTest, FragmentsAreFilesLedByTheirKind) {
    ASSERT_EQ(store_->putFragment(fragment("p", "abc", {{"child", "x"}}, kPathPayload)), 0);
    // The kind byte 1 comes first, then the payload: four bytes for "abc". The literal is split
    // because "\x01abc" would be read as one long hex escape.
    EXPECT_EQ(fileBytes(root() / "p"), std::string("\x01"
                                                   "abc",
                                                   4));
    ASSERT_EQ(store_->putFragment(fragment("e", "")), 0);
    // An empty payload still takes one byte, its kind.
    EXPECT_EQ(fs::file_size(root() / "e"), 1u);
    std::shared_ptr<IFragment> back;
    ASSERT_EQ(store_->getFragment("p", back), 0);
    EXPECT_EQ(back->getPayload()->getKind(), kPathPayload);
    EXPECT_EQ(dbtest::payloadText(*back), "abc");
    // The "child" property given to putFragment is not kept: the file holds kind and payload only.
    EXPECT_FALSE(back->getProperties());
    ASSERT_EQ(store_->getFragment("e", back), 0);
    EXPECT_EQ(back->getPayload()->getSize(), 0u);
    EXPECT_EQ(read(*store_, "none"), "<14>");
    // The temporary stream creates a file of zero bytes and closes it at once. Without even a kind
    // byte it reads as 14, just like a missing fragment.
    std::ofstream(root() / "blank");
    EXPECT_EQ(read(*store_, "blank"), "<14>");

    // The parent folder "dir" is not made beforehand; putFragment has to create it.
    ASSERT_EQ(store_->putFragment(fragment("dir/leaf", "x")), 0);
    EXPECT_TRUE(fs::is_regular_file(root() / "dir" / "leaf"));
    EXPECT_EQ(read(*store_, "dir/leaf"), "x");
    // Nothing leaves the directory or takes the store's own files.
    for (char const* bad : {"../out", "/tmp/out", "a/../../out", "notes", ".book.vzb-move", ".book.vzb-kept/res/a", ""}) {
        // A refused name answers 3 for writing and reading alike, not the 14 of an absent
        // fragment. In "a/../../out" the first ".." only cancels "a"; the second climbs out of the
        // store.
        EXPECT_EQ(store_->putFragment(fragment(bad, "x")), 3) << bad;
        EXPECT_EQ(read(*store_, bad), "<3>") << bad;
    }
    EXPECT_FALSE(fs::exists(dir_.path() / "out"));
    // This storage answers 10 to a search. The temporary vector lives until the end of the
    // statement, long enough to serve as the output argument.
    EXPECT_EQ(store_->search(0, {}, 0, *std::make_unique<Ids>()), 10);
}

TEST_F(LocalFileStorageTest, TheNoteIndexListsWhatWasSaved) {
    for (char const* id : {"max_id", "$ion_symbol_table", "max_eid_in_sections", "b", "a"}) {
        ASSERT_EQ(store_->putFragment(fragment(id, "v")), 0);
    }
    Ids ids;
    store_->getFragmentIds(ids);
    // Five fragments were saved but three are listed: "max_id" and "$ion_symbol_table" are left
    // out, while "max_eid_in_sections" stays. The ids come back sorted, although "b" was put
    // before "a".
    EXPECT_EQ(ids, (Ids{"a", "b", "max_eid_in_sections"}));
    ASSERT_EQ(store_->saveNoteIndex(), 0);
    // Put after the index was saved and not followed by another save, so the reopened storage does
    // not list it.
    ASSERT_EQ(store_->putFragment(fragment("late", "v")), 0);
    open();
    ids.clear();
    store_->getFragmentIds(ids);
    EXPECT_EQ(ids, (Ids{"a", "b", "max_eid_in_sections"}));
    EXPECT_EQ(read(*store_, "late"), "v");  // the file stays; only the index forgot it

    ASSERT_EQ(store_->deleteFragment("a"), 0);
    EXPECT_EQ(read(*store_, "a"), "<14>");
    // An id equal to the storage's own name deletes the whole folder, not one fragment. The
    // storage object outlives it but answers 3 to later puts.
    ASSERT_EQ(store_->deleteFragment("notes_store"), 0);
    EXPECT_FALSE(fs::exists(root()));
    EXPECT_EQ(store_->putFragment(fragment("x", "v")), 3);
    std::vector<std::pair<std::string, int>> names;
    LocalFileStorage::getReservedNames(names);
    EXPECT_EQ(names, (std::vector<std::pair<std::string, int>>{{"db.schema", 1}}));
}

}  // namespace
