// The name tables of interactions and view states, with their fallbacks.
#include <gtest/gtest.h>

#include <map>

#include "qz/render/session/InteractionNames.h"

namespace {

// Pairs a lookup function with the codes it must name and the one text it must return for other
// codes. The single test walks these rows and calls each function with codes around its entries
// and with the two int32_t extremes, so a new table needs only a new row.
struct Table {
    const char* what;
    const char* (*name)(int32_t);
    std::map<int32_t, const char*> entries;
    const char* fallback;
};

TEST(InteractionNames, EveryTableAndItsFallback) {
    const Table tables[] = {
        {"gesture",
         qz::gestureTypeName,
         {{4, "DoubleTap"}, {9, "Swipe"}, {10, "Pinch"}, {11, "PinchSwipe"}},
         "Others"},
        {"trigger",
         qz::viewerTriggerToString,
         {{0, "ExternalCall"}, {4, "DoubleTap"}, {10, "Pinch"}},
         "**Unknown**"},
        {"orientation", qz::orientationName, {{0, "Portrait"}, {1, "Landscape"}}, "**Unknown**"},
        {"panel mode", qz::panelViewModeName, {{0, "Stepview"}, {1, "Contextual"}}, "**Unknown**"},
        {"panel change",
         qz::panelChangeReasonToString,
         {{1, "DoubleTap"},
          {2, "Pinch"},
          {3, "GoToPosition"},
          {4, "GoToNextPage"},
          {5, "GoToPrevPage"},
          {6, "Landscape"},
          {7, "Portrait"}},
         "Others"},
        {"dismissal",
         qz::dismissalTypeName,
         {{0, "TapToDismiss"}, {1, "CloseButton"}, {2, "GoToFootnotes"}},
         "Others"},
    };
    for (const Table& t : tables) {
        // Starts below zero and ends past 11, the largest code in the rows, so gaps are tested
        // too: gesture codes 5 to 8 must give "Others".
        for (int32_t code = -3; code <= 13; ++code) {
            const auto it = t.entries.find(code);
            EXPECT_STREQ(t.name(code), it == t.entries.end() ? t.fallback : it->second)
                << t.what << " " << code;
        }
        // Neither extreme is in a row, so a lookup that checks only one bound before indexing
        // would fail here.
        EXPECT_STREQ(t.name(INT32_MIN), t.fallback) << t.what;
        EXPECT_STREQ(t.name(INT32_MAX), t.fallback) << t.what;
    }
}

}  // namespace
