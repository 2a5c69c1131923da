// The Tamil normaliser (SHA written as SSA) and the Tamil suffix and prefix rules.
#include "IndicNormalizers.h"

#include "Utf16Text.h"

namespace QZDictionary {

namespace {

// WordStemmer::stem tries each rule on the unchanged word, so a long ending does not hide a
// shorter one: கடையில் gives both கடை and கடைய். The order here only sets the order of the
// candidates.
const std::string kTamilSuffixRules[29] = {
    "ப்படுகிறது delete",
    "படுகிறது delete",
    "ானது ்",
    "யில் delete",
    "ில் ்",
    "யும் delete",
    "ும் ்",
    "த்தல் delete",
    "தல் delete",
    "க்ஷ் delete",
    "கள்ங ம",
    "யின் delete",
    "யது delete",
    "கண் delete",
    "க்கு delete",
    "யால் delete",
    "யை delete",
    "கள் delete",
    "ஞ் delete",
    "ங் delete",
    "ஜ் delete",
    "ற் delete",
    "வ் delete",
    "ந் delete",
    "ச் delete",
    "ட் delete",
    "ப் delete",
    "த் delete",
    "க் delete",
};

// The stemmer also runs these on the suffix candidates, so a word can lose both ends.
const std::string kTamilPrefixRules[12] = {
    "எச் delete", "இச் delete", "அச் delete", "எப் delete", "இப் delete", "அப் delete",
    "எத் delete", "இத் delete", "அத் delete", "எக் delete", "இக் delete", "அக் delete",
};

}  // namespace

std::string TamilNormalizer::normalize(const char* word) {
    icu::UnicodeString text = sharedStepsUtf16(word);
    for (int32_t i = 0; i < text.length(); ++i) {
        // Both letters take one UTF-16 unit, so the length and the index stay right.
        if (text.charAt(i) == 0x0BB6) text.setCharAt(i, 0x0BB7);
    }
    return utf8FromUtf16(text);
}

const std::string* TamilNormalizer::getStemmingSuffixRules(int& count) const {
    // Must equal the table's length, because the stemmer reads that many rules from the pointer;
    // change both together.
    count = 29;
    return kTamilSuffixRules;
}

const std::string* TamilNormalizer::getStemmingPrefixRules(int& count) const {
    count = 12;
    return kTamilPrefixRules;
}

}  // namespace QZDictionary
