// The rule stemmer: applies a language's suffix and prefix rules to a word and lists the
// forms they produce.
#pragma once

#include <unicode/unistr.h>

#include <string>
#include <vector>

namespace QZDictionary {

// A rule is "affix action": the action "delete" removes the affix, any other text
// replaces it. Lengths count UTF-16 code units.
class WordStemmer {
  public:
    enum eRuleType { Suffix = 0, Prefix = 1 };

    // Applies one rule to `word` in place; sets `applied` when the rule matched and never
    // clears it. A rule text with fewer than two fields never matches.
    static void applyStemmingRule(const std::string& rule, eRuleType type, icu::UnicodeString& word,
                                  bool& applied);
    // Appends the candidates of `word` to `out`, which must be empty on entry. A count of 0
    // means no rules of that kind.
    static void stem(const char* word, std::vector<std::string>& out,
                     const std::string* suffixRules, int suffixCount,
                     const std::string* prefixRules, int prefixCount);
};

}  // namespace QZDictionary
