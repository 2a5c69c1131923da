// An Ion symbol table written as an Ion value.
#include "ionsdk/SymbolTableIon.h"

namespace ionsdk {

namespace {

// Turns a symbol table into one Ion struct: an annotation, then name, version and highest id, then
// the imports, then the table's own symbols. Field names are written as system symbol ids, so they
// need no entries in a user table. The error code is carried from step to step, and the first
// failure skips the rest, leaving opened containers unfinished for the caller that closes the
// writer. This helper serves both the table and its imports and omits parts that are null or not
// positive.
ion_error_code writeNameVersionMax(_ion_writer* w, _ion_string const& name, int32_t version,
                                   int32_t maxId) {
    ion_error_code err = 0;
    if (name.value != nullptr) {
        _ion_string text = name;
        err = ion_writer_write_field_sid(w, ION_SYS_SID_NAME);
        if (err == 0) err = ion_writer_write_string(w, &text);
    }
    if (err == 0 && version > 0) {
        err = ion_writer_write_field_sid(w, ION_SYS_SID_VERSION);
        if (err == 0) err = ion_writer_write_int64(w, version);
    }
    if (err == 0 && maxId > 0) {
        err = ion_writer_write_field_sid(w, ION_SYS_SID_MAX_ID);
        if (err == 0) err = ion_writer_write_int64(w, maxId);
    }
    return err;
}

ion_error_code writeImports(_ion_symbol_table* table, _ion_writer* w) {
    // Without imports the whole field is left out instead of writing an empty list.
    if (table->import_list.count <= 0) return 0;
    ion_error_code err = ion_writer_write_field_sid(w, ION_SYS_SID_IMPORTS);
    if (err == 0) err = ion_writer_start_container(w, tid_LIST);
    for (_ion_collection_node* n = table->import_list.head; err == 0 && n != nullptr; n = n->next) {
        auto* import = static_cast<_ion_import*>(ION_COLLECTION_PAYLOAD(n));
        err = ion_writer_start_container(w, tid_STRUCT);
        // The highest id tells a reader how many ids to reserve for the import: behind the nine
        // system symbols, a first import with 100 takes ids 10 to 109, and the next symbol is 110.
        if (err == 0) err = writeNameVersionMax(w, import->name, import->version, import->max_id);
        if (err == 0) err = ion_writer_finish_container(w);
    }
    if (err == 0) err = ion_writer_finish_container(w);
    return err;
}

ion_error_code writeOwnSymbols(_ion_symbol_table* table, _ion_writer* w) {
    bool any = false;
    // The list may hold symbols that belong to other tables, so a first pass looks for one of this
    // table's own; with none, the field is omitted.
    for (_ion_collection_node* n = table->symbols.head; n != nullptr && !any; n = n->next) {
        any = static_cast<_ion_symbol*>(ION_COLLECTION_PAYLOAD(n))->psymtab == table;
    }
    if (!any) return 0;
    ion_error_code err = ion_writer_write_field_sid(w, ION_SYS_SID_SYMBOLS);
    if (err == 0) err = ion_writer_start_container(w, tid_LIST);
    for (_ion_collection_node* n = table->symbols.head; err == 0 && n != nullptr; n = n->next) {
        auto* symbol = static_cast<_ion_symbol*>(ION_COLLECTION_PAYLOAD(n));
        // Only own symbols are written, in list order, because a reader derives their ids from
        // their position.
        if (symbol->psymtab != table) continue;
        _ion_string text = symbol->value;
        err = ion_writer_write_string(w, &text);
    }
    if (err == 0) err = ion_writer_finish_container(w);
    return err;
}

}  // namespace

ion_error_code writeIonSymbolTable(_ion_symbol_table* table, _ion_writer* writer) {
    if (table == nullptr || writer == nullptr) return ION_ERR_INVALID_ARG;
    ION_SYMBOL_TABLE_TYPE type = ist_EMPTY;
    ion_error_code err = ion_symbol_table_get_type(table, &type);
    if (err != 0) return err;
    // Local and shared tables differ by this annotation, which must precede the struct. Any type
    // not named here gives a struct without annotation.
    if (type == ist_LOCAL) {
        err = ion_writer_add_annotation_sid(writer, ION_SYS_SID_SYMBOL_TABLE);
    } else if (type == ist_SHARED || type == ist_SYSTEM) {
        err = ion_writer_add_annotation_sid(writer, ION_SYS_SID_SHARED_SYMBOL_TABLE);
    }
    if (err == 0) err = ion_writer_start_container(writer, tid_STRUCT);
    if (err == 0) {
        // A shared table passes 0, which makes the helper leave out the highest id; the other
        // types write theirs when it is above 0.
        err = writeNameVersionMax(writer, table->name, table->version,
                                  type == ist_SHARED ? 0 : table->max_id);
    }
    if (err == 0) err = writeImports(table, writer);
    if (err == 0) err = writeOwnSymbols(table, writer);
    if (err == 0) err = ion_writer_finish_container(writer);
    return err;
}

}  // namespace ionsdk
