// The stand-in engine's conversions: segmenting, predicting, candidates, selection and learning.
#include <cstring>

#include "iwnn_internal.h"

using namespace iwnn;

namespace {

constexpr uint32_t kExtAreaSize = 256;

void setReading(NJ_CLASS* iwnn, const NJ_CHAR* reading) {
    size_t n = textLength(reading, NJ_MAX_LEN);
    std::memset(iwnn->reading, 0, sizeof iwnn->reading);
    std::memcpy(iwnn->reading, reading, 2 * n);
    iwnn->reading_len = static_cast<uint16_t>(n);
}

void wordResult(NJ_RESULT* r, const uint8_t* data, const Entry& e, uint16_t start) {
    std::memset(r, 0, sizeof *r);
    r->stem_len = e.lengths[0];
    r->reading_start = start;
    r->dic = data;
    r->entry = e.offset;
}

void pseudoResult(NJ_RESULT* r, int type, uint16_t start, uint16_t length) {
    std::memset(r, 0, sizeof *r);
    r->operation = NJ_OPERATION_PSEUDO;
    r->pseudo_type = static_cast<uint8_t>(type);
    r->stem_len = length;
    r->reading_start = start;
}

// First word whose reading is exactly reading[start, start + length).
bool exactWord(const NJ_CLASS* iwnn, uint16_t start, uint16_t length, NJ_RESULT* r) {
    for (const NJ_DIC_INFO& info : iwnn->dic_set.dic) {
        const uint8_t* data = entryData(info);
        if (!data) continue;
        Entry e;
        for (uint32_t at = NJ_DIC_HEADER; readEntry(data, at, &e); at = e.next)
            if (e.lengths[0] == length &&
                std::memcmp(e.texts[0], iwnn->reading + start, 2u * length) == 0) {
                wordResult(r, data, e, start);
                return true;
            }
    }
    return false;
}

// Whether typed text begins the dictionary reading, with the character table's equivalences.
bool prefixMatches(const NJ_CHARSET* charset, const NJ_CHAR* typed, size_t tlen,
                   const uint8_t* dicText, size_t dlen) {
    auto dicUnit = [&](size_t i) {
        return static_cast<uint16_t>(dicText[2 * i] << 8 | dicText[2 * i + 1]);
    };
    size_t d = 0;
    for (size_t t = 0; t < tlen; ++t) {
        if (d >= dlen) return false;
        uint16_t u = unit(typed, t);
        if (dicUnit(d) == u) {
            ++d;
            continue;
        }
        bool matched = false;
        for (int i = 0; charset && i < charset->count && i < 255 && !matched; ++i) {
            if (!charset->from[i] || !charset->to[i] || unit(charset->from[i], 0) != u) continue;
            size_t n = textLength(charset->to[i], 3);
            if (n == 0 || d + n > dlen) continue;
            size_t k = 0;
            while (k < n && dicUnit(d + k) == unit(charset->to[i], k)) ++k;
            if (k == n) {
                d += n;
                matched = true;
            }
        }
        if (!matched) return false;
    }
    return true;
}

bool passesFilter(NJ_CLASS* iwnn, const NJ_RESULT* r) {
    if (!iwnn->option.filter) return true;
    NJ_CHAR text[NJ_TEXT_UNITS];
    int n = resultText(iwnn, r, 0, text, NJ_TEXT_UNITS);
    NJ_FILTER_REC rec{};
    rec.candidate = text;
    rec.length = static_cast<int16_t>(n);
    rec.arg = iwnn->option.filter_arg;
    return iwnn->option.filter(1, &rec) != 0;
}

const uint8_t* pseudoList(const NJ_DIC_INFO& info) {
    if (info.type != NJ_DIC_TYPE_PROGRAM || info.handle != reinterpret_cast<void*>(&njex_giji_dic))
        return nullptr;
    return static_cast<const uint8_t*>(info.ext_area[0]);
}

// The next prediction of the enumeration in iwnn->cursor: words beginning with the reading,
// then the pseudo candidates of the pseudo dictionaries.
bool nextPrediction(NJ_CLASS* iwnn, const NJ_CHARSET* charset, NJ_RESULT* r) {
    NJ_CURSOR& c = iwnn->cursor;
    for (; c.dic < NJ_MAX_DIC; ++c.dic, c.entry = NJ_DIC_HEADER, c.pseudo = 0) {
        const NJ_DIC_INFO& info = iwnn->dic_set.dic[c.dic];
        if (const uint8_t* data = entryData(info)) {
            Entry e;
            while (readEntry(data, c.entry, &e)) {
                c.entry = e.next;
                if (!prefixMatches(charset, iwnn->reading, iwnn->reading_len, e.texts[0],
                                   e.lengths[0]))
                    continue;
                wordResult(r, data, e, 0);
                if (passesFilter(iwnn, r)) return true;
            }
        } else if (const uint8_t* list = pseudoList(info)) {
            uint16_t count = rd16(list);
            while (c.pseudo < count && c.pseudo < 38) {
                int type = list[2 + c.pseudo++];
                if (iwnn->reading_len == 0 || (type != 2 && type != 3)) continue;
                pseudoResult(r, type, 0, iwnn->reading_len);
                if (passesFilter(iwnn, r)) return true;
            }
        }
    }
    c.active = 0;
    return false;
}

bool sameWord(const NJ_RESULT& a, const NJ_RESULT& b) {
    return a.dic == b.dic && a.entry == b.entry && a.pseudo_type == b.pseudo_type &&
           a.operation == b.operation;
}

// The next candidate of the segment in iwnn->segment: words of the same reading, then the
// reading in hiragana and katakana.
bool nextSegmentCandidate(NJ_CLASS* iwnn, NJ_RESULT* r) {
    NJ_CURSOR& c = iwnn->cursor;
    const NJ_RESULT& seg = iwnn->segment;
    uint16_t length = seg.stem_len & 0x7f;
    for (; c.dic < NJ_MAX_DIC; ++c.dic, c.entry = NJ_DIC_HEADER) {
        const uint8_t* data = entryData(iwnn->dic_set.dic[c.dic]);
        if (!data) continue;
        Entry e;
        while (readEntry(data, c.entry, &e)) {
            c.entry = e.next;
            if (e.lengths[0] != length ||
                std::memcmp(e.texts[0], iwnn->reading + seg.reading_start, 2u * length) != 0)
                continue;
            wordResult(r, data, e, seg.reading_start);
            if (!sameWord(*r, seg)) return true;
        }
    }
    while (c.pseudo < 2) {
        pseudoResult(r, 2 + c.pseudo++, seg.reading_start, length);
        if (!sameWord(*r, seg)) return true;
    }
    c.active = 0;
    return false;
}

uint16_t katakana(uint16_t u) {
    return (u >= 0x3041 && u <= 0x3096) ? static_cast<uint16_t>(u + 0x60) : u;
}

}  // namespace

