// The selection handler over a small page: a gesture through the gesture handler, handles,
// word steps, area selections, options, snapshots and transient highlighting.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "SelectionFixtures.h"
#include "qz/render/decorations/SelectionGestureHandler.h"
#include "qz/render/decorations/SelectionHandler.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/settings/LayoutSettings.h"

namespace {

using qz::Rectangle;
using qz::SelectionEvent;
using qz::SelectionHandler;
using selection_test::at;
using selection_test::kFirstLine;
using selection_test::kImage;
using selection_test::kSecondLine;
using selection_test::PageContext;

struct SelectionPage : ::testing::Test {
    std::shared_ptr<PageContext> page = std::make_shared<PageContext>();
    std::shared_ptr<SelectionHandler> handler =
        std::make_shared<SelectionHandler>(page, 0x3F101010, 0.25f, SelectionHandler::kNormal);
    selection_test::RecordingListener listener;

    void SetUp() override { handler->setSelectionListener(&listener); }

    std::string range() {
        qzsdk::Position s, e;
        if (handler->getSelectionRange(s, e) != 1001) return "none";
        return std::to_string(s.getElementID()) + ":" +
               std::to_string(s.getElementOffset().value()) + "-" +
               std::to_string(e.getElementID()) + ":" +
               std::to_string(e.getElementOffset().value());
    }
    std::vector<Rectangle> screenRects() {
        const Rectangle* rects = nullptr;
        const int n = handler->getSelectionRects(&rects);
        return std::vector<Rectangle>(rects, rects + n);
    }
    static SelectionEvent event(int32_t kind, float x, float y) {
        SelectionEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        return e;
    }
    static SelectionEvent pan(float x, float y, float toX, float toY) {
        SelectionEvent e = event(SelectionEvent::kPan, x, y);
        e.dx = toX - x;
        e.dy = toY - y;
        return e;
    }
};

bool sameRect(const Rectangle& a, const Rectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Long press on "beta", pan to "gamma", lift; then drag the end handle to "delta" and the
// start handle back to "alpha".
TEST_F(SelectionPage, GestureSequenceSelectsAndDragsHandles) {
    qz::SelectionGestureHandler gestures(handler, 0.5f);
    auto settings = std::make_shared<qz::LayoutSettings>();
    settings->dpi = 100;
    const float line0 = PageContext::lineY(kFirstLine);
    const float line1 = PageContext::lineY(kSecondLine);

    EXPECT_TRUE(gestures.handleGesture(event(SelectionEvent::kLongPress, 70, line0), settings));
    EXPECT_TRUE(handler->isStarting());
    EXPECT_EQ(range(), "100:6-100:9");
    EXPECT_STREQ(handler->getSelectedText(), "beta");

    EXPECT_TRUE(gestures.handleGesture(pan(70, line0, 125, line0), settings));
    EXPECT_EQ(range(), "100:6-100:15");
    EXPECT_TRUE(handler->needsRedraw());
    EXPECT_TRUE(gestures.handleGesture(event(7, 125, line0), settings));
    EXPECT_FALSE(handler->isSelecting());
    EXPECT_STREQ(handler->getSelectedText(), "beta gamma");
    auto rects = screenRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(sameRect(rects[0], Rectangle{60, 100, 100, 20}));
    handler->markDrawn();
    EXPECT_FALSE(handler->needsRedraw());

    // The end handle sits at the right edge of "gamma".
    EXPECT_TRUE(gestures.handleGesture(event(SelectionEvent::kFingerDown, 160, line0), settings));
    EXPECT_TRUE(gestures.isHandleTouched());
    EXPECT_TRUE(gestures.handleGesture(pan(160, line0, 20, line1), settings));
    // Without graphical highlights a dragged handle is not snapped to words (option 1).
    EXPECT_EQ(range(), "100:6-200:2");
    EXPECT_TRUE(gestures.handleGesture(event(7, 20, line1), settings));
    EXPECT_STREQ(handler->getSelectedText(), "beta gamma del");
    rects = screenRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_TRUE(sameRect(rects[0], Rectangle{60, 100, 100, 20}));
    EXPECT_TRUE(sameRect(rects[1], Rectangle{0, 130, 30, 20}));

    // The start handle sits at the left edge of "beta"; dragging it before "alpha".
    EXPECT_TRUE(gestures.handleGesture(event(SelectionEvent::kFingerDown, 58, line0), settings));
    EXPECT_TRUE(gestures.handleGesture(pan(58, line0, 2, line0), settings));
    EXPECT_FALSE(handler->isForward());
    EXPECT_TRUE(gestures.handleGesture(event(7, 2, line0), settings));
    EXPECT_EQ(range(), "100:0-200:2");
    EXPECT_STREQ(handler->getSelectedText(), "alpha beta gamma del");
    EXPECT_EQ(listener.calls, "sufsufsuf");

    // A single tap while a selection exists is used and changes nothing; a clearing tap clears.
    EXPECT_TRUE(gestures.handleGesture(
        [] {
            SelectionEvent e = event(SelectionEvent::kTap, 300, 300);
            e.tapCount = 1;
            return e;
        }(),
        settings));
    EXPECT_EQ(range(), "100:0-200:2");
    EXPECT_TRUE(gestures.handleGesture(event(SelectionEvent::kClearingTap, 300, 300), settings));
    EXPECT_EQ(range(), "none");
    EXPECT_STREQ(handler->getSelectedText(), "");
}

TEST_F(SelectionPage, GestureStatesRefuseWrongOrder) {
    const float y = PageContext::lineY(kFirstLine);
    EXPECT_EQ(handler->endSelection(), 1005);
    EXPECT_EQ(handler->updateSelection(10, y, 0), 1005);
    ASSERT_EQ(handler->startSelection(10, y, 0), 1001);
    EXPECT_EQ(handler->startSelection(70, y, 0), 1005);
    EXPECT_EQ(range(), "100:0-100:4");
    EXPECT_EQ(handler->adjustSelection(0, 0), 1018);
    EXPECT_EQ(handler->endSelection(), 1001);

    page->rendered = false;
    EXPECT_EQ(handler->startSelection(10, y, 0), 1002);
    page->rendered = true;
    handler->setSelectionLevel(0);
    EXPECT_EQ(handler->startSelection(10, y, 0), 1002);
}

TEST_F(SelectionPage, AdjustSelectionStepsByWords) {
    // Without graphical highlights set positions are taken as they are (option 0).
    ASSERT_EQ(handler->setSelection(at(kFirstLine, 7), at(kFirstLine, 8), 0), 1001);
    EXPECT_EQ(range(), "100:7-100:8");
    handler->setSnapOptions(false);
    ASSERT_EQ(handler->setSelection(at(kFirstLine, 7), at(kFirstLine, 7), 0), 1001);
    EXPECT_EQ(range(), "100:6-100:9");
    EXPECT_EQ(handler->adjustSelection(0, 0), 1005);  // the start would pass the end
    EXPECT_EQ(range(), "100:6-100:9");
    EXPECT_EQ(handler->adjustSelection(1, 0), 1001);
    EXPECT_EQ(range(), "100:6-100:15");
    EXPECT_EQ(handler->adjustSelection(0, 1), 1001);
    EXPECT_EQ(range(), "100:0-100:15");
    EXPECT_EQ(handler->adjustSelection(1, 1), 1001);
    EXPECT_EQ(range(), "100:0-100:9");
    handler->clearSelection();
    EXPECT_EQ(handler->adjustSelection(1, 0), 1019);
}

TEST_F(SelectionPage, HandleKindsFollowWritingDirection) {
    struct Case {
        const char* mode;
        int direction;
        bool tcy;
        qz::HandleKind start;
        qz::HandleKind end;
    };
    using K = qz::HandleKind;
    const Case cases[] = {
        {"horizontal_tb", 0, false, K::Horizontal_TB_LTR_StartHandle,
         K::Horizontal_TB_LTR_EndHandle},
        {"horizontal_tb", 1, false, K::Horizontal_TB_RTL_StartHandle,
         K::Horizontal_TB_RTL_EndHandle},
        {"vertical_lr", 0, false, K::Vertical_LTR_StartHandle, K::Vertical_LTR_EndHandle},
        {"vertical_rl", 0, false, K::Vertical_RTL_StartHandle, K::Vertical_RTL_EndHandle},
        {"horizontal_tb", 0, true, K::Vertical_RTL_StartHandle, K::Vertical_RTL_EndHandle},
    };
    for (const Case& c : cases) {
        page->writingModes[kFirstLine] = c.mode;
        page->directions[kFirstLine] = c.direction;
        page->horizontalInVertical.clear();
        if (c.tcy) page->horizontalInVertical.insert(kFirstLine);
        EXPECT_EQ(handler->handleKindAt(at(kFirstLine, 3), true), c.start) << c.mode;
        EXPECT_EQ(handler->handleKindAt(at(kFirstLine, 3), false), c.end) << c.mode;
    }
    // An end off the page has no handle, and touches near it never hit.
    page->writingModes.clear();
    page->directions.clear();
    page->horizontalInVertical.clear();
    page->offPage.insert(kSecondLine);
    ASSERT_EQ(handler->setSelection(at(kFirstLine, 0), at(kSecondLine, 0), 0), 1001);
    EXPECT_EQ(handler->handleKindAt(at(kSecondLine, 0), false), K::None);
    EXPECT_EQ(handler->hitTestHandles(50, PageContext::lineY(kSecondLine)), 0);
    EXPECT_EQ(handler->hitTestHandles(0, PageContext::lineY(kFirstLine)),
              SelectionHandler::kStartHandle);
}

TEST_F(SelectionPage, HandleIconsAndTheMoveFromFingerToText) {
    page->darkBackground = true;
    page->withIcons = true;
    handler->onColorThemeChanged();
    handler->setSnapOptions(false);
    ASSERT_EQ(handler->setSelection(at(kFirstLine, 7), at(kFirstLine, 7), 0), 1001);
    struct IconCase {
        int32_t target;
        uint32_t icon;
    };
    for (const IconCase c : {IconCase{1, 19}, IconCase{4, 19}, IconCase{5, 20}, IconCase{6, 21},
                             IconCase{0, 29}, IconCase{9, 29}})
        EXPECT_EQ(handler->iconForDragTarget(c.target), c.icon) << c.target;

    // Only a drag that began on a handle is moved; the icon, scaled by dpi / 240, is 16.7
    // pixels square and its reference point lies 12.5 pixels above its grip.
    EXPECT_EQ(handler->handleAnchorPoint(100, 100, 20, false), (qz::Point{100, 100}));
    handler->hitTestHandles(0, 0);
    EXPECT_EQ(handler->handleAnchorPoint(100, 100, 20, false), (qz::Point{100, 87.5f}));
    EXPECT_EQ(handler->handleAnchorPoint(100, 100, 20, true), (qz::Point{100, 112.5f}));
    EXPECT_EQ(handler->handleAnchorPoint(100, 100, SelectionHandler::kNoIcon, false),
              (qz::Point{100, 100}));
}

TEST_F(SelectionPage, HorizontalInVerticalRunSnapsAsOneWordUnlessOption11) {
    page->horizontalInVertical.insert(kFirstLine);
    handler->setSnapOptions(false);
    ASSERT_EQ(handler->setSelection(at(kFirstLine, 7), at(kFirstLine, 7), 0), 1001);
    EXPECT_EQ(range(), "100:0-100:15");
    handler->setOption(11, true);
    ASSERT_EQ(handler->setSelection(at(kFirstLine, 7), at(kFirstLine, 7), 0), 1001);
    EXPECT_EQ(range(), "100:6-100:9");
}

TEST_F(SelectionPage, AreaSelectionGrowsAndMovesCorners) {
    // At level 1 an image hit is refused and the anchors stay as they were.
    handler->setSelectionLevel(1);
    EXPECT_EQ(handler->startSelection(100, 300, 0), 1020);
    EXPECT_FALSE(handler->isAreaSelection());
    EXPECT_EQ(range(), "none");

    handler->setSelectionLevel(3);
    ASSERT_EQ(handler->startSelection(100, 300, 0), 1001);
    EXPECT_TRUE(handler->isAreaSelection());
    EXPECT_STREQ(handler->getSelectedText(), "");
    // A touch that did not move grows to 1.5 by 2 inches around its point, cut at the image.
    ASSERT_EQ(handler->endSelection(), 1001);
    auto rects = screenRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].x, 25.0f, 0.01f);
    EXPECT_NEAR(rects[0].width, 150.0f, 0.01f);
    EXPECT_NEAR(rects[0].y, 200.0f, 0.01f);
    EXPECT_NEAR(rects[0].height, 200.0f, 0.01f);

