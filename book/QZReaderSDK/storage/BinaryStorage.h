// The book storage over one or more binary container files.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "fragments/ContainerEntityMapCreator.h"
#include "ion_catalog.h"
#include "storage/BinaryContainer.h"
#include "storage/BinarySymbolManager.h"
#include "storage/BookStorage.h"
#include "storage/ContainerSource.h"
#include "storage/ReadMostlyMutex.h"

namespace qzsdk {

// What one open container holds, for tools that show a book.
struct ContainerSummary {
    ContainerHeader header;
    ContainerInfo info;
    std::vector<std::pair<std::string, std::uint32_t>> formatCapabilities;
    std::vector<EntityIndexEntry> entries;
};

class BinaryStorage : public BookStorage {
  public:
    explicit BinaryStorage(
        std::shared_ptr<ContainerSource> source = std::make_shared<ContainerSource>());
    ~BinaryStorage() override;

    int getStorageType() const override { return kBinaryContainerStorage; }
    int getObjectStreamsByType(ObjectStreams& streams, SymbolID type) override;
    int getObjectStream(std::shared_ptr<IObjectStream>& stream, SymbolID const& id) override;
    int getObjectStreamsByIdAndType(ObjectStreams& streams, SymbolID type,
                                    SymbolID const& id) override;
    SymbolManager* getSymbolManager() override { return &symbolManager_; }
    int addContainer(char const* path, qzds::ImmutableString& containerId) override;
    bool isNewContainerId(char const* containerId) override;
    int putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const&, char const*) override;
    int readResource(void** buffer, int* size, qzds::ImmutableString const& name) override;
    int getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                          qzds::ImmutableString const& name) override;
    int resolveResourcePath(qzds::ImmutableString&, qzds::ImmutableString const&) override;
    int getContainerEntities(std::vector<qzds::ImmutableString>& names, SymbolID const& id,
                             int selector) override;
    int storeNotePayload(std::shared_ptr<VZTObjectInfo> const&, uint8_t* data, int, int) override;
    int storeNotePayloads(std::shared_ptr<VZTObjectInfo> const&,
                          std::shared_ptr<std::vector<uint8_t>> const&, ISymbolTable*) override;
    int deleteObject(SymbolID const&) override;
    int deleteResource(char const*) override;
    unsigned getCapabilities() const override { return kStorageReadOnly; }
    bool isWritable() const override { return false; }

    // Reads a byte range of one of the storage's container files; 1 without a source.
    virtual int readContainerRange(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                                   unsigned short container, unsigned long long offset,
                                   unsigned long long length);

    std::size_t containerCount();
    // The open containers, the default one first.
    std::vector<ContainerSummary> describeContainers();
    // How many document symbols the containers added to the book's symbols.
    std::size_t documentSymbolCount();
    // A catalog holding the format's shared table, for reading the containers' own data.
    _ion_catalog* formatCatalog() const { return formatCatalog_; }

  protected:
    // Fragments whose own symbol table imports the format's table are read through it.
    _ion_catalog* readerCatalog() const override { return formatCatalog_; }

  public:
  private:
    bool isNewContainerIdLocked(char const* containerId) const;
    void rebuildIdMap();
    void addIds(BinaryContainer* container);

    std::vector<std::unique_ptr<BinaryContainer>> containers_;
    // Entity id to the non-default containers holding it, most recently indexed last.
    std::unordered_map<SymbolID, std::vector<BinaryContainer*>> idMap_;
    BinarySymbolManager symbolManager_;
    qzds::IStringTable* containerIds_;
    // Lookups and reads share it; adding a container takes it alone. Every fetch takes it,
    // so its readers must not contend with each other.
    ReadMostlyMutex mutex_;
    std::shared_ptr<ContainerSource> source_;
    _ion_catalog* formatCatalog_ = nullptr;
    // Loaded on first use; taken before the storage mutex, never inside it.
    std::mutex entityMapMutex_;
    bool entityMapLoaded_ = false;
    std::shared_ptr<ContainerEntityMap> entityMap_;
    int loadEntityMap();
};

// Creates a binary storage and adds `path` as its first container. `storage` receives the
// storage whatever the result; the result is that of adding the container.
int openBinaryStorage(std::shared_ptr<IBookStorage>& storage, char const* path);

}  // namespace qzsdk
