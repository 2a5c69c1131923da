// The Marathi suffix rules, written in the normalised Devanagari form.
#include "DevanagiriNormalizer.h"

namespace QZDictionary {

namespace {

// Each string has two parts split by a space: a suffix, then either "delete" or other letters, as
// in "यासाठी ी". A longer suffix stands before a shorter one that it ends in ("ाजवळ" before "जवळ",
// "ंत" before "त"), so keep that order when adding a rule, and raise the array size with it.
const std::string kMarathiSuffixRules[55] = {
    "ाजवळ delete",  "जवळ delete",   "ामधये delete",   "ंवर delete",    "ंवरून delete",  "ंसारखे delete",
    "सारखं delete",  "णारया delete", "सारखाच delete", "ावर delete",   "ाकडे delete",  "लेलया delete",
    "लेले delete",    "मधये delete",   "यासाठी ी",      "ासाठी delete", "यासोबत ी",    "ासोबत delete",
    "णारी delete",  "ावरचा delete", "ावरचया delete", "वरची delete",  "ाचा delete",  "ाची delete",
    "ातलया delete", "ाचया delete",  "चया delete",    "मधले delete",   "ातील delete", "ीसारखी गी",
    "ासारखा गा",    "ासारखे delete", "ाबाबत गा",      "मुळे delete",    "ाबरोबर गा",   "ंतून delete",
    "ंनी delete",    "ाचे delete",    "ात delete",     "ाने delete",    "ून delete",    "ही delete",
    "ली delete",    "लो delete",    "ला delete",     "लं delete",     "या delete",   "ता delete",
    "चा delete",    "ची delete",    "चं delete",      "चे delete",     "ंत delete",    "त delete",
    "ा delete",
};

}  // namespace

const std::string* MarathiNormalizer::getStemmingSuffixRules(int& count) const {
    // Has to change together with the array size; a larger number would let the caller read past
    // the last rule.
    count = 55;
    return kMarathiSuffixRules;
}

const std::string* MarathiNormalizer::getStemmingPrefixRules(int& count) const {
    count = 0;
    return nullptr;
}

}  // namespace QZDictionary
