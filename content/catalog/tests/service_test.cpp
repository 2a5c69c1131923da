// The catalog service end to end: start-up on a damaged catalog, requests over loopback with and
// without the token, transactions, change notices, and the profile switch.
#include <arpa/inet.h>
#include <cjson/cJSON.h>
#include <contentcatalog.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <plog.h>
#include <syslogcap.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <optional>
#include <string>
#include <thread>

#include "TestSkip.h"
#include "TestSqlKill.h"
#include "TestWait.h"
#include "catalog_fixture.h"
#include "catalog_host.h"
#include "ccat_internal.h"
#include "lock_holder.h"

namespace {

const std::string kToken = "secret-token-0123456789";

std::string g_root;
CatalogContext* g_context = nullptr;
int g_port = 0;
// The service starts once per process; each run of its suite (gtest_repeat) counts here, and the
// entries, files and handlers a run adds carry the count, so no run meets another's.
int g_run = 0;

std::atomic<size_t> g_updated{0};

void onUpdated(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    ++g_updated;
}

size_t noticesSeen() {
    return g_updated.load();
}

std::string exchangeWithService(const std::string& request) {
    return ccattest::exchange(g_port, request);
}

std::string post(const std::string& uri, const std::string& body, const std::string& headers) {
    return exchangeWithService(ccattest::postRequest(uri, body, headers));
}

std::string get(const std::string& uri, const std::string& headers) {
    return exchangeWithService("GET " + uri + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                               headers + "\r\n");
}

std::string bodyOf(const std::string& reply) {
    size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? "" : reply.substr(at + 4);
}

const char* const kAllTitles =
    "{\"type\":\"QueryRequest\",\"resultType\":\"indexer\",\"noCount\":true}";

std::string runTag() {
    return "run" + std::to_string(g_run);
}

// A change request that adds one entry of this run with a title in a language.
std::string insertRequest(const std::string& title, const std::string& language, int n) {
    return "{\"type\":\"ChangeRequest\",\"commands\":[{\"insert\":{\"uuid\":\"" + runTag() + "-u" +
           std::to_string(n) + "\",\"cdeKey\":\"" + runTag() + "\",\"titles\":[{\"display\":\"" +
           title + "\",\"language\":\"" + language + "\"}]}}]}";
}

// A query for the titles of this run's entries.
std::string runTitles() {
    return "{\"type\":\"QueryRequest\",\"resultType\":\"indexer\",\"noCount\":true,"
           "\"filter\":{\"Equals\":{\"path\":\"cdeKey\",\"value\":\"" +
           runTag() + "\"}}}";
}

// The first title of every value of a query reply, each followed by "|".
std::string titlesOf(const std::string& reply) {
    cJSON* json = cJSON_Parse(reply.c_str());
    std::string out;
    const cJSON* value = nullptr;
    cJSON_ArrayForEach(value, cJSON_GetObjectItemCaseSensitive(json, "values")) {
        const cJSON* title =
            cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(value, "titles"), 0);
        const char* display =
            cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(title, "display"));
        out += std::string(display ? display : "<none>") + "|";
    }
    cJSON_Delete(json);
    return out.empty() ? reply : out;
}

// Starts of the service in processes of their own, as a device starts it: gtest runs each start
// in a new process, which runs the test's body again up to that start. The processes of one test
// share its device root, made by the test and found again through the environment.
std::string startRoot() {
    return ccattest::sharedDeviceRoot("CCAT_START_ROOT", kToken);
}

void dropStartRoot(const std::string& root) {
    ccattest::dropSharedDeviceRoot("CCAT_START_ROOT", root);
}

// Ends a start's process: 0 when nothing went wrong, else 1 after saying what did.
[[noreturn]] void endStart(const std::string& wrong) {
    if (!wrong.empty()) fprintf(stderr, "%s\n", wrong.c_str());
    fflush(stderr);
    _exit(wrong.empty() ? 0 : 1);
}

// Points this process at the shared root and a free port of its own.
void useStartRoot(const std::string& root) {
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    setenv("CCAT_TEST_PORT", std::to_string(ccattest::freePort()).c_str(), 1);
}

// The reply of the catalog's own handler to one request on a new worker.
std::string askCatalog(CatalogContext* context, const std::string& request) {
    CatalogWorker* worker = init_new_perm_callback_thread(context);
    char* reply = worker ? transaction(worker, "query", request.c_str()) : nullptr;
    std::string text = reply ? reply : "<null>";
    free(reply);
    close_new_perm_callback_thread(worker);
    return text;
}

const char* const kKeptEntry =
    "{\"type\":\"ChangeRequest\",\"commands\":[{\"insert\":{\"uuid\":\"kept\","
    "\"titles\":[{\"display\":\"Kept\",\"language\":\"en\"}]}}]}";

