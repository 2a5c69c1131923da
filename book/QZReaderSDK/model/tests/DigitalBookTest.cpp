// A digital book over a text storage: its parts, tables, element ids, object factory,
// observers and the content's own indexes.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "TextBook.h"
#include "model/BookContent.h"
#include "model/BookMetadata.h"
#include "model/BookNotifier.h"
#include "model/CategorisedMetadata.h"
#include "model/ContentFeatures.h"
#include "model/ObjectFactory.h"
#include "model/TextBlock.h"
#include "storage/BookFactory.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "storage/IBookStorage.h"

namespace {

using namespace qzsdk;

class DigitalBookTest : public ::testing::Test {
  protected:
    void SetUp() override { BookFactory::initialize(); }
    void TearDown() override { BookFactory::terminate(); }
    modeltest::TextBookDir dir_;
};

std::string const kSmallBook =
    "section::{section_name: c1}\n"
    "external_resource::{resource_name: r1, location: \"Images/Cover.JPG\"}\n"
    "external_resource::{resource_name: r2, location: \"a.png\"}\n";

TEST_F(DigitalBookTest, OpensOverATextStorage) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kSmallBook, book), 0);
    EXPECT_EQ(std::string(book->getBookDirectory()), dir_.path());
    EXPECT_EQ(std::string(book->getBookFileName()), "book.txt");
    std::shared_ptr<IBookStorage> storage;
    ASSERT_EQ(book->getBookStorage(storage), 0);
    EXPECT_EQ(storage->getStorageType(), kTextStorage);
    EXPECT_EQ(book->getSymbolTable(), storage->getSymbolTable());
    EXPECT_EQ(book->getStringTable(), storage->getStringTable());
    EXPECT_EQ(book->getIonReaderPool(), storage->getIonReaderPool());
    EXPECT_NE(book->getIonReaderPool(), nullptr);
    EXPECT_TRUE(storageIsReadOnly(book.get()));

    std::shared_ptr<IBookContent> content;
    ASSERT_EQ(book->getBookContent(content), 0);
    std::shared_ptr<IBookContent> again;
    ASSERT_EQ(book->getBookContent(again), 0);
    EXPECT_EQ(content, again);

    std::shared_ptr<BookNotifier> notifier;
    EXPECT_EQ(book->getBookNotifier(notifier), 0);
    EXPECT_NE(notifier, nullptr);
    std::shared_ptr<IEContent> interactive;
    EXPECT_EQ(book->getInteractiveContent(interactive), 17);
    EXPECT_EQ(interactive, nullptr);
    EXPECT_EQ(book->isNewContainerId(nullptr), 1);
    std::shared_ptr<ObjectCache> cache;
    EXPECT_EQ(book->getObjectCache(cache), 1);
    EXPECT_EQ(book->purgeObjectCache(0), 1);
}

TEST_F(DigitalBookTest, MissingFileLeavesAnEmptyBookInThePointer) {
    std::shared_ptr<IDigitalBook> book;
    std::string path = dir_.path() + "/absent";
    EXPECT_NE(openBook(book, path.c_str()), 0);
    ASSERT_NE(book, nullptr);
    std::shared_ptr<IBookContent> content;
    EXPECT_NE(book->getBookContent(content), 0);
    EXPECT_EQ(content, nullptr);
    std::shared_ptr<IBookStorage> storage;
    EXPECT_EQ(book->getBookStorage(storage), 1);
}

TEST_F(DigitalBookTest, FactoryIdsAreRegisteredSymbols) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kSmallBook, book), 0);
    std::shared_ptr<ObjectFactory> factory;
    ASSERT_EQ(book->getObjectFactory(factory), 0);
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<IVZTId> id;
        ASSERT_EQ(factory->newId("s", id), 0);
        std::string text;
        id->toString(text);
        EXPECT_EQ(text[0], 's');
        SymbolID symbol = 0;
        id->getSymbol(symbol);
        EXPECT_EQ(book->getSymbolTable()->stringToSymbol(text.c_str(), -1), symbol);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(DigitalBookTest, ResourceLocationsFoldCase) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kSmallBook, book), 0);
    auto* digital = static_cast<DigitalBook*>(book.get());
    auto content = digital->getContent();
    SymbolID r1 = content->registerSymbol("r1", -1), r2 = content->registerSymbol("r2", -1);
    SymbolID r3 = content->registerSymbol("r3", -1);
    ASSERT_EQ(book->addResourceLocation(r1, "Images/Cover.JPG"), 0);
    SymbolID found = 0;
    ASSERT_EQ(content->findResourceByLocation(found, "Images/Cover.JPG"), 0);
    EXPECT_EQ(found, r1);
    ASSERT_EQ(content->findResourceByLocation(found, "images/cover.jpg"), 0);
    EXPECT_EQ(found, r1);
    // A mixed-case registration never replaces; an all-lower-case one does.
    book->addResourceLocation(r2, "IMAGES/cover.jpg");
    ASSERT_EQ(content->findResourceByLocation(found, "images/cover.jpg"), 0);
    EXPECT_EQ(found, r1);
    book->addResourceLocation(r3, "images/cover.jpg");
    ASSERT_EQ(content->findResourceByLocation(found, "images/cover.jpg"), 0);
    EXPECT_EQ(found, r3);
    // A mixed-case text unknown to the table is looked up in lower case.
    ASSERT_EQ(content->findResourceByLocation(found, "Images/COVER.jpg"), 0);
    EXPECT_EQ(found, r3);
    EXPECT_EQ(content->findResourceByLocation(found, "missing.png"), 13);
    EXPECT_EQ(content->findResourceByLocation(found, nullptr), 13);
}

