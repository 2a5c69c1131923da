// Fuzzes the free-memory reading of the engine's budget over arbitrary "/proc/zoneinfo" text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pdfbridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = [] {
        const std::string dir = "/tmp/pdfbridge-zoneinfo-" + std::to_string(getpid());
        std::system(("mkdir -p " + dir + "/proc").c_str());
        setenv("QZ_TEST_ROOT", dir.c_str(), 1);
        return dir;
    }();
    FILE* out = std::fopen((root + "/proc/zoneinfo").c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    if (getSystemFreeMemoryInKBytes() < 0) std::abort();
    return 0;
}
