// The registry's schema, registration documents, queries, defaults, clone and merge.
#include <sqlite3.h>

#include "registry_fixture.h"

namespace {

int userVersion(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version;", -1, &stmt, nullptr);
    int version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return version;
}

void exec(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

const char kApps[] = R"([
  {"def":"interface","assoc":{"interface":"application"}},
  {"def":"handlerId","assoc":{"handlerId":"com.app.reader","props":{"command":"/bin/reader","lang":7}}},
  {"def":"association","assoc":{"interface":"application","handlerId":"com.app.reader",
     "contentIds":["MT:text/plain","none"],"default":"true"}},
  {"def":"association","assoc":{"interface":"application","handlerId":"com.app.viewer",
     "contentIds":["MT:text/plain"]}},
  {"def":"mimetype","assoc":{"mimetype":"MT:image/jpeg","extensions":["jpg","jpeg"]}}
])";

}  // namespace

TEST_F(RegistryTest, NewDatabaseHasTheSchemaAndReopensUnchanged) {
    EXPECT_EQ(userVersion(registryPath()), 2);
    RegHandle* again = nullptr;
    ASSERT_EQ(RegOpenAltRegistry(registryPath().c_str(), &again), REG_OK);
    RegStringList list = nullptr;
    EXPECT_EQ(RegGetHandlerIds(again, &list), REG_OK);
    EXPECT_EQ(take(list), Strings{});
    RegCloseRegistry(again);
    EXPECT_EQ(userVersion(registryPath()), 2);
}

TEST_F(RegistryTest, VersionOneGainsTheExtensionTable) {
    std::string old = path("old.db");
    exec(old,
         "CREATE TABLE interfaces ( interface TEXT PRIMARY KEY NOT NULL ON CONFLICT IGNORE );"
         "CREATE TABLE handlerIds ( handlerId TEXT PRIMARY KEY NOT NULL ON CONFLICT IGNORE );"
         "CREATE TABLE properties ( handlerId TEXT NOT NULL, name TEXT NOT NULL, value TEXT,"
         " PRIMARY KEY (handlerId, name) ON CONFLICT REPLACE );"
         "CREATE TABLE mimetypes ( ext TEXT COLLATE NOCASE PRIMARY KEY NOT NULL ON CONFLICT "
         "IGNORE, mimetype TEXT COLLATE NOCASE NOT NULL ON CONFLICT REPLACE );"
         "CREATE TABLE associations ( handlerId TEXT NOT NULL, interface TEXT NOT NULL, "
         "contentId TEXT NOT NULL, defaultAssoc TEXT, PRIMARY KEY (interface, contentId, "
         "handlerId) ON CONFLICT REPLACE);"
         "PRAGMA user_version=1;");
    RegHandle* reg = nullptr;
    ASSERT_EQ(RegOpenLegacyAltRegistry(old.c_str(), &reg), REG_OK);
    EXPECT_EQ(RegRegister(
                  reg, R"([{"def":"mimetype","assoc":{"mimetype":"MT:a/b","extensions":["ab"]}}])"),
              REG_OK);
    RegStringList list = nullptr;
    EXPECT_EQ(RegGetExtension(reg, "a/b", &list), REG_OK);
    EXPECT_EQ(take(list), Strings{"ab"});
    RegCloseRegistry(reg);
    EXPECT_EQ(userVersion(old), 2);
}

TEST_F(RegistryTest, OpenFailuresLeaveNoHandle) {
    RegHandle* reg = nullptr;
    EXPECT_EQ(RegOpenAltRegistry(path("missing/dir/x.db").c_str(), &reg), REG_OPEN_FAILED);
    EXPECT_EQ(reg, nullptr);
    EXPECT_EQ(RegOpenAltRegistry(nullptr, &reg), REG_NULL_PARAM);
    exec(path("junk.db"), "CREATE TABLE t(x);");  // a database without the pragma answer is fine
    std::string notDb = path("text.db");
    FILE* f = fopen(notDb.c_str(), "w");
    fputs("this is not a database file, only some words of our own", f);
    fclose(f);
    EXPECT_EQ(RegOpenAltRegistry(notDb.c_str(), &reg), REG_SQL_FAILED);
    EXPECT_EQ(reg, nullptr);
}

