// Preference lists of fallback families per script, per Unicode block class and per generic
// family, each keyed further by language. Built at load; only the script table grows later.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "qz/fonts/FontTraits.h"
#include "qz/fonts/FallbackGroups.h"

namespace qz::fontaccess {

// ICU's script number (UScriptCode).
using ScriptCode = int32_t;

using FamilyNameList = std::vector<std::string>;
using FallbackTable = std::unordered_map<uint32_t, std::unordered_map<Lang, FamilyNameList>>;

// The shared, permanently empty list returned by every failed lookup.
const FamilyNameList& noFallbackFamilies();

struct FontFallback {
    // Exact lookups on both keys: no fallback to language 0 here.
    static const FamilyNameList& getScriptFamilies(ScriptCode script, Lang lang);
    static const FamilyNameList& getGroupFamilies(FallbackGroup group, Lang lang);
    static const FamilyNameList& getGenericFamilies(FontGeneric generic, Lang lang);

    // Appends a family to the script table's list for (script, language) when that list
    // exists; the caller decides whether the family qualifies. Must not run concurrently with
    // lookups. True when appended.
    static bool appendScriptFamily(ScriptCode script, Lang lang, const std::string& family);

    // The face search over these lists (fonts/FontFallback.cpp). Each ranked search takes
    // the registry's best face of every listed family and keeps the one nearest to the
    // traits; the coverage forms accept only faces that show every code point given.
    static FontMatch getFont(ScriptCode script, Lang lang, const FontTraits& traits);
    static FontMatch getFont(const std::vector<uint32_t>& codePoints, ScriptCode script, Lang lang,
                             const FontTraits& traits);
    static FontMatch getFont(const std::vector<uint32_t>& codePoints, FallbackGroup group,
                             Lang lang, const FontTraits& traits);
    static FontMatch getFontForScript(Lang lang, ScriptCode script, const FontTraits& traits);
    static FontMatch getFontForText(const std::vector<uint32_t>& codePoints, Lang lang,
                                    ScriptCode script, const FontTraits& traits);
    // The same search, then a second one led by the face the text was set in: that face's
    // family at the face's traits when it shows every code point, then the families of the
    // face's generic kind (language, then any language), nearest to the face's traits.
    static FontMatch getFontForText(const std::vector<uint32_t>& codePoints, Lang lang,
                                    ScriptCode script, const FontTraits& traits, const IFont* hint);
    static FontMatch getFontNearFace(const std::vector<uint32_t>& codePoints, Lang lang,
                                     const IFont& hint);
    static FontMatch getFontForCodePoint(uint32_t codePoint, Lang lang, const FontTraits& traits);
    static FontMatch getFontForCodePoint(uint32_t codePoint, Lang lang, ScriptCode script,
                                         const FontTraits& traits);
    static FontMatch getGenericFont(FontGeneric generic, Lang lang, const FontTraits& traits);
    static FontMatch getLanguageDefaultFont(const FontTraits& traits, Lang lang);
    // Appends a registered family to an existing (script, language) list.
    static bool addScriptFallbackFamily(ScriptCode script, Lang lang, const char* family);
};

// The tables themselves, for inspection.
const FallbackTable& scriptFallbackFamilies();
const FallbackTable& fallbackGroupFamilies();
const FallbackTable& genericFallbackFamilies();

}  // namespace qz::fontaccess
