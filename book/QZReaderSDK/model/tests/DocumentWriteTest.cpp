// The book-wide objects writing themselves: document data (with the settings it borrows
// from the metadata left out), reading orders, the metadata and the categorised metadata,
// each written and read back by its fragment reader.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FailingWriter.h"
#include "TextBook.h"
#include "fragments/DocumentDataCreator.h"
#include "fragments/MetadataCreator.h"
#include "model/BookMetadata.h"
#include "model/CategorisedMetadata.h"
#include "model/DocumentData.h"
#include "model/ReadingOrderWrapper.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "writers/IonWriter.h"

namespace {

using namespace qzsdk;

// Every write of `write` made to fail in turn: each failure ends the writing with a
// non-zero code, one of the writer's own (20) at least at both ends.
void expectEveryWriterFailureReported(IDigitalBook& book, modeltest::WriteStep const& write,
                                      char const* name) {
    std::vector<int> results = modeltest::resultsOfEachFailure(book, write);
    ASSERT_GT(results.size(), 2u) << name;
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_NE(results[i], 0) << name << " failing at " << i + 1;
    }
    EXPECT_EQ(results.front(), 20) << name;
    EXPECT_EQ(results.back(), 20) << name;
}

std::string const kDocumentWriteBook =
    "metadata::{title: \"Plain Title\", language: \"fr\", orientation: landscape, "
    "hyphens: manual, target_WideDimension: 599.9, is_TTS_enabled: true}\n"
    "book_metadata::{categorised_metadata: ["
    "{category: \"pruvet_title_metadata\", metadata: ["
    "{key: \"title\", value: \"Le Titre\", priority: 3, id: 1},"
    "{key: \"title\", value: \"The Title\", priority: 3, refines: 1, id: 2},"
    "{key: \"author\", value: \"A. Writer\"},"
    "{key: \"book_id\", value: \"abc123\"}]},"
    "{category: \"reading\", metadata: ["
    "{key: \"level\", value: 4.5, priority: 1},"
    "{key: \"level\", value: 7, priority: 2},"
    "{key: \"series\", value: \"Tales\", priority: 0}]}]}\n"
    "document_data::{max_id: 500, page_progression_direction: rtl, "
    "hyphen_dictionary: [\"de\", \"de-1901\"], reading_orders: ["
    "{reading_order_name: main, title: \"Main\", sections: [c1, c2, c1]},"
    "{reading_order_name: alt, sections: [c2]},"
    "{title: \"Untitled\", sections: []}]}\n";

// What a reading order holds, with its names as text so that books compare.
struct OrderText {
    std::string name, title;
    std::vector<std::string> sections;
    bool operator==(OrderText const&) const = default;
};

void PrintTo(OrderText const& order, std::ostream* out) {
    *out << order.name << " \"" << order.title << "\" [";
    for (auto const& section : order.sections) *out << section << " ";
    *out << "]";
}

class DocumentWriteTest : public modeltest::LoadedTextBookTest {
  protected:
    DocumentWriteTest() : LoadedTextBookTest(kDocumentWriteBook) {}

    static std::vector<OrderText> orders(IDigitalBook& book) {
        std::shared_ptr<IBookContent> content;
        EXPECT_EQ(book.getBookContent(content), 0);
        std::vector<OrderText> out;
        if (!content) return out;
        ISymbolTable* symbols = book.getSymbolTable();
        for (unsigned i = 0; i < content->getReadingOrderCount(); ++i) {
            std::shared_ptr<IReadingOrder> order;
            EXPECT_EQ(content->getReadingOrderAt(i, order), 0);
            if (!order) continue;
            OrderText text;
            if (order->getName() != 0) text.name = symbols->getSymbolString(order->getName());
            qzds::ImmutableString title;
            order->getTitle(title);
            if (title.cstring()) text.title.assign(title.cstring(), title.length());
            for (SymbolID section : order->getSections()) {
                text.sections.push_back(symbols->getSymbolString(section));
            }
            out.push_back(text);
        }
        return out;
    }

    std::shared_ptr<DocumentData> documentData() {
        std::shared_ptr<IDocumentData> data;
        EXPECT_EQ(content_->getDocumentData(data), 0);
        return std::dynamic_pointer_cast<DocumentData>(data);
    }

