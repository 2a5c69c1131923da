// An Ion symbol table written as an Ion value.
#pragma once

#include "ion_symbol_table.h"
#include "ion_writer.h"

namespace ionsdk {

// Writes `table` through `writer`: annotated $ion_symbol_table (local) or
// $ion_shared_symbol_table (shared and system), a struct of its name, version, max_id
// (not for shared tables), imports and own symbols. Ion writer errors are returned.
ion_error_code writeIonSymbolTable(_ion_symbol_table* table, _ion_writer* writer);

}  // namespace ionsdk
