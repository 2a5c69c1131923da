// Version and device-code files with any content go through their readers.
#include <deviceutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char tmpl[] = "/tmp/devfuzz.XXXXXX";
        int fd = mkstemp(tmpl);
        close(fd);
        return std::string(tmpl);
    }();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    int64_t version = 0;
    getSoftwareVersionFromFile(path.c_str(), &version);
    int code = 0;
    getDeviceCodeFromFile(path.c_str(), &code);
    char* text = nullptr;
    int kind = 0;
    if (getDeviceCodeAsStringFromFile(path.c_str(), &text, &kind) == 0) free(text);
    return 0;
}
