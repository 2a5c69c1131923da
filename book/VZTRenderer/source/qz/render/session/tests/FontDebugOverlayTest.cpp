// The font debug overlay: trait names, numbered colours, the legend's columns and font size
// (which stops at 1), and one flag per change of font along a laid-out page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qz/render/tree/FontDebugOverlay.h"
#include "qz/render/tree/tests/LaidOutPage.h"
#include "qz/render/tree/tests/RecordingCanvas.h"

namespace {

TEST(FontDebugOverlayNames, TraitTablesAndUnknownKeys) {
    struct Case {
        const char* (*name)(int);
        int key;
        const char* expected;
    };
    const Case cases[] = {
        {qz::fontWeightName, 0, "Thin"},      {qz::fontWeightName, 7, "Bold"},
        {qz::fontWeightName, 10, "UltraHeavy"}, {qz::fontWeightName, 11, "Unknown"},
        {qz::fontStretchName, 4, "Expanded"},  {qz::fontStretchName, -1, "Unknown"},
        {qz::fontStyleName, 2, "Oblique"},     {qz::fontStyleName, 3, "Unknown"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.name(c.key), c.expected) << c.key;
}

TEST(FontDebugOverlayLegend, ColoursColumnsAndAFontSizeThatStopsAtOne) {
    EXPECT_EQ(qz::FontDebugOverlay::colorOf(22), qz::FontDebugOverlay::colorOf(1));
    EXPECT_EQ(qz::FontDebugOverlay::colorOf(21), 0xFF000000u) << "black made opaque";
    EXPECT_EQ(qz::FontDebugOverlay::leftColumnCount(5), 3u);
    EXPECT_EQ(qz::FontDebugOverlay::leftColumnCount(1), 1u);

    // A text that gets 10 px narrower per point fits a 100 px column from size 10 down.
    int measured = 0;
    const auto shrinking = [&](double size) {
        ++measured;
        return std::pair<float, float>(static_cast<float>(size * 10), 5.0f);
    };
    EXPECT_EQ(qz::FontDebugOverlay::fitFontSize(14, shrinking, 100, 20), 10.0);
    // A text that never fits stops at size 1 instead of shrinking on.
    measured = 0;
    const auto never = [&](double) {
        ++measured;
        return std::pair<float, float>(1000.0f, 1000.0f);
    };
    EXPECT_EQ(qz::FontDebugOverlay::fitFontSize(14, never, 100, 20), 1.0);
    EXPECT_EQ(measured, 13);
    EXPECT_EQ(qz::FontDebugOverlay::fitFontSize(-3, never, 100, 20), 1.0);
}

class FontDebugOverlayPage : public qztest::LaidOutPage {};

TEST_F(FontDebugOverlayPage, OneFontGivesOneFlagAndOneLegendLine) {
    settings->fontSize.assign(20, qz::SettingUnit::Pixels);
    settings->setMargin(qz::Margin::Bottom, 40, qz::SettingUnit::Pixels);
    auto page = std::make_unique<qz::RenderDocPage>(style(20));
    page->setSize(400, 300);
    place(*page, layOut({"Alice was beginning to get very tired.", "Down the Rabbit-Hole."}, {}, 380, 250),
          10, 10);
    qz::FontDebugOverlay overlay(*page);
    qztest::RecordingCanvas canvas;
    overlay.draw(canvas);
    ASSERT_EQ(overlay.getFonts().size(), 1u);
    EXPECT_NE(overlay.getFonts()[0].find(", 20, "), std::string::npos) << overlay.getFonts()[0];
    const auto strokes =
        std::count(canvas.calls.begin(), canvas.calls.end(), std::string("stroke"));
    EXPECT_EQ(strokes, 1);
}

}  // namespace
