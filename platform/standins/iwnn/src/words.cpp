// The stand-in engine's dictionary services: extension areas, storage dictionaries, program
// dictionaries, word searches and changes, user profiles and conjugation.
#include <cstdio>
#include <cstring>

#include "iwnn_internal.h"

using namespace iwnn;

namespace {

constexpr uint32_t kDicExtSize = 64;
constexpr uint32_t kHrlExtSize = 32;

const uint8_t* handleData(int type, void* handle) {
    if (type == NJ_DIC_TYPE_STORAGE && handle)
        return static_cast<const uint8_t*>(static_cast<NJ_STORAGE_DIC_INFO*>(handle)->cache);
    return type == NJ_DIC_TYPE_DATA ? static_cast<const uint8_t*>(handle) : nullptr;
}

bool searchMatches(const NJ_SEARCH_COND& cond, const Entry& e) {
    size_t n = textLength(cond.key, NJ_MAX_LEN);
    if (cond.kind == 0) return e.lengths[0] == n && std::memcmp(e.texts[0], cond.key, 2 * n) == 0;
    if (cond.kind == 1) return e.lengths[0] >= n && std::memcmp(e.texts[0], cond.key, 2 * n) == 0;
    return true;
}

// Data entries of kinds the user profile carries: user and learning dictionaries.
bool profileEntry(const NJ_DIC_INFO& info) {
    if (info.type != NJ_DIC_TYPE_DATA || !info.handle) return false;
    uint8_t kind = static_cast<const uint8_t*>(info.handle)[4];
    return kind == 0 || kind == 2 || kind == 4;
}

}  // namespace

extern "C" int njx_get_ext_area_size(NJ_CLASS*, int type, void* handle, uint32_t* size) {
    IWNN_FAULT("njx_get_ext_area_size");
    const uint8_t* data = handleData(type, handle);
    if (!data || !size || data[4] != 1) return 0;
    *size = kDicExtSize;
    return 1;
}

extern "C" int njx_init_ext_area(NJ_CLASS*, int, void*, void* area, uint32_t size) {
    IWNN_FAULT("njx_init_ext_area");
    if (!area || size != kDicExtSize) return 0;
    std::memset(area, 0, size);
    std::memcpy(area, "QZE0", 4);
    return 1;
}

extern "C" int njx_check_ext_area(NJ_CLASS*, int, void*, const void* area, uint32_t size,
                                  int number) {
    IWNN_FAULT("njx_check_ext_area");
    char magic[4] = {'Q', 'Z', 'E', static_cast<char>('0' + number)};
    return area && size == kDicExtSize && std::memcmp(area, magic, 4) == 0 ? 1 : 0;
}

extern "C" int njx_check_additional_info(NJ_CLASS*, int, void*, const void* data, uint32_t size) {
    IWNN_FAULT("njx_check_additional_info");
    return data && size >= 4 && std::memcmp(data, "QZAI", 4) == 0 ? 0 : kFail;
}

extern "C" int njx_get_storage_dic_cache_size(NJ_CLASS*, FILE* file, int) {
    IWNN_FAULT("njx_get_storage_dic_cache_size");
    if (!file || std::fseek(file, 0, SEEK_END) != 0) return kFail;
    long size = std::ftell(file);
    std::rewind(file);
    return size < NJ_DIC_HEADER || size > 0x7fffffff ? kFail : static_cast<int>(size);
}

extern "C" int njx_set_storage_dic_info(NJ_CLASS*, NJ_STORAGE_DIC_INFO* record, FILE* file,
                                        void* cache, uint32_t cache_size, int) {
    IWNN_FAULT("njx_set_storage_dic_info");
    if (!record || !file || !cache) return kFail;
    std::rewind(file);
    size_t got = std::fread(cache, 1, cache_size, file);
    if (got != cache_size || !validDic(static_cast<uint8_t*>(cache), cache_size)) return kFail;
    std::memset(record, 0, sizeof *record);
    record->size = cache_size;
    record->file = file;
    record->cache = cache;
    record->cache_size = cache_size;
    return 0;
}

extern "C" int njex_hrl_get_ext_area_size(NJ_CLASS*, const void* rule, uint32_t* size, void*) {
    IWNN_FAULT("njex_hrl_get_ext_area_size");
    if (!rule || !size) return kFail;
    *size = kHrlExtSize;
    return 0;
}

extern "C" int njex_hrl_init_ext_area(NJ_CLASS*, const void* rule, void* area, uint32_t size) {
    IWNN_FAULT("njex_hrl_init_ext_area");
    if (!rule || !area || size != kHrlExtSize) return kFail;
    std::memset(area, 0, size);
    std::memcpy(area, "QZHR", 4);
    return 0;
}

