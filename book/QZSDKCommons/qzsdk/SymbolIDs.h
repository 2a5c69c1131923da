// Symbol ids of the book format and its fixed vocabulary. Every format word is held and
// compared as the id of its symbol; the ids follow from the order of QZSymbolList.inc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qzsdk {

using SymbolID = std::uint32_t;
using PropertyName = std::uint32_t;
// The same numbering as a distinct type: the property-list forms taking it store and remove
// exactly the named property, without the handling of shorthands and font changes.
enum ElementTypeExt : std::uint32_t {};
using ElementID = std::uint32_t;

// The vocabulary in table order.
inline constexpr std::string_view kQZSymbolNames[] = {
#define QZ_SYMBOL(text) text,
#include "qzsdk/QZSymbolList.inc"
#undef QZ_SYMBOL
};

inline constexpr std::size_t kQZSymbolCount = std::size(kQZSymbolNames);
// Ids 1-9 are the Ion system symbols; the vocabulary follows them.
inline constexpr SymbolID kFirstQZSymbol = 10;
inline constexpr SymbolID kLastQZSymbol = kFirstQZSymbol + kQZSymbolCount - 1;

// The id of a vocabulary word, resolved while compiling: a misspelt word does not build.
consteval SymbolID qzSymbol(std::string_view text) {
    for (std::size_t i = 0; i < kQZSymbolCount; ++i) {
        if (kQZSymbolNames[i] == text) return kFirstQZSymbol + static_cast<SymbolID>(i);
    }
    throw "not a word of the format's vocabulary";
}

// The text of a vocabulary id; empty outside the vocabulary.
constexpr std::string_view qzSymbolText(SymbolID id) {
    if (id < kFirstQZSymbol || id > kLastQZSymbol) return {};
    return kQZSymbolNames[id - kFirstQZSymbol];
}

static_assert(kQZSymbolCount == 778);
static_assert(kLastQZSymbol == 787);

}  // namespace qzsdk
