// The base of the storages' symbol managers: a storage's own copy of the element-name
// table and the translation between stored and in-memory symbol ids.
#pragma once

#include <memory>

#include "qzsdk/SymbolTableImpl.h"

namespace ionsdk {
class IonAllocationChain;
}

namespace qzsdk {

class SymbolManager {
  public:
    // Copies the element-name table into the manager's own allocation chain; every id up
    // to the copy's largest counts as shared.
    explicit SymbolManager(bool extensible);
    virtual ~SymbolManager();
    SymbolManager(SymbolManager const&) = delete;
    SymbolManager& operator=(SymbolManager const&) = delete;

    virtual int loadSymbols() = 0;
    virtual SymbolID toStorageSymbol(SymbolID const& id) = 0;
    virtual SymbolID fromStorageSymbol(SymbolID const& id) = 0;
    virtual bool isLocalSymbol(SymbolID const& id) { return id > maxSharedSymbolID_; }
    virtual SymbolID getMaxSharedSymbolID() { return maxSharedSymbolID_; }
    virtual std::shared_ptr<SymbolTableImpl> getSymbolTable() { return symbolTable_; }
    virtual std::shared_ptr<SymbolTableImpl> getLocalSymbolTable() { return localSymbolTable_; }
    virtual ionsdk::IonAllocationChain* getIonAllocationChain() { return allocationChain_.get(); }

  protected:
    std::unique_ptr<ionsdk::IonAllocationChain> allocationChain_;
    std::shared_ptr<SymbolTableImpl> symbolTable_;
    SymbolID maxSharedSymbolID_ = 0;
    std::shared_ptr<SymbolTableImpl> localSymbolTable_;
    bool extensible_;
};

}  // namespace qzsdk
