// Loading a language's dictionary configuration into the conversion state.
#include <cstring>

#include "wlf_state.h"

namespace {

constexpr int kFields = 15;
constexpr int kLineBytes = 1024;
constexpr uint32_t kUserDicSize = 45880;
constexpr uint32_t kLearnDicSize = 34078;
constexpr uint32_t kNmfAreaSize = 124;

// Lines of the configuration, from a file or from text in memory.
struct LineSource {
    FILE* file = nullptr;
    const char* text = nullptr;
    char buffer[kLineBytes + 2] = {};

    // 1 a line in buffer, 0 the end, -1 a line longer than kLineBytes.
    int next() {
        if (file) {
            if (!wlf_sys_fgets(buffer, kLineBytes + 1, file)) return 0;
            size_t n = wlf_sys_strlen(buffer);
            bool ended = n > 0 && buffer[n - 1] == '\n';
            if (!ended && n == kLineBytes && !feof(file)) return -1;
            // The line feed ends the line; a last line without one keeps its last character.
            if (ended) buffer[n - 1] = 0;
            return 1;
        }
        if (!text || !*text) return 0;
        const char* end = std::strchr(text, '\n');
        size_t n = end ? static_cast<size_t>(end - text) : wlf_sys_strlen(text);
        if (n > kLineBytes) return -1;
        wlf_sys_memcpy(buffer, text, n);
        buffer[n] = 0;
        text = end ? end + 1 : text + n;
        return 1;
    }
};

bool isNull(const char* field) {
    return wlf_sys_strcmp(field, "NULL") == 0;
}

// Copies a file name into a record field; false when it does not fit.
bool copyName(char* to, const char* from) {
    size_t n = wlf_sys_strlen(from);
    if (n >= static_cast<size_t>(kWlfNameSize)) return false;
    wlf_sys_memcpy(to, from, n + 1);
    return true;
}

void generatedName(char* to, const char* kind, int entry, int language) {
    snprintf(to, kWlfNameSize, "%s/%s_%02d_%02d.a", "rewrite", kind, entry, language);
}

// Reads a file whole; the size, or a negative code with *data untouched.
int readFile(const char* name, void** data) {
    return wlf_com_read_binary(name, data);
}

void setFrequencies(wlf_dic_info& d, char* const* f, const int order[6]) {
    for (int i = 0; i < 6; ++i) d.freq[i] = static_cast<int16_t>(wlf_sys_atoi(f[order[i]]));
}

void setCache(wlf_dic_info& d, const char* field) {
    if (wlf_sys_atoi(field) != 1) return;
    d.search_cache = wlf_sys_malloc(NJ_SEARCH_CACHE_SIZE);
    if (d.search_cache) wlf_sys_memset(d.search_cache, 0, NJ_SEARCH_CACHE_SIZE);
}

// Reads an area or information file and keeps it when the engine accepts it.
void* checkedArea(wlf_state* s, int type, void* handle, const char* name, int number) {
    void* area = nullptr;
    int size = readFile(name, &area);
    if (size < 0) return nullptr;
    bool ok = number >= 0 ? njx_check_ext_area(&s->iwnn, type, handle, area, size, number) >= 1
                          : njx_check_additional_info(&s->iwnn, type, handle, area, size) >= 0;
    if (ok) return area;
    wlf_sys_free(area);
    return nullptr;
}

// Extension areas and additional information of a plain or storage dictionary.
void loadExtensions(wlf_state* s, int e, char* const* f, int type) {
    wlf_dic_info& d = s->lang.dic_set.dic[e];
    wlf_file_record& names = s->lang.files[e];
    uint32_t size = 0;
    if (d.handle && !isNull(f[1]) && njx_get_ext_area_size(&s->iwnn, type, d.handle, &size) &&
        copyName(names.extension, f[1])) {
        void* area = nullptr;
        int got = readFile(f[1], &area);
        if (got < 0 || static_cast<uint32_t>(got) != size) {
            if (got >= 0) wlf_sys_free(area);
            area = wlf_sys_malloc(size);
            if (area && !njx_init_ext_area(&s->iwnn, type, d.handle, area, size)) {
                wlf_sys_free(area);
                area = nullptr;
            }
        }
        if (area && njx_check_ext_area(&s->iwnn, type, d.handle, area, size, 0) < 1) {
            wlf_sys_free(area);
            area = nullptr;
        }
        d.ext_area[0] = area;
    }
    char* more[2] = {names.extension2, names.extension3};
    for (int i = 0; i < 2; ++i)
        if (d.handle && !isNull(f[2 + i]) && copyName(more[i], f[2 + i]))
            d.ext_area[1 + i] = checkedArea(s, type, d.handle, f[2 + i], 1 + i);
    for (int i = 0; i < 2; ++i)
        if (d.handle && !isNull(f[4 + i]))
            d.add_info[i] = checkedArea(s, type, d.handle, f[4 + i], -1);
    s->lang.ext_loaded[e] = d.ext_area[0] != nullptr;
}

// Reads and checks a dictionary file; the data and its size, or none.
void* readDictionary(wlf_state* s, const char* name, int* size) {
    void* data = nullptr;
    *size = isNull(name) ? -1 : readFile(name, &data);
    if (*size < 0) return nullptr;
    if (njx_check_dic(&s->iwnn, 0, data, 0, static_cast<uint32_t>(*size)) < 0) {
        wlf_sys_free(data);
        return nullptr;
    }
    return data;
}

bool loadPlain(wlf_state* s, int e, char* const* f, bool fixedFrequencies) {
    int size;
    void* data = readDictionary(s, f[0], &size);
    if (!data) return false;
    wlf_dic_info& d = s->lang.dic_set.dic[e];
    d.type = NJ_DIC_TYPE_DATA;
    d.handle = data;
    d.limit = static_cast<uint8_t>(wlf_sys_atoi(f[13]));
    copyName(s->lang.files[e].dictionary, f[0]);
    if (fixedFrequencies) {
        const int16_t fixed[6] = {400, 500, 10, 0, 400, 500};
        wlf_sys_memcpy(d.freq, fixed, sizeof fixed);
        for (int i = 0; i < 2; ++i)
            if (!isNull(f[4 + i])) readFile(f[4 + i], &d.add_info[i]);
    } else {
        const int order[6] = {7, 6, 9, 8, 11, 10};
        setFrequencies(d, f, order);
        loadExtensions(s, e, f, NJ_DIC_TYPE_DATA);
    }
    setCache(d, f[12]);
    return true;
}

// User (kind 1) and learning (kinds 2 and 5) dictionaries: a missing or damaged file gives a
// new empty dictionary.
bool loadRewritable(wlf_state* s, int e, char* const* f, int kind) {
    wlf_lang_info& lang = s->lang;
    wlf_file_record& names = lang.files[e];
    bool user = kind == 1;
    if (isNull(f[0])) {
        generatedName(names.dictionary, user ? "userw" : "userl", e, lang.language);
        names.dictionary_generated = 1;
    } else {
        copyName(names.dictionary, f[0]);
    }
    int size;
    void* data = readDictionary(s, names.dictionary, &size);
    if (!data) {
        size = static_cast<int>(user ? kUserDicSize : kLearnDicSize);
        data = wlf_sys_malloc(size);
        int dicKind = user        ? NJ_DIC_KIND_USER
                      : kind == 2 ? NJ_DIC_KIND_LEARN
                                  : NJ_DIC_KIND_LEARN_STORAGE;
        if (!data || njx_create_dic(&s->iwnn, data, dicKind, size) < 0) {
            wlf_sys_free(data);
            wlf_sys_memset(&names, 0, sizeof names);
            return false;
        }
    }
    wlf_dic_info& d = lang.dic_set.dic[e];
    d.type = NJ_DIC_TYPE_DATA;
    d.handle = data;
    d.limit = static_cast<uint8_t>(wlf_sys_atoi(f[13]));
    if (user) {
        lang.user_index = static_cast<int16_t>(e);
        lang.user_size = static_cast<uint32_t>(size);
        const int order[6] = {7, 6, 9, 8, 11, 11};
        setFrequencies(d, f, order);
    } else {
        lang.learning_index = static_cast<int16_t>(e);
        lang.learning_size = static_cast<uint32_t>(size);
        lang.learning_dictionary = data;
        if (wlf_sys_strcmp(f[2], "USED") == 0)
            d.ext_area[1] = reinterpret_cast<void*>(~uintptr_t{0});
        const int order[6] = {7, 6, 9, 8, 11, 10};
        setFrequencies(d, f, order);
    }
    setCache(d, f[12]);
    return true;
}

bool loadStorage(wlf_state* s, int e, char* const* f) {
    wlf_lang_info& lang = s->lang;
    wlf_dic_info& d = lang.dic_set.dic[e];
    FILE* file = nullptr;
    if (!isNull(f[0]) && wlf_sys_fopen(&file, f[0], "rb")) {
        int size = njx_get_storage_dic_cache_size(&s->iwnn, file, 1);
        void* cache = size > 0 ? wlf_sys_malloc(size) : nullptr;
        if (cache &&
            njx_set_storage_dic_info(&s->iwnn, &lang.storage[e], file, cache, size, 1) >= 0) {
            d.type = NJ_DIC_TYPE_STORAGE;
            d.handle = &lang.storage[e];
            copyName(lang.files[e].dictionary, f[0]);
        } else {
            wlf_sys_free(cache);
            wlf_sys_fclose(file);
            wlf_sys_memset(&lang.storage[e], 0, sizeof lang.storage[e]);
        }
    }
    d.limit = static_cast<uint8_t>(wlf_sys_atoi(f[13]));
    const int order[6] = {7, 6, 9, 8, 11, 10};
    setFrequencies(d, f, order);
    if (d.handle) loadExtensions(s, e, f, NJ_DIC_TYPE_STORAGE);
    setCache(d, f[12]);
    return true;
}

void loadHrlArea(wlf_state* s, int e, char* const* f) {
    wlf_lang_info& lang = s->lang;
    wlf_dic_info& d = lang.dic_set.dic[e];
    uint32_t size = 0;
    if (njex_hrl_get_ext_area_size(&s->iwnn, lang.dic_set.rule[0], &size, d.handle) != 0) return;
    char name[kWlfNameSize];
    bool generated = isNull(f[1]);
    if (generated)
        generatedName(name, "extarea", e, lang.language);
    else
        copyName(name, f[1]);
    void* area = nullptr;
    int got = readFile(name, &area);
    if (got < 0 || static_cast<uint32_t>(got) != size) {
        if (got >= 0) wlf_sys_free(area);
        area = wlf_sys_malloc(size);
        if (area && njex_hrl_init_ext_area(&s->iwnn, lang.dic_set.rule[0], area, size) != 0) {
            wlf_sys_free(area);
            area = nullptr;
        }
    }
    if (!area) return;
    d.ext_area[0] = area;
    copyName(lang.files[e].extension, name);
    lang.files[e].extension_generated = generated;
    lang.ext_loaded[e] = 1;
}

using Program = int (*)(void);

Program programOf(int kind) {
    switch (kind) {
        case 31:
            return njex_giji_dic;
        case 32:
            return njex_pred_giji_dic;
        case 33:
            return njex_nmcgiji_dic;
        case 34:
            return njex_nmfgiji_dic;
        case 35:
            return njex_nmscgiji_dic;
        case 36:
            return njex_hrl_giji_dic;
        case 38:
            return njex_aip_giji_dic;
        case 39:
            return njex_cmpdg_giji_dic;
        default:
            return nullptr;
    }
}

bool loadProgram(wlf_state* s, int e, char* const* f, int kind) {
    wlf_dic_info& d = s->lang.dic_set.dic[e];
    d.type = NJ_DIC_TYPE_PROGRAM;
    d.handle = reinterpret_cast<void*>(programOf(kind));
    d.limit = static_cast<uint8_t>(wlf_sys_atoi(f[13]));
    const int order[6] = {7, 6, 9, 8, 11, 10};
    setFrequencies(d, f, order);
    if (kind == 31) s->pseudo_slot = static_cast<uint8_t>(e);
    if (kind == 34) {
        d.ext_area[0] = wlf_sys_malloc(kNmfAreaSize);
        if (d.ext_area[0]) wlf_sys_memset(d.ext_area[0], 0, kNmfAreaSize);
    }
    if (kind == 36) loadHrlArea(s, e, f);
    return true;
}

// Processes one configuration line for entry e; true when the entry is used.
bool processLine(wlf_state* s, int e, char* const* f) {
    int kind = wlf_sys_atoi(f[14]);
    if (isNull(f[0]) && kind <= 30 && kind != 1 && kind != 2 && kind != 5) return false;
    switch (kind) {
        case 1:
        case 2:
        case 5:
            return loadRewritable(s, e, f, kind);
        case 3:
            return loadPlain(s, e, f, true);
        case 4:
            return loadStorage(s, e, f);
        case 21:
        case 22:
        case 23: {
            void*& rule = s->lang.dic_set.rule[kind - 21];
            wlf_sys_free(rule);
            rule = nullptr;
            readFile(f[0], &rule);
            return false;
        }
        default:
            if (programOf(kind)) return loadProgram(s, e, f, kind);
            return loadPlain(s, e, f, false);
    }
}

// Splits a line into its fields; false when it has fewer than 15 or a name does not fit.
bool splitLine(char* line, char* fields[kFields]) {
    char* saved = nullptr;
    for (int i = 0; i < kFields; ++i) {
        fields[i] = wlf_sys_strtokr(i == 0 ? line : nullptr, " \t", &saved);
        if (!fields[i]) return false;
        if (i < 6 && wlf_sys_strlen(fields[i]) >= static_cast<size_t>(kWlfNameSize)) return false;
    }
    return true;
}

int notLoaded(wlf_state* s, uint16_t code) {
    s->lang.language = kWlfNoLanguage;
    return wlfCode(code);
}

}  // namespace

