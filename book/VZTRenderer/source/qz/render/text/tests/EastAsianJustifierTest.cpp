// Checks of the Japanese and Chinese justifiers: character classes and punctuation alignment
// per language and orientation, the glue between classes, hanging, overhangs and the glue records.
#include "qz/render/text/EastAsianJustifier.h"

#include <gtest/gtest.h>

#include <string>

#include "qz/render/text/Width.h"

namespace qz {
namespace {

// The mode selects a set of rules within one language. In the glue table below, a closing bracket
// at the line end gets record 9 in mode 0 and nothing in mode 1. Calls without an argument use
// mode 0.
const EastAsianJustifier* ja(int mode = 0) {
    return JapaneseJustifier::get(mode);
}
const EastAsianJustifier* sc(int mode = 0) {
    return SimplifiedChineseJustifier::get(mode);
}
const EastAsianJustifier* tc(int mode = 0) {
    return TraditionalChineseJustifier::get(mode);
}

// Letters other than J and S all fall through to Traditional Chinese, so a mistyped letter in a
// table row tests that language and raises no error of its own.
const EastAsianJustifier* byName(char language, int mode) {
    return language == 'J' ? ja(mode) : language == 'S' ? sc(mode) : tc(mode);
}

// The longest result, with an eleven-character mode and eight hex digits, takes 29 characters and
// the terminator, which fits the buffer.
std::string label(char language, int mode, uint32_t c) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%c mode %d U+%04X", language, mode, c);
    return buffer;
}

// Every row is looked up once as horizontal and once as upright text. The lookup result passes
// through classOf before it is compared, so the alignment is checked by separate calls.
TEST(EastAsianJustifier, CharacterClassesAndAlignments) {
    struct Case {
        char language;  // J, S or T
        uint32_t c;
        int horizontalClass;
        int uprightClass;
        // In the rows below, opening brackets have alignment 1 and closing brackets 3, while the
        // Japanese katakana middle dot has 2. Characters that need no shift, or are already
        // centred, have 0.
        int horizontalAlign;
        int uprightAlign;
    };
    // Class 38 is that of ideographs. A row such as U+0041, with 47 horizontally and 38 upright,
    // is a Western character that counts as an ideograph once it stands upright. Several rows sit
    // on both sides of a range edge: U+3041 and U+3042, U+1B000 and U+1B001, or U+10FFFD, still
    // class 38, and the noncharacter U+10FFFF, class 0.
    const Case cases[] = {
        {'J', 0x3002, 16, 16, 3, 3},  // ideographic full stop
        {'T', 0x3002, 16, 16, 0, 0},  // centred in traditional Chinese
        {'S', 0x3002, 16, 16, 3, 3},
        {'J', 0x3001, 18, 18, 3, 3},  // ideographic comma, upright too
        {'T', 0x3001, 18, 18, 0, 0},
        {'J', 0xFF01, 13, 13, 0, 0},  // exclamation mark
        {'T', 0xFF01, 13, 13, 0, 0},
        {'S', 0xFF01, 16, 16, 3, 3},  // a full stop in simplified Chinese
        {'J', 0xFF1F, 13, 13, 0, 0},
        {'S', 0xFF1F, 16, 16, 3, 3},
        {'J', 0xFF1A, 14, 14, 2, 0},  // colon
        {'S', 0xFF1A, 18, 18, 3, 3},
        {'T', 0xFF1A, 14, 14, 0, 0},
        {'J', 0x00B7, 47, 38, 0, 0},  // middle dot
        {'S', 0x00B7, 15, 15, 2, 2},
        {'T', 0x00B7, 15, 15, 0, 0},
        {'J', 0x2013, 10, 10, 0, 0},  // en dash
        {'S', 0x2013, 12, 12, 0, 0},
        {'S', 0x2022, 15, 15, 0, 0},
        {'J', 0x2022, 47, 38, 0, 0},
        {'J', 0xFF5E, 38, 38, 0, 0},
        {'T', 0xFF5E, 12, 12, 0, 0},
        {'J', 0x0041, 47, 38, 0, 0},  // a Latin letter is upright only as an ideograph
        {'J', 0x0020, 46, 38, 0, 0},
        {'J', 0x00A0, 46, 38, 0, 0},
        {'J', 0x2014, 20, 38, 0, 0},  // dashes stay dashes only horizontally
        {'J', 0x2500, 20, 38, 0, 0},
        {'J', 0x2025, 21, 38, 0, 0},
        {'J', 0x2026, 22, 38, 0, 0},
        {'J', 0x00B0, 32, 38, 0, 0},
        {'J', 0x2030, 32, 32, 0, 0},
        {'J', 0x3000, 33, 33, 0, 0},
        {'J', 0x3041, 30, 30, 0, 0},  // small kana
        {'J', 0x3042, 34, 34, 0, 0},  // hiragana
        {'J', 0x309D, 28, 28, 0, 0},  // iteration mark
        {'J', 0x30A1, 30, 30, 0, 0},
        {'J', 0x30A2, 35, 35, 0, 0},  // katakana
        {'J', 0x30FB, 15, 15, 2, 2},
        {'T', 0x30FB, 15, 15, 0, 0},
        {'J', 0x30FC, 29, 29, 0, 0},
        {'J', 0x30A0, 11, 11, 0, 0},
        {'J', 0x301C, 12, 12, 0, 0},
        {'J', 0x3033, 23, 23, 0, 0},
        {'J', 0x3035, 25, 25, 0, 0},
        {'J', 0x4E00, 38, 38, 0, 0},
        {'J', 0xAC00, 38, 38, 0, 0},
        {'J', 0x20000, 38, 38, 0, 0},
        {'J', 0x1B000, 35, 35, 0, 0},
        {'J', 0x1B001, 34, 34, 0, 0},
        {'J', 0x300C, 4, 4, 1, 1},  // corner brackets
        {'J', 0x300D, 7, 7, 3, 3},
        {'J', 0xFF08, 5, 5, 1, 1},
        {'J', 0xFF09, 8, 8, 3, 3},
        {'J', 0x201C, 6, 6, 1, 1},
        {'J', 0x201D, 9, 9, 3, 3},
        {'J', 0xFE17, 6, 6, 0, 1},  // vertical presentation forms align only upright
        {'J', 0xFE18, 9, 9, 0, 3},
        {'J', 0xFE41, 4, 4, 0, 1},
        {'J', 0x2010, 10, 10, 2, 2},
        {'J', 0x20AC, 31, 31, 0, 0},
        {'J', 0x0009, 2, 2, 0, 0},
        {'J', 0x000A, 3, 3, 0, 0},
        {'J', 0x2029, 3, 3, 0, 0},
        {'J', 0x200B, 1, 1, 0, 0},
        {'J', 0xFFFC, 53, 53, 0, 0},
        {'J', 0x0000, 0, 0, 0, 0},
        {'J', 0x00AD, 0, 0, 0, 0},
        {'J', 0xFEFF, 0, 0, 0, 0},
        {'J', 0xFFFF, 0, 0, 0, 0},
        {'J', 0x2FFFE, 0, 0, 0, 0},
        {'J', 0x10FFFD, 38, 38, 0, 0},
        {'J', 0x10FFFF, 0, 0, 0, 0},
        {'J', 0x110000, 47, 38, 0, 0},  // beyond Unicode: Western
        {'J', 0xFFFFFFFF, 47, 38, 0, 0},
    };
    for (const Case& c : cases) {
        const EastAsianJustifier* j = byName(c.language, 0);
        SCOPED_TRACE(label(c.language, 0, c.c));
        EXPECT_EQ(justify::classOf(j->lookupCharClass(c.c, true)), c.horizontalClass);
        EXPECT_EQ(justify::classOf(j->lookupCharClass(c.c, false)), c.uprightClass);
        EXPECT_EQ(j->getPunctuationAlignment(c.c, true), c.horizontalAlign);
        EXPECT_EQ(j->getPunctuationAlignment(c.c, false), c.uprightAlign);
    }
    // This is a lower bound, so ranges can be added without touching the test, while a table that
    // has lost many of its entries still fails.
    EXPECT_GT(EastAsianJustifier::classRangeCount(), 300u);
}

// A pair of neighbours yields two glues, one on the side of the previous character and one on the
// side of the next. An ideograph (38) before a Latin letter (47) gives 15 and 2 in Japanese, and
// the reversed pair gives 2 and 15, so the wide space stays with the ideograph.
TEST(EastAsianJustifier, GlueBetweenClasses) {
    struct Case {
        char language;
        int mode;
        // Class 54 stands for the edge of the line: as the previous class it is the line start, as
        // the next class the line end. Class 3, that of a line feed, has the same effect as the
        // line end after a closing bracket in Japanese mode 0.
        int previous;
        int next;
        int after;  // glue record index, 0 for none
        int before;
    };
    const Case cases[] = {
        // An opening corner bracket after a full stop: half an em follows the stop.
        {'J', 0, 16, 4, 4, 2},
        {'S', 0, 16, 4, 4, 2},
        {'T', 0, 16, 4, 2, 2},
        // An ideograph then a Latin letter: a quarter em in Japanese, less in Chinese.
        {'J', 0, 38, 47, 15, 2},
        {'J', 1, 38, 47, 15, 2},
        {'S', 0, 38, 47, 19, 2},
        {'T', 0, 38, 47, 19, 2},
        {'J', 0, 47, 38, 2, 15},
        {'S', 0, 47, 38, 2, 19},
        // A closing bracket at the line end: the half em that gives way first.
        {'J', 0, 9, 54, 9, 0},
        {'S', 0, 9, 54, 9, 0},
        {'T', 0, 9, 54, 9, 0},
        {'J', 0, 9, 3, 9, 0},
        {'J', 1, 9, 54, 0, 0},
        {'S', 1, 9, 54, 0, 0},
        {'T', 1, 9, 54, 0, 0},
        // An opening bracket at the line start: a fixed half em only in Japanese body text.
        {'J', 0, 54, 6, 0, 3},
        {'J', 1, 54, 6, 0, 0},
        {'S', 0, 54, 6, 0, 0},
        {'T', 0, 54, 6, 0, 0},
        // Repeated dashes, leaders and repeat-mark halves are not pulled apart.
        {'J', 0, 20, 20, 0, 0},
        {'J', 0, 22, 22, 0, 0},
        {'J', 0, 23, 25, 0, 0},
        {'J', 0, 24, 25, 0, 0},
        {'J', 0, 26, 26, 0, 0},
        {'J', 0, 20, 22, 1, 1},
        {'J', 0, 23, 24, 1, 1},
        {'J', 0, 20, 22, 1, 1},
        {'J', 2, 20, 22, 20, 20},
        {'S', 3, 20, 22, 20, 20},
        {'J', 4, 20, 20, 0, 0},
        // Traditional Chinese: after a comma, no half em before an opening bracket.
        {'T', 0, 18, 4, 2, 2},
        {'J', 0, 18, 4, 5, 2},
        {'T', 0, 18, 38, 2, 2},
        {'J', 0, 18, 38, 5, 2},
        // Ideographs among themselves, spaces, and the annotation kinds.
        {'J', 0, 38, 38, 1, 1},
        {'J', 0, 46, 38, 0, 0},
        {'J', 2, 38, 38, 20, 20},
        {'J', 2, 54, 38, 0, 0},
        {'J', 3, 54, 38, 23, 0},
        {'J', 4, 38, 54, 0, 20},
        {'J', 3, 7, 38, 22, 20},
        // Classes outside the table give no glue.
        {'J', 0, 55, 38, 0, 0},
        {'J', 0, -1, 38, 0, 0},
    };
    for (const Case& c : cases) {
        // The character slot of the label carries the pair as previous * 100 + next, printed in
        // hex. Classes 38 and 47 make 3847 and show as U+0F07; the row with -1 wraps to
        // U+FFFFFFC2.
        SCOPED_TRACE(label(c.language, c.mode, static_cast<uint32_t>(c.previous * 100 + c.next)));
        const GlueSpec* after = nullptr;
        const GlueSpec* before = nullptr;
        byName(c.language, c.mode)->getInterClassGlue(c.previous, c.next, after, before);
        // The pointers are compared by address, so the call has to hand out the shared record
        // itself. A copy with equal values would fail.
        EXPECT_EQ(after, EastAsianJustifier::glueRecord(c.after));
        EXPECT_EQ(before, EastAsianJustifier::glueRecord(c.before));
    }
    // Record 9 is the half em after a closing bracket at the line end, and the flag marks it as
    // such.
    EXPECT_EQ(EastAsianJustifier::glueRecord(9)->lineEndFlag, 1);
    // Index 26 lies one past the highest record used in these tests, and an index outside the
    // table must give null.
    EXPECT_EQ(EastAsianJustifier::glueRecord(26), nullptr);
}

TEST(EastAsianJustifier, GlueRecordsOpenAndCloseInRatioBands) {
    struct Case {
        int record;
        float r;
        float width;  // in ems
    };
    const Case cases[] = {
        {25, 0.5f, 1.25f},    {25, 1, 1.5f},     {25, 3, 1.5f},    {25, 4, 16.5f},
        {25, -1, 0.82f},      {25, -3, 0.82f},   {15, 1, 0.25f},   {15, 1.5f, 0.375f},
        {15, 2, 0.5f},        {15, 3, 0.5f},     {15, 4, 1.5f},    {15, -5, 0.25f},
        {15, -5.5f, 0.1875f}, {15, -6, 0.125f},  {15, -9, 0.125f}, {9, -1, 0.5f},
        {9, -1.5f, 0.25f},    {9, -2, 0},        {9, 5, 0.5f},     {1, 2, 0},
        {1, 2.5f, 0.0625f},   {1, 3, 0.125f},    {1, 4, 1.125f},   {24, 3.875f, 1},
        {24, 10, 1},          {5, -4.5f, 0.25f}, {5, -5, 0},       {19, -6, 0},
        {12, -3.5f, 0.125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.record) + " at " + std::to_string(c.r));
        // The font size of 20 turns ems into units: record 15 at 1.5 is 0.375 em, so 7.5 is
        // expected.
        EXPECT_NEAR(glueWidthAt(EastAsianJustifier::glueRecord(c.record), 20, c.r), 20 * c.width,
                    1e-4);
    }
}

