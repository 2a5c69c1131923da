// Symbol tables: the system table, local tables, lookups, imports, cloning and quoting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ion_alloc.h"
#include "ion_catalog.h"
#include "ion_symbol_table.h"
#include "ion_utf8.h"

namespace {

// Checks how symbol tables hand out ids, find symbols by text and by id, take imports, refuse
// changes once locked, and clone, along with the quoting and UTF-8 checks. The small helpers test
// the result code themselves, so a test can compare plain ids and texts. System symbols fill ids 1
// to 9 of a local table, so its first new symbol gets 10, while the named tables built by shared()
// start at 1. Imports have to be added before the first local symbol, and several tests depend on
// that order.
_ion_string symbol_table_text(const char* s) {
    _ion_string out;
    ion_string_assign_cstr(&out, s, static_cast<int32_t>(std::strlen(s)));
    return out;
}

std::string symbol_table_str(const _ion_string* s) {
    return std::string(reinterpret_cast<const char*>(s->value), static_cast<size_t>(s->length));
}

// The id starts at -1, which no test expects, so a call that reports success without writing an id
// shows up in the caller's comparison.
int32_t add(_ion_symbol_table* t, const char* s) {
    _ion_string name = symbol_table_text(s);
    int32_t sid = -1;
    EXPECT_EQ(ion_symbol_table_add_symbol(t, &name, &sid), ION_OK) << s;
    return sid;
}

int32_t find(_ion_symbol_table* t, const char* s) {
    _ion_string name = symbol_table_text(s);
    int32_t sid = -1;
    EXPECT_EQ(ion_symbol_table_find_by_name(t, &name, &sid), ION_OK) << s;
    return sid;
}

std::string symbol_table_text_of(_ion_symbol_table* t, int32_t sid) {
    _ion_string* out = nullptr;
    EXPECT_EQ(ion_symbol_table_find_by_sid(t, sid, &out), ION_OK) << sid;
    return out == nullptr ? "<none>" : symbol_table_str(out);
}

// A shared table named `name` of `version` holding `symbols`, in `owner` (its own when null).
_ion_symbol_table* shared(const char* name, int32_t version,
                          std::initializer_list<const char*> symbols, void* owner = nullptr) {
    // Symbols here are numbered from 1 in list order, because the table is opened without the
    // system symbols in front. With no owner passed, the caller has to close the table.
    _ion_symbol_table* t = nullptr;
    EXPECT_EQ(_ion_symbol_table_open_helper(&t, owner, nullptr), ION_OK);
    _ion_string n = symbol_table_text(name);
    EXPECT_EQ(ion_symbol_table_set_name(t, &n), ION_OK);
    EXPECT_EQ(ion_symbol_table_set_version(t, version), ION_OK);
    for (const char* s : symbols) add(t, s);
    return t;
}

TEST(SystemTable, HoldsTheNineSymbols) {
    _ion_symbol_table* system = nullptr;
    ASSERT_EQ(ion_symbol_table_get_system_table(&system, 1), ION_OK);
    const char* expected[] = {"$ion",    "$ion_1_0", "$ion_symbol_table",
                              "name",    "version",  "imports",
                              "symbols", "max_id",   "$ion_shared_symbol_table"};
    // Ids count from 1 and the array from 0, hence the shift. Each pair is checked in both
    // directions, so the id index and the name lookup must agree.
    for (int32_t sid = 1; sid <= 9; sid++) {
        EXPECT_EQ(symbol_table_text_of(system, sid), expected[sid - 1]);
        EXPECT_EQ(find(system, expected[sid - 1]), sid);
    }
    int locked = 0;
    ion_symbol_table_is_locked(system, &locked);
    EXPECT_EQ(locked, 1);
    // The type starts at a value the test does not expect, so a getter that wrote nothing would
    // fail the check.
    ION_SYMBOL_TABLE_TYPE type = ist_EMPTY;
    ion_symbol_table_get_type(system, &type);
    EXPECT_EQ(type, ist_SHARED);  // it is named "$ion"
    _ion_string extra = symbol_table_text("extra");
    EXPECT_EQ(ion_symbol_table_add_symbol(system, &extra, nullptr), ION_ERR_SYMBOL_TABLE_LOCKED);
    _ion_symbol_table* other = nullptr;
    EXPECT_EQ(ion_symbol_table_get_system_table(&other, 2), ION_ERR_UNSUPPORTED_VERSION);
    EXPECT_EQ(ion_symbol_table_close(system), ION_OK);  // a no-op: static memory
    EXPECT_EQ(find(system, "name"), 4);
}

TEST(SystemTable, FreedAndBuiltAgain) {
    // Once freed, the system table is built again by the next request, so a pointer fetched
    // earlier must not be kept across this call.
    ASSERT_EQ(ion_symbol_table_free_system_table(), ION_OK);
    _ion_symbol_table* system = nullptr;
    ASSERT_EQ(ion_symbol_table_get_system_table(&system, 1), ION_OK);
    EXPECT_EQ(symbol_table_text_of(system, 7), "symbols");
}

// Gives each test its own open table with no outside owner and closes it afterwards, checking the
// result. Tables that a test imports are not covered and are closed by the test itself.
class LocalTable : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(ion_symbol_table_open(&t_, nullptr), ION_OK); }
    void TearDown() override { EXPECT_EQ(ion_symbol_table_close(t_), ION_OK); }
    _ion_symbol_table* t_ = nullptr;
};

