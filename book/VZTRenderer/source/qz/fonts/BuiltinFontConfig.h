// The compiled-in font configuration: the shipped families with their files, the altered
// families whose files serve other traits, the substitute family names, and the shipped
// families treated as monospace. Built once at load; never changed afterwards.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qz/fonts/FontTraits.h"

namespace qz::fontaccess {

struct FontFileEntry {
    std::string fileName;  // bare file name; the registry finds it in its font directories
    FontTraits traits;     // the traits under which the face is registered

    bool operator==(const FontFileEntry&) const = default;
};

struct AlteredFontFileEntry {
    std::string fileName;
    FontTraits originalTraits;  // the file's own traits
    FontTraits alteredTraits;   // the traits it is registered under in this family

    bool operator==(const AlteredFontFileEntry&) const = default;
};

using FontFamilyList = std::vector<std::pair<std::string, std::vector<FontFileEntry>>>;
using AlteredFontFamilyList =
    std::vector<std::pair<std::string, std::vector<AlteredFontFileEntry>>>;
using FontSubstituteMap = std::unordered_map<std::string, std::string>;

// 54 families in preference order.
const FontFamilyList& builtinFontFamilies();
// 7 families.
const AlteredFontFamilyList& builtinAlteredFontFamilies();
// Lower-case requested name -> shipped family name; 60 entries.
const FontSubstituteMap& builtinFontSubstitutes();
// Lower-case family name -> FontGeneric (always monospace); 7 entries. Looked up by exact
// comparison of the bytes.
const std::unordered_map<std::string, int32_t>& monospaceFamilies();

}  // namespace qz::fontaccess
