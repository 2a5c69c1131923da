// What recording costs: the caller's share of emitRecord (posted) against storing the record
// on the caller's thread, and the SQLite cache's putRecord rate against the sqlite3 shell doing
// the same inserts in one process run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DozoRodedirHttpSDKInterface.h"
#include "DozoRodedirUpload.h"

namespace {

using namespace pruvet::dozorodedir;

constexpr int kInserts = 200;

std::string scratchDir() {
    char name[] = "/tmp/quickmetrics-bench-XXXXXX";
    return mkdtemp(name);
}

DozoRodedirHttpSDKInterface::PayloadBuilder samplePayload(DozoRodedirHttpSDKInterface& sdk) {
    auto b = sdk.getPayloadBuilder("page_turn", 2);
    b.addInteger("page", 12).addString("book", "B00TEST").addBoolean("forward", true);
    return b;
}

// The facade's emitRecord: the caller copies the payload and posts; the worker stores it.
void BM_EmitRecordPosted(benchmark::State& state) {
    std::string root = scratchDir();
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    std::filesystem::create_directories(root + "/mnt/us/system/fmcache");
    DozoRodedirHttpSDKInterface sdk;
    sdk.init();
    sdk.SetNetworkState(false);
    for (auto _ : state) benchmark::DoNotOptimize(sdk.emitRecord(samplePayload(sdk)));
    sdk.deleteReferences();
    DozoRodedirPublisher::deleteInstance();
    while (!pndk::concurrent::getNoStarveTaskExecutor()->isIdle()) usleep(1000);
    sleep(1);
    std::filesystem::remove_all(root);
    unsetenv("QZ_TEST_ROOT");
}
BENCHMARK(BM_EmitRecordPosted)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The same record built and stored in the SQLite cache on the caller's thread.
void BM_EmitRecordInline(benchmark::State& state) {
    std::string root = scratchDir();
    SQLiteCache cache(root + "/fmcache.db", 100000000);
    auto app = std::make_shared<AppSession>(AppSession::Builder().build());
    app->setInstanceId(cache.putAppSession(app));
    DozoRodedirHttpSDKInterface sdk;
    for (auto _ : state) {
        auto record = std::make_shared<Record>(app, nullptr, *samplePayload(sdk).build(), 2);
        cache.putRecord(record);
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_EmitRecordInline)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// kInserts records of one app session, and an empty cache file for them at `path`.
std::vector<std::shared_ptr<Record>> freshInserts(const std::string& path) {
    std::filesystem::remove(path);
    SQLiteCache cache(path, 100000000);
    auto app = std::make_shared<AppSession>(AppSession::Builder().build());
    app->setInstanceId(cache.putAppSession(app));
    DozoRodedirHttpSDKInterface sdk;
    auto payload = samplePayload(sdk).build();
    std::vector<std::shared_ptr<Record>> records;
    for (int i = 0; i < kInserts; ++i)
        records.push_back(std::make_shared<Record>(app, nullptr, *payload, i + 2));
    return records;
}

// kInserts records through putRecord, each in its own transaction.
void BM_PutRecordRate(benchmark::State& state) {
    std::string root = scratchDir();
    for (auto _ : state) {
        state.PauseTiming();
        auto records = freshInserts(root + "/fmcache.db");
        SQLiteCache cache(root + "/fmcache.db", 100000000);
        state.ResumeTiming();
        for (auto& r : records) cache.putRecord(r);
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_PutRecordRate)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same inserts as SQL text to one run of the sqlite3 shell.
void BM_SqliteShellInsertRate(benchmark::State& state) {
    std::string root = scratchDir();
    for (auto _ : state) {
        state.PauseTiming();
        std::string script;
        for (const auto& record : freshInserts(root + "/shell.db")) {
            const Record& r = *record;
            script +=
                "INSERT INTO records(schema_name, schema_version, app_session_id, "
                "reading_session_id, encoded_size, sequence_number, created_timestamp, "
                "priority, record) VALUES('" +
                r.getSchemaName() + "', " + std::to_string(r.getSchemaVersion()) + ", 1, NULL, " +
                std::to_string(r.getEncodedSize()) + ", " + std::to_string(r.getSequenceNumber()) +
                ", " + std::to_string(r.getCreatedTimestamp()) + ", 0, '" + r.getPayloadString() +
                "');\n";
        }
        std::string command = "sqlite3 " + root + "/shell.db";
        state.ResumeTiming();
        FILE* shell = popen(command.c_str(), "w");
        fwrite(script.data(), 1, script.size(), shell);
        if (pclose(shell) != 0) state.SkipWithError("sqlite3 failed");
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_SqliteShellInsertRate)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
