// Reading a symbol table from a reader's current value.
#include "ion_alloc.h"
#include "ion_helpers.h"
#include "ion_reader.h"
#include "ion_symbol_table.h"

namespace {

// What the fields of a shared table say, applied after the struct is read.
struct Pending {
    // Keeps its null value until a non-empty name is read, and reaches the table only when the
    // table is shared.
    _ion_string name{0, nullptr};
    // Stored as read, even if zero or negative; the load helper then turns anything below 1 into
    // version 1.
    int32_t version = 0;
    // Zero means that no limit was declared.
    int32_t max_id = 0;
    // Set by the first non-null integer max_id, so later ones are passed over rather than rejected
    // or applied.
    bool max_id_seen = false;
};

// Turns the reader's int flag into a bool. The result is written even when the call fails, so
// callers test the error before looking at it.
ion_error_code symbol_table_load_is_null(_ion_reader* r, bool* null) {
    int flag = 0;
    ion_error_code err = ion_reader_is_null(r, &flag);
    *null = flag != 0;
    return err;
}

// Rejects zero and negatives as an invalid symbol table. On failure the target is left untouched,
// so it keeps the value it had before.
ion_error_code read_positive_int(_ion_reader* r, int32_t* value) {
    int32_t v = 0;
    ion_error_code err = ion_reader_read_int32(r, &v);
    if (err != ION_OK) return err;
    if (v <= 0) return ion::fail(ION_ERR_INVALID_SYMBOL_TABLE);
    *value = v;
    return ION_OK;
}

// Appends the import entry first and fills it in place, so an error part way leaves a partly
// filled entry in the list and the reader inside the struct. The caller must have the reader on a
// non-null struct.
ion_error_code load_import(_ion_reader* r, _ion_symbol_table* t) {
    auto* import = static_cast<_ion_import*>(_ion_collection_append(&t->import_list));
    if (import == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    bool has_name = false, has_version = false, has_max_id = false;
    ion_error_code err = ion_reader_step_in(r);
    if (err != ION_OK) return err;
    for (;;) {
        ION_TYPE type = tid_none;
        err = ion_reader_next(r, &type);
        if (err != ION_OK) return err;
        if (type == tid_EOF) break;
        bool null = false;
        err = symbol_table_load_is_null(r, &null);
        if (err != ION_OK) return err;
        // Skipped before the duplicate flags are touched, so a null name followed by a real one is
        // not a duplicate.
        if (null) continue;
        int32_t field = 0;
        ion_reader_get_field_sid(r, &field);
        if (field == ION_SYS_SID_NAME && type == tid_STRING) {
            // A repeated name is an error here, whereas in load_fields a later non-empty name
            // replaces the earlier one.
            if (has_name) return ion::fail(ION_ERR_INVALID_SYMBOL_TABLE);
            _ion_string text;
            err = ion_reader_read_string(r, &text);
            // The text is copied into the table's owner, so the import's name does not depend on
            // the reader's storage.
            if (err == ION_OK) err = ion_string_copy_to_owner(t->owner, &import->name, &text);
            if (err != ION_OK) return err;
            has_name = true;
        } else if ((field == ION_SYS_SID_VERSION || field == ION_SYS_SID_MAX_ID) &&
                   type == tid_INT) {
            // A reference to the matching flag lets version and max_id share one branch. It is set
            // only once the value has been read and accepted.
            bool& seen = field == ION_SYS_SID_VERSION ? has_version : has_max_id;
            if (seen) return ion::fail(ION_ERR_INVALID_SYMBOL_TABLE);
            err = read_positive_int(
                r, field == ION_SYS_SID_VERSION ? &import->version : &import->max_id);
            if (err != ION_OK) return err;
            seen = true;
        }
    }
    return ion_reader_step_out(r);
}

// Keeps the imports in list order. Nulls and values that are not structs are stepped over: [5,
// {name:"a"}] appends one import.
ion_error_code load_import_list(_ion_reader* r, _ion_symbol_table* t) {
    ion_error_code err = ion_reader_step_in(r);
    if (err != ION_OK) return err;
    for (;;) {
        ION_TYPE type = tid_none;
        err = ion_reader_next(r, &type);
        if (err != ION_OK) return err;
        if (type == tid_EOF) break;
        bool null = false;
        err = symbol_table_load_is_null(r, &null);
        if (err != ION_OK) return err;
        if (type != tid_STRUCT || null) continue;
        err = load_import(r, t);
        if (err != ION_OK) return err;
    }
    return ion_reader_step_out(r);
}

// Appends one symbol per string; `by_field` takes each string's field id as its symbol id.
ion_error_code load_symbols(_ion_reader* r, _ion_symbol_table* t, bool by_field, int32_t* loaded) {
    ion_error_code err = ion_reader_step_in(r);
    if (err != ION_OK) return err;
    for (;;) {
        ION_TYPE type = tid_none;
        err = ion_reader_next(r, &type);
        if (err != ION_OK) return err;
        if (type == tid_EOF) break;
        bool null = false;
        err = symbol_table_load_is_null(r, &null);
        if (err != ION_OK) return err;
        if (type != tid_STRING || null) continue;
        // Zero marks a symbol that has no id yet, which is what assign_ids looks for later.
        int32_t sid = 0;
        if (by_field) ion_reader_get_field_sid(r, &sid);
        _ion_string text;
        err = ion_reader_read_string(r, &text);
        if (err != ION_OK) return err;
        // A negative field id is passed as zero, so that symbol is numbered later like one from a
        // list.
        err = _ion_symbol_table_local_add_symbol_helper(t, &text, sid < 0 ? 0 : sid, nullptr,
                                                        nullptr);
        if (err != ION_OK) return err;
        (*loaded)++;
    }
    return ion_reader_step_out(r);
}

// Dispatches on field id and value type together, so a known field of the wrong type is ignored.
// It returns at the end of the struct with the reader still inside; the caller steps out.
ion_error_code load_fields(_ion_reader* r, _ion_symbol_table* t, bool shared, Pending* pending,
                           int32_t* loaded) {
    for (;;) {
        ION_TYPE type = tid_none;
        ion_error_code err = ion_reader_next(r, &type);
        if (err != ION_OK) return err;
        if (type == tid_EOF) return ION_OK;
        bool null = false;
        err = symbol_table_load_is_null(r, &null);
        if (err != ION_OK) return err;
        if (null) continue;
        int32_t field = 0;
        ion_reader_get_field_sid(r, &field);
        if (shared && field == ION_SYS_SID_NAME && type == tid_STRING) {
            _ion_string text;
            err = ion_reader_read_string(r, &text);
            if (err != ION_OK) return err;
            // An empty name is ignored and does not overwrite a name read earlier.
            if (text.length > 0) {
                err = ion_string_copy_to_owner(t->owner, &pending->name, &text);
                if (err != ION_OK) return err;
            }
        } else if (shared && field == ION_SYS_SID_VERSION && type == tid_INT) {
            err = ion_reader_read_int32(r, &pending->version);
        } else if (field == ION_SYS_SID_IMPORTS && type == tid_LIST) {
            err = load_import_list(r, t);
        } else if (field == ION_SYS_SID_SYMBOLS && (type == tid_LIST || type == tid_STRUCT)) {
            // A struct supplies explicit ids through its field ids; a list leaves them to
            // assign_ids.
            err = load_symbols(r, t, type == tid_STRUCT, loaded);
        } else if (shared && field == ION_SYS_SID_MAX_ID && type == tid_INT &&
                   !pending->max_id_seen) {
            err = read_positive_int(r, &pending->max_id);
            pending->max_id_seen = true;
        }
        // Catches failures from the branches that only set err; when no branch matched, err is
        // still ION_OK.
        if (err != ION_OK) return err;
    }
}

// Symbols loaded without an id take the ids after max_id, in order, as the table's own.
ion_error_code assign_ids(_ion_symbol_table* t) {
    for (_ion_collection_node* n = t->symbols.head; n != nullptr; n = n->next) {
        auto* s = static_cast<_ion_symbol*>(ION_COLLECTION_PAYLOAD(n));
        // An id that is already set, such as one taken from a field id, is kept, and its psymtab
        // is left alone.
        if (s->sid != 0) continue;
        // Tested before the increment, which would otherwise overflow a signed integer.
        if (t->max_id >= INT32_MAX) return ion::fail(ION_ERR_INVALID_SYMBOL_TABLE);
        // With max_id at 9, the first unnumbered symbol gets 10 and max_id becomes 10, so the next
        // one gets 11.
        s->sid = ++t->max_id;
        s->psymtab = t;
    }
    return ION_OK;
}

}  // namespace

extern "C" {

ion_error_code _ion_symbol_table_load_helper(_ion_reader* r, void* owner, _ion_symbol_table* system,
                                             _ion_symbol_table** out) {
    if (r == nullptr || owner == nullptr || out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    ION_TYPE type = tid_none;
    ion_error_code err = ion_reader_get_type(r, &type);
    if (err != ION_OK) return err;
    int is_shared = 0, is_local = 0;
    _ion_reader_has_annotation_sid_helper(r, ION_SYS_SID_SHARED_SYMBOL_TABLE, &is_shared);
    _ion_reader_has_annotation_sid_helper(r, ION_SYS_SID_SYMBOL_TABLE, &is_local);
    if (type != tid_STRUCT || (!is_shared && !is_local))
        return ion::fail(ION_ERR_NOT_A_SYMBOL_TABLE);
    // When both annotations are present, the table is treated as shared.
    bool shared = is_shared != 0;
    _ion_symbol_table* t = nullptr;
    err = _ion_symbol_table_open_helper(&t, owner, shared ? nullptr : system);
    if (err != ION_OK) return err;
    if (shared) t->system_symbol_table = system;
    Pending pending;
    int32_t loaded = 0;
    err = ion_reader_step_in(r);
    // Each step runs only if the one before succeeded, so the reader steps out only after the
    // whole struct was consumed.
    if (err == ION_OK) err = load_fields(r, t, shared, &pending, &loaded);
    if (err == ION_OK) err = ion_reader_step_out(r);
    if (err != ION_OK) return err;
    if (!shared) {
        _ion_catalog* catalog = nullptr;
        ion_reader_get_catalog(r, &catalog);
        // Imports are added once the struct is fully read, so the order of its fields does not
        // matter, and before assign_ids, which numbers from max_id as it stands then. A shared
        // table only keeps its imports listed.
        for (_ion_collection_node* n = t->import_list.head; n != nullptr; n = n->next) {
            err = _ion_symbol_table_add_import_helper(
                t, static_cast<_ion_import*>(ION_COLLECTION_PAYLOAD(n)), catalog);
            if (err != ION_OK) return err;
        }
    }
    if (loaded > 0) {
        t->has_local_symbols = 1;
        err = assign_ids(t);
        if (err != ION_OK) return err;
    }
    if (shared) {
        t->version = pending.version > 0 ? pending.version : 1;
        // A declared max_id can lower the table's but not raise it: with ids up to 12, a declared
        // 10 gives 10 and a declared 20 leaves 12.
        if (pending.max_id > 0 && pending.max_id < t->max_id) t->max_id = pending.max_id;
        t->name = pending.name;
    }
    // Indices are built last, when ids and max_id are final; the caller's pointer is set only
    // after this succeeds.
    err = _ion_symbol_table_initialize_indices_helper(t);
    if (err != ION_OK) return err;
    *out = t;
    return ION_OK;
}

ion_error_code ion_symbol_table_load(_ion_reader* r, void* owner, _ion_symbol_table** out) {
    // Checked here as well as in the helper, so bad arguments do not cause the system table to be
    // built.
    if (r == nullptr || owner == nullptr || out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    _ion_symbol_table* system = nullptr;
    ion_error_code err = _ion_symbol_table_get_system_symbol_helper(&system, 1);
    if (err != ION_OK) return err;
    return _ion_symbol_table_load_helper(r, owner, system, out);
}

}  // extern "C"
