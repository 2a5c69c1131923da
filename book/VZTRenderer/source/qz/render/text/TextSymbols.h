// Ids of the style properties and values that text layout compares, from the format's shared
// symbol table.
#pragma once

#include <cstddef>

#include "qzsdk/SymbolIDs.h"

namespace qz::textsym {

using qzsdk::qzSymbol;
using qzsdk::SymbolID;

// Each id is computed from its name while compiling, so layout code compares ids and does no
// string lookup. Being inline, the constants can sit in a header that several source files
// include.
inline constexpr SymbolID kTop = qzSymbol("top");
inline constexpr SymbolID kTextTop = qzSymbol("text_top");
inline constexpr SymbolID kBottom = qzSymbol("bottom");
inline constexpr SymbolID kTextBottom = qzSymbol("text_bottom");
inline constexpr SymbolID kCenter = qzSymbol("center");
inline constexpr SymbolID kSuperscript = qzSymbol("superscript");
inline constexpr SymbolID kUnderline = qzSymbol("underline");
inline constexpr SymbolID kOverline = qzSymbol("overline");

inline constexpr SymbolID kBaselineStyle = qzSymbol("baseline_style");

inline constexpr SymbolID kLinkTo = qzSymbol("link_to");
inline constexpr SymbolID kFillOpacity = qzSymbol("fill_opacity");
inline constexpr SymbolID kSolid = qzSymbol("solid");
inline constexpr SymbolID kNone = qzSymbol("none");
// Stands apart from kBoxDecorations, which lists text_background_image but neither this property
// nor fill_opacity; a loop over that array does not meet them.
inline constexpr SymbolID kTextBackgroundColor = qzSymbol("text_background_color");

// The properties by which a style draws an inline box.
inline constexpr SymbolID kBoxDecorations[] = {
    qzSymbol("border_style"),
    qzSymbol("border_style_top"),
    qzSymbol("border_style_right"),
    qzSymbol("border_style_bottom"),
    qzSymbol("border_style_left"),
    qzSymbol("border_weight"),
    qzSymbol("border_weight_top"),
    qzSymbol("border_weight_right"),
    qzSymbol("border_weight_bottom"),
    qzSymbol("border_weight_left"),
    qzSymbol("border_color"),
    qzSymbol("border_color_top"),
    qzSymbol("border_color_right"),
    qzSymbol("border_color_bottom"),
    qzSymbol("border_color_left"),
    qzSymbol("outline_style"),
    qzSymbol("outline_weight"),
    qzSymbol("outline_color"),
    qzSymbol("shadows"),
    qzSymbol("fill_color"),
    qzSymbol("background_image"),
    qzSymbol("text_background_image"),
};

// The inline-box edge properties of each side.
inline constexpr size_t kInlineEdgeCount = 5;
// Start means the physical left side here, whatever the text direction. The two corner radii
// belong to the edge because both left corners touch it.
inline constexpr SymbolID kStartInlineEdges[kInlineEdgeCount] = {
    qzSymbol("padding_left"), qzSymbol("margin_left"), qzSymbol("border_weight_left"),
    qzSymbol("border_radius_top_left"), qzSymbol("border_radius_bottom_left")};
// Runs parallel to kStartInlineEdges: index 1 is margin_left there and margin_right here, so one
// index addresses the same property on either side. Keep the order equal and change both lists
// together with kInlineEdgeCount; a list shorter than the count still compiles and leaves zero ids
// at its end.
inline constexpr SymbolID kEndInlineEdges[kInlineEdgeCount] = {
    qzSymbol("padding_right"), qzSymbol("margin_right"), qzSymbol("border_weight_right"),
    qzSymbol("border_radius_top_right"), qzSymbol("border_radius_bottom_right")};

}  // namespace qz::textsym
