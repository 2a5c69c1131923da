// The export view of an open book read from a text storage file, and the export of such a
// book into a database store.
#include "export/BookExportSource.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>

#include "InMemoryDBStorage.h"
#include "fragments/MetadataCreator.h"
#include "model/CategorisedMetadata.h"
#include "model/ContentFeatures.h"
#include "model/DigitalBook.h"
#include "model/Feature.h"
#include "model/IVZTObject.h"
#include "model/VZTIdBase.h"
#include "qzio/InputStreams.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/IBookStorage.h"

namespace {

using namespace qzsdk;
using exporttest::InMemoryDBStorage;
using exporttest::StoredFragment;

// Opens small text books from a temporary directory, checks what the export view hands out for
// them, then exports such books into an in-memory store and examines the stored fragments. The
// fixture opens the book below and wraps it in a BookExportSource; test names become symbols
// through that book's own table, so they compare equal to what the view returns. Results are ints:
// 0 is success, 13 stands for something absent and 1 for an argument that does not fit. Expected
// counts, ids and strings further down are derived from this text, so a change here changes them
// too.
std::string const kBook =
    "document_data::{max_id: 500, reading_orders: [{reading_order_name: main, title: \"Main\", "
    "sections: [c1, c2]}]}\n"
    "metadata::{title: \"A Title\", language: \"en\", cover_image: r1}\n"
    "style::{style_name: single, color: 7}\n"
    "section::{section_name: c1, page_templates: [{type: text, content_list: [{type: text}]}]}\n"
    "section::{section_name: c2}\n"
    "storyline::{story_name: main, content_list: [{content: \"child\", style: single}, s7]}\n"
    "structure::{vzt_id: s7, content: \"seven\"}\n"
    "external_resource::{resource_name: r1, location: \"cover.jpg\"}\n";

// A book file in a directory of its own, removed with the test.
class BookDir {
  public:
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array. If it fails,
    // dir_ stays empty, which the destructor takes as nothing to remove.
    BookDir() {
        char pattern[] = "/tmp/exportbookXXXXXX";
        if (mkdtemp(pattern)) dir_ = pattern;
    }
    // The error_code overload reports a failed removal through ec instead of throwing, because an
    // exception leaving a destructor would end the test program.
    ~BookDir() {
        boost::system::error_code ec;
        if (!dir_.empty()) boost::filesystem::remove_all(dir_, ec);
    }
    std::string write(std::string const& name, std::string const& text) {
        std::string path = dir_ + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file, so the caller can open the returned path at once.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Puts the header line in front of the fragments, so callers pass fragment text alone. The
    // file is always book.txt: a second call on the same BookDir overwrites the first book's file.
    int open(std::string const& fragments, std::shared_ptr<IDigitalBook>& book) {
        std::string path = write("book.txt", "QuorinDigitalBook\n" + fragments + "\n");
        return openBook(book, path.c_str());
    }

  private:
    std::string dir_;
};

// Keeps what the store held when the export rolled it back.
class SnapshotStore : public InMemoryDBStorage {
  public:
    // The copy has to be taken before the base class rolls back. A later rollback does not replace
    // a copy that already holds something.
    int rollbackTransaction() override {
        if (beforeRollback.empty()) beforeRollback = fragments;
        return InMemoryDBStorage::rollbackTransaction();
    }
    std::map<std::string, StoredFragment> beforeRollback;
};

// Gives each test its own directory, open book and export view of that book.
class BookExportSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The cover lies beside book.txt because r1 gives its location as a bare file name.
        dir_.write("cover.jpg", "JPEGBYTES");
        // A failed open ends SetUp here, before the null book would be dereferenced on the next
        // line.
        ASSERT_EQ(dir_.open(kBook, book_), 0);
        source_ = std::make_unique<BookExportSource>(*book_);
    }
    SymbolID id(char const* text) { return book_->getSymbolTable()->registerSymbol(text, -1); }
    std::shared_ptr<VZTObjectInfo> key(char const* name, char const* type) {
        return std::make_shared<VZTObjectInfo>(id(name), id(type));
    }
    // Fetches an object that the test expects to exist. A failure is recorded but does not stop
    // the test, so callers that go on to dereference the result assert that it is not null.
    std::shared_ptr<IVZTObject> object(char const* name, char const* type) {
        std::shared_ptr<IVZTObject> out;
        EXPECT_EQ(source_->getObject(key(name, type), out), 0) << name;
        return out;
    }

    // Members are destroyed in reverse order: the view goes before the book it was built from, and
    // the book before the directory that holds its files.
    BookDir dir_;
    std::shared_ptr<IDigitalBook> book_;
    std::unique_ptr<BookExportSource> source_;
};

