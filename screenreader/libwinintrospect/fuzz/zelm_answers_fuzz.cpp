// Fuzzes what other processes send the introspection client: window lists, window titles and
// widget answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zelm.h"

namespace {

int dropReply(ZelmReply* reply) {
    cJSON_Delete(*reply->widgets);
    free(reply->widgets);
    free(reply->mode);
    free(reply);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SipcHandleStruct* handle = [] {
        SipcHandleStruct* h = SipcOpen("com.vexo33.asr");
        zelmInit(h, dropReply);
        return h;
    }();
    (void)handle;
    std::string text(reinterpret_cast<const char*>(data), size);
    cJSON* json = cJSON_Parse(text.c_str());
    ZELMWindowList list{};
    convertTowindows(json, &list);
    deleteZELMWindows(&list);
    updateAbsolutePositions(json, "list_and_query_widgets", "false", 3, 4);
    cJSON_Delete(json);
    free(getNiceName(text.c_str()));
    handleSetPropResponse(nullptr, "setPropReply", text.c_str(), nullptr);
    std::string copy = text;
    unescapeStr(removeQuotes(copy.data()));
    return 0;
}
