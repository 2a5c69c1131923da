// The conversion layer: segment conversion and selection, prediction, pseudo candidates, text
// encodings, the case rule and filter, learning, and the engine failures it reports.
#include <cstring>

#include "jp_fixture.h"

namespace {

using jptest::code;
using jptest::JpTest;
using jptest::Word;

// Drives the conversion layer's calls over small dictionaries and checks counts, texts and error
// codes. openWords or openLatin writes the words, loads them and activates a language; input
// stores a reading, wlf_get_conversion builds the candidate lists, candidate reads them, and
// wlf_select settles a segment or ends a prediction. The order matters, because reading and
// selecting use the lists that the last conversion left in state_. Tests that need no dictionary
// make a state directly, and the fixture destroys whatever state_ holds at the end. The order of
// this table counts too: 私 stands before 渡し and is offered first.
const std::vector<Word> kWords = {{"わたし", "私"}, {"わたし", "渡し"}, {"は", "葉"},
                                  {"は", "は"},     {"ねこ", "猫"},     {"わ", "輪"},
                                  {"いち", "1"},    {"いち", "一"}};

using Conversion = JpTest;

// No language is active, yet a bad mode gives 0x8019 and reversed bounds (5 above 4) give 0x801C,
// so both are judged before the language. The third call has valid arguments and reaches 0x801B.
TEST_F(Conversion, RefusesBadModesBoundsAndInactiveLanguage) {
    state_ = wlf_get_info(WLF_UTF8);
    ASSERT_EQ(wlf_init(state_), 0);
    EXPECT_EQ(wlf_get_conversion(state_, 3, 0, 0, 55), code(0x8019));
    EXPECT_EQ(wlf_get_conversion(state_, 0, 0, 5, 4), code(0x801C));
    EXPECT_EQ(wlf_get_conversion(state_, 0, 0, 0, 55), code(0x801B));
    EXPECT_EQ(wlf_select(state_, 0, 0), code(0x801B));
    EXPECT_EQ(wlf_get_info(3), nullptr);
}

// The reading splits into わたし, は and ねこ, of 3, 1 and 2 units. Each successful select returns the
// number of segments left, here 2, 1 and 0, and the next segment moves to offset 0.
TEST_F(Conversion, ThreeSegmentsAreSelectedOneByOne) {
    openWords(kWords);
    ASSERT_EQ(input("わたしはねこ"), 0);
    ASSERT_EQ(wlf_get_conversion(state_, 1, 0, 0, 55), 3);
    EXPECT_EQ(wlf_get_devide_pos(state_), 3);
    EXPECT_EQ(candidate(0), std::make_pair(1, std::string("私")));
    EXPECT_EQ(candidate(0, 1), std::make_pair(1, std::string("葉")));
    EXPECT_EQ(candidate(1), std::make_pair(2, std::string("渡し")));
    EXPECT_EQ(wlf_select(state_, 0, 0), 2);
    unsigned char rest[WLF_OUTPUT_SIZE];
    ASSERT_EQ(wlf_get_input(state_, rest), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(rest), "はねこ");
    EXPECT_EQ(wlf_get_devide_pos(state_), 1);
    // Further candidates are fetched on demand: index 1 can be selected only after it has been
    // read, while index 0 is ready from the conversion.
    EXPECT_EQ(wlf_select(state_, 0, 1), code(0x800B)) << "its candidates are not gathered yet";
    EXPECT_EQ(candidate(1).second, "は");
    EXPECT_EQ(wlf_select(state_, 0, 1), 1);  // a further candidate of the segment
    EXPECT_EQ(wlf_select(state_, 0, 0), 0);
    EXPECT_EQ(wlf_get_devide_pos(state_), 0);
    EXPECT_EQ(candidate(1), std::make_pair(0, std::string())) << "no segment is left";
    EXPECT_EQ(wlf_select(state_, 0, 0), code(0x800B));
}

TEST_F(Conversion, NewConversionDropsTheConsumedReading) {
    openWords(kWords);
    ASSERT_EQ(input("わたしはねこ"), 0);
    ASSERT_EQ(wlf_get_conversion(state_, 1, 0, 0, 55), 3);
    ASSERT_EQ(wlf_select(state_, 0, 0), 2);
    // The reading is not set again, so the conversion works on what the select left: はねこ, 2
    // segments instead of 3.
    ASSERT_EQ(wlf_get_conversion(state_, 1, 0, 0, 55), 2);
    EXPECT_EQ(candidate(0).second, "葉");
    unsigned char rest[WLF_OUTPUT_SIZE];
    ASSERT_EQ(wlf_get_input(state_, rest), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(rest), "はねこ");
}

TEST_F(Conversion, DivideLengthFixesTheFirstSegment) {
    openWords(kWords);
    ASSERT_EQ(input("わたしは"), 0);
    // わ alone is a word, so the first segment takes one character and the rest follows.
    EXPECT_EQ(wlf_get_conversion(state_, 1, 1, 0, 55), 1)
        << "たしは has no word: one pseudo segment";
    EXPECT_EQ(candidate(0).second, "わたしは");
    // Length 3 cuts after わたし, and the remaining は is a word, so both segments stand. With length
    // 1 the cut was given up, because its remainder could not be converted.
    ASSERT_EQ(wlf_get_conversion(state_, 1, 3, 0, 55), 2);
    EXPECT_EQ(wlf_get_devide_pos(state_), 3);
}

// No word begins with ぬ, so the segment offers the reading itself and then its katakana. Index 2
// is past that list and gives length 0 with empty text, not an error code.
TEST_F(Conversion, UnknownReadingBecomesOnePseudoSegment) {
    openWords(kWords);
    ASSERT_EQ(input("ぬぬ"), 0);
    ASSERT_EQ(wlf_get_conversion(state_, 1, 0, 0, 55), 1);
    EXPECT_EQ(candidate(0).second, "ぬぬ");
    EXPECT_EQ(candidate(1).second, "ヌヌ");
    EXPECT_EQ(candidate(2), std::make_pair(0, std::string()));
}

TEST_F(Conversion, SegmentPastTheLastGivesEmptyText) {
    openWords(kWords);
    ASSERT_EQ(input("ねこ"), 0);
    ASSERT_EQ(wlf_get_conversion(state_, 1, 0, 0, 55), 1);
    EXPECT_EQ(candidate(0, 1), std::make_pair(0, std::string()));
    // The buffer starts as "x", so the empty string below proves that a refused call still writes
    // a terminator.
    unsigned char out[WLF_OUTPUT_SIZE] = {'x', 0};
    EXPECT_EQ(wlf_get_stroke(state_, 1, 0, out), code(0x800C));
    EXPECT_STREQ(reinterpret_cast<char*>(out), "");
    EXPECT_EQ(wlf_get_stroke(state_, 0, 0, out), 2);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "ねこ");
    EXPECT_EQ(wlf_get_additional_info(state_, 3, 0, 0, out), code(0x8010));
    EXPECT_EQ(wlf_get_string(state_, 0, 0, nullptr, 0), code(0x800D));
}

