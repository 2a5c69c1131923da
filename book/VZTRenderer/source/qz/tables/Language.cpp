// The language table and its lookup.
#include "qz/tables/Language.h"

#include <unicode/uloc.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace qz {

namespace {

// The two records that recordOf falls back on when a search finds nothing. kDefault is a separate
// object from the "en" row of the main table, with the same code and region flag, so English has
// two addresses: "en" gives the row and "xx" gives kDefault. Compare codes, not pointers.
constexpr Language kBareChinese{"zh", 30};
constexpr Language kDefault{"en", 45, 2};

// Order matters, because search takes the first match and a tag matches by prefix. "zh-hant-hk"
// must stand before "zh-hant", or it would get code 34 instead of 31. The order also decides
// getTagForCode: code 30 gives "zh-cn", not "zh-hans".
constexpr Language kChineseVariants[] = {
    {"zh-cn", 30},   {"zh-hk", 31},      {"zh-mo", 32},      {"zh-sg", 33},   {"zh-tw", 34},
    {"zh-hans", 30}, {"zh-hant-hk", 31}, {"zh-hant-mo", 32}, {"zh-hant", 34},
};

// There is no "zh" row, since recordOf handles Chinese before it searches here, and no row uses a
// code from 30 to 34, which getTagForCode looks up among the variants only.
constexpr Language kMainTable[] = {
    {"aa", 2},   {"af", 3},   {"ar", 7},      {"as", 10},    {"az", 14},     {"be", 18},
    {"bn", 19},  {"br", 23},  {"ca", 26},     {"cs", 40},    {"cy", 180},    {"da", 41},
    {"de", 58},  {"dv", 42},  {"el", 59},     {"en", 45, 2}, {"eo", 46},     {"es", 152},
    {"et", 47},  {"eu", 17},  {"fa", 128},    {"ff", 54},    {"fi", 51},     {"fo", 49},
    {"fr", 52},  {"fy", 53},  {"ga", 73},     {"gu", 62},    {"ha", 64},     {"he", 65},
    {"hi", 67},  {"hr", 39},  {"hu", 69},     {"hy", 9},     {"is", 77},     {"it", 78},
    {"ja", 80},  {"ka", 57},  {"kl", 60},     {"km", 86},    {"kn", 82},     {"ko", 92},
    {"kr", 83},  {"ks", 84},  {"ku", 93},     {"ky", 89},    {"la", 95},     {"lo", 100},
    {"lt", 101}, {"lv", 103}, {"ml", 108},    {"mr", 111},   {"ms", 107},    {"mt", 109},
    {"nb", 119}, {"ne", 117}, {"nl", 43},     {"or", 125},   {"pa", 132},    {"pi", 127},
    {"pl", 129}, {"ps", 130}, {"pt", 131, 2}, {"rm", 134},   {"ro", 137},    {"ru", 138},
    {"sa", 139}, {"sd", 141}, {"sk", 148},    {"sl", 149},   {"sr", 145, 2}, {"sv", 156},
    {"sw", 154}, {"ta", 157}, {"te", 158},    {"th", 160},   {"tr", 167},    {"ug", 172},
    {"uk", 173}, {"ur", 174}, {"vi", 177},    {"yi", 183},
};
// Adding or removing a row means changing this count too.
static_assert(std::size(kMainTable) == 82);

// The record's tag is a prefix of the tag, followed by its end or a hyphen.
bool matches(const char* recordTag, const std::string& tag) {
    const size_t n = std::strlen(recordTag);
    // For "en", the tag "en-us" matches by the hyphen at index 2, but "eng" does not. A tag
    // shorter than the record's fails the comparison, so tag[n] is read only after a full prefix.
    return tag.compare(0, n, recordTag) == 0 && (tag.size() == n || tag[n] == '-');
}

template <size_t N>
const Language* search(const Language (&table)[N], const std::string& tag) {
    for (const Language& record : table) {
        if (matches(record.getTag(), tag)) return &record;
    }
    return nullptr;
}

// Never returns null, and the result points to a static record that needs no release.
const Language* recordOf(const char* text) {
    if (text == nullptr) return &kDefault;
    std::string tag(text);
    // The tables are in lower case. The cast to unsigned char keeps tolower defined for bytes
    // above 127, which are negative where char is signed.
    for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!matches("zh", tag)) {
        const Language* found = search(kMainTable, tag);
        return found != nullptr ? found : &kDefault;
    }
    // The tag matched "zh", so a length of 2 means exactly "zh". Longer tags try the variants:
    // "zh-hant-tw" gets 34 through "zh-hant", and "zh-xx" falls back to 30.
    if (tag.size() == 2) return &kBareChinese;
    const Language* variant = search(kChineseVariants, tag);
    return variant != nullptr ? variant : &kBareChinese;
}

