// Object ids and types, the object base's cache state and auxiliary-data references, the
// id generator and the object cache.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "FakeBook.h"
#include "TestObject.h"
#include "model/IDGenerator.h"
#include "model/ObjectCache.h"
#include "model/VZTObjectType.h"
#include "storage/BookFactory.h"

namespace {

using namespace qzsdk;
using modeltest::FakeBook;
using modeltest::TestObject;

// The factory is set up before and torn down after each test. Books and objects that are locals of
// a test body are destroyed before TearDown runs.
class ModelBaseTest : public ::testing::Test {
  protected:
    void SetUp() override { BookFactory::initialize(); }
    void TearDown() override { BookFactory::terminate(); }
};

// The same symbol serves as the name of the property that holds the references and as the type of
// the objects they point to.
constexpr PropertyName kAux = qzSymbol("auxiliary_data");
constexpr PropertyName kDefault = qzSymbol("default");

TEST_F(ModelBaseTest, IdsAreEqualByText) {
    FakeBook book;
    SymbolID a = book.symbol("a1");
    auto id = std::make_shared<VZTIdBase>(a, &book);
    EXPECT_FALSE(id->equals(nullptr));
    // A second id object with the same symbol is equal, so identity does not depend on the
    // pointer.
    EXPECT_TRUE(id->equals(std::make_shared<VZTIdBase>(a, &book)));
    EXPECT_FALSE(id->equals(std::make_shared<VZTIdBase>(book.symbol("a2"), &book)));
    // A plain id of the same text is the same id.
    std::shared_ptr<ICoreObjectID> plain;
    ASSERT_EQ(ICoreObjectID::getInstance("a1", plain), 0);
    EXPECT_TRUE(id->equals(plain));
    EXPECT_TRUE(plain->equals(id));
    // The comparison is case-sensitive: "A1" is not "a1".
    ASSERT_EQ(ICoreObjectID::getInstance("A1", plain), 0);
    EXPECT_FALSE(id->equals(plain));
    // Symbols without text give empty texts, equal to each other.
    auto none1 = std::make_shared<VZTIdBase>(999999, &book);
    // The symbol numbers 999999 and 999998 differ, but with both texts empty the ids still compare
    // equal. Equality therefore cannot tell unknown symbols apart.
    auto none2 = std::make_shared<VZTIdBase>(999998, &book);
    // The text starts as "x", so the empty result shows that toString overwrites its argument even
    // when the symbol has no text.
    std::string text = "x";
    none1->toString(text);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(none1->equals(none2));
}

TEST_F(ModelBaseTest, TypesAreNamedThroughTheBook) {
    FakeBook book;
    auto style = std::make_shared<VZTObjectType>(qzSymbol("style"), &book);
    std::string text;
    style->toString(text);
    EXPECT_EQ(text, "style");
    EXPECT_FALSE(style->equals(nullptr));
    // A type made from a symbol equals one made from plain text, in both cases by the text "style"
    // and with case taken into account.
    EXPECT_TRUE(style->equals(std::make_shared<CoreObjectType>("style")));
    EXPECT_FALSE(style->equals(std::make_shared<CoreObjectType>("Style")));
    EXPECT_FALSE(style->equals(std::make_shared<VZTObjectType>(qzSymbol("section"), &book)));
}

TEST_F(ModelBaseTest, CacheStateFollowsAddAndRemove) {
    FakeBook book(true);
    // The object must be held by a shared_ptr, as caching one without a shared owner is refused.
    auto object = std::make_shared<TestObject>(&book, book.symbol("i7"));
    EXPECT_TRUE(object->isUnchanged());
    ASSERT_EQ(object->addToObjectCache(), 0);
    // Adding marks the object as modified although none of its properties changed, and removing it
    // takes the mark away again.
    EXPECT_TRUE(object->isModified());
    std::shared_ptr<ICoreObject> cached;
    // The lookup uses a newly built id, so the entry is found by the text of the id and not by the
    // id object that was used when it was added.
    ASSERT_EQ(book.cache->get(std::make_shared<VZTIdBase>(book.symbol("i7"), &book), cached), 0);
    EXPECT_EQ(cached.get(), static_cast<ICoreObject*>(object.get()));
    ASSERT_EQ(object->removeFromObjectCache(), 0);
    EXPECT_TRUE(object->isUnchanged());
    // A second removal finds nothing and gives 1, while the cache's own remove gives 13 for a
    // missing id.
    EXPECT_EQ(object->removeFromObjectCache(), 1);

    // Deleted is a state of its own and does not count as modified. Setting it needs no cache,
    // since the object has already left it here.
    object->setDeleted();
    EXPECT_TRUE(object->isDeleted());
    EXPECT_FALSE(object->isModified());
    object->clearState();
    EXPECT_TRUE(object->isUnchanged());

    std::shared_ptr<VZTObjectInfo> info;
    ASSERT_EQ(object->getObjectInfo(info), 0);
    EXPECT_EQ(info->id, book.symbol("i7"));
    EXPECT_EQ(info->type, qzSymbol("structure"));
    // Without auxiliary data the object has no dependencies.
    EXPECT_TRUE(info->dependencies.empty());
    std::shared_ptr<ICoreObjectType> type;
    ASSERT_EQ(object->getType(type), 0);
    std::string text;
    type->toString(text);
    EXPECT_EQ(text, "structure");
}

TEST_F(ModelBaseTest, CachingNeedsACacheAndASharedOwner) {
    FakeBook noCache;
    auto object = std::make_shared<TestObject>(&noCache, noCache.symbol("i1"));
    // Without a cache both calls give 1 and the state stays unchanged, so a failed add does not
    // leave the object marked as modified.
    EXPECT_EQ(object->addToObjectCache(), 1);
    EXPECT_EQ(object->removeFromObjectCache(), 1);
    EXPECT_TRUE(object->isUnchanged());

    FakeBook book(true);
    // This object lives on the stack and no shared_ptr owns it, so the cache could not share its
    // ownership. The add fails before either the cache or the state is touched.
    TestObject unowned(&book, book.symbol("i2"));
    EXPECT_EQ(unowned.addToObjectCache(), 1);
    EXPECT_TRUE(unowned.isUnchanged());
    EXPECT_EQ(book.cache->size(), 0u);
}

// Reads the stored property directly instead of through getAuxiliaryDataId, which lets the tests
// see the stored form. The result is 0 when the property is not a list, so a single symbol also
// gives 0 here, and when the entry is missing or is no symbol.
SymbolID auxEntry(TestObject& object, PropertyName name) {
    PropertyValue value;
    object.getProperty(kAux, value);
    auto list = value.asPropertyList();
    if (!list) return 0;
    PropertyValue entry = list->getProperty(name);
    return entry.isSymbol() ? entry.getPayload() : 0;
}

TEST_F(ModelBaseTest, AuxiliaryDataReferences) {
    FakeBook book;
    SymbolID d = book.symbol("d1"), a = book.symbol("A"), x = book.symbol("x");

    // No auxiliary data yet: a list even for a single entry.
    TestObject fresh(&book, book.symbol("i1"));
    ASSERT_EQ(fresh.setAuxiliaryDataId(x, d), 0);
    EXPECT_EQ(auxEntry(fresh, x), d);
    EXPECT_EQ(fresh.getAuxiliaryDataId(x), d);
    // In a list, a name without an entry gives 0. There is no fallback to another entry, unlike
    // the single symbol below, which answers to any name.
    EXPECT_EQ(fresh.getAuxiliaryDataId(kDefault), 0u);

    // A single symbol becomes {default: A, x: d}; removing both empties the property.
    TestObject single(&book, book.symbol("i2"));
    single.setProperty(kAux, PropertyValue::fromBookSymbol(a));
    EXPECT_EQ(single.getAuxiliaryDataId(x), a);  // any name gives the single symbol
    // Reading takes the single symbol for any name, but removal treats it as the `default` entry
    // only, so removing x gives 13 and leaves it in place.
    EXPECT_EQ(single.removeAuxiliaryData(x), 13);
    EXPECT_EQ(single.getAuxiliaryDataId(kDefault), a);
    ASSERT_EQ(single.setAuxiliaryDataId(x, d), 0);
    EXPECT_EQ(auxEntry(single, kDefault), a);
    EXPECT_EQ(auxEntry(single, x), d);
    EXPECT_EQ(single.removeAuxiliaryData(x), 0);
    EXPECT_EQ(auxEntry(single, kDefault), a);
    // The x entry is already gone, which gives 13. The list with its `default` entry remains until
    // that one is removed too.
    EXPECT_EQ(single.removeAuxiliaryData(x), 13);
    EXPECT_EQ(single.removeAuxiliaryData(kDefault), 0);
    PropertyValue value;
    single.getProperty(kAux, value);
    // Removing the last entry unsets the property instead of leaving an empty list.
    EXPECT_TRUE(value.isUnset());

    // Removing `default` from a single symbol unsets it.
    TestObject plain(&book, book.symbol("i3"));
    plain.setProperty(kAux, PropertyValue::fromBookSymbol(a));
    EXPECT_EQ(plain.removeAuxiliaryData(kDefault), 0);
    EXPECT_EQ(plain.getAuxiliaryDataId(kDefault), 0u);

    // A value of another kind is neither read nor replaced.
    TestObject odd(&book, book.symbol("i4"));
    odd.setProperty(kAux, PropertyValue::fromBool(true));
    EXPECT_EQ(odd.getAuxiliaryDataId(kDefault), 0u);
    EXPECT_EQ(odd.setAuxiliaryDataId(x, d), 1);
    EXPECT_EQ(odd.removeAuxiliaryData(x), 13);
}

TEST_F(ModelBaseTest, AuxiliaryDataDependenciesAndDerivedIds) {
    FakeBook book;
    TestObject object(&book, book.symbol("i7"));
    VZTObjectInfoList infos;
    // The derived id is the object's own id text with "-ad" added, i7 giving i7-ad. It is appended
    // although the object has no auxiliary data property yet.
    object.appendDerivedAuxiliaryDataInfo(infos);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(book.text(infos.front()->id), "i7-ad");
    EXPECT_EQ(infos.front()->type, kAux);

    TestObject anonymous(&book, 0);
    // The list is cleared first because the call appends to whatever it already holds.
    infos.clear();
    anonymous.appendDerivedAuxiliaryDataInfo(infos);
    // An object with id 0 has no text to extend. An entry is still appended, with the id 0.
    EXPECT_EQ(infos.front()->id, 0u);

    object.setAuxiliaryDataId(book.symbol("x"), book.symbol("d1"));
    object.setAuxiliaryDataId(book.symbol("y"), book.symbol("d2"));
    infos.clear();
    ASSERT_EQ(object.getDependencies(infos), 0);
    // Two references give two dependencies in the order they were set. The derived i7-ad is not
    // among them.
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(book.text(infos.front()->id), "d1");
    EXPECT_EQ(book.text(infos.back()->id), "d2");
}

TEST_F(ModelBaseTest, NewIdsComeFromTheFactory) {
    FakeBook book;
    // The counter's current value is used for the next id: 35 is 1 * 32 + 3, in base 32 "13", and
    // the object's prefix z gives "z13".
    book.counter = 35;
    auto object = std::make_shared<TestObject>(&book, book.symbol("i1"));
    std::shared_ptr<IVZTId> id;
    ASSERT_EQ(object->setNewVZTIDInternal(id), 0);
    std::string text;
    id->toString(text);
    EXPECT_EQ(text, "z13");
    // The object itself takes the new id; it is not just returned to the caller.
    EXPECT_EQ(object->getIdSymbol(), book.symbol("z13"));
}

TEST(Base32, Digits) {
    struct Case {
        std::uint32_t n;
        char const* text;
    } const cases[] = {{0, "0"},
                       {10, "A"},
                       {31, "Z"},
                       {32, "10"},
                       {1000, "Z8"},
                       {18, "J"},
                       {0xFFFFFFFF, "3ZZZZZZ"}};
    for (auto const& c : cases) EXPECT_EQ(IDGenerator::toBase32(c.n), c.text) << c.n;
    // The range covers all numbers of one and two digits, which end at 1023, and goes on into
    // those of three.
    for (std::uint32_t n = 0; n < 2000; ++n) {
        EXPECT_EQ(IDGenerator::toBase32(n).find_first_of("ILOQ"), std::string::npos);
    }
}

TEST_F(ModelBaseTest, BoundGeneratorNumbersFromTheBook) {
    FakeBook book;
    // The numbers run on across all prefixes: 35, 36, 37 and 38 become 13, 14, 15 and 16. A null
    // prefix stands for "k", while an empty one leaves the bare number.
    book.counter = 35;
    IDGenerator generator(&book);
    std::string a, b, k, bare;
    ASSERT_EQ(generator.generateID("s", a), 0);
    ASSERT_EQ(generator.generateID("s", b), 0);
    EXPECT_EQ(a, "s13");
    EXPECT_EQ(b, "s14");
    ASSERT_EQ(generator.generateID(nullptr, k), 0);
    EXPECT_EQ(k, "k15");
    ASSERT_EQ(generator.generateID("", bare), 0);
    EXPECT_EQ(bare, "16");
}

TEST(IDGeneratorTest, UnboundGeneratorsUseARandomPrefix) {
    IDGenerator full(22), shortOne(8), longOne(30), other(22), none(0u);
    std::string first, second, out = "kept";
    ASSERT_EQ(full.generateID("s", first), 0);
    ASSERT_EQ(full.generateID("s", second), 0);
    // 22 random characters and a one-digit number make 23, so the "s" passed in adds no length.
    // The numbers of such a generator start at 0, and the random part stays the same for its
    // lifetime.
    EXPECT_EQ(first.size(), 23u);
    EXPECT_EQ(first.back(), '0');
    EXPECT_EQ(second.substr(0, 22), first.substr(0, 22));
    EXPECT_EQ(second.back(), '1');

    std::string s1, s2;
    shortOne.generateID(nullptr, s1);
    shortOne.generateID(nullptr, s2);
    EXPECT_EQ(s1, s1.substr(0, 8) + "0");
    EXPECT_EQ(s1.substr(0, 8), s2.substr(0, 8));
    // The random part uses letters, digits, '-' and '_' only.
    EXPECT_EQ(
        s1.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);

    std::string l;
    longOne.generateID(nullptr, l);
    // A requested length of 30 is cut to 22, which with the digit 0 again gives 23 characters.
    EXPECT_EQ(l.size(), 23u);

    std::string o;
    other.generateID(nullptr, o);
    // Each generator draws its own random part. That is what keeps ids of two unbound generators
    // apart, since both count from 0.
    EXPECT_NE(o.substr(0, 22), first.substr(0, 22));

    // A length of 0 is refused with 38, and the caller's string is left as it was.
    EXPECT_EQ(none.generateID("s", out), 38);
    EXPECT_EQ(out, "kept");
}

TEST(IDGeneratorTest, ConcurrentCallersGetDistinctIds) {
    IDGenerator generator(22);
    // Each thread fills its own list, so the generator is the only thing the threads share. The
    // outer vector must not be resized while they hold references to its elements.
    std::vector<std::vector<std::string>> made(8);
    std::vector<std::thread> threads;
    for (auto& list : made) {
        threads.emplace_back([&generator, &list] {
            for (int i = 0; i < 200; ++i) {
                std::string id;
                generator.generateID(nullptr, id);
                list.push_back(id);
            }
        });
    }
    for (auto& t : threads) t.join();
    std::set<std::string> all;
    for (auto const& list : made) all.insert(list.begin(), list.end());
    // 8 threads with 200 ids each give 1600. The set drops duplicates, so a single number handed
    // out twice would make it smaller.
    EXPECT_EQ(all.size(), 1600u);
}

TEST_F(ModelBaseTest, CachePurgeModes) {
    FakeBook book;
    // Mode 0 drops everything, mode 1 keeps the modified and deleted objects, and mode 2 keeps the
    // unchanged ones as well.
    struct Case {
        int mode;
        std::set<std::string> kept;
    } const cases[] = {
        {0, {}},
        {1, {"modified", "deleted"}},
        {2, {"modified", "deleted", "unchanged"}},
    };
    for (auto const& c : cases) {
        ObjectCache cache;
        EXPECT_TRUE(cache.allUnchanged());
        // The objects are put in directly, because addToObjectCache would mark each of them as
        // modified. A null mark leaves an object in its initial unchanged state.
        auto add = [&](char const* name, void (VZTObject::*mark)()) {
            auto object = std::make_shared<TestObject>(&book, book.symbol(name));
            if (mark) (object.get()->*mark)();
            std::shared_ptr<IVZTId> id;
            object->getVZTId(id);
            cache.put(id, object);
        };
        add("modified", &VZTObject::setModified);
        add("deleted", &VZTObject::setDeleted);
        add("unchanged", nullptr);
        // An id with a null object is dropped by every mode; it is missing even from what mode 2
        // keeps.
        cache.put(std::make_shared<VZTIdBase>(book.symbol("empty"), &book), nullptr);
        EXPECT_FALSE(cache.allUnchanged());
        ASSERT_EQ(cache.purge(c.mode), 0);
        std::set<std::string> kept;
        auto view = cache.getIterableObjectMap();
        for (auto const& [key, object] : *view) kept.insert(key);
        EXPECT_EQ(kept, c.kept) << "mode " << c.mode;
    }
}

TEST_F(ModelBaseTest, CacheLookups) {
    FakeBook book;
    ObjectCache cache;
    auto id = std::make_shared<VZTIdBase>(book.symbol("s1"), &book);
    std::shared_ptr<ICoreObject> out;
    // Looking up and removing a missing id both give 13.
    EXPECT_EQ(cache.get(id, out), 13);
    EXPECT_EQ(cache.remove(id), 13);
    auto first = std::make_shared<TestObject>(&book, book.symbol("s1"));
    auto second = std::make_shared<TestObject>(&book, book.symbol("s1"));
    cache.put(id, first);
    // A second id object with the same text replaces the entry instead of adding one, so the size
    // stays 1 and the later object is returned.
    cache.put(std::make_shared<VZTIdBase>(book.symbol("s1"), &book), second);
    EXPECT_EQ(cache.size(), 1u);
    ASSERT_EQ(cache.get(id, out), 0);
    EXPECT_EQ(out.get(), static_cast<ICoreObject*>(second.get()));
    EXPECT_EQ(cache.remove(id), 0);
    // The cache is empty by now and nothing is checked afterwards; the call only has to return.
    cache.visitTypes();
}

}  // namespace