TEST_F(RegistryTest, ArgumentChecksComeHandleFirst) {
    RegStringList list = nullptr;
    EXPECT_EQ(RegGetInterfaces(nullptr, nullptr, nullptr), REG_NULL_HANDLE);
    EXPECT_EQ(RegGetInterfaces(reg_, nullptr, &list), REG_NULL_PARAM);
    EXPECT_EQ(RegSetPropertyValue(reg_, "h", "n", nullptr), REG_NULL_PARAM);
    EXPECT_EQ(RegRegister(nullptr, "[]"), REG_NULL_HANDLE);
    EXPECT_EQ(PrvRegMergeDB(reg_, nullptr, 1), REG_NULL_PARAM);
    RegCloseRegistry(nullptr);
}

TEST_F(RegistryTest, RegistrationIsStoredAndQueried) {
    ASSERT_EQ(RegRegister(reg_, kApps), REG_OK);
    RegStringList list = nullptr;
    EXPECT_EQ(RegGetHandlerIds(reg_, &list), REG_OK);
    EXPECT_EQ(take(list), Strings{"com.app.reader"});
    EXPECT_EQ(property("com.app.reader", "command"), Strings{"/bin/reader"});
    EXPECT_EQ(property("com.app.reader", "lang"), Strings{});  // not a string: stored as null
    EXPECT_EQ(RegGetStartupApp(reg_, &list), REG_OK);
    EXPECT_EQ(take(list), Strings{"com.app.reader"});
    EXPECT_EQ(RegGetInterfaces(reg_, "none", &list), REG_OK);
    EXPECT_EQ(take(list), Strings{"application"});
    EXPECT_EQ(RegGetAllPropertyKeysByHandler(reg_, "com.app.reader", &list), REG_OK);
    EXPECT_EQ(take(list).size(), 2u);
    EXPECT_EQ(RegGetContentIds(reg_, &list), REG_OK);
    EXPECT_EQ(take(list).size(), 2u);
}

TEST_F(RegistryTest, ABadItemRollsBackTheWholeDocument) {
    const char* const documents[] = {
        R"([{"def":"interface","assoc":{"interface":"x"}},{"def":"widget","assoc":{}}])",
        R"([{"def":"interface","assoc":{"interface":"x"}},{"def":"handlerId","assoc":{"handlerId":"h","props":{}}}])",
        R"([{"def":"interface","assoc":{"interface":"x"}},{"def":"association","assoc":{"interface":"x","handlerId":"h","contentIds":[]}}])",
        R"([{"def":"interface","assoc":{"interface":"x"}},{"def":"mimetype","assoc":{"mimetype":"MT:a/b","extensions":[1]}}])",
        R"([{"def":"interface","assoc":{"interface":"x"}},{"assoc":{"interface":"y"}}])",
        R"([{"def":"interface","assoc":{"interface":"x"}}, )",
    };
    for (const char* doc : documents) {
        EXPECT_EQ(RegRegister(reg_, doc), REG_BAD_DOCUMENT) << doc;
        sqlite3* db = reg_->db;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM interfaces;", -1, &stmt, nullptr);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(stmt, 0), 0) << doc;
        sqlite3_finalize(stmt);
    }
}

TEST_F(RegistryTest, OneDefaultPerInterfaceAndContent) {
    ASSERT_EQ(RegRegister(reg_, kApps), REG_OK);
    RegStringList list = nullptr;
    ASSERT_EQ(RegRegister(reg_, R"([{"def":"association","assoc":{"interface":"application",
        "handlerId":"com.app.viewer","contentIds":["MT:text/plain"],"default":"true"}}])"),
              REG_OK);
    EXPECT_EQ(RegGetDefaultHandlerIdFor(reg_, "MT:text/plain", "application", &list), REG_OK);
    EXPECT_EQ(take(list), Strings{"com.app.viewer"});
    EXPECT_EQ(RegSetDefaultHandlerId(reg_, "MT:text/plain", "application", "com.app.reader"),
              REG_OK);
    EXPECT_EQ(RegGetDefaultHandlerIdFor(reg_, "MT:text/plain", "application", &list), REG_OK);
    EXPECT_EQ(take(list), Strings{"com.app.reader"});
    // Without a default every associated handler answers.
    ASSERT_EQ(RegUnregisterHandlerId(reg_, "com.app.reader"), REG_OK);
    ASSERT_EQ(RegRegister(reg_, R"([{"def":"association","assoc":{"interface":"application",
        "handlerId":"com.app.third","contentIds":["MT:text/plain"]}}])"),
              REG_OK);
    EXPECT_EQ(RegGetDefaultHandlerIdFor(reg_, "MT:text/plain", "application", &list), REG_OK);
    Strings all = take(list);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (Strings{"com.app.third", "com.app.viewer"}));
    EXPECT_EQ(property("com.app.reader", "command"), Strings{});
    EXPECT_EQ(RegUnregisterInterface(reg_, "application", "com.app.third"), REG_OK);
    EXPECT_EQ(RegGetAllHandlerIdsFor(reg_, "MT:text/plain", "application", &list), REG_OK);
    EXPECT_EQ(take(list), Strings{"com.app.viewer"});
}

