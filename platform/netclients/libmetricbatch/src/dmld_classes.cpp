// Metric classes, per-class priority overrides and the blacklist, from the registry and the
// dynamic configuration.
#include <configvalues.h>
#include <plog.h>
#include <registry.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "dmld.h"

namespace {

// Decides which class a metric belongs to, whether that class has a priority override and whether
// the metric is blacklisted. Each initializer replaces its own hash table and refills it from
// comma-separated text, with the word "none" meaning deliberately empty. A record leads through
// program and source to a class, and the class leads to a priority, while the blacklist is matched
// on program, source and name together. Without a table the lookups fall back to "generic", no
// override and not listed. Nothing here locks the tables, so a reload must not overlap a lookup.
GHashTable* gClassMap = nullptr;     // "program:source" -> class
GHashTable* gOverrideMap = nullptr;  // class -> priority value
GHashTable* gBlacklist = nullptr;    // "program:source:name"
GList* gClassNames = nullptr;

// Ends the old table's life together with its strings, so pointers taken from it become invalid.
// Keys are owned copies. valueFree is null where the values aren't allocated.
GHashTable* freshClassTable(GHashTable** table, GDestroyNotify valueFree) {
    if (*table) g_hash_table_destroy(*table);
    *table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, valueFree);
    return *table;
}

// Reads a configuration value into `out`; the registry status otherwise.
int readClassConfig(const char* key, std::string* out) {
    // Starts as null so that free is harmless after a failed read. A success without text is
    // turned into DYNCONFIG_NO_VALUE below, so callers need to test the status alone.
    RegStringList value = nullptr;
    int status = getDynamicConfigValue(key, &value);
    if (status == DYNCONFIG_OK && value) *out = value;
    free(value);
    if (status == DYNCONFIG_OK && !value) status = DYNCONFIG_NO_VALUE;
    return status;
}

// Splits "key=value[=...]" as the class tables read it: false without key or value.
bool splitClassEntry(char* entry, std::string* key, std::string* value) {
    char* rest = nullptr;
    // strtok_r skips empty pieces: "a=b=c" gives a and b, while "a=" and "=b" each yield a single
    // piece and are refused.
    char* k = strtok_r(entry, "=", &rest);
    char* v = k ? strtok_r(nullptr, "=", &rest) : nullptr;
    if (!k || !v) return false;
    *key = k;
    *value = v;
    return true;
}

// The position in the list is the result, so the order must match the PRIORITY_ constants:
// "low_priority" is at index 2, which is PRIORITY_LOW.
int priorityOfName(const char* name) {
    static const char* const kNames[] = {"no_override", "high_priority", "low_priority",
                                         "never_transmit"};
    for (int i = 0; i < 4; ++i)
        if (strcmp(name, kNames[i]) == 0) return i;
    // Negative, because 0 is already the valid answer for "no_override".
    return -1;
}

template <typename Fn>
void forEachCommaEntry(const std::string& text, Fn fn) {
    // strtok_r writes terminators into the text, so it works on a private copy, and fn may change
    // its token too.
    std::string copy = text;
    // With its own cursor this loop survives fn splitting the token by strtok_r again. Empty
    // entries are skipped: "a=1,,b=2" calls fn twice.
    char* cursor = nullptr;
    for (char* tok = strtok_r(copy.data(), ",", &cursor); tok;
         tok = strtok_r(nullptr, ",", &cursor))
        fn(tok);
}

}  // namespace

