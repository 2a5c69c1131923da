// Reads arbitrary bytes as a PLS lexicon document (with the language-data flags when the first
// byte is odd) and applies what it yields to a fixed text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pls_lexicon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int flags = (data[0] & 1) ? PLS_ALLOW_SSML | PLS_STRICT : 0;
    input_message* messages = nullptr;
    pls_lexicon* l = pls_parse(reinterpret_cast<const char*>(data + 1), size - 1, "en", &messages, flags);
    message_list_free(messages);
    if (l) {
        lexicon_context c;
        c.active.push_back(l);
        const char* text = "New York, the WHO and read it again.";
        positioned_text* t = ptext_new(0, text, strlen(text));
        std::vector<lexicon_piece> pieces = lexicon_apply(&c, t, false, "en-US");
        lexicon_pieces_free(&pieces);
        ptext_free(t);
    }
    pls_lexicon_free(l);
    return 0;
}
