// One word handed out by the word iterators: its UTF-8 text (soft hyphens removed), the
// positions of its first and last characters, and two flags. Filled once, then shared.
#pragma once

#include <memory>

#include "content/IWordIterator.h"
#include "qzsdk/Position.h"
#include "storage/SharedUnicodeBuf.h"

namespace qzsdk {

class Word : public IWord {
  public:
    explicit Word(std::shared_ptr<SharedUnicodeBuf> text);

    int getText(std::shared_ptr<qzds::SharedUnicodeBuf>& out) const override;
    int getStartPosition(Position& out) const override;
    int getEndPosition(Position& out) const override;
    bool isPrecededBySpace() const override { return precededBySpace_; }

    // The word continues in what follows a hard break (it ended in a hyphen).
    bool continues() const { return continues_; }
    std::shared_ptr<SharedUnicodeBuf> const& text() const { return text_; }
    Position const& start() const { return start_; }
    Position const& end() const { return end_; }

    void setStart(Position const& position) { start_ = position; }
    void setEnd(Position const& position) { end_ = position; }
    void setPrecededBySpace(bool value) { precededBySpace_ = value; }
    void setContinues(bool value) { continues_ = value; }

  private:
    std::shared_ptr<SharedUnicodeBuf> text_;
    Position start_{0, ElementOffset::scalar(0)};
    Position end_{0, ElementOffset::scalar(0)};
    bool precededBySpace_ = false;
    bool continues_ = false;
};

}  // namespace qzsdk
