// The Malayalam normaliser (four one-for-one letter folds) and the Malayalam suffix rules.
#include "IndicNormalizers.h"

#include "Utf16Text.h"

namespace QZDictionary {

namespace {

// Rule 14 repeats rule 10, as the dictionaries' data was made with it.
const std::string kMalayalamSuffixRules[36] = {
    "യിലേക്ക് delete", "യുടെ delete", "ക്ക് delete",    "യോടു delete", "യിൽ delete",       "യെ delete",
    "യാണ് delete",    "ുകൾ ്",        "യിലാണ് delete", "കൾ delete",  "കളുടെ delete",      "കളിൽ delete",
    "യിലെ delete",   "കൾ delete",  "ഉടെ delete",   "ഓടെ delete", "ഉള്ള delete",       "ആയ delete",
    "ആയി delete",    "എ delete",   "ഉം delete",    "അ delete",   "ഇൻ delete",        "ഓട് delete",
    "ഓ delete",      "ആൽ delete",  "ഏ delete",     "അല്ല delete", "ഇല്ല delete",       "എന്ന് delete",
    "ഉക delete",     "ഇൽ delete",  "ആണ് delete",    "ആൻ delete",  "മാര്\u200D delete", "ങ്ങള്\u200D ം",
};

// Gives the folded letter, or 0 when the unit has no fold, so the caller can test the result
// directly. No result is itself a case here, so one pass is enough: 0x0D29 becomes 0x0D28 and
// stays that.
char16_t malayalamFold(char16_t unit) {
    switch (unit) {
        case 0x0D29:
            return 0x0D28;
        case 0x0D3A:
            return 0x0D1F;
        case 0x0D4C:
            return 0x0D57;
        case 0x0D7F:
            return 0x0D15;
        default:
            return 0;
    }
}

}  // namespace

std::string MalayalamNormalizer::normalize(const char* word) {
    icu::UnicodeString text = sharedStepsUtf16(word);
    // Each fold swaps one UTF-16 unit for one other, so the length and the index stay valid while
    // the text is edited in place.
    for (int32_t i = 0; i < text.length(); ++i) {
        if (char16_t folded = malayalamFold(text.charAt(i))) text.setCharAt(i, folded);
    }
    return utf8FromUtf16(text);
}

const std::string* MalayalamNormalizer::getStemmingSuffixRules(int& count) const {
    // Must equal the array's declared size, since the caller gets a bare pointer to static storage
    // and has no other bound.
    count = 36;
    return kMalayalamSuffixRules;
}

const std::string* MalayalamNormalizer::getStemmingPrefixRules(int& count) const {
    // No prefix rules: the pointer is null, so the count has to be checked before it is read.
    count = 0;
    return nullptr;
}

}  // namespace QZDictionary
