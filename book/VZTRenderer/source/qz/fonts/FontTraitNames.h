// Display names of font trait values, the CSS weight of each FontWeight, and the constants of
// style-font family lists.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "qz/fonts/FontTraits.h"

namespace qz::fontaccess {

// Exact lookups; a value outside the table gives "Unknown". The strings are shared, read-only.
const std::string& fontWeightName(int weight);
const std::string& fontStretchName(int stretch);
const std::string& fontSlantName(int slant);

// FontWeight -> CSS weight number (Book is 380), 11 entries ascending in key and value. The
// style conversions search the first copy and the font families the second; both hold the
// same content.
const std::map<int, int>& fontWeightCssValues();
const std::map<int, int>& familyFontWeightCssValues();

// The first line of the font usage report.
inline constexpr char kFontUsageReportHeader[] = "#: Name, Size, Weight, Stretch, Style\n";

// A family list of a style may name this keyword in place of a family.
inline constexpr char kDefaultFamilyKeyword[] = "default";
inline constexpr size_t kDefaultFamilyKeywordLength = 7;
// Family lists split at each comma; commas are dropped and empty tokens discarded.
inline constexpr char kFamilyListSeparator = ',';

}  // namespace qz::fontaccess