TEST_F(BookExportSourceTest, RootsComeFromTheBook) {
    EXPECT_EQ(source_->getStorageType(), kTextStorage);
    EXPECT_NE(source_->getIdMap(), nullptr);
    // Comparing the pointers shows that the view shares the book's tables. Symbols made on either
    // side then have the same numbers.
    EXPECT_EQ(source_->getSymbolTable(), book_->getSymbolTable());
    EXPECT_EQ(source_->getStringTable(), book_->getStringTable());

    std::vector<std::vector<SymbolID>> orders;
    ASSERT_EQ(source_->getReadingOrderSections(orders), 0);
    // The outer vector has one entry for each reading order, the inner one its sections in order:
    // here a single order of c1 and c2.
    EXPECT_EQ(orders, (std::vector<std::vector<SymbolID>>{{id("c1"), id("c2")}}));

    SymbolID cover = 0;
    ASSERT_EQ(source_->getCoverImage(cover), 0);
    // The cover is the name of the resource object, r1, and not its file location, cover.jpg.
    EXPECT_EQ(cover, id("r1"));

    std::shared_ptr<IVZTObject> metadata, data, features;
    ASSERT_EQ(source_->getMetadata(metadata), 0);
    EXPECT_NE(metadata, nullptr);
    ASSERT_EQ(source_->getDocumentData(data), 0);
    EXPECT_NE(data, nullptr);
    // A book that declares no content features exports none.
    ASSERT_EQ(source_->getContentFeatures(features), 0);
    EXPECT_EQ(features, nullptr);

    std::vector<std::shared_ptr<IVZTObject>> fonts;
    EXPECT_EQ(source_->getEmbeddedFonts(fonts), 0);
    EXPECT_TRUE(fonts.empty());
    // No navigation fragments: the exporter leaves the navigation out.
    std::shared_ptr<IVZTObject> navigation;
    EXPECT_EQ(source_->getBookNavigation(navigation), 13);
    EXPECT_EQ(source_->getSectionNavigation(navigation), 13);
}

TEST_F(BookExportSourceTest, ObjectsAndTheirStructures) {
    auto section = object("c1", "section");
    ASSERT_NE(section, nullptr);
    std::vector<std::shared_ptr<IVZTObject>> templates;
    ASSERT_EQ(source_->getTemplateStructures(*section, templates), 0);
    // Section c1 has one page template, and that template's content_list has one entry, hence one
    // template and one descendant. The template itself is not counted among its descendants.
    ASSERT_EQ(templates.size(), 1u);
    std::vector<std::shared_ptr<IVZTObject>> below;
    ASSERT_EQ(source_->getDescendants(*templates[0], below), 0);
    EXPECT_EQ(below.size(), 1u);

    auto story = object("main", "storyline");
    ASSERT_NE(story, nullptr);
    std::shared_ptr<IVZTObject> root;
    ASSERT_EQ(source_->getOwnStructure(*story, root), 0);
    ASSERT_NE(root, nullptr);
    std::vector<std::shared_ptr<IVZTObject>> descendants;
    ASSERT_EQ(source_->getDescendants(*root, descendants), 0);
    // The story's content_list has an inline entry and the name s7, whose structure is a fragment
    // of its own. As the root is not counted, reaching two means that the name was followed too.
    EXPECT_GE(descendants.size(), 2u);

    EXPECT_NE(object("single", "style"), nullptr);
    EXPECT_NE(object("r1", "external_resource"), nullptr);
    std::shared_ptr<IVZTObject> none;
    EXPECT_EQ(source_->getObject(key("absent", "style"), none), 13);
    // A null key is a bad argument and gives 1, unlike the well-formed key of an absent object,
    // which gives 13.
    EXPECT_EQ(source_->getObject(nullptr, none), 1);

    // Only story lines and ruby content have a structure of their own; only sections have
    // templates; only structures have descendants.
    EXPECT_EQ(source_->getOwnStructure(*section, root), 1);
    EXPECT_EQ(source_->getTemplateStructures(*story, templates), 1);
    EXPECT_EQ(source_->getDescendants(*story, descendants), 1);
    EXPECT_FALSE(source_->keepsStructuresInline(*section));
}

