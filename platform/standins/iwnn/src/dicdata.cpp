// Dictionary data of the stand-in engine: checking, creating, reading and changing words.
#include <cstring>

#include "iwnn_internal.h"

namespace iwnn {

// The dictionary lives in one byte buffer: a 16-byte header, then packed entries without an index,
// so a search walks from the header along each entry's next offset. iwnn_dic_start writes an empty
// header, appendEntry adds at the used end and removeEntry closes the gap it makes. Both keep the
// used size at offset 12 and the count at offset 6 in step with the entries, and validDic checks
// exactly that. The entry functions take the header as given, so loaded data has to pass validDic
// first.
uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t rd16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void wr16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Stops at max, so a text without a terminator gives max and nothing beyond it is read.
size_t textLength(const NJ_CHAR* text, size_t max) {
    size_t n = 0;
    while (n < max && unit(text, n) != 0) ++n;
    return n;
}

// A storage dictionary is read from its cache, not its file. Program dictionaries have a function
// as handle and no entries, hence null.
const uint8_t* entryData(const NJ_DIC_INFO& info) {
    if (info.type == NJ_DIC_TYPE_DATA) return static_cast<const uint8_t*>(info.handle);
    if (info.type == NJ_DIC_TYPE_STORAGE && info.handle)
        return static_cast<const uint8_t*>(static_cast<NJ_STORAGE_DIC_INFO*>(info.handle)->cache);
    return nullptr;
}

static bool knownKind(uint8_t kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == 4;
}

// Entry layout within the used part; the header was checked by validDic when loaded.
bool readEntry(const uint8_t* data, uint32_t offset, Entry* entry) {
    uint32_t used = rd32(data + 12);
    // An offset equal to the used size fails here too, which is how the walk in findEntry ends.
    if (offset < NJ_DIC_HEADER || offset + 4 > used) return false;
    entry->offset = offset;
    entry->partOfSpeech = data[offset];
    uint32_t at = offset + 4;
    for (int i = 0; i < 3; ++i) {
        entry->lengths[i] = data[offset + 1 + i];
        // Each length is checked before its text is passed over. An entry at 16 with lengths 2, 1
        // and 0 has its texts at 20, 24 and 26, and the next entry begins at 26.
        if (entry->lengths[i] > NJ_MAX_LEN || at + 2u * entry->lengths[i] > used) return false;
        entry->texts[i] = data + at;
        at += 2u * entry->lengths[i];
    }
    entry->next = at;
    return true;
}

bool validDic(const uint8_t* data, uint32_t size) {
    if (!data || size < NJ_DIC_HEADER || std::memcmp(data, "QZDC", 4) != 0) return false;
    if (!knownKind(data[4]) || rd32(data + 8) != size) return false;
    uint32_t used = rd32(data + 12);
    if (used < NJ_DIC_HEADER || used > size) return false;
    uint32_t count = 0;
    Entry e;
    // Every entry takes at least 4 bytes, so the walk always ends. The last one must finish
    // exactly at the used size, as one to three stray bytes cannot hold an entry head.
    for (uint32_t at = NJ_DIC_HEADER; at < used; at = e.next, ++count)
        if (!readEntry(data, at, &e)) return false;
    return count == rd16(data + 6);
}

bool appendEntry(uint8_t* data, uint8_t pos, const NJ_CHAR* reading, size_t rlen,
                 const NJ_CHAR* word, size_t wlen, const NJ_CHAR* third, size_t tlen) {
    uint32_t used = rd32(data + 12);
    // Four head bytes plus two per unit: a reading of 3 units and a word of 2 need 14 bytes. A
    // word that does not fit leaves the data untouched; duplicates are not looked for here.
    size_t need = 4 + 2 * (rlen + wlen + tlen);
    if (rlen > NJ_MAX_LEN || wlen > NJ_MAX_LEN || tlen > NJ_MAX_LEN || used + need > rd32(data + 8))
        return false;
    uint8_t* p = data + used;
    p[0] = pos;
    p[1] = static_cast<uint8_t>(rlen);
    p[2] = static_cast<uint8_t>(wlen);
    p[3] = static_cast<uint8_t>(tlen);
    p += 4;
    std::memcpy(p, reading, 2 * rlen);
    std::memcpy(p + 2 * rlen, word, 2 * wlen);
    // The third text may be null when its length is 0, and memcpy must not be given a null pointer
    // even for no bytes.
    if (tlen) std::memcpy(p + 2 * (rlen + wlen), third, 2 * tlen);
    wr32(data + 12, static_cast<uint32_t>(used + need));
    wr16(data + 6, static_cast<uint16_t>(rd16(data + 6) + 1));
    return true;
}

void removeEntry(uint8_t* data, uint32_t offset) {
    Entry e;
    if (!readEntry(data, offset, &e)) return;
    uint32_t used = rd32(data + 12);
    // Later entries move down by the size of the removed one, so offsets to them taken earlier no
    // longer hold. The ranges can overlap, which rules out memcpy.
    std::memmove(data + offset, data + e.next, used - e.next);
    uint32_t gone = e.next - offset;
    std::memset(data + used - gone, 0, gone);
    wr32(data + 12, used - gone);
    wr16(data + 6, static_cast<uint16_t>(rd16(data + 6) - 1));
}

bool findEntry(const uint8_t* data, const NJ_CHAR* reading, size_t rlen, const NJ_CHAR* word,
               size_t wlen) {
    Entry e;
    // Only reading and word decide a match; part of speech and third text are ignored.
    for (uint32_t at = NJ_DIC_HEADER; readEntry(data, at, &e); at = e.next)
        if (e.lengths[0] == rlen && e.lengths[1] == wlen &&
            std::memcmp(e.texts[0], reading, 2 * rlen) == 0 &&
            std::memcmp(e.texts[1], word, 2 * wlen) == 0)
            return true;
    return false;
}

// Returns the first match in set order. Storage dictionaries are passed over even when their kind
// fits.
uint8_t* dicOfKind(NJ_DIC_SET& set, int kindA, int kindB) {
    for (NJ_DIC_INFO& info : set.dic) {
        if (info.type != NJ_DIC_TYPE_DATA || !info.handle) continue;
        auto* data = static_cast<uint8_t*>(info.handle);
        if (data[4] == kindA || data[4] == kindB) return data;
    }
    return nullptr;
}

}  // namespace iwnn

