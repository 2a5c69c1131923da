// Pattern rules and replacement templates.
#include "tts_pattern.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Runs PCRE rules over positioned text and rebuilds the text from templates. pattern_replace_all
// and pattern_split share one loop: pattern_exec finds a match from the current offset,
// pattern_expand writes the template into a text builder, and the offset moves to the end of the
// match, or one character further after an empty match. The first returns a single joined text and
// the second a list of copied and replaced pieces. The offset vector filled by a match is what the
// group helpers read, with byte offsets into the subject. The name map functions at the end are
// thin wrappers over a feature set.
constexpr int kVectorSize = 60;

// Length of the character at s, taken from its lead byte. A continuation or invalid byte counts as
// 1, and so does a sequence cut short by the end of the text: 0xC3 gives 2 with two bytes
// available but 1 with one. The result is at least 1, which is what lets the match loops advance.
int pattern_utf8_length(const char* s, size_t available) {
    const auto c = static_cast<unsigned char>(*s);
    int n = c < 0x80             ? 1
            : (c & 0xE0) == 0xC0 ? 2
            : (c & 0xF0) == 0xE0 ? 3
            : (c & 0xF8) == 0xF0 ? 4
                                 : 1;
    return static_cast<size_t>(n) <= available ? n : 1;
}

void pattern_append_group(text_builder* out, const positioned_text* subject, const int* v, int g) {
    const int from = v[2 * g], to = v[2 * g + 1];
    // PCRE reports a group that took no part in the match as -1, -1; it expands to nothing.
    if (from < 0 || to < from) return;
    // An empty emit makes the builder create its result, since the append below writes to
    // out->result directly.
    if (!out->result) tbuild_emit(out, "", 0);
    ptext_append_range(out->result, subject, static_cast<size_t>(from),
                       static_cast<size_t>(to - from));
}

// Reads a decimal or hexadecimal number closed by '}' at s; the length read, 0 when malformed.
int pattern_braced_number(const char* s, int base, long* value) {
    char* end = nullptr;
    // An empty number such as \{} is malformed.
    if (!*s || *s == '}') return 0;
    *value = strtol(s, &end, base);
    // The digits must run right up to the brace, and the value may not pass 0x10FFFF, the highest
    // Unicode code point. The same bound keeps group numbers within int.
    if (end == s || *end != '}' || *value < 0 || *value > 0x10FFFF) return 0;
    // The count includes the closing brace: "12}" gives 3.
    return static_cast<int>(end - s) + 1;
}

// Maps the letter after a backslash to its character; 0 means the pair is not an escape, and
// pattern_expand then keeps the backslash as text.
char pattern_escape_char(char c) {
    switch (c) {
        case 'a':
            return 7;
        case 'b':
            return 8;
        case 'e':
            return 27;
        case 'f':
            return 12;
        case 'n':
            return 10;
        case 'r':
            return 13;
        case 't':
            return 9;
        case 'v':
            return 11;
        case '\\':
            return '\\';
        case '&':
            return '&';
        default:
            return 0;
    }
}

void pattern_group_or_error(text_builder* out, const positioned_text* subject, const int* v,
                            int groups, long g, pattern_group_fn append, pattern_error_fn error,
                            void* user_data) {
    // Here groups is one more than the highest group that was set, because group 0 is the whole
    // match. A custom append function sees an unset group as start -1 and length 0.
    if (g < groups) {
        if (append)
            append(out, subject, v[2 * g], v[2 * g + 1] - v[2 * g], user_data);
        else
            pattern_append_group(out, subject, v, static_cast<int>(g));
    } else if (error) {
        char msg[64];
        snprintf(msg, sizeof msg, "Group \\%d does not exist\n", static_cast<int>(g));
        error(user_data, msg);
    }
}

// Tells the error function of a match that failed other than by finding nothing.
void pattern_report_exec(int rc, pattern_error_fn error, void* user_data) {
    // -1 is PCRE's plain "no match", the normal end of a search. Lower values are real failures,
    // such as a match limit being hit.
    if (rc >= -1 || !error) return;
    char msg[64];
    snprintf(msg, sizeof msg, "Error matching rule: pcre_exec returned %d\n", rc);
    error(user_data, msg);
}

}  // namespace

