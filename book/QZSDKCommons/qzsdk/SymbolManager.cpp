// The base of the storages' symbol managers: a storage's own copy of the element-name
// table and the translation between stored and in-memory symbol ids.
#include "qzsdk/SymbolManager.h"

#include "ion_symbol_table.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/SymbolTable.h"
#include "qzsdk/ElementNameTable.h"

namespace qzsdk {

SymbolManager::SymbolManager(bool extensible)
    : allocationChain_(std::make_unique<ionsdk::IonAllocationChain>()), extensible_(extensible) {
    auto* names = dynamic_cast<ElementNameTable*>(IElementNameTable::qzElementNameTable());
    if (!names) return;
    symbolTable_ = names->clone(allocationChain_.get());
    std::int32_t max = 0;
    _ion_symbol_table* table = symbolTable_ ? symbolTable_->accessIonSymbolTable() : nullptr;
    if (table && ion_symbol_table_get_max_sid(table, &max) == 0 && max > 0) {
        maxSharedSymbolID_ = static_cast<SymbolID>(max);
    }
}

SymbolManager::~SymbolManager() {
    symbolTable_.reset();
    localSymbolTable_.reset();
}

}  // namespace qzsdk
