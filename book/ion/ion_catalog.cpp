// Catalogs of shared symbol tables.
#include "ion_catalog.h"

#include "ion_alloc.h"
#include "ion_helpers.h"
#include "ion_symbol_table.h"

namespace {

// The payload is itself a table pointer, so the payload address is a pointer to a pointer and is
// read through once.
_ion_symbol_table* table_of(_ion_collection_node* node) {
    return *static_cast<_ion_symbol_table**>(ION_COLLECTION_PAYLOAD(node));
}

// A table without a name matches nothing. The name argument is not checked here, so callers must
// pass a usable string.
bool same_name(_ion_symbol_table* t, _ion_string* name) {
    return t->name.value != nullptr && ion_string_is_equal(&t->name, name);
}

// The null test covers the system table, which is passed in straight from the catalog field.
bool is_match(_ion_symbol_table* t, _ion_string* name, int32_t version) {
    return t != nullptr && t->version == version && same_name(t, name);
}

// The rule for a table that is not of the requested version: below a requested version the
// highest wins; at or above it the lowest; version 0 or less asks for the highest.
bool replaces(int32_t requested, int32_t candidate, int32_t best) {
    // With version 3 requested and only 1 and 2 held, 2 wins; with only 4 and 5 held, 4 wins,
    // whichever was added first.
    if (requested < 1 || candidate < requested) return candidate > best;
    return candidate <= best;
}

}  // namespace

