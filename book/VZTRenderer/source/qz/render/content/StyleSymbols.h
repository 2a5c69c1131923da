// Ids of the style properties and values that style resolution reads, from the format's
// shared symbol table.
#pragma once

#include "qzsdk/SymbolIDs.h"

namespace qz::sym {

using qzsdk::qzSymbol;
using qzsdk::SymbolID;

// Binds the symbol names that style resolution looks up to constants worked out at compile time,
// so a lookup or a comparison passes an id and not a string. Property keys and property values
// share the one type SymbolID, so the compiler does not notice when a value id is passed where a
// key belongs. The quoted string decides which symbol is meant; the constant's own name is free to
// differ from it. As inline constexpr variables they can be included in many source files without
// clashing definitions.
inline constexpr SymbolID kAuto = qzSymbol("auto");
// As a text_color value under a theme, this symbol selects the paper colour in
// StyleTextPaint::fromStyle, while other symbols select the ink colour.
inline constexpr SymbolID kNone = qzSymbol("none");
inline constexpr SymbolID kNull = qzSymbol("null");
// Passed by StyleTextPaint::fromStyle as the fallback for text_color, so a style without that
// property takes the same symbol branch as one that names a colour by symbol.
inline constexpr SymbolID kDefault = qzSymbol("default");
// The PRIVATE_ prefix is part of the symbol's text, so it must stay in the string or the id
// changes.
inline constexpr SymbolID kViewWidth = qzSymbol("PRIVATE_view_width");
inline constexpr SymbolID kViewHeight = qzSymbol("PRIVATE_view_height");

// Margins, paddings, positions and borders are listed top, left, bottom, right, not in the
// clockwise order of CSS. Keep that in mind when copying a group into code that passes sides by
// position.
inline constexpr SymbolID kMarginTop = qzSymbol("margin_top");
inline constexpr SymbolID kMarginLeft = qzSymbol("margin_left");
inline constexpr SymbolID kMarginBottom = qzSymbol("margin_bottom");
inline constexpr SymbolID kMarginRight = qzSymbol("margin_right");
inline constexpr SymbolID kPaddingTop = qzSymbol("padding_top");
inline constexpr SymbolID kPaddingLeft = qzSymbol("padding_left");
inline constexpr SymbolID kPaddingBottom = qzSymbol("padding_bottom");
inline constexpr SymbolID kPaddingRight = qzSymbol("padding_right");
inline constexpr SymbolID kTop = qzSymbol("top");
inline constexpr SymbolID kLeft = qzSymbol("left");
inline constexpr SymbolID kBottom = qzSymbol("bottom");
inline constexpr SymbolID kRight = qzSymbol("right");
inline constexpr SymbolID kBorderColorTop = qzSymbol("border_color_top");
inline constexpr SymbolID kBorderColorLeft = qzSymbol("border_color_left");
inline constexpr SymbolID kBorderColorBottom = qzSymbol("border_color_bottom");
inline constexpr SymbolID kBorderColorRight = qzSymbol("border_color_right");
inline constexpr SymbolID kBorderStyleTop = qzSymbol("border_style_top");
inline constexpr SymbolID kBorderStyleLeft = qzSymbol("border_style_left");
inline constexpr SymbolID kBorderStyleBottom = qzSymbol("border_style_bottom");
inline constexpr SymbolID kBorderStyleRight = qzSymbol("border_style_right");
inline constexpr SymbolID kBorderWeightTop = qzSymbol("border_weight_top");
inline constexpr SymbolID kBorderWeightLeft = qzSymbol("border_weight_left");
inline constexpr SymbolID kBorderWeightBottom = qzSymbol("border_weight_bottom");
inline constexpr SymbolID kBorderWeightRight = qzSymbol("border_weight_right");
inline constexpr SymbolID kWidth = qzSymbol("width");
inline constexpr SymbolID kHeight = qzSymbol("height");
inline constexpr SymbolID kMinWidth = qzSymbol("min_width");
inline constexpr SymbolID kMinHeight = qzSymbol("min_height");
inline constexpr SymbolID kMaxWidth = qzSymbol("max_width");
inline constexpr SymbolID kMaxHeight = qzSymbol("max_height");
// The string carries a border_ prefix that the constant leaves out; the corners go row by row, top
// pair first.
inline constexpr SymbolID kRadiusTopLeft = qzSymbol("border_radius_top_left");
inline constexpr SymbolID kRadiusTopRight = qzSymbol("border_radius_top_right");
inline constexpr SymbolID kRadiusBottomLeft = qzSymbol("border_radius_bottom_left");
inline constexpr SymbolID kRadiusBottomRight = qzSymbol("border_radius_bottom_right");
// Here the axis letter follows "size" without an underscore, unlike the other names, and the
// string must keep that spelling.
inline constexpr SymbolID kBackgroundSizeX = qzSymbol("background_sizex");
inline constexpr SymbolID kBackgroundSizeY = qzSymbol("background_sizey");
// These keys have a qz. prefix and end in _percentage, which the constants drop, and their sides
// run top, bottom, left, right, unlike the margin group above.
inline constexpr SymbolID kUserMarginTop = qzSymbol("qz.user_margin_top_percentage");
inline constexpr SymbolID kUserMarginBottom = qzSymbol("qz.user_margin_bottom_percentage");
inline constexpr SymbolID kUserMarginLeft = qzSymbol("qz.user_margin_left_percentage");
inline constexpr SymbolID kUserMarginRight = qzSymbol("qz.user_margin_right_percentage");
inline constexpr SymbolID kMinAspectRatio = qzSymbol("qz.min_aspect_ratio");
inline constexpr SymbolID kMaxAspectRatio = qzSymbol("qz.max_aspect_ratio");

inline constexpr SymbolID kLanguage = qzSymbol("language");
inline constexpr SymbolID kHangPunctuation = qzSymbol("hang_punctuation");
inline constexpr SymbolID kLayoutHints = qzSymbol("layout_hints");
inline constexpr SymbolID kColor = qzSymbol("color");
inline constexpr SymbolID kHorizontalOffset = qzSymbol("horizontal_offset");
inline constexpr SymbolID kVerticalOffset = qzSymbol("vertical_offset");
inline constexpr SymbolID kBlur = qzSymbol("blur");
inline constexpr SymbolID kSpread = qzSymbol("spread");
inline constexpr SymbolID kWritingMode = qzSymbol("writing_mode");
// A value, not a key: it stands beside the property kWritingMode but has the same type.
inline constexpr SymbolID kVerticalRl = qzSymbol("vertical_rl");
inline constexpr SymbolID kVerticalLr = qzSymbol("vertical_lr");

inline constexpr SymbolID kFontFamily = qzSymbol("font_family");
inline constexpr SymbolID kFontSize = qzSymbol("font_size");
// Its value may be a symbol or a number, and traitsFromStyle keeps the two apart; for font_style
// and font_stretch it takes the payload as a symbol.
inline constexpr SymbolID kFontWeight = qzSymbol("font_weight");
inline constexpr SymbolID kFontStyle = qzSymbol("font_style");
inline constexpr SymbolID kFontStretch = qzSymbol("font_stretch");
inline constexpr SymbolID kFontScale = qzSymbol("font_scale");
inline constexpr SymbolID kScaleWithImage = qzSymbol("scale_with_image");
inline constexpr SymbolID kParentImageScale = qzSymbol("PRIVATE_parent_image_scale");
inline constexpr SymbolID kLineHeight = qzSymbol("line_height");
inline constexpr SymbolID kLineHeightFit = qzSymbol("line_height_fit");
inline constexpr SymbolID kBaselineStyle = qzSymbol("baseline_style");
inline constexpr SymbolID kSuperscript = qzSymbol("superscript");
inline constexpr SymbolID kSubscript = qzSymbol("subscript");
inline constexpr SymbolID kTextCombine = qzSymbol("text_combine");
inline constexpr SymbolID kAll = qzSymbol("all");
// Despite the name, StyleTextPaint::fromStyle applies this opacity to a stroke colour given by the
// style as well as to the fill.
inline constexpr SymbolID kFillOpacity = qzSymbol("fill_opacity");
// Whether the style's own list has this key matters as well as its value: a zero width set there
// suppresses the default width that a stroke colour otherwise brings.
inline constexpr SymbolID kStrokeWidth = qzSymbol("stroke_width");
inline constexpr SymbolID kStrokeColor = qzSymbol("stroke_color");
inline constexpr SymbolID kTextColor = qzSymbol("text_color");

}  // namespace qz::sym
