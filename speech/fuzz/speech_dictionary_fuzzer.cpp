// Reads arbitrary bytes as a user dictionary (lexicon text in any encoding its header or
// byte-order mark names) and applies the rules it yields to a short text.
#include <cstdint>
#include <cstring>

#include "ptext.h"
#include "tts_dict.h"
#include "tts_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    file_buffer* b = file_buffer_from_bytes(data, size);
    tts_dict_entry** entries = dict_array_new();
    lexicon_text_read(b, "UTF-8", &entries, "fuzz", nullptr, 1);
    file_buffer_free(b);
    positioned_text* text = ptext_new(0, "the moon and the sun, 42 times", 30);
    for (int i = 0; entries[i] && i < 8; ++i) {
        positioned_text* r =
            pattern_replace_all(entries[i]->compiled, entries[i]->study, entries[i]->replacement,
                                text, nullptr, nullptr, nullptr, nullptr);
        if (r && r->length < 4096) {
            ptext_free(text);
            text = r;
        } else {
            ptext_free(r);
        }
    }
    ptext_free(text);
    dict_array_free(entries);
    return 0;
}
