// Fuzzes the transliteration of arbitrary bytes over the dictionary made from Unihan.
#include <hanzipinyin.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QZ_TEST_ROOT", HANZIPINYIN_ROOT, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text.erase(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    free(hani_to_pinyin_impl(text.c_str()));
    return 0;
}
