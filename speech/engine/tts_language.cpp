// Language libraries, language-data files and language tags.
#include "tts_language.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "pls_lexicon.h"
#include "tts_error.h"
#include "tts_voice.h"

namespace {

// Loads language libraries with their data files and picks the right data for a voice or language
// code. tts_load_language opens and checks a library, then gets each data file through the
// instance's cache and publishes the finished handle. A data file is a container of named
// sections, which langdat_build turns into a tts_langdat with lexicons and pointers into the
// container. The language list and the flat table derived from it change together under
// languages_lock. Tag matching at the end stands apart and grades how well two tags agree.
constexpr size_t kSectionHeader = 20;
// A header is a 16-byte name, padded with zeros, followed by a 4-byte big-endian data length.
constexpr size_t kSectionName = 16;

uint32_t langdat_be32(const unsigned char* p) {
    // The first byte is widened before the shift, because a value of 0x80 or more would not fit a
    // signed int after moving up 24 bits.
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Scans one area. A section is taken only when its header and its data both lie inside the
// area; the scan stops at the first section that does not fit.
bool langdat_scan(const char* base, size_t size, const char* name, const char** data,
                  uint32_t* length) {
    // The name is padded to 16 bytes and compared in full, so "lex" does not match "lex_data". A
    // longer name would overrun the array; langdat_find_section rejects it beforehand.
    char want[kSectionName] = {};
    memcpy(want, name, strlen(name));
    size_t offset = 0;
    while (base && size - offset >= kSectionHeader) {
        const auto* h = reinterpret_cast<const unsigned char*>(base + offset);
        const uint32_t n = langdat_be32(h + kSectionName);
        // Compares against the space left instead of adding n to the offset, so a huge length
        // cannot wrap. It also keeps offset at or below size, which the subtraction in the loop
        // condition needs.
        if (n > size - offset - kSectionHeader) return false;
        if (!memcmp(h, want, kSectionName)) {
            *data = base + offset + kSectionHeader;
            *length = n;
            return true;
        }
        // Sections follow each other without padding: after one with 12 data bytes at offset 0,
        // the next header is at 32.
        offset += kSectionHeader + n;
    }
    return false;
}

// Sets up one or two areas to search. With the magic, a big-endian length follows and tells how
// much belongs to the first area: for size 100 and length 30, bytes 8 to 37 are copied to buffer
// and area2 gets the 62 bytes from 38 on. Without it everything is area2. That area points into
// the given bytes, which must outlive the container.
langdat_file* langdat_split(langdat_file* f, const char* bytes, size_t size) {
    if (size >= 8 && !memcmp(bytes, LANGDAT_MAGIC, 4)) {
        const uint32_t first = langdat_be32(reinterpret_cast<const unsigned char*>(bytes) + 4);
        if (first > size - 8) {
            // Closes the container here, so callers can simply pass the null result on.
            langdat_close(f);
            tts_set_error_fmt(5, "Format error");
            return nullptr;
        }
        f->buffer = static_cast<char*>(ufw_alloc(first ? first : 1, 1));
        memcpy(f->buffer, bytes + 8, first);
        f->buffer_size = first;
        f->area2 = bytes + 8 + first;
        f->area2_size = size - 8 - first;
    } else {
        f->area2 = bytes;
        f->area2_size = size;
    }
    return f;
}

// Reads a list section's lines (ASCII, any line ending).
std::vector<std::string> langdat_lines(const char* data, size_t n) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < n; ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            // Dropping empty lines also takes care of "\r\n", where the second character would
            // otherwise yield an extra one.
            if (!cur.empty()) lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(data[i]);
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

bool langdat_read_lexicons(tts_langdat* s, const char* path) {
    // Default used when the container has no list section, since a failed lookup leaves both
    // variables untouched. The length 12 covers the line feed.
    const char* list = "prm_lexicon\n";
    uint32_t list_length = 12;
    langdat_find_section(s->container, "prm_lex_list", &list, &list_length);
    for (const std::string& line : langdat_lines(list, list_length)) {
        const char* data = nullptr;
        uint32_t n = 0;
        // A listed section that is absent is skipped here, whereas the PLS lists treat it as an
        // error.
        if (!langdat_find_section(s->container, line.c_str(), &data, &n)) continue;
        const std::string source = std::string(path) + ":" + line;
        file_buffer* b = file_buffer_from_bytes(data, n);
        const int r = lexicon_text_read(b, "UTF-8", &s->entries, source.c_str(), nullptr, 0);
        file_buffer_free(b);
        if (r < 0) return false;
    }
    return true;
}

void langdat_pls_release(void* element, size_t) {
    pls_lexicon_free(*static_cast<pls_lexicon**>(element));
}

// Reads a list section of PLS lexicons: lines naming a section, each optionally followed by
// "=" and the lexicon's name.
bool langdat_read_pls_list(tts_langdat* s, const char* name, ufw_array** out) {
    const char* list = nullptr;
    uint32_t n = 0;
    // The list is optional: its absence counts as success and leaves *out null, which langdat_free
    // allows for.
    if (!langdat_find_section(s->container, name, &list, &n)) return true;
    *out = ufw_array_new(sizeof(pls_lexicon*), nullptr, langdat_pls_release);
    for (const std::string& line : langdat_lines(list, n)) {
        const size_t eq = line.find('=');
        // "pls_a=Names" yields section "pls_a" and name "Names". Without "=", eq is npos and
        // substr keeps the whole line.
        const std::string section = line.substr(0, eq);
        const char* data = nullptr;
        uint32_t length = 0;
        if (!langdat_find_section(s->container, section.c_str(), &data, &length)) {
            tts_set_error_fmt(10, "Section \"%s\" not found in lang.dat", section.c_str());
            // The array already hangs on the tts_langdat, so langdat_free in langdat_build cleans
            // up the lexicons read so far.
            return false;
        }
        input_message* messages = nullptr;
        pls_lexicon* lexicon = pls_parse(data, length, s->code ? s->code : "", &messages,
                                         PLS_ALLOW_SSML | PLS_STRICT);
        // The messages are joined and freed before the result is tested, so that neither path
        // leaks them.
        const std::string text = message_list_join(messages);
        message_list_free(messages);
        if (!lexicon) {
            tts_set_error_fmt(10, "%s", text.c_str());
            return false;
        }
        if (eq != std::string::npos) pls_lexicon_set_name(lexicon, line.c_str() + eq + 1);
        ufw_array_push(*out, &lexicon);
    }
    return true;
}

// Rebuilds the flat table from the handle list. Callers hold languages_lock, and pointers into the
// old table die here. The extra zeroed record ends the table, as ufw_language_find gets no count.
// Each copy shares its data array with the handle's record.
void language_table_rebuild(tts_instance* in) {
    ufw_free(in->language_table);
    const int n = ufw_array_size(in->languages);
    in->language_table =
        static_cast<tts_language*>(ufw_calloc(static_cast<size_t>(n + 1), sizeof(tts_language)));
    for (int i = 0; i < n; ++i)
        in->language_table[i] =
            *(*static_cast<tts_language_handle**>(ufw_array_at(in->languages, i)))->record;
}

// Returns 0 when the slot holds the very handle searched for; handles are compared by address, not
// by content.
int language_handle_cmp(const void* element, const void* key) {
    return *static_cast<void* const*>(element) != key;
}

struct TagParts {
    std::string part[3];
    int count = 0;
};

// Cuts the tag at a colon and splits it at the first two dashes; the third part keeps the rest.
// "en-US-x-y:foo" gives "en", "US" and "x-y".
TagParts language_tag_split(const char* tag) {
    TagParts t;
    std::string s = tag;
    s = s.substr(0, s.find(':'));
    size_t at = 0;
    while (t.count < 2) {
        const size_t dash = s.find('-', at);
        if (dash == std::string::npos) break;
        t.part[t.count++] = s.substr(at, dash - at);
        at = dash + 1;
    }
    t.part[t.count++] = s.substr(at);
    return t;
}

// Treats "UK" as another spelling of "GB", so that "en-UK" and "en-GB" match fully.
std::string language_region(const std::string& r) {
    return !strcasecmp(r.c_str(), "UK") ? "GB" : r;
}

bool language_list_blank(unsigned char c) {
    // Besides the space and the ASCII controls from tab to carriage return, this takes the Latin-1
    // next-line and no-break space bytes.
    return c == ' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0;
}

}  // namespace

extern "C" {

langdat_file* langdat_open(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        tts_set_error_os(errno, "file_open");
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // The error is stored before close, which could change errno.
        tts_set_error_os(errno, "fstat");
        close(fd);
        return nullptr;
    }
    auto* f = static_cast<langdat_file*>(ufw_calloc(1, sizeof(langdat_file)));
    f->fd = fd;
    const auto size = static_cast<size_t>(st.st_size);
    // mmap rejects a length of 0, so an empty file stays unmapped and becomes a container in which
    // no section is found.
    if (size) {
        void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m == MAP_FAILED) {
            tts_set_error_os(errno, "mmap");
            langdat_close(f);
            return nullptr;
        }
        f->mapping = m;
        f->mapping_size = size;
    }
    return langdat_split(f, static_cast<const char*>(f->mapping), size);
}

