// Opening a container book and fetching its fragments by id, against reading the same
// bytes from a plain file at known offsets and against a plain SQLite key-value table
// holding the same fragments (one prepared select), on 1 and 4 threads.
//
// What each side does per fetch:
// - container: looks the id up, makes the object and its stream over the fragment's entity,
//   reads the entity header and then the payload bytes into the caller's buffer, both through
//   the container file's block cache (the file's blocks stay in memory once read, as SQLite's
//   pages stay in its page cache);
// - plain file: one positional read of the payload at an offset known in advance;
// - SQLite: one step of a prepared select by integer key, then a copy of the blob (which
//   SQLite has already read into its page cache) into the caller's buffer. It runs in three
//   forms: each select its own read transaction (SQLite's default, taking and releasing the
//   file lock every time), one read transaction kept open over the whole run, and the file
//   opened as immutable (no locking at all).
//
// On 4 threads the time shown is the run's wall time over the fetches of all threads, so
// a side that scales perfectly shows a quarter of its 1-thread time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ContainerPacker.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/SymbolIDs.h"
#include "storage/BinaryStorage.h"

namespace {

using namespace storagetest;

constexpr std::size_t kFragments = 2000;
constexpr std::size_t kPayloadText = 240;

// The book, written once per run in a temporary directory, with the same fragments as a
// plain file and as a SQLite table.
struct Books {
    std::string dir, container, plain, database;
    std::vector<Bytes> payloads;
    std::vector<std::uint64_t> plainOffsets;
    std::shared_ptr<qzsdk::IBookStorage> storage;
    std::vector<qzsdk::SymbolID> bookIds;  // the fragments' ids in the opened book

    Books() {
        char pattern[] = "/tmp/storagebenchXXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        dir = pattern;
        container = dir + "/book.cont";
        plain = dir + "/book.plain";
        database = dir + "/book.db";

        ContainerSpec spec;
        spec.containerId = "bench";
        Bytes all;
        for (std::size_t i = 0; i < kFragments; ++i) {
            std::string name = "fragment-" + std::to_string(i);
            spec.documentSymbols.push_back(name);
            std::string text(kPayloadText, static_cast<char>('a' + i % 26));
            payloads.push_back(ionPayload(name + ":" + text));
            PackedEntity entity;
            entity.id = documentSymbolId(i + 1);
            entity.type = qzsdk::qzSymbol("storyline");
            entity.payload = payloads.back();
            spec.entities.push_back(std::move(entity));
            plainOffsets.push_back(all.size());
            all.insert(all.end(), payloads.back().begin(), payloads.back().end());
        }
        if (!writeFile(container, packContainer(spec)) || !writeFile(plain, all)) std::abort();
        writeDatabase();
        if (qzsdk::openBinaryStorage(storage, container.c_str()) != 0) std::abort();
        for (std::size_t i = 0; i < kFragments; ++i) {
            std::string name = "fragment-" + std::to_string(i);
            bookIds.push_back(storage->getSymbolTable()->stringToSymbol(name.c_str(), 0));
        }
    }
    ~Books() {
        storage.reset();
        std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0) std::abort();
    }

