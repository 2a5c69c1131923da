// Stored session texts and number texts as a cache file or a host may hold them: rebuilding
// sessions and converting numbers must end in a value or a clear error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DozoRodedirRecords.h"
#include "TextNumbers.h"
#include "dozorodedir_message.h"

using namespace pruvet::dozorodedir;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dozorodedir_message_set_level(0);  // conversion errors are expected here; keep them quiet
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int32_t number = 0;
    dozorodedir_sdk::parseInt32(text.c_str(), &number);
    Json::Value value;
    try {
        Json::Reader reader;
        if (!reader.parse(text, value, true)) return 0;
    } catch (const Json::Exception&) {
        return 0;  // nested deeper than the reader allows: the cache skips such a row
    }
    try {
        AppSession app(1, static_cast<int64_t>(size), value);
        app.toJsonString();
    } catch (const Json::Exception&) {
    }
    try {
        ReadingSession reading(2, static_cast<int64_t>(size), value);
        reading.toJsonString();
    } catch (const Json::Exception&) {
    }
    return 0;
}
