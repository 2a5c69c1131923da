// Romaji-to-kana conversion: every key of the table in both byte orders, and the rules for
// doubled letters, n, unfinished keys and copied characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wlf_romkan.h"

namespace {

// Every romaji key with its kana, written out in the order of the kana syllabary.
const char* const kExpected[] = {
    "A=あ",     "I=い",     "U=う",     "E=え",     "O=お",     "KA=か",    "KI=き",     "KU=く",
    "KE=け",    "KO=こ",    "KYA=きゃ", "KYI=きぃ", "KYU=きゅ", "KYE=きぇ", "KYO=きょ",  "CA=か",
    "CI=し",    "CU=く",    "CE=せ",    "CO=こ",    "SA=さ",    "SI=し",    "SU=す",     "SE=せ",
    "SO=そ",    "SYA=しゃ", "SYI=しぃ", "SYU=しゅ", "SYE=しぇ", "SYO=しょ", "SHA=しゃ",  "SHI=し",
    "SHU=しゅ", "SHE=しぇ", "SHO=しょ", "SWA=すぁ", "SWI=すぃ", "SWU=すぅ", "SWE=すぇ",  "SWO=すぉ",
    "TA=た",    "TI=ち",    "TU=つ",    "TE=て",    "TO=と",    "TYA=ちゃ", "TYI=ちぃ",  "TYU=ちゅ",
    "TYE=ちぇ", "TYO=ちょ", "CYA=ちゃ", "CYI=ちぃ", "CYU=ちゅ", "CYE=ちぇ", "CYO=ちょ",  "CHA=ちゃ",
    "CHI=ち",   "CHU=ちゅ", "CHE=ちぇ", "CHO=ちょ", "TSA=つぁ", "TSI=つぃ", "TSU=つ",    "TSE=つぇ",
    "TSO=つぉ", "THA=てゃ", "THI=てぃ", "THU=てゅ", "THE=てぇ", "THO=てょ", "TWA=とぁ",  "TWI=とぃ",
    "TWU=とぅ", "TWE=とぇ", "TWO=とぉ", "NA=な",    "NI=に",    "NU=ぬ",    "NE=ね",     "NO=の",
    "NYA=にゃ", "NYI=にぃ", "NYU=にゅ", "NYE=にぇ", "NYO=にょ", "HA=は",    "HI=ひ",     "HU=ふ",
    "HE=へ",    "HO=ほ",    "HYA=ひゃ", "HYI=ひぃ", "HYU=ひゅ", "HYE=ひぇ", "HYO=ひょ",  "FA=ふぁ",
    "FI=ふぃ",  "FU=ふ",    "FE=ふぇ",  "FO=ふぉ",  "FYA=ふゃ", "FYI=ふぃ", "FYU=ふゅ",  "FYE=ふぇ",
    "FYO=ふょ", "FWA=ふぁ", "FWI=ふぃ", "FWU=ふぅ", "FWE=ふぇ", "FWO=ふぉ", "HWYU=ふゅ", "MA=ま",
    "MI=み",    "MU=む",    "ME=め",    "MO=も",    "MYA=みゃ", "MYI=みぃ", "MYU=みゅ",  "MYE=みぇ",
    "MYO=みょ", "YA=や",    "YI=い",    "YU=ゆ",    "YE=いぇ",  "YO=よ",    "RA=ら",     "RI=り",
    "RU=る",    "RE=れ",    "RO=ろ",    "RYA=りゃ", "RYI=りぃ", "RYU=りゅ", "RYE=りぇ",  "RYO=りょ",
    "WA=わ",    "WI=ゐ",    "WU=う",    "WE=ゑ",    "WO=を",    "WHA=うぁ", "WHI=うぃ",  "WHU=う",
    "WHE=うぇ", "WHO=うぉ", "GA=が",    "GI=ぎ",    "GU=ぐ",    "GE=げ",    "GO=ご",     "GYA=ぎゃ",
    "GYI=ぎぃ", "GYU=ぎゅ", "GYE=ぎぇ", "GYO=ぎょ", "GWA=ぐぁ", "GWI=ぐぃ", "GWU=ぐぅ",  "GWE=ぐぇ",
    "GWO=ぐぉ", "ZA=ざ",    "ZI=じ",    "ZU=ず",    "ZE=ぜ",    "ZO=ぞ",    "ZYA=じゃ",  "ZYI=じぃ",
    "ZYU=じゅ", "ZYE=じぇ", "ZYO=じょ", "JA=じゃ",  "JI=じ",    "JU=じゅ",  "JE=じぇ",   "JO=じょ",
    "JYA=じゃ", "JYI=じぃ", "JYU=じゅ", "JYE=じぇ", "JYO=じょ", "DA=だ",    "DI=ぢ",     "DU=づ",
    "DE=で",    "DO=ど",    "DYA=ぢゃ", "DYI=ぢぃ", "DYU=ぢゅ", "DYE=ぢぇ", "DYO=ぢょ",  "DHA=でゃ",
    "DHI=でぃ", "DHU=でゅ", "DHE=でぇ", "DHO=でょ", "DWA=どぁ", "DWI=どぃ", "DWU=どぅ",  "DWE=どぇ",
    "DWO=どぉ", "BA=ば",    "BI=び",    "BU=ぶ",    "BE=べ",    "BO=ぼ",    "BYA=びゃ",  "BYI=びぃ",
    "BYU=びゅ", "BYE=びぇ", "BYO=びょ", "PA=ぱ",    "PI=ぴ",    "PU=ぷ",    "PE=ぺ",     "PO=ぽ",
    "PYA=ぴゃ", "PYI=ぴぃ", "PYU=ぴゅ", "PYE=ぴぇ", "PYO=ぴょ", "VA=ヴぁ",  "VI=ヴぃ",   "VU=ヴ",
    "VE=ヴぇ",  "VO=ヴぉ",  "VYA=ヴゃ", "VYI=ヴぃ", "VYU=ヴゅ", "VYE=ヴぇ", "VYO=ヴょ",  "KWA=くぁ",
    "KWI=くぃ", "KWE=くぇ", "KWO=くぉ", "QA=くぁ",  "QI=くぃ",  "QU=く",    "QE=くぇ",   "QO=くぉ",
    "QWA=くぁ", "QWI=くぃ", "QWU=くぅ", "QWE=くぇ", "QWO=くぉ", "QYA=くゃ", "QYI=くぃ",  "QYU=くゅ",
    "QYE=くぇ", "QYO=くょ", "XA=ぁ",    "XI=ぃ",    "XU=ぅ",    "XE=ぇ",    "XO=ぉ",     "XYA=ゃ",
    "XYI=ぃ",   "XYU=ゅ",   "XYE=ぇ",   "XYO=ょ",   "XTU=っ",   "XTSU=っ",  "LA=ぁ",     "LI=ぃ",
    "LU=ぅ",    "LE=ぇ",    "LO=ぉ",    "LYA=ゃ",   "LYI=ぃ",   "LYU=ゅ",   "LYE=ぇ",    "LYO=ょ",
    "LTU=っ",   "LTSU=っ",  "LKA=ヵ",   "LKE=ヶ",   "XKA=ヵ",   "XKE=ヶ",   "LWA=ゎ",    "XWA=ゎ",
    "NN=ん",    "XN=ん",
};

// Decodes one-byte and three-byte sequences only, which covers the ASCII keys and the kana used
// here; two-byte or four-byte characters would come out wrong. か is E3 81 8B, giving 3 << 12 | 1
// << 6 | 0x0B = 0x304B.
std::u16string utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
            i += 1;
        } else {
            out += static_cast<char16_t>((c & 0x0f) << 12 | (utf8[i + 1] & 0x3f) << 6 |
                                         (utf8[i + 2] & 0x3f));
            i += 3;
        }
    }
    return out;
}

