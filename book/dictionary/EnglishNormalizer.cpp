// The English normaliser and its suffix rules.
#include "EnglishNormalizer.h"

namespace QZDictionary {

namespace {

// In the order candidates are produced; "ss ss" keeps the word but counts as applied.
const std::string kEnglishSuffixRules[7] = {
    "ies y", "sses ss", "ches ch", "shes sh", "xes x", "ss ss", "s delete",
};

}  // namespace

std::string EnglishNormalizer::normalize(const char* word) {
    std::string lowered = normalizeToLower(word);
    return normalizeSpecialChars(lowered.c_str());
}

const std::string* EnglishNormalizer::getStemmingSuffixRules(int& count) const {
    count = 7;
    return kEnglishSuffixRules;
}

const std::string* EnglishNormalizer::getStemmingPrefixRules(int& count) const {
    count = 0;
    return nullptr;
}

}  // namespace QZDictionary
