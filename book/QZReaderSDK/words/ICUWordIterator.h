// The word iterator of one text-bearing structure: walks its words paragraph by paragraph,
// forwards and backwards, and finds the word at a reading position. Words are cut by ICU
// through the word segmenter, by the word boundaries the book stores, or, for structures
// iterated by model, by the style events marked as words.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/IWordIterator.h"
#include "model/Paragraph.h"
#include "words/ParagraphText.h"
#include "words/Word.h"
#include "words/WordSegmenter.h"

namespace qzsdk {

class IBookPositionInfo;
class IDigitalBook;
class IStructure;

// Bit values of the iteration mode.
enum WordIterationMode : int {
    kPlainWords = 1,        // punctuation is a word of its own
    kPunctuationJoins = 2,  // punctuation joins words; hyphenated words continue
    kIterateAltText = 4,    // images without text are iterated over their alt text
    kTrimControlChars = 8,  // trailing control characters are trimmed from ICU words
};

// Bits 1 and 2 not both, and at least one bit other than 8.
bool isValidWordIterationMode(int mode);

class ICUWordIterator : public IWordIterator {
  public:
    // 17 for an invalid mode or when no segmenter can be made; else 0 and `out` set.
    static int getInstance(IDigitalBook* book, int mode, std::shared_ptr<ICUWordIterator>& out);

    int hasNext(bool& out) override;
    int next(std::shared_ptr<IWord>& out) override;
    int next(int count, std::vector<std::shared_ptr<IWord>>& out) override;
    int hasPrevious(bool& out) override;
    int previous(std::shared_ptr<IWord>& out) override;
    int previous(int count, std::vector<std::shared_ptr<IWord>>& out) override;
    int seek(Position const& position) override;
    // Text extraction belongs to the document word iterator: 15.
    int getText(Position const& start, Position const& end,
                std::shared_ptr<qzds::SharedUnicodeBuf>& out) override;
    int getText(Position const& start, Position const& end, qzds::SharedUnicodeBuf const& separator,
                std::shared_ptr<qzds::SharedUnicodeBuf>& out) override;
    int seekBegin() override;
    int seekEnd() override;
    int getPosition(Position& out) override;

    // Makes the structure current, at its start when `forwards`, else at its end. The
    // pending word is a word begun before the structure that its first word continues.
    int setStructure(std::shared_ptr<IStructure> const& structure, bool forwards,
                     std::shared_ptr<IWord> const& pendingWord);
    // state[0] = loaded paragraph, state[1] = word cursor.
    void saveState(unsigned state[2]) const;
    int restoreState(std::shared_ptr<IStructure> const& structure, unsigned const state[2],
                     std::shared_ptr<IWord> const& pendingWord);
    // The structure's last word when it continues into what follows; 13 otherwise.
    int lastContinuedWord(std::shared_ptr<IStructure> const& structure,
                          std::shared_ptr<IWord> const& pendingWord, std::shared_ptr<IWord>& out);
    bool hasAltText(std::shared_ptr<IStructure> const& structure) const;

    int getMode() const { return flags_; }

  private:
    // One block of a paragraph, cut into segments: in UTF-16 units of `text` when ICU cut
    // it, else in characters of `chars`.
    struct BlockCut {
        icu::UnicodeString text;
        std::u32string chars;
        std::vector<Segment> segments;
        std::uint32_t charBase = 0;
        int lastType = 0;
        bool joinsPrevious = false;
        bool byICU = false;
    };

    ICUWordIterator(IDigitalBook* book, std::shared_ptr<IBookPositionInfo> positionInfo, int mode,
                    std::shared_ptr<QZWordSegmenter> segmenter);

    ParagraphList wordParagraphs(std::shared_ptr<IStructure> const& structure) const;
    static bool iteratesByModel(std::shared_ptr<IStructure> const& structure);
    void takeStructure(std::shared_ptr<IStructure> const& structure,
                       std::shared_ptr<IWord> const& pendingWord);
    int loadParagraph(std::size_t index);
    int buildBlockWords(std::shared_ptr<__Paragraph> const& paragraph,
                        std::shared_ptr<IWord> const& pending,
                        std::vector<std::shared_ptr<IWord>>& out);
    int buildEventWords(std::shared_ptr<__Paragraph> const& paragraph,
                        std::shared_ptr<IWord> const& pending,
                        std::vector<std::shared_ptr<IWord>>& out);
    int segmentClass(UChar32 first, UChar32 last, int length) const;
    void cutByBoundaries(std::vector<WordBoundary> const& entries, std::u32string const& chars,
                         int previousType, std::vector<Segment>& segments, int& lastType,
                         bool& joinsPrevious) const;
    int makeWords(ParagraphText const& text, BlockCut const& cut, int previousType,
                  std::shared_ptr<IWord> const& pending,
                  std::vector<std::shared_ptr<IWord>>& out) const;
    bool paragraphBefore(std::size_t index, Position const& position, std::uint32_t offset);
    bool wordEndsBefore(IWord const& word, Position const& position, std::uint32_t offset);

    std::shared_ptr<IBookPositionInfo> positionInfoHolder_;
    IBookPositionInfo* positionInfo_;
    [[maybe_unused]] IDigitalBook* book_;
    ElementID structureId_ = 0;
    bool textFromContent_ = true;
    int flags_;
    std::size_t paragraphCursor_ = 0;
    std::size_t wordCursor_ = 0;
    ParagraphList paragraphs_;
    std::vector<std::shared_ptr<IWord>> words_;
    std::shared_ptr<QZWordSegmenter> segmenter_;
    std::shared_ptr<IWord> pendingWord_;
    bool modelWords_ = false;
};

}  // namespace qzsdk
