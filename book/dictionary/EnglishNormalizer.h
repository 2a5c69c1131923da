// The English normaliser: lowering and hyphen removal, stems by seven suffix rules.
#pragma once

#include "INormalizer.h"

namespace QZDictionary {

class EnglishNormalizer : public INormalizer {
  public:
    std::string normalize(const char* word) override;
    const std::string* getStemmingSuffixRules(int& count) const override;
    const std::string* getStemmingPrefixRules(int& count) const override;
};

}  // namespace QZDictionary
