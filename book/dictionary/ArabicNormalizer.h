// The Arabic normaliser: diacritics, connective and article prefixes stripped; stems are the
// ISRI light stem and root.
#pragma once

#include "INormalizer.h"

namespace QZDictionary {

class ArabicNormalizer : public INormalizer {
  public:
    std::string normalize(const char* word) override;
    // Appends the light stem and then the root, each only when it differs from the word.
    void stem(const char* word, std::vector<std::string>& out) override;
    const std::string* getStemmingSuffixRules(int& count) const override;
    const std::string* getStemmingPrefixRules(int& count) const override;
};

}  // namespace QZDictionary