TEST_F(DigitalBookTest, ContentLooksUpSymbolsAndResourceIds) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kSmallBook, book), 0);
    std::shared_ptr<IBookContent> content;
    ASSERT_EQ(book->getBookContent(content), 0);
    SymbolID found = 0;
    EXPECT_EQ(content->lookupSymbol(found, "no-such-symbol"), 13);
    EXPECT_EQ(found, 0u);
    ASSERT_EQ(content->lookupSymbol(found, "c1"), 0);
    EXPECT_EQ(book->getSymbolTable()->getSymbolString(found), "c1");
    std::vector<SymbolID> ids;
    ASSERT_EQ(content->getResourceIds(ids), 0);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(book->getSymbolTable()->getSymbolString(ids[0]), "r1");
    EXPECT_EQ(book->getSymbolTable()->getSymbolString(ids[1]), "r2");
    std::vector<std::string> names;
    EXPECT_EQ(content->getObjectIdsOfType(qzSymbol("style"), names), 19);
}

TEST_F(DigitalBookTest, NullIdsAreRefused) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kSmallBook, book), 0);
    std::shared_ptr<IBookContent> content;
    ASSERT_EQ(book->getBookContent(content), 0);
    std::shared_ptr<IStyle> style;
    std::shared_ptr<IStructure> structure;
    std::shared_ptr<IDocSection> section;
    std::shared_ptr<IStoryLine> story;
    std::shared_ptr<IPathBundle> bundle;
    std::shared_ptr<IResource> resource;
    std::shared_ptr<IEmbeddedFont> font;
    std::shared_ptr<IAuxiliaryData> aux;
    EXPECT_EQ(content->getStyle(style, 0), 2);
    EXPECT_EQ(content->getStructure(structure, 0), 2);
    EXPECT_EQ(content->getDocSection(section, 0), 2);
    EXPECT_EQ(content->getStoryLine(story, 0), 2);
    EXPECT_EQ(content->getPathBundle(0, bundle), 2);
    EXPECT_EQ(content->getResource(resource, 0), 2);
    EXPECT_EQ(content->getEmbeddedFont(font, 0), 2);
    EXPECT_EQ(content->getAuxiliaryDataFor(0, aux), 2);
    // Fonts are built from fragments only for database books.
    EXPECT_EQ(content->getEmbeddedFont(font, qzSymbol("font")), 19);
}

TEST_F(DigitalBookTest, ContentNeedsTheFeaturesTheBookDeclares) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kSmallBook, book), 0);
    auto text = [&](char const* s) { return book->getStringTable()->registerString(s, -1); };
    auto feature = [&](int major, int minor) {
        std::shared_ptr<IFeature> out;
        createFeature(text("vzt.sdk"), text("tables"), out);
        out->setVersionInfo(std::make_shared<VersionInfo>(std::make_shared<Version>(major, minor)));
        return out;
    };
    std::shared_ptr<IContentFeatures> needed;
    ASSERT_EQ(book->getContentFeatures(needed), 0);
    ASSERT_EQ(needed->addFeature(feature(2, 0)), 0);

    auto old = std::make_shared<ContentFeatures>(book.get());
    old->addFeature(feature(1, 5));
    ASSERT_EQ(book->setSupportedFeatures(old, {}, nullptr), 0);
    std::shared_ptr<IBookContent> content;
    EXPECT_EQ(book->getBookContent(content), 18);
    EXPECT_EQ(content, nullptr);
    std::shared_ptr<IMetadata> metadata;
    EXPECT_EQ(book->getBookMetadata(metadata), 18);

    auto current = std::make_shared<ContentFeatures>(book.get());
    current->addFeature(feature(2, 3));
    ASSERT_EQ(book->setSupportedFeatures(current, {}, nullptr), 0);
    EXPECT_EQ(book->getBookContent(content), 0);
    EXPECT_NE(content, nullptr);
}

TEST_F(DigitalBookTest, StoredFeaturesWithVersionsAreReadWithTheContent) {
    // Reading a feature's version information asks the book for its version-info provider
    // while the book loads its features: the load must not hold the lock that answer takes.
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open("content_features::{features: [{namespace: \"n\", key: \"k\", "
                        "version_info: {version: {major_version: 2}}}]}\n" +
                            kSmallBook,
                        book),
              0);
    std::shared_ptr<IBookContent> content;
    ASSERT_EQ(book->getBookContent(content), 0);
    std::shared_ptr<IContentFeatures> features;
    ASSERT_EQ(book->getContentFeatures(features), 0);
    std::shared_ptr<IFeature> feature;
    auto text = [&](char const* s) { return book->getStringTable()->registerString(s, -1); };
    ASSERT_EQ(features->getFeature(text("n"), text("k"), feature), 0);
    ASSERT_TRUE(feature);
}