TEST_F(LocalTable, AddingGivesNextIdsAndCountsRepeats) {
    EXPECT_EQ(t_->max_id, 9);
    EXPECT_EQ(add(t_, "a"), 10);
    EXPECT_EQ(add(t_, "a"), 10);
    _ion_symbol* s = nullptr;
    ASSERT_EQ(ion_symbol_table_get_symbol(t_, 10, &s), ION_OK);
    ASSERT_NE(s, nullptr);
    // Adding a text already present returns the old id and raises its count, so two adds of "a"
    // leave one symbol with a count of 2.
    EXPECT_EQ(s->add_count, 2);
    EXPECT_EQ(add(t_, "name"), 4);  // a system symbol is found, not added
    EXPECT_EQ(add(t_, "$12"), 12);  // names an id, adds nothing
    // Only "a" took a new id. Neither the system name nor "$12" moved the maximum, even though 12
    // is above it.
    EXPECT_EQ(t_->max_id, 10);
    ION_SYMBOL_TABLE_TYPE type = ist_EMPTY;
    ion_symbol_table_get_type(t_, &type);
    EXPECT_EQ(type, ist_LOCAL);
}

TEST_F(LocalTable, DollarDigitsLookups) {
    // A dollar sign followed only by digits stands for that id, whether or not the table holds it.
    // The number must fit a signed 32-bit integer, so 2147483647 passes and 2147483648 gives 0.
    // Everything else is looked up as ordinary text, which is why "$ion" finds 1. Not finding a
    // name is still ION_OK, with id 0.
    struct {
        const char* name;
        int32_t sid;
    } cases[] = {{"$15", 15},
                 {"$1a", 0},
                 {"$", 0},
                 {"$0", 0},
                 {"$2147483647", 2147483647},
                 {"$2147483648", 0},  // beyond 32 bits: unknown
                 {"$99999999999999999999", 0},
                 {"$ion", 1},
                 {"unknown", 0}};
    for (auto& c : cases) EXPECT_EQ(find(t_, c.name), c.sid) << c.name;
}

TEST_F(LocalTable, UnknownIdsGetDollarTexts) {
    EXPECT_EQ(symbol_table_text_of(t_, 25), "$25");
    // This address is only a marker and is never dereferenced; it shows whether the call wrote to
    // the pointer.
    _ion_string* out = reinterpret_cast<_ion_string*>(0x1);
    EXPECT_EQ(ion_symbol_table_find_by_sid(t_, 0, &out), ION_OK);
    EXPECT_EQ(out, reinterpret_cast<_ion_string*>(0x1));  // nothing written for id 0
    // Id 25 is above the maximum of 9 but counts as known, because its text can be formed as
    // "$25". Id 0 has no text and stays unknown, and a negative id is an error instead.
    int known = -1;
    ASSERT_EQ(ion_symbol_table_is_symbol_known(t_, 25, &known), ION_OK);
    EXPECT_EQ(known, 1);
    ASSERT_EQ(ion_symbol_table_is_symbol_known(t_, 0, &known), ION_OK);
    EXPECT_EQ(known, 0);
    EXPECT_EQ(ion_symbol_table_find_by_sid(t_, -1, &out), ION_ERR_INVALID_ARG);
}

