// Opening a registry that another process is creating, or that was left partway: the open that
// answers 0 hands out a registry that takes every write.
#include <errno.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "TestSqlKill.h"
#include "registry_fixture.h"

namespace {

// The schema as the engine keeps it: each creating statement without its semicolon, in order.
const Strings kSchemaText = {
    "CREATE TABLE interfaces ( interface TEXT PRIMARY KEY NOT NULL ON CONFLICT IGNORE )",
    "CREATE TABLE handlerIds ( handlerId TEXT PRIMARY KEY NOT NULL ON CONFLICT IGNORE )",
    "CREATE TABLE properties ( handlerId TEXT NOT NULL REFERENCES handlerIds( handlerId ), name "
    "TEXT NOT NULL, value TEXT, PRIMARY KEY (handlerId, name) ON CONFLICT REPLACE )",
    "CREATE TABLE mimetypes ( ext TEXT COLLATE NOCASE PRIMARY KEY NOT NULL ON CONFLICT IGNORE, "
    "mimetype TEXT COLLATE NOCASE NOT NULL ON CONFLICT REPLACE )",
    "CREATE TABLE extenstions ( ext TEXT COLLATE NOCASE NOT NULL ON CONFLICT REPLACE, mimetype "
    "TEXT COLLATE NOCASE PRIMARY KEY NOT NULL ON CONFLICT REPLACE )",
    "CREATE TABLE associations ( handlerId TEXT NOT NULL REFERENCES handlerIds( handlerId ), "
    "interface TEXT NOT NULL REFERENCES interfaces( interface ), contentId TEXT NOT NULL, "
    "defaultAssoc TEXT, PRIMARY KEY (interface, contentId, handlerId) ON CONFLICT REPLACE)",
    "CREATE INDEX assocIdx_content ON associations (contentId)",
};

// The first result column of every row of a statement run on a connection of its own.
Strings columnOf(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    Strings out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

Strings schemaText(const std::string& file) {
    return columnOf(file, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid;");
}

std::string storedVersion(const std::string& file) {
    Strings version = columnOf(file, "PRAGMA user_version;");
    return version.empty() ? "none" : version[0];
}

bool foreignKeysOn(RegHandle* reg) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(reg->db, "PRAGMA foreign_keys;", -1, &stmt, nullptr);
    const bool on = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
    sqlite3_finalize(stmt);
    return on;
}

std::string bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void runSql(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The strings of the list a query hands out, freed; a failed query reads as its code.
template <class Query>
Strings listOf(Query&& query) {
    RegStringList list = nullptr;
    if (int rc = query(&list); rc != REG_OK) return {"code " + std::to_string(rc)};
    Strings out;
    for (const char* p = list; p && *p; p += strlen(p) + 1) out.emplace_back(p);
    free(list);
    return out;
}

std::string said(const Strings& strings) {
    std::string text;
    for (const std::string& s : strings) text += (text.empty() ? "" : ",") + s;
    return "[" + text + "]";
}

// The text with each '@' replaced by the tag.
std::string tagged(std::string text, const std::string& tag) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + tag.size()))
        text.replace(at, 1, tag);
    return text;
}

// Opens the registry and makes every kind of write under names of `tag`, then reads each back:
// "" when all of it answered 0 and read back, else the first thing that did not.
std::string writesReadBack(const std::string& file, const std::string& tag) {
    RegHandle* reg = nullptr;
    if (int rc = RegOpenAltRegistry(file.c_str(), &reg); rc != REG_OK)
        return "the open answered " + std::to_string(rc);
    const std::string handler = "com.app." + tag;
    const std::string content = "MT:text/" + tag;
    const std::string mimetype = "MT:image/" + tag;
    const char* const writes[][2] = {
        {"handler", R"([{"def":"interface","assoc":{"interface":"application"}},
            {"def":"handlerId","assoc":{"handlerId":"com.app.@","props":{"command":"/bin/@"}}}])"},
        {"association", R"([{"def":"association","assoc":{"interface":"application",
            "handlerId":"com.app.@","contentIds":["MT:text/@"],"default":"true"}}])"},
        {"mimetype",
         R"([{"def":"mimetype","assoc":{"mimetype":"MT:image/@","extensions":["@"]}}])"},
    };
    std::string wrong;
    for (const auto& [kind, document] : writes)
        if (int rc = RegRegister(reg, tagged(document, tag).c_str()); rc != REG_OK && wrong.empty())
            wrong = "RegRegister of the " + std::string(kind) + " answered " + std::to_string(rc);
    if (int rc = RegSetPropertyValue(reg, handler.c_str(), "lang", tag.c_str());
        rc != REG_OK && wrong.empty())
        wrong = "RegSetPropertyValue answered " + std::to_string(rc);
    const std::string url = "http://host/pic." + tag;
    const struct {
        const char* what;
        Strings read;
        Strings expected;
    } reads[] = {
        {"command",
         listOf([&](RegStringList* l) {
             return RegGetPropertyValue(reg, handler.c_str(), "command", l);
         }),
         {"/bin/" + tag}},
        {"lang",
         listOf([&](RegStringList* l) {
             return RegGetPropertyValue(reg, handler.c_str(), "lang", l);
         }),
         {tag}},
        {"default handler",
         listOf([&](RegStringList* l) {
             return RegGetDefaultHandlerIdFor(reg, content.c_str(), "application", l);
         }),
         {handler}},
        {"mimetype",
         listOf([&](RegStringList* l) { return RegGetMimeType(reg, url.c_str(), l); }),
         {mimetype}},
        {"extension",
         listOf([&](RegStringList* l) { return RegGetExtension(reg, mimetype.c_str() + 3, l); }),
         {tag}},
    };
    for (const auto& r : reads)
        if (r.read != r.expected && wrong.empty())
            wrong = std::string(r.what) + " read back " + said(r.read);
    RegCloseRegistry(reg);
    return wrong;
}

