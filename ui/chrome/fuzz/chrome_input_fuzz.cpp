// Fuzzes what reaches the chrome from outside: property files of pages, event or property JSON
// and page queries from the bus, and search results from the hosting program. The first byte
// picks the reader.
#include <fluvan.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "property_files.h"
#include "query_literal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        auto pairs = fluvan::parsePropertyText(fluvan::decodePropertyEscapes(text));
        (void)pairs;
        return 0;
    }
    if (data[0] & 4) {
        auto query = fluvan::resolveQueryEscapes(text);
        (void)query;
        return 0;
    }
    if (data[0] & 2) {
        gtimercb_handlePrimarySearchResults(g_strdup(text.c_str()));  // takes the text
        return 0;
    }
    cJSON* json = cJSON_Parse(text.c_str());
    if (json) gtimercb_handleSipcEvent(json);  // takes the JSON
    cJSON* alert = cJSON_Parse(text.c_str());
    if (alert) gtimercb_showCustomDialog(alert);
    fluvanCaseCleanup();
    return 0;
}
