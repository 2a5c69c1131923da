// A mutex-guarded Ion symbol table with its catalog.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ion_catalog.h"
#include "ion_reader.h"
#include "ion_symbol_table.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonStreamState.h"
#include "ionsdk/SymbolID.h"
#include "qzio/SimpleStreams.h"

namespace ionsdk {

// Wraps one Ion symbol table and one Ion catalog, both allocated in an allocation chain's
// owner: converts between texts and symbol ids, registers new symbols, imports other
// tables, and loads and stores tables through byte streams. Lookups, registrations and
// imports are serialised on the table's mutex; the other operations are for a table that
// one thread owns. Results: 0 or 4 (1 for a failed load).
class SymbolTable {
  public:
    SymbolTable(IonAllocationChain const* chain, _ion_symbol_table* table, _ion_catalog* catalog);
    virtual ~SymbolTable();
    SymbolTable(SymbolTable const&) = delete;
    SymbolTable& operator=(SymbolTable const&) = delete;

    // An empty shared table without system symbols, and one with a name and version.
    static int createSharedSymbolTable(IonAllocationChain const* chain,
                                       std::shared_ptr<SymbolTable>& out);
    static int createSharedSymbolTable(IonAllocationChain const* chain, char const* name,
                                       int version, std::shared_ptr<SymbolTable>& out);
    // A local table over the Ion system symbols, empty or a copy of `source`.
    static int createLocalSymbolTable(IonAllocationChain const* chain,
                                      std::shared_ptr<SymbolTable>& out);
    static int createLocalSymbolTable(IonAllocationChain const* chain, _ion_symbol_table* source,
                                      std::shared_ptr<SymbolTable>& out);

    // The id of a text, 0 when unknown; a length of 0 means the text is NUL-terminated.
    virtual SymbolID stringToSymbol(char const* text, unsigned int length);
    // The id of a text, added to the table when unknown; 0 when it cannot be added.
    virtual SymbolID registerSymbol(char const* text, unsigned int length);
    // The text of an id (not NUL-terminated, alive while the table lives) and its byte
    // length; null for id 0 or an unknown id.
    virtual char const* symbolToString(SymbolID id, unsigned int* length) const;
    virtual _ion_catalog* accessIonCatalog() const { return ionCatalog_; }
    virtual _ion_symbol_table* accessIonSymbolTable() const { return ionSymbolTable_; }
    virtual IonAllocationChain const* accessIonAllocationChain() const { return allocationChain_; }
    // The mutex that serialises lookups and registrations; whoever copies the Ion table
    // directly holds it meanwhile.
    std::mutex& accessMutex() const { return mutex_; }
    virtual int addSymbolTableToCatalog(SymbolTable const* other);
    virtual int import(SymbolTable const* other);
    // Reads the first value of the stream as a shared table, or (shared false) takes the
    // local table that precedes it. 0 or 1.
    virtual int loadFromIonStream(std::shared_ptr<qzio::__ISimpleIStream> stream, bool shared);
    // Writes the table as one Ion value, binary or text. 0 or 4.
    virtual int unloadToIonStream(std::shared_ptr<qzio::__ISimpleOStream> stream, bool binary);
    // Makes the Ion table read-only.
    virtual int lock();
    virtual int clone(IonAllocationChain const* chain, std::shared_ptr<SymbolTable>& out) const;
    // Resolves every id to its text and back; a consistency walk with no output.
    virtual void print() const;

    // Inserts the text of `id` in `table` at the start of `text`; 0 and nothing for id 0.
    static int symbolToString(_ion_symbol_table* table, SymbolID id, std::string& text);

  protected:
    _ion_symbol_table* ionSymbolTable_;
    _ion_catalog* ionCatalog_;
    _ion_reader* loadReader_ = nullptr;
    // The input of the load reader, kept while the reader lives.
    std::unique_ptr<IonStreamState> loadState_;
    IonAllocationChain const* allocationChain_;
    mutable std::mutex mutex_;

  private:
    SymbolID findLocked(char const* text, unsigned int length) const;
};

}  // namespace ionsdk