// A prediction has no following segments, so its selection returns 0. Afterwards segment 0 has an
// empty list (0x800B), while segment 1 does not exist at all (0x800C).
TEST_F(Conversion, PredictionSelectionClearsTheLists) {
    openWords(kWords);
    ASSERT_EQ(input("わた"), 0);
    int n = wlf_get_conversion(state_, 0, 0, 0, 55);
    ASSERT_EQ(n, 4);  // two words, then the reading in hiragana and katakana
    EXPECT_EQ(all(n), (std::vector<std::string>{"私", "渡し", "わた", "ワタ"}));
    EXPECT_EQ(wlf_select(state_, 0, 1), 0);
    EXPECT_EQ(wlf_select(state_, 0, 0), code(0x800B));
    EXPECT_EQ(wlf_select(state_, 1, 0), code(0x800C));
}

TEST_F(Conversion, PseudoCandidatesAreMarked) {
    openWords(kWords);
    ASSERT_EQ(input("ねこ"), 0);
    int n = wlf_get_conversion(state_, 2, 0, 0, 55);
    ASSERT_EQ(n, 1);  // the mode-2 list of language 0 asks for katakana once
    EXPECT_EQ(candidate(0).second, "ネコ");
    EXPECT_EQ(wlf_is_giji_word(state_, 0), 1);
    EXPECT_EQ(wlf_is_giji_word(state_, n), 0);
    // The active set is back in place: conversion finds the word again.
    ASSERT_EQ(wlf_get_conversion(state_, 1, 0, 0, 55), 1);
    EXPECT_EQ(candidate(0).second, "猫");
}

