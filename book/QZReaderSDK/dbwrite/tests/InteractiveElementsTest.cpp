// Interactive elements of a database book: kinds and vocabulary, creation, saving into the
// element cache, commit into the database with the book's save, reading back after a
// reopen, deletion with purge; file books have none.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstdlib>

#include "../../export/tests/support/WholeBook.h"
#include "../../storage/tests/support/DatabaseFixtures.h"
#include "dbwrite/InteractiveElements.h"
#include "model/ObjectFactory.h"
#include "model/Resource.h"
#include "qzio/SimpleStreams.h"
#include "ionsdk/SymbolTable.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

// Numbers in the elements' own vocabulary. `kVideo` chooses the kind in `createObject` and shows
// up as `video::` in the stored payload; `kUri` is a property key.
constexpr SymbolID kVideo = 10;
constexpr SymbolID kUri = 23;

// Every test starts from a whole book exported into a database and opened from there, with
// `content_` obtained from `book_`. Both are replaced together, so content from an earlier opening
// is not used with a later book.
class InteractiveElements : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        std::shared_ptr<IDigitalBook> source;
        ASSERT_EQ(exporttest::openWholeBook(sourceDir_, source), 0);
        ASSERT_EQ(exporttest::exportToDatabaseBook(*source, folder().string()), 0);
        ASSERT_EQ(reopen(), 0);
    }
    void TearDown() override {
        content_.reset();
        book_.reset();
        BookFactory::terminate();
    }
    fs::path folder() const { return fs::path(storeDir_.path()) / "book"; }
    // The old content and book are let go before the new opening, so that what a test reads
    // afterwards comes from the database and not from objects left in memory. Returns the first
    // code that is not 0.
    int reopen() {
        content_.reset();
        book_.reset();
        if (int rc = BookFactory::getBook(folder().string().c_str(), book_); rc != 0) return rc;
        return book_->getInteractiveContent(content_);
    }
    // Text values are resolved through the content's string table. A missing property and a value
    // without text give different markers, so a failed comparison shows which of the two happened.
    std::string uriOf(IInteractiveElement& element) {
        PropertyValue value;
        if (element.getProperty(kUri, value) != 0) return "<none>";
        std::shared_ptr<qzds::IStringTable> strings;
        content_->getStringTable(strings);
        int length = 0;
        char const* text = value.asRawString(strings.get(), length);
        return text ? std::string(text, static_cast<std::size_t>(length)) : "<no text>";
    }

    exporttest::TempDir sourceDir_, storeDir_;
    std::shared_ptr<IDigitalBook> book_;
    std::shared_ptr<IEContent> content_;
};

TEST_F(InteractiveElements, KindsAndVocabulary) {
    std::string name;
    ASSERT_EQ(content_->getNamespace(name), 0);
    EXPECT_EQ(name, "iesdk");
    std::vector<std::shared_ptr<ICoreObjectType>> kinds;
    ASSERT_EQ(content_->getObjectTypes(kinds), 0);
    std::vector<std::string> names;
    for (auto const& kind : kinds) names.push_back(kind->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"video", "audio", "button", "scrollable",
                                               "slideshow", "webview"}));
    unsigned length = 0;
    // 126 is the last symbol of the vocabulary, which is why 127 is refused below. `createObject`
    // goes by that range and not by the list of kinds: 16 is accepted although "zoomable" is not
    // among the six names.
    char const* last = interactiveElementSymbols()->symbolToString(126, &length);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(last, length), "first_frame");
    std::shared_ptr<IInteractiveElement> element;
    EXPECT_EQ(content_->createObject(16, element), 0);  // "zoomable": a name, not a kind
    EXPECT_EQ(content_->createObject(127, element), 21);
}

