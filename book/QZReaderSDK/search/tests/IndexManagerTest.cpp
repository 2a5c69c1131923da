// Index identifiers and their name rules, search results, and the index manager of a book
// kept in a database storage: listing, dropping and planning lookups through indexes.
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <map>
#include <set>

#include "MemoryBookStorage.h"
#include "model/ObjectCache.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/VZTObject.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/Condition.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "search/IndexIdentifier.h"
#include "search/IndexManager.h"
#include "search/SearchManager.h"
#include "search/SearchResult.h"
#include "storage/BookFactory.h"
#include "storage/LocalDBStorage.h"
#include "storage/NoteFragment.h"
#include "storage/TDXStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

// A model object with a property map.
class PlainObject : public VZTObject {
  public:
    PlainObject(IDigitalBook* book, SymbolID type) : VZTObject(book), type_(type) {}
    SymbolID getObjectType() override { return type_; }
    int getDependencies(VZTObjectInfoList&) override { return 0; }
    // Serialising is refused with 19: tests hand these objects over through the book's map or its
    // cache, and the fragments stored beside them carry an empty payload.
    int serialize(std::shared_ptr<IonWriter>&, bool) override { return 19; }
    // Setting a name again replaces its value, so a test can change an object that is already in
    // the book's map.
    int setProperty(PropertyName name, PropertyValue const& value) override {
        properties_[name] = value;
        return 0;
    }
    // Answers 13 for a name that was not set and leaves `out` as it was. The whole-book searches
    // meet this case when they ask for a property an object lacks.
    int getProperty(PropertyName name, PropertyValue& out) override {
        auto found = properties_.find(name);
        if (found == properties_.end()) return 13;
        out = found->second;
        return 0;
    }

  private:
    SymbolID type_;
    std::map<PropertyName, PropertyValue> properties_;
};

// A book over a database storage, with only what the index manager asks of a book.
class DatabaseBook : public IDigitalBook {
  public:
    // Makes a temporary directory of its own, the percent signs being replaced by random hex
    // digits, so that fixtures running side by side do not share a file. The database has to be
    // open before the storage is made over it. The status codes are dropped here, and SetUp looks
    // at `storage_` instead.
    DatabaseBook() {
        dir_ = fs::temp_directory_path() / fs::unique_path("indexes-%%%%-%%%%");
        fs::create_directories(dir_);
        LocalDBStorage::open(database_, dir_ / "book.vzb", "book", DBStorageConfig(), 3,
                             "QZCustomVfs");
        TDXStorage::create(storage_, "book", database_, 2);
    }
    // Releases the storage before the database it works on, and both before the directory goes,
    // because some platforms refuse to delete a file that is still open. A test that keeps its own
    // pointers to them has to let go of these first.
    ~DatabaseBook() override {
        storage_.reset();
        database_.reset();
        fs::remove_all(dir_);
    }
    int getBookMetadata(std::shared_ptr<IMetadata>&) override { return 13; }
    int getCategorisedMetadata(char const*, std::shared_ptr<ICategorisedMetadata>&) override {
        return 13;
    }
    int getBookStorage(std::shared_ptr<IBookStorage>& out) override {
        out = storage_;
        return 0;
    }
    int getBookContent(std::shared_ptr<IBookContent>&) override { return 1; }
    int getBookPositionInfo(std::shared_ptr<IBookPositionInfo>&) override { return 1; }
    int getBookNavigationInfo(std::shared_ptr<IBookNavigationInfo>&) override { return 1; }
    // Both tables belong to the storage, so a symbol number is valid for the book whose storage
    // registered it and must not be carried over to another book.
    ISymbolTable* getSymbolTable() override { return storage_->getSymbolTable(); }
    qzds::IStringTable* getStringTable() override { return storage_->getStringTable(); }
    int getDatabaseStorage(std::shared_ptr<IDBStorage>& out) override {
        out = database_;
        return 0;
    }
    // Looks only at `info->id`, in the map that the test fills. A fragment in the database without
    // an entry here cannot be loaded and gives 13.
    int getObject(std::shared_ptr<VZTObjectInfo> const& info,
                  std::shared_ptr<IVZTObject>& out) override {
        auto found = objects_.find(info->id);
        if (found == objects_.end()) return 13;
        out = found->second;
        return 0;
    }

    // Hands out the same cache at each call, so what a test puts in or purges is what the next
    // search sees.
    int getObjectCache(std::shared_ptr<ObjectCache>& out) override {
        out = cache_;
        return 0;
    }

