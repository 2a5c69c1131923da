/* Romaji-to-kana conversion of UTF-16 text in either byte order, a few letters per call. */
#ifndef WLF_ROMKAN_H
#define WLF_ROMKAN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Byte orders of the texts. */
#define WLF_ROMKAN_LITTLE_ENDIAN 0
#define WLF_ROMKAN_BIG_ENDIAN 1

/* Characters written by rule, as big-endian UTF-16: small tsu for a doubled consonant and n
 * for an n that cannot begin a syllable. */
extern const unsigned char WLF_ROMKAN_SAME_ROME[2];
extern const unsigned char WLF_ROMKAN_SPEC_ROME[2];

/* Converts the beginning of a zero-terminated UTF-16 text. Results: 2 converted and more
 * remains, 1 converted and the run or text is used up, 0 nothing converted, -1 output too small
 * (under 4 bytes), -2 unknown byte order, -3 a missing argument. consumed receives the bytes
 * of text used. */
int wlf_rom_to_kana(const unsigned char* text, unsigned char* output, size_t output_size,
                    size_t* consumed, int byte_order);
int wlfi_utf16le_roma_to_kana(const unsigned char* text, unsigned char* output, size_t output_size,
                              size_t* consumed);
int wlfi_utf16be_roma_to_kana(const unsigned char* text, unsigned char* output, size_t output_size,
                              size_t* consumed);

int wlfi_toupper(int c);
void* wlfi_memset(void* destination, int value, size_t size);
void* wlfi_memcpy(void* destination, const void* source, size_t size);
int wlfi_memcmp(const void* a, const void* b, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* WLF_ROMKAN_H */
