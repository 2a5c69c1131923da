// Saving a database book: edited and deleted objects reach the database and the book reopens
// through the factory with them; the book-level fragments, staging, checkpoints, save as and
// copies; a save that fails anywhere leaves the old book or the new one.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../export/tests/support/WholeBook.h"
#include "../../storage/tests/support/DatabaseFixtures.h"
#include "dbwrite/RWBookPositionInfo.h"
#include "model/DigitalBook.h"
#include "model/IVZTObject.h"
#include "model/ObjectCache.h"
#include "model/ObjectFactory.h"
#include "model/StoryLine.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyValue.h"
#include "storage/BookFactory.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"
#include "storage/LocalFileStorage.h"
#include "writers/SelectiveWriter.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

struct Named {
    char const* type;
    char const* id;
};
Named const kObjects[] = {
    {"section", "c1"},
    {"section", "c2"},
    {"section", "c3"},
    {"storyline", "main"},
    {"storyline", "second"},
    {"storyline", "aside"},
    {"style", "base"},
    {"style", "heading"},
    {"external_resource", "cover"},
    {"external_resource", "pic"},
    {"ruby_content", "rb1"},
    {"auxiliary_data", "main-ad"},
};

std::shared_ptr<IVZTObject> objectOf(IDigitalBook& book, char const* type, char const* id) {
    ISymbolTable* table = book.getSymbolTable();
    auto info = std::make_shared<VZTObjectInfo>(table->registerSymbol(id, -1),
                                                table->registerSymbol(type, -1));
    std::shared_ptr<IVZTObject> object;
    book.getObject(info, object);
    return object;
}

std::string textOf(IDigitalBook& book, char const* type, char const* id) {
    auto object = objectOf(book, type, id);
    if (!object) return "<missing>";
    int rc = 0;
    std::string text = exporttest::objectText(book, *object, false, rc);
    return rc == 0 ? text : "<" + std::to_string(rc) + ">";
}