    void writeDatabase() {
        sqlite3* db = nullptr;
        if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) std::abort();
        sqlite3_exec(db,
                     "create table fragments(id integer primary key, type integer, data blob);"
                     "begin",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "insert into fragments(id, type, data) values(?, ?, ?)", -1, &insert,
                           nullptr);
        for (std::size_t i = 0; i < kFragments; ++i) {
            sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i));
            sqlite3_bind_int(insert, 2, static_cast<int>(qzsdk::qzSymbol("storyline")));
            sqlite3_bind_blob(insert, 3, payloads[i].data(), static_cast<int>(payloads[i].size()),
                              SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

Books& books() {
    static Books instance;
    return instance;
}

// Each thread walks the fragments from its own starting point with a fixed stride.
struct Walk {
    std::size_t next;
    explicit Walk(benchmark::State const& state)
        : next(static_cast<std::size_t>(state.thread_index()) * 7919 % kFragments) {}
    std::size_t operator()() {
        next = (next + 613) % kFragments;
        return next;
    }
};

void BM_OpenContainerBook(benchmark::State& state) {
    std::string const& path = books().container;
    for (auto _ : state) {
        std::shared_ptr<qzsdk::IBookStorage> storage;
        if (qzsdk::openBinaryStorage(storage, path.c_str()) != 0) state.SkipWithError("open");
        benchmark::DoNotOptimize(storage.get());
    }
}
BENCHMARK(BM_OpenContainerBook)->Unit(benchmark::kMicrosecond);

// The whole road a client takes: probe, storage, digital book and SDL check.
void BM_GetBookThroughFactory(benchmark::State& state) {
    std::string const& path = books().container;
    for (auto _ : state) {
        std::shared_ptr<qzsdk::IDigitalBook> book;
        if (qzsdk::BookFactory::getBook(path.c_str(), book) != 0) state.SkipWithError("getBook");
        benchmark::DoNotOptimize(book.get());
    }
}
BENCHMARK(BM_GetBookThroughFactory)->Unit(benchmark::kMicrosecond);

void BM_FetchByIdFromContainer(benchmark::State& state) {
    Books& b = books();
    Walk walk(state);
    std::vector<unsigned char> buffer(4096);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::shared_ptr<qzsdk::IObjectStream> object;
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        if (b.storage->getObjectStream(object, b.bookIds[walk()]) != 0 ||
            object->getStream(stream) != 0) {
            state.SkipWithError("fetch");
            break;
        }
        unsigned length = static_cast<unsigned>(stream->dataLength());
        bytes += stream->readBytes(buffer.data(), length);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FetchByIdFromContainer)->Threads(1)->Threads(4)->UseRealTime();

void BM_ReadSameBytesFromPlainFile(benchmark::State& state) {
    Books& b = books();
    static int const fd = open(b.plain.c_str(), O_RDONLY);
    Walk walk(state);
    std::vector<unsigned char> buffer(4096);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::size_t i = walk();
        ssize_t got =
            pread(fd, buffer.data(), b.payloads[i].size(), static_cast<off_t>(b.plainOffsets[i]));
        if (got < 0) {
            state.SkipWithError("pread");
            break;
        }
        bytes += got;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadSameBytesFromPlainFile)->Threads(1)->Threads(4)->UseRealTime();

enum class SqliteForm { kTransactionPerSelect, kOpenReadTransaction, kImmutable };

void selectById(benchmark::State& state, SqliteForm form) {
    Books& b = books();
    // One connection and one prepared select per thread.
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    std::string name = b.database;
    if (form == SqliteForm::kImmutable) {
        flags |= SQLITE_OPEN_URI;
        name = "file:" + b.database + "?immutable=1";
    }
    if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "select data from fragments where id = ?", -1, &select, nullptr) !=
            SQLITE_OK ||
        (form == SqliteForm::kOpenReadTransaction &&
         sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)) {
        state.SkipWithError("sqlite open");
        sqlite3_finalize(select);
        sqlite3_close(db);
        return;
    }
    Walk walk(state);
    std::vector<unsigned char> buffer(4096);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(select, 1, static_cast<sqlite3_int64>(walk()));
        if (sqlite3_step(select) != SQLITE_ROW) {
            state.SkipWithError("select");
            break;
        }
        int length = sqlite3_column_bytes(select, 0);
        std::memcpy(buffer.data(), sqlite3_column_blob(select, 0),
                    static_cast<std::size_t>(length));
        bytes += length;
        sqlite3_reset(select);
        benchmark::DoNotOptimize(buffer.data());
    }
    sqlite3_finalize(select);
    if (form == SqliteForm::kOpenReadTransaction) {
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    state.SetBytesProcessed(bytes);
}

void BM_SelectByIdFromSQLite(benchmark::State& state) {
    selectById(state, SqliteForm::kTransactionPerSelect);
}
BENCHMARK(BM_SelectByIdFromSQLite)->Threads(1)->Threads(4)->UseRealTime();

void BM_SelectByIdFromSQLiteOpenTransaction(benchmark::State& state) {
    selectById(state, SqliteForm::kOpenReadTransaction);
}
BENCHMARK(BM_SelectByIdFromSQLiteOpenTransaction)->Threads(1)->Threads(4)->UseRealTime();

void BM_SelectByIdFromSQLiteImmutable(benchmark::State& state) {
    selectById(state, SqliteForm::kImmutable);
}
BENCHMARK(BM_SelectByIdFromSQLiteImmutable)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qzsdk::BookFactory::initialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    books();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qzsdk::BookFactory::terminate();
    return 0;
}
