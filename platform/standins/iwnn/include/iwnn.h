/* The iWnn input conversion engine as the Japanese conversion layer calls it: a small engine
 * over dictionaries of our own format (see "Dictionary data" below), with a fault table that
 * makes any engine operation fail on request. Records are laid out natively. */
#ifndef IWNN_H
#define IWNN_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Engine text: 16-bit units in big-endian byte order, ended by a zero unit. */
typedef uint16_t NJ_CHAR;

#define NJ_MAX_DIC 20
#define NJ_MAX_LEN 55       /* units of a reading or a word, without the terminator */
#define NJ_TEXT_UNITS 56    /* a text buffer: NJ_MAX_LEN units and the terminator */
#define NJ_BUFFER_BYTES 112 /* the buffer size the layer passes for texts */

/* Dictionary entry types in a set. */
#define NJ_DIC_TYPE_DATA 0
#define NJ_DIC_TYPE_PROGRAM 1
#define NJ_DIC_TYPE_STORAGE 3

/* Dictionary kinds of njx_create_dic. */
#define NJ_DIC_KIND_USER 0
#define NJ_DIC_KIND_LEARN 2
#define NJ_DIC_KIND_LEARN_STORAGE 4

typedef struct NJ_DIC_INFO {
    uint8_t type; /* NJ_DIC_TYPE_* */
    uint8_t limit;
    void* handle; /* data, program dictionary function or NJ_STORAGE_DIC_INFO */
    void* ext_area[3];
    void* add_info[2];
    int16_t freq[6];
    void* search_cache; /* NJ_SEARCH_CACHE_SIZE bytes or none */
} NJ_DIC_INFO;

#define NJ_SEARCH_CACHE_SIZE 1316

typedef struct NJ_DIC_SET {
    NJ_DIC_INFO dic[NJ_MAX_DIC];
    void* rule[3];
    uint16_t context_value;
    NJ_CHAR context_text[57];
} NJ_DIC_SET;

/* A candidate, segment or found word. The layer reads operation (bit 11: pseudo candidate),
 * stem_len / stem_len_alt, kind (high four bits) and ending_len; the rest is the engine's. */
typedef struct NJ_RESULT {
    uint16_t operation;
    uint16_t stem_len;     /* low 7 bits: reading units of the stem */
    uint16_t stem_len_alt; /* used when the word kind is 5 or 6 */
    uint16_t ending_len;   /* low 7 bits: reading units of the ending */
    uint8_t kind;          /* high four bits: word kind */
    uint8_t pseudo_type;
    uint16_t reading_start; /* where the reading begins in the engine's reading */
    const void* dic;        /* dictionary data the word comes from, or none */
    uint32_t entry;         /* offset of the word's entry in that data */
} NJ_RESULT;

#define NJ_OPERATION_PSEUDO 0x0800

typedef struct NJ_FILTER_REC {
    uint32_t reserved[2];
    const NJ_CHAR* candidate;
    int16_t length;
    void* arg;
} NJ_FILTER_REC;

typedef int (*NJ_CAND_FILTER)(int nonzero, NJ_FILTER_REC* record);

typedef struct NJ_OPTION {
    uint16_t value_a;
    uint16_t value_b;
    uint32_t reserved;
    void* owner;
    NJ_CAND_FILTER filter;
    void* filter_arg;
    void* ext_area;
    void* conjugation; /* conjugation data (see njx_fzk_conv) */
} NJ_OPTION;

typedef struct NJ_ANALYZE_OPT {
    uint16_t flags;
    uint16_t limit1;
    uint16_t limit2;
    uint8_t bound1;
    uint8_t bound2;
    uint16_t charset_switch;
} NJ_ANALYZE_OPT;

typedef struct NJ_CHARSET {
    uint16_t count;
    const NJ_CHAR* from[255];
    const NJ_CHAR* to[255];
} NJ_CHARSET;

typedef struct NJ_STATE {
    uint16_t value[32];
    uint32_t reserved;
    uint32_t extra;
} NJ_STATE;

