// The symbol-table wrapper: lookups and registration, factories, imports, catalogs,
// locking, cloning and loading from streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "IonBytes.h"
#include "ionsdk/SymbolTable.h"

namespace {

using namespace iontest;
using ionsdk::IonAllocationChain;
using ionsdk::SymbolID;
using ionsdk::SymbolTable;

std::string textOf(SymbolTable const& table, SymbolID id) {
    unsigned int length = 12345;
    char const* text = table.symbolToString(id, &length);
    return text == nullptr ? "<none>" : std::string(text, length);
}

// Members are destroyed in reverse order, so local_ goes before chain_, the allocation chain it
// was created with. Keep this declaration order.
class Symbols : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, which is why the tests use
    // local_ without checking it.
    void SetUp() override { ASSERT_EQ(SymbolTable::createLocalSymbolTable(&chain_, local_), 0); }
    IonAllocationChain chain_;
    std::shared_ptr<SymbolTable> local_;
};

TEST_F(Symbols, RegisterThenFind) {
    // A lookup doesn't register: an unknown text gives 0. Length 0 means the text is measured up
    // to its NUL.
    EXPECT_EQ(local_->stringToSymbol("margin", 0), 0u);
    SymbolID id = local_->registerSymbol("margin", 0);
    EXPECT_GT(id, 9u);  // after the system symbols
    EXPECT_EQ(local_->registerSymbol("margin", 6), id);
    EXPECT_EQ(local_->stringToSymbol("margin", 0), id);
    EXPECT_EQ(local_->stringToSymbol("marginal", 6), id);  // the length counts, not the NUL
    EXPECT_EQ(textOf(*local_, id), "margin");
    EXPECT_EQ(local_->stringToSymbol("name", 0), 4u);  // a system symbol
    EXPECT_EQ(textOf(*local_, 4), "name");
}

TEST_F(Symbols, MissingTextsAndIds) {
    EXPECT_EQ(local_->stringToSymbol(nullptr, 3), 0u);
    EXPECT_EQ(local_->registerSymbol(nullptr, 3), 0u);
    // 0 is the id without a text, 5000 lies past the end, and 0xFFFFFFFF would be -1 as a signed
    // 32-bit id.
    EXPECT_EQ(textOf(*local_, 0), "<none>");
    EXPECT_EQ(textOf(*local_, 5000), "<none>");
    EXPECT_EQ(textOf(*local_, 0xFFFFFFFFu), "<none>");
    std::string text = "kept";
    // The static overload reports a status instead of a pointer: id 0 succeeds and adds nothing,
    // while 5000 is refused with 4. Both leave text as it was, so the last call still finds "kept"
    // to insert before.
    EXPECT_EQ(SymbolTable::symbolToString(local_->accessIonSymbolTable(), 0, text), 0);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(SymbolTable::symbolToString(local_->accessIonSymbolTable(), 5000, text), 4);
    EXPECT_EQ(SymbolTable::symbolToString(local_->accessIonSymbolTable(), 4, text), 0);
    EXPECT_EQ(text, "namekept");  // inserted at the start
}

TEST_F(Symbols, FactoriesCheckTheirArguments) {
    std::shared_ptr<SymbolTable> out;
    // Each call breaks one argument: a null chain, name or source table, or version 0. All give
    // status 4 and leave out empty.
    EXPECT_EQ(SymbolTable::createSharedSymbolTable(nullptr, out), 4);
    EXPECT_EQ(SymbolTable::createSharedSymbolTable(&chain_, nullptr, 1, out), 4);
    EXPECT_EQ(SymbolTable::createSharedSymbolTable(&chain_, "QZ_test", 0, out), 4);
    EXPECT_EQ(SymbolTable::createLocalSymbolTable(nullptr, out), 4);
    EXPECT_EQ(SymbolTable::createLocalSymbolTable(&chain_, nullptr, out), 4);
    EXPECT_EQ(local_->clone(nullptr, out), 4);
    EXPECT_FALSE(out);
}

TEST_F(Symbols, SharedTableHasNameVersionAndNoSystemSymbols) {
    std::shared_ptr<SymbolTable> shared;
    ASSERT_EQ(SymbolTable::createSharedSymbolTable(&chain_, "QZ_test", 3, shared), 0);
    _ion_string name;
    ASSERT_EQ(ion_symbol_table_get_name(shared->accessIonSymbolTable(), &name), 0);
    // An Ion string carries its length and need not end in NUL, so both fields are needed to build
    // the std::string.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name.value), name.length), "QZ_test");
    int32_t version = 0;
    ASSERT_EQ(ion_symbol_table_get_version(shared->accessIonSymbolTable(), &version), 0);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(shared->stringToSymbol("name", 0), 0u);
    EXPECT_EQ(shared->registerSymbol("first", 0), 1u);
    EXPECT_EQ(shared->registerSymbol("second", 0), 2u);
    EXPECT_EQ(shared->accessIonAllocationChain(), &chain_);
    EXPECT_NE(shared->accessIonCatalog(), nullptr);
}

