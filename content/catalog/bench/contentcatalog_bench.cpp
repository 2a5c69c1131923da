// A query by location on a 10,000-entry catalog: through the catalog's loopback endpoint (token
// check, worker script, JSON in and out, "icu" collation) against the same SELECT run by the
// sqlite3 shell (which has no "icu" collation, so it orders by the stored key bytewise).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <contentcatalog.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../tests/catalog_fixture.h"
#include "../tests/catalog_host.h"

namespace {

// Both benchmarks read the same rows from one catalog, which the first of them to run starts in
// this process and fills before its timed loop. One sends an HTTP request over loopback and
// expects status 200, the other launches a shell process on the database file. The global root and
// context carry the running catalog from one benchmark to the next.
const std::string kToken = "bench-token-0123456789";
const char* kPort = "19101";
constexpr int kEntries = 10000;
std::string g_root;
CatalogContext* g_context = nullptr;

// Needs the context that run_ccat returned, and an Entries table already in the database, since
// nothing here creates one.
void fillCatalog() {
    sqlite3* db = nullptr;
    sqlite3_open((g_root + "/var/local/cc.db").c_str(), &db);
    installICUCollator(db, g_context);
    // One transaction around all inserts spares a commit for each of the 10,000 rows.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Entries ( p_uuid, p_location, p_titles_0_nominal, "
                       "p_titles_0_collation, p_entry ) VALUES ( ?1, ?2, ?3, ?3, ?4 )",
                       -1, &s, nullptr);
    for (int i = 0; i < kEntries; ++i) {
        const std::string id = "id" + std::to_string(i);
        // 7919 shares no factor with 10,000, so every title is different and they arrive out of
        // order: entry 1 gets "Title 7919", entry 2 gets "Title 5838" (15838 % 10000).
        const std::string title = "Title " + std::to_string((i * 7919) % kEntries);
        // Ten entries share each location: "/b/12" holds entries 12, 1012, and so on to 9012.
        const std::string location = "/b/" + std::to_string(i % 1000);
        const std::string entry = "{\"uuid\":\"" + id + "\",\"location\":\"" + location +
                                  "\",\"titles\":[{\"display\":\"" + title + "\"}]}";
        sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, location.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, entry.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(s);
        // A stepped statement must be reset before new values can be bound to it for the next row.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

bool startCatalog() {
    // A second start would bind the same port and fill the catalog twice, so a running one is
    // reused. After a failed start the context stays null and the next call tries again.
    if (g_context) return true;
    g_root = ccattest::makeDeviceRoot(kToken);
    // The service runs until the process ends.
    ccattest::removeRootAtExit(g_root);
    setenv("CCAT_TEST_PORT", kPort, 1);
    g_context = run_ccat();
    if (g_context) fillCatalog();
    return g_context != nullptr;
}

std::string exchange(const std::string& request) {
    return ccattest::exchange(atoi(kPort), request);
}

void BM_CatalogLocationQueryOverLoopback(benchmark::State& state) {
    if (!startCatalog()) {
        state.SkipWithError("catalog did not start");
        return;
    }
    const std::string body =
        "{\"type\":\"QueryRequest\",\"resultType\":\"indexer\",\"noCount\":true,"
        "\"filter\":{\"Equals\":{\"path\":\"location\",\"value\":\"/b/12\"}}}";
    const std::string request =
        ccattest::postRequest("/query", body, "AuthToken: " + kToken + "\r\n");
    for (auto _ : state) {
        std::string reply = exchange(request);
        // Matches only at position 0, so the reply must begin with this status line.
        if (reply.rfind("HTTP/1.1 200", 0) != 0) {
            state.SkipWithError("query failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}
// Timed by the wall clock, because the benchmark thread spends much of a query waiting for the
// reply, which its own CPU time would not show.
BENCHMARK(BM_CatalogLocationQueryOverLoopback)->UseRealTime();

void BM_SqliteShellLocationQuery(benchmark::State& state) {
    if (!startCatalog()) {
        state.SkipWithError("catalog did not start");
        return;
    }
    const std::string command = "sqlite3 '" + g_root +
                                "/var/local/cc.db' \"SELECT p_entry FROM Entries WHERE "
                                "p_location = '/b/12' ORDER BY p_titles_0_collation, p_uuid\"";
    for (auto _ : state) {
        // Each iteration pays for starting a shell and opening the database as well as for the
        // query.
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buffer[65536];
        for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        // The output has been read to its end by now, so the shell is not left blocked on a full
        // pipe. A pipe that never opened is not passed to pclose.
        if (!pipe || pclose(pipe) != 0) {
            state.SkipWithError("sqlite3 shell failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteShellLocationQuery)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