typedef struct NJ_STORAGE_DIC_INFO {
    uint32_t size;
    uint32_t reserved[2];
    FILE* file;
    void* cache;
    uint32_t cache_size;
} NJ_STORAGE_DIC_INFO;

typedef struct NJ_WORD_INFO {
    uint8_t part_of_speech;
    uint8_t reserved;
    NJ_CHAR reading[NJ_TEXT_UNITS];
    NJ_CHAR word[NJ_TEXT_UNITS];
    NJ_CHAR third[NJ_TEXT_UNITS];
    uint8_t reserved2[34];
} NJ_WORD_INFO;

/* Where an enumeration stands: the set position and the entry offset. */
typedef struct NJ_CURSOR {
    uint16_t dic;
    uint16_t pseudo;
    uint32_t entry;
    uint8_t active;
} NJ_CURSOR;

typedef struct NJ_SEARCH_COND {
    uint8_t kind;
    uint8_t order;
    NJ_DIC_SET* ds;
    const NJ_CHAR* reading;
    uint32_t reserved[2];
    NJ_CURSOR cursor;
    NJ_CHAR key[NJ_TEXT_UNITS];
} NJ_SEARCH_COND;

/* The engine work area. It may be copied whole (the layer keeps a second one for searches). */
typedef struct NJ_CLASS {
    NJ_DIC_SET dic_set;
    uint16_t flags; /* 8: the next njx_delete_word is allowed */
    NJ_OPTION option;
    NJ_STATE state;
    NJ_CHAR reading[NJ_TEXT_UNITS];
    uint16_t reading_len;
    NJ_CURSOR cursor;
    NJ_RESULT segment;   /* the segment njx_zenkouho enumerates */
    uint16_t selections; /* selections that njx_undo may take back */
    uint8_t learned[16]; /* per selection, whether a word was appended to a learning dictionary */
    uint8_t initialised;
} NJ_CLASS;

/* Dictionary data: "QZDC", kind (u8), 0 (u8), count (u16 little-endian), size of the whole
 * buffer (u32), bytes used (u32), then entries: part of speech, reading units, word units,
 * third-text units (one byte each), then the three texts as engine text without terminators. */
#define NJ_DIC_HEADER 16

/* Initialisation and options. */
int njx_init(NJ_CLASS* iwnn, NJ_OPTION* option);
int njx_set_option(NJ_CLASS* iwnn, NJ_OPTION* option);
int njex_aip_get_ext_area_size(NJ_CLASS* iwnn, uint32_t* size);
int njx_get_state(NJ_CLASS* iwnn, NJ_STATE* state);
int njx_set_state(NJ_CLASS* iwnn, NJ_STATE* state);

/* Conversion, prediction and selection. */
int njx_conv(NJ_CLASS* iwnn, const NJ_CHAR* reading, int max_segments, int divide,
             NJ_RESULT* segments);
int njex_get_giji(NJ_CLASS* iwnn, const NJ_CHAR* reading, int type, NJ_RESULT* segments);
int njx_analyze(NJ_CLASS* iwnn, NJ_CHARSET* charset, const NJ_CHAR* reading, NJ_RESULT* result,
                NJ_ANALYZE_OPT* option);
int njx_zenkouho(NJ_CLASS* iwnn, NJ_RESULT* segment, int count, NJ_RESULT* result);
int njx_get_candidate(NJ_CLASS* iwnn, NJ_RESULT* result, NJ_CHAR* buffer, int size);
int njx_get_stroke(NJ_CLASS* iwnn, NJ_RESULT* result, NJ_CHAR* buffer, int size);
int njx_get_additional_info(NJ_CLASS* iwnn, NJ_RESULT* result, int kind, NJ_CHAR* buffer, int size);
int njx_get_char_type(NJ_CLASS* iwnn, NJ_RESULT* result, uint8_t type[2]);
int njx_select(NJ_CLASS* iwnn, NJ_RESULT* learn, NJ_RESULT* selected, int relation);
int njx_undo(NJ_CLASS* iwnn, int count);

