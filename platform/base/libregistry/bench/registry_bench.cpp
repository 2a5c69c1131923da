// Mimetype look-ups through the registry against a bare prepared SELECT on the same database.
#include <benchmark/benchmark.h>
#include <registry.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

struct Fixture {
    RegHandle* reg = nullptr;
    std::string path;
    Fixture() {
        char tmpl[] = "/tmp/regbench.XXXXXX";
        path = std::string(mkdtemp(tmpl)) + "/appreg.db";
        RegOpenAltRegistry(path.c_str(), &reg);
        std::string doc = "[";
        for (int i = 0; i < 200; ++i)
            doc += std::string(i ? "," : "") + R"({"def":"mimetype","assoc":{"mimetype":"MT:type/x)" +
                   std::to_string(i) + R"(","extensions":["e)" + std::to_string(i) + R"("]}})";
        doc += "]";
        RegRegister(reg, doc.c_str());
    }
    ~Fixture() {
        RegCloseRegistry(reg);
        unlink(path.c_str());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_RegGetMimeType(benchmark::State& state) {
    RegHandle* reg = fixture().reg;
    for (auto _ : state) {
        RegStringList list = nullptr;
        RegGetMimeType(reg, "http://host/books/cover.e117?size=2", &list);
        benchmark::DoNotOptimize(list);
        free(list);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegGetMimeType);

void BM_PreparedSelect(benchmark::State& state) {
    sqlite3* db = fixture().reg->db;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT mimetype FROM mimetypes WHERE ext = ?;", -1, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(stmt, 1, "e117", -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreparedSelect);

}  // namespace

BENCHMARK_MAIN();
