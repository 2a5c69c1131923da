// Break analysis: line-break opportunities and word boundaries against ICU's own iterators on
// text where no correction applies, the corrections one by one as a table, the book's word
// lists, run boundaries and the iterator pool.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

#include "qz/render/text/BreakIteratorSet.h"
#include "qz/tables/Language.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {
namespace {

// Checks break analysis by turning the flags on character entries into short strings with one mark
// per code point. Text becomes entries, grapheme clusters are marked first, then a set for the
// language analyzes them, and the result is compared with marks taken from ICU's own iterators or
// written out by hand. A line-break mark at an index speaks of the place after that entry. The
// pool test works on state shared by the whole process, so it empties the pool before and after.
const Language& languageOf(const char* tag) {
    return *Language::lookupOrDefault(tag);
}

// Makes one entry per code point and marks the grapheme clusters with the set's own character
// iterator, so that analyze finds them in place. Calling it again is also how a test gets entries
// with no marks from an earlier analysis.
UnicodeEntryArray entriesOf(const std::u32string& text, BreakIteratorSet& set) {
    UnicodeEntryArray entries;
    for (char32_t c : text) {
        UnicodeEntry e;
        e.codePoint = c;
        entries.push_back(e);
    }
    markGraphemeClusters(*set.getCharacterIterator(), entries);
    return entries;
}

// Runs the whole analysis with a set that lives only for this call; the results survive because
// they are flags in the returned entries.
UnicodeEntryArray analyzed(const std::u32string& text, const char* tag,
                           std::vector<BreakRun> runs = {}) {
    BreakIteratorSet set(languageOf(tag));
    UnicodeEntryArray entries = entriesOf(text, set);
    // Run ends are inclusive, hence the minus one: a text of 9 characters is covered by the run 0
    // to 8.
    if (runs.empty()) runs.push_back({0, static_cast<int32_t>(text.size()) - 1});
    // The typed null picks the overload that takes a paragraph; a bare nullptr would not tell it
    // from the one taking a word list.
    set.analyze(entries, static_cast<const text::InputParagraph*>(nullptr), runs, false, false);
    return entries;
}

// Indices after which a line may break ('|'), must break ('!'), as a string over the text.
std::string breakMarks(const UnicodeEntryArray& entries) {
    std::string marks;
    for (const UnicodeEntry& e : entries) {
        // Mandatory is tested first, so an entry carrying both flags shows as '!'.
        marks += e.has(kBreakMandatory) ? '!' : e.has(kBreakAllowed) ? '|' : '.';
    }
    return marks;
}

// Builds the reference string from ICU's line iterator in the same alphabet as breakMarks, so the
// two can be compared directly.
std::string icuBreakMarks(const std::u32string& text, const char* tag) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createLineInstance(icu::Locale::forLanguageTag(tag, status), status));
    EXPECT_TRUE(U_SUCCESS(status));
    icu::UnicodeString u = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
    // The iterator works on this string without owning it, so the string has to stay alive and
    // unchanged during the loop.
    it->setText(u);
    std::string marks(text.size(), '.');
    // Starts with next() because the boundary at 0 has no character before it that could carry a
    // mark.
    for (int32_t c = it->next(); c != icu::BreakIterator::DONE; c = it->next()) {
        // ICU counts UTF-16 units while the marks count code points. In "a👍 b" the boundary after
        // the space is at unit 4; three code points lie before it, so the mark goes to index 2.
        const int32_t index = u.countChar32(0, c) - 1;
        // The end of the text counts as a mandatory break whatever the rule status says, as the
        // analysis marks the last entry that way too.
        const bool hard = it->getRuleStatus() >= UBRK_LINE_HARD || c == u.length();
        marks[index] = hard ? '!' : '|';
    }
    return marks;
}

// Marks every segment of ICU's word iterator, spaces and punctuation included: "ab cd" gives
// "[]x[]", the space being a segment of its own.
std::string icuWordMarks(const std::u32string& text, const char* tag) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createWordInstance(icu::Locale::forLanguageTag(tag, status), status));
    icu::UnicodeString u = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
    it->setText(u);
    std::string marks(text.size(), '.');
    int32_t b = it->first();
    for (int32_t c = it->next(); c != icu::BreakIterator::DONE; b = c, c = it->next()) {
        // A segment runs from b up to but not including c, so its last code point is the one
        // before c.
        const int32_t first = u.countChar32(0, b), last = u.countChar32(0, c) - 1;
        marks[first] = marks[first] == ']' ? 'x' : '[';
        // Written after the start mark, so a segment of one character ends up as 'x'.
        marks[last] = first == last ? 'x' : ']';
    }
    return marks;
}

