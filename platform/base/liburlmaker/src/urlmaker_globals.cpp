// Global query parameters added to any URL, and storing global parameter and header values.
#include <cjson/cJSON.h>
#include <configvalues.h>
#include <errno.h>
#include <plog.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "urlmaker.h"
#include "urlmaker_util.h"

using namespace urlmaker;

namespace {

// The text of the query split into its parameters.
std::vector<std::string> splitQuery(const std::string& query) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        parts.push_back(query.substr(start, amp - start));
        start = amp + 1;
    }
    return parts;
}

// Drops every parameter whose whole name is `name`.
void dropParam(std::vector<std::string>* parts, const std::string& name) {
    std::erase_if(*parts,
                  [&](const std::string& part) { return part.substr(0, part.find('=')) == name; });
}

int withGlobals(const char* url, RegHandle* reg, const std::vector<std::string>& names,
                std::string* out) {
    std::string copy = url;
    size_t mark = copy.find('?');
    std::string prefix = mark == std::string::npos ? copy + "?" : copy.substr(0, mark + 1);
    std::vector<std::string> parts;
    if (mark != std::string::npos) parts = splitQuery(copy.substr(mark + 1));
    for (const std::string& name : names) {
        std::string value = property(reg, URL_GLOBAL_PARAMS_HANDLER, name);
        if (value.empty()) {
            plog_debug(0,
                       "url_builder:AppendGlobalParamsToUrlWarning:reason=missingGlobalParameter,"
                       "param=%s:",
                       name.c_str());
            continue;
        }
        dropParam(&parts, escape(name.c_str()));
        std::string appended;
        int rc = appendParam(&appended, name.c_str(), value.c_str());
        if (rc != URL_OK) {
            plog_error(
                "url_builder:AppendGlobalParamsToUrlFailed:reason=couldNotAppendParameter,"
                "error=%d:",
                rc);
            return rc;
        }
        appended.pop_back();
        parts.push_back(appended);
    }
    *out = prefix;
    for (size_t i = 0; i < parts.size(); ++i) *out += (i ? "&" : "") + parts[i];
    if (!out->empty() && (out->back() == '&' || out->back() == '?')) out->pop_back();
    return URL_OK;
}

// A value fit for a header line: no line breaks.
bool oneLine(const char* text) {
    return !text || !strpbrk(text, "\r\n");
}

int registerHandler(RegHandle* reg, const char* handler, const char* name, const char* value) {
    cJSON* root = cJSON_CreateArray();
    cJSON* item = cJSON_CreateObject();
    cJSON* assoc = cJSON_CreateObject();
    cJSON* props = cJSON_CreateObject();
    char* text = nullptr;
    if (root && item && assoc && props) {
        cJSON_AddItemToArray(root, item);
        cJSON_AddStringToObject(item, "def", "handlerId");
        cJSON_AddItemToObject(item, "assoc", assoc);
        cJSON_AddStringToObject(assoc, "handlerId", handler);
        cJSON_AddItemToObject(assoc, "props", props);
        cJSON_AddStringToObject(props, name, value);
        text = cJSON_PrintUnformatted(root);
    } else {
        cJSON_Delete(item);
        cJSON_Delete(assoc);
        cJSON_Delete(props);
    }
    cJSON_Delete(root);
    if (!text) {
        plog_error("url_builder:UpdateAppregFailed:reason=memAllocFailed,error=%d,handlerID=%s:",
                   ENOMEM, handler);
        return URL_NO_MEMORY;
    }
    int rc = RegRegister(reg, text);
    cJSON_free(text);
    if (rc != REG_OK) {
        plog_error(
            "url_builder:UpdateAppregFailed:reason=registrationFailed,error=%d,handlerID=%s:", rc,
            handler);
        return URL_STORE_FAILED;
    }
    return URL_OK;
}

bool handlerExists(const char* list, const char* handler) {
    for (const char* p = list; p && *p; p += strlen(p) + 1)
        if (strncmp(p, handler, strlen(handler)) == 0) return true;
    return false;
}

