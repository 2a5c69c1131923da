// The viewers' bars and their icons: sizes at the device's screens, where the buttons and
// their touch areas go, what a tap on them answers, the bar's fades and hide timer, the
// content map's place and visible area, the back link's chevron, and the bars as drawn.
#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <filesystem>
#include <memory>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/kinds/BackLinkState.h"
#include "qz/render/kinds/ViewerBar.h"
#include "qz/render/kinds/ViewerContentMap.h"
#include "qz/render/kinds/ViewerIcons.h"
#include "qz/render/kinds/ViewerVisibility.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/kinds/ViewerMetrics.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"

namespace qz {
namespace {

// The four values are left, bottom, right and top, the order the margins test spells out.
constexpr std::array<float, 4> kNoMargins{0.0f, 0.0f, 0.0f, 0.0f};

// Whether the pixel is darker than a light grey (a stroke went over it).
bool inked(cairo_surface_t* surface, int x, int y) {
    // Cairo may hold back drawing, so the surface is flushed before its bytes are read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are stride bytes apart, which can be more than 4 * width. The factor 4 fits the RGB24
    // canvases made here: four bytes a pixel, the last one unused and so not compared. Nothing
    // checks x and y, so callers must stay inside the surface.
    const unsigned char* p = data + y * stride + 4 * x;
    // All three colours must be below 0xc0. A black stroke on white therefore counts once it
    // covers about a quarter of the pixel; a fainter antialiased edge does not.
    return p[0] < 0xc0 && p[1] < 0xc0 && p[2] < 0xc0;
}

// The white fill matters to inked(), which tells strokes from ground by darkness alone.
std::unique_ptr<__CairoCanvas> whiteCanvas(int w, int h) {
    auto canvas = std::make_unique<__CairoCanvas>(w, h, kBufferRGB24, nullptr, 0);
    canvas->fillWithColor(1, 1, 1, 1);
    canvas->setColorTheme(ColorThemeFactory::getColorTheme(eColorThemeWhite));
    return canvas;
}

// The default kind 3 is a plain tap; the tap cases also pass 4 for a double tap, 8 for a swipe,
// and 2.
LocationEvent tapAt(float x, float y, int kind = 3) {
    return LocationEvent(kind, Point{x, y});
}

TEST(ViewerBarTest, BarSizesFollowTheScreen) {
    struct Case {
        float width, height;
        float barHeight, iconSize, margin, mapSize;
    };
    // Turning the screen changes nothing: 800 x 1280 and 1280 x 800 share one row of sizes. Sizes
    // do not scale exactly either: a bar of 78 at 800 wide becomes 155 at 1600, not 156, so each
    // screen needs its own expected numbers.
    const Case cases[] = {
        {800, 1280, 78, 52, 47, 133},     {1280, 800, 78, 52, 47, 133},
        {1200, 1920, 117, 78, 70, 200},   {1600, 2560, 155, 104, 95, 267},
        {1072, 1448, 105, 70, 63, 179},   {758, 1024, 74, 49, 44, 126},
    };
    for (const Case& c : cases) {
        ComponentViewerBar bar(true, false);
        bar.layout(c.width, c.height, kNoMargins);
        EXPECT_EQ(bar.getBarHeight(), c.barHeight) << c.width << "x" << c.height;
        const auto w = static_cast<uint32_t>(c.width);
        const auto h = static_cast<uint32_t>(c.height);
        EXPECT_EQ(sharedStateForId(ViewerMetric::kButtonSize).lookup(w, h), c.iconSize);
        EXPECT_EQ(sharedStateForId(ViewerMetric::kEdgeMargin).lookup(w, h), c.margin);
        EXPECT_EQ(sharedStateForId(ViewerMetric::kContentMapSize).lookup(w, h), c.mapSize);

        // Drawn, the icons are the icon size high; the close button keeps the side margin.
        auto canvas = whiteCanvas(static_cast<int>(c.width), static_cast<int>(c.height));
        bar.draw(*canvas);
        // At 800 x 1280 this gives x = 800 - 47 - 52 = 701 and y = (78 - 52) / 2 = 13. The
        // centring keeps halves: at 1200 x 1920 y is (117 - 78) / 2 = 19.5.
        const Rectangle close = bar.getCloseButton().getRect();
        EXPECT_FLOAT_EQ(close.height, c.iconSize);
        EXPECT_FLOAT_EQ(close.x, c.width - c.margin - close.width);
        EXPECT_FLOAT_EQ(close.y, (c.barHeight - c.iconSize) / 2.0f);
        const Rectangle back = bar.getBackButton().getRect();
        EXPECT_FLOAT_EQ(back.x, c.margin);
        EXPECT_FLOAT_EQ(bar.getRect().height, c.barHeight);
    }
}

TEST(ViewerBarTest, MarginsMoveTheBarDownAndTheCloseButtonIn) {
    ComponentViewerBar bar(false, false);
    // Left, bottom, right, top: only the top and right ones count.
    bar.layout(800, 1280, {5.0f, 6.0f, 20.0f, 30.0f});
    EXPECT_EQ(bar.getTopInset(), 30.0f);
    EXPECT_EQ(bar.getRightInset(), 20.0f);
    // The top margin adds to the bar's height, 78 + 30 = 108, and the icon is centred in the lower
    // 78, which puts it at y 30 + 13 = 43.
    EXPECT_EQ(bar.getRect().height, 108.0f);
    auto canvas = whiteCanvas(800, 1280);
    bar.draw(*canvas);
    const Rectangle close = bar.getCloseButton().getRect();
    EXPECT_FLOAT_EQ(close.x, 800.0f - 47.0f - 20.0f - 52.0f);
    EXPECT_FLOAT_EQ(close.y, 30.0f + 13.0f);
    // The second argument picks the side: 10 sets the top inset and 9 the right one. Any value
    // given with 3 leaves both as they were, so 99 must not show up below.
    bar.setInset(7.0f, 10);
    bar.setInset(9.0f, 9);
    bar.setInset(99.0f, 3);
    EXPECT_EQ(bar.getTopInset(), 7.0f);
    EXPECT_EQ(bar.getRightInset(), 9.0f);
}

TEST(ViewerBarTest, TapsOnTheBarAnswerTheButtonTheyHit) {
    // 800 x 1280: bar 78 high, icons 52 at y 13, close at x 701, back at x 47.
    struct Case {
        const char* name;
        bool enlarged;
        Point point;
        int kind;
        // The codes belong to the bar's class: 2 means the back button on the plain bar but the
        // close button on the note bar. 0 means the bar has no answer for the event.
        int answer;
        int noteAnswer;
    };
    // The icon centres are 701 + 26 = 727 and 47 + 26 = 73, both at y 39. The points 697 and 690
    // lie 4 and 11 pixels left of the close icon, so its normal touch area must grow by an amount
    // between those. A point above the bar answers as the close button does, even at x 400, and
    // kind 2 answers 1 even at y 600, far below the bar.
    const Case cases[] = {
        {"a tap on the close icon", false, {727, 39}, 3, 3, 2},
        {"a double tap on the close icon", false, {727, 39}, 4, 3, 2},
        {"inside the grown touch area", false, {697, 39}, 3, 3, 2},
        {"outside the grown touch area", false, {690, 39}, 3, 0, 0},
        {"one pixel above the bar", false, {400, -1}, 3, 3, 2},
        {"the back icon", false, {73, 39}, 3, 2, 0},
        {"the bar takes kind 2", false, {400, 600}, 2, 1, 1},
        {"a swipe is not the bar's", false, {727, 39}, 8, 0, 0},
        {"small screen: right of the icon, bar bottom", true, {790, 77}, 3, 3, 2},
        {"small screen: between icon and edge, top", true, {770, 1}, 3, 3, 2},
        {"small screen: left of the back icon", true, {2, 70}, 3, 2, 0},
        {"small screen: the middle of the bar", true, {400, 39}, 3, 0, 0},
    };
    for (const Case& c : cases) {
        ComponentViewerBar bar(true, false);
        NoteComponentViewerBar note;
        // The cast gives both list entries the same pointer type, without which the loop's list
        // would not compile.
        for (ComponentViewerBar* b : {&bar, static_cast<ComponentViewerBar*>(&note)}) {
            b->layout(800, 1280, kNoMargins);
            b->setEnlargedHitAreas(c.enlarged);
            auto canvas = whiteCanvas(800, 1280);
            b->draw(*canvas);
        }
        EXPECT_EQ(bar.hitTest(tapAt(c.point.x, c.point.y, c.kind)), c.answer) << c.name;
        EXPECT_EQ(note.hitTest(tapAt(c.point.x, c.point.y, c.kind)), c.noteAnswer) << c.name;
    }
    // Events are taken relative to the bar's origin.
    ComponentViewerBar moved(false, false);
    moved.layout(800, 1280, kNoMargins);
    auto canvas = whiteCanvas(800, 1280);
    moved.draw(*canvas);
    // The buttons were laid out and drawn with the origin at zero. Moving it afterwards only
    // shifts incoming events: y 539 becomes 39, on the icon's row, and 499 becomes -1, just above
    // the bar.
    moved.setOrigin({0.0f, 500.0f});
    EXPECT_EQ(moved.hitTest(tapAt(727, 539)), 3);
    EXPECT_EQ(moved.hitTest(tapAt(400, 499)), 3) << "above the moved bar";
    EXPECT_EQ(moved.hitTest(tapAt(400, 539)), 0);
}

TEST(ViewerBarTest, IconsDrawTheirStrokes) {
    auto canvas = whiteCanvas(300, 200);
    CloseIcon close;
    close.draw(*canvas, 100, 50);
    EXPECT_EQ(close.getKind(), 2);
    EXPECT_FALSE(close.needsRefresh());
    // The strokes run from (118, 68) to (172, 122) and from (172, 68) to (118, 122).
    for (const Point p : {Point{119, 69}, Point{145, 95}, Point{171, 121}, Point{171, 69},
                          Point{119, 121}}) {
        EXPECT_TRUE(inked(canvas->surface(), static_cast<int>(p.x), static_cast<int>(p.y)))
            << p.x << "," << p.y;
    }
    // These points lie in the gaps: outside the upper left end, between the upper arms (at x 120
    // and 170 on row 70), and right of the cross.
    for (const Point p : {Point{105, 55}, Point{145, 70}, Point{180, 95}}) {
        EXPECT_FALSE(inked(canvas->surface(), static_cast<int>(p.x), static_cast<int>(p.y)))
            << p.x << "," << p.y;
    }

    // The back-link chevron points left; mirrored, it points right (its tip is at the
    // middle of the side it points to). Drawn at scale 2: 20 x 40.
    for (const bool mirrored : {false, true}) {
        auto c2 = whiteCanvas(100, 100);
        c2->setColor(0xff000000u);
        BackLinkIcon chevron(mirrored);
        chevron.setScale(2.0);
        chevron.draw(*c2, 40, 30);
        // The chevron spans x 40 to 60 and y 30 to 70, so row 50 is its middle. There only the tip
        // has ink, one pixel inside its side; the open side's arms are at the top and bottom.
        const int tipX = mirrored ? 59 : 41;
        const int openX = mirrored ? 41 : 59;
        EXPECT_TRUE(inked(c2->surface(), tipX, 50)) << mirrored;
        EXPECT_FALSE(inked(c2->surface(), openX, 50)) << mirrored;
    }
}

TEST(ViewerBarTest, BarsAsDrawn) {
    auto canvas = whiteCanvas(400, 300);
    canvas->setColor(0xff336699u);
    canvas->newPath();
    canvas->addRectangle(0, 0, 400, 300);
    canvas->fill();
    // Nothing shows or ticks this manager, so its opacity is still the 0 a new one starts with.
    auto visibility = std::make_shared<VisibilityManager>();
    MapComponentViewerBar map(visibility);
    map.layout(400, 300, {0.0f, 0.0f, 0.0f, 10.0f});
    map.draw(*canvas);
    NoteComponentViewerBar note;
    note.layout(400, 300, kNoMargins);
    note.setOrigin({0.0f, 150.0f});
    canvas->save();
    canvas->translate(0, 150);
    note.draw(*canvas);
    canvas->restore();
    ComponentViewerBar plain(true, false);
    plain.layout(400, 300, kNoMargins);
    // Save and restore keep the shifts from adding up: after the note bar's 150, a further 240
    // would put this bar at 390, below the 300 high canvas.
    canvas->save();
    canvas->translate(0, 240);
    plain.draw(*canvas);
    canvas->restore();
    testing::expectGoldenPicture(
        qz::testing::sourceFolderOf(__FILE__) / "golden" / "viewer_bars.png",
        canvas->surface(), 24, 40);
}

TEST(ViewerBarTest, TheBarFadesInAndHidesAfterASecond) {
    VisibilityManager v;
    EXPECT_EQ(v.currentOpacity(), 0.0f);
    v.show();
    // Ticks are in microseconds and a full fade takes 250 ms, so 125000 gives 0.5. A tick answers
    // true while a fade is running, including the one that reaches the end; the next tick settles
    // it and answers false.
    EXPECT_TRUE(v.tick(125000));
    EXPECT_NEAR(v.currentOpacity(), 0.5f, 1e-4);
    EXPECT_TRUE(v.tick(125000));
    EXPECT_FALSE(v.tick(16000)) << "the fade settles";
    EXPECT_TRUE(v.isFullyVisible());
    // Shown again within the second: the timer restarts, no new fade.
    v.tick(600000);
    v.show();
    // The timer counts in seconds, unlike the ticks. Had show() not restarted it, the next 0.6 s
    // would have run it out, and the tick after that would answer true for a running fade instead
    // of false.
    EXPECT_DOUBLE_EQ(v.getHideTimer(), 1.0);
    EXPECT_FALSE(v.tick(600000));
    EXPECT_FALSE(v.tick(500000)) << "the timer runs out: a fade out starts";
    EXPECT_TRUE(v.tick(250000));
    EXPECT_FALSE(v.tick(1));
    EXPECT_EQ(v.currentOpacity(), 0.0f);
    EXPECT_FALSE(v.isFullyVisible());

    // Pinned: no timer.
    v.showPinned();
    EXPECT_TRUE(v.isPinned());
    v.tick(250000);
    v.tick(1);
    EXPECT_TRUE(v.isFullyVisible());
    // Five seconds is well past the one second after which an unpinned bar starts to fade.
    v.tick(5000000);
    EXPECT_TRUE(v.isFullyVisible());

    // Hiding while fading in at 0.4 fades out over 100 ms.
    VisibilityManager w;
    w.show();
    w.tick(100000);
    EXPECT_NEAR(w.currentOpacity(), 0.4f, 1e-4);
    // The fade out starts from the current opacity at the same rate, 0.4 per 100 ms, so there is
    // no jump to full first.
    w.hide();
    w.tick(50000);
    EXPECT_NEAR(w.currentOpacity(), 0.2f, 1e-4);
    w.tick(50000);
    w.tick(1);
    EXPECT_EQ(w.currentOpacity(), 0.0f);
}

TEST(ViewerBarTest, ContentMapPlaceAndVisibleArea) {
    struct Case {
        float canvasW, canvasH, contentW, contentH;
        Rectangle map;
    };
    // The longer side is fitted to the map size and the map sits an edge margin in from the bottom
    // right corner. For 300 x 600 the scale is 200 / 600, giving 100 x 200 at x = 1200 - 70 - 100
    // = 1030 and y = 1920 - 70 - 200 = 1650. The 5000 x 1 content would be under 0.03 high, so the
    // height is held at 1.
    const Case cases[] = {
        {1200, 1920, 300, 600, {1030, 1650, 100, 200}},
        {1200, 1920, 600, 300, {930, 1750, 200, 100}},
        {800, 1280, 5000, 1, {620, 1232, 133, 1}},
    };
    for (const Case& c : cases) {
        ContentMap map(nullptr, false);
        map.setContentSize(c.contentW, c.contentH);
        map.updateLayout(c.canvasW, c.canvasH);
        EXPECT_EQ(map.getRect(), c.map) << c.contentW << "x" << c.contentH;
    }
    ContentMap map(nullptr, false);
    map.setContentSize(300, 600);
    map.updateLayout(1200, 1920);
    // Zoomed 8 times at offset (800, 1600): the view shows content (100, 200) to (250, 440).
    const Rectangle seen = map.visibleArea(800, 1600, 8.0);
    EXPECT_NEAR(seen.x, 1030 + 100.0f / 3.0f, 1e-3);
    EXPECT_NEAR(seen.y, 1650 + 200.0f / 3.0f, 1e-3);
    EXPECT_NEAR(seen.width, 50.0f, 1e-3);
    EXPECT_NEAR(seen.height, 80.0f, 1e-3);
    // Zoomed out, the area is cut to the map.
    EXPECT_EQ(map.visibleArea(0, 0, 1.0), map.getRect());
}

// The map takes its fill, frame and visible-area colours from the canvas's theme, with the
// white theme's colours when the canvas has none.
TEST(ViewerBarTest, ContentMapColoursComeFromTheTheme) {
    struct Case {
        eColorTheme theme;
        uint32_t fill, frame, area;
    };
    const Case cases[] = {
        {eColorThemeWhite, 0x99808285u, 0x99e6e7e8u, 0x99acaeb0u},
        {eColorThemeDark, 0x85808285u, 0x85474a4cu, 0x85a3aaadu},
        {eColorThemeNone, 0x99808285u, 0x99e6e7e8u, 0x99acaeb0u},
    };
    for (const Case& c : cases) {
        // Built without whiteCanvas, which would set the white theme first and blur the case with
        // no theme.
        auto canvas = std::make_unique<__CairoCanvas>(4, 4, kBufferRGB24, nullptr, 0);
        canvas->setColorTheme(ColorThemeFactory::getColorTheme(c.theme));
        EXPECT_EQ(contentMapFillColor(*canvas), c.fill) << c.theme;
        EXPECT_EQ(contentMapFrameColor(*canvas), c.frame) << c.theme;
        EXPECT_EQ(contentMapAreaColor(*canvas), c.area) << c.theme;
        // A canvas may have no theme, so the theme's own getters are compared only when there is
        // one.
        if (const auto theme = canvas->colorTheme()) {
            EXPECT_EQ(theme->getMapFillColor(), c.fill);
            EXPECT_EQ(theme->getMapFrameColor(), c.frame);
            EXPECT_EQ(theme->getMapAreaColor(), c.area);
        }
    }
}

TEST(ViewerBarTest, BackLinkStateRecordsAndClears) {
    BackLinkState state;
    EXPECT_FALSE(state.isActive());
    EXPECT_EQ(state.getValue(), 0);
    EXPECT_EQ(state.getReturnPosition().getElementID(), 0u);
    const qzsdk::Position back(42, qzsdk::ElementOffset::scalar(7));
    state.set(back, 3, true);
    ASSERT_TRUE(state.isActive());
    EXPECT_EQ(state.getReturnPosition(), back);
    EXPECT_EQ(state.getValue(), 3);
    const auto icon = state.getIcon();
    // A null icon has to stop the test here, since the following lines use it.
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isMirrored());
    // A second set() replaces the value and turns the existing icon in place, so the pointer held
    // from before sees the new direction.
    state.set(back, 1, false);
    EXPECT_EQ(state.getIcon(), icon) << "the icon is made once";
    EXPECT_FALSE(icon->isMirrored());

