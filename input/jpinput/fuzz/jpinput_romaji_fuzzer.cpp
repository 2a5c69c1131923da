// Fuzzes the romaji converter over zero-terminated UTF-16 text in both byte orders, converting
// call after call as a caller would.
#include <cstdint>
#include <vector>

#include "wlf_romkan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int order = data[0] & 1;
    std::vector<unsigned char> text(data + 1, data + size);
    if (text.size() % 2) text.pop_back();
    text.push_back(0);
    text.push_back(0);
    size_t at = 0;
    unsigned char out[8];
    while (at + 1 < text.size()) {
        size_t consumed = 0;
        int result = wlf_rom_to_kana(text.data() + at, out, sizeof out, &consumed, order);
        if (result <= 0 || consumed == 0) break;
        at += consumed;
    }
    return 0;
}
