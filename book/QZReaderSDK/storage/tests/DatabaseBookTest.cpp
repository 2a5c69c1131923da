// The book storage over a database storage: symbol tables kept in the store, ids turned into
// fragment ids and back, raw media beside the database, re-keying; the road from a SQLite book
// file or a storage directory to the book factory.
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <fstream>

#include "DatabaseFixtures.h"
#include "model/VZTObjectInfo.h"
#include "qzio/InputStreams.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "search/IndexIdentifier.h"
#include "storage/LocalDBStorage.h"
#include "storage/LocalFileStorage.h"
#include "storage/TDXStorage.h"

namespace {

using namespace qzsdk;
using dbtest::cli;
using dbtest::fragment;
using Ids = std::vector<std::string>;
namespace fs = boost::filesystem;

std::string streamText(IObjectStream& object) {
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (object.getStream(stream) != 0 || !stream) return "<none>";
    std::string out(static_cast<std::size_t>(stream->dataLength()), '\0');
    stream->readBytes(reinterpret_cast<unsigned char*>(out.data()),
                      static_cast<unsigned>(out.size()));
    return out;
}

// The tests pass literals, so the temporary string behind text lives until the end of the
// statement that uses the stream.
std::shared_ptr<qzio::__ISimpleIStream> bytesStream(std::string const& text) {
    return std::make_shared<qzio::__SimpleIStream_Buffer>(
        reinterpret_cast<unsigned char const*>(text.data()), static_cast<unsigned>(text.size()),
        true);
}

// Holds one SQLite store in a scratch folder and, on top of it, the book storage under test. Tests
// reach the same data from three sides: through the book storage, through db_ and, by way of cli,
// straight from the file.
class DatabaseBookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        // The folder is made first, since the database file is to be created inside it.
        fs::create_directories(file().parent_path());
        ASSERT_EQ(LocalDBStorage::open(db_, file(), "book", DBStorageConfig(), 3, "QZCustomVfs"),
                  0);
    }
    void TearDown() override {
        // The book storage works on the database storage, so it goes first; the library is ended
        // after both.
        book_.reset();
        db_.reset();
        BookFactory::terminate();
    }
    fs::path file() const { return dir_.path() / "book" / "book.vzb"; }
    // Drops the former book storage and makes a new one on the same open database. Whatever the
    // new one knows must therefore come from the store, which is how the tests check what was
    // kept. The default flags let it start on a store without a symbol table.
    TDXStorage& open(int flags = 2) {
        book_.reset();
        if (!fs::exists(file().parent_path())) fs::create_directories(file().parent_path());
        EXPECT_EQ(TDXStorage::create(book_, "book", db_, flags), 0);
        return static_cast<TDXStorage&>(*book_);
    }
    // Gives an id of the book's main symbol table; the number kept in the store for the same text
    // comes from translateToLocal and may differ.
    SymbolID symbol(TDXStorage& storage, char const* text) {
        return storage.getSymbolTable()->registerSymbol(text, 0);
    }

    dbtest::ScratchDir dir_;
    std::shared_ptr<IDBStorage> db_;
    std::shared_ptr<IBookStorage> book_;
};

