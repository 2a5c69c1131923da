// Ids of the style properties and values that text layout compares, from the format's shared
// symbol table.
#pragma once

#include "qzsdk/SymbolIDs.h"

namespace qz::textsym {

using qzsdk::qzSymbol;
using qzsdk::SymbolID;

inline constexpr SymbolID kTop = qzSymbol("top");
inline constexpr SymbolID kTextTop = qzSymbol("text_top");
inline constexpr SymbolID kBottom = qzSymbol("bottom");
inline constexpr SymbolID kTextBottom = qzSymbol("text_bottom");
inline constexpr SymbolID kCenter = qzSymbol("center");
inline constexpr SymbolID kSuperscript = qzSymbol("superscript");
inline constexpr SymbolID kUnderline = qzSymbol("underline");
inline constexpr SymbolID kOverline = qzSymbol("overline");

}  // namespace qz::textsym
