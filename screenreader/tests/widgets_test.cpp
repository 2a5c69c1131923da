// Accessible widget records: labels, ancestors, synthetic widgets and copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "sr_test_host.h"
#include "srwidgets.h"

namespace {

using srtest::makeWidget;

class SrWidgetModel : public ::testing::Test {
  protected:
    void TearDown() override { srtest::resetController(); }
    static AccessibleWidget* add(AccessibleWidget* w) {
        srtest::addAccessible(w);
        return w;
    }
    static AccessibleWidget* addContainer(AccessibleWidget* w) {
        srtest::addContainer(w);
        return w;
    }
};

TEST_F(SrWidgetModel, LabelsFallBackFromAriaLabelToValueToName) {
    AccessibleWidget* plain = add(makeWidget("plain", nullptr));
    EXPECT_STREQ(getWidgetLabel(plain), "plain");
    plain->value = strdup("Plain value");
    EXPECT_STREQ(getWidgetLabel(plain), "Plain value");
    AccessibleWidget* labelled = add(makeWidget("field", R"({"aria-labelledby":"caption"})"));
    add(makeWidget("caption", R"({"aria-label":"User name"})"));
    EXPECT_STREQ(getLabelFromWidget(labelled), "User name");
    EXPECT_EQ(parseLabelledBy(plain), nullptr);
}

TEST_F(SrWidgetModel, DescribedByAddsOnlyExistingWidgets) {
    AccessibleWidget* w = add(makeWidget("w", R"({"aria-describedby":["missing","hint"]})"));
    add(makeWidget("hint", R"({"aria-label":"Tap twice"})"));
    GList* texts = nullptr;
    parseDescribedBy(w, &texts);
    ASSERT_EQ(g_list_length(texts), 1u);
    EXPECT_STREQ(static_cast<const char*>(texts->data), "Tap twice");
    g_list_free_full(texts, free);
}

TEST_F(SrWidgetModel, AncestorWalksStopAtLoops) {
    AccessibleWidget* self = add(makeWidget("list", R"({"scroll-extent-left-pct":10})"));
    EXPECT_EQ(getScrollParent(self), self);
    AccessibleWidget* item = add(makeWidget("item", R"({"parent":"panel"})"));
    AccessibleWidget* panel = addContainer(makeWidget("panel", R"({"parent":"item"})"));
    EXPECT_EQ(getParentWidget(item), panel);
    EXPECT_EQ(getScrollParent(item), nullptr);
    EXPECT_EQ(getPaginatedWidget(item), nullptr);
    addContainer(
        makeWidget("meta", R"({"aria-role":"view-metadata","Is_Next_Page_Available":true})"));
    EXPECT_STREQ(getPaginatedWidget(item)->name, "meta");
    EXPECT_STREQ(getViewMetadataWidget()->name, "meta");
}

TEST_F(SrWidgetModel, ScrollParentWhileListsAreBuilt) {
    AccessibleWidget* list1[] = {makeWidget("row", R"({"parent":"scroller"})")};
    AccessibleWidget* list2[] = {makeWidget("scroller", R"({"scroll-extent-top-pct":0})")};
    EXPECT_EQ(getScrollParentInLists(list1[0], list1, 1, list2, 1), list2[0]);
    freeAccessibleWidget(list1[0]);
    freeAccessibleWidget(list2[0]);
}

TEST_F(SrWidgetModel, FocusedTextBoxOnlyWhileActive) {
    add(makeWidget("name", R"({"aria-role":"textbox","aria-editing":true})"));
    EXPECT_STREQ(getTextBoxWidgetWithFocus()->name, "name");
    srtest::setStatus(1);
    EXPECT_EQ(getTextBoxWidgetWithFocus(), nullptr);
}

TEST_F(SrWidgetModel, ExitWidgetSitsOutsideTheTapAwayDialog) {
    ZELMWindowList windows{};
    windows.windows = static_cast<ZELMWindow**>(calloc(1, sizeof(ZELMWindow*)));
    windows.windows[windows.count++] =
        srtest::makeWindow("L:D_N:menu_CD:1_M:dismissible", "D", 5, 100, 300, 400, 200);
    AccessibleWidget* exitWidget = createExitWidget(&windows);
    ASSERT_NE(exitWidget, nullptr);
    EXPECT_EQ((std::vector<int>{exitWidget->x, exitWidget->y, exitWidget->width, exitWidget->height,
                                exitWidget->centerX, exitWidget->centerY}),
              (std::vector<int>{300, 295, 2, 2, 301, 296}));
    EXPECT_EQ(exitWidget->windowId, 0xffffffffu);
    EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetObjectItem(exitWidget->a11yData, "actionMap"), "tap")
                     ->valuestring,
                 "default.action.tap");
    freeAccessibleWidget(exitWidget);
    windows.windows[0]->x = 0;
    windows.windows[0]->y = 0;
    windows.windows[0]->width = 600;
    windows.windows[0]->height = 800;
    exitWidget = createExitWidget(&windows);
    EXPECT_EQ(
        (std::vector<int>{exitWidget->x, exitWidget->y, exitWidget->centerX, exitWidget->centerY}),
        (std::vector<int>{0, 0, 1, 1}));
    freeAccessibleWidget(exitWidget);
    deleteZELMWindows(&windows);
    EXPECT_EQ(createExitWidget(nullptr), nullptr);
}

TEST_F(SrWidgetModel, FallbackWidgetCoversTheScreen) {
    AccessibleWidget* w = createFallbackWidget();
    EXPECT_EQ((std::vector<int>{w->x, w->y, w->width, w->height, w->centerX, w->centerY}),
              (std::vector<int>{0, 0, 600, 800, 300, 400}));
    EXPECT_EQ(isRoleMatchingWith(w, "Fallback"), 1);
    EXPECT_EQ(shouldHighlightWidget(w), 1);
    AccessibleWidget* marked = nullptr;
    markWidget(&marked, w);
    EXPECT_NE(marked, w);
    EXPECT_STREQ(marked->name, "Fallback");
    clearMarkedWidget(&marked);
    EXPECT_EQ(marked, nullptr);
    freeAccessibleWidget(w);
}

TEST_F(SrWidgetModel, ResizeCompactsBeforeShrinking) {
    auto** array = static_cast<AccessibleWidget**>(calloc(3, sizeof(AccessibleWidget*)));
    array[0] = nullptr;
    array[1] = makeWidget("b", nullptr);
    array[2] = makeWidget("c", nullptr);
    EXPECT_EQ(resizeAccessibleWidget(&array, 2, 3), 1);
    EXPECT_STREQ(array[0]->name, "b");
    EXPECT_STREQ(array[1]->name, "c");
    freeAccessibleWidget(array[0]);
    freeAccessibleWidget(array[1]);
    free(array);
}

}  // namespace