// With flags 0 a store that has no symbol table is refused with 17, and with flags 2 one is begun.
// The test then saves the table, opens the store again with flags 0 and follows a local id back to
// its text.
TEST_F(DatabaseBookTest, TheLocalSymbolTableIsKeptInTheStore) {
    std::shared_ptr<IBookStorage> none;
    EXPECT_EQ(TDXStorage::create(none, "book", db_, 0), 17);
    EXPECT_FALSE(none);
    TDXStorage& storage = open(2);
    EXPECT_EQ(storage.getStorageType(), kDatabaseStorage);
    auto& manager = storage.symbolManager();
    SymbolID c1 = symbol(storage, "c1");
    SymbolID local = manager.translateToLocal(c1);
    ASSERT_NE(local, 0u);
    // A second translation must find the id given by the first and not hand out another one.
    EXPECT_EQ(manager.translateToLocal(c1), local);
    ASSERT_EQ(manager.saveSymbolTable(false), 0);
    EXPECT_EQ(cli(file(), "select id from fragments order by id"), "$ion_symbol_table\nmax_id\n");
    // Deleting max_id makes a write visible: if the next save wrote anything, the fragment would
    // be back and the count would be 1.
    ASSERT_EQ(db_->deleteFragment("max_id"), 0);
    EXPECT_EQ(manager.saveSymbolTable(false), 0);  // nothing new: nothing written
    EXPECT_EQ(cli(file(), "select count(*) from fragments where id = 'max_id'"), "0\n");

    // With true the table is written although nothing has changed. This brings back max_id before
    // the store is read again.
    ASSERT_EQ(manager.saveSymbolTable(true), 0);

    TDXStorage& again = open(0);
    SymbolID back = again.symbolManager().translateToMain(local);
    // The main id may be another number in the new storage, so the text is compared.
    EXPECT_EQ(again.getSymbolTable()->getSymbolString(back), "c1");
}

// The storage turns the ids it is given into texts for the database and the texts back into
// streams. An id without a text cannot be stored, found or deleted.
TEST_F(DatabaseBookTest, FragmentsAreStoredUnderTheTextsOfTheirIds) {
    TDXStorage& storage = open();
    auto info = std::make_shared<VZTObjectInfo>(symbol(storage, "s1"), symbol(storage, "section"));
    // No text belongs to 999999, so it is left out of the child properties while t1 and t2, on
    // either side of it, are kept.
    info->dependencies = {symbol(storage, "t1"), 999999, symbol(storage, "t2")};
    auto bytes =
        std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'i', 'o', 'n'});
    ASSERT_EQ(storage.storeNotePayloads(info, bytes, nullptr), 0);
    EXPECT_EQ(
        cli(file(), "select key, value from fragment_properties where id='s1' order by value"),
        "element_type|section\nchild|t1\nchild|t2\n");
    std::shared_ptr<IObjectStream> stream;
    ASSERT_EQ(storage.getObjectStream(stream, info->id), 0);
    EXPECT_EQ(streamText(*stream), "ion");
    ObjectStreams streams;
    EXPECT_EQ(storage.getObjectStreamsByIdAndType(streams, 0, info->id), 0);
    EXPECT_EQ(streams.size(), 1u);
    EXPECT_EQ(storage.getObjectStream(stream, symbol(storage, "absent")), 13);
    EXPECT_EQ(storage.getObjectStream(stream, 0), 13);
    EXPECT_EQ(storage.storeNotePayloads(nullptr, bytes, nullptr), 1);

    // Put in through the database, so it has no element_type property. It is still found by type
    // because its id is the name of the type.
    ASSERT_EQ(db_->putFragment(fragment("metadata", "m")), 0);
    streams.clear();
    EXPECT_EQ(storage.getObjectStreamsByType(streams, symbol(storage, "metadata")), 0);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streamText(*streams[0]), "m");
    // The fragment s1 has the element type section, but no fragment has the id "section", so the
    // search gives 19. The stream found before stays in the list.
    EXPECT_EQ(storage.getObjectStreamsByType(streams, symbol(storage, "section")), 19);
    EXPECT_EQ(streams.size(), 1u);

    EXPECT_EQ(storage.deleteObject(info->id), 0);
    EXPECT_EQ(storage.getObjectStream(stream, info->id), 13);
    // An id that has no text gives 25 here, whereas looking up an object by an unknown id gives
    // 13.
    EXPECT_EQ(storage.deleteObject(999999), 25);
}

