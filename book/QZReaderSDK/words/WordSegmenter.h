// The locale-driven word segmenter: ICU's word break rules with the engine's grouping rules
// on top (spaces separate words, punctuation may stick to the word it touches, hyphenated
// words are joined), and the process-wide set-up of ICU's data.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "qzds/SharedUnicodeBuf.h"
#include "storage/SharedUnicodeBuf.h"

namespace qzsdk {

// Types of the pieces the segmenter examines; they decide what joins what.
enum SegmentType : int {
    kSegmentStart = 0,        // start of text or a zero-width space; not emitted
    kSegmentSpace = 1,        // white space; not emitted
    kSegmentPunctuation = 2,  // punctuation that starts a word
    kSegmentWord = 3,         // a word
    kSegmentJoined = 4,       // punctuation joined to the word before it
    kSegmentHyphen = 5,       // soft or non-breaking hyphen joined; the next word joins too
};

// A word as (start, length) in UTF-16 units of the text cut.
using Segment = std::pair<int, int>;

class ICustomWordSegmenter {
  public:
    // A segmenter for the locale ("en" for a null or empty one). 0 and `out` set, or 17
    // when ICU cannot make a word break iterator (`out` unchanged).
    static int getInstance(std::shared_ptr<ICustomWordSegmenter>& out, char const* locale);

    // Appends one UTF-8 buffer per word of the text, soft hyphens removed; 0, or 1 for an
    // empty text (words unchanged).
    virtual int segment(std::shared_ptr<qzds::SharedUnicodeBuf> const& text,
                        std::vector<std::shared_ptr<SharedUnicodeBuf>>& words) = 0;
    virtual ~ICustomWordSegmenter() = default;
};

class QZWordSegmenter : public ICustomWordSegmenter {
  public:
    // Takes the break iterator; flags start at 2 (punctuation joins words).
    explicit QZWordSegmenter(std::unique_ptr<icu::BreakIterator> breaker);

    int segment(std::shared_ptr<qzds::SharedUnicodeBuf> const& text,
                std::vector<std::shared_ptr<SharedUnicodeBuf>>& words) override;

    // Appends the words of the text; `previousType` is the type of what came before it,
    // `lastType` receives the type of the last piece examined. Always 0.
    int cut(icu::UnicodeString const& text, std::vector<Segment>& segments, int previousType,
            int& lastType);
    int cut(icu::UnicodeString const& text, std::vector<Segment>& segments);

    // Only bit value 2 (punctuation joins words) is read here.
    void setFlags(int flags) { flags_ = flags; }
    int getFlags() const { return flags_; }

  private:
    std::unique_ptr<icu::BreakIterator> breaker_;
    int flags_ = 2;
};

// UTF-8 bytes with every soft hyphen (C2 AD) left out.
std::string withoutSoftHyphens(std::string const& bytes);
// A word's buffer over UTF-8 bytes (empty for none).
std::shared_ptr<SharedUnicodeBuf> wordBufferOf(std::string const& bytes);

// Makes the concrete segmenter (for the word iterators); 17 when ICU cannot.
int createWordSegmenter(char const* locale, std::shared_ptr<QZWordSegmenter>& out);

// With a non-empty directory, resets ICU and points it there; then initialises ICU. 1 when
// that reports an error, else 0.
int initializeUnicodeData(char const* dataDirectory);
// ICU's data stays loaded until the process ends; 0.
int terminateUnicodeData();

}  // namespace qzsdk
