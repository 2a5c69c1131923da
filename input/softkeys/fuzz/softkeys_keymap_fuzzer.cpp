// Fuzzes the key-map reader: bytes as a gzip file to inflate and as a decompressed key map.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "softkeys.h"

namespace {

std::string s_root;

std::string prepareRoot() {
    char dir[] = "/tmp/softkeys-fuzz-XXXXXX";
    if (!mkdtemp(dir)) abort();
    setenv("QZ_TEST_ROOT", dir, 1);
    s_root = dir;
    atexit([] { std::filesystem::remove_all(s_root); });
    return dir;
}

void writeAll(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) abort();
    fwrite(data, 1, size, file);
    fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = prepareRoot();
    writeAll(root + "/input", data, size);
    gzip_inflate_file("/input", "/inflated");
    KbKeymap* map = keymap_load_file("/input");
    if (map) keymap_unload(map);
    return 0;
}
