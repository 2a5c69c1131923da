// Catalogs: adding, finding, best matches and releasing shared tables.
#include <gtest/gtest.h>

#include <cstring>

#include "ion_alloc.h"
#include "ion_catalog.h"
#include "ion_symbol_table.h"

namespace {

// Exercises a catalog of shared symbol tables through its add, find, best-match, count and release
// calls. The fixture opens a catalog before a test and closes it afterwards, and its helpers wrap
// the calls so that a test can compare plain version numbers and counts. Tables built by the add
// helper live in the catalog's own owner, while one test brings in a table from outside to show
// that it is copied. The last test opens a catalog inside an owner it did not create.
_ion_string catalog_text(const char* s) {
    _ion_string out;
    ion_string_assign_cstr(&out, s, static_cast<int32_t>(std::strlen(s)));
    return out;
}

class Catalog : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(ion_catalog_open(&catalog_), ION_OK); }
    void TearDown() override { EXPECT_EQ(ion_catalog_close(catalog_), ION_OK); }

    // A shared table "name"/version made in the catalog's owner and added.
    _ion_symbol_table* add(const char* name, int32_t version) {
        _ion_symbol_table* t = nullptr;
        // Checks here use EXPECT because googletest's ASSERT macros need a function returning
        // void; a failure is recorded and the helper carries on.
        EXPECT_EQ(_ion_symbol_table_open_helper(&t, catalog_->owner, nullptr), ION_OK);
        _ion_string n = catalog_text(name);
        ion_symbol_table_set_name(t, &n);
        ion_symbol_table_set_version(t, version);
        EXPECT_EQ(ion_catalog_add_symbol_table(catalog_, t), ION_OK);
        return t;
    }
    // Turns a lookup into a number a case table can hold: the matched version, or -1 when the call
    // succeeds but finds no table of that name.
    int32_t best(const char* name, int32_t version) {
        _ion_string n = catalog_text(name);
        _ion_symbol_table* out = nullptr;
        EXPECT_EQ(ion_catalog_find_best_match(catalog_, &n, version, &out), ION_OK);
        return out == nullptr ? -1 : out->version;
    }
    int32_t count() {
        // Starts at -1 so that a call which reported success without writing a count could not
        // pass for an empty catalog.
        int32_t n = -1;
        EXPECT_EQ(ion_catalog_get_symbol_table_count(catalog_, &n), ION_OK);
        return n;
    }

    _ion_catalog* catalog_ = nullptr;
};

TEST_F(Catalog, SameNameAndVersionIsAddedOnce) {
    EXPECT_EQ(count(), 0);
    add("a", 2);
    // A repeated name and version still reports ION_OK but adds no entry, so the count stays at 1;
    // version 3 then counts as a second table.
    add("a", 2);
    EXPECT_EQ(count(), 1);
    add("a", 3);
    EXPECT_EQ(count(), 2);
    // A table without a name has no key to be found by, and the catalog refuses it.
    _ion_symbol_table* unnamed = nullptr;
    ASSERT_EQ(_ion_symbol_table_open_helper(&unnamed, catalog_->owner, nullptr), ION_OK);
    EXPECT_EQ(ion_catalog_add_symbol_table(catalog_, unnamed), ION_ERR_INVALID_ARG);
}

struct BestCase {
    int32_t requested;
    int32_t answer;
};

TEST_F(Catalog, BestMatchInOrderOneThreeFive) {
    add("a", 1);
    add("a", 3);
    add("a", 5);
    // An exact version always wins; otherwise the order-dependent rule decides.
    BestCase cases[] = {{0, 5}, {-1, 5}, {9, 5}, {2, 1}, {3, 3}, {5, 5}, {1, 1}, {4, 3}};
    for (auto& c : cases) EXPECT_EQ(best("a", c.requested), c.answer) << c.requested;
    EXPECT_EQ(best("b", 1), -1);
}

// The same three versions as in the test before, added in another order: a request for 4 now gives
// 5 instead of 3, and a request for 2 gives 3 instead of 1.
TEST_F(Catalog, BestMatchInOrderFiveOneThree) {
    add("a", 5);
    add("a", 1);
    add("a", 3);
    BestCase cases[] = {{3, 3}, {4, 5}, {0, 5}, {2, 3}};
    for (auto& c : cases) EXPECT_EQ(best("a", c.requested), c.answer) << c.requested;
}

