// Fuzzes the reading of a dictionary file of any content.
#include <FuzzScratch.h>
#include <hanzipinyin.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::file("dictionary");
    if (!fuzzscratch::write(path, data, size)) return 0;
    uint32_t count = 0;
    int16_t* mainTable = nullptr;
    int16_t* extATable = nullptr;
    char* syllables = nullptr;
    if (read_files(path.c_str(), &count, &mainTable, &extATable, &syllables)) {
        // Every entry the file holds can be looked at.
        volatile int16_t sink =
            mainTable[HANZIPINYIN_MAIN_ENTRIES - 1] + extATable[HANZIPINYIN_EXTA_ENTRIES - 1];
        (void)sink;
        if (count) (void)syllables[static_cast<size_t>(count) * HANZIPINYIN_SYLLABLE_SIZE - 1];
    }
    free(mainTable);
    free(extATable);
    free(syllables);
    fuzzscratch::clearInput();
    return 0;
}