// Appends the zero unit that ends the text, since the converter is given no length. Order 1 puts
// the high byte first and 0 the low byte, so か is 30 4B or 4B 30.
std::vector<unsigned char> bytes(const std::u16string& text, int order) {
    std::vector<unsigned char> out;
    for (char16_t u : text + u'\0') {
        unsigned char hi = static_cast<unsigned char>(u >> 8), lo = static_cast<unsigned char>(u);
        out.push_back(order ? hi : lo);
        out.push_back(order ? lo : hi);
    }
    return out;
}

// consumed is in bytes, two for each unit, while written holds the units up to the terminator.
struct Step {
    int result;
    size_t consumed;
    std::u16string written;
};

Step convert(const std::u16string& text, int order, size_t size = 16, size_t offsetUnits = 0) {
    std::vector<unsigned char> in = bytes(text, order);
    // The 0xAA filling would show up in written if the converter left out its terminator, and the
    // 99 in consumed would remain if it never stored a count.
    std::vector<unsigned char> out(size, 0xAA);
    size_t consumed = 99;
    Step step;
    step.result =
        wlf_rom_to_kana(in.data() + 2 * offsetUnits, out.data(), out.size(), &consumed, order);
    step.consumed = consumed;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        char16_t u =
            static_cast<char16_t>(order ? (out[i] << 8 | out[i + 1]) : (out[i + 1] << 8 | out[i]));
        if (!u) break;
        step.written += u;
    }
    return step;
}

}  // namespace

