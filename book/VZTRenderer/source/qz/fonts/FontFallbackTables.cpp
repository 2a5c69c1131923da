// Preference lists of fallback families per script, per Unicode block class and per generic
// family, each keyed further by language. Built at load; only the script table grows later.
#include "qz/fonts/FontFallbackTables.h"

#include <initializer_list>

namespace qz::fontaccess {

namespace {

struct Row {
    uint32_t key;
    std::initializer_list<Lang> langs;  // one list per language, with equal content
    std::initializer_list<const char*> families;
};

FallbackTable build(std::initializer_list<Row> rows) {
    FallbackTable table;
    for (const Row& row : rows) {
        for (Lang lang : row.langs) {
            table[row.key][lang] = FamilyNameList(row.families.begin(), row.families.end());
        }
    }
    return table;
}

// Language numbers used by the tables.
constexpr Lang kAny = 0;
constexpr Lang kZh = 30;
constexpr Lang kZhHk = 31;
constexpr Lang kZhMo = 32;
constexpr Lang kZhSg = 33;
constexpr Lang kZhTw = 34;
constexpr Lang kJa = 80;
constexpr Lang kKo = 92;
constexpr Lang kUr = 174;

#define QZ_JA_FAMILIES "TBGothic", "Hiragino Sans", "TBMincho", "Hiragino Mincho ProN"
#define QZ_SC_FAMILIES "STBShusong", "STHeiti", "PingFang SC"
#define QZ_TC_FAMILIES "Noto Sans TC", "PingFang TC", "STHeitiTC"
#define QZ_HK_FAMILIES "PingFang HK", QZ_TC_FAMILIES

FallbackTable buildScripts() {
    return build({
        {0, {kAny}, {"Droid Serif", "Roboto", "__code2000__", "Arial Unicode", "San Francisco"}},
        {2, {kAny}, {"Noto Naskh Arabic", "Droid Arabic Naskh"}},
        {2, {kUr}, {"Noto Nastaliq Urdu"}},
        {4, {kAny}, {"Noto Sans Bengali"}},
        {8, {kAny}, {"solvenda", "caecilia", "baskerville", "Arial"}},
        {10, {kAny}, {"ITF Devanagari", "Noto Sans Devanagari"}},
        {14, {kAny}, {"solvenda"}},
        {15, {kAny}, {"Saguna Gujarati", "Noto Sans Gujarati"}},
        {17, {kAny}, {QZ_JA_FAMILIES, QZ_SC_FAMILIES}},
        {17, {kZh}, {QZ_SC_FAMILIES}},
        {17, {kZhHk}, {QZ_HK_FAMILIES}},
        {17, {kZhMo}, {QZ_TC_FAMILIES}},
        {17, {kZhSg}, {QZ_SC_FAMILIES}},
        {17, {kZhTw}, {QZ_TC_FAMILIES}},
        {17, {kJa}, {QZ_JA_FAMILIES}},
        {18, {kAny}, {"HYMyeongJo", "HYGothic"}},
        {19, {kAny}, {"Noto Sans Hebrew"}},
        {21, {kAny}, {"Noto Sans Kannada"}},
        {25, {kAny}, {"solvenda", "baskerville"}},
        {26, {kAny}, {"New Malayalam MN", "Noto Sans Malayalam"}},
        {35, {kAny}, {"Tamil MN", "Noto Sans Tamil"}},
        {36, {kAny}, {"Noto Sans Telugu"}},
        {73, {kAny}, {QZ_SC_FAMILIES}},
        {74, {kAny}, {QZ_TC_FAMILIES}},
        {105, {kAny}, {QZ_JA_FAMILIES}},
        {119, {kAny}, {"HYMyeongJo", "HYGothic"}},
    });
}

FallbackTable buildGenerics() {
    return build({
        {kGenericSerif, {kAny}, {"solvenda", "caecilia", "baskerville"}},
        {kGenericSerif, {kZh, kZhSg}, {"STBShusong", "STKaiti"}},
        {kGenericSerif, {kZhHk, kZhMo, kZhTw}, {"STSongTC", "STKaitiTC"}},
        {kGenericSerif, {kJa}, {"TBMincho", "TsukushiMincho", "Hiragino Mincho ProN"}},
        {kGenericSansSerif, {kAny}, {"quorin halden", "helvetica neue"}},
        {kGenericSansSerif, {kZh, kZhSg}, {"STHeiti", "STZhongyuan", "PingFang SC"}},
        {kGenericSansSerif, {kZhHk}, {"STHeitiTC", "STYuanTC", "PingFang HK"}},
        {kGenericSansSerif, {kZhMo, kZhTw}, {"STHeitiTC", "STYuanTC", "PingFang TC"}},
        {kGenericSansSerif, {kJa}, {"TBGothic", "Hiragino Sans"}},
        {kGenericMonospace, {kAny}, {"PruvetBlackboxC", "Courier", "Droid Sans Mono"}},
    });
}

FallbackTable buildGroups() {
    using namespace groups;
    return build({
        {kArabic, {kAny}, {"Noto Naskh Arabic", "Droid Arabic Naskh"}},
        {kArabic, {kUr}, {"Noto Nastaliq Urdu"}},
        {kBopomofo, {kAny}, {QZ_SC_FAMILIES, QZ_TC_FAMILIES}},
        {kCjkIdeographs,
         {kAny},
         {QZ_JA_FAMILIES, QZ_SC_FAMILIES, "Song T", QZ_TC_FAMILIES, "HYMyeongJo"}},
        {kCjkIdeographs, {kZh, kZhSg}, {QZ_SC_FAMILIES, "Song T"}},
        {kCjkIdeographs, {kZhHk}, {QZ_HK_FAMILIES}},
        {kCjkIdeographs, {kZhMo, kZhTw}, {QZ_TC_FAMILIES}},
        {kCjkIdeographs, {kJa}, {QZ_JA_FAMILIES}},
        {kCjkIdeographs, {kKo}, {"HYMyeongJo"}},
        {kCjkIdeographsSupplementary,
         {kAny},
         {QZ_JA_FAMILIES, QZ_SC_FAMILIES, "Song T", "MT Chinese Surrogates", QZ_TC_FAMILIES}},
        {kCjkIdeographsSupplementary,
         {kZh, kZhSg},
         {QZ_SC_FAMILIES, "Song T", "MT Chinese Surrogates"}},
        {kCjkIdeographsSupplementary, {kZhHk}, {QZ_HK_FAMILIES, "MT Chinese Surrogates"}},
        {kCjkIdeographsSupplementary, {kZhMo, kZhTw}, {QZ_TC_FAMILIES, "MT Chinese Surrogates"}},
        {kCjkIdeographsSupplementary, {kJa}, {QZ_JA_FAMILIES}},
        {kCjkRadicalsAndStrokes, {kAny}, {"Song T", QZ_TC_FAMILIES}},
        {kCjkSymbolsAndPunctuation,
         {kAny},
         {QZ_JA_FAMILIES, QZ_SC_FAMILIES, "Song T", QZ_TC_FAMILIES}},
        {kCjkSymbolsAndPunctuation, {kZh, kZhSg}, {QZ_SC_FAMILIES, "Song T"}},
        {kCjkSymbolsAndPunctuation, {kZhHk}, {QZ_HK_FAMILIES}},
        {kCjkSymbolsAndPunctuation, {kZhMo, kZhTw}, {QZ_TC_FAMILIES}},
        {kCjkSymbolsAndPunctuation, {kJa}, {QZ_JA_FAMILIES, "STHeiti"}},
        {kCyrillic, {kAny}, {"solvenda", "caecilia"}},
        {kDevanagari, {kAny}, {"Noto Sans Devanagari"}},
        {kDingbats,
         {kAny},
         {"Apple Color Emoji", "Noto Emoji", "Zapf Dingbats", "Apple Symbol", "pruvet symbol"}},
        {kEmoji, {kAny}, {"Apple Color Emoji", "Noto Emoji"}},
        {kEnclosedAlphanumerics,
         {kAny},
         {QZ_JA_FAMILIES, QZ_SC_FAMILIES, QZ_TC_FAMILIES, "HYMyeongJo"}},
        {kEnclosedAlphanumerics, {kZh, kZhSg}, {QZ_SC_FAMILIES}},
        {kEnclosedAlphanumerics, {kZhHk}, {QZ_HK_FAMILIES}},
        {kEnclosedAlphanumerics, {kZhMo, kZhTw}, {QZ_TC_FAMILIES}},
        {kEnclosedAlphanumerics, {kJa}, {QZ_JA_FAMILIES}},
        {kEnclosedAlphanumerics, {kKo}, {"HYMyeongJo"}},
        {kGreek, {kAny}, {"solvenda"}},
        {kHangul, {kAny}, {"HYMyeongJo"}},
        {kIdeographicDescription, {kAny}, {QZ_SC_FAMILIES, QZ_TC_FAMILIES}},
        {kKana, {kAny}, {QZ_JA_FAMILIES}},
        {kKanbun, {kAny}, {QZ_JA_FAMILIES}},
        {kLatin, {kAny}, {"solvenda"}},
        {kLetterlikeSymbols,
         {kAny},
         {"solvenda", "quorin halden", "helvetica neue", "helvetica neue lt"}},
        {kPunctuation, {kAny}, {"solvenda", "Apple Symbol"}},
        {kSymbols,
         {kAny},
         {"solvenda", "caecilia", "Apple Symbol", "Apple Color Emoji", "Noto Emoji",
          "pruvet symbol"}},
        {kSymbols, {kJa}, {QZ_JA_FAMILIES, "STHeiti"}},
        {kVedic, {kAny}, {"Noto Sans Devanagari"}},
    });
}

#undef QZ_JA_FAMILIES
#undef QZ_SC_FAMILIES
#undef QZ_TC_FAMILIES
#undef QZ_HK_FAMILIES

FallbackTable& scripts() {
    static FallbackTable table = buildScripts();
    return table;
}

const FallbackTable& generics() {
    static const FallbackTable table = buildGenerics();
    return table;
}

const FallbackTable& groupsTable() {
    static const FallbackTable table = buildGroups();
    return table;
}

const FamilyNameList& lookup(const FallbackTable& table, uint32_t key, Lang lang) {
    const auto outer = table.find(key);
    if (outer == table.end()) return noFallbackFamilies();
    const auto inner = outer->second.find(lang);
    return inner == outer->second.end() ? noFallbackFamilies() : inner->second;
}

[[maybe_unused]] const bool kFontFallbackTablesBuiltAtLoad =
    !scripts().empty() && !generics().empty() && !groupsTable().empty();

}  // namespace

const FamilyNameList& noFallbackFamilies() {
    static const FamilyNameList empty;
    return empty;
}

const FallbackTable& scriptFallbackFamilies() {
    return scripts();
}
const FallbackTable& fallbackGroupFamilies() {
    return groupsTable();
}
const FallbackTable& genericFallbackFamilies() {
    return generics();
}

const FamilyNameList& FontFallback::getScriptFamilies(ScriptCode script, Lang lang) {
    return lookup(scripts(), uint32_t(script), lang);
}

const FamilyNameList& FontFallback::getGroupFamilies(FallbackGroup group, Lang lang) {
    return lookup(groupsTable(), group, lang);
}

const FamilyNameList& FontFallback::getGenericFamilies(FontGeneric generic, Lang lang) {
    return lookup(generics(), uint32_t(generic), lang);
}

bool FontFallback::appendScriptFamily(ScriptCode script, Lang lang, const std::string& family) {
    auto outer = scripts().find(uint32_t(script));
    if (outer == scripts().end()) return false;
    auto inner = outer->second.find(lang);
    if (inner == outer->second.end()) return false;
    inner->second.push_back(family);
    return true;
}

}  // namespace qz::fontaccess