// A fragment of the path kind holds a file name relative to the database's folder. It is followed
// only while it stays inside that folder; a path leading out, an absolute path and a missing file
// all give the same 13 as an absent fragment.
TEST_F(DatabaseBookTest, StoredPathsStayInTheDatabaseFolder) {
    TDXStorage& storage = open();
    fs::create_directories(file().parent_path() / "res");
    std::ofstream(file().parent_path() / "res" / "in.png") << "png";
    // The file exists, so "up" and "abs" are refused for where they lead and not because nothing
    // is there.
    std::ofstream(dir_.path() / "outside") << "secret";
    ASSERT_EQ(db_->putFragment(fragment("in", "res/in.png", {}, kPathPayload)), 0);
    ASSERT_EQ(db_->putFragment(fragment("up", "../outside", {}, kPathPayload)), 0);
    std::string absolute = (dir_.path() / "outside").string();
    ASSERT_EQ(db_->putFragment(fragment("abs", absolute, {}, kPathPayload)), 0);
    ASSERT_EQ(db_->putFragment(fragment("gone", "res/none.png", {}, kPathPayload)), 0);
    std::shared_ptr<IObjectStream> stream;
    ASSERT_EQ(storage.getObjectStreamByName(stream, "in"), 0);
    EXPECT_EQ(streamText(*stream), "png");
    for (char const* refused : {"up", "abs", "gone", "absent"}) {
        EXPECT_EQ(storage.getObjectStreamByName(stream, refused), 13) << refused;
    }
    qzds::ImmutableString path;
    auto* strings = storage.getStringTable();
    EXPECT_EQ(storage.resolveResourcePath(path, strings->registerString("up", -1)), 13);
    ASSERT_EQ(storage.resolveResourcePath(path, strings->registerString("in", -1)), 0);
    EXPECT_EQ(fs::path(path.cstring()),
              (file().parent_path() / "res" / "in.png").lexically_normal());
    // No fragment is called "/x/y", yet the call succeeds: a name that is already an absolute path
    // is handed back as it is.
    ASSERT_EQ(storage.resolveResourcePath(path, strings->registerString("/x/y", -1)), 0);
    EXPECT_STREQ(path.cstring(), "/x/y");
}

// The bytes go into a file under res beside the database, and a fragment of the path kind, marked
// bcRawMedia, points to it. Deleting the resource removes the file as well.
TEST_F(DatabaseBookTest, RawMediaIsCopiedBesideTheDatabase) {
    TDXStorage& storage = open();
    ASSERT_EQ(storage.putResourceStream(bytesStream("jpeg bytes"), "cover.jpg"), 0);
    EXPECT_TRUE(fs::is_regular_file(file().parent_path() / "res" / "cover.jpg"));
    EXPECT_EQ(cli(file(),
                  "select f.payload_type, f.payload_value, p.value from fragments f join "
                  "fragment_properties p on p.id = f.id where f.id='cover.jpg'"),
              "path|res/cover.jpg|bcRawMedia\n");
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    auto* strings = storage.getStringTable();
    ASSERT_EQ(storage.getResourceStream(stream, strings->registerString("cover.jpg", -1)), 0);
    EXPECT_EQ(stream->dataLength(), 10u);
    // Each name becomes a file name under res, so separators, an empty name and a leading dot are
    // refused, for storing and deleting alike.
    for (char const* bad : {"../escape", "a/b", "", ".hidden"}) {
        EXPECT_EQ(storage.putResourceStream(bytesStream("x"), bad), 1) << bad;
        EXPECT_EQ(storage.deleteResource(bad), 1) << bad;
    }
    // This is where "../escape" would land when taken from the res folder.
    EXPECT_FALSE(fs::exists(file().parent_path() / "escape"));
    EXPECT_EQ(storage.deleteResource("cover.jpg"), 0);
    EXPECT_FALSE(fs::exists(file().parent_path() / "res" / "cover.jpg"));
    // Deleting a well-formed name that was never stored counts as done, unlike a malformed one.
    EXPECT_EQ(storage.deleteResource("never.jpg"), 0);
}

