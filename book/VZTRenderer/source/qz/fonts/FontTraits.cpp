// The trait vocabulary of font selection: weight, slant, stretch and generic family, their
// conversions, and the trait distance that decides every nearest-face match.
#include "qz/fonts/FontTraits.h"

#include <cctype>
#include <cstdlib>

#include "qz/fonts/FontTraitNames.h"

namespace qz::fontaccess {

namespace {

// A row's position is its FontWeight value, so a search returns the index and the reverse
// conversion indexes directly. Reordering rows would change both.
struct WeightRow {
    const char* keyword;
    SymbolID symbol;
};

// Indexed by FontWeight.
constexpr WeightRow kWeights[] = {
    {"thin", symbols::kThin},
    {"ultralight", symbols::kUltraLight},
    {"light", symbols::kLight},
    {"book", symbols::kBook},
    {"normal", symbols::kNormal},
    {"medium", symbols::kMedium},
    {"semibold", symbols::kSemiBold},
    {"bold", symbols::kBold},
    {"ultrabold", symbols::kUltraBold},
    {"heavy", symbols::kHeavy},
    {"ultraheavy", symbols::kUltraHeavy},
};

struct StretchRow {
    const char* keyword;
    SymbolID symbol;
    // Width on a scale where normal is 100; only the trait distance uses it.
    int value;
};

// Indexed by FontStretch.
constexpr StretchRow kStretches[] = {
    {"condensed", symbols::kCondensed, 80}, {"semicondensed", symbols::kSemiCondensed, 90},
    {"normal", symbols::kNormal, 100},      {"semiexpanded", symbols::kSemiExpanded, 110},
    {"expanded", symbols::kExpanded, 120},
};

// Must match the number of rows in kWeights, since the searches and the range check rely on it to
// stay inside the table. kStretchCount does the same for kStretches.
constexpr int kWeightCount = 11;
constexpr int kStretchCount = 5;

// A weight outside the table counts as 400, the same as normal.
int weightValue(uint8_t w) {
    const auto& css = fontWeightCssValues();
    const auto it = css.find(w);
    return it == css.end() ? 400 : it->second;
}

int stretchValue(uint8_t s) {
    return s < kStretchCount ? kStretches[s].value : 100;
}

void toLower(std::string& s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

// Fonts compare by pointer, and the generic family is left out, so two matches differing only in
// that are equal.
bool FontMatch::operator==(const FontMatch& other) const {
    return font == other.font && sameFaceKey(traits, other.traits) &&
           familyName == other.familyName && documentId == other.documentId;
}

// Not symmetric: a is the candidate face and b the request. The penalties for weight, slant,
// stretch and generic family add up, and the caller looks for the smallest sum.
int traitDistance(const FontTraits& a, const FontTraits& b) {
    int d = 0;
    if (a.weight != b.weight) {
        const int wa = weightValue(a.weight);
        const int wb = weightValue(b.weight);
        // A lighter face wins at equal distance; a heavier one must be more than 99 closer.
        d += wa < wb ? wb - wa : wa - wb + 99;
    }
    if (a.slant != b.slant) {
        // When a slanted face is wanted, the other slanted style costs only 50 but an upright one
        // 800. A slanted face for an upright request costs 400.
        if (b.slant == kSlantItalic || b.slant == kSlantOblique) {
            d += a.slant == kSlantNormal ? 800 : 50;
        } else if (b.slant == kSlantNormal &&
                   (a.slant == kSlantItalic || a.slant == kSlantOblique)) {
            d += 400;
        }
    }
    if (a.stretch != b.stretch) {
        // Each step between neighbouring stretches differs by 10 and so costs 30; condensed
        // against expanded costs 120.
        d += 3 * std::abs(stretchValue(b.stretch) - stretchValue(a.stretch));
    }
    // A request without a generic family adds nothing here. Otherwise a mismatch costs more than
    // the largest weight penalty, 900 + 99 = 999 for an ultra-heavy face against a thin request.
    if (b.generic != kGenericNone && a.generic != b.generic) {
        d += 1000;
    }
    return d;
}

bool sameFaceKey(const FontTraits& a, const FontTraits& b) {
    return a.weight == b.weight && a.slant == b.slant && a.stretch == b.stretch;
}

// Each field gets its own byte, so distinct face keys never collide, and the generic family is
// ignored just as in sameFaceKey. Bold italic at normal stretch gives 7 + 256 + 131072 = 131335.
uint32_t faceKeyHash(const FontTraits& t) {
    return uint32_t(t.weight) | uint32_t(t.slant) << 8 | uint32_t(t.stretch) << 16;
}

// The whole word must match after lower-casing, so "SemiBold" is found but "semi-bold" falls back
// to normal. The caller's string stays lower-cased.
FontWeight weightFromKeyword(std::string& word) {
    toLower(word);
    for (int i = 0; i < kWeightCount; ++i) {
        if (word == kWeights[i].keyword) return FontWeight(i);
    }
    return kWeightNormal;
}

FontSlant slantFromKeyword(std::string& word) {
    toLower(word);
    if (word == "italic") return kSlantItalic;
    if (word == "oblique") return kSlantOblique;
    return kSlantNormal;
}

FontStretch stretchFromKeyword(std::string& word) {
    toLower(word);
    for (int i = 0; i < kStretchCount; ++i) {
        if (word == kStretches[i].keyword) return FontStretch(i);
    }
    return kStretchNormal;
}

FontWeight weightFromSymbol(SymbolID symbol) {
    for (int i = 0; i < kWeightCount; ++i) {
        if (symbol == kWeights[i].symbol) return FontWeight(i);
    }
    return kWeightNormal;
}

FontSlant slantFromSymbol(SymbolID symbol) {
    if (symbol == symbols::kItalic) return kSlantItalic;
    if (symbol == symbols::kOblique) return kSlantOblique;
    return kSlantNormal;
}

FontStretch stretchFromSymbol(SymbolID symbol) {
    for (int i = 0; i < kStretchCount; ++i) {
        if (symbol == kStretches[i].symbol) return FontStretch(i);
    }
    return kStretchNormal;
}

SymbolID weightSymbol(FontWeight weight) {
    // The range check matters because the enum's underlying byte can hold values beyond the table.
    return weight < kWeightCount ? kWeights[weight].symbol : symbols::kNormal;
}

SymbolID slantSymbol(FontSlant slant) {
    switch (slant) {
        case kSlantItalic:
            return symbols::kItalic;
        case kSlantOblique:
            return symbols::kOblique;
        default:
            return symbols::kNormal;
    }
}

SymbolID stretchSymbol(FontStretch stretch) {
    return stretch < kStretchCount ? kStretches[stretch].symbol : symbols::kNormal;
}

// Goes from symbol to index to CSS number, so kBook gives 380; a symbol that names no weight gives
// 400.
int cssWeightOfSymbol(SymbolID symbol) {
    for (int i = 0; i < kWeightCount; ++i) {
        if (symbol == kWeights[i].symbol) return weightValue(uint8_t(i));
    }
    return 400;
}

FontWeight nearestWeight(int w) {
    if (w > 999) return kWeightUltraHeavy;
    int best = kWeightNormal;
    int bestDistance = 1000;
    for (const auto& [weight, css] : fontWeightCssValues()) {
        const int distance = std::abs(css - w);
        // The strict comparison keeps the earlier, lighter weight on a tie: 450 is 50 from both
        // 400 and 500 and gives normal, and 390 gives book.
        if (distance < bestDistance) {
            best = weight;
            bestDistance = distance;
        }
        // Values ascend, so once one reaches w the later ones can only be farther away.
        if (css >= w) break;
    }
    return FontWeight(best);
}

FontTraits traitsFromStyleValues(const std::optional<StyleWeight>& weight,
                                 std::optional<SymbolID> style, std::optional<SymbolID> stretch) {
    FontTraits t;
    if (weight) {
        if (weight->isSymbol) {
            t.weight = weightFromSymbol(weight->symbol);
        } else {
            const int w = weight->number;
            // Numbers outside 100 to 1000 become normal rather than the closest end: 50 gives
            // normal, though nearestWeight alone would give thin.
            t.weight = (w < 100 || w > 1000) ? kWeightNormal : nearestWeight(w);
        }
    }
    if (style) t.slant = slantFromSymbol(*style);
    if (stretch) t.stretch = stretchFromSymbol(*stretch);
    return t;
}

// A name that is not listed gives none, which as a request adds no generic penalty in
// traitDistance.
FontGeneric genericOfFamilyName(const std::string& name) {
    if (name == "serif") return kGenericSerif;
    if (name == "sans-serif" || name == "sans" || name == "sans serif" || name == "hvl") {
        return kGenericSansSerif;
    }
    if (name == "monospace" || name == "mono") return kGenericMonospace;
    return kGenericNone;
}

}  // namespace qz::fontaccess
