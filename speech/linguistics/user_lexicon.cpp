// User lexicon files: a header token, then key and pronunciation pairs, "#" comments.
#include <cstring>

#include "pronounce.h"
#include "ufw_support.h"
#include "ufw_token.h"

namespace {

// Skips a comment: tokens until one whose preceding whitespace holds a newline.
const char* skip_comment(ufw_tokenstream* ts) {
    // The token returned has already been read from the stream, so the caller must handle it as
    // the next token rather than read another. An empty token ends the skip as well, which keeps a
    // comment on the last line from looping.
    for (;;) {
        if (ufw_ts_eof(ts)) return "";
        const char* tok = ufw_ts_get_token(ts);
        if (strchr(ts->whitespace, '\n')) return tok;
        if (!*tok) return tok;
    }
}

// Whether a pronunciation holds a phone and not only syllable separators.
bool has_phone(const ufw_value* phones) {
    for (const ufw_value* l = phones; l; l = ufw_list_rest(l))
        if (strcmp(ufw_value_string(ufw_list_first(l)), "-") != 0) return true;
    return false;
}

}  // namespace

extern "C" {

ufw_value* user_lexicon_load(const char* path) {
    ufw_tokenstream* ts = ufw_ts_open_file(path);
    if (!ts) return nullptr;
    ufw_ts_set_singlechar(ts, "#");
    ufw_ts_set_prepunctuation(ts, "");
    ufw_ts_set_postpunctuation(ts, "");
    if (strcmp(ufw_ts_get_token(ts), "TAVRI_Lexicon") != 0) {
        ufw_warn("TAVRI_Lexicon: Missing file header\n");
        ufw_ts_close(ts);
        return nullptr;
    }
    ufw_value* entries = nullptr;
    bool failed = false;
    // While have is set, tok holds the token that skip_comment read past the comment; reading
    // again would lose that key.
    const char* tok = nullptr;
    bool have = false;
    for (;;) {
        if (!have) {
            if (ufw_ts_eof(ts)) break;
            tok = ufw_ts_get_token(ts);
        }
        have = false;
        if (!*tok) break;
        if (!strcmp(tok, "#")) {
            tok = skip_comment(ts);
            have = true;
            continue;
        }
        char* key = ufw_strdup(tok);
        const char* pron = ufw_ts_eof(ts) ? "" : ufw_ts_get_token(ts);
        ufw_value* phones = *pron ? phone_list_from_text(pron) : nullptr;
        // A key at the end of the file has an empty pronunciation and so null phones, and is
        // refused here like one made only of "-". One bad entry makes the whole load return null.
        if (!has_phone(phones)) {
            ufw_value_release(phones);
            ufw_warn("TAVRI_Lexicon: Incorrect token at line %d\n", ts->line);
            ufw_free(key);
            failed = true;
            break;
        }
        // The entry takes over key and phones, so only the failure path above frees them. Entries
        // are pushed on the front, hence the final reverse back to file order.
        entries = ufw_pair_new(ufw_pair_new(ufw_value_new_string_owned(key), phones), entries);
    }
    ufw_ts_close(ts);
    if (failed) {
        ufw_value_release(entries);
        return nullptr;
    }
    return ufw_list_reverse(entries);
}

}  // extern "C"
