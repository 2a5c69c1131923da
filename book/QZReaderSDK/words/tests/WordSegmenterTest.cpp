// Words cut by the segmenter, checked against ICU's own word breaks over the same text with
// the grouping rules applied by hand, and the set-up of ICU's data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>

#include "storage/BookFactory.h"
#include "words/WordSegmenter.h"

namespace qzsdk {
namespace {

// The pieces ICU's word break iterator gives for the text, as UTF-8.
std::vector<std::string> icuPieces(std::string const& utf8, char const* locale) {
    // ICU calls return at once if the status they are given already holds an error, so it must
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaker(
        icu::BreakIterator::createWordInstance(icu::Locale(locale), status));
    EXPECT_TRUE(U_SUCCESS(status));
    // The breaker counts in UTF-16 units, so pieces are cut from this string and not from the
    // UTF-8 bytes. The string must also stay unchanged while the breaker works on it.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    breaker->setText(text);
    std::vector<std::string> pieces;
    // Each piece runs from start up to but not including end. "Hello, world" has breaks at 0, 5,
    // 6, 7 and 12, which gives four pieces; an empty text gives none.
    for (int start = breaker->first(), end = breaker->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaker->next()) {
        std::string piece;
        text.tempSubString(start, end - start).toUTF8String(piece);
        pieces.push_back(piece);
    }
    return pieces;
}

// Runs a new segmenter for every call, so flags set for one case cannot carry over to the next,
// and copies the resulting buffers into plain strings.
std::vector<std::string> segmentWords(std::string const& utf8, char const* locale, int flags) {
    std::shared_ptr<QZWordSegmenter> segmenter;
    EXPECT_EQ(createWordSegmenter(locale, segmenter), 0);
    segmenter->setFlags(flags);
    auto text =
        std::make_shared<SharedUnicodeBuf>(reinterpret_cast<std::uint8_t const*>(utf8.data()),
                                           static_cast<unsigned>(utf8.size()), qzds::UTF8);
    std::vector<std::shared_ptr<SharedUnicodeBuf>> words;
    EXPECT_EQ(segmenter->segment(text, words), 0);
    std::vector<std::string> out;
    for (auto const& word : words) {
        out.emplace_back(reinterpret_cast<char const*>(word->getRawData()), word->byteLength());
    }
    return out;
}

// One text: ICU's pieces as they are expected, and the words after grouping. A word is
// written as the ICU pieces it is made of, joined with '|', soft hyphens still in; the test
// checks that ICU gives exactly the pieces, then that the segmenter joins them as written.
struct Case {
    char const* name;
    char const* locale;
    // In the cases below, 2 expects punctuation and non-breaking hyphens joined to their
    // neighbours, and 1 expects them as words of their own.
    int flags;
    std::string text;
    std::vector<std::string> pieces;
    // Pieces that are only space are left out here, since the segmenter is expected to drop them.
    std::vector<std::string> words;
};

// "Hello|," gives "Hello" and ","; a word without a bar comes back as its single part. The bar is
// thus reserved and cannot occur in a case's own text.
std::vector<std::string> split(std::string const& word) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t bar; (bar = word.find('|', from)) != std::string::npos; from = bar + 1) {
        parts.push_back(word.substr(from, bar - from));
    }
    parts.push_back(word.substr(from));
    return parts;
}

// A soft hyphen is two bytes in UTF-8, hence the erase of 2. The expected words lose it although
// ICU's pieces keep it.
std::string withoutSoftHyphens(std::string text) {
    for (std::size_t at; (at = text.find("\xC2\xAD")) != std::string::npos;) text.erase(at, 2);
    return text;
}

// The suite hooks start the library once before the first test and end it after the last, so the
// tests share one started library.
class Segmenter : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { BookFactory::initialize(); }
    static void TearDownTestSuite() { BookFactory::terminate(); }
};

