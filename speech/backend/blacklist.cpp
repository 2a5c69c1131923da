// Unit blacklists: parsing, attaching to and detaching from voices, and look-up.
#include "blacklist.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ufw_support.h"
#include "voxdb.h"

namespace {

void set_message(char* buffer, size_t size, const char* text) {
    if (!buffer || size == 0) return;
    snprintf(buffer, size, "%s", text);
}

int compare_u32(const void* a, const void* b) {
    const uint32_t x = *static_cast<const uint32_t*>(a), y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

bool parse_index(const char* text, uint32_t* out) {
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll(text, &end, 10);
    if (end == text || *end != 0 || errno == ERANGE || v < INT32_MIN || v > UINT32_MAX)
        return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool matches(const blacklist_entry* e, ufw_featset* voice) {
    ufw_value* v = ufw_featset_lookup(voice, "diphonedb");
    if (!v || !e || !e->dbname) return false;
    const diphonedb* db = diphonedb_of(v);
    return !strcmp(db->name, e->dbname) && db->key == e->key;
}

}  // namespace

extern "C" {

uint32_t* blacklist_parse(ufw_tokenstream* ts, char* message, size_t size) {
    ufw_ts_set_whitespace(ts, "\n\r");
    ufw_ts_set_singlechar(ts, "");
    ufw_ts_set_prepunctuation(ts, "");
    ufw_ts_set_postpunctuation(ts, "");
    const char* header = ufw_ts_get_token(ts);
    if (!header || strcmp(header, "TAVRI_Blacklist") != 0) {
        set_message(message, size, "Missing TAVRI_Blacklist header");
        return nullptr;
    }
    size_t capacity = 1024, count = 0;
    auto* list = static_cast<uint32_t*>(ufw_alloc(capacity + 1, sizeof(uint32_t)));
    while (!ufw_ts_eof(ts)) {
        const char* token = ufw_ts_get_token(ts);
        if (!token || !*token) continue;
        uint32_t index;
        if (!parse_index(token, &index)) {
            char text[64];
            snprintf(text, sizeof text, "Wrong type of value at line %d", ts->line);
            set_message(message, size, text);
            ufw_free(list);
            return nullptr;
        }
        if (count == capacity) {
            capacity += 1024;
            list = static_cast<uint32_t*>(ufw_realloc_array(list, capacity + 1, sizeof(uint32_t)));
        }
        list[1 + count++] = index;
    }
    list[0] = static_cast<uint32_t>(count);
    qsort(list + 1, count, sizeof(uint32_t), compare_u32);
    return list;
}

uint32_t* blacklist_from_text(const char* text, char* message, size_t size) {
    ufw_tokenstream* ts = ufw_ts_open_string(text ? text : "");
    uint32_t* list = blacklist_parse(ts, message, size);
    ufw_ts_close(ts);
    return list;
}

uint32_t* blacklist_from_file(const char* path, char* message, size_t size) {
    ufw_tokenstream* ts = path ? ufw_ts_open_file(path) : nullptr;
    if (!ts) {
        set_message(message, size, "Can't open blacklist");
        return nullptr;
    }
    uint32_t* list = blacklist_parse(ts, message, size);
    ufw_ts_close(ts);
    return list;
}

void blacklist_free(uint32_t* blacklist) {
    ufw_free(blacklist);
}

ufw_value* blacklist_value(uint32_t* blacklist) {
    return ufw_value_new_user(UFW_KIND_BLACKLIST, blacklist);
}

uint32_t* blacklist_of(const ufw_value* v) {
    if (ufw_value_kind(v) != UFW_KIND_BLACKLIST) ufw_kind_fatal("blacklist", v);
    return static_cast<uint32_t*>(ufw_value_pointer(v));
}

void blacklist_attach(ufw_featset* voice, uint32_t* blacklist) {
    ufw_value* list = ufw_featset_lookup(voice, "blacklist");
    ufw_value* cell = ufw_pair_new(blacklist_value(blacklist), nullptr);
    if (!list) {
        ufw_featset_put(voice, "blacklist", cell);
        return;
    }
    ufw_list_last(list)->body.rest = cell;
}

int blacklist_attach_if_match(const blacklist_entry* entry, ufw_featset* voice) {
    if (!matches(entry, voice)) return 0;
    blacklist_attach(voice, entry->blacklist);
    return 1;
}

int blacklist_detach_if_match(const blacklist_entry* entry, ufw_featset* voice) {
    if (!matches(entry, voice)) return 0;
    ufw_value* list = ufw_featset_lookup(voice, "blacklist");
    ufw_value* prev = nullptr;
    for (ufw_value* cell = list; cell; prev = cell, cell = ufw_list_rest(cell)) {
        if (blacklist_of(ufw_list_first(cell)) != entry->blacklist) continue;
        ufw_value* rest = ufw_list_rest(cell);
        if (!prev && !rest) {
            ufw_featset_remove(voice, "blacklist");
        } else if (!prev) {
            // Keep the head cell: swap the second value into it and unlink the second cell.
            ufw_value* mine = cell->head.first;
            cell->head.first = rest->head.first;
            rest->head.first = mine;
            cell->body.rest = rest->body.rest;
            rest->body.rest = nullptr;
            ufw_value_release(rest);
        } else {
            prev->body.rest = rest;
            cell->body.rest = nullptr;
            ufw_value_release(cell);
        }
        break;
    }
    return 1;
}

int blacklist_contains(const ufw_value* list, uint32_t unit) {
    for (const ufw_value* cell = list; cell; cell = ufw_list_rest(cell)) {
        const uint32_t* b = blacklist_of(ufw_list_first(cell));
        size_t lo = 0, hi = b[0];
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (b[1 + mid] == unit) return 1;
            if (b[1 + mid] < unit)
                lo = mid + 1;
            else
                hi = mid;
        }
    }
    return 0;
}

}  // extern "C"