int iwnn::resultText(const NJ_CLASS* iwnn, const NJ_RESULT* r, int which, NJ_CHAR* out,
                     size_t units) {
    size_t n = 0;
    if (r->dic) {
        Entry e;
        if (!readEntry(static_cast<const uint8_t*>(r->dic), r->entry, &e)) return kFail;
        int i = which == 0 ? 1 : which == 1 ? 0 : 2;
        n = e.lengths[i] < units ? e.lengths[i] : units - 1;
        std::memcpy(out, e.texts[i], 2 * n);
    } else if (which == 2) {
        n = 0;
    } else {
        size_t start = r->reading_start, length = r->stem_len & 0x7f;
        if (start + length > NJ_MAX_LEN) return kFail;
        n = length < units ? length : units - 1;
        for (size_t i = 0; i < n; ++i) {
            uint16_t u = unit(iwnn->reading, start + i);
            setUnit(out, i, which == 0 && r->pseudo_type == 3 ? katakana(u) : u);
        }
    }
    setUnit(out, n, 0);
    return static_cast<int>(n);
}

extern "C" int njx_init(NJ_CLASS* iwnn, NJ_OPTION* option) {
    IWNN_FAULT("njx_init");
    if (!iwnn || !option) return kFail;
    NJ_DIC_SET keep = iwnn->dic_set;
    std::memset(iwnn, 0, sizeof *iwnn);
    iwnn->dic_set = keep;
    iwnn->option = *option;
    iwnn->initialised = 1;
    return 0;
}

