// The character group table: every character's group and every cluster's anchor, worked out in
// one walk over a paragraph's shaped text.
#include "qz/render/text/CharacterGroupTable.h"

#include <atomic>

#include "qz/render/text/LineLayout.h"
#include "qz/render/text/UnicodeEntry.h"

namespace qz {
namespace {

// The last build number handed out, over all tables of all threads.
std::atomic<uint64_t> lastTableBuild{0};

}  // namespace

void CharacterGroupTable::build(const std::vector<UnicodeEntry>& characters,
                                const GlyphEntryVector& glyphs) {
    reset();
    const auto n = static_cast<int32_t>(characters.size());
    const int32_t clusterLimit = static_cast<int32_t>(glyphs.count) - 1;
    groups_.resize(characters.size());
    // One walk, as the search would grow each group: a group starts where the previous one
    // stopped (its last character does not link to the next), and every character of it finds
    // the same group, whichever it starts from.
    const UnicodeEntry* entries = characters.data();
    const GlyphEntry* clusters = glyphs.data();
    for (int32_t c = 0; c < n;) {
        // Most characters link to a cluster of their own that links back, and the next
        // character to the next cluster likewise: a group of one on one cluster.
        const int32_t own = entries[c].glyph;
        if (c + 1 < n && own >= 0 && entries[c + 1].glyph == own + 1 &&
            static_cast<uint32_t>(own) + 1 < glyphs.count && clusters[own].cluster == c &&
            clusters[own + 1].cluster == c + 1) {
            groups_[static_cast<size_t>(c)] = CharacterGroup{c, c, own, own, kOneToOne};
            ++c;
            continue;
        }
        int32_t last = c;
        while (last + 1 < n && linksToNext(characters, glyphs, last)) ++last;
        const CharacterGroup g = groupOfCharacters(c, last, characters, glyphs, clusterLimit);
        for (int32_t k = c; k <= last; ++k) groups_[static_cast<size_t>(k)] = g;
        c = last + 1;
    }
    owners_.resize(glyphs.count);
    for (uint32_t g = 0; g < glyphs.count; ++g) {
        const int32_t anchor =
            g > 0 && clusters[g].cluster == -1 ? owners_[g - 1].anchor : static_cast<int32_t>(g);
        const int32_t named = clusters[anchor].cluster;
        owners_[g] = ClusterOwner{anchor, named >= 0 && named < n ? named : -1};
    }
    characterCount_ = static_cast<uint32_t>(characters.size());
    glyphCount_ = glyphs.count;
    first_ = characters.data();
    end_ = characters.data() + characters.size();
    build_ = lastTableBuild.fetch_add(1, std::memory_order_relaxed) + 1;
    // An empty paragraph has nothing to answer for.
    if (characters.empty()) reset();
}

}  // namespace qz
