// Helpers shared by the stand-in engine's files: engine text, dictionary entries and faults.
#pragma once

#include <cstdint>
#include <cstring>

#include "iwnn.h"

namespace iwnn {

constexpr int kFail = -1;

inline uint16_t unit(const NJ_CHAR* text, size_t i) {
    auto* p = reinterpret_cast<const uint8_t*>(text + i);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline void setUnit(NJ_CHAR* text, size_t i, uint16_t u) {
    auto* p = reinterpret_cast<uint8_t*>(text + i);
    p[0] = static_cast<uint8_t>(u >> 8);
    p[1] = static_cast<uint8_t>(u & 0xff);
}
size_t textLength(const NJ_CHAR* text, size_t max);

// One word of dictionary data, its texts pointing into the data.
struct Entry {
    uint32_t offset = 0;
    uint32_t next = 0;
    uint8_t partOfSpeech = 0;
    uint8_t lengths[3] = {};  // reading, word, third
    const uint8_t* texts[3] = {};
};

uint32_t rd32(const uint8_t* p);
void wr32(uint8_t* p, uint32_t v);
uint16_t rd16(const uint8_t* p);
void wr16(uint8_t* p, uint16_t v);

// Data of a set entry (type 0 data or a storage dictionary's cache), or none.
const uint8_t* entryData(const NJ_DIC_INFO& info);
bool validDic(const uint8_t* data, uint32_t size);
bool readEntry(const uint8_t* data, uint32_t offset, Entry* entry);
// Appends a word; false when it does not fit.
bool appendEntry(uint8_t* data, uint8_t pos, const NJ_CHAR* reading, size_t rlen,
                 const NJ_CHAR* word, size_t wlen, const NJ_CHAR* third, size_t tlen);
void removeEntry(uint8_t* data, uint32_t offset);
bool findEntry(const uint8_t* data, const NJ_CHAR* reading, size_t rlen, const NJ_CHAR* word,
               size_t wlen);
// The first data entry of the set whose dictionary has one of the kinds.
uint8_t* dicOfKind(NJ_DIC_SET& set, int kindA, int kindB);

// Texts of a result: the word, its reading and its third text, written as engine text.
int resultText(const NJ_CLASS* iwnn, const NJ_RESULT* r, int which, NJ_CHAR* out, size_t units);

// True (and the value to return) when a fault is scripted for the operation now.
bool fault(const char* operation, int* value);

}  // namespace iwnn

#define IWNN_FAULT(op)                                                 \
    do {                                                               \
        int iwnnFaultValue_ = 0;                                       \
        if (iwnn::fault(op, &iwnnFaultValue_)) return iwnnFaultValue_; \
    } while (0)
