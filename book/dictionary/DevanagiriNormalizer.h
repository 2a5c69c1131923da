// The Devanagari normaliser shared by Hindi and Marathi, and the two languages' rule tables.
#pragma once

#include "INormalizer.h"

namespace QZDictionary {

// Folds variant letters, drops nukta, visarga and joiners, writes conjuncts without the
// virama and nasals before a virama as anusvara. Never created itself.
class DevanagiriNormalizer : public INormalizer {
  public:
    std::string normalize(const char* word) override;
};

class HindiNormalizer : public DevanagiriNormalizer {
  public:
    const std::string* getStemmingSuffixRules(int& count) const override;
    const std::string* getStemmingPrefixRules(int& count) const override;
};

class MarathiNormalizer : public DevanagiriNormalizer {
  public:
    const std::string* getStemmingSuffixRules(int& count) const override;
    const std::string* getStemmingPrefixRules(int& count) const override;
};

}  // namespace QZDictionary
