// Version and device-code files with any content go through their readers.
#include <FuzzScratch.h>
#include <deviceutil.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

// Writes each input to one reused scratch file and passes it to the version, numeric code and text
// code readers. Results are ignored, and the text is freed only when its reader reports success.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::file("version");
    if (!fuzzscratch::write(path, data, size)) return 0;
    int64_t version = 0;
    getSoftwareVersionFromFile(path.c_str(), &version);
    int code = 0;
    getDeviceCodeFromFile(path.c_str(), &code);
    char* text = nullptr;
    int kind = 0;
    if (getDeviceCodeAsStringFromFile(path.c_str(), &text, &kind) == 0) free(text);
    fuzzscratch::clearInput();
    return 0;
}
