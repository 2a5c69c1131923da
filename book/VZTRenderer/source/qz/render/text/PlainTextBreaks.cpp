// Word and line boundaries of plain text in one walk: each character's word-break and
// line-break class from a small table, then the default word rules (letters, numbers and the
// punctuation joining them, spaces kept together) and line rules (no break before spaces,
// closing and infix punctuation, quotes, hyphens and ellipses; none after an opening bracket
// or a quote; breaks after spaces) over those classes.
#include "qz/render/text/PlainTextBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/ubrk.h>
#include <unicode/unistr.h>

#include <array>

namespace qz {

namespace {

// Word-break classes.
enum PlainWordClass : uint8_t {
    kWordOther,
    kWordLetter,
    kWordNumber,
    kWordSpace,
    kWordMidLetter,  // joins letters
    kWordMidNum,     // joins numbers
    kWordMidBoth,    // joins letters and numbers
};

// Line-break classes.
enum PlainLineClass : uint8_t {
    kLineAlphabetic,
    kLineNumeric,
    kLineSpace,
    kLineInfix,        // , . : ;
    kLineExclamation,  // ! ?
    kLineQuotation,
    kLineOpening,    // (
    kLineClosing,    // )
    kLineHyphen,     // -
    kLineAfter,      // en dash
    kLineBothSides,  // em dash
    kLineInseparable,
};

constexpr uint8_t kNotPlain = 0xFF;

constexpr uint8_t plainClasses(PlainWordClass w, PlainLineClass l) {
    return static_cast<uint8_t>(w << 4 | l);
}

constexpr std::array<uint8_t, 128> asciiClasses() {
    std::array<uint8_t, 128> t{};
    for (auto& v : t) v = kNotPlain;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = plainClasses(kWordLetter, kLineAlphabetic);
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = plainClasses(kWordLetter, kLineAlphabetic);
    for (int c = '0'; c <= '9'; ++c) t[c] = plainClasses(kWordNumber, kLineNumeric);
    t[' '] = plainClasses(kWordSpace, kLineSpace);
    t['.'] = plainClasses(kWordMidBoth, kLineInfix);
    t[','] = plainClasses(kWordMidNum, kLineInfix);
    t[';'] = plainClasses(kWordMidNum, kLineInfix);
    t[':'] = plainClasses(kWordOther, kLineInfix);
    t['!'] = plainClasses(kWordOther, kLineExclamation);
    t['?'] = plainClasses(kWordOther, kLineExclamation);
    t['\''] = plainClasses(kWordMidBoth, kLineQuotation);
    t['"'] = plainClasses(kWordOther, kLineQuotation);
    t['('] = plainClasses(kWordOther, kLineOpening);
    t[')'] = plainClasses(kWordOther, kLineClosing);
    t['-'] = plainClasses(kWordOther, kLineHyphen);
    return t;
}

constexpr std::array<uint8_t, 128> kAsciiClasses = asciiClasses();

uint8_t classesOf(uint32_t c) {
    if (c < 0x80) return kAsciiClasses[c];
    // Latin-1 letters (not the multiplication and division signs).
    if (c >= 0xC0 && c <= 0xFF) {
        return c == 0xD7 || c == 0xF7 ? kNotPlain : plainClasses(kWordLetter, kLineAlphabetic);
    }
    switch (c) {
        case 0x2018:
        case 0x2019:
            return plainClasses(kWordMidBoth, kLineQuotation);
        case 0x201C:
        case 0x201D:
            return plainClasses(kWordOther, kLineQuotation);
        case 0x2013:
            return plainClasses(kWordOther, kLineAfter);
        case 0x2014:
            return plainClasses(kWordOther, kLineBothSides);
        case 0x2026:
            return plainClasses(kWordOther, kLineInseparable);
        default:
            return kNotPlain;
    }
}

constexpr bool joinsLetters(uint8_t w) {
    return w == kWordMidLetter || w == kWordMidBoth;
}

constexpr bool joinsNumbers(uint8_t w) {
    return w == kWordMidNum || w == kWordMidBoth;
}

constexpr bool isLetterOrNumber(uint8_t w) {
    return w == kWordLetter || w == kWordNumber;
}

// Whether there is a word boundary before character i (0 < i < n).
constexpr bool wordBoundaryBefore(const uint8_t* w, int32_t i, int32_t n) {
    const uint8_t a = w[i - 1];
    const uint8_t b = w[i];
    if (a == kWordSpace && b == kWordSpace) return false;
    if (isLetterOrNumber(a) && isLetterOrNumber(b)) return false;
    const uint8_t after = i + 1 < n ? w[i + 1] : uint8_t{kWordOther};
    const uint8_t before = i >= 2 ? w[i - 2] : uint8_t{kWordOther};
    if (a == kWordLetter && joinsLetters(b) && after == kWordLetter) return false;
    if (before == kWordLetter && joinsLetters(a) && b == kWordLetter) return false;
    if (a == kWordNumber && joinsNumbers(b) && after == kWordNumber) return false;
    if (before == kWordNumber && joinsNumbers(a) && b == kWordNumber) return false;
    return true;
}

// Whether a line may break before character i (0 < i < n); held is the last class before i
// that is not a space (the class at i - 1 when that is no space).
constexpr bool lineBreakBefore(uint8_t a, uint8_t b, uint8_t next, uint8_t held,
                               bool brokeBeforeA) {
    switch (b) {
        case kLineSpace:
        case kLineClosing:
        case kLineExclamation:
            return false;
        case kLineInfix:
            // After a space, infix punctuation may start a number (".5").
            if (!(a == kLineSpace && next == kLineNumeric)) return false;
            break;
        default:
            break;
    }
    // Across spaces: nothing breaks after an opening bracket, a quote before an opening
    // bracket or two em dashes.
    if (held == kLineOpening) return false;
    if (held == kLineQuotation && b == kLineOpening) return false;
    if (held == kLineBothSides && b == kLineBothSides) return false;
    if (a == kLineSpace) return true;
    if (a == kLineQuotation || b == kLineQuotation) return false;
    if (b == kLineHyphen || b == kLineAfter || b == kLineInseparable) return false;
    if (b == kLineNumeric) {
        return !(a == kLineAlphabetic || a == kLineNumeric || a == kLineHyphen || a == kLineInfix ||
                 a == kLineClosing);
    }
    // A hyphen that starts a line stays with the letter after it.
    if (a == kLineHyphen && b == kLineAlphabetic && brokeBeforeA) return false;
    if (b == kLineAlphabetic) {
        return !(a == kLineAlphabetic || a == kLineNumeric || a == kLineInfix || a == kLineClosing);
    }
    if (b == kLineOpening) return !(a == kLineAlphabetic || a == kLineNumeric);
    return true;
}

constexpr int kWordClasses = kWordMidBoth + 1;
constexpr int kLineClasses = kLineInseparable + 1;

// What a pair of neighbouring classes decides alone.
enum PairAnswer : uint8_t { kPairBreaks, kPairJoins, kPairAsks };

// Word pairs: a letter or number beside what may join it across one character asks for the
// characters around the pair.
constexpr std::array<std::array<uint8_t, kWordClasses>, kWordClasses> wordPairs() {
    std::array<std::array<uint8_t, kWordClasses>, kWordClasses> t{};
    for (uint8_t a = 0; a < kWordClasses; ++a) {
        for (uint8_t b = 0; b < kWordClasses; ++b) {
            const bool asks =
                (a == kWordLetter && joinsLetters(b)) || (joinsLetters(a) && b == kWordLetter) ||
                (a == kWordNumber && joinsNumbers(b)) || (joinsNumbers(a) && b == kWordNumber);
            const uint8_t w[2] = {a, b};
            t[a][b] = asks ? kPairAsks : wordBoundaryBefore(w, 1, 2) ? kPairBreaks : kPairJoins;
        }
    }
    return t;
}

// Line pairs: after a space the class before the spaces and the one after the pair count; a
// hyphen before a letter asks whether a line could start at the hyphen.
constexpr std::array<std::array<uint8_t, kLineClasses>, kLineClasses> linePairs() {
    std::array<std::array<uint8_t, kLineClasses>, kLineClasses> t{};
    for (uint8_t a = 0; a < kLineClasses; ++a) {
        for (uint8_t b = 0; b < kLineClasses; ++b) {
            const bool asks = a == kLineSpace || (a == kLineHyphen && b == kLineAlphabetic);
            t[a][b] = asks                                          ? kPairAsks
                      : lineBreakBefore(a, b, kLineSpace, a, false) ? kPairBreaks
                                                                    : kPairJoins;
        }
    }
    return t;
}

constexpr auto kWordPairs = wordPairs();
constexpr auto kLinePairs = linePairs();

// One representative code point of each pair of classes.
constexpr uint32_t kRepresentatives[] = {'a', '0', ' ', '.',    ',',    ':',    '!',    '\'',  '"',
                                         '(', ')', '-', 0x2019, 0x201C, 0x2013, 0x2014, 0x2026};
constexpr int kRepresentativeCount = sizeof kRepresentatives / sizeof kRepresentatives[0];

// A text holding every sequence of three representatives once (a de Bruijn sequence).
icu::UnicodeString probeText() {
    std::vector<int> a(kRepresentativeCount * 3 + 1, 0);
    std::vector<int> sequence;
    constexpr int kOrder = 3;
    // The standard recursive construction, unrolled onto a stack of (t, p) frames.
    struct Frame {
        int t, p, j;
    };
    std::vector<Frame> stack{{1, 1, -1}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.j == -1) {
            if (f.t > kOrder) {
                if (kOrder % f.p == 0) {
                    for (int i = 1; i <= f.p; ++i) sequence.push_back(a[i]);
                }
                stack.pop_back();
                continue;
            }
            a[f.t] = a[f.t - f.p];
            f.j = a[f.t - f.p] + 1;
            stack.push_back({f.t + 1, f.p, -1});
            continue;
        }
        if (f.j >= kRepresentativeCount) {
            stack.pop_back();
            continue;
        }
        a[f.t] = f.j;
        const int t = f.t;
        ++f.j;
        stack.push_back({t + 1, t, -1});
    }
    icu::UnicodeString text;
    for (int v : sequence) text.append(static_cast<UChar32>(kRepresentatives[v]));
    // The sequence wraps around: its first characters close the last triples.
    for (int i = 0; i < kOrder - 1 && i < static_cast<int>(sequence.size()); ++i) {
        text.append(static_cast<UChar32>(kRepresentatives[sequence[i]]));
    }
    return text;
}

}  // namespace

