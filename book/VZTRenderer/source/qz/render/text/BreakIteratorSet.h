// Word boundaries and line-break opportunities of a paragraph, marked on its character entries,
// and the pool of per-language ICU break iterator sets that finds them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "qz/render/text/PlainTextBreaks.h"
#include "qz/render/text/UnicodeEntry.h"
#include "qzsdk/SymbolIDs.h"

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace qz {

class Language;
class TextRun;

namespace text {
class InputParagraph;
}

// What the break analysis reads of a run: its characters and the styles that change breaks.
struct BreakRun {
    int32_t firstChar = 0;
    int32_t lastChar = -1;
    bool breakAll = false;              // word_break is break_all
    bool note = false;                  // a note run (qz.display note)
    qzsdk::SymbolID baselineStyle = 0;  // baseline_style; 0 counts as normal
};

// The break view of a paragraph run.
BreakRun breakRunOf(const TextRun& run);

// Character kind over the Unicode general category: letters are word characters of kind 0,
// marks are kind 1, numbers and symbols word characters of kind 2, everything else kind 2.
struct CharKind {
    bool wordCharacter = false;
    uint8_t kind = 2;
};
CharKind charKind(uint32_t codePoint);

// Line-start and line-end prohibitions of a language code; none outside Chinese and Japanese.
bool mayNotStartLine(uint8_t languageCode, uint32_t c, uint32_t previous);
bool mayNotEndLine(uint8_t languageCode, uint32_t c, uint32_t next);

class BreakIteratorSet {
  public:
    // A new set with character, word and line iterators for the locale of the language's tag.
    explicit BreakIteratorSet(const Language& language);
    ~BreakIteratorSet();
    BreakIteratorSet(const BreakIteratorSet&) = delete;
    BreakIteratorSet& operator=(const BreakIteratorSet&) = delete;

    const Language& getLanguage() const { return *language_; }
    icu::BreakIterator* getCharacterIterator() const { return characters_.get(); }
    icu::BreakIterator* getWordIterator() const { return words_.get(); }
    icu::BreakIterator* getLineIterator() const { return lines_.get(); }

    // Marks single white space, word boundaries and break opportunities on the entries; the
    // paragraph (may be null) gives the book's word boundaries unless forceWordIterator; with
    // perCharacterBases, ideographs outside annotation groups become annotation bases.
    void analyze(UnicodeEntryArray& entries, const text::InputParagraph* paragraph,
                 std::span<const BreakRun> runs, bool forceWordIterator, bool perCharacterBases);
    // The same with the book's word list given directly (null: none).
    void analyze(UnicodeEntryArray& entries,
                 const std::vector<std::pair<uint32_t, uint32_t>>* wordList,
                 std::span<const BreakRun> runs, bool forceWordIterator, bool perCharacterBases);

    // The steps of analyze, each on its own.
    static void markSingleWhiteSpace(UnicodeEntryArray& entries);
    // Applies the book's (first, length) word list; false (after the message) when an entry is
    // out of range, the marks made before it staying.
    static bool markListedWords(UnicodeEntryArray& entries,
                                const std::vector<std::pair<uint32_t, uint32_t>>& words);
    void markIteratorWords(UnicodeEntryArray& entries);
    void markLineBreaks(UnicodeEntryArray& entries, std::span<const BreakRun> runs);
    static void markRunBoundaries(UnicodeEntryArray& entries, std::span<const BreakRun> runs);
    static void markPerCharacterBases(UnicodeEntryArray& entries);

    // The pool: a set of the record's language from the pool, else a new one.
    static std::unique_ptr<BreakIteratorSet> acquire(const Language& language);
    // Puts the set back at the front of the pool.
    static void release(std::unique_ptr<BreakIteratorSet> set);
    // Deletes every pooled set.
    static void destroyPool();
    // Number of pooled sets.
    static size_t poolSize();

    // Whether plain text is broken in one walk of ours rather than by the iterators (their
    // rules for the locale agree with the walk's).
    bool walksPlainText() const { return plainAgrees_; }

  private:
    // Marks words and line breaks from the plain-text walk's boundaries.
    static void markWordBoundaries(UnicodeEntryArray& entries,
                                   const std::vector<int32_t>& boundaries);
    void markPlainLineBreaks(UnicodeEntryArray& entries, std::span<const BreakRun> runs,
                             const std::vector<int32_t>& breaks);

    const Language* language_;
    std::unique_ptr<icu::BreakIterator> characters_;
    std::unique_ptr<icu::BreakIterator> words_;
    std::unique_ptr<icu::BreakIterator> lines_;
    bool plainAgrees_ = false;
    PlainTextBreaks plain_;
};

}  // namespace qz
