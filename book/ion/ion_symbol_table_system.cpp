// The Ion 1.0 system symbol table, the exported symbol texts, cloning and the quoting test.
#include <cstring>

#include "ion_alloc.h"
#include "ion_helpers.h"
#include "ion_symbol_table.h"

extern "C" {

// These arrays hold exactly the text with no terminating zero, because their size becomes the
// string length below.
const uint8_t ION_SYMBOL_ION_BYTES[4] = {'$', 'i', 'o', 'n'};
const uint8_t ION_SYMBOL_VTM_BYTES[8] = {'$', 'i', 'o', 'n', '_', '1', '_', '0'};
const uint8_t ION_SYMBOL_SYMBOL_TABLE_BYTES[17] = {'$', 'i', 'o', 'n', '_', 's', 'y', 'm', 'b',
                                                   'o', 'l', '_', 't', 'a', 'b', 'l', 'e'};
const uint8_t ION_SYMBOL_NAME_BYTES[4] = {'n', 'a', 'm', 'e'};
const uint8_t ION_SYMBOL_VERSION_BYTES[7] = {'v', 'e', 'r', 's', 'i', 'o', 'n'};
const uint8_t ION_SYMBOL_IMPORTS_BYTES[7] = {'i', 'm', 'p', 'o', 'r', 't', 's'};
const uint8_t ION_SYMBOL_SYMBOLS_BYTES[7] = {'s', 'y', 'm', 'b', 'o', 'l', 's'};
const uint8_t ION_SYMBOL_MAX_ID_BYTES[6] = {'m', 'a', 'x', '_', 'i', 'd'};
const uint8_t ION_SYMBOL_SHARED_SYMBOL_TABLE_BYTES[24] = {'$', 'i', 'o', 'n', '_', 's', 'h', 'a',
                                                          'r', 'e', 'd', '_', 's', 'y', 'm', 'b',
                                                          'o', 'l', '_', 't', 'a', 'b', 'l', 'e'};

// Needs a real array, since sizeof on a pointer would give the wrong length; the four bytes of
// "$ion" give length 4. The cast drops const only to fit the string type, so nobody may write
// through these strings.
#define ION_CONST_STRING(bytes) \
    { (int32_t)sizeof(bytes), const_cast<uint8_t*>(bytes) }
_ion_string ION_SYMBOL_ION_STRING = ION_CONST_STRING(ION_SYMBOL_ION_BYTES);
_ion_string ION_SYMBOL_VTM_STRING = ION_CONST_STRING(ION_SYMBOL_VTM_BYTES);
_ion_string ION_SYMBOL_SYMBOL_TABLE_STRING = ION_CONST_STRING(ION_SYMBOL_SYMBOL_TABLE_BYTES);
_ion_string ION_SYMBOL_NAME_STRING = ION_CONST_STRING(ION_SYMBOL_NAME_BYTES);
_ion_string ION_SYMBOL_VERSION_STRING = ION_CONST_STRING(ION_SYMBOL_VERSION_BYTES);
_ion_string ION_SYMBOL_IMPORTS_STRING = ION_CONST_STRING(ION_SYMBOL_IMPORTS_BYTES);
_ion_string ION_SYMBOL_SYMBOLS_STRING = ION_CONST_STRING(ION_SYMBOL_SYMBOLS_BYTES);
_ion_string ION_SYMBOL_MAX_ID_STRING = ION_CONST_STRING(ION_SYMBOL_MAX_ID_BYTES);
_ion_string ION_SYMBOL_SHARED_SYMBOL_TABLE_STRING =
    ION_CONST_STRING(ION_SYMBOL_SHARED_SYMBOL_TABLE_BYTES);
#undef ION_CONST_STRING

}  // extern "C"

