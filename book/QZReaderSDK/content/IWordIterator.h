// The word interfaces of content iteration: one word with its bounds, and a cursor between
// the words of a structure or a reading order. Results are 0 on success.
#pragma once

#include <memory>
#include <vector>

#include "qzds/SharedUnicodeBuf.h"
#include "qzsdk/Position.h"

namespace qzsdk {

class IWord {
  public:
    virtual ~IWord() = default;
    virtual int getText(std::shared_ptr<qzds::SharedUnicodeBuf>& out) const = 0;
    virtual int getStartPosition(Position& out) const = 0;
    virtual int getEndPosition(Position& out) const = 0;
    virtual bool isPrecededBySpace() const = 0;
};

class IWordIterator {
  public:
    virtual ~IWordIterator() = default;
    virtual int hasNext(bool& out) = 0;
    // 9 when there is no next word.
    virtual int next(std::shared_ptr<IWord>& out) = 0;
    virtual int next(int count, std::vector<std::shared_ptr<IWord>>& out) = 0;
    virtual int hasPrevious(bool& out) = 0;
    virtual int previous(std::shared_ptr<IWord>& out) = 0;
    virtual int previous(int count, std::vector<std::shared_ptr<IWord>>& out) = 0;
    // Places the cursor so that next gives the word at or after the position.
    virtual int seek(Position const& position) = 0;
    virtual int getText(Position const& start, Position const& end,
                        std::shared_ptr<qzds::SharedUnicodeBuf>& out) = 0;
    virtual int getText(Position const& start, Position const& end,
                        qzds::SharedUnicodeBuf const& separator,
                        std::shared_ptr<qzds::SharedUnicodeBuf>& out) = 0;
    virtual int seekBegin() = 0;
    virtual int seekEnd() = 0;
    virtual int getPosition(Position& out) = 0;
};

}  // namespace qzsdk