// Forks an open of `file`, killed as it begins its statement numbered killAt (0: never). An
// open that returns writes how many statements it began to `counted` and ends.
pid_t forkOpen(const std::string& file, int killAt, int counted) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    testsqlkill::killAtStatement(killAt);
    RegHandle* reg = nullptr;
    const int rc = RegOpenAltRegistry(file.c_str(), &reg);
    const int begun = testsqlkill::statementsBegun();
    (void)!write(counted, &begun, sizeof begun);
    _exit(rc == REG_OK ? 0 : 1);
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

// An open that creates the registry, or completes an empty file, killed as it begins each of
// its statements in turn on a fresh file each time: the next open completes what was left and
// takes every write.
TEST_F(RegistryTest, AnOpenKilledAtAnyStatementIsCompletedByTheNext) {
    int counted[2];
    ASSERT_EQ(pipe(counted), 0);
    for (const bool empty : {false, true}) {
        const char* const start = empty ? "an empty file" : "no file";
        auto fresh = [&](const std::string& name) {
            const std::string file = path(std::string(empty ? "empty-" : "new-") + name + ".db");
            if (empty) std::ofstream(file, std::ios::binary).flush();
            return file;
        };
        const pid_t whole = forkOpen(fresh("whole"), 0, counted[1]);
        ASSERT_GT(whole, 0);
        int statements = 0;
        ASSERT_EQ(read(counted[0], &statements, sizeof statements),
                  static_cast<ssize_t>(sizeof statements));
        const int status = waitFor(whole);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << start << ": whole open";
        ASSERT_GT(statements, 0) << start;
        for (int killAt = 1; killAt <= statements; ++killAt) {
            const std::string file = fresh(std::to_string(killAt));
            const pid_t pid = forkOpen(file, killAt, counted[1]);
            ASSERT_GT(pid, 0);
            const int killed = waitFor(pid);
            ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL)
                << start << ", statement " << killAt;
            EXPECT_EQ(writesReadBack(file, "t"), "") << start << ", killed at statement " << killAt;
            EXPECT_EQ(schemaText(file), kSchemaText) << start << ", killed at statement " << killAt;
        }
    }
    close(counted[0]);
    close(counted[1]);
}

// Two openers of one new registry released together, a forked process or a thread beside the
// test's own: both opens answer 0 and both take their writes.
TEST_F(RegistryTest, TwoFirstOpensAtOnceBothGetAWholeRegistry) {
    constexpr int kTrials = 40;
    for (const bool processes : {true, false}) {
        int incomplete = 0;
        std::string firstWrong;
        for (int trial = 0; trial < kTrials; ++trial) {
            const std::string file = path((processes ? "p" : "t") + std::to_string(trial) + ".db");
            int go[2];
            int result[2];
            ASSERT_EQ(pipe(go), 0);
            ASSERT_EQ(pipe(result), 0);
            auto rival = [&] {
                char byte;
                while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
                }
                const std::string wrong = writesReadBack(file, "b");
                (void)!write(result[1], wrong.data(), wrong.size());
            };
            pid_t pid = -1;
            std::thread thread;
            if (processes) {
                pid = fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    close(go[1]);
                    close(result[0]);
                    rival();
                    _exit(0);
                }
            } else {
                thread = std::thread(rival);
            }
            close(go[1]);  // releases the rival, which reads the pipe's end
            std::string wrong = writesReadBack(file, "a");
            if (processes) {
                close(result[1]);
                const std::string theirs = readToEnd(result[0]);
                waitFor(pid);
                if (wrong.empty() && !theirs.empty()) wrong = "the rival: " + theirs;
            } else {
                thread.join();
                close(result[1]);
                const std::string theirs = readToEnd(result[0]);
                if (wrong.empty() && !theirs.empty()) wrong = "the rival: " + theirs;
            }
            close(go[0]);
            close(result[0]);
            if (wrong.empty() && schemaText(file) != kSchemaText) wrong = "the schema differs";
            if (!wrong.empty() && incomplete++ == 0) firstWrong = wrong;
        }
        EXPECT_EQ(incomplete, 0) << (processes ? "processes" : "threads") << ": " << incomplete
                                 << " of " << kTrials << " trials, the first: " << firstWrong;
    }
}

