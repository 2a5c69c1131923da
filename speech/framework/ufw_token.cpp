// Token streams: whitespace, pre-punctuation, token and post-punctuation, byte or UTF-8.
#include "ufw_token.h"

#include <cstring>

#include "ufw_support.h"

namespace {

// Cuts text into tokens, keeping the whitespace and punctuation around each one in separate
// buffers. A stream holds one character of lookahead in current, filled on opening, and the
// scanning loops test it against the character classes before reading the next. Characters come
// first from pushed-back text, then from a FILE or a copied string. Byte and UTF-8 streams share
// this logic and differ in the function pointers chosen when they are created. Tokenizer objects
// wrap a stream behind a next and a delete function, and take their classes and length limit from
// a feature set. The texts handed out live in the stream's buffers and are overwritten by the next
// token.
const char kByteWhitespace[] = " \t\n\v\f\r\x85\xA0";
// U+0085 and U+00A0 take two bytes each in UTF-8, C2 85 and C2 A0. The repeated lead byte does no
// harm, as this set is searched by whole characters.
const char kUtf8Whitespace[] = " \t\n\v\f\r\xC2\x85\xC2\xA0";
const char kSingleChars[] = "(){}[]";
const char kPrePunct[] = "\"'`({[";
const char kPostPunct[] = "\"'`.,:;!?(){}[]";

// The end marker -1 has no width, so adding its length to a position changes nothing.
int byte_length(int c) {
    return c == -1 ? 0 : 1;
}
// The test c > 0 keeps out the end marker and also zero, for which strchr would return the set's
// own terminator and so report a match.
const char* byte_in_set(const char* set, int c) {
    return c > 0 ? strchr(set, c) : nullptr;
}
size_t byte_span(const char* text, const char* set) {
    return strspn(text, set);
}
// Without the unsigned cast, a byte 0xFF could become -1 where char is signed and be taken for the
// end of the input.
int byte_read(const char* text, int* length) {
    *length = 1;
    return static_cast<unsigned char>(*text);
}
int byte_write(int c, char* buffer) {
    buffer[0] = static_cast<char>(c);
    return 1;
}

int utf8_length(int c) {
    return c == -1 ? 0 : ufw_utf8_length(c);
}
const char* utf8_in_set(const char* set, int c) {
    return c > 0 ? ufw_utf8_strchr(set, c) : nullptr;
}
size_t utf8_span(const char* text, const char* set) {
    return ufw_utf8_span(text, set, 0);
}
// The length stored is that of the source bytes, which can differ from the length of the
// normalized character when it is encoded again.
int utf8_read(const char* text, int* length) {
    return ufw_utf8_next_normalized(text, length);
}

// Capacity leaves out the terminator: 256 bytes of text fit in the 257 allocated. Zeroed memory
// makes the buffer an empty string from the start.
char* new_buffer(int* capacity) {
    *capacity = 256;
    return static_cast<char*>(ufw_calloc(257, 1));
}

ufw_tokenstream* ts_alloc(bool utf8) {
    // Zeroed memory leaves text, stream and pushback NULL, and ufw_ts_read_char picks its source
    // by testing these pointers.
    auto* ts = static_cast<ufw_tokenstream*>(ufw_calloc(1, sizeof(ufw_tokenstream)));
    // Marks the stream as ended until an opening function has set a source and read the first
    // character.
    ts->current = -1;
    ts->whitespace = new_buffer(&ts->whitespace_capacity);
    ts->prepunctuation = new_buffer(&ts->prepunctuation_capacity);
    ts->token = new_buffer(&ts->token_capacity);
    ts->postpunctuation = new_buffer(&ts->postpunctuation_capacity);
    ts->tail = new_buffer(&ts->tail_capacity);
    // A limit below 1 means that tokens may grow to any length; ufw_tokenizer_from_stream sets a
    // real limit.
    ts->max_word_length = -1;
    ts->whitespace_set = ufw_strdup(utf8 ? kUtf8Whitespace : kByteWhitespace);
    ts->singlechar_set = ufw_strdup(kSingleChars);
    ts->prepunctuation_set = ufw_strdup(kPrePunct);
    ts->postpunctuation_set = ufw_strdup(kPostPunct);
    // The five functions must be chosen together with the whitespace set above, since a set is
    // searched in the encoding that its stream reads.
    if (utf8) {
        ts->char_length = utf8_length;
        ts->is_in_set = utf8_in_set;
        ts->span = utf8_span;
        ts->read_char = utf8_read;
        ts->write_char = ufw_utf8_encode;
    } else {
        ts->char_length = byte_length;
        ts->is_in_set = byte_in_set;
        ts->span = byte_span;
        ts->read_char = byte_read;
        ts->write_char = byte_write;
    }
    return ts;
}

// Appends the current character to a buffer of *len bytes, growing it as needed.
void buffer_add(ufw_tokenstream* ts, char** buf, int* capacity, int* len, int c) {
    char bytes[8];
    int n = ts->write_char(c, bytes);
    if (*len + n > *capacity) {
        // Grows by a fifth, so 256 becomes 256 + 51 + 1 = 308. The added 1 makes even a capacity
        // below 5 grow, and the next line takes the exact need if that is larger.
        int grown = *capacity + *capacity / 5 + 1;
        int cap = *len + n > grown ? *len + n : grown;
        *buf = static_cast<char*>(ufw_realloc_array(*buf, static_cast<size_t>(cap) + 1, 1));
        *capacity = cap;
    }
    // No terminator is written here; the caller adds it at *len once the last character is in,
    // using the extra byte beyond the capacity.
    memcpy(*buf + *len, bytes, static_cast<size_t>(n));
    *len += n;
}

bool is_single(const ufw_tokenstream* ts, int c) {
    return ts->is_in_set(ts->singlechar_set, c) != nullptr;
}

// Gathers characters of one class and stops early at a single-character symbol. With the default
// sets, an opening bracket is in both the pre-punctuation and the single-character class, so it
// becomes a token of its own and not pre-punctuation.
void read_while(ufw_tokenstream* ts, const char* set, char** buf, int* cap) {
    int len = 0;
    while (ts->current != -1 && ts->is_in_set(set, ts->current) && !is_single(ts, ts->current)) {
        buffer_add(ts, buf, cap, &len, ts->current);
        ufw_ts_read_char(ts);
    }
    (*buf)[len] = 0;
}

// Gathers characters up to one of the set, a single-character symbol or the end. The limit counts
// bytes, not characters.
void read_until(ufw_tokenstream* ts, const char* set, char** buf, int* cap, int limit) {
    int len = 0;
    while (ts->current != -1 && !ts->is_in_set(set, ts->current) && !is_single(ts, ts->current)) {
        // The test len > 0 lets the first character through even if it exceeds the limit: with
        // limit 2, a 3-byte character is still taken. Otherwise the token would stay empty and the
        // stream would not advance.
        if (limit >= 1 && len > 0 && len + ts->char_length(ts->current) > limit) break;
        buffer_add(ts, buf, cap, &len, ts->current);
        ufw_ts_read_char(ts);
    }
    (*buf)[len] = 0;
}

void set_class(char** slot, const char* set) {
    // The old set goes before the new one is copied, so set must not point into the set being
    // replaced. A NULL set becomes an empty one, which matches nothing.
    ufw_free(*slot);
    *slot = ufw_strdup(set ? set : "");
}

// Whether every character of text is in set.
bool all_in(const ufw_tokenstream* ts, const char* text, const char* set) {
    int len;
    // An empty text gives true, and ufw_ts_get_token relies on this to reach its post-punctuation
    // step when nothing follows the token.
    for (const char* p = text; *p; p += len)
        if (!ts->is_in_set(set, ts->read_char(p, &len))) return false;
    return true;
}

}  // namespace

