// Layout results: construction, copies, position bookkeeping and the merge rule.
#include "qz/render/layout/LayoutResult.h"

#include <algorithm>
#include <cstring>

namespace qz {

namespace {

// In merge these bits are replaced by the other result's, set or clear, so the result merged last
// decides them.
constexpr uint32_t kTakenFromOther =
    LayoutResult::kContinues | LayoutResult::kDoesNotFit | LayoutResult::kStatus6;
// These bits stay set once either side of a merge has them. A bit in neither mask, such as
// kFloatRetry or kFloatAsBlock, keeps the receiver's value and does not travel upward.
constexpr uint32_t kOred = LayoutResult::kForcedBreak | LayoutResult::kSkippedChild |
                           LayoutResult::kCancelled | LayoutResult::kStatus7 |
                           LayoutResult::kStatus10 | LayoutResult::kStatus11;

std::shared_ptr<qzsdk::__PositionSet> copyOf(const qzsdk::__PositionSet& set) {
    auto copy = std::make_shared<qzsdk::__PositionSet>();
    copy->addAll(set);
    return copy;
}

// Reads the value only when the storage size is 4; an offset of another size counts as 0.
uint32_t lengthValue(const qzsdk::ElementOffset& length) {
    return length.storage().size() == 4 ? length.value() : 0u;
}

}  // namespace

// Equal text from two string tables gives two different names, since the table decides first.
// std::less is used because a plain < on unrelated pointers has no guaranteed order.
bool ImmutableStringLess::operator()(const qzds::ImmutableString& a,
                                     const qzds::ImmutableString& b) const {
    if (a.table() != b.table()) return std::less<const void*>()(a.table(), b.table());
    if (a.id() != b.id()) return a.id() < b.id();
    const char* ta = a.cstring();
    const char* tb = b.cstring();
    return std::strcmp(ta ? ta : "", tb ? tb : "") < 0;
}

// The set is created here because the other methods dereference positions_ without a null check.
LayoutResult::LayoutResult() : positions_(std::make_shared<qzsdk::__PositionSet>()) {}

// The position set is copied deeply, so adding to one result leaves the other alone. The keyed map
// copies only its pointers, so both results refer to the same keyed sets.
LayoutResult::LayoutResult(const LayoutResult& other)
    : intrinsicWidths_(other.intrinsicWidths_
                           ? std::make_unique<IntrinsicWidths>(*other.intrinsicWidths_)
                           : nullptr),
      keyedPositions_(other.keyedPositions_),
      positions_(copyOf(*other.positions_)),
      names_(other.names_),
      value_(other.value_),
      upperCount_(other.upperCount_),
      lowerCount_(other.lowerCount_),
      status_(other.status_),
      flags_(other.flags_) {}

LayoutResult& LayoutResult::operator=(const LayoutResult& other) {
    if (this == &other) return *this;
    intrinsicWidths_ = other.intrinsicWidths_
                           ? std::make_unique<IntrinsicWidths>(*other.intrinsicWidths_)
                           : nullptr;
    keyedPositions_ = other.keyedPositions_;
    // This installs a new set, so a pointer obtained earlier from getPositions() keeps the old
    // one; clear() instead empties the set in place, which such a holder does see.
    positions_ = copyOf(*other.positions_);
    names_ = other.names_;
    value_ = other.value_;
    upperCount_ = other.upperCount_;
    lowerCount_ = other.lowerCount_;
    status_ = other.status_;
    flags_ = other.flags_;
    return *this;
}

LayoutResult::~LayoutResult() = default;

// Keyed positions, widths, counts, value, flags and the remaining status bits survive.
void LayoutResult::clear() {
    status_ &= ~(kContinues | kDoesNotFit);
    positions_->clear();
    names_.clear();
}

void LayoutResult::clearPositionSet() {
    positions_->clear();
}

bool LayoutResult::isEmpty() const {
    return positions_->size() == 0;
}

void LayoutResult::addPositions(const qzsdk::__PositionSet* set) {
    if (set != nullptr) positions_->addAll(*set);
}

void LayoutResult::addElementRange(qzsdk::ElementID element, uint32_t length, bool flag) {
    if (flag) addElementRangeAlways(element, length);
}

void LayoutResult::addElementRangeAlways(qzsdk::ElementID element, uint32_t length) {
    positions_->add(qzsdk::PositionRange(qzsdk::Position(element, qzsdk::ElementOffset::scalar(0)),
                                         qzsdk::ElementOffset::scalar(length)));
}

void LayoutResult::removeLastLength(qzsdk::ElementID element, uint32_t length) {
    positions_->removeLastLength(element, static_cast<int>(length));
}

// With lengths 10 and 5 and the second element excluded, the answer is 10.
uint64_t LayoutResult::laidOutLengthExcluding(const std::vector<qzsdk::ElementID>& excluded) const {
    uint64_t total = 0;
    for (const auto& [element, range] : positions_->ranges()) {
        if (std::find(excluded.begin(), excluded.end(), element) != excluded.end()) continue;
        total += lengthValue(range.second);
    }
    return total;
}

void LayoutResult::addKeyedPositions(uint32_t key, const qzsdk::__PositionSet& set) {
    PositionSetPtr& target = keyedPositions_[key];
    // A new key starts with a null pointer, which needs a set before the add.
    if (!target) target = std::make_shared<qzsdk::__PositionSet>();
    target->addAll(set);
}

const IntrinsicWidths& LayoutResult::getIntrinsicWidths() const {
    // Never deleted, so the returned reference stays valid even during static destruction.
    static const IntrinsicWidths* const empty = new IntrinsicWidths();
    return intrinsicWidths_ ? *intrinsicWidths_ : *empty;
}

void LayoutResult::mergeIntrinsicWidths(const IntrinsicWidths& widths) {
    if (intrinsicWidths_) {
        intrinsicWidths_->merge(widths);
    } else {
        intrinsicWidths_ = std::make_unique<IntrinsicWidths>(widths);
    }
}

void LayoutResult::merge(const LayoutResult& other) {
    if (this == &other) return;
    for (const auto& [key, set] : other.keyedPositions_) {
        auto found = keyedPositions_.find(key);
        if (found != keyedPositions_.end() && found->second) {
            // Copied or merged results can hold the same set under a key; it is then not added to
            // itself.
            if (set && found->second != set) found->second->addAll(*set);
        } else {
            keyedPositions_[key] = set;
        }
    }
    positions_->addAll(*other.positions_);
    names_.insert(other.names_.begin(), other.names_.end());
    // For example, 0x3 (continues, forced break) merged with 0x40 (kStatus6) gives 0x42: the break
    // stays, the continuation goes.
    status_ =
        (status_ & ~kTakenFromOther) | (other.status_ & kTakenFromOther) | (other.status_ & kOred);
    value_ = other.value_;
    // The counts widen as a range: 1 and 1 merged with upper 3, lower 2 gives upper 3, lower 1.
    upperCount_ = std::max(upperCount_, other.upperCount_);
    lowerCount_ = std::min(lowerCount_, other.lowerCount_);
    // Retry and padding-split requests of inner boxes travel up to the boxes around them.
    flags_ |= other.flags_;
}

}  // namespace qz
