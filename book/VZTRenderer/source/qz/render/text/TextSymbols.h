// Ids of the style properties and values that text layout compares, from the format's shared
// symbol table.
#pragma once

#include <cstddef>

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

inline constexpr SymbolID kBaselineStyle = qzSymbol("baseline_style");

// The inline-box edge properties of each side.
inline constexpr size_t kInlineEdgeCount = 5;
inline constexpr SymbolID kStartInlineEdges[kInlineEdgeCount] = {
    qzSymbol("padding_left"), qzSymbol("margin_left"), qzSymbol("border_weight_left"),
    qzSymbol("border_radius_top_left"), qzSymbol("border_radius_bottom_left")};
inline constexpr SymbolID kEndInlineEdges[kInlineEdgeCount] = {
    qzSymbol("padding_right"), qzSymbol("margin_right"), qzSymbol("border_weight_right"),
    qzSymbol("border_radius_top_right"), qzSymbol("border_radius_bottom_right")};

}  // namespace qz::textsym
