// The catalog's own worker script behind `transaction`: every command of a change request, the
// whole-or-nothing rule, the change notice and its silent form, and the queries by result type
// with their sort-friendly titles.
#include <cjson/cJSON.h>
#include <contentcatalog.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <clocale>
#include <memory>
#include <string>

#include "catalog_fixture.h"
#include "ccat_internal.h"
#include "script_context.h"

namespace {

struct JsonDelete {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDelete>;

// The text in more goes in just before the closing brace and must start with a comma. It may
// repeat a key already written, and the later value counts: ,"cdeKey":"B00K" overrides the "K-"
// key built from the uuid.
std::string entry(const std::string& uuid, const std::string& location, const std::string& title,
                  const std::string& more = "") {
    return "{\"uuid\":\"" + uuid + "\",\"type\":\"Entry:Item\",\"location\":\"" + location +
           "\",\"mimeType\":\"application/x-vzt-ebook\",\"isVisibleInHome\":true,"
           "\"isArchived\":false,\"titles\":[{\"display\":\"" +
           title + "\",\"language\":\"en\"}],\"credits\":[],\"cdeKey\":\"K-" + uuid +
           "\",\"cdeType\":\"PDOC\"" + more + "}";
}

// Takes the commands as JSON objects already joined by commas. The text in more adds keys to the
// request itself, beside "commands", as ,"noNotify":1 does.
std::string change(const std::string& commands, const std::string& more = "") {
    return "{\"type\":\"ChangeRequest\",\"commands\":[" + commands + "]" + more + "}";
}

// The filter's location is what finds the entry in conflict, so callers pass the same location
// here as inside the entry. With "REPLACE" the entry found gives way to the new one; with "ABORT"
// the request is refused.
std::string insertOr(const std::string& entryText, const std::string& location,
                     const std::string& onConflict = "REPLACE") {
    return "{\"insertOr\":{\"entry\":" + entryText +
           ",\"filter\":{\"Equals\":{\"path\":\"location\",\"value\":\"" + location +
           "\"}},\"onConflict\":\"" + onConflict + "\"}}";
}

// An empty filter leaves the key out, which asks for every entry. Without noCount the reply also
// carries a "count" after its values.
std::string query(const std::string& resultType, const std::string& filter, bool noCount = true) {
    return "{\"type\":\"QueryRequest\",\"resultType\":\"" + resultType + "\"" +
           (noCount ? ",\"noCount\":true" : "") + (filter.empty() ? "" : ",\"filter\":" + filter) +
           "}";
}

// The value is pasted in as raw JSON, so a string needs its own quotes: "\"a\"" for a uuid, but
// plain "true" for a flag.
std::string equals(const std::string& path, const std::string& valueJson) {
    return "{\"Equals\":{\"path\":\"" + path + "\",\"value\":" + valueJson + "}}";
}

// Tests send requests to the worker through transaction and check the outcome three ways: by
// further queries, by reading the catalog file directly with SQLite, and by draining the notice
// descriptor. Each test starts with a fresh device root and an empty catalog.
class WorkerScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = ccattest::makeDeviceRoot("");
        // This rule strips a leading article from "en" titles, the language entry() gives them, so
        // "The Road" gets the collation "Road" while its display text stays whole.
        const std::string rules = root_ + ccat::kFormatFolder;
        ccattest::makeDirs(rules + "/en");
        ccattest::writeFile(rules + "/en/titleformat.json",
                            R"({"search":"^(the|a|an)\\s+","replace":""})");
        // The locale belongs to the whole process, so TearDown sets it back to "C" for the tests
        // that follow.
        setlocale(LC_ALL, "en_US.UTF-8");
        ASSERT_TRUE(scripts_.open());
        worker_ = scripts_.worker;
    }
    void TearDown() override {
        // The scripts are closed before the root is removed, as the catalog they work on lies
        // inside it.
        scripts_.close();
        setlocale(LC_ALL, "C");
        ccattest::removeRoot(root_);
    }
    // The reply text; the worker keeps the HTTP code of a refusal.
    std::string run(const std::string& request) {
        // The caller owns the reply and releases it with free. A null reply becomes "<null>", so
        // it shows up in a failed comparison instead of crashing the test.
        char* reply = transaction(worker_, "query", request.c_str());
        std::string text = reply ? reply : "<null>";
        free(reply);
        return text;
    }
    void accept(const std::string& request) {
        EXPECT_EQ(run(request), R"({"type":"ChangeResponse","status":"OK"})") << request;
    }
    Json values(const std::string& request) {
        Json reply(cJSON_Parse(run(request).c_str()));
        // Detaching the array lets it outlive the reply, which is deleted on return. A refused
        // request has no "values": the result is then null and the expectation below prints the
        // request.
        Json out(cJSON_DetachItemFromObject(reply.get(), "values"));
        EXPECT_TRUE(cJSON_IsArray(out.get())) << request;
        return out;
    }
    // The first title's display text of every matching entry, each followed by "|".
    std::string titles(const std::string& filter = "") {
        Json found = values(query("indexer", filter));
        std::string out;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, found.get()) {
            const cJSON* title = cJSON_GetArrayItem(cJSON_GetObjectItem(item, "titles"), 0);
            out += std::string(cJSON_GetStringValue(cJSON_GetObjectItem(title, "display"))) + "|";
        }
        return out;
    }
    std::string field(const std::string& resultType, const std::string& uuid, const char* key) {
        Json found = values(query(resultType, equals("uuid", "\"" + uuid + "\"")));
        const cJSON* value = cJSON_GetObjectItem(cJSON_GetArrayItem(found.get(), 0), key);
        if (!value) return "<none>";
        char* text = cJSON_PrintUnformatted(value);
        std::string out = text;
        free(text);
        return out;
    }
    // Reads through a connection of its own, so it sees only what the worker has committed. A
    // statement that fails or yields no row gives -1, which keeps a count of 0 meaningful.
    int count(const char* sql) {
        sqlite3* db = nullptr;
        int n = -1;
        sqlite3_open((root_ + ccat::kCatalogDb).c_str(), &db);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }
    // The first column of the first row of sql on the catalog, or "<none>".
    std::string firstText(const char* sql) {
        sqlite3* db = nullptr;
        std::string text = "<none>";
        sqlite3_open((root_ + ccat::kCatalogDb).c_str(), &db);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
            text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return text;
    }
    // Counts the bytes waiting, one for each announced change, and takes them out, so the next
    // call counts only newer ones. Tests call it when nothing is waiting, so the descriptor must
    // not block; an empty one makes read fail, which counts as 0.
    int notices() {
        char buffer[64];
        const ssize_t n = read(scripts_.noticesFd, buffer, sizeof buffer);
        return n > 0 ? static_cast<int>(n) : 0;
    }
    std::string root_;
    ccattest::ScriptContext scripts_;
    CatalogWorker* worker_ = nullptr;
};

