// List marker formatters: template splitting, digits of the numbering systems, the counter
// tables, the rule-based (roman) formats and the factory.
#include "qz/render/content/ListStyle.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "qz/render/content/ContentLog.h"

namespace qz {

namespace {

// Marks where the counter goes in a marker template; the text before it becomes the prefix and the
// text after it the suffix.
constexpr std::string_view kMarkerPlaceholder = "&#";

// The longest head of the bytes, at most limit long, that does not cut a UTF-8 character.
size_t markerCutAtCharacter(std::string_view bytes, size_t limit) {
    if (bytes.size() <= limit) return bytes.size();
    // The byte at the cut is the first one dropped. While it is a continuation byte the cut would
    // split a character, so it moves back: a three-byte character with a limit of 2 is dropped
    // whole and the result is 0.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

// The target needs room for kMaxAffix bytes and the terminator; longer text is shortened at a
// character boundary.
void copyAffix(char* out, std::string_view bytes) {
    const size_t n = markerCutAtCharacter(bytes, ListStyleAbstract::kMaxAffix);
    std::memcpy(out, bytes.data(), n);
    out[n] = '\0';
}

std::string markerUtf8(uint32_t codePoint) {
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x2022 becomes E2 80 A2.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((codePoint >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

// The code points of a UTF-8 table text (the tables below are well formed).
std::vector<uint32_t> counterCodePoints(std::string_view text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the character. The shift on the next line then keeps
        // its payload bits: for three bytes, 0xFF >> 4 leaves the low four.
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? lead : lead & (0xFF >> (n + 1));
        for (size_t k = 1; k < n && i + k < text.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

struct CounterTable {
    std::string_view symbols;
    // When set, the first symbol stands for 1 and there is no zero, so after the last symbol comes
    // the first one doubled. When clear, the first symbol is the digit 0.
    bool bijective;
};

// The position in this array is the counter type that callers pass, so reordering the entries
// changes which symbols a type writes. The number of symbols in an entry is also the base of its
// system.
constexpr std::array<CounterTable, 7> kCounterTables = {{
    {"〇一二三四五六七八九", false},
    {"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわゐゑ"
     "をん",
     true},
    {"いろはにほへとちりぬるをわかよたれそつねならむうゐのおくやまけふこえてあさきゆめみしゑひもせ"
     "す",
     true},
    {"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヰヱ"
     "ヲン",
     true},
    {"イロハニホヘトチリヌルヲワカヨタレソツネナラムウヰノオクヤマケフコエテアサキユメミシヱヒモセ"
     "ス",
     true},
    {"甲乙丙丁戊己庚辛壬癸", true},
    {"子丑寅卯辰巳午未申酉戌亥", true},
}};

namespace mls = qzsdk;
constexpr mls::SymbolID kMarkerNumeric = mls::qzSymbol("numeric");
constexpr mls::SymbolID kMarkerRomanLower = mls::qzSymbol("roman_lower");
constexpr mls::SymbolID kMarkerRomanUpper = mls::qzSymbol("roman_upper");
constexpr mls::SymbolID kMarkerAlphaLower = mls::qzSymbol("alpha_lower");
constexpr mls::SymbolID kMarkerAlphaUpper = mls::qzSymbol("alpha_upper");
constexpr mls::SymbolID kMarkerArabicIndic = mls::qzSymbol("arabic_indic");
constexpr mls::SymbolID kMarkerPersian = mls::qzSymbol("persian");
constexpr mls::SymbolID kMarkerDisc = mls::qzSymbol("disc");
constexpr mls::SymbolID kMarkerSquare = mls::qzSymbol("square");
constexpr mls::SymbolID kMarkerCircle = mls::qzSymbol("circle");
constexpr mls::SymbolID kMarkerImage = mls::qzSymbol("image");
constexpr mls::SymbolID kMarkerNone = mls::qzSymbol("none");
// This style has a default template but no case in create, which answers it with a null pointer.
constexpr mls::SymbolID kMarkerNull = mls::qzSymbol("null");

// ICU's rule-set tag of its numbering systems (roman among them).
constexpr int kNumberingSystemRules = 3;

}  // namespace

// ---- ListStyleAbstract ----------------------------------------------------------------------

ListStyleAbstract::ListStyleAbstract(std::string_view markerTemplate) {
    const size_t at = markerTemplate.find(kMarkerPlaceholder);
    // A template without the placeholder is not copied at all, so its text does not reach the
    // marker.
    if (at == std::string_view::npos) return;
    copyAffix(prefix_, markerTemplate.substr(0, at));
    // The split is at the first placeholder: "(&#) " gives "(" and ") ". A second one would stay
    // in the suffix as plain text.
    copyAffix(suffix_, markerTemplate.substr(at + kMarkerPlaceholder.size()));
}

ListStyleAbstract::~ListStyleAbstract() = default;

void ListStyleAbstract::append(std::string_view bytes) {
    // The length never passes kMaxText, so the room cannot be negative, and the buffer must hold
    // one more byte for the terminator. Text that does not fit is shortened at a character
    // boundary without notice.
    const size_t room = static_cast<size_t>(kMaxText - length_);
    const size_t n = markerCutAtCharacter(bytes, room);
    std::memcpy(text_ + length_, bytes.data(), n);
    length_ += static_cast<int>(n);
    text_[length_] = '\0';
}

void ListStyleAbstract::appendCodePoint(uint32_t codePoint) {
    append(markerUtf8(codePoint));
}

void ListStyleAbstract::clearText() {
    length_ = 0;
    text_[0] = '\0';
}

std::shared_ptr<ListStyleAbstract> ListStyleAbstract::create(qzsdk::SymbolID listStyle, int number,
                                                             std::string_view markerTemplate) {
    // Roman and alphabetic systems have no sign for zero, and negative numbers have no customary
    // form there.
    const bool counted = listStyle == kMarkerRomanLower || listStyle == kMarkerRomanUpper ||
                         listStyle == kMarkerAlphaLower || listStyle == kMarkerAlphaUpper;
    // Falls back to decimal digits, so an alphabetic list at 0 shows "0" and a roman one at -3
    // shows "-3", each inside the template's prefix and suffix.
    if (counted && number <= 0) return std::make_shared<ListStyleNumeric>(number, markerTemplate);
    switch (listStyle) {
        case kMarkerNumeric:
            return std::make_shared<ListStyleNumeric>(number, markerTemplate);
        case kMarkerRomanLower:
        case kMarkerRomanUpper:
            return std::make_shared<ListStyleRoman>(number, markerTemplate,
                                                    listStyle == kMarkerRomanLower);
        case kMarkerAlphaLower:
        case kMarkerAlphaUpper:
            return std::make_shared<ListStyleAlpha>(number, markerTemplate,
                                                    listStyle == kMarkerAlphaLower);
        case kMarkerArabicIndic:
            return std::make_shared<ListStyleArabicIndic>(number, markerTemplate);
        case kMarkerPersian:
            return std::make_shared<ListStylePersian>(number, markerTemplate);
        case kMarkerDisc:
            // Bullets take no number; their one code point is written between the affixes.
            return std::make_shared<ListStyleUnicode>(markerTemplate, 0x2022);
        case kMarkerSquare:
            return std::make_shared<ListStyleUnicode>(markerTemplate, 0x25FE);
        case kMarkerCircle:
            return std::make_shared<ListStyleUnicode>(markerTemplate, 0x25E6);
        case kMarkerImage:
            return std::make_shared<ListStyleImage>(markerTemplate);
        case kMarkerNone:
            return std::make_shared<ListStyleNone>(markerTemplate);
        default:
            // Callers must be ready for a null result when the style has no formatter here.
            return nullptr;
    }
}

// ---- bullets, images, none ------------------------------------------------------------------

ListStyleUnicode::ListStyleUnicode(std::string_view markerTemplate, uint32_t codePoint)
    : ListStyleAbstract(markerTemplate) {
    // The complete marker text is built during construction, and the order of these calls is the
    // order of the output.
    appendPrefix();
    appendCodePoint(codePoint);
    appendSuffix();
}
ListStyleUnicode::~ListStyleUnicode() = default;

ListStyleImage::ListStyleImage(std::string_view markerTemplate)
    : ListStyleAbstract(markerTemplate) {
    // No counter goes between the affixes, so the template "&# " leaves a single space as the
    // text.
    appendPrefix();
    appendSuffix();
}
ListStyleImage::~ListStyleImage() = default;

ListStyleNone::ListStyleNone(std::string_view markerTemplate) : ListStyleAbstract(markerTemplate) {
    appendPrefix();
    appendSuffix();
}
ListStyleNone::~ListStyleNone() = default;

// ---- ordered styles -------------------------------------------------------------------------

ListStyleOrderedAbstract::ListStyleOrderedAbstract(int base, int number,
                                                   std::string_view markerTemplate,
                                                   uint32_t firstCodePoint,
                                                   const std::vector<uint32_t>* symbols,
                                                   bool bijective)
    : ListStyleAbstract(markerTemplate),
      base_(base),
      magnitude_(number < 0 ? -static_cast<int64_t>(number) : number),
      bijective_(bijective),
      firstCodePoint_(firstCodePoint),
      negative_(number < 0) {
    // The digits come either from a run of consecutive code points or from a symbol table. A first
    // code point other than 0 takes precedence over the table.
    const bool hasSymbols = firstCodePoint != 0 || (symbols && !symbols->empty());
    // Base 1 and below have no positional digits (and no end to the digit loop); a bijective
    // system has no digit for 0.
    writable_ = hasSymbols && base >= 2 && !(bijective && magnitude_ == 0) &&
                (firstCodePoint != 0 || static_cast<size_t>(base) <= symbols->size());
    // An unwritable number adds no text, not even the prefix and suffix. This happens for 0 in a
    // bijective counter and for an empty symbol table.
    if (!writable_) return;
    // Relies on the base, magnitude and bijective flag set in the initialiser list.
    computeDigits();
    appendPrefix();
    // The sign stands inside the prefix: -5 with the template "(&#)" gives "(-5)".
    if (negative_ && hasRoom()) append("-");
    for (int d : digits_) {
        // The index stays inside the table, because each digit is below the base and the check
        // above made sure that the table has at least that many symbols.
        appendCodePoint(firstCodePoint_ != 0 ? firstCodePoint_ + static_cast<uint32_t>(d)
                                             : (*symbols)[static_cast<size_t>(d)]);
    }
    appendSuffix();
}

ListStyleOrderedAbstract::ListStyleOrderedAbstract(int base, int number,
                                                   std::string_view markerTemplate,
                                                   uint32_t firstCodePoint, bool bijective)
    : ListStyleOrderedAbstract(base, number, markerTemplate, firstCodePoint, nullptr, bijective) {}

ListStyleOrderedAbstract::ListStyleOrderedAbstract(int number, std::string_view markerTemplate,
                                                   const std::vector<uint32_t>& symbols,
                                                   bool bijective)
    : ListStyleOrderedAbstract(static_cast<int>(symbols.size()), number, markerTemplate, 0,
                               &symbols, bijective) {}

ListStyleOrderedAbstract::~ListStyleOrderedAbstract() = default;

void ListStyleOrderedAbstract::computeDigits() {
    // In a bijective system digits count from 1, so one is taken off before each division to get
    // an index starting at 0.
    const int64_t j = bijective_ ? 1 : 0;
    // The magnitude is kept in 64 bits because that of the smallest int does not fit in an int.
    int64_t m = magnitude_;
    // The body runs at least once, so 0 in a positional system still yields one digit.
    do {
        const int64_t d = (m - j) % base_;
        digits_.push_back(static_cast<int>(d));
        // For 28 in base 26, bijective: d is 27 % 26 = 1 and m becomes (28 - 1 - 1) / 26 = 1; then
        // d is 0 and m is 0. Reversed, the digits 0 and 1 write "ab".
        m = (m - j - d) / base_;
    } while (m != 0);
    // The loop yields the lowest digit first, while the marker is written from the highest.
    std::reverse(digits_.begin(), digits_.end());
}

// The ten digits follow one another from 0x30, so a digit is added to that code point; the next
// two classes differ from this one in the starting point alone.
ListStyleNumeric::ListStyleNumeric(int number, std::string_view markerTemplate)
    : ListStyleOrderedAbstract(10, number, markerTemplate, 0x30, false) {}
ListStyleNumeric::~ListStyleNumeric() = default;

ListStyleArabicIndic::ListStyleArabicIndic(int number, std::string_view markerTemplate)
    : ListStyleOrderedAbstract(10, number, markerTemplate, 0x660, false) {}
ListStyleArabicIndic::~ListStyleArabicIndic() = default;

ListStylePersian::ListStylePersian(int number, std::string_view markerTemplate)
    : ListStyleOrderedAbstract(10, number, markerTemplate, 0x6F0, false) {}
ListStylePersian::~ListStylePersian() = default;

// Bijective base 26 runs from "z" at 26 to "aa" at 27. Constructed directly with 0, this leaves
// the text empty, whereas create switches to decimal digits first.
ListStyleAlpha::ListStyleAlpha(int number, std::string_view markerTemplate, bool lowerCase)
    : ListStyleOrderedAbstract(26, number, markerTemplate, lowerCase ? 0x61 : 0x41, true) {}
ListStyleAlpha::~ListStyleAlpha() = default;

// An unknown counter type gives an empty table, hence base 0, and the base class then leaves the
// marker without text.
ListStyleCustomCounter::ListStyleCustomCounter(int number, std::string_view markerTemplate,
                                               int counterType)
    : ListStyleOrderedAbstract(number, markerTemplate, counterSymbols(counterType),
                               isCounterBijective(counterType)) {}
ListStyleCustomCounter::~ListStyleCustomCounter() = default;

const std::vector<uint32_t>& ListStyleCustomCounter::counterSymbols(int counterType) {
    // Decoded once, on the first call. The tables must be static because the constructor passes on
    // a reference to them, and the base class reads the symbols through it.
    static const std::array<std::vector<uint32_t>, kCounterTables.size()> tables = [] {
        std::array<std::vector<uint32_t>, kCounterTables.size()> out;
        for (size_t i = 0; i < kCounterTables.size(); ++i) {
            out[i] = counterCodePoints(kCounterTables[i].symbols);
        }
        return out;
    }();
    // Static as well, so that the reference returned for an unknown type stays valid.
    static const std::vector<uint32_t> none;
    if (counterType < 0 || static_cast<size_t>(counterType) >= tables.size()) return none;
    return tables[static_cast<size_t>(counterType)];
}

bool ListStyleCustomCounter::isCounterBijective(int counterType) {
    // Uses the same range as counterSymbols, so the symbols and the flag come from the same entry.
    if (counterType < 0 || static_cast<size_t>(counterType) >= kCounterTables.size()) return false;
    return kCounterTables[static_cast<size_t>(counterType)].bijective;
}

// ---- rule-based styles ----------------------------------------------------------------------

ListStyleRuleBased::ListStyleRuleBased(int number, std::string_view markerTemplate,
                                       const char* localeName, int ruleSetTag,
                                       const char* ruleSetName)
    : ListStyleAbstract(markerTemplate) {
    appendPrefix();
    UErrorCode status = U_ZERO_ERROR;
    icu::RuleBasedNumberFormat format(static_cast<icu::URBNFRuleSetTag>(ruleSetTag),
                                      icu::Locale(localeName), status);
    // Kept apart from the later status, since choosing the rule set may fail on a format that is
    // itself usable.
    const bool made = U_SUCCESS(status);
    if (made) format.setDefaultRuleSet(icu::UnicodeString(ruleSetName), status);
    // ICU answers a warning (the default locale's rules in use) on success; only a failure
    // counts. Without a rule set selected the format's default rules write the number.
    if (U_FAILURE(status)) {
        logContentError("ICU Error: %d number format not supported\n", static_cast<int>(status));
    }
    // Stays empty if the format could not be made; the marker then consists of the prefix and
    // suffix.
    icu::UnicodeString formatted;
    if (made) format.format(static_cast<int32_t>(number), formatted);
    std::string utf8;
    formatted.toUTF8String(utf8);
    // ICU works in UTF-16 while the marker buffer holds UTF-8, so the text is converted first and
    // then shortened by append if it is too long.
    append(utf8);
    appendSuffix();
}
ListStyleRuleBased::~ListStyleRuleBased() = default;

// The locale is fixed to English, so the document's language does not affect the result. With the
// template "&#. ", 4 gives "iv. " in lower case.
ListStyleRoman::ListStyleRoman(int number, std::string_view markerTemplate, bool lowerCase)
    : ListStyleRuleBased(number, markerTemplate, icu::Locale::getEnglish().getName(),
                         kNumberingSystemRules, lowerCase ? "%roman-lower" : "%roman-upper") {}
ListStyleRoman::~ListStyleRoman() = default;

// ---- helpers of the list containers ---------------------------------------------------------

std::string_view defaultMarkerTemplate(qzsdk::SymbolID listStyle) {
    // Bullets and images are followed by a space, ordered styles by a period and a space, so a
    // numeric 3 reads "3. ".
    switch (listStyle) {
        case kMarkerImage:
        case kMarkerDisc:
        case kMarkerSquare:
        case kMarkerCircle:
        case kMarkerNull:
            return "&# ";
        case kMarkerNumeric:
        case kMarkerRomanLower:
        case kMarkerRomanUpper:
        case kMarkerAlphaLower:
        case kMarkerAlphaUpper:
        case kMarkerArabicIndic:
        case kMarkerPersian:
            return "&#. ";
        default:
            // Other styles, none among them, get no text around the counter.
            return "&#";
    }
}

// A rough width from the style alone; the number itself plays no part. At size 10, numeric markers
// get 20, roman ones 48 for their longer strings, and the rest 10.
float estimateMarkerWidth(qzsdk::SymbolID listStyle, float size) {
    if (listStyle == kMarkerNumeric) return size * 2.0f;
    if (listStyle == kMarkerRomanLower || listStyle == kMarkerRomanUpper) return size * 4.8f;
    return size;
}

}  // namespace qz