extern "C" {

// Returns null for a pattern PCRE rejects. The message and offset are required arguments of
// pcre_compile, but they are dropped here.
pcre* pattern_compile(const char* pattern) {
    const char* err = nullptr;
    int offset = 0;
    return pcre_compile(pattern, 0, &err, &offset, nullptr);
}

int pattern_exec(const pcre* pattern, const pcre_extra* study, const char* subject, int length,
                 int offset, int options, int* vector, int vector_size) {
    // The limits go into a local copy, so the caller's study data stays unchanged and a rule
    // without study data is limited too. Or-ing the flags keeps the ones that mark the study data
    // as present.
    pcre_extra limits = study ? *study : pcre_extra{};
    limits.flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    limits.match_limit = PATTERN_MATCH_LIMIT;
    limits.match_limit_recursion = PATTERN_RECURSION_LIMIT;
    return pcre_exec(pattern, &limits, subject, length, offset, options, vector, vector_size);
}

// Succeeds when the highest group set is exactly n, and returns n allocated strings with group 1
// at index 0. The array and its strings are released with pattern_captures_free, given the same n.
char** pattern_captures(const pcre* pattern, const char* text, int n) {
    if (n < 0 || n > 30) return nullptr;
    // PCRE needs three ints per group, counting group 0, so the limit of 30 groups takes 93.
    int v[3 * 31];
    const int rc =
        pattern_exec(pattern, nullptr, text, static_cast<int>(strlen(text)), 0, 0, v, 3 * n + 3);
    if (rc != n + 1) return nullptr;
    // At least one slot is allocated, so that a match with n = 0 can be told from the null of a
    // failure.
    auto** out = static_cast<char**>(ufw_calloc(static_cast<size_t>(n ? n : 1), sizeof(char*)));
    for (int g = 1; g <= n; ++g)
        out[g - 1] = ufw_strndup(text + v[2 * g], static_cast<size_t>(v[2 * g + 1] - v[2 * g]));
    return out;
}

void pattern_captures_free(char** captures, int n) {
    if (!captures) return;
    for (int i = 0; i < n; ++i) ufw_free(captures[i]);
    ufw_free(captures);
}

void pattern_expand(text_builder* out, const char* t, const int* v, int groups,
                    pattern_group_fn append, pattern_error_fn error, void* user_data) {
    const positioned_text* subject = out->source;
    while (*t) {
        if (*t != '\\') {
            tbuild_emit(out, t++, 1);
            continue;
        }
        // At the end of the template this is the terminating zero, which falls through to the last
        // branch and leaves a lone backslash as text.
        const char c = t[1];
        long value = 0;
        int used = 0;
        // A single digit is taken, so \12 is group 1 followed by the text "2"; group 12 is written
        // \{12}. The strspn tests on the braced forms turn away the spaces, signs and 0x prefix
        // that strtol would accept.
        if (c >= '0' && c <= '9') {
            pattern_group_or_error(out, subject, v, groups, c - '0', append, error, user_data);
            t += 2;
        } else if (c == '{' && (used = pattern_braced_number(t + 2, 10, &value)) > 0 &&
                   strspn(t + 2, "0123456789") == static_cast<size_t>(used - 1)) {
            pattern_group_or_error(out, subject, v, groups, value, append, error, user_data);
            t += 2 + used;
        } else if (c == 'x' && t[2] == '{' &&
                   (used = pattern_braced_number(t + 3, 16, &value)) > 0 &&
                   strspn(t + 3, "0123456789abcdefABCDEF") == static_cast<size_t>(used - 1)) {
            tbuild_emit_code_point(out, static_cast<int>(value));
            t += 3 + used;
        } else if (c && pattern_escape_char(c)) {
            const char e = pattern_escape_char(c);
            tbuild_emit(out, &e, 1);
            t += 2;
        } else {
            // Just the backslash is emitted, and the next character is handled on the next round,
            // so \q comes out as \q.
            tbuild_emit(out, t++, 1);
        }
    }
}

positioned_text* pattern_replace_all(const pcre* pattern, const pcre_extra* study,
                                     const char* templ, const positioned_text* subject,
                                     pattern_group_fn append, pattern_error_fn error,
                                     pattern_match_fn match, void* user_data) {
    text_builder b;
    tbuild_begin_source(&b, subject);
    const int length = static_cast<int>(subject->length);
    int offset = 0, rc = 0, v[kVectorSize];
    bool matched = false;
    // The offset may equal the length, so that a pattern able to match nothing also matches at the
    // end. With template "-", x* turns "ab" into "-a-b-".
    while (offset <= length) {
        rc = pattern_exec(pattern, study, subject->text, length, offset, PCRE_NO_UTF8_CHECK, v,
                          kVectorSize);
        if (rc < 0) break;
        matched = true;
        // Copies the text between the previous match and this one, then drops the matched bytes
        // from the source.
        tbuild_keep(&b, static_cast<size_t>(v[0]) - b.position);
        tbuild_skip(&b, static_cast<size_t>(v[1] - v[0]));
        const size_t out_start = b.result->length;
        // A return of 0 means the vector was too small for the groups; PCRE has then filled the 60
        // / 3 = 20 pairs that fit.
        pattern_expand(&b, templ, v, rc == 0 ? kVectorSize / 3 : rc, append, error, user_data);
        if (match)
            match(user_data, static_cast<int>(out_start),
                  static_cast<int>(b.result->length - out_start), b.result->text + out_start,
                  b.result->length - out_start);
        offset = v[1];
        // After an empty match one whole character is kept and stepped over, otherwise the next
        // search would find the same empty match for ever.
        if (v[1] == v[0]) {
            if (offset >= length) break;
            const int n =
                pattern_utf8_length(subject->text + offset, static_cast<size_t>(length - offset));
            tbuild_keep(&b, static_cast<size_t>(n));
            offset += n;
        }
    }
    pattern_report_exec(rc, error, user_data);
    if (!matched) return nullptr;
    // The tail after the last match is kept even when the loop ended on a matching error.
    tbuild_keep(&b, subject->length - b.position);
    return tbuild_finish(&b);
}

}  // extern "C"

