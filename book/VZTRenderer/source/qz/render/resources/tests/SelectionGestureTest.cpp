// The selection gesture handler's paths: handles touched by long presses, multiple taps by
// option, the direct-selection source, edge zones and the view's scrolling.
#include <gtest/gtest.h>

#include "SelectionFixtures.h"
#include "qz/render/decorations/SelectionGestureHandler.h"
#include "qz/render/decorations/SelectionHandler.h"
#include "qz/render/settings/LayoutSettings.h"

namespace {

using qz::SelectionEvent;
using qz::SelectionGestureHandler;
using qz::SelectionHandler;
using selection_test::kFirstLine;
using selection_test::PageContext;

struct SelectionGestures : ::testing::Test {
    std::shared_ptr<PageContext> page = std::make_shared<PageContext>();
    std::shared_ptr<SelectionHandler> handler =
        std::make_shared<SelectionHandler>(page, 0x3F101010, 0.25f, SelectionHandler::kNormal);
    SelectionGestureHandler gestures{handler, 0.5f};
    std::shared_ptr<qz::LayoutSettings> settings = [] {
        auto s = std::make_shared<qz::LayoutSettings>();
        s->dpi = 100;
        return s;
    }();
    const float y = PageContext::lineY(kFirstLine);

    bool send(int32_t kind, float x, int32_t taps = 0, uint8_t source = 0) {
        SelectionEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.tapCount = taps;
        e.source = source;
        return gestures.handleGesture(e, settings);
    }
    std::string text() {
        const char* t = handler->getSelectedText();
        return t ? t : "(null)";
    }
};

TEST_F(SelectionGestures, MultipleTapsSelectOnlyWithTheirOptions) {
    struct Case {
        uint32_t options;
        int32_t taps;
        bool used;
        const char* text;
    };
    const Case cases[] = {
        {0x403, 2, false, ""},
        {0x413, 2, true, "beta"},
        {0x413, 3, false, ""},
        {0x423, 3, true, "alpha beta gamma"},
    };
    for (const Case& c : cases) {
        handler->clearSelection();
        handler->setOptions(c.options);
        EXPECT_EQ(send(SelectionEvent::kTap, 70, c.taps), c.used) << c.options << "/" << c.taps;
        EXPECT_EQ(text(), c.text);
        EXPECT_FALSE(handler->isSelecting());
    }
}

TEST_F(SelectionGestures, LongPressOnAHandleCountsOnlyAtLevelOneWithPanSelect) {
    handler->setSnapOptions(false);
    ASSERT_EQ(handler->setSelection(selection_test::at(kFirstLine, 7),
                                    selection_test::at(kFirstLine, 7), 0),
              1001);
    // A finger-down away from the handles is used and leaves the selection alone.
    EXPECT_TRUE(send(SelectionEvent::kFingerDown, 300));
    EXPECT_FALSE(gestures.isHandleTouched());
    EXPECT_EQ(text(), "beta");

    EXPECT_TRUE(send(SelectionEvent::kFingerDown, 100));  // the end handle
    EXPECT_TRUE(gestures.isHandleTouched());
    EXPECT_FALSE(send(SelectionEvent::kLongPress, 100));
    EXPECT_EQ(handler->getSelectionMode(), 0);
    EXPECT_TRUE(handler->isSelecting());  // the handle was grabbed
    handler->endSelection();

    handler->setSelectionLevel(1);
    handler->setOption(9, true);
    EXPECT_TRUE(send(SelectionEvent::kFingerDown, 100));
    EXPECT_TRUE(send(SelectionEvent::kLongPress, 100));
}

TEST_F(SelectionGestures, DirectSourceStartsAndEndsItsOwnSelection) {
    SelectionEvent press;
    press.kind = SelectionEvent::kPan;
    press.x = 70;
    press.y = y;
    EXPECT_FALSE(gestures.handleDirectGesture(press));  // source 0
    press.source = 1;
    EXPECT_TRUE(gestures.handleDirectGesture(press));
    EXPECT_EQ(handler->getSelectionMode(), 1);
    EXPECT_FALSE(gestures.handleDirectGesture(press));  // a gesture is running

    SelectionEvent end;
    end.kind = SelectionEvent::kDirectEnd;
    end.source = 1;
    EXPECT_TRUE(gestures.handleDirectGesture(end));
    EXPECT_FALSE(handler->isSelecting());
    EXPECT_EQ(text(), "beta");

    SelectionEvent tap;
    tap.kind = SelectionEvent::kClearingTap;
    tap.source = 1;
    tap.x = 130;
    tap.y = y;
    EXPECT_TRUE(gestures.handleDirectWordGesture(tap));
    EXPECT_EQ(text(), "gamma");
    tap.source = 0;
    EXPECT_FALSE(gestures.handleDirectWordGesture(tap));
}

TEST_F(SelectionGestures, EdgeZonesAndTheViewsScrolling) {
    qz::LayoutSettings s;
    s.dpi = 300;
    s.pageWidth.assign(1200);
    s.pageHeight.assign(1600);
    s.setMargin(qz::Margin::Left, 0.0, qz::SettingUnit::Pixels);
    s.setMargin(qz::Margin::Top, 0.0, qz::SettingUnit::Pixels);
    s.setMargin(qz::Margin::Right, 0.0, qz::SettingUnit::Pixels);
    s.setMargin(qz::Margin::Bottom, 0.0, qz::SettingUnit::Pixels);
    struct Case {
        float x, y;
        int32_t horizontal, vertical;
    };
    const Case cases[] = {{10, 800, 1, 0},  {600, 800, 0, 0},  {1100, 800, 2, 0},
                          {600, 100, 0, 2}, {600, 1500, 0, 1}, {10, 10, 1, 2}};
    for (const Case& c : cases) {
        const auto b = gestures.computeBorder(c.x, c.y, s);
        EXPECT_EQ(b.horizontal, c.horizontal) << c.x << "," << c.y;
        EXPECT_EQ(b.vertical, c.vertical) << c.x << "," << c.y;
    }

    // A drag inside a zone leaves the scrolling alone; outside it, it stops it.
    auto wide = std::make_shared<qz::LayoutSettings>(s);
    ASSERT_TRUE(send(SelectionEvent::kLongPress, 70));
    const int stops = page->scrollStops;
    SelectionEvent pan;
    pan.kind = SelectionEvent::kPan;
    pan.x = 70;
    pan.y = y;
    pan.dx = -65;
    pan.dy = 690;
    EXPECT_TRUE(gestures.handleGesture(pan, wide));
    EXPECT_EQ(gestures.getBorder().horizontal, 1);
    EXPECT_EQ(page->scrollStops, stops);
    pan.dx = 500;
    EXPECT_TRUE(gestures.handleGesture(pan, wide));
    EXPECT_EQ(page->scrollStops, stops + 1);
}

}  // namespace
