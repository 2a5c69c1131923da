// Fuzzes the settings-file reader; language codes it takes must name installed keyboards.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "softkeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string root = [] {
        char dir[] = "/tmp/softkeys-fuzz-XXXXXX";
        if (!mkdtemp(dir)) abort();
        setenv("QZ_TEST_ROOT", dir, 1);
        kb_globals_init();
        static std::string made = dir;
        atexit([] { std::filesystem::remove_all(made); });
        return std::string(dir);
    }();
    FILE* file = fopen((root + "/keyboard.conf").c_str(), "wb");
    if (!file) abort();
    fwrite(data, 1, size, file);
    fclose(file);
    config_read_settings("/keyboard.conf");
    return 0;
}