TEST_F(LocalTable, IndicesAreBuiltOnLookupAndGrow) {
    // The names take ids 10 to 29, so "s7" lands on 17.
    for (int i = 0; i < 20; i++) add(t_, ("s" + std::to_string(i)).c_str());
    EXPECT_EQ(find(t_, "s7"), 17);
    EXPECT_GT(t_->index_top, 0);
    _ion_string forty = symbol_table_text("forty");
    // The id jumps from 29 to 40 and leaves a gap. The index built by the lookup above must grow
    // to reach 40 without losing the entries it already has, which the closing loop checks.
    ASSERT_EQ(_ion_symbol_table_add_symbol_and_sid_helper(t_, &forty, 40, t_), ION_OK);
    EXPECT_GE(t_->index_top, 40);
    EXPECT_EQ(symbol_table_text_of(t_, 40), "forty");
    EXPECT_EQ(find(t_, "forty"), 40);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(symbol_table_text_of(t_, 10 + i), "s" + std::to_string(i));
}

TEST_F(LocalTable, SameTextTwiceKeepsTheFirstByNameAndBothById) {
    // The helper takes the id from its caller, so one text can be bound to two ids, which a plain
    // add would not do.
    _ion_string dup = symbol_table_text("dup");
    ASSERT_EQ(_ion_symbol_table_add_symbol_and_sid_helper(t_, &dup, 10, t_), ION_OK);
    ASSERT_EQ(_ion_symbol_table_add_symbol_and_sid_helper(t_, &dup, 11, t_), ION_OK);
    // The first pass looks up right after the adds and the second after locking; the answers must
    // not depend on that.
    for (bool indexed : {false, true}) {
        if (indexed) {
            ASSERT_EQ(ion_symbol_table_lock(t_), ION_OK);
        }
        EXPECT_EQ(find(t_, "dup"), 10) << indexed;
        EXPECT_EQ(symbol_table_text_of(t_, 10), "dup");
        EXPECT_EQ(symbol_table_text_of(t_, 11), "dup");
    }
}

TEST_F(LocalTable, AddWithIdChecksTheBinding) {
    _ion_string a = symbol_table_text("a"), b = symbol_table_text("b");
    EXPECT_EQ(_ion_symbol_table_add_symbol_and_sid_helper(t_, &a, 10, t_), ION_OK);
    // Binding the same text to the same id again is accepted. A different text on a taken id is
    // refused, whether the id belongs to a local symbol (10) or to a system one (4, "name").
    EXPECT_EQ(_ion_symbol_table_add_symbol_and_sid_helper(t_, &a, 10, t_), ION_OK);
    EXPECT_EQ(_ion_symbol_table_add_symbol_and_sid_helper(t_, &b, 10, t_), ION_ERR_SYMBOL_REBOUND);
    EXPECT_EQ(_ion_symbol_table_add_symbol_and_sid_helper(t_, &b, 4, t_), ION_ERR_SYMBOL_REBOUND);
}

TEST_F(LocalTable, LockedTableRefusesChanges) {
    add(t_, "a");
    ASSERT_EQ(ion_symbol_table_lock(t_), ION_OK);
    // The name, the version, the maximum id and new symbols are each guarded separately, so each
    // one is tried.
    _ion_string n = symbol_table_text("n");
    EXPECT_EQ(ion_symbol_table_set_name(t_, &n), ION_ERR_SYMBOL_TABLE_LOCKED);
    EXPECT_EQ(ion_symbol_table_set_version(t_, 2), ION_ERR_SYMBOL_TABLE_LOCKED);
    EXPECT_EQ(ion_symbol_table_set_max_sid(t_, 3), ION_ERR_SYMBOL_TABLE_LOCKED);
    EXPECT_EQ(ion_symbol_table_add_symbol(t_, &n, nullptr), ION_ERR_SYMBOL_TABLE_LOCKED);
    EXPECT_EQ(add(t_, "a"), 10);  // finding is still fine
}

TEST_F(LocalTable, InvalidUtf8IsRefusedAndLeavesNoTrace) {
    // These are a lead byte with nothing after it, a byte that never occurs in UTF-8, a
    // continuation byte without a lead, and a three-byte sequence cut after two.
    const char* bad[] = {"\xC3", "\xFF", "a\x80", "\xE2\x82"};
    for (const char* b : bad) {
        _ion_string s = symbol_table_text(b);
        EXPECT_EQ(ion_symbol_table_add_symbol(t_, &s, nullptr), ION_ERR_INVALID_UTF8) << b;
    }
    // The count includes the nine system symbols, so 9 means no refused text was stored. The next
    // valid symbol getting 10 shows that no id was used up either.
    EXPECT_EQ(t_->symbols.count, 9);
    EXPECT_EQ(add(t_, "\xC3\xA9t\xC3\xA9"), 10);
}

