// Fuzzes the package requests that arrive as property writes: any text under each name.
#include <packinstall.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const names[] = {"scanFont", "installKeyboard", "installTts", "other"};
    if (size == 0) return 0;
    const std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);
    prvInstallCpCallback(nullptr, names[data[0] % 4], value.c_str(), nullptr);
    return 0;
}
