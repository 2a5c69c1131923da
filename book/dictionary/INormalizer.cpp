// The shared text steps of the normalisers and their default stem.
#include "INormalizer.h"

#include "Utf16Text.h"
#include "WordStemmer.h"

namespace QZDictionary {

void INormalizer::stem(const char* word, std::vector<std::string>& out) {
    int suffixCount = 0;
    int prefixCount = 0;
    const std::string* suffixes = getStemmingSuffixRules(suffixCount);
    const std::string* prefixes = getStemmingPrefixRules(prefixCount);
    WordStemmer::stem(word, out, suffixes, suffixCount, prefixes, prefixCount);
}

std::string INormalizer::normalizeToLower(const char* word) {
    std::string text = word == nullptr ? std::string() : std::string(word);
    // Only A to Z: the C library's tolower would follow the host's locale (a JVM sets one).
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string INormalizer::normalizeSpecialChars(const char* word) {
    // Plain ASCII comes back from UTF-16 as it went: its hyphens are dropped in place.
    if (word != nullptr) {
        std::string plain;
        const char* c = word;
        for (; *c != '\0' && static_cast<unsigned char>(*c) < 0x80; ++c) {
            if (*c != '-') plain.push_back(*c);
        }
        if (*c == '\0') return plain;
    }
    icu::UnicodeString text = utf16FromUtf8(word);
    text.findAndReplace(icu::UnicodeString(char16_t(0x2D)), icu::UnicodeString());
    return utf8FromUtf16(text);
}

icu::UnicodeString INormalizer::sharedStepsUtf16(const char* word) {
    std::string lowered = normalizeToLower(word);
    return utf16FromUtf8(normalizeSpecialChars(lowered.c_str()));
}

}  // namespace QZDictionary
