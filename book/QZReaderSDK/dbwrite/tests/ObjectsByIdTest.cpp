// The objects of a database book by id and in its cache: found in the cache first and else
// recreated from the stored fragment of the type the database records for the id; marked
// deleted alone or with what they depend on; purged from the cache by mode.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "../../export/tests/support/WholeBook.h"
#include "support/ExportedDatabaseBook.h"
#include "../../storage/tests/support/DatabaseFixtures.h"
#include "model/DigitalBook.h"
#include "model/IVZTObject.h"
#include "model/ObjectCache.h"
#include "model/ObjectFactory.h"
#include "model/VZTIdBase.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/BookFactory.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

struct Stored {
    char const* type;
    char const* id;
};
// Objects of every kind the book keeps as fragments of their own.
Stored const kStored[] = {
    {"section", "c1"},
    {"storyline", "main"},
    {"style", "heading"},
    {"external_resource", "pic"},
    {"auxiliary_data", "main-ad"},
};

class ObjectsById : public dbwritetest::ExportedDatabaseBookTest {
  protected:
    std::shared_ptr<VZTIdBase> id(IDigitalBook& book, char const* text) {
        return std::make_shared<VZTIdBase>(book.getSymbolTable()->registerSymbol(text, -1), &book);
    }
    static std::shared_ptr<IVZTObject> byInfo(IDigitalBook& book, char const* type,
                                              char const* text) {
        ISymbolTable* table = book.getSymbolTable();
        auto info = std::make_shared<VZTObjectInfo>(table->registerSymbol(text, -1),
                                                    table->registerSymbol(type, -1));
        std::shared_ptr<IVZTObject> out;
        book.getObject(info, out);
        return out;
    }
    std::shared_ptr<IVZTObject> byInfo(char const* type, char const* text) {
        return byInfo(*book_, type, text);
    }
    std::string typeOf(IVZTObject& object) {
        unsigned length = 0;
        char const* text = book_->getSymbolTable()->symbolToString(object.getObjectType(), &length);
        return text ? std::string(text, length) : std::string();
    }
    std::string idOf(IVZTObject& object) {
        std::shared_ptr<IVZTId> objectId;
        std::string text;
        if (object.getVZTId(objectId) == 0 && objectId) objectId->toString(text);
        return text;
    }
    std::size_t cached() {
        std::shared_ptr<ObjectCache> cache;
        return book_->getObjectCache(cache) == 0 ? cache->size() : 0;
    }
    bool stored(char const* text) {
        return dbtest::cli(folder() / "book.vzb",
                           std::string("select count(*) from fragments where id = '") + text +
                               "'") == "1\n";
    }
};

TEST_F(ObjectsById, StoredObjectsAreFoundAndRecreatedByTheirId) {
    std::shared_ptr<ObjectFactory> factory;
    ASSERT_EQ(book_->getObjectFactory(factory), 0);
    for (Stored const& s : kStored) {
        SCOPED_TRACE(s.id);
        std::shared_ptr<IVZTObject> found, made;
        ASSERT_EQ(book_->getObjectById(id(*book_, s.id), found), 0);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(typeOf(*found), s.type);
        EXPECT_EQ(idOf(*found), s.id);
        ASSERT_EQ(factory->createObjectById(id(*book_, s.id), made), 0);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(typeOf(*made), s.type);
        EXPECT_EQ(idOf(*made), s.id);
        // The factory's object is a new one, read again from the store.
        EXPECT_NE(made, found);
    }
    // An id the store does not hold has no single recorded type.
    std::shared_ptr<IVZTObject> none;
    EXPECT_EQ(book_->getObjectById(id(*book_, "no_such_object"), none), 25);
    EXPECT_EQ(factory->createObjectById(id(*book_, "no_such_object"), none), 25);
    EXPECT_EQ(book_->getObjectById(nullptr, none), 38);
    EXPECT_EQ(none, nullptr);
}

// An object that lives only in the cache is found there; an edited stored object is found
// as edited, not as stored.
TEST_F(ObjectsById, TheCacheAnswersFirst) {
    std::shared_ptr<ObjectFactory> factory;
    ASSERT_EQ(book_->getObjectFactory(factory), 0);
    std::shared_ptr<IStyle> fresh;
    ASSERT_EQ(factory->createStyle(fresh), 0);
    auto freshObject = std::dynamic_pointer_cast<IVZTObject>(fresh);
    ASSERT_NE(freshObject, nullptr);
    ASSERT_EQ(freshObject->addToObjectCache(), 0);
    std::shared_ptr<IVZTObject> found;
    ASSERT_EQ(book_->getObjectById(id(*book_, idOf(*freshObject).c_str()), found), 0);
    EXPECT_EQ(found, freshObject);

    auto story = byInfo("storyline", "main");
    ASSERT_NE(story, nullptr);
    ASSERT_EQ(story->addToObjectCache(), 0);
    ASSERT_EQ(book_->getObjectById(id(*book_, "main"), found), 0);
    EXPECT_EQ(found, story);
}

