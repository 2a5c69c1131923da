// Ids of the properties and values that the container code reads.
#pragma once

#include "qzsdk/SymbolIDs.h"

namespace qz::csym {

using qzsdk::qzSymbol;
using qzsdk::SymbolID;

inline constexpr SymbolID kAuto = qzSymbol("auto");
inline constexpr SymbolID kNone = qzSymbol("none");
inline constexpr SymbolID kNull = qzSymbol("null");
inline constexpr SymbolID kWidth = qzSymbol("width");
inline constexpr SymbolID kHeight = qzSymbol("height");
inline constexpr SymbolID kTop = qzSymbol("top");
inline constexpr SymbolID kLeft = qzSymbol("left");
inline constexpr SymbolID kBottom = qzSymbol("bottom");
inline constexpr SymbolID kRight = qzSymbol("right");
inline constexpr SymbolID kCenter = qzSymbol("center");
inline constexpr SymbolID kHorizontal = qzSymbol("horizontal");
inline constexpr SymbolID kVertical = qzSymbol("vertical");
inline constexpr SymbolID kStart = qzSymbol("start");
inline constexpr SymbolID kEnd = qzSymbol("end");
inline constexpr SymbolID kLtr = qzSymbol("ltr");
inline constexpr SymbolID kBlank = qzSymbol("blank");
inline constexpr SymbolID kOrdinal = qzSymbol("ordinal");
inline constexpr SymbolID kSelection = qzSymbol("selection");
inline constexpr SymbolID kEnabled = qzSymbol("enabled");
inline constexpr SymbolID kDisabled = qzSymbol("disabled");
inline constexpr SymbolID kStoryline = qzSymbol("PRIVATE_is_storyline_content");
inline constexpr SymbolID kFillColor = qzSymbol("fill_color");
inline constexpr SymbolID kFillOpacity = qzSymbol("fill_opacity");
inline constexpr SymbolID kOutlineColor = qzSymbol("outline_color");
inline constexpr SymbolID kOutlineStyle = qzSymbol("outline_style");
inline constexpr SymbolID kShadows = qzSymbol("shadows");
inline constexpr SymbolID kDefault = qzSymbol("default");
inline constexpr SymbolID kSpacingPercentBase = qzSymbol("spacing_percent_base");
inline constexpr SymbolID kVisibility = qzSymbol("visibility");
inline constexpr SymbolID kPosition = qzSymbol("position");
inline constexpr SymbolID kRelative = qzSymbol("relative");
inline constexpr SymbolID kTransform = qzSymbol("transform");
inline constexpr SymbolID kTransformOrigin = qzSymbol("transform_origin");
inline constexpr SymbolID kBackgroundImage = qzSymbol("background_image");
inline constexpr SymbolID kBackgroundOrigin = qzSymbol("background_origin");
inline constexpr SymbolID kSizingBounds = qzSymbol("sizing_bounds");
inline constexpr SymbolID kFillBounds = qzSymbol("fill_bounds");
inline constexpr SymbolID kBorderBounds = qzSymbol("border_bounds");
inline constexpr SymbolID kContentBounds = qzSymbol("content_bounds");
inline constexpr SymbolID kPaddingBounds = qzSymbol("padding_bounds");
inline constexpr SymbolID kMarginBounds = qzSymbol("margin_bounds");
inline constexpr SymbolID kMinWidth = qzSymbol("min_width");
inline constexpr SymbolID kMinHeight = qzSymbol("min_height");
inline constexpr SymbolID kMaxWidth = qzSymbol("max_width");
inline constexpr SymbolID kMaxHeight = qzSymbol("max_height");
inline constexpr SymbolID kMinAspect = qzSymbol("qz.min_aspect_ratio");
inline constexpr SymbolID kMaxAspect = qzSymbol("qz.max_aspect_ratio");
inline constexpr SymbolID kViewWidth = qzSymbol("PRIVATE_view_width");
inline constexpr SymbolID kViewHeight = qzSymbol("PRIVATE_view_height");
inline constexpr SymbolID kPaddingLeft = qzSymbol("padding_left");
inline constexpr SymbolID kPaddingRight = qzSymbol("padding_right");
inline constexpr SymbolID kPaddingTop = qzSymbol("padding_top");
inline constexpr SymbolID kPaddingBottom = qzSymbol("padding_bottom");
inline constexpr SymbolID kMarginLeft = qzSymbol("margin_left");
inline constexpr SymbolID kMarginRight = qzSymbol("margin_right");
inline constexpr SymbolID kFitTight = qzSymbol("fit_tight");
inline constexpr SymbolID kFitWidth = qzSymbol("fit_width");
inline constexpr SymbolID kClip = qzSymbol("clip");
inline constexpr SymbolID kFloat = qzSymbol("float");
inline constexpr SymbolID kBoxAlign = qzSymbol("box_align");
inline constexpr SymbolID kVerticalAlign = qzSymbol("qz.vertical_align");
inline constexpr SymbolID kBidiDirection = qzSymbol("bidi_direction");
inline constexpr SymbolID kWritingMode = qzSymbol("writing_mode");
inline constexpr SymbolID kHorizontalTb = qzSymbol("horizontal_tb");
inline constexpr SymbolID kVerticalLr = qzSymbol("vertical_lr");
inline constexpr SymbolID kVerticalRl = qzSymbol("vertical_rl");
inline constexpr SymbolID kTextAlignment = qzSymbol("text_alignment");
inline constexpr SymbolID kKnockoutRegion = qzSymbol("knockout_region");
inline constexpr SymbolID kDrawSpanningBorders = qzSymbol("draw_spanning_borders");
inline constexpr SymbolID kStoryName = qzSymbol("story_name");
inline constexpr SymbolID kLayout = qzSymbol("layout");
inline constexpr SymbolID kRender = qzSymbol("render");
inline constexpr SymbolID kResourceHeight = qzSymbol("resource_height");
inline constexpr SymbolID kVw = 9;  // unit codes of lengths
inline constexpr SymbolID kVh = 10;
inline constexpr SymbolID kLayoutFixed = qzSymbol("fixed");
inline constexpr SymbolID kLayoutOverflow = qzSymbol("overflow");
inline constexpr SymbolID kLayoutScaleFit = qzSymbol("scale_fit");
inline constexpr SymbolID kLayoutPageSpread = qzSymbol("page_spread");
inline constexpr SymbolID kLayoutFacingPage = qzSymbol("facing_page");
inline constexpr SymbolID kLayoutConnectedSpread = qzSymbol("qz.connected_page_spread");
inline constexpr SymbolID kTableFeatures = qzSymbol("qz.table_features");
inline constexpr SymbolID kPanZoom = qzSymbol("pan_zoom");
inline constexpr SymbolID kDashed = qzSymbol("dashed");
inline constexpr SymbolID kDotted = qzSymbol("dotted");
inline constexpr SymbolID kResourceWidth = qzSymbol("resource_width");

}  // namespace qz::csym
