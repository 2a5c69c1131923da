// Book metadata and categorised metadata: properties, categories, entries and their
// priorities, and failures that leave the caller's objects as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FragmentIon.h"
#include "TestBook.h"
#include "fragments/MetadataCreator.h"

namespace {

using fragtest::TestBook;
using qzsdk::BookMetadata;
using qzsdk::CategorisedMetadata;
using qzsdk::CategorisedMetadataMap;
using qzsdk::ICategorisedMetadatum;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

enum class MetadataCreatorForm { Text, Binary };

// Tests two entry points of the creator: book metadata, which comes back as one object, and
// categorised metadata, which goes into a map owned by the caller. Tests that use the fixture run
// with both text and binary input.
class MetadataTest : public ::testing::TestWithParam<MetadataCreatorForm> {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }

    // Uses the storage of the fixture's book for the binary form, so it only suits creators that
    // work on that book.
    std::shared_ptr<qzio::__ISimpleIStream> fragment(std::string const& ion) {
        return GetParam() == MetadataCreatorForm::Text
                   ? fragtest::textFragment(ion)
                   : fragtest::binaryFragment(book.storage(), ion);
    }
    int readCategories(std::string const& ion, CategorisedMetadataMap& out) {
        qzsdk::MetadataCreator creator(&book);
        return creator.createCategorisedMetadata(out, fragment(ion));
    }
    // The map is keyed by symbol ids, so the name is first turned into its id through the book's
    // string table. Null means that the map has no category under that id.
    std::shared_ptr<qzsdk::ICategorisedMetadata> category(CategorisedMetadataMap const& map,
                                                          char const* name) {
        auto id = book.getStringTable()->findStringIndex(name, -1, false);
        auto it = map.find(id);
        return it == map.end() ? nullptr : it->second;
    }
    // A failed conversion and a null string both become an empty string, so a comparison with the
    // expected text fails instead of crashing.
    std::string text(PropertyValue const& value) {
        qzds::ImmutableString out;
        if (value.asString(book.getStringTable(), out) != 0 || out.cstring() == nullptr) {
            return "";
        }
        return std::string(out.cstring(), out.length());
    }

    TestBook book;
};

INSTANTIATE_TEST_SUITE_P(Forms, MetadataTest,
                         ::testing::Values(MetadataCreatorForm::Text, MetadataCreatorForm::Binary),
                         [](auto const& info) {
                             return info.param == MetadataCreatorForm::Text ? "Text" : "Binary";
                         });

TEST_P(MetadataTest, BookMetadataKeepsItsFieldsAsProperties) {
    qzsdk::MetadataCreator creator(&book);
    std::shared_ptr<BookMetadata> metadata;
    // The title is given twice with another field in between; the later value replaces the earlier
    // one.
    ASSERT_EQ(creator.createBookMetadata(
                  metadata, fragment("{title: \"First\", cover_image: img1, title: \"Second\", "
                                     "target_WideDimension: 600}")),
              0);
    qzds::ImmutableString title;
    ASSERT_EQ(metadata->getTitle(title), 0);
    EXPECT_STREQ(std::string(title.cstring(), title.length()).c_str(), "Second");
    // The getter hands the symbol out as an int, so the cast below is needed to compare it with a
    // SymbolID of the same type.
    int cover = 0;
    ASSERT_EQ(metadata->getCoverImage(cover), 0);
    EXPECT_EQ(static_cast<qzsdk::SymbolID>(cover), book.symbol("img1"));
    EXPECT_EQ(metadata->getPropertyList()->getProperty(qzSymbol("target_WideDimension")).asInt(),
              600);
    qzds::ImmutableString language;
    // A field that is not in the fragment is reported with code 7.
    EXPECT_EQ(metadata->getLanguage(language), 7);
}

// A book that records the reading orders given to it.
class ReadingOrderBook : public TestBook {
  public:
    // Holds the title as its own std::string, so that a recorded order does not depend on the
    // string object passed in by the creator.
    struct Order {
        qzsdk::SymbolID name;
        std::string title;
        std::vector<qzsdk::SymbolID> sections;
    };
    // Takes the place of the book's own handling, so the orders are only collected here. The null
    // check is needed because a std::string must not be built from a null pointer.
    void addReadingOrder(qzsdk::SymbolID name, qzds::ImmutableString const& title,
                         std::vector<qzsdk::SymbolID> const& sections) override {
        orders.push_back(
            {name, title.cstring() ? std::string(title.cstring(), title.length()) : "", sections});
    }
    std::vector<Order> orders;
};