TEST_F(LocalTable, ImportsComeBeforeLocalSymbols) {
    // The three imported symbols take ids 10 to 12, right after the system ones, so "y" is 11 and
    // the first local symbol is 13. From then on both ways of importing are refused, since another
    // import would need ids that local symbols already hold.
    _ion_symbol_table* lib = shared("lib", 2, {"x", "y", "z"});
    ASSERT_EQ(ion_symbol_table_import_symbol_table(t_, lib), ION_OK);
    EXPECT_EQ(t_->max_id, 12);
    EXPECT_EQ(find(t_, "y"), 11);
    EXPECT_EQ(add(t_, "local"), 13);
    EXPECT_EQ(ion_symbol_table_import_symbol_table(t_, lib), ION_ERR_HAS_LOCAL_SYMBOLS);
    _ion_import import{symbol_table_text("lib"), 2, 3};
    EXPECT_EQ(ion_symbol_table_add_import(t_, &import), ION_ERR_HAS_LOCAL_SYMBOLS);
    ion_symbol_table_close(lib);
}

TEST_F(LocalTable, AddImportWithoutCatalogIsKeptButUnresolved) {
    // With no catalog the shared table cannot be found. The import is still recorded in the list,
    // but its five ids are not reserved and the maximum stays at 9.
    _ion_import import{symbol_table_text("lib"), 1, 5};
    EXPECT_EQ(ion_symbol_table_add_import(t_, &import), ION_ERR_IMPORT_NOT_FOUND);
    EXPECT_EQ(t_->import_list.count, 1);
    EXPECT_EQ(t_->max_id, 9);
}

TEST_F(LocalTable, ImportReservesIdsBeyondItsSymbolsWithoutHugeArrays) {
    _ion_catalog* catalog = nullptr;
    ASSERT_EQ(ion_catalog_open(&catalog), ION_OK);
    _ion_symbol_table* lib = shared("lib", 1, {"x"});
    ASSERT_EQ(ion_catalog_add_symbol_table(catalog, lib), ION_OK);
    t_->catalog = catalog;
    // The import claims 1000000000 ids though the table holds one symbol. The maximum becomes 9 +
    // 1000000000 = 1000000009, and the next local symbol follows it.
    _ion_import import{symbol_table_text("lib"), 1, 1000000000};
    ASSERT_EQ(ion_symbol_table_add_import(t_, &import), ION_OK);
    EXPECT_EQ(t_->max_id, 1000000009);
    EXPECT_EQ(add(t_, "after"), 1000000010);
    ASSERT_EQ(ion_symbol_table_lock(t_), ION_OK);
    EXPECT_LT(t_->index_top, 100000);  // the id array is not sized by the reserved ids
    EXPECT_EQ(symbol_table_text_of(t_, 1000000010), "after");
    EXPECT_EQ(symbol_table_text_of(t_, 10), "x");
    // Id 500 lies in the reserved range but past the one symbol the import supplies, so it gets a
    // text made from its number.
    EXPECT_EQ(symbol_table_text_of(t_, 500), "$500");
    // After the first import the maximum is 1000000009; adding 2000000000 gives 3000000009, which
    // is beyond a signed 32-bit id, so the import must fail.
    _ion_import overflow{symbol_table_text("lib"), 1, 2000000000};
    _ion_symbol_table* fresh = nullptr;
    ASSERT_EQ(ion_symbol_table_open(&fresh, nullptr), ION_OK);
    fresh->catalog = catalog;
    ASSERT_EQ(ion_symbol_table_add_import(fresh, &import), ION_OK);
    EXPECT_EQ(ion_symbol_table_add_import(fresh, &overflow), ION_ERR_NUMERIC_OVERFLOW);
    fresh->catalog = nullptr;
    ion_symbol_table_close(fresh);
    // The fixture closes this table only after the test body ends, when the catalog is already
    // closed, so the pointer is cleared first.
    t_->catalog = nullptr;
    ion_symbol_table_close(lib);
    ion_catalog_close(catalog);
}

