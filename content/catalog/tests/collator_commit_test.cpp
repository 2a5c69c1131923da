// A locale change while a request thread reads the catalog, and a profile switch whose re-indexing
// fails: the collator in use always agrees with the order the catalog in place is indexed in,
// whether the change was stored or failed and left the catalog as it was.
#include <contentcatalog.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <syslogcap.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSkip.h"
#include "TestWait.h"
#include "catalog_fixture.h"
#include "ccat_internal.h"
#include "lock_holder.h"
#include "script_context.h"

namespace {

// Titles whose order differs between the C locale and Swedish (Å, Ä and Ö come after Z there).
const char* const kSwedishTitles[] = {"Apple Tree", "Åsa Berg", "Ödla Grön", "Zorro Zed",
                                      "Ärlig Åker", "Bäver Bo", "Oskar Ort", "Ängel Ek"};
constexpr int kSwedishTitleCount = static_cast<int>(std::size(kSwedishTitles));

struct ConnectionClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionClose>;

// A connection to the catalog that compares with the context's collator and waits for locks as
// the request threads' connections do.
Connection catalogConnection(CatalogContext* context) {
    sqlite3* db = nullptr;
    sqlite3_open(ccat::devicePath(ccat::kCatalogDb).c_str(), &db);
    Connection connection(db);
    installICUCollator(db, context);
    sqlite3_busy_timeout(db, 5000);
    return connection;
}

// Runs sql with its parameters bound; the first column of every row, each followed by "|", or
// "error N: ..." when a step failed.
std::string rowsOf(sqlite3* db, const char* sql, const std::vector<std::string>& values = {}) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < values.size(); ++i)
        rc = sqlite3_bind_text(s, static_cast<int>(i) + 1, values[i].c_str(), -1, SQLITE_TRANSIENT);
    std::string rows;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(s, 0);
            rows += std::string(text ? reinterpret_cast<const char*>(text) : "<null>") + "|";
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    const std::string failed = "error " + std::to_string(rc) + ": " + sqlite3_errmsg(db);
    sqlite3_finalize(s);
    return rc == SQLITE_OK ? rows : failed;
}

// The uuids of the stored books, read without an index.
std::vector<std::string> booksOf(sqlite3* db) {
    const std::string uuids = rowsOf(db, "SELECT p_uuid FROM Entries NOT INDEXED");
    std::vector<std::string> books;
    for (size_t at = 0, bar; (bar = uuids.find('|', at)) != std::string::npos; at = bar + 1)
        books.push_back(uuids.substr(at, bar - at));
    return books;
}

// What is wrong with the catalog's indexes under the collator in use, "" when nothing: its
// integrity check, and a look-up of every stored title by the title index.
std::string wrongWithIndexes(sqlite3* db) {
    const std::string integrity = rowsOf(db, "PRAGMA integrity_check");
    std::string wrong = integrity == "ok|" ? "" : "integrity_check: " + integrity.substr(0, 200);
    const std::vector<std::string> books = booksOf(db);
    size_t found = 0;
    std::string missed;
    for (const auto& uuid : books) {
        const std::string title = rowsOf(
            db, "SELECT p_titles_0_collation FROM Entries NOT INDEXED WHERE p_uuid = ?", {uuid});
        const std::string hit = rowsOf(db,
                                       "SELECT p_uuid FROM Entries INDEXED BY EntriesTitle WHERE "
                                       "p_titles_0_collation COLLATE icu = ?",
                                       {title.substr(0, title.size() - 1)});
        if (hit == uuid + "|")
            ++found;
        else if (missed.empty())
            missed = "; look-up of " + title + " found " + hit;
    }
    if (found != books.size())
        wrong += "; " + std::to_string(found) + " of " + std::to_string(books.size()) +
                 " titles found" + missed;
    return wrong;
}