// The symbol table asks the store's translations for an id such as 70000, in both directions.
// Registering the text gives back that id and makes no new symbol, so the object lookup at the end
// reaches the fragment stored as "c70000".
TEST_F(DatabaseBookTest, IdsAboveTheSymbolsComeFromTheStoresTranslations) {
    ASSERT_EQ(db_->createIdTranslationTable(), 0);
    ASSERT_EQ(db_->putIdTranslation(70000, "c70000"), 0);
    TDXStorage& storage = open();
    ISymbolTable* table = storage.getSymbolTable();
    EXPECT_EQ(table->getSymbolString(70000), "c70000");
    unsigned length = 0;
    EXPECT_STREQ(table->symbolToString(70000, &length), "c70000");
    EXPECT_EQ(table->stringToSymbol("c70000", 0), 70000u);
    EXPECT_EQ(table->stringToSymbol("c70000", 0), 70000u);  // from the recent ids
    EXPECT_EQ(table->registerSymbol("c70000", 0), 70000u);
    std::shared_ptr<IObjectStream> stream;
    ASSERT_EQ(db_->putFragment(fragment("c70000", "object")), 0);
    ASSERT_EQ(storage.getObjectStream(stream, 70000), 0);
    EXPECT_EQ(streamText(*stream), "object");
}

// Without a stored value the read gives 13 and sets the result to 0, replacing the -1 put there.
// Writing needs the writer pool, so it fails with 1 until one is created.
TEST_F(DatabaseBookTest, TheLargestElementIdOfSectionsRoundTrips) {
    TDXStorage& storage = open();
    int value = -1;
    EXPECT_EQ(storage.readMaxEidInSections(&value), 13);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(storage.writeMaxEidInSections(5), 1);  // no writer pool yet
    storage.createIonWriterPool(storage.getSymbolTable(), storage.getStringTable(), 1, nullptr);
    ASSERT_EQ(storage.writeMaxEidInSections(123456), 0);
    ASSERT_EQ(storage.readMaxEidInSections(&value), 0);
    EXPECT_EQ(value, 123456);
    Ids listed;
    db_->getFragmentIds(listed);
    // The stored value is kept out of the list of fragment ids, so code that walks the fragments
    // does not meet it.
    EXPECT_TRUE(listed.empty());
}

// Renames ids that begin with "old" and has no new id for others, which it tells by returning 13.
// For "old1" the tail after three characters is "1", giving "new1".
class Renames : public IFragmentIdMapper {
  public:
    int translate(std::string const& oldId, std::string& newId) override {
        if (oldId.rfind("old", 0) != 0) return 13;
        newId = "new" + oldId.substr(3);
        return 0;
    }
};

// A fragment without a new id keeps its old one, as "kept" does, but a child property that names
// it is dropped: new1 keeps child new2 and its element type only. The index entry for apple
// follows its fragment from old1 to new1.
TEST_F(DatabaseBookTest, RemappingRekeysFragmentsAndIndexEntries) {
    TDXStorage& storage = open();
    ASSERT_EQ(db_->putFragment(fragment(
                  "old1", "a", {{"element_type", "t"}, {"child", "old2"}, {"child", "kept"}})),
              0);
    ASSERT_EQ(db_->putFragment(fragment("old2", "b")), 0);
    ASSERT_EQ(db_->putFragment(fragment("kept", "c")), 0);
    auto words = std::make_shared<IndexIdentifier>("dict", "words", "headword");
    ASSERT_EQ(storage.createPropertyIndex(words), 0);
    ASSERT_EQ(storage.updatePropertyIndex(words, {{"apple", "old1"}}), 0);
    ASSERT_EQ(storage.remapFragmentIds(std::make_shared<Renames>()), 0);
    EXPECT_EQ(cli(file(), "select id, payload_value from fragments order by id"),
              "kept|c\nnew1|a\nnew2|b\n");
    EXPECT_EQ(
        cli(file(), "select key, value from fragment_properties where id='new1' order by key"),
        "child|new2\nelement_type|t\n");
    EXPECT_EQ(cli(file(), "select headword, id from index_dict_words"), "apple|new1\n");
    // An index entry without a new id stops it all; nothing changes.
    ASSERT_EQ(storage.updatePropertyIndex(words, {{"pear", "kept"}}), 0);
    // This one does have a new id, so finding it still under old3 shows that the failed call
    // changed nothing.
    ASSERT_EQ(db_->putFragment(fragment("old3", "d")), 0);
    EXPECT_EQ(storage.remapFragmentIds(std::make_shared<Renames>()), 13);
    EXPECT_EQ(cli(file(), "select count(*) from fragments where id='old3'"), "1\n");
}