    // Drag the bottom-right corner in; a moved area keeps a quarter inch at least.
    ASSERT_EQ(handler->grabHandle(175, 400, 0), 1001);
    ASSERT_EQ(handler->updateSelection(30, 205, 0), 1001);
    ASSERT_EQ(handler->endSelection(), 1001);
    rects = screenRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].x, 15.0f, 0.01f);
    EXPECT_NEAR(rects[0].width, 25.0f, 0.01f);
    EXPECT_NEAR(rects[0].y, 200.0f, 0.01f);
    EXPECT_NEAR(rects[0].height, 25.0f, 0.01f);
    EXPECT_EQ(handler->adjustSelection(0, 0), 1020);
    // A double tap on an image is no word.
    handler->clearSelection();
    EXPECT_EQ(handler->selectWordAt(100, 300), 1002);
}

// A moved area on a wide page fitted into a pan-and-zoom component keeps the quarter inch
// scaled by the page width over the side the image is fitted to: the page height when the
// image is at least as wide (by the whole ratio of the page), else the page width times the
// image's ratio. Pages that are not wider, and pages without a component, keep 25 pixels. The
// minimum is measured on the image as the page's pan and zoom shows it: at twice the size the
// area keeps half as much of the picture.
TEST_F(SelectionPage, AMovedAreaOnAWideComponentPageGrowsByItsFit) {
    const struct {
        qz::Rectangle page;
        qz::Rectangle image;
        float zoom;
        float side;
    } cases[] = {
        {{}, {}, 1.0f, 25.0f},                              // no component
        {{0, 0, 600, 800}, {0, 0, 200, 100}, 1.0f, 25.0f},  // not wider than high
        {{0, 0, 1200, 800}, {0, 0, 200, 100}, 1.0f, 37.5f}, // fitted to the height: 1200 / 800
        {{0, 0, 1600, 800}, {0, 0, 100, 200}, 1.0f, 50.0f}, // ratio 1/2 < 2: 1600 / (1600 / 2)
        {{}, {}, 2.0f, 12.5f},                              // the image shown at twice its size
    };
    handler->setSelectionLevel(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.width);
        page->componentPage = c.page;
        page->componentImage = c.image;
        page->componentZoom = c.zoom;
        handler->clearSelection();
        ASSERT_EQ(handler->startSelection(100, 300, 0), 1001);
        ASSERT_EQ(handler->endSelection(), 1001);
        ASSERT_EQ(handler->grabHandle(175, 400, 0), 1001);
        ASSERT_EQ(handler->updateSelection(30, 205, 0), 1001);
        ASSERT_EQ(handler->endSelection(), 1001);
        const auto rects = screenRects();
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_NEAR(rects[0].width, c.side, 0.01f);
        EXPECT_NEAR(rects[0].height, c.side, 0.01f);
    }
}

