// The typed questions a book's metadata answers: first from the title category of the
// categorised metadata, then from the metadata fragment's properties.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TextBook.h"
#include "model/BookMetadata.h"

namespace {

using namespace qzsdk;

// Title, author and version stand in both values with different contents, so each result shows
// which source answered. Some properties hold the wrong kind for their getter: MHID and
// illustrator are integers and support_landscape is a string. A language appears in neither value.
std::string const kMetadataGettersBook =
    "metadata::{title: \"Fragment Title\", author: \"Lone Author\", ISBN: \"111\","
    " QCID: \"ct-1\", 'ISBN-10': \"0123456789\", 'ISBN-13': \"9780123456789\", MHID: 7,"
    " mime: \"application/x-book\", issue_date: \"1911-03-01\", is_TTS_enabled: true,"
    " binding_direction: binding_direction_left, support_portrait: true,"
    " support_landscape: \"yes\", description: \"About it\", publisher: \"Press\","
    " date_created: 1911-03-01T10:20:30Z, cover_page: cp1, illustrator: 12,"
    " cde_content_type: \"EBOK\", version: 2.5e0, reading_orders: []}\n"
    "book_metadata::{categorised_metadata: [{category: \"pruvet_title_metadata\", metadata: ["
    " {key: \"title\", value: \"Category Title\"},"
    " {key: \"author\", value: \"First Writer\"}, {key: \"author\", value: 3},"
    " {key: \"author\", value: \"Second Writer\"},"
    " {key: \"orientation\", value: \"portrait\"}, {key: \"hyphens\", value: 4},"
    " {key: \"version\", value: 3}]}]}\n";

// A null cstring() becomes an empty string, because building a std::string from a null pointer is
// undefined. Passing the length keeps the comparison independent of a terminating zero.
std::string str(qzds::ImmutableString const& s) {
    return s.cstring() ? std::string(s.cstring(), s.length()) : std::string();
}

class MetadataGettersTest : public modeltest::LoadedTextBookTest {
  protected:
    MetadataGettersTest() : LoadedTextBookTest(kMetadataGettersBook) {}
    void SetUp() override {
        LoadedTextBookTest::SetUp();
        ASSERT_EQ(book_->getBookMetadata(metadata_), 0);
        // A fatal failure here makes gtest skip the test body, so the tests can dereference
        // metadata_ without checking it again.
        ASSERT_NE(metadata_, nullptr);
    }
    std::shared_ptr<IMetadata> metadata_;
};

TEST_F(MetadataGettersTest, StringsComeFromTheCategoryThenTheFragment) {
    struct Case {
        char const* name;
        std::function<int(IMetadata&, qzds::ImmutableString&)> get;
        // Code 0 is success, 7 means that neither source has the value, and 8 that a value exists
        // but is of the wrong kind. The text is compared only for code 0, so the empty text of the
        // failing rows is a filler.
        int code;
        char const* text;
    };
    // Only the title is in both sources, and the category's "Category Title" wins over "Fragment
    // Title". The other strings that are found come from the fragment, since the category has no
    // entry for them.
    Case const cases[] = {
        {"title", [](IMetadata& m, auto& o) { return m.getTitle(o); }, 0, "Category Title"},
        {"isbn", [](IMetadata& m, auto& o) { return m.getISBN(o); }, 0, "111"},
        {"ctid", [](IMetadata& m, auto& o) { return m.getCTID(o); }, 0, "ct-1"},
        {"isbn10", [](IMetadata& m, auto& o) { return m.getISBN10(o); }, 0, "0123456789"},
        {"isbn13", [](IMetadata& m, auto& o) { return m.getISBN13(o); }, 0, "9780123456789"},
        {"mhid, an integer", [](IMetadata& m, auto& o) { return m.getMHID(o); }, 8, ""},
        {"mime", [](IMetadata& m, auto& o) { return m.getMime(o); }, 0, "application/x-book"},
        {"issue", [](IMetadata& m, auto& o) { return m.getIssueDate(o); }, 0, "1911-03-01"},
        {"description", [](IMetadata& m, auto& o) { return m.getDescription(o); }, 0, "About it"},
        {"publisher", [](IMetadata& m, auto& o) { return m.getPublisher(o); }, 0, "Press"},
        {"content type", [](IMetadata& m, auto& o) { return m.getCdeContentType(o); }, 0, "EBOK"},
        {"language", [](IMetadata& m, auto& o) { return m.getLanguage(o); }, 7, ""},
    };
    for (Case const& c : cases) {
        // A fresh string for each row keeps the result of one getter from satisfying the check of
        // the next.
        qzds::ImmutableString out;
        EXPECT_EQ(c.get(*metadata_, out), c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(str(out), c.text) << c.name;
        }
    }
}

TEST_F(MetadataGettersTest, ListsFlagsSymbolsAndDates) {
    std::vector<qzds::ImmutableString> authors;
    // The category's three author entries give two names in their stored order. The fragment's
    // "Lone Author" is not added to them, so the sources are alternatives and are not merged.
    ASSERT_EQ(metadata_->getAuthors(authors), 0);
    ASSERT_EQ(authors.size(), 2u);  // the integer entry is skipped
    EXPECT_EQ(str(authors[0]), "First Writer");
    EXPECT_EQ(str(authors[1]), "Second Writer");
    std::vector<qzds::ImmutableString> illustrators;
    // The fragment's illustrator is the integer 12. That gives 8 and leaves the list empty, where
    // a missing illustrator gives 7.
    EXPECT_EQ(metadata_->getIllustrators(illustrators), 8);
    EXPECT_TRUE(illustrators.empty());

    // The flag starts as false, so the true read for is_TTS_enabled must have been written by the
    // getter.
    bool flag = false;
    EXPECT_EQ(metadata_->isTTSEnabled(flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(metadata_->supportsPortrait(flag), 0);
    EXPECT_EQ(metadata_->supportsLandscape(flag), 8);

    int symbol = 0;
    EXPECT_EQ(metadata_->getBindingDirection(symbol), 0);
    EXPECT_EQ(symbol, static_cast<int>(qzSymbol("binding_direction_left")));
    // The category stores the orientation as the string "portrait", while the fragment stores
    // binding_direction as a symbol. Both come out as symbol numbers.
    EXPECT_EQ(metadata_->getOrientation(symbol), 0);  // the category's text as a symbol
    EXPECT_EQ(symbol, static_cast<int>(id("portrait")));
    EXPECT_EQ(metadata_->getHyphens(symbol), 8);  // the category holds no text
    EXPECT_EQ(metadata_->getCoverPage(symbol), 0);
    EXPECT_EQ(symbol, static_cast<int>(id("cp1")));

    TimeStamp created;
    ASSERT_EQ(metadata_->getDateCreated(created), 0);
    EXPECT_EQ(created.year, 1911);
    EXPECT_EQ(created.month, 3);
    EXPECT_EQ(created.seconds, 30);

    double version = 0;
    // The fragment holds a usable 2.5e0, yet the getter does not fall back to it: a category entry
    // of the wrong kind ends the search with 8.
    EXPECT_EQ(metadata_->getVersion(version), 8);  // the category's integer wins and is refused
}

// This book has no book_metadata value, so only the fragment can answer. Its date_created is a
// string where the getter needs a timestamp.
class FragmentOnlyMetadataTest : public modeltest::LoadedTextBookTest {
  protected:
    FragmentOnlyMetadataTest()
        : LoadedTextBookTest(
              "metadata::{version: 2.5e0, author: \"Lone Author\","
              " date_created: \"yesterday\", reading_orders: []}\n") {}
};

TEST_F(FragmentOnlyMetadataTest, FallbacksAndMissingValues) {
    std::shared_ptr<IMetadata> metadata;
    ASSERT_EQ(book_->getBookMetadata(metadata), 0);
    double version = 0;
    ASSERT_EQ(metadata->getVersion(version), 0);
    EXPECT_DOUBLE_EQ(version, 2.5);
    std::vector<qzds::ImmutableString> authors;
    // A single author string in the fragment is returned as a list of one.
    ASSERT_EQ(metadata->getAuthors(authors), 0);
    ASSERT_EQ(authors.size(), 1u);
    EXPECT_EQ(str(authors[0]), "Lone Author");
    std::vector<qzds::ImmutableString> none;
    EXPECT_EQ(metadata->getIllustrators(none), 7);
    TimeStamp created;
    // A string is not parsed as a date: "yesterday" is present but of the wrong kind, hence 8 and
    // not 7.
    EXPECT_EQ(metadata->getDateCreated(created), 8);
    bool flag = true;
    EXPECT_EQ(metadata->isTTSEnabled(flag), 7);

    // With a null second argument the getters return 1, which keeps "no metadata at all" apart
    // from 7, a property missing from existing metadata.
    BookMetadata empty(book_.get(), nullptr);
    qzds::ImmutableString text;
    EXPECT_EQ(empty.getPublisher(text), 1);
    EXPECT_EQ(empty.getAuthors(authors), 1);
    EXPECT_EQ(empty.getDateCreated(created), 1);
}

}  // namespace
