// An edit of the book as the renderer's editing listeners see it: a kind and the changed
// element ranges.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qz/render/document/EditingHelper.h"

namespace edittest {

class ChangeEdit : public qz::Edit::IEdit {
  public:
    ChangeEdit(int32_t kind, std::vector<qzsdk::PositionRange> ranges)
        : kind_(kind), ranges_(std::move(ranges)) {}
    int32_t getKind() const override { return kind_; }
    std::vector<qzsdk::PositionRange> getChangedRanges() const override { return ranges_; }

  private:
    int32_t kind_;
    std::vector<qzsdk::PositionRange> ranges_;
};

}  // namespace edittest