using namespace iwnn;

extern "C" int njx_check_dic(NJ_CLASS*, int, const void* data, int, uint32_t size) {
    IWNN_FAULT("njx_check_dic");
    return validDic(static_cast<const uint8_t*>(data), size) ? 0 : kFail;
}

extern "C" int njx_create_dic(NJ_CLASS*, void* buffer, int kind, uint32_t size) {
    IWNN_FAULT("njx_create_dic");
    if (!buffer || size < NJ_DIC_HEADER || (kind != 0 && kind != 2 && kind != 4)) return kFail;
    return iwnn_dic_start(buffer, size, kind);
}

extern "C" int iwnn_dic_start(void* buffer, uint32_t size, int kind) {
    if (!buffer || size < NJ_DIC_HEADER) return kFail;
    auto* data = static_cast<uint8_t*>(buffer);
    std::memset(data, 0, size);
    std::memcpy(data, "QZDC", 4);
    data[4] = static_cast<uint8_t>(kind);
    // validDic compares this with the size it is given, so it has to be the size of the whole
    // buffer, not of the used part.
    wr32(data + 8, size);
    wr32(data + 12, NJ_DIC_HEADER);
    return 0;
}

// UTF-8 (BMP) to engine text, for building test dictionaries.
static size_t builderText(const char* utf8, NJ_CHAR* out) {
    size_t n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    // Text beyond 55 units is cut off, and no terminator is written because the length is
    // returned.
    while (*s && n < NJ_MAX_LEN) {
        unsigned c = *s++;
        if (c >= 0xE0 && s[0] && s[1]) {
            // The bytes E3 81 82 give 0x3000, 0x40 and 2, together the unit 0x3042.
            c = (c & 0x0F) << 12 | (s[0] & 0x3F) << 6 | (s[1] & 0x3F);
            s += 2;
        } else if (c >= 0xC0 && s[0]) {
            c = (c & 0x1F) << 6 | (s[0] & 0x3F);
            s += 1;
        }
        setUnit(out, n++, static_cast<uint16_t>(c));
    }
    return n;
}

extern "C" int iwnn_dic_add(void* buffer, int pos, const char* reading, const char* word,
                            const char* third) {
    NJ_CHAR r[NJ_TEXT_UNITS], w[NJ_TEXT_UNITS], t[NJ_TEXT_UNITS];
    size_t rl = builderText(reading, r), wl = builderText(word, w), tl = builderText(third, t);
    return appendEntry(static_cast<uint8_t*>(buffer), static_cast<uint8_t>(pos), r, rl, w, wl, t,
                       tl)
               ? 0
               : kFail;
}
