// The process-wide symbol tables of the book format and of serialized positions, built
// by the book factory's first start and released by its last end.
#pragma once

#include <memory>

#include "qzsdk/SymbolIDs.h"

namespace ionsdk {
class IonReaderPool;
class SymbolTable;
}  // namespace ionsdk

namespace qzdebug {
class ComponentClassMetricTracker;
}

namespace qzsdk {

class SymbolTableImpl;

// Ids of the position symbol table, through its local table.
enum PositionSymbol : SymbolID {
    kPositionPosition = 10,
    kPositionId,
    kPositionType,
    kPositionScalar,
    kPositionCoordinate,
    kPositionUnknown,
    kPositionV2,
    kPositionPid,
    kPositionOffset,
    kPositionX,
    kPositionY
};

// Suffixes of object ids that name position-id maps and auxiliary data.
extern char const* const kSectionPositionIdMapSuffix;  // "-spm"
extern char const* const kAuxiliaryDataSuffix;         // "-ad"
extern char const* const kLibraryVersion;
// "PackageVersion:QZReaderSDK-1.0.x.x GitSHA:" with the build's commit id (shown in yellow on
// a terminal) and " Month-Day:04-22".
extern char const* const kPackageBanner;
// The library's instance counters, created when the library is loaded.
std::shared_ptr<qzdebug::ComponentClassMetricTracker> const& libraryMetricTracker();

int buildFormatSymbolTables();
int buildPositionSymbolTables();
void releaseFormatSymbolTables();
void releasePositionSymbolTables();
ionsdk::IonReaderPool* getPositionReaderPool();
// The shared "QZ_symbols" table; null outside the factory's lifetime.
std::shared_ptr<SymbolTableImpl> getFormatSymbolTable();
// The local position table that imports "QZPosition_symbols".
std::shared_ptr<ionsdk::SymbolTable> getPositionSymbolTable();

}  // namespace qzsdk
