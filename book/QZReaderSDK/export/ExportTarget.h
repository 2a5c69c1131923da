// The book storage that an export writes into: fragments of a database store addressed by
// the text of their ids, with the store's own local symbol table and resource folder.
#pragma once

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <memory>
#include <vector>

#include "qzio/SimpleStreams.h"
#include "qzsdk/IonWriterPool.h"
#include "qzsdk/SymbolManager.h"
#include "storage/IDBStorage.h"

namespace qzsdk {

class IdTranslationContext;

// Translates the book's symbol ids into the store's local table: the vocabulary keeps its
// ids, other names are registered in the local table by their text.
class ExportSymbolManager : public SymbolManager {
  public:
    ExportSymbolManager();
    int loadSymbols() override { return 0; }
    SymbolID toStorageSymbol(SymbolID const& id) override;
    SymbolID fromStorageSymbol(SymbolID const& id) override;
    // The table whose ids are translated, the book's: it becomes the main table.
    void attachMainTable(ISymbolTable* table);
    std::shared_ptr<SymbolTableImpl> getSymbolTable() override;
    ISymbolTable* mainTable() const { return main_; }
    // Stores the local table as "$ion_symbol_table" and its largest id as "max_id" when it
    // has grown since the last save; 0, 1 when it cannot be serialised, or the store's code.
    int saveSymbolTable(IDBStorage& store, bool binary);

  private:
    ISymbolTable* main_ = nullptr;
    std::shared_ptr<SymbolTableImpl> attached_;  // does not own the book's table
    std::int32_t savedMaxSymbolId_ = -1;
};

class ExportTarget {
  public:
    // 1 without a store.
    static int create(std::shared_ptr<ExportTarget>& out, std::shared_ptr<IDBStorage> const& db);

    SymbolManager* getSymbolManager() { return &symbolManager_; }
    void attachMainTable(ISymbolTable* table) { symbolManager_.attachMainTable(table); }
    void createIonWriterPool(ISymbolTable* table, qzds::IStringTable const* strings, bool binary,
                             std::shared_ptr<IdTranslationContext> context);
    std::shared_ptr<IonWriterPool> const& getIonWriterPool() const { return pool_; }

    // Stores the bytes as the fragment whose id is the text of `id` in `table` (the main
    // table when null), with an "element_type" property and one "child" per dependency
    // that has a text. 1 for a missing payload or an id without text; else the store's
    // code as an SDK code.
    int storeFragment(SymbolID id, SymbolID type, std::vector<SymbolID> const& dependencies,
                      std::shared_ptr<std::vector<std::uint8_t>> const& bytes, ISymbolTable* table);
    // Copies the bytes into the store's resource folder as "res/<name>" and records them
    // as a raw media fragment. The name must be one safe file name (1 otherwise); 28 when
    // the folder or file cannot be written.
    int putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const& stream, char const* name);
    // Removes the resource files (and the resource folder) that this target created: the
    // store's fragments naming them were rolled back.
    void removeCreatedFiles();
    int saveSymbolTable(bool binary) { return symbolManager_.saveSymbolTable(*db_, binary); }

  private:
    explicit ExportTarget(std::shared_ptr<IDBStorage> db) : db_(std::move(db)) {}

    std::shared_ptr<IDBStorage> db_;
    ExportSymbolManager symbolManager_;
    std::shared_ptr<IonWriterPool> pool_;
    // Files and the folder that were not there before this target wrote them.
    std::vector<boost::filesystem::path> createdFiles_;
    boost::filesystem::path createdFolder_;
};

}  // namespace qzsdk
