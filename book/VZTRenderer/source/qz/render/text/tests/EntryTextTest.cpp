// Character entries read as an ICU text: every break iterator finds the same boundaries as
// over the same text in UTF-16, chunks and extracts follow the entries, and indices outside
// the text are pinned.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qz/render/text/EntryText.h"
#include "qz/render/text/UnicodeEntry.h"

namespace qz {
namespace {

// Holds one text in both forms, so that a result in entry indices can be compared with one in
// UTF-16 offsets. For an a, an emoji and a b there are three entries, four UTF-16 units, and
// unitOf is 0, 1, 3, 4.
struct TextPair {
    std::vector<UnicodeEntry> entries;
    std::u16string utf16;
    std::vector<int32_t> unitOf;  // UTF-16 offset of each entry, and the length at the end

    explicit TextPair(const std::u32string& text) {
        for (char32_t c : text) {
            UnicodeEntry e;
            e.codePoint = c;
            entries.push_back(e);
            unitOf.push_back(static_cast<int32_t>(utf16.size()));
            // Only code points above U+FFFF are split, since U16_LEAD and U16_TRAIL have meaning
            // for those alone. A lone surrogate takes the other branch and stays a single unit.
            if (c > 0xFFFF) {
                utf16.push_back(static_cast<char16_t>(U16_LEAD(c)));
                utf16.push_back(static_cast<char16_t>(U16_TRAIL(c)));
            } else {
                utf16.push_back(static_cast<char16_t>(c));
            }
        }
        // The extra element makes unitOf one longer than the entries, so the index just after the
        // last entry can be mapped as well. The loops below that run to size() inclusive rely on
        // it.
        unitOf.push_back(static_cast<int32_t>(utf16.size()));
    }
    int32_t size() const { return static_cast<int32_t>(entries.size()); }
};

// utext_close ends the use of the text and frees a UText that ICU allocated itself. unique_ptr
// does not call it for null, so a refused open can be held in a UTextPtr too.
struct UTextCloser {
    void operator()(UText* ut) const { utext_close(ut); }
};
using UTextPtr = std::unique_ptr<UText, UTextCloser>;

// The length passed is the number of entries, so the native indices of this text are entry indices
// and a supplementary character counts as one.
UTextPtr entryText(const TextPair& t) {
    return UTextPtr(openEntryText(t.entries.data(), t.size()));
}

// utext_openUChars keeps a pointer to the units and does not copy them, so the TextPair has to
// outlive the returned text.
UTextPtr unitText(const TextPair& t) {
    UErrorCode status = U_ZERO_ERROR;
    UText* ut =
        utext_openUChars(nullptr, t.utf16.data(), static_cast<int64_t>(t.utf16.size()), &status);
    // ASSERT_TRUE would not compile here, because it returns without a value and this function has
    // to return one.
    EXPECT_TRUE(U_SUCCESS(status));
    return UTextPtr(ut);
}

std::u32string longText(size_t n, uint32_t seed) {
    static const char32_t pool[] = {U'a',      U'b',      U' ',          U'.',      U'\u0301',
                                    U'\u05D0', U'\u0627', U'\u4E00',     U'\u3042', U'\u0E01',
                                    U'\u0E31', U'\n',     U'\U0001F600', U'\u200D', U'\U00020000',
                                    U'\uFFFC', U'-',      U'1'};
    // The sequence of mt19937 is fixed by the standard, and the plain modulo avoids the library's
    // distributions, whose results may differ. A seed therefore gives the same text on every
    // platform.
    std::mt19937 rng(seed);
    std::u32string s;
    for (size_t i = 0; i < n; ++i) s.push_back(pool[rng() % std::size(pool)]);
    return s;
}

// Besides the scripts with their own break rules, the samples cover the empty text, a text of one
// pair and pairs in a row. The three of 4500 and 5000 characters are longer than a chunk of 2048
// entries, so the walks have to cross chunk edges.
std::vector<std::u32string> sampleTexts() {
    return {
        U"",
        U"a",
        U"The quick brown fox jumps over the lazy dog. It was not amused!",
        U"e\u0301te\u0301 na\u00EFve \u1100\u1161\u11A8 co\u00F6p",
        U"smile \U0001F600 and \U0001F468\u200D\U0001F469\u200D\U0001F467 family",
        U"\U0001F600",
        U"\U0001F600\U0001F601x\U00020000\U00020001",
        U"\u0627\u0644\u0633\u0644\u0627\u0645 \u05E9\u05DC\u05D5\u05DD 123 abc",
        U"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E07\u0E48\u0E32\u0E22",
        U"\u6625\u7720\u4E0D\u89C9\u6653\u3002\u5904\u5904\u95FB\u557C\u9E1F\u3002",
        U"\u3053\u308C\u306F\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3067\u3059\u3002",
        U"\uFF76\uFF9E\uFF77\uFF9F line\r\nbreak\u2028x\u00ADy",
        U"x\uFFFC\u0301 y",
        longText(5000, 1),
        longText(4500, 7),
        std::u32string(5000, U'a'),
    };
}

struct IteratorKind {
    const char* name;
    // The ICU factories share this signature and return an iterator that the caller owns; the test
    // puts it into a unique_ptr at once.
    icu::BreakIterator* (*make)(const icu::Locale&, UErrorCode&);
};

const IteratorKind kKinds[] = {
    {"character", icu::BreakIterator::createCharacterInstance},
    {"word", icu::BreakIterator::createWordInstance},
    {"line", icu::BreakIterator::createLineInstance},
    {"sentence", icu::BreakIterator::createSentenceInstance},
};

// UTF-16 offsets of the text mapped back to entry indices; -1 when inside a surrogate pair.
int32_t toEntry(const TextPair& t, int32_t unit) {
    if (unit == icu::BreakIterator::DONE) return unit;
    // The scan includes size(), so the offset of the end of the text maps to the entry count.
    for (int32_t i = 0; i <= t.size(); ++i) {
        if (t.unitOf[i] == unit) return i;
    }
    return -1;
}

// Our iterator reports entry indices and the reference reports UTF-16 offsets, which go through
// toEntry before the comparison. For a single emoji the reference finds 0 and 2, and both lists
// must read 0 and 1.
TEST(EntryText, BreakIteratorsFindTheSameBoundaries) {
    const char* locales[] = {"en", "th", "ja", "ar"};
    for (const std::u32string& text : sampleTexts()) {
        const TextPair t(text);
        for (const IteratorKind& kind : kKinds) {
            for (const char* loc : locales) {
                SCOPED_TRACE(std::string(kind.name) + " " + loc + " length " +
                             std::to_string(t.size()));
                UErrorCode status = U_ZERO_ERROR;
                // Each text has an iterator of its own, made with the same kind and locale, so
                // that both can keep their positions while they are moved in step.
                std::unique_ptr<icu::BreakIterator> ours(kind.make(icu::Locale(loc), status));
                std::unique_ptr<icu::BreakIterator> theirs(kind.make(icu::Locale(loc), status));
                ASSERT_TRUE(U_SUCCESS(status));
                UTextPtr a = entryText(t), b = unitText(t);
                ASSERT_NE(a, nullptr);
                ours->setText(a.get(), status);
                theirs->setText(b.get(), status);
                ASSERT_TRUE(U_SUCCESS(status));
                std::vector<int32_t> forward, expected;
                for (int32_t p = ours->first(); p != icu::BreakIterator::DONE; p = ours->next()) {
                    forward.push_back(p);
                }
                for (int32_t p = theirs->first(); p != icu::BreakIterator::DONE;
                     p = theirs->next()) {
                    expected.push_back(toEntry(t, p));
                }
                ASSERT_EQ(forward, expected);
                // The way back is compared separately, because it asks the text for chunks that
                // end at an index instead of starting there.
                std::vector<int32_t> backward, expectedBack;
                for (int32_t p = ours->last(); p != icu::BreakIterator::DONE;
                     p = ours->previous()) {
                    backward.push_back(p);
                }
                for (int32_t p = theirs->last(); p != icu::BreakIterator::DONE;
                     p = theirs->previous()) {
                    expectedBack.push_back(toEntry(t, p));
                }
                ASSERT_EQ(backward, expectedBack);
                // Random access from every index that is a code point boundary.
                const int32_t stride = t.size() > 600 ? 37 : 1;
                // For long texts only every 37th index is tried, since each comparison also scans
                // unitOf. With 5000 entries that leaves 136 starting points; short texts are tried
                // at every index.
                for (int32_t i = 0; i <= t.size(); i += stride) {
                    ASSERT_EQ(ours->following(i), toEntry(t, theirs->following(t.unitOf[i]))) << i;
                    ASSERT_EQ(ours->preceding(i), toEntry(t, theirs->preceding(t.unitOf[i]))) << i;
                    ASSERT_EQ(ours->isBoundary(i), theirs->isBoundary(t.unitOf[i])) << i;
                    // The rule status belongs to the iterator's current position, so it is read
                    // after isBoundary has moved both iterators to corresponding places.
                    ASSERT_EQ(ours->getRuleStatus(), theirs->getRuleStatus()) << i;
                }
            }
        }
    }
}

TEST(EntryText, CodePointWalksMatchUtf16) {
    for (const std::u32string& text : sampleTexts()) {
        const TextPair t(text);
        UTextPtr a = entryText(t), b = unitText(t);
        EXPECT_EQ(utext_nativeLength(a.get()), t.size());
        // Forwards and backwards over the whole text.
        utext_setNativeIndex(a.get(), 0);
        std::u32string read;
        // utext_next32From sets the position itself and reads the first character; utext_next32
        // goes on from there until U_SENTINEL marks the end.
        for (UChar32 c = utext_next32From(a.get(), 0); c != U_SENTINEL; c = utext_next32(a.get())) {
            read.push_back(static_cast<char32_t>(c));
        }
        EXPECT_EQ(read, text);
        // The failed read at the end must not move the index beyond the last entry. The walk back
        // is checked in the same way for index 0.
        EXPECT_EQ(utext_getNativeIndex(a.get()), t.size());
        std::u32string back;
        for (UChar32 c = utext_previous32From(a.get(), t.size()); c != U_SENTINEL;
             c = utext_previous32(a.get())) {
            back.insert(back.begin(), static_cast<char32_t>(c));
        }
        EXPECT_EQ(back, text);
        EXPECT_EQ(utext_getNativeIndex(a.get()), 0);
        // Every index, both directions, reads the character the UTF-16 text has there.
        const int32_t stride = t.size() > 600 ? 13 : 1;
        // The end index is included. Reading at it, and reading backwards from 0, must give the
        // sentinel in both texts.
        for (int32_t i = 0; i <= t.size(); i += stride) {
            EXPECT_EQ(utext_char32At(a.get(), i), utext_char32At(b.get(), t.unitOf[i])) << i;
            EXPECT_EQ(utext_previous32From(a.get(), i), utext_previous32From(b.get(), t.unitOf[i]))
                << i;
            // This compares the positions left by the two utext_previous32From calls just above,
            // so it has to come before the index is set again.
            EXPECT_EQ(utext_getNativeIndex(a.get()),
                      toEntry(t, static_cast<int32_t>(utext_getNativeIndex(b.get()))));
            utext_setNativeIndex(a.get(), i);
            EXPECT_EQ(utext_getNativeIndex(a.get()), i);
        }
    }
}

// Calls the access function directly, each time at the limit of the chunk before. All characters
// are single units here, so chunkLength equals the number of entries: 2048 + 2048 + 904 = 5000.
TEST(EntryText, LongTextsComeInChunks) {
    const TextPair t(std::u32string(5000, U'x'));
    UTextPtr a = entryText(t);
    std::vector<int32_t> chunks;
    int64_t at = 0;
    // At index 5000 nothing follows, so the forward access answers false and ends the loop.
    while (a->pFuncs->access(a.get(), at, true)) {
        chunks.push_back(a->chunkLength);
        EXPECT_EQ(a->chunkNativeStart, at);
        at = a->chunkNativeLimit;
    }
    EXPECT_EQ(chunks, (std::vector<int32_t>{2048, 2048, 904}));
    EXPECT_EQ(utext_getNativeIndex(a.get()), 5000);  // pinned to the end
}

// The emoji is entry 3 and fills two units, so a chunk holding it cannot map offsets to entries
// one to one. It is kept in a chunk by itself, from 3 to 4 with length 2, and its neighbours end
// before it or begin after it.
TEST(EntryText, SupplementaryCharactersHaveTheirOwnChunk) {
    const TextPair t(U"ab \U0001F600 cd");
    UTextPtr a = entryText(t);
    ASSERT_TRUE(a->pFuncs->access(a.get(), 3, true));
    EXPECT_EQ(a->chunkLength, 2);
    EXPECT_EQ(a->chunkNativeStart, 3);
    EXPECT_EQ(a->chunkNativeLimit, 4);
    for (int32_t offset = 0; offset <= 2; ++offset) {
        a->chunkOffset = offset;
        // Offset 0 is the emoji's own index; the middle of the pair and its end both map to 4, the
        // entry after it.
        EXPECT_EQ(a->pFuncs->mapOffsetToNative(a.get()), offset == 0 ? 3 : 4) << offset;
    }
    // The chunk before stops ahead of the supplementary character.
    ASSERT_TRUE(a->pFuncs->access(a.get(), 0, true));
    // The three units are the a, the b and the space.
    EXPECT_EQ(a->chunkLength, 3);
    // Backwards from after it: the pair alone, the offset behind it.
    ASSERT_TRUE(a->pFuncs->access(a.get(), 4, false));
    EXPECT_EQ(a->chunkNativeStart, 3);
    EXPECT_EQ(a->chunkOffset, 2);
    ASSERT_TRUE(a->pFuncs->access(a.get(), 6, false));
    EXPECT_EQ(a->chunkNativeStart, 4);
    // The chunk begins after the emoji at entry 4, so index 6 lies 6 - 4 = 2 units into it.
    EXPECT_EQ(a->chunkOffset, 2);

    const TextPair first(U"\U0001F600ab");
    UTextPtr b = entryText(first);
    ASSERT_TRUE(b->pFuncs->access(b.get(), 1, false));
    EXPECT_EQ(b->chunkLength, 2);
    EXPECT_EQ(b->chunkOffset, 2);
    // Nothing lies before index 0 going backwards, nor after index 3 going forwards in a text of
    // three entries. An index of -1 counts as outside even in the forward direction.
    EXPECT_FALSE(b->pFuncs->access(b.get(), 0, false));
    EXPECT_FALSE(b->pFuncs->access(b.get(), 3, true));
    EXPECT_FALSE(b->pFuncs->access(b.get(), -1, true));
}

// What an access leaves: its answer, the native index and the character there.
struct AccessOutcome {
    bool inside = false;
    int64_t index = 0;
    UChar32 current = 0;
    bool operator==(const AccessOutcome&) const = default;
};

// The index is taken before utext_current32, which may load another chunk itself when the position
// is at the end of the current one.
AccessOutcome accessOutcome(UText* ut, int64_t index, bool forward) {
    AccessOutcome o;
    o.inside = ut->pFuncs->access(ut, index, forward);
    o.index = utext_getNativeIndex(ut);
    o.current = utext_current32(ut);
    return o;
}

// An access served from the chunk already read (the end of the text is touched a few times
// per break pass) leaves the text as a fresh read of that index would.
TEST(EntryText, AccessFromAnyChunkMatchesAFreshRead) {
    const std::vector<std::u32string> texts = {U"ab\U0001F600", U"\U0001F600ab", U"abc",
                                               U"a\U0001F600b\U00020000", longText(4500, 5)};
    std::mt19937 rng(23);
    for (const std::u32string& text : texts) {
        const TextPair t(text);
        UTextPtr a = entryText(t);
        for (int round = 0; round < 400; ++round) {
            // The values run from -1 to size() + 1, so both ends and one index beyond each are
            // hit. For a text of three entries that is -1 to 4.
            const int64_t first = static_cast<int64_t>(rng() % (t.size() + 3)) - 1;
            const int64_t second = static_cast<int64_t>(rng() % (t.size() + 3)) - 1;
            const bool firstForward = rng() % 2 == 0, secondForward = rng() % 2 == 0;
            // The outcome of this first access is not compared; it only leaves a chunk in place
            // for the second one to find.
            accessOutcome(a.get(), first, firstForward);
            const AccessOutcome reused = accessOutcome(a.get(), second, secondForward);
            // A newly opened text has no chunk from an earlier access, so its answer shows what
            // the index gives by itself.
            UTextPtr fresh = entryText(t);
            ASSERT_EQ(reused, accessOutcome(fresh.get(), second, secondForward))
                << first << (firstForward ? "f " : "b ") << second << (secondForward ? "f" : "b")
                << " length " << t.size();
        }
    }
}

TEST(EntryText, ExtractMatchesUtf16AndStaysInsideTheText) {
    const std::vector<std::u32string> texts = {U"ab\U0001F600cd\U00020000", longText(3000, 3)};
    std::mt19937 rng(11);
    for (const std::u32string& text : texts) {
        const TextPair t(text);
        UTextPtr a = entryText(t), b = unitText(t);
        for (int round = 0; round < 300; ++round) {
            const int32_t start = static_cast<int32_t>(rng() % (t.size() + 1));
            const int32_t limit = start + static_cast<int32_t>(rng() % (t.size() + 1 - start));
            // The capacity is at most 11 while the buffers have 16 units, which leaves marked
            // units behind the allowed part to show a write past it.
            const int32_t capacity = static_cast<int32_t>(rng() % 12);
            std::vector<UChar> ours(16, 0x7777), theirs(16, 0x7777);
            UErrorCode s1 = U_ZERO_ERROR, s2 = U_ZERO_ERROR;
            const int32_t n1 = utext_extract(a.get(), start, limit, ours.data(), capacity, &s1);
            const int32_t n2 = utext_extract(b.get(), t.unitOf[start], t.unitOf[limit],
                                             theirs.data(), capacity, &s2);
            // The return value is the full length needed, even when the capacity is too small;
            // whether it fitted is told by the status.
            ASSERT_EQ(n1, n2);
            ASSERT_EQ(s1, s2) << start << " " << limit << " " << capacity;
            EXPECT_EQ(utext_getNativeIndex(a.get()), limit);
            // Where a pair did not fit, ours leaves the last unit alone; all else agrees.
            for (int32_t k = 0; k < capacity && k < n1; ++k) {
                if (U16_IS_SURROGATE(theirs[k])) continue;
                ASSERT_EQ(ours[k], theirs[k]) << k;
            }
            // Counts from the capacity on and not from the length, so a terminator written one
            // unit too far would be caught too.
            for (int32_t k = capacity; k < 16; ++k) ASSERT_EQ(ours[k], 0x7777);
        }
        // Indices past either end are pinned; reads never go past the entries.
        std::vector<UChar> all(t.utf16.size() + 1);
        UErrorCode status = U_ZERO_ERROR;
        EXPECT_EQ(utext_extract(a.get(), -50, t.size() + 1000, all.data(),
                                static_cast<int32_t>(all.size()), &status),
                  static_cast<int32_t>(t.utf16.size()));
        EXPECT_TRUE(U_SUCCESS(status));
        EXPECT_EQ(std::u16string(all.begin(), all.end() - 1), t.utf16);
        status = U_ZERO_ERROR;
        // A range wholly behind the text shrinks to nothing when pinned, and so does one whose
        // start is behind its limit in the next check. Both give 0 units.
        EXPECT_EQ(a->pFuncs->extract(a.get(), t.size() + 5, t.size() + 9, all.data(), 4, &status),
                  0);
        EXPECT_EQ(a->pFuncs->extract(a.get(), 5, 2, all.data(), 4, &status), 0);
        // Preflighting and bad arguments.
        status = U_ZERO_ERROR;
        // A null buffer with capacity 0 is the usual ICU way to ask for the length: the result is
        // the full count and the status reports the overflow. Null with a capacity above 0 is a
        // bad argument and gives 0.
        EXPECT_EQ(utext_extract(a.get(), 0, t.size(), nullptr, 0, &status),
                  static_cast<int32_t>(t.utf16.size()));
        EXPECT_EQ(status, U_BUFFER_OVERFLOW_ERROR);
        // The status is reset before each call, because ICU functions do nothing when they are
        // passed a status that already holds an error.
        status = U_ZERO_ERROR;
        EXPECT_EQ(a->pFuncs->extract(a.get(), 0, 2, nullptr, 3, &status), 0);
        EXPECT_EQ(status, U_ILLEGAL_ARGUMENT_ERROR);
    }
}

TEST(EntryText, ClonesAreShallowOnly) {
    const TextPair t(U"clone me");
    UTextPtr a = entryText(t);
    UErrorCode status = U_ZERO_ERROR;
    // The two flags are deep and readOnly. A shallow clone shares the entries with the first text,
    // so they have to stay alive for both.
    UTextPtr shallow(utext_clone(nullptr, a.get(), false, true, &status));
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(utext_nativeLength(shallow.get()), t.size());
    EXPECT_EQ(utext_char32At(shallow.get(), 6), U'm');
    UTextPtr deep(utext_clone(nullptr, a.get(), true, true, &status));
    EXPECT_EQ(status, U_UNSUPPORTED_ERROR);
    EXPECT_EQ(deep, nullptr);
    // Null with a count above zero is refused, while null with zero is a valid empty text. The
    // latter matters because data() of an empty vector may be null.
    EXPECT_EQ(openEntryText(nullptr, 3), nullptr);
    UTextPtr empty(openEntryText(nullptr, 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(utext_next32From(empty.get(), 0), U_SENTINEL);
}

// Surrogate code points in book text are no characters: each reads as U+FFFD on its own, and
// a Thai dictionary walk over them ends (it used to step back and forth for ever).
TEST(EntryText, LoneSurrogatesReadAsReplacementCharacters) {
    std::u32string text = U"\u0e2a\u0e27\u0e31\u0e2a";
    // The surrogates are appended as numbers since C++ does not allow them as escapes in a
    // literal. Both are lead surrogates, so they cannot be taken for a pair, and they become
    // entries 4 and 5.
    text += static_cast<char32_t>(0xDA21);
    text += static_cast<char32_t>(0xDADA);
    text += U"\u0e14\u0e35\U00032b00";
    TextPair t(text);
    UTextPtr ut = entryText(t);
    EXPECT_EQ(utext_char32At(ut.get(), 4), 0xFFFD);
    EXPECT_EQ(utext_char32At(ut.get(), 5), 0xFFFD);
    UChar buffer[16];
    UErrorCode status = U_ZERO_ERROR;
    // Two entries give two units, so each surrogate is replaced by itself and the pair is not
    // merged into one character.
    ASSERT_EQ(utext_extract(ut.get(), 4, 6, buffer, 16, &status), 2);
    EXPECT_EQ(buffer[0], 0xFFFD);
    EXPECT_EQ(buffer[1], 0xFFFD);
    // The empty tag is the root locale, tried next to Thai so the walk is checked without a
    // language set as well.
    for (const char* tag : {"th", ""}) {
        status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> words(
            icu::BreakIterator::createWordInstance(icu::Locale(tag), status));
        ASSERT_TRUE(U_SUCCESS(status));
        words->setText(ut.get(), status);
        int steps = 0;
        // The text has nine entries and so at most ten boundaries. The cap of 100 turns a walk
        // that keeps returning positions into a failure instead of an endless loop.
        for (int32_t p = words->first(); p != icu::BreakIterator::DONE && steps < 100;
             p = words->next()) {
            ++steps;
        }
        EXPECT_LT(steps, 100) << tag;
    }
}

}  // namespace
}  // namespace qz