TEST_F(Catalog, SystemTableIsFoundWithoutBeingListed) {
    _ion_string ion = catalog_text("$ion");
    _ion_symbol_table* out = nullptr;
    ASSERT_EQ(ion_catalog_find_symbol_table(catalog_, &ion, 1, &out), ION_OK);
    EXPECT_EQ(out, catalog_->system_symbol_table);
    // Cleared so that the second lookup cannot pass on the first one's result.
    out = nullptr;
    ASSERT_EQ(ion_catalog_find_best_match(catalog_, &ion, 1, &out), ION_OK);
    EXPECT_EQ(out, catalog_->system_symbol_table);
    EXPECT_EQ(count(), 0);
}

TEST_F(Catalog, ForeignTablesAreCopiedAndReleasedByNameAndVersion) {
    _ion_symbol_table* foreign = nullptr;
    // With no owner given, this table does not share the catalog's memory, which is what makes the
    // catalog store a copy.
    ASSERT_EQ(_ion_symbol_table_open_helper(&foreign, nullptr, nullptr), ION_OK);
    _ion_string n = catalog_text("lib");
    ion_symbol_table_set_name(foreign, &n);
    ion_symbol_table_set_version(foreign, 4);
    _ion_string sym = catalog_text("s");
    ion_symbol_table_add_symbol(foreign, &sym, nullptr);
    ASSERT_EQ(ion_catalog_add_symbol_table(catalog_, foreign), ION_OK);
    _ion_symbol_table* found = nullptr;
    ASSERT_EQ(ion_catalog_find_symbol_table(catalog_, &n, 4, &found), ION_OK);
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, foreign);
    EXPECT_EQ(found->owner, catalog_->owner);
    EXPECT_EQ(found->catalog, catalog_);
    EXPECT_EQ(foreign->catalog, nullptr);
    // The release is given the original, not the stored copy, and still empties the catalog, so
    // the match is by name and version rather than by pointer.
    ASSERT_EQ(ion_catalog_release_symbol_table(catalog_, foreign), ION_OK);
    EXPECT_EQ(count(), 0);
    ion_symbol_table_close(foreign);
}

TEST_F(Catalog, ClosingATableReleasesIt) {
    _ion_symbol_table* t = add("a", 1);
    EXPECT_EQ(count(), 1);
    ASSERT_EQ(ion_symbol_table_close(t), ION_OK);
    EXPECT_EQ(count(), 0);
    // Reads the table after its close; its memory came from the catalog's owner, which lasts until
    // TearDown.
    EXPECT_EQ(t->catalog, nullptr);
}

TEST_F(Catalog, ImportsResolveThroughTheTablesCatalog) {
    _ion_symbol_table* lib = add("lib", 2);
    _ion_string x = catalog_text("x"), y = catalog_text("y");
    ion_symbol_table_add_symbol(lib, &x, nullptr);
    ion_symbol_table_add_symbol(lib, &y, nullptr);
    _ion_symbol_table* local = nullptr;
    ASSERT_EQ(ion_symbol_table_open(&local, nullptr), ION_OK);
    local->catalog = catalog_;
    // Takes version 2 of lib but just its first symbol. The system table fills ids 1 to 9, so x
    // becomes 10 and y is cut off.
    _ion_import only_first{catalog_text("lib"), 2, 1};
    ASSERT_EQ(ion_symbol_table_add_import(local, &only_first), ION_OK);
    int32_t sid = 0;
    ion_symbol_table_find_by_name(local, &x, &sid);
    EXPECT_EQ(sid, 10);
    ion_symbol_table_find_by_name(local, &y, &sid);
    // sid still held 10 from the lookup of x, so the 0 shows that an unknown name is written as 0.
    EXPECT_EQ(sid, 0);
    _ion_import missing{catalog_text("nope"), 1, 3};
    EXPECT_EQ(ion_symbol_table_add_import(local, &missing), ION_ERR_IMPORT_NOT_FOUND);
    // Closing a table releases it from its catalog, but this one was linked by hand and not added,
    // so the link is cut first.
    local->catalog = nullptr;
    ion_symbol_table_close(local);
}

TEST(CatalogOwner, CatalogInsideAnotherOwnerIsLeftToIt) {
    void* owner = _ion_alloc_owner(8);
    _ion_catalog* c = nullptr;
    ASSERT_EQ(ion_catalog_open_with_owner(&c, owner), ION_OK);
    EXPECT_EQ(c->owner, owner);
    // Closing succeeds without ending the borrowed owner, which the test frees itself below.
    EXPECT_EQ(ion_catalog_close(c), ION_OK);
    EXPECT_EQ(ion_catalog_close(nullptr), ION_ERR_INVALID_ARG);
    _ion_free_owner(owner);
}

}  // namespace