// Checks each key alone, in capitals and small letters. KYA must consume 6 bytes and write きゃ, and
// the result must be 1 because nothing follows the key.
TEST(Romkan, EveryKeyConvertsInBothByteOrders) {
    // Guards the table itself: a row lost in an edit would otherwise go unnoticed, as the loops
    // only visit the rows present.
    EXPECT_EQ(sizeof kExpected / sizeof kExpected[0], 282u);
    for (int order : {0, 1}) {
        for (const char* entry : kExpected) {
            std::string text(entry);
            std::string key = text.substr(0, text.find('='));
            std::u16string kana = utf16(text.substr(text.find('=') + 1));
            for (bool lower : {false, true}) {
                std::string typed = key;
                if (lower)
                    for (char& c : typed) c = static_cast<char>(c + 0x20);
                Step step = convert(utf16(typed), order);
                EXPECT_EQ(step.result, 1) << typed << " order " << order;
                EXPECT_EQ(step.consumed, 2 * key.size()) << typed;
                EXPECT_EQ(step.written, kana) << typed << " order " << order;
            }
        }
    }
}

// Result 0 means that nothing was converted, as with empty text or an unfinished key such as "ky",
// and nothing is consumed. Result 2 means that text remains and 1 normally that it is used up.
// "ltsua" is the exception: it gives 1 with "a" still to come, so 1 alone does not prove the end
// of the text.
TEST(Romkan, RulesForRunsDoubledLettersAndN) {
    // A doubled consonant gives っ and consumes one letter: "kka" yields っ with 2 bytes, then か
    // with 4. A lone "n" waits, "nk" gives ん for one letter, and "nn" gives ん for both. A key that
    // can no longer be completed is copied letter by letter, so "qz" starts with "q". "xtsu" is a
    // key at the end of the text, but in "xtsua" the x is copied and つ follows.
    struct Case {
        const char* text;
        size_t offset;  // units of the text already consumed by earlier calls
        int result;
        size_t consumed;
        const char* written;
    } cases[] = {
        {"ka", 0, 1, 4, "か"},    {"kya", 0, 1, 6, "きゃ"}, {"aa", 0, 2, 2, "あ"},
        {"aa", 1, 1, 2, "あ"},    {"kka", 0, 2, 2, "っ"},   {"kka", 1, 1, 4, "か"},
        {"n", 0, 0, 0, ""},       {"nk", 0, 2, 2, "ん"},    {"nn", 0, 1, 4, "ん"},
        {"nna", 0, 2, 4, "ん"},   {"nna", 2, 1, 2, "あ"},   {"ky", 0, 0, 0, ""},
        {"kyあ", 0, 2, 2, "k"},   {"xtsu", 0, 1, 8, "っ"},  {"xtsua", 0, 2, 2, "x"},
        {"xtsua", 1, 2, 6, "つ"}, {"ltsua", 0, 1, 8, "っ"}, {"ltsua", 4, 1, 2, "あ"},
        {"KA", 0, 1, 4, "か"},    {"あ", 0, 1, 2, "あ"},    {"あい", 0, 2, 2, "あ"},
        {"", 0, 0, 0, ""},        {"q", 0, 0, 0, ""},       {"qz", 0, 2, 2, "q"},
    };
    for (int order : {0, 1}) {
        for (const Case& c : cases) {
            // Sixteen bytes hold seven units and a terminator, more than any row writes, so the
            // size limit plays no part here.
            Step step = convert(utf16(c.text), order, 16, c.offset);
            EXPECT_EQ(step.result, c.result) << c.text << "+" << c.offset;
            EXPECT_EQ(step.consumed, c.consumed) << c.text << "+" << c.offset;
            EXPECT_EQ(step.written, utf16(c.written)) << c.text << "+" << c.offset;
        }
    }
}