// The ICU country code of a tag into the buffer; empty when ICU fails or the code does not
// fit. The buffer is always terminated.
void countryOf(const char* tag, char* out, size_t size) {
    // Writes before looking at the size, so callers must pass at least 1.
    out[0] = '\0';
    if (tag == nullptr || size > static_cast<size_t>(INT32_MAX)) return;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getCountry(tag, out, static_cast<int32_t>(size), &status);
    // Any failure, and a code that filled the buffer without its terminator, count as none.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length < 0 ||
        static_cast<size_t>(length) >= size) {
        // Clears what ICU may have written, so a caller sees a whole code or none. "pt-BR" needs 3
        // bytes, and a buffer of 2 ends up empty.
        out[0] = '\0';
    }
}

}  // namespace

const Language* Language::lookup(const char* tag, char* country, size_t countrySize) {
    if (tag == nullptr) {
        if (country != nullptr && countrySize > 0) country[0] = '\0';
        return nullptr;
    }
    return lookupOrDefault(tag, country, countrySize);
}

uint8_t Language::getCode(const char* tag) {
    // No record has code 0, so a null tag fails each test built on this code.
    return tag == nullptr ? 0 : recordOf(tag)->getCode();
}

const Language* Language::lookupOrDefault(const char* tag, char* country, size_t countrySize) {
    const Language* record = recordOf(tag);
    if (country != nullptr && countrySize > 0) {
        if (record->isRegionSensitive()) {
            // ICU reads the caller's tag, not the lower-cased copy. An unknown tag also gets here,
            // because kDefault is region sensitive: "xx-US" gives English with country "US".
            countryOf(tag, country, countrySize);
        } else {
            country[0] = '\0';
        }
    }
    return record;
}

const Language* Language::getDefault() {
    return &kDefault;
}

const Language* Language::getJapanese() {
    return recordOf("ja");
}

const char* Language::getTagForCode(uint8_t code) {
    if (isChineseCode(code)) {
        for (const Language& record : kChineseVariants) {
            if (record.getCode() == code) return record.getTag();
        }
        return nullptr;
    }
    for (const Language& record : kMainTable) {
        if (record.getCode() == code) return record.getTag();
    }
    return nullptr;
}

bool Language::isChineseCode(uint8_t code) {
    return code >= 30 && code <= 34;
}

bool Language::isTraditionalChineseCode(uint8_t code) {
    return code == 31 || code == 32 || code == 34;
}

bool Language::isTraditionalChinese(const char* tag) {
    return isTraditionalChineseCode(getCode(tag));
}

bool Language::isSimplifiedChinese(const char* tag) {
    const uint8_t code = getCode(tag);
    return code == 30 || code == 33;
}

bool Language::isChinese(const char* tag) {
    return isChineseCode(getCode(tag));
}

bool Language::isJapanese(const char* tag) {
    return getCode(tag) == kJapanese;
}

bool Language::isChineseOrJapanese(const Language* record) {
    return record != nullptr &&
           (isChineseCode(record->getCode()) || record->getCode() == kJapanese);
}

bool Language::isChineseOrJapanese(const char* tag, char* country, size_t countrySize) {
    // The country stays empty for tags that give true, as neither Chinese nor Japanese records are
    // region sensitive.
    return isChineseOrJapanese(lookupOrDefault(tag, country, countrySize));
}

std::unique_ptr<TextLanguage> Language::create(const char* tag) {
    return std::make_unique<TextLanguage>(tag);
}

void TextLanguage::set(const char* tag) {
    // Each call rewrites region_, so no region of an earlier tag survives. Its 4 bytes hold a
    // two-letter or three-digit country code and the terminator.
    record_ = Language::lookupOrDefault(tag, region_, sizeof region_);
}

}  // namespace qz
