// The one interface through which a book reaches its stored fragments, resources and
// symbols, whatever kind of file holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/SymbolIDs.h"
#include "storage/IObjectStream.h"

namespace ionsdk {
class IonAllocationChain;
class IonReaderPool;
}  // namespace ionsdk

namespace qzsdk {

class ISymbolTable;
class SymbolManager;
class VZTObjectInfo;
class IIndexIdentifier;

// Storage kinds reported by getStorageType.
enum BookStorageType : int {
    kBinaryContainerStorage = 0,
    kTextStorage = 1,
    kDatabaseStorage = 2,
};

// Capability flag: the storage accepts no writes.
inline constexpr unsigned kStorageReadOnly = 4;

// Every operation returning int answers 0 or an SDK result code.
class IBookStorage {
  public:
    virtual int getStorageType() const = 0;
    virtual int getObjectStreamsByType(std::vector<std::shared_ptr<IObjectStream>>& streams,
                                       SymbolID type) = 0;
    virtual int getObjectStream(std::shared_ptr<IObjectStream>& stream, SymbolID const& id) = 0;
    virtual int getObjectStreamsByIdAndType(std::vector<std::shared_ptr<IObjectStream>>& streams,
                                            SymbolID type, SymbolID const& id) = 0;
    virtual int getObjectStreamByIdAndType(std::shared_ptr<IObjectStream>& stream, SymbolID type,
                                           SymbolID const& id) = 0;
    virtual int getObjectStreamByName(std::shared_ptr<IObjectStream>& stream, char const* name) = 0;
    virtual int createIonReaderPool() = 0;
    virtual ionsdk::IonAllocationChain* getAllocationChain() = 0;
    virtual ISymbolTable* getSymbolTable() = 0;
    virtual SymbolManager* getSymbolManager() = 0;
    virtual qzds::IStringTable* getStringTable() = 0;
    virtual ionsdk::IonReaderPool* getIonReaderPool() = 0;
    virtual int addContainer(char const* path, qzds::ImmutableString& containerId) = 0;
    virtual bool isNewContainerId(char const* containerId) = 0;
    virtual int putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                  char const* name) = 0;
    virtual int readResource(void** buffer, int* size, qzds::ImmutableString const& name) = 0;
    virtual int getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                                  qzds::ImmutableString const& name) = 0;
    virtual int resolveResourcePath(qzds::ImmutableString& path,
                                    qzds::ImmutableString const& name) = 0;
    virtual int getContainerEntities(std::vector<qzds::ImmutableString>& names, SymbolID const& id,
                                     int selector) = 0;
    virtual int storeNotePayload(std::shared_ptr<VZTObjectInfo> const& info, uint8_t* data,
                                 int size, int kind) = 0;
    virtual int storeNotePayloads(std::shared_ptr<VZTObjectInfo> const& info,
                                  std::shared_ptr<std::vector<uint8_t>> const& bytes,
                                  ISymbolTable* table) = 0;
    virtual int deleteObject(SymbolID const& id) = 0;
    virtual int deleteResource(char const* name) = 0;
    virtual int createPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index) = 0;
    virtual int queryPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index,
                                   std::vector<std::pair<std::string, std::string>>& entries) = 0;
    virtual int updatePropertyIndex(
        std::shared_ptr<IIndexIdentifier> const& index,
        std::vector<std::pair<std::string, std::string>> const& entries) = 0;
    virtual int deleteFromPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index,
                                        std::vector<std::string> const& ids) = 0;
    virtual int listPropertyIndexes(std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) = 0;
    virtual int listPropertyIndexesFor(std::string const& nameSpace,
                                       std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) = 0;
    virtual int dropPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index) = 0;
    virtual unsigned getCapabilities() const = 0;
    virtual bool isWritable() const = 0;
    virtual ~IBookStorage() = default;
};

// Opens the storage that fits a book file: a binary container, else a SQLite book store
// (read-only), else a text storage. `storage` receives the binary storage, or the storage
// of the road taken. A SQLite file that does not open as a store gives 1; one whose symbol
// table cannot be loaded 17.
int openBookStorage(std::shared_ptr<IBookStorage>& storage, char const* path);

}  // namespace qzsdk
