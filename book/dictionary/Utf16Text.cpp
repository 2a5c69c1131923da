// Conversions between the UTF-8 words of the normalisers and ICU's UTF-16 strings.
#include "Utf16Text.h"

#include <cstring>

namespace QZDictionary {

icu::UnicodeString utf16FromUtf8(const char* text) {
    if (text == nullptr) return {};
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text, std::strlen(text)));
}

icu::UnicodeString utf16FromUtf8(const std::string& text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
}

std::string utf8FromUtf16(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace QZDictionary
