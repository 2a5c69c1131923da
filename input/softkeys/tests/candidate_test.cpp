// The candidate bar: plug-in candidates, measuring and paging, selection, the refresh after
// key presses and the extended window's grid.

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>

#include "kb_test_clock.h"
#include "kb_test_env.h"

extern "C" int ext_cand_layout_for_width(int width, int* cells, int* firstCells, int size);

using namespace kbtest;

namespace {

class Candidates : public ::testing::Test {
  protected:
    void SetUp() override { resetKeyboard(); }
    void TearDown() override {
        unsetenv("SOFTKEYS_TEST_CANDIDATES");
        unsetenv("SOFTKEYS_TEST_IGNORE_LIMIT");
        unsetenv("SOFTKEYS_TEST_CONSUME");
        resetKeyboard();
    }
    static KbCandidateView view() {
        KbCandidateView v{};
        candidate_get_view(&v);
        return v;
    }
    // Loads widths directly and positions them.
    static void place(std::vector<int> widths, int start, int forward) {
        static std::vector<std::string> names;
        static std::vector<char*> texts;
        names.clear();
        texts.clear();
        for (size_t i = 0; i < widths.size(); ++i) names.push_back("x" + std::to_string(i));
        for (auto& n : names) texts.push_back(n.data());
        candidate_load_list(texts.data(), static_cast<int>(texts.size()));
        KbCandidateView v = view();
        for (size_t i = 0; i < widths.size(); ++i) const_cast<int*>(v.widths)[i] = widths[i];
        candidate_measure_and_position(start, forward);
    }
};

}  // namespace

TEST_F(Candidates, ThePluginsCandidatesShowAndAreCutAt500) {
    setenv("SOFTKEYS_TEST_CANDIDATES", "600", 1);
    setenv("SOFTKEYS_TEST_IGNORE_LIMIT", "1", 1);
    openKeyboard("abc", 1);
    EXPECT_EQ(view().count, 500);
    EXPECT_STREQ(view().texts[0], "w0");
    EXPECT_TRUE(view().more_right);
    EXPECT_FALSE(view().more_left);
}

TEST_F(Candidates, ChoosingACandidateCommitsItThroughThePlugin) {
    setenv("SOFTKEYS_TEST_CANDIDATES", "alpha|beta|gamma", 1);
    openKeyboard("abc", 1);
    KbCandidateView v = view();
    ASSERT_EQ(v.count, 3);
    EXPECT_FALSE(v.more_left || v.more_right);  // one page: no buttons, the whole width
    EXPECT_GE(v.xs[0], 0);
    EXPECT_LT(v.xs[0], 600 / 3);
    clearClientRequests();
    int x = v.xs[1] + v.widths[1] / 2;
    EXPECT_EQ(candidate_get_selection_index(x, 10), 1);
    EXPECT_EQ(candidate_handle_event(globals.drawing_area, globals.pixmap, x, 10, 1), 1);
    auto requests = clientRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0], std::make_pair(std::string("keyboardCommit"), std::string("beta")));
    EXPECT_EQ(globals.log_candidate_selected, 1);
}

TEST_F(Candidates, PositionsFillTheBarAndPagesTurnBothWays) {
    openKeyboard("abc", 1);
    // Width 600, buttons 50: the area with buttons is 600 - 100 - 1 = 499.
    place({100, 100, 100, 100, 100, 100, 100}, 0, 1);
    KbCandidateView v = view();
    EXPECT_EQ(v.first, 0);
    EXPECT_EQ(v.last, 3);  // four of 110 fit 499 with buttons
    EXPECT_TRUE(v.more_right);
    EXPECT_EQ(v.xs[0], 51 + (59 / 4 + 10) / 2);
    candidate_measure_and_position(4, 1);
    v = view();
    EXPECT_EQ(v.first, 4);
    EXPECT_EQ(v.last, 6);
    EXPECT_TRUE(v.more_left);
    EXPECT_FALSE(v.more_right);
    candidate_measure_and_position(3, 0);
    v = view();
    EXPECT_EQ(v.last, 3);
    EXPECT_EQ(v.first, 0);
    // Right to left: the first candidate stands at the right.
    globals.keymap->ui_direction = 1;
    place({100, 100, 100, 100, 100, 100, 100}, 0, 1);
    v = view();
    EXPECT_TRUE(v.more_left);  // the flags swap
    EXPECT_FALSE(v.more_right);
    EXPECT_GT(v.xs[0], v.xs[1]);
    globals.keymap->ui_direction = 0;
}

TEST_F(Candidates, AWideCandidateShrinksTo95PercentOfTheArea) {
    setenv("SOFTKEYS_TEST_CANDIDATES",
           "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"
           "www",
           1);
    openKeyboard("abc", 1);
    KbCandidateView v = view();
    ASSERT_EQ(v.count, 1);
    EXPECT_LE(v.widths[0], 499 * 95 / 100 + 2);
    EXPECT_GE(v.widths[0], 499 * 95 / 100 - 60);  // scaled glyphs round
}

