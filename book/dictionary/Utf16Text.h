// Conversions between the UTF-8 words of the normalisers and ICU's UTF-16 strings.
#pragma once

#include <unicode/unistr.h>

#include <string>

namespace QZDictionary {

// Malformed UTF-8 sequences become U+FFFD.
icu::UnicodeString utf16FromUtf8(const char* text);
icu::UnicodeString utf16FromUtf8(const std::string& text);
std::string utf8FromUtf16(const icu::UnicodeString& text);

}  // namespace QZDictionary
