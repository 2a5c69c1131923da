// User dictionaries and lexicon text.
#include "tts_dict.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "text_decode.h"
#include "tts_error.h"
#include "tts_fetch.h"
#include "tts_voice.h"

namespace {

// Keeps a voice's dictionary as a NULL-terminated array of compiled patterns with their
// replacements. Loading chooses an encoding, decodes the text line by line, splits each line into
// two fields and passes them to dict_entry_add, which tts_dict_insert also uses directly. Saving
// writes the entries back as UTF-8 text through a temporary file. The array's length is not stored
// but counted up to the NULL, so each change must keep that terminator in place, and since the
// array may move when it grows, functions that add take its address.
constexpr int kDictStep = 256;
constexpr int kMaxStoredErrors = 3;
// Reading a text stops once this many lines have failed.
constexpr long kMaxErrors = 100;

// Works on plain char values without a locale, so the bytes of multi-byte UTF-8 characters,
// negative where char is signed, simply do not match.
bool dict_is_space(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// Slots allocated for n entries, always leaving room for the terminator. 253 entries give 255 /
// 256 * 256 + 256 = 256 slots, and 254 entries give 512, so growth comes slightly before the block
// is full.
int dict_capacity_for(int n) {
    return (n + 2) / kDictStep * kDictStep + kDictStep;
}

// Reads one plain or quoted field at *p; false when malformed.
bool dict_read_field(const char** p, std::string* out) {
    const char* s = *p;
    if (*s == '"') {
        ++s;
        while (*s != '"') {
            if (!*s) return false;
            if (*s == '\\') {
                if (!s[1]) return false;
                // The backslash is stored along with the character after it, so an escaped quote
                // does not end the field; dict_unescape decides later which backslashes to drop.
                out->push_back(*s++);
            }
            out->push_back(*s++);
        }
        *p = s + 1;
        return true;
    }
    while (*s && !dict_is_space(*s)) {
        if (*s == '"') return false;
        if (*s == '\\') {
            // A backslash cannot carry a plain field across a space; such a field has to be
            // quoted.
            if (!s[1] || dict_is_space(s[1])) return false;
            out->push_back(*s++);
        }
        out->push_back(*s++);
    }
    *p = s;
    // A plain field cannot be empty, while a quoted one can, written as two quotes.
    return !out->empty();
}

// Drops a backslash only before a quote and keeps the others, because patterns need them as regex
// escapes: \"\d+\" becomes "\d+". Characters are consumed in pairs, so the second of two
// backslashes does not escape what follows. The caller frees the result.
char* dict_unescape(const std::string& field) {
    std::string r;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            if (field[i + 1] != '"') r.push_back('\\');
            r.push_back(field[++i]);
            continue;
        }
        r.push_back(field[i]);
    }
    return ufw_strdup(r.c_str());
}

// Rewrites POSIX class names as Unicode properties before compiling. The names stand inside a
// bracket expression, so [[:upper:]] becomes [\p{Lu}].
std::string dict_prepare_pattern(const char* pattern) {
    static const struct {
        const char* name;
        const char* with;
    } classes[] = {{"[:graph:]", "\\p{L}\\p{N}\\p{P}\\p{S}"},
                   {"[:lower:]", "\\p{Ll}"},
                   {"[:print:]", "\\P{C}"},
                   {"[:punct:]", "\\p{P}\\p{S}"},
                   {"[:upper:]", "\\p{Lu}"},
                   {"[:space:]", "[:space:]\n"}};
    std::string s = pattern;
    for (const auto& c : classes) {
        const size_t n = strlen(c.name), m = strlen(c.with);
        // The search resumes after the inserted text. The replacement for [:space:] contains its
        // own name, so searching again from the same place would never end.
        for (size_t at = s.find(c.name); at != std::string::npos; at = s.find(c.name, at + m))
            s.replace(at, n, c.with);
    }
    return s;
}

void dict_entry_free(tts_dict_entry* e) {
    if (!e) return;
    ufw_free(e->pattern);
    ufw_free(e->replacement);
    pcre_free(e->compiled);
    pcre_free_study(e->study);
    ufw_free(e->id);
    ufw_free(e);
}

// The errors of one reading: their count and the first few messages.
struct DictErrors {
    long count = 0;
    std::string stored[kMaxStoredErrors];
    int num_stored = 0;

