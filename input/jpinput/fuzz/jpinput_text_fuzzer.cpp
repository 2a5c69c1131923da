// Fuzzes the conversion of caller text into engine text and back in the three encodings.
#include <cstdint>
#include <cstring>
#include <vector>

#include "wlf_conv.h"

// The first byte picks the encoding and the rest is the text, which is converted to engine units,
// back to bytes, then in again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int encoding = data[0] % 3;
    std::vector<unsigned char> text(data + 1, data + size);
    text.insert(text.end(), {0, 0});
    // Keeps reads in pairs inside the buffer: 3 text bytes with two zeros make 5, so a third zero
    // gives 6.
    if (encoding != WLF_UTF8 && text.size() % 2) text.push_back(0);
    wlf_state* state = wlf_get_info(encoding);
    if (!state) return 0;
    NJ_CHAR engine[NJ_TEXT_UNITS];
    if (wlf_com_convert_internal(state, text.data(), engine) == 0) {
        unsigned char out[WLF_OUTPUT_SIZE];
        wlf_com_convert_external(state, engine, out);
        NJ_CHAR again[NJ_TEXT_UNITS];
        wlf_com_convert_internal(state, out, again);
    }
    wlf_destroy(state);
    return 0;
}
