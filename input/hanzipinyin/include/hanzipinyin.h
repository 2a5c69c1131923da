/* Chinese-to-pinyin transliteration: Han characters of a UTF-8 text become their pinyin
 * syllables, read from the dictionary file "/usr/lib/hanzipinyin/data_hanzipinyin". */
#ifndef HANZIPINYIN_H
#define HANZIPINYIN_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Layout of the dictionary file (little-endian). */
#define HANZIPINYIN_MAIN_FIRST 0x4E00
#define HANZIPINYIN_MAIN_LAST 0x9FCC
#define HANZIPINYIN_EXTA_FIRST 0x3400
#define HANZIPINYIN_EXTA_LAST 0x4DB5
#define HANZIPINYIN_MAIN_ENTRIES 20941
#define HANZIPINYIN_EXTA_ENTRIES 6582
#define HANZIPINYIN_MAIN_OFFSET 4
#define HANZIPINYIN_EXTA_OFFSET 41886
#define HANZIPINYIN_STRINGS_OFFSET 55050
#define HANZIPINYIN_SYLLABLE_SIZE 7

/* Returns a new zero-ended UTF-8 string (release with free) in which every Han character with a
 * reading is replaced by its syllable, preceded by a blank unless it starts the result; other
 * characters are kept. Null for null text, or when nothing is left. */
char* hani_to_pinyin_impl(const char* text);

/* Reads the dictionary file `name`: the syllable count, both tables and the syllables, each
 * newly allocated. 1 read, 0 failed (nothing left allocated). */
int read_files(const char* name, uint32_t* count, int16_t** mainTable, int16_t** extATable,
               char** syllables);

/* 1 when exactly `size` bytes were read at `offset`, else 0. */
int read_bytes(int fd, void* buffer, size_t size, off_t offset);

/* Seconds * 1000000 + microseconds of the current time, cut to 32 bits. */
uint32_t getTimeInMicroSeconds(void);

#ifdef __cplusplus
}
#endif

#endif /* HANZIPINYIN_H */
