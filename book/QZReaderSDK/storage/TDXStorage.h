// The book storage of a book kept in a database storage: every fragment is a row addressed
// by the text of its symbol id. Keeps the book's local symbol table as a fragment of the
// store, translates ids between the book's table and that local table, and resolves ids
// above 0x10000 through the store's id translations. Raw media files lie in "res" beside
// the database.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "qzio/LRUCache.h"
#include "qzsdk/IonWriterPool.h"
#include "qzsdk/SymbolManager.h"
#include "qzsdk/SymbolTableImpl.h"
#include "storage/BookStorage.h"
#include "storage/IDBStorage.h"

struct _ion_catalog;

namespace qzsdk {

class IdTranslationContext;

// Maps an old fragment id text to a new one: 0 with the new text, 13 without a mapping.
class IFragmentIdMapper {
  public:
    virtual ~IFragmentIdMapper() = default;
    virtual int translate(std::string const& oldId, std::string& newId) = 0;
};

// Opens a fragment's payload as a stream: bytes as a buffer stream that keeps the payload,
// a path (inside the store's directory only) as a file stream. 13 when no stream is made,
// 28 when the path's folder is missing, or the store's code as an SDK code.
int openFragmentPayloadStream(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                              std::string const& id, std::shared_ptr<IDBStorage> const& database);

class TDXStorage : public BookStorage {
  public:
    // Ids above this one have no symbol; the store's id translations name them.
    static constexpr SymbolID kFirstTranslatedId = 0x10000;

    class SymbolTableImpl : public qzsdk::SymbolTableImpl {
      public:
        explicit SymbolTableImpl(std::shared_ptr<ionsdk::SymbolTable> table);
        SymbolID stringToSymbol(char const* text, int length) override;
        SymbolID registerSymbol(char const* text, int length) override;
        char const* symbolToString(SymbolID const& id, unsigned* length) override;
        std::string getSymbolString(SymbolID id) override;
        // Ids above 0x10000 are then looked up in the store's id translations.
        void attachIdTranslations(std::shared_ptr<IDBStorage> database);
        bool hasIdTranslations() const { return database_ != nullptr; }

      private:
        struct Hash {
            std::size_t operator()(std::string const& s) const {
                return std::hash<std::string>()(s);
            }
        };
        struct Equals {
            bool operator()(std::string const& a, std::string const& b) const { return a == b; }
        };
        // The text of a translated id, kept for the table's lifetime; null when unknown.
        std::string const* translatedText(SymbolID id);

        std::shared_ptr<IDBStorage> database_;
        std::shared_ptr<qzstl::LRUCache<std::string, SymbolID, Hash, Equals>> recentIds_;
        std::mutex textsMutex_;
        std::unordered_map<SymbolID, std::string> texts_;
    };

    class SymbolManagerImpl : public SymbolManager {
      public:
        explicit SymbolManagerImpl(TDXStorage* storage);
        ~SymbolManagerImpl() override;
        virtual int loadSymbolTable(bool createWhenMissing);
        // 0 when no translation exists; a missing symbol is added to the other table.
        virtual SymbolID translateToLocal(SymbolID mainId);
        virtual SymbolID translateToMain(SymbolID localId);
        int loadSymbols() override { return loadSymbolTable(true); }
        SymbolID toStorageSymbol(SymbolID const& id) override { return translateToLocal(id); }
        SymbolID fromStorageSymbol(SymbolID const& id) override { return translateToMain(id); }
        std::shared_ptr<qzsdk::SymbolTableImpl> getSymbolTable() override;
        // Stores the local table and its largest id when the table grew since the last save.
        int saveSymbolTable(bool binary);
        // Another book's table becomes the main table (its symbols are written into this store).
        void attachMainTable(ISymbolTable* table);
        ISymbolTable* mainTable() const { return main_; }
        _ion_catalog* catalog() const { return catalog_; }

      private:
        SymbolID translate(SymbolID id, bool toLocal);

        TDXStorage* storage_;
        ISymbolTable* main_ = nullptr;
        std::shared_ptr<qzsdk::SymbolTableImpl> attached_;  // does not own the other book's table
        _ion_catalog* catalog_ = nullptr;  // the format's shared table, for stored imports
        std::mutex translatorMutex_;
        std::unordered_map<SymbolID, SymbolID> mainToLocal_;
        std::unordered_map<SymbolID, SymbolID> localToMain_;
        std::int32_t savedMaxSymbolId_ = 0;
    };