    // The objects that count as stored. For a whole-book search to test one, it needs an entry
    // here to be loaded from and a fragment of the same id in the database to be listed by.
    std::map<SymbolID, std::shared_ptr<IVZTObject>> objects_;
    std::shared_ptr<ObjectCache> cache_ = std::make_shared<ObjectCache>();

    fs::path dir_;
    std::shared_ptr<IDBStorage> database_;
    std::shared_ptr<IBookStorage> storage_;
};

// Gives each test a new book on an empty database. The factory is initialised before the book is
// made and terminated only after the book is gone, since the book's storage lives between these
// two calls. The `symbol` helper registers texts in the table of `book_`, so a test with a book of
// its own has to register them there.
class IndexManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        book_ = std::make_shared<DatabaseBook>();
        // Stops the test here if the book's constructor could not open its database or storage,
        // before a null pointer is used.
        ASSERT_TRUE(book_->storage_);
    }
    void TearDown() override {
        // The test's book has to go before the factory is terminated.
        book_.reset();
        BookFactory::terminate();
    }
    // Registering a text again returns the number it already has; tests rely on this when they
    // call it twice with the same text, as with the keys of `objects_`.
    SymbolID symbol(char const* text) { return book_->getSymbolTable()->registerSymbol(text, 0); }
    std::shared_ptr<DatabaseBook> book_;
};