    // A second book, without document data or reading orders, to read written values into.
    std::shared_ptr<IDigitalBook> emptyBook() {
        std::shared_ptr<IDigitalBook> book;
        EXPECT_EQ(otherDir_.open("section::{section_name: s0}", book), 0);
        std::shared_ptr<IBookContent> content;
        if (book) {
            EXPECT_EQ(book->getBookContent(content), 0);
        }
        return book;
    }

    modeltest::TextBookDir otherDir_;
};

// The book names an unnamed reading order `default` when it reads it.
std::vector<OrderText> const kOrders = {
    {"main", "Main", {"c1", "c2", "c1"}},
    {"alt", "", {"c2"}},
    {"default", "Untitled", {}},
};

TEST_F(DocumentWriteTest, ReadingOrdersWriteOnlyWhatTheyHave) {
    ASSERT_EQ(orders(*book_), kOrders);
    auto title = [&](char const* s) { return book_->getStringTable()->registerString(s, -1); };
    struct Case {
        SymbolID name;
        qzds::ImmutableString title;
        std::vector<SymbolID> sections;
        char const* text;
    } const cases[] = {
        {id("main"),
         title("Main"),
         {id("c1"), id("c2"), id("c1")},
         "{title:\"Main\",reading_order_name:main,sections:[c1,c2,c1]}"},
        {id("alt"), qzds::ImmutableString(), {id("c2")}, "{reading_order_name:alt,sections:[c2]}"},
        {0, title("Untitled"), {}, "{title:\"Untitled\",sections:[]}"},
        {0, title(""), {id("c9")}, "{sections:[c9]}"},
    };
    for (auto const& c : cases) {
        ReadingOrderWrapper order(c.name, c.title, c.sections);
        ASSERT_TRUE(writtenBy([&](auto& w) { return order.writeBody(w); })) << c.text;
        EXPECT_EQ(text_, c.text);
    }
}

// A content whose reading orders are given: some missing, some of another kind, or failing.
class GivenOrders : public IBookContent {
  public:
    std::vector<std::shared_ptr<IReadingOrder>> orders;
    int failAt = -1;
    unsigned getReadingOrderCount() override { return static_cast<unsigned>(orders.size()); }
    int getReadingOrderAt(unsigned index, std::shared_ptr<IReadingOrder>& out) override {
        if (static_cast<int>(index) == failAt) return 13;
        out = orders[index];
        return 0;
    }
};

// Answers like a reading order but cannot write itself.
class ForeignOrder : public IReadingOrder {
  public:
    int getTitle(qzds::ImmutableString&) override { return 0; }
    SymbolID getName() override { return 0; }
    unsigned getSectionCount() override { return 0; }
    SymbolID getFirstSection() override { return 0; }
    SymbolID getNextSection(SymbolID) override { return 0; }
    SymbolID getPreviousSection(SymbolID) override { return 0; }
    SymbolID getSection(int) override { return 0; }
    int getSectionIndex(SymbolID) override { return -1; }
    std::vector<SymbolID>& getSections() override { return sections_; }
    int insertSection(SymbolID, int) override { return 0; }
    int removeSection(SymbolID) override { return 13; }

  private:
    std::vector<SymbolID> sections_;
};

TEST_F(DocumentWriteTest, OnlyReadingOrdersThatWriteThemselvesAreWritten) {
    auto good = std::make_shared<ReadingOrderWrapper>(id("main"), qzds::ImmutableString(),
                                                      std::vector<SymbolID>{id("c1")});
    struct Case {
        char const* name;
        std::vector<std::shared_ptr<IReadingOrder>> orders;
        int failAt;
        int result;
        char const* text;
    } const cases[] = {
        {"two orders",
         {good, good},
         -1,
         0,
         "[{reading_order_name:main,sections:[c1]},{reading_order_name:main,sections:[c1]}]"},
        {"no orders", {}, -1, 0, "[]"},
        {"a missing order", {good, nullptr}, -1, 19, ""},
        {"an order of another kind", {std::make_shared<ForeignOrder>()}, -1, 19, ""},
        {"the content fails", {good, good}, 1, 13, ""},
    };
    for (auto const& c : cases) {
        GivenOrders content;
        content.orders = c.orders;
        content.failAt = c.failAt;
        auto bytes = std::make_shared<std::vector<unsigned char>>();
        std::shared_ptr<IonWriter> writer;
        ASSERT_EQ(IonWriter::createIonWriter(
                      writer, book_->getSymbolTable(), book_->getStringTable(),
                      std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes), {}),
                  0);
        ASSERT_EQ(writer->startContainer(0, tid_LIST), 0);
        EXPECT_EQ(writeReadingOrders(content, writer), c.result) << c.name;
        if (c.result != 0) continue;
        ASSERT_EQ(writer->finishContainer(), 0);
        ASSERT_EQ(writer->close(false), 0);
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.text) << c.name;
    }
}

