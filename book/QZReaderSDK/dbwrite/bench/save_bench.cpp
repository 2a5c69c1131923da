// Saving a database book with 10,000 changed objects, against writing the same rows
// (fragments and their properties) with plain prepared SQLite inserts in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "../../export/tests/support/WholeBook.h"
#include "model/DigitalBook.h"
#include "model/IVZTObject.h"
#include "model/ObjectFactory.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

// Both the number of styles made and the cap on the rows copied, so that the two benchmarks handle
// comparable amounts.
constexpr int kObjects = 10000;

struct Row {
    std::string id;
    std::string payload;
    std::vector<std::pair<std::string, std::string>> properties;
};

// A database book whose cache holds 10,000 new styles, saved once.
struct Fixture {
    Fixture() {
        BookFactory::initialize();
        std::shared_ptr<IDigitalBook> source;
        exporttest::openWholeBook(sourceDir, source);
        folder = fs::path(storeDir.path()) / "book";
        fs::create_directories(folder);
        std::shared_ptr<IDBStorage> db;
        LocalDBStorage::open(db, folder / "book.vzb", "book", DBStorageConfig(), 3, "QZCustomVfs");
        source->exportToDatabase(db, true, false);
        // Drops this function's reference to the storage before the same folder is opened as a
        // book.
        db.reset();
        BookFactory::getBook(folder.string().c_str(), book);
        std::shared_ptr<ObjectFactory> factory;
        book->getObjectFactory(factory);
        for (int i = 0; i < kObjects; ++i) {
            std::shared_ptr<IStyle> style;
            factory->createStyle(style);
            auto object = std::dynamic_pointer_cast<IVZTObject>(style);
            object->setProperty(qzSymbol("font_size"),
                                PropertyValue::fromUnsignedInt(static_cast<unsigned>(i)));
            object->addToObjectCache();
            // Keeps the objects at hand so that the save benchmark can mark the same styles as
            // modified before every round.
            styles.push_back(object);
        }
        book->save(0);
        // Has to follow the save, since the rows are read from the database file through a
        // separate SQLite connection.
        readRows();
    }
    // Members are destroyed only after this body has run, so the styles and the book are released
    // by hand; otherwise they would outlive the terminate call.
    ~Fixture() {
        styles.clear();
        book.reset();
        BookFactory::terminate();
    }
    void readRows() {
        sqlite3* db = nullptr;
        sqlite3_open((folder / "book.vzb").string().c_str(), &db);
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "select id, payload_value from fragments", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            Row row;
            row.id = reinterpret_cast<char const*>(sqlite3_column_text(select, 0));
            auto const* bytes = static_cast<char const*>(sqlite3_column_blob(select, 1));
            // SQLite returns a null pointer for an empty blob; the empty literal with a byte count
            // of 0 then gives an empty payload.
            row.payload.assign(bytes ? bytes : "",
                               static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
            // Each row gets this one pair, so 10,000 rows cost the plain benchmark 20,000 inserts:
            // one fragment and one property each.
            row.properties.emplace_back("element_type", "style");
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        // The query takes whatever the table holds, beyond the new styles too. The minimum only
        // lets the list shrink: 10,200 rows become 10,000, while 9,000 stay 9,000 instead of being
        // padded with empty ones.
        rows.resize(std::min<std::size_t>(rows.size(), kObjects));
    }

    exporttest::TempDir sourceDir, storeDir;
    fs::path folder;
    std::shared_ptr<IDigitalBook> book;
    std::vector<std::shared_ptr<IVZTObject>> styles;
    std::vector<Row> rows;
};

// Built on the first call and shared by both benchmarks, which fetch it before their loops so that
// the set-up is not timed.
Fixture& fixture() {
    static Fixture made;
    return made;
}

void BM_SaveChangedObjects(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        // Marked again in each round, outside the timing, so that every timed save starts with all
        // the styles changed.
        for (auto const& style : f.styles) style->setModified();
        state.ResumeTiming();
        if (int rc = f.book->saveKeepingCache(0); rc != 0) {
            state.SkipWithError(("save failed: " + std::to_string(rc)).c_str());
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_PlainSQLiteInserts(benchmark::State& state) {
    Fixture& f = fixture();
    exporttest::TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((fs::path(dir.path()) / "plain.db").string().c_str(), &db);
    sqlite3_exec(db,
                 "create table fragments(id char(40), payload_type char(10), payload_value blob, "
                 "primary key (id)); create table fragment_properties(id char(40), key char(40), "
                 "value char(40), primary key (id, key, value)) without rowid",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* fragment = nullptr;
    sqlite3_stmt* property = nullptr;
    // The table is kept between rounds, so the first round inserts the rows and later ones replace
    // them under the same primary keys; the table does not grow.
    sqlite3_prepare_v2(db,
                       "insert or replace into fragments(id, payload_type, payload_value) values "
                       "(?, 'blob', ?)",
                       -1, &fragment, nullptr);
    sqlite3_prepare_v2(db,
                       "insert or replace into fragment_properties(id, key, value) values(?, ?, ?)",
                       -1, &property, nullptr);
    for (auto _ : state) {
        // One explicit transaction spans all the rows; without it SQLite would commit after each
        // insert and the commits would dominate the time.
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        for (Row const& row : f.rows) {
            // SQLITE_STATIC makes SQLite use the pointer without copying, which holds because the
            // fixture's rows stay unchanged throughout the loop.
            sqlite3_bind_text(fragment, 1, row.id.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_blob(fragment, 2, row.payload.data(), static_cast<int>(row.payload.size()),
                              SQLITE_STATIC);
            sqlite3_step(fragment);
            // A stepped statement must be reset before new values can be bound for the next row.
            sqlite3_reset(fragment);
            for (auto const& [key, value] : row.properties) {
                sqlite3_bind_text(property, 1, row.id.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(property, 2, key.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(property, 3, value.c_str(), -1, SQLITE_STATIC);
                sqlite3_step(property);
                sqlite3_reset(property);
            }
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    // Both statements go before the close, which SQLite refuses while a statement is still open.
    sqlite3_finalize(fragment);
    sqlite3_finalize(property);
    sqlite3_close(db);
    // Counts fragments and not property rows, to match the objects counted by the save benchmark.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.rows.size()));
}

BENCHMARK(BM_SaveChangedObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSQLiteInserts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
