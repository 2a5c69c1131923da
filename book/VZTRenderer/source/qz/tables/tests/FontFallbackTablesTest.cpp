// Tests of the font fallback tables: script, generic and group tables, lookups and appends.
#include <gtest/gtest.h>

#include "qz/fonts/FontFallbackTables.h"

namespace qz::fontaccess {
namespace {

using L = FamilyNameList;

// Pins the font fallback tables name by name, so that a changed, missing or reordered family shows
// up as a failure. Rows of key, language and expected names go to one helper that compares them
// with a whole two-level map, and the long expected lists are joined from four shared Japanese and
// Chinese ones. The lookup test then checks what a missing pair of keys returns, and the append
// test, which changes a list in place, comes last.
const L kJa = {"TBGothic", "Hiragino Sans", "TBMincho", "Hiragino Mincho ProN"};
const L kSc = {"STBShusong", "STHeiti", "PingFang SC"};
const L kTc = {"Noto Sans TC", "PingFang TC", "STHeitiTC"};
// Holds the names of kTc with PingFang HK put ahead of them. The lists are compared in order, so
// its place at the front counts.
const L kHk = {"PingFang HK", "Noto Sans TC", "PingFang TC", "STHeitiTC"};

// Appends the parts in the order given and keeps repeated names, so the result is as long as its
// parts together: kJa and kSc give 4 + 3 = 7 names.
L join(std::initializer_list<L> parts) {
    L out;
    for (const L& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One expected list. What the key stands for depends on the table compared: a script, a generic
// family or a fallback group.
struct Row {
    uint32_t key;
    Lang lang;
    L families;
};

// Checks both directions. The count of inner lists catches a list that no row expects, and the
// lookups catch a row that the table lacks. The count works only if no two rows share the same key
// and language.
void expectTable(const FallbackTable& table, const std::vector<Row>& rows) {
    size_t lists = 0;
    for (const auto& [key, inner] : table) lists += inner.size();
    EXPECT_EQ(lists, rows.size());
    for (const Row& row : rows) {
        const auto outer = table.find(row.key);
        // The iterator is read just below, so a missing key has to end the helper here. ASSERT
        // leaves only this function; the calling test goes on.
        ASSERT_NE(outer, table.end()) << row.key;
        const auto inner = outer->second.find(row.lang);
        ASSERT_NE(inner, outer->second.end()) << row.key << "/" << int(row.lang);
        EXPECT_EQ(inner->second, row.families) << row.key << "/" << int(row.lang);
    }
}

// Script 17 shows how languages split one key: 30 and 33 share kSc, 32 and 34 share kTc, while 31
// and 80 have lists of their own.
TEST(FontFallbackTables, ScriptTable) {
    expectTable(
        scriptFallbackFamilies(),
        {
            {0, 0, {"Droid Serif", "Roboto", "__code2000__", "Arial Unicode", "San Francisco"}},
            {2, 0, {"Noto Naskh Arabic", "Droid Arabic Naskh"}},
            {2, 174, {"Noto Nastaliq Urdu"}},
            {4, 0, {"Noto Sans Bengali"}},
            {8, 0, {"solvenda", "caecilia", "baskerville", "Arial"}},
            {10, 0, {"ITF Devanagari", "Noto Sans Devanagari"}},
            {14, 0, {"solvenda"}},
            {15, 0, {"Saguna Gujarati", "Noto Sans Gujarati"}},
            {17, 0, join({kJa, kSc})},
            {17, 30, kSc},
            {17, 31, kHk},
            {17, 32, kTc},
            {17, 33, kSc},
            {17, 34, kTc},
            {17, 80, kJa},
            {18, 0, {"HYMyeongJo", "HYGothic"}},
            {19, 0, {"Noto Sans Hebrew"}},
            {21, 0, {"Noto Sans Kannada"}},
            {25, 0, {"solvenda", "baskerville"}},
            {26, 0, {"New Malayalam MN", "Noto Sans Malayalam"}},
            {35, 0, {"Tamil MN", "Noto Sans Tamil"}},
            {36, 0, {"Noto Sans Telugu"}},
            {73, 0, kSc},
            {74, 0, kTc},
            {105, 0, kJa},
            {119, 0, {"HYMyeongJo", "HYGothic"}},
        });
}

// Languages 31, 32 and 34 agree for key 0 but not for key 1, where 31 ends in PingFang HK and the
// other two in PingFang TC. Key 2 has a list for language 0 only.
TEST(FontFallbackTables, GenericTable) {
    expectTable(genericFallbackFamilies(),
                {
                    {0, 0, {"solvenda", "caecilia", "baskerville"}},
                    {0, 30, {"STBShusong", "STKaiti"}},
                    {0, 33, {"STBShusong", "STKaiti"}},
                    {0, 31, {"STSongTC", "STKaitiTC"}},
                    {0, 32, {"STSongTC", "STKaitiTC"}},
                    {0, 34, {"STSongTC", "STKaitiTC"}},
                    {0, 80, {"TBMincho", "TsukushiMincho", "Hiragino Mincho ProN"}},
                    {1, 0, {"quorin halden", "helvetica neue"}},
                    {1, 30, {"STHeiti", "STZhongyuan", "PingFang SC"}},
                    {1, 33, {"STHeiti", "STZhongyuan", "PingFang SC"}},
                    {1, 31, {"STHeitiTC", "STYuanTC", "PingFang HK"}},
                    {1, 32, {"STHeitiTC", "STYuanTC", "PingFang TC"}},
                    {1, 34, {"STHeitiTC", "STYuanTC", "PingFang TC"}},
                    {1, 80, {"TBGothic", "Hiragino Sans"}},
                    {2, 0, {"PruvetBlackboxC", "Courier", "Droid Sans Mono"}},
                });
}

TEST(FontFallbackTables, GroupTable) {
    // The four language 0 lists differ in small ways, so they are spelled out separately. This one
    // is sym0 plus HYMyeongJo, 4 + 3 + 1 + 3 + 1 = 12 names.
    const L cjk0 = join({kJa, kSc, {"Song T"}, kTc, {"HYMyeongJo"}});
    const L sup0 = join({kJa, kSc, {"Song T", "MT Chinese Surrogates"}, kTc});
    const L sym0 = join({kJa, kSc, {"Song T"}, kTc});
    // Unlike the other three, this list has no Song T between the kSc and kTc names.
    const L enc0 = join({kJa, kSc, kTc, {"HYMyeongJo"}});
    expectTable(
        fallbackGroupFamilies(),
        {
            {4, 0, {"Noto Naskh Arabic", "Droid Arabic Naskh"}},
            {4, 174, {"Noto Nastaliq Urdu"}},
            {13, 0, join({kSc, kTc})},
            {18, 0, cjk0},
            {18, 30, join({kSc, {"Song T"}})},
            {18, 33, join({kSc, {"Song T"}})},
            {18, 31, kHk},
            {18, 32, kTc},
            {18, 34, kTc},
            {18, 80, kJa},
            {18, 92, {"HYMyeongJo"}},
            {19, 0, sup0},
            {19, 30, join({kSc, {"Song T", "MT Chinese Surrogates"}})},
            {19, 33, join({kSc, {"Song T", "MT Chinese Surrogates"}})},
            {19, 31, join({kHk, {"MT Chinese Surrogates"}})},
            {19, 32, join({kTc, {"MT Chinese Surrogates"}})},
            {19, 34, join({kTc, {"MT Chinese Surrogates"}})},
            {19, 80, kJa},
            {20, 0, join({{"Song T"}, kTc})},
            {21, 0, sym0},
            {21, 30, join({kSc, {"Song T"}})},
            {21, 33, join({kSc, {"Song T"}})},
            {21, 31, kHk},
            {21, 32, kTc},
            {21, 34, kTc},
            {21, 80, join({kJa, {"STHeiti"}})},
            {34, 0, {"solvenda", "caecilia"}},
            {36, 0, {"Noto Sans Devanagari"}},
            {37,
             0,
             {"Apple Color Emoji", "Noto Emoji", "Zapf Dingbats", "Apple Symbol", "pruvet symbol"}},
            {45, 0, {"Apple Color Emoji", "Noto Emoji"}},
            {46, 0, enc0},
            {46, 30, kSc},
            {46, 33, kSc},
            {46, 31, kHk},
            {46, 32, kTc},
            {46, 34, kTc},
            {46, 80, kJa},
            {46, 92, {"HYMyeongJo"}},
            {52, 0, {"solvenda"}},
            {56, 0, {"HYMyeongJo"}},
            {61, 0, join({kSc, kTc})},
            {68, 0, kJa},
            {69, 0, kJa},
            {78, 0, {"solvenda"}},
            {80, 0, {"solvenda", "quorin halden", "helvetica neue", "helvetica neue lt"}},
            {138, 0, {"solvenda", "Apple Symbol"}},
            {154,
             0,
             {"solvenda", "caecilia", "Apple Symbol", "Apple Color Emoji", "Noto Emoji",
              "pruvet symbol"}},
            {154, 80, join({kJa, {"STHeiti"}})},
            {173, 0, {"Noto Sans Devanagari"}},
        });
}

TEST(FontFallbackTables, LookupsAreExactOnBothKeys) {
    // Han with Korean has no list of its own: the search then tries language 0 itself.
    EXPECT_TRUE(FontFallback::getScriptFamilies(17, 92).empty());
    EXPECT_EQ(FontFallback::getScriptFamilies(17, 80), kJa);
    // Language 92 has its own list for this group, though script 17 has none for it.
    EXPECT_EQ(FontFallback::getGroupFamilies(groups::kCjkIdeographs, 92), L{"HYMyeongJo"});
    // Compares addresses: a miss hands back a reference to the one shared empty list, not a new
    // empty list.
    EXPECT_EQ(&FontFallback::getGroupFamilies(groups::kNoBlock, 0), &noFallbackFamilies());
    // The group exists but has a list for language 0 only, and the lookup does not fall back to
    // that by itself.
    EXPECT_TRUE(FontFallback::getGroupFamilies(groups::kLatin, 30).empty());
    EXPECT_TRUE(FontFallback::getGenericFamilies(kGenericNone, 0).empty());
    EXPECT_EQ(FontFallback::getGenericFamilies(kGenericMonospace, 0).front(), "PruvetBlackboxC");
    EXPECT_TRUE(noFallbackFamilies().empty());
}

TEST(FontFallbackTables, AppendOnlyExtendsExistingLists) {
    // Script 17 exists without language 92, and script 999 does not exist at all. Both appends
    // must be refused, and the lookup after them shows that the first created no list.
    EXPECT_FALSE(FontFallback::appendScriptFamily(17, 92, "Nanum"));
    EXPECT_FALSE(FontFallback::appendScriptFamily(999, 0, "Nanum"));
    EXPECT_TRUE(FontFallback::getScriptFamilies(17, 92).empty());
    // The size is read before the append, so the check does not depend on how many names the list
    // starts with.
    const size_t before = FontFallback::getScriptFamilies(19, 0).size();
    EXPECT_TRUE(FontFallback::appendScriptFamily(19, 0, "Extra Hebrew"));
    const auto& after = FontFallback::getScriptFamilies(19, 0);
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back(), "Extra Hebrew");
    // Misses share this list, so a name that a refused append left in it would turn up in every
    // failed lookup.
    EXPECT_TRUE(noFallbackFamilies().empty());
}

}  // namespace
}  // namespace qz::fontaccess