extern "C" int njx_set_option(NJ_CLASS* iwnn, NJ_OPTION* option) {
    IWNN_FAULT("njx_set_option");
    if (!iwnn || !option) return kFail;
    iwnn->option = *option;
    return 0;
}

extern "C" int njex_aip_get_ext_area_size(NJ_CLASS*, uint32_t* size) {
    IWNN_FAULT("njex_aip_get_ext_area_size");
    if (!size) return kFail;
    *size = kExtAreaSize;
    return 0;
}

extern "C" int njx_get_state(NJ_CLASS* iwnn, NJ_STATE* state) {
    IWNN_FAULT("njx_get_state");
    if (!iwnn || !state) return kFail;
    *state = iwnn->state;
    return 0;
}

extern "C" int njx_set_state(NJ_CLASS* iwnn, NJ_STATE* state) {
    IWNN_FAULT("njx_set_state");
    if (!iwnn) return kFail;
    if (state) {
        iwnn->state = *state;
    } else {
        std::memset(&iwnn->state, 0, sizeof iwnn->state);
        iwnn->state.value[0] = 1;
    }
    return 0;
}

extern "C" int njx_conv(NJ_CLASS* iwnn, const NJ_CHAR* reading, int max_segments, int divide,
                        NJ_RESULT* segments) {
    IWNN_FAULT("njx_conv");
    if (!iwnn || !reading || !segments) return kFail;
    setReading(iwnn, reading);
    int count = 0;
    for (uint16_t at = 0; at < iwnn->reading_len; ++count) {
        if (count >= max_segments) return count;
        uint16_t rest = static_cast<uint16_t>(iwnn->reading_len - at);
        uint16_t length = rest;
        if (count == 0 && divide > 0 && divide < rest) length = static_cast<uint16_t>(divide);
        bool fixed = count == 0 && divide > 0;
        while (length > 0 && !exactWord(iwnn, at, length, &segments[count])) {
            if (fixed) return 0;
            --length;
        }
        if (length == 0) return 0;
        at = static_cast<uint16_t>(at + length);
    }
    return count;
}

extern "C" int njex_get_giji(NJ_CLASS* iwnn, const NJ_CHAR* reading, int type,
                             NJ_RESULT* segments) {
    IWNN_FAULT("njex_get_giji");
    if (!iwnn || !reading || !segments) return kFail;
    setReading(iwnn, reading);
    pseudoResult(&segments[0], type, 0, iwnn->reading_len);
    return 1;
}

extern "C" int njx_analyze(NJ_CLASS* iwnn, NJ_CHARSET* charset, const NJ_CHAR* reading,
                           NJ_RESULT* result, NJ_ANALYZE_OPT* option) {
    IWNN_FAULT("njx_analyze");
    if (!iwnn || !result || !option) return kFail;
    if (reading) {
        setReading(iwnn, reading);
        iwnn->cursor = NJ_CURSOR{0, 0, NJ_DIC_HEADER, 1};
    }
    if (!iwnn->cursor.active) return 0;
    return nextPrediction(iwnn, charset, result) ? 1 : 0;
}

extern "C" int njx_zenkouho(NJ_CLASS* iwnn, NJ_RESULT* segment, int, NJ_RESULT* result) {
    IWNN_FAULT("njx_zenkouho");
    if (!iwnn || !result) return kFail;
    if (segment) {
        iwnn->segment = *segment;
        iwnn->cursor = NJ_CURSOR{0, 0, NJ_DIC_HEADER, 1};
        *result = *segment;
        return 1;
    }
    if (!iwnn->cursor.active) return 0;
    return nextSegmentCandidate(iwnn, result) ? 1 : 0;
}