TEST_F(Candidates, BackspaceClearsTheBarAtOnceALetterWaitsForTheRefresh) {
    setenv("SOFTKEYS_TEST_CANDIDATES", "alpha|beta", 1);
    globals.export_widget_info = 1;
    openKeyboard("abc", 1);
    candidate_draw_candidate_list(globals.drawing_area, globals.pixmap);
    ASSERT_NE(globals.candidate_area_widgets, nullptr);
    TestClock clock;
    candidate_key_press('x');
    EXPECT_NE(globals.candidate_area_widgets, nullptr);
    EXPECT_TRUE(view().refresh_pending);
    clock.advance(450);  // the refresh has run
    EXPECT_FALSE(view().refresh_pending);
    candidate_key_press(8);  // no refresh pending any more
    EXPECT_EQ(globals.candidate_area_widgets, nullptr);
    clock.advance(449);
    EXPECT_EQ(globals.candidate_area_widgets, nullptr);
    clock.advance(1);
    EXPECT_NE(globals.candidate_area_widgets, nullptr);
    EXPECT_EQ(clock.intervals(), (std::vector<guint>{450, 450}));
    globals.export_widget_info = 0;
}

// A refresh armed by a key in one field is dropped when that field closes (the client's close)
// or the bar closes: a field opened before it was due draws its own row at once, and no row of
// the closed field's comes after.
TEST_F(Candidates, ARefreshArmedInAClosedFieldNeverRuns) {
    const struct {
        const char* what;
        void (*close)();
    } closes[] = {
        {"the field closes", [] { clientSet("close", kClient); }},
        {"the bar closes", [] { candidate_close(); }},
    };
    globals.export_widget_info = 1;
    for (const auto& c : closes) {
        SCOPED_TRACE(c.what);
        setenv("SOFTKEYS_TEST_CANDIDATES", "alpha|beta", 1);
        openKeyboard("abc", 1);
        {
            TestClock clock;
            candidate_key_press('x');
            ASSERT_TRUE(view().refresh_pending);
            c.close();
            settle();
            EXPECT_FALSE(view().refresh_pending);
            setenv("SOFTKEYS_TEST_CANDIDATES", "gamma", 1);
            openKeyboard("abc", 1);
            candidate_draw_candidate_list(globals.drawing_area, globals.pixmap);
            EXPECT_NE(globals.candidate_area_widgets, nullptr);
            ASSERT_EQ(view().count, 1);
            EXPECT_STREQ(view().texts[0], "gamma");
            // The old field's refresh would be due now: the bar keeps the new field's row.
            setenv("SOFTKEYS_TEST_CANDIDATES", "stale", 1);
            clock.advance(450);
            ASSERT_EQ(view().count, 1);
            EXPECT_STREQ(view().texts[0], "gamma");
        }
        closeKeyboard();
    }
    globals.export_widget_info = 0;
}

// Clearing the bar drops the published widgets and the draw's own reference to them: a later
// draw without the screen reader frees nothing twice.
TEST_F(Candidates, ClearingTheBarLeavesNoWidgetArrayToFreeAgain) {
    setenv("SOFTKEYS_TEST_CANDIDATES", "alpha|beta", 1);
    globals.export_widget_info = 1;
    openKeyboard("abc", 1);
    for (auto clear : {candidate_clear_candidate_list, candidate_clear_candidate_list_full}) {
        candidate_draw_candidate_list(globals.drawing_area, globals.pixmap);
        ASSERT_NE(globals.candidate_area_widgets, nullptr);
        clear(globals.drawing_area, globals.pixmap);
        EXPECT_EQ(globals.candidate_area_widgets, nullptr);
    }
    globals.export_widget_info = 0;
    candidate_draw_candidate_list(globals.drawing_area, globals.pixmap);
    EXPECT_EQ(globals.candidate_area_widgets, nullptr);
}

TEST_F(Candidates, ThePreeditGetterAnswersThePluginsTextOnlyWithPrediction) {
    openKeyboard("abc", 1);
    candidate_key_press('h');
    candidate_key_press('i');
    EXPECT_EQ(clientGet("preedit"), "hi");
    openKeyboard("abc", 0);
    EXPECT_EQ(clientGet("preedit"), "");
}

TEST_F(Candidates, ExtendedWindowCellsFollowWidthsAndRowsShareTheirFreeCells) {
    std::string a = "a", b = "b", c = "c";
    char* texts[] = {a.data(), b.data(), c.data()};
    int widths[] = {40, 340, 700};
    GtkWidget* saved = globals.ext_window;
    ext_cand_open(texts, 3, widths);
    int cells[3] = {}, first[3] = {};
    ASSERT_EQ(ext_cand_layout_for_width(800, cells, first, 3), 3);
    EXPECT_EQ(std::vector<int>(cells, cells + 3), (std::vector<int>{2, 6, 8}));
    EXPECT_EQ(std::vector<int>(first, first + 3), (std::vector<int>{0, 2, 8}));
    EXPECT_EQ(ext_cand_is_open(), 1);
    ext_cand_close();
    EXPECT_EQ(ext_cand_is_open(), 0);
    globals.ext_window = saved;
}
