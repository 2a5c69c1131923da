// Sets of unsigned 32-bit values kept as sorted closed ranges.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace qzds {

struct Range {
    // 0 greater than, 1 greater or equal, 2 less than, 3 less or equal, 4 equal.
    enum Comparator : int {
        kGreater = 0,
        kGreaterEqual = 1,
        kLess = 2,
        kLessEqual = 3,
        kEqual = 4
    };

    std::uint32_t first = 1;
    std::uint32_t last = 0;  // inclusive; the range is empty when last < first

    Range() = default;
    Range(std::uint32_t f, std::uint32_t l) : first(f), last(l) {}

    static Range empty() { return Range(1, 0); }
    bool isEmpty() const { return last < first; }
    bool operator==(Range const& other) const;
    bool operator!=(Range const& other) const { return !(*this == other); }

    Range intersection(Range const& other) const;
    void constrainGreater(std::uint32_t value, bool inclusive);
    void constrainLess(std::uint32_t value, bool inclusive);
    void constrainEqual(std::uint32_t value);
    void constrain(Comparator comparator, std::uint32_t value);
    // Takes in an overlapping range; ranges that only touch stay apart.
    bool merge(Range const& other);
};

class ValueSet {
  public:
    ValueSet() = default;
    ValueSet(std::uint32_t first, std::uint32_t last);

    std::vector<Range> const& ranges() const { return ranges_; }
    bool operator==(ValueSet const& other) const { return ranges_ == other.ranges_; }
    bool operator!=(ValueSet const& other) const { return !(*this == other); }

    std::uint64_t getCardinality() const;
    void reset() { ranges_.clear(); }
    std::vector<Range> intersection(ValueSet const& other) const;
    void intersect(ValueSet const& other);
    void invert();
    void subtract(ValueSet const& other);
    void purgeEmptyRanges();
    void constrain(Range::Comparator comparator, std::uint32_t value);
    // Union: the result is sorted, and overlapping ranges are merged.
    void add(ValueSet const& other);

  private:
    std::vector<Range> ranges_;
};

std::ostream& operator<<(std::ostream& out, Range const& range);
std::ostream& operator<<(std::ostream& out, std::vector<Range> const& ranges);
std::ostream& operator<<(std::ostream& out, ValueSet const& set);

}  // namespace qzds
