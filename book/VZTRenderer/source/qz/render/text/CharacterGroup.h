// The group of characters and glyph clusters that one character or cluster belongs to: its
// ranges and how its characters map onto its clusters.
#pragma once

#include <cstdint>

namespace qz {

// How a group of characters maps onto glyph clusters.
enum GroupMapping : int {
    kOneToOne = 0,    // one character, one cluster
    kLigature = 1,    // several characters, one cluster
    kOneToMany = 2,   // one character, several clusters
    kManyToMany = 3,  // several characters, several clusters
};

// An inclusive range of character or cluster indices; empty when last < first.
struct InclusiveRange {
    int32_t first = 0;
    int32_t last = -1;
};

// The group of characters [firstChar, lastChar] on the clusters [firstCluster, lastCluster]
// found by the group searches.
struct CharacterGroup {
    int32_t firstChar = 0;
    int32_t lastChar = 0;
    int32_t firstCluster = 0;
    int32_t lastCluster = 0;
    GroupMapping mapping = kOneToOne;
};

}  // namespace qz
