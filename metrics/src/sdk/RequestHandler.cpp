// The name-and-value request handler: attribute tables, JSON replies and device metrics.
#include <cjson/cJSON.h>

#include <cstring>

#include "DozoRodedirHttpSDKInterface.h"
#include "TextNumbers.h"
#include "dozorodedir_message.h"
#include "metricrec.h"

const char* const flushTriggerValue[8] = {
    "ON_TPH",          "ON_WIFI",   "ON_MOUNT", "ON_JOURNAL", "ON_PROFILE_SWITCH",
    "ON_REGISTRATION", "ON_POWERD", "ON_SYNC"};

std::map<std::string, RecordSetter> m_RecordFuncMap;
std::map<std::string, ReadingSetter> m_ReadFuncMap;
std::map<std::string, AppSetter> m_AppFuncMap;

namespace {

using Facade = DozoRodedirHttpSDKInterface;

// A payload key is a value type and a field name joined by the first "_" (leading "_" skipped).
bool getToken(const char* key, std::string* type, std::string* name) {
    while (*key == '_') ++key;
    const char* split = strchr(key, '_');
    if (!split || split == key || split[1] == '\0') return false;
    type->assign(key, static_cast<size_t>(split - key));
    name->assign(split + 1);
    return true;
}

void recordMetric(const char* operation, const char* metric, int value) {
    recordDeviceMetric(operation, metric, value, nullptr, nullptr);
}

const char* lookupText(GHashTable* table, const char* key) {
    return table ? static_cast<const char*>(g_hash_table_lookup(table, key)) : nullptr;
}

// Calls `apply(key, value)` for every entry with both texts, until one answers non-zero.
template <typename Apply>
int forEachEntry(GHashTable* table, Apply apply) {
    if (!table) return 0;
    GHashTableIter it;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&it, table);
    while (g_hash_table_iter_next(&it, &key, &value)) {
        if (!key || !value) continue;
        int result = apply(static_cast<const char*>(key), static_cast<const char*>(value));
        if (result != 0) return result;
    }
    return 0;
}

}  // namespace

void DozoRodedirHttpRequestHandler::init() {
    DozoRodedirHttpSDKInterface::init();
    m_ReadFuncMap = {{"vodi", &Facade::setVodi},
                     {"assetId", &Facade::setAssetId},
                     {"format", &Facade::setFormat},
                     {"embeddedId", &Facade::setEmbeddedId},
                     {"mimeType", &Facade::setMimeType},
                     {"contentType", &Facade::setContentType},
                     {"revisionId", &Facade::setRevisionId},
                     {"srl", &Facade::setStartReadingLocation},
                     {"erl", &Facade::setEndReadingLocation},
                     {"maxPosition", &Facade::setMaxPosition}};
    m_AppFuncMap = {
        {"cor", &Facade::setCountryOfResidence}, {"pfm", &Facade::setPreferredMarketplaceId},
        {"appVersion", &Facade::setAppVersion},  {"osVersion", &Facade::setOsVersion},
        {"deviceType", &Facade::setDeviceType},  {"deviceModel", &Facade::setDeviceModel},
        {"timeZone", &Facade::setTimeZone},      {"deviceFamily", &Facade::setDeviceFamily},
        {"customerId", &Facade::setCustomerId},  {"dsn", &Facade::setDeviceSerialNumber}};
    m_RecordFuncMap = {{"INT", &Facade::addInteger},
                       {"BOOL", &Facade::addBoolean},
                       {"DOUBLE", &Facade::addDouble},
                       {"STRING", &Facade::addString},
                       {"LONG", &Facade::addLong}};
}

const char* DozoRodedirHttpRequestHandler::getFlushTrigger(flush_trigger_e trigger) {
    auto index = static_cast<int>(trigger);
    return index >= 0 && index < 8 ? flushTriggerValue[index] : "";
}

void DozoRodedirHttpRequestHandler::addDataToJSONObject(cJSON* object, const char* key, int value) {
    cJSON_AddNumberToObject(object, key, value);
}

char* DozoRodedirHttpRequestHandler::printAndReturnJSON(cJSON* object) {
    char* text = cJSON_Print(object);
    cJSON_Delete(object);
    return text;
}

char* DozoRodedirHttpRequestHandler::errorCodeHandling(int result, cJSON* object) {
    addDataToJSONObject(object, "ErrorCode", result);
    return printAndReturnJSON(object);
}

