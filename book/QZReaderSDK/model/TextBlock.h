// A text block: the texts of many structures kept together in one fragment; a structure
// names one of them by the block's name and the text's index.
#pragma once

#include <vector>

#include "qzds/SharedUnicodeBuf.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class __TextBlock {
  public:
    __TextBlock() = default;
    virtual ~__TextBlock() = default;

    SymbolID getName() const { return name_; }
    void setName(SymbolID name) { name_ = name; }
    void addText(qzds::SharedUnicodeBuf const& text) { texts_.push_back(text); }
    std::size_t getTextCount() const { return texts_.size(); }
    // The text at the index; null beyond the end.
    qzds::SharedUnicodeBuf const* getText(std::size_t index) const {
        return index < texts_.size() ? &texts_[index] : nullptr;
    }

  private:
    std::vector<qzds::SharedUnicodeBuf> texts_;
    SymbolID name_ = 0;
};

}  // namespace qzsdk
