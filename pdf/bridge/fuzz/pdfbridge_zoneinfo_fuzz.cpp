// Fuzzes the free-memory reading of the engine's budget over arbitrary "/proc/zoneinfo" text.
#include <FuzzScratch.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pdfbridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The scratch folder stands in for the file system's root.
    static const std::string root = [] {
        const std::string& dir = fuzzscratch::folder();
        if (dir.empty()) std::abort();
        setenv("QZ_TEST_ROOT", dir.c_str(), 1);
        return dir;
    }();
    std::error_code ignored;
    std::filesystem::create_directory(root + "/proc", ignored);
    if (!fuzzscratch::write(root + "/proc/zoneinfo", data, size)) return 0;
    if (getSystemFreeMemoryInKBytes() < 0) std::abort();
    fuzzscratch::clearInput();
    return 0;
}