    auto canvas = whiteCanvas(100, 100);
    // With margin 5 the first rectangle covers x 15 to 55, which is why 16 has ink and 14 and 60
    // do not. The second runs from 50 back to 30, so it covers 25 to 55 once widened.
    state.drawHighlight(*canvas, {{20, 10, 30, 10}, {50, 40, -20, 10}}, 5);
    EXPECT_EQ(state.getMargin(), 5.0f);
    EXPECT_TRUE(inked(canvas->surface(), 16, 15)) << "widened by the margin";
    EXPECT_FALSE(inked(canvas->surface(), 14, 15));
    EXPECT_TRUE(inked(canvas->surface(), 26, 45)) << "a negative width is normalised";
    EXPECT_FALSE(inked(canvas->surface(), 60, 15));

    state.clear();
    EXPECT_FALSE(state.isActive());
    EXPECT_EQ(state.getValue(), 0);
    EXPECT_EQ(state.getIconPlacement().size, 0.0f);
    // A fresh canvas is needed because the first one already has ink at (30, 15).
    auto clean = whiteCanvas(100, 100);
    state.drawHighlight(*clean, {{20, 10, 30, 10}}, 5);
    EXPECT_FALSE(inked(clean->surface(), 30, 15)) << "nothing while inactive";
}

}  // namespace
}  // namespace qz
