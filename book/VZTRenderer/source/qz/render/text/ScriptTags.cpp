// Script tags from ICU's short script names, with the exceptions of the OpenType registry.
#include "qz/render/text/ScriptTags.h"

#include <cstring>

namespace qz {

namespace {

// The simplified, traditional and Japanese codes count as Han, so they share its tag in both tag
// functions.
bool isHanKind(UScriptCode s) {
    return s == USCRIPT_HAN || s == USCRIPT_SIMPLIFIED_HAN || s == USCRIPT_TRADITIONAL_HAN ||
           s == USCRIPT_JAPANESE;
}

bool isKanaKind(UScriptCode s) {
    return s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA || s == USCRIPT_KATAKANA_OR_HIRAGANA;
}

// ICU's four-letter name of the script, or false when it has none.
bool shortName(UScriptCode script, char out[4]) {
    const char* name = uscript_getShortName(script);
    // The length check makes it safe to copy four bytes. The result has no terminating zero.
    if (name == nullptr || std::strlen(name) != 4) return false;
    std::memcpy(out, name, 4);
    return true;
}

}  // namespace

bool isHanOrKanaScript(UScriptCode script) {
    return isHanKind(script) || isKanaKind(script);
}

// Hiragana alone is not folded and keeps its own ICU name; only the combined code becomes Kana.
ScriptTag iso15924Tag(UScriptCode script) {
    if (isHanKind(script)) return makeScriptTag('H', 'a', 'n', 'i');
    if (script == USCRIPT_KATAKANA_OR_HIRAGANA) return makeScriptTag('K', 'a', 'n', 'a');
    char n[4];
    if (script == USCRIPT_INVALID_CODE || !shortName(script, n)) {
        // Zzzz is the ISO 15924 code for an uncoded script.
        return makeScriptTag('Z', 'z', 'z', 'z');
    }
    return makeScriptTag(n[0], n[1], n[2], n[3]);
}

ScriptTag openTypeScriptTag(UScriptCode script) {
    if (isHanKind(script)) return makeScriptTag('h', 'a', 'n', 'i');
    if (isKanaKind(script)) return makeScriptTag('k', 'a', 'n', 'a');
    // OpenType pads these short tags with spaces, so lower-casing the ICU names, such as Laoo or
    // Yiii, would give the wrong tag.
    switch (script) {
        case USCRIPT_LAO:
            return makeScriptTag('l', 'a', 'o', ' ');
        case USCRIPT_YI:
            return makeScriptTag('y', 'i', ' ', ' ');
        case USCRIPT_NKO:
            return makeScriptTag('n', 'k', 'o', ' ');
        case USCRIPT_VAI:
            return makeScriptTag('v', 'a', 'i', ' ');
        default:
            break;
    }
    char n[4];
    if (script == USCRIPT_INVALID_CODE || !shortName(script, n)) {
        // DFLT is OpenType's default script tag.
        return makeScriptTag('D', 'F', 'L', 'T');
    }
    // Only the first letter of an ICU name is a capital, so Arab becomes arab.
    const char first = (n[0] >= 'A' && n[0] <= 'Z') ? static_cast<char>(n[0] - 'A' + 'a') : n[0];
    return makeScriptTag(first, n[1], n[2], n[3]);
}

}  // namespace qz
