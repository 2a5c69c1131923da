// The word segmenter: ICU's word breaks grouped by the engine's rules, and ICU's set-up.
#include "words/WordSegmenter.h"

#include <string>

#include <unicode/locid.h>
#include <unicode/putil.h>
#include <unicode/uchar.h>
#include <unicode/uclean.h>
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Splits text into words by walking ICU's word break pieces and deciding, from a piece's first
// character and the type of the piece before it, whether to drop it, start a word or lengthen the
// last one. segment() converts UTF-8 to UTF-16, has cut() collect start and length pairs, and
// turns these back into UTF-8 buffers. A segmenter holds one break iterator that cut() points at
// new text on every call, so calls on the same segmenter must not overlap.
constexpr UChar32 kWordSegmenterSoftHyphen = 0x00AD;
constexpr UChar32 kWordSegmenterNonBreakingHyphen = 0x2011;
constexpr UChar32 kWordSegmenterZeroWidthSpace = 0x200B;

std::unique_ptr<icu::BreakIterator> makeBreaker(char const* locale) {
    char const* name = (locale == nullptr || *locale == '\0') ? "en" : locale;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaker(
        icu::BreakIterator::createWordInstance(icu::Locale(name), status));
    if (U_FAILURE(status)) return nullptr;
    return breaker;
}

// The UTF-8 bytes of a word with every soft hyphen (C2 AD) left out.
std::shared_ptr<SharedUnicodeBuf> wordBuffer(icu::UnicodeString const& word) {
    std::string bytes;
    word.toUTF8String(bytes);
    return wordBufferOf(withoutSoftHyphens(bytes));
}

}  // namespace

QZWordSegmenter::QZWordSegmenter(std::unique_ptr<icu::BreakIterator> breaker)
    : breaker_(std::move(breaker)) {}

int ICustomWordSegmenter::getInstance(std::shared_ptr<ICustomWordSegmenter>& out,
                                      char const* locale) {
    std::shared_ptr<QZWordSegmenter> made;
    if (int result = createWordSegmenter(locale, made); result != 0) return result;
    out = std::move(made);
    return 0;
}

std::shared_ptr<SharedUnicodeBuf> wordBufferOf(std::string const& bytes) {
    auto buffer = std::make_shared<SharedUnicodeBuf>();
    if (!bytes.empty()) {
        buffer->appendText(reinterpret_cast<unsigned char const*>(bytes.data()),
                           static_cast<unsigned>(bytes.size()));
    }
    return buffer;
}

std::string withoutSoftHyphens(std::string const& bytes) {
    std::string kept;
    kept.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // C2 is never a continuation byte, so in well-formed UTF-8 a match starts on a character
        // boundary. The bounds test keeps a final C2 from reading past the end.
        if (static_cast<unsigned char>(bytes[i]) == 0xC2 && i + 1 < bytes.size() &&
            static_cast<unsigned char>(bytes[i + 1]) == 0xAD) {
            ++i;
            continue;
        }
        kept.push_back(bytes[i]);
    }
    return kept;
}

int createWordSegmenter(char const* locale, std::shared_ptr<QZWordSegmenter>& out) {
    auto breaker = makeBreaker(locale);
    if (!breaker) return result::kMissingArgument;
    out = std::make_shared<QZWordSegmenter>(std::move(breaker));
    return 0;
}

int QZWordSegmenter::cut(icu::UnicodeString const& text, std::vector<Segment>& segments) {
    int lastType = 0;
    return cut(text, segments, kSegmentStart, lastType);
}

// With the default flags and previousType 0, "well-worn" cut by ICU into "well", "-" and "worn"
// gives (0,4), grown to (0,5) by the hyphen, then a new word (5,4), because kSegmentJoined does
// not pull in the next word. For an empty text the loop is skipped and lastType equals
// previousType.
int QZWordSegmenter::cut(icu::UnicodeString const& text, std::vector<Segment>& segments,
                         int previousType, int& lastType) {
    breaker_->setText(text);
    int start = breaker_->first();
    int end = breaker_->next();
    int previous = previousType;
    bool attach = (flags_ & 2) != 0;
    while (end != icu::BreakIterator::DONE) {
        UChar32 c = text.char32At(start);
        int type;
        if (u_isUWhiteSpace(c)) {
            type = kSegmentSpace;
        } else if (c == kWordSegmenterZeroWidthSpace) {
            type = kSegmentStart;
        } else {
            int kind = (attach && u_ispunct(c)) ? kSegmentPunctuation : kSegmentWord;
            bool join = false;
            // Depends on the enum's order: start and space lie below kSegmentPunctuation, so
            // punctuation after either begins a word.
            if (kind == kSegmentPunctuation && previous >= kSegmentPunctuation) {
                join = true;
                type = (c == kWordSegmenterSoftHyphen || c == kWordSegmenterNonBreakingHyphen)
                           ? kSegmentHyphen
                           : kSegmentJoined;
            } else if (kind == kSegmentWord &&
                       (previous == kSegmentPunctuation || previous == kSegmentHyphen)) {
                join = true;
                type = kSegmentWord;
            } else {
                type = kind;
            }
            // A join may rest on previousType alone. With an empty list there is no word to
            // lengthen, so the piece gets its own entry.
            if (join && !segments.empty()) {
                // Adding the length is enough because joined pieces are adjacent: a space or
                // zero-width space in between would have reset the type and prevented the join.
                segments.back().second += end - start;
            } else {
                segments.emplace_back(start, end - start);
            }
        }
        previous = type;
        start = end;
        end = breaker_->next();
    }
    lastType = previous;
    return 0;
}

int QZWordSegmenter::segment(std::shared_ptr<qzds::SharedUnicodeBuf> const& text,
                             std::vector<std::shared_ptr<SharedUnicodeBuf>>& words) {
    if (!text || text->getRawData() == nullptr || text->byteLength() == 0) return result::kFailed;
    // The bytes are read as UTF-8 whatever the buffer's encoding.
    icu::UnicodeString utf16 = icu::UnicodeString::fromUTF8(
        icu::StringPiece(reinterpret_cast<char const*>(text->getRawData()),
                         static_cast<int32_t>(text->byteLength())));
    std::vector<Segment> segments;
    cut(utf16, segments);
    for (auto const& [start, length] : segments) {
        // tempSubString aliases utf16 rather than copying, so the conversion to bytes has to
        // happen while utf16 is alive.
        words.push_back(wordBuffer(utf16.tempSubString(start, length)));
    }
    return 0;
}

int initializeUnicodeData(char const* dataDirectory) {
    if (dataDirectory != nullptr && *dataDirectory != '\0') {
        // u_cleanup invalidates open ICU objects and must not run while other threads use ICU, so
        // a call with a directory belongs before the first segmenter is made. The directory is set
        // before u_init so that loading looks there.
        u_cleanup();
        u_setDataDirectory(dataDirectory);
    }
    UErrorCode status = U_ZERO_ERROR;
    u_init(&status);
    return U_FAILURE(status) ? result::kFailed : 0;
}

int terminateUnicodeData() {
    return 0;
}

}  // namespace qzsdk