TEST_F(Conversion, SingleDigitsAreNotLearned) {
    openWords(kWords);
    ASSERT_EQ(input("いち"), 0);
    ASSERT_EQ(wlf_get_conversion(state_, 0, 0, 0, 55), 4);
    ASSERT_EQ(candidate(0).second, "1");
    EXPECT_EQ(wlf_select(state_, 0, 0), 0);
    // A prediction selection leaves the reading in place, so no new input is needed. The count
    // stays at 4, two words and two kana forms; a learned entry makes it 5, as after 一 below.
    ASSERT_EQ(wlf_get_conversion(state_, 0, 0, 0, 55), 4);
    EXPECT_EQ(all(2), (std::vector<std::string>{"1", "一"})) << "nothing was learned";
    EXPECT_EQ(wlf_select(state_, 0, 1), 0);
    ASSERT_EQ(wlf_get_conversion(state_, 0, 0, 0, 55), 5);
    int learned = -1;
    for (int i = 0; i < 5; ++i)
        if (wlf_is_learn_word(state_, i)) learned = i;
    ASSERT_GE(learned, 0);
    EXPECT_EQ(candidate(learned).second, "一");
    EXPECT_EQ(wlf_undo(state_, 1), 0);
    ASSERT_EQ(wlf_get_conversion(state_, 0, 0, 0, 55), 4) << "undo took the learned word back";
    EXPECT_EQ(wlf_undo(state_, 5), code(0x806C));
}

// U+2000B is the pair D840 DC0B: 0x2000B - 0x10000 = 0x1000B, whose upper ten bits are 0x40 and
// lower ten 0x0B. Lengths count such units, so one character reports 2.
TEST_F(Conversion, Utf8RoundTripsCharactersBeyondTheBasicPlane) {
    openWords(kWords);
    const char* text = "\xF0\xA0\x80\x8B";  // U+2000B
    ASSERT_EQ(input(text), 0);
    ASSERT_EQ(wlf_get_conversion(state_, 1, 0, 0, 55), 1);
    EXPECT_EQ(wlf_get_devide_pos(state_), 2) << "a surrogate pair is two units";
    auto [n, out] = candidate(0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out, text);
}

TEST_F(Conversion, TextInEitherByteOrder) {
    for (int encoding : {WLF_UTF16LE, WLF_UTF16BE}) {
        wlf_state* s = wlf_get_info(encoding);
        const unsigned char le[] = {0x6D, 0x30, 0x53, 0x30, 0, 0};  // ねこ
        const unsigned char be[] = {0x30, 0x6D, 0x30, 0x53, 0, 0};
        const unsigned char* in = encoding == WLF_UTF16LE ? le : be;
        NJ_CHAR engine[NJ_TEXT_UNITS];
        ASSERT_EQ(wlf_com_convert_internal(s, in, engine), 0);
        // Six bytes cover two units and the terminator. ね is U+306D, so the engine holds 30 6D for
        // both inputs; only the little-endian one is swapped.
        EXPECT_EQ(std::memcmp(engine, be, 6), 0) << "engine text is big-endian";
        unsigned char out[WLF_OUTPUT_SIZE];
        ASSERT_EQ(wlf_com_convert_external(s, engine, out), 0);
        EXPECT_EQ(std::memcmp(out, in, 6), 0);
        wlf_destroy(s);
    }
}

