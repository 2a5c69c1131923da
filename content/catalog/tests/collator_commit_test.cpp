// A locale change while a request thread reads the catalog: the collator in use always agrees with
// the order the catalog is indexed in, whether the change waited for the reader and was stored or
// failed and left the catalog as it was.
#include <contentcatalog.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <clocale>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSkip.h"
#include "TestWait.h"
#include "catalog_fixture.h"
#include "ccat_internal.h"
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

// What is wrong with the catalog under the collator in use, "" when nothing: its integrity check,
// a look-up of every stored title by the title index, and an update and a delete of every book
// (undone afterwards).
std::string wrongWithCatalog(CatalogContext* context) {
    Connection db = catalogConnection(context);
    const std::string integrity = rowsOf(db.get(), "PRAGMA integrity_check");
    if (integrity != "ok|") return "integrity_check: " + integrity;
    const std::string uuids = rowsOf(db.get(), "SELECT p_uuid FROM Entries NOT INDEXED");
    std::vector<std::string> books;
    for (size_t at = 0, bar; (bar = uuids.find('|', at)) != std::string::npos; at = bar + 1)
        books.push_back(uuids.substr(at, bar - at));
    for (const auto& uuid : books) {
        const std::string title =
            rowsOf(db.get(),
                   "SELECT p_titles_0_collation FROM Entries NOT INDEXED WHERE p_uuid = ?", {uuid});
        const std::string found = rowsOf(db.get(),
                                         "SELECT p_uuid FROM Entries INDEXED BY EntriesTitle WHERE "
                                         "p_titles_0_collation COLLATE icu = ?",
                                         {title.substr(0, title.size() - 1)});
        if (found != uuid + "|") return "look-up of " + title + " found " + found;
    }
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

// Stores books first..last-1 through the catalog's own handler; "" when all were accepted.
std::string addBooks(CatalogWorker* worker, int first, int last) {
    for (int n = first; n < last; ++n) {
        const std::string request =
            "{\"type\":\"ChangeRequest\",\"commands\":[{\"insert\":{\"uuid\":\"book" +
            std::to_string(n) + "\",\"titles\":[{\"display\":\"" +
            kSwedishTitles[n % kSwedishTitleCount] + (n < kSwedishTitleCount ? "" : " 2") +
            "\",\"language\":\"sv\"}]}}]}";
        char* reply = transaction(worker, "query", request.c_str());
        const std::string text = reply ? reply : "<null>";
        free(reply);
        if (text != "{\"type\":\"ChangeResponse\",\"status\":\"OK\"}")
            return "book " + std::to_string(n) + ": " + text;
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

}  // namespace
