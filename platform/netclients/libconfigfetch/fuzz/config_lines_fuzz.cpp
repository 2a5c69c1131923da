// Fuzzes the splitting of configuration documents into keys and values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "dynconfig_fetch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    GList* pairs = nullptr;
    int rc = dynconfigParseLines(text.c_str(), &pairs);
    for (GList* p = pairs; p; p = p->next) {
        auto* pair = static_cast<DynconfigPair*>(p->data);
        if (strchr(pair->key, '\n') || strchr(pair->key, '=')) __builtin_trap();
    }
    if (rc != 0 && rc != -8) __builtin_trap();
    dynconfigFreePairs(pairs);
    return 0;
}