// UTF-8 that ends inside a sequence, or bytes that begin none, are refused; so is a reading
// longer than the 55 units the reading buffer holds.
TEST_F(Conversion, RefusesBrokenUtf8AndOverlongReadings) {
    state_ = wlf_get_info(WLF_UTF8);
    NJ_CHAR engine[NJ_TEXT_UNITS];
    // C1 81 would decode to 0x41, which fits in one byte, and F5 80 80 80 to 0x140000, beyond
    // U+10FFFF. E3 41 42 has the right length, but 41 and 42 are not continuation bytes.
    for (const char* bad : {"\xE3\x81", "a\xC3", "\xF0\x9F\x98", "\x80", "\xC1\x81",
                            "\xF5\x80\x80\x80", "\xE3\x41\x42"})
        EXPECT_EQ(
            wlf_com_convert_internal(state_, reinterpret_cast<const unsigned char*>(bad), engine),
            code(0x8003))
            << bad;
    std::string longest(55, 'a');
    EXPECT_EQ(input(longest), 0);
    EXPECT_EQ(input(longest + "a"), code(0x800B));
    // 54 letters and one surrogate pair are 55 characters but 56 units, so the limit counts units.
    EXPECT_EQ(input(std::string(54, 'a') + "\xF0\xA0\x80\x8B"), code(0x800B));
    EXPECT_EQ(wlf_set_input(state_, nullptr), code(0x8002));
}

TEST_F(Conversion, LoneHighSurrogateIsWrittenAsReplacement) {
    state_ = wlf_get_info(WLF_UTF8);
    NJ_CHAR engine[3] = {};
    // The unit 0xD800 is set through its first byte because engine text is big-endian; assigning
    // the number would swap it on a little-endian host. The zero unit after it means no low half
    // follows.
    reinterpret_cast<unsigned char*>(engine)[0] = 0xD8;
    unsigned char out[WLF_OUTPUT_SIZE];
    ASSERT_EQ(wlf_com_convert_external(state_, engine, out), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "\xEF\xBF\xBD");
}

struct CaseRow {
    const char* reading;
    std::vector<std::string> expected;
};

class CaseRule : public JpTest {
  protected:
    void openLatin(const std::vector<Word>& words, int language) {
        jptest::writeDictionary("latin.dic", 1, words);
        open("[DIC_CONF]\n" + jptest::line("latin.dic", 0), language);
    }
};

// Lookup ignores the typed case, which then shapes the result: Apr raises the first letter, APp
// the whole word although its last letter is small, and ap changes nothing.
TEST_F(CaseRule, CaseClassRaisesCandidates) {
    openLatin({{"apple", "apple"}, {"apricot", "apricot"}}, 4);
    const CaseRow rows[] = {{"APp", {"APPLE"}}, {"Apr", {"Apricot"}}, {"ap", {"apple", "apricot"}}};
    for (const CaseRow& row : rows) {
        ASSERT_EQ(input(row.reading), 0);
        int n = wlf_get_conversion(state_, 0, 0, 0, 55);
        ASSERT_EQ(n, static_cast<int>(row.expected.size())) << row.reading;
        EXPECT_EQ(all(n), row.expected) << row.reading;
    }
}

TEST_F(CaseRule, CaseFilterDropsRepeatsExceptOfTheFirstCandidate) {
    openLatin({{"be", "bern"}, {"be", "berlin"}, {"be", "Berlin"}, {"be", "BERN"}}, 7);
    ASSERT_EQ(input("Be"), 0);
    int n = wlf_get_conversion(state_, 0, 0, 0, 55);
    // bern is the first candidate and is not remembered, so BERN stays; Berlin repeats berlin.
    EXPECT_EQ(all(n), (std::vector<std::string>{"Bern", "Berlin", "BERN"}));
}

// Calls the filter directly with a length of 80, the full size of the array. It answers 1, as it
// does for a null record.
TEST_F(CaseRule, CaseFilterKeysAreBounded) {
    state_ = wlf_get_info(WLF_UTF8);
    NJ_CHAR text[80] = {};
    NJ_FILTER_REC rec{};
    rec.candidate = text;
    rec.length = 80;
    rec.arg = state_;
    EXPECT_EQ(wlf_conv_hash_filter(1, &rec), 1);
    EXPECT_EQ(wlf_conv_hash_filter(0, &rec), 1);
    EXPECT_EQ(wlf_conv_hash_filter(1, nullptr), 1);
}