// Four bytes are the smallest accepted size tried: one kana such as か and the terminator, two
// bytes each. The error codes differ by cause: -1 for the size, -2 for the byte order and -3 for a
// null pointer.
TEST(Romkan, ArgumentsAndOutputSize) {
    std::vector<unsigned char> in = bytes(u"ka", 0);
    unsigned char out[4];
    size_t consumed = 7;
    EXPECT_EQ(wlf_rom_to_kana(in.data(), out, 3, &consumed, 0), -1);
    // The count is reset even on this failure, so a caller that adds it to its position does not
    // move.
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(wlf_rom_to_kana(in.data(), out, 4, &consumed, 2), -2);
    EXPECT_EQ(wlf_rom_to_kana(in.data(), out, 4, nullptr, 0), -3);
    EXPECT_EQ(wlf_rom_to_kana(nullptr, out, 4, &consumed, 0), -3);
    EXPECT_EQ(wlf_rom_to_kana(in.data(), nullptr, 4, &consumed, 0), -3);
    EXPECT_EQ(wlf_rom_to_kana(in.data(), out, 4, &consumed, 0), 1);
    // Both constants are stored high byte first, whatever order a caller asks for: っ is U+3063 and
    // ん is U+3093.
    EXPECT_EQ(WLF_ROMKAN_SAME_ROME[0] << 8 | WLF_ROMKAN_SAME_ROME[1], 0x3063);
    EXPECT_EQ(WLF_ROMKAN_SPEC_ROME[0] << 8 | WLF_ROMKAN_SPEC_ROME[1], 0x3093);
}

TEST(Romkan, ByteHelpersActLikeTheSystemOnes) {
    EXPECT_EQ(wlfi_toupper('a'), 'A');
    EXPECT_EQ(wlfi_toupper('z'), 'Z');
    EXPECT_EQ(wlfi_toupper('A'), 'A');
    // The brace is the character right after z, so it checks the upper edge of the range that is
    // raised.
    EXPECT_EQ(wlfi_toupper('{'), '{');
    unsigned char a[4] = {1, 2, 3, 4}, b[4];
    wlfi_memcpy(b, a, 4);
    EXPECT_EQ(wlfi_memcmp(a, b, 4), 0);
    b[2] = 9;
    // The exact difference of the first unequal bytes is expected, 3 - 9 = -6, where the standard
    // memcmp promises only the sign.
    EXPECT_EQ(wlfi_memcmp(a, b, 4), 3 - 9);
    wlfi_memset(b, 7, 4);
    EXPECT_EQ(b[3], 7);
}