// What is wrong with the catalog under the collator in use, "" when nothing: its indexes, and an
// update and a delete of every book (undone afterwards).
std::string wrongWithCatalog(CatalogContext* context) {
    Connection db = catalogConnection(context);
    const std::string indexes = wrongWithIndexes(db.get());
    if (!indexes.empty()) return indexes;
    const std::vector<std::string> books = booksOf(db.get());
    std::string wrong;
    if (sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return "no transaction: " + std::string(sqlite3_errmsg(db.get()));
    for (const auto& uuid : books) {
        const std::string updated =
            rowsOf(db.get(),
                   "UPDATE Entries SET p_titles_0_collation = p_titles_0_collation || ' II' WHERE "
                   "p_uuid = ?",
                   {uuid});
        const std::string deleted =
            updated.empty() ? rowsOf(db.get(), "DELETE FROM Entries WHERE p_uuid = ?", {uuid}) : "";
        if (!updated.empty() || !deleted.empty()) {
            wrong = "update or delete of " + uuid + ": " + updated + deleted;
            break;
        }
    }
    sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return wrong;
}

// The first column of the first row of sql on a connection of its own.
std::string catalogValue(CatalogContext* context, const char* sql) {
    const std::string rows = rowsOf(catalogConnection(context).get(), sql);
    return rows.substr(0, rows.find('|'));
}

// Whether another connection holds the catalog's lock for writing or waits to take it: a reader
// that does not wait is then turned away.
bool writerWaitsOrWrites() {
    sqlite3* db = nullptr;
    sqlite3_open(ccat::devicePath(ccat::kCatalogDb).c_str(), &db);
    Connection probe(db);
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
           SQLITE_BUSY;
}

// When the request thread's reader lets its SELECT go.
enum class Reader {
    None,               // no second connection
    EndsWhileWaitedOn,  // once the change waits for it (or has returned)
    OutlastsTheChange,  // only once the change has returned
};

class CollatorCommitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = ccattest::makeDeviceRoot("");
        setlocale(LC_ALL, "C");
    }
    void TearDown() override {
        setlocale(LC_ALL, "C");
        ccattest::removeRoot(root_);
    }
    std::string root_;
};

// The reply of the catalog's own handler to one request.
std::string ask(CatalogWorker* worker, const std::string& request) {
    char* reply = transaction(worker, "query", request.c_str());
    const std::string text = reply ? reply : "<null>";
    free(reply);
    return text;
}

// A change request of the given commands.
std::string changeRequest(const std::string& commands) {
    return "{\"type\":\"ChangeRequest\",\"commands\":[" + commands + "]}";
}

// The title of book n; each differs from the others by its number.
std::string bookTitle(int n) {
    return kSwedishTitles[n % kSwedishTitleCount] +
           (n < kSwedishTitleCount ? "" : " " + std::to_string(n / kSwedishTitleCount + 1));
}

// The command that inserts book n.
std::string bookInsert(int n) {
    return "{\"insert\":{\"uuid\":\"book" + std::to_string(n) + "\",\"titles\":[{\"display\":\"" +
           bookTitle(n) + "\",\"language\":\"sv\"}]}}";
}

// The command that gives book n its title with the first letter in lower case: a title as long,
// which sorts beside the old one, so that updating every book does not make the catalog grow.
std::string bookRetitle(int n) {
    std::string title = bookTitle(n);
    // The first letters are ASCII or two-byte Latin-1 capitals, whose small letter is 0x20 on.
    title[static_cast<unsigned char>(title[0]) < 0x80 ? 0 : 1] += 0x20;
    return "{\"update\":{\"uuid\":\"book" + std::to_string(n) + "\",\"titles\":[{\"display\":\"" +
           title + "\",\"language\":\"sv\"}]}}";
}

// Stores books first..last-1 through the catalog's own handler, a request each; "" when all were
// accepted.
std::string addBooks(CatalogWorker* worker, int first, int last) {
    for (int n = first; n < last; ++n) {
        const std::string reply = ask(worker, changeRequest(bookInsert(n)));
        if (reply != ccattest::kChangeAccepted) return "book " + std::to_string(n) + ": " + reply;
    }
    return "";
}