// Of these texts only `head_words` tells the two rules apart: its underscore is fine in a name but
// not in a namespace. A digit, a hyphen, an empty text and letters beyond ASCII are refused by
// both.
TEST(IndexNamesTest, NamespacesAreLettersAndNamesMayHoldUnderscores) {
    struct Case {
        char const* text;
        bool isNamespace;
        bool isName;
    } const cases[] = {
        {"dict", true, true},  {"head_words", false, true}, {"dict2", false, false},
        {"a-b", false, false}, {"", false, false},          {"\xc3\xa9t\xc3\xa9", false, false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(isIndexNamespace(c.text), c.isNamespace) << c.text;
        EXPECT_EQ(isIndexName(c.text), c.isName) << c.text;
    }
}

TEST(SearchResultTest, AddingRewindsAndClearingEmpties) {
    SearchResult result;
    auto a = std::make_shared<CoreObjectID>("a");
    auto b = std::make_shared<CoreObjectID>("b");
    result.add(a);
    result.add(b);
    std::shared_ptr<ICoreObjectID> out;
    result.next(out);
    result.next(out);
    EXPECT_FALSE(result.hasNext());
    // `out` still holds `b` from the call before, so this shows that stepping past the end empties
    // the pointer instead of leaving the old id in it.
    result.next(out);
    EXPECT_FALSE(out);
    result.add(a);
    EXPECT_TRUE(result.hasNext());
    result.next(out);
    EXPECT_EQ(out, a);
    // The second `a` counts on its own: a result keeps duplicates, so whoever adds ids has to see
    // to it that an id is added once.
    EXPECT_EQ(result.size(), 3);
    EXPECT_EQ(result.clear(), 0);
    EXPECT_FALSE(result.hasNext());
    EXPECT_EQ(result.size(), 0);
    // The interface can be instantiated by itself; its defaults answer 15 where a status or size
    // is asked for.
    ISearchResult plain;
    EXPECT_EQ(plain.size(), 15);
}

TEST_F(IndexManagerTest, IdentifiersNameTheirPropertyInTheBook) {
    std::shared_ptr<IIndexIdentifier> index;
    std::shared_ptr<IDigitalBook> book = book_;
    SymbolID headword = symbol("headword");
    // The property goes in as a symbol number and is kept as its text, `headword`. Reading it back
    // turns the text into a number again through the book's symbol table, which is why
    // `getProperty` needs a book and answers 38 without one.
    ASSERT_EQ(IIndexIdentifier::getInstance(index, book, "dict", "head_words",
                                            static_cast<ElementTypeExt>(headword)),
              0);
    EXPECT_EQ(index->getNamespace(), "dict");
    EXPECT_EQ(static_cast<IndexIdentifier&>(*index).getPropertyName(), "headword");
    ElementTypeExt property{};
    EXPECT_EQ(index->getProperty(book, property), 0);
    EXPECT_EQ(static_cast<SymbolID>(property), headword);
    EXPECT_EQ(index->getProperty(nullptr, property), 38);
    // One fault in each case: an underscore in the namespace, a hyphen in the name, and the symbol
    // number zero. The zero is written as a SymbolID so that the three tuples have one type, which
    // the braced list requires.
    for (auto [ns, name, id] :
         {std::tuple{"di_ct", "a", headword}, std::tuple{"dict", "a-b", headword},
          std::tuple{"dict", "a", SymbolID{0}}}) {
        EXPECT_EQ(
            IIndexIdentifier::getInstance(index, book, ns, name, static_cast<ElementTypeExt>(id)),
            34);
    }
}

TEST_F(IndexManagerTest, IndexesAreListedPlannedAndDropped) {
    IndexManager manager(book_.get());
    IndexTable table;
    // No index has been created yet, but the empty namespace already lists the built-in one over
    // the object type.
    ASSERT_EQ(manager.getIndexes("", table), 0);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at(IndexManager::kTypeProperty)->getIndexName(), "fragment_properties");
    EXPECT_EQ(manager.getIndexes("di_ct", table), 34);

    auto words = std::make_shared<IndexIdentifier>("dict", "words", "headword");
    // The index is created through the storage and not through the manager, so the manager has to
    // learn of it from the storage's list.
    ASSERT_EQ(book_->storage_->createPropertyIndex(words), 0);
    table.clear();
    ASSERT_EQ(manager.getIndexes("dict", table), 0);
    SymbolID headword = symbol("headword");
    ASSERT_EQ(table.count(headword), 1u);

    // One constraint with an index, one without, one whose text is empty.
    auto* strings = book_->getStringTable();
    Constraints constraints{
        {headword, PropertyValue::fromString(strings, "apple", 5)},
        {symbol("color"), PropertyValue::fromString(strings, "red", 3)},
    };
    std::vector<IndexQuery> queries;
    bool all = true;
    // A constraint without an index is not an error at this level: the call returns 0, plans the
    // query for `headword` and reports the gap for `color` by setting `all` to false. What to make
    // of the gap is left to the caller.
    ASSERT_EQ(manager.resolveLookups("dict", constraints, queries, all), 0);
    EXPECT_FALSE(all);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].value, "apple");
    EXPECT_EQ(queries[0].matchCriteria, kMatchEqual);
    constraints.pop_back();
    constraints.push_back({headword, PropertyValue::fromString(strings, "", 0)});
    queries.clear();
    // Two constraints on `headword` now give a single query while `all` is true: the one with the
    // empty text adds no lookup, yet it does not count as lacking an index.
    ASSERT_EQ(manager.resolveLookups("dict", constraints, queries, all), 0);
    EXPECT_TRUE(all);
    EXPECT_EQ(queries.size(), 1u);
    queries.clear();
    // `all` was true before this call and comes back false, so an empty set of constraints is not
    // reported as answered by the indexes. A caller cannot mistake it for a search that found
    // nothing.
    ASSERT_EQ(manager.resolveLookups("dict", {}, queries, all), 0);
    EXPECT_FALSE(all);

    // A type constraint goes to the built-in index of the empty namespace.
    queries.clear();
    ASSERT_EQ(manager.resolveLookups(
                  "", {{IndexManager::kTypeProperty, PropertyValue::fromSymbol(symbol("section"))}},
                  queries, all),
              0);
    ASSERT_EQ(queries.size(), 1u);
    // The constraint held a symbol, but the lookup carries its text, since the rows of an index
    // are keyed by text.
    EXPECT_EQ(queries[0].value, "section");

    // Dropping an index that does not exist succeeds, whereas a malformed name gives 34, as the
    // last check shows.
    EXPECT_EQ(manager.dropIndex("dict", "other"), 0);
    ASSERT_EQ(manager.dropIndex("dict", "words"), 0);
    table.clear();
    ASSERT_EQ(manager.getIndexes("dict", table), 0);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(manager.dropIndex("dict", "a-b"), 34);
}