    // Counts every error but stores only the first three messages, each with its line number.
    void add(long line, const char* text) {
        ++count;
        if (num_stored < kMaxStoredErrors)
            stored[num_stored++] = "line " + std::to_string(line) + ": " + text;
    }
    std::string message() const {
        if (!num_stored) return std::to_string(count) + " errors found";
        std::string m;
        for (int i = 0; i < num_stored; ++i) m += (i ? "\n" : "") + stored[i];
        // When reading stops at the limit, 100 failed lines plus the closing message make a count
        // of 101, so three messages are shown and 98 more are reported.
        if (num_stored < count)
            m += "\nAt least " + std::to_string(count - num_stored) + " more errors follow";
        return m;
    }
};

// The header's encoding setting, the byte-order mark's encoding, or the default.
std::string dict_choose_encoding(file_buffer* r, const char* fallback) {
    // Only looks ahead: nothing is consumed here, so the line reader still starts at the first
    // byte.
    file_buffer_ensure(r, 4096);
    const auto* b = reinterpret_cast<const unsigned char*>(file_buffer_current(r));
    const size_t n = file_buffer_available(r);
    // A "#&" header decides before the byte-order marks are tried, and one without an encoding
    // setting gives the fallback.
    if (n >= 2 && b[0] == '#' && b[1] == '&') {
        const size_t end = std::string(reinterpret_cast<const char*>(b), n).find_first_of("\r\n");
        // The first two bytes are "#&", so a line end is found at position 2 or later and end - 2
        // cannot wrap below zero.
        const std::string header(reinterpret_cast<const char*>(b) + 2,
                                 end == std::string::npos ? n - 2 : end - 2);
        size_t at = 0;
        while (at < header.size()) {
            while (at < header.size() && (header[at] == ' ' || header[at] == '\t')) ++at;
            size_t stop = header.find_first_of(" \t", at);
            if (stop == std::string::npos) stop = header.size();
            const std::string setting = header.substr(at, stop - at);
            if (!strncasecmp(setting.c_str(), "encoding=", 9)) return setting.substr(9);
            at = stop;
        }
        return fallback;
    }
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return "UTF-16LE";
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return "UTF-16BE";
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return "UTF-8";
    return fallback;
}

// The "#&" header line is passed over here too, since it starts with '#'.
bool dict_line_skipped(const char* line) {
    while (dict_is_space(*line)) ++line;
    return !*line || *line == '#';
}

void dict_read_lines(line_reader* lr, const std::string& encoding, tts_dict_entry*** array,
                     const char* id, int keep, DictErrors* errors, int* added) {
    while (line_reader_next(lr)) {
        const long number = line_reader_count(lr);
        positioned_text* line = decode_bytes_to_utf8(file_buffer_current(lr->buffer),
                                                     line_reader_length(lr), encoding.c_str());
        if (line && !dict_line_skipped(line->text)) {
            char *pattern = nullptr, *replacement = nullptr;
            if (!dict_parse_line(line->text, &pattern, &replacement)) {
                errors->add(number, "invalid dictionary format");
            } else {
                // dict_entry_add returns the new total, not the number added, so the difference in
                // count is what goes into the sum.
                const int before = dict_array_count(*array);
                if (dict_entry_add(array, pattern, replacement, -1, id, keep) < 0)
                    errors->add(number, tts_errmsg());
                else
                    *added += dict_array_count(*array) - before;
            }
            ufw_free(pattern);
            ufw_free(replacement);
        }
        ptext_free(line);
        // A bad line does not stop the reading until the limit is reached.
        if (errors->count >= kMaxErrors) {
            errors->add(number, "Too many errors. Quitting");
            break;
        }
    }
}

// The dictionary is written to a temporary file beside the target and renamed over it only
// once every byte is written, so that a failed save never leaves a truncated dictionary.
int dict_write_file(const char* path, const std::string& text) {
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        tts_set_error_fmt(9, "Cannot open file for writing");
        return -1;
    }
    // An existing dictionary keeps its permissions.
    struct stat st;
    fchmod(fd, stat(path, &st) == 0 ? st.st_mode & 07777 : 0644);
    size_t done = 0;
    // write may take only part of the text, so the loop goes on from what was written and retries
    // after an interrupting signal.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const int saved = errno;
    // The data is forced to disk before the rename, so the target name does not come to point at
    // contents that are still unwritten.
    const bool ok = done == text.size() && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!ok || !closed || rename(temp.c_str(), path) != 0) {
        const int err = !ok || !closed ? (saved ? saved : EIO) : errno;
        unlink(temp.c_str());
        tts_set_error_os(err, !ok || !closed ? "write" : "rename");
        return -1;
    }
    return 1;
}