TEST_F(InteractiveElements, SavedElementsAreCommittedAndReadBack) {
    std::shared_ptr<IInteractiveElement> element, unsaved;
    ASSERT_EQ(content_->createObject(kVideo, element), 0);
    // This one is never added to the object cache, so the book's save passes it by and its id
    // finds nothing after the reopen.
    ASSERT_EQ(content_->createObject(kVideo, unsaved), 0);
    std::shared_ptr<qzds::IStringTable> strings;
    content_->getStringTable(strings);
    char const uri[] = "media/clip.mp4";
    // The length is passed explicitly and leaves out the terminating zero: "media/clip.mp4" has 14
    // characters.
    ASSERT_EQ(element->setProperty(kUri, PropertyValue::fromString(strings.get(), uri, 14)), 0);
    ASSERT_EQ(element->addToObjectCache(), 0);
    EXPECT_TRUE(element->isModified());
    std::shared_ptr<ICoreObjectID> id, unsavedId;
    element->getID(id);
    unsaved->getID(unsavedId);
    ASSERT_EQ(book_->save(0), 0);
    EXPECT_TRUE(element->isUnchanged());
    std::string const stored =
        dbtest::cli(folder() / "book.vzb",
                    "select payload_value from fragments where id = '" + id->toString() + "'");
    EXPECT_NE(stored.find("video::"), std::string::npos) << stored;
    // QZ_SEED_DIR: where the stored element is copied as a seed for the element fuzzer.
    char const* seeds = std::getenv("QZ_SEED_DIR");
    // The folder is pasted into a quoted SQL text, where a single quote would end the literal
    // early, so such a path skips the copy. With the variable unset the test writes no seed.
    if (seeds && std::string(seeds).find('\'') == std::string::npos) {
        dbtest::cli(folder() / "book.vzb", std::string("select writefile('") + seeds +
                                               "/element', payload_value) from fragments where "
                                               "id = '" +
                                               id->toString() + "'");
    }
    // A second commit with nothing changed writes nothing.
    EXPECT_EQ(content_->commit(false), 0);

    ASSERT_EQ(reopen(), 0);
    std::shared_ptr<IInteractiveElement> again;
    // The id object outlives the reopen because the test holds it; the element itself has to be
    // rebuilt from its stored fragment.
    ASSERT_EQ(content_->getObject(id, again), 0);
    EXPECT_EQ(uriOf(*again), uri);
    EXPECT_NE(content_->getObject(unsavedId, again), 0);

    // Deleted and committed with purge: gone from the database and the cache.
    ASSERT_EQ(content_->getObject(id, again), 0);
    // `setDeleted` only marks the element. It takes part in the commit once it is added to the
    // cache again, and the fragment is removed by that commit.
    again->setDeleted();
    ASSERT_EQ(again->addToObjectCache(), 0);
    ASSERT_EQ(content_->commit(true), 0);
    EXPECT_EQ(dbtest::cli(folder() / "book.vzb",
                          "select count(*) from fragments where id = '" + id->toString() + "'"),
              "0\n");
    std::shared_ptr<IInteractiveElement> gone;
    EXPECT_NE(content_->getObject(id, gone), 0);
}

// A selective save names elements by their id texts: only those are written.
TEST_F(InteractiveElements, ASelectiveSaveWritesOnlyTheListedElements) {
    std::shared_ptr<qzds::IStringTable> strings;
    content_->getStringTable(strings);
    std::shared_ptr<IInteractiveElement> listed, other;
    std::shared_ptr<ICoreObjectID> listedId, otherId;
    // Both elements are prepared in the same way, so being listed is the only difference between
    // them when the save runs.
    for (auto* element : {&listed, &other}) {
        ASSERT_EQ(content_->createObject(kVideo, *element), 0);
        ASSERT_EQ(
            (*element)->setProperty(kUri, PropertyValue::fromString(strings.get(), "a.mp4", 5)), 0);
        ASSERT_EQ((*element)->addToObjectCache(), 0);
    }
    listed->getID(listedId);
    other->getID(otherId);
    // The second list takes the element ids. The unlisted element stays modified, so its change is
    // still pending after this save.
    ASSERT_EQ(book_->saveObjects({}, {listedId->toString()}, 0), 0);
    EXPECT_TRUE(listed->isUnchanged());
    EXPECT_TRUE(other->isModified());
    auto count = [&](std::shared_ptr<ICoreObjectID> const& id) {
        return dbtest::cli(folder() / "book.vzb",
                           "select count(*) from fragments where id = '" + id->toString() + "'");
    };
    EXPECT_EQ(count(listedId), "1\n");
    EXPECT_EQ(count(otherId), "0\n");

    // Deleted and listed: its fragment goes.
    listed->setDeleted();
    ASSERT_EQ(listed->addToObjectCache(), 0);
    ASSERT_EQ(book_->saveObjects({}, {listedId->toString()}, 0), 0);
    EXPECT_EQ(count(listedId), "0\n");
}

TEST_F(InteractiveElements, DiscardForgetsPendingChanges) {
    // Adding a new element makes it pending and removing it takes that back, leaving it unchanged.
    // The second removal returns 13 because the cache no longer holds it.
    std::shared_ptr<IInteractiveElement> element;
    ASSERT_EQ(content_->createObject(kVideo, element), 0);
    ASSERT_EQ(element->addToObjectCache(), 0);
    ASSERT_EQ(element->removeFromObjectCache(), 0);
    EXPECT_TRUE(element->isUnchanged());
    EXPECT_EQ(element->removeFromObjectCache(), 13);
}

