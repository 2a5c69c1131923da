// The per-language word normaliser: the form a dictionary stores its terms in, and the
// stem candidates tried when that form is not found.
#pragma once

#include <unicode/unistr.h>

#include <string>
#include <vector>

namespace QZDictionary {

// Words enter as NUL-terminated UTF-8 and leave as UTF-8. Normalisers hold no state.
class INormalizer {
  public:
    virtual std::string normalize(const char* word) = 0;
    // Appends the stem candidates of `word` to `out`, which the caller passes empty; the
    // default applies the object's suffix and prefix tables with the rule stemmer.
    virtual void stem(const char* word, std::vector<std::string>& out);
    virtual ~INormalizer() = default;
    // The rule table and its length in `count`; a count of 0 means no rules.
    virtual const std::string* getStemmingSuffixRules(int& count) const = 0;
    virtual const std::string* getStemmingPrefixRules(int& count) const = 0;

    // ASCII capitals lowered byte by byte; every other byte is kept.
    std::string normalizeToLower(const char* word);
    // Every U+002D HYPHEN-MINUS removed; malformed UTF-8 becomes U+FFFD.
    std::string normalizeSpecialChars(const char* word);

  protected:
    // Both shared steps, lowering first, as UTF-16 for a script's own pass.
    icu::UnicodeString sharedStepsUtf16(const char* word);
};

}  // namespace QZDictionary
