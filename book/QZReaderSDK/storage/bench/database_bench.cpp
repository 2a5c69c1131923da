// Fetching a fragment by id through the database-backed book storage, against a plain
// prepared SELECT of the same bytes from the same file; and putting 10,000 fragments into
// the database storage in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <boost/filesystem/operations.hpp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "storage/BookFactory.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/LocalDBStorage.h"
#include "storage/NoteFragment.h"
#include "storage/TDXStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

// Both fetch benchmarks share one Book, a temporary database built on the first call to book() and
// removed at exit. Its constructor writes the fragments and the symbol table, lets the writing
// handles go, then opens the same file twice, as a book storage and as a bare SQLite connection.
// The fetch loops walk the same ids in the same order and copy each payload into their own buffer.
// The put benchmark does not touch Book and makes a new database per iteration.
constexpr int kFragments = 2000;
constexpr std::size_t kPayload = 600;

std::shared_ptr<IFragment> makeFragment(std::string const& id, std::size_t size, char fill) {
    auto* data = static_cast<std::uint8_t*>(std::malloc(size));
    std::memset(data, fill, size);
    std::shared_ptr<IPayload> payload;
    makeBufferPayload(payload, data, static_cast<unsigned>(size), 0);
    auto fragment = std::make_shared<NoteFragment>(id, payload);
    fragment->addProperty(std::make_shared<NoteFragmentProperty>("element_type", "section"));
    return fragment;
}

std::string idOf(int i) {
    return "c" + std::to_string(i);
}

// One book database per run, with its fragments, opened as a book storage and as a plain
// connection.
struct Book {
    fs::path dir;
    std::shared_ptr<IBookStorage> storage;
    sqlite3* plain = nullptr;
    sqlite3_stmt* select = nullptr;

    Book() {
        BookFactory::initialize();
        dir = fs::temp_directory_path() / fs::unique_path("dbbench-%%%%-%%%%");
        fs::create_directories(dir);
        fs::path file = dir / "book.vzb";
        std::shared_ptr<IDBStorage> database;
        LocalDBStorage::open(database, file, "book", DBStorageConfig(), 3, "QZCustomVfs");
        database->beginTransaction();
        for (int i = 0; i < kFragments; ++i) {
            // The fill letter follows the index: fragment 27 holds 600 bytes of 'b', since 27 % 26
            // = 1.
            database->putFragment(makeFragment(idOf(i), kPayload, static_cast<char>('a' + i % 26)));
        }
        database->commitTransaction();
        {
            // A book database keeps its symbol table.
            std::shared_ptr<IBookStorage> writer;
            // Flag 2 is bit 1, which lets create make a missing symbol table. The writer keeps its
            // own reference to the store, so this scope must end before the reset below can
            // release it.
            TDXStorage::create(writer, "book", database, 2);
            static_cast<TDXStorage&>(*writer).symbolManager().saveSymbolTable(true);
        }
        database.reset();
        if (openBookStorage(storage, file.string().c_str()) != 0) std::abort();
        sqlite3_open_v2(file.string().c_str(), &plain, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(plain, "select payload_value from fragments where id = ?", -1, &select,
                           nullptr);
    }
    ~Book() {
        // The statement goes before its connection, because sqlite3_close refuses with SQLITE_BUSY
        // while a statement is not finalized.
        sqlite3_finalize(select);
        sqlite3_close(plain);
        storage.reset();
        fs::remove_all(dir);
        BookFactory::terminate();
    }
};

Book& book() {
    static Book shared;
    return shared;
}

void BM_FetchThroughBookStorage(benchmark::State& state) {
    Book& b = book();
    std::vector<unsigned char> buffer(kPayload);
    int i = 0;
    std::vector<std::string> ids;
    for (int k = 0; k < kFragments; ++k) ids.push_back(idOf(k));
    for (auto _ : state) {
        std::shared_ptr<IObjectStream> object;
        b.storage->getObjectStreamByName(object, ids[static_cast<std::size_t>(i)].c_str());
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        object->getStream(stream);
        benchmark::DoNotOptimize(stream->readBytes(buffer.data(), kPayload));
        // 7 shares no factor with 2000, so the walk meets each id once before it repeats: after
        // 1995 comes 2002 % 2000 = 2.
        i = (i + 7) % kFragments;
    }
}
BENCHMARK(BM_FetchThroughBookStorage);

void BM_FetchWithPlainSelect(benchmark::State& state) {
    Book& b = book();
    std::vector<unsigned char> buffer(kPayload);
    int i = 0;
    std::vector<std::string> ids;
    for (int k = 0; k < kFragments; ++k) ids.push_back(idOf(k));
    for (auto _ : state) {
        auto const& id = ids[static_cast<std::size_t>(i)];
        // SQLITE_STATIC makes SQLite use the text without copying it, which holds because ids
        // outlives the loop and does not change.
        sqlite3_bind_text(b.select, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_STATIC);
        if (sqlite3_step(b.select) == SQLITE_ROW) {
            std::memcpy(buffer.data(), sqlite3_column_blob(b.select, 0),
                        static_cast<std::size_t>(sqlite3_column_bytes(b.select, 0)));
        }
        benchmark::DoNotOptimize(buffer.data());
        // The blob pointer ends with the reset, so the copy has to come first. Without the reset
        // the next bind would fail with SQLITE_MISUSE.
        sqlite3_reset(b.select);
        i = (i + 7) % kFragments;
    }
}
BENCHMARK(BM_FetchWithPlainSelect);

void BM_PutTenThousandInOneTransaction(benchmark::State& state) {
    std::vector<std::shared_ptr<IFragment>> fragments;
    // Built once and put into each iteration's new database, so making the fragments is not timed.
    for (int i = 0; i < 10000; ++i) fragments.push_back(makeFragment(idOf(i), 300, 'x'));
    for (auto _ : state) {
        state.PauseTiming();
        fs::path dir = fs::temp_directory_path() / fs::unique_path("dbbench-put-%%%%-%%%%");
        fs::create_directories(dir);
        std::shared_ptr<IDBStorage> database;
        LocalDBStorage::open(database, dir / "book.vzb", "book", DBStorageConfig(), 3,
                             "QZCustomVfs");
        state.ResumeTiming();
        database->beginTransaction();
        for (auto const& fragment : fragments) database->putFragment(fragment);
        database->commitTransaction();
        state.PauseTiming();
        // The store is released before its directory is deleted. The timer is then resumed because
        // the library expects it to be running when the loop ends.
        database.reset();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PutTenThousandInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
