// Maps a dictionary's language code to its normaliser.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "INormalizer.h"

namespace QZDictionary {

enum eLanguage : int32_t {
    Hindi = 0,
    Tamil = 1,
    Gujarati = 2,
    Marathi = 3,
    Malayalam = 4,
    English = 5,
    Arabic = 6,
    NoNormalizer = 7,
};

class NormalizerFactory {
  public:
    // The seven codes with a normaliser; filled at load, never changed.
    static const std::map<std::string, eLanguage> eLang;

    // The exact code's value, else NoNormalizer (no case folding, no subtags).
    static eLanguage getLanguageEnum(std::string code);
    // A new normaliser for 0 to 6; empty for any other value.
    static std::shared_ptr<INormalizer> getNormalizer(eLanguage language);
};

}  // namespace QZDictionary
