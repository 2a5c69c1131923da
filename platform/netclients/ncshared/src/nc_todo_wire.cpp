// The to-do item and status report texts shared by the handlers, and their peer checks.
#include "nc_todo_wire.h"

#include <configvalues.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include "sipc_caller.h"

namespace {

const char* ncTextField(const cJSON* object, const char* key) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

// Lower-case host of an https URL, or empty when the URL is not https or has no host.
std::string ncHttpsHost(const char* url) {
    static const char kScheme[] = "https://";
    if (strncasecmp(url, kScheme, sizeof kScheme - 1) != 0) return {};
    const char* start = url + sizeof kScheme - 1;
    size_t n = strcspn(start, "/?#");
    std::string authority(start, n);
    if (authority.find('@') != std::string::npos) return {};  // no credentials in the address
    if (!authority.empty() && authority.front() == '[') return {};
    std::string host = authority.substr(0, authority.find(':'));
    for (char& c : host) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return host;
}

bool ncHostWithin(const std::string& host, std::string domain) {
    while (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
    for (char& c : domain) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (domain.empty() || host.size() < domain.size()) return false;
    if (host == domain) return true;
    return host.size() > domain.size() &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

extern "C" {

int ncTodoItemParse(const char* text, NcTodoItem* item) {
    if (!item) return -1;
    memset(item, 0, sizeof *item);
    if (!text) return -1;
    item->root = cJSON_Parse(text);
    const cJSON* inner = cJSON_GetObjectItemCaseSensitive(item->root, "todoItem");
    if (!cJSON_IsObject(inner)) {
        ncTodoItemFree(item);
        return -1;
    }
    item->id = ncTextField(inner, "id");
    item->topic = ncTextField(inner, "topic");
    item->payload = ncTextField(inner, "payload");
    const cJSON* cookie = cJSON_GetObjectItemCaseSensitive(inner, "cookie");
    item->cookie = cJSON_IsObject(cookie) ? cookie : nullptr;
    return 0;
}

void ncTodoItemFree(NcTodoItem* item) {
    if (!item) return;
    cJSON_Delete(item->root);
    memset(item, 0, sizeof *item);
}

char* ncStatusReportText(const char* id, int status, const char* description, const char* topic,
                         const cJSON* cookie, int cookieOnlyWhenPresent) {
    cJSON* root = cJSON_CreateObject();
    cJSON* inner = cJSON_AddObjectToObject(root, "reportStatus");
    if (!inner) {
        cJSON_Delete(root);
        return nullptr;
    }
    cJSON_AddItemToObject(inner, "id", id ? cJSON_CreateString(id) : cJSON_CreateNull());
    cJSON_AddNumberToObject(inner, "status", status);
    cJSON_AddStringToObject(inner, "description", description ? description : "");
    cJSON_AddItemToObject(inner, "topic", topic ? cJSON_CreateString(topic) : cJSON_CreateNull());
    if (cookie)
        cJSON_AddItemToObject(inner, "cookie", cJSON_Duplicate(cookie, 1));
    else if (!cookieOnlyWhenPresent)
        cJSON_AddNullToObject(inner, "cookie");
    char* text = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    return text;
}

int ncCallerIs(SipcHandleStruct* handle, const char* service) {
    return sipccaller::isService(handle, service) ? 1 : 0;
}

int ncUrlAllowed(const char* url) {
    if (!url) return 0;
    std::string host = ncHttpsHost(url);
    if (host.empty()) return 0;
    RegStringList value = nullptr;
    if (getDynamicConfigValue("url.service.domains", &value) != DYNCONFIG_OK || !value) {
        free(value);
        return 0;
    }
    std::string domains = value;
    free(value);
    size_t start = 0;
    while (start <= domains.size()) {
        size_t comma = domains.find(',', start);
        if (comma == std::string::npos) comma = domains.size();
        std::string d = domains.substr(start, comma - start);
        while (!d.empty() && d.front() == ' ') d.erase(0, 1);
        while (!d.empty() && d.back() == ' ') d.pop_back();
        if (ncHostWithin(host, d)) return 1;
        start = comma + 1;
    }
    return 0;
}

}  // extern "C"