TEST_F(WorkerScriptTest, InsertOrAddsOrReplacesByLocation) {
    accept(change(insertOr(entry("a", "/b/one.vzt", "The Road"), "/b/one.vzt")));
    EXPECT_EQ(field("indexer", "a", "titles"),
              R"([{"display":"The Road","language":"en","collation":"Road"}])");
    EXPECT_EQ(field("indexer", "a", "credits"), "[]");
    // Entry "b" has another uuid but the same location, so it takes the place of "a" instead of
    // joining it.
    accept(change(insertOr(entry("b", "/b/one.vzt", "Second"), "/b/one.vzt")));
    EXPECT_EQ(titles(), "Second|");
    // With "ABORT" the occupied location is a conflict: the reply carries 409 with SQLite code 0,
    // as no SQLite statement failed, and the stored entry stays.
    EXPECT_EQ(run(change(insertOr(entry("c", "/b/one.vzt", "Third"), "/b/one.vzt", "ABORT"))),
              R"({"http_status_code":409,"sqlite3_code":0,"message":"entry exists"})");
    EXPECT_EQ(worker_->httpStatusCode, 409);
    EXPECT_EQ(titles(), "Second|");
}

TEST_F(WorkerScriptTest, EveryCommandKindChangesTheCatalog) {
    accept(change("{\"insert\":" + entry("a", "/b/a", "Alpha") +
                  "},{\"insert\":" + entry("z", "/b/z", "Zeta") + "}"));
    // The replacement goes by uuid, so the entry may change its location and title in the same
    // step.
    accept(change("{\"replace\":" + entry("a", "/b/a2", "An Apple") + "}"));
    EXPECT_EQ(field("file_data", "a", "location"), "\"/b/a2\"");
    // An update touches only the fields it names: "z" gains a thumbnail and a disk usage and keeps
    // its title and collation.
    accept(change(R"({"update":{"uuid":"z","thumbnail":"/t/z.jpg","diskUsage":12}})"));
    EXPECT_EQ(field("file_data", "z", "thumbnail"), "\"/t/z.jpg\"");
    EXPECT_EQ(field("file_data", "z", "diskUsage"), "12");
    EXPECT_EQ(field("indexer", "z", "titles"),
              R"([{"display":"Zeta","language":"en","collation":"Zeta"}])");
    EXPECT_EQ(titles(), "An Apple|Zeta|");
    accept(change(R"({"delete":{"uuid":"a"}})"));
    EXPECT_EQ(titles(), "Zeta|");
    EXPECT_EQ(field("cde_data", "z", "cdeKey"), "\"K-z\"");
    EXPECT_EQ(field("cde_data", "z", "cdeType"), "\"PDOC\"");
}

