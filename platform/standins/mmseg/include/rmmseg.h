// The mmseg word segmenter as the Chinese word-break plug-in calls it: a memory-mapped word
// dictionary and a forward maximum-matching cutter over UTF-8 text.
//
// Dictionary file (our own format, little-endian): "MMSG", u32 word count N, N × u32 offsets of
// the words (each a u8 byte length and the UTF-8 bytes), words sorted by their bytes.
#pragma once

#include <string>
#include <vector>

namespace rmmseg {

// One word of the text: a pointer into the text and its byte length; text is null at the end.
struct Token {
    const char* text;
    int length;
    Token(const char* t, int l) : text(t), length(l) {}
};

namespace dict {

// Maps the dictionary file; true when it was mapped and is well formed.
bool get_mmap(const char* path);
// Writes a dictionary file of the words (the tool side); true when written.
bool write_mmap(const char* path, std::vector<std::string> words);
// True when the mapped dictionary holds the word.
bool has_word(const char* bytes, int length);

}  // namespace dict

// Cuts a UTF-8 text into words: runs of ASCII letters and digits are one word, other
// characters are matched longest first (up to eight characters) against the dictionary, a
// character without a match is a word of its own.
class Algorithm {
  public:
    Algorithm(const char* text, int length);
    Token next_token();

  private:
    const char* text_;
    int length_;
    int at_ = 0;
};

}  // namespace rmmseg