TEST(SymbolTableClone, CopiesIntoAnotherOwnerAndRenamesTheDefiningTable) {
    _ion_symbol_table* src = shared("lib", 3, {"a", "b"});
    void* owner = _ion_alloc_owner(8);
    _ion_symbol_table* copy = nullptr;
    ASSERT_EQ(ion_symbol_table_clone_with_owner(src, &copy, owner), ION_OK);
    // Locking the source after the clone shows that the copy has a lock state of its own.
    ion_symbol_table_lock(src);
    EXPECT_EQ(copy->is_locked, 0);
    EXPECT_EQ(copy->version, 3);
    EXPECT_NE(copy->name.value, src->name.value);
    EXPECT_EQ(symbol_table_str(&copy->name), "lib");
    _ion_symbol* s = nullptr;
    ASSERT_EQ(ion_symbol_table_get_local_symbol(copy, 2, &s), ION_OK);
    ASSERT_NE(s, nullptr);
    // Each copied symbol must name the copy as its table. A pointer left on the source would
    // dangle once the source is closed below. The use counts start again at 0.
    EXPECT_EQ(s->psymtab, copy);
    EXPECT_EQ(s->add_count, 0);
    ion_symbol_table_close(src);  // the copy's texts live in its own owner
    EXPECT_EQ(symbol_table_text_of(copy, 1), "a");
    _ion_free_owner(owner);
}

TEST(SymbolTableClone, CopyCallbacksCheckThePayloadSize) {
    // The size 3 matches neither structure, and each callback has to refuse it with an error.
    _ion_symbol_table_copy_context ctx{nullptr, nullptr};
    _ion_symbol a{}, b{};
    EXPECT_EQ(_ion_symbol_local_copy_same_owner(&ctx, &a, &b, 3), ION_ERR_INVALID_ARG);
    _ion_import i{}, j{};
    EXPECT_EQ(_ion_symbol_table_local_import_copy_same_owner(&ctx, &i, &j, 3), ION_ERR_INVALID_ARG);
}

TEST(SymbolQuotes, Cases) {
    // The given length decides, not the terminator: "nan" cut to 2 is the plain name "na", and "x"
    // cut to 0 is an empty symbol that needs quotes. Keywords, a leading digit, a space and
    // non-ASCII bytes also need them.
    struct {
        const char* text;
        int length;
        int quotes;
    } cases[] = {{"nan", 3, 1},  {"nab", 3, 0},  {"9a", 2, 1},       {"$x", 2, 0},
                 {"true", 4, 1}, {"null", 4, 1}, {"false", 5, 1},    {"a b", 3, 1},
                 {"_a1", 3, 0},  {"x", 0, 1},    {"\xC3\xA9", 2, 1}, {"nan", 2, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(_ion_symbol_needs_quotes_cstr_length(c.text, c.length), c.quotes) << c.text;
    }
    EXPECT_EQ(_ion_symbol_needs_quotes_cstr(nullptr), 0);
    EXPECT_EQ(_ion_symbol_needs_quotes_cstr("null"), 1);
}

TEST(Utf8, CarriesExpectedBytesAcrossCalls) {
    // expected_in is the number of continuation bytes still owed by the previous piece, and
    // expected_out is what this piece leaves owing. So "\xC3" ends owing 1, and "\xA9z" started
    // with 1 ends at 0. "\xF0\x9F" has one of its three continuation bytes and owes 2.
    struct {
        const char* bytes;
        int32_t expected_in;
        ion_error_code err;
        int32_t expected_out;
    } cases[] = {{"abc", 0, ION_OK, 0},
                 {"\xC3", 0, ION_OK, 1},
                 {"\xA9z", 1, ION_OK, 0},
                 {"z", 1, ION_ERR_INVALID_UTF8, 0},
                 {"\xF0\x9F", 0, ION_OK, 2},
                 {"\xF8", 0, ION_ERR_INVALID_UTF8, 0},
                 {"\x80", 0, ION_ERR_INVALID_UTF8, 0},
                 {"\xED\xA0\x80", 0, ION_OK, 0},
                 // Long ASCII runs around multi-byte characters and bad bytes.
                 {"abcdefgh\xC3\xA9ijklmnopq", 0, ION_OK, 0},
                 {"abcdefghijklmnop\xFF", 0, ION_ERR_INVALID_UTF8, 0},
                 {"abcdefghijklmno\xE2\x82", 0, ION_OK, 1},
                 {"\xA9"
                  "abcdefghijklmnop",
                  1, ION_OK, 0},
                 {"abcdefghijklmnop", 1, ION_ERR_INVALID_UTF8, 0}};
    for (auto& c : cases) {
        int32_t out = -1;
        auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes);
        EXPECT_EQ(_ion_reader_binary_validate_utf8(
                      bytes, static_cast<int32_t>(std::strlen(c.bytes)), c.expected_in, &out),
                  c.err)
            << c.bytes;
        // The carried count is compared only on success; after an error the test expects nothing
        // of it.
        if (c.err == ION_OK) {
            EXPECT_EQ(out, c.expected_out) << c.bytes;
        }
    }
}

}  // namespace