TEST_F(Conversion, EngineStateRoundTrips) {
    state_ = wlf_get_info(WLF_UTF8);
    ASSERT_EQ(wlf_init(state_), 0);
    ASSERT_EQ(wlf_init(state_), 0) << "a second call gives the first work area back";
    wlf_engine_state record{};
    // Two separate fields get non-zero values and the copy read back starts zeroed, so a call that
    // moved nothing would show.
    record.value[3] = 7;
    record.extra = 9;
    ASSERT_EQ(wlf_set_state(state_, &record), 0);
    wlf_engine_state back{};
    ASSERT_EQ(wlf_get_state(state_, &back), 0);
    EXPECT_EQ(back.value[3], 7);
    EXPECT_EQ(back.extra, 9u);
    EXPECT_EQ(wlf_get_state(state_, nullptr), code(0x8004));
    unsigned char out[WLF_OUTPUT_SIZE];
    EXPECT_EQ(wlf_get_input_pinyin(state_, out, 100), code(0x800B));
    EXPECT_EQ(wlf_get_input_pinyin(state_, out, 99), 0);
}

struct FaultRow {
    const char* operation;
    int value;
    int expected;
};

// Each engine failure reaches the caller as the layer's code, or unchanged where it passes
// engine results through.
TEST_F(Conversion, EngineFailuresGiveTheirCodes) {
    openWords(kWords);
    const FaultRow rows[] = {
        {"njx_conv", -5, -5},
        {"njex_get_giji", -6, -6},
        {"njx_analyze", -7, -7},
        {"njx_get_candidate", -1, code(0x806A)},
        {"njx_get_stroke", -1, code(0x806B)},
        {"njx_get_additional_info", -1, code(0x806F)},
        {"njx_zenkouho", -1, code(0x806E)},
        {"njx_select", -1, code(0x8075)},
        {"njx_get_char_type", -1, code(0x806D)},
        {"njx_get_state", -1, code(0x8066)},
        {"njx_set_state", -1, code(0x8065)},
        {"njx_init", -1, code(0x8064)},
    };
    unsigned char out[WLF_OUTPUT_SIZE];
    for (const FaultRow& row : rows) {
        std::string op = row.operation;
        // ぬ has no word, which makes the conversion turn to pseudo candidates; ねこ is found in the
        // dictionary.
        ASSERT_EQ(input(op == "njex_get_giji" ? "ぬ" : "ねこ"), 0);
        int mode = op == "njx_analyze" ? 0 : op == "njx_get_char_type" ? 2 : 1;
        bool early = op == "njx_conv" || op == "njex_get_giji" || op == "njx_analyze";
        // Reading and selecting need lists, so these rows convert first. The fault is set
        // afterwards and falls on the call under test.
        if (!early) {
            ASSERT_GT(wlf_get_conversion(state_, mode, 0, 0, 55), 0) << op;
        }
        iwnn_fault_set(row.operation, 0, 1, row.value);
        int got;
        // Candidate 1 is read for njx_zenkouho, because candidate 0 is ready without fetching
        // more.
        if (early)
            got = wlf_get_conversion(state_, mode, 0, 0, 55);
        else if (op == "njx_get_candidate")
            got = wlf_get_string(state_, 0, 0, out, 0);
        else if (op == "njx_get_stroke")
            got = wlf_get_stroke(state_, 0, 0, out);
        else if (op == "njx_get_additional_info")
            got = wlf_get_additional_info(state_, 0, 0, 0, out);
        else if (op == "njx_zenkouho")
            got = wlf_get_string(state_, 0, 1, out, 0);
        else if (op == "njx_select" || op == "njx_get_char_type")
            got = wlf_select(state_, 0, 0);
        else if (op == "njx_init")
            got = wlf_init(state_);
        else
            got = wlf_set_active_lang(state_, 0);
        EXPECT_EQ(got, row.expected) << op;
        iwnn_fault_clear();
        // The next row needs an active language, which a failed init or activation cannot be
        // relied on to leave.
        ASSERT_EQ(wlf_set_active_lang(state_, 0), 0);
    }
    // wlf_get_info starts an engine itself and returns a pointer, so this failure shows as null.
    // state_ still holds the earlier state.
    iwnn_fault_set("njx_init", 0, 1, -1);
    EXPECT_EQ(wlf_get_info(WLF_UTF8), nullptr);
}

}  // namespace