langdat_file* langdat_open_bytes(const void* bytes, size_t size) {
    auto* f = static_cast<langdat_file*>(ufw_calloc(1, sizeof(langdat_file)));
    // The zeroed struct would hold descriptor 0, which is a valid one that langdat_close would
    // close.
    f->fd = -1;
    return langdat_split(f, static_cast<const char*>(bytes), size);
}

void langdat_close(langdat_file* f) {
    if (!f) return;
    ufw_free(f->buffer);
    if (f->mapping) munmap(f->mapping, f->mapping_size);
    if (f->fd >= 0) close(f->fd);
    ufw_free(f);
}

// Searches the first area before the second, so a section there hides one of the same name in
// area2. On failure the outputs keep their values, which langdat_read_lexicons depends on.
int langdat_find_section(const langdat_file* f, const char* name, const char** data,
                         uint32_t* length) {
    if (!f || !name || strlen(name) > kSectionName) return 0;
    return langdat_scan(f->buffer, f->buffer_size, name, data, length) ||
           langdat_scan(f->area2, f->area2_size, name, data, length);
}

// Has the signature of a file cache loader, and langdat_free that of its free routine. The
// argument with the code is ignored; the code comes from the file itself.
void* langdat_build(const char* path, void* default_code) {
    (void)default_code;
    langdat_file* file = langdat_open(path);
    if (!file) return nullptr;
    auto* s = static_cast<tts_langdat*>(ufw_calloc(1, sizeof(tts_langdat)));
    s->container = file;
    s->entries = dict_array_new();
    uint32_t n = 0;
    const char* data = nullptr;
    // These pointers lead into the container, which therefore stays open as long as the
    // tts_langdat exists.
    if (langdat_find_section(file, "lex_data", &data, &n))
        s->data.lex_data = data, s->data.lex_data_length = n;
    if (langdat_find_section(file, "lex_nopsa_data", &data, &n))
        s->data.lex_nopsa_data = data, s->data.lex_nopsa_data_length = n;
    // Must come before the PLS lists are read, as they hand this code to the parser.
    if (langdat_find_section(file, "lang_code", &data, &n)) s->code = ufw_strndup(data, n);
    if (!langdat_read_lexicons(s, path) || !langdat_read_pls_list(s, "pls_lex_list", &s->pls) ||
        !langdat_read_pls_list(s, "named_pls_list", &s->named_pls)) {
        langdat_free(s);
        return nullptr;
    }
    return s;
}