TEST_F(DocumentWriteTest, DocumentDataRoundTripLeavesBorrowedSettingsOut) {
    auto data = documentData();
    ASSERT_TRUE(data);
    // Completing the settings borrows what the document lacks from the metadata.
    std::shared_ptr<__PropertyList> list;
    ASSERT_EQ(data->getPropertyList(list), 0);
    struct Borrowed {
        char const* property;
        PropertyValue value;
    } const borrowed[] = {
        {"language", PropertyValue::fromString(book_->getStringTable(), "fr", 2)},
        {"hyphens", PropertyValue::fromSymbol(qzSymbol("manual"))},
        {"orientation", PropertyValue::fromSymbol(qzSymbol("landscape"))},
        {"target_WideDimension", PropertyValue::fromInt(599, PropertyValue::px)},
    };
    std::set<PropertyName> borrowedNames(data->getBorrowedProperties().begin(),
                                         data->getBorrowedProperties().end());
    EXPECT_EQ(borrowedNames.size(), std::size(borrowed));
    for (auto const& b : borrowed) {
        PropertyName name = id(b.property);
        EXPECT_EQ(borrowedNames.count(name), 1u) << b.property;
        PropertyValue value = list->getProperty(name);
        if (b.value.isString()) {
            EXPECT_STREQ(value.asRawString(book_->getStringTable()), "fr");
        } else {
            EXPECT_EQ(value.getPayload(), b.value.getPayload()) << b.property;
        }
    }
    // The document's own direction is not borrowed; the narrow dimension nobody has.
    EXPECT_EQ(borrowedNames.count(qzSymbol("page_progression_direction")), 0u);
    int narrow = 0;
    EXPECT_EQ(data->getTargetNarrowDimension(narrow), 7);

    // Element ids handed out since loading raise the stored count.
    unsigned next = 0;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(book_->nextElementId(next), 0);
    EXPECT_EQ(next, 502u);

    auto stream = written(*data);
    ASSERT_TRUE(stream);
    for (auto const& b : borrowed) {
        EXPECT_EQ(text_.find(b.property), std::string::npos) << b.property << ": " << text_;
    }

    auto other = emptyBook();
    ASSERT_TRUE(other);
    std::shared_ptr<DocumentData> read;
    ASSERT_EQ(DocumentDataCreator(other.get()).createDocumentData(read, stream), 0) << text_;
    ASSERT_TRUE(read);
    EXPECT_EQ(orders(*other), kOrders) << text_;
    // The properties the file held, with max_id raised to the book's counter.
    PropertyValue maxId;
    read->getProperty(8, maxId);
    EXPECT_EQ(maxId.asUnsignedInt(), 503u) << text_;
    PropertyValue direction;
    read->getProperty(qzSymbol("page_progression_direction"), direction);
    EXPECT_EQ(direction, PropertyValue::fromSymbol(qzSymbol("rtl")));
    std::vector<PropertyValue> dictionaries;
    ASSERT_EQ(read->getHyphenDictionaries(dictionaries), 0);
    ASSERT_EQ(dictionaries.size(), 2u);
    EXPECT_STREQ(dictionaries[1].asRawString(other->getStringTable()), "de-1901");
    for (auto const& b : borrowed) {
        PropertyValue value;
        read->getProperty(other->getSymbolTable()->registerSymbol(b.property, -1), value);
        EXPECT_TRUE(value.isUnset()) << b.property;
    }
}

