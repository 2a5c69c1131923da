// Fuzzes the book information the curated-content service hands the screensaver.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "screensaver_internal.h"

extern "C" {
uint32_t g_shaltor_plog_mask = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    module_screensaver_free_book_info(module_screensaver_unWrapBookCoverJson(text.c_str()));
    return 0;
}
