// Word boundaries and line-break opportunities of plain text (Latin letters, digits, spaces
// and common punctuation) found in one walk over the characters, as the default ICU word and
// line iterators find them; any other character leaves the paragraph to the iterators.
#pragma once

#include <cstdint>
#include <vector>

#include "qz/render/text/UnicodeEntry.h"

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace qz {

class PlainTextBreaks {
  public:
    // Finds the boundaries of the entries; false, with nothing found, when a character lies
    // outside plain text. Word boundaries are looked for only when asked.
    bool find(const UnicodeEntryArray& entries, bool wantWords);

    // The boundaries after the text's start, as the iterators' next() gives them: ascending,
    // the text's end last. No line break of plain text is a required one.
    const std::vector<int32_t>& wordBoundaries() const { return words_; }
    const std::vector<int32_t>& lineBreaks() const { return lines_; }

    // Whether the walk agrees with the word and line iterators given on a text holding every
    // sequence of three plain-text classes; a locale whose rules differ fails it.
    static bool agreesWith(icu::BreakIterator& words, icu::BreakIterator& lines);

    // Whether the code point belongs to plain text.
    static bool isPlain(uint32_t codePoint);

  private:
    std::vector<uint8_t> wordClasses_;
    std::vector<uint8_t> lineClasses_;
    std::vector<int32_t> words_;
    std::vector<int32_t> lines_;
};

}  // namespace qz