// An object writes itself onto a stream as the book's save stores it.
TEST_F(ObjectsById, ObjectsWriteThemselvesOntoAStreamAsTheSaveStoresThem) {
    auto written = [](IVZTObject& object, bool binary, int& rc) {
        auto bytes = std::make_shared<std::vector<unsigned char>>();
        std::shared_ptr<qzio::__ISimpleOStream> stream =
            std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
        rc = object.serializeToStream(stream, binary);
        return std::string(bytes->begin(), bytes->end());
    };
    for (Stored const& s : kStored) {
        SCOPED_TRACE(s.id);
        auto object = byInfo(s.type, s.id);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->addToObjectCache(), 0);
        ASSERT_EQ(book_->save(0), 0);
        std::string const stored = dbtest::cli(
            folder() / "book.vzb",
            std::string("select payload_value from fragments where id = '") + s.id + "'");
        int rc = -1;
        std::string const text = written(*object, false, rc);
        ASSERT_EQ(rc, 0);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text + "\n", stored);
        std::string const binary = written(*object, true, rc);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(binary.substr(0, 4), std::string("\xE0\x01\x00\xEA", 4));
    }
    // Only the database-backed storage has the writers.
    auto fileStory = byInfo(*source_, "storyline", "main");
    ASSERT_NE(fileStory, nullptr);
    int rc = 0;
    EXPECT_EQ(written(*fileStory, false, rc), "");
    EXPECT_EQ(rc, 38);
}

TEST_F(ObjectsById, FileBooksHaveNoObjectsById) {
    std::shared_ptr<IVZTObject> found;
    EXPECT_EQ(source_->getObjectById(id(*source_, "main"), found), 19);
    std::shared_ptr<ObjectFactory> factory;
    ASSERT_EQ(source_->getObjectFactory(factory), 0);
    EXPECT_EQ(factory->createObjectById(id(*source_, "main"), found), 19);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(source_->purgeObjectCache(0), 1);
}

TEST_F(ObjectsById, MarkingDeletedTakesTheObjectOrAlsoWhatItDependsOn) {
    // Alone: only the story line is marked, and the next save removes only its fragment.
    auto story = byInfo("storyline", "aside");
    ASSERT_NE(story, nullptr);
    ASSERT_EQ(book_->markDeleted(story, false), 0);
    EXPECT_TRUE(story->isDeleted());
    EXPECT_EQ(cached(), 1u);
    ASSERT_EQ(book_->save(0), 0);
    EXPECT_FALSE(stored("aside"));
    EXPECT_TRUE(stored("c3"));

    // With dependencies: the section and everything it reaches.
    auto section = byInfo("section", "c1");
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(book_->markDeleted(section, true), 0);
    EXPECT_TRUE(section->isDeleted());
    auto main = byInfo("storyline", "main");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isDeleted());
    EXPECT_GT(cached(), 1u);
    ASSERT_EQ(book_->save(0), 0);
    EXPECT_FALSE(stored("c1"));
    EXPECT_FALSE(stored("main"));
    EXPECT_TRUE(stored("c2"));

    // A file book marks the object too, without a cache to keep it in.
    auto fileStory = byInfo(*source_, "storyline", "main");
    ASSERT_NE(fileStory, nullptr);
    EXPECT_EQ(source_->markDeleted(fileStory, false), 0);
    EXPECT_TRUE(fileStory->isDeleted());
    EXPECT_EQ(book_->markDeleted(nullptr, false), 17);
}

TEST_F(ObjectsById, PurgingKeepsWhatTheModeAsksFor) {
    struct Case {
        int mode;
        std::size_t left;  // of one modified, one deleted and one unchanged object
    } const cases[] = {{0, 0}, {1, 2}, {2, 3}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(book_->purgeObjectCache(0), 0);
        auto modified = byInfo("storyline", "main");
        auto deleted = byInfo("storyline", "second");
        auto unchanged = byInfo("style", "base");
        ASSERT_TRUE(modified && deleted && unchanged);
        ASSERT_EQ(modified->addToObjectCache(), 0);
        ASSERT_EQ(book_->markDeleted(deleted, false), 0);
        ASSERT_EQ(unchanged->addToObjectCache(), 0);
        unchanged->clearState();
        ASSERT_EQ(cached(), 3u);
        ASSERT_EQ(book_->purgeObjectCache(c.mode), 0);
        EXPECT_EQ(cached(), c.left);
        if (c.mode == 1) {
            std::shared_ptr<IVZTObject> found;
            ASSERT_EQ(book_->getObjectById(id(*book_, "main"), found), 0);
            EXPECT_EQ(found, modified);
        }
    }
    book_->visitObjectCache();
    EXPECT_EQ(cached(), 3u);
}

}  // namespace