// Each request begins with a valid insert of "a" and ends with a command that is refused. The
// insert must be undone, which also leaves the catalog empty, so the next case can use the uuid
// again.
TEST_F(WorkerScriptTest, ARefusedCommandUndoesTheWholeRequest) {
    struct Case {
        const char* name;
        std::string second;
        int code;
    } cases[] = {
        {"same uuid again", "{\"insert\":" + entry("a", "/b/x", "Again") + "}", 500},
        {"unknown command", R"({"rename":{"uuid":"a"}})", 400},
        {"update of a missing entry", R"({"update":{"uuid":"nobody","thumbnail":"/t"}})", 404},
        {"entry without uuid", R"({"insert":{"titles":[]}})", 400},
        {"delete without uuid", R"({"delete":{}})", 400},
        {"bad dictionary collection", R"({"updateHomeDictionaryCollection":7})", 400},
    };
    for (const auto& c : cases) {
        const std::string request =
            change("{\"insert\":" + entry("a", "/b/a", "Alpha") + "}," + c.second);
        run(request);
        // The status is checked before titles(), which sends another request through the same
        // worker.
        EXPECT_EQ(worker_->httpStatusCode, c.code) << c.name;
        EXPECT_EQ(titles(), "") << c.name;
        EXPECT_EQ(notices(), 0) << c.name;
    }
    // These are refused before any command is reached: empty text, text that is not JSON, an
    // array, a foreign type, and a change request without "commands".
    for (const char* bad :
         {"", "not json", "[1]", R"({"type":"Other"})", R"({"type":"ChangeRequest"})"}) {
        run(bad);
        EXPECT_EQ(worker_->httpStatusCode, 400) << bad;
    }
}

TEST_F(WorkerScriptTest, ChangesAreAnnouncedUnlessSilent) {
    accept(change("{\"insert\":" + entry("a", "/b/a", "Alpha") + "}"));
    EXPECT_EQ(notices(), 1);
    // One command object may hold several actions, here the delete and the archived item's update.
    // With noNotify both are still carried out, as the empty title list below shows, but no notice
    // is sent.
    accept(change(R"({"delete":{"uuid":"a"},"updateDeletedArchivedItem":{"deletedUuid":"a"}})",
                  ",\"noNotify\":1"));
    EXPECT_EQ(notices(), 0);
    EXPECT_EQ(titles(), "");
    run(query("indexer", ""));
    EXPECT_EQ(notices(), 0);
}

