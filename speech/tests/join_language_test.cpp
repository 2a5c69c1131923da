// Language look-up and set-up of a voice, and the join-cost family.
#include <gtest/gtest.h>

#include <cstring>

#include "join_cost.h"
#include "ufw_language.h"

namespace {

// The set-up function has no other way to report to the tests, so it leaves the call count and the
// last record in these globals. The count must be reset before a test relies on it.
int g_setup_calls = 0;
const ufw_language* g_setup_record = nullptr;

// Storing the record's name shows which table row was chosen. The return value of 7 has no other
// use here than to be recognisable when it comes back through the caller.
int setup_fn(tts_voice_holder voice, const ufw_language* record, tts_langdat_lookup_fn) {
    ++g_setup_calls;
    g_setup_record = record;
    ufw_featset_put_string(*voice, "lang_data", record->name);
    return 7;
}

int clean_fn(tts_voice_holder) {
    return 42;
}

// Each list ends with a null pointer and begins with the code that is stored when a voice has none
// of its own.
const char* const kEnglish[] = {"en-US", "en", nullptr};
const char* const kOther[] = {"xx-YY", "xx", nullptr};
// The table ends with a row of nulls. English is placed second on purpose, so a default look-up
// that simply took the first row would fail the tests.
const ufw_language kTable[] = {{"other", kOther, nullptr, setup_fn, clean_fn},
                               {"english", kEnglish, nullptr, setup_fn, clean_fn},
                               {nullptr, nullptr, nullptr, nullptr, nullptr}};

TEST(Language, FindBySetCodeOrDefault) {
    EXPECT_EQ(ufw_language_find(nullptr, "en"), nullptr);
    EXPECT_EQ(ufw_language_find(kTable, "xx"), &kTable[0]);
    EXPECT_EQ(ufw_language_find(kTable, "en"), &kTable[1]);
    // Without a code the search falls back to English, the second row, and not to whichever row
    // comes first. An unknown code gets no such fallback and yields null.
    EXPECT_EQ(ufw_language_find(kTable, nullptr), &kTable[1]);
    EXPECT_EQ(ufw_language_find(kTable, "zz"), nullptr);
}

TEST(Language, SetupStoresCodeCleanHookAndJoinCosts) {
    ufw_featset* f = ufw_featset_new();
    g_setup_calls = 0;
    // The feature set starts out empty, so the default language is used and its first code,
    // "en-US", is written to the voice. The 7 shows that the result of the language's own set-up
    // is passed on.
    EXPECT_EQ(voice_setup_language_and_costs(&f, kTable, nullptr), 7);
    EXPECT_EQ(g_setup_calls, 1);
    EXPECT_EQ(g_setup_record, &kTable[1]);
    EXPECT_STREQ(ufw_featset_get_string(f, "language_code"), "en-US");
    EXPECT_STREQ(ufw_featset_get_string(f, "lang_data"), "english");
    // The clean function is reached through the feature set alone, so set-up must have stored it
    // there.
    EXPECT_EQ(ufw_lang_clean(&f), 42);
    for (const char* n :
         {"conc_cost_vowel", "conc_cost_plosive_unvoiced", "conc_cost_plosive_voiced",
          "conc_cost_trill", "conc_cost_glide", "conc_cost_unvoiced", "conc_cost_voiced"})
        EXPECT_NE(join_cost_func_of(ufw_featset_lookup(f, n)), nullptr) << n;
    EXPECT_EQ(join_cost_func_of(ufw_featset_lookup(f, "conc_cost_vowel")), conc_cost_vowel);
    ufw_featset_delete(f);

    ufw_featset* g = ufw_featset_new();
    // A code that is already present selects the row and is kept as it is: "xx" is not replaced by
    // the fuller "xx-YY" at the head of the list.
    ufw_featset_put_string(g, "language_code", "xx");
    ufw_language_setup(&g, kTable, nullptr);
    EXPECT_STREQ(ufw_featset_get_string(g, "language_code"), "xx");
    EXPECT_STREQ(ufw_featset_get_string(g, "lang_data"), "other");
    ufw_featset_delete(g);
}

TEST(LanguageDeathTest, UnknownCodeOrMissingDefaultEndsTheProcess) {
    ufw_featset* f = ufw_featset_new();
    ufw_featset_put_string(f, "language_code", "zz");
    // The statement runs in a child process, so the exit does not end the test program, and both
    // sets are still there to be deleted in the parent.
    EXPECT_EXIT(ufw_language_setup(&f, kTable, nullptr), ::testing::ExitedWithCode(255),
                "Invalid language code: zz\n");
    ufw_featset* g = ufw_featset_new();
    // Starting at the last row gives a table that holds just the end mark, so the default language
    // cannot be found.
    EXPECT_EXIT(ufw_language_setup(&g, &kTable[2], nullptr), ::testing::ExitedWithCode(255),
                "Default lang missing\n");
    EXPECT_EXIT(ufw_lang_clean(&g), ::testing::ExitedWithCode(255), "VAL: tried to access");
    ufw_featset_delete(f);
    ufw_featset_delete(g);
}

// Fields not set by a test are zero in both units, so they add no difference to the cost. Both
// units also share the same j8 unless a test asks for a mismatch.
voxdb_unit unit(uint16_t dur, int16_t j8 = 25) {
    voxdb_unit u;
    memset(&u, 0, sizeof u);
    u.duration = dur;
    u.j8 = j8;
    return u;
}

TEST(JoinCost, Terms) {
    voxdb_unit a = unit(0), b = unit(0);
    // Two units without any duration cost 100 and not 0, and the term has to avoid dividing by
    // their zero length.
    EXPECT_EQ(join_duration_term(&a, &b), 100u);
    a = unit(100), b = unit(60);
    EXPECT_EQ(join_duration_term(&a, &b), 28u);  // r = 12
    // The table pairs values in both orders, 25 with 1 and 0 with 3, to show that the term is
    // symmetric. The step at the low end is sharp: 0 against 1 costs nothing, but 0 against 3
    // costs 200.
    struct {
        int16_t j, k;
        uint32_t v;
    } voicing[] = {{25, 1, 1000000}, {1, 25, 1000000}, {0, 3, 200},
                   {0, 1, 0},        {10, 20, 2},      {3, 0, 200}};
    for (const auto& c : voicing) {
        a = unit(50, c.j), b = unit(50, c.k);
        EXPECT_EQ(join_voicing_term(&a, &b), c.v) << c.j << " " << c.k;
    }
    a = unit(50), b = unit(50);
    // The other unit's spectrum stays at zero, so each of the 16 coefficients differs by 4.
    for (int n = 0; n < 16; ++n) b.spectrum[n] = 4;
    // 3 x (12 + (12 >> 1) + ((3 x 12) >> 2) + (28 >> 2)) = 3 x (12 + 6 + 9 + 7)
    EXPECT_EQ(join_spectral_term(&a, &b), 102u);
}

TEST(JoinCost, BoundsAndClasses) {
    // Vowel: durations 100 and 60 give E = 28; J10 apart by 15 give T3 = 550: S = 578 + 22 = 600.
    voxdb_unit a = unit(100), b = unit(60);
    a.j10 = 115;
    b.j10 = 100;
    a.j12 = 22;  // T2 = 22
    // The bound is exclusive. The true cost is 1200, so a bound of 1200 already gives the give-up
    // value of 1000000, and 1201 is the smallest bound that lets the cost through.
    EXPECT_EQ(conc_cost_vowel(&a, &b, 1200), 1000000u);
    EXPECT_EQ(conc_cost_vowel(&a, &b, 1201), 1200u);  // h = 0: 2 x (600 + 0)
    // The largest possible bound must behave like any other, so the function may not scale or add
    // to it in a way that overflows 32 bits.
    EXPECT_EQ(conc_cost_vowel(&a, &b, 0xFFFFFFFFu), 1200u);
    // Identical units cost nothing but the classes' constants.
    voxdb_unit s = unit(80);
    // The bound used with this table is far above any expected cost, so the result is the full
    // cost and not the give-up value. The 32 for unvoiced plosives is charged even when a unit is
    // joined to itself.
    struct {
        join_cost_func f;
        uint32_t same;
    } classes[] = {{conc_cost_vowel, 0},          {conc_cost_plosive_unvoiced, 32},
                   {conc_cost_plosive_voiced, 0}, {conc_cost_trill, 0},
                   {conc_cost_glide, 0},          {conc_cost_unvoiced, 0},
                   {conc_cost_voiced, 0}};
    for (const auto& c : classes) {
        EXPECT_EQ(c.f(&s, &s, 1000000000u), c.same);
        // A voicing mismatch outweighs everything else, and under a modest bound the
        // function gives up at once.
        voxdb_unit v = unit(80, 0);
        EXPECT_GE(c.f(&s, &v, 1000000000u), 800000u);
        EXPECT_EQ(c.f(&s, &v, 5000), 1000000u);
    }
    // These units are identical too, but their zero durations bring in the duration term of 100
    // seen in the Terms test, so the join is not free.
    voxdb_unit z = unit(0, 25);
    EXPECT_EQ(conc_cost_unvoiced(&z, &z, 1000000000u), 48u);  // S = 1200 / 20 = 60: 4 x 60 / 5
}

}  // namespace
