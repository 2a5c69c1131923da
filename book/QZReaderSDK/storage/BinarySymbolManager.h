// Translates the symbol ids stored in binary containers into the book's symbol ids.
#pragma once

#include <memory>
#include <vector>

#include "ion_types.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/SymbolManager.h"

namespace qzsdk {

// The document symbols of a container, loaded aside: the container's local table and the
// translation from its ids to the book's. Installed only once its container has joined.
struct DocumentSymbols {
    std::shared_ptr<SymbolTableImpl> localTable;
    std::vector<SymbolID> map;  // entry 0 unused; ids 1..count
    std::size_t added = 0;      // symbols of the container's own, beyond its imports
};

// Reads the one local symbol table held in Ion bytes, resolving its imports through the
// catalog; the table belongs to owner. Answers 0, or 1 when the bytes hold no such table.
int loadLocalSymbolTable(std::vector<unsigned char> const& bytes, _ion_catalog* catalog,
                         void* owner, _ion_symbol_table*& out);

class BinarySymbolManager : public SymbolManager {
  public:
    BinarySymbolManager();
    ~BinarySymbolManager() override;

    // Makes the main table the local table again; 0.
    int resetLocalSymbols();
    // The smallest book-local id whose translation is `id`; `id` itself when none.
    SymbolID globalToLocal(SymbolID const& id) const;
    // The translation of a container id; the id itself outside the map.
    SymbolID localToGlobal(SymbolID const& id) const;
    std::size_t translationCount() const { return map_.empty() ? 0 : map_.size() - 1; }
    // How many symbols of its own the installed document symbol table holds.
    std::size_t documentSymbolCount() const { return added_; }

    // Reads a document symbol table that imports "QZ_symbols" and translates its symbols,
    // registering new texts in the main table. Nothing of the manager's current state
    // changes; 1 on any failure.
    int loadDocumentSymbols(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                            DocumentSymbols& out);
    // Makes loaded document symbols the manager's local table and translation.
    void install(DocumentSymbols symbols);
    // Translates with a map that is not installed (yet).
    static SymbolID translate(std::vector<SymbolID> const& map, SymbolID id);

    int loadSymbols() override { return resetLocalSymbols(); }
    SymbolID toStorageSymbol(SymbolID const& id) override { return globalToLocal(id); }
    SymbolID fromStorageSymbol(SymbolID const& id) override { return localToGlobal(id); }

  private:
    std::vector<SymbolID> map_;
    std::size_t added_ = 0;
};

}  // namespace qzsdk