TEST_F(SelectionPage, OptionsOutOfRangeThrowAndMaskedBitsStayOut) {
    EXPECT_EQ(handler->getOptions(), 0x403u);
    try {
        handler->setOption(12, true);
        FAIL() << "bit 12 accepted";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("bitset::set"), std::string::npos);
    }
    EXPECT_EQ(handler->getOptions(), 0x403u);
    handler->setOptions(0xFFFFFFFFu);
    EXPECT_EQ(handler->getOptions(), 0xFFFu);
    handler->setSnapOptions(false);
    EXPECT_EQ(handler->getOptions(), 0xFFCu);
}

TEST_F(SelectionPage, SnapshotsPublishOnlyVisibleChanges) {
    handler->setSnapOptions(false);
    ASSERT_EQ(handler->setSelection(at(kFirstLine, 0), at(kSecondLine, 0), 0), 1001);
    EXPECT_TRUE(handler->needsRedraw());
    handler->markDrawn();
    EXPECT_FALSE(handler->needsRedraw());
    handler->refresh(false);  // nothing changed
    EXPECT_FALSE(handler->needsRedraw());
    handler->setSelectionStyle(true, 0, 0x3F202020, 0.0f, 0);  // the fill alone
    EXPECT_TRUE(handler->needsRedraw());
    handler->markDrawn();

    // Strips are made once, along the rectangles' bottom edges.
    handler->setUnderlineStyle(true, 0, 0x3F202020, 2.0f);
    handler->setUnderlineStyle(true, 0, 0x3F202020, 2.0f);
    auto rects = screenRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_TRUE(sameRect(rects[0], Rectangle{0, 120, 160, 2}));
    EXPECT_TRUE(sameRect(rects[1], Rectangle{0, 150, 50, 2}));
    handler->refresh(true);
    EXPECT_TRUE(sameRect(screenRects()[0], Rectangle{0, 120, 160, 2}));

    // Screen rectangles follow the page's transform.
    page->shiftX = 40.0;
    handler->setSelectionStyle(true, 0, 0x3F202020, 0.0f, 0);
    EXPECT_TRUE(sameRect(screenRects()[0], Rectangle{40, 100, 160, 20}));
}

