// The Devanagari pass: one scan over the UTF-16 form of the lowered, hyphen-free word.
#include "DevanagiriNormalizer.h"

#include "Utf16Text.h"

namespace QZDictionary {

namespace {

constexpr char16_t kAnusvara = 0x0902;
constexpr char16_t kLetterA = 0x0905;
constexpr char16_t kCandraA = 0x0972;
constexpr char16_t kVirama = 0x094D;
constexpr char16_t kRa = 0x0930;

// The unit a single-unit rule replaces `unit` with at position `i`, or 0 for none.
char16_t devanagariFold(char16_t unit, int32_t i) {
    switch (unit) {
        case 0x0901:
            return kAnusvara;
        case 0x0906:
            return i == 0 ? 0 : kLetterA;
        case 0x0908:
            return 0x0907;
        case 0x090A:
            return 0x0909;
        case 0x090D:
        case 0x090E:
        case 0x0910:
            return 0x090F;
        case 0x0911:
        case 0x0912:
            return 0x0913;
        case 0x0914:
            return i == 0 ? 0 : 0x0913;
        case 0x0919:
            return kAnusvara;
        case 0x0929:
            return 0x0928;
        case 0x0931:
            return kRa;
        case 0x0934:
            return 0x0933;
        case 0x0944:
            return 0x0943;
        case 0x0945:
        case 0x0946:
            return 0x0947;
        case 0x0949:
        case 0x094A:
            return 0x094B;
        case 0x0958:
            return 0x0915;
        case 0x0959:
            return 0x0916;
        case 0x095A:
            return 0x0917;
        case 0x095B:
            return 0x091C;
        case 0x095C:
            return 0x0921;
        case 0x095D:
            return 0x0922;
        case 0x095E:
            return 0x092B;
        case 0x095F:
            return 0x092F;
        case 0x0960:
            return 0x090B;
        case 0x0961:
            return 0x090C;
        case 0x0963:
            return 0x0962;
        case kCandraA:
            return kLetterA;
        default:
            return 0;
    }
}

bool devanagariIsDropped(char16_t unit) {
    return unit == 0x003A || unit == 0x0903 || unit == 0x093C || unit == 0x200C || unit == 0x200D ||
           unit == 0x2019;
}

bool devanagariIsNasal(char16_t unit) {
    return unit == 0x0923 || unit == 0x092E || unit == 0x0928;
}

// Handles the virama at `i`; returns the next position to examine.
int32_t devanagariVirama(icu::UnicodeString& text, int32_t i) {
    const int32_t n = text.length();
    if (i + 1 < n && i > 0 && devanagariIsNasal(text.charAt(i - 1))) {
        text.replace(i - 1, 2, kAnusvara);
        return i + 1;  // the unit that followed the virama now sits at i and is passed over
    }
    if (i + 1 < n && text.charAt(i + 1) == kRa) return i + 1;
    text.remove(i, 1);
    return i;
}

}  // namespace

std::string DevanagiriNormalizer::normalize(const char* word) {
    icu::UnicodeString text = sharedStepsUtf16(word);
    int32_t i = 0;
    while (i < text.length()) {
        const char16_t unit = text.charAt(i);
        if (devanagariIsDropped(unit)) {
            text.remove(i, 1);
        } else if (unit == kLetterA && i + 1 < text.length() && text.charAt(i + 1) == 0x0945) {
            text.replace(i, 2, kCandraA);
        } else if (unit == kVirama) {
            i = devanagariVirama(text, i);
        } else {
            if (char16_t folded = devanagariFold(unit, i)) text.setCharAt(i, folded);
            ++i;
        }
    }
    return utf8FromUtf16(text);
}

}  // namespace QZDictionary