void langdat_free(void* setup) {
    auto* s = static_cast<tts_langdat*>(setup);
    if (!s) return;
    ufw_free(s->code);
    dict_array_free(s->entries);
    if (s->pls) ufw_array_delete(s->pls);
    if (s->named_pls) ufw_array_delete(s->named_pls);
    langdat_close(s->container);
    ufw_free(s);
}

// Prefers the setup whose code matches exactly and otherwise takes the first one; null is returned
// when the language has no setups. The result is part of the setup and ends with it.
const void* langdat_lookup(const tts_language* language, const char* code) {
    if (!language || !language->data || !ufw_array_size(language->data)) return nullptr;
    ufw_array* setups = language->data;
    for (int i = 0; i < ufw_array_size(setups); ++i) {
        auto* s = *static_cast<tts_langdat**>(ufw_array_at(setups, i));
        if (s->code && code && !strcmp(s->code, code)) return &s->data;
    }
    return &(*static_cast<tts_langdat**>(ufw_array_at(setups, 0)))->data;
}

// Copies the library's record so that it can get its own data list. The copy is shallow: strings
// and codes still lie in the library, which must stay loaded while the record is in use.
tts_language* language_record_copy(const tts_language* record) {
    auto* copy = static_cast<tts_language*>(ufw_calloc(1, sizeof(tts_language)));
    *copy = *record;
    copy->data = ufw_array_new(sizeof(void*), nullptr, nullptr);
    return copy;
}

