// Symbol tables: creation, properties, lookups by text and id, and adding symbols and imports.
#include "ion_symbol_table.h"

#include <cstring>

#include "ion_alloc.h"
#include "ion_catalog.h"
#include "ion_helpers.h"
#include "ion_utf8.h"

namespace {

// Maps symbol texts to ids and ids to texts. A table keeps its symbols in a list and, once it is
// large or locked, also in two indices, by_name and by_id; lookups use the indices when they exist
// and walk the list otherwise. Where a public function has a _helper twin, the public one checks
// the arguments and the helper does the work. New symbols pass through
// _ion_symbol_table_local_add_symbol_helper, which keeps the list, max_id and indices in step. It
// does not check the lock, so its callers must.
constexpr int32_t kMinIndexSlots = 15;

// index_top doubles as the "built" mark: building the indices sets it to 14 or more.
bool has_indices(const _ion_symbol_table* t) {
    return t->index_top > 0;
}

// Treats a missing string, the null string and the empty string alike; the public functions refuse
// them as names.
bool is_empty_text(const _ion_string* s) {
    return s == nullptr || s->value == nullptr || s->length <= 0;
}

// The id array is dense while ids stay close to the number of symbols; ids that an import
// reserved without symbols must not make it huge, so beyond this many slots lookups by id
// walk the list instead.
int64_t dense_slot_limit(const _ion_symbol_table* t) {
    // With 100 symbols the limit is 1224 slots, so ids above 1223 are found by walking the list.
    int64_t limit = 2 * static_cast<int64_t>(t->symbols.count) + 1024;
    return limit < kMinIndexSlots ? kMinIndexSlots : limit;
}

_ion_symbol* symbol_of(_ion_collection_node* node) {
    return static_cast<_ion_symbol*>(ION_COLLECTION_PAYLOAD(node));
}

// The first match wins, so of two symbols with the same text the one added earlier is found.
_ion_symbol* list_find_by_name(_ion_symbol_table* t, _ion_string* name) {
    for (_ion_collection_node* n = t->symbols.head; n != nullptr; n = n->next) {
        _ion_symbol* s = symbol_of(n);
        // Symbols without text are skipped, because the comparison would take a null string for
        // equal to an empty name.
        if (s->value.value != nullptr && ion_string_is_equal(&s->value, name)) return s;
    }
    return nullptr;
}

_ion_symbol* list_find_by_sid(_ion_symbol_table* t, int32_t sid) {
    for (_ion_collection_node* n = t->symbols.head; n != nullptr; n = n->next) {
        if (symbol_of(n)->sid == sid) return symbol_of(n);
    }
    return nullptr;
}

// Called from lookups, so a lookup may allocate memory and change the table. The test is on
// max_id, not on the number of symbols: 15 still uses the list, 16 builds the indices.
ion_error_code build_indices_if_large(_ion_symbol_table* t) {
    if (has_indices(t) || t->max_id <= kMinIndexSlots) return ION_OK;
    return _ion_symbol_table_initialize_indices_helper(t);
}

// "$" followed by decimal digits names an id directly; anything else, or an id beyond
// 32 bits, names nothing.
int32_t dollar_digits_sid(const _ion_string* name) {
    // "$12" gives 12 and "$007" gives 7. The result 0 means no id, which is also what "$0" gives.
    if (name->length <= 1 || name->value[0] != '$') return 0;
    int64_t value = 0;
    for (int32_t i = 1; i < name->length; i++) {
        uint8_t c = name->value[i];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the name is.
        if (value > INT32_MAX) return 0;
    }
    return static_cast<int32_t>(value);
}

// The reverse of dollar_digits_sid: id 12 becomes "$12". Each call allocates a new string from the
// table's owner, and it lives as long as that owner.
ion_error_code make_dollar_text(_ion_symbol_table* t, int32_t sid, _ion_string** text) {
    // Room for the dollar sign, ten digits and the terminator, which is 12 bytes for the largest
    // id.
    char digits[16];
    digits[0] = '$';
    if (_ion_itoa_10(sid, digits + 1, sizeof(digits) - 1) == nullptr) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    auto* s = static_cast<_ion_string*>(_ion_alloc_with_owner(t->owner, sizeof(_ion_string)));
    if (s == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    _ion_string source;
    ion_string_assign_cstr(&source, digits, static_cast<int32_t>(std::strlen(digits)));
    // The source points into the local digit buffer, so its bytes must be copied before returning.
    ion_error_code err = ion_string_copy_to_owner(t->owner, s, &source);
    if (err != ION_OK) return err;
    *text = s;
    return ION_OK;
}

void initialize_record(_ion_symbol_table* t, void* owner, _ion_symbol_table* system) {
    t->owner = owner;
    t->system_symbol_table = system;
    // Appended elements are cast to _ion_import and _ion_symbol, so the sizes given here must
    // match those types.
    _ion_collection_initialize(owner, &t->import_list, sizeof(_ion_import));
    _ion_collection_initialize(owner, &t->symbols, sizeof(_ion_symbol));
}

}  // namespace

extern "C" {

const char* ion_symbol_table_type_to_str(ION_SYMBOL_TABLE_TYPE type) {
    switch (type) {
        case ist_EMPTY:
            return "ist_EMPTY";
        case ist_LOCAL:
            return "ist_LOCAL";
        case ist_SHARED:
            return "ist_SHARED";
        case ist_SYSTEM:
            return "ist_SYSTEM";
        default:
            return _ion_hack_bad_value_to_str(type, "Bad ION_SYMBOL_TABLE_TYPE");
    }
}

// Creation and lifetime.

ion_error_code _ion_symbol_table_open_helper(_ion_symbol_table** out, void* owner,
                                             _ion_symbol_table* system) {
    if (out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    _ion_symbol_table* t;
    // Without an owner the table becomes its own, which is how the close function later knows that
    // it may free it.
    if (owner == nullptr) {
        t = static_cast<_ion_symbol_table*>(_ion_alloc_owner(sizeof(_ion_symbol_table)));
        owner = t;
    } else {
        t = static_cast<_ion_symbol_table*>(
            _ion_alloc_with_owner(owner, sizeof(_ion_symbol_table)));
    }
    if (t == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    initialize_record(t, owner, system);
    // The system symbols go in first, so symbols added later get ids after them. They keep their
    // defining table, so has_local_symbols stays unset and imports are still possible.
    if (system != nullptr) {
        ion_error_code err = _ion_symbol_table_local_incorporate_symbols(t, system, system->max_id);
        if (err != ION_OK) {
            // A table on someone else's owner cannot be freed alone; its memory stays with that
            // owner.
            if (owner == t) _ion_free_owner(t);
            return err;
        }
    }
    *out = t;
    return ION_OK;
}

ion_error_code ion_symbol_table_open(_ion_symbol_table** out, void* owner) {
    if (out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    _ion_symbol_table* system = nullptr;
    ion_error_code err = _ion_symbol_table_get_system_symbol_helper(&system, 1);
    if (err != ION_OK) return err;
    return _ion_symbol_table_open_helper(out, owner, system);
}

ion_error_code _ion_symbol_table_close_helper(_ion_symbol_table* table) {
    _ion_symbol_table* system = nullptr;
    _ion_symbol_table_get_system_symbol_helper(&system, 1);
    if (table == system) return ION_OK;  // lives in static memory for the whole process
    // The catalog must let go of the table before its memory is freed. If that fails, the table
    // stays open and attached.
    if (table->catalog != nullptr) {
        ion_error_code err = _ion_catalog_release_symbol_table_helper(table->catalog, table);
        if (err != ION_OK) return err;
        table->catalog = nullptr;
    }
    // A table with another owner is freed together with that owner, not here.
    if (table->owner == table) _ion_free_owner(table);
    return ION_OK;
}

ion_error_code ion_symbol_table_close(_ion_symbol_table* table) {
    if (table == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_close_helper(table);
}

// Properties.

ion_error_code _ion_symbol_table_get_type_helper(_ion_symbol_table* t,
                                                 ION_SYMBOL_TABLE_TYPE* type) {
    // A table without a name is local. The name ION_SYMBOL_VTM_STRING means the system table at
    // version 1; at another version the table counts as shared.
    if (t->name.value == nullptr) {
        *type = ist_LOCAL;
    } else if (t->version != 1) {
        *type = ist_SHARED;
    } else {
        *type = ion_string_is_equal(&t->name, &ION_SYMBOL_VTM_STRING) ? ist_SYSTEM : ist_SHARED;
    }
    return ION_OK;
}

ion_error_code _ion_symbol_table_get_name_helper(_ion_symbol_table* t, _ion_string* name) {
    // Copies the pointer and not the bytes, which still belong to the table's owner.
    ion_string_assign(name, &t->name);
    return ION_OK;
}

ion_error_code _ion_symbol_table_get_version_helper(_ion_symbol_table* t, int32_t* version) {
    *version = t->version;
    return ION_OK;
}

ion_error_code _ion_symbol_table_is_locked_helper(_ion_symbol_table* t, int* locked) {
    *locked = t->is_locked;
    return ION_OK;
}

ion_error_code _ion_symbol_table_get_imports_helper(_ion_symbol_table* t, _ion_collection** out) {
    *out = &t->import_list;
    return ION_OK;
}

ion_error_code _ion_symbol_table_get_max_sid_helper(_ion_symbol_table* t, int32_t* max_id) {
    // A table with no ids of its own answers with the system table's maximum.
    if (t->max_id < 1 && t->system_symbol_table != nullptr) {
        *max_id = t->system_symbol_table->max_id;
    } else {
        *max_id = t->max_id;
    }
    return ION_OK;
}

ion_error_code _ion_symbol_table_set_name_helper(_ion_symbol_table* t, _ion_string* name) {
    if (t->is_locked) return ion::fail(ION_ERR_SYMBOL_TABLE_LOCKED);
    // Copied to a local first: a failed copy sets its destination to the null string, which would
    // otherwise wipe the present name and make the table look local.
    _ion_string copy;
    ion_error_code err = ion_string_copy_to_owner(t->owner, &copy, name);
    if (err != ION_OK) return err;
    t->name = copy;
    return ION_OK;
}

ion_error_code _ion_symbol_table_set_version_helper(_ion_symbol_table* t, int32_t version) {
    if (t->is_locked) return ion::fail(ION_ERR_SYMBOL_TABLE_LOCKED);
    t->version = version;
    return ION_OK;
}

// Changes the number and not the symbols. Raising it to 20 reserves the ids up to there, and the
// next added symbol gets 21.
ion_error_code _ion_symbol_table_set_max_sid_helper(_ion_symbol_table* t, int32_t max_id) {
    if (t->is_locked) return ion::fail(ION_ERR_SYMBOL_TABLE_LOCKED);
    t->max_id = max_id;
    return ION_OK;
}

// Builds the indices before setting the flag, so later lookups on the locked table need not build
// them. If the build fails, the table stays unlocked. Locking twice does nothing.
ion_error_code _ion_symbol_table_lock_helper(_ion_symbol_table* t) {
    if (t->is_locked) return ION_OK;
    if (t->max_id > 0 && !has_indices(t)) {
        ion_error_code err = _ion_symbol_table_initialize_indices_helper(t);
        if (err != ION_OK) return err;
    }
    t->is_locked = 1;
    return ION_OK;
}

ion_error_code ion_symbol_table_get_type(_ion_symbol_table* t, ION_SYMBOL_TABLE_TYPE* type) {
    if (t == nullptr || type == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_get_type_helper(t, type);
}

ion_error_code ion_symbol_table_get_name(_ion_symbol_table* t, _ion_string* name) {
    if (t == nullptr || name == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_get_name_helper(t, name);
}

ion_error_code ion_symbol_table_get_version(_ion_symbol_table* t, int32_t* version) {
    if (t == nullptr || version == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_get_version_helper(t, version);
}

ion_error_code ion_symbol_table_is_locked(_ion_symbol_table* t, int* locked) {
    if (t == nullptr || locked == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_is_locked_helper(t, locked);
}

ion_error_code ion_symbol_table_get_imports(_ion_symbol_table* t, _ion_collection** imports) {
    if (t == nullptr || imports == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_get_imports_helper(t, imports);
}

ion_error_code ion_symbol_table_get_max_sid(_ion_symbol_table* t, int32_t* max_id) {
    if (t == nullptr || max_id == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_get_max_sid_helper(t, max_id);
}

ion_error_code ion_symbol_table_set_name(_ion_symbol_table* t, _ion_string* name) {
    // Empty names are refused here because a name is what sets a shared table apart from a local
    // one; the helper does not check this.
    if (t == nullptr || is_empty_text(name)) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_set_name_helper(t, name);
}

ion_error_code ion_symbol_table_set_version(_ion_symbol_table* t, int32_t version) {
    if (t == nullptr || version < 0) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_set_version_helper(t, version);
}

ion_error_code ion_symbol_table_set_max_sid(_ion_symbol_table* t, int32_t max_id) {
    if (t == nullptr || max_id < 0) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_set_max_sid_helper(t, max_id);
}

ion_error_code ion_symbol_table_lock(_ion_symbol_table* t) {
    if (t == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_lock_helper(t);
}

// Indices.

int _ion_symbol_table_compare_fn(void* key1, void* key2, void*) {
    // Keys are whole symbols, but just their texts are compared, so a symbol with nothing but text
    // can serve as a search key.
    const _ion_string* a = &static_cast<_ion_symbol*>(key1)->value;
    const _ion_string* b = &static_cast<_ion_symbol*>(key2)->value;
    if (a == b || ion_string_is_equal(a, b)) return 0;
    // Shorter texts come first whatever their bytes, so "b" sorts before "aa". The order is not
    // alphabetical.
    if (a->length != b->length) return a->length < b->length ? -1 : 1;
    // The lengths are equal here, so one length serves both texts.
    return std::memcmp(a->value, b->value, static_cast<size_t>(a->length)) < 0 ? -1 : 1;
}

// Mixes the name eight bytes at a time, then the last few.
int32_t _ion_symbol_table_hash_fn(void* key, void*) {
    // Depends on the text alone, like the comparison: symbols that compare equal must hash alike
    // or the index would miss them.
    const _ion_string* s = &static_cast<_ion_symbol*>(key)->value;
    const uint8_t* p = s->value;
    int32_t n = s->length;
    // The length goes in at the start, so tails that differ just by leading zero bytes still start
    // from different values.
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(n);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        // memcpy because the text may lie at an address not aligned for 64-bit reads. The word
        // depends on the machine's byte order, so the hash has no meaning outside this process.
        std::memcpy(&word, p + i, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    uint64_t rest = 0;
    // A ten-byte name ending in "ab" has one full word and then a rest of 0x6162.
    for (; i < n; i++) rest = rest << 8 | p[i];
    hash = (hash ^ rest) * 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 29;
    // Keeps 24 bits, so the result is between 0 and 16777215 and never negative.
    return static_cast<int32_t>(hash & 0xFFFFFF);
}

ion_error_code _ion_symbol_table_initialize_indices_helper(_ion_symbol_table* t) {
    // One more than max_id, since the array is indexed by the id itself and slot 0 stays unused.
    int64_t count = static_cast<int64_t>(t->max_id) + 1;
    if (count < kMinIndexSlots) count = kMinIndexSlots;
    // A table with max_id 100000 but 50 symbols gets 1124 slots, not 100001; index_top is then
    // 1123.
    if (count > dense_slot_limit(t)) count = dense_slot_limit(t);
    _ion_index_options options{t->owner, _ion_symbol_table_compare_fn, _ion_symbol_table_hash_fn,
                               nullptr,  static_cast<int32_t>(count),  0};
    ion_error_code err = _ion_index_initialize(&t->by_name, &options);
    if (err != ION_OK) return err;
    void* slots = nullptr;
    err = _ion_index_grow_array(&slots, 0, static_cast<int32_t>(count), sizeof(_ion_symbol*), 0,
                                t->owner);
    if (err != ION_OK) return err;
    t->by_id = static_cast<_ion_symbol**>(slots);
    // From here on has_indices is true, so both indices must exist by now.
    t->index_top = static_cast<int32_t>(count - 1);
    for (_ion_collection_node* n = t->symbols.head; n != nullptr; n = n->next) {
        _ion_symbol* s = symbol_of(n);
        // Ids beyond the array are left out; the lookup by id walks the list for them.
        if (s->sid > 0 && s->sid <= t->index_top) t->by_id[s->sid] = s;
        if (s->value.value == nullptr) continue;
        err = _ion_index_insert(&t->by_name, s, s);
        // A second symbol with the same text is no error: the earlier one keeps the name, as in
        // the list search, and both can still be found by id.
        if (err != ION_OK && err != ION_ERR_KEY_EXISTS) return err;
    }
    return ION_OK;
}

// Adds one symbol to the indices if they exist, growing the id array when the id reaches its last
// slot. The symbol must already be in the list, with its id and text set.
ion_error_code _ion_symbol_table_index_insert_helper(_ion_symbol_table* t, _ion_symbol* s) {
    if (!has_indices(t)) return ION_OK;
    if (s->sid >= t->index_top) {
        int64_t old_count = static_cast<int64_t>(t->index_top) + 1;
        // Doubles until the id fits: with 15 slots, id 15 leads to 30 slots and index_top 29.
        int64_t count = 2 * old_count < kMinIndexSlots ? kMinIndexSlots : 2 * old_count;
        while (count <= s->sid) count *= 2;
        int64_t limit = dense_slot_limit(t);
        // Id 50000 in a table of 10 symbols would ask for 61440 slots but gets 1044. The id then
        // has no slot and is found through the list. The array never shrinks, even when the limit
        // is below its size.
        if (count > limit) count = limit > old_count ? limit : old_count;
        if (count > old_count) {
            void* slots = t->by_id;
            ion_error_code err = _ion_index_grow_array(&slots, static_cast<int32_t>(old_count),
                                                       static_cast<int32_t>(count),
                                                       sizeof(_ion_symbol*), 1, t->owner);
            if (err != ION_OK) return err;
            // Stored again because growing may have moved the array.
            t->by_id = static_cast<_ion_symbol**>(slots);
            t->index_top = static_cast<int32_t>(count - 1);
        }
    }
    if (s->sid > 0 && s->sid <= t->index_top) t->by_id[s->sid] = s;
    // A symbol without text can be found by id but has nothing to enter under a name.
    if (s->value.value == nullptr) return ION_OK;
    ion_error_code err = _ion_index_insert(&t->by_name, s, s);
    return err == ION_ERR_KEY_EXISTS ? ION_OK : err;
}

ion_error_code _ion_symbol_table_index_remove_helper(_ion_symbol_table* t, _ion_symbol* s) {
    if (!has_indices(t)) return ION_OK;
    if (s->sid > t->index_top) return ion::fail(ION_ERR_INVALID_STATE);
    // Another symbol with the same text may hold the name entry, and that entry must stay.
    if (_ion_index_find(&t->by_name, s) == s) {
        void* removed = nullptr;
        _ion_index_delete(&t->by_name, s, &removed);
    }
    if (s->sid > 0 && t->by_id[s->sid] == s) t->by_id[s->sid] = nullptr;
    return ION_OK;
}

ion_error_code _ion_symbol_table_index_find_by_name_helper(_ion_symbol_table* t, _ion_string* name,
                                                           _ion_symbol** symbol) {
    // The hash and compare functions read just the text of a key, so a temporary symbol holding
    // the name is enough for the search.
    _ion_symbol probe{};
    probe.value = *name;
    *symbol = static_cast<_ion_symbol*>(_ion_index_find(&t->by_name, &probe));
    return ION_OK;
}

ion_error_code _ion_symbol_table_index_find_by_sid_helper(_ion_symbol_table* t, int32_t sid,
                                                          _ion_symbol** symbol) {
    // Within the array the slot is the answer, even when it is null. The list is walked for ids
    // above index_top, and ids above max_id are refused without a walk.
    if (sid >= 1 && sid <= t->index_top) {
        *symbol = t->by_id[sid];
    } else if (sid > t->index_top && sid <= t->max_id) {
        *symbol = list_find_by_sid(t, sid);  // beyond the dense slots
    } else {
        *symbol = nullptr;
    }
    return ION_OK;
}

// Lookups.

ion_error_code _ion_symbol_table_local_find_by_sid(_ion_symbol_table* t, int32_t sid,
                                                   _ion_symbol** symbol) {
    // An id without a symbol gives null and ION_OK; an error here means that building the indices
    // failed.
    ion_error_code err = build_indices_if_large(t);
    if (err != ION_OK) return err;
    if (has_indices(t)) return _ion_symbol_table_index_find_by_sid_helper(t, sid, symbol);
    *symbol = list_find_by_sid(t, sid);
    return ION_OK;
}

ion_error_code _ion_symbol_table_local_find_by_name(_ion_symbol_table* t, _ion_string* name,
                                                    int32_t* sid, _ion_symbol** symbol) {
    // Rejected before the search, since the steps below read the name's bytes.
    if (name == nullptr || name->value == nullptr) return ion::fail(ION_ERR_NULL_VALUE);
    ion_error_code err = build_indices_if_large(t);
    if (err != ION_OK) return err;
    _ion_symbol* found = nullptr;
    if (has_indices(t)) {
        _ion_symbol_table_index_find_by_name_helper(t, name, &found);
    } else {
        found = list_find_by_name(t, name);
    }
    int32_t id = found != nullptr ? found->sid : 0;
    if (found == nullptr) {
        // Tried after the search by text, so a symbol whose own text is "$12" wins over the symbol
        // with id 12.
        id = dollar_digits_sid(name);
        if (id > 0) {
            // The id is returned even when no symbol has it: "$12" may give sid 12 with a null
            // symbol, so callers must check both.
            err = _ion_symbol_table_local_find_by_sid(t, id, &found);
            if (err != ION_OK) return err;
        }
    }
    // Either output may be left out by passing null.
    if (sid != nullptr) *sid = id;
    if (symbol != nullptr) *symbol = found;
    return ION_OK;
}

ion_error_code _ion_symbol_table_find_by_sid_helper(_ion_symbol_table* t, int32_t sid,
                                                    _ion_string** text) {
    // Id 0 succeeds without setting the text, so the caller must initialise its pointer
    // beforehand.
    if (sid == 0) return ION_OK;
    _ion_symbol* s = nullptr;
    ion_error_code err = _ion_symbol_table_local_find_by_sid(t, sid, &s);
    if (err != ION_OK) return err;
    // Gives a pointer into the table's own symbol, not a copy, so changing it would change the
    // table.
    if (s != nullptr && s->value.value != nullptr) {
        *text = &s->value;
        return ION_OK;
    }
    // An id without text, even one above max_id, still gets an answer: 500 becomes "$500". This
    // allocates on each call.
    return make_dollar_text(t, sid, text);
}

ion_error_code _ion_symbol_table_is_symbol_known_helper(_ion_symbol_table*, int32_t sid,
                                                        int* known) {
    // Every positive id has a text: its own, or "$" and its digits.
    *known = sid > 0 ? 1 : 0;
    return ION_OK;
}

ion_error_code ion_symbol_table_find_by_name(_ion_symbol_table* t, _ion_string* name,
                                             int32_t* sid) {
    if (t == nullptr || sid == nullptr || is_empty_text(name))
        return ion::fail(ION_ERR_INVALID_ARG);
    int32_t id = 0;
    // A name that is not found gives id 0 and ION_OK. On an error the caller's sid is left alone.
    ion_error_code err = _ion_symbol_table_local_find_by_name(t, name, &id, nullptr);
    if (err != ION_OK) return err;
    *sid = id;
    return ION_OK;
}

ion_error_code ion_symbol_table_find_by_sid(_ion_symbol_table* t, int32_t sid, _ion_string** text) {
    if (t == nullptr || text == nullptr || sid < 0) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_find_by_sid_helper(t, sid, text);
}

ion_error_code ion_symbol_table_is_symbol_known(_ion_symbol_table* t, int32_t sid, int* known) {
    if (t == nullptr || known == nullptr || sid < 0) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_is_symbol_known_helper(t, sid, known);
}

ion_error_code ion_symbol_table_get_symbol(_ion_symbol_table* t, int32_t sid, _ion_symbol** out) {
    // Unlike the lookup of a text, this refuses ids above max_id. An id within range but without a
    // symbol gives null and ION_OK.
    if (t == nullptr || out == nullptr || sid < 0 || sid > t->max_id) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    _ion_symbol* s = nullptr;
    ion_error_code err = _ion_symbol_table_local_find_by_sid(t, sid, &s);
    if (err != ION_OK) return err;
    *out = s;
    return ION_OK;
}

ion_error_code ion_symbol_table_get_local_symbol(_ion_symbol_table* t, int32_t sid,
                                                 _ion_symbol** out) {
    _ion_symbol* s = nullptr;
    // Relies on this call to check the arguments. A symbol that came from the system table or an
    // import has another defining table and gives null, not an error.
    ion_error_code err = ion_symbol_table_get_symbol(t, sid, &s);
    if (err != ION_OK) return err;
    *out = (s != nullptr && s->psymtab == t) ? s : nullptr;
    return ION_OK;
}

// Changes.

ion_error_code _ion_symbol_table_local_add_symbol_helper(_ion_symbol_table* t, _ion_string* text,
                                                         int32_t sid, _ion_symbol_table* defining,
                                                         _ion_symbol** out) {
    // Checked before anything is added, so text that is not valid UTF-8 leaves the table
    // unchanged. Neither the lock nor a symbol with the same id or text is checked for; that is up
    // to the callers.
    ion_error_code err = _ion_validate_whole_utf8(text->value, text->length);
    if (err != ION_OK) return err;
    auto* s = static_cast<_ion_symbol*>(_ion_collection_append(&t->symbols));
    if (s == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    err = ion_string_copy_to_owner(t->owner, &s->value, text);
    if (err != ION_OK) {
        // Takes the half-filled record out again, or list walks would meet a symbol that was never
        // set up.
        _ion_collection_remove(&t->symbols, s);
        return err;
    }
    s->sid = sid;
    s->add_count = 0;
    // Only ever raised here, so an id below the maximum does not make later additions reuse ids.
    if (sid > t->max_id) t->max_id = sid;
    s->psymtab = defining;
    // From now on imports are refused: their ids belong before those of the table's own symbols.
    if (defining == t) t->has_local_symbols = 1;
    // Comes after the id and text are set, because the indices are keyed by them.
    err = _ion_symbol_table_index_insert_helper(t, s);
    if (err != ION_OK) return err;
    if (out != nullptr) *out = s;
    return ION_OK;
}

ion_error_code _ion_symbol_table_add_symbol_helper(_ion_symbol_table* t, _ion_string* text,
                                                   int32_t* sid) {
    int32_t found_sid = 0;
    _ion_symbol* s = nullptr;
    // Searches first, so adding a known text returns its present id, even on a locked table.
    ion_error_code err = _ion_symbol_table_local_find_by_name(t, text, &found_sid, &s);
    if (err != ION_OK) return err;
    // A text such as "$12" counts as found with id 12, so no symbol is created for it.
    if (found_sid <= 0) {
        if (t->is_locked) return ion::fail(ION_ERR_SYMBOL_TABLE_LOCKED);
        if (t->max_id >= INT32_MAX) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
        // New ids follow the highest one, reserved ids included: with max_id 9 the new symbol gets
        // 10.
        found_sid = t->max_id + 1;
        err = _ion_symbol_table_local_add_symbol_helper(t, text, found_sid, t, &s);
        if (err != ION_OK) return err;
    }
    // The symbol may be null for a "$" name whose id has none. A new symbol starts at 0, so its
    // first addition makes the count 1.
    if (s != nullptr) s->add_count++;
    if (sid != nullptr) *sid = found_sid;
    return ION_OK;
}

ion_error_code ion_symbol_table_add_symbol(_ion_symbol_table* t, _ion_string* text, int32_t* sid) {
    if (t == nullptr || is_empty_text(text)) return ion::fail(ION_ERR_INVALID_ARG);
    int32_t id = 0;
    ion_error_code err = _ion_symbol_table_add_symbol_helper(t, text, &id);
    if (err != ION_OK) return err;
    if (sid != nullptr) *sid = id;
    return ION_OK;
}

// Adds a symbol under an id chosen by the caller. Repeating the same id and text succeeds and
// changes nothing; the same id with another text is refused, because an id must not change its
// meaning.
ion_error_code _ion_symbol_table_add_symbol_and_sid_helper(_ion_symbol_table* t, _ion_string* text,
                                                           int32_t sid,
                                                           _ion_symbol_table* defining) {
    if (t->is_locked) return ion::fail(ION_ERR_SYMBOL_TABLE_LOCKED);
    _ion_symbol* existing = nullptr;
    ion_error_code err = _ion_symbol_table_local_find_by_sid(t, sid, &existing);
    if (err != ION_OK) return err;
    if (existing != nullptr) {
        return ion_string_is_equal(&existing->value, text) ? ION_OK
                                                           : ion::fail(ION_ERR_SYMBOL_REBOUND);
    }
    // The defining table is passed on, and has_local_symbols is set if it is this table.
    return _ion_symbol_table_local_add_symbol_helper(t, text, sid, defining, nullptr);
}

ion_error_code _ion_symbol_table_local_incorporate_symbols(_ion_symbol_table* t,
                                                           _ion_symbol_table* imported,
                                                           int32_t max_id) {
    // Appending to the list being walked would give the loop ever more symbols to copy.
    if (imported == t) return ion::fail(ION_ERR_INVALID_ARG);
    // Taken before the loop, because each added symbol raises t->max_id and the offset must stay
    // fixed.
    int32_t base = t->max_id;
    // Summed in 64 bits, so that an id range too large for 32 bits is caught and does not wrap.
    if (max_id < 0 || static_cast<int64_t>(base) + max_id > INT32_MAX) {
        return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
    }
    for (_ion_collection_node* n = imported->symbols.head; n != nullptr; n = n->next) {
        _ion_symbol* s = symbol_of(n);
        // Ids outside the requested range and symbols without text are passed over; their ids
        // remain as gaps.
        if (s->sid <= 0 || s->sid > max_id || s->value.value == nullptr) continue;
        // Ids are shifted by the base: with base 9, imported id 3 becomes 12. The symbol keeps its
        // original defining table, so it does not count as local here.
        ion_error_code err = _ion_symbol_table_local_add_symbol_helper(t, &s->value, base + s->sid,
                                                                       s->psymtab, nullptr);
        if (err != ION_OK) return err;
    }
    // Reserves the whole range even if symbols are missing. With base 9, max_id 5 and symbols for
    // ids 1 to 3, those become 10 to 12, and 13 and 14 stay reserved.
    t->max_id = base + max_id;
    return ION_OK;
}

ion_error_code _ion_symbol_table_import_symbol_table_helper(_ion_symbol_table* t,
                                                            _ion_symbol_table* imported) {
    if (t->is_locked) return ion::fail(ION_ERR_SYMBOL_TABLE_LOCKED);
    // Imported ids must come before local ones, so no import is possible once the table has a
    // symbol of its own.
    if (t->has_local_symbols) return ion::fail(ION_ERR_HAS_LOCAL_SYMBOLS);
    auto* import = static_cast<_ion_import*>(_ion_collection_append(&t->import_list));
    if (import == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    ion_error_code err = ion_string_copy_to_owner(t->owner, &import->name, &imported->name);
    if (err != ION_OK) return err;
    import->version = imported->version;
    import->max_id = imported->max_id;
    // The import's full id range is taken, unlike an import through the catalog, which uses the
    // declared maximum.
    return _ion_symbol_table_local_incorporate_symbols(t, imported, imported->max_id);
}

ion_error_code ion_symbol_table_import_symbol_table(_ion_symbol_table* t,
                                                    _ion_symbol_table* imported) {
    if (t == nullptr || imported == nullptr || t == imported) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_import_symbol_table_helper(t, imported);
}

// Finds the table for a declared import in the catalog and takes in its symbols. Without a catalog
// or a match the import fails.
ion_error_code _ion_symbol_table_add_import_helper(_ion_symbol_table* t, _ion_import* import,
                                                   _ion_catalog* catalog) {
    if (catalog == nullptr) return ion::fail(ION_ERR_IMPORT_NOT_FOUND);
    _ion_symbol_table* match = nullptr;
    ion_error_code err =
        _ion_catalog_find_best_match_helper(catalog, &import->name, import->version, &match);
    if (err != ION_OK) return err;
    if (match == nullptr) return ion::fail(ION_ERR_IMPORT_NOT_FOUND);
    // The range comes from the import and not from the match, so later ids do not depend on which
    // version was found. For a declared maximum of 5, a match with 8 ids gives its first 5, and
    // one with 3 leaves two ids reserved.
    return _ion_symbol_table_local_incorporate_symbols(t, match, import->max_id);
}

ion_error_code ion_symbol_table_add_import(_ion_symbol_table* t, _ion_import* import) {
    // The name is what the catalog is searched by, so an import without one is refused.
    if (t == nullptr || import == nullptr || import->name.value == nullptr) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    if (t->is_locked) return ion::fail(ION_ERR_SYMBOL_TABLE_LOCKED);
    if (t->has_local_symbols) return ion::fail(ION_ERR_HAS_LOCAL_SYMBOLS);
    // The table keeps its own copy with its own name bytes, so the caller's import need not
    // outlive this call.
    auto* copy = static_cast<_ion_import*>(_ion_collection_append(&t->import_list));
    if (copy == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    ion_error_code err = ion_string_copy_to_owner(t->owner, &copy->name, &import->name);
    if (err != ION_OK) return err;
    copy->version = import->version;
    copy->max_id = import->max_id;
    return _ion_symbol_table_add_import_helper(t, copy, t->catalog);
}

}  // extern "C"