TEST_P(MetadataTest, ReadingOrdersOfTheMetadataAreAddedToTheBook) {
    // The creator must be given this book and not the fixture's, because only this one records
    // orders.
    ReadingOrderBook orderBook;
    auto s1 = orderBook.symbol("s1");
    auto s2 = orderBook.symbol("s2");
    auto s3 = orderBook.symbol("s3");
    // The first order has no name, two sections fields and a string among its symbols. The second
    // fails in its title, and the third has nothing but a name.
    std::string ion =
        "{reading_orders: [{sections: [s1, \"text\", s2], sections: [s3], title: \"Main\"},"
        " {reading_order_name: r_broken, title: vzt_id::\"\"},"
        " {reading_order_name: r_other}], title: \"T\"}";
    // Repeats the choice made in fragment() because the binary form has to use the storage of
    // orderBook, the book that the creator reads with.
    auto stream = GetParam() == MetadataCreatorForm::Text
                      ? fragtest::textFragment(ion)
                      : fragtest::binaryFragment(orderBook.storage(), ion);
    qzsdk::MetadataCreator creator(&orderBook);
    std::shared_ptr<BookMetadata> metadata;
    ASSERT_EQ(creator.createBookMetadata(metadata, stream), 0);
    // The broken reading order is left out; the others keep their order.
    ASSERT_EQ(orderBook.orders.size(), 2u);
    EXPECT_EQ(orderBook.orders[0].name, qzSymbol("default"));
    EXPECT_EQ(orderBook.orders[0].title, "Main");
    // "text" is skipped and the two sections fields are joined in the order they were written.
    EXPECT_EQ(orderBook.orders[0].sections, (std::vector<qzsdk::SymbolID>{s1, s2, s3}));
    EXPECT_EQ(orderBook.orders[1].name, orderBook.symbol("r_other"));
    // title stands after reading_orders in the fragment, so the broken order did not stop the
    // fields that follow it.
    EXPECT_TRUE(metadata->getPropertyList()->hasProperty(qzSymbol("title"), false));
    // Reading orders go to the book only and are not kept as a property of the metadata as well.
    EXPECT_FALSE(metadata->getPropertyList()->hasProperty(qzSymbol("reading_orders"), false));
}

TEST_P(MetadataTest, BookMetadataFailuresLeaveTheCallersPointer) {
    char const* const cases[] = {"", "5", "{title: vzt_id::\"\"}"};
    for (char const* ion : cases) {
        qzsdk::MetadataCreator creator(&book);
        // Serves only as a recognisable object to compare with afterwards, so it needs no property
        // list.
        auto before = std::make_shared<BookMetadata>(&book, nullptr);
        std::shared_ptr<BookMetadata> metadata = before;
        EXPECT_EQ(creator.createBookMetadata(metadata, fragment(ion)), 4) << ion;
        EXPECT_EQ(metadata, before) << ion;
    }
}

TEST_P(MetadataTest, CategoriesWithTheirEntries) {
    CategorisedMetadataMap map;
    // Of the four named or unnamed structs two are entered: the first titles and the one called
    // nested, which is found although it sits in a list of its own. The unrelated field other is
    // passed over.
    ASSERT_EQ(readCategories(
                  "{categorised_metadata: ["
                  " {category: \"titles\", metadata: [{key: \"title\", value: \"A\", "
                  "refines: 2, priority: 1, id: 4}, {key: \"title\", value: \"B\", priority: 1}]},"
                  " {category: \"titles\", metadata: [{key: \"other\", value: 1}]},"
                  " {metadata: [{key: \"lost\", value: 1}]},"
                  " [{category: \"nested\", metadata: [{key: \"k\", value: 9}]}]"
                  "], other: [1, 2]}",
                  map),
              0);
    // A category without a name is not entered; the second of a name is dropped.
    ASSERT_EQ(map.size(), 2u);
    auto titles = category(map, "titles");
    ASSERT_NE(titles, nullptr);
    std::vector<std::shared_ptr<ICategorisedMetadatum>> entries;
    ASSERT_EQ(titles->getMetadata("title", entries), 0);
    // Both entries have priority 1, so neither displaces the other, and they keep the order in
    // which they were written.
    ASSERT_EQ(entries.size(), 2u);
    PropertyValue value;
    ASSERT_EQ(entries[0]->getValue(value), 0);
    EXPECT_EQ(text(value), "A");
    // The cast is not checked at run time. It relies on the creator filling the category with
    // CategorisedMetadatum objects.
    auto const& first =
        *std::static_pointer_cast<qzsdk::CategorisedMetadatum>(entries[0])->getMetadatum();
    EXPECT_EQ(first.refines, 2);
    EXPECT_EQ(first.priority, 1);
    EXPECT_EQ(first.id, 4);
    auto const& second =
        *std::static_pointer_cast<qzsdk::CategorisedMetadatum>(entries[1])->getMetadatum();
    // The second entry gives neither refines nor id, and both then read as -1.
    EXPECT_EQ(second.refines, -1);
    EXPECT_EQ(second.id, -1);
    // The key other appears only in the second titles category. Code 13 shows that this category
    // was dropped as a whole and not merged into the first.
    EXPECT_EQ(titles->getMetadata("other", entries), 13);
    EXPECT_NE(category(map, "nested"), nullptr);
}