extern "C" {

// With no owner given, the catalog becomes its own owner, and the equality of c->owner and c is
// what close later tests. Otherwise it lives in the caller's owner and ends with it.
ion_error_code _ion_catalog_open_with_owner_helper(_ion_catalog** out, void* owner) {
    _ion_catalog* c;
    if (owner == nullptr) {
        c = static_cast<_ion_catalog*>(_ion_alloc_owner(sizeof(_ion_catalog)));
        owner = c;
    } else {
        c = static_cast<_ion_catalog*>(_ion_alloc_with_owner(owner, sizeof(_ion_catalog)));
    }
    if (c == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    c->owner = owner;
    ion_error_code err = _ion_symbol_table_get_system_symbol_helper(&c->system_symbol_table, 1);
    if (err != ION_OK) {
        // Only a self-owned catalog may be freed here; freeing a caller's owner would take
        // everything else allocated in it.
        if (owner == c) _ion_free_owner(c);
        return err;
    }
    // List nodes come from the same owner as the catalog, so they need no release of their own.
    // The result is handed out only after this last step, so a failed open leaves *out untouched.
    _ion_collection_initialize(owner, &c->table_list, sizeof(_ion_symbol_table*));
    *out = c;
    return ION_OK;
}

ion_error_code ion_catalog_open(_ion_catalog** out) {
    if (out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_catalog_open_with_owner_helper(out, nullptr);
}

// A null owner is accepted and gives the same self-owned catalog as ion_catalog_open.
ion_error_code ion_catalog_open_with_owner(_ion_catalog** out, void* owner) {
    if (out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_catalog_open_with_owner_helper(out, owner);
}

// The system table is not counted, so a newly opened catalog reports 0.
ion_error_code _ion_catalog_get_symbol_table_count_helper(_ion_catalog* c, int32_t* count) {
    *count = c->table_list.count;
    return ION_OK;
}

ion_error_code ion_catalog_get_symbol_table_count(_ion_catalog* c, int32_t* count) {
    if (c == nullptr || count == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_catalog_get_symbol_table_count_helper(c, count);
}

// Finding nothing is not an error: the result is ION_OK with *out null, so callers must test *out
// as well as the code. The system table is tried before the list.
ion_error_code _ion_catalog_find_symbol_table_helper(_ion_catalog* c, _ion_string* name,
                                                     int32_t version, _ion_symbol_table** out) {
    *out = nullptr;
    if (is_match(c->system_symbol_table, name, version)) {
        *out = c->system_symbol_table;
        return ION_OK;
    }
    for (_ion_collection_node* n = c->table_list.head; n != nullptr; n = n->next) {
        if (is_match(table_of(n), name, version)) {
            *out = table_of(n);
            break;
        }
    }
    return ION_OK;
}

// The name must have a non-null value here because the helper compares it without checking.
ion_error_code ion_catalog_find_symbol_table(_ion_catalog* c, _ion_string* name, int32_t version,
                                             _ion_symbol_table** out) {
    if (c == nullptr || name == nullptr || name->value == nullptr || out == nullptr) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    return _ion_catalog_find_symbol_table_helper(c, name, version, out);
}

ion_error_code _ion_catalog_find_best_match_helper(_ion_catalog* c, _ion_string* name,
                                                   int32_t version, _ion_symbol_table** out) {
    // A table of exactly the name and version is always the answer.
    ion_error_code err = _ion_catalog_find_symbol_table_helper(c, name, version, out);
    // Past this point no held table has the exact version, so the loop only has to rank the
    // others.
    if (err != ION_OK || *out != nullptr) return err;
    _ion_symbol_table* best = nullptr;
    // The system table is not in this list, so it can be returned only for its exact version, by
    // the lookup above.
    for (_ion_collection_node* n = c->table_list.head; n != nullptr; n = n->next) {
        _ion_symbol_table* t = table_of(n);
        if (!same_name(t, name)) continue;
        // The first table of the right name is taken whatever its version, so *out ends up null
        // only when the list has no table of that name.
        if (best == nullptr || replaces(version, t->version, best->version)) best = t;
    }
    *out = best;
    return ION_OK;
}

ion_error_code ion_catalog_find_best_match(_ion_catalog* c, _ion_string* name, int32_t version,
                                           _ion_symbol_table** out) {
    if (c == nullptr || name == nullptr || name->value == nullptr || out == nullptr) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    return _ion_catalog_find_best_match_helper(c, name, version, out);
}

ion_error_code _ion_catalog_add_symbol_table_helper(_ion_catalog* c, _ion_symbol_table* table) {
    _ion_symbol_table* present = nullptr;
    // The returned code can be ignored because this helper always gives ION_OK; the answer is in
    // present.
    _ion_catalog_find_symbol_table_helper(c, &table->name, table->version, &present);
    // Adding a name and version already held succeeds without change, and the earlier table stays.
    // This keeps name and version pairs unique at the time of adding.
    if (present != nullptr) return ION_OK;
    // A table of another owner could be freed while the catalog still points to it, so a clone in
    // the catalog's owner is stored instead. Lookups then return the clone, not the caller's
    // pointer.
    if (table->owner != c->owner) {
        _ion_symbol_table* copy = nullptr;
        ion_error_code err = _ion_symbol_table_clone_with_owner_helper(&copy, table, c->owner,
                                                                       table->system_symbol_table);
        if (err != ION_OK) return err;
        table = copy;
    }
    // The slot is appended only after cloning has succeeded, so a failed clone leaves no node with
    // an unset payload in the list.
    auto* slot = static_cast<_ion_symbol_table**>(_ion_collection_append(&c->table_list));
    if (slot == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    *slot = table;
    // After cloning, table is the copy, so the caller's own table does not get this link.
    table->catalog = c;
    return ION_OK;
}

ion_error_code ion_catalog_add_symbol_table(_ion_catalog* c, _ion_symbol_table* table) {
    if (c == nullptr || table == nullptr || table->name.value == nullptr) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    return _ion_catalog_add_symbol_table_helper(c, table);
}

// A table of the catalog's owner was stored as it is and can be found by address. One of another
// owner was stored as a clone at a different address, so it is matched by name and version. A
// table not found is still ION_OK.
ion_error_code _ion_catalog_release_symbol_table_helper(_ion_catalog* c, _ion_symbol_table* table) {
    bool by_identity = table->owner == c->owner;
    for (_ion_collection_node* n = c->table_list.head; n != nullptr; n = n->next) {
        _ion_symbol_table* t = table_of(n);
        bool hit = by_identity ? t == table
                               : (t->version == table->version && table->name.value != nullptr &&
                                  same_name(t, &table->name));
        if (hit) {
            // Only the list node is released; the table's memory stays with its owner.
            _ion_collection_remove_node_helper(&c->table_list, n);
            // The loop must stop here, since removal makes n->next point into the free list.
            break;
        }
    }
    return ION_OK;
}

ion_error_code ion_catalog_release_symbol_table(_ion_catalog* c, _ion_symbol_table* table) {
    if (c == nullptr || table == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_catalog_release_symbol_table_helper(c, table);
}

// A catalog in a caller's owner is left as it is, to go when that owner is freed. A self-owned one
// is gone after this call, with its nodes and clones.
ion_error_code _ion_catalog_close_helper(_ion_catalog* c) {
    if (c->owner == c) _ion_free_owner(c);
    return ION_OK;
}

ion_error_code ion_catalog_close(_ion_catalog* c) {
    if (c == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_catalog_close_helper(c);
}

}  // extern "C"
