// The "icu" collation under device locales, re-indexing that fails midway, the preference-free
// Chinese sort keys, and the script functions that classify text.
#include <contentcatalog.h>
#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <sqlite3.h>

#include <clocale>
#include <string>
#include <vector>

#include "TestSkip.h"
#include "catalog_fixture.h"
#include "ccat_internal.h"

namespace {

// Checks the catalog's text ordering and script functions against real SQLite and Lua instances in
// a temporary device root. One fixture installs the "icu" collation on an in-memory database,
// changes the process locale, calls update_icu_collator and reads back the stored locale and the
// order of sorted rows. The other creates a script VM and evaluates short Lua chunks in it. Both
// change state of the whole process, namely the locale and the environment variable that names the
// root, so teardown puts the locale back to "C" before the next test.
class CollationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The empty token means that no session token file is written.
        root_ = ccattest::makeDeviceRoot("");
        pthread_rwlock_init(&context_.collatorLock, nullptr);
        // The context starts zeroed, and 0 would be a real file descriptor.
        context_.notifyFd = -1;
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        ASSERT_EQ(installICUCollator(db_, &context_), SQLITE_OK);
        // Collation starts with one empty row and T is scratch space for sorted(). The Locale
        // table that storedLocale() reads is not created here.
        sqlite3_exec(db_,
                     "CREATE TABLE Collation ( collation ); INSERT INTO Collation VALUES ('');"
                     "CREATE TABLE T ( t )",
                     nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The connection goes first, since its collation was installed with a pointer to context_;
        // the collator and the lock can go once nothing can compare through them. The collator is
        // still null in a test that never made one.
        sqlite3_close(db_);
        if (context_.collator) ucol_close(context_.collator);
        pthread_rwlock_destroy(&context_.collatorLock);
        setlocale(LC_ALL, "C");
        ccattest::removeRoot(root_);
    }
    // Replaces the rows of T with the titles and returns them in the order that SQLite gets from
    // the collation.
    std::vector<std::string> sorted(const std::vector<std::string>& titles) {
        sqlite3_exec(db_, "DELETE FROM T", nullptr, nullptr, nullptr);
        for (const auto& t : titles) {
            sqlite3_stmt* s;
            sqlite3_prepare_v2(db_, "INSERT INTO T VALUES (?)", -1, &s, nullptr);
            sqlite3_bind_text(s, 1, t.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_finalize(s);
        }
        std::vector<std::string> out;
        sqlite3_stmt* s;
        sqlite3_prepare_v2(db_, "SELECT t FROM T ORDER BY t COLLATE icu", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }
    // Runs sql, its one parameter bound to value; gives the text of its first row ("" for none).
    std::string sqlText(const char* sql, const char* value = nullptr) {
        // Left unset because sqlite3_prepare_v2 stores null here when it fails, and finalizing
        // null does nothing. A failed statement and a NULL value also come back as "", so a caller
        // that runs an INSERT or UPDATE through this sees no error.
        sqlite3_stmt* s;
        std::string v;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) == SQLITE_OK &&
            (!value || sqlite3_bind_text(s, 1, value, -1, SQLITE_TRANSIENT) == SQLITE_OK) &&
            sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
            v = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return v;
    }
    std::string storedLocale() { return sqlText("SELECT locale FROM Locale"); }
    std::string root_;
    CatalogContext context_{};
    sqlite3* db_ = nullptr;
};

// The expected orders put the locale's own script before Latin and the empty title last. "9
// apples" comes before "10 apples", which a character-by-character comparison would reverse. Both
// cases share one context, so the second also checks the switch from one locale to another.
TEST_F(CollationTest, FollowsTheDeviceLocale) {
    struct Case {
        const char* locale;
        std::vector<std::string> expected;
    } cases[] = {
        {"ja_JP.UTF-8", {"あいうえお", "アイウエオ", "漢字", "9 apples", "10 apples", ""}},
        {"ru_RU.UTF-8", {"2 книги", "книги", "books", ""}},
    };
    for (const auto& c : cases) {
        ASSERT_NE(setlocale(LC_ALL, c.locale), nullptr) << c.locale;
        update_icu_collator(&context_, db_);
        EXPECT_EQ(storedLocale(), c.locale);
        // Inserted in reverse, so that rows returned in insertion order cannot pass.
        std::vector<std::string> shuffled(c.expected.rbegin(), c.expected.rend());
        EXPECT_EQ(sorted(shuffled), c.expected) << c.locale;
    }
}

TEST_F(CollationTest, SameLocaleAgainChangesNothing) {
    ASSERT_NE(setlocale(LC_ALL, "ja_JP.UTF-8"), nullptr);
    update_icu_collator(&context_, db_);
    // Compared by address after the second update: with the locale unchanged the context must keep
    // this collator, even though the Collation row has been put back to empty in between.
    UCollator* first = context_.collator;
    sqlite3_exec(db_, "DROP TABLE Collation", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "CREATE TABLE Collation ( collation ); INSERT INTO Collation VALUES ('')",
                 nullptr, nullptr, nullptr);
    update_icu_collator(&context_, db_);
    EXPECT_EQ(context_.collator, first);
}

// Refuses every REINDEX on the connection: the re-indexing fails as an I/O error or a full disk
// would end it.
int refuseReindex(void*, int action, const char*, const char*, const char*, const char*) {
    // SQLite asks the authorizer while it prepares a statement, so a denied REINDEX fails before
    // it touches an index.
    return action == SQLITE_REINDEX ? SQLITE_DENY : SQLITE_OK;
}

// A change of the locale or of the preference collation whose re-indexing fails leaves the stored
// value as it was, in the caller's transaction too, and leaves no transaction of its own open: the
// next update meets the change again and re-indexes, and the index then agrees with the collator.
TEST_F(CollationTest, AFailedReindexLeavesTheChangeForTheNextUpdate) {
    if (!setlocale(LC_ALL, "sv_SE.utf8")) QZ_SKIP_UNLESS_INSTALLED("no locale sv_SE.utf8");
    const std::string preference = get_preference_collation();
    struct Case {
        const char* name;
        bool preferenceChanges;  // else the locale changes
        bool inCallersTransaction;
    } cases[] = {
        {"locale", false, false},
        {"locale, in the caller's transaction", false, true},
        {"preference", true, false},
        {"preference, in the caller's transaction", true, true},
    };
    for (const auto& c : cases) {
        // Each case starts from a settled state: this update runs unhindered and stores "C" and
        // the current preference, so that one value alone differs later.
        ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
        update_icu_collator(&context_, db_);
        // An index that uses the collation gives the re-indexing something to rebuild.
        ASSERT_EQ(sqlite3_exec(db_,
                               "DROP TABLE IF EXISTS Books; CREATE TABLE Books ( title );"
                               "CREATE INDEX BooksTitle ON Books ( title COLLATE icu )",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Swedish sorts Å, Ä and Ö after Z, so "Åsa Berg" belongs behind "Zorro Zed"; an index
        // still in another order would disagree with the Swedish collator.
        for (const char* title : {"Apple Tree", "Åsa Berg", "Ödla Grön", "Zorro Zed", "Ärlig Åker",
                                  "Bäver Bo", "Oskar Ort", "Ängel Ek"})
            sqlText("INSERT INTO Books VALUES ( ? )", title);
        // The test does not change the preference itself, so it alters the stored copy instead;
        // the "old-" prefix guarantees a difference.
        const std::string old = c.preferenceChanges ? "old-" + preference : "C";
        if (c.preferenceChanges) {
            sqlText("UPDATE Collation SET collation = ?", old.c_str());
        } else {
            ASSERT_NE(setlocale(LC_ALL, "sv_SE.utf8"), nullptr);
        }
        const std::string now = c.preferenceChanges ? preference : "sv_SE.utf8";
        auto stored = [&] {
            return c.preferenceChanges ? sqlText("SELECT collation FROM Collation")
                                       : storedLocale();
        };
        // Installed only now, so that the preparation above is not refused.
        sqlite3_set_authorizer(db_, refuseReindex, nullptr);
        if (c.inCallersTransaction) sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        update_icu_collator(&context_, db_);
        // Autocommit is 0 inside an open transaction and 1 outside. The caller's transaction must
        // therefore still be open, and without one none may be left behind.
        EXPECT_EQ(sqlite3_get_autocommit(db_), c.inCallersTransaction ? 0 : 1) << c.name;
        if (c.inCallersTransaction) {
            // COMMIT fails if the update has rolled back the caller's transaction, and committing
            // first shows that the old value is what really gets stored.
            EXPECT_EQ(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << c.name;
        }
        EXPECT_EQ(stored(), old) << c.name;
        sqlite3_set_authorizer(db_, nullptr, nullptr);
        // With the refusal lifted, the same call must notice the difference again and finish the
        // work.
        update_icu_collator(&context_, db_);
        EXPECT_EQ(stored(), now) << c.name;
        // The check compares neighbouring index entries through the current collator, so an index
        // left in the old order would not give "ok".
        EXPECT_EQ(sqlText("PRAGMA integrity_check"), "ok") << c.name;
    }
}

TEST_F(CollationTest, ChineseTitlesGetTheirStoredKeyWithoutPreference) {
    ASSERT_EQ(ccat::registerCollationFunctions(db_, &context_), 0);
    // Unlike sqlText(), this gives "<null>" for a NULL result, which sets it apart from an empty
    // string.
    auto eval = [&](const char* sql) {
        sqlite3_stmt* s;
        std::string v = "<null>";
        sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
            v = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return v;
    };
    // With no preference, the key stored with the Chinese title wins over the fallback "fb".
    EXPECT_EQ(
        eval("SELECT build_title_collation('[{\"language\":\"zh-Hans\",\"display\":\"西游记\","
             "\"collation\":\"x\"}]', '', 'fb')"),
        "x");
    // The prefixed key of the title's own text, as older catalogs hold it, goes back to the plain
    // form without a preference; any other form stays.
    EXPECT_EQ(
        eval("SELECT build_title_collation('[{\"language\":\"zh-Hans\",\"display\":\"西游记\","
             "\"collation\":\"阿阿阿西游记\"}]', '', 'fb')"),
        "西游记");
    // The text after the prefix lacks the title's last character, so it is not the title's own
    // key.
    EXPECT_EQ(
        eval("SELECT build_title_collation('[{\"language\":\"zh-Hans\",\"display\":\"西游记\","
             "\"collation\":\"阿阿阿西游\"}]', '', 'fb')"),
        "阿阿阿西游");
    // A preference for another language passes over the Chinese key and takes the fallback.
    EXPECT_EQ(
        eval("SELECT build_title_collation('[{\"language\":\"zh-Hans\",\"display\":\"西游记\","
             "\"collation\":\"x\"}]', 'ja', 'fb')"),
        "fb");
    // A Chinese preference with no stored key has the prefixed key built from the display text.
    EXPECT_EQ(
        eval("SELECT build_title_collation('[{\"language\":\"zh-Hans\",\"display\":\"西游记\"}]',"
             " 'zh_CN', 'fb')"),
        "阿阿阿西游记");
    // Unparsable JSON gives NULL and not the fallback.
    EXPECT_EQ(eval("SELECT build_title_collation('not json', '', 'fb')"), "<null>");
    EXPECT_EQ(eval("SELECT should_rebuild_credit_collation('[{\"name\":{\"language\":\"zh\"}}]')"),
              "1");
    EXPECT_EQ(eval("SELECT should_rebuild_title_collation('[{\"language\":\"en\"}]')"), "0");
}

// Script functions that need no service.
class ScriptFunctionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = ccattest::makeDeviceRoot("");
        // A chunk that does nothing is enough to get a VM with the catalog's functions in it. The
        // file is written below the root, while createScriptVm gets its path without the root.
        ccattest::writeFile(root_ + "/usr/lib/ccat/probe.lua", "return\n");
        vm_ = ccat::createScriptVm("/usr/lib/ccat/probe.lua", nullptr, nullptr, "/x.db", "/x.sqls");
        ASSERT_NE(vm_, nullptr);
    }
    void TearDown() override {
        lua_close(vm_);
        setlocale(LC_ALL, "C");
        ccattest::removeRoot(root_);
    }
    // Gives the chunk's result as text, "<nil>" when that is neither string nor number, or the
    // message in "<error ...>", so a failing chunk shows up in the comparison. Globals set by one
    // call remain for the next.
    std::string call(const char* code) {
        if (luaL_dostring(vm_, code) != 0)
            return std::string("<error ") + lua_tostring(vm_, -1) + ">";
        std::string v = lua_isstring(vm_, -1) ? lua_tostring(vm_, -1) : "<nil>";
        // Done after the copy, because the characters belong to Lua and may be collected once off
        // the stack.
        lua_settop(vm_, 0);
        return v;
    }
    std::string root_;
    lua_State* vm_ = nullptr;
};

TEST_F(ScriptFunctionsTest, ClassifyAndCleanText) {
    setlocale(LC_ALL, "en_US.UTF-8");
    // For undecided text a plausible given language is kept ("fr" with "abc"), while one that does
    // not fit the script gives way ("zh-Hant" with "abc" becomes the locale's "en", "ru" with "漢字"
    // becomes "zh"). The inner parentheses around hani_to_pinyin(5) force exactly one value, since
    // tostring raises an error when it gets none.
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"return language_detector('', 'こんにちは')", "ja"},
        {"return language_detector('ja-JP', '漢字')", "ja-JP"},
        {"return language_detector('fr', 'abc')", "fr"},
        {"return language_detector('zh-Hant', 'abc')", "en"},
        {"return language_detector('ru', '漢字')", "zh"},
        {"return language_detector('', 'abc')", "en"},
        {"return direction_detector('ar', '123')", "RTL"},
        {"return direction_detector('en', '123')", "LTR"},
        {"return direction_detector('en', 'שלום')", "RTL"},
        {"return ctrl_chars_strip('\\ta\\n\\nb  ')", " a b"},
        {"return space_chars_strip(' a b ')", "ab"},
        {"return hani_to_pinyin('中国')", "zhong guo"},
        {"return tostring((hani_to_pinyin(5)))", "nil"},
        {"return type(get_uuid)", "function"},
        {"return cc_db_path", "/var/local/cc.db"},
        {"return title_format('en', 'Hello,  World!')", "Hello,  World!"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.code), c.expected) << c.code;
}