// Same alphabet as icuWordMarks: 'x' is an entry that both starts and ends a word, and '.' one
// that does neither.
std::string wordMarks(const UnicodeEntryArray& entries) {
    std::string marks;
    for (const UnicodeEntry& e : entries) {
        const bool s = e.has(kWordStart), t = e.has(kWordEnd);
        marks += s && t ? 'x' : s ? '[' : t ? ']' : '.';
    }
    return marks;
}

// The samples avoid the corrected cases, so any difference from ICU points at the conversion of
// positions or at a correction applied too widely. The emoji and the combining accent cover text
// where UTF-16 units, code points and visible characters differ in number.
TEST(BreakIteratorSetTest, OpportunitiesAndWordsMatchIcuWhereNoRuleCorrects) {
    struct Case {
        const char* tag;
        std::u32string text;
    };
    const std::vector<Case> cases = {
        {"en", U"The quick brown fox jumps over the lazy dog. It ran (far) away!"},
        {"en", U"Line one\nline two\u2028three, and \"quoted words\" here."},
        {"de", U"Donaudampfschifffahrt und Grundstücksverkehrsgenehmigung"},
        {"fr", U"« Bonjour » dit-il ; puis il partit."},
        {"ru", U"Съешь же ещё этих мягких французских булок"},
        {"ar", U"هذا نص عربي قصير للتجربة"},
        {"th", U"ภาษาไทยไม่มีช่องว่างระหว่างคำ"},
        {"ko", U"한국어 문장은 띄어쓰기를 합니다"},
        {"en", U"emoji 👍🏽 and e\u0301 accents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const UnicodeEntryArray entries = analyzed(c.text, c.tag);
        EXPECT_EQ(breakMarks(entries), icuBreakMarks(c.text, c.tag));
        EXPECT_EQ(wordMarks(entries), icuWordMarks(c.text, c.tag));
    }
}

TEST(BreakIteratorSetTest, CorrectionsOfTheLineIterator) {
    struct Case {
        const char* what;
        const char* tag;
        std::u32string text;
        // One mark per code point: "a 10% b" gives ".|...|!", with breaks only after the two
        // spaces and the end of the text mandatory.
        std::string expected;
    };
    // Some texts appear under two tags to show that a correction depends on the language: the
    // digit before the squared unit is ".!" in Japanese but "|!" in Chinese, and the middle dot is
    // ".|!" in Chinese but "||!" in English.
    const std::vector<Case> cases = {
        {"digit before squared unit, Japanese", "ja", U"5\u338F", ".!"},
        {"digit before squared unit, Chinese", "zh-Hans", U"5\u338F", "|!"},
        {"percent after digits", "en", U"a 10% b", ".|...|!"},
        {"percent after digits, Japanese", "ja", U"10%", "..!"},
        {"decimal point", "en", U"x 3.14 y", ".|....|!"},
        {"thousands separator", "en", U"x 1,000 y", ".|.....|!"},
        {"no break after a soft hyphen", "en", U"fan\u00ADtastic", ".........!"},
        {"two em dashes stay together", "en", U"a\u2014\u2014b", "|.|!"},
        {"small kana may not start a line in Japanese", "ja", U"\u3042\u3041\u3042", ".|!"},
        {"middle dot may not start a line in Chinese", "zh-Hans", U"\u4E00\u00B7\u4E00", ".|!"},
        {"middle dot may start a line in English", "en", U"\u4E00\u00B7\u4E00", "||!"},
        {"opening bracket may not end a line in Chinese", "zh-Hans", U"\u4E00\uFF08\u4E00", "|.!"},
        {"yen before a digit in Japanese", "ja", U"\u4E00\u00A51", "|.!"},
        {"Chinese quotation: break before an opening quote", "zh-Hans",
         U"\u4E00\u201C\u4E00\u201D\u4E00", "|..|!"},
        {"English quotation unchanged", "en", U"a \u201Cb\u201D c", ".|...|!"},
        {"mandatory break at a line feed", "en", U"a\nb", ".!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(breakMarks(analyzed(c.text, c.tag)), c.expected);
    }
}

TEST(BreakIteratorSetTest, RunsChangeOpportunities) {
    static constexpr qzsdk::SymbolID kSuperscript = textsym::kSuperscript;
    // break_all: breaks between the letters of the run, but for its last character.
    EXPECT_EQ(breakMarks(analyzed(U"abcd efgh", "en", {{0, 3, true}, {4, 8}})), "|||.|...!");
    // A superscript run cannot begin a line after normal text; back to normal may.
    const std::u32string text = U"see 12 here";
    // The space at index 3 loses its break because the superscript run starts right after it; the
    // space at index 6, before normal text, keeps its own.
    EXPECT_EQ(
        breakMarks(analyzed(text, "en", {{0, 3}, {4, 5, false, false, kSuperscript}, {6, 10}})),
        "......|...!");
    const UnicodeEntryArray sup =
        analyzed(U"see12", "en", {{0, 2}, {3, 4, false, false, kSuperscript}});
    // The same rule without a space: index 2 is the last letter before the superscript.
    EXPECT_FALSE(sup[2].has(kBreakAllowed));
    // A note run followed by a letter may break after the note.
    const UnicodeEntryArray note = analyzed(U"ab1cd", "en", {{0, 1}, {2, 2, false, true}, {3, 4}});
    EXPECT_TRUE(note[2].has(kBreakAllowed));
    // The same note, but followed by a full stop, which must not be cut off from it.
    const UnicodeEntryArray notePunct =
        analyzed(U"ab1.d", "en", {{0, 1}, {2, 2, false, true}, {3, 4}});
    EXPECT_FALSE(notePunct[2].has(kBreakAllowed));
}

TEST(BreakIteratorSetTest, BookWordListAndItsFallback) {
    BreakIteratorSet set(languageOf("en"));
    const std::u32string text = U"abcdefghij";
    UnicodeEntryArray entries = entriesOf(text, set);
    // Pairs of start and length, so {5, 2} covers indices 5 and 6.
    const std::vector<std::pair<uint32_t, uint32_t>> words = {{0, 3}, {5, 2}};
    set.analyze(entries, &words, {}, false, false);
    // The gap between the listed words, indices 3 and 4, is marked as a segment of its own, while
    // the rest after the last word stays unmarked.
    EXPECT_EQ(wordMarks(entries), "[.][][]...");

    entries = entriesOf(text, set);
    // The second word would end at 8 + 5 - 1 = 12, past the last index 9, and the message names
    // exactly this range.
    const std::vector<std::pair<uint32_t, uint32_t>> bad = {{0, 2}, {8, 5}};
    ::testing::internal::CaptureStderr();
    set.analyze(entries, &bad, {}, false, false);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("8:12 is greater than the length of the unicode array - 10"),
              std::string::npos)
        << message;
    // Indices 0 and 1 come from the valid first pair. The end mark at 9 comes from the iterator,
    // which takes over after the bad pair and sees the whole text as one word.
    EXPECT_EQ(wordMarks(entries),
              "[]......."
              "]");  // the marks before it stay

    // Lengths that would overflow an unsigned sum and lists going backwards are safe.
    entries = entriesOf(text, set);
    // In 32 bits 5 + 0xFFFFFFFF wraps to 4, which would look like an end inside the text.
    const std::vector<std::pair<uint32_t, uint32_t>> huge = {{5, 0xFFFFFFFFu}};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(BreakIteratorSet::markListedWords(entries, huge));
    ::testing::internal::GetCapturedStderr();
    entries = entriesOf(text, set);
    const std::vector<std::pair<uint32_t, uint32_t>> back = {{4, 3}, {0, 2}};
    EXPECT_TRUE(BreakIteratorSet::markListedWords(entries, back));
    // {4, 3} first marks the gap 0 to 3 and then 4 to 6; {0, 2} adds its own marks on top, so the
    // gap's end at 3 remains.
    EXPECT_EQ(wordMarks(entries), "[].][.]...");

    // Forcing the iterator ignores the list.
    entries = entriesOf(U"ab cd", set);
    const std::vector<std::pair<uint32_t, uint32_t>> one = {{0, 5}};
    // Following the list would give "[...]", one word over all five characters; the fourth
    // argument makes the iterator decide instead.
    set.analyze(entries, &one, {}, true, false);
    EXPECT_EQ(wordMarks(entries), "[]x[]");
}

TEST(BreakIteratorSetTest, WhiteSpaceAndAnnotationBases) {
    // Index 1 is a plain space and index 3 an ideographic one; both have to count as white space.
    UnicodeEntryArray entries = analyzed(U"a b\u3000c", "ja");
    EXPECT_TRUE(entries[1].has(kSingleWhiteSpace));
    EXPECT_TRUE(entries[3].has(kSingleWhiteSpace));
    EXPECT_FALSE(entries[0].has(kSingleWhiteSpace));

    BreakIteratorSet set(languageOf("ja"));
    entries = entriesOf(U"\u6F22a\u5B57\u5B57\u5B57\u6F22", set);
    // The group covering indices 2 and 3 is set by hand before the bases are marked, since marking
    // must leave existing groups alone.
    entries[2].flags |= kAnnotationGroupStart;
    entries[3].flags |= kAnnotationGroupEnd;
    BreakIteratorSet::markPerCharacterBases(entries);
    // The mask covers the five top bits of a 16-bit value. An ideograph outside a group gets all
    // of them, the Latin letter none, and a group's start keeps only the flag it already had.
    EXPECT_EQ(entries[0].flags & 0xF800, 0xF800);
    EXPECT_EQ(entries[1].flags & 0xF800, 0);
    EXPECT_EQ(entries[2].flags & 0xF800, kAnnotationGroupStart);  // inside the group
    EXPECT_EQ(entries[4].flags & 0xF800, 0xF800);
    EXPECT_EQ(entries[5].flags & 0xF800, 0xF800);
}

// The two answers are independent: digits, '$' and '+' share kind 2 with the full stop and the
// space, but only the former count as word characters. Combining marks are kind 1, letters and
// ideographs kind 0.
TEST(BreakIteratorSetTest, CharacterKinds) {
    struct Case {
        char32_t c;
        bool word;
        int kind;
    };
    for (const Case& c : std::vector<Case>{{U'a', true, 0},
                                           {U'\u0301', false, 1},
                                           {U'7', true, 2},
                                           {U'$', true, 2},
                                           {U'+', true, 2},
                                           {U'.', false, 2},
                                           {U' ', false, 2},
                                           {U'\u4E00', true, 0},
                                           {U'\u20DD', false, 1}}) {
        const CharKind k = charKind(c.c);
        EXPECT_EQ(k.wordCharacter, c.word) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(k.kind, c.kind) << std::hex << static_cast<uint32_t>(c.c);
    }
}

TEST(BreakIteratorSetTest, PoolHandsBackSetsOfTheSameLanguage) {
    // Starts from an empty pool, so the sizes below do not depend on what ran before.
    BreakIteratorSet::destroyPool();
    std::unique_ptr<BreakIteratorSet> en = BreakIteratorSet::acquire(languageOf("en"));
    // Kept only to compare addresses once ownership has gone back to the pool.
    BreakIteratorSet* kept = en.get();
    BreakIteratorSet::release(std::move(en));
    BreakIteratorSet::release(BreakIteratorSet::acquire(languageOf("ja")));
    EXPECT_EQ(BreakIteratorSet::poolSize(), 2u);
    std::unique_ptr<BreakIteratorSet> again = BreakIteratorSet::acquire(languageOf("en"));
    // The same address shows that the pooled set was handed out again; it left the pool on the
    // way, so only the Japanese one remains.
    EXPECT_EQ(again.get(), kept);
    EXPECT_EQ(BreakIteratorSet::poolSize(), 1u);
    std::unique_ptr<BreakIteratorSet> fr = BreakIteratorSet::acquire(languageOf("fr"));
    EXPECT_NE(fr.get(), nullptr);
    // The size is unchanged, so the French set was newly made and the Japanese one was not handed
    // out in its place.
    EXPECT_EQ(BreakIteratorSet::poolSize(), 1u);
    BreakIteratorSet::destroyPool();
    // The sets still held here are not counted; they belong to their unique_ptrs and not to the
    // pool.
    EXPECT_EQ(BreakIteratorSet::poolSize(), 0u);
}

}  // namespace
}  // namespace qz