TEST_F(BookExportSourceTest, IdsAndResourceBytes) {
    std::shared_ptr<IVZTId> made;
    // The argument is a prefix. The rest of the id is left open here, so the test checks the first
    // letter and then that the id's symbol leads back to the same text in the book's table.
    ASSERT_EQ(source_->generateID("y", made), 0);
    ASSERT_NE(made, nullptr);
    std::string text;
    made->toString(text);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], 'y');
    SymbolID symbol = 0;
    ASSERT_EQ(made->getSymbol(symbol), 0);
    EXPECT_EQ(book_->getSymbolTable()->getSymbolString(symbol), text);

    std::shared_ptr<qzio::__ISimpleIStream> bytes;
    // The second argument of ImmutableString is the length, 9 for "cover.jpg" and 11 for
    // "missing.jpg"; it has to be kept in step with the literal.
    ASSERT_EQ(source_->openResource(qzds::ImmutableString("cover.jpg", 9), bytes), 0);
    ASSERT_NE(bytes, nullptr);
    unsigned char buffer[32] = {};
    unsigned const got = bytes->readBytes(buffer, sizeof buffer);
    // The string is built from the count that readBytes returned, so surplus or missing bytes show
    // up as well as wrong ones.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "JPEGBYTES");
    EXPECT_NE(source_->openResource(qzds::ImmutableString("missing.jpg", 11), bytes), 0);

    auto resource = object("r1", "external_resource");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(source_->openTile(*resource, -1, 0, bytes), 13);
    EXPECT_EQ(source_->openTile(*resource, 0, 0, bytes), 13);  // not tiled
}

// The metadata and the document data write themselves, each with the book's reading
// orders.
TEST_F(BookExportSourceTest, MetadataAndDocumentDataWriteThemselves) {
    // A plain store would be empty after a rollback. The snapshot lets the checks below still look
    // at the fragments when the export fails.
    auto db = std::make_shared<SnapshotStore>();
    // The book's own entry point runs the same export.
    int const result = book_->exportToDatabase(db, false, false);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(db->inTransaction);
    if (result != 0) {
        EXPECT_EQ(db->commits, 0);
        EXPECT_TRUE(db->fragments.empty());
    }
    // The expectation on result does not end the test, so a failed export comes here too and is
    // examined through the fragments it had written before the rollback.
    auto const& held = result == 0 ? db->fragments : db->beforeRollback;
    ASSERT_EQ(held.count("metadata"), 1u) << result;
    ASSERT_EQ(held.count("document_data"), 1u) << result;
    std::string const metadata = held.at("metadata").text();
    EXPECT_NE(metadata.find("A Title"), std::string::npos) << metadata;
    // Object names go out as annotated text.
    EXPECT_NE(metadata.find("cover_image:vzt_id::\"r1\""), std::string::npos) << metadata;
    // The title comes before reading_order_name here although the book text has them the other way
    // round: the string fixes the order in which the fields are written, not read.
    std::string const order =
        "reading_orders:[{title:\"Main\",reading_order_name:vzt_id::\"main\","
        "sections:[vzt_id::\"c1\",vzt_id::\"c2\"]}]";
    EXPECT_NE(metadata.find(order), std::string::npos) << metadata;
    std::string const data = held.at("document_data").text();
    // Written after every object: the two structures named on the way count.
    EXPECT_NE(data.find("max_id:502"), std::string::npos) << data;
    EXPECT_NE(data.find(order), std::string::npos) << data;
    // The book stores no categorised metadata; an export into a local database gives it a
    // book id, so its fragment holds the title category with that one entry.
    ASSERT_EQ(held.count("book_metadata"), 1u);
    std::string const categories = held.at("book_metadata").text();
    std::string const title =
        "book_metadata::{categorised_metadata:[{category:\"pruvet_title_metadata\","
        "metadata:[{key:\"book_id\",value:\"";
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(categories.rfind(title, 0), 0u) << categories;
    // The book id differs from run to run as far as this test cares, so its length is checked
    // instead: 23 characters, then the six that close the value, the lists and the structs. A
    // second entry or category would make the text longer.
    EXPECT_EQ(categories.size(), title.size() + 23 + std::string("\"}]}]}").size()) << categories;
}

TEST_F(BookExportSourceTest, StoreFailureRollsBack) {
    auto db = std::make_shared<InMemoryDBStorage>();
    // Makes the store refuse a fragment early in the export, so the failure comes while a
    // transaction is open.
    db->failPutAfter = 1;
    EXPECT_NE(exportBookToStorage(*book_, db, false, true), 0);
    EXPECT_EQ(db->commits, 0);
    EXPECT_GE(db->rollbacks, 1);
    EXPECT_TRUE(db->fragments.empty());
    EXPECT_EQ(exportBookToStorage(*book_, nullptr, false, true), 1);
}

