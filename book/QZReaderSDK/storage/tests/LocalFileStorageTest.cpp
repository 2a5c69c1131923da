// The plain-file database storage and the storage factory that opens either kind.
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <fstream>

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
    Case const cases[] = {
        {"exists", 0, 4, 19}, {"missing", 0, 4, 12}, {"missing", 0, 1, 12},
        {"exists", 1, 1, 12}, {"exists", 2, 1, 19},  {"made1", 1, 2, 19},
        {"made0", 0, 3, 0},   {"made", 1, 3, 0},     {"empty", 1, 6, 28},
    };
    fs::create_directories(dir.path() / "empty");
    for (auto const& c : cases) {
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
    EXPECT_TRUE(fs::is_directory(dir.path() / "made1"));
    EXPECT_EQ(dbtest::cli(dir.path() / "made" / "book.vzb",
                          "select name from sqlite_master where type='table' order by name"),
              "capabilities\nfragment_properties\nfragments\n");
    std::shared_ptr<IDBStorage> reopened;
    EXPECT_EQ(
        StorageFactory::getInstance(reopened, base, "made", kLocalDBStorage, DBStorageConfig(), 1),
        0);
    EXPECT_EQ(reopened->getStorageType(), kLocalDBStorage);
    EXPECT_EQ(std::string(reopened->getName()), "made");
}

class LocalFileStorageTest : public ::testing::Test {
  protected:
    void SetUp() override { open(); }
    void open() {
        store_.reset();
        ASSERT_EQ(StorageFactory::getInstance(store_, dir_.path().string(), "notes_store",
                                              kLocalFileStorage, DBStorageConfig(), 3),
                  0);
    }
    fs::path root() const { return dir_.path() / "notes_store"; }
    dbtest::ScratchDir dir_;
    std::shared_ptr<IDBStorage> store_;
};

TEST_F(LocalFileStorageTest, FragmentsAreFilesLedByTheirKind) {
    ASSERT_EQ(store_->putFragment(fragment("p", "abc", {{"child", "x"}}, kPathPayload)), 0);
    EXPECT_EQ(fileBytes(root() / "p"), std::string("\x01"
                                                   "abc",
                                                   4));
    ASSERT_EQ(store_->putFragment(fragment("e", "")), 0);
    EXPECT_EQ(fs::file_size(root() / "e"), 1u);
    std::shared_ptr<IFragment> back;
    ASSERT_EQ(store_->getFragment("p", back), 0);
    EXPECT_EQ(back->getPayload()->getKind(), kPathPayload);
    EXPECT_EQ(dbtest::payloadText(*back), "abc");
    EXPECT_FALSE(back->getProperties());
    ASSERT_EQ(store_->getFragment("e", back), 0);
    EXPECT_EQ(back->getPayload()->getSize(), 0u);
    EXPECT_EQ(read(*store_, "none"), "<14>");
    std::ofstream(root() / "blank");
    EXPECT_EQ(read(*store_, "blank"), "<14>");

    ASSERT_EQ(store_->putFragment(fragment("dir/leaf", "x")), 0);
    EXPECT_TRUE(fs::is_regular_file(root() / "dir" / "leaf"));
    EXPECT_EQ(read(*store_, "dir/leaf"), "x");
    // Nothing leaves the directory or takes the store's own files.
    for (char const* bad : {"../out", "/tmp/out", "a/../../out", "notes", ".book.vzb-move", ".book.vzb-kept/res/a", ""}) {
        EXPECT_EQ(store_->putFragment(fragment(bad, "x")), 3) << bad;
        EXPECT_EQ(read(*store_, bad), "<3>") << bad;
    }
    EXPECT_FALSE(fs::exists(dir_.path() / "out"));
    EXPECT_EQ(store_->search(0, {}, 0, *std::make_unique<Ids>()), 10);
}

TEST_F(LocalFileStorageTest, TheNoteIndexListsWhatWasSaved) {
    for (char const* id : {"max_id", "$ion_symbol_table", "max_eid_in_sections", "b", "a"}) {
        ASSERT_EQ(store_->putFragment(fragment(id, "v")), 0);
    }
    Ids ids;
    store_->getFragmentIds(ids);
    EXPECT_EQ(ids, (Ids{"a", "b", "max_eid_in_sections"}));
    ASSERT_EQ(store_->saveNoteIndex(), 0);
    ASSERT_EQ(store_->putFragment(fragment("late", "v")), 0);
    open();
    ids.clear();
    store_->getFragmentIds(ids);
    EXPECT_EQ(ids, (Ids{"a", "b", "max_eid_in_sections"}));
    EXPECT_EQ(read(*store_, "late"), "v");  // the file stays; only the index forgot it

    ASSERT_EQ(store_->deleteFragment("a"), 0);
    EXPECT_EQ(read(*store_, "a"), "<14>");
    ASSERT_EQ(store_->deleteFragment("notes_store"), 0);
    EXPECT_FALSE(fs::exists(root()));
    EXPECT_EQ(store_->putFragment(fragment("x", "v")), 3);
    std::vector<std::pair<std::string, int>> names;
    LocalFileStorage::getReservedNames(names);
    EXPECT_EQ(names, (std::vector<std::pair<std::string, int>>{{"db.schema", 1}}));
}

}  // namespace
