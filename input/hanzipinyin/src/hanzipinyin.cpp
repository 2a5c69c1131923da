// Transliteration of Han characters into pinyin syllables over the loaded dictionary.
#include "hanzipinyin.h"

#include <plog.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "testroot.h"

namespace {

constexpr const char* kDictionaryPath = "/usr/lib/hanzipinyin/data_hanzipinyin";

// The dictionary: filled by the first successful load, never released.
struct Dictionary {
    // Turned true only once the other fields are filled; until then the table pointers are null
    // and must not be used.
    bool loaded = false;
    uint32_t count = 0;
    int16_t* mainTable = nullptr;
    int16_t* extATable = nullptr;
    char* syllables = nullptr;
};
Dictionary g_dictionary;

// Reads into a local copy and publishes it only when the whole file was read. A failed attempt
// therefore leaves the dictionary unloaded, and the next call tries again.
bool loadDictionary() {
    if (g_dictionary.loaded) return true;
    char path[4096];
    const char* resolved = qz_device_path(kDictionaryPath, path, sizeof path);
    Dictionary fresh;
    if (!resolved ||
        !read_files(resolved, &fresh.count, &fresh.mainTable, &fresh.extATable, &fresh.syllables)) {
        plog_error(
            "Hanzipinyin_C:TransliterateInitFailed:pinyinCount=%d:Read dictionary file failed",
            static_cast<int>(fresh.count));
        return false;
    }
    fresh.loaded = true;
    g_dictionary = fresh;
    return true;
}

// The dictionary entry of a code point; negative when it has none.
int entryOf(int32_t cp) {
    // Both ends belong to the range: 0x9FCC - 0x4E00 is 20940, the last index of the 20941
    // entries. For the second range 0x4DB5 - 0x3400 is 6581, the last of 6582.
    if (cp >= HANZIPINYIN_MAIN_FIRST && cp <= HANZIPINYIN_MAIN_LAST)
        return g_dictionary.mainTable[cp - HANZIPINYIN_MAIN_FIRST];
    if (cp >= HANZIPINYIN_EXTA_FIRST && cp <= HANZIPINYIN_EXTA_LAST)
        return g_dictionary.extATable[cp - HANZIPINYIN_EXTA_FIRST];
    return -1;
}

char* copyOf(const std::string& text) {
    // Allocated with malloc because the caller releases it with free. The extra byte takes the
    // closing zero; null when memory runs out.
    char* out = static_cast<char*>(malloc(text.size() + 1));
    if (out) memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Appends the character at [start, end) of the text, as its syllable when it has one.
void appendCharacter(std::string& out, const char* text, int32_t start, int32_t end, int32_t cp) {
    // A negative code point marks ill-formed UTF-8. Its bytes are copied as they are, like a
    // character without a reading.
    const int entry = cp < 0 ? -1 : entryOf(cp);
    if (entry < 0) {
        out.append(text + start, static_cast<size_t>(end - start));
        return;
    }
    // An index past the syllables is logged and the character dropped, so with such an entry for 丂
    // the text "x丂y" becomes "xy".
    if (static_cast<uint32_t>(entry) >= g_dictionary.count) {
        plog_error(
            "Hanzipinyin_C:TransliterateFailed:pinyinIndex=%d, pinyinCount=%d:pinyinIndex "
            "OutOfBound",
            entry, static_cast<int>(g_dictionary.count));
        return;
    }
    // Records have a fixed width of 7 bytes, so entry 1 starts at byte 7.
    const char* syllable =
        g_dictionary.syllables + static_cast<size_t>(entry) * HANZIPINYIN_SYLLABLE_SIZE;
    // The blank goes only in front of a syllable, so "a中" gives "a zhong" but "中a" gives "zhonga".
    if (!out.empty()) out.push_back(' ');
    // A syllable that fills all 7 bytes has no closing zero, so the length must be bounded by the
    // record.
    out.append(syllable, strnlen(syllable, HANZIPINYIN_SYLLABLE_SIZE));
}

}  // namespace

extern "C" char* hani_to_pinyin_impl(const char* text) {
    if (!text) return nullptr;
    const std::string input(text);
    if (input.empty()) return copyOf(input);
    // Without a dictionary the caller gets an unchanged copy of the text, not null.
    if (!loadDictionary()) return copyOf(input);
    const uint32_t started = getTimeInMicroSeconds();
    const int32_t length =
        static_cast<int32_t>(input.size() > INT32_MAX ? INT32_MAX : input.size());
    std::string out;
    out.reserve(input.size() * 2);
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 cp = 0;
        // Moves i past one character, or past an ill-formed sequence with cp negative. It advances
        // by at least one byte, so the loop ends.
        U8_NEXT(text, i, length, cp);
        appendCharacter(out, text, start, i, cp);
    }
    plog_debug(0, "Hanzipinyin_C:TransliterateTime:TimeInMicroSeconds=%ld:",
               static_cast<long>(getTimeInMicroSeconds() - started));
    // Nothing is left when each character was dropped for a bad index; the result is then null.
    return out.empty() ? nullptr : copyOf(out);
}