std::string fileText(fs::path const& file) {
    std::ifstream in(file.string(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A database book made from the whole book, in a folder of its own.
class DatabaseBookSave : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        std::shared_ptr<IDigitalBook> source;
        ASSERT_EQ(exporttest::openWholeBook(sourceDir_, source), 0);
        ASSERT_EQ(makeStore(folder(), *source), 0);
        ASSERT_EQ(reopen(), 0);
    }
    void TearDown() override {
        book_.reset();
        BookFactory::terminate();
    }

    fs::path folder() const { return fs::path(storeDir_.path()) / "book"; }
    fs::path file() const { return folder() / "book.vzb"; }
    // A database storage over "book.vzb" in the folder.
    static int openStorage(fs::path const& at, std::shared_ptr<IDBStorage>& storage) {
        return LocalDBStorage::open(storage, at / "book.vzb", "book", DBStorageConfig(), 3,
                                    "QZCustomVfs");
    }
    static int makeStore(fs::path const& at, IDigitalBook& source) {
        fs::create_directories(at);
        std::shared_ptr<IDBStorage> db;
        if (int rc = openStorage(at, db); rc != 0) return 1000 + rc;
        return source.exportToDatabase(db, true, false);
    }
    int reopen() {
        book_.reset();
        return BookFactory::getBook(folder().string().c_str(), book_);
    }
    DigitalBook& book() { return static_cast<DigitalBook&>(*book_); }
    std::vector<std::string> texts() { return textsOf(*book_); }
    static std::vector<std::string> textsOf(IDigitalBook& book) {
        std::vector<std::string> out;
        for (Named const& n : kObjects) out.push_back(textOf(book, n.type, n.id));
        return out;
    }
    std::string ids() { return dbtest::cli(file(), "select id from fragments order by id"); }
    // Gives the story line a new property value and puts it into the cache as changed.
    void editStoryLine(char const* name, int value) {
        auto story = objectOf(*book_, "storyline", name);
        ASSERT_NE(story, nullptr);
        ASSERT_EQ(story->setProperty(qzSymbol("font_size"),
                                     PropertyValue::fromUnsignedInt(static_cast<unsigned>(value))),
                  0);
        ASSERT_EQ(story->addToObjectCache(), 0);
    }

    exporttest::TempDir sourceDir_, storeDir_;
    std::shared_ptr<IDigitalBook> book_;
};

TEST_F(DatabaseBookSave, EditedObjectsAreSavedAndReopenAsTheSameBook) {
    editStoryLine("main", 3101);
    std::vector<std::string> const edited = texts();
    EXPECT_FALSE(book_->isSaved());
    ASSERT_EQ(book_->save(0), 0);
    EXPECT_TRUE(book_->isSaved());
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(texts(), edited);
    EXPECT_NE(textOf(*book_, "storyline", "main").find("3101"), std::string::npos);
    // The manifest beside the database names it, and nothing temporary is left.
    EXPECT_TRUE(fs::exists(folder() / "ManifestFile"));
    for (fs::directory_iterator it(folder()), end; it != end; ++it) {
        EXPECT_NE(it->path().filename().string().rfind(".manifest-", 0), 0u) << it->path();
    }
    EXPECT_EQ(dbtest::cli(file(), "pragma integrity_check"), "ok\n");
}

// Both stored forms of a save read back, also side by side in one database: edited and
// untouched objects reopen as saved, and so does a property name the format does not know.
TEST_F(DatabaseBookSave, BinaryAndTextSavesReopenAsTheSameBook) {
    auto style = objectOf(*book_, "style", "base");
    ASSERT_NE(style, nullptr);
    SymbolID const own = book_->getSymbolTable()->registerSymbol("ours.weight", -1);
    ASSERT_EQ(style->setProperty(own, PropertyValue::fromUnsignedInt(77)), 0);
    ASSERT_EQ(style->addToObjectCache(), 0);
    style.reset();
    for (int binary : {1, 0, 1}) {
        SCOPED_TRACE(binary);
        editStoryLine("main", 8100 + binary);
        std::vector<std::string> const edited = texts();
        for (std::string const& text : edited) ASSERT_EQ(text.find('<'), std::string::npos);
        EXPECT_NE(edited[6].find("ours.weight"), std::string::npos) << edited[6];
        ASSERT_EQ(book_->save(binary), 0);
        ASSERT_EQ(reopen(), 0);
        EXPECT_EQ(texts(), edited);
    }
    // The last save wrote the story line in binary form.
    EXPECT_EQ(dbtest::cli(file(),
                          "select hex(substr(payload_value, 1, 4)) from fragments "
                          "where id = 'main'"),
              "E00100EA\n");
}

// Objects made by the factory get fragments of their own.
TEST_F(DatabaseBookSave, NewObjectsAreSaved) {
    for (int round : {0, 1}) {
        SCOPED_TRACE(round);
        std::shared_ptr<ObjectFactory> factory;
        ASSERT_EQ(book_->getObjectFactory(factory), 0);
        std::shared_ptr<IStyle> style;
        ASSERT_EQ(factory->createStyle(style), 0);
        auto object = std::dynamic_pointer_cast<IVZTObject>(style);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->setProperty(qzSymbol("font_size"), PropertyValue::fromUnsignedInt(9)), 0);
        ASSERT_EQ(object->addToObjectCache(), 0);
        std::shared_ptr<IVZTId> id;
        ASSERT_EQ(object->getVZTId(id), 0);
        std::string const name = id->toString();  // the id names it through this book
        object.reset();
        style.reset();
        id.reset();
        ASSERT_EQ(book_->save(0), 0);
        ASSERT_EQ(reopen(), 0);
        EXPECT_NE(textOf(*book_, "style", name.c_str()), "<missing>") << name;
    }
}

TEST_F(DatabaseBookSave, SavingWithoutChangesWritesOnlyTheBookLevelFragments) {
    // The navigation is read before its fragments go.
    std::shared_ptr<IBookNavigationInfo> navigation;
    ASSERT_EQ(book_->getBookNavigationInfo(navigation), 0);
    dbtest::cli(file(),
                "delete from fragments where id in ('metadata', 'book_metadata', "
                "'document_data', 'book_navigation', 'section_navigation')");
    ASSERT_EQ(book_->save(0), 0);
    std::string const after = ids();
    for (char const* id :
         {"metadata", "book_metadata", "document_data", "book_navigation", "section_navigation"}) {
        EXPECT_NE(after.find(std::string(id) + "\n"), std::string::npos) << id;
    }
    // No section position data without position changes.
    EXPECT_EQ(after.find("-spm"), std::string::npos);
    EXPECT_EQ(after.find("eidbucket_"), std::string::npos);
}

