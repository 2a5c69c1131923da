// The book format's symbol table over a mutex-guarded Ion symbol table.
#pragma once

#include <memory>
#include <string>

#include "qzsdk/ISymbolTable.h"

namespace ionsdk {
class IonAllocationChain;
}

namespace qzsdk {

// Without a table every lookup answers 0, null or an empty string.
class SymbolTableImpl : public ISymbolTable {
  public:
    SymbolTableImpl() = default;
    explicit SymbolTableImpl(std::shared_ptr<ionsdk::SymbolTable> table)
        : table_(std::move(table)) {}
    ~SymbolTableImpl() override;

    SymbolID stringToSymbol(char const* text, int length) override;
    SymbolID registerSymbol(char const* text, int length) override;
    char const* symbolToString(SymbolID const& id, unsigned* length) override;
    std::string getSymbolString(SymbolID id) override;
    void print() override;
    _ion_symbol_table* accessIonSymbolTable() override;
    ionsdk::SymbolTable* getIonSdkSymbolTable() override { return table_.get(); }

    // A copy of the table in the chain, or empty when it cannot be made.
    std::shared_ptr<SymbolTableImpl> clone(ionsdk::IonAllocationChain const* chain) const;

  protected:
    std::shared_ptr<ionsdk::SymbolTable> table_;
};

}  // namespace qzsdk
