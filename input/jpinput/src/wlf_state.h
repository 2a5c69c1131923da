// The conversion state and the language information of the Japanese conversion layer, with the
// result codes and the helpers its files share.
#pragma once

#include <cstdint>

#include "wlf_conv.h"

constexpr int kWlfNoLanguage = 255;
constexpr int kWlfCandidates = 300;
constexpr int kWlfSegments = 55;
constexpr int kWlfFound = 200;
constexpr int kWlfNameSize = 256;
constexpr int kWlfKeyUnits = 57;
constexpr int kWlfBuckets = 63;

enum : uint16_t {
    kWlfNoState = 0x8001,
    kWlfNoText = 0x8002,
    kWlfBadEncoding = 0x8003,
    kWlfNoRecord = 0x8004,
    kWlfNoConfiguration = 0x8005,
    kWlfOtherLanguage = 0x8006,
    kWlfBadSelector = 0x800A,
    kWlfOutOfRange = 0x800B,
    kWlfBadSegment = 0x800C,
    kWlfNoOutput = 0x800D,
    kWlfBadInfoKind = 0x8010,
    kWlfBadSearchKind = 0x8012,
    kWlfBadSearchOrder = 0x8013,
    kWlfNoReading = 0x8014,
    kWlfNoWord = 0x8015,
    kWlfBadPartOfSpeech = 0x8016,
    kWlfBadChoice = 0x8017,
    kWlfBadFlag = 0x8018,
    kWlfBadMode = 0x8019,
    kWlfInactive = 0x801B,
    kWlfBadBounds = 0x801C,
    kWlfMalformed = 0x801D,
    kWlfNoConjugationFile = 0x801E,
    kWlfNoProfileFile = 0x801F,
    kWlfEngineInit = 0x8064,
    kWlfStateNotSet = 0x8065,
    kWlfStateNotRead = 0x8066,
    kWlfNotDeleted = 0x8067,
    kWlfNotAdded = 0x8068,
    kWlfCandidateText = 0x806A,
    kWlfReadingText = 0x806B,
    kWlfUndo = 0x806C,
    kWlfCharType = 0x806D,
    kWlfSegmentCandidates = 0x806E,
    kWlfAdditionalInfo = 0x806F,
    kWlfSearch = 0x8070,
    kWlfFetch = 0x8074,
    kWlfSelect = 0x8075,
    kWlfCreateDic = 0x8077,
    kWlfCheckDic = 0x8078,
    kWlfProfileSize = 0x8079,
    kWlfImport = 0x808A,
    kWlfExport = 0x808B,
    kWlfConjugate = 0x808C,
    kWlfOpen = 0x80C8,
    kWlfFileSize = 0x80C9,
    kWlfRead = 0x80CA,
    kWlfWrite = 0x80CB,
    kWlfMemory = 0x812C,
};

// A 16-bit code as the functions return it.
inline int wlfCode(uint16_t code) {
    return static_cast<int16_t>(code);
}

struct wlf_file_record {
    char dictionary[kWlfNameSize];
    char extension[kWlfNameSize];
    char extension2[kWlfNameSize];
    char extension3[kWlfNameSize];
    uint8_t dictionary_generated;
    uint8_t extension_generated;
};

struct wlf_lang_info {
    uint8_t language;
    wlf_dic_set dic_set;
    void* learning_dictionary;
    wlf_file_record files[NJ_MAX_DIC];
    int16_t user_index;
    int16_t learning_index;
    uint32_t user_size;
    uint32_t learning_size;
    uint8_t ext_loaded[NJ_MAX_DIC];
    NJ_STORAGE_DIC_INFO storage[NJ_MAX_DIC];
};

struct wlf_pseudo_list {
    uint16_t count;
    uint8_t types[38];
};

struct wlf_case_key {
    NJ_CHAR text[kWlfKeyUnits - 1];
    uint16_t length;
};

struct wlf_case_bucket {
    uint16_t count;
    wlf_case_key* keys[kWlfCandidates];
};

struct wlf_state {
    uint8_t mode;
    uint8_t pseudo;
    uint8_t active_language;
    uint8_t encoding;
    NJ_CLASS iwnn;
    wlf_lang_info lang;
    wlf_dic_set active_set;
    wlf_option option;
    NJ_CHAR reading[NJ_TEXT_UNITS];
    uint16_t reading_length;
    wlf_analyze_option analyze;
    uint8_t relation[2];
    uint8_t divide_position;
    uint8_t current_segment;
    uint8_t reading_offset;
    wlf_result candidates[kWlfCandidates];
    uint16_t candidate_count;
    wlf_result segments[kWlfSegments];
    uint16_t segment_count;
    NJ_CLASS search_iwnn;
    wlf_dic_set search_set;
    wlf_search_cond search_cond;
    wlf_result found[kWlfFound];
    int16_t found_count;
    uint8_t case_class;
    wlf_charset charset;
    wlf_pseudo_list pseudo_lists[3];
    uint8_t conversion_ready;
    NJ_CHAR pinyin[100][11];
    void* spare;
    wlf_case_key case_keys[kWlfCandidates];
    wlf_case_bucket case_buckets[kWlfBuckets];
    uint8_t pseudo_slot;
    void* ext_work;
    uint32_t profile_work;
};

// Language properties chosen by number.
bool wlfCaseRule(int language);
bool wlfCaseFilter(int language);
// Character tables and pseudo type lists; false when the language has none.
void wlfSetCharset(wlf_state* state, int language);
bool wlfPseudoLists(int language, wlf_pseudo_list lists[3]);

// Raises a character as the case class asks (capital of a small letter, else unchanged).
uint16_t wlfRaise(uint16_t unit);
uint16_t wlfUnit(const NJ_CHAR* text, size_t i);
void wlfSetUnit(NJ_CHAR* text, size_t i, uint16_t unit);
// Points the pseudo dictionary's first extension area at the list of a conversion mode.
void wlfPointPseudo(wlf_state* state, int mode);
// Empties the case filter memory.
void wlfClearCaseFilter(wlf_state* state);
// Whether the state has the loaded language active.
bool wlfActive(const wlf_state* state);