namespace {

// The static owner of the system table: one block, shaped like the blocks of an owner, whose
// first allocation is the table itself. More memory, if ever needed, is chained from the pool.
constexpr int32_t kSystemBlockSize = 4096;
// Aligned to 16 because a block header and then the table are placed in these raw bytes.
alignas(16) uint8_t smallLocalAllocationBlock[kSystemBlockSize];
// Null until a build succeeds and again after the table is freed; a null here is what triggers a
// build.
_ion_symbol_table* g_system_table = nullptr;

_ion_block* system_block() {
    return reinterpret_cast<_ion_block*>(smallLocalAllocationBlock);
}

// Frees only the blocks chained behind the static one, which is not heap memory. The next pointer
// is read before its block is released, and the chain is cleared so that a second call finds
// nothing to free.
void free_system_block_chain() {
    _ion_block* block = system_block()->chain;
    while (block != nullptr) {
        _ion_block* next = block->next;
        _ion_free_block(block);
        block = next;
    }
    system_block()->chain = nullptr;
}

// Resets the header so that allocation starts again right after it. A rebuild therefore reuses the
// same storage and overwrites the earlier table. The limit is one past the last byte.
void* set_up_system_owner() {
    _ion_block* block = system_block();
    block->size = kSystemBlockSize;
    block->next = nullptr;
    block->chain = nullptr;
    block->position = smallLocalAllocationBlock + ION_ALLOC_BLOCK_HEADER_SIZE;
    block->limit = smallLocalAllocationBlock + kSystemBlockSize;
    return _ion_alloc_with_owner_helper(block, sizeof(_ion_symbol_table), 0);
}

// Position gives the id: the entry at index n has id n + 1, so "$ion_symbol_table" at index 2 is
// id 3. Reordering the entries would change the system ids.
_ion_string* const kSystemTexts[ION_SYSTEM_MAX_ID] = {
    &ION_SYMBOL_ION_STRING,     &ION_SYMBOL_VTM_STRING,     &ION_SYMBOL_SYMBOL_TABLE_STRING,
    &ION_SYMBOL_NAME_STRING,    &ION_SYMBOL_VERSION_STRING, &ION_SYMBOL_IMPORTS_STRING,
    &ION_SYMBOL_SYMBOLS_STRING, &ION_SYMBOL_MAX_ID_STRING,  &ION_SYMBOL_SHARED_SYMBOL_TABLE_STRING};

// Guards the casts in the copy callbacks: a payload of another size is refused before anything is
// written.
ion_error_code check_payload(int32_t size, size_t expected) {
    return size == static_cast<int32_t>(expected) ? ION_OK : ion::fail(ION_ERR_INVALID_ARG);
}

// Copies the whole record, which leaves the name pointing at the source's bytes. That is enough
// within one owner; for a new owner the bytes are copied too, unless the name is null.
ion_error_code copy_import(void* context, void* dst, void* src, int32_t size, bool new_owner) {
    ion_error_code err = check_payload(size, sizeof(_ion_import));
    if (err != ION_OK) return err;
    auto* to = static_cast<_ion_import*>(dst);
    *to = *static_cast<_ion_import*>(src);
    if (!new_owner || to->name.value == nullptr) return ION_OK;
    auto* ctx = static_cast<_ion_symbol_table_copy_context*>(context);
    return ion_string_copy_to_owner(ctx->copy->owner, &to->name,
                                    &static_cast<_ion_import*>(src)->name);
}

// Works like copy_import for the text, but also has to detach the record from the source table.
ion_error_code copy_symbol(void* context, void* dst, void* src, int32_t size, bool new_owner) {
    ion_error_code err = check_payload(size, sizeof(_ion_symbol));
    if (err != ION_OK) return err;
    auto* ctx = static_cast<_ion_symbol_table_copy_context*>(context);
    auto* from = static_cast<_ion_symbol*>(src);
    auto* to = static_cast<_ion_symbol*>(dst);
    *to = *from;
    // The count is not carried over; a copied symbol starts from zero.
    to->add_count = 0;
    // Only symbols defined by the source itself are redirected to the copy. Those that came from
    // another table keep pointing there, so the test for a table's own symbols still works on the
    // clone.
    if (to->psymtab == ctx->source) to->psymtab = ctx->copy;
    if (!new_owner || from->value.value == nullptr) return ION_OK;
    return ion_string_copy_to_owner(ctx->copy->owner, &to->value, &from->value);
}

// ASCII only, so bytes from 0x80 up are not letters and make a symbol need quotes.
bool is_letter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

extern "C" {

ion_error_code _ion_symbol_table_local_make_system_symbol_table_helper(int32_t version) {
    if (version != 1) return ion::fail(ION_ERR_UNSUPPORTED_VERSION);
    auto* t = static_cast<_ion_symbol_table*>(set_up_system_owner());
    if (t == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    _ion_symbol_table* built = nullptr;
    // Open in place: the record is the static owner's first allocation.
    std::memset(t, 0, sizeof(*t));
    // The table is its own owner, so whatever it allocates later is charged to the static block
    // and its chain.
    t->owner = t;
    _ion_collection_initialize(t, &t->import_list, sizeof(_ion_import));
    _ion_collection_initialize(t, &t->symbols, sizeof(_ion_symbol));
    t->version = 1;
    // It is also its own system table, so following this pointer from it ends at the same table.
    t->system_symbol_table = t;
    t->name = ION_SYMBOL_ION_STRING;
    for (int32_t sid = 1; sid <= ION_SYSTEM_MAX_ID; sid++) {
        // Ids are passed explicitly, with the table itself as the defining table of each symbol.
        ion_error_code err =
            _ion_symbol_table_add_symbol_and_sid_helper(t, kSystemTexts[sid - 1], sid, t);
        if (err != ION_OK) return err;
    }
    // Locked only after all the system symbols are in.
    ion_error_code err = _ion_symbol_table_lock_helper(t);
    if (err != ION_OK) return err;
    built = t;
    // Published last, so a build that fails part way leaves the pointer as it was; if it was null,
    // the next request builds again from a reset block.
    g_system_table = built;
    return ION_OK;
}

// Builds the table on first use, then hands out the same shared pointer until it is freed. Only
// version 1 is accepted, and the output is untouched on failure.
ion_error_code _ion_symbol_table_get_system_symbol_helper(_ion_symbol_table** out,
                                                          int32_t version) {
    if (out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (version != 1) return ion::fail(ION_ERR_UNSUPPORTED_VERSION);
    if (g_system_table == nullptr) {
        ion_error_code err = _ion_symbol_table_local_make_system_symbol_table_helper(version);
        if (err != ION_OK) return err;
    }
    *out = g_system_table;
    return ION_OK;
}

ion_error_code ion_symbol_table_get_system_table(_ion_symbol_table** out, int32_t version) {
    if (out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_get_system_symbol_helper(out, version);
}

// Afterwards the next request rebuilds the table in the same static storage, so pointers obtained
// earlier must not be used across this call. Calling it with no table built still succeeds.
ion_error_code ion_symbol_table_free_system_table(void) {
    if (g_system_table != nullptr) free_system_block_chain();
    g_system_table = nullptr;
    return ION_OK;
}

// This and the next three functions fit the callback signature of the collection copy, which has
// no place for the new-owner flag; each one fixes that flag for one record type.
ion_error_code _ion_symbol_table_local_import_copy_same_owner(void* context, void* dst, void* src,
                                                              int32_t size) {
    return copy_import(context, dst, src, size, false);
}

ion_error_code _ion_symbol_table_local_import_copy_new_owner(void* context, void* dst, void* src,
                                                             int32_t size) {
    return copy_import(context, dst, src, size, true);
}

ion_error_code _ion_symbol_local_copy_same_owner(void* context, void* dst, void* src,
                                                 int32_t size) {
    return copy_symbol(context, dst, src, size, false);
}

ion_error_code _ion_symbol_local_copy_new_owner(void* context, void* dst, void* src, int32_t size) {
    return copy_symbol(context, dst, src, size, true);
}

// Opens an empty table of the same kind, then copies the header fields, imports and symbols. Any
// type other than local, shared or system is refused before anything is opened.
ion_error_code _ion_symbol_table_clone_with_owner_helper(_ion_symbol_table** out,
                                                         _ion_symbol_table* src, void* owner,
                                                         _ion_symbol_table* system) {
    if (out == nullptr || src == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    ION_SYMBOL_TABLE_TYPE type = ist_EMPTY;
    _ion_symbol_table_get_type_helper(src, &type);
    _ion_symbol_table* copy = nullptr;
    ion_error_code err;
    if (type == ist_LOCAL) {
        err = _ion_symbol_table_open_helper(&copy, owner, system);
    } else if (type == ist_SHARED || type == ist_SYSTEM) {
        err = _ion_symbol_table_open_helper(&copy, owner, nullptr);
    } else {
        return ion::fail(ION_ERR_INVALID_STATE);
    }
    if (err != ION_OK) return err;
    // Compared after opening, using the owner the copy really ended up with. Equal owners let both
    // tables share text bytes; otherwise each text is duplicated.
    bool same_owner = copy->owner == src->owner;
    if (type != ist_LOCAL) {
        copy->version = src->version;
        copy->name = src->name;
        if (!same_owner) err = ion_string_copy_to_owner(copy->owner, &copy->name, &src->name);
    }
    // Set directly because the symbols are copied as records with their ids, not added and
    // numbered one by one.
    copy->max_id = src->max_id;
    copy->system_symbol_table = src->system_symbol_table;
    // Gives the callbacks both tables: the source to recognise its own symbols, the copy for its
    // owner.
    _ion_symbol_table_copy_context context{src, copy};
    if (err == ION_OK) {
        err = _ion_collection_copy(&copy->import_list, &src->import_list,
                                   same_owner ? _ion_symbol_table_local_import_copy_same_owner
                                              : _ion_symbol_table_local_import_copy_new_owner,
                                   &context);
    }
    if (err == ION_OK) {
        err = _ion_collection_copy(
            &copy->symbols, &src->symbols,
            same_owner ? _ion_symbol_local_copy_same_owner : _ion_symbol_local_copy_new_owner,
            &context);
    }
    if (err != ION_OK) {
        // A copy that owns itself can be freed as a whole. One placed in another owner is left to
        // that owner, since freeing it would release memory that others use.
        if (copy->owner == copy) _ion_free_owner(copy);
        return err;
    }
    *out = copy;
    return ION_OK;
}

ion_error_code ion_symbol_table_clone(_ion_symbol_table* src, _ion_symbol_table** out) {
    if (src == nullptr || out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // Passing the source's own owner means the clone shares its texts and lives as long as that
    // owner.
    return _ion_symbol_table_clone_with_owner_helper(out, src, src->owner,
                                                     src->system_symbol_table);
}

ion_error_code ion_symbol_table_clone_with_owner(_ion_symbol_table* src, _ion_symbol_table** out,
                                                 void* owner) {
    if (src == nullptr || out == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_symbol_table_clone_with_owner_helper(out, src, owner, src->system_symbol_table);
}

// Returns 1 when the text cannot stand as a bare identifier: "a1" gives 0, while "1a", "a-b" and
// the empty text give 1. A null pointer gives 0, as there is nothing to quote.
int _ion_symbol_needs_quotes_cstr_length(const char* text, int32_t length) {
    if (text == nullptr) return 0;
    if (length < 1) return 1;
    for (int32_t i = 0; i < length; i++) {
        auto c = static_cast<uint8_t>(text[i]);
        // Digits are accepted only after the first character.
        bool allowed = c == '$' || c == '_' || is_letter(c) || (i > 0 && c >= '0' && c <= '9');
        if (!allowed) return 1;
    }
    // Made of valid identifier characters, but as bare words they would read as values rather than
    // symbols.
    static const char* const kKeywords[] = {"true", "null", "false", "nan"};
    for (const char* k : kKeywords) {
        // The length is compared first, so only whole words match and memcmp stays within both
        // texts: "nan" needs quotes, "nano" does not.
        if (static_cast<size_t>(length) == std::strlen(k) && std::memcmp(text, k, length) == 0) {
            return 1;
        }
    }
    return 0;
}

// Uses the stored length, so the text needs no terminating zero, unlike the C string form below.
int _ion_symbol_needs_quotes_string(_ion_string* text) {
    if (text == nullptr || text->value == nullptr) return 0;
    return _ion_symbol_needs_quotes_cstr_length(reinterpret_cast<const char*>(text->value),
                                                text->length);
}

int _ion_symbol_needs_quotes_cstr(const char* text) {
    if (text == nullptr) return 0;
    return _ion_symbol_needs_quotes_cstr_length(text, static_cast<int32_t>(std::strlen(text)));
}

}  // extern "C"
