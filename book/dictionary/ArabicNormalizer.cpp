// The Arabic normaliser over the ISRI stemmer.
#include "ArabicNormalizer.h"

#include "ISRIStemmer.h"
#include "Utf16Text.h"

namespace QZDictionary {

std::string ArabicNormalizer::normalize(const char* word) {
    icu::UnicodeString text = utf16FromUtf8(normalizeSpecialChars(word));
    text.findAndReplace(icu::UnicodeString(char16_t(0x0640)), icu::UnicodeString());
    ISRIStemmer::initialNormalization(text);
    return utf8FromUtf16(text);
}

void ArabicNormalizer::stem(const char* word, std::vector<std::string>& out) {
    const std::string original = word == nullptr ? std::string() : std::string(word);
    icu::UnicodeString text = utf16FromUtf8(original);
    ISRIStemmer::lightStemming(text);
    std::string light = utf8FromUtf16(text);
    if (light != original) out.push_back(light);
    ISRIStemmer::rootExtraction(text);
    std::string root = utf8FromUtf16(text);
    if (root != original && (out.empty() || out.back() != root)) out.push_back(root);
}

const std::string* ArabicNormalizer::getStemmingSuffixRules(int& count) const {
    count = 0;
    return nullptr;
}

const std::string* ArabicNormalizer::getStemmingPrefixRules(int& count) const {
    count = 0;
    return nullptr;
}

}  // namespace QZDictionary
