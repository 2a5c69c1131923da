// The Hindi suffix rules, written in the normalised Devanagari form.
#include "DevanagiriNormalizer.h"

namespace QZDictionary {

namespace {

// Supplies the suffix and prefix tables behind the two getters that INormalizer declares for
// stemming. Each entry is a suffix, a space, then either the ending that replaces it or the word
// delete.
const std::string kHindiSuffixRules[26] = {
    "ीयता delete", "शाली delete", "ांवित delete", "दान delete", "ना delete", "ता ना",    "ता delete",
    "गर delete",   "वट delete",   "िओं ी",        "िओ ी",       "ियां ी",     "ियों ी",    "यों delete",
    "ाइ delete",   "एं delete",    "ओं delete",    "यां delete",  "इ delete",  "ों delete", "े delete",
    "े ा",          "ी ा",         "ी े",          "ा delete",   "ी delete",
};

}  // namespace

const std::string* HindiNormalizer::getStemmingSuffixRules(int& count) const {
    // Must match the array's length, since the caller bounds its reads by it.
    count = 26;
    return kHindiSuffixRules;
}

const std::string* HindiNormalizer::getStemmingPrefixRules(int& count) const {
    count = 0;
    return nullptr;
}

}  // namespace QZDictionary
