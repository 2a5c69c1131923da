// Virtual panels: quadrants of upright pages by writing mode and progression, bands of
// landscape spreads and of a split wide page, and the cases without panels.
#include <gtest/gtest.h>

#include <vector>

#include "qz/render/layout/VirtualPanelSequence.h"
#include "qzsdk/SymbolIDs.h"

namespace {

using qz::Rectangle;
using qz::VirtualPanel;
using qz::VirtualPanelPage;

constexpr uint32_t kHorizontal = qzsdk::qzSymbol("horizontal_tb");

VirtualPanelPage uprightPage() {
    VirtualPanelPage page;
    page.virtualPanels = true;
    page.marginRect = {0, 0, 600, 800};
    page.childMarginRects = {{0, 0, 600, 800}};
    return page;
}

std::vector<std::pair<float, float>> origins(const std::vector<VirtualPanel>& panels) {
    std::vector<std::pair<float, float>> out;
    for (const auto& p : panels) out.emplace_back(p.originX, p.originY);
    return out;
}

TEST(VirtualPanelSequence, QuadrantsFollowWritingModeAndProgression) {
    const std::pair<float, float> tl{0, 0}, tr{300, 0}, bl{0, 400}, br{300, 400};
    struct Case {
        const char* what;
        bool leftToRight;
        uint32_t mode;
        std::vector<std::pair<float, float>> order;
    } cases[] = {
        {"left to right", true, kHorizontal, {tl, tr, bl, br}},
        {"right to left", false, kHorizontal, {tr, tl, br, bl}},
        {"vertical_rl", true, qzsdk::qzSymbol("vertical_rl"), {tr, br, tl, bl}},
        {"vertical_lr", false, qzsdk::qzSymbol("vertical_lr"), {tl, bl, tr, br}},
    };
    for (const Case& c : cases) {
        qz::VirtualPanelSequence seq({0, 0, 600, 800}, c.leftToRight, c.mode);
        std::vector<VirtualPanel> panels;
        ASSERT_TRUE(seq.build(uprightPage(), panels)) << c.what;
        EXPECT_EQ(origins(panels), c.order) << c.what;
    }
}

TEST(VirtualPanelSequence, QuadrantOffsetsOfAnUprightPage) {
    qz::VirtualPanelSequence seq({0, 0, 600, 800}, true, kHorizontal);
    std::vector<VirtualPanel> panels;
    ASSERT_TRUE(seq.build(uprightPage(), panels));
    ASSERT_EQ(panels.size(), 4u);
    // S = W / (w / 1.6) = 1.6; the zoomed page is 960 × 1280 in a 600 × 800 view.
    EXPECT_FLOAT_EQ(seq.scale(), 1.6f);
    const float expected[4][2] = {{0, 0}, {360, 0}, {0, 480}, {360, 480}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(panels[i].offsetX, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(panels[i].offsetY, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(panels[i].width, 300);
        EXPECT_FLOAT_EQ(panels[i].height, 400);
        EXPECT_DOUBLE_EQ(panels[i].scale, 1.6f);
    }
}

TEST(VirtualPanelSequence, NoPanels) {
    qz::VirtualPanelSequence seq({0, 0, 600, 800}, true, kHorizontal);
    std::vector<VirtualPanel> panels;
    VirtualPanelPage disabled = uprightPage();
    disabled.virtualPanels = false;
    EXPECT_FALSE(seq.build(disabled, panels));
    VirtualPanelPage empty = uprightPage();
    empty.childMarginRects.clear();
    EXPECT_FALSE(seq.build(empty, panels));
    EXPECT_TRUE(panels.empty());
}

TEST(VirtualPanelSequence, BandsOfASpreadInALandscapeView) {
    VirtualPanelPage spread;
    spread.virtualPanels = true;
    spread.spread = true;
    spread.marginRect = {0, 0, 1200, 800};
    spread.childMarginRects = {{600, 0, 600, 800}, {0, 0, 600, 800}};  // sorted by left edge
    for (bool leftToRight : {true, false}) {
        qz::VirtualPanelSequence seq({0, 0, 1200, 800}, leftToRight, kHorizontal);
        std::vector<VirtualPanel> panels;
        ASSERT_TRUE(seq.build(spread, panels));
        ASSERT_EQ(panels.size(), 6u);
        EXPECT_FLOAT_EQ(seq.scale(), 2.0f);  // W / w
        const VirtualPanel& firstPanel = panels.front();
        // Right to left starts with the right page's top band.
        EXPECT_FLOAT_EQ(firstPanel.originX, leftToRight ? 0 : 600);
        EXPECT_FLOAT_EQ(firstPanel.originY, 0);
        EXPECT_FLOAT_EQ(firstPanel.offsetX, leftToRight ? 0 : 1200);
        for (const auto& p : panels) {
            EXPECT_FLOAT_EQ(p.height, 800.0f / 3);
            EXPECT_FLOAT_EQ(p.width, 600);
        }
        // The middle band of the first page is centred: (SH − H) / 2 = (1600 − 800) / 2.
        const VirtualPanel& middle = panels[leftToRight ? 1 : 4];
        EXPECT_FLOAT_EQ(middle.offsetY, 400);
        EXPECT_FLOAT_EQ(middle.originY, 800.0f / 3);
    }
}

TEST(VirtualPanelSequence, AWideSinglePageIsSplitInHalves) {
    VirtualPanelPage wide;
    wide.virtualPanels = true;
    wide.marginRect = {0, 0, 1200, 600};
    wide.childMarginRects = {{0, 0, 1200, 600}};
    qz::VirtualPanelSequence seq({0, 0, 1200, 800}, true, kHorizontal);
    std::vector<VirtualPanel> panels;
    ASSERT_TRUE(seq.build(wide, panels));
    EXPECT_FLOAT_EQ(seq.scale(), 1.6f);
    ASSERT_EQ(panels.size(), 6u);
    // Second half: offsetX = w'·S·0.75 + gap (0) = 600 · 1.6 · 0.75.
    EXPECT_FLOAT_EQ(panels[3].offsetX, 720);
    EXPECT_FLOAT_EQ(panels[3].originX, 600);
    EXPECT_FLOAT_EQ(panels[0].width, 600);
}

TEST(VirtualPanelSequence, CellsWithTheSameOffsetsAreAddedOnce) {
    // A tall view where the zoomed page is exactly as high as the view: S = 500 / (200 / 1.6)
    // = 4 and 250 · 4 = 1000, so the top and bottom cell of a column share their offsets.
    VirtualPanelPage page;
    page.virtualPanels = true;
    page.marginRect = {0, 0, 200, 250};
    page.childMarginRects = {{0, 0, 200, 250}};
    qz::VirtualPanelSequence seq({0, 0, 500, 1000}, true, qzsdk::qzSymbol("vertical_lr"));
    std::vector<VirtualPanel> panels;
    ASSERT_TRUE(seq.build(page, panels));
    EXPECT_FLOAT_EQ(seq.scale(), 4.0f);
    ASSERT_EQ(panels.size(), 2u);  // 4 and 1; 6 and 3 repeat their predecessors
    EXPECT_FLOAT_EQ(panels[0].offsetX, 0);
    EXPECT_FLOAT_EQ(panels[1].offsetX, 300);
    EXPECT_FLOAT_EQ(panels[1].originX, 100);
    // Read across (4, 1, 6, 3) nothing repeats its predecessor.
    qz::VirtualPanelSequence across({0, 0, 500, 1000}, true, kHorizontal);
    std::vector<VirtualPanel> all;
    ASSERT_TRUE(across.build(page, all));
    EXPECT_EQ(all.size(), 4u);
}

}  // namespace
