// The trait vocabulary of font selection: weight, slant, stretch and generic family, their
// conversions from configuration keywords and style symbols, and the trait distance that
// decides every nearest-face match.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qz {
class RenderPropertyList;
}

namespace qz::fontaccess {

class IFont;

enum FontWeight : uint8_t {
    kWeightThin = 0,
    kWeightUltraLight = 1,
    kWeightLight = 2,
    kWeightBook = 3,
    kWeightNormal = 4,
    kWeightMedium = 5,
    kWeightSemiBold = 6,
    kWeightBold = 7,
    kWeightUltraBold = 8,
    kWeightHeavy = 9,
    kWeightUltraHeavy = 10,
};

enum FontSlant : uint8_t {
    kSlantNormal = 0,
    kSlantItalic = 1,
    kSlantOblique = 2,
};

enum FontStretch : uint8_t {
    kStretchCondensed = 0,
    kStretchSemiCondensed = 1,
    kStretchNormal = 2,
    kStretchSemiExpanded = 3,
    kStretchExpanded = 4,
};

enum FontGeneric : int32_t {
    kGenericSerif = 0,
    kGenericSansSerif = 1,
    kGenericMonospace = 2,
    kGenericNone = 3,
};

// The registry's document id: the identity of a document's text-wrapper object, kept at full
// pointer width so that two documents never share a key; 0 stands for the faces every
// document may use.
using DocumentKey = uintptr_t;

// The renderer's 8-bit language number (0: any language), as the text layout's language
// records number them.
using Lang = uint8_t;

// A symbol id of the book format's shared symbol table.
using SymbolID = uint32_t;

struct FontTraits {
    uint8_t weight = kWeightNormal;
    uint8_t slant = kSlantNormal;
    uint8_t stretch = kStretchNormal;
    int32_t generic = kGenericNone;

    constexpr FontTraits() = default;
    constexpr FontTraits(FontWeight w, FontSlant s, FontStretch st, FontGeneric g)
        : weight(w), slant(s), stretch(st), generic(g) {}

    bool operator==(const FontTraits&) const = default;
};

// The result of every face search; an empty font means nothing matched.
struct FontMatch {
    std::shared_ptr<IFont> font;
    FontTraits traits;
    std::string familyName;
    DocumentKey documentId = 0;

    FontMatch() = default;
    FontMatch(std::shared_ptr<IFont> f, FontTraits t, std::string family, DocumentKey doc)
        : font(std::move(f)), traits(t), familyName(std::move(family)), documentId(doc) {}
    FontMatch(FontMatch&&) noexcept = default;
    FontMatch& operator=(FontMatch&&) noexcept = default;
    FontMatch(const FontMatch&) = default;
    FontMatch& operator=(const FontMatch&) = default;

    bool found() const { return font != nullptr; }
    // Same face object, face key, family name and document id.
    bool operator==(const FontMatch& other) const;
};

// Smaller is better; 0 when the face key and the generic family both fit the request.
int traitDistance(const FontTraits& candidate, const FontTraits& request);

// Weight, slant and stretch equal; the generic family is ignored.
bool sameFaceKey(const FontTraits& a, const FontTraits& b);
uint32_t faceKeyHash(const FontTraits& t);

// Configuration keywords; the string is lower-cased in place first. Unknown words give normal.
FontWeight weightFromKeyword(std::string& word);
FontSlant slantFromKeyword(std::string& word);
FontStretch stretchFromKeyword(std::string& word);

// Style-property symbols of font_weight, font_style and font_stretch.
FontWeight weightFromSymbol(SymbolID symbol);
FontSlant slantFromSymbol(SymbolID symbol);
FontStretch stretchFromSymbol(SymbolID symbol);
SymbolID weightSymbol(FontWeight weight);
SymbolID slantSymbol(FontSlant slant);
SymbolID stretchSymbol(FontStretch stretch);

int cssWeightOfSymbol(SymbolID symbol);
// The nearest FontWeight to a CSS weight number; the lighter one wins a tie.
FontWeight nearestWeight(int cssWeight);

// The value a style holds for font_weight: a weight symbol or a number.
struct StyleWeight {
    bool isSymbol = false;
    SymbolID symbol = 0;
    int number = 0;
};

// The traits a style asks for, from its font_weight, font_style and font_stretch values
// (each absent when the style does not set it). The generic family stays none.
FontTraits traitsFromStyleValues(const std::optional<StyleWeight>& weight,
                                 std::optional<SymbolID> style, std::optional<SymbolID> stretch);

// The traits of a style's font_weight, font_style and font_stretch, inherited values
// included; the default traits for a null list.
FontTraits traitsFromStyle(const RenderPropertyList* list);

// "serif" 0; "sans-serif", "sans", "sans serif", "hvl" 1; "monospace", "mono" 2; else 3.
// Exact comparison: callers pass lower-case names.
FontGeneric genericOfFamilyName(const std::string& name);

// Ids of the format's shared symbol table that name font properties and their values.
namespace symbols {
constexpr SymbolID kFontStyle = 12;
constexpr SymbolID kFontWeight = 13;
constexpr SymbolID kFontStretch = 15;
constexpr SymbolID kNormal = 350;
constexpr SymbolID kThin = 355;
constexpr SymbolID kUltraLight = 356;
constexpr SymbolID kLight = 357;
constexpr SymbolID kBook = 358;
constexpr SymbolID kMedium = 359;
constexpr SymbolID kSemiBold = 360;
constexpr SymbolID kBold = 361;
constexpr SymbolID kUltraBold = 362;
constexpr SymbolID kHeavy = 363;
constexpr SymbolID kUltraHeavy = 364;
constexpr SymbolID kCondensed = 365;
constexpr SymbolID kSemiCondensed = 366;
constexpr SymbolID kSemiExpanded = 367;
constexpr SymbolID kExpanded = 368;
constexpr SymbolID kOblique = 381;
constexpr SymbolID kItalic = 382;
}  // namespace symbols

}  // namespace qz::fontaccess