TEST_P(MetadataTest, CategoryFailuresLeaveTheCallersMap) {
    struct Case {
        char const* name;
        std::string ion;
    };
    // Builds 40 lists inside each other and closes them all, so the text is well formed and the
    // depth is what makes it fail. A single extra list is accepted, as the nested category above
    // shows.
    std::string deep = "{categorised_metadata: ";
    for (int i = 0; i < 40; ++i) deep += "[";
    for (int i = 0; i < 40; ++i) deep += "]";
    deep += "}";
    // The second case has a good category in front of the bad one. It must not reach the caller's
    // map either, so categories may be handed over only after the whole fragment has been read.
    Case const cases[] = {
        {"an empty stream", ""},
        {"an empty string naming an object",
         "{categorised_metadata: [{category: \"c\"}, {category: vzt_id::\"\"}]}"},
        {"lists nested without end", deep},
    };
    for (auto const& c : cases) {
        CategorisedMetadataMap map;
        auto kept = std::make_shared<CategorisedMetadata>(&book);
        // The entry already in the map shows both kinds of damage: it would vanish if the map were
        // cleared, and the size would grow if categories were added before the failure.
        map.emplace(77, kept);
        EXPECT_EQ(readCategories(c.ion, map), 4) << c.name;
        ASSERT_EQ(map.size(), 1u) << c.name;
        EXPECT_EQ(map.at(77), kept) << c.name;
    }
}

TEST(CategorisedMetadataModel, PriorityDecidesWhichEntriesStay) {
    // This test has no fixture, so it has to initialise the library itself before it makes a book.
    fragtest::initBookLibrary();
    TestBook book;
    // Makes an entry in which only the priority is set, as nothing else matters for this rule.
    auto entry = [](int priority) {
        auto metadatum = std::make_shared<qzsdk::__Metadatum>();
        metadatum->priority = priority;
        return std::make_shared<qzsdk::CategorisedMetadatum>(metadatum);
    };
    // Each case adds a second entry to a key that already holds one of priority 3. Priority 5
    // replaces it, leaving one entry; an equal 3 joins it, giving two; a lower 1 is dropped, and
    // the 3 stays alone.
    struct Case {
        int added;
        std::size_t kept;
        int firstPriority;
    } const cases[] = {{5, 1, 5}, {3, 2, 3}, {1, 1, 3}};
    for (auto const& c : cases) {
        // A new category for each case, since an entry left from an earlier one would change which
        // priorities stay.
        CategorisedMetadata category(&book);
        qzds::ImmutableString key("k", 1);
        category.addMetadatum(key, entry(3));
        category.addMetadatum(key, entry(c.added));
        std::vector<std::shared_ptr<ICategorisedMetadatum>> entries;
        ASSERT_EQ(category.getMetadata("k", entries), 0);
        EXPECT_EQ(entries.size(), c.kept) << c.added;
        EXPECT_EQ(entries.front()->getPriority(), c.firstPriority) << c.added;
    }
    CategorisedMetadata category(&book);
    // The key book_id is refused with code 19, although the entry itself is made like those above.
    EXPECT_EQ(category.setMetadata("book_id", {entry(1)}), 19);
    qzds::ImmutableString name;
    // No category name has been set on this object, which the getter reports with code 1.
    EXPECT_EQ(category.getCategory(name), 1);
}

}  // namespace