    // Builds the storage over an open database storage and loads its symbol table (creating
    // it when missing and bit 1 of flags is set). 17 when the table cannot be loaded.
    static int create(std::shared_ptr<IBookStorage>& out, char const* name,
                      std::shared_ptr<IDBStorage> const& database, int flags);
    ~TDXStorage() override;

    void createIonWriterPool(ISymbolTable* symbolTable, qzds::IStringTable const* stringTable,
                             int flag, std::shared_ptr<IdTranslationContext> shared);
    int getIonWriterPool(std::shared_ptr<IonWriterPool>& out) const {
        out = ionWriterPool_;
        return 0;
    }
    int getDBStorage(std::shared_ptr<IDBStorage>& out) const {
        out = dbStorage_;
        return 0;
    }
    int setDBStorage(std::shared_ptr<IDBStorage> const& database);
    int readMaxEidInSections(int* out);
    int writeMaxEidInSections(int value);
    // Re-keys the fragments (each written under its new id before the old one goes) and then
    // the index entries, in one transaction of the store; the first error.
    int remapFragmentIds(std::shared_ptr<IFragmentIdMapper> const& mapper);
    SymbolManagerImpl& symbolManager() { return symbolManager_; }
    char const* name() const { return name_.c_str(); }

    int getStorageType() const override { return kDatabaseStorage; }
    int getObjectStreamsByType(ObjectStreams& streams, SymbolID type) override;
    int getObjectStream(std::shared_ptr<IObjectStream>& stream, SymbolID const& id) override;
    int getObjectStreamsByIdAndType(ObjectStreams& streams, SymbolID type,
                                    SymbolID const& id) override;
    // 13 when the fragment gives no stream.
    int getObjectStreamByName(std::shared_ptr<IObjectStream>& stream, char const* name) override;
    SymbolManager* getSymbolManager() override { return &symbolManager_; }
    int addContainer(char const*, qzds::ImmutableString&) override { return 19; }
    bool isNewContainerId(char const*) override { return false; }
    // Copies the stream into "res/<name>" and records it; the name is one plain file name.
    int putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                          char const* name) override;
    int readResource(void**, int*, qzds::ImmutableString const&) override { return 19; }
    int getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                          qzds::ImmutableString const& name) override;
    int resolveResourcePath(qzds::ImmutableString& path,
                            qzds::ImmutableString const& name) override;
    int getContainerEntities(std::vector<qzds::ImmutableString>&, SymbolID const&, int) override {
        return 19;
    }
    int storeNotePayload(std::shared_ptr<VZTObjectInfo> const& info, uint8_t* data, int size,
                         int kind) override;
    int storeNotePayloads(std::shared_ptr<VZTObjectInfo> const& info,
                          std::shared_ptr<std::vector<uint8_t>> const& bytes,
                          ISymbolTable* table) override;
    int deleteObject(SymbolID const& id) override;
    int deleteResource(char const* name) override;
    int createPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index) override;
    int queryPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index,
                           std::vector<std::pair<std::string, std::string>>& entries) override;
    int updatePropertyIndex(
        std::shared_ptr<IIndexIdentifier> const& index,
        std::vector<std::pair<std::string, std::string>> const& entries) override;
    int deleteFromPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index,
                                std::vector<std::string> const& ids) override;
    int listPropertyIndexes(std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) override;
    int listPropertyIndexesFor(std::string const& nameSpace,
                               std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) override;
    int dropPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index) override;
    unsigned getCapabilities() const override { return dbStorage_->getOpenFlags(); }
    bool isWritable() const override { return (dbStorage_->getOpenFlags() & 4) == 0; }

    // 1 without info or payload; else the store's code as an SDK code.
    virtual int storeFragment(std::shared_ptr<VZTObjectInfo> const& info,
                              std::shared_ptr<IPayload> const& payload, ISymbolTable* table);
    virtual int storeFragmentByName(char const* id, std::shared_ptr<IPayload> const& payload);

  protected:
    _ion_catalog* readerCatalog() const override { return symbolManager_.catalog(); }
    // A book saved now in binary and now in text form keeps fragments of both forms.
    bool fragmentsMixForms() const override { return true; }

  private:
    TDXStorage(char const* name, std::shared_ptr<IDBStorage> database);
    // The folder of raw media files, made when missing; 1 without a store directory, 28
    // when it cannot be made.
    int mediaDirectory(boost::filesystem::path& out);

    std::string name_;
    std::shared_ptr<IonWriterPool> ionWriterPool_;
    std::shared_ptr<IDBStorage> dbStorage_;
    std::mutex mediaDirectoryMutex_;
    SymbolManagerImpl symbolManager_;
};

}  // namespace qzsdk