/* Dictionaries, extension areas and storage dictionaries. */
int njx_check_dic(NJ_CLASS* iwnn, int reserved, const void* data, int reserved2, uint32_t size);
int njx_create_dic(NJ_CLASS* iwnn, void* buffer, int kind, uint32_t size);
int njx_get_ext_area_size(NJ_CLASS* iwnn, int type, void* handle, uint32_t* size);
int njx_init_ext_area(NJ_CLASS* iwnn, int type, void* handle, void* area, uint32_t size);
int njx_check_ext_area(NJ_CLASS* iwnn, int type, void* handle, const void* area, uint32_t size,
                       int number);
int njx_check_additional_info(NJ_CLASS* iwnn, int type, void* handle, const void* data,
                              uint32_t size);
int njx_get_storage_dic_cache_size(NJ_CLASS* iwnn, FILE* file, int mode);
int njx_set_storage_dic_info(NJ_CLASS* iwnn, NJ_STORAGE_DIC_INFO* record, FILE* file, void* cache,
                             uint32_t cache_size, int mode);
int njex_hrl_get_ext_area_size(NJ_CLASS* iwnn, const void* rule, uint32_t* size, void* program);
int njex_hrl_init_ext_area(NJ_CLASS* iwnn, const void* rule, void* area, uint32_t size);

/* Program dictionaries: their addresses are the handles of type-1 entries. Only njex_giji_dic
 * gives candidates: for each type code of the list in its first extension area (u16 count,
 * then one byte per type), type 2 the reading itself, type 3 the reading in katakana. */
int njex_giji_dic(void);
int njex_pred_giji_dic(void);
int njex_nmcgiji_dic(void);
int njex_nmfgiji_dic(void);
int njex_nmscgiji_dic(void);
int njex_hrl_giji_dic(void);
int njex_aip_giji_dic(void);
int njex_cmpdg_giji_dic(void);

/* Words, profiles and conjugation. */
int njx_search_word(NJ_CLASS* iwnn, NJ_SEARCH_COND* cond);
int njx_get_word(NJ_CLASS* iwnn, NJ_SEARCH_COND* cond, NJ_RESULT* result);
int njx_add_word(NJ_CLASS* iwnn, NJ_WORD_INFO* info, int choice, int flag);
int njx_delete_word(NJ_CLASS* iwnn, NJ_RESULT* result);
const void* njx_get_dic_handle(NJ_CLASS* iwnn, NJ_RESULT* result);
int njx_get_user_prof_data_size(NJ_CLASS* iwnn, NJ_DIC_SET* ds, uint32_t* work);
int njx_import_user_prof_data(NJ_CLASS* iwnn, NJ_DIC_SET* ds, uint32_t* work, const void* data,
                              int option);
int njx_export_user_prof_data(NJ_CLASS* iwnn, NJ_DIC_SET* ds, uint32_t* work, void* buffer,
                              uint32_t size, int option);
int njx_get_word_info(NJ_CLASS* iwnn, NJ_RESULT* result, NJ_WORD_INFO* info);
/* Conjugation data: "QZCJ", total size (u32 little-endian), count (u16), then rules: form, ending
 * units, replacement units (one byte each), then both as engine text. The rule of the form whose
 * ending ends both word and reading replaces it there; the third text gets the replacement. */
int njx_fzk_conv(NJ_CLASS* iwnn, int form, NJ_WORD_INFO* in, NJ_WORD_INFO* out);

/* Stand-in controls (tests): the named operation, after `skip` further calls succeed, returns
 * `value` for the next `count` calls (count -1: always). Clearing removes every fault. */
void iwnn_fault_set(const char* operation, int skip, int count, int value);
void iwnn_fault_clear(void);
/* Builds dictionary data in a buffer: iwnn_dic_start, then iwnn_dic_add per word (texts as
 * UTF-8); both return 0, or -1 when the word does not fit. */
int iwnn_dic_start(void* buffer, uint32_t size, int kind);
int iwnn_dic_add(void* buffer, int part_of_speech, const char* reading, const char* word,
                 const char* third);

#ifdef __cplusplus
}
#endif

#endif /* IWNN_H */