extern "C" int njex_giji_dic(void) {
    return 0;
}
extern "C" int njex_pred_giji_dic(void) {
    return 0;
}
extern "C" int njex_nmcgiji_dic(void) {
    return 0;
}
extern "C" int njex_nmfgiji_dic(void) {
    return 0;
}
extern "C" int njex_nmscgiji_dic(void) {
    return 0;
}
extern "C" int njex_hrl_giji_dic(void) {
    return 0;
}
extern "C" int njex_aip_giji_dic(void) {
    return 0;
}
extern "C" int njex_cmpdg_giji_dic(void) {
    return 0;
}

extern "C" int njx_search_word(NJ_CLASS* iwnn, NJ_SEARCH_COND* cond) {
    IWNN_FAULT("njx_search_word");
    if (!iwnn || !cond || !cond->ds) return kFail;
    std::memset(cond->key, 0, sizeof cond->key);
    if (cond->reading)
        std::memcpy(cond->key, cond->reading, 2 * textLength(cond->reading, NJ_MAX_LEN));
    cond->cursor = NJ_CURSOR{0, 0, NJ_DIC_HEADER, 1};
    return 0;
}

extern "C" int njx_get_word(NJ_CLASS* iwnn, NJ_SEARCH_COND* cond, NJ_RESULT* result) {
    IWNN_FAULT("njx_get_word");
    if (!iwnn || !cond || !cond->ds || !result) return kFail;
    NJ_CURSOR& c = cond->cursor;
    for (; c.active && c.dic < NJ_MAX_DIC; ++c.dic, c.entry = NJ_DIC_HEADER) {
        const uint8_t* data = entryData(cond->ds->dic[c.dic]);
        Entry e;
        while (data && readEntry(data, c.entry, &e)) {
            c.entry = e.next;
            if (!searchMatches(*cond, e)) continue;
            std::memset(result, 0, sizeof *result);
            result->stem_len = e.lengths[0];
            result->dic = data;
            result->entry = e.offset;
            return 1;
        }
    }
    c.active = 0;
    return 0;
}

extern "C" int njx_add_word(NJ_CLASS* iwnn, NJ_WORD_INFO* info, int choice, int flag) {
    IWNN_FAULT("njx_add_word");
    if (!iwnn || !info) return kFail;
    uint8_t* dic = choice == 1 ? dicOfKind(iwnn->dic_set, 2, 4) : dicOfKind(iwnn->dic_set, 0, 0);
    size_t rl = textLength(info->reading, NJ_MAX_LEN), wl = textLength(info->word, NJ_MAX_LEN);
    if (!dic || rl == 0 || wl == 0) return kFail;
    if (findEntry(dic, info->reading, rl, info->word, wl)) return flag ? kFail : 0;
    return appendEntry(dic, info->part_of_speech, info->reading, rl, info->word, wl, nullptr, 0)
               ? 0
               : kFail;
}

extern "C" int njx_delete_word(NJ_CLASS* iwnn, NJ_RESULT* result) {
    IWNN_FAULT("njx_delete_word");
    if (!iwnn || !result || !result->dic || !(iwnn->flags & 8)) return kFail;
    iwnn->flags = static_cast<uint16_t>(iwnn->flags & ~8);
    for (NJ_DIC_INFO& info : iwnn->dic_set.dic) {
        if (profileEntry(info) && info.handle == result->dic) {
            removeEntry(static_cast<uint8_t*>(info.handle), result->entry);
            return 0;
        }
    }
    return kFail;
}

extern "C" const void* njx_get_dic_handle(NJ_CLASS* iwnn, NJ_RESULT* result) {
    return iwnn && result ? result->dic : nullptr;
}

// Profile data: "QZPF", the number of dictionaries (u32), then per dictionary its set position
// (u8), its size (u32) and its bytes.
extern "C" int njx_get_user_prof_data_size(NJ_CLASS*, NJ_DIC_SET* ds, uint32_t* work) {
    IWNN_FAULT("njx_get_user_prof_data_size");
    if (!ds || !work) return kFail;
    uint32_t size = 8;
    for (const NJ_DIC_INFO& info : ds->dic)
        if (profileEntry(info)) size += 5 + rd32(static_cast<const uint8_t*>(info.handle) + 8);
    return static_cast<int>(size);
}

