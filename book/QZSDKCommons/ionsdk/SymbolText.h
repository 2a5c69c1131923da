// The stored text of a symbol id.
#pragma once

#include "ion_symbol_table.h"
#include "ionsdk/SymbolID.h"

namespace ionsdk {

// The text that `table` holds for `id` (its own, imported or a system symbol); null for id
// 0 and for ids without a text. Unlike the Ion library's lookup, an id without a text gets
// no made-up "$<id>" copy, so lookups of unknown ids never take memory in the table's owner.
_ion_string* storedSymbolText(_ion_symbol_table* table, SymbolID id);

}  // namespace ionsdk
