// Books checked against the document schema: the schema as read, and books that keep or
// break its fragment counts.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <boost/filesystem.hpp>
#include <fstream>

#include "model/DigitalBook.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/IBookStorage.h"
#include "validation/Validator.h"

namespace {

using namespace qzsdk;

// Gives each test an initialised BookFactory and a temporary directory of its own, and undoes both
// in TearDown. The books under test are real text files written there, so the tests go through
// openBook and the book's storage as well as the validator.
class ValidatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/validationXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing, so the factory is still
        // terminated.
        boost::system::error_code ec;
        boost::filesystem::remove_all(dir_, ec);
        BookFactory::terminate();
    }
    // Opens a text book holding the given fragments.
    std::shared_ptr<IDigitalBook> open(std::string const& fragments) {
        // The counter gives each call a new name, book1.txt and then book2.txt, so a test that
        // opens several books does not write over one it still holds.
        std::string path = dir_ + "/book" + std::to_string(++count_) + ".txt";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // openBook reads the file.
        std::ofstream(path, std::ios::binary) << "QuorinDigitalBook\n" << fragments << "\n";
        std::shared_ptr<IDigitalBook> book;
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed open is
        // recorded here and the callers check the pointer themselves.
        EXPECT_EQ(openBook(book, path.c_str()), 0);
        return book;
    }

    std::string dir_;
    int count_ = 0;
};

// Checks the loaded schema directly, without a book: first the number of entries, then the bounds
// of chosen annotations, then the marker entry.
TEST_F(ValidatorTest, SchemaTableHoldsEveryAnnotationWithItsBounds) {
    Validator validator;
    ASSERT_EQ(validator.loadSchema(), Validator::kValid);
    auto const& elements = validator.elements();
    EXPECT_EQ(elements.size(), 28u);  // 27 annotations and the unannotated marker
    struct Bounds {
        char const* annotation;
        int min;
        int max;  // -1: no maximum
    };
    Bounds const table[] = {
        {"document_data", 1, 1},
        {"metadata", 0, 1},
        {"section", 0, Validator::kUnbounded},
        {"book_navigation", 0, 1},
        {"position_map", 0, -1},
        {"position_id_map", 0, 1},
        {"location_map", 0, 1},
        {"font", 0, Validator::kUnbounded},
    };
    for (auto const& row : table) {
        SCOPED_TRACE(row.annotation);
        auto it = elements.find(row.annotation);
        // The lookup must stop the test when it fails, since the next line dereferences the
        // iterator.
        ASSERT_NE(it, elements.end());
        auto const& attributes = it->second;
        ASSERT_EQ(attributes.count("min_occurs"), 1u);
        EXPECT_EQ(attributes.at("min_occurs").getKind(), PropertyValue::kIntegerBit);
        EXPECT_EQ(attributes.at("min_occurs").asInt(), row.min);
        // A negative maximum asks that the attribute be absent, not that it hold a value. The
        // "metadata" row, with 1, needs max_occurs to be stored and equal to 1.
        if (row.max < 0) {
            EXPECT_EQ(attributes.count("max_occurs"), 0u);
        } else {
            ASSERT_EQ(attributes.count("max_occurs"), 1u);
            EXPECT_EQ(attributes.at("max_occurs").asInt(), row.max);
        }
    }
    // The marker carries no annotation, so its entry is filed under the empty name.
    auto marker = elements.find("");
    ASSERT_NE(marker, elements.end());
    ASSERT_EQ(marker->second.count("base"), 1u);
    int length = 0;
    // The blob comes as a pointer and a length; the string is built from both and so needs no
    // terminator.
    auto const* base = marker->second.at("base").asBlob(&length);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(base), length), "symbol");
    std::vector<PropertyValue> const* values = nullptr;
    ASSERT_TRUE(marker->second.at("values").asList(&values));
    ASSERT_EQ(values->size(), 1u);
    auto const* value = (*values)[0].asBlob(&length);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(value), length), "QuorinDigitalBook");
}

// Each case is a whole book given as text, and the verdict is asked for twice: from a Validator
// directly and through the book's own validate.
TEST_F(ValidatorTest, FragmentCountsDecideTheVerdict) {
    struct Case {
        char const* name;
        std::string fragments;
        int expected;  // the validator's code
    };
    // The one fragment a valid book needs; cases add to it, repeat it or leave it out, so a
    // verdict turns on the count being tested.
    std::string const data = "document_data::{}\n";
    Case const cases[] = {
        {"minimal book", data, Validator::kValid},
        {"no document data", "section::{section_name: c1}\n", Validator::kInvalid},
        {"two document data", data + data, Validator::kInvalid},
        {"one book navigation", data + "book_navigation::[]\n", Validator::kValid},
        {"two book navigations", data + "book_navigation::[]\nbook_navigation::[]\n",
         Validator::kInvalid},
        {"many position maps", data + "position_map::{}\nposition_map::{}\nposition_map::{}\n",
         Validator::kValid},
        {"many sections", data + "section::{section_name: c1}\nsection::{section_name: c2}\n",
         Validator::kValid},
        {"two location maps", data + "location_map::[]\nlocation_map::[]\n", Validator::kInvalid},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto book = open(c.fragments);
        ASSERT_NE(book, nullptr);
        // A new validator for each case, so no case can depend on what an earlier one left behind.
        Validator validator;
        EXPECT_EQ(validator.validate(book.get(), 0), c.expected);
        // The book reports success as 0 and passes the validator's error on.
        EXPECT_EQ(book->validate(0), c.expected == Validator::kValid ? 0 : Validator::kInvalid);
    }
}