static int copyText(NJ_CLASS* iwnn, NJ_RESULT* result, int which, NJ_CHAR* buffer, int size) {
    if (!iwnn || !result || !buffer || size < 2) return kFail;
    return resultText(iwnn, result, which, buffer, static_cast<size_t>(size) / 2);
}

extern "C" int njx_get_candidate(NJ_CLASS* iwnn, NJ_RESULT* result, NJ_CHAR* buffer, int size) {
    IWNN_FAULT("njx_get_candidate");
    return copyText(iwnn, result, 0, buffer, size);
}

extern "C" int njx_get_stroke(NJ_CLASS* iwnn, NJ_RESULT* result, NJ_CHAR* buffer, int size) {
    IWNN_FAULT("njx_get_stroke");
    return copyText(iwnn, result, 1, buffer, size);
}

extern "C" int njx_get_additional_info(NJ_CLASS* iwnn, NJ_RESULT* result, int kind, NJ_CHAR* buffer,
                                       int size) {
    IWNN_FAULT("njx_get_additional_info");
    if (kind != 0 && buffer && size >= 2) {
        setUnit(buffer, 0, 0);
        return 0;
    }
    return copyText(iwnn, result, 2, buffer, size);
}

extern "C" int njx_get_char_type(NJ_CLASS* iwnn, NJ_RESULT* result, uint8_t type[2]) {
    IWNN_FAULT("njx_get_char_type");
    NJ_CHAR text[NJ_TEXT_UNITS];
    if (!type || copyText(iwnn, result, 0, text, sizeof text) < 0) return kFail;
    uint16_t u = unit(text, 0);
    type[0] = u >= 0x3040 && u < 0x30A0   ? 2
              : u >= 0x30A0 && u < 0x3100 ? 3
              : u >= 0x4E00 && u < 0xA000 ? 4
              : u < 0x80                  ? 1
                                          : 5;
    type[1] = 0;
    return 0;
}

extern "C" int njx_select(NJ_CLASS* iwnn, NJ_RESULT* learn, NJ_RESULT* selected, int) {
    IWNN_FAULT("njx_select");
    if (!iwnn || !selected) return kFail;
    bool added = false;
    uint8_t* dic = dicOfKind(iwnn->dic_set, NJ_DIC_KIND_LEARN, NJ_DIC_KIND_LEARN_STORAGE);
    if (learn && dic) {
        NJ_CHAR word[NJ_TEXT_UNITS], reading[NJ_TEXT_UNITS];
        int wl = resultText(iwnn, learn, 0, word, NJ_TEXT_UNITS);
        int rl = resultText(iwnn, learn, 1, reading, NJ_TEXT_UNITS);
        if (wl > 0 && rl > 0 && !findEntry(dic, reading, rl, word, wl))
            added = appendEntry(dic, 0, reading, rl, word, wl, nullptr, 0);
    }
    if (iwnn->selections == sizeof iwnn->learned) {
        std::memmove(iwnn->learned, iwnn->learned + 1, sizeof iwnn->learned - 1);
        --iwnn->selections;
    }
    iwnn->learned[iwnn->selections++] = added;
    return 0;
}

extern "C" int njx_undo(NJ_CLASS* iwnn, int count) {
    IWNN_FAULT("njx_undo");
    if (!iwnn || count < 0 || count > iwnn->selections) return kFail;
    uint8_t* dic = dicOfKind(iwnn->dic_set, NJ_DIC_KIND_LEARN, NJ_DIC_KIND_LEARN_STORAGE);
    for (int i = 0; i < count; ++i) {
        if (!iwnn->learned[--iwnn->selections] || !dic) continue;
        Entry e;
        uint32_t last = 0;
        for (uint32_t at = NJ_DIC_HEADER; readEntry(dic, at, &e); at = e.next) last = at;
        if (last) removeEntry(dic, last);
    }
    return 0;
}