extern "C" int wlf_load_lang(wlf_state* s, const char* configuration, int in_memory, int language) {
    if (!s) return wlfCode(kWlfNoState);
    if (!configuration) return wlfCode(kWlfNoConfiguration);
    if (s->lang.language != kWlfNoLanguage)
        return wlfCode(s->lang.language == language ? kWlfInactive : kWlfOtherLanguage);
    if (language < 0 || language >= kWlfNoLanguage) return wlfCode(kWlfInactive);
    s->lang.language = static_cast<uint8_t>(language);
    auto* src = new LineSource();
    if (in_memory) {
        src->text = configuration;
    } else if (!wlf_sys_fopen(&src->file, configuration, "rt")) {
        delete src;
        return notLoaded(s, kWlfOpen);
    }
    int result = src->next();
    int entries = 0;
    if (result <= 0 || src->buffer[0] == 0) {
        result = notLoaded(s, result < 0 ? kWlfMalformed : kWlfRead);
    } else if (wlf_sys_strcmp(src->buffer, "[DIC_CONF]") != 0) {
        result = notLoaded(s, kWlfMalformed);
    } else {
        while (entries < NJ_MAX_DIC && (result = src->next()) != 0) {
            char* fields[kFields];
            if (result < 0 ||
                (src->buffer[0] != ';' && src->buffer[0] != 0 && !splitLine(src->buffer, fields))) {
                wlf_free_lang(s, language);
                result = notLoaded(s, kWlfMalformed);
                break;
            }
            if (src->buffer[0] == ';' || src->buffer[0] == 0) continue;
            if (processLine(s, entries, fields)) ++entries;
        }
        if (result >= 0) result = entries;
    }
    if (src->file) wlf_sys_fclose(src->file);
    delete src;
    return result;
}