// A manager keeps the table of the indexes it planned with while the store lists the same ones
// (a read-only store inside a read scope keeps its list until the file changes): indexes
// another connection adds or drops between two scopes are planned with at once.
TEST_F(IndexManagerTest, AKeptTableFollowsTheIndexesTheStoreLists) {
    auto words = std::make_shared<IndexIdentifier>("dict", "words", "headword");
    ASSERT_EQ(book_->storage_->createPropertyIndex(words), 0);
    // These two copies keep the first, writable connection alive. They must be taken before the
    // book's own members are replaced below, or that connection would be closed.
    const std::shared_ptr<IBookStorage> writer = book_->storage_;
    const std::shared_ptr<IDBStorage> writerDatabase = book_->database_;
    // From here on the book reads the same file through a second, read-only connection, so changes
    // made by `writer` reach it as those of another connection would.
    ASSERT_EQ(LocalDBStorage::open(book_->database_, book_->dir_ / "book.vzb", "book",
                                   DBStorageConfig(), kOpenReadOnly, "QZCustomVfs"),
              0);
    ASSERT_EQ(TDXStorage::create(book_->storage_, "book", book_->database_, 2), 0);
    // One manager serves all the calls below. A new one for each call would have no table from an
    // earlier planning, and there would be nothing to test.
    IndexManager manager(book_.get());
    auto planned = [&] {
        // The scope covers both the listing and the planning and ends when the lambda returns, so
        // the writer's changes fall between two scopes and not inside one.
        const DBReadScope reading(book_->database_);
        IndexTable table;
        EXPECT_EQ(manager.getIndexes("dict", table), 0);
        // A sorted set makes the text independent of the order in which the table is walked:
        // `tags:tag` comes before `words:headword`.
        std::set<std::string> names;
        for (auto const& [property, index] : table) {
            names.insert(index->getIndexName() + ":" +
                         book_->getSymbolTable()->getSymbolString(property));
        }
        std::vector<IndexQuery> queries;
        bool all = false;
        EXPECT_EQ(manager.resolveLookups(
                      "dict",
                      {{symbol("headword"),
                        PropertyValue::fromString(book_->getStringTable(), "apple", 5)}},
                      queries, all),
                  0);
        std::string text = all ? "headword indexed;" : "headword not indexed;";
        for (auto const& name : names) text += " " + name;
        return text;
    };
    EXPECT_EQ(planned(), "headword indexed; words:headword");
    // The same call with nothing changed in between: the second planning has to agree with the
    // first when the kept table is used again.
    EXPECT_EQ(planned(), "headword indexed; words:headword");
    ASSERT_EQ(writer->createPropertyIndex(std::make_shared<IndexIdentifier>("dict", "tags", "tag")),
              0);
    // The new index has to show up in the listing without disturbing the lookup for `headword`,
    // which still goes through `words`.
    EXPECT_EQ(planned(), "headword indexed; tags:tag words:headword");
    ASSERT_EQ(writer->dropPropertyIndex(words), 0);
    // With `words` dropped, `headword` has no index left. A manager still planning from its old
    // table would report it as indexed here.
    EXPECT_EQ(planned(), "headword not indexed; tags:tag");
    EXPECT_EQ(planned(), "headword not indexed; tags:tag");
}

// An index identifier of a kind derived from ours, counting how often it is asked for its
// property.
class CountingIdentifier : public IndexIdentifier {
  public:
    using IndexIdentifier::getProperty;
    using IndexIdentifier::IndexIdentifier;
    // Counts the question and then answers as the base does, so the planning runs as usual and
    // only the count is added.
    int getProperty(IDigitalBook const* book, ElementTypeExt& property) const override {
        ++asked;
        return IndexIdentifier::getProperty(book, property);
    }
    // Mutable because the counting happens in a const method.
    mutable int asked = 0;
};

// A book whose storage lists the same identifiers every time, as a store that cannot change.
class ListingBook : public DatabaseBook {
  public:
    class Listing : public fragtest::MemoryBookStorage {
      public:
        // Ignores the namespace and returns the same pointers at each call, so to the manager the
        // list looks unchanged.
        int listPropertyIndexesFor(std::string const&,
                                   std::vector<std::shared_ptr<IIndexIdentifier>>& out) override {
            out = indexes;
            return 0;
        }
        std::vector<std::shared_ptr<IIndexIdentifier>> indexes;
    };
    // Only the storage given to the manager is replaced. The symbol and string tables still come
    // from the database storage of the base class.
    int getBookStorage(std::shared_ptr<IBookStorage>& out) override {
        out = listing;
        return 0;
    }
    std::shared_ptr<Listing> listing = std::make_shared<Listing>();
};

