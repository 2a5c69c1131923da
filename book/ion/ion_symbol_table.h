// Symbol tables: ids to texts and back, the Ion 1.0 system table, shared tables by name and
// version, and local tables that import them and add symbols of their own.
#ifndef ION_SYMBOL_TABLE_H
#define ION_SYMBOL_TABLE_H

#include "ion_collection.h"
#include "ion_index.h"
#include "ion_string.h"
#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Defines the data model and C interface for turning Ion symbol ids into texts and back. A table
// keeps its imports and its own symbols in two collections, points at a system table, and can
// carry two indices, by id and by name, over its symbols. Most functions return an ion_error_code
// and hand their results back through pointer arguments; several public calls have an underscore
// counterpart that takes the system table or catalog explicitly. Ion numbers symbols by position:
// system symbols first, then the imports in order, then local symbols, so a change to an import
// shifts the ids that follow it.
typedef int32_t ION_SYMBOL_TABLE_TYPE;

// The kinds are told apart by value, and ION_SYMBOL_TABLE_TYPE is a plain int32_t, so the compiler
// does not stop other numbers from being passed as a type.
enum { ist_EMPTY = 0, ist_LOCAL = 1, ist_SHARED = 2, ist_SYSTEM = 3 };

// Ids of the system symbols.
enum {
    // These numbers are fixed by Ion 1.0 and appear in encoded data, so they cannot be renumbered
    // or reordered.
    ION_SYS_SID_ION = 1,
    ION_SYS_SID_VTM = 2,
    ION_SYS_SID_SYMBOL_TABLE = 3,
    ION_SYS_SID_NAME = 4,
    ION_SYS_SID_VERSION = 5,
    ION_SYS_SID_IMPORTS = 6,
    ION_SYS_SID_SYMBOLS = 7,
    // The id of the symbol whose text is max_id, not the highest system id; that is
    // ION_SYSTEM_MAX_ID below.
    ION_SYS_SID_MAX_ID = 8,
    ION_SYS_SID_SHARED_SYMBOL_TABLE = 9,
    // Must equal the last system id. With no imports, the first local symbol therefore gets 9 + 1
    // = 10.
    ION_SYSTEM_MAX_ID = 9
};

// One id and text pair. The by_id index holds pointers to these structs, so a symbol must stay at
// its address for as long as an index refers to it.
typedef struct _ion_symbol {
    int32_t sid;  // 0 until an id is assigned
    _ion_string value;
    // Can name a table other than the one holding the symbol, as with a symbol that came in
    // through an import.
    _ion_symbol_table* psymtab;  // the table whose own symbol this is
    int32_t add_count;
} _ion_symbol;

// Names a shared table by name and version instead of pointing to it, so the table itself has to
// be looked up, for example in a catalog.
typedef struct _ion_import {
    _ion_string name;
    int32_t version;
    // Sets how many ids the import takes up. After the 9 system symbols, an import with max_id 20
    // covers ids 10 to 29, and the next import starts at 30, even if the table that is found has
    // fewer symbols.
    int32_t max_id;  // 0 when not given
} _ion_import;

// Defined by tag only, because the plain type name is already in use above and comes from an
// included header.
struct _ion_symbol_table {
    void* owner;
    _ion_catalog* catalog;
    int32_t is_locked;
    int32_t has_local_symbols;
    _ion_string name;
    int32_t version;
    int32_t max_id;
    _ion_collection import_list;  // of _ion_import
    // The collection holds the symbols themselves; by_id and by_name are lookup aids over symbols
    // and must be kept in step with it.
    _ion_collection symbols;      // of _ion_symbol, in the order they were added
    _ion_symbol_table* system_symbol_table;
    // An inclusive bound: a value of 9 means slots 0 to 9, so ten entries. Check that it is above
    // 0 before using by_id or by_name.
    int32_t index_top;  // highest slot of by_id; 0 or less: no indices
    _ion_symbol** by_id;
    _ion_index by_name;
};

// The array sizes are the exact text lengths, such as 4 for $ion, with no room for a terminating
// zero. Use them with a length, not with C string functions.
extern const uint8_t ION_SYMBOL_ION_BYTES[4];
extern const uint8_t ION_SYMBOL_VTM_BYTES[8];
extern const uint8_t ION_SYMBOL_SYMBOL_TABLE_BYTES[17];
extern const uint8_t ION_SYMBOL_NAME_BYTES[4];
extern const uint8_t ION_SYMBOL_VERSION_BYTES[7];
extern const uint8_t ION_SYMBOL_IMPORTS_BYTES[7];
extern const uint8_t ION_SYMBOL_SYMBOLS_BYTES[7];
extern const uint8_t ION_SYMBOL_MAX_ID_BYTES[6];
extern const uint8_t ION_SYMBOL_SHARED_SYMBOL_TABLE_BYTES[24];
// Shared by the whole program and not const, so writing through one of these strings changes it
// for all users.
extern _ion_string ION_SYMBOL_ION_STRING;
extern _ion_string ION_SYMBOL_VTM_STRING;
extern _ion_string ION_SYMBOL_SYMBOL_TABLE_STRING;
extern _ion_string ION_SYMBOL_NAME_STRING;
extern _ion_string ION_SYMBOL_VERSION_STRING;
extern _ion_string ION_SYMBOL_IMPORTS_STRING;
extern _ion_string ION_SYMBOL_SYMBOLS_STRING;
extern _ion_string ION_SYMBOL_MAX_ID_STRING;
extern _ion_string ION_SYMBOL_SHARED_SYMBOL_TABLE_STRING;

