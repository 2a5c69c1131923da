// Configuration keys over a key file: group = parent path of a key, key = its last element.
#include "keyset.h"

#include <map>
#include <string>

#include "keyfile_store.h"

struct KrKey {
    std::string name;
    std::string value;
};

struct KrKeySet {
    std::map<std::string, KrKey> keys;
};

struct KrDB {
    GKeyFile* file = nullptr;
};

namespace {

constexpr const char* kKeyDatabase = "/var/local/keydb.conf";

bool below(const std::string& group, const std::string& parent) {
    return group == parent ||
           (group.size() > parent.size() && group.compare(0, parent.size(), parent) == 0 &&
            group[parent.size()] == '/');
}

}  // namespace

extern "C" {

KrDB* krOpen(void) {
    auto* db = new KrDB;
    db->file = standins::loadKeyFile(kKeyDatabase);
    return db;
}

int krClose(KrDB* db) {
    if (!db) return -1;
    g_key_file_unref(db->file);
    delete db;
    return 0;
}

KrKeySet* krKeySetNew(void) {
    return new KrKeySet;
}

void krKeySetDel(KrKeySet* set) {
    delete set;
}

int krGet(KrDB* db, KrKeySet* set, const char* parent) {
    if (!db || !set || !parent) return -1;
    std::string p = parent;
    while (!p.empty() && p.back() == '/') p.pop_back();
    int count = 0;
    gchar** groups = g_key_file_get_groups(db->file, nullptr);
    for (gchar** g = groups; *g; ++g) {
        if (!below(*g, p)) continue;
        gchar** keys = g_key_file_get_keys(db->file, *g, nullptr, nullptr);
        for (gchar** k = keys; keys && *k; ++k) {
            gchar* v = g_key_file_get_string(db->file, *g, *k, nullptr);
            std::string name = std::string(*g) + "/" + *k;
            set->keys[name] = KrKey{name, v ? v : ""};
            g_free(v);
            ++count;
        }
        g_strfreev(keys);
    }
    g_strfreev(groups);
    return count;
}

size_t krKeySetSize(const KrKeySet* set) {
    return set ? set->keys.size() : 0;
}

const KrKey* krLookupByName(const KrKeySet* set, const char* name) {
    if (!set || !name) return nullptr;
    auto it = set->keys.find(name);
    return it == set->keys.end() ? nullptr : &it->second;
}

const char* krKeyName(const KrKey* key) {
    return key ? key->name.c_str() : nullptr;
}

size_t krKeyValueSize(const KrKey* key) {
    return key ? key->value.size() + 1 : 0;
}

const char* krKeyString(const KrKey* key) {
    return key ? key->value.c_str() : nullptr;
}

}  // extern "C"
