// The listener of edits of the book (Edit::IListener) and the edit it hears of (Edit::IEdit).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qzsdk/Position.h"

namespace qz::Edit {

// One edit of the book as its listeners see it.
class IEdit {
  public:
    virtual ~IEdit() = default;
    // 1 or 2: an edit begins (1 releases laid-out content of changed pages at once); 3: the
    // edit ends; anything else: content changed.
    virtual int32_t getKind() const = 0;
    // The changed element ranges (element, start offset, length).
    virtual std::vector<qzsdk::PositionRange> getChangedRanges() const = 0;
};

class IListener {
  public:
    virtual ~IListener() = default;
    // A result code (1001 done).
    virtual int onEdit(const std::shared_ptr<IEdit>& edit) = 0;
};

}  // namespace qz::Edit