TEST_F(DatabaseBookSave, DeletedObjectsLeaveTheDatabaseAndWithSaveTheCache) {
    for (bool keepCache : {false, true}) {
        SCOPED_TRACE(keepCache);
        ASSERT_EQ(reopen(), 0);
        char const* name = keepCache ? "aside" : "second";
        auto story = objectOf(*book_, "storyline", name);
        ASSERT_NE(story, nullptr);
        ASSERT_EQ(story->addToObjectCache(), 0);
        story->setDeleted();
        ASSERT_EQ(keepCache ? book_->saveKeepingCache(0) : book_->save(0), 0);
        EXPECT_EQ(dbtest::cli(file(), std::string("select count(*) from fragments where id = '") +
                                          name + "'"),
                  "0\n");
        std::shared_ptr<ObjectCache> cache;
        ASSERT_EQ(book().getObjectCache(cache), 0);
        std::shared_ptr<ICoreObject> cached;
        ISymbolTable* table = book_->getSymbolTable();
        int found = cache->get(
            std::make_shared<VZTIdBase>(table->stringToSymbol(name, -1), book_.get()), cached);
        EXPECT_EQ(found, keepCache ? 0 : 13);
    }
}

TEST_F(DatabaseBookSave, StagingWaitsForSavedObjectsAndCanBeDropped) {
    editStoryLine("main", 4001);
    EXPECT_EQ(book_->beginStaging(), 19);
    ASSERT_EQ(book_->save(0), 0);
    ASSERT_EQ(book_->beginStaging(), 0);
    EXPECT_EQ(book_->beginStaging(), 3);
    EXPECT_FALSE(book_->isSaved());
    editStoryLine("main", 4101);
    ASSERT_EQ(book_->saveKeepingCache(0), 0);
    ASSERT_EQ(book_->discardStaging(), 0);
    EXPECT_EQ(book_->discardStaging(), 19);
    ASSERT_EQ(reopen(), 0);
    std::string const text = textOf(*book_, "storyline", "main");
    EXPECT_NE(text.find("4001"), std::string::npos) << text;
    EXPECT_EQ(text.find("4101"), std::string::npos) << text;

    // Staged changes committed by a save stay.
    ASSERT_EQ(book_->beginStaging(), 0);
    editStoryLine("main", 4201);
    ASSERT_EQ(book_->save(0), 0);
    EXPECT_FALSE(static_cast<DigitalBook&>(*book_).isStaging());
    ASSERT_EQ(reopen(), 0);
    EXPECT_NE(textOf(*book_, "storyline", "main").find("4201"), std::string::npos);
}

TEST_F(DatabaseBookSave, CheckpointNeedsAWriteAheadLog) {
    EXPECT_EQ(book_->checkpoint(), 19);
}

TEST_F(DatabaseBookSave, SaveAsCopiesTheBookIntoAnotherDatabase) {
    std::shared_ptr<IDBStorage> own;
    ASSERT_EQ(book_->getDatabaseStorage(own), 0);
    EXPECT_EQ(book_->saveAs(own), 0);

    editStoryLine("main", 5501);
    ASSERT_EQ(book_->save(0), 0);
    std::vector<std::string> const saved = texts();
    exporttest::TempDir otherDir;
    fs::path const other = fs::path(otherDir.path()) / "book";
    fs::create_directories(other);
    std::shared_ptr<IDBStorage> target;
    ASSERT_EQ(openStorage(other, target), 0);
    ASSERT_EQ(book_->saveAs(target), 0);
    // The book now lives in the target: a further save goes there.
    editStoryLine("main", 5601);
    ASSERT_EQ(book_->save(0), 0);
    book_.reset();
    target.reset();
    own.reset();
    std::shared_ptr<IDigitalBook> copy;
    ASSERT_EQ(BookFactory::getBook(other.string().c_str(), copy), 0);
    EXPECT_NE(textOf(*copy, "storyline", "main").find("5601"), std::string::npos);
    EXPECT_EQ(textOf(*copy, "section", "c1"), saved[0]);
}

