// Character decoders for the input encodings (UTF-8, UTF-16, the ISO-8859 and Windows code
// pages) and the decoding of whole inputs into positioned UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>

#include <expat.h>

#include "ptext.h"

extern "C" {

struct char_decoder;
// Decodes one character of at most `available` bytes; writes the bytes consumed (at least 1).
typedef int (*char_decode_fn)(const char_decoder* d, const unsigned char* bytes, size_t available,
                              size_t* consumed);

struct char_decoder {
    char_decode_fn decode;
    const void* parameter;  // code-page table, or the UTF-16 byte order (0 LE, 1 BE)
};

const uint16_t* codepage_table(const char* name);
// Sets a decoder up for an encoding name: 1 when the name is known, else 0. `first` is NULL or
// the first two bytes of the data (they tell the byte order of "UTF-16").
int char_decoder_init(char_decoder* d, const char* name, const unsigned char* first);
// The next character of at most `available` bytes; writes the bytes consumed (at least 1).
// The bound keeps a character cut off at the end of the data from being read past it.
int char_decoder_next(const char_decoder* d, const unsigned char* bytes, size_t available,
                      size_t* consumed);
int xml_foreign_encoding(void* user_data, const char* name, XML_Encoding* info);
// The byte order a "UTF-16" name stands for in data whose first two bytes are `first` (NULL
// when the data is shorter): "UTF-16LE" after the mark FF FE, else "UTF-16BE"; any other name
// is given back.
const char* utf16_name_for_data(const char* name, const unsigned char* first);
typedef size_t (*encoded_length_fn)(const char* text);
encoded_length_fn encoded_length_routine(const char* name);
positioned_text* decode_to_utf8(const positioned_text* text, positioned_text* destination,
                                const char* name);
positioned_text* decode_bytes_to_utf8(const char* bytes, size_t length, const char* name);
positioned_text* decode_text_to_utf8(const char* text, const char* name);
int encoding_supported(const char* name);
int is_unicode_space(int cp);

// Decodes one UTF-8 character of at most `available` bytes with the framework's width
// normalization; invalid sequences give U+FFFD and consume one byte.
int utf8_next_bounded(const unsigned char* bytes, size_t available, size_t* consumed);

}  // extern "C"
