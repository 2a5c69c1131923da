// The plain-text walk against ICU's own word and line iterators: every text of up to three
// characters of plain text, random longer texts, the locales whose rules differ (found by the
// walk's own check), and a paragraph's break analysis by the walk against the iterators' steps.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubrk.h>
#include <unicode/unistr.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qz/render/text/BreakIteratorSet.h"
#include "qz/render/text/PlainTextBreaks.h"
#include "qz/tables/Language.h"

namespace qz {
namespace {

// One of each class of plain text, and letters of each case and of Latin-1.
constexpr char32_t kPlainSample[] = {
    U'a', U'Z',      U'\u00E9', U'0',      U'7',      U' ',      U'.',      U',',
    U';', U':',      U'!',      U'?',      U'\'',     U'"',      U'(',      U')',
    U'-', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2013', U'\u2014', U'\u2026'};
constexpr size_t kPlainSampleSize = sizeof kPlainSample / sizeof kPlainSample[0];

struct Iterators {
    std::unique_ptr<icu::BreakIterator> words;
    std::unique_ptr<icu::BreakIterator> lines;
};

Iterators iteratorsFor(const char* tag) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    Iterators out;
    out.words.reset(icu::BreakIterator::createWordInstance(locale, status));
    out.lines.reset(icu::BreakIterator::createLineInstance(locale, status));
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

UnicodeEntryArray plainEntriesOf(const std::u32string& text) {
    UnicodeEntryArray entries(text.size());
    for (size_t i = 0; i < text.size(); ++i) entries[i].codePoint = text[i];
    return entries;
}

// The boundaries after the start, as the iterator gives them; a required line break inside
// the text is given as its negative.
std::vector<int32_t> icuBoundaries(icu::BreakIterator& it, const std::u32string& text, bool line) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
    it.setText(u);
    std::vector<int32_t> out;
    it.first();
    for (int32_t c = it.next(); c != icu::BreakIterator::DONE; c = it.next()) {
        const bool hard = line && c < u.length() && it.getRuleStatus() >= UBRK_LINE_HARD;
        out.push_back(hard ? -c : c);
    }
    return out;
}

// The walk's boundaries and the iterators' agree on the text.
::testing::AssertionResult sameBoundaries(Iterators& icu, const std::u32string& text) {
    PlainTextBreaks walk;
    if (!walk.find(plainEntriesOf(text), true)) return ::testing::AssertionFailure() << "not plain";
    std::string shown;
    for (char32_t c : text) shown += c < 0x80 ? static_cast<char>(c) : '~';
    if (walk.wordBoundaries() != icuBoundaries(*icu.words, text, false)) {
        return ::testing::AssertionFailure() << "word boundaries of [" << shown << "]";
    }
    if (walk.lineBreaks() != icuBoundaries(*icu.lines, text, true)) {
        return ::testing::AssertionFailure() << "line breaks of [" << shown << "]";
    }
    return ::testing::AssertionSuccess();
}

TEST(PlainTextBreaksTest, EveryShortTextBreaksAsTheIteratorsBreakIt) {
    Iterators icu = iteratorsFor("en");
    std::u32string text;
    for (size_t length = 1; length <= 3; ++length) {
        text.assign(length, U'a');
        size_t total = 1;
        for (size_t i = 0; i < length; ++i) total *= kPlainSampleSize;
        for (size_t m = 0; m < total; ++m) {
            size_t x = m;
            for (size_t i = 0; i < length; ++i, x /= kPlainSampleSize) {
                text[i] = kPlainSample[x % kPlainSampleSize];
            }
            ASSERT_TRUE(sameBoundaries(icu, text));
        }
    }
}

TEST(PlainTextBreaksTest, RandomTextsBreakAsTheIteratorsBreakThem) {
    Iterators icu = iteratorsFor("en");
    std::mt19937 random(88);
    for (int round = 0; round < 3000; ++round) {
        std::u32string text(1 + random() % 40, U' ');
        // Letters and spaces more often than the rest, as in prose.
        for (char32_t& c : text) {
            const size_t k = random() % (kPlainSampleSize + 8);
            c = k < kPlainSampleSize ? kPlainSample[k] : (k % 2 == 0 ? U'e' : U' ');
        }
        ASSERT_TRUE(sameBoundaries(icu, text));
    }
    for (const char32_t* prose : {U"The lamp walked slowly. Under a grey sky, she heard bells!",
                                  U"\u201CWell\u2014it\u2019s 3.14, isn\u2019t it?\u201D (he said) "
                                  U"\u2026 -5, well-known \u2013 caf\u00E9"}) {
        EXPECT_TRUE(sameBoundaries(icu, prose));
    }
}

TEST(PlainTextBreaksTest, OtherCharactersAreLeftToTheIterators) {
    PlainTextBreaks walk;
    for (const char32_t* text : {U"tab\there", U"line\nend", U"a\u00A0b", U"x_y", U"50%", U"a/b",
                                 U"e\u0301", U"\u4E2D\u6587", U"\u0410\u0431"}) {
        EXPECT_FALSE(walk.find(plainEntriesOf(text), true)) << std::u32string(text).size();
    }
    EXPECT_TRUE(walk.find(plainEntriesOf(U""), true));
    EXPECT_TRUE(walk.wordBoundaries().empty());
}

TEST(PlainTextBreaksTest, LocalesWithOtherRulesFailTheCheck) {
    struct Case {
        const char* tag;
        bool agrees;
    };
    // Swedish and Finnish join letters across a colon, the POSIX locale words across full
    // stops, Chinese breaks lines around quotation marks.
    for (const Case& c :
         {Case{"en", true}, Case{"fr", true}, Case{"de", true}, Case{"ja", true}, Case{"sv", false},
          Case{"fi", false}, Case{"en-US-POSIX", false}, Case{"zh", false}}) {
        Iterators icu = iteratorsFor(c.tag);
        EXPECT_EQ(PlainTextBreaks::agreesWith(*icu.words, *icu.lines), c.agrees) << c.tag;
    }
}

TEST(PlainTextBreaksTest, AnalysisByTheWalkMatchesTheIteratorSteps) {
    BreakIteratorSet set(*Language::lookupOrDefault("en"));
    ASSERT_TRUE(set.walksPlainText());
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        std::u32string text(1 + random() % 60, U' ');
        for (char32_t& c : text) c = kPlainSample[random() % kPlainSampleSize];
        UnicodeEntryArray walked = plainEntriesOf(text);
        markGraphemeClusters(*set.getCharacterIterator(), walked);
        UnicodeEntryArray stepped = walked;
        const std::vector<BreakRun> runs = {{0, static_cast<int32_t>(text.size()) - 1}};
        set.analyze(walked, static_cast<const std::vector<std::pair<uint32_t, uint32_t>>*>(nullptr),
                    runs, false, false);
        BreakIteratorSet::markSingleWhiteSpace(stepped);
        set.markIteratorWords(stepped);
        set.markLineBreaks(stepped, runs);
        for (size_t i = 0; i < text.size(); ++i) {
            ASSERT_EQ(walked[i].flags, stepped[i].flags) << "round " << round << " at " << i;
        }
    }
}

}  // namespace
}  // namespace qz