// A save as into a folder where a file of the book cannot go (a folder holds its name) fails
// and leaves the book where it was: it reads as before, its next save goes into its own
// database, and its folder opens again with that save and the file.
TEST_F(DatabaseBookSave, AFailedSaveAsLeavesTheBookInItsOwnFolder) {
    std::shared_ptr<IDBStorage> own;
    ASSERT_EQ(book_->getDatabaseStorage(own), 0);
    fs::create_directories(folder() / "res");
    std::ofstream(folder() / "res" / "cover-image", std::ios::binary) << "image bytes";
    ASSERT_EQ(own->putFragment(dbtest::fragment("cover-image", "res/cover-image",
                                                {{"element_type", "bcRawMedia"}}, kPathPayload)),
              0);
    own.reset();
    std::vector<std::string> const before = texts();
    exporttest::TempDir otherDir;
    fs::path const other = fs::path(otherDir.path()) / "book";
    fs::create_directories(other / "res" / "cover-image");
    std::shared_ptr<IDBStorage> target;
    ASSERT_EQ(openStorage(other, target), 0);
    EXPECT_EQ(book_->saveAs(target), 28);
    EXPECT_EQ(texts(), before);
    editStoryLine("main", 5701);
    ASSERT_EQ(book_->save(0), 0);
    target.reset();
    ASSERT_EQ(reopen(), 0);
    EXPECT_NE(textOf(*book_, "storyline", "main").find("5701"), std::string::npos);
    EXPECT_EQ(dbtest::cli(file(), "select payload_value from fragments where id = 'cover-image'"),
              "res/cover-image\n");
    EXPECT_EQ(fileText(folder() / "res" / "cover-image"), "image bytes");
}

// The target folder holds an older save of the book, copied before the book's last changes (a
// file's new bytes, a second file, an edit): a save as that fails there, as a folder holds the
// second file's name, leaves that save as it was: the target storage reads it, its file keeps
// its bytes, and its folder opens again as the book it was.
TEST_F(DatabaseBookSave, AFailedSaveAsOverAnOlderSaveLeavesThatSaveAsItWas) {
    std::shared_ptr<IDBStorage> own;
    ASSERT_EQ(book_->getDatabaseStorage(own), 0);
    auto putImage = [&](char const* id, char const* bytes) {
        std::ofstream(folder() / "res" / id, std::ios::binary) << bytes;
        return own->putFragment(dbtest::fragment(id, std::string("res/") + id,
                                                 {{"element_type", "bcRawMedia"}}, kPathPayload));
    };
    fs::create_directories(folder() / "res");
    ASSERT_EQ(putImage("cover-image", "older image bytes"), 0);
    std::vector<std::string> const older = texts();
    exporttest::TempDir otherDir;
    fs::path const other = fs::path(otherDir.path()) / "book";
    fs::create_directories(other / "res");
    fs::copy_file(file(), other / "book.vzb");
    fs::copy_file(folder() / "res" / "cover-image", other / "res" / "cover-image");

    ASSERT_EQ(putImage("cover-image", "image bytes"), 0);
    ASSERT_EQ(putImage("back-image", "back image bytes"), 0);
    own.reset();
    editStoryLine("main", 5801);
    ASSERT_EQ(book_->save(0), 0);
    fs::create_directories(other / "res" / "back-image");
    std::shared_ptr<IDBStorage> target;
    ASSERT_EQ(openStorage(other, target), 0);
    EXPECT_EQ(book_->saveAs(target), 28);
    EXPECT_EQ(dbtest::read(*target, "cover-image"), "res/cover-image");
    target.reset();
    EXPECT_EQ(fileText(other / "res" / "cover-image"), "older image bytes");
    std::shared_ptr<IDigitalBook> copy;
    ASSERT_EQ(BookFactory::getBook(other.string().c_str(), copy), 0);
    EXPECT_EQ(textsOf(*copy), older);
}