TEST_F(DigitalBookTest, TextBlockCacheKeepsTheTwoLatest) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open("content::{name: tA, content_list: [\"one\", \"two\"]}\n"
                        "content::{name: tB, content_list: [\"three\"]}\n"
                        "content::{name: tC, content_list: []}\n",
                        book),
              0);
    std::shared_ptr<IBookContent> content;
    ASSERT_EQ(book->getBookContent(content), 0);
    auto id = [&](char const* text) { return book->getSymbolTable()->stringToSymbol(text, -1); };
    std::shared_ptr<__TextBlock> a, again, b, c, later;
    ASSERT_EQ(content->getTextBlock(a, id("tA")), 0);
    EXPECT_EQ(a->getTextCount(), 2u);
    ASSERT_EQ(content->getTextBlock(again, id("tA")), 0);
    EXPECT_EQ(again, a);
    ASSERT_EQ(content->getTextBlock(b, id("tB")), 0);
    ASSERT_EQ(content->getTextBlock(c, id("tC")), 0);
    EXPECT_EQ(c->getTextCount(), 0u);
    ASSERT_EQ(content->getTextBlock(later, id("tA")), 0);
    EXPECT_NE(later, a);  // read again: only B and C were kept
    ASSERT_EQ(content->getTextBlock(again, id("tC")), 0);
    EXPECT_EQ(again, c);
    EXPECT_EQ(content->getTextBlock(again, 0), 2);
    EXPECT_EQ(content->getTextBlock(again, id("c1") ? id("c1") : 999999), 13);
}

TEST_F(DigitalBookTest, MetadataAndCategories) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kSmallBook, book), 0);
    // A book without metadata fragments gets empty objects.
    std::shared_ptr<IMetadata> metadata, again;
    ASSERT_EQ(book->getBookMetadata(metadata), 0);
    ASSERT_NE(metadata, nullptr);
    ASSERT_EQ(book->getBookMetadata(again), 0);
    EXPECT_EQ(metadata, again);
    std::shared_ptr<ICategorisedMetadata> title, other, otherAgain;
    ASSERT_EQ(book->getCategorisedMetadata("pruvet_title_metadata", title), 0);
    ASSERT_NE(title, nullptr);
    std::vector<qzds::ImmutableString> keys;
    title->getKeys(keys);
    EXPECT_TRUE(keys.empty());
    ASSERT_EQ(book->getCategorisedMetadata("made_up", other), 0);
    ASSERT_EQ(book->getCategorisedMetadata("made_up", otherAgain), 0);
    EXPECT_EQ(other, otherAgain);
    EXPECT_EQ(book->getCategorisedMetadata(nullptr, other), 17);
}

TEST_F(DigitalBookTest, ReadMetadataAndCategories) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open("metadata::{title: \"A Title\", language: \"en\"}\n", book), 0);
    std::shared_ptr<IMetadata> metadata;
    ASSERT_EQ(book->getBookMetadata(metadata), 0);
    qzds::ImmutableString title;
    ASSERT_EQ(metadata->getTitle(title), 0);
    EXPECT_TRUE(title == "A Title");
}

TEST_F(DigitalBookTest, ObjectsByIdNeedADatabaseBook) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kSmallBook, book), 0);
    std::shared_ptr<IVZTObject> object;
    EXPECT_EQ(book->getObjectById(nullptr, object), 38);
    EXPECT_EQ(book->getObjectById(std::make_shared<VZTIdBase>(0, book.get()), object), 38);
    SymbolID c1 = book->getSymbolTable()->stringToSymbol("c1", -1);
    EXPECT_EQ(book->getObjectById(std::make_shared<VZTIdBase>(c1, book.get()), object), 19);
    EXPECT_EQ(book->save(0), 1);  // not a database book
    std::shared_ptr<IDBStorage> database;
    EXPECT_EQ(book->getDatabaseStorage(database), 19);
    EXPECT_FALSE(book->isLocalDatabaseBook());
}

TEST_F(DigitalBookTest, AttachingAContainerNotifiesObservers) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kSmallBook, book), 0);
    struct Observer : IBookObserver {
        std::vector<int> events;
        void onBookEvent(int, int event, std::shared_ptr<__PropertyList>) override {
            events.push_back(event);
        }
    };
    auto observer = std::make_shared<Observer>();
    std::shared_ptr<BookNotifier> notifier;
    ASSERT_EQ(book->getBookNotifier(notifier), 0);
    ASSERT_EQ(notifier->addObserver(observer, {0}), 0);
    // The text storage takes no further containers; the observers still hear of it.
    EXPECT_NE(book->attachContainer("/nonexistent"), 0);
    EXPECT_EQ(observer->events, std::vector<int>{0});
}

}  // namespace