TEST(SelectionSnapshotRecord, StripsAndComparison) {
    qz::SelectionSnapshot a;
    a.rects = {{10, 50, 30, -20}};
    qz::SelectionSnapshot b = a;
    b.rects = {{40, 30, -30, 20}};
    EXPECT_TRUE(a.looksLike(b));  // the same ranges
    b.fillColor = 1;
    EXPECT_FALSE(a.looksLike(b));
    a.underlineWeight = 3;
    a.toUnderlineStrips();  // a negative height: the strip's top is y
    EXPECT_EQ(a.rects[0].y, 50);
    EXPECT_EQ(a.rects[0].height, 3);
    EXPECT_EQ(a.underlineMode, 1);
}

TEST_F(SelectionPage, TransientHighlightLeavesThePageAsBefore) {
    SelectionHandler highlighter(page, 0x3F101010, 0.0f, SelectionHandler::kTransient);
    const Rectangle* rects = nullptr;
    ASSERT_EQ(highlighter.getSelectionRects(&rects), 0);
    EXPECT_FALSE(highlighter.needsRedraw());

    qzsdk::__PositionSet set;
    set.add(qzsdk::PositionRange(at(kFirstLine, 6), qzsdk::ElementOffset::scalar(4)));
    set.add(qzsdk::PositionRange(at(kSecondLine, 0), qzsdk::ElementOffset::scalar(5)));
    ASSERT_EQ(highlighter.highlightPositions(set), 1001);
    EXPECT_TRUE(highlighter.needsRedraw());
    ASSERT_EQ(highlighter.getSelectionRects(&rects), 2);
    EXPECT_TRUE(sameRect(rects[0], Rectangle{60, 100, 40, 20}));
    highlighter.markDrawn();

    ASSERT_EQ(highlighter.clearHighlight(), 1001);
    EXPECT_TRUE(highlighter.needsRedraw());
    EXPECT_EQ(highlighter.getSelectionRects(&rects), 0);
    EXPECT_FALSE(highlighter.hasSelection());
    highlighter.markDrawn();
    EXPECT_FALSE(highlighter.needsRedraw());
    // An empty set publishes a highlight without rectangles; the main selection never moved.
    ASSERT_EQ(highlighter.highlightPositions(qzsdk::__PositionSet()), 1001);
    EXPECT_EQ(highlighter.getSelectionRects(&rects), 0);
    EXPECT_EQ(range(), "none");
}

