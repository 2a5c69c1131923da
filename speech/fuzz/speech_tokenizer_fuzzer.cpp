// Cuts arbitrary text into tokens with the byte and UTF-8 streams, the default tokenizer with
// its word limit, and push-back of the tokens read.
#include <cstdint>
#include <string>

#include "ufw_token.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    for (int utf8 = 0; utf8 < 2; ++utf8) {
        ufw_tokenstream* ts =
            utf8 ? ufw_ts_open_string_utf8(text.c_str()) : ufw_ts_open_string(text.c_str());
        ts->max_word_length = size > 0 ? data[0] % 8 : -1;
        for (int n = 0; !ufw_ts_eof(ts) && n < 10000; ++n) {
            std::string tok = ufw_ts_get_token(ts);
            if (n == 1 && !tok.empty()) ufw_ts_push_back(ts, tok.c_str());
        }
        ufw_ts_close(ts);
    }
    ufw_featset* f = ufw_featset_new();
    ufw_tokenizer* t = ufw_tokenizer_for_text(text.c_str(), f);
    for (int n = 0; ufw_tokenizer_next(t) && n < 10000; ++n) {
    }
    ufw_tokenizer_delete(t, nullptr);
    ufw_featset_delete(f);
    ufw_value_release(ufw_string_tokens(text.c_str()));
    return 0;
}