// A file of 0 bytes, and one of the current version holding only the first three tables, each
// opened twice: the second open's registry takes every write.
TEST_F(RegistryTest, AnEmptyOrPartialFileIsCompletedAtItsOpen) {
    const struct {
        const char* name;
        const char* sql;
    } cases[] = {
        {"empty", nullptr},
        {"three tables",
         "CREATE TABLE interfaces ( interface TEXT PRIMARY KEY NOT NULL ON CONFLICT IGNORE );"
         "CREATE TABLE handlerIds ( handlerId TEXT PRIMARY KEY NOT NULL ON CONFLICT IGNORE );"
         "CREATE TABLE properties ( handlerId TEXT NOT NULL REFERENCES handlerIds( handlerId ), "
         "name TEXT NOT NULL, value TEXT, PRIMARY KEY (handlerId, name) ON CONFLICT REPLACE );"
         "PRAGMA user_version=2;"},
    };
    for (const auto& c : cases) {
        const std::string file = path(std::string(c.name) + ".db");
        if (c.sql)
            runSql(file, c.sql);
        else
            std::ofstream(file, std::ios::binary).flush();
        ASSERT_TRUE(std::ifstream(file).good()) << c.name;
        RegHandle* reg = nullptr;
        EXPECT_EQ(RegOpenAltRegistry(file.c_str(), &reg), REG_OK) << c.name;
        RegCloseRegistry(reg);
        EXPECT_EQ(writesReadBack(file, "w"), "") << c.name;
        EXPECT_EQ(schemaText(file), kSchemaText) << c.name;
        EXPECT_EQ(storedVersion(file), "2") << c.name;
    }
}

// A database that cannot be completed (a view holds a table's name) fails to open, leaves no
// handle and is left as it was: nothing of the schema is created without the rest.
TEST_F(RegistryTest, AnOpenThatCannotCompleteTheSchemaFailsAndChangesNothing) {
    const std::string file = path("view.db");
    runSql(file, "CREATE VIEW associations AS SELECT 1 AS handlerId;");
    const std::string before = bytesOf(file);
    RegHandle* reg = nullptr;
    EXPECT_EQ(RegOpenAltRegistry(file.c_str(), &reg), REG_SQL_FAILED);
    EXPECT_EQ(reg, nullptr);
    EXPECT_TRUE(bytesOf(file) == before) << "the file changed";
}

// Controls: a new registry holds the schema word for word and the current version, enforces
// references on its creating connection only; a registry made whole before (new, or completed
// from an empty file) is left byte for byte as it was by the opens that follow.
TEST_F(RegistryTest, AWholeRegistryIsLeftAsItWas) {
    const std::string fresh = path("fresh.db");
    const std::string completed = path("completed.db");
    std::ofstream(completed, std::ios::binary).flush();
    for (const std::string& file : {fresh, completed}) {
        RegHandle* reg = nullptr;
        ASSERT_EQ(RegOpenAltRegistry(file.c_str(), &reg), REG_OK) << file;
        EXPECT_EQ(foreignKeysOn(reg), file == fresh) << file;
        RegCloseRegistry(reg);
        EXPECT_EQ(schemaText(file), kSchemaText) << file;
        EXPECT_EQ(storedVersion(file), "2") << file;
        const std::string whole = bytesOf(file);
        for (int again = 0; again < 2; ++again) {
            reg = nullptr;
            ASSERT_EQ(RegOpenAltRegistry(file.c_str(), &reg), REG_OK) << file;
            EXPECT_FALSE(foreignKeysOn(reg)) << file;
            RegCloseRegistry(reg);
            EXPECT_TRUE(bytesOf(file) == whole) << file << " changed";
        }
    }
}