// Identifiers of another kind may answer otherwise another time: each planning asks them for
// their properties again, even while the store lists the same ones.
TEST_F(IndexManagerTest, IdentifiersOfAnotherKindAreAskedAtEveryPlanning) {
    auto book = std::make_shared<ListingBook>();
    auto words = std::make_shared<CountingIdentifier>("dict", "words", "headword");
    book->listing->indexes = {words};
    IndexManager manager(book.get());
    // Registered in the table of this book, not with the fixture's `symbol`, which would give a
    // number from the table of `book_`.
    const SymbolID headword = book->getSymbolTable()->registerSymbol("headword", 0);
    for (int planning = 1; planning <= 3; ++planning) {
        std::vector<IndexQuery> queries;
        bool all = false;
        ASSERT_EQ(
            manager.resolveLookups(
                "dict", {{headword, PropertyValue::fromString(book->getStringTable(), "apple", 5)}},
                queries, all),
            0);
        EXPECT_TRUE(all);
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries.front().index, words);
        // The count has to rise by exactly one with each planning. If the manager reused the
        // properties it had read the first time, it would stay at 1 and the second round would
        // fail.
        EXPECT_EQ(words->asked, planning);
    }
}

TEST_F(IndexManagerTest, ValueTexts) {
    std::string text = "kept";
    // A null value answers 1 and leaves the text alone, as the check for `kept` shows, so callers
    // must look at the status before they use the text.
    EXPECT_EQ(propertyValueText(*book_, PropertyValue(), text), 1);
    EXPECT_EQ(text, "kept");
    // A number is not converted to digits but refused with 15. This is the status that stops the
    // creation of an index over such values.
    EXPECT_EQ(propertyValueText(*book_, PropertyValue::fromUnsignedInt(3), text), 15);
    ASSERT_EQ(propertyValueText(*book_, PropertyValue::fromSymbol(symbol("word")), text), 0);
    EXPECT_EQ(text, "word");
    ASSERT_EQ(propertyValueText(*book_, PropertyValue::fromString("inline", 6), text), 0);
    EXPECT_EQ(text, "inline");
}

// Walks the result to its end and leaves the cursor there, so a second call on the same result
// gives nothing until an id is added. The ids come in the order of the result; tests that expect
// several sort them first.
std::vector<std::string> idTexts(ISearchResult& result) {
    std::vector<std::string> out;
    while (result.hasNext()) {
        std::shared_ptr<ICoreObjectID> id;
        result.next(id);
        std::string text;
        id->toString(text);
        out.push_back(text);
    }
    return out;
}

TEST_F(IndexManagerTest, CriteriaKeepTheirConstraints) {
    SearchCriteria criteria(book_.get());
    auto* strings = book_->getStringTable();
    auto color = static_cast<ElementTypeExt>(symbol("color"));
    EXPECT_EQ(criteria.appendANDConstraint(color, PropertyValue::fromString(strings, "red", 3), 0),
              0);
    EXPECT_EQ(criteria.appendANDConstraint(color, PropertyValue::fromString(strings, "blue", 4), 0),
              0);
    // A prefix match needs text to compare, so a number is refused with 19 when the constraint is
    // added, not later in the search.
    EXPECT_EQ(criteria.appendANDConstraint(color, PropertyValue::fromUnsignedInt(3), 1), 19);
    // The name under which the conditions themselves are handed on is reserved. A caller's
    // property of that name would clash with them, so it is refused.
    EXPECT_EQ(criteria.appendANDConstraint(
                  static_cast<ElementTypeExt>(SearchCriteria::kParameterList), PropertyValue(), 0),
              19);
    EXPECT_EQ(criteria.appendANDConstraint(std::shared_ptr<ICoreObjectID>()), 38);
    EXPECT_EQ(criteria.appendANDConstraint(std::make_shared<CoreObjectType>("section")), 0);
    EXPECT_EQ(criteria.appendANDConstraint(color, PropertyValue::fromString(strings, "bl", 2), 1),
              0);
    Constraints constraints;
    criteria.asPropertyVector(constraints);
    // Four constraints were accepted but only two entries come out, because those kept as
    // conditions are packed into one list under `kParameterList`. That list holds two of them.
    ASSERT_EQ(constraints.size(), 2u);
    std::vector<PropertyValue> conditions;
    for (auto const& [name, value] : constraints) {
        if (name == SearchCriteria::kParameterList) value.asListCopy(conditions);
    }
    EXPECT_EQ(conditions.size(), 2u);
    // A limit of zero is refused with 38, and the earlier setting, no limit, stays in force.
    EXPECT_EQ(criteria.setResultLimit(0), 38);
    EXPECT_EQ(criteria.getResultLimit(), SearchCriteria::kNoLimit);
    criteria.clear();
    constraints.clear();
    criteria.asPropertyVector(constraints);
    EXPECT_TRUE(constraints.empty());
}