TEST_F(Symbols, ImportedSymbolsFollowTheSystemSymbols) {
    std::shared_ptr<SymbolTable> shared;
    ASSERT_EQ(SymbolTable::createSharedSymbolTable(&chain_, "QZ_test", 1, shared), 0);
    shared->registerSymbol("language", 0);
    shared->registerSymbol("font_size", 0);
    ASSERT_EQ(shared->lock(), 0);
    EXPECT_EQ(shared->registerSymbol("late", 0), 0u);  // a locked table takes nothing

    ASSERT_EQ(local_->import(shared.get()), 0);
    // Imported ids are shifted past the nine system symbols: 1 in the shared table becomes 9 + 1 =
    // 10 and 2 becomes 11, which leaves 12 for the next local text.
    EXPECT_EQ(local_->stringToSymbol("language", 0), 10u);
    EXPECT_EQ(local_->stringToSymbol("font_size", 0), 11u);
    EXPECT_EQ(local_->registerSymbol("own", 0), 12u);
    EXPECT_EQ(local_->import(nullptr), 4);
}

TEST_F(Symbols, CatalogTakesOtherTables) {
    std::shared_ptr<SymbolTable> shared;
    ASSERT_EQ(SymbolTable::createSharedSymbolTable(&chain_, "QZ_test", 1, shared), 0);
    EXPECT_EQ(local_->addSymbolTableToCatalog(nullptr), 4);
    ASSERT_EQ(local_->addSymbolTableToCatalog(shared.get()), 0);
    int32_t count = 0;
    ASSERT_EQ(ion_catalog_get_symbol_table_count(local_->accessIonCatalog(), &count), 0);
    // The refused null call added nothing.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(local_->accessIonSymbolTable()->catalog, local_->accessIonCatalog());
}

TEST_F(Symbols, CloneIsIndependent) {
    SymbolID id = local_->registerSymbol("alpha", 0);
    // Declared outside the block below, so copy and fromIon are destroyed before the chain they
    // were created on.
    IonAllocationChain other;
    {
        std::shared_ptr<SymbolTable> copy;
        ASSERT_EQ(local_->clone(&other, copy), 0);
        EXPECT_EQ(copy->stringToSymbol("alpha", 0), id);
        SymbolID beta = copy->registerSymbol("beta", 0);
        EXPECT_NE(beta, 0u);
        EXPECT_EQ(local_->stringToSymbol("beta", 0), 0u);
        std::shared_ptr<SymbolTable> fromIon;
        // Building from a raw Ion table carries over the ids as well, including the one registered
        // only in the copy.
        ASSERT_EQ(
            SymbolTable::createLocalSymbolTable(&other, copy->accessIonSymbolTable(), fromIon), 0);
        EXPECT_EQ(fromIon->stringToSymbol("beta", 0), beta);
        copy->print();
    }
}

TEST_F(Symbols, LoadsTheLocalTableBeforeTheFirstValue) {
    // The integer gives the loader a value to reach after the table; a stream with only the marker
    // fails, as LoadFailures shows.
    Bytes input = cat({kMarker, localSymbols({"one", "two"}), integer(1)});
    ASSERT_EQ(local_->loadFromIonStream(streamOf(input), false), 0);
    EXPECT_EQ(local_->stringToSymbol("two", 0), 11u);
    EXPECT_EQ(textOf(*local_, 10), "one");
    // A second load replaces the first.
    ASSERT_EQ(local_->loadFromIonStream(
                  streamOf(cat({kMarker, localSymbols({"three"}), integer(2)})), false),
              0);
    // The new table starts again at 10 instead of continuing at 12.
    EXPECT_EQ(textOf(*local_, 10), "three");
}

TEST_F(Symbols, LoadsASharedTableValue) {
    // $ion_shared_symbol_table::{name:"QZ_demo", version:2, symbols:["x","y"]}
    Bytes table = annotated({9}, structure({field(4, str("QZ_demo")), field(5, integer(2)),
                                            field(7, list({str("x"), str("y")}))}));
    // The numbers in the structure are system symbol ids: 9 for the annotation, 4, 5 and 7 for
    // name, version and symbols. With true, the value itself becomes the table, so "x" gets 1 and
    // "y" gets 2.
    ASSERT_EQ(local_->loadFromIonStream(streamOf(cat({kMarker, table})), true), 0);
    EXPECT_EQ(local_->stringToSymbol("y", 0), 2u);
    int32_t version = 0;
    ASSERT_EQ(ion_symbol_table_get_version(local_->accessIonSymbolTable(), &version), 0);
    EXPECT_EQ(version, 2);
}

TEST_F(Symbols, LoadFailures) {
    _ion_symbol_table* before = local_->accessIonSymbolTable();
    EXPECT_EQ(local_->loadFromIonStream(nullptr, false), 1);
    EXPECT_EQ(local_->loadFromIonStream(streamOf({}), false), 1);
    EXPECT_EQ(local_->loadFromIonStream(streamOf(kMarker), false), 1);  // no value at all
    EXPECT_EQ(local_->loadFromIonStream(streamOf(cat({kMarker, integer(1)})), true), 1);
    // The same pointer as before shows that a failed load leaves the current table in place.
    EXPECT_EQ(local_->accessIonSymbolTable(), before);
}

}  // namespace