extern "C" {

// Takes the class names from the registry and the mapping from the dynamic configuration. A
// missing source gives -1, but a malformed entry is just logged and skipped, so the good entries
// around it still count.
int initialize_metric_classes(void) {
    plog_debug(0, "initialize_metric_classes:starting::");
    RegHandle* reg = nullptr;
    // Comes before the table is replaced, so a registry that won't open leaves the former mapping
    // in use. After any later failure the mapping is empty.
    if (RegOpenRegistry(&reg) != REG_OK) {
        plog_error("dmld:UpdateMetricClassesFailed:reason=OpenAppRegFailed:");
        return -1;
    }
    freshClassTable(&gClassMap, g_free);
    RegStringList names = nullptr;
    if (RegGetPropertyValue(reg, "dmld.metrics", "classes", &names) != REG_OK || !names) {
        plog_error("dmld:GetMetricClassNamesFailed:reason=appRegDoesNotContainMetricClassNames:");
        free(names);
        RegCloseRegistry(reg);
        return -1;
    }
    // Done once the new names have been read, so a failed read keeps the former list.
    g_list_free_full(gClassNames, g_free);
    gClassNames = nullptr;
    forEachCommaEntry(names, [](char* name) {
        plog_info("dmld:RegisterClass:class=%s:", name);
        gClassNames = g_list_append(gClassNames, g_strdup(name));
    });
    free(names);
    RegCloseRegistry(reg);
    std::string map;
    int status = readClassConfig("dmld.metrics.metric_classes_map", &map);
    if (status != DYNCONFIG_OK) {
        plog_error("dmld:GetMetricClassesMapFailed:error=%d:", status);
        return -1;
    }
    // A valid setting and not an error: the table stays empty and each metric falls into
    // "generic".
    if (map == "none") {
        plog_info("dmld:initialize_metric_classes:no class mappings found:");
        return 0;
    }
    forEachCommaEntry(map, [](char* entry) {
        std::string key, value;
        if (!splitClassEntry(entry, &key, &value)) {
            plog_error("dmld:GetMetricClassesMapFailed:reason=prematureEndOfTokens:");
            return;
        }
        plog_info("dmld:AddingClassMapping:key=%s,val=%s:", key.c_str(), value.c_str());
        // For a repeated key the later entry wins: "p:s=x,p:s=y" maps p:s to y. The table takes
        // over both copies and frees the value it replaces.
        g_hash_table_insert(gClassMap, g_strdup(key.c_str()), g_strdup(value.c_str()));
        plog_info("dmld:DoneAddingClassMapping::");
    });
    plog_info("dmld:DoneAddingClassMappings::");
    return 0;
}

// The old overrides are dropped before the new text is read, so after a failed read no class has
// an override.
int initialize_metric_priorities(void) {
    plog_debug(0, "initialize_metric_priorities:starting::");
    freshClassTable(&gOverrideMap, nullptr);
    std::string text;
    int status = readClassConfig("dmld.metrics.overrides", &text);
    if (status != DYNCONFIG_OK) {
        plog_error("dmld:UpdateMetricPrioritiesFailed:error=%d:", status);
        return -1;
    }
    if (text == "none") {
        plog_info("dmld:initialize_metric_priorities:no priority mappings found:");
        return 0;
    }
    forEachCommaEntry(text, [](char* entry) {
        std::string key, value;
        if (!splitClassEntry(entry, &key, &value)) {
            plog_error("dmld:UpdateMetricPrioritiesFailed:reason=prematureEndOfTokens:");
            return;
        }
        int priority = priorityOfName(value.c_str());
        // An unknown priority name adds no entry, and the class then reads as
        // PRIORITY_NO_OVERRIDE.
        if (priority < 0) {
            plog_debug(0,
                       "dmld:UpdateMetricPrioritiesFailed:reason=badDynconfigPriorityString,       "
                       "            string=%s:",
                       value.c_str());
            return;
        }
        plog_debug(
            0,
            "initialize_metric_priorities:adding class priority override::class=%s,override_val=%d",
            key.c_str(), priority);
        // The number is stored in the pointer itself, which is why this table has no function to
        // free values.
        g_hash_table_insert(gOverrideMap, g_strdup(key.c_str()), GINT_TO_POINTER(priority));
    });
    return 0;
}

int initialize_metrics_blacklist(void) {
    plog_debug(0, "initialize_metric_blacklist:starting::");
    freshClassTable(&gBlacklist, nullptr);
    std::string text;
    int status = readClassConfig("dmld.metrics.blacklist", &text);
    if (status != DYNCONFIG_OK) {
        plog_error("dmld:GetMetricsBlacklistFailed:error=%d:", status);
        return -1;
    }
    if (text == "none") {
        plog_info("dmld:initialize_metrics_blacklist:no blacklist entries found:");
        return 0;
    }
    forEachCommaEntry(text, [](char* entry) {
        plog_info("dmld:RegisterBlacklistEntry:blacklistEntry=%s:", entry);
        // The table serves as a set. An entry is kept as it stands and must equal the full
        // "program:source:name"; there are no wildcards or prefixes.
        g_hash_table_add(gBlacklist, g_strdup(entry));
    });
    return 0;
}

// An unmapped metric is no error: it gives 0 with class "generic". Null arguments give -1.
int lookup_metric_class(const metric_record_s* record, const char** className) {
    if (!record || !className) return -1;
    plog_debug(0, "dmld:lookup_metric_class:looking up metric class:metric=%s:%s:%s",
               record->program, record->source, record->name ? record->name : "(null)");
    char* key = g_strdup_printf("%s:%s", record->program, record->source);
    if (!key) {
        plog_error("dmld:LookupMetricClassFailed:reason=asprintfFailed:");
        return -1;
    }
    const char* found =
        gClassMap ? static_cast<const char*>(g_hash_table_lookup(gClassMap, key)) : nullptr;
    // Frees just the search key; the class name found belongs to the table.
    g_free(key);
    *className = found ? found : "generic";
    plog_debug(0, "dmld:lookup_metric_class:got metric class:class=%s", *className);
    return 0;
}

int lookup_metric_class_override(const char* className) {
    if (!className || !gOverrideMap) return PRIORITY_NO_OVERRIDE;
    // A class without an entry gives a null pointer, which converts to 0, PRIORITY_NO_OVERRIDE.
    return GPOINTER_TO_INT(g_hash_table_lookup(gOverrideMap, className));
}

int is_metric_blacklisted(const metric_record_s* record) {
    // Answers "listed" so that the caller discards what it can't identify.
    if (!record) return 1;
    // A nameless metric is looked up as "program:source:(null)", so that is the spelling a
    // blacklist entry for it needs.
    char* key = g_strdup_printf("%s:%s:%s", record->program, record->source,
                                record->name ? record->name : "(null)");
    if (!key) {
        plog_error("dmld:IsMetricBlacklistedFailed:reason=asprintfFailed:");
        return 1;
    }
    plog_debug(0, "is_metric_blacklisted:checking_blacklist::metric=%s", key);
    bool listed = gBlacklist && g_hash_table_contains(gBlacklist, key);
    g_free(key);
    if (listed) {
        plog_debug(0, "is_metric_blacklisted:checked_blacklist::metric is blacklisted");
        return 1;
    }
    plog_debug(0, "is_metric_blacklisted:checked_blacklist::metric not blacklisted");
    return 0;
}

void shutdown_metrics_classes(void) {
    if (gClassMap) g_hash_table_destroy(gClassMap);
    if (gOverrideMap) g_hash_table_destroy(gOverrideMap);
    if (gBlacklist) g_hash_table_destroy(gBlacklist);
    // With the pointers null, later lookups use their fallbacks and a second shutdown has nothing
    // left to destroy.
    gClassMap = gOverrideMap = gBlacklist = nullptr;
    g_list_free_full(gClassNames, g_free);
    gClassNames = nullptr;
}

}  // extern "C"
