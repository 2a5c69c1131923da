// Emptying and checking the user and learning dictionaries, user profiles and conjugation.
#include "wlf_state.h"

namespace {

struct Chosen {
    wlf_dic_info* entry = nullptr;
    int kind = 0;
    uint32_t size = 0;
};

// Selector 1 the user dictionary, 2 the learning dictionary; none otherwise or when missing.
Chosen chooseDictionary(wlf_state* s, int selector) {
    Chosen c;
    wlf_lang_info& lang = s->lang;
    int index = selector == 1 ? lang.user_index : selector == 2 ? lang.learning_index : -1;
    if (index < 0 || index >= NJ_MAX_DIC || !lang.dic_set.dic[index].handle) return c;
    c.entry = &lang.dic_set.dic[index];
    c.kind = selector == 1 ? NJ_DIC_KIND_USER : NJ_DIC_KIND_LEARN;
    c.size = selector == 1 ? lang.user_size : lang.learning_size;
    return c;
}

int checkSelector(wlf_state* s, int selector) {
    if (!s) return wlfCode(kWlfNoState);
    if (selector < 0 || selector > 2) return wlfCode(kWlfBadSelector);
    if (!wlfActive(s)) return wlfCode(kWlfInactive);
    return 0;
}

// Reads a candidate's text for comparison in the caller's encoding.
bool sameText(const wlf_state* s, const unsigned char* a, const unsigned char* b) {
    if (s->encoding == WLF_UTF8)
        return wlf_sys_strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) ==
               0;
    size_t i = 0;
    for (; a[i] || a[i + 1] || b[i] || b[i + 1]; i += 2)
        if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    return true;
}

}  // namespace

extern "C" int wlf_lang_create_dic(wlf_state* s, int selector) {
    int check = checkSelector(s, selector);
    if (check != 0) return check;
    Chosen c = chooseDictionary(s, selector);
    if (!c.entry) return 0;
    int result = njx_create_dic(&s->iwnn, c.entry->handle, c.kind, c.size);
    return result < 0 ? wlfCode(kWlfCreateDic) : result;
}

extern "C" int wlf_lang_check_dic(wlf_state* s, int selector) {
    int check = checkSelector(s, selector);
    if (check != 0) return check;
    Chosen c = chooseDictionary(s, selector);
    if (!c.entry) return 0;
    int result = njx_check_dic(&s->iwnn, 0, c.entry->handle, 0, c.size);
    return result < 0 ? wlfCode(kWlfCheckDic) : result;
}

extern "C" int wlf_clear_dictionary(wlf_state* s, int which) {
    if (!s) return wlfCode(kWlfNoState);
    if (which < 0 || which > 2) return wlfCode(kWlfBadSelector);
    int selector = which == 0 ? 1 : 2;
    int result = wlf_lang_create_dic(s, selector);
    if (result < 0) return result;
    result = wlf_lang_check_dic(s, selector);
    return result < 0 ? result : 0;
}

extern "C" int wlf_import_user_prof(wlf_state* s, const char* file, int option) {
    if (!s) return wlfCode(kWlfNoState);
    if (!file) return wlfCode(kWlfNoProfileFile);
    void* data = nullptr;
    int size = wlf_com_read_binary(file, &data);
    if (size < 0) return size;
    int need = njx_get_user_prof_data_size(&s->iwnn, &s->active_set, &s->profile_work);
    int result = 0;
    if (need < 0)
        result = wlfCode(kWlfProfileSize);
    else if (size != need)  // the engine reads a profile of its own size: a shorter file is refused
        result = wlfCode(kWlfImport);
    else if (njx_import_user_prof_data(&s->iwnn, &s->active_set, &s->profile_work, data, option) <
             0)
        result = wlfCode(kWlfImport);
    wlf_sys_free(data);
    return result;
}

extern "C" int wlf_export_user_prof(wlf_state* s, const char* file, int option) {
    if (!s) return wlfCode(kWlfNoState);
    if (!file) return wlfCode(kWlfNoProfileFile);
    int size = njx_get_user_prof_data_size(&s->iwnn, &s->active_set, &s->profile_work);
    if (size < 0) return wlfCode(kWlfProfileSize);
    void* buffer = wlf_sys_malloc(size ? static_cast<size_t>(size) : 1);
    if (!buffer) return wlfCode(kWlfMemory);
    int result = njx_export_user_prof_data(&s->iwnn, &s->active_set, &s->profile_work, buffer,
                                           static_cast<uint32_t>(size), option);
    result = result < 0 ? wlfCode(kWlfExport)
                        : wlf_com_write_binary(file, buffer, static_cast<uint32_t>(size));
    wlf_sys_free(buffer);
    return result;
}

extern "C" int wlf_load_conjugation(wlf_state* s, const char* file) {
    if (!s) return wlfCode(kWlfNoState);
    if (!file) return wlfCode(kWlfNoConjugationFile);
    wlf_sys_free(s->option.conjugation);
    s->option.conjugation = nullptr;
    void* data = nullptr;
    int size = wlf_com_read_binary(file, &data);
    if (size < 0) return size;
    s->option.conjugation = data;
    return size == 0 ? wlfCode(kWlfRead) : 0;
}

extern "C" int wlf_get_conjugation(wlf_state* s, const unsigned char* word,
                                   const unsigned char* reading, unsigned char* wordOut,
                                   unsigned char* readingOut, unsigned char* thirdOut, int form) {
    if (!s) return wlfCode(kWlfNoState);
    if (!word || !reading) return wlfCode(kWlfNoText);
    if (!wordOut && !readingOut && !thirdOut) return wlfCode(kWlfNoOutput);
    if (!wlfActive(s)) return wlfCode(kWlfInactive);
    int result = wlf_set_input(s, reading);
    if (result != 0) return result;
    int length = wlf_sys_nj_strlen(s->reading);
    result = wlf_get_conversion(s, 1, length, 0, 55);
    if (result <= 0) return result;
    unsigned char candidate[WLF_OUTPUT_SIZE];
    int index = 0;
    for (;; ++index) {
        result = wlf_get_string(s, 0, index, candidate, 0);
        if (result <= 0) return result;
        if (sameText(s, candidate, word)) break;
    }
    wlf_result* record = index == 0 ? &s->segments[0] : &s->candidates[index];
    wlf_word_info info, out;
    wlf_sys_memset(&info, 0, sizeof info);
    wlf_sys_memset(&out, 0, sizeof out);
    result = njx_get_word_info(&s->iwnn, record, &info);
    if (result <= 0) return result;
    int conjugated = njx_fzk_conv(&s->iwnn, form, &info, &out);
    if (conjugated < 0) return wlfCode(kWlfConjugate);
    if (wordOut) wlf_com_convert_external(s, out.word, wordOut);
    if (readingOut) wlf_com_convert_external(s, out.reading, readingOut);
    if (thirdOut) wlf_com_convert_external(s, out.third, thirdOut);
    return static_cast<int16_t>(conjugated);
}
