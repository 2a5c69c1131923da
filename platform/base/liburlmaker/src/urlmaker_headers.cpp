// The standard request headers: values by name, every configured header, and their text form.
#include <configvalues.h>
#include <plog.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

#include "urlmaker.h"
#include "urlmaker_util.h"

using namespace urlmaker;

namespace {

int fetchHeaders(RegHandle* reg, GList* names, GHashTable* table) {
    for (GList* n = names; n; n = n->next) {
        const char* name = static_cast<const char*>(n->data);
        if (!name) continue;
        RegStringList list = nullptr;
        int rc = RegGetPropertyValue(reg, URL_HEADERS_HANDLER, name, &list);
        if (rc == REG_OK && list[0] != '\0' && !strpbrk(list, "\r\n")) {
            g_hash_table_replace(table, g_strdup(name), g_strdup(list));
        } else if (rc != REG_OK) {
            plog_warn("url_builder:GetHeadersWarning:reason=headerNotFound:");
        }
        free(list);
    }
    return URL_OK;
}

}  // namespace

extern "C" int getHeaders(GList* names, GHashTable* table) {
    if (!names || !table) {
        plog_error("url_builder:GetHeadersFailed:reason=nullParam:");
        return URL_NULL_PARAM;
    }
    RegHandle* reg = nullptr;
    if (RegOpenRegistry(&reg) != REG_OK) {
        plog_error("url_builder:GetHeadersFailed:reason=registryOpenFailed:");
        return URL_REG_OPEN_FAILED;
    }
    int rc = fetchHeaders(reg, names, table);
    RegCloseRegistry(reg);
    return rc;
}

extern "C" int getAllQuorinHeaders(GHashTable* table) {
    if (!table) {
        plog_error("url_builder:GetAllQuorinHeadersFailed:reason=nullParam:");
        return URL_NULL_PARAM;
    }
    RegHandle* reg = nullptr;
    if (RegOpenRegistry(&reg) != REG_OK) {
        plog_error("url_builder:GetAllQuorinHeadersFailed:reason=regOpenFailed:");
        return URL_REG_OPEN_FAILED;
    }
    std::string configured;
    int rc = configValue("cmd.default.standard.headers", &configured);
    if (rc != DYNCONFIG_OK) {
        plog_error("url_builder:GetAllQuorinHeadersFailed:reason=StandardHeadersNotFound,error=%d:",
                   rc);
        RegCloseRegistry(reg);
        return URL_NO_STANDARD_HEADERS;
    }
    RegStringList stored = nullptr;
    rc = RegGetAllPropertyKeysByHandler(reg, URL_HEADERS_HANDLER, &stored);
    if (rc != REG_OK || stored[0] == '\0') {
        plog_error("url_builder:GetAllQuorinHeadersFailed:reason=regGetAllPropertiesFailed:");
        free(stored);
        RegCloseRegistry(reg);
        return URL_CONFIG_FAILED;
    }
    // A stored header is kept when its whole name is one of the configured names.
    std::set<std::string> wanted;
    for (const std::string& name : splitNames(configured.c_str())) wanted.insert(name);
    GList* kept = nullptr;
    for (const char* p = stored; *p; p += strlen(p) + 1)
        if (wanted.count(p)) kept = g_list_append(kept, const_cast<char*>(p));
    rc = URL_OK;
    if (kept) rc = fetchHeaders(reg, kept, table);
    if (rc != URL_OK)
        plog_error("url_builder:GetAllQuorinHeadersFailed:reason=regGetHeadersFailed:");
    g_list_free(kept);
    free(stored);
    RegCloseRegistry(reg);
    return rc;
}

extern "C" char* getAllQuorinHeadersAsString(void) {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    if (getAllQuorinHeaders(table) != URL_OK) {
        plog_error(
            "url_builder:getAllQuorinHeadersAsStringForTMDFailed:reason="
            "GetAllQuorinHeadersFailed:");
        g_hash_table_destroy(table);
        return nullptr;
    }
    std::string text;
    GHashTableIter iter;
    gpointer key, value;
    g_hash_table_iter_init(&iter, table);
    while (g_hash_table_iter_next(&iter, &key, &value))
        text += std::string(static_cast<char*>(key)) + ":" + static_cast<char*>(value) + "\n";
    g_hash_table_destroy(table);
    char* out = strdup(text.c_str());
    if (!out)
        plog_error("url_builder:getAllQuorinHeadersAsStringForTMDFailed:reason=mallocFailed:");
    return out;
}
