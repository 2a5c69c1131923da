// Per-language constants: which languages follow the case rule and filter, their character
// equivalence tables and their pseudo-candidate type lists.
#include <array>
#include <vector>

#include "wlf_state.h"

namespace {

// Turns a language number into the constants that conversion needs. wlfSetCharset picks a table
// through tableOf and stores pointers to its rows in the state, so the tables are built once and
// stay in place until the program ends. wlfPseudoLists fills type lists by value, and
// wlfPointPseudo later links one of the lists kept in the state to the engine's dictionary slot.
// The languages listed here use the case filter and the case rule, and all but 7 also share the
// accented table.
constexpr int kFilterLanguages[] = {7, 23, 26, 32, 35, 38, 44, 47, 50, 53, 56, 59, 68, 71};

bool inList(int language, const int* list, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (list[i] == language) return true;
    return false;
}

struct Pair {
    char16_t from;
    // Unused places stay zero and so end the string early.
    std::array<char16_t, 3> to;
};

// A table of pairs kept as engine text, built once and constant afterwards.
struct CharTable {
    // Each row ends in a zero unit: one character plus zero here, up to three plus zero in `to`.
    // Rows lie inside the vector's storage, so adding one after construction could move them and
    // break the pointers wlfSetCharset has handed out.
    std::vector<std::array<NJ_CHAR, 2>> from;
    std::vector<std::array<NJ_CHAR, 4>> to;
    explicit CharTable(const std::vector<Pair>& pairs) {
        for (const Pair& p : pairs) {
            std::array<NJ_CHAR, 2> f{};
            wlfSetUnit(f.data(), 0, p.from);
            std::array<NJ_CHAR, 4> t{};
            for (int i = 0; i < 3; ++i) wlfSetUnit(t.data(), i, p.to[i]);
            from.push_back(f);
            to.push_back(t);
        }
    }
};

void addRange(std::vector<Pair>& v, char16_t from, char16_t to, int n) {
    for (int i = 0; i < n; ++i) v.push_back({char16_t(from + i), {char16_t(to + i)}});
}

std::vector<Pair> kanaPairs() {
    const char16_t* text =
        u"あぁいぃうぅえぇおぉかがきぎくぐけげこごさざしじすずせぜそぞただちぢつづつってでとど"
        u"はばひびふぶへべほぼはぱひぴふぷへぺほぽやゃゆゅよょ";
    std::vector<Pair> v;
    // The text is read two characters at a time, base first, so its length must stay even. A base
    // may recur: つ leads to both づ and っ.
    for (int i = 0; text[i]; i += 2) v.push_back({text[i], {text[i + 1]}});
    return v;
}

std::vector<Pair> keypadPairs() {
    const char* keys[] = {"abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
    std::vector<Pair> v;
    // Key k carries the digit '2' + k, so "pqrs" at k = 5 belongs to '7'.
    for (int k = 0; k < 8; ++k)
        for (const char* c = keys[k]; *c; ++c) v.push_back({char16_t('2' + k), {char16_t(*c)}});
    return v;
}

std::vector<Pair> strokePairs(bool letters) {
    std::vector<Pair> v;
    // Both 6 and * match each of the digits 1 to 5, which makes ten pairs; the letters add A to P.
    for (char16_t key : {u'6', u'*'})
        for (int d = 1; d <= 5; ++d) v.push_back({key, {char16_t('0' + d)}});
    if (letters) addRange(v, u'A', u'a', 16);
    return v;
}

std::vector<Pair> capitalPairs() {
    std::vector<Pair> v;
    addRange(v, u'A', u'a', 26);
    return v;
}

std::vector<Pair> cyrillicPairs() {
    std::vector<Pair> v;
    // Ё lies outside the main block at 0x401, so the range is split around it: 0x410 to 0x415,
    // then Ё, then 0x416 to 0x42F, 33 pairs in all.
    addRange(v, 0x410, 0x430, 6);
    v.push_back({0x401, {0x451}});
    addRange(v, 0x416, 0x436, 26);
    return v;
}

std::vector<Pair> accentedPairs() {
    const char16_t capitals[] = u"ÁÀÂÄÃÅÆÇÉÈÊËÍÌÎÏÑÓÒÔÖÕŒÚÙÛÜÝŸ";
    const char16_t smalls[] = u"áàâäãåæçéèêëíìîïñóòôöõœúùûüýÿ";
    const char16_t bases[] = u"AAAAAAACEEEEIIIINOOOOOOUUUUYY";
    std::vector<Pair> v;
    addRange(v, u'A', u'a', 26);
    // The three strings run in parallel and must keep 29 characters in the same order. Index 0
    // gives Á to á, A to Á, A to á and a to á over the four loops.
    for (int i = 0; i < 29; ++i) v.push_back({capitals[i], {smalls[i]}});
    for (int i = 0; i < 29; ++i) v.push_back({bases[i], {capitals[i]}});
    for (int i = 0; i < 29; ++i) v.push_back({bases[i], {smalls[i]}});
    // Adding 0x20 makes the capital base letter small.
    for (int i = 0; i < 29; ++i) v.push_back({char16_t(bases[i] + 0x20), {smalls[i]}});
    v.push_back({u's', {u'ß'}});
    const char16_t small2[] = u"čďěňřšťůžąćęńśźżø";
    const char16_t capital2[] = u"ČĎĚŇŘŠŤŮŽĄĆĘŃŚŹŻØ";
    const char16_t bases2[] = u"cdenrstuzacenszzo";
    // The second group is also parallel, 17 characters each, but its bases are already small: c
    // leads to č and Č, and Č to č.
    for (int i = 0; i < 17; ++i) v.push_back({bases2[i], {small2[i]}});
    for (int i = 0; i < 17; ++i) v.push_back({bases2[i], {capital2[i]}});
    for (int i = 0; i < 17; ++i) v.push_back({capital2[i], {small2[i]}});
    v.push_back({u'L', {u'Ł'}});
    v.push_back({u'l', {u'ł'}});
    return v;
}

enum class Table {
    kNone,
    kKana,
    kKeypad,
    kCapitals,
    kStrokes,
    kStrokesLetters,
    kCyrillic,
    kAccented
};

Table tableOf(int language) {
    switch (language) {
        case 0:
            return Table::kKana;
        case 3:
        case 6:
        case 9:
            return Table::kKeypad;
        // Language 7 is in the filter list too, yet it gets plain capitals because this case is
        // met before the default.
        case 4:
        case 7:
            return Table::kCapitals;
        case 11:
            return Table::kStrokesLetters;
        case 20:
            return Table::kStrokes;
        case 29:
            return Table::kAccented;
        case 41:
            return Table::kCyrillic;
        default:
            return language != 7 && inList(language, kFilterLanguages, std::size(kFilterLanguages))
                       ? Table::kAccented
                       : Table::kNone;
    }
}

const CharTable& table(Table which) {
    // All tables are built together on the first call, and C++ makes that initialisation happen
    // once even with several threads.
    static const CharTable kana(kanaPairs()), keypad(keypadPairs()), capitals(capitalPairs()),
        strokes(strokePairs(false)), strokesLetters(strokePairs(true)), cyrillic(cyrillicPairs()),
        accented(accentedPairs()), none(std::vector<Pair>{});
    switch (which) {
        case Table::kKana:
            return kana;
        case Table::kKeypad:
            return keypad;
        case Table::kCapitals:
            return capitals;
        case Table::kStrokes:
            return strokes;
        case Table::kStrokesLetters:
            return strokesLetters;
        case Table::kCyrillic:
            return cyrillic;
        case Table::kAccented:
            return accented;
        default:
            return none;
    }
}

wlf_pseudo_list pseudoList(std::initializer_list<uint8_t> types) {
    wlf_pseudo_list list{};
    // A list has room for 38 types; the longest one below uses 31.
    for (uint8_t t : types) list.types[list.count++] = t;
    return list;
}

}  // namespace

bool wlfCaseFilter(int language) {
    return inList(language, kFilterLanguages, std::size(kFilterLanguages));
}

bool wlfCaseRule(int language) {
    // Languages 4, 29 and 41 have their capitals restored on output but do not use the case
    // filter.
    return language == 4 || language == 29 || language == 41 || wlfCaseFilter(language);
}

void wlfSetCharset(wlf_state* state, int language) {
    const CharTable& t = table(tableOf(language));
    wlf_sys_memset(&state->charset, 0, sizeof state->charset);
    state->charset.count = static_cast<uint16_t>(t.from.size());
    // Nothing bounds this loop, so the arrays in charset must hold the longest table, the accented
    // one with 26 + 4 * 29 + 1 + 3 * 17 + 2 = 196 pairs.
    for (size_t i = 0; i < t.from.size(); ++i) {
        state->charset.from[i] = t.from[i].data();
        state->charset.to[i] = t.to[i].data();
    }
}

bool wlfPseudoLists(int language, wlf_pseudo_list lists[3]) {
    if (language == 0) {
        lists[0] = pseudoList({2,  3,  4,  5,  7,  9,  11, 13, 33, 34, 35, 36, 14, 15, 16, 17,
                               18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32});
        lists[1] = pseudoList({2, 3, 4, 33, 34, 35, 36});
        lists[2] = pseudoList({3,  4,  12, 8,  11, 13, 30, 31, 32, 20, 21, 25, 26,
                               27, 28, 16, 17, 18, 19, 8,  10, 6,  7,  9,  5});
        return true;
    }
    if (language == 1) {
        // The first two modes share a list and the third has none.
        lists[0] = lists[1] = pseudoList({2, 3, 4, 33, 34, 35, 36});
        lists[2] = pseudoList({});
        return true;
    }
    if ((language >= 2 && language <= 11) || language == 20) {
        lists[0] = lists[1] = pseudoList({2});
        lists[2] = pseudoList({});
        return true;
    }
    // The caller's lists are left untouched for other languages.
    return false;
}

void wlfPointPseudo(wlf_state* state, int mode) {
    if (state->pseudo_slot >= NJ_MAX_DIC) return;
    // The engine receives the address of a list inside the state, so the list must stay valid
    // while the dictionary is in use; mode must be 0 to 2.
    state->iwnn.dic_set.dic[state->pseudo_slot].ext_area[0] = &state->pseudo_lists[mode];
}
