// Fuzzes the mapped word-list reader and the dependent-word reader with arbitrary files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "resegmenter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        static std::string made = "/tmp/wordmerge-fuzz-" + std::to_string(getpid());
        atexit([] { unlink(made.c_str()); });
        return made;
    }();
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    MemMapDictionary mapped;
    if (mapped.loadMmapFile(path.c_str())) {
        for (size_t n = 0; n < 8 && n <= size; ++n)
            mapped.isWordInDictionary(reinterpret_cast<const char*>(data), static_cast<int>(n));
    }
    std::unordered_set<std::string> words;
    Resegmenter::readAndLoadDictionary(path.c_str(), words);
    return 0;
}