const char* ion_symbol_table_type_to_str(ION_SYMBOL_TABLE_TYPE type);

// Creation and lifetime.
ion_error_code ion_symbol_table_open(_ion_symbol_table** out, void* owner);
ion_error_code _ion_symbol_table_open_helper(_ion_symbol_table** out, void* owner,
                                             _ion_symbol_table* system);
ion_error_code ion_symbol_table_clone(_ion_symbol_table* src, _ion_symbol_table** out);
ion_error_code ion_symbol_table_clone_with_owner(_ion_symbol_table* src, _ion_symbol_table** out,
                                                 void* owner);
// Takes out before src, the reverse of the two public clone functions.
ion_error_code _ion_symbol_table_clone_with_owner_helper(_ion_symbol_table** out,
                                                         _ion_symbol_table* src, void* owner,
                                                         _ion_symbol_table* system);
ion_error_code ion_symbol_table_close(_ion_symbol_table* table);
ion_error_code _ion_symbol_table_close_helper(_ion_symbol_table* table);
ion_error_code ion_symbol_table_get_system_table(_ion_symbol_table** out, int32_t version);
ion_error_code _ion_symbol_table_get_system_symbol_helper(_ion_symbol_table** out, int32_t version);
// Has no output argument, so its result can be seen only through state kept outside the call.
ion_error_code _ion_symbol_table_local_make_system_symbol_table_helper(int32_t version);
// Takes no table because it acts on shared state. A system_symbol_table pointer must not be
// followed once the table it points to has been released.
ion_error_code ion_symbol_table_free_system_table(void);
// A table read from the reader's current value, a struct annotated as a symbol table.
ion_error_code ion_symbol_table_load(_ion_reader* reader, void* owner, _ion_symbol_table** out);
ion_error_code _ion_symbol_table_load_helper(_ion_reader* reader, void* owner,
                                             _ion_symbol_table* system, _ion_symbol_table** out);
// Writes the table as an Ion value that ion_symbol_table_load reads back.
ion_error_code ion_symbol_table_unload(_ion_symbol_table* table, _ion_writer* writer);
ion_error_code _ion_symbol_table_unload_helper(_ion_symbol_table* table, _ion_writer* writer);

// Properties.
ion_error_code ion_symbol_table_get_type(_ion_symbol_table* table, ION_SYMBOL_TABLE_TYPE* type);
ion_error_code ion_symbol_table_get_name(_ion_symbol_table* table, _ion_string* name);
ion_error_code ion_symbol_table_get_version(_ion_symbol_table* table, int32_t* version);
ion_error_code ion_symbol_table_is_locked(_ion_symbol_table* table, int* locked);
ion_error_code ion_symbol_table_get_imports(_ion_symbol_table* table, _ion_collection** imports);
ion_error_code ion_symbol_table_get_max_sid(_ion_symbol_table* table, int32_t* max_id);
ion_error_code ion_symbol_table_set_name(_ion_symbol_table* table, _ion_string* name);
ion_error_code ion_symbol_table_set_version(_ion_symbol_table* table, int32_t version);
ion_error_code ion_symbol_table_set_max_sid(_ion_symbol_table* table, int32_t max_id);
ion_error_code ion_symbol_table_lock(_ion_symbol_table* table);
ion_error_code _ion_symbol_table_get_type_helper(_ion_symbol_table* table,
                                                 ION_SYMBOL_TABLE_TYPE* type);
ion_error_code _ion_symbol_table_get_name_helper(_ion_symbol_table* table, _ion_string* name);
ion_error_code _ion_symbol_table_get_version_helper(_ion_symbol_table* table, int32_t* version);
ion_error_code _ion_symbol_table_is_locked_helper(_ion_symbol_table* table, int* locked);
ion_error_code _ion_symbol_table_get_imports_helper(_ion_symbol_table* table,
                                                    _ion_collection** imports);
ion_error_code _ion_symbol_table_get_max_sid_helper(_ion_symbol_table* table, int32_t* max_id);
ion_error_code _ion_symbol_table_set_name_helper(_ion_symbol_table* table, _ion_string* name);
ion_error_code _ion_symbol_table_set_version_helper(_ion_symbol_table* table, int32_t version);
ion_error_code _ion_symbol_table_set_max_sid_helper(_ion_symbol_table* table, int32_t max_id);
// Locking goes one way in this interface: no unlocking counterpart is declared.
ion_error_code _ion_symbol_table_lock_helper(_ion_symbol_table* table);

// Lookups.
ion_error_code ion_symbol_table_find_by_name(_ion_symbol_table* table, _ion_string* name,
                                             int32_t* sid);
ion_error_code ion_symbol_table_find_by_sid(_ion_symbol_table* table, int32_t sid,
                                            _ion_string** text);