TEST_F(SelectionPage, PageTurnKeepsOrClearsARunningGesture) {
    const float y = PageContext::lineY(kFirstLine);
    ASSERT_EQ(handler->startSelection(70, y, 0), 1001);
    ASSERT_EQ(page->navigation.size(), 1u);
    page->navigation[0]->onTurnedForward(qz::DocumentPage(), qz::DocumentPage());
    EXPECT_TRUE(handler->isSelecting());
    EXPECT_EQ(range(), "100:6-100:9");

    page->multipageValue = "disabled";
    handler->resetForDocChange();
    page->navigation[0]->onTurnedForward(qz::DocumentPage(), qz::DocumentPage());
    EXPECT_FALSE(handler->isSelecting());
    EXPECT_EQ(range(), "none");
}

TEST(SelectionHandlerWithoutWords, SelectedTextIsNullNotACrash) {
    auto page = std::make_shared<PageContext>();
    page->wordsAvailable = false;
    SelectionHandler handler(page, 0x3F101010, 0.25f, SelectionHandler::kNormal);
    ASSERT_EQ(handler.startSelection(70, PageContext::lineY(kFirstLine), 0), 1001);
    EXPECT_EQ(handler.getSelectedText(), nullptr);
    EXPECT_EQ(handler.adjustSelection(0, 0), 1018);
    ASSERT_EQ(handler.endSelection(), 1001);
    EXPECT_EQ(handler.adjustSelection(1, 0), 1005);
}

}  // namespace
