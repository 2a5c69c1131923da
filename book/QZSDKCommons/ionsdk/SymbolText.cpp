// The stored text of a symbol id.
#include "ionsdk/SymbolText.h"

#include <cstdint>

namespace ionsdk {

_ion_string* storedSymbolText(_ion_symbol_table* table, SymbolID id) {
    // Ids above INT32_MAX are turned away first, because the lookup takes a signed 32-bit id and
    // the cast would make them negative.
    if (table == nullptr || id == 0 || id > static_cast<uint32_t>(INT32_MAX)) return nullptr;
    _ion_symbol* symbol = nullptr;
    if (_ion_symbol_table_local_find_by_sid(table, static_cast<int32_t>(id), &symbol) != 0 ||
        symbol == nullptr || symbol->value.value == nullptr) {
        return nullptr;
    }
    // This points into the symbol that was found; no copy is made here.
    return &symbol->value;
}

}  // namespace ionsdk
