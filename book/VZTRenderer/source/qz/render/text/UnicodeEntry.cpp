// Glyph entry storage and the grapheme-cluster pass over character entries.
#include "qz/render/text/UnicodeEntry.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>

#include "qz/render/text/EntryText.h"

namespace qz {

namespace {

uint32_t initialCapacity(uint32_t n) {
    const uint64_t room = static_cast<uint64_t>(n) + n / 16;
    return static_cast<uint32_t>(n < 16 ? room * 2 : room);
}

// A character that no grapheme rule joins to either neighbour: one of the Basic Multilingual
// Plane whose cluster-break class is Other or Control (a surrogate reads as U+FFFD). Between
// two such characters there is always a cluster boundary, whatever surrounds them.
bool isPlainGraphemeCharacter(uint32_t c) {
    if (c >= 0x20 && c < 0x7F) return true;
    if (c > 0xFFFF) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return true;
    const int32_t kind =
        u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_OTHER || kind == U_GCB_CONTROL;
}

}  // namespace

GlyphEntryVector::GlyphEntryVector(uint32_t characterCount) : count(characterCount) {
    reserveEntries(initialCapacity(characterCount));
}

void GlyphEntryVector::reserveEntries(uint32_t n) {
    const uint32_t old = capacity();
    if (n <= old) return;
    groups.reset();
    entries_.resize(n);
    for (uint32_t i = old; i < n; ++i) entries_[i].cluster = static_cast<int32_t>(i);
}

void markGraphemeClusters(icu::BreakIterator& characterBreaks, UnicodeEntryArray& characters) {
    const size_t n = characters.size();
    if (n == 0) return;
    const bool plain = std::all_of(characters.begin(), characters.end(), [](const UnicodeEntry& e) {
        return isPlainGraphemeCharacter(e.codePoint);
    });
    if (plain) {
        // Every character is a cluster of its own, as the iterator would find.
        for (UnicodeEntry& e : characters) e.flags |= kClusterStart | kClusterEnd;
    } else {
        UErrorCode status = U_ZERO_ERROR;
        UText* text = openEntryText(characters.data(), static_cast<int32_t>(n));
        if (text == nullptr) return;
        characterBreaks.setText(text, status);
        if (U_SUCCESS(status)) {
            int32_t start = characterBreaks.first();
            for (int32_t next = characterBreaks.next();
                 next != icu::BreakIterator::DONE && next > start && static_cast<size_t>(next) <= n;
                 start = next, next = characterBreaks.next()) {
                characters[start].flags |= kClusterStart;
                characters[next - 1].flags |= kClusterEnd;
            }
        }
        // The iterator holds its own shallow clone; ours can go.
        utext_close(text);
    }
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = characters[i].codePoint;
        if (c == 0xFFFC && i + 1 < n) {
            characters[i].flags |= kClusterEnd;
            characters[i + 1].flags |= kClusterStart;
        } else if ((c == 0xFF9E || c == 0xFF9F) && i > 0) {
            characters[i].flags |= kClusterStart;
            characters[i - 1].flags |= kClusterEnd;
        }
    }
}

}  // namespace qz