TEST_F(DocumentWriteTest, MaxIdFollowsTheIdsHandedOut) {
    auto data = documentData();
    ASSERT_TRUE(data);
    // Stored 500; the counter starts there and `max_id` is the next id not handed out.
    struct Step {
        int idsTaken;
        char const* written;
    } const steps[] = {{0, "max_id:500"}, {1, "max_id:501"}, {0, "max_id:501"}, {2, "max_id:503"}};
    for (auto const& step : steps) {
        unsigned next = 0;
        for (int i = 0; i < step.idsTaken; ++i) ASSERT_EQ(book_->nextElementId(next), 0);
        ASSERT_TRUE(written(*data));
        EXPECT_NE(text_.find(step.written), std::string::npos) << step.written << ": " << text_;
    }
    // A stored count above the counter is kept.
    data->setProperty(8, PropertyValue::fromUnsignedInt(900));
    ASSERT_TRUE(written(*data));
    EXPECT_NE(text_.find("max_id:900"), std::string::npos) << text_;
}

TEST_F(DocumentWriteTest, MetadataRoundTripWithReadingOrders) {
    std::shared_ptr<IMetadata> metadata;
    ASSERT_EQ(book_->getBookMetadata(metadata), 0);
    ASSERT_TRUE(metadata);
    auto stream = writtenBy([&](auto& w) { return metadata->writeMetadata(w); });
    ASSERT_TRUE(stream);
    EXPECT_EQ(text_.rfind("metadata::{", 0), 0u) << text_;

    auto other = emptyBook();
    ASSERT_TRUE(other);
    std::shared_ptr<BookMetadata> read;
    ASSERT_EQ(MetadataCreator(other.get()).createBookMetadata(read, stream), 0) << text_;
    ASSERT_TRUE(read);
    EXPECT_EQ(orders(*other), kOrders) << text_;
    auto own = std::dynamic_pointer_cast<BookMetadata>(metadata);
    ASSERT_TRUE(own);
    std::vector<std::pair<PropertyName, PropertyValue>> written, back;
    own->getPropertyList()->getLocalProperties(written);
    read->getPropertyList()->getLocalProperties(back);
    ASSERT_EQ(back.size(), written.size()) << text_;
    ISymbolTable* symbols = book_->getSymbolTable();
    ISymbolTable* otherSymbols = other->getSymbolTable();
    for (auto const& [name, value] : written) {
        std::string text = symbols->getSymbolString(name);
        PropertyValue found =
            read->getPropertyList()->getProperty(otherSymbols->registerSymbol(text.c_str(), -1));
        if (value.isString()) {
            EXPECT_STREQ(found.asRawString(other->getStringTable()),
                         value.asRawString(book_->getStringTable()))
                << text;
        } else {
            EXPECT_EQ(found, value) << text;
        }
    }
}

// Every category of the book, its keys and entries (value, priority, refines, id).
using CategoryText =
    std::map<std::string,
             std::map<std::string, std::vector<std::tuple<std::string, int, int, int>>>>;

CategoryText documentWriteDescribe(
    IDigitalBook& book, std::vector<std::shared_ptr<ICategorisedMetadata>> const& categories) {
    CategoryText out;
    for (auto const& category : categories) {
        qzds::ImmutableString name;
        if (category->getCategory(name) != 0) continue;
        auto& keys = out[std::string(name.cstring(), name.length())];
        std::vector<qzds::ImmutableString> names;
        category->getKeys(names);
        for (auto const& key : names) {
            std::string keyText(key.cstring(), key.length());
            std::vector<std::shared_ptr<ICategorisedMetadatum>> entries;
            category->getMetadata(keyText.c_str(), entries);
            for (auto const& entry : entries) {
                auto own = std::dynamic_pointer_cast<CategorisedMetadatum>(entry);
                PropertyValue value;
                entry->getValue(value);
                std::string valueText = value.isString()
                                            ? std::string(value.asRawString(book.getStringTable()))
                                        : value.isInteger() ? std::to_string(value.asInt())
                                                            : std::to_string(value.asFloat());
                keys[keyText].emplace_back(valueText, entry->getPriority(),
                                           own ? own->getMetadatum()->refines : -9,
                                           own ? own->getMetadatum()->id : -9);
            }
        }
    }
    return out;
}

