// The character-range index: bounds-checked offsets into its own entries.
#include "qz/render/text/CharacterRangeIndex.h"

namespace qz {

// Maps a range of paragraph characters to entries through count + 1 offsets, where a character's
// entries run from its own offset up to the next one. The range setters size the offsets, callers
// or the copying methods fill them, and the lookups turn a character into a position by
// subtracting first_. A lookup outside the range gives -1, 0 or null, and the length and entry
// lookups are built on those results.
void CharacterRangeIndex::clear() {
    entries_.clear();
    offsets_.clear();
    first_ = 0;
    last_ = -1;
    count_ = 0;
}

void CharacterRangeIndex::setRange(int32_t first, int32_t last) {
    first_ = first;
    // Empty ranges are stored as first..first - 1, which makes the count 0 and leaves one offset:
    // setRange(4, 2) gives 4..3.
    last_ = last < first ? first - 1 : last;
    count_ = last_ - first_ + 1;
    offsets_.assign(static_cast<size_t>(count_) + 1, 0);
}

void CharacterRangeIndex::setOffset(int32_t i, int32_t offset) {
    if (i < 0 || i > count_) return;
    offsets_[static_cast<size_t>(i)] = offset;
}

int32_t CharacterRangeIndex::getOffset(int32_t i) const {
    // After clear the count is 0, so i = 0 passes the range test although there is no offset to
    // read.
    if (i < 0 || i > count_ || offsets_.empty()) return -1;
    return offsets_[static_cast<size_t>(i)];
}

int32_t CharacterRangeIndex::offsetForCharacter(int32_t c) const {
    if (c < first_ || c > last_ + 1) return -1;
    return getOffset(c - first_);
}

int32_t CharacterRangeIndex::entryLength(int32_t i) const {
    if (i < 0 || i >= count_) return 0;
    return offsets_[static_cast<size_t>(i) + 1] - offsets_[static_cast<size_t>(i)];
}

int32_t CharacterRangeIndex::entryLengthForCharacter(int32_t c) const {
    return entryLength(c - first_);
}

int32_t CharacterRangeIndex::offsetsBetween(int32_t a, int32_t b) const {
    const int32_t oa = offsetForCharacter(a);
    const int32_t ob = offsetForCharacter(b);
    return oa < 0 || ob < 0 ? 0 : ob - oa;
}

void CharacterRangeIndex::setIdentity(int32_t first, int32_t last) {
    entries_.clear();
    setRange(first, last);
    for (int32_t i = 0; i <= count_; ++i) offsets_[static_cast<size_t>(i)] = i;
}

bool CharacterRangeIndex::copyFrom(const UnicodeEntryArray& source, int32_t first, int32_t last) {
    if (first < 0 || last < first || static_cast<size_t>(last) >= source.size()) return false;
    setIdentity(first, last);
    entries_.assign(source.begin() + first, source.begin() + last + 1);
    return true;
}

bool CharacterRangeIndex::subRange(const CharacterRangeIndex& other, int32_t first, int32_t last) {
    if (first < other.first_ || last < first || last > other.last_) return false;
    const int32_t from = other.offsetForCharacter(first);
    const int32_t to = other.offsetForCharacter(last + 1);
    if (from < 0 || to < from || static_cast<size_t>(to) > other.entries_.size()) return false;
    // Entries and offsets are gathered before setRange overwrites anything, so other may be this
    // same index.
    UnicodeEntryArray entries(other.entries_.begin() + from, other.entries_.begin() + to);
    std::vector<int32_t> offsets;
    for (int32_t c = first; c <= last + 1; ++c) {
        offsets.push_back(other.offsetForCharacter(c) - from);
    }
    setRange(first, last);
    entries_ = std::move(entries);
    offsets_ = std::move(offsets);
    return true;
}

bool CharacterRangeIndex::truncate(int32_t last) {
    if (last < first_ || last > last_) return false;
    // Cutting 10..12 with offsets 0, 2, 2, 5 at character 11 finds end 2: two entries stay, with
    // offsets 0, 2, 2.
    const int32_t end = offsetForCharacter(last + 1);
    if (end < 0 || static_cast<size_t>(end) > entries_.size()) return false;
    entries_.resize(static_cast<size_t>(end));
    last_ = last;
    count_ = last_ - first_ + 1;
    offsets_.resize(static_cast<size_t>(count_) + 1);
    return true;
}

const UnicodeEntry* CharacterRangeIndex::getEntry(int32_t n) const {
    if (n < 0 || static_cast<size_t>(n) >= entries_.size()) return nullptr;
    return &entries_[static_cast<size_t>(n)];
}

const UnicodeEntry* CharacterRangeIndex::entryForCharacter(int32_t c) const {
    // A character without entries shares its offset with the next one, so without this test it
    // would be given the next character's entry.
    if (entryLengthForCharacter(c) <= 0) return nullptr;
    return getEntry(offsetForCharacter(c));
}

}  // namespace qz