char* DozoRodedirHttpRequestHandler::emitPayload(const char*, GHashTable* table) {
    cJSON* reply = cJSON_CreateObject();
    const char* schemaName = lookupText(table, "schemaName");
    const char* versionText = lookupText(table, "schemaVersion");
    if (!schemaName || !versionText) {
        recordMetric("emitPayload", "recordEmitStatus", -1);
        return errorCodeHandling(-1, reply);
    }
    int32_t version = 0;
    int error = dozorodedir_sdk::parseInt32(versionText, &version);
    if (error != 0) return errorCodeHandling(error, reply);
    PayloadBuilder builder = getPayloadBuilder(schemaName, version);
    int result = forEachEntry(table, [&](const char* key, const char* value) {
        if (strcmp(key, "schemaName") == 0 || strcmp(key, "schemaVersion") == 0) return 0;
        std::string type, name;
        if (!getToken(key, &type, &name)) return -1;
        auto setter = m_RecordFuncMap.find(type);
        if (setter == m_RecordFuncMap.end()) return 0;
        dozorodedir_message(4, "emitPayload", "Payload key %s value %s ", name.c_str(), value);
        return (this->*(setter->second))(&builder, name.c_str(), value);
    });
    if (result == 0) result = emitRecord(builder);
    recordMetric("emitPayload", "recordEmitStatus", result);
    return errorCodeHandling(result, reply);
}

char* DozoRodedirHttpRequestHandler::createReadingSession(const char*, GHashTable* table) {
    cJSON* reply = cJSON_CreateObject();
    ReadingBuilder builder = getReadingSessionBuilder();
    int result = forEachEntry(table, [&](const char* key, const char* value) {
        auto setter = m_ReadFuncMap.find(key);
        return setter == m_ReadFuncMap.end() ? 0 : (this->*(setter->second))(&builder, value);
    });
    if (result == 0) result = startReadingSession(builder);
    recordMetric("startReadingSession", "readingSessionStartStatus", result);
    return errorCodeHandling(result, reply);
}

int DozoRodedirHttpRequestHandler::startAppSession(std::map<std::string, std::string> attributes) {
    AppBuilder builder = getAppSessionBuilder();
    int result = 0;
    for (const auto& [key, value] : attributes) {
        auto setter = m_AppFuncMap.find(key);
        if (setter == m_AppFuncMap.end()) continue;
        result = (this->*(setter->second))(&builder, value.c_str());
        if (result != 0) break;
    }
    if (result == 0) result = DozoRodedirHttpSDKInterface::startAppSession(builder);
    recordMetric("startAppSession", "appSessionStartStatus", result);
    return result;
}

char* DozoRodedirHttpRequestHandler::endReadingSession(const char*, GHashTable*) {
    cJSON* reply = cJSON_CreateObject();
    int result = DozoRodedirHttpSDKInterface::endReadingSession();
    recordMetric("endReadingSession", "readingSessionEndStatus", result);
    return errorCodeHandling(result, reply);
}

int DozoRodedirHttpRequestHandler::endReadingSession() {
    dozorodedir_message(4, "endReadingSession", "[DozoRodedir]:Ending Reading session");
    int result = DozoRodedirHttpSDKInterface::endReadingSession();
    recordMetric("endReadingSession", "readingSessionEndStatus", result);
    return result;
}

int DozoRodedirHttpRequestHandler::endAppSession() {
    int result = DozoRodedirHttpSDKInterface::endAppSession();
    recordMetric("endAppSession", "AppSessionEndStatus", result);
    return result;
}

int DozoRodedirHttpRequestHandler::ClearCache() {
    int result = DozoRodedirHttpSDKInterface::ClearCache();
    recordMetric("ClearCache", "CacheClear", result);
    return result;
}

int DozoRodedirHttpRequestHandler::flush(flush_trigger_e trigger) {
    int result = DozoRodedirHttpSDKInterface::flush();
    recordMetric("flush", getFlushTrigger(trigger), result);
    return result;
}

int DozoRodedirHttpRequestHandler::SetNetworkState(bool available) {
    return DozoRodedirHttpSDKInterface::SetNetworkState(available);
}

void DozoRodedirHttpRequestHandler::freeMemory() {
    recordMetric("freeMemory", "freeMemoryStart", 0);
    DozoRodedirHttpSDKInterface::freeMemory();
}

void DozoRodedirHttpRequestHandler::handleLowMemory() {
    recordMetric("handleLowMemory", "lowMemory", 0);
    DozoRodedirHttpSDKInterface::handleLowMemory();
}

void DozoRodedirHttpRequestHandler::deleteReferences() {
    DozoRodedirHttpSDKInterface::handleLowMemory();
    DozoRodedirHttpSDKInterface::deleteReferences();
}
