// What one layout step reports: the positions it placed, per-key position sets, measured
// widths, recorded names, two counters, a value and status bits, merged upward into the
// result of the enclosing layout.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "qz/render/layout/IntrinsicWidths.h"
#include "qzds/StringTable.h"
#include "qzsdk/Position.h"

namespace qz {

// Names in the order of their string table, then string id, then text.
struct ImmutableStringLess {
    bool operator()(const qzds::ImmutableString& a, const qzds::ImmutableString& b) const;
};

class LayoutResult {
  public:
    using PositionSetPtr = std::shared_ptr<qzsdk::__PositionSet>;
    using KeyedPositions = std::unordered_map<uint32_t, PositionSetPtr>;
    using NameSet = std::set<qzds::ImmutableString, ImmutableStringLess>;

    // Status bits; the first eight live in the first status byte, the rest in the second.
    enum Status : uint32_t {
        kContinues = 1u << 0,
        kForcedBreak = 1u << 1,
        kDoesNotFit = 1u << 2,
        kStatus3 = 1u << 3,
        kSkippedChild = 1u << 4,
        kCancelled = 1u << 5,
        kStatus6 = 1u << 6,
        kStatus7 = 1u << 7,
        kStatus8 = 1u << 8,
        kStatus9 = 1u << 9,
        kStatus10 = 1u << 10,
        kStatus11 = 1u << 11,
        // The float layout turned the float into a block: the caller lays it out as one.
        kFloatAsBlock = 1u << 14,
        // The float layout asks for the float to be laid out once more, cut at the height
        // kept in the intrinsic widths (their maximum content width).
        kFloatRetry = 1u << 15,
    };
    // Flags that the box layout protocol sets and reads on a result it gets back.
    enum Flag : uint32_t {
        kRetry = 1u << 0,
        kPaddingSplitAfter = 1u << 1,
        kPaddingSplitBefore = 1u << 2,
    };

    LayoutResult();
    LayoutResult(const LayoutResult& other);
    LayoutResult& operator=(const LayoutResult& other);
    ~LayoutResult();

    void clear();
    void clearPositionSet();
    bool isEmpty() const;
    void addPositions(const qzsdk::__PositionSet* set);
    void addElementRange(qzsdk::ElementID element, uint32_t length, bool flag);
    void addElementRangeAlways(qzsdk::ElementID element, uint32_t length);
    void removeLastLength(qzsdk::ElementID element, uint32_t length);
    uint64_t laidOutLengthExcluding(const std::vector<qzsdk::ElementID>& excluded) const;
    const PositionSetPtr& getPositions() const { return positions_; }

    KeyedPositions& getKeyedPositions() { return keyedPositions_; }
    const KeyedPositions& getKeyedPositions() const { return keyedPositions_; }
    void addKeyedPositions(uint32_t key, const qzsdk::__PositionSet& set);

    const IntrinsicWidths& getIntrinsicWidths() const;
    void mergeIntrinsicWidths(const IntrinsicWidths& widths);

    void addName(const qzds::ImmutableString& name) { names_.insert(name); }
    NameSet getNames() const { return names_; }

    void merge(const LayoutResult& other);

    uint32_t getStatus() const { return status_; }
    bool hasStatus(uint32_t bits) const { return (status_ & bits) != 0; }
    void setStatus(uint32_t bits, bool on) { status_ = on ? (status_ | bits) : (status_ & ~bits); }
    // Content continues after a break (the "incomplete" outcome of the box protocol).
    bool isIncomplete() const { return hasStatus(kContinues); }

    uint32_t getFlags() const { return flags_; }
    bool hasFlag(uint32_t bit) const { return (flags_ & bit) != 0; }
    void setFlag(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }

    int32_t getValue() const { return value_; }
    void setValue(int32_t v) { value_ = v; }
    uint32_t getUpperCount() const { return upperCount_; }
    void setUpperCount(uint32_t v) { upperCount_ = v; }
    uint32_t getLowerCount() const { return lowerCount_; }
    void setLowerCount(uint32_t v) { lowerCount_ = v; }

  private:
    std::unique_ptr<IntrinsicWidths> intrinsicWidths_;
    KeyedPositions keyedPositions_;
    PositionSetPtr positions_;
    NameSet names_;
    int32_t value_ = 0;
    uint32_t upperCount_ = 1;
    uint32_t lowerCount_ = 1;
    uint32_t status_ = kStatus6;
    uint32_t flags_ = 0;
};

}  // namespace qz
