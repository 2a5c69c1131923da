// Catalogs: shared symbol tables held for resolving imports by name and version.
#ifndef ION_CATALOG_H
#define ION_CATALOG_H

#include "ion_collection.h"
#include "ion_string.h"
#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The catalog, its list nodes and the tables it clones share one owner, so they are released
// together.
struct _ion_catalog {
    // Equal to the catalog's own address when it was opened without an owner; close frees memory
    // only in that case.
    void* owner;
    // Fetched at open and checked first by exact lookups.
    _ion_symbol_table* system_symbol_table;  // not in the list
    _ion_collection table_list;  // payload: one _ion_symbol_table pointer, in order of addition
};

ion_error_code ion_catalog_open(_ion_catalog** out);
ion_error_code ion_catalog_open_with_owner(_ion_catalog** out, void* owner);
// The helper forms skip the argument checks of their public counterparts, so pass them only
// checked pointers.
ion_error_code _ion_catalog_open_with_owner_helper(_ion_catalog** out, void* owner);
ion_error_code ion_catalog_get_symbol_table_count(_ion_catalog* catalog, int32_t* count);
ion_error_code _ion_catalog_get_symbol_table_count_helper(_ion_catalog* catalog, int32_t* count);
// May store a clone instead of the given table; look the table up again to get the held one.
ion_error_code ion_catalog_add_symbol_table(_ion_catalog* catalog, _ion_symbol_table* table);
ion_error_code _ion_catalog_add_symbol_table_helper(_ion_catalog* catalog,
                                                    _ion_symbol_table* table);
// Matches name and version exactly, and reports a miss as a null *out with ION_OK.
ion_error_code ion_catalog_find_symbol_table(_ion_catalog* catalog, _ion_string* name,
                                             int32_t version, _ion_symbol_table** out);
ion_error_code _ion_catalog_find_symbol_table_helper(_ion_catalog* catalog, _ion_string* name,
                                                     int32_t version, _ion_symbol_table** out);
// Falls back to another version of the same name when the exact one is not held.
ion_error_code ion_catalog_find_best_match(_ion_catalog* catalog, _ion_string* name,
                                           int32_t version, _ion_symbol_table** out);
ion_error_code _ion_catalog_find_best_match_helper(_ion_catalog* catalog, _ion_string* name,
                                                   int32_t version, _ion_symbol_table** out);
// Takes the table out of the catalog without freeing it.
ion_error_code ion_catalog_release_symbol_table(_ion_catalog* catalog, _ion_symbol_table* table);
ion_error_code _ion_catalog_release_symbol_table_helper(_ion_catalog* catalog,
                                                        _ion_symbol_table* table);
ion_error_code ion_catalog_close(_ion_catalog* catalog);
ion_error_code _ion_catalog_close_helper(_ion_catalog* catalog);

#ifdef __cplusplus
}
#endif

#endif
