// Display names of font trait values, the CSS weight of each FontWeight, and the constants of
// style-font family lists.
#include "qz/fonts/FontTraitNames.h"

#include <unordered_map>

namespace qz::fontaccess {

namespace {

using NameTable = std::unordered_map<int, std::string>;

const std::string kUnknownTraitName = "Unknown";

const NameTable kWeightNames = {
    {0, "Thin"},      {1, "UltraLight"}, {2, "Light"},       {3, "Book"},
    {4, "Normal"},    {5, "Medium"},     {6, "SemiBold"},    {7, "Bold"},
    {8, "UltraBold"}, {9, "Heavy"},      {10, "UltraHeavy"},
};

const NameTable kStretchNames = {
    {0, "Condensed"}, {1, "SemiCondensed"}, {2, "Normal"}, {3, "SemiExpanded"}, {4, "Expanded"},
};

const NameTable kSlantNames = {{0, "Normal"}, {1, "Italic"}, {2, "Oblique"}};

const std::map<int, int> kCssWeights = {
    {0, 100}, {1, 200}, {2, 300}, {3, 380}, {4, 400},   {5, 500},
    {6, 600}, {7, 700}, {8, 800}, {9, 900}, {10, 1000},
};

const std::string& fontTraitNamesLookup(const NameTable& table, int value) {
    const auto it = table.find(value);
    return it == table.end() ? kUnknownTraitName : it->second;
}

}  // namespace

const std::string& fontWeightName(int weight) {
    return fontTraitNamesLookup(kWeightNames, weight);
}
const std::string& fontStretchName(int stretch) {
    return fontTraitNamesLookup(kStretchNames, stretch);
}
const std::string& fontSlantName(int slant) {
    return fontTraitNamesLookup(kSlantNames, slant);
}

// Function-local, so that other load-time initialisers may read them in any order.
const std::map<int, int>& fontWeightCssValues() {
    static const std::map<int, int> values = kCssWeights;
    return values;
}

const std::map<int, int>& familyFontWeightCssValues() {
    static const std::map<int, int> values = kCssWeights;
    return values;
}

}  // namespace qz::fontaccess
