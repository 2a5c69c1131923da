// Sets of unsigned 32-bit values kept as sorted closed ranges.
#include "qzds/ValueSet.h"

#include <algorithm>

namespace qzds {

// Ranges with both ends included are narrowed, merged and combined here, and ValueSet builds its
// set operations on them. Empty ranges may sit in a set for a while, so the operations either skip
// them or drop them. intersection and invert walk the ranges once from low to high and rely on
// their sorted order, which add restores by sorting. Subtraction is built from the other two:
// invert a copy, then intersect.
bool Range::operator==(Range const& other) const {
    if (isEmpty() && other.isEmpty()) return true;
    return first == other.first && last == other.last;
}

Range Range::intersection(Range const& other) const {
    if (isEmpty() || other.isEmpty()) return empty();
    // Ranges that do not meet come out with last below first, which counts as empty: [1, 3] and
    // [5, 9] give (5, 3).
    return Range(std::max(first, other.first), std::min(last, other.last));
}

void Range::constrainGreater(std::uint32_t value, bool inclusive) {
    if (isEmpty()) return;
    if (!inclusive) {
        // Nothing is greater than the maximum, and adding 1 would wrap to 0 and leave the range
        // unrestricted, so the range is made empty instead.
        if (value == UINT32_MAX) {
            *this = Range(UINT32_MAX, UINT32_MAX - 1);
            return;
        }
        ++value;
    }
    first = std::max(first, value);
}

void Range::constrainLess(std::uint32_t value, bool inclusive) {
    if (isEmpty()) return;
    if (!inclusive) {
        // Nothing is below 0; subtracting 1 here would wrap to the maximum and remove no values.
        if (value == 0) {
            *this = empty();
            return;
        }
        --value;
    }
    last = std::min(last, value);
}

void Range::constrainEqual(std::uint32_t value) {
    constrainLess(value, true);
    constrainGreater(value, true);
}

void Range::constrain(Comparator comparator, std::uint32_t value) {
    switch (comparator) {
        case kGreater:
            constrainGreater(value, false);
            break;
        case kGreaterEqual:
            constrainGreater(value, true);
            break;
        case kLess:
            constrainLess(value, false);
            break;
        case kLessEqual:
            constrainLess(value, true);
            break;
        case kEqual:
            constrainEqual(value);
            break;
        default:
            break;
    }
}

bool Range::merge(Range const& other) {
    // An empty range on either side also ends here, so it is never merged and this range keeps its
    // bounds.
    if (intersection(other).isEmpty()) return false;
    first = std::min(first, other.first);
    last = std::max(last, other.last);
    return true;
}

ValueSet::ValueSet(std::uint32_t first, std::uint32_t last) {
    ranges_.emplace_back(first, last);
}

std::uint64_t ValueSet::getCardinality() const {
    std::uint64_t count = 0;
    for (Range const& r : ranges_) {
        // The sum is done in 64 bits because the full range holds 4294967296 values, one more than
        // 32 bits can count.
        if (!r.isEmpty()) count += static_cast<std::uint64_t>(r.last) - r.first + 1;
    }
    return count;
}

// Two positions move forward together, and the range that ends first is left behind. For {[1, 5],
// [8, 9]} and {[4, 8]}, [1, 5] yields [4, 5] and stops, since 5 < 8; then [8, 9] meets the same
// [4, 8] and yields [8, 8].
std::vector<Range> ValueSet::intersection(ValueSet const& other) const {
    std::vector<Range> result;
    std::size_t j = 0;
    for (Range const& mine : ranges_) {
        while (j < other.ranges_.size()) {
            Range const& theirs = other.ranges_[j];
            Range common = mine.intersection(theirs);
            if (!common.isEmpty()) result.push_back(common);
            if (mine.last < theirs.last) break;  // theirs may meet the next range too
            ++j;
        }
    }
    return result;
}

void ValueSet::intersect(ValueSet const& other) {
    ranges_ = intersection(other);
}

// Collects the gaps between ranges, with start as the lowest value not yet covered. {[1, 3], [4,
// 6]} becomes {[0, 0], [7, 4294967295]}, with no gap between the touching ranges, and a set
// without values becomes the full range.
void ValueSet::invert() {
    std::vector<Range> result;
    std::uint32_t start = 0;
    bool reachedTop = false;
    for (Range const& r : ranges_) {
        if (r.isEmpty()) continue;
        if (r.first > start) result.emplace_back(start, r.first - 1);
        // Leaving here keeps last + 1 from wrapping to 0 and skips the closing range, as nothing
        // lies above the maximum.
        if (r.last == UINT32_MAX) {
            reachedTop = true;
            break;
        }
        start = std::max(start, r.last + 1);
    }
    if (!reachedTop) result.emplace_back(start, UINT32_MAX);
    ranges_ = std::move(result);
}

void ValueSet::subtract(ValueSet const& other) {
    ValueSet inverted = other;
    inverted.invert();
    intersect(inverted);
}

void ValueSet::purgeEmptyRanges() {
    ranges_.erase(
        std::remove_if(ranges_.begin(), ranges_.end(), [](Range const& r) { return r.isEmpty(); }),
        ranges_.end());
}

void ValueSet::constrain(Range::Comparator comparator, std::uint32_t value) {
    // Narrowing can leave some ranges empty, so they are purged afterwards.
    for (Range& r : ranges_) r.constrain(comparator, value);
    purgeEmptyRanges();
}

void ValueSet::add(ValueSet const& other) {
    std::vector<Range> all;
    all.reserve(ranges_.size() + other.ranges_.size());
    for (Range const& r : ranges_) {
        if (!r.isEmpty()) all.push_back(r);
    }
    for (Range const& r : other.ranges_) {
        if (!r.isEmpty()) all.push_back(r);
    }
    std::sort(all.begin(), all.end(), [](Range const& a, Range const& b) {
        return a.first < b.first || (a.first == b.first && a.last < b.last);
    });
    std::vector<Range> merged;
    for (Range const& r : all) {
        // Sorting by first means that only the latest merged range can overlap the next one. [1,
        // 10], [2, 3], [5, 12] fold into [1, 12], while [1, 3] and [4, 6] remain two entries.
        if (merged.empty() || !merged.back().merge(r)) merged.push_back(r);
    }
    ranges_ = std::move(merged);
}

std::ostream& operator<<(std::ostream& out, Range const& range) {
    return out << "[" << range.first << ", " << range.last << "]";
}

std::ostream& operator<<(std::ostream& out, std::vector<Range> const& ranges) {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i != 0) out << ", ";
        out << ranges[i];
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, ValueSet const& set) {
    return out << set.ranges();
}

}  // namespace qzds
