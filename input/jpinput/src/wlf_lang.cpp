// Activating, saving and freeing the loaded language, and whole-file reads and writes.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "durable_file.h"
#include "wlf_state.h"

namespace {

void* const kUsedMark = reinterpret_cast<void*>(~uintptr_t{0});

// Writes a rewritable dictionary; a failed write of a generated name is not an error.
int saveDictionary(wlf_state* s, int index, uint32_t size) {
    if (index < 0 || index >= NJ_MAX_DIC) return 0;
    const wlf_dic_info& d = s->lang.dic_set.dic[index];
    const wlf_file_record& names = s->lang.files[index];
    if (!d.handle) return 0;
    int result = wlf_com_write_binary(names.dictionary, d.handle, size);
    return result != 0 && !names.dictionary_generated ? result : 0;
}

// The language's dictionary data at entry e, or none.
int saveExtension(wlf_state* s, int e) {
    wlf_lang_info& lang = s->lang;
    const wlf_dic_info& d = lang.dic_set.dic[e];
    const wlf_file_record& names = lang.files[e];
    if (!d.ext_area[0]) return 0;
    uint32_t size = 0;
    if (d.type == NJ_DIC_TYPE_PROGRAM) {
        if (d.handle != reinterpret_cast<void*>(&njex_hrl_giji_dic) ||
            njex_hrl_get_ext_area_size(&s->iwnn, lang.dic_set.rule[0], &size, d.handle) != 0)
            return 0;
        int result = wlf_com_write_binary(names.extension, d.ext_area[0], size);
        return result != 0 && !names.extension_generated ? result : 0;
    }
    if (!njx_get_ext_area_size(&s->iwnn, d.type, d.handle, &size)) return 0;
    return wlf_com_write_binary(names.extension, d.ext_area[0], size);
}

void freeEntry(wlf_lang_info& lang, int e) {
    wlf_dic_info& d = lang.dic_set.dic[e];
    if (d.type == NJ_DIC_TYPE_DATA && d.handle) wlf_sys_free(d.handle);
    if (d.type == NJ_DIC_TYPE_STORAGE && d.handle) {
        NJ_STORAGE_DIC_INFO& record = lang.storage[e];
        if (record.file) wlf_sys_fclose(record.file);
        wlf_sys_free(record.cache);
    }
    // An entry without a handle (a storage file that did not open) may still hold a cache.
    wlf_sys_free(d.ext_area[0]);
    if (d.ext_area[1] != kUsedMark) wlf_sys_free(d.ext_area[1]);
    wlf_sys_free(d.ext_area[2]);
    wlf_sys_free(d.add_info[0]);
    wlf_sys_free(d.add_info[1]);
    wlf_sys_free(d.search_cache);
    wlf_sys_memset(&d, 0, sizeof d);
}

// Writes the bytes into what `name` opens as.
int writeInPlace(const char* name, const void* data, uint32_t size) {
    FILE* file = nullptr;
    if (!wlf_sys_fopen(&file, name, "wb")) return wlfCode(kWlfOpen);
    size_t written = size ? wlf_sys_fwrite(data, 1, size, file) : 0;
    int closed = wlf_sys_fclose(file);
    return written == size && closed == 0 ? 0 : wlfCode(kWlfWrite);
}

// Replaces the file whole, so that a kill or a failed write leaves the file saved before: the
// next load must never find a dictionary cut short, which it would replace by an empty one. A
// link is followed, as opening it for writing would.
int replaceWhole(const char* name, const void* data, uint32_t size) {
    std::string target = name;
    if (char* real = realpath(name, nullptr)) {
        target = real;
        free(real);
    }
    int error = qz_replace_file(target.c_str(), data, size, 0666, 0);
    if (error == 0) return 0;
    return wlfCode(qz_replace_failed_writing(error) ? kWlfWrite : kWlfOpen);
}

}  // namespace

extern "C" wlf_lang_info* wlf_lang_find_langinfo(wlf_state* s, int language) {
    if (!s || language == kWlfNoLanguage || language != s->lang.language) return nullptr;
    return &s->lang;
}

