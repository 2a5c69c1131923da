// Ids of the style properties and values that text runs read, from the format's shared symbol
// table.
#pragma once

#include "qzsdk/SymbolIDs.h"

namespace qz::runsym {

using qzsdk::qzSymbol;
using qzsdk::SymbolID;

// These ids are compile-time constants, and inline gives the whole program one definition of each,
// so any number of sources can include them.
inline constexpr SymbolID kWidth = qzSymbol("width");
inline constexpr SymbolID kLanguage = qzSymbol("language");
inline constexpr SymbolID kHyphens = qzSymbol("hyphens");
inline constexpr SymbolID kAuto = qzSymbol("auto");
inline constexpr SymbolID kKerning = qzSymbol("kerning");
inline constexpr SymbolID kOrientation = qzSymbol("orientation");
inline constexpr SymbolID kUpright = qzSymbol("upright");
inline constexpr SymbolID kBaselineShift = qzSymbol("baseline_shift");
// This name and letterspacing are single words, unlike baseline_shift. The id is made from the
// exact string, so the spelling has to stay as it is.
inline constexpr SymbolID kWordSpacing = qzSymbol("wordspacing");
inline constexpr SymbolID kLetterSpacing = qzSymbol("letterspacing");
// The qz. prefix is part of the name here and in the next one, while the C++ constants leave it
// out.
inline constexpr SymbolID kDisplay = qzSymbol("qz.display");
inline constexpr SymbolID kNote = qzSymbol("qz.note");
inline constexpr SymbolID kFillColor = qzSymbol("fill_color");
inline constexpr SymbolID kTextColor = qzSymbol("text_color");
inline constexpr SymbolID kStrokeColor = qzSymbol("stroke_color");
inline constexpr SymbolID kStrikethrough = qzSymbol("strikethrough");
inline constexpr SymbolID kPaddingLeft = qzSymbol("padding_left");
inline constexpr SymbolID kPaddingRight = qzSymbol("padding_right");
inline constexpr SymbolID kPaddingTop = qzSymbol("padding_top");
inline constexpr SymbolID kPaddingBottom = qzSymbol("padding_bottom");
// Margins have ids for left and right only, while padding and borders have all four sides.
inline constexpr SymbolID kMarginLeft = qzSymbol("margin_left");
inline constexpr SymbolID kMarginRight = qzSymbol("margin_right");
inline constexpr SymbolID kBorderWeightLeft = qzSymbol("border_weight_left");
inline constexpr SymbolID kBorderWeightRight = qzSymbol("border_weight_right");
inline constexpr SymbolID kBorderWeightTop = qzSymbol("border_weight_top");
inline constexpr SymbolID kBorderWeightBottom = qzSymbol("border_weight_bottom");
inline constexpr SymbolID kBorderStyleTop = qzSymbol("border_style_top");
inline constexpr SymbolID kBorderStyleBottom = qzSymbol("border_style_bottom");
inline constexpr SymbolID kBorderStyleLeft = qzSymbol("border_style_left");
inline constexpr SymbolID kBorderStyleRight = qzSymbol("border_style_right");
inline constexpr SymbolID kTextBackgroundImage = qzSymbol("text_background_image");
inline constexpr SymbolID kOutlineStyle = qzSymbol("outline_style");
inline constexpr SymbolID kBackgroundImage = qzSymbol("background_image");
// The same symbol stands in the slant, weight and stretch lists below, so it says nothing until
// the property it was read from is known.
inline constexpr SymbolID kNormal = qzSymbol("normal");
inline constexpr SymbolID kNull = qzSymbol("null");
inline constexpr SymbolID kFontSize = qzSymbol("font_size");

// The upright form comes first, so index 0 is normal, 1 italic and 2 oblique.
inline constexpr SymbolID kSlantNames[] = {qzSymbol("normal"), qzSymbol("italic"),
                                           qzSymbol("oblique")};
// The eleven weights run from lightest to heaviest, with normal at index 4 and bold at 7. A name
// put in between shifts the index of those after it.
inline constexpr SymbolID kWeightNames[] = {
    qzSymbol("thin"),       qzSymbol("ultra_light"), qzSymbol("light"),      qzSymbol("book"),
    qzSymbol("normal"),     qzSymbol("medium"),      qzSymbol("semi_bold"),  qzSymbol("bold"),
    qzSymbol("ultra_bold"), qzSymbol("heavy"),       qzSymbol("ultra_heavy")};
// The five widths run from narrow to wide with normal in the middle, at index 2. An index below 2
// is therefore narrower than normal and one above it wider.
inline constexpr SymbolID kStretchNames[] = {qzSymbol("condensed"), qzSymbol("semi_condensed"),
                                             qzSymbol("normal"), qzSymbol("semi_expanded"),
                                             qzSymbol("expanded")};

}  // namespace qz::runsym
