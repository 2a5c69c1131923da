// The book storage that an export writes through, over a database store: fragment ids and
// properties, resource files confined to the store's resource folder, and the saved local
// symbol table.
#include "storage/TDXStorage.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include "InMemoryDBStorage.h"
#include "export/ResourceNames.h"
#include "model/VZTObjectInfo.h"
#include "qzio/FileUtils.h"
#include "qzio/InputStreams.h"
#include "qzsdk/ElementNameTable.h"

namespace qzsdk {
namespace {

using exporttest::InMemoryDBStorage;

// Checks the storage an export writes through by looking at what comes out of it. The name helpers
// are tested on plain strings; the other tests share a fixture that sets a TDXStorage over an
// in-memory store and a fresh temporary directory. A test writes through the storage, then reads
// the fragments the store recorded and the files on disk. Symbols come from the shared table
// returned here, which the fixture also attaches to the storage, so that both sides resolve the
// same ids.
ISymbolTable* bookTable() {
    return dynamic_cast<ElementNameTable*>(IElementNameTable::qzElementNameTable());
}

TEST(ResourceNamesTest, SafeNamesAndDashedLocations) {
    struct Case {
        char const* location;
        char const* fileName;
        char const* dashed;
        bool dashedIsSafe;
    };
    // The dashed name joins the parts of the path with dashes. So images/.. becomes images-..,
    // which is accepted although its file name alone is not. For an absolute location the root
    // slash is itself a part and stays, which leaves /-etc-passwd refused.
    Case const cases[] = {
        {"images/cover.jpg", "cover.jpg", "images-cover.jpg", true},
        {"a/b/c.png", "c.png", "a-b-c.png", true},
        {"cover.jpg", "cover.jpg", "cover.jpg", true},
        {"../../etc/passwd", "passwd", "..-..-etc-passwd", false},
        {"/etc/passwd", "passwd", "/-etc-passwd", false},
        {"images/..", "..", "images-..", true},
        {".hidden", ".hidden", ".hidden", false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(locationFileName(c.location), c.fileName) << c.location;
        std::string dashed;
        dashedLocation(c.location, dashed);
        EXPECT_EQ(dashed, c.dashed) << c.location;
        EXPECT_EQ(isSafeResourceName(dashed), c.dashedIsSafe) << c.location;
    }
    EXPECT_FALSE(isSafeResourceName(""));
    EXPECT_FALSE(isSafeResourceName(".."));
    EXPECT_FALSE(isSafeResourceName("a/b"));
    EXPECT_TRUE(isSafeResourceName("a..b"));
}

class Target : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string dir;
        ASSERT_EQ(qzio::FileSystemUtils::getUniqueTempDirectory(dir), 0);
        directory_ = dir;
        db_ = std::make_shared<InMemoryDBStorage>(directory_);
        std::shared_ptr<IBookStorage> storage;
        ASSERT_EQ(TDXStorage::create(storage, "memory", db_, 2), 0);
        target_ = std::static_pointer_cast<TDXStorage>(storage);
        // Fragments are stored under the text of their ids, so the storage needs the table that
        // registered the symbols before a test stores anything.
        target_->symbolManager().attachMainTable(bookTable());
    }
    void TearDown() override { boost::filesystem::remove_all(directory_); }

    boost::filesystem::path directory_;
    std::shared_ptr<InMemoryDBStorage> db_;
    std::shared_ptr<TDXStorage> target_;
};

TEST_F(Target, FragmentsAreStoredUnderTheTextOfTheirIds) {
    SymbolID name = bookTable()->registerSymbol("chapter_one", -1);
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    auto info = std::make_shared<VZTObjectInfo>(name, qzSymbol("section"));
    // 99999 is an id without text in the table. It is left out of the child values, and the other
    // two keep their order.
    info->dependencies = {qzSymbol("storyline"), 99999, qzSymbol("style")};
    ASSERT_EQ(target_->storeNotePayloads(info, bytes, nullptr), 0);
    ASSERT_EQ(db_->fragments.count("chapter_one"), 1u);
    auto const& stored = db_->fragments["chapter_one"];
    EXPECT_EQ(stored.bytes, *bytes);
    EXPECT_EQ(stored.values("element_type"), std::vector<std::string>{"section"});
    EXPECT_EQ(stored.values("child"), (std::vector<std::string>{"storyline", "style"}));
    // Here the id without text is the fragment's own, so there is no name to store it under and
    // the call returns 1.
    EXPECT_EQ(target_->storeNotePayloads(std::make_shared<VZTObjectInfo>(99999, 0), bytes, nullptr),
              1);
    // Missing bytes are refused even under a valid name.
    EXPECT_EQ(
        target_->storeNotePayloads(std::make_shared<VZTObjectInfo>(name, 0), nullptr, nullptr), 1);
}

TEST_F(Target, ResourceFilesStayInTheResourceFolder) {
    unsigned char data[] = "jpeg";
    // The length 4 leaves out the terminating zero of the literal.
    auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(data, 4, true);
    ASSERT_EQ(target_->putResourceStream(stream, "cover.jpg"), 0);
    EXPECT_TRUE(boost::filesystem::exists(directory_ / "res" / "cover.jpg"));
    // The bytes go to the file; the fragment holds its path relative to the store's directory.
    EXPECT_EQ(db_->fragments["cover.jpg"].text(), "res/cover.jpg");
    EXPECT_EQ(db_->fragments["cover.jpg"].kind, kPathPayload);
    for (char const* unsafe : {"../escape", "/etc/x", "..", ".hidden", "a/b", ""}) {
        EXPECT_EQ(target_->putResourceStream(stream, unsafe), 1) << unsafe;
    }
    // Seen from the resource folder, ../escape would land here, one level up.
    EXPECT_FALSE(boost::filesystem::exists(directory_ / "escape"));
    // The one fragment is the record of cover.jpg: refused names leave none.
    EXPECT_EQ(db_->fragments.size(), 1u);
}

TEST_F(Target, SymbolTableIsSavedWhenItGrew) {
    SymbolID bookName = bookTable()->registerSymbol("own_property", -1);
    // Mapping a name that the shared symbols lack gives it a local id, which is the growth the
    // first save writes out.
    SymbolID local = target_->getSymbolManager()->toStorageSymbol(bookName);
    EXPECT_NE(local, 0u);
    EXPECT_EQ(target_->getSymbolManager()->toStorageSymbol(qzSymbol("width")), qzSymbol("width"));
    EXPECT_EQ(target_->getSymbolManager()->fromStorageSymbol(local), bookName);
    ASSERT_EQ(target_->symbolManager().saveSymbolTable(false), 0);
    EXPECT_NE(db_->fragments["$ion_symbol_table"].text().find("own_property"), std::string::npos);
    EXPECT_EQ(db_->fragments.count("max_id"), 1u);
    // Emptying the store makes a second write visible. With nothing added since, the save succeeds
    // and stores nothing.
    db_->fragments.clear();
    ASSERT_EQ(target_->symbolManager().saveSymbolTable(false), 0);
    EXPECT_TRUE(db_->fragments.empty());
}

}  // namespace
}  // namespace qzsdk
