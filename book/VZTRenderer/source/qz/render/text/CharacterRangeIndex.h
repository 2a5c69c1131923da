// An index from the paragraph characters first..last to entries of their own: in a
// case-transformed range one source character may own several entries or none. Offsets hold
// each character's first entry and, last, the end.
#pragma once

#include <cstdint>
#include <vector>

#include "qz/render/text/UnicodeEntry.h"

namespace qz {

class CharacterRangeIndex {
  public:
    // Empties both arrays; the range becomes 0..-1.
    void clear();
    // Covers characters first..last with all offsets 0; an empty range when last < first.
    void setRange(int32_t first, int32_t last);
    int32_t getFirst() const { return first_; }
    int32_t getLast() const { return last_; }
    int32_t getCount() const { return count_; }

    // Offset i, for i in 0..count; setting one outside is ignored, reading gives -1.
    void setOffset(int32_t i, int32_t offset);
    int32_t getOffset(int32_t i) const;
    // The offset of character c, -1 outside first..last + 1.
    int32_t offsetForCharacter(int32_t c) const;
    // Entries of character i of the range (offset i + 1 - offset i); 0 outside.
    int32_t entryLength(int32_t i) const;
    int32_t entryLengthForCharacter(int32_t c) const;
    // Entries from character a up to character b; 0 when either is outside.
    int32_t offsetsBetween(int32_t a, int32_t b) const;

    // Empties the entries and maps character first + i to entry i (i = 0..count).
    void setIdentity(int32_t first, int32_t last);
    // The identity map over entries first..last copied from the source; false (and nothing
    // changed) when the range is not inside the source.
    bool copyFrom(const UnicodeEntryArray& source, int32_t first, int32_t last);
    // Characters first..last of another index, their entries and re-based offsets; false when
    // the range is not inside the other's.
    bool subRange(const CharacterRangeIndex& other, int32_t first, int32_t last);
    // Cuts the range and its entries at a new last character; false unless first <= last <=
    // the current last.
    bool truncate(int32_t last);
    // Adds an entry at the end.
    void append(const UnicodeEntry& entry) { entries_.push_back(entry); }

    UnicodeEntryArray& entries() { return entries_; }
    const UnicodeEntryArray& entries() const { return entries_; }
    // Entry n, null when n is negative or not below the entry count.
    const UnicodeEntry* getEntry(int32_t n) const;
    // The first entry of character c, null when it has none.
    const UnicodeEntry* entryForCharacter(int32_t c) const;

  private:
    UnicodeEntryArray entries_;
    std::vector<int32_t> offsets_;
    int32_t first_ = 0;
    int32_t last_ = -1;
    int32_t count_ = 0;
};

}  // namespace qz