// Opens the store by its file path alone, through openBookStorage, and expects a storage that can
// be read but not written.
TEST_F(DatabaseBookTest, ASQLiteBookFileOpensReadOnly) {
    TDXStorage& storage = open();
    // The new store gets its symbol table first; one without it would be refused when opened
    // without the flag that begins a table.
    ASSERT_EQ(storage.symbolManager().saveSymbolTable(true), 0);
    ASSERT_EQ(db_->putFragment(fragment("metadata", "m")), 0);
    // Both holders of the database let go before the file is opened again by path.
    book_.reset();
    db_.reset();
    std::shared_ptr<IBookStorage> opened;
    ASSERT_EQ(openBookStorage(opened, file().string().c_str()), 0);
    EXPECT_EQ(opened->getStorageType(), kDatabaseStorage);
    EXPECT_FALSE(opened->isWritable());
    std::shared_ptr<IObjectStream> stream;
    EXPECT_EQ(opened->getObjectStreamByName(stream, "metadata"), 0);

    std::string broken = (dir_.path() / "broken.db").string();
    // The length of 20 takes in the header's zero byte and the four letters after it. The header
    // is right but no database follows, so opening fails with 1.
    std::ofstream(broken) << std::string("SQLite format 3\0rest", 20);
    std::shared_ptr<IBookStorage> none;
    EXPECT_EQ(openBookStorage(none, broken.c_str()), 1);
}

TEST_F(DatabaseBookTest, TheFactoryChecksTheStoresCapabilities) {
    struct Case {
        std::vector<std::pair<std::string, int>> capabilities;
        bool refused;
    } const cases[] = {
        {{{"db.schema", 2}}, true},
        {{{"db.schema", 1}, {"unknown", 1}}, true},
    };
    for (auto const& c : cases) {
        // A new folder for each case, so the capabilities of one store are not seen by the next.
        dbtest::ScratchDir dir;
        std::shared_ptr<IDBStorage> store;
        ASSERT_EQ(StorageFactory::getInstance(store, dir.path().string(), "b", kLocalDBStorage,
                                              DBStorageConfig(), 3),
                  0);
        ASSERT_EQ(store->writeCapabilities(c.capabilities), 0);
        EXPECT_EQ(BookFactory::checkDBCapabilities(*store), 18);
        std::shared_ptr<IDigitalBook> book;
        EXPECT_EQ(BookFactory::getBook(book, store), 18);
        EXPECT_FALSE(book);
        // Released so that the next calls open the store anew from its directory. They must find
        // the same refusal by path, with or without a closing slash.
        store.reset();
        EXPECT_EQ(BookFactory::getBook((dir.path() / "b").string().c_str(), book), 18);
        EXPECT_EQ(BookFactory::getBook((dir.path() / "b/").string().c_str(), book), 18);
    }
    std::shared_ptr<IDBStorage> files;
    dbtest::ScratchDir dir;
    ASSERT_EQ(StorageFactory::getInstance(files, dir.path().string(), "f", kLocalFileStorage,
                                          DBStorageConfig(), 3),
              0);
    EXPECT_EQ(BookFactory::checkDBCapabilities(*files), 0);  // keeps no list
    // The accepted counterpart of the cases above, with the schema number that the factory
    // supports.
    ASSERT_EQ(db_->writeCapabilities({{"db.schema", 1}}), 0);
    EXPECT_EQ(BookFactory::checkDBCapabilities(*db_), 0);
    std::shared_ptr<IDigitalBook> book;
    EXPECT_EQ(BookFactory::getBook((dir.path() / "absent").string().c_str(), book), 12);
}

}  // namespace
