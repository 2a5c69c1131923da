// Ids of the style properties and values that the paragraph's text assembly, itemisation,
// features, case transforms and drop caps read, from the format's shared symbol table.
#pragma once

#include "qzsdk/SymbolIDs.h"

namespace qz::layoutsym {

using qzsdk::qzSymbol;
using qzsdk::SymbolID;

// Gives names to the symbol ids that text layout code compares style properties and values with.
// Each constant is computed from its string at compile time, so the string decides the id and the
// constant's name is only a handle. Property names and property values stand side by side with the
// same type, so the compiler does not notice when one is used for the other. Being inline, each
// constant is one object across all sources that include the header.
inline constexpr SymbolID kLanguage = qzSymbol("language");
inline constexpr SymbolID kTextOverflow = qzSymbol("text_overflow");
inline constexpr SymbolID kNormal = qzSymbol("normal");
inline constexpr SymbolID kMinHyphenWordLength = qzSymbol("min_hyphen_word_length");
inline constexpr SymbolID kMinCharsPerLine = qzSymbol("min_chars_per_line");
inline constexpr SymbolID kBidiDirection = qzSymbol("bidi_direction");
inline constexpr SymbolID kBidiUnicode = qzSymbol("bidi_unicode");
inline constexpr SymbolID kLtr = qzSymbol("ltr");
inline constexpr SymbolID kRtl = qzSymbol("rtl");
inline constexpr SymbolID kBidiEmbed = qzSymbol("bidi_embed");
inline constexpr SymbolID kIsolate = qzSymbol("isolate");
inline constexpr SymbolID kOverride = qzSymbol("override");
inline constexpr SymbolID kIsolateOverride = qzSymbol("isolate_override");
inline constexpr SymbolID kPlaintext = qzSymbol("plaintext");
inline constexpr SymbolID kWritingMode = qzSymbol("writing_mode");
// TextLayoutServices.cpp keeps its own ids for the vertical modes and treats every other mode as
// horizontal, this one included.
inline constexpr SymbolID kHorizontalTb = qzSymbol("horizontal_tb");
inline constexpr SymbolID kFitText = qzSymbol("fit_text");
inline constexpr SymbolID kForce = qzSymbol("force");
inline constexpr SymbolID kWordBreak = qzSymbol("word_break");
inline constexpr SymbolID kBreakAll = qzSymbol("break_all");
inline constexpr SymbolID kHangPunctuation = qzSymbol("hang_punctuation");
inline constexpr SymbolID kAuto = qzSymbol("auto");
inline constexpr SymbolID kFontFamily = qzSymbol("font_family");
inline constexpr SymbolID kFontSize = qzSymbol("font_size");
inline constexpr SymbolID kFontStyle = qzSymbol("font_style");
inline constexpr SymbolID kFontWeight = qzSymbol("font_weight");
inline constexpr SymbolID kFontScale = qzSymbol("font_scale");
inline constexpr SymbolID kSpaceAround = qzSymbol("space_around");
// A symbol id found in a style, not a side index: BoxEdges::kLeft and BoxEdges::kRight number the
// sides for edge access and must not be exchanged with these.
inline constexpr SymbolID kLeft = qzSymbol("left");
inline constexpr SymbolID kRight = qzSymbol("right");
inline constexpr SymbolID kTextOrientation = qzSymbol("text_orientation");
inline constexpr SymbolID kUpright = qzSymbol("upright");
inline constexpr SymbolID kSideways = qzSymbol("sideways");
inline constexpr SymbolID kTextCombine = qzSymbol("text_combine");
inline constexpr SymbolID kAll = qzSymbol("all");
// TextLayoutUtils.cpp uses textsym::kNone and textsym::kUnderline, which are separate constants.
// Code that opens both namespaces with using directives makes the bare names ambiguous, so qualify
// them.
inline constexpr SymbolID kNone = qzSymbol("none");
inline constexpr SymbolID kOtFeatures = qzSymbol("ot_features");
inline constexpr SymbolID kKerning = qzSymbol("kerning");
inline constexpr SymbolID kCharacterWidth = qzSymbol("character_width");
inline constexpr SymbolID kFullwidth = qzSymbol("fullwidth");
inline constexpr SymbolID kHalfwidth = qzSymbol("halfwidth");
inline constexpr SymbolID kThirdwidth = qzSymbol("thirdwidth");
inline constexpr SymbolID kQuarterwidth = qzSymbol("quarterwidth");
inline constexpr SymbolID kProportional = qzSymbol("proportional");
inline constexpr SymbolID kTextTransform = qzSymbol("text_transform");
inline constexpr SymbolID kGlyphTransform = qzSymbol("glyph_transform");
inline constexpr SymbolID kUppercase = qzSymbol("uppercase");
inline constexpr SymbolID kLowercase = qzSymbol("lowercase");
inline constexpr SymbolID kTitlecase = qzSymbol("titlecase");
inline constexpr SymbolID kSmallCaps = qzSymbol("small_caps");
inline constexpr SymbolID kUnderline = qzSymbol("underline");
inline constexpr SymbolID kBaselineShift = qzSymbol("baseline_shift");
// These name physical sides. Which of them is the start of a line depends on the direction and
// writing mode, which the id does not carry.
inline constexpr SymbolID kMarginLeft = qzSymbol("margin_left");
inline constexpr SymbolID kMarginRight = qzSymbol("margin_right");

}  // namespace qz::layoutsym