ion_error_code ion_symbol_table_is_symbol_known(_ion_symbol_table* table, int32_t sid, int* known);
ion_error_code ion_symbol_table_get_symbol(_ion_symbol_table* table, int32_t sid,
                                           _ion_symbol** out);
ion_error_code ion_symbol_table_get_local_symbol(_ion_symbol_table* table, int32_t sid,
                                                 _ion_symbol** out);
// Gives back both the id and the symbol struct, while the public name lookup gives only the id.
ion_error_code _ion_symbol_table_local_find_by_name(_ion_symbol_table* table, _ion_string* name,
                                                    int32_t* sid, _ion_symbol** symbol);
ion_error_code _ion_symbol_table_local_find_by_sid(_ion_symbol_table* table, int32_t sid,
                                                   _ion_symbol** symbol);
ion_error_code _ion_symbol_table_find_by_sid_helper(_ion_symbol_table* table, int32_t sid,
                                                    _ion_string** text);
ion_error_code _ion_symbol_table_is_symbol_known_helper(_ion_symbol_table* table, int32_t sid,
                                                        int* known);
ion_error_code _ion_symbol_table_index_find_by_name_helper(_ion_symbol_table* table,
                                                           _ion_string* name, _ion_symbol** symbol);
ion_error_code _ion_symbol_table_index_find_by_sid_helper(_ion_symbol_table* table, int32_t sid,
                                                          _ion_symbol** symbol);

// Changes.
ion_error_code ion_symbol_table_add_symbol(_ion_symbol_table* table, _ion_string* text,
                                           int32_t* sid);
ion_error_code _ion_symbol_table_add_symbol_helper(_ion_symbol_table* table, _ion_string* text,
                                                   int32_t* sid);
ion_error_code ion_symbol_table_import_symbol_table(_ion_symbol_table* table,
                                                    _ion_symbol_table* imported);
ion_error_code _ion_symbol_table_import_symbol_table_helper(_ion_symbol_table* table,
                                                            _ion_symbol_table* imported);
ion_error_code ion_symbol_table_add_import(_ion_symbol_table* table, _ion_import* import);
// The catalog is an explicit argument here, whereas the public form takes only the table and the
// import.
ion_error_code _ion_symbol_table_add_import_helper(_ion_symbol_table* table, _ion_import* import,
                                                   _ion_catalog* catalog);
// The caller chooses the id and the defining table, which a symbol from an import needs: its id
// follows from the import's position and it belongs to another table.
ion_error_code _ion_symbol_table_add_symbol_and_sid_helper(_ion_symbol_table* table,
                                                           _ion_string* text, int32_t sid,
                                                           _ion_symbol_table* defining);
ion_error_code _ion_symbol_table_local_add_symbol_helper(_ion_symbol_table* table,
                                                         _ion_string* text, int32_t sid,
                                                         _ion_symbol_table* defining,
                                                         _ion_symbol** out);
// max_id is passed separately because an import may declare a different size from that of the
// table found. If it declares 50 and the table has 40 symbols, Ion still reserves 50 ids, leaving
// the last 10 without known text, so that later ids do not move.
ion_error_code _ion_symbol_table_local_incorporate_symbols(_ion_symbol_table* table,
                                                           _ion_symbol_table* imported,
                                                           int32_t max_id);
ion_error_code _ion_symbol_table_index_insert_helper(_ion_symbol_table* table, _ion_symbol* symbol);
ion_error_code _ion_symbol_table_index_remove_helper(_ion_symbol_table* table, _ion_symbol* symbol);
ion_error_code _ion_symbol_table_initialize_indices_helper(_ion_symbol_table* table);
// Keys and context are untyped so that a generic index can call this. It must agree with the hash
// function below: keys that compare equal have to hash equal, or lookups by name would miss
// entries.
int _ion_symbol_table_compare_fn(void* key1, void* key2, void* context);
int32_t _ion_symbol_table_hash_fn(void* key, void* context);

// Copy callbacks of cloning; the context is an _ion_symbol_table_copy_context.
typedef struct _ion_symbol_table_copy_context {
    _ion_symbol_table* source;
    _ion_symbol_table* copy;
} _ion_symbol_table_copy_context;

ion_error_code _ion_symbol_table_local_import_copy_same_owner(void* context, void* dst, void* src,
                                                              int32_t size);
ion_error_code _ion_symbol_table_local_import_copy_new_owner(void* context, void* dst, void* src,
                                                             int32_t size);
ion_error_code _ion_symbol_local_copy_same_owner(void* context, void* dst, void* src, int32_t size);
ion_error_code _ion_symbol_local_copy_new_owner(void* context, void* dst, void* src, int32_t size);

// Whether a symbol text must be written between single quotes in text Ion.
int _ion_symbol_needs_quotes_cstr_length(const char* text, int32_t length);
int _ion_symbol_needs_quotes_string(_ion_string* text);
// Takes no length, so the text must end in a zero byte; use the length form for text that may not.
int _ion_symbol_needs_quotes_cstr(const char* text);

#ifdef __cplusplus
}
#endif

#endif
