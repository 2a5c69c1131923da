// Recognising first-generation periodicals from a book's metadata, over a book made here.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "model/BookMetadata.h"
#include "model/CategorisedMetadata.h"
#include "qz/render/layout/SDKUtils.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

using qzsdk::PropertyValue;

namespace {

// A book is faked with just enough metadata to decide whether it is a first-generation periodical.
// Book hands out a Metadata object, which serves the content type, and optionally a Title, which
// wraps the generation value in an Entry. The test fills these per case, calls isLegacyPeriodical
// and also checks which metadata object was handed back. In the lookups 0 means success, and a
// failed one returns another number and, except in Entry, leaves no value behind.
struct Entry : qzsdk::ICategorisedMetadatum {
    PropertyValue value;
    // The output is assigned before the check, so it is overwritten even when the value is unset
    // and 7 is returned.
    int getValue(PropertyValue& out) const override { return out = value, value.isUnset() ? 7 : 0; }
    int getPriority() const override { return 0; }
    int write(std::shared_ptr<qzsdk::IonWriter>&) const override { return 20; }
};

struct Title : qzsdk::ICategorisedMetadata {
    // Empty stands for title metadata that exists but lacks the generation entry, which is a
    // different case from a book with no title metadata.
    std::optional<PropertyValue> generation;
    int getCategory(qzds::ImmutableString&) const override { return 1; }
    // The output is cleared first, so a failed lookup leaves no entries from an earlier call.
    // Success gives exactly one new entry holding a copy of the generation.
    int getMetadata(
        const char* key,
        std::vector<std::shared_ptr<qzsdk::ICategorisedMetadatum>>& out) const override {
        out.clear();
        // The key is compared only when a generation is set; it must not be null then, because a
        // std::string is built from it.
        if (!generation || std::string(key) != "periodicals_generation_V2") return 13;
        auto e = std::make_shared<Entry>();
        e->value = *generation;
        out.push_back(e);
        return 0;
    }
    int setMetadata(const char*,
                    const std::vector<std::shared_ptr<qzsdk::ICategorisedMetadatum>>&) override {
        return 19;
    }
    int getKeys(std::vector<qzds::ImmutableString>&) const override { return 0; }
    int setCategory(const qzds::ImmutableString&) override { return 0; }
    // Accepts and drops the datum; getMetadata answers from the generation field alone.
    int addMetadatum(const qzds::ImmutableString&,
                     const std::shared_ptr<qzsdk::ICategorisedMetadatum>&) override {
        return 0;
    }
    int write(std::shared_ptr<qzsdk::IonWriter>&) const override { return 0; }
    bool empty() const override { return !generation; }
};

// Holds a content type and nothing else. The other getters return 7, the same answer
// getMetadataValue gives for a name it does not hold, and leave their outputs as they were.
struct Metadata : qzsdk::IMetadata {
    PropertyValue contentType;
    int getTitle(qzds::ImmutableString&) override { return 7; }
    int getLanguage(qzds::ImmutableString&) override { return 7; }
    int getCoverImage(int&) override { return 7; }
    int getHyphens(int&) override { return 7; }
    int getOrientation(int&) override { return 7; }
    int getTargetWideDimension(int&) override { return 7; }
    int getTargetNarrowDimension(int&) override { return 7; }
    // The last argument is ignored. An unset content type is answered like an unknown name, which
    // is how the case with no content type reaches the code under test.
    int getMetadataValue(const char* name, PropertyValue& value, bool) override {
        if (std::string(name) != "cde_content_type" || contentType.isUnset()) return 7;
        value = contentType;
        return 0;
    }
    int writeMetadata(std::shared_ptr<qzsdk::IonWriter>&) override { return 20; }
    // Nothing else is stored in this book.
    int getVersion(double&) override { return 7; }
    int getAuthors(std::vector<qzds::ImmutableString>&) override { return 7; }
    int getISBN(qzds::ImmutableString&) override { return 7; }
    int getCTID(qzds::ImmutableString&) override { return 7; }
    int getISBN10(qzds::ImmutableString&) override { return 7; }
    int getISBN13(qzds::ImmutableString&) override { return 7; }
    int getMHID(qzds::ImmutableString&) override { return 7; }
    int getMime(qzds::ImmutableString&) override { return 7; }
    int getIssueDate(qzds::ImmutableString&) override { return 7; }
    int isTTSEnabled(bool&) override { return 7; }
    int getBindingDirection(int&) override { return 7; }
    int supportsPortrait(bool&) override { return 7; }
    int supportsLandscape(bool&) override { return 7; }
    int getDescription(qzds::ImmutableString&) override { return 7; }
    int getPublisher(qzds::ImmutableString&) override { return 7; }
    int getDateCreated(qzsdk::TimeStamp&) override { return 7; }
    int getCoverPage(int&) override { return 7; }
    int getIllustrators(std::vector<qzds::ImmutableString>&) override { return 7; }
    // Answers 7 even when a content type is set, so the type can be read through getMetadataValue
    // alone.
    int getCdeContentType(qzds::ImmutableString&) override { return 7; }
};

struct Book : qzsdk::IDigitalBook {
    // Declared before the metadata and therefore destroyed after it, since the content type stored
    // there is made from this table.
    std::shared_ptr<qzds::IStringTable> strings = qzds::IStringTable::create();
    std::shared_ptr<Metadata> metadata = std::make_shared<Metadata>();
    // Null means that the book has no title metadata.
    std::shared_ptr<Title> title;
    // Shares the one stored object instead of making a copy, which lets the test compare the
    // pointer it is handed with this member.
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>& out) override {
        return out = metadata, 0;
    }
    int getCategorisedMetadata(const char* category,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>& out) override {
        // A missing title and a foreign category both give 13, with the output untouched.
        if (!title || std::string(category) != "pruvet_title_metadata") return 13;
        out = title;
        return 0;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>&) override { return 1; }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>&) override { return 1; }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 1; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return strings.get(); }
};

}  // namespace

