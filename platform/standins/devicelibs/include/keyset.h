/* Configuration keys: named keys such as "system/daemon/powerd/logsync" read into key sets from
 * the key database, a key file in which each group is a key's parent path. */
#ifndef KEYSET_H
#define KEYSET_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KrDB KrDB;
typedef struct KrKeySet KrKeySet;
typedef struct KrKey KrKey;

KrDB* krOpen(void);
int krClose(KrDB* db);
KrKeySet* krKeySetNew(void);
void krKeySetDel(KrKeySet* set);
/* Reads every key at or below the parent into the set; the number of keys, or -1. */
int krGet(KrDB* db, KrKeySet* set, const char* parent);
size_t krKeySetSize(const KrKeySet* set);
const KrKey* krLookupByName(const KrKeySet* set, const char* name);
const char* krKeyName(const KrKey* key);
/* Size of the value including its terminator. */
size_t krKeyValueSize(const KrKey* key);
const char* krKeyString(const KrKey* key);

#ifdef __cplusplus
}
#endif

#endif
