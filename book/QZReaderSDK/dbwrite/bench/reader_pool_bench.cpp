// Opening a database book and reading N of its fragments with a new Ion reader for every
// fragment, against readers reused from a pool that keeps readers of each form, and from a
// pool that fixes its form on the first input (which only a book of one form may use); in
// text, binary and mixed books. The same fragments built into model objects give the scale.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../export/tests/support/WholeBook.h"
#include "ion_reader.h"
#include "ionsdk/IonReaderPool.h"
#include "ionsdk/IonStreamState.h"
#include "model/IVZTObject.h"
#include "model/ObjectFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/BookFactory.h"
#include "storage/DBStorageConfig.h"
#include "storage/IBookStorage.h"
#include "storage/IObjectStream.h"
#include "storage/LocalDBStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

constexpr int kFragments = 1000;

// A database book holding the whole sample book and 1,000 styles of eight properties each,
// saved as text (0), binary (1), or the first half as text and the second as binary (2).
struct Fixture {
    explicit Fixture(int form) {
        int const binary = form == 1 ? 1 : 0;
        BookFactory::initialize();
        std::shared_ptr<IDigitalBook> source;
        exporttest::openWholeBook(sourceDir, source);
        folder = fs::path(storeDir.path()) / "book";
        fs::create_directories(folder);
        std::shared_ptr<IDBStorage> db;
        LocalDBStorage::open(db, folder / "book.vzb", "book", DBStorageConfig(), 3, "QZCustomVfs");
        source->exportToDatabase(db, true, binary != 0);
        db.reset();
        std::shared_ptr<IDigitalBook> book;
        BookFactory::getBook(folder.string().c_str(), book);
        std::shared_ptr<ObjectFactory> factory;
        book->getObjectFactory(factory);
        char const* const names[] = {"font_size",     "line_height", "margin_top",
                                     "margin_bottom", "text_indent", "padding_left",
                                     "padding_right", "font_weight"};
        for (int i = 0; i < kFragments; ++i) {
            std::shared_ptr<IStyle> style;
            factory->createStyle(style);
            auto object = std::dynamic_pointer_cast<IVZTObject>(style);
            for (char const* name : names) {
                object->setProperty(book->getSymbolTable()->registerSymbol(name, -1),
                                    PropertyValue::fromUnsignedInt(static_cast<unsigned>(i)));
            }
            object->addToObjectCache();
            std::shared_ptr<IVZTId> id;
            object->getVZTId(id);
            ids.push_back(id->toString());
            if (form == 2 && i == kFragments / 2 - 1) check(book->save(0), "save");
        }
        check(book->save(form == 0 ? 0 : 1), "save");
    }
    static void check(int rc, char const* what) {
        if (rc != 0) {
            std::fprintf(stderr, "%s: %d\n", what, rc);
            std::abort();
        }
    }
    ~Fixture() { BookFactory::terminate(); }

    exporttest::TempDir sourceDir, storeDir;
    fs::path folder;
    std::vector<std::string> ids;
};

Fixture& fixture(int form) {
    static Fixture text(0);
    static Fixture binary(1);
    static Fixture mixed(2);
    return form == 0 ? text : form == 1 ? binary : mixed;
}

// Reads every value of the reader's input, stepping into containers.
void walk(_ion_reader* reader, int& values) {
    ION_TYPE type = tid_none;
    while (ion_reader_next(reader, &type) == 0 && type != tid_EOF) {
        ++values;
        if (type == tid_STRUCT || type == tid_LIST || type == tid_SEXP) {
            ion_reader_step_in(reader);
            walk(reader, values);
            ion_reader_step_out(reader);
        }
    }
}

enum Mode { kReaderPerFragment = 0, kPoolOfEachForm = 1, kPoolOfFirstForm = 2 };

std::unique_ptr<ionsdk::IonReaderPool> makePool(Mode mode, ionsdk::IonReaderPool const& book) {
    switch (mode) {
        case kReaderPerFragment:
            return std::make_unique<ionsdk::IonReaderPool>(0, book.symbolTable(), book.options(),
                                                           true);
        case kPoolOfEachForm:
            return ionsdk::IonReaderPool::forMixedForms(5, book.symbolTable(), book.options());
        case kPoolOfFirstForm:
            return std::make_unique<ionsdk::IonReaderPool>(5, book.symbolTable(), book.options(),
                                                           false);
    }
    return nullptr;
}

// Opens the book and reads the styles' fragments through readers of the chosen kind.
void BM_OpenAndReadFragments(benchmark::State& state) {
    int const form = static_cast<int>(state.range(0));
    auto const mode = static_cast<Mode>(state.range(1));
    if (form == 2 && mode == kPoolOfFirstForm) {
        state.SkipWithError("a pool of one form cannot read a mixed book");
        return;
    }
    Fixture& f = fixture(form);
    long long values = 0;
    for (auto _ : state) {
        std::shared_ptr<IDigitalBook> book;
        if (BookFactory::getBook(f.folder.string().c_str(), book) != 0) {
            state.SkipWithError("the book does not open");
            return;
        }
        std::shared_ptr<IBookStorage> storage;
        book->getBookStorage(storage);
        std::unique_ptr<ionsdk::IonReaderPool> pool = makePool(mode, *book->getIonReaderPool());
        auto input = std::make_unique<ionsdk::IonStreamState>();
        for (std::string const& id : f.ids) {
            std::shared_ptr<IObjectStream> object;
            if (storage->getObjectStreamByName(object, id.c_str()) != 0) {
                state.SkipWithError("a fragment is missing");
                return;
            }
            object->getStream(input->stream);
            _ion_reader* reader = nullptr;
            if (pool->checkOutIonReader(&reader, input.get(), ionsdk::ion_stream_reader_handler) !=
                0) {
                state.SkipWithError("no reader");
                return;
            }
            int count = 0;
            walk(reader, count);
            values += count;
            pool->checkInIonReader(reader);
        }
    }
    state.counters["values/iter"] =
        benchmark::Counter(static_cast<double>(values) / static_cast<double>(state.iterations()));
}

// Opens the book and builds the styles from their fragments, as a reader of the book does,
// through the book's own pool (readers of each form).
void BM_OpenAndBuildObjects(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::shared_ptr<IDigitalBook> book;
        BookFactory::getBook(f.folder.string().c_str(), book);
        ISymbolTable* table = book->getSymbolTable();
        SymbolID const type = table->stringToSymbol("style", -1);
        for (std::string const& id : f.ids) {
            // New objects' ids are the store's own; the book gives them a symbol on request.
            auto info =
                std::make_shared<VZTObjectInfo>(table->registerSymbol(id.c_str(), -1), type);
            std::shared_ptr<IVZTObject> object;
            if (book->getObject(info, object) != 0 || !object) {
                state.SkipWithError("a style is missing");
                return;
            }
            benchmark::DoNotOptimize(object);
        }
    }
}

// Only opens the book: what every variant above spends before it reads.
void BM_OpenOnly(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::shared_ptr<IDigitalBook> book;
        BookFactory::getBook(f.folder.string().c_str(), book);
        benchmark::DoNotOptimize(book);
    }
}

// Arguments: stored form (0 text, 1 binary, 2 mixed), reader mode (0 one per fragment,
// 1 pool of each form, 2 pool of the first form).
BENCHMARK(BM_OpenAndReadFragments)
    ->ArgsProduct({{0, 1, 2}, {kReaderPerFragment, kPoolOfEachForm, kPoolOfFirstForm}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndBuildObjects)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
