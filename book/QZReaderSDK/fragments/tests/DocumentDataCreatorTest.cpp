// Tests of the document data creator: scalar fields as properties, and reading orders handed
// to the book, including after failures.
#include <gtest/gtest.h>

#include "MoreFragmentsBook.h"
#include "fragments/DocumentDataCreator.h"
#include "model/DocumentData.h"

namespace moretest {
namespace {

using qzsdk::DocumentData;
using qzsdk::DocumentDataCreator;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// The creator has two outputs: the document data, handed back through a pointer, and reading
// orders, which it passes to the book and which RecordingBook collects in orders. gtest makes a
// new fixture for each test, so no orders carry over.
class DocumentDataCreatorTest : public ::testing::TestWithParam<Form> {
  protected:
    // Runs before each test body, but after the book member has been constructed.
    void SetUp() override { fragtest::initBookLibrary(); }

    int read(std::string const& ion, std::shared_ptr<DocumentData>& out) {
        // The creator is a temporary that is gone once this statement ends, so the tests use the
        // document data without it.
        return DocumentDataCreator(&book).createDocumentData(out, book.fragment(GetParam(), ion));
    }

    RecordingBook book;
};

TEST_P(DocumentDataCreatorTest, ScalarFieldsBecomeProperties) {
    std::shared_ptr<DocumentData> data;
    ASSERT_EQ(read("{orientation: portrait, target_WideDimension: 1200, hyphens: auto,"
                   " language: \"en\", hyphen_dictionary: [\"a\", b]}",
                   data),
              0);
    ASSERT_TRUE(data);
    qzsdk::SymbolID symbol = 0;
    EXPECT_EQ(data->getOrientation(symbol), 0);
    EXPECT_EQ(symbol, qzSymbol("portrait"));
    EXPECT_EQ(data->getHyphens(symbol), 0);
    EXPECT_EQ(symbol, qzSymbol("auto"));
    int wide = 0;
    EXPECT_EQ(data->getTargetWideDimension(wide), 0);
    EXPECT_EQ(wide, 1200);
    // The preset -7 shows that a getter for a missing field returns 1 and leaves the caller's
    // variable untouched.
    int narrow = -7;
    EXPECT_EQ(data->getTargetNarrowDimension(narrow), 1);
    EXPECT_EQ(narrow, -7);
    qzds::ImmutableString language;
    EXPECT_EQ(data->getLanguage(language), 0);
    EXPECT_EQ(std::string(language.cstring(), language.length()), "en");
    std::vector<PropertyValue> dictionaries;
    EXPECT_EQ(data->getHyphenDictionaries(dictionaries), 0);
    // The list mixes a string and a symbol, and both count as entries.
    EXPECT_EQ(dictionaries.size(), 2u);
    EXPECT_TRUE(book.orders.empty());
}

TEST_P(DocumentDataCreatorTest, ReadingOrdersAreHandedToTheBook) {
    std::shared_ptr<DocumentData> data;
    // Five items give four orders, because the bare 5 at the end adds none. The two sections
    // fields of the first item are joined: s1 and s2 from the first, then s3 from the second.
    ASSERT_EQ(read("{reading_orders: ["
                   "{reading_order_name: main, title: \"Main\", sections: [s1, s2], "
                   "sections: [s3]},"
                   "{sections: [s4, \"s5\", 7, s6]},"
                   "{title: 12, sections: [s1], reading_order_name: \"x\"},"
                   "{reading_order_name: main, sections: []},"
                   "5]}",
                   data),
              0);
    ASSERT_EQ(book.orders.size(), 4u);
    EXPECT_EQ(book.orders[0].name, book.symbol("main"));
    EXPECT_EQ(book.orders[0].title, "Main");
    EXPECT_EQ(book.orders[0].sections,
              (std::vector<SymbolID>{book.symbol("s1"), book.symbol("s2"), book.symbol("s3")}));
    // Without a name the order is the default one; non-symbol sections are skipped.
    EXPECT_EQ(book.orders[1].name, qzSymbol("default"));
    // Reading goes on after a skipped item, so s6 arrives although "s5" and 7 stand before it.
    EXPECT_EQ(book.orders[1].sections, (std::vector<SymbolID>{book.symbol("s4"), book.symbol("s6")}));
    // A title that is no string, or a name that is no symbol, is ignored.
    EXPECT_EQ(book.orders[2].name, qzSymbol("default"));
    // The wrong types do not fail the order: it is still handed over, with an empty title and the
    // default name.
    EXPECT_EQ(book.orders[2].title, "");
    // Orders that share a name are not merged. The second one called main is an entry of its own,
    // even with an empty section list.
    EXPECT_EQ(book.orders[3].name, book.symbol("main"));
    EXPECT_TRUE(book.orders[3].sections.empty());
}

TEST_P(DocumentDataCreatorTest, OrdersReadBeforeAFailureStay) {
    // The reading orders reach the book while the fragment is read, so the ones before a
    // later failure stay even though the document data is not made.
    std::shared_ptr<DocumentData> data;
    // The field order matters here: reading_orders comes first, so r1 is with the book by the time
    // the field broken ends the read with 4.
    EXPECT_EQ(read("{reading_orders: [{reading_order_name: r1}], broken: vzt_id::\"\"}", data), 4);
    EXPECT_FALSE(data);
    ASSERT_EQ(book.orders.size(), 1u);
    EXPECT_EQ(book.orders[0].name, book.symbol("r1"));
}

// An error inside one reading order is confined to it. The same kind of value directly in the
// document data, as in the test above, fails the whole read.
TEST_P(DocumentDataCreatorTest, FailedReadingOrderIsLeftOut) {
    std::shared_ptr<DocumentData> data;
    ASSERT_EQ(read("{reading_orders: [{reading_order_name: r1, bad: vzt_id::\"\"}, "
                   "{reading_order_name: r2}], language: \"de\"}",
                   data),
              0);
    // r1 is missing although its name was read before the bad field, so an order reaches the book
    // only after its struct has been read without error.
    ASSERT_EQ(book.orders.size(), 1u);
    EXPECT_EQ(book.orders[0].name, book.symbol("r2"));
    qzds::ImmutableString language;
    // The language field follows reading_orders, so this shows that reading went on after the
    // failed order.
    EXPECT_EQ(data->getLanguage(language), 0);
}

TEST_P(DocumentDataCreatorTest, EmptyStream) {
    // Starting from an object instead of null makes it visible if a failed read were to clear or
    // replace the caller's pointer.
    auto previous = std::make_shared<DocumentData>(&book);
    std::shared_ptr<DocumentData> data = previous;
    EXPECT_EQ(read("", data), 4);
    // Comparing shared pointers compares addresses, so this asks for the very same object and not
    // an equal one.
    EXPECT_EQ(data, previous);
}

INSTANTIATE_TEST_SUITE_P(BothForms, DocumentDataCreatorTest,
                         ::testing::Values(Form::Text, Form::Binary),
                         [](auto const& info) { return formName(info.param); });

}  // namespace
}  // namespace moretest
