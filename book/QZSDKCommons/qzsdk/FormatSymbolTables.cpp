// The process-wide symbol tables of the book format and of serialized positions, built
// by the book factory's first start and released by its last end.
#include "qzsdk/FormatSymbolTables.h"

#include <cstring>

#include "ion_catalog.h"
#include "ion_reader.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonReaderPool.h"
#include "ionsdk/SymbolTable.h"
#include "qzdebug/InstanceCounter.h"
#include "qzsdk/ElementNameTable.h"

namespace qzsdk {

char const* const kSectionPositionIdMapSuffix = "-spm";
char const* const kAuxiliaryDataSuffix = "-ad";
char const* const kLibraryVersion = "20.12.238.0";

#ifndef QZ_GIT_SHA
#define QZ_GIT_SHA "unknown"
#endif
char const* const kPackageBanner =
    "PackageVersion:QZReaderSDK-1.0.x.x GitSHA:\x1b[33m" QZ_GIT_SHA "\x1b[0m Month-Day:04-22";

namespace {

std::shared_ptr<qzdebug::ComponentClassMetricTracker> makeLibraryTracker() {
    std::shared_ptr<qzdebug::ComponentClassMetricTracker> tracker;
    qzdebug::createTrackers(tracker);
    return tracker;
}

std::shared_ptr<qzdebug::ComponentClassMetricTracker> const gMetricTracker = makeLibraryTracker();

}  // namespace

std::shared_ptr<qzdebug::ComponentClassMetricTracker> const& libraryMetricTracker() {
    return gMetricTracker;
}

namespace {

char const* const kPositionNames[] = {
    "position", "id", "type", "scalar", "coordinate", "unknown", "v2", "pid", "offset", "x", "y"};

// Format tables. The tables are released before the chain that holds their Ion memory.
std::unique_ptr<ionsdk::IonAllocationChain> gFormatChain;
std::shared_ptr<SymbolTableImpl> gFormatTable;
ElementNameTable* gElementNameTable = nullptr;

// Position tables.
std::unique_ptr<ionsdk::IonAllocationChain> gPositionChain;
std::shared_ptr<ionsdk::SymbolTable> gSharedPositionTable;
std::shared_ptr<ionsdk::SymbolTable> gLocalPositionTable;
ionsdk::IonReaderPool* gPositionReaderPool = nullptr;

void registerAll(ionsdk::SymbolTable& table, char const* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        table.registerSymbol(names[i], static_cast<unsigned>(std::strlen(names[i])));
    }
}

}  // namespace

IElementNameTable* IElementNameTable::qzElementNameTable() {
    return gElementNameTable;
}

std::shared_ptr<SymbolTableImpl> getFormatSymbolTable() {
    return gFormatTable;
}

std::shared_ptr<ionsdk::SymbolTable> getPositionSymbolTable() {
    return gLocalPositionTable;
}

ionsdk::IonReaderPool* getPositionReaderPool() {
    return gPositionReaderPool;
}

int buildFormatSymbolTables() {
    releaseFormatSymbolTables();
    gFormatChain = std::make_unique<ionsdk::IonAllocationChain>();
    std::shared_ptr<ionsdk::SymbolTable> shared;
    if (int rc = ionsdk::SymbolTable::createSharedSymbolTable(gFormatChain.get(), "QZ_symbols", 10,
                                                              shared);
        rc != 0) {
        return rc;
    }
    for (std::string_view name : kQZSymbolNames) {
        shared->registerSymbol(name.data(), static_cast<unsigned>(name.size()));
    }
    shared->lock();
    gFormatTable = std::make_shared<SymbolTableImpl>(shared);
    gElementNameTable = new ElementNameTable(gFormatChain.get());
    ionsdk::SymbolTable* local = gElementNameTable->getIonSdkSymbolTable();
    if (!local) return 4;
    return local->import(shared.get());
}

void releaseFormatSymbolTables() {
    delete gElementNameTable;
    gElementNameTable = nullptr;
    gFormatTable.reset();
    gFormatChain.reset();
}

int buildPositionSymbolTables() {
    if (gLocalPositionTable) {
        std::int32_t max = 0;
        _ion_symbol_table* table = gLocalPositionTable->accessIonSymbolTable();
        if (table && ion_symbol_table_get_max_sid(table, &max) == 0 && max > 0) return 0;
    }
    releasePositionSymbolTables();
    gPositionChain = std::make_unique<ionsdk::IonAllocationChain>();
    std::shared_ptr<ionsdk::SymbolTable> shared;
    if (int rc = ionsdk::SymbolTable::createSharedSymbolTable(gPositionChain.get(),
                                                              "QZPosition_symbols", 1, shared);
        rc != 0) {
        return rc;
    }
    registerAll(*shared, kPositionNames, std::size(kPositionNames));
    if (int rc = shared->lock(); rc != 0) return rc;
    gSharedPositionTable = shared;
    std::shared_ptr<ionsdk::SymbolTable> local;
    if (int rc = ionsdk::SymbolTable::createLocalSymbolTable(gPositionChain.get(), local);
        rc != 0) {
        return rc;
    }
    if (int rc = local->import(shared.get()); rc != 0) return rc;
    gLocalPositionTable = local;

    _ion_reader_options options;
    std::memset(&options, 0, sizeof options);
    _ion_reader_initialize_option_defaults(&options);
    _ion_catalog* catalog = nullptr;
    if (ion_catalog_open_with_owner(&catalog, gPositionChain->get()) != 0) return 4;
    if (ion_catalog_add_symbol_table(catalog, shared->accessIonSymbolTable()) != 0) return 4;
    options.catalog = catalog;
    gPositionReaderPool =
        new ionsdk::IonReaderPool(5, local->accessIonSymbolTable(), options, false,
                                  &local->accessMutex());
    return 0;
}

void releasePositionSymbolTables() {
    delete gPositionReaderPool;
    gPositionReaderPool = nullptr;
    gLocalPositionTable.reset();
    gSharedPositionTable.reset();
    gPositionChain.reset();
}

}  // namespace qzsdk
