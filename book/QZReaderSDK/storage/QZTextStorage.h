// The book storage over one Ion text file: a marker symbol, then one annotated value per
// fragment. The file is scanned once into an entry table; fragments are served as windows
// on the shared file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/VZTIDToEIDMap.h"
#include "qzsdk/SymbolManager.h"
#include "storage/BookStorage.h"

namespace qzio {
class MultiAccessFile;
}

namespace qzsdk {

struct TextStorageEntry {
    SymbolID type = 0;
    SymbolID id = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

class QZTextObjectStream : public IObjectStream {
  public:
    QZTextObjectStream(std::shared_ptr<qzio::MultiAccessFile> file, TextStorageEntry entry)
        : file_(std::move(file)), entry_(entry) {}
    int getStream(std::shared_ptr<qzio::__ISimpleIStream>& stream) const override;
    SymbolID getType() const override { return entry_.type; }
    SymbolID getId() const override { return entry_.id; }

  private:
    std::shared_ptr<qzio::MultiAccessFile> file_;
    TextStorageEntry entry_;
};

class QZTextStorage : public BookStorage {
  public:
    // The format's table; the ids are those of the text, unchanged.
    class SymbolManagerImpl : public SymbolManager {
      public:
        SymbolManagerImpl() : SymbolManager(false) { localSymbolTable_ = symbolTable_; }
        int loadSymbols() override {
            localSymbolTable_ = symbolTable_;
            return 0;
        }
        SymbolID toStorageSymbol(SymbolID const& id) override { return id; }
        SymbolID fromStorageSymbol(SymbolID const& id) override { return id; }
    };

    // Longest directory or file name the storage accepts.
    static constexpr std::size_t kMaxPathPart = 2047;

    explicit QZTextStorage(char const* path);
    ~QZTextStorage() override;

    // Scans the file: 0, or 1 when it cannot be read as a text storage.
    int loadTextStorage();

    int getStorageType() const override { return kTextStorage; }
    int getObjectStreamsByType(std::vector<std::shared_ptr<IObjectStream>>& streams,
                               SymbolID type) override;
    int getObjectStream(std::shared_ptr<IObjectStream>& stream, SymbolID const& id) override;
    int getObjectStreamsByIdAndType(std::vector<std::shared_ptr<IObjectStream>>& streams,
                                    SymbolID type, SymbolID const& id) override;
    SymbolManager* getSymbolManager() override { return &symbolManager_; }
    int addContainer(char const*, qzds::ImmutableString&) override;
    bool isNewContainerId(char const*) override;
    int putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const&, char const*) override;
    int readResource(void** buffer, int* size, qzds::ImmutableString const& name) override;
    int getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                          qzds::ImmutableString const& name) override;
    int resolveResourcePath(qzds::ImmutableString& path,
                            qzds::ImmutableString const& name) override;
    int getContainerEntities(std::vector<qzds::ImmutableString>&, SymbolID const&, int) override;
    int storeNotePayload(std::shared_ptr<VZTObjectInfo> const&, uint8_t* data, int, int) override;
    int storeNotePayloads(std::shared_ptr<VZTObjectInfo> const&,
                          std::shared_ptr<std::vector<uint8_t>> const&, ISymbolTable*) override;
    int deleteObject(SymbolID const&) override;
    int deleteResource(char const*) override;
    unsigned getCapabilities() const override { return kStorageReadOnly; }
    bool isWritable() const override { return false; }

    int getIdToEidMap(std::shared_ptr<VZTIDToEIDMap>& map);
    std::vector<TextStorageEntry> const& entries() const { return entries_; }

  private:
    int scan();
    std::shared_ptr<IObjectStream> streamOf(TextStorageEntry const& entry) const;

    std::shared_ptr<qzio::MultiAccessFile> file_;
    std::string directory_, fileName_;
    bool pathUsable_ = false;
    std::vector<TextStorageEntry> entries_;
    std::shared_ptr<VZTIDToEIDMap> idMap_;
    SymbolManagerImpl symbolManager_;
};

// Creates a text storage over `path` and scans it; `storage` receives it whatever the
// result (0 or 1).
int openTextStorage(std::shared_ptr<IBookStorage>& storage, char const* path);

}  // namespace qzsdk