TEST_F(IndexManagerTest, SearchesGoThroughTheIndexes) {
    auto words = std::make_shared<IndexIdentifier>("dict", "words", "headword");
    ASSERT_EQ(book_->storage_->createPropertyIndex(words), 0);
    for (char const* id : {"c1", "c2", "c3"}) symbol(id);
    // Each pair is a value and the id it belongs to. `c3` has two values, one of them `Apple`,
    // which the prefix `ap` must not find: prefixes are matched with regard to case.
    ASSERT_EQ(book_->storage_->updatePropertyIndex(
                  words, {{"apple", "c1"}, {"apricot", "c2"}, {"banana", "c3"}, {"Apple", "c3"}}),
              0);
    // The manager keeps a plain pointer to this mutex, so the mutex is declared first and outlives
    // it.
    std::mutex indexMutex;
    SearchManager manager(book_.get(), &indexMutex);
    std::shared_ptr<ISearchCriteria> criteria;
    ASSERT_EQ(manager.getNewSearchCriteria(criteria), 0);
    auto* strings = book_->getStringTable();
    SymbolID headword = symbol("headword");
    ASSERT_EQ(criteria->appendANDConstraint(static_cast<ElementTypeExt>(headword),
                                            PropertyValue::fromString(strings, "ap", 2),
                                            int{kMatchPrefix}),
              0);
    std::shared_ptr<ISearchResult> result;
    ASSERT_EQ(manager.search("dict", criteria, result), 0);
    auto ids = idTexts(*result);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"c1", "c2"}));
    // The limit stays in the criteria for the searches that follow. Two rows match the prefix, so
    // a result of one shows that the limit was applied.
    criteria->setResultLimit(1);
    ASSERT_EQ(manager.search("dict", criteria, result), 0);
    EXPECT_EQ(result->size(), 1);

    EXPECT_EQ(manager.search("di_ct", criteria, result), 34);
    // The criteria now hold two constraints, and `color` has no index in `dict`. A namespace
    // search does not fall back to testing objects, so it gives 13 instead of a partial answer.
    criteria->appendANDConstraint(static_cast<ElementTypeExt>(symbol("color")),
                                  PropertyValue::fromString(strings, "red", 3), 0);
    EXPECT_EQ(manager.search("dict", criteria, result), 13);

    // The type index of the whole book.
    ASSERT_EQ(book_->database_->putFragment(std::make_shared<NoteFragment>("c1", nullptr)), 3);
    std::shared_ptr<IPayload> payload;
    // An empty payload is enough for a fragment to be stored, while the one above, with no payload
    // object at all, was turned away with 3.
    makeBufferPayload(payload, nullptr, 0, 0);
    auto section = std::make_shared<NoteFragment>("c2", payload);
    section->addProperty(std::make_shared<NoteFragmentProperty>("element_type", "section"));
    ASSERT_EQ(book_->database_->putFragment(section), 0);
    std::shared_ptr<ISearchCriteria> byType;
    manager.getNewSearchCriteria(byType);
    byType->appendANDConstraint(std::make_shared<CoreObjectType>("section"));
    // The map of objects has no entry for `c2`, so it could not be loaded and tested. It is found
    // from the `element_type` stored with its fragment, through the type index alone.
    ASSERT_EQ(manager.search(byType, result), 0);
    EXPECT_EQ(idTexts(*result), std::vector<std::string>{"c2"});
    EXPECT_EQ(manager.dropIndex("dict", "words"), 0);
    EXPECT_EQ(manager.search("dict", criteria, result), 13);
}