// The locale changes to Swedish at run time while a request thread is in the middle of a SELECT;
// then books are added, the locale goes back to C, and the catalog starts afresh under C. After
// every step the catalog is sound under the collator in use.
TEST_F(CollatorCommitTest, ALocaleChangePutsItsCollatorInUseOnlyWithItsCommit) {
    if (locale_t swedish = newlocale(LC_ALL_MASK, "sv_SE.utf8", nullptr))
        freelocale(swedish);
    else
        QZ_SKIP_UNLESS_INSTALLED("no locale sv_SE.utf8");
    // The change waits for the reader as long as a request thread would (5 s): a reader that
    // lets go meanwhile lets it be stored; one that holds on makes it fail.
    struct Case {
        const char* name;
        Reader reader;
        const char* stored;  // the locale the catalog then records
    } cases[] = {
        {"a reader that ends its SELECT while the change waits for it", Reader::EndsWhileWaitedOn,
         "sv_SE.utf8"},
        {"a reader that holds its SELECT until the change has returned", Reader::OutlastsTheChange,
         "C"},
        {"no second connection", Reader::None, "sv_SE.utf8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", "-journal"})
            unlink((root_ + ccat::kCatalogDb + suffix).c_str());
        setlocale(LC_ALL, "C");
        auto started = std::make_unique<ccattest::ScriptContext>();
        ASSERT_TRUE(started->open());
        CatalogContext* context = &started->context;
        ASSERT_EQ(addBooks(started->worker, 0, kSwedishTitleCount), "");
        EXPECT_EQ(wrongWithCatalog(context), "") << "8 books under C";

        std::atomic<bool> midSelect{false}, changeReturned{false};
        std::thread reader;
        if (c.reader != Reader::None) {
            reader = std::thread([&] {
                Connection db = catalogConnection(context);
                sqlite3_stmt* s = nullptr;
                sqlite3_prepare_v2(db.get(),
                                   "SELECT p_uuid FROM Entries ORDER BY p_titles_0_collation "
                                   "COLLATE icu",
                                   -1, &s, nullptr);
                const bool stepped = sqlite3_step(s) == SQLITE_ROW;
                midSelect = true;
                if (stepped)
                    testwait::until([&] {
                        return changeReturned.load() ||
                               (c.reader == Reader::EndsWhileWaitedOn && writerWaitsOrWrites());
                    });
                sqlite3_finalize(s);
            });
            EXPECT_TRUE(testwait::until([&] { return midSelect.load(); }));
        }
        // As the locale change handler does it.
        setlocale(LC_ALL, "sv_SE.utf8");
        update_icu_collator(context, nullptr);
        changeReturned = true;
        if (reader.joinable()) reader.join();
        EXPECT_EQ(catalogValue(context, "SELECT locale FROM Locale"), c.stored);
        EXPECT_EQ(wrongWithCatalog(context), "") << "after the change to Swedish";

        ASSERT_EQ(addBooks(started->worker, kSwedishTitleCount, 2 * kSwedishTitleCount), "");
        EXPECT_EQ(wrongWithCatalog(context), "") << "after 8 more books";

        setlocale(LC_ALL, "C");
        update_icu_collator(context, nullptr);
        EXPECT_EQ(catalogValue(context, "SELECT locale FROM Locale"), "C");
        EXPECT_EQ(wrongWithCatalog(context), "") << "back to C";

        started->close();
        auto again = std::make_unique<ccattest::ScriptContext>();
        ASSERT_TRUE(again->open());
        EXPECT_EQ(wrongWithCatalog(&again->context), "") << "a fresh start under C";
        again->close();
    }
}

// Ends a process of the switch test: 0 when nothing went wrong, else 1 after saying what did.
[[noreturn]] void endSwitch(const std::string& wrong) {
    if (!wrong.empty()) fprintf(stderr, "%s\n", wrong.c_str());
    fflush(stderr);
    _exit(wrong.empty() ? 0 : 1);
}

// What the catalog's own handler refused of an update and then a delete of every book, "" when
// nothing: a deleted book must have left the library.
std::string wrongWithChanges(CatalogWorker* worker, const std::vector<std::string>& books) {
    std::string wrong;
    for (const bool update : {true, false}) {
        size_t refused = 0;
        std::string first;
        for (const auto& uuid : books) {
            const int n = std::stoi(uuid.substr(4));
            const std::string reply =
                ask(worker, changeRequest(update ? bookRetitle(n)
                                                 : "{\"delete\":{\"uuid\":\"" + uuid + "\"}}"));
            if (reply != ccattest::kChangeAccepted && refused++ == 0) first = reply;
        }
        if (refused != 0)
            wrong += std::string("; ") + (update ? "update" : "delete") + " refused for " +
                     std::to_string(refused) + " of " + std::to_string(books.size()) +
                     " books: " + first;
    }
    const std::string left =
        ask(worker, "{\"type\":\"QueryRequest\",\"resultType\":\"cde_data\",\"noCount\":true}");
    if (left != "{\"type\":\"QueryResponse\",\"values\":[]}")
        wrong += "; left in the library: " + left.substr(0, 200);
    return wrong;
}

// Puts a file system of its own at `folder`, in a mount namespace of this process's own, so that
// it goes with the process; "" when it is there.
std::string mountSmallStorage(const std::string& folder) {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + strerror(errno);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64m") != 0)
        return std::string("tmpfs: ") + strerror(errno);
    for (const char* dir : {"/java/prefs/com.quorin.ebook.framework", "/archive"})
        ccattest::makeDirs(folder + dir);
    return "";
}