// Listed objects, by symbol and by id text, reach the database in the chosen form; every
// other edit stays in memory, still marked, and reaches it with the next save.
TEST_F(DatabaseBookSave, SelectiveSaveWritesOnlyTheListedObjects) {
    std::vector<std::string> const before = texts();
    editStoryLine("main", 6101);
    editStoryLine("aside", 6201);
    auto style = objectOf(*book_, "style", "base");
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(style->setProperty(qzSymbol("font_size"), PropertyValue::fromUnsignedInt(6301)), 0);
    ASSERT_EQ(style->addToObjectCache(), 0);
    std::vector<std::string> const edited = texts();
    ISymbolTable* table = book_->getSymbolTable();
    // The same object named twice is written once.
    SelectiveWriter writer(book(), {table->stringToSymbol("aside", -1)}, {"base", "aside"}, 1);
    ASSERT_EQ(writer.write(), 0);
    EXPECT_EQ(writer.writtenCount(), 2u);
    EXPECT_TRUE(style->isUnchanged());
    EXPECT_TRUE(objectOf(*book_, "storyline", "main")->isModified());
    EXPECT_FALSE(book_->isSaved());
    EXPECT_EQ(dbtest::cli(file(),
                          "select id, hex(substr(payload_value, 1, 4)) from fragments "
                          "where id in ('aside', 'base') order by id"),
              "aside|E00100EA\nbase|E00100EA\n");

    ASSERT_EQ(book_->save(0), 0);  // what was left in memory is not lost
    style.reset();
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(texts(), edited);

    // Listed and only these: the others reopen as they were.
    editStoryLine("main", 6401);
    editStoryLine("second", 6501);
    std::vector<std::string> expected = texts();
    expected[4] = edited[4];
    table = book_->getSymbolTable();
    ASSERT_EQ(book_->saveObjects({table->stringToSymbol("main", -1)}, {}, 0), 0);
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(texts(), expected);
    EXPECT_NE(texts(), before);
}

TEST_F(DatabaseBookSave, SelectiveSaveDeletesListedDeletedObjectsAndWritesBookLevelFragments) {
    for (char const* name : {"second", "aside"}) {
        auto story = objectOf(*book_, "storyline", name);
        ASSERT_NE(story, nullptr);
        ASSERT_EQ(story->addToObjectCache(), 0);
        story->setDeleted();
    }
    dbtest::cli(file(), "delete from fragments where id in ('metadata', 'book_navigation')");
    SelectiveWriter writer(book(), {}, {"second", "metadata", "book_navigation"}, 0);
    ASSERT_EQ(writer.write(), 0);
    EXPECT_EQ(writer.deletedCount(), 1u);
    EXPECT_EQ(writer.writtenCount(), 2u);
    EXPECT_EQ(dbtest::cli(file(),
                          "select id from fragments where id in ('second', 'aside', 'metadata', "
                          "'book_navigation') order by id"),
              "aside\nbook_navigation\nmetadata\n");
    // An object without changes has nothing to write.
    SelectiveWriter stored(book(), {}, {"c1", "main"}, 0);
    EXPECT_EQ(stored.write(), 0);
    EXPECT_EQ(stored.writtenCount(), 0u);
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(textOf(*book_, "storyline", "second"), "<missing>");
    EXPECT_NE(textOf(*book_, "storyline", "aside"), "<missing>");
}

// Ids that name nothing of the book are reported, and nothing at all is written.
TEST_F(DatabaseBookSave, SelectiveSaveRefusesUnknownIds) {
    editStoryLine("aside", 6601);
    ISymbolTable* table = book_->getSymbolTable();
    SymbolID const aside = table->stringToSymbol("aside", -1);
    SymbolID const registered = table->registerSymbol("never-stored", -1);
    SymbolID const unheardOf = 0x7ff0;
    ASSERT_TRUE(table->getSymbolString(unheardOf).empty());
    std::string const stored =
        dbtest::cli(file(), "select hex(payload_value) from fragments where id = 'aside'");
    struct Case {
        std::vector<SymbolID> ids;
        std::vector<std::string> names;
        int result;
        std::vector<std::string> unknown;
    };
    Case const cases[] = {
        {{aside, registered}, {}, 13, {"never-stored"}},
        {{unheardOf, aside}, {}, 13, {"#32752"}},
        {{aside}, {"no such thing", "../book.vzb"}, 13, {"no such thing", "../book.vzb"}},
        {{aside, 0}, {}, 17, {}},
        {{aside}, {""}, 17, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.result);
        SelectiveWriter writer(book(), c.ids, c.names, 0);
        EXPECT_EQ(writer.write(), c.result);
        EXPECT_EQ(writer.unknownIds(), c.unknown);
        EXPECT_EQ(writer.writtenCount(), 0u);
        EXPECT_EQ(
            dbtest::cli(file(), "select hex(payload_value) from fragments where id = 'aside'"),
            stored);
        EXPECT_TRUE(objectOf(*book_, "storyline", "aside")->isModified());
    }
}