extern "C" {

ufw_tokenstream* ufw_ts_new(void) {
    return ts_alloc(false);
}
ufw_tokenstream* ufw_ts_new_utf8(void) {
    return ts_alloc(true);
}

ufw_tokenstream* ufw_ts_open_string(const char* text) {
    ufw_tokenstream* ts = ufw_ts_new();
    // The stream works on its own copy, so the caller may change or free the text afterwards. NULL
    // is read as an empty text.
    ts->text = ufw_strdup(text ? text : "");
    // Fills the lookahead, without which ufw_ts_eof would report the end at once.
    ufw_ts_read_char(ts);
    return ts;
}

ufw_tokenstream* ufw_ts_open_string_utf8(const char* text) {
    ufw_tokenstream* ts = ufw_ts_new_utf8();
    ts->text = ufw_strdup(text ? text : "");
    ufw_ts_read_char(ts);
    return ts;
}

ufw_tokenstream* ufw_ts_open_stream(FILE* stream) {
    // Passes a failed fopen on to the caller of ufw_ts_open_file as a NULL stream.
    if (!stream) return nullptr;
    ufw_tokenstream* ts = ufw_ts_new();
    ts->stream = stream;
    ufw_ts_read_char(ts);
    return ts;
}

ufw_tokenstream* ufw_ts_open_file(const char* path) {
    // The path "-" stands for standard input, which ufw_ts_close leaves open.
    FILE* f = strcmp(path, "-") == 0 ? stdin : fopen(path, "rb");
    return ufw_ts_open_stream(f);
}

int ufw_ts_eof(const ufw_tokenstream* ts) {
    // Trailing whitespace still counts as input, so a stream that is not at its end may yield one
    // last empty token.
    return ts->current == -1;
}

void ufw_ts_read_char(ufw_tokenstream* ts) {
    int len = 1;
    if (ts->pushback) {
        ts->current = ts->read_char(ts->pushback + ts->pushback_position, &len);
        ts->pushback_position += len;
        // Dropping the block as soon as it is used up keeps the rule that a non-NULL pushback has
        // unread characters.
        if (ts->pushback_position >= ts->pushback_length) {
            ufw_free(ts->pushback);
            ts->pushback = nullptr;
            ts->pushback_length = ts->pushback_position = 0;
        }
        // Position moves by the encoded length of the character, because ufw_ts_push_back puts
        // characters into the block in their encoded form.
        len = ts->char_length(ts->current);
    } else if (ts->stream) {
        ts->current = fgetc(ts->stream);
        if (ts->current == EOF) ts->current = -1;
        len = 1;
    } else if (ts->text) {
        const char* p = ts->text + ts->position;
        // Stays on the terminator without moving position, so further reads at the end give -1
        // again.
        if (*p == 0) {
            ts->current = -1;
            return;
        }
        ts->current = ts->read_char(p, &len);
    } else {
        ts->current = -1;
    }
    if (ts->current != -1) {
        // Position now lies just after the lookahead character, not before it; code that wants the
        // character's start must subtract its length.
        ts->position += len;
        if (ts->current == '\n') ++ts->line;
    }
}

const char* ufw_ts_get_token(ufw_tokenstream* ts) {
    read_while(ts, ts->whitespace_set, &ts->whitespace, &ts->whitespace_capacity);
    // Takes the lookahead back off the position: for "  hi", the h is current with position 3, so
    // the token starts at 2. Pre-punctuation has not been read yet, so the start includes it.
    ts->token_start = ts->position - (ts->current == -1 ? 1 : ts->char_length(ts->current));
    read_while(ts, ts->prepunctuation_set, &ts->prepunctuation, &ts->prepunctuation_capacity);
    // Cleared early because the paths that return without finding post-punctuation would otherwise
    // leave the previous token's in place.
    ts->postpunctuation[0] = 0;
    if (ts->current != -1 && is_single(ts, ts->current)) {
        int len = 0;
        buffer_add(ts, &ts->token, &ts->token_capacity, &len, ts->current);
        ts->token[len] = 0;
        ufw_ts_read_char(ts);
    } else {
        read_until(ts, ts->whitespace_set, &ts->token, &ts->token_capacity, ts->max_word_length);
    }
    // Pre-punctuation with no word after it, such as a quote mark standing alone, becomes the
    // token itself, so that an empty token is left to mean that nothing but whitespace was found.
    if (ts->token[0] == 0 && ts->prepunctuation[0] != 0) {
        size_t n = strlen(ts->prepunctuation);
        if (ts->max_word_length >= 1 && static_cast<size_t>(ts->max_word_length) < n)
            n = static_cast<size_t>(ts->max_word_length);
        if (n + 1 > static_cast<size_t>(ts->token_capacity)) {
            ts->token = static_cast<char*>(ufw_realloc_array(ts->token, n + 1, 1));
            ts->token_capacity = static_cast<int>(n);
        }
        memcpy(ts->token, ts->prepunctuation, n);
        ts->token[n] = 0;
        // What exceeds the word limit goes back to the stream and is read again for the next
        // token.
        if (ts->prepunctuation[n]) ufw_ts_push_back(ts, ts->prepunctuation + n);
        ts->prepunctuation[0] = 0;
    }
    // Reads what is left of the word after a length cut or a single-character token. For ").", the
    // token is ")" and the tail ".", which then becomes its post-punctuation.
    read_until(ts, ts->whitespace_set, &ts->tail, &ts->tail_capacity, -1);
    // A tail with other characters means that the word goes on, so it is given back and the token
    // is left whole. With a limit of 4, "abc,d" yields "abc," and then "d".
    if (!all_in(ts, ts->tail, ts->postpunctuation_set)) {
        ufw_ts_push_back(ts, ts->tail);
        return ts->token;
    }
    if (ts->token[0]) {
        // End of the last character that is not post-punctuation.
        size_t keep = 0;
        int len;
        for (const char* p = ts->token; *p; p += len) {
            int c = ts->read_char(p, &len);
            // Moves the cut past each character that is not post-punctuation, so marks inside a
            // word survive: "U.S." gives keep 3, token "U.S" and post-punctuation ".".
            if (!ts->is_in_set(ts->postpunctuation_set, c))
                keep = static_cast<size_t>(p - ts->token) + len;
        }
        // A token made up of post-punctuation keeps its first character, so it does not become
        // empty: "..." gives token "." and post-punctuation "..".
        if (keep == 0) ts->read_char(ts->token, &len), keep = static_cast<size_t>(len);
        size_t rest = strlen(ts->token + keep), tl = strlen(ts->tail);
        if (rest + tl + 1 > static_cast<size_t>(ts->postpunctuation_capacity)) {
            ts->postpunctuation =
                static_cast<char*>(ufw_realloc_array(ts->postpunctuation, rest + tl + 1, 1));
            ts->postpunctuation_capacity = static_cast<int>(rest + tl);
        }
        memcpy(ts->postpunctuation, ts->token + keep, rest);
        // The extra byte brings the tail's terminator along and so ends the joined text.
        memcpy(ts->postpunctuation + rest, ts->tail, tl + 1);
        // Must follow the copying, because the bytes from keep onward are still needed as the
        // start of the post-punctuation.
        ts->token[keep] = 0;
    }
    return ts->token;
}

// Puts text in front of the unread input. Its first character becomes the lookahead, and the rest,
// the former lookahead and older pushed-back text follow in that order: with x current, pushing
// "ab" makes a current and leaves "bx" to read.
void ufw_ts_push_back(ufw_tokenstream* ts, const char* text) {
    if (!text || !*text) return;
    int first_len;
    int first = ts->read_char(text, &first_len);
    ufw_strbuf b;
    ufw_strbuf_init(&b);
    ufw_strbuf_append(&b, text + first_len);
    int former_len = 0;
    if (ts->current != -1) {
        char bytes[8];
        former_len = ts->write_char(ts->current, bytes);
        ufw_strbuf_append_bytes(&b, bytes, static_cast<size_t>(former_len));
    }
    // Has to be copied before the old block is freed on the next line.
    if (ts->pushback) ufw_strbuf_append(&b, ts->pushback + ts->pushback_position);
    ufw_free(ts->pushback);
    ts->pushback = nullptr;
    ts->pushback_length = ts->pushback_position = 0;
    if (b.length > 0) {
        // The stream takes over the buffer's storage, so the buffer is not released on this path.
        ts->pushback = b.storage;
        ts->pushback_length = static_cast<int>(b.length);
    } else {
        ufw_strbuf_release(&b);
    }
    // Moves position to just after the new lookahead. For "abx" with x current and position 3,
    // pushing back "ab" subtracts 2 - 1 + 1 = 2, which leaves 1.
    ts->position -= static_cast<long>(strlen(text)) - first_len + former_len;
    ts->current = first;
}

// Also closes the FILE given to ufw_ts_open_stream, so the caller must not close it again. Token
// texts obtained from the stream become invalid here.
void ufw_ts_close(ufw_tokenstream* ts) {
    if (!ts) return;
    if (ts->stream && ts->stream != stdin) fclose(ts->stream);
    ufw_free(ts->text);
    ufw_free(ts->pushback);
    ufw_free(ts->whitespace);
    ufw_free(ts->prepunctuation);
    ufw_free(ts->token);
    ufw_free(ts->postpunctuation);
    ufw_free(ts->tail);
    ufw_free(ts->whitespace_set);
    ufw_free(ts->singlechar_set);
    ufw_free(ts->prepunctuation_set);
    ufw_free(ts->postpunctuation_set);
    ufw_free(ts);
}

// As with the other class setters, the change applies from the next token on; the lookahead
// already read has not been classified yet, so it falls under the new set.
void ufw_ts_set_whitespace(ufw_tokenstream* ts, const char* set) {
    set_class(&ts->whitespace_set, set);
}
void ufw_ts_set_singlechar(ufw_tokenstream* ts, const char* set) {
    set_class(&ts->singlechar_set, set);
}
void ufw_ts_set_prepunctuation(ufw_tokenstream* ts, const char* set) {
    set_class(&ts->prepunctuation_set, set);
}
void ufw_ts_set_postpunctuation(ufw_tokenstream* ts, const char* set) {
    set_class(&ts->postpunctuation_set, set);
}

ufw_value* ufw_string_tokens(const char* text) {
    ufw_tokenstream* ts = ufw_ts_open_string(text);
    // With these three classes empty, whitespace alone separates tokens and punctuation stays
    // within the words.
    ufw_ts_set_singlechar(ts, "");
    ufw_ts_set_prepunctuation(ts, "");
    ufw_ts_set_postpunctuation(ts, "");
    ufw_value* list = nullptr;
    while (!ufw_ts_eof(ts)) {
        const char* tok = ufw_ts_get_token(ts);
        // Trailing whitespace gives an empty token, which must end the loop and not enter the
        // list.
        if (!*tok) break;
        // Adding at the front avoids walking the list for each token; the reversal at the end
        // restores the text's order.
        list = ufw_pair_new(ufw_value_new_string(tok), list);
    }
    ufw_ts_close(ts);
    return ufw_list_reverse(list);
}

// ---------------------------------------------------------------- tokenizer objects

ufw_tokenizer* ufw_tokenizer_new(void* user, ufw_tokenizer_next_fn next,
                                 ufw_tokenizer_delete_fn del) {
    auto* t = static_cast<ufw_tokenizer*>(ufw_calloc(1, sizeof(ufw_tokenizer)));
    t->user = user;
    t->next = next;
    t->del = del;
    return t;
}

ufw_tokenizer* ufw_tokenizer_next(ufw_tokenizer* t) {
    // Without a next function the tokenizer counts as finished, so callers see the same NULL as at
    // the end of the input.
    return t->next ? t->next(t->user, t) : nullptr;
}

void ufw_tokenizer_delete(ufw_tokenizer* t, void* argument) {
    if (!t) return;
    // The delete function releases the user data and must leave the tokenizer itself alone, since
    // it is freed right after.
    if (t->user && t->del) t->del(t->user, argument);
    ufw_free(t);
}

static ufw_tokenizer* stream_next(void* user, ufw_tokenizer* t) {
    auto* ts = static_cast<ufw_tokenstream*>(user);
    if (ufw_ts_eof(ts)) return nullptr;
    // Refills the same tokenizer object with pointers into the stream's buffers, so a caller that
    // keeps a token must copy it before asking for the next.
    t->token = ufw_ts_get_token(ts);
    t->whitespace = ts->whitespace;
    t->prepunctuation = ts->prepunctuation;
    t->postpunctuation = ts->postpunctuation;
    t->start = ts->token_start;
    t->end = ts->position;
    t->extra = nullptr;
    return t;
}

static void stream_delete(void* user, void*) {
    ufw_ts_close(static_cast<ufw_tokenstream*>(user));
}

// A class is replaced if its feature is present and otherwise keeps the stream's current set. The
// tokenizer takes over the stream and closes it when deleted.
ufw_tokenizer* ufw_tokenizer_from_stream(ufw_tokenstream* ts, ufw_featset* features) {
    const char* s;
    if ((s = ufw_featset_get_string_or(features, "text_whitespace", nullptr)))
        ufw_ts_set_whitespace(ts, s);
    if ((s = ufw_featset_get_string_or(features, "text_singlecharsymbols", nullptr)))
        ufw_ts_set_singlechar(ts, s);
    if ((s = ufw_featset_get_string_or(features, "text_prepunctuation", nullptr)))
        ufw_ts_set_prepunctuation(ts, s);
    if ((s = ufw_featset_get_string_or(features, "text_postpunctuation", nullptr)))
        ufw_ts_set_postpunctuation(ts, s);
    // The limit is in bytes, so with the default of 179 a UTF-8 token holds fewer characters the
    // more bytes each one takes.
    ts->max_word_length = ufw_featset_get_int_or(features, "text_maxwordlength", 179);
    return ufw_tokenizer_new(ts, stream_next, stream_delete);
}

ufw_tokenizer* ufw_tokenizer_new_default(const char* text, ufw_featset* features) {
    return ufw_tokenizer_from_stream(ufw_ts_open_string(text), features);
}

ufw_tokenizer* ufw_tokenizer_new_utf8(const char* text, ufw_featset* features) {
    return ufw_tokenizer_from_stream(ufw_ts_open_string_utf8(text), features);
}

ufw_tokenizer* ufw_tokenizer_for_text(const char* text, ufw_featset* features) {
    // A factory stored in the features overrides the default byte tokenizer, which is how a voice
    // or language can bring in UTF-8 reading without changes for the callers.
    ufw_value* f = ufw_featset_lookup(features, "string_tokenizer_new_func");
    if (f) return ufw_value_tokenizer_factory(f)(text, features);
    return ufw_tokenizer_new_default(text, features);
}

ufw_value* ufw_value_new_tokenizer_factory(ufw_tokenizer_factory f) {
    // The function pointer travels as a void*, which POSIX systems allow; the kind stored with it
    // tells the reader which function type to cast back to.
    return ufw_value_new_user(UFW_KIND_TOKENIZER_FACTORY, reinterpret_cast<void*>(f));
}
ufw_tokenizer_factory ufw_value_tokenizer_factory(const ufw_value* v) {
    return reinterpret_cast<ufw_tokenizer_factory>(
        ufw_value_of_kind(v, UFW_KIND_TOKENIZER_FACTORY));
}
ufw_value* ufw_value_new_expand_func(ufw_expand_func f) {
    return ufw_value_new_user(UFW_KIND_EXPAND_FUNC, reinterpret_cast<void*>(f));
}
// Must cast to the same type that ufw_value_new_expand_func stored, because calling through
// another function type is undefined.
ufw_expand_func ufw_value_expand_func(const ufw_value* v) {
    return reinterpret_cast<ufw_expand_func>(ufw_value_of_kind(v, UFW_KIND_EXPAND_FUNC));
}

}  // extern "C"