int store(RegHandle* reg, const char* handler, const char* name, const char* value) {
    if (!value) {
        int rc = RegRemoveProperty(reg, handler, name);
        if (rc == REG_OK) return URL_OK;
        plog_error(
            "url_builder:UpdateAppregFailed:reason=regRemovePropFailed,error=%d,handlerId=%s:", rc,
            handler);
        return URL_REMOVE_FAILED;
    }
    RegStringList handlers = nullptr;
    int rc = RegGetHandlerIds(reg, &handlers);
    if (rc != REG_OK) {
        plog_error(
            "url_builder:UpdateAppregFailed:reason=regGetHandlersFailed,error=%d,handlerID=%s:", rc,
            handler);
        return URL_HANDLERS_FAILED;
    }
    bool found = handlerExists(handlers, handler);
    free(handlers);
    if (!found) {
        plog_info("url_builder:HandlerDoesntExist::Registering handler because it did not exist.");
        return registerHandler(reg, handler, name, value);
    }
    plog_info("url_builder:HandlerExists::Adding/Updating property to handler");
    rc = RegSetPropertyValue(reg, handler, name, value);
    if (rc != REG_OK) {
        plog_error("url_builder:UpdateAppregFailed:reason=setPropFailed,error=%d,handlerID=%s:", rc,
                   handler);
        return URL_STORE_FAILED;
    }
    return URL_OK;
}

int update(const char* handler, const char* name, const char* value) {
    if (!name) {
        plog_error("url_builder:UpdateAppregFailed:reason=nullParam,error=noErrNo,handlerID=%s:",
                   handler);
        return URL_NULL_PARAM;
    }
    RegHandle* reg = nullptr;
    int open = RegOpenRegistry(&reg);
    if (open != REG_OK) {
        plog_error("url_builder:UpdateAppregFailed:reason=regOpenFailed,error=%d,handlerId=%s:",
                   open, handler);
        return URL_REG_OPEN_FAILED;
    }
    int rc = store(reg, handler, name, value);
    RegCloseRegistry(reg);
    if (rc == URL_OK)
        plog_debug(0, "url_builder:UpdateAppregSuccess::Successfully added the appreg value");
    return rc;
}

}  // namespace

extern "C" int appendGlobalParamsToUrl(const char* url, char** out) {
    if (!url || !out) {
        plog_error("url_builder:AppendGlobalParamsToUrlFailed:reason=nullParameter,error=noErrNo:");
        return URL_NULL_PARAM;
    }
    RegHandle* reg = nullptr;
    int open = RegOpenRegistry(&reg);
    if (open != REG_OK) {
        plog_error("url_builder:AppendGlobalParamsToUrlFailed:reason=regOpenFailed,error=%d:",
                   open);
        return URL_REG_OPEN_FAILED;
    }
    std::string names;
    int rc = configValue("cmd.default.global.params", &names);
    if (rc != DYNCONFIG_OK) {
        plog_error(
            "url_builder:AppendGlobalParamsToUrlFailed:reason=GlobalParametersNotFound,"
            "error=%d:",
            rc);
        rc = URL_NO_GLOBAL_PARAMS;
    } else {
        std::string built;
        try {
            rc = withGlobals(url, reg, splitNames(names.c_str()), &built);
        } catch (const std::bad_alloc&) {
            plog_error(
                "url_builder:AppendGlobalParamsToUrlFailed:reason=memoryAllocationFailed,"
                "error=%d:",
                ENOMEM);
            rc = URL_NO_MEMORY;
        }
        if (rc == URL_OK && !(*out = strdup(built.c_str()))) rc = URL_NO_MEMORY;
        if (rc == URL_OK)
            plog_debug(
                0, "url_builder:AppendGlobalParamsToUrlSuccess::AppendGlobalParamsToUrlSuccess");
    }
    RegCloseRegistry(reg);
    plog_debug(0, "url_builder:ExitingAppendGlobalParamsToUrl::ExitingAppendGlobalParamsToUrl");
    return rc;
}

extern "C" int updateGlobalParam(const char* name, const char* value) {
    return update(URL_GLOBAL_PARAMS_HANDLER, name, value);
}

extern "C" int updateHeader(const char* name, const char* value) {
    if (!oneLine(name) || !oneLine(value) || (name && strchr(name, ':'))) {
        plog_error(
            "url_builder:UpdateAppregFailed:reason=lineBreakInHeader,error=noErrNo,"
            "handlerID=%s:",
            URL_HEADERS_HANDLER);
        return URL_NULL_PARAM;
    }
    return update(URL_HEADERS_HANDLER, name, value);
}
