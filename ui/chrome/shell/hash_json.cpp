// Request hash arrays as JSON: one object per hash; texts that hold a JSON object come back
// parsed. Serves the chrome's hash-array properties.
#include <vector>

#include "fluvan.h"

namespace {

cJSON* hashValueToJson(SipcHasharrayHandleStruct* array, int index, const char* key) {
    int type = -1;
    size_t size = 0;
    if (SipcHasharrayCheckKey(array, index, key, &type, &size) != 0) return nullptr;
    if (type == sipcHasharrayInt) {
        int value = 0;
        if (SipcHasharrayGetInt(array, index, key, &value) != 0) return nullptr;
        return cJSON_CreateNumber(value);
    }
    if (type != sipcHasharrayString) return cJSON_CreateNull();
    const char* text = nullptr;
    if (SipcHasharrayGetString(array, index, key, &text) != 0 || !text) return nullptr;
    cJSON* parsed = cJSON_Parse(text);
    if (parsed && cJSON_IsObject(parsed)) return parsed;
    cJSON_Delete(parsed);
    return cJSON_CreateString(text);
}

}  // namespace

extern "C" cJSON* convert_hash_into_cJSON(SipcHasharrayHandleStruct* array) {
    if (!array) return nullptr;
    int hashes = SipcHasharrayGetHashCount(array);
    if (hashes < 0) return nullptr;
    cJSON* root = cJSON_CreateArray();
    for (int i = 0; i < hashes; ++i) {
        int count = 0;
        if (SipcHasharrayKeys(array, i, nullptr, &count) != 0 || count < 0) {
            cJSON_Delete(root);
            return nullptr;
        }
        std::vector<const char*> keys(static_cast<size_t>(count) + 1);
        int got = count;
        cJSON* object = cJSON_CreateObject();
        cJSON_AddItemToArray(root, object);
        if (count > 0 && SipcHasharrayKeys(array, i, keys.data(), &got) != 0) {
            cJSON_Delete(root);
            return nullptr;
        }
        for (int k = 0; k < count && k < got; ++k) {
            cJSON* value = hashValueToJson(array, i, keys[static_cast<size_t>(k)]);
            if (!value) {
                cJSON_Delete(root);
                return nullptr;
            }
            cJSON_AddItemToObject(object, keys[static_cast<size_t>(k)], value);
        }
    }
    return root;
}
