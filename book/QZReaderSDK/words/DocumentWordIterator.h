// The word iterator over a whole reading order: walks the words of its text-bearing
// structures one structure at a time, joins a word a hyphen carries from one structure
// into the next, finds the word at any reading position and extracts the text between two
// positions.
#pragma once

#include <memory>
#include <vector>

#include "content/IWordIterator.h"
#include "qzsdk/Condition.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IContentIterator;
class IDigitalBook;
class IReadingOrder;
class IStructure;
class ICUWordIterator;

class DocumentWordIterator : public IWordIterator {
  public:
    using ContextPtr = std::shared_ptr<ICondition::IConditionContext>;

    // 17 for a null book or order, when an iterator cannot be made or the order has no
    // structure; otherwise 0 with `out` before the first word.
    static int getInstance(IDigitalBook* book, std::shared_ptr<IReadingOrder> const& order,
                           ContextPtr const& context, int mode,
                           std::shared_ptr<DocumentWordIterator>& out);

    int hasNext(bool& out) override;
    // 9 when there is no further word.
    int next(std::shared_ptr<IWord>& out) override;
    int next(int count, std::vector<std::shared_ptr<IWord>>& out) override;
    int hasPrevious(bool& out) override;
    int previous(std::shared_ptr<IWord>& out) override;
    int previous(int count, std::vector<std::shared_ptr<IWord>>& out) override;
    // 10, with the iterator left where it was, when the position cannot be reached.
    int seek(Position const& position) override;
    // The text from the start position's character to the end position's, a space between
    // blocks; 1 when it is empty or the positions are unusable.
    int getText(Position const& start, Position const& end,
                std::shared_ptr<qzds::SharedUnicodeBuf>& out) override;
    int getText(Position const& start, Position const& end, qzds::SharedUnicodeBuf const& separator,
                std::shared_ptr<qzds::SharedUnicodeBuf>& out) override;
    int seekBegin() override;
    int seekEnd() override;
    int getPosition(Position& out) override;

  private:
    static constexpr ElementID kNoStructure = 0xFFFFFFFFu;

    struct SavedPlace {
        ElementID structure = 0;
        unsigned state[2] = {0, 0};
    };

    DocumentWordIterator(IDigitalBook* book, std::shared_ptr<IReadingOrder> order,
                         std::shared_ptr<IContentIterator> content,
                         std::shared_ptr<ICUWordIterator> words, int mode);

    int save(SavedPlace& place);
    int restore(SavedPlace const& place);
    int pendingWord(std::shared_ptr<IWord>& out);
    int enterCurrent(bool forwards);
    bool hasWords(std::shared_ptr<IStructure> const& structure) const;
    bool nextContinuesWord();
    int findStructureWithWords(bool forwards, bool comeBack, bool& found);
    int step(bool forwards, std::shared_ptr<IWord>& out);
    int collectText(Position const& start, unsigned startId, Position const& end, unsigned endId,
                    qzds::SharedUnicodeBuf const& separator, qzds::SharedUnicodeBuf& text);
    void forgetNeighbours() { previousTextId_ = nextTextId_ = kNoStructure; }

    IDigitalBook* book_;
    std::shared_ptr<IReadingOrder> readingOrder_;
    std::shared_ptr<IContentIterator> contentIterator_;
    std::shared_ptr<ICUWordIterator> wordIterator_;
    ElementID previousTextId_ = kNoStructure;
    ElementID nextTextId_ = kNoStructure;
    int mode_;
};

}  // namespace qzsdk
