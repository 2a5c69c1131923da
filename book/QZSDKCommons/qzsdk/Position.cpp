// Reading positions, ranges within one element, and ordered sets of ranges.
#include "qzsdk/Position.h"

#include <algorithm>
#include <limits>

namespace qzsdk {

namespace {
// Tracks which parts of a book's elements are covered, as offset and length pairs grouped by
// element id. A range added to a set is first offered to the ranges already held for its element,
// and is stored separately only when none of them can merge with it. Queries then look only at the
// ranges of the element asked about. A position can also carry named properties, whose keys and
// values are checked before they are stored.
constexpr int kInvalidArgument = static_cast<int>(0x81000001u);
}

bool PositionPropertyList::hasProperty(std::uint32_t id) const {
    return id <= kMaxPositionProperty && qzds::PropertyList::hasProperty(id);
}

int PositionPropertyList::setProperty(std::uint32_t id, qzds::PropertyValue const& value) {
    if (id > kMaxPositionProperty || !isValidPositionValue(value, true)) return kInvalidArgument;
    return qzds::PropertyList::setProperty(id, value);
}

int PositionPropertyList::getProperty(std::uint32_t id, qzds::PropertyValue& out) const {
    if (id > kMaxPositionProperty) return kInvalidArgument;
    return qzds::PropertyList::getProperty(id, out);
}

// Copies of a position share one property list, so a value set through one copy shows in the
// others. The list is made before the value is checked, so a call that returns 38 can still leave
// an empty list behind.
int Position::setProperty(PositionElementName name, qzds::PropertyValue& value) {
    if (!properties_) properties_ = std::make_shared<PositionPropertyList>();
    if (!isValidPositionValue(value, true)) return 38;
    properties_->setProperty(name, value);
    return 0;
}

bool PositionRange::contains(Position const& position) const {
    if (position.getElementID() != start_.getElementID()) return false;
    if (!length_.isValidLength()) return true;
    return position.getElementOffset().liesWithin(start_.getElementOffset(), length_);
}

bool PositionRange::mergeWith(PositionRange const& other) {
    if (other.start_.getElementID() != start_.getElementID()) return false;
    if (!length_.isValidLength()) return true;
    if (other.length_.isValidLength()) {
        // The start is merged in a copy and written back only on success, because the getter gives
        // read access only.
        ElementOffset start = start_.getElementOffset();
        if (!start.mergeRanges(start, length_, other.start_.getElementOffset(), other.length_)) {
            return false;
        }
        start_.setElementOffset(start);
        return true;
    }
    // The other range covers its whole element, so taking over its length makes this one do the
    // same; the start no longer matters to contains().
    length_ = other.length_;
    return true;
}

void __PositionSet::add(PositionRange const& range) {
    ElementID element = range.getStart().getElementID();
    auto [begin, end] = ranges_.equal_range(element);
    for (auto it = begin; it != end; ++it) {
        PositionRange existing(Position(element, it->second.first), it->second.second);
        if (existing.mergeWith(range)) {
            it->second = {existing.getStart().getElementOffset(), existing.getLength()};
            return;
        }
    }
    // The hint puts the new range after the element's others, so ranges of one element stay in the
    // order they were added. removeLastLength() relies on this.
    ranges_.emplace_hint(end, element,
                         std::make_pair(range.getStart().getElementOffset(), range.getLength()));
}

void __PositionSet::addAll(__PositionSet const& other) {
    // Adding a set to itself would change the map while the loop walks it.
    if (&other == this) return;
    for (auto const& [element, r] : other.ranges_)
        add(PositionRange(Position(element, r.first), r.second));
}

bool __PositionSet::contains(Position const& position) const {
    auto [begin, end] = ranges_.equal_range(position.getElementID());
    for (auto it = begin; it != end; ++it) {
        PositionRange range(Position(it->first, it->second.first), it->second.second);
        if (range.contains(position)) return true;
    }
    return false;
}

void __PositionSet::removeLastLength(ElementID element, int n) {
    if (n <= 0) return;
    auto [begin, end] = ranges_.equal_range(element);
    if (begin == end) return;
    // This is the range added last, not the one with the highest offset.
    auto last = std::prev(end);
    std::uint32_t length = last->second.second.value();
    // Taking 3 from a length of 10 leaves 7; taking 10 or more drops the range, and the surplus is
    // not carried over to an earlier one.
    if (static_cast<std::uint32_t>(n) < length) {
        last->second.second = ElementOffset::scalar(length - static_cast<std::uint32_t>(n));
    } else {
        ranges_.erase(last);
    }
}

int __PositionSet::intersection(ElementID element, int first, int last,
                                std::pair<int, int>& out) const {
    bool found = false;
    int low = std::numeric_limits<int>::max();
    int high = std::numeric_limits<int>::min();
    auto [begin, end] = ranges_.equal_range(element);
    for (auto it = begin; it != end; ++it) {
        // 64-bit arithmetic: start and length come from stored positions.
        std::int64_t s = static_cast<std::int32_t>(it->second.first.value());
        std::int64_t e = s + static_cast<std::int32_t>(it->second.second.value()) - 1;
        if (s > last || e < first) continue;
        found = true;
        // Both ends are inclusive, and the result spans all hits, gaps included: ranges 0 to 4 and
        // 10 to 14 asked for 2 to 12 give (2, 12).
        low = std::min<std::int64_t>(low, std::max<std::int64_t>(s, first));
        high = std::max<std::int64_t>(high, std::min<std::int64_t>(e, last));
    }
    if (!found) {
        out = {0, 0};
        return 13;
    }
    out = {low, high};
    return 0;
}

Position __PositionSet::first() const {
    // An empty set gives a default position, whose element id is 0.
    if (ranges_.empty()) return Position();
    auto it = ranges_.begin();
    return Position(it->first, it->second.first);
}

}  // namespace qzsdk