// The scripts' set_locale changes collation and language to the locale, while numbers keep the C
// form that the JSON codec, loaded before the change, reads and writes.
TEST_F(ScriptFunctionsTest, SetLocaleKeepsTheNumbersForm) {
    for (const char* needed : {"sv_SE.utf8", "de_DE.utf8"}) {
        // newlocale tests whether a locale is installed without switching the process to it.
        if (locale_t probe = newlocale(LC_ALL_MASK, needed, nullptr))
            freelocale(probe);
        else
            QZ_SKIP_UNLESS_INSTALLED(std::string("no locale ") + needed);
    }
    setlocale(LC_ALL, "C");
    lua_register(vm_, "install_test_functions", install_test_functions_lua);
    // Everything is set up under "C", and cjson and probe_db are globals so that the later chunks
    // can use them.
    const std::string opened =
        call(("install_test_functions(); cjson = require('cjson'); "
              "probe_db = require('ccat_sqlite').open('" +
              root_ + "/var/local/probe.db'); install_icu_collator(probe_db)")
                 .c_str());
    ASSERT_EQ(opened, "<nil>");
    struct Case {
        const char* locale;
        const char* language;
    } cases[] = {{"sv_SE.utf8", "sv"}, {"de_DE.utf8", "de"}};
    for (const auto& c : cases) {
        EXPECT_EQ(call(("set_locale('" + std::string(c.locale) + "', probe_db)").c_str()), "<nil>");
        // Swedish and German write a decimal comma; were it to reach the codec, 0.5 would come out
        // as "0,5", which JSON reads as two elements.
        EXPECT_EQ(call("return cjson.encode({0.5, 1767225600.25})"), "[0.5,1767225600.25]")
            << c.locale;
        // Covers decoding and Lua's own formatting: 2.25 doubled must print as "4.50" with a
        // point.
        EXPECT_EQ(call("return string.format('%.2f', cjson.decode('[2.25]')[1] * 2)"), "4.50")
            << c.locale;
        // A nil locale only queries, which proves that the collation category did change.
        EXPECT_EQ(call("return os.setlocale(nil, 'collate')"), c.locale);
        EXPECT_EQ(call("return language_detector('', 'abc')"), c.language) << c.locale;
    }
    // The database is closed while the VM and the test objects still exist.
    EXPECT_EQ(call("probe_db:close(); delete_test_objects()"), "<nil>");
}

TEST_F(ScriptFunctionsTest, AChunkErrorLeavesItsCodeInTheWorker) {
    // Level 0 keeps Lua from putting the file and line before the message, which therefore stays
    // plain JSON.
    ccattest::writeFile(root_ + "/usr/lib/ccat/bad.lua",
                        "error('{\"http_status_code\":503}', 0)\n");
    // Starts zeroed, so the 503 can only come from the error, and the SQLite code that the message
    // does not mention stays 0.
    CatalogWorker worker{};
    EXPECT_EQ(ccat::createScriptVm("/usr/lib/ccat/bad.lua", nullptr, &worker, "/a", "/b"), nullptr);
    EXPECT_EQ(worker.httpStatusCode, 503);
    EXPECT_EQ(worker.sqlite3Code, 0);
}

}  // namespace