TEST_F(Segmenter, GroupsICUWordBreaksByTheEngineRules) {
    // These characters are hard or impossible to see in source, so they are spelled as UTF-8
    // bytes: U+00AD, U+2011 and U+200B.
    std::string const shy = "\xC2\xAD";
    std::string const nbh = "\xE2\x80\x91";
    std::string const zwsp = "\xE2\x80\x8B";
    std::vector<Case> const cases = {
        {"comma joins",
         "en",
         2,
         "Hello, world",
         {"Hello", ",", " ", "world"},
         {"Hello|,", "world"}},
        {"comma alone",
         "en",
         1,
         "Hello, world",
         {"Hello", ",", " ", "world"},
         {"Hello", ",", "world"}},
        {"quote opens a word",
         "en",
         2,
         "say \"yes\" now",
         {"say", " ", "\"", "yes", "\"", " ", "now"},
         {"say", "\"|yes|\"", "now"}},
        {"non-breaking hyphen joins",
         "en",
         2,
         "well" + nbh + "known",
         {"well", nbh, "known"},
         {"well|" + nbh + "|known"}},
        {"non-breaking hyphen apart",
         "en",
         1,
         "well" + nbh + "known",
         {"well", nbh, "known"},
         {"well", nbh, "known"}},
        {"soft hyphen inside",
         "en",
         2,
         "exam" + shy + "ple test",
         {"exam" + shy + "ple", " ", "test"},
         {"exam" + shy + "ple", "test"}},
        {"spaces only", "en", 2, " \t " + zwsp + " ", {" ", "\t", " ", zwsp, " "}, {}},
        {"CJK by dictionary",
         "zh",
         2,
         "我们喜欢读书。",
         {"我们", "喜欢", "读书", "。"},
         {"我们", "喜欢", "读书|。"}},
        {"Japanese", "ja", 1, "日本語の本", {"日本語", "の", "本"}, {"日本語", "の", "本"}},
        {"Thai by dictionary", "th", 2, "สวัสดีครับ", {"สวัสดี", "ครับ"}, {"สวัสดี", "ครับ"}},
        {"Arabic", "ar", 2, "مرحبا، عالم", {"مرحبا", "،", " ", "عالم"}, {"مرحبا|،", "عالم"}},
        {"mixed scripts",
         "en",
         2,
         "Read 本 now.",
         {"Read", " ", "本", " ", "now", "."},
         {"Read", "本", "now|."}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A mismatch here ends the whole test, which keeps a difference in ICU's rules or
        // dictionaries from showing up as a grouping error.
        ASSERT_EQ(icuPieces(c.text, c.locale), c.pieces);
        std::vector<std::string> expected;
        for (std::string const& word : c.words) {
            std::string joined;
            // Dropping the bars gives the text the segmenter should return: "now|." becomes
            // "now.".
            for (std::string const& part : split(word)) joined += part;
            expected.push_back(withoutSoftHyphens(joined));
        }
        EXPECT_EQ(segmentWords(c.text, c.locale, c.flags), expected);
    }
}

// Checks that cut can continue from an earlier text: it takes the type that text ended with and
// reports the type this one ends with, so a caller can pass the result on to the next call.
TEST_F(Segmenter, CutCarriesTheTypeOfWhatCameBefore) {
    std::shared_ptr<QZWordSegmenter> segmenter;
    ASSERT_EQ(createWordSegmenter("en", segmenter), 0);
    struct Row {
        char const* text;
        int previousType;
        // Each segment is a start and a length: in "ple end" the second word starts at 4 and is 3
        // long.
        std::vector<Segment> segments;
        int lastType;
    };
    // The trailing space in "word " adds no segment but still decides the last type, and an empty
    // text hands the previous type through unchanged.
    std::vector<Row> const rows = {
        // A word after a hyphen that ended the text before joins it: no new segment start.
        {"ple end", kSegmentHyphen, {{0, 3}, {4, 3}}, kSegmentWord},
        {"word ", kSegmentStart, {{0, 4}}, kSegmentSpace},
        {"a,", kSegmentStart, {{0, 2}}, kSegmentJoined},
        {"", kSegmentWord, {}, kSegmentWord},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<Segment> segments;
        // Reset for each row, so that a value left by the row before cannot make the check pass.
        int lastType = -1;
        EXPECT_EQ(segmenter->cut(icu::UnicodeString::fromUTF8(row.text), segments, row.previousType,
                                 lastType),
                  0);
        EXPECT_EQ(segments, row.segments);
        EXPECT_EQ(lastType, row.lastType);
    }
}

// A null buffer and an empty one are both refused with 1 and add no words, while a null or empty
// locale name still yields a segmenter.
TEST_F(Segmenter, RefusesEmptyTextAndDefaultsTheLocale) {
    std::shared_ptr<ICustomWordSegmenter> segmenter;
    ASSERT_EQ(ICustomWordSegmenter::getInstance(segmenter, nullptr), 0);
    ASSERT_TRUE(segmenter);
    std::vector<std::shared_ptr<SharedUnicodeBuf>> words;
    EXPECT_EQ(segmenter->segment(nullptr, words), 1);
    EXPECT_EQ(segmenter->segment(std::make_shared<SharedUnicodeBuf>(), words), 1);
    EXPECT_TRUE(words.empty());
    std::shared_ptr<ICustomWordSegmenter> empty;
    EXPECT_EQ(ICustomWordSegmenter::getInstance(empty, ""), 0);
    // Malformed UTF-8 is read with replacement characters, never past the buffer.
    std::string bad = "ab\xE2\x80";
    // The four bytes end in the middle of a three-byte sequence, and the size given is exact, so
    // the decoder has to stop at the end by itself.
    auto text =
        std::make_shared<SharedUnicodeBuf>(reinterpret_cast<std::uint8_t const*>(bad.data()),
                                           static_cast<unsigned>(bad.size()), qzds::UTF8);
    EXPECT_EQ(segmenter->segment(text, words), 0);
    EXPECT_FALSE(words.empty());
}

// Null and the empty string are both accepted, and the second call shows that initializing again
// succeeds. The suite has already started the library by then.
TEST_F(Segmenter, UnicodeDataSetUp) {
    EXPECT_EQ(initializeUnicodeData(nullptr), 0);
    EXPECT_EQ(initializeUnicodeData(""), 0);
    EXPECT_EQ(terminateUnicodeData(), 0);
}

}  // namespace
}  // namespace qzsdk