TEST_F(WorkerScriptTest, ADownloadedCopyHidesItsArchivedItemUntilItGoes) {
    accept(change("{\"insert\":" +
                  entry("cloud", "", "Road", ",\"isArchived\":true,\"cdeKey\":\"B00K\"") + "}"));
    // Matches only the archived item while it is shown on the home screen. The local copy shares
    // its cdeKey but has isArchived false, so it never matches.
    const std::string visible = "{\"And\":[" + equals("cdeKey", "\"B00K\"") + "," +
                                equals("isArchived", "true") + "," +
                                equals("isVisibleInHome", "true") + "]}";
    EXPECT_EQ(titles(visible), "Road|");
    // The book extractor writes the store ids' names in capitals, the others in lower case.
    for (const char* names :
         {R"("cdeKey":"B00K","cdeType":"PDOC")", R"("cdekey":"B00K","cdetype":"PDOC")"}) {
        std::string command =
            insertOr(entry("local", "/b/road", "Road", ",\"cdeKey\":\"B00K\""), "/b/road");
        // Dropping the command's closing brace lets "updateArchivedItem" join the same object as
        // "insertOr", so both belong to one command.
        command.pop_back();
        accept(change(command + ",\"updateArchivedItem\":{" + names + "}}"));
        EXPECT_EQ(titles(visible), "") << names;
        EXPECT_EQ(field("file_data", "local", "location"), "\"/b/road\"") << names;
        // Exactly one "Road" stays visible, the downloaded copy: the archived item is hidden, not
        // deleted.
        EXPECT_EQ(titles(equals("isVisibleInHome", "true")), "Road|") << names;
        // Deleting the copy and naming it in "updateDeletedArchivedItem" shows the archived item
        // again. That also restores the starting state for the second spelling of the names.
        accept(change(
            R"({"delete":{"uuid":"local"},"updateDeletedArchivedItem":{"deletedUuid":"local"}})"));
        EXPECT_EQ(titles(visible), "Road|") << names;
        EXPECT_EQ(field("file_data", "cloud", "uuid"), "\"cloud\"") << names;
    }
}

