// Fuzzes the reading of a dictionary file of any content.
#include <hanzipinyin.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/hanzipinyin_file_fuzz." + std::to_string(getpid());
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return 0;
    fwrite(data, 1, size, file);
    fclose(file);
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
    unlink(path.c_str());
    return 0;
}