TEST(PeriodicalTest, FirstGenerationMagazines) {
    struct Case {
        const char* what;
        const char* type;
        bool hasTitle;
        std::optional<PropertyValue> generation;
        bool legacy;
    };
    // A MAGZ book counts as legacy unless its generation entry is true: no title, no entry and an
    // entry of false all give the same answer. Without that type the answer is false.
    const Case cases[] = {
        {"magazine without title metadata", "MAGZ", false, std::nullopt, true},
        {"magazine without the entry", "MAGZ", true, std::nullopt, true},
        {"magazine of the first generation", "MAGZ", true, PropertyValue::False, true},
        {"magazine of the second generation", "MAGZ", true, PropertyValue::True, false},
        {"a book", "EBOK", false, std::nullopt, false},
        {"no content type", nullptr, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        Book book;
        // A null type leaves the content type unset. The length 4 fits both types in the table,
        // and a type of another length would need its own number.
        if (c.type)
            book.metadata->contentType = PropertyValue::fromString(book.strings.get(), c.type, 4);
        // The title is made even when the generation is empty, which separates a missing entry
        // from missing title metadata.
        if (c.hasTitle) {
            book.title = std::make_shared<Title>();
            book.title->generation = c.generation;
        }
        std::shared_ptr<qzsdk::IMetadata> handed;
        EXPECT_EQ(SDKUtils::isLegacyPeriodical(&book, &handed), c.legacy) << c.what;
        // The metadata is handed back whatever the answer, also for the plain book and the one
        // without a type.
        EXPECT_EQ(handed, book.metadata) << c.what;
    }
    // A null book is answered with false, and the output argument may be left out.
    EXPECT_FALSE(SDKUtils::isLegacyPeriodical(nullptr));
}