// The features written leave out the marker of the open book; the book keeps its own.
TEST(BookExportSourceFeatures, MarkerIsLeftOutOfTheWrittenFeatures) {
    BookDir dir;
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir.open("content_features::{features: [{namespace: \"SDK.Marker\", key: "
                       "\"CanonicalFormat\"}, {namespace: \"n\", key: \"k\"}]}\n",
                       book),
              0);
    BookExportSource source(*book);
    std::shared_ptr<IVZTObject> written;
    ASSERT_EQ(source.getContentFeatures(written), 0);
    auto features = std::dynamic_pointer_cast<IContentFeatures>(written);
    ASSERT_NE(features, nullptr);
    qzds::ImmutableString const marker("SDK.Marker", 10), canonical("CanonicalFormat", 15);
    std::shared_ptr<IFeature> feature;
    // The lengths passed above, 10 and 15, cover the whole marker strings, so 13 here means that
    // the feature is absent and not that the lookup text was cut short.
    EXPECT_EQ(features->getFeature(marker, canonical, feature), 13);
    EXPECT_EQ(
        features->getFeature(qzds::ImmutableString("n", 1), qzds::ImmutableString("k", 1), feature),
        0);
    std::shared_ptr<IContentFeatures> own;
    ASSERT_EQ(book->getContentFeatures(own), 0);
    // Finding the marker here shows that the written features are a separate object: removing it
    // from the book's own features would have changed the open book.
    EXPECT_EQ(own->getFeature(marker, canonical, feature), 0);
}

// The categories of the open book, with the changes made to them since it was opened, go
// into the store and read back.
TEST(BookExportSourceMetadata, CategorisedMetadataIsExported) {
    BookDir dir;
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(
        dir.open("book_metadata::{categorised_metadata: [{category: \"pruvet_title_metadata\", "
                 "metadata: [{key: \"title\", value: \"T\", priority: 2}, "
                 "{key: \"title\", value: \"U\", priority: 2}]}, "
                 "{category: \"series\", metadata: [{key: \"name\", value: \"Tales\"}]}]}\n"
                 "metadata::{title: \"A Title\"}\n",
                 book),
        0);
    qzds::IStringTable* strings = book->getStringTable();
    std::shared_ptr<ICategorisedMetadata> series;
    ASSERT_EQ(book->getCategorisedMetadata("series", series), 0);
    // This entry is added after opening and is not in the book file, so it can reach the store
    // only from the categories held in memory.
    auto entry = std::make_shared<__Metadatum>();
    entry->key = strings->registerString("volume", -1);
    entry->value = PropertyValue::fromInt(3, PropertyValue::px);
    entry->priority = 1;
    ASSERT_EQ(series->addMetadatum(entry->key, std::make_shared<CategorisedMetadatum>(entry)), 0);

    auto db = std::make_shared<SnapshotStore>();
    ASSERT_EQ(exportBookToStorage(*book, db, false, false), 0);
    EXPECT_EQ(db->commits, 1);
    ASSERT_EQ(db->fragments.count("book_metadata"), 1u);
    StoredFragment const& stored = db->fragments["book_metadata"];
    // The stream is given a pointer into this vector, which therefore has to outlive it; declaring
    // it first ensures that.
    auto bytes = std::make_shared<std::vector<unsigned char>>(stored.bytes);
    auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
        bytes->data(), static_cast<unsigned>(bytes->size()), true);
    CategorisedMetadataMap read;
    // Parsing with the same book puts the strings into the table that strings points to, so the
    // ids looked up below match.
    ASSERT_EQ(MetadataCreator(book.get()).createCategorisedMetadata(read, stream), 0)
        << stored.text();
    ASSERT_EQ(read.size(), 2u) << stored.text();
    struct Expected {
        char const* category;
        char const* key;
        std::vector<std::string> values;
        // The two title entries share a key and both have to survive, in their order. The series
        // name was given no priority and reads back as -1, and volume is the entry added above.
        int priority;
    } const expected[] = {
        {"pruvet_title_metadata", "title", {"T", "U"}, 2},
        {"series", "name", {"Tales"}, -1},
        {"series", "volume", {"3"}, 1},
    };
    for (auto const& e : expected) {
        // The map is keyed by string id, so the category name is first turned into its id in the
        // book's string table.
        auto found = read.find(strings->registerString(e.category, -1).id());
        ASSERT_NE(found, read.end()) << e.category;
        std::vector<std::shared_ptr<ICategorisedMetadatum>> entries;
        ASSERT_EQ(found->second->getMetadata(e.key, entries), 0) << e.key;
        std::vector<std::string> values;
        for (auto const& m : entries) {
            PropertyValue value;
            ASSERT_EQ(m->getValue(value), 0);
            // Numbers are turned into text so that one table can hold both kinds: the volume 3 is
            // compared as "3", and its unit is not checked.
            values.push_back(value.isString() ? value.asRawString(strings)
                                              : std::to_string(value.asInt()));
            EXPECT_EQ(m->getPriority(), e.priority) << e.key;
        }
        EXPECT_EQ(values, e.values) << e.key;
    }
}

}  // namespace
