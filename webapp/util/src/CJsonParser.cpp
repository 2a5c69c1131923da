// CJsonParser: the JsonParser interface over cJSON and the device's JSON convenience calls.
#include "webapputil/DeviceJson.h"
#include "webapputil/JsonParser.h"

namespace quorin::qwa::util {

namespace {
cJSON* asCJson(Json* json) {
    return reinterpret_cast<cJSON*>(json);
}
Json* asJson(cJSON* node) {
    return reinterpret_cast<Json*>(node);
}
std::shared_ptr<Json> autoDeleted(Json* json) {
    if (json == nullptr) return nullptr;
    return std::shared_ptr<Json>(json, CJsonAutoDeleter());
}
}  // namespace

void CJsonAutoDeleter::operator()(Json* json) const {
    if (json != nullptr) cJSON_Delete(asCJson(json));
}

Json* CJsonParser::parseFromFile(const char* path) const {
    return asJson(cJSON_Parse_File(path, 0));
}

std::shared_ptr<Json> CJsonParser::parseFromFileAutoDeleted(const char* path) const {
    return autoDeleted(parseFromFile(path));
}

Json* CJsonParser::parseFromString(const char* text) const {
    return text == nullptr ? nullptr : asJson(cJSON_Parse(text));
}

std::shared_ptr<Json> CJsonParser::parseFromStringAutoDeleted(const char* text) const {
    return autoDeleted(parseFromString(text));
}

int CJsonParser::getArraySize(Json* array) const {
    return cJSON_GetArraySize(asCJson(array));
}

Json* CJsonParser::getArrayItem(Json* array, int index) const {
    return asJson(cJSON_GetArrayItem(asCJson(array), index));
}

Json* CJsonParser::getObjectItem(Json* object, const char* name, bool& found) const {
    cJSON* item = cJSON_GetObjectItem(asCJson(object), name);
    found = item != nullptr;
    return asJson(item);
}

const char* CJsonParser::getStringItem(Json* object, const char* name, bool& found) const {
    return cJSON_GetStringItem(asCJson(object), name, &found);
}

double CJsonParser::getDoubleItem(Json* object, const char* name, bool& found) const {
    return cJSON_GetDoubleItem(asCJson(object), name, &found);
}

bool CJsonParser::getBoolItem(Json* object, const char* name, bool& found) const {
    return cJSON_GetBoolItem(asCJson(object), name, &found);
}

void CJsonParser::jsonDelete(Json* json) const {
    cJSON_Delete(asCJson(json));
}

}  // namespace quorin::qwa::util
