// Font fallback: the family to use for a script, a language, a generic family or text the
// chosen font cannot show, ranked by trait distance.
#include <climits>
#include <unordered_set>

#include <unicode/uscript.h>

#include "qz/fonts/Font.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontFallbackTables.h"

namespace qz::fontaccess {

namespace {

// Language 0 selects the lists that are not tied to a language. The searches below try it after
// the requested language.
constexpr Lang kAnyLanguage = 0;
// Equals ICU's code for the common script; code 1 is the inherited script. Neither names a writing
// system, which is why the code below tests for scripts above 1.
constexpr ScriptCode kScriptCommon = 0;

bool acceptsEvery(const IFont&) {
    return true;
}

// The first family of the list with the smallest trait distance whose best face passes.
template <typename Accepts>
FontMatch rankedSearch(const FamilyNameList& families, const FontTraits& traits,
                       Accepts&& accepts) {
    // The comparison is strict, so the earlier family wins a tie: with distances 5, 3 and 3 the
    // second is returned. A distance of 0 ends the search at once. The accept test runs only for a
    // face closer than the best so far, which spares glyph lookups.
    FontMatch best;
    int bestDistance = INT_MAX;
    for (const std::string& name : families) {
        FontMatch m = FontAccess::getFont(name, traits, 0);
        if (!m.found()) continue;
        const int d = traitDistance(m.font->getTraits(), traits);
        if (d < bestDistance && accepts(*m.font)) {
            if (d == 0) return m;
            best = std::move(m);
            bestDistance = d;
        }
    }
    return best;
}

// The closure keeps a reference, so the vector must outlive it. One face has to show every code
// point; an empty vector is accepted by any face.
auto covering(const std::vector<uint32_t>& codePoints) {
    return [&codePoints](IFont& face) {
        for (uint32_t cp : codePoints) {
            if (!face.hasGlyph(cp)) return false;
        }
        return true;
    };
}

}  // namespace

FontMatch FontFallback::getFont(ScriptCode script, Lang lang, const FontTraits& traits) {
    return rankedSearch(getScriptFamilies(script, lang), traits,
                        [](IFont& f) { return acceptsEvery(f); });
}

FontMatch FontFallback::getFont(const std::vector<uint32_t>& codePoints, ScriptCode script,
                                Lang lang, const FontTraits& traits) {
    return rankedSearch(getScriptFamilies(script, lang), traits, covering(codePoints));
}

FontMatch FontFallback::getFont(const std::vector<uint32_t>& codePoints, FallbackGroup group,
                                Lang lang, const FontTraits& traits) {
    return rankedSearch(getGroupFamilies(group, lang), traits, covering(codePoints));
}

// Scripts 0 and 1 give an empty match without a search.
FontMatch FontFallback::getFontForScript(Lang lang, ScriptCode script, const FontTraits& traits) {
    if (script < 2) return {};
    FontMatch m = getFont(script, lang, traits);
    if (m.found()) return m;
    return getFont(script, kAnyLanguage, traits);
}

// Widens the search step by step: the script's families, the fallback groups of the characters,
// then the common script's families. At each step a single face must cover the whole text; it is
// never split between fonts.
FontMatch FontFallback::getFontForText(const std::vector<uint32_t>& codePoints, Lang lang,
                                       ScriptCode script, const FontTraits& traits) {
    if (codePoints.empty()) return {};
    if (script > 1) {
        FontMatch m = getFont(codePoints, script, lang, traits);
        if (m.found()) return m;
        m = getFont(codePoints, script, kAnyLanguage, traits);
        if (m.found()) return m;
    }
    // The set drops duplicates, so three characters of one group cost one search per language. Its
    // iteration order is unspecified, but a match from any group covers the whole text.
    std::unordered_set<FallbackGroup> groupSet;
    for (uint32_t cp : codePoints) groupSet.insert(fallbackGroupOf(cp));
    // Language is the outer loop, so all groups are tried for the requested language before any
    // group is tried without one.
    for (Lang l : {lang, kAnyLanguage}) {
        for (FallbackGroup group : groupSet) {
            FontMatch m = getFont(codePoints, group, l, traits);
            if (m.found()) return m;
        }
    }
    return getFont(codePoints, kScriptCommon, kAnyLanguage, traits);
}

// The hint is used only when the ordinary search finds nothing; the traits then come from the hint
// instead of the argument.
FontMatch FontFallback::getFontForText(const std::vector<uint32_t>& codePoints, Lang lang,
                                       ScriptCode script, const FontTraits& traits,
                                       const IFont* hint) {
    FontMatch m = getFontForText(codePoints, lang, script, traits);
    if (m.found() || hint == nullptr) return m;
    return getFontNearFace(codePoints, lang, *hint);
}

FontMatch FontFallback::getFontNearFace(const std::vector<uint32_t>& codePoints, Lang lang,
                                        const IFont& hint) {
    if (codePoints.empty()) return {};
    const FontTraits traits = hint.getTraits();
    const auto covers = covering(codePoints);
    // The hint's family is tried first, through the registry, so the result may be another face
    // than the hint itself.
    if (const char* family = hint.getFamilyName().cstring(); family != nullptr && *family) {
        FontMatch own = FontAccess::getFont(family, traits, 0);
        if (own.found() && covers(*own.font)) return own;
    }
    // The hint's own generic kind first, then the others in their order.
    std::vector<FontGeneric> kinds;
    if (traits.generic >= kGenericSerif && traits.generic < kGenericNone) {
        kinds.push_back(FontGeneric(traits.generic));
    }
    for (FontGeneric g : {kGenericSerif, kGenericSansSerif, kGenericMonospace}) {
        // Skips the kind already placed in front. A sans-serif hint gives sans-serif, serif,
        // monospace; a hint without a generic kind gives serif, sans-serif, monospace.
        if (kinds.empty() || kinds.front() != g) kinds.push_back(g);
    }
    for (FontGeneric g : kinds) {
        for (Lang l : {lang, kAnyLanguage}) {
            FontMatch m = rankedSearch(getGenericFamilies(g, l), traits, covers);
            if (m.found()) return m;
        }
    }
    return {};
}

FontMatch FontFallback::getFontForCodePoint(uint32_t codePoint, Lang lang,
                                            const FontTraits& traits) {
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(UChar32(codePoint), &status);
    // Any status other than U_ZERO_ERROR, warnings included, falls back to the common script.
    // getFontForText then skips its script step and starts with the character's group.
    if (status != U_ZERO_ERROR) script = USCRIPT_COMMON;
    return getFontForText({codePoint}, lang, ScriptCode(script), traits);
}

FontMatch FontFallback::getFontForCodePoint(uint32_t codePoint, Lang lang, ScriptCode script,
                                            const FontTraits& traits) {
    return getFontForText({codePoint}, lang, script, traits);
}

// Takes the first registered family in list order; trait distance between families and glyph
// coverage play no part, unlike in rankedSearch.
FontMatch FontFallback::getGenericFont(FontGeneric generic, Lang lang, const FontTraits& traits) {
    for (Lang l : {lang, kAnyLanguage}) {
        for (const std::string& name : getGenericFamilies(generic, l)) {
            FontMatch m = FontAccess::getFont(name, traits, 0);
            if (m.found()) return m;
        }
    }
    return {};
}

FontMatch FontFallback::getLanguageDefaultFont(const FontTraits& traits, Lang lang) {
    // Only these languages prefer a serif family over the default font. getGenericFont also tries
    // the lists without a language, so such a family can win before the default is reached.
    if (lang == 30 || lang == 80 || lang == 92) {
        FontMatch m = getGenericFont(kGenericSerif, lang, traits);
        if (m.found()) return m;
    }
    return FontAccess::getDefaultFont(traits);
}

// Extends only a list that already exists for exactly this script and language, with no step back
// to language 0. The family must already be registered, otherwise the result is false and nothing
// is appended.
bool FontFallback::addScriptFallbackFamily(ScriptCode script, Lang lang, const char* family) {
    if (family == nullptr) return false;
    const auto& table = scriptFallbackFamilies();
    const auto outer = table.find(uint32_t(script));
    if (outer == table.end() || outer->second.find(lang) == outer->second.end()) return false;
    if (!FontAccess::getFont(family, FontTraits(), 0).found()) return false;
    return appendScriptFamily(script, lang, family);
}

}  // namespace qz::fontaccess