// A symbol table that does not know one name and passes every other question on.
class HidingSymbolTable : public ISymbolTable {
  public:
    // The inner table is borrowed, not owned: it must outlive this object.
    HidingSymbolTable(ISymbolTable* inner, std::string hidden)
        : inner_(inner), hidden_(std::move(hidden)) {}
    SymbolID stringToSymbol(char const* text, int length) override {
        // The name is hidden only from lookups with a negative length, where the text is compared
        // as a terminated string. A lookup with a counted length goes to the inner table even for
        // the hidden name. 0 is the answer for an unknown symbol.
        if (length < 0 && hidden_ == text) return 0;
        return inner_->stringToSymbol(text, length);
    }
    SymbolID registerSymbol(char const* text, int length) override {
        return inner_->registerSymbol(text, length);
    }
    char const* symbolToString(SymbolID const& id, unsigned* length) override {
        return inner_->symbolToString(id, length);
    }
    std::string getSymbolString(SymbolID id) override { return inner_->getSymbolString(id); }
    void print() override {}
    _ion_symbol_table* accessIonSymbolTable() override { return inner_->accessIonSymbolTable(); }
    ionsdk::SymbolTable* getIonSdkSymbolTable() override { return inner_->getIonSdkSymbolTable(); }

  private:
    ISymbolTable* inner_;
    std::string hidden_;
};

// A book over another book's storage, with a symbol table of its choosing, or without
// storage at all.
class StubBook : public IDigitalBook {
  public:
    StubBook(std::shared_ptr<IBookStorage> storage, ISymbolTable* symbols)
        : storage_(std::move(storage)), symbols_(symbols) {}
    int getBookMetadata(std::shared_ptr<IMetadata>&) override { return 1; }
    int getCategorisedMetadata(char const*, std::shared_ptr<ICategorisedMetadata>&) override {
        return 1;
    }
    int getBookStorage(std::shared_ptr<IBookStorage>& out) override {
        // `out` is left untouched on failure; the 1 returned here is the code the last check of
        // the missing-storage test expects back.
        if (!storage_) return 1;
        out = storage_;
        return 0;
    }
    int getBookContent(std::shared_ptr<IBookContent>&) override { return 1; }
    int getBookPositionInfo(std::shared_ptr<IBookPositionInfo>&) override { return 1; }
    int getBookNavigationInfo(std::shared_ptr<IBookNavigationInfo>&) override { return 1; }
    ISymbolTable* getSymbolTable() override { return symbols_; }
    qzds::IStringTable* getStringTable() override { return nullptr; }

  private:
    std::shared_ptr<IBookStorage> storage_;
    ISymbolTable* symbols_;
};

// The same storage is validated under two symbol tables, so the hidden name alone accounts for the
// different verdicts; a book without storage follows.
TEST_F(ValidatorTest, UnknownAnnotationOrMissingStorageIsNotValid) {
    auto book = open("document_data::{}\n");
    ASSERT_NE(book, nullptr);
    std::shared_ptr<IBookStorage> storage;
    ASSERT_EQ(book->getBookStorage(storage), 0);
    // A kind the book's symbols do not name fails even though none are required.
    HidingSymbolTable hiding(book->getSymbolTable(), "location_map");
    StubBook unnamed(storage, &hiding);
    EXPECT_EQ(Validator().validate(&unnamed, 0), Validator::kInvalid);
    StubBook named(storage, book->getSymbolTable());
    EXPECT_EQ(Validator().validate(&named, 0), Validator::kValid);
    // Without storage the book's own error comes back before the schema is read.
    StubBook bare(nullptr, book->getSymbolTable());
    // Kept as a named object, unlike the temporaries above, because its elements are examined
    // after the call.
    Validator validator;
    EXPECT_EQ(validator.validate(&bare, 0), 1);
    EXPECT_TRUE(validator.elements().empty());
}

// A null book gives a verdict like any other bad input and must not be dereferenced.
TEST_F(ValidatorTest, NoBookIsInvalid) {
    Validator validator;
    EXPECT_EQ(validator.validate(nullptr, 0), Validator::kInvalid);
}

}  // namespace
