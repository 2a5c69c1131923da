// The language codes with a normaliser and the factory that creates them.
#include "NormalizerFactory.h"

#include "ArabicNormalizer.h"
#include "DevanagiriNormalizer.h"
#include "EnglishNormalizer.h"
#include "IndicNormalizers.h"

namespace QZDictionary {

// Built during static initialisation, so a static object in another source file must not look up a
// code from its own constructor: the map may not exist yet.
const std::map<std::string, eLanguage> NormalizerFactory::eLang = {
    {"hi", Hindi},     {"ta", Tamil},   {"gu", Gujarati}, {"mr", Marathi},
    {"ml", Malayalam}, {"en", English}, {"ar", Arabic},
};

// A miss is an ordinary answer: "mr" gives Marathi, while "MR" or "mr-IN" gives NoNormalizer.
eLanguage NormalizerFactory::getLanguageEnum(std::string code) {
    auto found = eLang.find(code);
    return found == eLang.end() ? NoNormalizer : found->second;
}

// A new language needs an enum value, a map entry and a case here; with the case left out, its
// code would be known but still give an empty pointer.
std::shared_ptr<INormalizer> NormalizerFactory::getNormalizer(eLanguage language) {
    switch (language) {
        case Hindi:
            return std::make_shared<HindiNormalizer>();
        case Tamil:
            return std::make_shared<TamilNormalizer>();
        case Gujarati:
            return std::make_shared<GujaratiNormalizer>();
        case Marathi:
            return std::make_shared<MarathiNormalizer>();
        case Malayalam:
            return std::make_shared<MalayalamNormalizer>();
        case English:
            return std::make_shared<EnglishNormalizer>();
        case Arabic:
            return std::make_shared<ArabicNormalizer>();
        default:
            return nullptr;
    }
}

}  // namespace QZDictionary