TEST_F(DocumentWriteTest, CategorisedMetadataRoundTrip) {
    std::vector<std::shared_ptr<ICategorisedMetadata>> categories;
    for (char const* name : {"pruvet_title_metadata", "reading"}) {
        std::shared_ptr<ICategorisedMetadata> category;
        ASSERT_EQ(book_->getCategorisedMetadata(name, category), 0);
        categories.push_back(category);
    }
    CategoryText const expected = {
        {"pruvet_title_metadata",
         {{"title", {{"Le Titre", 3, -1, 1}, {"The Title", 3, 1, 2}}},
          {"author", {{"A. Writer", -1, -1, -1}}},
          {"book_id", {{"abc123", -1, -1, -1}}}}},
        // The higher priority replaced the lower one when the book was read.
        {"reading", {{"level", {{"7", 2, -1, -1}}}, {"series", {{"Tales", 0, -1, -1}}}}},
    };
    ASSERT_EQ(documentWriteDescribe(*book_, categories), expected);

    auto stream = writtenBy([&](auto& w) { return writeCategorisedMetadata(w, categories); });
    ASSERT_TRUE(stream);
    CategorisedMetadataMap read;
    ASSERT_EQ(MetadataCreator(book_.get()).createCategorisedMetadata(read, stream), 0) << text_;
    std::vector<std::shared_ptr<ICategorisedMetadata>> back;
    for (auto const& entry : read) back.push_back(entry.second);
    EXPECT_EQ(documentWriteDescribe(*book_, back), expected) << text_;
}

// A category without entries writes nothing of its own; the book's value is left out only
// when there are no categories at all, and otherwise holds the categories that have entries.
TEST_F(DocumentWriteTest, CategoriesWithoutEntriesWriteNothingOfTheirOwn) {
    auto empty = std::make_shared<CategorisedMetadata>(book_.get());
    empty->setCategory(book_->getStringTable()->registerString("unused", -1));
    std::shared_ptr<ICategorisedMetadata> title;
    ASSERT_EQ(book_->getCategorisedMetadata("pruvet_title_metadata", title), 0);
    struct Case {
        char const* name;
        std::vector<std::shared_ptr<ICategorisedMetadata>> categories;
        bool value;            // whether a value is written at all
        std::size_t readBack;  // categories read back from it
    } const cases[] = {{"no categories", {}, false, 0},
                       {"an empty category", {empty}, true, 0},
                       {"an empty and a full category", {empty, title}, true, 1}};
    for (auto const& c : cases) {
        auto bytes = std::make_shared<std::vector<unsigned char>>();
        auto out = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
        std::shared_ptr<IonWriter> writer;
        ASSERT_EQ(IonWriter::createIonWriter(writer, book_->getSymbolTable(),
                                             book_->getStringTable(), out, {}),
                  0);
        EXPECT_EQ(empty->write(writer), 0);
        EXPECT_EQ(writeCategorisedMetadata(writer, c.categories), 0) << c.name;
        EXPECT_EQ(writer->close(false), 0);
        EXPECT_EQ(!bytes->empty(), c.value) << c.name;
        if (!c.value) continue;
        auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
            bytes->data(), static_cast<unsigned>(bytes->size()), true);
        CategorisedMetadataMap read;
        EXPECT_EQ(MetadataCreator(book_.get()).createCategorisedMetadata(read, stream), 0) << c.name;
        EXPECT_EQ(read.size(), c.readBack) << c.name;
    }
}

TEST_F(DocumentWriteTest, WriterFailuresAreReported) {
    auto data = documentData();
    ASSERT_TRUE(data);
    std::shared_ptr<IMetadata> metadata;
    ASSERT_EQ(book_->getBookMetadata(metadata), 0);
    std::vector<std::shared_ptr<ICategorisedMetadata>> categories;
    for (char const* name : {"pruvet_title_metadata", "reading"}) {
        std::shared_ptr<ICategorisedMetadata> category;
        ASSERT_EQ(book_->getCategorisedMetadata(name, category), 0);
        categories.push_back(category);
    }
    struct Case {
        char const* name;
        std::function<int(std::shared_ptr<IonWriter>&)> write;
    } const cases[] = {
        {"document data", [&](auto& w) { return data->serialize(w, false); }},
        {"metadata", [&](auto& w) { return metadata->writeMetadata(w); }},
        {"categorised metadata", [&](auto& w) { return writeCategorisedMetadata(w, categories); }},
    };
    for (auto const& c : cases) expectEveryWriterFailureReported(*book_, c.write, c.name);
}

}  // namespace
