// The parameters of a document's first indexed layout pass: where the content of interest
// starts and ends, how many pages the pass may lay out from the beginning, and data the host
// computed beforehand. Built by the host with the builder; invalid unless built from sound
// values.
#pragma once

#include <cstdint>
#include <memory>

#include "qzsdk/Position.h"

namespace qz {

// A holder of one shared object the host computed for the layout.
struct AdditionalComputedLayoutData {
    std::shared_ptr<void> data;
};

class IContentLayoutParams {
  public:
    class Builder {
      public:
        Builder& withStartPosition(const qzsdk::Position& position);
        Builder& withEndPosition(const qzsdk::Position& position);
        Builder& withMaxPageCountFromBeginning(uint32_t count);
        Builder& withAdditionalComputedLayoutData(
            std::shared_ptr<AdditionalComputedLayoutData> data);
        // The parameters; the invalid value (logged) when both positions are empty or the page
        // limit is 0.
        IContentLayoutParams build() const;

      private:
        qzsdk::Position start_;
        qzsdk::Position end_;
        uint32_t fMaxPageCountFromBeginning = 0;
        std::shared_ptr<AdditionalComputedLayoutData> additional_;
    };

    // The invalid value.
    IContentLayoutParams() = default;

    qzsdk::Position getStartPosition() const { return start_; }
    qzsdk::Position getEndPosition() const { return end_; }
    uint32_t getMaxPageCountFromBeginning() const { return maxPages_; }
    std::shared_ptr<AdditionalComputedLayoutData> getAdditionalComputedLayoutData() const {
        return additional_;
    }
    bool isValid() const { return valid_; }

  private:
    qzsdk::Position start_;
    qzsdk::Position end_;
    uint32_t maxPages_ = 0;
    std::shared_ptr<AdditionalComputedLayoutData> additional_;
    bool valid_ = false;
};

}  // namespace qz