TEST_F(RegistryTest, MimetypesOfUrlsAndExtensions) {
    ASSERT_EQ(RegRegister(reg_, kApps), REG_OK);
    RegStringList list = nullptr;
    EXPECT_EQ(RegGetExtension(reg_, "image/jpeg", &list), REG_OK);
    EXPECT_EQ(take(list), Strings{"jpg"});
    struct Case {
        const char* url;
        int code;
        Strings result;
    } cases[] = {
        {"http://host/pics/photo.JPEG?size=2", REG_OK, {"MT:image/jpeg"}},
        {"file:///a.b/photo.jpg#frag", REG_OK, {"MT:image/jpeg"}},
        {"http://host/pics/photo.png", REG_OK, {}},
        {"http://host/a.jpg/readme", REG_OK, {}},  // the last dot's text is not an extension
        {"photo.jpg", REG_BAD_URL, {}},
        {"http://host", REG_BAD_URL, {}},
    };
    for (const Case& c : cases) {
        list = nullptr;
        EXPECT_EQ(RegGetMimeType(reg_, c.url, &list), c.code) << c.url;
        EXPECT_EQ(take(list), c.result) << c.url;
    }
    char* untouched = reinterpret_cast<char*>(0x1);
    list = untouched;
    EXPECT_EQ(RegGetMimeType(reg_, "http://host/noext?x=a.jpg", &list), REG_OK);
    EXPECT_EQ(list, untouched);
}

TEST_F(RegistryTest, PatternPropertiesGreatestFirstAndQuotesAreData) {
    const char* names[] = {"url.a", "url.b", "url.c", "other"};
    const char* values[] = {"b", "c", "a", "z"};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(RegSetPropertyValue(reg_, "dcc", names[i], values[i]), REG_OK);
    EXPECT_EQ(property("dcc", "url.%", 2), (Strings{"c", "b", "a"}));
    EXPECT_EQ(property("dcc", "url.%", 1), Strings{});
    ASSERT_EQ(RegSetPropertyValue(reg_, "x'); DROP TABLE properties;--", "n", "v"), REG_OK);
    EXPECT_EQ(property("x'); DROP TABLE properties;--", "n"), Strings{"v"});
    EXPECT_EQ(RegRemoveProperty(reg_, "dcc", "other"), REG_OK);
    EXPECT_EQ(property("dcc", "other"), Strings{});
    EXPECT_EQ(RegChangeHandlerForProperties(reg_, "dcc", "new"), REG_OK);
    EXPECT_EQ(property("new", "url.a"), Strings{"b"});
    EXPECT_EQ(RegDeletePropertiesByHandler(reg_, "new"), REG_OK);
    EXPECT_EQ(property("new", "url.%", 2), Strings{});
}

TEST_F(RegistryTest, ListsOverTheLimitAreRefused) {
    std::string big(1000, 'v');
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(RegSetPropertyValue(reg_, "h", ("n" + std::to_string(i)).c_str(), big.c_str()),
                  REG_OK);
    RegStringList list = nullptr;
    EXPECT_EQ(RegGetPropertyValueV2(reg_, "h", "n%", &list, 2), REG_OK);  // 8008 bytes and the end
    EXPECT_EQ(take(list).size(), 8u);
    ASSERT_EQ(RegSetPropertyValue(reg_, "h", "n8", std::string(183, 'w').c_str()), REG_OK);
    list = nullptr;
    EXPECT_EQ(RegGetPropertyValueV2(reg_, "h", "n%", &list, 2), REG_NO_MEMORY);
    EXPECT_EQ(list, nullptr);
    ASSERT_EQ(RegSetPropertyValue(reg_, "h", "n8", std::string(182, 'w').c_str()), REG_OK);
    EXPECT_EQ(RegGetPropertyValueV2(reg_, "h", "n%", &list, 2), REG_OK);  // exactly 8192 bytes
    EXPECT_EQ(take(list).size(), 9u);
}

