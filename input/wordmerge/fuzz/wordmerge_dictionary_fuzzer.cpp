// Fuzzes the mapped word-list reader and the dependent-word reader with arbitrary files.
#include <FuzzScratch.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include "resegmenter.h"

// Writes each input to one scratch file and has both dictionary readers load it. When the mapping
// succeeds, the input's own first 0 to 7 bytes are looked up too; an input that cannot be written
// is skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::file("words");
    if (!fuzzscratch::write(path, data, size)) return 0;
    MemMapDictionary mapped;
    if (mapped.loadMmapFile(path.c_str())) {
        for (size_t n = 0; n < 8 && n <= size; ++n)
            mapped.isWordInDictionary(reinterpret_cast<const char*>(data), static_cast<int>(n));
    }
    std::unordered_set<std::string> words;
    Resegmenter::readAndLoadDictionary(path.c_str(), words);
    fuzzscratch::clearInput();
    return 0;
}
