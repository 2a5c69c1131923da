// The Gujarati normaliser: one scan folding variant letters and nasal conjuncts, and the
// Gujarati suffix rules.
#include "IndicNormalizers.h"

#include "Utf16Text.h"

namespace QZDictionary {

namespace {

constexpr char16_t kGujaratiAnusvara = 0x0A82;
constexpr char16_t kGujaratiVirama = 0x0ACD;
constexpr char16_t kGujaratiVowelSignU = 0x0AC1;

char16_t gujaratiFold(char16_t unit) {
    switch (unit) {
        case 0x0A81:
            return kGujaratiAnusvara;
        case 0x0A88:
            return 0x0A87;
        case 0x0A8A:
            return 0x0A89;
        case 0x0A8D:
            return 0x0A8F;
        case 0x0A91:
            return 0x0A93;
        case 0x0AE0:
            return 0x0A8B;
        default:
            return 0;
    }
}

bool gujaratiTakesAnusvaraOff(char16_t unit) {
    return unit == 0x0AA8 || unit == 0x0AAE || unit == 0x0AAF || unit == 0x0AB5;
}

// Handles the unit at `i`; returns the next position to examine.
int32_t gujaratiStep(icu::UnicodeString& text, int32_t i) {
    const char16_t unit = text.charAt(i);
    const bool hasNext = i + 1 < text.length();
    const char16_t next = hasNext ? text.charAt(i + 1) : 0;
    if (char16_t folded = gujaratiFold(unit)) {
        text.setCharAt(i, folded);
    } else if (unit == kGujaratiAnusvara) {
        if (i >= 2 && text.charAt(i - 1) == kGujaratiVowelSignU &&
            gujaratiTakesAnusvaraOff(text.charAt(i - 2))) {
            text.remove(i, 1);
        }
    } else if ((unit == 0x0AA8 || unit == 0x0AAE) && hasNext && next == kGujaratiVirama) {
        text.replace(i, 2, kGujaratiAnusvara);
    } else if (unit == 0x0AB0 && hasNext && next == kGujaratiVirama) {
        text.remove(i + 1, 1);
    } else if (unit == 0x0AAA && hasNext && next == 0x0AC0) {
        text.setCharAt(i + 1, 0x0ABF);
        return i + 2;
    } else if (unit == 0x0AAA && hasNext && next == 0x0AC2) {
        text.setCharAt(i + 1, kGujaratiVowelSignU);
        return i + 2;
    } else if (unit == 0x2019) {
        text.remove(i, 1);
        return i;
    }
    return i + 1;
}

const std::string kGujaratiSuffixRules[26] = {
    "ોની delete", "ીથી delete", "ોથી delete", "તાથી delete", "ોનો delete", "ોને delete", "ેથી delete",
    "થી delete",  "ની delete",  "ોમાં delete", "નો delete",   "ાયો delete", "ને delete",  "ોએ delete",
    "ોનુ delete",  "ઓ delete",   "માનુ delete", "ાનુ delete",   "તા delete",  "માં delete", "ે delete",
    "મુ delete",   "નુ delete",   "વુ delete",   "ી delete",    "ો delete",
};

}  // namespace

std::string GujaratiNormalizer::normalize(const char* word) {
    icu::UnicodeString text = sharedStepsUtf16(word);
    for (int32_t i = 0; i < text.length();) i = gujaratiStep(text, i);
    return utf8FromUtf16(text);
}

const std::string* GujaratiNormalizer::getStemmingSuffixRules(int& count) const {
    count = 26;
    return kGujaratiSuffixRules;
}

const std::string* GujaratiNormalizer::getStemmingPrefixRules(int& count) const {
    count = 0;
    return nullptr;
}

}  // namespace QZDictionary