extern "C" int njx_import_user_prof_data(NJ_CLASS* iwnn, NJ_DIC_SET* ds, uint32_t* work,
                                         const void* data, int) {
    IWNN_FAULT("njx_import_user_prof_data");
    int size = njx_get_user_prof_data_size(iwnn, ds, work);
    auto* p = static_cast<const uint8_t*>(data);
    if (size < 8 || !p || std::memcmp(p, "QZPF", 4) != 0) return kFail;
    // The data is as large as this set's profile; every part is checked before any is taken.
    uint32_t count = rd32(p + 4), at = 8;
    for (int pass = 0; pass < 2; ++pass, at = 8) {
        for (uint32_t i = 0; i < count; ++i) {
            if (at + 5 > static_cast<uint32_t>(size)) return kFail;
            uint8_t index = p[at];
            uint32_t length = rd32(p + at + 1);
            if (index >= NJ_MAX_DIC || !profileEntry(ds->dic[index])) return kFail;
            auto* target = static_cast<uint8_t*>(ds->dic[index].handle);
            if (length != rd32(target + 8) || at + 5 + length > static_cast<uint32_t>(size) ||
                !validDic(p + at + 5, length))
                return kFail;
            if (pass == 1) std::memcpy(target, p + at + 5, length);
            at += 5 + length;
        }
    }
    return 0;
}

extern "C" int njx_export_user_prof_data(NJ_CLASS* iwnn, NJ_DIC_SET* ds, uint32_t* work,
                                         void* buffer, uint32_t size, int) {
    IWNN_FAULT("njx_export_user_prof_data");
    int need = njx_get_user_prof_data_size(iwnn, ds, work);
    if (need < 0 || !buffer || size < static_cast<uint32_t>(need)) return kFail;
    auto* p = static_cast<uint8_t*>(buffer);
    std::memcpy(p, "QZPF", 4);
    uint32_t count = 0, at = 8;
    for (int i = 0; i < NJ_MAX_DIC; ++i) {
        if (!profileEntry(ds->dic[i])) continue;
        auto* data = static_cast<const uint8_t*>(ds->dic[i].handle);
        uint32_t length = rd32(data + 8);
        p[at] = static_cast<uint8_t>(i);
        wr32(p + at + 1, length);
        std::memcpy(p + at + 5, data, length);
        at += 5 + length;
        ++count;
    }
    wr32(p + 4, count);
    return 0;
}

extern "C" int njx_get_word_info(NJ_CLASS* iwnn, NJ_RESULT* result, NJ_WORD_INFO* info) {
    IWNN_FAULT("njx_get_word_info");
    if (!iwnn || !result || !info) return kFail;
    Entry e;
    if (result->dic && readEntry(static_cast<const uint8_t*>(result->dic), result->entry, &e))
        info->part_of_speech = e.partOfSpeech;
    if (resultText(iwnn, result, 1, info->reading, NJ_TEXT_UNITS) < 0 ||
        resultText(iwnn, result, 0, info->word, NJ_TEXT_UNITS) < 0 ||
        resultText(iwnn, result, 2, info->third, NJ_TEXT_UNITS) < 0)
        return kFail;
    return 1;
}

// Replaces the ending of a text in place; false when the text does not end with it.
static bool replaceEnding(NJ_CHAR* text, const uint8_t* ending, size_t elen,
                          const uint8_t* replacement, size_t rlen) {
    size_t n = textLength(text, NJ_MAX_LEN);
    if (elen > n || n - elen + rlen > NJ_MAX_LEN ||
        std::memcmp(text + (n - elen), ending, 2 * elen) != 0)
        return false;
    std::memcpy(text + (n - elen), replacement, 2 * rlen);
    setUnit(text, n - elen + rlen, 0);
    return true;
}

extern "C" int njx_fzk_conv(NJ_CLASS* iwnn, int form, NJ_WORD_INFO* in, NJ_WORD_INFO* out) {
    IWNN_FAULT("njx_fzk_conv");
    if (!iwnn || !in || !out) return kFail;
    auto* data = static_cast<const uint8_t*>(iwnn->option.conjugation);
    if (!data || std::memcmp(data, "QZCJ", 4) != 0) return kFail;
    uint32_t size = rd32(data + 4), at = 10;
    for (uint16_t i = 0, n = rd16(data + 8); i < n && at + 3 <= size; ++i) {
        uint8_t f = data[at], elen = data[at + 1], rlen = data[at + 2];
        const uint8_t* ending = data + at + 3;
        const uint8_t* replacement = ending + 2 * elen;
        at += 3 + 2u * (elen + rlen);
        if (at > size || f != form) continue;
        NJ_WORD_INFO result = *in;
        if (!replaceEnding(result.word, ending, elen, replacement, rlen) ||
            !replaceEnding(result.reading, ending, elen, replacement, rlen))
            continue;
        std::memset(result.third, 0, sizeof result.third);
        std::memcpy(result.third, replacement, 2 * (rlen < NJ_MAX_LEN ? rlen : NJ_MAX_LEN));
        *out = result;
        return 0;
    }
    return kFail;
}