// Leaves `bytes` free on the file system of `folder`, a file there taking the rest; "" when it
// did.
std::string leaveFree(const std::string& folder, unsigned long long bytes) {
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0) return std::string("statvfs: ") + strerror(errno);
    const unsigned long long available = 1ULL * fs.f_bavail * fs.f_frsize;
    if (available < bytes) return "only " + std::to_string(available) + " bytes free";
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const int rc = fd < 0 ? errno : posix_fallocate(fd, 0, static_cast<off_t>(available - bytes));
    if (fd >= 0) close(fd);
    if (rc != 0) return std::string("filler: ") + strerror(rc);
    if (statvfs(folder.c_str(), &fs) != 0 || 1ULL * fs.f_bavail * fs.f_frsize != bytes)
        return "not " + std::to_string(bytes) + " bytes free";
    return "";
}

// The lines logged since the last clear that hold `text`.
size_t loggedWith(const char* text) {
    const auto texts = syslogcap::texts();
    return static_cast<size_t>(std::count_if(texts.begin(), texts.end(), [text](const auto& t) {
        return t.find(text) != std::string::npos;
    }));
}

// A profile switch of the catalog running under Swedish to B's catalog, built under C, which the
// switch re-indexes for Swedish.
struct SwitchCase {
    const char* name;
    int books;                     // B's books
    const char* holderBegins;      // how another process holds B's file (null: none)
    const char* letGoOn;           // the line the holder waits for: the switch waited it out
    bool smallStorage;             // the catalogs on a file system of their own
    unsigned long long freeBytes;  // left free there as the switch begins (0: all it has)
    bool initFails;                // the init script fails, so the switch puts A back
    int result;                    // what the switch answers
    const char* stored;            // the locale the catalog in place then records
    const char* failure;           // what the failed change logs (null: it was stored)
};

// Runs one switch in this process and ends it: 0 when the catalog in place afterwards is sound
// under the collator in use.
[[noreturn]] void switchProfiles(const std::string& root, const SwitchCase& c) {
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    const std::string local = root + "/var/local";
    const std::string live = root + ccat::kCatalogDb;
    const std::string profileA = local + "/profileA.db", profileB = local + "/profileB.db";
    if (c.smallStorage) {
        if (const std::string wrong = mountSmallStorage(local); !wrong.empty()) endSwitch(wrong);
    }
    for (const std::string& file : {live, live + "-journal", profileA, profileB})
        unlink(file.c_str());
    ccattest::writeFile(root + "/usr/lib/ccat/init.lua",
                        ccattest::readFile(std::string(CCAT_SCRIPTS) + "/init.lua"));
    setlocale(LC_ALL, "C");
    auto b = std::make_unique<ccattest::ScriptContext>();
    if (!b->open()) endSwitch("B's catalog was not made");
    std::string commands;
    for (int n = 0; n < c.books; ++n) commands += (n ? "," : "") + bookInsert(n);
    if (const std::string reply = ask(b->worker, changeRequest(commands));
        reply != ccattest::kChangeAccepted)
        endSwitch("B's books: " + reply);
    b->close();
    if (rename(live.c_str(), profileB.c_str()) != 0) endSwitch("B's catalog was not moved");
    setlocale(LC_ALL, "sv_SE.utf8");
    auto a = std::make_unique<ccattest::ScriptContext>();
    if (!a->open()) endSwitch("A's catalog was not made");
    if (const std::string wrong = addBooks(a->worker, 0, kSwedishTitleCount); !wrong.empty())
        endSwitch("A's books: " + wrong);
    const std::string syncToken = root + ccat::kSyncToken;
    ccattest::writeFile(syncToken, "1");
    if (c.initFails) ccattest::writeFile(root + "/usr/lib/ccat/init.lua", "error('broken')\n");
    if (c.freeBytes != 0) {
        if (const std::string wrong = leaveFree(local, c.freeBytes); !wrong.empty())
            endSwitch(wrong);
    }
    std::optional<ccattest::DatabaseHolder> holder;
    if (c.holderBegins) holder.emplace(profileB, c.holderBegins);
    if (holder && !holder->holds()) endSwitch("B's file was not held");
    g_vexo33_log_mask = 0xffffffffu;
    syslogcap::clear();
    auto runSwitch = [&] {
        return re_init_db_data(&a->context, profileA.c_str(), profileB.c_str(), "B");
    };
    const int result = holder ? ccattest::whileHeld(*holder, c.letGoOn, runSwitch) : runSwitch();
    const size_t failures = loggedWith("sdbl:exec:err=");
    const size_t failuresAsSaid = c.failure ? loggedWith(c.failure) : 0;
    const size_t deletions = loggedWith("baddb:onBadDB:");
    std::string wrong;
    if (result != c.result) wrong += "; the switch answered " + std::to_string(result);
    if (deletions != 0) wrong += "; the validation found B's catalog bad";
    if (failures != failuresAsSaid || (c.failure != nullptr) != (failures != 0))
        wrong += "; " + std::to_string(failures) + " failed statements, " +
                 std::to_string(failuresAsSaid) + " of them as expected";
    if (const std::string stored = catalogValue(&a->context, "SELECT locale FROM Locale");
        stored != c.stored)
        wrong += "; stored locale " + stored;
    Connection db = catalogConnection(&a->context);
    const std::vector<std::string> books = booksOf(db.get());
    // B's catalog is in place after the switch, A's after a switch that put A back.
    const auto kept = static_cast<size_t>(c.result == 0 ? c.books : kSwedishTitleCount);
    if (books.size() != kept)
        wrong += "; " + std::to_string(books.size()) + " books in place of " + std::to_string(kept);
    if (access(syncToken.c_str(), F_OK) != 0) wrong += "; the sync token was deleted";
    wrong += wrongWithIndexes(db.get());
    db.reset();
    // An update journals pages of the table and of its eight indexes, more than the full storage
    // has left even on a sound catalog: the storage gets its room back before books are changed.
    unlink((local + "/filler").c_str());
    wrong += wrongWithChanges(a->worker, books);
    a->close();
    endSwitch(wrong);
}

