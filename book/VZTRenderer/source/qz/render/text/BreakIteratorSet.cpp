// Break analysis of a paragraph's character entries: single white space, word boundaries from
// the book or the word iterator, line-break opportunities from the line iterator corrected by
// the Chinese and Japanese prohibitions and the number, pair, quotation and run rules; and the
// pool of iterator sets.
#include "qz/render/text/BreakIteratorSet.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/rbbi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/EntryText.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/TextSymbols.h"
#include "qz/tables/Language.h"

namespace qz {

namespace {

using Table = std::initializer_list<uint32_t>;

// Linear search, which is enough for tables this short; kNone is in none of them, so a missing
// neighbour tests false.
bool inTable(Table table, uint32_t c) {
    return std::find(table.begin(), table.end(), c) != table.end();
}

// Tested on both sides of a boundary by numberRule: a separator holds on to a following digit and
// a digit to a following separator.
constexpr Table kInfixSeparators = {0x002C, 0x002E, 0x003A, 0x003B, 0x037E, 0x0589, 0x060C,
                                    0x060D, 0x07F8, 0x2044, 0xFE10, 0xFE13, 0xFE14, 0x002F};
// Looked up only for the character after a digit, so "5%" stays together while "%5" is not held by
// this table.
constexpr Table kPostfixSigns = {0x0025, 0x00A2, 0x00B0, 0x060B, 0x066A, 0x2030, 0x2031,
                                 0x2032, 0x2033, 0x2034, 0x2035, 0x2036, 0x2037, 0x20A7,
                                 0x2103, 0x2109, 0xFDFC, 0xFE6A, 0xFF05, 0xFFE0};
// Ordered pairs: 0x3033 followed by 0x3035 is kept together, the reverse order is not listed. An
// entry whose first member is ASCII would also need the early return in isInseparable changed.
constexpr std::pair<uint32_t, uint32_t> kInseparablePairs[] = {
    {0x2014, 0x2014}, {0x2025, 0x2025}, {0x2026, 0x2026}, {0x3033, 0x3035},
    {0x3034, 0x3035}, {0x2500, 0x2500}, {0xFE30, 0xFE30}, {0xFE31, 0xFE31}};

// Applies to Chinese and Japanese alike; the Japanese tables below only add to it.
constexpr Table kNoStartCJ = {
    0x0021, 0x0029, 0x002C, 0x002D, 0x002E, 0x002F, 0x003A, 0x003B, 0x003E, 0x003F, 0x005D,
    0x007D, 0x007E, 0x00B7, 0x2013, 0x2014, 0x2019, 0x201D, 0x2022, 0x2027, 0x203C, 0x2047,
    0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x30FB, 0xFF01,
    0xFF09, 0xFF0C, 0xFF0E, 0xFF0F, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF5E};
constexpr Table kNoStartJapanese = {
    0x0022, 0x00BB, 0x2010, 0x2048, 0x2049, 0x2986, 0x3005, 0x3019, 0x301C, 0x301F, 0x303B,
    0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x3095,
    0x3096, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE,
    0x30F5, 0x30F6, 0x309D, 0x309E, 0x30A0, 0x30FC, 0x30FD, 0x30FE, 0xFF60};
// Consulted only when the previous character is a decimal digit, so these signs may start a line
// after other text.
constexpr Table kNoStartAfterDigitJapanese = {
    0x0025, 0x00A2, 0x00B0, 0x2030, 0x2032, 0x2033, 0x2103, 0x2113, 0x3303, 0x330D, 0x3314,
    0x3318, 0x3322, 0x3323, 0x3326, 0x3327, 0x332B, 0x3336, 0x333B, 0x3349, 0x334A, 0x334D,
    0x3351, 0x3357, 0x338E, 0x338F, 0x339C, 0x339D, 0x339E, 0x33A1, 0x33C4, 0x33CB};
constexpr Table kNoEndCJ = {0x0028, 0x002F, 0x003C, 0x005B, 0x007B, 0x2018, 0x201C, 0x3008, 0x300A,
                            0x300C, 0x300E, 0x3010, 0x3014, 0x3016, 0xFF08, 0xFF3B, 0xFF5B};
constexpr Table kNoEndJapanese = {0x0022, 0x00AB, 0x2985, 0x3018, 0x301D, 0xFF5F};
// The mirror case for line ends: these signs are held only to a decimal digit that follows them.
constexpr Table kNoEndBeforeDigitJapanese = {0x0023, 0x0024, 0x00A3, 0x00A5, 0x20AC, 0x2116};

constexpr uint32_t kNone = 0xFFFFFFFF;  // no neighbouring character
constexpr uint32_t kSoftHyphen = 0x00AD;
// Replaces characters only in the copy made by lineBreakText; the paragraph's own entries keep
// their code points.
constexpr uint32_t kBreakAllStandIn = 0x5B57;

// kNone is ruled out first because it is no code point to ask ICU about.
bool isDecimalDigit(uint32_t c) {
    return c != kNone && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isChinese(uint8_t code) {
    return Language::isChineseCode(code);
}

bool isJapanese(uint8_t code) {
    return code == Language::kJapanese;
}

bool isInseparable(uint32_t first, uint32_t second) {
    if (first < 0x80) return false;  // every pair opens outside ASCII
    for (const auto& [a, b] : kInseparablePairs) {
        if (a == first && b == second) return true;
    }
    return false;
}

// The ASCII members of a table, looked up at once.
constexpr std::array<bool, 0x80> asciiMembersOf(Table table) {
    // Runs at compile time for the two arrays below; members at 0x80 and above are left out and
    // must be found through inTable.
    std::array<bool, 0x80> members{};
    for (uint32_t c : table) {
        if (c < 0x80) members[c] = true;
    }
    return members;
}

constexpr std::array<bool, 0x80> kAsciiInfixSeparators = asciiMembersOf(kInfixSeparators);
constexpr std::array<bool, 0x80> kAsciiPostfixSigns = asciiMembersOf(kPostfixSigns);

// The tables' and the digit test's answers, ASCII first.
bool isInfixSeparator(uint32_t c) {
    return c < 0x80 ? kAsciiInfixSeparators[c] : inTable(kInfixSeparators, c);
}

bool isPostfixSign(uint32_t c) {
    return c < 0x80 ? kAsciiPostfixSigns[c] : inTable(kPostfixSigns, c);
}

// Despite the name, kNone gives false: it is not below 0x80, and isDecimalDigit rejects it.
bool isDigitOrNone(uint32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return isDecimalDigit(c);
}

// h stands before the boundary and l after it; true means the number would be split there. "3"
// before "%" and "," before "5" give true, "%" before "3" and "," before "%" give false. With no
// following character the answer is false.
bool numberRule(uint32_t h, uint32_t l) {
    if (isInfixSeparator(h)) return isInfixSeparator(l) || isDigitOrNone(l);
    if (isDigitOrNone(h)) return isDigitOrNone(l) || isInfixSeparator(l) || isPostfixSign(l);
    return false;
}

bool isLineSeparatorCharacter(uint32_t c) {
    return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// Indexes outside the array give kNone, so callers may look one past the end without a check of
// their own.
uint32_t codeAt(const UnicodeEntryArray& entries, int64_t i) {
    return i >= 0 && i < static_cast<int64_t>(entries.size()) ? entries[i].codePoint : kNone;
}

// The Chinese quotation rule over the characters [first, end).
void applyQuotationRule(UnicodeEntryArray& entries, uint8_t code, int32_t first, int32_t end) {
    // The rule looks at three neighbours x, y, z, so shorter stretches have nothing to test.
    if (!isChinese(code) || end - first < 3) return;
    const int32_t last = end - 1;
    // y is never the first or last character of the stretch: with first 0 and end 4, i takes 0 and
    // 1, y is entry 1 or 2, and z stops at entry 3.
    for (int32_t i = first; i + 1 < last; ++i) {
        const uint32_t x = entries[i].codePoint, y = entries[i + 1].codePoint;
        const uint32_t z = entries[i + 2].codePoint;
        // Before an opening mark the break belongs to x, the character ahead of it. In "A“字" entry
        // 0 gets the flag, because "A" may end a line.
        if (y == 0x201C || y == 0x300A) {
            if (!mayNotEndLine(code, x, y)) entries[i].flags |= kBreakAllowed;
        } else if (y == 0x201D || y == 0x300B) {
            // After a closing mark the break goes on the mark itself, unless z is a character that
            // may not start a line.
            if (!mayNotStartLine(code, z, y)) entries[i + 1].flags |= kBreakAllowed;
        } else if (y == 0x2026) {
            // A break is allowed before the first ellipsis only; testing x keeps a row of them
            // whole.
            if (!mayNotEndLine(code, x, y) && x != 0x2026) entries[i].flags |= kBreakAllowed;
        } else if (y == 0xFF08) {
            if (isDecimalDigit(x) || u_isalpha(static_cast<UChar32>(x))) {
                entries[i].flags |= kBreakAllowed;
            }
        }
    }
}

// The code points the line iterator reads: break_all runs (but for their last character) have
// their letters, digits and complex-context characters read as an ideograph.
UnicodeEntryArray lineBreakText(const UnicodeEntryArray& entries, std::span<const BreakRun> runs) {
    // Only code points are copied. The array keeps the length of the entries, so the boundaries
    // found in it index the real entries directly.
    UnicodeEntryArray text(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) text[i].codePoint = entries[i].codePoint;
    const int64_t n = static_cast<int64_t>(entries.size());
    for (const BreakRun& run : runs) {
        if (!run.breakAll) continue;
        const int64_t first = std::max<int64_t>(run.firstChar, 0);
        // lastChar is inclusive, so using it as the end leaves the run's last character as it is.
        // A run 0..4 changes entries 0 to 3, and the break after entry 4 is judged on the real
        // character; a run of one character changes nothing.
        const int64_t end = std::min<int64_t>(run.lastChar, n);
        for (int64_t i = first; i < end; ++i) {
            const auto lb = static_cast<ULineBreak>(
                u_getIntPropertyValue(static_cast<UChar32>(text[i].codePoint), UCHAR_LINE_BREAK));
            if (lb == U_LB_ALPHABETIC || lb == U_LB_NUMERIC || lb == U_LB_COMPLEX_CONTEXT) {
                text[i].codePoint = kBreakAllStandIn;
            }
        }
    }
    return text;
}

// A null tag becomes the empty string, since a std::string cannot be built from null; the result
// is the key of the verdicts in plainWalkAgrees.
std::string tagOf(const Language& language) {
    const char* tag = language.getTag();
    return tag != nullptr ? std::string(tag) : std::string();
}

// A tag that ICU cannot turn into a locale falls back to the root locale, so iterators can still
// be created with general rules.
icu::Locale localeOf(const Language& language) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(language.getTag(), status);
    return U_SUCCESS(status) ? locale : icu::Locale::getRoot();
}

// Runs the iterator over the entries; the iterator lets go of them before returning.
template <typename Visit>
void iterate(icu::BreakIterator& iterator, const UnicodeEntryArray& entries, Visit visit) {
    UText* text = openEntryText(entries.data(), static_cast<int32_t>(entries.size()));
    // Without a text the visitor is not called, so the entries simply get no marks from this
    // iterator.
    if (text == nullptr) return;
    UErrorCode status = U_ZERO_ERROR;
    iterator.setText(text, status);
    // The iterator works on its own shallow clone of the UText, so this handle can be closed
    // before the visit. The entries are not copied and must stay in place until the visit ends.
    utext_close(text);
    if (U_SUCCESS(status)) visit(iterator);
    iterator.setText(icu::UnicodeString());
}

// Marks the words between boundaries: next(c) gives each boundary after first in turn.
template <typename Next>
void markWordList(UnicodeEntryArray& entries, int32_t first, Next next) {
    int32_t b = first;
    // Each stretch [b, c) counts as a word, spaces included. For "hello world", boundaries 5, 6
    // and 11 after first 0 mark the pairs 0/4, 5/5 and 6/10.
    for (int32_t c = 0; next(c);) {
        // A boundary that does not move forward or lies past the end marks nothing, which keeps c
        // - 1 and b inside the array.
        if (c > b && c <= static_cast<int32_t>(entries.size())) {
            entries[b].flags |= kWordStart;
            entries[c - 1].flags |= kWordEnd;
        }
        b = c;
    }
}

// Marks the line breaks between boundaries, corrected by the language's prohibitions and the
// number, pair and quotation rules: next(c, status) gives each boundary after first in turn
// with the line iterator's rule status.
template <typename Next>
void markLineBreakList(UnicodeEntryArray& entries, uint8_t code, int32_t first, Next next) {
    const int32_t n = static_cast<int32_t>(entries.size());
    // b is the last boundary accepted as a break. Rejected ones leave it alone, so the quotation
    // rule later sees the whole stretch since that break.
    int32_t b = first;
    int32_t c = 0;
    int32_t status = 0;
    while (next(c, status)) {
        if (c <= b || c > n) continue;
        // Hard breaks and the end of the text skip the prohibitions below, so the last entry gets
        // its mandatory flag even when it is a character that may not end a line.
        const bool required = (status >= UBRK_LINE_HARD && status <= 200) || c == n;
        // h is the character the break would follow and l the one that would start the next line;
        // at the end of the text l is kNone.
        const uint32_t h = entries[c - 1].codePoint;
        const uint32_t l = codeAt(entries, c);
        // Refuses a break after a soft hyphen, before a character that may not start a line, after
        // one that may not end it, and inside an inseparable pair. The stretch is left open,
        // without running the quotation rule yet.
        if (!required && (h == kSoftHyphen || mayNotStartLine(code, l, h) ||
                          (c != n && mayNotEndLine(code, h, l)) || isInseparable(h, l))) {
            continue;
        }
        uint16_t flag = kBreakAllowed;
        // Looking at the character itself matters for the plain-text walk, which passes status 0:
        // its forced breaks inside the text are recognised only here.
        if (required || isLineSeparatorCharacter(h)) {
            flag = kBreakAllowed | kBreakMandatory;
        } else if (c != n && numberRule(h, l) && h != 0x0020) {
            // The boundary falls inside a number, as between "." and "5" in "3.5", so it is not
            // marked and b stays. The quotation rule still runs on the characters seen so far.
            applyQuotationRule(entries, code, b, c);
            continue;
        }
        // A break is stored on the character before it: a boundary at 6 sets the flags of entry 5.
        entries[c - 1].flags |= flag;
        applyQuotationRule(entries, code, b, c);
        b = c;
    }
}

// White space as ICU's White_Space property has it, ASCII answered at once.
bool isBreakWhiteSpace(uint32_t c) {
    if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// Whether the plain-text walk agrees with the iterators made for the language tag; worked out
// once per tag.
bool plainWalkAgrees(const std::string& tag, icu::BreakIterator& words, icu::BreakIterator& lines) {
    static std::mutex mutex;
    static std::map<std::string, bool> verdicts;
    // The lock is held through the comparison too, so two threads that meet a new tag cannot both
    // work it out. Later sets take over the verdict reached with the first pair of iterators for
    // that tag.
    std::lock_guard<std::mutex> lock(mutex);
    const auto known = verdicts.find(tag);
    if (known != verdicts.end()) return known->second;
    const bool agrees = PlainTextBreaks::agreesWith(words, lines);
    verdicts.emplace(tag, agrees);
    return agrees;
}

// The mutex guards the deque only. A set taken out belongs to its holder and is used without the
// lock.
struct Pool {
    std::mutex mutex;
    std::deque<std::unique_ptr<BreakIteratorSet>> sets;
};

// Allocated once and not deleted, so no static destructor can remove the pool while code still
// runs at exit; destroyPool empties it instead.
Pool& pool() {
    static Pool* instance = new Pool;
    return *instance;
}

}  // namespace

BreakRun breakRunOf(const TextRun& run) {
    static constexpr qzsdk::SymbolID kWordBreak = qzsdk::qzSymbol("word_break");
    static constexpr qzsdk::SymbolID kBreakAll = qzsdk::qzSymbol("break_all");
    BreakRun out;
    out.firstChar = run.firstChar;
    out.lastChar = run.lastChar;
    out.note = run.isNoteDisplay != 0;
    // A run without a style keeps the defaults: no break_all and baseline 0, which
    // markRunBoundaries treats as normal.
    if (run.style) {
        const qzsdk::PropertyValue wordBreak = run.style->getProperty(kWordBreak);
        // The type is checked before the payload, so a value that is not a symbol cannot be
        // mistaken for break_all.
        out.breakAll = wordBreak.isSymbol() && wordBreak.getPayload() == kBreakAll;
        const qzsdk::PropertyValue baseline = run.style->getProperty(textsym::kBaselineStyle);
        if (baseline.isSymbol()) out.baselineStyle = baseline.getPayload();
    }
    return out;
}

namespace {

// Numbers and symbols share kind 2 with the default and differ only in being word characters: "A"
// gives {true, 0}, "+" gives {true, 2} and "-" gives {false, 2}.
CharKind kindOfCategory(int8_t category) {
    switch (category) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
            return {true, 0};
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_COMBINING_SPACING_MARK:
            return {false, 1};
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL:
            return {true, 2};
        default:
            return {false, 2};
    }
}

// The kinds of ASCII, read from the general categories once.
struct AsciiKinds {
    CharKind kinds[0x80];
    AsciiKinds() {
        for (uint32_t c = 0; c < 0x80; ++c) {
            kinds[c] = kindOfCategory(u_charType(static_cast<UChar32>(c)));
        }
    }
};

}  // namespace

// The ASCII table is built on the first call; initialisation of a local static is thread-safe, and
// the table is only read afterwards.
CharKind charKind(uint32_t codePoint) {
    static const AsciiKinds ascii;
    if (codePoint < 0x80) return ascii.kinds[codePoint];
    return kindOfCategory(u_charType(static_cast<UChar32>(codePoint)));
}

// c is the candidate for the line start and previous the character before it, which matters only
// for Japanese after a digit: "5" followed by 0x2103 gives true in Japanese and false in Chinese.
// kNone as previous counts as no digit.
bool mayNotStartLine(uint8_t code, uint32_t c, uint32_t previous) {
    if (c == kNone) return false;
    const bool japanese = isJapanese(code);
    if (!japanese && !isChinese(code)) return false;
    if (inTable(kNoStartCJ, c)) return true;
    if (!japanese) return false;
    if (inTable(kNoStartJapanese, c) || (c >= 0x31F0 && c <= 0x31FF)) return true;
    return isDecimalDigit(previous) && inTable(kNoStartAfterDigitJapanese, c);
}

// The mirror of mayNotStartLine: c would end the line and next would follow. In Japanese "$"
// before "5" gives true and "$" before "A" false.
bool mayNotEndLine(uint8_t code, uint32_t c, uint32_t next) {
    if (c == kNone) return false;
    const bool japanese = isJapanese(code);
    if (!japanese && !isChinese(code)) return false;
    if (inTable(kNoEndCJ, c)) return true;
    if (!japanese) return false;
    if (inTable(kNoEndJapanese, c)) return true;
    return isDecimalDigit(next) && inTable(kNoEndBeforeDigitJapanese, c);
}

// Keeps a pointer to the language, not a copy, so the record must outlive the set, including its
// time in the pool.
BreakIteratorSet::BreakIteratorSet(const Language& language) : language_(&language) {
    const icu::Locale locale = localeOf(language);
    UErrorCode status = U_ZERO_ERROR;
    characters_.reset(icu::BreakIterator::createCharacterInstance(locale, status));
    // The status is cleared before each creation, because ICU does nothing when handed a failed
    // one. One iterator that cannot be made is left null without costing the others.
    status = U_ZERO_ERROR;
    words_.reset(icu::BreakIterator::createWordInstance(locale, status));
    status = U_ZERO_ERROR;
    lines_.reset(icu::BreakIterator::createLineInstance(locale, status));
    // The null tests come first because the comparison dereferences both iterators. The character
    // iterator plays no part in the plain walk.
    plainAgrees_ = words_ && lines_ && plainWalkAgrees(tagOf(language), *words_, *lines_);
}

// Defined here, where brkiter.h is included: deleting the iterators needs the complete type, which
// the header only forward-declares.
BreakIteratorSet::~BreakIteratorSet() = default;

void BreakIteratorSet::analyze(UnicodeEntryArray& entries, const text::InputParagraph* paragraph,
                               std::span<const BreakRun> runs, bool forceWordIterator,
                               bool perCharacterBases) {
    std::vector<std::pair<uint32_t, uint32_t>> words;
    // A result of 0 means the list was obtained. Otherwise null is passed on, and the overload
    // below finds the words itself; with forceWordIterator the paragraph is not asked at all.
    const bool listed =
        !forceWordIterator && paragraph != nullptr && paragraph->getWordBoundaryList(words) == 0;
    analyze(entries, listed ? &words : nullptr, runs, forceWordIterator, perCharacterBases);
}

void BreakIteratorSet::analyze(UnicodeEntryArray& entries,
                               const std::vector<std::pair<uint32_t, uint32_t>>* wordList,
                               std::span<const BreakRun> runs, bool forceWordIterator,
                               bool perCharacterBases) {
    // Reads the cluster flags, so the entries must have their grapheme clusters marked before
    // analyze is called.
    markSingleWhiteSpace(entries);
    // A list with an invalid pair gives false, and the words are then found as if there were no
    // list, on top of the marks already made.
    const bool listed =
        !forceWordIterator && wordList != nullptr && markListedWords(entries, *wordList);
    // Plain text is broken in one walk; a break_all run reads its letters as ideographs, which
    // the walk leaves to the line iterator.
    const bool plain =
        plainAgrees_ && !entries.empty() &&
        std::none_of(runs.begin(), runs.end(), [](const BreakRun& r) { return r.breakAll; }) &&
        plain_.find(entries, !listed);
    if (plain) {
        // The word boundaries are read only when no list was applied, the same condition that was
        // passed to find.
        if (!listed) markWordBoundaries(entries, plain_.wordBoundaries());
        markPlainLineBreaks(entries, runs, plain_.lineBreaks());
    } else {
        if (!listed) markIteratorWords(entries);
        markLineBreaks(entries, runs);
    }
    if (perCharacterBases) markPerCharacterBases(entries);
}

void BreakIteratorSet::markSingleWhiteSpace(UnicodeEntryArray& entries) {
    for (UnicodeEntry& e : entries) {
        // Both flags on one entry mean a cluster of one character. A carriage return joined with a
        // line feed, or a space carrying a combining mark, is therefore left unmarked.
        if (e.has(kClusterStart) && e.has(kClusterEnd) && isBreakWhiteSpace(e.codePoint)) {
            e.flags |= kSingleWhiteSpace;
        }
    }
}

bool BreakIteratorSet::markListedWords(UnicodeEntryArray& entries,
                                       const std::vector<std::pair<uint32_t, uint32_t>>& words) {
    const uint64_t count = entries.size();
    // One past the end of the previous listed word, and so the start of a possible gap.
    uint64_t e = 0;
    for (const auto& [s, n] : words) {
        // Computed in 64 bits so that a large start plus length cannot wrap round to a valid
        // index. A length of 0 at start 0 does wrap, but the n < 1 test rejects it.
        const uint64_t last = static_cast<uint64_t>(s) + n - 1;
        if (n < 1 || s >= count || last >= count) {
            std::fprintf(stderr,
                         "QZ-ERROR:   Invalid word boundaries in content, %lld:%lld is greater "
                         "than the length of the unicode array - %zu\n",
                         static_cast<long long>(s), static_cast<long long>(last),
                         static_cast<size_t>(count));
            return false;
        }
        // A pair that starts before the end of the previous one leaves no gap to mark.
        if (s > e) {
            // The gap [e, s) becomes a word of its own. With the pairs (0, 5) and (6, 5) entry 5
            // is both start and end, between the words 0/4 and 6/10.
            entries[e].flags |= kWordStart;
            entries[s - 1].flags |= kWordEnd;
        }
        entries[s].flags |= kWordStart;
        entries[last].flags |= kWordEnd;
        e = last + 1;
    }
    // An empty list also ends here: it counts as applied, and the word iterator is not used.
    return true;
}

void BreakIteratorSet::markIteratorWords(UnicodeEntryArray& entries) {
    // Without a word iterator the entries keep whatever word marks they have.
    if (!words_ || entries.empty()) return;
    iterate(*words_, entries, [&](icu::BreakIterator& it) {
        markWordList(entries, it.first(), [&](int32_t& c) {
            c = it.next();
            return c != icu::BreakIterator::DONE;
        });
    });
}

// The first word starts at 0, so the vector need only hold the boundaries after it.
void BreakIteratorSet::markWordBoundaries(UnicodeEntryArray& entries,
                                          const std::vector<int32_t>& boundaries) {
    size_t k = 0;
    markWordList(entries, 0, [&](int32_t& c) {
        if (k == boundaries.size()) return false;
        c = boundaries[k++];
        return true;
    });
}

void BreakIteratorSet::markLineBreaks(UnicodeEntryArray& entries, std::span<const BreakRun> runs) {
    if (!lines_ || entries.empty()) return;
    const bool breakAll =
        std::any_of(runs.begin(), runs.end(), [](const BreakRun& r) { return r.breakAll; });
    // Kept in a local of its own so that the copy outlives the iteration; without a break_all run
    // no copy is made and the entries are read directly.
    const UnicodeEntryArray substituted =
        breakAll ? lineBreakText(entries, runs) : UnicodeEntryArray();
    const UnicodeEntryArray& text = breakAll ? substituted : entries;
    const uint8_t code = language_->getCode();
    // The iterator may be reading the same entries that are being marked. This works because
    // marking changes flags only, not code points or the size of the array.
    iterate(*lines_, text, [&](icu::BreakIterator& it) {
        markLineBreakList(entries, code, it.first(), [&](int32_t& c, int32_t& status) {
            c = it.next();
            if (c == icu::BreakIterator::DONE) return false;
            status = it.getRuleStatus();
            return true;
        });
    });
    // Comes after the breaks are marked, since it may take away an allowed flag that the line
    // rules have just set.
    markRunBoundaries(entries, runs);
}

void BreakIteratorSet::markPlainLineBreaks(UnicodeEntryArray& entries,
                                           std::span<const BreakRun> runs,
                                           const std::vector<int32_t>& breaks) {
    size_t k = 0;
    markLineBreakList(entries, language_->getCode(), 0, [&](int32_t& c, int32_t& status) {
        if (k == breaks.size()) return false;
        c = breaks[k++];
        // The walk gives positions without a rule status, so forced breaks come from the separator
        // characters and the end of the text.
        status = 0;
        return true;
    });
    markRunBoundaries(entries, runs);
}

void BreakIteratorSet::markRunBoundaries(UnicodeEntryArray& entries,
                                         std::span<const BreakRun> runs) {
    const int64_t n = static_cast<int64_t>(entries.size());
    auto isNormal = [](qzsdk::SymbolID s) { return s == 0 || s == runsym::kNormal; };
    // Looks at neighbouring runs in pairs, so the runs must come in text order; with fewer than
    // two there is nothing to do.
    for (size_t i = 1; i < runs.size(); ++i) {
        const BreakRun& previous = runs[i - 1];
        const BreakRun& next = runs[i];
        // Skips runs without a usable last character, such as a default BreakRun with lastChar -1.
        if (previous.lastChar < 0 || previous.lastChar >= n) continue;
        UnicodeEntry& last = entries[previous.lastChar];
        // Allows a break after a note when ordinary text follows, but not when that text opens
        // with white space or punctuation, which would then start the line.
        if (previous.note && !next.note && next.firstChar >= 0 && next.firstChar < n) {
            const auto c = static_cast<UChar32>(entries[next.firstChar].codePoint);
            if (!u_isUWhiteSpace(c) && !u_ispunct(c)) last.flags |= kBreakAllowed;
        }
        // A forced break stays whole: it keeps its allowed flag.
        if (next.baselineStyle != previous.baselineStyle && !isNormal(next.baselineStyle) &&
            !last.has(kBreakMandatory)) {
            last.flags &= static_cast<uint16_t>(~kBreakAllowed);
        }
    }
}

void BreakIteratorSet::markPerCharacterBases(UnicodeEntryArray& entries) {
    bool inside = false;
    for (UnicodeEntry& e : entries) {
        // A group of one character carries both flags and closes at once. The end character itself
        // still counts as inside, and a group without an end runs on to the last entry.
        if (e.has(kAnnotationGroupStart) || inside) {
            inside = !e.has(kAnnotationGroupEnd);
        } else if (u_hasBinaryProperty(static_cast<UChar32>(e.codePoint), UCHAR_IDEOGRAPHIC)) {
            // Sets five flag bits together and leaves the others, including the word and break
            // marks, as they are.
            e.flags |= 0xF800;
        }
    }
}

std::unique_ptr<BreakIteratorSet> BreakIteratorSet::acquire(const Language& language) {
    {
        Pool& p = pool();
        // The lock covers only the search. It is released before a new set is built, so creating
        // ICU iterators does not hold up other threads.
        std::lock_guard<std::mutex> lock(p.mutex);
        for (auto it = p.sets.begin(); it != p.sets.end(); ++it) {
            // Matched by language code, so a pooled set may have been made from another record
            // with the same code; getLanguage then returns that earlier record.
            if ((*it)->getLanguage().getCode() == language.getCode()) {
                // Ownership moves to the caller before the emptied slot is erased, so no two
                // callers can share a set's iterators.
                std::unique_ptr<BreakIteratorSet> set = std::move(*it);
                p.sets.erase(it);
                return set;
            }
        }
    }
    return std::make_unique<BreakIteratorSet>(language);
}

void BreakIteratorSet::release(std::unique_ptr<BreakIteratorSet> set) {
    if (!set) return;
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    // acquire searches from the front, so the set released last for a language is the first to be
    // reused.
    p.sets.push_front(std::move(set));
}

void BreakIteratorSet::destroyPool() {
    std::deque<std::unique_ptr<BreakIteratorSet>> doomed;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        // Swapping under the lock and letting doomed go out of scope after it keeps the lock short
        // while the sets are deleted. Sets in use at that moment are untouched and can still be
        // released into the pool.
        doomed.swap(p.sets);
    }
}

size_t BreakIteratorSet::poolSize() {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.sets.size();
}

}  // namespace qz
