// Fuzzes the settings-file reader; language codes it takes must name installed keyboards.
#include <FuzzScratch.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "softkeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The scratch folder stands in for the file system's root.
    static const std::string root = [] {
        const std::string& made = fuzzscratch::folder();
        if (made.empty()) abort();
        setenv("QZ_TEST_ROOT", made.c_str(), 1);
        kb_globals_init();
        return made;
    }();
    if (!fuzzscratch::write(root + "/keyboard.conf", data, size)) abort();
    config_read_settings("/keyboard.conf");
    fuzzscratch::clearInput();
    return 0;
}