// Gives the setups back to the cache before deleting the list that names them; the cache decides
// whether they are freed.
void language_record_release(tts_instance* instance, tts_language* copy) {
    if (!copy) return;
    file_cache_release_all(instance->langdat_cache, copy->data);
    ufw_array_delete(copy->data);
    ufw_free(copy);
}

void* tts_library_open(const char* path) {
    // RTLD_NOW resolves the functions at once, so a missing one fails here and not at a later
    // call.
    void* lib = dlopen(path, RTLD_NOW);
    if (!lib) tts_set_error_fmt(9, "%s", dlerror());
    return lib;
}

tts_language_handle* tts_load_language(tts_instance* in, const char* library,
                                       const char* const* data_paths) {
    if (!in || !library || !data_paths || !data_paths[0]) {
        tts_set_error(8);
        return nullptr;
    }
    void* lib = tts_library_open(library);
    if (!lib) return nullptr;
    const char* version = static_cast<const char*>(dlsym(lib, TTS_SYM_ENGINE_VERSION));
    // The version must be equal character for character, and it is checked before the language
    // record is touched.
    if (!version || strcmp(version, TTS_ENGINE_VERSION)) {
        if (!version)
            tts_set_error_fmt(9, "%s", dlerror());
        else
            tts_set_error_fmt(11, "Language library version mismatch: got %s, required %s", version,
                              TTS_ENGINE_VERSION);
        // Closed after the message is built, because the version text lies inside the library.
        dlclose(lib);
        return nullptr;
    }
    const auto* table = static_cast<const tts_language*>(dlsym(lib, TTS_SYM_LANGUAGE_DATA));
    if (!table || !table->name) {
        tts_set_error_fmt(11, "The library does not have language data");
        dlclose(lib);
        return nullptr;
    }
    auto* h = static_cast<tts_language_handle*>(ufw_calloc(1, sizeof(tts_language_handle)));
    h->library = lib;
    h->record = language_record_copy(table);
    h->instance = in;
    const char* code = h->record->codes ? h->record->codes[0] : nullptr;
    for (const char* const* p = data_paths; *p; ++p) {
        void* s = file_cache_acquire(in->langdat_cache, *p, const_cast<char*>(code));
        if (!s) {
            // Returns the setups acquired for earlier paths. It has to precede dlclose, since the
            // record points into the library.
            language_record_release(in, h->record);
            ufw_free(h);
            dlclose(lib);
            return nullptr;
        }
        ufw_array_push(h->record->data, &s);
    }
    // The handle becomes visible once all its data files are loaded, so a failed load never shows
    // up in the table.
    mutex_lock(in->languages_lock);
    ufw_array_push(in->languages, &h);
    language_table_rebuild(in);
    mutex_unlock(in->languages_lock);
    return h;
}