TEST_F(DatabaseBookSave, FileBooksAnswerThatTheyCannotSave) {
    std::shared_ptr<IDigitalBook> source;
    ASSERT_EQ(exporttest::openWholeBook(sourceDir_, source), 0);
    EXPECT_EQ(source->save(0), 1);
    EXPECT_EQ(source->saveKeepingCache(0), 1);
    EXPECT_EQ(source->checkpoint(), 1);
    EXPECT_EQ(source->saveObjects({qzSymbol("metadata")}, 0), 1);
    EXPECT_EQ(source->beginStaging(), 19);
    int count = -1;
    EXPECT_EQ(source->countUnreferencedFragments(count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(source->collectGarbage({}), 1);
}

// For every n, the n-th write or sync of a save fails: the book reopens either as it was
// or as saved, never a mix of both.
TEST_F(DatabaseBookSave, AFailedSaveLeavesTheOldBookOrTheNew) {
    std::vector<std::string> const before = texts();
    book_.reset();
    dbtest::FailingVfs::install();
    bool sawNew = false;
    for (int n = 1; n < 200 && !sawNew; ++n) {
        SCOPED_TRACE(n);
        dbtest::FailingVfs::disarm();
        ASSERT_EQ(reopen(), 0);
        ASSERT_EQ(texts(), before);
        editStoryLine("main", 7701);
        editStoryLine("aside", 7801);
        std::vector<std::string> const after = texts();
        dbtest::FailingVfs::arm(n);
        int rc = book_->save(0);
        dbtest::FailingVfs::disarm();
        book_.reset();
        ASSERT_EQ(reopen(), 0);
        std::vector<std::string> const now = texts();
        if (rc == 0) {
            EXPECT_EQ(now, after);
            sawNew = true;
        } else {
            ASSERT_TRUE(now == before || now == after) << rc;
            if (now == after) sawNew = true;
        }
        EXPECT_EQ(dbtest::cli(file(), "pragma integrity_check"), "ok\n");
        if (!sawNew) continue;
    }
    dbtest::FailingVfs::uninstall();
    EXPECT_TRUE(sawNew);
}

}  // namespace

namespace {

// For every n, the n-th write or sync of a selective save fails: the database keeps the
// listed object as it was or as saved, never damaged, and a failed save leaves the edits
// marked so that the next save writes them.
TEST_F(DatabaseBookSave, AnInterruptedSelectiveSaveLosesNothing) {
    std::vector<std::string> const before = texts();
    book_.reset();
    dbtest::FailingVfs::install();
    bool sawSuccess = false;
    for (int n = 1; n < 200 && !sawSuccess; ++n) {
        SCOPED_TRACE(n);
        dbtest::FailingVfs::disarm();
        ASSERT_EQ(reopen(), 0);
        std::string const stored =
            dbtest::cli(file(), "select hex(payload_value) from fragments where id = 'aside'");
        editStoryLine("main", 7101);
        editStoryLine("aside", 7201 + n);
        std::vector<std::string> const edited = texts();
        std::vector<std::string> expected = before;
        expected[5] = edited[5];
        ISymbolTable* table = book_->getSymbolTable();
        dbtest::FailingVfs::arm(n);
        int rc = book_->saveObjects({table->stringToSymbol("aside", -1)}, 0);
        dbtest::FailingVfs::disarm();
        EXPECT_EQ(dbtest::cli(file(), "pragma integrity_check"), "ok\n");
        if (rc == 0) {
            sawSuccess = true;
        } else {
            // A failure after the commit point leaves the new value; anything else the old.
            std::string const now =
                dbtest::cli(file(), "select hex(payload_value) from fragments where id = 'aside'");
            bool const isNew =
                dbtest::cli(file(),
                            "select cast(payload_value as text) from fragments where id = "
                            "'aside'")
                    .find("font_size:" + std::to_string(7201 + n)) != std::string::npos;
            EXPECT_TRUE(now == stored || isNew) << rc;
            EXPECT_TRUE(objectOf(*book_, "storyline", "aside")->isModified());
            ASSERT_EQ(book_->saveObjects({table->stringToSymbol("aside", -1)}, 0), 0);
        }
        ASSERT_EQ(reopen(), 0);
        EXPECT_EQ(texts(), expected);
        book_.reset();
    }
    dbtest::FailingVfs::uninstall();
    EXPECT_TRUE(sawSuccess);
}

// A whole save that fails part-way keeps every edit marked: saving again writes them all.
TEST_F(DatabaseBookSave, AFailedSaveLeavesEveryEditForTheNextSave) {
    book_.reset();
    dbtest::FailingVfs::install();
    bool sawSuccess = false;
    for (int n = 1; n < 200 && !sawSuccess; ++n) {
        SCOPED_TRACE(n);
        dbtest::FailingVfs::disarm();
        ASSERT_EQ(reopen(), 0);
        editStoryLine("main", 7301 + n);
        editStoryLine("aside", 7401 + n);
        std::vector<std::string> const edited = texts();
        dbtest::FailingVfs::arm(n);
        int rc = book_->save(0);
        dbtest::FailingVfs::disarm();
        if (rc == 0)
            sawSuccess = true;
        else
            ASSERT_EQ(book_->save(0), 0);
        ASSERT_EQ(reopen(), 0);
        EXPECT_EQ(texts(), edited);
    }
    dbtest::FailingVfs::uninstall();
    EXPECT_TRUE(sawSuccess);
}

}  // namespace

namespace {

// A book kept as files, one per fragment: a selective save whose write fails part-way
// leaves the object's file as it was and no temporary file, and the edit waits for the
// next save.
TEST(FileStoredBookSave, AFailedWriteLeavesTheOldFile) {
    BookFactory::initialize();
    exporttest::TempDir sourceDir, storeDir;
    {
        std::shared_ptr<IDigitalBook> source;
        ASSERT_EQ(exporttest::openWholeBook(sourceDir, source), 0);
        std::shared_ptr<IDBStorage> files;
        ASSERT_EQ(StorageFactory::getInstance(files, storeDir.path(), "f", kLocalFileStorage,
                                              DBStorageConfig(), 3),
                  0);
        ASSERT_EQ(source->exportToDatabase(files, true, false), 0);
        std::shared_ptr<IDigitalBook> book;
        ASSERT_EQ(BookFactory::getBook(book, files), 0);
        fs::path const folder = fs::path(storeDir.path()) / "f";
        fs::path const aside = folder / "aside";
        std::string const before = fileText(aside);
        ASSERT_FALSE(before.empty());
        auto count = [&] {
            std::size_t n = 0;
            for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) ++n;
            return n;
        };
        std::size_t const entries = count();

        auto story = objectOf(*book, "storyline", "aside");
        ASSERT_NE(story, nullptr);
        ASSERT_EQ(story->setProperty(qzSymbol("font_size"), PropertyValue::fromUnsignedInt(9901)),
                  0);
        ASSERT_EQ(story->addToObjectCache(), 0);
        SymbolID const id = book->getSymbolTable()->stringToSymbol("aside", -1);
        {
            dbtest::FileSizeLimit limit(8);
            EXPECT_NE(book->saveObjects({id}, 0), 0);
        }
        EXPECT_EQ(fileText(aside), before);
        EXPECT_EQ(count(), entries);
        EXPECT_TRUE(story->isModified());

        ASSERT_EQ(book->saveObjects({id}, 0), 0);
        EXPECT_NE(fileText(aside), before);
        EXPECT_NE(fileText(aside).find("9901"), std::string::npos);
        EXPECT_TRUE(story->isUnchanged());
    }
    BookFactory::terminate();
}

}  // namespace