TEST_F(RegistryTest, CloneReplacesOrLeavesTheTargetWhole) {
    ASSERT_EQ(RegSetPropertyValue(reg_, "src", "a", "1"), REG_OK);
    ASSERT_EQ(RegSetPropertyValue(reg_, "dst", "old", "0"), REG_OK);
    ASSERT_EQ(RegCloneHandlerProperties(reg_, "src", "dst"), REG_OK);
    EXPECT_EQ(property("dst", "%", 2), Strings{"1"});
    ASSERT_EQ(sqlite3_exec(reg_->db,
                           "CREATE TRIGGER boom BEFORE INSERT ON properties WHEN NEW.name = "
                           "'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(RegSetPropertyValue(reg_, "dst", "old", "0"), REG_OK);
    sqlite3_exec(reg_->db, "DROP TRIGGER boom;", nullptr, nullptr, nullptr);
    ASSERT_EQ(RegSetPropertyValue(reg_, "src", "boom", "2"), REG_OK);
    ASSERT_EQ(sqlite3_exec(reg_->db,
                           "CREATE TRIGGER boom BEFORE INSERT ON properties WHEN NEW.name = "
                           "'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(RegCloneHandlerProperties(reg_, "src", "dst"), REG_SQL_FAILED);
    Strings kept = property("dst", "%", 2);
    EXPECT_EQ(kept, (Strings{"1", "0"}));
}

TEST_F(RegistryTest, MergeReplacesOrKeepsAndMovesDefaults) {
    ASSERT_EQ(RegRegister(reg_, kApps), REG_OK);
    RegHandle* other = openAlt(path("other.db"));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(RegRegister(other, R"([
      {"def":"interface","assoc":{"interface":"application"}},
      {"def":"handlerId","assoc":{"handlerId":"com.app.reader","props":{"command":"/opt/reader"}}},
      {"def":"handlerId","assoc":{"handlerId":"com.app.viewer","props":{"command":"/bin/viewer"}}},
      {"def":"association","assoc":{"interface":"application","handlerId":"com.app.viewer",
         "contentIds":["MT:text/plain"],"default":"true"}},
      {"def":"mimetype","assoc":{"mimetype":"MT:image/pjpeg","extensions":["jpg"]}}])"),
              REG_OK);
    RegStringList list = nullptr;
    ASSERT_EQ(PrvRegMergeDB(reg_, other, 0), REG_OK);
    EXPECT_EQ(property("com.app.reader", "command"), Strings{"/bin/reader"});
    EXPECT_EQ(property("com.app.viewer", "command"), Strings{"/bin/viewer"});
    EXPECT_EQ(RegGetMimeType(reg_, "http://h/x.jpg", &list), REG_OK);
    EXPECT_EQ(take(list), Strings{"MT:image/jpeg"});
    // The source's default cleared ours even though its own row was ignored as present.
    EXPECT_EQ(RegGetDefaultHandlerIdFor(reg_, "MT:text/plain", "application", &list), REG_OK);
    EXPECT_EQ(take(list).size(), 2u);
    ASSERT_EQ(PrvRegMergeDB(reg_, other, 1), REG_OK);
    EXPECT_EQ(property("com.app.reader", "command"), Strings{"/opt/reader"});
    EXPECT_EQ(RegGetMimeType(reg_, "http://h/x.jpg", &list), REG_OK);
    EXPECT_EQ(take(list), Strings{"MT:image/pjpeg"});
    EXPECT_EQ(RegGetDefaultHandlerIdFor(reg_, "MT:text/plain", "application", &list), REG_OK);
    EXPECT_EQ(take(list), Strings{"com.app.viewer"});
    RegCloseRegistry(other);
}
