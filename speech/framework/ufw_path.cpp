// Evaluation of feature paths over items, in a fixed work buffer without allocation.
#include "ufw_path.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxPath = 149;

// Cuts the next token off *cursor at "." or ":"; returns it (possibly empty) and notes whether
// it was the last one.
char* next_token(char** cursor, bool* last) {
    char* start = *cursor;
    char* p = start;
    while (*p && *p != '.' && *p != ':') ++p;
    *last = *p == 0;
    if (*p) *p++ = 0;
    *cursor = p;
    return start;
}

ufw_item* apply_step(ufw_item* item, const char* tok, char** cursor, bool* last,
                     const char** relname) {
    *relname = nullptr;
    switch (tok[0]) {
        case 'n':
            if (tok[1] == 0) return ufw_item_following(item);
            if (tok[1] == 'n' && tok[2] == 0) return item->next ? item->next->next : nullptr;
            break;
        case 'p':
            if (tok[1] == 0) return ufw_item_preceding(item);
            if (tok[1] == 'p' && tok[2] == 0) return item->prev ? item->prev->prev : nullptr;
            if (strcmp(tok, "parent") == 0) return ufw_item_parent(item);
            break;
        case 'd':
            if (strcmp(tok, "daughter") == 0) return ufw_item_first_daughter(item);
            if (strcmp(tok, "daughtern") == 0) return ufw_item_last_daughter(item);
            break;
        case 'R':
            if (tok[1] == 0) {
                const char* name = "";
                if (!*last) name = next_token(cursor, last);
                *relname = name;
                return ufw_item_as(item, name);
            }
            break;
        default:
            break;
    }
    return item;
}

// Shared walk: value mode returns the feature value, item mode the item reached.
const void* ufw_path_eval(const ufw_item* start, const char* path, bool item_mode) {
    size_t len = strlen(path);
    if (len > kMaxPath) exit(-1);
    char buf[kMaxPath + 1];
    memcpy(buf, path, len + 1);
    char* cursor = buf;
    bool last;
    char* tok = next_token(&cursor, &last);
    bool exhausted = false;
    ufw_item* item = const_cast<ufw_item*>(start);
    while (item) {
        if (!item_mode && last && !exhausted) break;
        if (item_mode && exhausted) return item;
        const char* rel;
        item = apply_step(item, tok, &cursor, &last, &rel);
        if (last) {
            exhausted = true;
            tok = const_cast<char*>("");
            if (!item_mode) break;
        } else {
            tok = next_token(&cursor, &last);
        }
    }
    if (item_mode) return item;
    if (!item) return ufw_const_string(0);
    if (exhausted) return ufw_const_string(0);  // the path ended in a step: empty feature name
    ufw_utterance* u = ufw_item_utterance(item);
    ufw_value* fv = u ? ufw_featset_lookup(u->ffuncs, tok) : nullptr;
    ufw_value* result = fv ? ufw_value_ffunc(fv)(item) : ufw_item_feature(item, tok);
    return result ? result : ufw_const_string(0);
}

}  // namespace

extern "C" {

ufw_value* ufw_path_value(const ufw_item* item, const char* path) {
    if (!item) return ufw_const_string(0);
    return static_cast<ufw_value*>(const_cast<void*>(ufw_path_eval(item, path, false)));
}

int ufw_path_int(const ufw_item* item, const char* path) {
    return ufw_value_to_int(ufw_path_value(item, path));
}
float ufw_path_float(const ufw_item* item, const char* path) {
    return ufw_value_to_float(ufw_path_value(item, path));
}
const char* ufw_path_string(const ufw_item* item, const char* path) {
    return ufw_value_string(ufw_path_value(item, path));
}
ufw_item* ufw_path_item(const ufw_item* item, const char* path) {
    if (!item) return nullptr;
    return static_cast<ufw_item*>(const_cast<void*>(ufw_path_eval(item, path, true)));
}

void ufw_ffunc_register(ufw_featset* table, const char* name, ufw_ffunc function) {
    ufw_featset_put(table, name, ufw_value_new_ffunc(function));
}
int ufw_ffunc_remove(ufw_featset* table, const char* name) {
    return ufw_featset_remove(table, name);
}
ufw_value* ufw_value_new_ffunc(ufw_ffunc function) {
    return ufw_value_new_user(UFW_KIND_FFUNC, reinterpret_cast<void*>(function));
}
ufw_ffunc ufw_value_ffunc(const ufw_value* v) {
    return reinterpret_cast<ufw_ffunc>(ufw_value_of_kind(v, UFW_KIND_FFUNC));
}

}  // extern "C"
