// Registration documents and URLs from outside go into one in-memory registry.
#include <registry.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RegHandle* reg = [] {
        RegHandle* handle = nullptr;
        RegOpenAltRegistry(":memory:", &handle);
        return handle;
    }();
    if (!reg) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    RegRegister(reg, text.c_str());
    RegStringList list = nullptr;
    if (RegGetMimeType(reg, text.c_str(), &list) == REG_OK) free(list);
    list = nullptr;
    if (RegGetPropertyValueV2(reg, "h", text.c_str(), &list, 2) == REG_OK) free(list);
    return 0;
}
