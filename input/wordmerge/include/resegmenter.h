// The word resegmenter: Han runs of a token list cut again by longest match against the
// memory-mapped word list, then neighbouring dependent words and digit tokens joined.
#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// Bob Jenkins' one-at-a-time hash of the bytes, as unsigned values, in 32-bit arithmetic.
unsigned int hash(char const* bytes, int length);

// A hash table of words with chaining, written as a memory-mappable file and mapped again.
class MemMapDictionary {
  public:
    // A length byte (0 to 255) followed by that many bytes, no terminator.
    using Word = unsigned char;

    MemMapDictionary();
    MemMapDictionary(uint32_t binsCount, double loadFactor);
    virtual ~MemMapDictionary();
    MemMapDictionary(const MemMapDictionary&) = delete;
    MemMapDictionary& operator=(const MemMapDictionary&) = delete;

    uint32_t newSize() const;
    void rehash();
    // A new word, or null when the length is 256 or more; released with freeWord.
    static Word* makeWord(const char* bytes, int length);
    static void freeWord(Word* word);
    // Adds the word (the table takes it); a word already present is replaced.
    void add(Word* word);
    bool loadTextFile(const char* name);
    int writeMmapFile(const char* name);
    int loadMmapFile(const char* name);
    bool isWordInDictionary(const char* bytes, int length) const;

    uint32_t binsCount() const { return binsCount_; }
    uint32_t entriesCount() const { return entriesCount_; }

  private:
    struct Node {
        Word* word;
        Node* next;
    };

    void freeChains();
    void unmap();

    const unsigned char* map_ = nullptr;
    uint32_t mappedSize_ = 0;
    uint32_t binsCount_ = 0;
    uint32_t entriesCount_ = 0;
    void* bins_ = nullptr;  // building: Node* per bin; mapped: the file's u32 bin table
    double loadFactor_ = 0.0;
};

// Which neighbours desegment joins: dependent words, or digit tokens (any other value).
enum DesegmentationTest { DependentWords = 0, Digits = 1 };

class Resegmenter {
  public:
    Resegmenter() {}
    ~Resegmenter() {}

    void resegment(const std::vector<std::string>& tokens, std::vector<std::string>& result);
    void desegment(std::vector<std::string>& tokens, DesegmentationTest test);
    bool isTokenResegmentable(const icu::UnicodeString& token);
    bool isWordInDictionary(const std::string& token);
    bool isTokenDigit(const icu::UnicodeString& token);
    bool isDependentWord(const std::string& token);
    bool isTokenDesegmentable(const std::string& token, DesegmentationTest test);
    void stringToUnicodeString(const std::string& text, icu::UnicodeString& out);
    void mergeTokens(int start, int end, std::vector<std::string>& tokens);
    void prvResegment(const icu::UnicodeString& run, const std::vector<std::string>& tokens,
                      int start, int end, int unlisted, std::vector<std::string>& result);
    static int readAndLoadDictionary(const char* name, std::unordered_set<std::string>& set);

    static MemMapDictionary WordList;
    static std::unordered_set<std::string> DependentWordList;
    static bool dictionariesAreLoaded;
};
