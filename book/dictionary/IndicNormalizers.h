// The Gujarati, Tamil and Malayalam normalisers.
#pragma once

#include "INormalizer.h"

namespace QZDictionary {

// Declares three stateless normalisers, each with its own normalize and its own suffix and prefix
// tables. None overrides stem: the inherited one fetches the tables through the virtual getters,
// so changing what a getter returns changes the stem candidates tried for that language.
class GujaratiNormalizer : public INormalizer {
  public:
    std::string normalize(const char* word) override;
    const std::string* getStemmingSuffixRules(int& count) const override;
    const std::string* getStemmingPrefixRules(int& count) const override;
};

class TamilNormalizer : public INormalizer {
  public:
    std::string normalize(const char* word) override;
    const std::string* getStemmingSuffixRules(int& count) const override;
    const std::string* getStemmingPrefixRules(int& count) const override;
};

class MalayalamNormalizer : public INormalizer {
  public:
    std::string normalize(const char* word) override;
    const std::string* getStemmingSuffixRules(int& count) const override;
    const std::string* getStemmingPrefixRules(int& count) const override;
};

}  // namespace QZDictionary