TEST(EastAsianJustifier, HangingOverhangsAndOtherAnswers) {
    struct Hang {
        char language;
        int mode;
        uint32_t c;
        // A value of 1 lets the character hang past the line end. It follows the classes tested
        // above: the exclamation mark hangs in Simplified Chinese, where it is classed as a full
        // stop, and not in Japanese.
        int hang;
    };
    const Hang hangs[] = {
        {'J', 0, 0x3002, 1}, {'J', 0, 0xFF0E, 1}, {'J', 0, 0x3001, 1}, {'J', 0, 0xFF0C, 1},
        {'J', 1, 0x3002, 1}, {'J', 2, 0x3002, 0}, {'S', 4, 0x3001, 0}, {'J', 0, 0xFF01, 0},
        {'S', 0, 0xFF01, 1}, {'S', 0, 0xFF1A, 1}, {'T', 0, 0x3002, 0}, {'J', 0, 0x300D, 0},
    };
    for (const Hang& h : hangs) {
        SCOPED_TRACE(label(h.language, h.mode, h.c));
        const EastAsianJustifier* j = byName(h.language, h.mode);
        EXPECT_EQ(j->getLineEndHangType(h.c), h.hang);
        // Even the characters that hang at the line end answer 0 here, so hanging has to be asked
        // for through getLineEndHangType.
        EXPECT_EQ(j->getHangType(h.c), 0);
    }

    const auto none = qzsdk::qzSymbol("none");
    const auto any = qzsdk::qzSymbol("any");
    const auto jis = qzsdk::qzSymbol("JIS_X_4051");
    const auto autoMode = qzsdk::qzSymbol("auto");
    struct Overhang {
        int cls;
        bool secondKind;
        qzsdk::SymbolID mode;
        float after;
        float before;
    };
    // The mode decides for the same class: katakana (35) allows no overhang under JIS_X_4051 but
    // half under auto, whereas hiragana (34) has its half under JIS_X_4051 already. An ideograph
    // (38) gets it under auto only with secondKind set. For any the limit is FLT_MAX, which is in
    // effect no limit.
    const Overhang overhangs[] = {
        {54, false, jis, 0, 0.5f},
        {54, false, autoMode, 0, 0.5f},
        {35, false, jis, 0, 0},
        {35, false, autoMode, 0.5f, 0.5f},
        {38, true, autoMode, 0.5f, 0.5f},
        {38, false, autoMode, 0, 0},
        {34, false, jis, 0.5f, 0.5f},
        {16, false, jis, 0.5f, 0},
        {4, false, jis, 0, 0.5f},
        {9, false, jis, 0.5f, 0},
        {47, true, jis, 0, 0},
        {38, true, none, 0, 0},
        {47, false, any, FLT_MAX, FLT_MAX},
    };
    for (const Overhang& o : overhangs) {
        SCOPED_TRACE(o.cls);
        // One table serves both calls although they go to different languages and modes, so the
        // expected overhang must depend on neither.
        EXPECT_EQ(ja()->getOverhangAfter(o.cls, o.secondKind, o.mode), o.after);
        EXPECT_EQ(tc(2)->getOverhangBefore(o.cls, o.secondKind, o.mode), o.before);
    }

    // Class 46 is the space of the class table, and it gets a glue of its own inside a cluster; an
    // ideograph gets none.
    EXPECT_EQ(ja()->getClusterGlue(46), EastAsianJustifier::glueRecord(25));
    EXPECT_EQ(ja()->getClusterGlue(38), nullptr);
    EXPECT_EQ(sc()->getAnnotationGlue(true), EastAsianJustifier::glueRecord(24));
    EXPECT_EQ(sc()->getAnnotationGlue(false), EastAsianJustifier::glueRecord(1));
    // A ratio of 3 is the last one before the record widths jump: record 15 is still 0.5 em wide
    // there and 1.5 em at 4.
    EXPECT_EQ(tc()->getMaxStretchRatio(), 3.0f);
    EXPECT_EQ(ja()->isEastAsian(), 1);

    // Vertical orientation as UAX #50 gives it, whatever the language.
    EXPECT_EQ(EastAsianJustifier::getVerticalOrientation(0x3042), 0);
    // The numbers stand for the four values of the standard: 0 is upright (U), 1 is rotated (R), 2
    // is transformed with rotation as the fallback (Tr), as for brackets, and 3 is transformed
    // with upright as the fallback (Tu), as for the ideographic comma.
    EXPECT_EQ(EastAsianJustifier::getVerticalOrientation(0x0041), 1);
    EXPECT_EQ(EastAsianJustifier::getVerticalOrientation(0x3008), 2);
    EXPECT_EQ(EastAsianJustifier::getVerticalOrientation(0x3001), 3);
}

}  // namespace
}  // namespace qz
