// Writes a symbol table as the Ion value a reader loads back: an annotated struct with
// its name, version, max_id, imports and its own symbols.
#include "ion_helpers.h"
#include "ion_symbol_table.h"
#include "ion_writer.h"

namespace {

// Leaves the enclosing function at the first error, with any container it started still open. The
// do-while makes it a single statement, so it can follow an if without braces.
#define UNLOAD_TRY(call)                 \
    do {                                 \
        ion_error_code err_ = (call);    \
        if (err_ != ION_OK) return err_; \
    } while (0)

// The field id has to be written before its value, as the writer attaches it to the value that
// follows.
ion_error_code write_int_field(_ion_writer* w, int32_t field, int64_t value) {
    UNLOAD_TRY(ion_writer_write_field_sid(w, field));
    return ion_writer_write_int64(w, value);
}

ion_error_code write_string_field(_ion_writer* w, int32_t field, _ion_string* text) {
    UNLOAD_TRY(ion_writer_write_field_sid(w, field));
    return ion_writer_write_string(w, text);
}

// Writes only the fields that are set. A version or max_id of zero must be left out because the
// loader rejects non-positive numbers in an import.
ion_error_code write_import(_ion_writer* w, _ion_import* import) {
    UNLOAD_TRY(ion_writer_start_container(w, tid_STRUCT));
    if (!ion_string_is_null(&import->name)) {
        UNLOAD_TRY(write_string_field(w, ION_SYS_SID_NAME, &import->name));
    }
    if (import->version > 0) UNLOAD_TRY(write_int_field(w, ION_SYS_SID_VERSION, import->version));
    if (import->max_id > 0) UNLOAD_TRY(write_int_field(w, ION_SYS_SID_MAX_ID, import->max_id));
    return ion_writer_finish_container(w);
}

ion_error_code write_imports(_ion_writer* w, _ion_symbol_table* t) {
    // With no imports the field is left out entirely, not written as an empty list.
    if (t->import_list.count == 0) return ION_OK;
    UNLOAD_TRY(ion_writer_write_field_sid(w, ION_SYS_SID_IMPORTS));
    UNLOAD_TRY(ion_writer_start_container(w, tid_LIST));
    for (_ion_collection_node* n = t->import_list.head; n != nullptr; n = n->next) {
        UNLOAD_TRY(write_import(w, static_cast<_ion_import*>(ION_COLLECTION_PAYLOAD(n))));
    }
    return ion_writer_finish_container(w);
}

// Only the symbols this table defines itself; imported ones are named by the imports.
ion_error_code write_own_symbols(_ion_writer* w, _ion_symbol_table* t) {
    bool started = false;
    for (_ion_collection_node* n = t->symbols.head; n != nullptr; n = n->next) {
        auto* symbol = static_cast<_ion_symbol*>(ION_COLLECTION_PAYLOAD(n));
        // Tells own symbols from imported ones by the defining table, not by the id.
        if (symbol->psymtab != t) continue;
        // The field and its list are opened at the first own symbol, so a table without any writes
        // no symbols field.
        if (!started) {
            UNLOAD_TRY(ion_writer_write_field_sid(w, ION_SYS_SID_SYMBOLS));
            UNLOAD_TRY(ion_writer_start_container(w, tid_LIST));
            started = true;
        }
        // Only the text is written, not the id. The loader numbers list entries in order after
        // max_id, so the order of this walk decides the ids on reading.
        UNLOAD_TRY(ion_writer_write_string(w, &symbol->value));
    }
    return started ? ion_writer_finish_container(w) : ION_OK;
}

}  // namespace

extern "C" {

ion_error_code _ion_symbol_table_unload_helper(_ion_symbol_table* table, _ion_writer* writer) {
    ION_SYMBOL_TABLE_TYPE type = ist_EMPTY;
    // The type picks the annotation, which must be added before the struct starts. The loader
    // needs one of the two to accept the struct as a symbol table; any other type is written
    // without one.
    UNLOAD_TRY(_ion_symbol_table_get_type_helper(table, &type));
    if (type == ist_LOCAL) {
        UNLOAD_TRY(ion_writer_add_annotation_sid(writer, ION_SYS_SID_SYMBOL_TABLE));
    } else if (type == ist_SHARED || type == ist_SYSTEM) {
        UNLOAD_TRY(ion_writer_add_annotation_sid(writer, ION_SYS_SID_SHARED_SYMBOL_TABLE));
    }
    UNLOAD_TRY(ion_writer_start_container(writer, tid_STRUCT));
    if (!ion_string_is_null(&table->name)) {
        UNLOAD_TRY(write_string_field(writer, ION_SYS_SID_NAME, &table->name));
    }
    if (table->version > 0) UNLOAD_TRY(write_int_field(writer, ION_SYS_SID_VERSION, table->version));
    // A shared table leaves max_id out, and the loader then takes it from the symbols it numbers.
    if (table->max_id > 0 && type != ist_SHARED) {
        UNLOAD_TRY(write_int_field(writer, ION_SYS_SID_MAX_ID, table->max_id));
    }
    UNLOAD_TRY(write_imports(writer, table));
    UNLOAD_TRY(write_own_symbols(writer, table));
    return ion_writer_finish_container(writer);
}

ion_error_code ion_symbol_table_unload(_ion_symbol_table* table, _ion_writer* writer) {
    // Tested first, so when both arguments are null the caller gets the null writer error.
    if (writer == nullptr) return ion::fail(ION_ERR_NULL_WRITER);
    if (table == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_unload_helper(table, writer);
}

}  // extern "C"