TEST_F(WorkerScriptTest, DictionariesJoinAndLeaveTheHomeCollection) {
    // A dictionary entry holds "type" twice; the later value counts.
    std::string dictionary = entry("d", "/b/d", "Words");
    // Inserting at size() - 1 puts the second "type" just before the entry's closing brace.
    dictionary.insert(dictionary.size() - 1, ",\"type\":\"Entry:Item:Dictionary\"");
    // An empty string is a valid value here and puts the dictionary into the collection, whereas a
    // number is refused with 400. The object form with "deletedUuid" below takes the dictionary
    // out.
    accept(change(insertOr(dictionary, "/b/d") + R"(,{"updateHomeDictionaryCollection":""})"));
    EXPECT_EQ(titles(equals("type", "\"Entry:Item:Dictionary\"")), "Words|");
    EXPECT_EQ(count("SELECT COUNT(*) FROM HomeDictionaries"), 1);
    accept(
        change(R"({"delete":{"uuid":"d"},"updateHomeDictionaryCollection":{"deletedUuid":"d"}})"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM HomeDictionaries"), 0);
}

// The keys are compared as one string, so their order counts as well as their presence. A field
// the entry does not have is left out: "a" has a thumbnail but no disk usage, so "file_data" lists
// no diskUsage.
TEST_F(WorkerScriptTest, QueriesAnswerByResultType) {
    accept(change("{\"insert\":" + entry("a", "/b/a", "Alpha", ",\"thumbnail\":\"/t/a.jpg\"") +
                  "},{\"insert\":" + entry("b", "/b/b", "Beta") + "}"));
    struct Case {
        const char* resultType;
        const char* keys;
    } cases[] = {
        {"file_data", "uuid location thumbnail mimeType "},
        {"indexer", "uuid type location mimeType titles credits cdeKey cdeType "},
        {"cde_data", "uuid cdeKey cdeType "},
    };
    for (const auto& c : cases) {
        Json found = values(query(c.resultType, equals("uuid", "\"a\"")));
        ASSERT_EQ(cJSON_GetArraySize(found.get()), 1) << c.resultType;
        std::string keys;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, cJSON_GetArrayItem(found.get(), 0)) keys +=
            std::string(item->string) + " ";
        EXPECT_EQ(keys, c.keys) << c.resultType;
    }
    // A filter that matches nothing is no error; it gives an empty array.
    EXPECT_EQ(run(query("file_data", equals("uuid", "\"nobody\""))),
              R"({"type":"QueryResponse","values":[]})");
    // A filter may use a path that the result type does not return, as location is here for
    // "cde_data".
    EXPECT_EQ(
        run(query("cde_data", equals("location", "\"/b/b\""), false)),
        R"({"type":"QueryResponse","values":[{"uuid":"b","cdeKey":"K-b","cdeType":"PDOC"}],"count":1})");
    // Refused in turn: an unknown result type, a column name used as a path, an object as the
    // value, an unknown operator, and an "And" with no terms.
    for (const std::string& bad :
         {query("everything", ""), query("indexer", equals("p_uuid", "\"a\"")),
          query("indexer", equals("uuid", "{}")), query("indexer", R"({"Like":{}})"),
          query("indexer", R"({"And":[]})")}) {
        run(bad);
        EXPECT_EQ(worker_->httpStatusCode, 400) << bad;
    }
}

// A catalog indexed under a Chinese preference collation holds prefixed keys for Chinese titles and
// names; once the preference is cleared, the rebuild gives them their plain keys back.
TEST_F(WorkerScriptTest, AClearedChinesePreferenceGivesChineseTitlesTheirPlainKeys) {
    // The last step rebuilds the keys for this process's own preference, so it must be empty for
    // the plain keys to come back.
    ASSERT_STREQ(get_preference_collation(), "");
    // The worker stores as under the preference "zh_CN", and the catalog records that preference.
    ASSERT_EQ(
        luaL_dostring(worker_->vm, "get_preference_collation = function() return 'zh_CN' end"), 0);
    const std::string book =
        "{\"uuid\":\"xyj\",\"titles\":[{\"display\":\"西游记\",\"language\":\"zh-Hans\"}],"
        "\"credits\":[{\"name\":{\"display\":\"吴承恩\",\"language\":\"zh\"}}]}";
    accept(change("{\"insert\":" + book + "}"));
    // This update names neither titles nor credits, and the stored sort keys must keep their
    // prefix through it.
    accept(change(R"({"update":{"uuid":"xyj","thumbnail":"/t/xyj.jpg"}})"));
    const char* const keys =
        "SELECT p_titles_0_collation || '|' || p_credits_0_collation FROM Entries";
    EXPECT_EQ(firstText(keys), "阿阿阿西游记|阿阿阿吴承恩");
    // The entry keeps the plain forms; only the sort columns hold the prefixed keys.
    EXPECT_EQ(field("indexer", "xyj", "titles"),
              R"([{"display":"西游记","language":"zh-Hans","collation":"西游记"}])");
    EXPECT_EQ(field("indexer", "xyj", "credits"),
              R"([{"name":{"display":"吴承恩","language":"zh","collation":"吴承恩"}}])");
    sqlite3* db = nullptr;
    sqlite3_open((root_ + ccat::kCatalogDb).c_str(), &db);
    // SQLite keeps collations and functions per connection, so this one needs them registered
    // before it changes a catalog whose schema may use them.
    installICUCollator(db, &scripts_.context);
    ccat::registerCollationFunctions(db, &scripts_.context);
    // The result is kept and checked only after the close, so a failed ASSERT cannot leave the
    // connection open, and the rebuild below finds no other connection of this test on the
    // catalog.
    const int recorded =
        sqlite3_exec(db, "DELETE FROM Collation; INSERT INTO Collation VALUES ( 'zh_CN' )", nullptr,
                     nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(recorded, SQLITE_OK);
    // The preference of this process is none: the collator's update rebuilds the keys.
    update_icu_collator(&scripts_.context, nullptr);
    // The catalog now records the empty preference, and both the title key and the credit key have
    // lost their prefix.
    EXPECT_EQ(firstText("SELECT collation FROM Collation"), "");
    EXPECT_EQ(firstText(keys), "西游记|吴承恩");
}

}  // namespace