extern "C" int wlf_set_active_lang(wlf_state* s, int language) {
    if (!s) return wlfCode(kWlfNoState);
    if (!wlf_lang_find_langinfo(s, language)) return wlfCode(kWlfInactive);
    s->active_language = static_cast<uint8_t>(language);
    s->relation[0] = s->relation[1] = 0;
    s->active_set = s->lang.dic_set;
    s->iwnn.dic_set = s->lang.dic_set;
    s->search_set = s->lang.dic_set;
    bool filter = wlfCaseFilter(language);
    s->option.value_a = filter ? 300 : 10;
    s->option.value_b = filter ? 2 : 4;
    s->option.reserved = 0;
    s->option.owner = nullptr;
    s->option.filter = filter ? wlf_conv_hash_filter : nullptr;
    s->option.filter_arg = filter ? s : nullptr;
    wlf_engine_state saved;
    int result = wlf_get_state(s, &saved);
    if (result < 0) return result;
    if (njx_init(&s->iwnn, &s->option) < 0) return wlfCode(kWlfEngineInit);
    result = wlf_set_state(s, &saved);
    if (result < 0) return result;
    wlfSetCharset(s, language);
    wlf_pseudo_list lists[3];
    if (wlfPseudoLists(language, lists)) wlf_sys_memcpy(s->pseudo_lists, lists, sizeof lists);
    return 0;
}

extern "C" int wlf_save_lang(wlf_state* s, int language) {
    if (!s) return wlfCode(kWlfNoState);
    if (!wlf_lang_find_langinfo(s, language)) return wlfCode(kWlfInactive);
    s->active_language = static_cast<uint8_t>(language);
    wlf_lang_info& lang = s->lang;
    int result = saveDictionary(s, lang.user_index, lang.user_size);
    if (result == 0) result = saveDictionary(s, lang.learning_index, lang.learning_size);
    for (int e = 0; e < NJ_MAX_DIC && result == 0; ++e)
        if (lang.ext_loaded[e]) result = saveExtension(s, e);
    return result;
}

extern "C" int wlf_free_lang(wlf_state* s, int language) {
    if (!s) return wlfCode(kWlfNoState);
    if (!wlf_lang_find_langinfo(s, language)) return wlfCode(kWlfInactive);
    wlf_save_lang(s, language);
    wlf_lang_info& lang = s->lang;
    for (int e = 0; e < NJ_MAX_DIC; ++e) freeEntry(lang, e);
    for (int i = 0; i < 3; ++i) {
        bool seen = false;
        for (int j = 0; j < i; ++j) seen = seen || lang.dic_set.rule[j] == lang.dic_set.rule[i];
        if (!seen) wlf_sys_free(lang.dic_set.rule[i]);
    }
    for (void*& rule : lang.dic_set.rule) rule = nullptr;
    wlf_sys_free(s->spare);
    s->spare = nullptr;
    lang.language = kWlfNoLanguage;
    lang.learning_dictionary = nullptr;
    lang.user_index = lang.learning_index = -1;
    wlf_sys_memset(lang.ext_loaded, 0, sizeof lang.ext_loaded);
    wlf_sys_memset(lang.storage, 0, sizeof lang.storage);
    wlf_sys_memset(lang.files, 0, sizeof lang.files);
    s->pseudo_slot = kWlfNoLanguage;
    // The engine and the active set no longer point at the freed dictionaries.
    wlf_sys_memset(&s->iwnn.dic_set, 0, sizeof s->iwnn.dic_set);
    wlf_sys_memset(&s->active_set, 0, sizeof s->active_set);
    wlf_sys_memset(&s->search_set, 0, sizeof s->search_set);
    s->active_language = kWlfNoLanguage;
    return 0;
}

extern "C" int wlf_com_read_binary(const char* name, void** where) {
    if (!name || !where) return wlfCode(kWlfOpen);
    FILE* file = nullptr;
    if (!wlf_sys_fopen(&file, name, "rb")) return wlfCode(kWlfOpen);
    long size = -1;
    if (wlf_sys_fseek(file, 0, SEEK_END) == 0) size = wlf_sys_ftell(file);
    if (size < 0 || size > 0x7fffffffL) {
        wlf_sys_fclose(file);
        return wlfCode(kWlfFileSize);
    }
    void* buffer = wlf_sys_malloc(size ? static_cast<size_t>(size) : 1);
    if (!buffer) {
        wlf_sys_fclose(file);
        return wlfCode(kWlfMemory);
    }
    uint16_t code = 0;
    if (wlf_sys_fseek(file, 0, SEEK_SET) != 0)
        code = kWlfFileSize;
    else if (wlf_sys_fread(buffer, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size))
        code = kWlfRead;
    wlf_sys_fclose(file);
    if (code) {
        wlf_sys_free(buffer);
        return wlfCode(code);
    }
    *where = buffer;
    return static_cast<int>(size);
}

extern "C" int wlf_com_write_binary(const char* name, const void* data, uint32_t size) {
    if (!name) return wlfCode(kWlfOpen);
    struct stat info {};
    // A device or the like is written to, as it is no file to replace.
    if (stat(name, &info) == 0 && !S_ISREG(info.st_mode)) return writeInPlace(name, data, size);
    return replaceWhole(name, data, size);
}
