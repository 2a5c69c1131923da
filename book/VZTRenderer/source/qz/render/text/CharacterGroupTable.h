// The character groups of a paragraph worked out once, after its text is shaped: the group of
// every character and, for every glyph cluster, the cluster that names its character, so that
// the line walks find a group by index instead of searching the links each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qz/render/text/CharacterGroup.h"

namespace qz {

struct UnicodeEntry;
class GlyphEntryVector;

// Held by the paragraph's glyph entries. The table answers only for the character array and
// glyph count it was built from; anything that rewrites the links between characters and
// glyphs resets it (setGroupMapping, the shaper reading glyphs, run formatting, new entries).
// A copy starts empty.
class CharacterGroupTable {
  public:
    CharacterGroupTable() = default;
    CharacterGroupTable(const CharacterGroupTable&) {}
    CharacterGroupTable& operator=(const CharacterGroupTable&) {
        reset();
        return *this;
    }

    // Works out the groups of the whole arrays (the ranges of the plain searches without limits).
    void build(const std::vector<UnicodeEntry>& characters, const GlyphEntryVector& glyphs);
    void reset() {
        first_ = end_ = nullptr;
        build_ = 0;
    }
    bool isBuilt() const { return first_ != nullptr; }
    // The number of the build the table answers from: every build takes a new one, unique in
    // the process, so that a record made under one build can tell a later build over the same
    // arrays from it; 0 while the table is not built.
    uint64_t buildNumber() const { return build_; }

    // Whether the table was built for these characters (first and past-the-end entries) and
    // this many glyphs.
    bool answersFor(const UnicodeEntry* first, const UnicodeEntry* end, uint32_t glyphCount) const {
        return first == first_ && end == end_ && glyphCount == glyphCount_ && first_ != nullptr;
    }
    // The group of character c found over the whole arrays; null outside them. Asked only
    // where answersFor holds.
    const CharacterGroup* groupOf(int32_t c) const {
        return static_cast<uint32_t>(c) < characterCount_ ? &groups_[static_cast<uint32_t>(c)]
                                                          : nullptr;
    }
    // For glyph cluster g: the cluster at or before it that names a character (walking back
    // over interior clusters to 0 at most) and the character it names.
    struct ClusterOwner {
        int32_t anchor = -1;
        int32_t character = -1;  // -1 when it names none of the characters
    };
    // Null outside the glyphs. Asked only where answersFor holds.
    const ClusterOwner* ownerOf(int32_t g) const {
        return static_cast<uint32_t>(g) < glyphCount_ ? &owners_[static_cast<uint32_t>(g)]
                                                      : nullptr;
    }
    // The group of a character inside the characters. Asked only where answersFor holds.
    const CharacterGroup& groupAt(int32_t c) const { return groups_[static_cast<uint32_t>(c)]; }

  private:
    const UnicodeEntry* first_ = nullptr;
    const UnicodeEntry* end_ = nullptr;
    uint32_t characterCount_ = 0;
    uint32_t glyphCount_ = 0;
    uint64_t build_ = 0;
    std::vector<CharacterGroup> groups_;
    std::vector<ClusterOwner> owners_;
};

}  // namespace qz
