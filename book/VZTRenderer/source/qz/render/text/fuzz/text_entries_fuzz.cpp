// Language tags and paragraph text from books: the first line of the input is a language tag,
// the rest is read as code points (UTF-32, any values) into character entries that every
// break iterator walks through the entry text, with extracts at the walked positions.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qz/render/text/EntryText.h"
#include "qz/tables/Language.h"
#include "qz/render/text/UnicodeEntry.h"

namespace {

// Drives ICU's character, word and line break iterators over an entry text built from arbitrary
// input and traps on a position out of order or out of range. The entry point splits the input at
// the first newline: the tag goes through the language lookups and also picks the locale, the rest
// becomes the entries that one shared UText exposes. Each iterator walks that text forwards, with
// extracts, and then backwards. One position counts one entry, so the entry count is the upper
// bound.
void walk(icu::BreakIterator* breaks, UText* text, int32_t length) {
    if (breaks == nullptr) return;
    UErrorCode status = U_ZERO_ERROR;
    breaks->setText(text, status);
    if (U_FAILURE(status)) return;
    UChar buffer[8];
    int32_t previous = 0;
    for (int32_t p = breaks->first(); p != icu::BreakIterator::DONE; p = breaks->next()) {
        if (p < previous || p > length) __builtin_trap();
        UErrorCode s = U_ZERO_ERROR;
        // The end is asked for three entries past the boundary, so near the end of the text the
        // extract must cope with a limit beyond it. The status is fresh each time, since an
        // overflow of the eight-unit buffer would make later ICU calls return at once.
        utext_extract(text, previous, p + 3, buffer, 8, &s);
        previous = p;
    }
    for (int32_t p = breaks->last(); p != icu::BreakIterator::DONE; p = breaks->previous()) {
        if (p < 0 || p > length) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
    const size_t tagLength = end != nullptr ? static_cast<size_t>(end - data) : size;
    const std::string tag(reinterpret_cast<const char*>(data), tagLength);
    char region[4];
    qz::Language::lookup(tag.c_str(), region, sizeof region);
    qz::Language::isTraditionalChinese(tag.c_str());
    std::unique_ptr<qz::TextLanguage> language = qz::Language::create(tag.c_str());
    if (language->getTag() == nullptr || std::strlen(language->getRegion()) > 3) __builtin_trap();

    const size_t rest = end != nullptr ? size - tagLength - 1 : 0;
    const uint8_t* text = end != nullptr ? end + 1 : data + size;
    // Four bytes make one entry and a remainder is dropped: 10 bytes give 2 entries.
    qz::UnicodeEntryArray entries(std::min<size_t>(rest / 4, 4096));
    for (size_t i = 0; i < entries.size(); ++i) {
        uint32_t cp;
        std::memcpy(&cp, text + i * 4, 4);
        // Folds any value into 0 to 0x10FFFF, so 0x110041 becomes 0x41; surrogate values can still
        // occur.
        entries[i].codePoint = cp % 0x110000;
    }
    const auto length = static_cast<int32_t>(entries.size());
    UText* ut = qz::openEntryText(entries.data(), length);
    if (ut == nullptr) return 0;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(tag.c_str());
    std::unique_ptr<icu::BreakIterator> character(
        icu::BreakIterator::createCharacterInstance(locale, status));
    walk(character.get(), ut, length);
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> word(
        icu::BreakIterator::createWordInstance(locale, status));
    walk(word.get(), ut, length);
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> line(
        icu::BreakIterator::createLineInstance(locale, status));
    walk(line.get(), ut, length);
    if (character) qz::markGraphemeClusters(*character, entries);
    utext_close(ut);
    return 0;
}