void dict_append_field(std::string* out, const char* field) {
    std::string escaped;
    for (const char* p = field; *p; ++p) {
        if (*p == '"') escaped.push_back('\\');
        escaped.push_back(*p);
    }
    // Spaces would end a plain field and an empty one would be malformed, so both cases are
    // quoted: say "hi" is written as "say \"hi\"".
    const bool quote = !*field || strpbrk(field, " \t\n\r");
    *out += quote ? "\"" + escaped + "\"" : escaped;
}

}  // namespace

extern "C" {

// The zeroed block is already a valid empty list, as its first slot is the terminator.
tts_dict_entry** dict_array_new(void) {
    return static_cast<tts_dict_entry**>(ufw_calloc(kDictStep, sizeof(tts_dict_entry*)));
}

int dict_array_count(tts_dict_entry* const* array) {
    int n = 0;
    while (array && array[n]) ++n;
    return n;
}

void dict_array_free(tts_dict_entry** array) {
    for (int i = 0; array && array[i]; ++i) dict_entry_free(array[i]);
    ufw_free(array);
}

// Compiles the pattern and inserts it before position index; a negative or too large index
// appends. Returns the new number of entries, the unchanged number when a string is null, or -1
// with the error set. *array must come from dict_array_new, because the first entries are stored
// without allocating.
int dict_entry_add(tts_dict_entry*** array, const char* pattern, const char* replacement, int index,
                   const char* id, int keep_pattern) {
    const int n = dict_array_count(*array);
    if (!pattern || !replacement) return n;
    const char* err = nullptr;
    int offset = 0;
    // Matching ignores case and treats the pattern as UTF-8, so callers convert text to UTF-8
    // first.
    pcre* compiled = pcre_compile(dict_prepare_pattern(pattern).c_str(),
                                  PCRE_CASELESS | PCRE_UTF8 | PCRE_UCP, &err, &offset, nullptr);
    if (!compiled) {
        tts_set_error_fmt(5, "Regex compilation error at offset %d: %s", offset, err);
        return -1;
    }
    pcre_extra* study = pcre_study(compiled, 0, &err);
    // A null study with no error is normal and means PCRE found nothing useful to add, so err is
    // tested rather than the result.
    if (err) {
        pcre_free(compiled);
        tts_set_error_fmt(5, "Regex analysis error: %s", err);
        return -1;
    }
    auto* e = static_cast<tts_dict_entry*>(ufw_calloc(1, sizeof(tts_dict_entry)));
    e->pattern = keep_pattern ? ufw_strdup(pattern) : nullptr;
    e->replacement = ufw_strdup(replacement);
    e->compiled = compiled;
    e->study = study;
    e->id = id && *id ? ufw_strdup(id) : nullptr;
    // Reallocates only when the new count crosses a step, as from 253 to 254 entries.
    if (dict_capacity_for(n + 1) != dict_capacity_for(n))
        *array = static_cast<tts_dict_entry**>(ufw_realloc_array(
            *array, static_cast<size_t>(dict_capacity_for(n + 1)), sizeof(tts_dict_entry*)));
    tts_dict_entry** a = *array;
    if (index < 0 || index > n) index = n;
    memmove(a + index + 1, a + index, static_cast<size_t>(n - index) * sizeof(tts_dict_entry*));
    a[index] = e;
    // The shift above moved only entries, so the terminator is written again.
    a[n + 1] = nullptr;
    return n + 1;
}

// Exactly two fields separated by space are accepted, and anything after the second makes the line
// malformed. The outputs are set only on success, and the caller frees them.
int dict_parse_line(const char* line, char** pattern, char** replacement) {
    const char* p = line;
    while (dict_is_space(*p)) ++p;
    std::string a, b;
    if (!dict_read_field(&p, &a) || !dict_is_space(*p)) return 0;
    while (dict_is_space(*p)) ++p;
    if (!*p || !dict_read_field(&p, &b)) return 0;
    while (dict_is_space(*p)) ++p;
    if (*p) return 0;
    *pattern = dict_unescape(a);
    *replacement = dict_unescape(b);
    return 1;
}

// Returns the number of entries added, or -1. Good lines stay in the array even when others
// failed, so -1 does not mean that the array is unchanged. The reader remains the caller's to
// free.
int lexicon_text_read(file_buffer* reader, const char* default_encoding, tts_dict_entry*** array,
                      const char* source, const char* id, int keep_pattern) {
    (void)source;
    const std::string encoding = dict_choose_encoding(reader, default_encoding);
    if (!encoding_supported(encoding.c_str())) {
        tts_set_error_fmt(5, "Lexicon encoding not supported: %s", encoding.c_str());
        return -1;
    }
    line_reader* lr = line_reader_new(reader, encoding.c_str());
    DictErrors errors;
    int added = 0;
    dict_read_lines(lr, encoding, array, id, keep_pattern, &errors, &added);
    line_reader_free(lr);
    if (!errors.count) return added;
    tts_set_error_fmt(5, "%s", errors.message().c_str());
    return -1;
}

// Adds to the present dictionary instead of replacing it; the voice's encoding setting applies
// only when the text does not name its own.
int tts_dict_load(tts_voice* voice, const char* location) {
    if (!voice || !location) {
        tts_set_error(8);
        return -1;
    }
    const ufw_featset* f = tts_voice_features(voice);
    const char* encoding = ufw_featset_get_string_or(f, "eng_text_encoding", "UTF-8");
    const char* id = ufw_featset_get_string_or(f, "eng_dict_insert_id", nullptr);
    std::string fetched;
    const bool by_uri =
        ufw_str_has_prefix(location, "file://") || ufw_str_has_prefix(location, "http://");
    if (by_uri && !fetch_voice_resource(voice, location, &fetched, "Failed fetching lexicon file"))
        return -1;
    file_buffer* b = by_uri ? file_buffer_from_bytes(fetched.data(), fetched.size())
                            : file_buffer_open(location);
    if (!b) return -1;
    const int r = lexicon_text_read(b, encoding, &voice->dictionary, location, id, 1);
    file_buffer_free(b);
    return r;
}

int tts_dict_insert(tts_voice* voice, const char* pattern, const char* replacement, int index) {
    if (!voice) {
        tts_set_error(8);
        return -1;
    }
    if (!pattern || !replacement) return dict_array_count(voice->dictionary);
    const ufw_featset* f = tts_voice_features(voice);
    const char* encoding = ufw_featset_get_string_or(f, "eng_text_encoding", "UTF-8");
    positioned_text* p = decode_text_to_utf8(pattern, encoding);
    positioned_text* r = decode_text_to_utf8(replacement, encoding);
    const int n = dict_entry_add(&voice->dictionary, p ? p->text : "", r ? r->text : "", index,
                                 ufw_featset_get_string_or(f, "eng_dict_insert_id", nullptr), 1);
    ptext_free(p);
    ptext_free(r);
    if (n < 0) tts_reset_error_code(5);
    return n;
}

int tts_dict_remove(tts_voice* voice, int index) {
    if (!voice) {
        tts_set_error(8);
        return -1;
    }
    const int n = dict_array_count(voice->dictionary);
    if (index < 0 || index >= n) {
        tts_set_error(6);
        return -1;
    }
    dict_entry_free(voice->dictionary[index]);
    // Moves the later entries and the terminator down: with 3 entries and index 1, two pointers
    // move, entry 2 and the NULL. The block is not shrunk.
    memmove(voice->dictionary + index, voice->dictionary + index + 1,
            static_cast<size_t>(n - index) * sizeof(tts_dict_entry*));
    return n - 1;
}

int tts_dict_num_entries(tts_voice* voice) {
    return voice ? dict_array_count(voice->dictionary) : -1;
}

// With an id, writes only the entries added under that id; a null or empty id writes them all.
int tts_dict_save(tts_voice* voice, const char* path, const char* id) {
    if (!voice || !path) {
        tts_set_error(8);
        return -1;
    }
    if (id && !*id) id = nullptr;
    // The header makes a later load read the file as UTF-8 whatever the voice's own encoding is.
    std::string text = "#& encoding=UTF-8\n";
    for (tts_dict_entry** e = voice->dictionary; e && *e; ++e) {
        // Without its source text, a compiled pattern cannot be written back.
        if (!(*e)->pattern) continue;
        if (id && (!(*e)->id || strcmp((*e)->id, id))) continue;
        dict_append_field(&text, (*e)->pattern);
        text += ' ';
        dict_append_field(&text, (*e)->replacement);
        text += '\n';
    }
    return dict_write_file(path, text);
}

// Installs a fresh empty array rather than null, since dict_entry_add needs an allocated one.
// Pointers to the old array or its entries are invalid afterwards.
tts_dict_entry** tts_dict_cleanup(tts_voice* voice) {
    if (!voice) return nullptr;
    dict_array_free(voice->dictionary);
    voice->dictionary = dict_array_new();
    return voice->dictionary;
}

}  // extern "C"
