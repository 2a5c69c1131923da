// Script classes and tags: the Han and kana group, ISO 15924 and OpenType tags with their
// exceptions, and codes ICU has no name for.
#include <gtest/gtest.h>

#include <string>

#include "qz/render/text/ScriptTags.h"

namespace qz {
namespace {

std::string scriptTagsText(ScriptTag tag) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(tag >> shift));
    return s;
}

TEST(ScriptTags, TagsOfScripts) {
    const auto unnamed = static_cast<UScriptCode>(250);
    struct Case {
        UScriptCode script;
        const char* iso;
        const char* openType;
        bool hanOrKana;
    } cases[] = {
        {USCRIPT_LATIN, "Latn", "latn", false},
        {USCRIPT_ARABIC, "Arab", "arab", false},
        {USCRIPT_HEBREW, "Hebr", "hebr", false},
        {USCRIPT_DEVANAGARI, "Deva", "deva", false},
        {USCRIPT_THAI, "Thai", "thai", false},
        {USCRIPT_COMMON, "Zyyy", "zyyy", false},
        {USCRIPT_HAN, "Hani", "hani", true},
        {USCRIPT_SIMPLIFIED_HAN, "Hani", "hani", true},
        {USCRIPT_TRADITIONAL_HAN, "Hani", "hani", true},
        {USCRIPT_JAPANESE, "Hani", "hani", true},
        {USCRIPT_HIRAGANA, "Hira", "kana", true},
        {USCRIPT_KATAKANA, "Kana", "kana", true},
        {USCRIPT_KATAKANA_OR_HIRAGANA, "Kana", "kana", true},
        {USCRIPT_HANGUL, "Hang", "hang", false},
        {USCRIPT_LAO, "Laoo", "lao ", false},
        {USCRIPT_YI, "Yiii", "yi  ", false},
        {USCRIPT_NKO, "Nkoo", "nko ", false},
        {USCRIPT_VAI, "Vaii", "vai ", false},
        {USCRIPT_INVALID_CODE, "Zzzz", "DFLT", false},
        {unnamed, "Zzzz", "DFLT", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scriptTagsText(iso15924Tag(c.script)), c.iso) << c.script;
        EXPECT_EQ(scriptTagsText(openTypeScriptTag(c.script)), c.openType) << c.script;
        EXPECT_EQ(isHanOrKanaScript(c.script), c.hanOrKana) << c.script;
    }
    EXPECT_EQ(iso15924Tag(USCRIPT_LATIN), 0x4C61746Eu);  // first letter most significant
}

// Every script ICU knows gets a four-letter tag of printable letters, the OpenType one the
// ISO one with a lower-case first letter apart from the listed exceptions.
TEST(ScriptTags, EveryKnownScriptHasPrintableTags) {
    for (int code = 0; code < USCRIPT_CODE_LIMIT; ++code) {
        const auto script = static_cast<UScriptCode>(code);
        const std::string iso = scriptTagsText(iso15924Tag(script));
        const std::string ot = scriptTagsText(openTypeScriptTag(script));
        for (char ch : iso + ot) EXPECT_TRUE(ch == ' ' || std::isalpha(ch)) << code;
        if (isHanOrKanaScript(script) || ot.back() == ' ') continue;
        EXPECT_EQ(ot.substr(1), iso.substr(1)) << code;
        EXPECT_EQ(ot[0], std::tolower(iso[0])) << code;
    }
}

}  // namespace
}  // namespace qz