std::vector<pattern_piece> pattern_split(const pcre* pattern, const pcre_extra* study,
                                         const char* templ, const positioned_text* subject,
                                         pattern_group_fn append, pattern_error_fn error,
                                         pattern_match_fn match, void* user_data) {
    std::vector<pattern_piece> pieces;
    const int length = static_cast<int>(subject->length);
    // Adds a piece of unchanged subject text with its positions; empty ranges add nothing.
    // Splitting "a,b" at "," with template "-" gives "a" (0), "-" (1), "b" (0).
    const auto copy = [&](int from, int n, int replaced) {
        if (n <= 0) return;
        positioned_text* t = ptext_new_spanned("", 0, ptext_span(subject, static_cast<size_t>(from),
                                                                 static_cast<size_t>(n)));
        ptext_append_range(t, subject, static_cast<size_t>(from), static_cast<size_t>(n));
        pieces.push_back({t, replaced});
    };
    int offset = 0, rc = 0, v[kVectorSize];
    bool matched = false;
    while (offset <= length) {
        rc = pattern_exec(pattern, study, subject->text, length, offset, PCRE_NO_UTF8_CHECK, v,
                          kVectorSize);
        if (rc < 0) break;
        matched = true;
        copy(offset, v[0] - offset, 0);
        text_builder b;
        tbuild_begin(&b, subject, ptext_new_spanned("", 0, ptext_span(subject, static_cast<size_t>(v[0]),
                                                                        static_cast<size_t>(v[1] - v[0]))));
        // The expansion starts with the source position just past the match, so the matched bytes
        // count as consumed.
        b.position = static_cast<size_t>(v[1]);
        pattern_expand(&b, templ, v, rc == 0 ? kVectorSize / 3 : rc, append, error, user_data);
        positioned_text* r = b.result;
        if (match) match(user_data, v[0], v[1] - v[0], r ? r->text : "", r ? r->length : 0);
        // An empty expansion yields no piece, though the match function has already been told of
        // it.
        if (r && r->length)
            pieces.push_back({r, 1});
        else
            ptext_free(r);
        offset = v[1];
        if (v[1] == v[0]) {
            // The match was at the very end, so there is no tail left to copy.
            if (offset >= length) return pieces;
            const int n = pattern_utf8_length(subject->text + offset, static_cast<size_t>(length - offset));
            copy(offset, n, 0);
            offset += n;
        }
    }
    pattern_report_exec(rc, error, user_data);
    if (!matched) return pieces;
    copy(offset, length - offset, 0);
    return pieces;
}

ufw_featset* name_map_new(void) { return ufw_featset_new(); }

int name_map_has(const ufw_featset* map, const char* name) { return ufw_featset_has(map, name); }

ufw_wave* name_map_get_wave(const ufw_featset* map, const char* name) {
    ufw_value* v = ufw_featset_lookup(map, name);
    return v ? ufw_value_wave(v) : nullptr;
}

int name_map_put_wave(ufw_featset* map, const char* name, ufw_wave* wave) {
    // Presence has to be read before the put, after which the name is there in either case.
    const int present = ufw_featset_has(map, name);
    ufw_featset_put(map, name, ufw_value_new_wave(wave));
    return present;
}

int name_map_remove(ufw_featset* map, const char* name) {
    if (!ufw_featset_has(map, name)) return 0;
    ufw_featset_remove(map, name);
    return 1;
}

void name_map_clear(ufw_featset* map) {
    while (map->head) {
        // The name is copied so that it stays valid while the entry it came from is being removed.
        const std::string name = map->head->name;
        ufw_featset_remove(map, name.c_str());
    }
}

void name_map_free(ufw_featset* map) { ufw_featset_delete(map); }