TEST_F(IndexManagerTest, WholeBookSearchesTestEachObject) {
    auto* strings = book_->getStringTable();
    SymbolID color = symbol("color");
    SymbolID word = symbol("word");
    struct Stored {
        char const* id;
        char const* color;
    } const stored[] = {{"w1", "red"}, {"w2", "reddish"}, {"w3", "blue"}};
    // Puts each object in both places a search needs: the map it is loaded from and a fragment
    // that lists it. The fragment's type text agrees with the type the object reports.
    for (auto const& entry : stored) {
        SymbolID id = symbol(entry.id);
        auto object = std::make_shared<PlainObject>(book_.get(), word);
        object->setProperty(color, PropertyValue::fromString(strings, entry.color, -1));
        book_->objects_[id] = object;
        std::shared_ptr<IPayload> payload;
        makeBufferPayload(payload, nullptr, 0, 0);
        auto fragment = std::make_shared<NoteFragment>(entry.id, payload);
        fragment->addProperty(std::make_shared<NoteFragmentProperty>("element_type", "word"));
        ASSERT_EQ(book_->database_->putFragment(fragment), 0);
    }
    std::mutex indexMutex;
    SearchManager manager(book_.get(), &indexMutex);
    // Uses new criteria for each run, so that neither constraints nor a limit carry over. The
    // result is read whatever the status, so the helper relies on a failed search still leaving a
    // result object behind.
    auto run = [&](auto&& fill, int expected = 0) {
        std::shared_ptr<ISearchCriteria> criteria;
        manager.getNewSearchCriteria(criteria);
        fill(*criteria);
        std::shared_ptr<ISearchResult> result;
        EXPECT_EQ(manager.search(criteria, result), expected);
        auto ids = idTexts(*result);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    auto colorIs = [&](char const* text, int criteria) {
        // The text and the kind of match are copied into the inner lambda because it is called
        // after `colorIs` has returned, when its parameters are gone. The variables of the test
        // itself may be held by reference.
        return [&, text, criteria](ISearchCriteria& c) {
            c.appendANDConstraint(static_cast<ElementTypeExt>(color),
                                  PropertyValue::fromString(strings, text, -1), criteria);
        };
    };
    EXPECT_EQ(run(colorIs("red", 0)), std::vector<std::string>{"w1"});
    // A cached object is tested as it is now, once, before the stored ones.
    auto edited = std::make_shared<PlainObject>(book_.get(), word);
    edited->setProperty(color, PropertyValue::fromString(strings, "red", -1));
    // `w3` is blue in the book's map and red in the cache. It is found as red, so the cached form
    // is the one that counts.
    book_->cache_->put(std::make_shared<VZTIdBase>(symbol("w3"), book_.get()), edited);
    EXPECT_EQ(run(colorIs("red", 0)), (std::vector<std::string>{"w1", "w3"}));
    // The stored form of a cached object is not tested again: an object still stored red
    // but edited blue is not found, and one red in both is found once.
    auto bluer = std::make_shared<PlainObject>(book_.get(), word);
    bluer->setProperty(color, PropertyValue::fromString(strings, "blue", -1));
    book_->cache_->put(std::make_shared<VZTIdBase>(symbol("w1"), book_.get()), bluer);
    // `w1` is still red in the map but blue in the cache, so it drops out, while `w3` remains in
    // the cache as red.
    EXPECT_EQ(run(colorIs("red", 0)), std::vector<std::string>{"w3"});
    book_->cache_->put(std::make_shared<VZTIdBase>(symbol("w1"), book_.get()),
                       book_->objects_[symbol("w1")]);
    EXPECT_EQ(run(colorIs("red", 0)), (std::vector<std::string>{"w1", "w3"}));
    // With the cache emptied the stored forms count again: `w3` is blue once more and is missing
    // from the next result.
    book_->cache_->purge(0);
    // The kinds of match, tried in turn: 1 finds `red` at the start of red and reddish, 2 finds
    // `dish` at the end of reddish, and 3 finds an `e` somewhere in all three colours.
    EXPECT_EQ(run(colorIs("red", 1)), (std::vector<std::string>{"w1", "w2"}));
    EXPECT_EQ(run(colorIs("dish", 2)), std::vector<std::string>{"w2"});
    // A text longer than the values it is compared with has to give no match. The comparison must
    // not reach back before the start of a value.
    EXPECT_EQ(run(colorIs("longer than any", 2)), std::vector<std::string>{});
    EXPECT_EQ(run(colorIs("e", 3)), (std::vector<std::string>{"w1", "w2", "w3"}));
    // There is no match of kind 4. The search itself reports it with 38 when it tests the first
    // object.
    run(colorIs("e", 4), 38);
    // Without constraints nothing can rule an object out, so the whole book is returned.
    EXPECT_EQ(run([](ISearchCriteria&) {}), (std::vector<std::string>{"w1", "w2", "w3"}));
    // Objects without auxiliary data of the kind do not match.
    EXPECT_EQ(run([&](ISearchCriteria& c) {
                  c.appendAuxiliaryDataConstraint(symbol("notes"), "key",
                                                  PropertyValue::fromString(strings, "v", 1));
              }),
              std::vector<std::string>{});
    EXPECT_EQ(run([&](ISearchCriteria& c) {
                  c.appendANDConstraint(std::make_shared<CoreObjectID>("w3"));
              }),
              std::vector<std::string>{"w3"});
    EXPECT_EQ(run([&](ISearchCriteria& c) {
                  colorIs("e", 3)(c);
                  c.setResultLimit(2);
              }).size(),
              2u);

    // An index over the property, made from every object, then answers the namespace's
    // searches.
    auto property = static_cast<ElementTypeExt>(color);
    // No object has the property `none`, yet an index is created, with no rows. It still takes up
    // its name, which the next call runs into.
    EXPECT_EQ(
        manager.createIndex("colors", "by_color", static_cast<ElementTypeExt>(symbol("none"))), 0);
    EXPECT_EQ(manager.createIndex("colors", "by_color", property), 34);  // the name is taken
    ASSERT_EQ(manager.createIndex("colors", "names", property), 0);
    EXPECT_EQ(manager.createIndex("colors", "again", property), 34);  // the property is indexed
    std::shared_ptr<ISearchCriteria> criteria;
    manager.getNewSearchCriteria(criteria);
    colorIs("red", 1)(*criteria);
    std::shared_ptr<ISearchResult> result;
    // The rows written by `createIndex` were red for `w1`, reddish for `w2` and blue for `w3`, so
    // the prefix `red` finds the first two without loading an object.
    ASSERT_EQ(manager.search("colors", criteria, result), 0);
    auto ids = idTexts(*result);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"w1", "w2"}));

    // A value without text stops the creation before anything is written.
    SymbolID size = symbol("size");
    for (auto& [id, object] : book_->objects_)
        object->setProperty(size, PropertyValue::fromUnsignedInt(3));
    // The values are numbers, for which there is no text to put in a row, hence 15. The empty
    // listing below shows that no index was left behind half made.
    EXPECT_EQ(manager.createIndex("sizes", "by_size", static_cast<ElementTypeExt>(size)), 15);
    std::vector<std::shared_ptr<IIndexIdentifier>> listed;
    ASSERT_EQ(book_->storage_->listPropertyIndexesFor("sizes", listed), 0);
    EXPECT_TRUE(listed.empty());
}