int tts_unload_language(tts_language_handle* h) {
    if (!h) {
        tts_set_error(8);
        return 0;
    }
    tts_instance* in = h->instance;
    mutex_lock(in->languages_lock);
    const int at = ufw_array_find(in->languages, h, language_handle_cmp);
    if (at >= 0) ufw_array_erase(in->languages, at, 1);
    // The table copies share the record's data array, so they must be gone before
    // language_record_release deletes it.
    language_table_rebuild(in);
    mutex_unlock(in->languages_lock);
    language_record_release(in, h->record);
    // Comes after the record's release because its strings belong to the library.
    dlclose(h->library);
    ufw_free(h);
    return 1;
}

// Chooses the language first: the one set on the voice, then the one found for code, then the one
// for the voice's own code. Within it, a setup with exactly this code wins, then the last one with
// the voice's own code, then the first. With setups "en", "de", "de", own code "de" and code "fr",
// the third is returned.
tts_langdat* voice_langdat_for_code(tts_voice* voice, const char* code) {
    if (!voice) return nullptr;
    const char* own = ufw_featset_get_string_or(tts_voice_features(voice), "language_code", "");
    const tts_language* l = voice->settings->language;
    tts_instance* in = voice->instance;
    // Loading or unloading a language replaces the table, so the search must hold the lock.
    mutex_lock(in->languages_lock);
    if (!l && code) l = ufw_language_find(in->language_table, code);
    if (!l) l = ufw_language_find(in->language_table, own);
    tts_langdat* found = nullptr;
    if (l && l->data && ufw_array_size(l->data)) {
        ufw_array* setups = l->data;
        tts_langdat* last_own = nullptr;
        for (int i = 0; i < ufw_array_size(setups) && !found; ++i) {
            auto* s = *static_cast<tts_langdat**>(ufw_array_at(setups, i));
            if (s->code && code && !strcmp(s->code, code)) found = s;
            if (s->code && !strcmp(s->code, own)) last_own = s;
        }
        if (!found) found = last_own;
        if (!found) found = *static_cast<tts_langdat**>(ufw_array_at(setups, 0));
    }
    mutex_unlock(in->languages_lock);
    return found;
}

// Grades the match: 4 full, 2 same language and region, 1 same language, 0 none. "en-UK" and
// "en-GB" give 4, "en-US-x" and "en-US" give 2, "en" and "en-US" give 1. Case is ignored. An empty
// or null b matches everything, while a null a matches nothing else.
int language_tag_match(const char* a, const char* b) {
    if (!b || !*b || (a && !strcasecmp(a, b))) return 4;
    if (!a) return 0;
    const TagParts x = language_tag_split(a), y = language_tag_split(b);
    if (strcasecmp(x.part[0].c_str(), y.part[0].c_str())) return 0;
    if (x.count == 1 || y.count == 1) return x.count == 1 && y.count == 1 ? 4 : 1;
    if (strcasecmp(language_region(x.part[1]).c_str(), language_region(y.part[1]).c_str()))
        return 1;
    // Two tags that both end at the region match fully; if just one has a third part, they agree
    // up to the region.
    if (x.count < 3 || y.count < 3) return x.count != y.count ? 2 : 4;
    return strcasecmp(x.part[2].c_str(), y.part[2].c_str()) ? 2 : 4;
}

// Rates a tag against a blank-separated list. A null or blank list gives 4, and so does one whose
// items all match fully.
int language_tag_match_list(const char* tag, const char* list) {
    if (!list) return 4;
    const auto* p = reinterpret_cast<const unsigned char*>(list);
    int best = 0, items = 0, all_exact = 1;
    while (*p) {
        while (*p && language_list_blank(*p)) ++p;
        const unsigned char* start = p;
        while (*p && !language_list_blank(*p)) ++p;
        if (p == start) break;
        const std::string item(reinterpret_cast<const char*>(start),
                               static_cast<size_t>(p - start));
        int level = language_tag_match(tag, item.c_str());
        ++items;
        // Tested before a full match is lowered to 3. For "en-US", the list "en-US de" thus gives
        // 3, "en-US EN-us" gives 4 and "en de" gives 1.
        if (level != 4) all_exact = 0;
        if (level == 4) level = 3;
        best = std::max(best, level);
    }
    return !items || all_exact ? 4 : best;
}

}  // extern "C"