// The host switches profiles while the catalog runs under Swedish; B's catalog was built under C.
// When the switch's re-indexing for Swedish fails (another process holds B's file past the
// catalog's wait, or its storage fills up), B keeps its order and the collator in use is the one
// B is indexed with; when the switch itself fails, A comes back with A's collator. A validation
// that cannot read B's file for another process's lock leaves it. Afterwards the catalog in place
// holds all its books, the sync token is kept, the catalog passes its integrity check under the
// collator in use, its title index finds every title, and every book can be updated and deleted.
TEST(CollatorSwitchDeathTest, TheCollatorInUseIsTheOneOfTheCatalogInPlace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (locale_t swedish = newlocale(LC_ALL_MASK, "sv_SE.utf8", nullptr))
        freelocale(swedish);
    else
        QZ_SKIP_UNLESS_INSTALLED("no locale sv_SE.utf8");
    constexpr int kMany = 6000;
    constexpr unsigned long long kLittle = 148 * 1024;
    const SwitchCase cases[] = {
        // The re-indexing waits 5 s for the lock, in vain; the holder then lets go.
        {"another process holds B's file past the catalog's wait", kSwedishTitleCount,
         "BEGIN IMMEDIATE", "sdbl:exec:err=database is locked:", false, 0, false, 0, "C",
         "sdbl:exec:err=database is locked:"},
        // The validation of B's catalog waits 5 s for the lock, in vain, and leaves the catalog;
        // the holder then lets go, and the re-indexing that follows gets the lock.
        {"another process holds B's file for itself past the catalog's wait", kSwedishTitleCount,
         "BEGIN EXCLUSIVE", "W validdb:busy:", false, 0, false, 0, "sv_SE.utf8", nullptr},
        {"148 KB free on B's storage", kMany, nullptr, nullptr, true, kLittle, false, 0, "C",
         "sdbl:exec:err=database or disk is full:"},
        {"148 KB free and an init script that fails", kMany, nullptr, nullptr, true, kLittle,
         true, 1, "sv_SE.utf8", "sdbl:exec:err=database or disk is full:"},
        {"no holder", kSwedishTitleCount, nullptr, nullptr, false, 0, false, 0, "sv_SE.utf8",
         nullptr},
        {"room enough", kMany, nullptr, nullptr, true, 0, false, 0, "sv_SE.utf8", nullptr},
    };
    const std::string root = ccattest::sharedDeviceRoot("CCAT_SWITCH_ROOT", "");
    // A file system of its own needs root to mount.
    const bool mounts = geteuid() == 0;
    for (const auto& c : cases) {
        if (mounts || !c.smallStorage) {
            EXPECT_EXIT(switchProfiles(root, c), ::testing::ExitedWithCode(0), "") << c.name;
        }
    }
    ccattest::dropSharedDeviceRoot("CCAT_SWITCH_ROOT", root);
    if (!mounts) GTEST_SKIP() << "the cases on a small file system need root to mount it";
}

}  // namespace
