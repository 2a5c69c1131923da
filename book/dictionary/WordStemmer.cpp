// The rule stemmer: suffix candidates of the word, then each prefix rule on the word and on
// the suffix candidates.
#include "WordStemmer.h"

#include <sstream>

#include "Utf16Text.h"

namespace QZDictionary {

void WordStemmer::applyStemmingRule(const std::string& rule, eRuleType type,
                                    icu::UnicodeString& word, bool& applied) {
    std::istringstream fields(rule);
    std::string affixText;
    std::string action;
    if (!(fields >> affixText >> action)) return;
    icu::UnicodeString affix = utf16FromUtf8(affixText);
    int32_t a = affix.length();
    int32_t n = word.length();
    if (a > n) return;
    int32_t start = type == Suffix ? n - a : 0;
    if (word.compare(start, a, affix) != 0) return;
    if (action == "delete") {
        word.remove(start, a);
    } else {
        word.replace(start, a, utf16FromUtf8(action));
    }
    applied = true;
}

namespace {

// Applies one rule to a copy of `text` and appends the result when it matched and is
// longer than one code unit; true when appended.
bool stemmerTryRule(const std::string& rule, WordStemmer::eRuleType type,
                    const icu::UnicodeString& text, std::vector<std::string>& out) {
    icu::UnicodeString copy(text);
    bool applied = false;
    WordStemmer::applyStemmingRule(rule, type, copy, applied);
    if (!applied || copy.length() <= 1) return false;
    out.push_back(utf8FromUtf16(copy));
    return true;
}

}  // namespace

void WordStemmer::stem(const char* word, std::vector<std::string>& out,
                       const std::string* suffixRules, int suffixCount,
                       const std::string* prefixRules, int prefixCount) {
    const icu::UnicodeString original = utf16FromUtf8(word);
    // The suffix candidates are read back from the first entries, so their number is kept.
    const std::size_t first = out.size();
    std::size_t suffixCandidates = 0;
    for (int i = 0; suffixRules != nullptr && i < suffixCount; ++i) {
        if (stemmerTryRule(suffixRules[i], Suffix, original, out)) ++suffixCandidates;
    }
    for (int i = 0; prefixRules != nullptr && i < prefixCount; ++i) {
        stemmerTryRule(prefixRules[i], Prefix, original, out);
        for (std::size_t m = 0; m < suffixCandidates; ++m) {
            const icu::UnicodeString candidate = utf16FromUtf8(out[first + m]);
            stemmerTryRule(prefixRules[i], Prefix, candidate, out);
        }
    }
}

}  // namespace QZDictionary