bool PlainTextBreaks::isPlain(uint32_t codePoint) {
    return classesOf(codePoint) != kNotPlain;
}

bool PlainTextBreaks::find(const UnicodeEntryArray& entries, bool wantWords) {
    words_.clear();
    lines_.clear();
    const auto n = static_cast<int32_t>(entries.size());
    wordClasses_.resize(entries.size());
    lineClasses_.resize(entries.size());
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t classes = classesOf(entries[static_cast<size_t>(i)].codePoint);
        if (classes == kNotPlain) return false;
        wordClasses_[static_cast<size_t>(i)] = classes >> 4;
        lineClasses_[static_cast<size_t>(i)] = classes & 0x0F;
    }
    if (n == 0) return true;
    const uint8_t* w = wordClasses_.data();
    const uint8_t* l = lineClasses_.data();
    uint8_t held = l[0];
    for (int32_t i = 1; i < n; ++i) {
        if (wantWords) {
            const uint8_t pair = kWordPairs[w[i - 1]][w[i]];
            if (pair == kPairBreaks || (pair == kPairAsks && wordBoundaryBefore(w, i, n))) {
                words_.push_back(i);
            }
        }
        const uint8_t pair = kLinePairs[l[i - 1]][l[i]];
        if (pair == kPairBreaks) {
            lines_.push_back(i);
        } else if (pair == kPairAsks) {
            const uint8_t next = i + 1 < n ? l[i + 1] : uint8_t{kLineSpace};
            const bool brokeBeforeA = i == 1 || (!lines_.empty() && lines_.back() == i - 1);
            if (lineBreakBefore(l[i - 1], l[i], next, held, brokeBeforeA)) lines_.push_back(i);
        }
        if (l[i] != kLineSpace) held = l[i];
    }
    if (wantWords) words_.push_back(n);
    lines_.push_back(n);
    return true;
}

bool PlainTextBreaks::agreesWith(icu::BreakIterator& words, icu::BreakIterator& lines) {
    const icu::UnicodeString text = probeText();
    UnicodeEntryArray entries(static_cast<size_t>(text.length()));
    for (int32_t i = 0; i < text.length(); ++i) {
        entries[static_cast<size_t>(i)].codePoint = text.charAt(i);
    }
    PlainTextBreaks plain;
    if (!plain.find(entries, true)) return false;
    auto same = [&](icu::BreakIterator& it, const std::vector<int32_t>& found, bool line) {
        it.setText(text);
        size_t k = 0;
        bool agree = it.first() == 0;
        for (int32_t c = it.next(); agree && c != icu::BreakIterator::DONE; c = it.next()) {
            if (line && c < text.length() && it.getRuleStatus() >= UBRK_LINE_HARD) agree = false;
            if (k >= found.size() || found[k] != c) agree = false;
            ++k;
        }
        it.setText(icu::UnicodeString());
        return agree && k == found.size();
    };
    return same(words, plain.wordBoundaries(), false) && same(lines, plain.lineBreaks(), true);
}

}  // namespace qz