// How many logged lines hold `text`.
size_t linesWith(const std::string& text) {
    size_t count = 0;
    for (const auto& line : syslogcap::texts())
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

// A start on the catalog that an earlier start made: the device after a restart, also while
// another process holds the catalog for itself alone past the validation's wait (the validation
// then leaves the catalog and the sync token, and the start goes on once the holder lets go).
TEST(CatalogStartDeathTest, ASecondStartKeepsTheCatalogOfTheFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string root = startRoot();
    auto start = [&root](bool first, bool held) {
        useStartRoot(root);
        const std::string syncToken = root + ccat::kSyncToken;
        if (!first) ccattest::writeFile(syncToken, "1");
        std::optional<ccattest::DatabaseHolder> holder;
        if (held) holder.emplace(root + ccat::kCatalogDb, "BEGIN EXCLUSIVE");
        if (holder && !holder->holds()) endStart("the catalog was not held");
        g_vexo33_log_mask |= PLOG_WARN | PLOG_CRIT;
        syslogcap::clear();
        // The holder lets go once the validation waited it out and left the catalog.
        const char* const busy = "W validdb:busy:db=/var/local/cc.db:";
        CatalogContext* context =
            holder ? ccattest::whileHeld(*holder, busy, run_ccat) : run_ccat();
        const size_t deletions = linesWith("baddb:onBadDB:");
        const size_t leftInUse = linesWith(busy);
        if (!context) endStart(first ? "the first start failed" : "the second start failed");
        if (first) {
            const std::string reply = askCatalog(context, kKeptEntry);
            endStart(reply == ccattest::kChangeAccepted ? "" : "not stored: " + reply);
        }
        std::string wrong;
        if (const std::string titles = titlesOf(askCatalog(context, kAllTitles)); titles != "Kept|")
            wrong += "; after the second start: " + titles;
        if (access(syncToken.c_str(), F_OK) != 0) wrong += "; the sync token was deleted";
        if (deletions != 0) wrong += "; a database was found bad";
        if (leftInUse != (held ? 1 : 0))
            wrong += "; " + std::to_string(leftInUse) + " lines of a catalog left in use";
        endStart(wrong);
    };
    EXPECT_EXIT(start(true, false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(start(false, false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(start(false, true), ::testing::ExitedWithCode(0), "") << "while held";
    dropStartRoot(root);
}

std::atomic<int> g_started{0};
std::atomic<int> g_markers{0};

void countStarted(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    ++g_started;
}

void countMarker(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    ++g_markers;
}

// The threads this process runs now.
size_t threadCount() {
    std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

// Sends a marker and waits until it is delivered: every event sent before it has been too.
bool markerPassed(SipcHandleStruct* marker) {
    const int before = g_markers.load();
    SipcCreateAndSendEvent(marker, "marker");
    return testwait::until([&] { return g_markers.load() > before; });
}

// What makes a start fail once its notifier runs.
enum class StartFault { TakenPort, NoToken };

// Takes a loopback port and points the service at it.
void takePort() {
    int taken = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(taken, 1) != 0 ||
        getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        endStart("no port to take");
    setenv("CCAT_TEST_PORT", std::to_string(ntohs(addr.sin_port)).c_str(), 1);
}

// A start that fails late fails as a whole: no context, nothing announced, the service's name
// given back, the failure logged, and none of its threads left running. Ends the process.
[[noreturn]] void failingStart(const std::string& root, StartFault fault, const char* logged) {
    useStartRoot(root);
    if (fault == StartFault::TakenPort) takePort();
    if (fault == StartFault::NoToken) unlink((root + "/tmp/session_token").c_str());
    SipcHandleStruct* listener = SipcOpen("com.vexo33.startlistener");
    SipcSubscribeExt(listener, "com.vexo33.ccat", "started", countStarted, nullptr);
    SipcSubscribeExt(listener, "com.vexo33.startmarker", "marker", countMarker, nullptr);
    SipcHandleStruct* marker = SipcOpen("com.vexo33.startmarker");
    // The bus's own thread runs from its first delivery on: it is counted before the start.
    if (!markerPassed(marker)) endStart("the first marker never came");
    const size_t threads = threadCount();
    g_vexo33_log_mask |= PLOG_ERROR;
    if (run_ccat()) endStart("the start did not fail");
    if (linesWith(logged) != 1) endStart("no failure logged");
    SipcHandleStruct* again = SipcOpen("com.vexo33.ccat");
    if (!again) endStart("the service's name was kept");
    // Sent after the start returned: once it is here, a "started" would be here too.
    if (!markerPassed(marker)) endStart("the marker never came");
    if (g_started.load() != 0) endStart("\"started\" was announced");
    const size_t left = threadCount();
    endStart(left == threads ? ""
                             : std::to_string(threads) + " threads before the start, " +
                                   std::to_string(left) + " after");
}

// A start whose endpoint cannot listen.
TEST(CatalogStartDeathTest, ATakenPortFailsTheStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string root = startRoot();
    EXPECT_EXIT(failingStart(root, StartFault::TakenPort, "run_ccat:httperr::mg_start() failed"),
                ::testing::ExitedWithCode(0), "");
    dropStartRoot(root);
}

// A start without the session token to check callers against.
TEST(CatalogStartDeathTest, AMissingTokenFailsTheStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string root = startRoot();
    EXPECT_EXIT(
        failingStart(root, StartFault::NoToken, "run_ccat:auth_setup:Failed to read auth_token:"),
        ::testing::ExitedWithCode(0), "");
    dropStartRoot(root);
}

// In a process of its own the transaction's change is the service's only one, so the first
// "updated" there is its notice.
TEST(CatalogStartDeathTest, ATransactionBringsAChangeNotice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string root = startRoot();
    auto start = [&root] {
        useStartRoot(root);
        CatalogContext* context = run_ccat();
        if (!context) endStart("the start failed");
        SipcHandleStruct* listener = SipcOpen("com.vexo33.testlistener");
        SipcSubscribeExt(listener, "com.vexo33.ccat", "updated", onUpdated, nullptr);
        const std::string reply = askCatalog(context, insertRequest("t", "en", 100));
        if (reply != ccattest::kChangeAccepted) endStart("not stored: " + reply);
        endStart(testwait::until([] { return noticesSeen() > 0; }) ? "" : "no notice");
    };
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "");
    dropStartRoot(root);
}

const char* const kBooks[] = {"Apple Tree", "Åsa Berg", "Ödla Grön", "Zorro Zed",
                              "Ärlig Åker", "Bäver Bo", "Oskar Ort", "Ängel Ek"};
constexpr int kBookCount = static_cast<int>(std::size(kBooks));
constexpr const char* kSwedish = "sv_SE.utf8";

// A change request with one command on book n: "insert" and "update" give it the title.
std::string bookChange(const std::string& command, int n, const std::string& title) {
    const std::string uuid = "\"uuid\":\"book" + std::to_string(n) + "\"";
    const std::string body = command == "delete" ? uuid
                                                 : uuid + ",\"titles\":[{\"display\":\"" + title +
                                                       "\",\"language\":\"sv\"}]";
    return "{\"type\":\"ChangeRequest\",\"commands\":[{\"" + command + "\":{" + body + "}}]}";
}

// What PRAGMA integrity_check says of the catalog under the running service's collator.
std::string catalogIntegrity(CatalogContext* context) {
    sqlite3* db = nullptr;
    std::string said = "<no catalog>";
    if (sqlite3_open(ccat::devicePath(ccat::kCatalogDb).c_str(), &db) == SQLITE_OK &&
        installICUCollator(db, context) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 30000);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
            said = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return said;
}

// A start in Swedish on the catalog a killed start left, and what a user then does with every
// book: "" when all of it went well, else what went wrong.
std::string soundStart(const std::string& root) {
    useStartRoot(root);
    setlocale(LC_ALL, kSwedish);
    CatalogContext* context = run_ccat();
    if (!context) return "the start failed";
    const std::string integrity = catalogIntegrity(context);
    if (integrity != "ok") return "integrity_check: " + integrity;
    CatalogWorker* worker = init_new_perm_callback_thread(context);
    if (!worker) return "no worker";
    auto ask = [worker](const std::string& request) {
        char* reply = transaction(worker, "query", request.c_str());
        const std::string text = reply ? reply : "<null>";
        free(reply);
        return text;
    };
    for (const char* command : {"update", "delete"})
        for (int n = 0; n < kBookCount; ++n) {
            const std::string reply = ask(bookChange(command, n, kBooks[n] + std::string(" II")));
            if (reply != ccattest::kChangeAccepted)
                return std::string(command) + " of book " + std::to_string(n) + ": " + reply;
        }
    const std::string left = ask(kAllTitles);
    return left == "{\"type\":\"QueryResponse\",\"values\":[]}" ? "" : "books left: " + left;
}

// Forks a start in Swedish, killed as it begins its statement numbered killAt (0: never). When
// the start returns, it writes how many statements it began to `counted` and ends.
pid_t forkStart(const std::string& root, int killAt, int counted) {
    const pid_t pid = fork();
    if (pid < 0) endStart("no fork");
    if (pid != 0) return pid;
    testsqlkill::killAtStatement(killAt);
    useStartRoot(root);
    setlocale(LC_ALL, kSwedish);
    const bool started = run_ccat() != nullptr;
    const int statements = testsqlkill::statementsBegun();
    (void)!write(counted, &statements, sizeof statements);
    _exit(started ? 0 : 1);
}

// Waits for a forked process; true when it ended with exit code 0.
bool exitedCleanly(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts in Swedish on the catalog of eight books made under the C locale, each killed as it
// begins one of the SQL statements a whole start runs (the first, the second, ... up to the
// last), every one followed by a start that must find a sound catalog. Ends the process: 0 when
// every trial left one, else 1 after saying how many did not.
[[noreturn]] void killedStarts(const std::string& root) {
    // Each start runs in a fork of this process, which is sound while it runs no other thread.
    if (threadCount() != 1) endStart("the trials need a process of one thread");
    const std::string catalog = root + "/var/local/cc.db";
    const std::string made = ccattest::readFile(catalog);
    auto restore = [&] {
        for (const char* suffix : {"-journal", "-wal", "-shm"}) unlink((catalog + suffix).c_str());
        ccattest::writeFile(catalog, made);
    };
    int counted[2];
    if (pipe2(counted, O_CLOEXEC) != 0) endStart("no pipe");
    // A start that runs to its end gives the statements to kill at.
    restore();
    pid_t pid = forkStart(root, 0, counted[1]);
    int statements = 0;
    if (read(counted[0], &statements, sizeof statements) != sizeof statements || statements < 1)
        endStart("the whole start counted no statement");
    if (!exitedCleanly(pid)) endStart("the whole start failed");
    int broken = 0;
    for (int killAt = 1; killAt <= statements; ++killAt) {
        restore();
        pid = forkStart(root, killAt, counted[1]);
        exitedCleanly(pid);
        const pid_t checker = fork();
        if (checker < 0) endStart("no fork");
        if (checker == 0) {
            const std::string wrong = soundStart(root);
            if (!wrong.empty())
                fprintf(stderr, "killed at statement %d: %s\n", killAt, wrong.c_str());
            fflush(stderr);
            _exit(wrong.empty() ? 0 : 1);
        }
        if (!exitedCleanly(checker)) ++broken;
    }
    endStart(broken == 0 ? ""
                         : std::to_string(broken) + " of " + std::to_string(statements) +
                               " kills broke the catalog");
}

// A start that changes the locale and is killed midway leaves the catalog in the old locale or
// in the new, each with its own order: the next start finds a catalog whose books can be changed
// and deleted.
TEST(CatalogStartDeathTest, AStartKilledDuringALocaleChangeLeavesASoundCatalog) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (locale_t swedish = newlocale(LC_ALL_MASK, kSwedish, nullptr))
        freelocale(swedish);
    else
        QZ_SKIP_UNLESS_INSTALLED("no locale sv_SE.utf8");
    const std::string root = startRoot();
    auto makeBooks = [&root] {
        useStartRoot(root);
        setlocale(LC_ALL, "C");
        CatalogContext* context = run_ccat();
        if (!context) endStart("the first start failed");
        for (int n = 0; n < kBookCount; ++n) {
            const std::string reply = askCatalog(context, bookChange("insert", n, kBooks[n]));
            if (reply != ccattest::kChangeAccepted) endStart("not stored: " + reply);
        }
        endStart("");
    };
    EXPECT_EXIT(makeBooks(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(killedStarts(root), ::testing::ExitedWithCode(0), "");
    dropStartRoot(root);
}

// The collator's valid locale, read as the catalog's own threads read it.
std::string collatorLocaleOf(CatalogContext* context) {
    pthread_rwlock_rdlock(&context->collatorLock);
    const std::string locale = context->collatorLocale;
    pthread_rwlock_unlock(&context->collatorLock);
    return locale;
}

// A change request on book n that carries numbers: an update of its times and size, or the insert
// of a new entry with them.
std::string bookWithNumbers(bool insert, int n, const std::string& title = "") {
    const std::string numbers = ",\"lastAccess\":1767225600." + std::to_string(n) + "5" +
                                ",\"modificationTime\":" + std::to_string(1767225600 + n) +
                                ".75,\"diskUsage\":" + std::to_string(n) + ".5";
    const std::string uuid = "\"uuid\":\"book" + std::to_string(n) + "\"";
    const std::string entry = insert ? uuid + ",\"titles\":[{\"display\":\"" + title +
                                           "\",\"language\":\"sv\"}]" + numbers
                                     : uuid + numbers;
    return "{\"type\":\"ChangeRequest\",\"commands\":[{\"" +
           std::string(insert ? "insert" : "update") + "\":{" + entry + "}}]}";
}

// The catalog, started under `startLocale` with eight books, changes its language at run time to
// `locale` (none: it keeps the first), as the device changes it; then every book is updated with
// numbers and two books carrying numbers are added, each over the endpoint. Ends the process: 0
// when every request was answered 200, read back exact with '.' in its numbers, and the listing
// came in `order`; else 1 after saying what went wrong.
[[noreturn]] void numbersAcrossALocaleChange(const std::string& root, const char* startLocale,
                                             const char* locale, const std::string& order) {
    useStartRoot(root);
    for (const char* suffix : {"", "-journal"})
        unlink((root + "/var/local/cc.db" + suffix).c_str());
    setlocale(LC_ALL, startLocale);
    CatalogContext* context = run_ccat();
    if (!context) endStart("the start failed");
    const int port = atoi(getenv("CCAT_TEST_PORT"));
    auto ask = [port](const std::string& body) {
        return ccattest::exchange(
            port, ccattest::postRequest("/query", body, "AuthToken: " + kToken + "\r\n"));
    };
    std::string wrong;
    auto expectReply = [&](const std::string& request, const std::string& body) {
        const std::string reply = ask(request);
        if (reply.rfind("HTTP/1.1 200 ", 0) != 0 || bodyOf(reply) != body)
            wrong += request + "\n  answered " + reply + "\n";
    };
    for (int n = 0; n < kBookCount; ++n)
        expectReply(bookChange("insert", n, kBooks[n]), ccattest::kChangeAccepted);
    if (!wrong.empty()) endStart(std::string("under ") + startLocale + ": " + wrong);
    if (locale) {
        SipcHandleStruct* bus = SipcOpen("com.vexo33.locale");
        const std::string before = collatorLocaleOf(context);
        SipcCreateAndSendEventWithParameters(bus, "localeChange", "%s%s", startLocale, locale);
        if (!testwait::until([&] {
                const std::string now = collatorLocaleOf(context);
                return !now.empty() && now != before;
            }))
            endStart("the collator never changed");
    }
    const char* const added[] = {"Örn Ny", "Ava Ny"};
    for (int n = 0; n < kBookCount + 2; ++n)
        expectReply(n < kBookCount ? bookWithNumbers(false, n)
                                   : bookWithNumbers(true, n, added[n - kBookCount]),
                    ccattest::kChangeAccepted);
    for (int n = 0; n < kBookCount + 2; ++n) {
        const std::string book = "book" + std::to_string(n);
        expectReply(
            "{\"type\":\"QueryRequest\",\"resultType\":\"file_data\",\"noCount\":true,"
            "\"filter\":{\"Equals\":{\"path\":\"uuid\",\"value\":\"" +
                book + "\"}}}",
            "{\"type\":\"QueryResponse\",\"values\":[{\"uuid\":\"" + book +
                "\",\"diskUsage\":" + std::to_string(n) +
                ".5,\"modificationTime\":" + std::to_string(1767225600 + n) + ".75}]}");
    }
    // The times that no answer holds, as the catalog stored them.
    sqlite3* db = nullptr;
    sqlite3_open((root + "/var/local/cc.db").c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT p_uuid, p_lastAccess FROM Entries ORDER BY p_uuid", -1, &s,
                       nullptr);
    int times = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const std::string uuid = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const std::string expected = "1767225600." + std::to_string(atoi(uuid.c_str() + 4)) + "5";
        const unsigned char* stored = sqlite3_column_text(s, 1);
        if (!stored || reinterpret_cast<const char*>(stored) != expected)
            wrong += uuid + ": lastAccess " +
                     (stored ? reinterpret_cast<const char*>(stored) : "NULL") + "\n";
        ++times;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (times != kBookCount + 2) wrong += std::to_string(times) + " books stored\n";
    const std::string listing = titlesOf(bodyOf(ask(kAllTitles)));
    if (listing != order) wrong += "listed " + listing + "\n";
    endStart(wrong);
}

// Numbers in requests and answers keep their form ('.' before the fraction) after the device's
// language changes to one that writes a decimal comma, while the listing follows the new locale.
TEST(CatalogStartDeathTest, NumbersKeepTheirFormAfterALocaleChange) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* needed : {kSwedish, "de_DE.utf8"}) {
        if (locale_t probe = newlocale(LC_ALL_MASK, needed, nullptr))
            freelocale(probe);
        else
            QZ_SKIP_UNLESS_INSTALLED(std::string("no locale ") + needed);
    }
    const std::string root = startRoot();
    const char* const swedishOrder =
        "Apple Tree|Ava Ny|Bäver Bo|Oskar Ort|Zorro Zed|Åsa Berg|Ängel Ek|Ärlig Åker|Ödla Grön|"
        "Örn Ny|";
    // German orders these titles as the C locale's root collator does.
    const char* const germanOrder =
        "Ängel Ek|Apple Tree|Ärlig Åker|Åsa Berg|Ava Ny|Bäver Bo|Ödla Grön|Örn Ny|Oskar Ort|"
        "Zorro Zed|";
    struct Case {
        const char* startLocale;
        const char* locale;  // null: no change
        const char* order;
    } cases[] = {
        {"C", kSwedish, swedishOrder},
        {"C", "de_DE.utf8", germanOrder},
        {"C", nullptr, germanOrder},
        // A host that starts the catalog under a locale with a decimal comma.
        {kSwedish, "de_DE.utf8", germanOrder},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(numbersAcrossALocaleChange(root, c.startLocale, c.locale, c.order),
                    ::testing::ExitedWithCode(0), "")
            << c.startLocale << " to " << (c.locale ? c.locale : "no change");
    dropStartRoot(root);
}

class CatalogServiceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ++g_run;
        if (g_run > 1) {
            // Other suites point the fixed paths and the locale elsewhere meanwhile.
            setenv("QZ_TEST_ROOT", g_root.c_str(), 1);
            setlocale(LC_ALL, "ja_JP.UTF-8");
            return;
        }
        g_root = ccattest::makeDeviceRoot(kToken);
        // The service serves from it in every later run of the suite, until the process ends.
        ccattest::removeRootAtExit(g_root);
        g_port = ccattest::freePort();
        setenv("CCAT_TEST_PORT", std::to_string(g_port).c_str(), 1);
        // A damaged catalog and a sync token that its deletion takes along.
        ccattest::writeFile(g_root + "/var/local/cc.db", std::string(4096, 'x'));
        ccattest::writeFile(g_root + "/var/local/archive/lastSyncTime.conf", "123");
        // Handlers the tests use besides the catalog's own.
        ccattest::writeFile(g_root + "/usr/lib/ccat/worker.lua",
                            ccattest::readFile(g_root + "/usr/lib/ccat/worker.lua") + R"(
_G["process_/echo"] = function(request, profile)
    return "200 OK", (request == nil and "nil" or request) .. "|" .. tostring(profile)
end
_G["process_/fail"] = function(request, profile)
    error('{"http_status_code":404,"sqlite3_code":0}', 0)
end
_G["process_/table"] = function() return "200 OK", {} end
_G["process_/badsql"] = function()
    require("ccat_sqlite").open(":memory:"):exec("x")
end
-- Errors that tell which worker's script raised them.
local vm_id = get_uuid()
_G["process_/refuse"] = function()
    error("vm=" .. vm_id .. ' {"http_status_code":404,"sqlite3_code":0}', 0)
end
_G["process_/garble"] = function()
    error("vm=" .. vm_id .. " {garbled", 0)
end
)");
        setlocale(LC_ALL, "ja_JP.UTF-8");
        g_context = run_ccat();
    }
    std::string token() const { return "AuthToken: " + kToken + "\r\n"; }
    // What "process_/echo" answers to request: the request and the active profile ("nil" for
    // none), which the profile switch changes.
    static std::string echoed(const std::string& request) {
        bool isSet = false;
        const std::string profile = ccat::activeProfile(&isSet);
        return request + "|" + (isSet ? profile : "nil");
    }
};

TEST_F(CatalogServiceTest, StartsOnADamagedCatalogAndRecreatesIt) {
    ASSERT_NE(g_context, nullptr);
    EXPECT_NE(access((g_root + "/var/local/archive/lastSyncTime.conf").c_str(), F_OK), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((g_root + "/var/local/cc.db").c_str(), &db), SQLITE_OK);
    // The re-indexing of an earlier locale change may still hold the catalog: wait for it.
    sqlite3_busy_timeout(db, 30000);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT x_ok FROM DBOK", -1, &s, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 1);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(CatalogServiceTest, RequestsNeedTheToken) {
    ASSERT_NE(g_context, nullptr);
    const std::string refused =
        "HTTP/1.1 401 Server Error\r\nContent-Type: application/json\r\n\r\n"
        "{ \"Error\": \"Unauthorized request.\" }\n";
    struct Case {
        const char* name;
        std::string headers;
        bool served;
    } cases[] = {
        {"none", "", false},
        {"last byte differs", "AuthToken: " + kToken.substr(0, kToken.size() - 1) + "X\r\n", false},
        {"lower-case name", "authtoken: " + kToken + "\r\n", false},
        {"wrong then right", "AuthToken: nope\r\nAuthToken: " + kToken + "\r\n", true},
        {"right", token(), true},
    };
    for (const auto& c : cases) {
        std::string reply = post("/echo", "hi", c.headers);
        if (c.served) {
            EXPECT_EQ(bodyOf(reply), echoed("hi")) << c.name;
        } else {
            EXPECT_EQ(reply, refused) << c.name;
        }
    }
}

TEST_F(CatalogServiceTest, HandlersGetTheirArgumentsAndTheirErrors) {
    ASSERT_NE(g_context, nullptr);
    EXPECT_EQ(bodyOf(get("/echo?q=abc%20d", token())), echoed("abc d"));
    EXPECT_EQ(bodyOf(get("/echo?x=1", token())), echoed("nil"));
    EXPECT_EQ(bodyOf(post("/echo", std::string("a\0b", 3), token())),
              echoed(std::string("a\0b", 3)));
    std::string failed = post("/fail", "", token());
    EXPECT_EQ(failed.rfind("HTTP/1.1 404 Server Error", 0), 0u) << failed;
    EXPECT_EQ(bodyOf(failed),
              "{ \"Error\": \"Failed to execute handler: "
              "{\\\"http_status_code\\\":404,\\\"sqlite3_code\\\":0}\" }\n");
    std::string missing = post("/nothing", "", token());
    EXPECT_EQ(bodyOf(missing), "{ \"Error\": \"missing function process_/nothing\" }\n");
    EXPECT_EQ(post("/table", "", token()).rfind("HTTP/1.1 500 Server Error", 0), 0u);
}

TEST_F(CatalogServiceTest, TitlesComeBackInCatalogOrder) {
    ASSERT_NE(g_context, nullptr);
    CatalogWorker* worker = init_new_perm_callback_thread(g_context);
    ASSERT_NE(worker, nullptr);
    int n = 0;
    for (const char* title : {"10 apples", "", "漢字", "9 apples", "アイウエオ", "あいうえお"}) {
        char* r = transaction(worker, "query", insertRequest(title, "ja", ++n).c_str());
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, "{\"type\":\"ChangeResponse\",\"status\":\"OK\"}");
        free(r);
    }
    EXPECT_EQ(titlesOf(bodyOf(post("/query", runTitles(), token()))),
              "あいうえお|アイウエオ|漢字|9 apples|10 apples||");
    char* bad = transaction(worker, "nothing", "x");
    EXPECT_STREQ(bad, "{\"error\":\"Bad Transaction Type\",\"errCode\":-1}");
    free(bad);
    char* failed = transaction(worker, "fail", "x");
    EXPECT_STREQ(failed, "{\"http_status_code\":404,\"sqlite3_code\":0}");
    EXPECT_EQ(worker->httpStatusCode, 404);
    free(failed);
    EXPECT_EQ(close_new_perm_callback_thread(worker), 0);
}

// The worker script's id in an error reply ("vm=" and 36 characters), or "".
std::string raisingScript(const std::string& reply) {
    const size_t at = reply.find("vm=");
    return at == std::string::npos ? "" : reply.substr(at + 3, 36);
}

TEST_F(CatalogServiceTest, ScriptErrorsCarryTheirOwnCodes) {
    ASSERT_NE(g_context, nullptr);
    // SQLite's message may hold quotes: the codes still come through.
    CatalogWorker* worker = init_new_perm_callback_thread(g_context);
    ASSERT_NE(worker, nullptr);
    char* failed = transaction(worker, "badsql", "x");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(worker->httpStatusCode, 500) << failed;
    EXPECT_EQ(worker->sqlite3Code, 1) << failed;
    free(failed);
    close_new_perm_callback_thread(worker);
    // An error whose text does not parse is answered with 500, also on a worker whose earlier
    // request was refused with 404. Requests go to the server's threads as they come, so ask
    // until a garbled error comes from a script that refused before. The threads may take
    // requests in turn: after a miss one more refusal shifts the turn, so that the garbled
    // request meets another thread.
    std::set<std::string> refused;
    bool followedARefusal = false;
    const auto end = std::chrono::steady_clock::now() + testwait::kHangGuard;
    while (!followedARefusal && std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < (refused.empty() ? 1 : 2); ++i) {
            const std::string refusal = post("/refuse", "", token());
            ASSERT_EQ(refusal.rfind("HTTP/1.1 404 ", 0), 0u) << refusal;
            refused.insert(raisingScript(refusal));
        }
        const std::string garbled = post("/garble", "", token());
        EXPECT_EQ(garbled.rfind("HTTP/1.1 500 ", 0), 0u) << garbled;
        followedARefusal = refused.count(raisingScript(garbled)) > 0;
    }
    EXPECT_TRUE(followedARefusal);
}

TEST_F(CatalogServiceTest, ProfileSwitchMovesTheCatalogAside) {
    ASSERT_NE(g_context, nullptr);
    // Outside a request the bus cannot name the caller: refused.
    EXPECT_EQ(setActiveProfile(nullptr, "setActiveProfile", "first\n", nullptr), 12);
    SipcHandleStruct* h = SipcOpen("com.vexo33.testprofile");
    EXPECT_NE(SipcSetStringProperty(h, "com.vexo33.ccat", "setActiveProfile", nullptr), 0u);
    EXPECT_EQ(SipcSetStringProperty(h, "com.vexo33.ccat", "setActiveProfile", "first\n"), 0u);
    SipcClose(h);
    EXPECT_EQ(bodyOf(post("/echo", "p", token())), "p|first");
    const std::string aside = g_root + "/var/local/cc/old-" + runTag() + ".db";
    const std::string fresh = g_root + "/var/local/cc/new-" + runTag() + ".db";
    ASSERT_EQ(re_init_db_data(g_context, aside.c_str(), fresh.c_str(), "second"), 0);
    EXPECT_EQ(access(aside.c_str(), F_OK), 0);
    EXPECT_EQ(bodyOf(post("/echo", "p", token())), "p|second");
    EXPECT_EQ(bodyOf(post("/query", kAllTitles, token())),
              "{\"type\":\"QueryResponse\",\"values\":[]}");
}

TEST_F(CatalogServiceTest, ATouchedWorkerScriptIsReloaded) {
    ASSERT_NE(g_context, nullptr);
    const std::string fresh = "/fresh-" + runTag();
    EXPECT_EQ(bodyOf(post(fresh, "", token())),
              "{ \"Error\": \"missing function process_" + fresh + "\" }\n");
    const std::string script = g_root + "/usr/lib/ccat/worker.lua";
    ccattest::writeFile(script, ccattest::readFile(script) + "_G[\"process_" + fresh +
                                    "\"] = function() return \"200 OK\", \"new\" end\n");
    utimbuf later{time(nullptr) + 5, time(nullptr) + 5};
    ASSERT_EQ(utime(script.c_str(), &later), 0);
    // Every worker thread picks the new script up at its next request.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bodyOf(post(fresh, "", token())), "new");
}

constexpr const char* kNoLocaleId = "Couldn't get locale-id parameter out of event";

TEST_F(CatalogServiceTest, LocaleChangesNeedTheLocaleId) {
    ASSERT_NE(g_context, nullptr);
    SipcHandleStruct* locale = SipcOpen("com.vexo33.locale");
    ASSERT_NE(locale, nullptr);
    const std::string before = g_context->collatorLocale;
    const uint32_t mask = g_vexo33_log_mask;
    g_vexo33_log_mask |= PLOG_ERROR;
    const size_t refusals = linesWith(kNoLocaleId);
    SipcCreateAndSendEventWithParameters(locale, "localeChange", "%s", "only-one");
    // The handler's last word on an event without the id is its complaint.
    testwait::until([&] { return linesWith(kNoLocaleId) > refusals; });
    EXPECT_EQ(linesWith(kNoLocaleId), refusals + 1);
    EXPECT_EQ(std::string(g_context->collatorLocale), before);
    // Handed over outside a request, where the bus cannot name the sender: ignored.
    SipcEventHandleStruct* forged = SipcNewEvent(locale, "localeChange");
    SipcAddStringParam(forged, "old");
    SipcAddStringParam(forged, "ru_RU.UTF-8");
    handleLocaleChange(locale, "localeChange", forged, g_context);
    SipcEventFree(forged);
    EXPECT_EQ(std::string(g_context->collatorLocale), before);
    SipcCreateAndSendEventWithParameters(locale, "localeChange", "%s%s", "old", "ru_RU.UTF-8");
    // The change re-indexes on the bus's thread: wait for the new locale itself, which the collator
    // takes once the re-indexing is stored.
    testwait::until([] { return std::string(g_context->collatorLocale) == "ru"; });
    EXPECT_EQ(std::string(g_context->collatorLocale), "ru");
    // Back to the suite's locale, which the other tests' orders follow.
    SipcCreateAndSendEventWithParameters(locale, "localeChange", "%s%s", "old", "ja_JP.UTF-8");
    testwait::until([&] { return std::string(g_context->collatorLocale) == before; });
    EXPECT_EQ(std::string(g_context->collatorLocale), before);
    SipcClose(locale);
    g_vexo33_log_mask = mask;
}

}  // namespace
