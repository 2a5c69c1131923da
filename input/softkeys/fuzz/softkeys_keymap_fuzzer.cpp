// Fuzzes the key-map reader: bytes as a gzip file to inflate and as a decompressed key map.
#include <FuzzScratch.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "softkeys.h"

namespace {

// The scratch folder stands in for the file system's root.
std::string prepareRoot() {
    const std::string& root = fuzzscratch::folder();
    if (root.empty()) abort();
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = prepareRoot();
    if (!fuzzscratch::write(root + "/input", data, size)) abort();
    gzip_inflate_file("/input", "/inflated");
    KbKeymap* map = keymap_load_file("/input");
    if (map) keymap_unload(map);
    fuzzscratch::clearInput();
    return 0;
}