// A resource whose format is `pobject` names an element by its location: reading it gives
// the element as it stands in memory, unsaved edits included; an element the book does not
// hold in memory is read from the storage like any other resource.
TEST_F(InteractiveElements, APobjectResourceReadsItsElementFromMemory) {
    std::shared_ptr<IInteractiveElement> element;
    ASSERT_EQ(content_->createObject(kVideo, element), 0);
    std::shared_ptr<qzds::IStringTable> strings;
    content_->getStringTable(strings);
    ASSERT_EQ(element->setProperty(kUri, PropertyValue::fromString(strings.get(), "saved.mp4", 9)),
              0);
    ASSERT_EQ(element->addToObjectCache(), 0);
    ASSERT_EQ(book_->save(0), 0);
    // From here the database holds "saved.mp4" and memory holds "edited.mp4", so the uri in the
    // bytes read tells where they came from.
    ASSERT_EQ(element->setProperty(kUri, PropertyValue::fromString(strings.get(), "edited.mp4", 10)),
              0);
    ASSERT_EQ(element->addToObjectCache(), 0);
    std::shared_ptr<ICoreObjectID> id;
    element->getID(id);

    std::shared_ptr<ObjectFactory> factory;
    ASSERT_EQ(book_->getObjectFactory(factory), 0);
    // Builds resources with the same location that differ only in the `format` property, so a
    // difference in what they read can only come from `pobject`.
    auto resourceAt = [&](bool pobject) {
        std::shared_ptr<IResource> resource;
        EXPECT_EQ(factory->createResource(resource, nullptr), 0);
        std::string const location = id->toString();
        resource->setProperty(qzSymbol("location"),
                              PropertyValue::fromString(book_->getStringTable(), location.c_str(),
                                                        static_cast<int>(location.size())));
        if (pobject) {
            resource->setProperty(qzSymbol("format"), PropertyValue::fromSymbol(qzSymbol("pobject")));
        }
        return resource;
    };
    // A failure is returned as text, such as "<13>" for code 13, so it appears in the message of
    // the failing check. The buffer is sized from the stream's length, and the stream is set back
    // to its start before reading.
    auto read = [](IResource& resource) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        int rc = resource.getResourceStream(stream);
        if (rc != 0) return "<" + std::to_string(rc) + ">";
        std::string bytes(static_cast<std::size_t>(stream->dataLength()), '\0');
        stream->seekAbsolute(0);
        stream->readBytes(reinterpret_cast<unsigned char*>(bytes.data()),
                          static_cast<unsigned>(bytes.size()));
        return bytes;
    };
    auto pobject = resourceAt(true);
    std::string const fromMemory = read(*pobject);
    EXPECT_NE(fromMemory.find("video::"), std::string::npos) << fromMemory;
    EXPECT_NE(fromMemory.find("edited.mp4"), std::string::npos) << fromMemory;
    std::shared_ptr<IESerializer> serializer;
    ASSERT_EQ(content_->getSerializer(serializer), 0);
    // Passed in empty: the serializer supplies the stream itself and hands it back through this
    // pointer.
    std::shared_ptr<qzio::__ISimpleOStream> none;
    ASSERT_EQ(serializer->serialize(element, none), 0);
    ASSERT_NE(none, nullptr);

    // Out of memory, both resources read what the storage holds under the location.
    ASSERT_EQ(book_->purgeObjectCache(0), 0);
    // The same `pobject` resource is read again, so it has to look for its element at each read
    // and not keep the one it found before. The test still holds `element` with its edit, but
    // being out of the cache it is no longer found, and the unsaved uri is absent.
    EXPECT_EQ(read(*pobject), read(*resourceAt(false)));
    EXPECT_EQ(read(*pobject).find("edited.mp4"), std::string::npos);
}

TEST_F(InteractiveElements, FileBooksHaveNone) {
    std::shared_ptr<IDigitalBook> source;
    ASSERT_EQ(exporttest::openWholeBook(sourceDir_, source), 0);
    std::shared_ptr<IEContent> none;
    // The book opened here is the source itself, not its database export, so asking for
    // interactive content returns 17 instead of an empty content object.
    EXPECT_EQ(source->getInteractiveContent(none), 17);
}

}  // namespace