TEST_F(IndexManagerTest, StoryLinesWithInlineStructuresAreSearchedAsTheirTrees) {
    auto* strings = book_->getStringTable();
    SymbolID color = symbol("color");
    auto story = std::make_shared<StoryLine>(book_.get(), symbol("s1"), true);
    ASSERT_TRUE(story->getStructure());
    // The child gets an id of its own, `t1`, but neither a fragment nor an entry in the map. It
    // can be reached only through the story line that holds it.
    auto child = std::make_shared<Structure>(book_.get(), symbol("t1"));
    child->setProperty(color, PropertyValue::fromString(strings, "red", 3));
    story->getStructure()->getChildList().push_back(child);
    book_->objects_[symbol("s1")] = story;
    std::shared_ptr<IPayload> payload;
    makeBufferPayload(payload, nullptr, 0, 0);
    auto fragment = std::make_shared<NoteFragment>("s1", payload);
    fragment->addProperty(std::make_shared<NoteFragmentProperty>("element_type", "storyline"));
    ASSERT_EQ(book_->database_->putFragment(fragment), 0);

    std::mutex indexMutex;
    SearchManager manager(book_.get(), &indexMutex);
    std::shared_ptr<ISearchCriteria> criteria;
    manager.getNewSearchCriteria(criteria);
    criteria->appendANDConstraint(static_cast<ElementTypeExt>(color),
                                  PropertyValue::fromString(strings, "red", 3), 0);
    std::shared_ptr<ISearchResult> result;
    ASSERT_EQ(manager.search(criteria, result), 0);
    // The result names the structure that matched, `t1`, and not the story line `s1` through which
    // it was reached.
    EXPECT_EQ(idTexts(*result), std::vector<std::string>{"t1"});

    // An index made over the book reaches the structures of the tree too.
    ASSERT_EQ(manager.createIndex("colors", "by_color", static_cast<ElementTypeExt>(color)), 0);
    std::vector<std::pair<std::string, std::string>> entries;
    // Built from the three texts instead of being taken from the manager: namespace, name and
    // property are enough to query the index that was created.
    auto index = std::make_shared<IndexIdentifier>("colors", "by_color", "color");
    ASSERT_EQ(book_->storage_->queryPropertyIndex(index, entries), 0);
    // One row, the value followed by the id of the child. The story line adds none of its own, as
    // it has no colour.
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"red", "t1"}}));
}

}  // namespace
