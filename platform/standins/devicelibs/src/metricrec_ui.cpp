// Fast-metric payload fields the screen modules add beyond texts.
#include <glib.h>

#include "metricrec.h"

extern "C" int add_int_to_fm_payload(GHashTable* payload, const char* key, int value) {
    if (!payload || !key) return 1;
    g_hash_table_insert(payload, g_strdup(key), g_strdup_printf("%d", value));
    return 0;
}
