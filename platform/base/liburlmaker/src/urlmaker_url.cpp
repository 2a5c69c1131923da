// Building service URLs: the base, the path and the required, optional and global parameters.
#include <configvalues.h>
#include <plog.h>
#include <stdlib.h>
#include <string.h>
#include <uriparser/Uri.h>

#include <string>
#include <vector>

#include "urlmaker.h"
#include "urlmaker_util.h"

// This library's own mask word; the host's definition takes its place when it exports one.
__attribute__((weak)) uint32_t g_vexo33_log_mask = 0;

namespace urlmaker {

std::string escape(const char* text) {
    std::string out(strlen(text) * 3 + 1, '\0');
    const char* end = uriEscapeA(text, out.data(), URI_FALSE, URI_FALSE);
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
}

int appendParam(std::string* url, const char* name, const char* value) {
    if (!url || !name || !value) {
        plog_error("url_builder:ParamAppendFailed:reason=nullParam:");
        return URL_NULL_PARAM;
    }
    try {
        *url += escape(name) + "=" + escape(value) + "&";
    } catch (const std::bad_alloc&) {
        plog_error("url_builder:ParamAppendFailed:reason=memAllocFailed:");
        return URL_NO_MEMORY;
    }
    return URL_OK;
}

std::vector<std::string> splitNames(const char* list) {
    std::vector<std::string> names;
    if (!list) return names;
    for (const char* p = list;;) {
        const char* comma = strchr(p, ',');
        std::string name(p, comma ? static_cast<size_t>(comma - p) : strlen(p));
        if (!name.empty()) names.push_back(name);
        if (!comma) break;
        p = comma + 1;
    }
    return names;
}

// Reads a configuration value; 0 with the first string, or the library's code.
int configValue(const std::string& key, std::string* value) {
    RegStringList list = nullptr;
    int rc = getDynamicConfigValue(key.c_str(), &list);
    if (rc == DYNCONFIG_OK) *value = list;
    free(list);
    return rc;
}

// The value of a property, empty when missing.
std::string property(RegHandle* reg, const char* handler, const std::string& name) {
    RegStringList list = nullptr;
    std::string value;
    if (RegGetPropertyValue(reg, handler, name.c_str(), &list) == REG_OK && list) value = list;
    free(list);
    return value;
}

}  // namespace urlmaker

using namespace urlmaker;

namespace {

// A parameter list: "not found" is an empty list, other failures -4.
int paramList(const std::string& key, const char* what, std::vector<std::string>* names) {
    std::string value;
    int rc = configValue(key, &value);
    if (rc == DYNCONFIG_NO_VALUE) return URL_OK;
    if (rc != DYNCONFIG_OK) {
        plog_error("url_builder:GetURLFailed:getDynamicConfigValueFailed for %s,status=%d:", what,
                   rc);
        return URL_CONFIG_FAILED;
    }
    *names = splitNames(value.c_str());
    return URL_OK;
}

int appendAll(std::string* url, GHashTable* params, RegHandle* reg, const std::string& key) {
    std::vector<std::string> required, global, optional;
    int rc = paramList(key + ".params", "params", &required);
    if (rc == URL_OK) rc = paramList(key + ".global.params", "gParams", &global);
    if (rc == URL_OK) rc = paramList(key + ".optional.params", "oParams", &optional);
    if (rc != URL_OK) return rc;
    for (const std::string& name : required) {
        gpointer value = nullptr;
        if (!g_hash_table_lookup_extended(params, name.c_str(), nullptr, &value)) {
            plog_error("url_builder:GetURLFailed:reason=missingParameter,param=%s,error=noErrNo:",
                       name.c_str());
            return URL_MISSING_PARAM;
        }
        if (value && (rc = appendParam(url, name.c_str(), static_cast<char*>(value))) != URL_OK)
            break;
    }
    for (size_t i = 0; rc == URL_OK && i < optional.size(); ++i) {
        const std::string& name = optional[i];
        gpointer value = nullptr;
        if (!g_hash_table_lookup_extended(params, name.c_str(), nullptr, &value)) {
            plog_info("url_builder:GetURL:reason=missingOptionalParameter,param=%s,error=noErrNo:",
                      name.c_str());
            continue;
        }
        if (value) rc = appendParam(url, name.c_str(), static_cast<char*>(value));
    }
    for (size_t i = 0; rc == URL_OK && i < global.size(); ++i) {
        std::string value = property(reg, URL_GLOBAL_PARAMS_HANDLER, global[i]);
        if (value.empty()) {
            plog_warn("url_builder:GetURLWarning:reason=missingGlobalParameter,param=%s:",
                      global[i].c_str());
            continue;
        }
        rc = appendParam(url, global[i].c_str(), value.c_str());
    }
    if (rc != URL_OK && rc != URL_MISSING_PARAM)
        plog_error("url_builder:GetURLFailed:reason=couldNotAppendParameter,param=%s,error=%d:",
                   key.c_str(), rc);
    return rc;
}

int buildUrl(const char* serviceKey, GHashTable* params, RegHandle* reg, std::string* url) {
    std::string key = serviceKey;
    std::string path, baseKey, base;
    int pathRc = configValue(key, &path);
    int keyRc = configValue(key + ".urlkey", &baseKey);
    if (pathRc != DYNCONFIG_OK || keyRc != DYNCONFIG_OK) {
        plog_error("url_builder:GetURLFailed:reason=regGetPropFailed,param=unknown,status=%d:",
                   pathRc | keyRc);
        return URL_CONFIG_FAILED;
    }
    int rc = configValue(baseKey, &base);
    if (rc != DYNCONFIG_OK || base.empty()) {
        plog_error(
            "url_builder:GetURLFailed:reason=regGetPropFailed,param=unknown,status=%d:Could "
            "not get URL",
            rc);
        return URL_CONFIG_FAILED;
    }
    *url = base + "/" + path + "?";
    rc = appendAll(url, params, reg, key);
    if (rc == URL_OK && url->back() == '&') url->pop_back();
    return rc;
}

}  // namespace

extern "C" int getUrl(const char* serviceKey, GHashTable* params, char** url) {
    if (!serviceKey || !params || !url) {
        plog_error("url_builder:GetURLFailed:reason=nullParameter,param=NULL,error=noErrNo:");
        return URL_NULL_PARAM;
    }
    RegHandle* reg = nullptr;
    int open = RegOpenRegistry(&reg);
    if (open != REG_OK) {
        plog_error("url_builder:GetURLFailed:reason=regOpenFailed,param=unknown,error=%d:", open);
        return URL_REG_OPEN_FAILED;
    }
    std::string built;
    int rc;
    try {
        rc = buildUrl(serviceKey, params, reg, &built);
    } catch (const std::bad_alloc&) {
        plog_error("url_builder:GetURLFailed:reason=memoryAllocationFailed,param=unknown,error=%d:",
                   ENOMEM);
        rc = URL_NO_MEMORY;
    }
    RegCloseRegistry(reg);
    if (rc == URL_OK) {
        *url = strdup(built.c_str());
        if (!*url) rc = URL_NO_MEMORY;
    }
    if (rc == URL_OK) plog_debug(0, "url_builder:GetURLSuccess::GetURLSuccess");
    plog_debug(0, "url_builder:ExitingGetURL::ExitingGetURL");
    return rc;
}
