// Fuzzes the offer JSON the rotation service hands the sponsored screensaver.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "adscreensaver.h"

extern "C" {
uint32_t g_shaltor_plog_mask = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    g_adscreensaver.adtcp = size % 2;
    module_adscreensaver_free_offer(module_adscreensaver_unwrapjson(text.c_str()));
    return 0;
}
