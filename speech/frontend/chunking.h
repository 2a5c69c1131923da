// Input chunking (the host's text decoded to UTF-8 a paragraph at a time) and conversion of
// UTF-8 text to the single-byte encoding a voice's language works in.
#pragma once

#include <cstddef>

#include "ptext.h"

extern "C" {

enum { CHUNK_STATE_UNDECIDED = 2, CHUNK_STATE_LINES = 1, CHUNK_STATE_PARAGRAPHS = 0 };
enum { CHUNK_LONG_LINE = 140, CHUNK_MAX_CHARS = 7462 };

positioned_text* convert_input_chunk(const positioned_text* input, const char* encoding, int* state,
                                     size_t* split);
positioned_text* convert_to_voice_encoding(const positioned_text* text, const char* encoding);
char* transliterate_to_ascii(const char* text);

}  // extern "C"
