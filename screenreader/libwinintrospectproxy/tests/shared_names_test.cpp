// The proxy and the screen reader's widget library both export a function named getWidgetInfo,
// with different signatures: loaded into one process, each library still calls its own.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "srwidgets.h"  // the widget record only: srreadout.h declares the other getWidgetInfo
#include "zelmproxy.h"

// The widget library's parser table entry, seen only through a pointer here.
struct WidgetInfo;

namespace {

template <typename F>
F symbolOf(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

TEST(SharedNames, TheWidgetLibraryKeepsItsOwnWidgetInfo) {
    // The proxy is already in this process; the widget library comes after it, as a program
    // that uses the proxy would load the screen reader's libraries.
    ASSERT_NE(reinterpret_cast<void*>(&getWidgetInfo), nullptr);
    void* widgets = dlopen(SRWIDGETS_LIB, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(widgets, nullptr) << dlerror();
    auto registerParsers = symbolOf<void (*)()>(widgets, "registerWidgetParsers");
    auto deregisterParsers = symbolOf<void (*)()>(widgets, "deregisterWidgetParser");
    auto isContainer = symbolOf<int (*)(const AccessibleWidget*)>(widgets, "isContainerWidget");
    auto infoOf = symbolOf<WidgetInfo* (*)(const AccessibleWidget*)>(widgets, "getWidgetInfo");
    ASSERT_TRUE(registerParsers && deregisterParsers && isContainer && infoOf);
    registerParsers();
    AccessibleWidget panel{};
    panel.name = const_cast<char*>("panel");
    panel.a11yData = cJSON_Parse(R"({"aria-role":"panel"})");
    EXPECT_NE(infoOf(&panel), nullptr);
    EXPECT_EQ(isContainer(&panel), 1);  // inside the library: its own lookup, not the proxy's
    cJSON_Delete(panel.a11yData);
    deregisterParsers();
    // The proxy's own function answers as the proxy (not started: nothing).
    EXPECT_EQ(getWidgetInfo("com.vexo33.web", "x", 1), nullptr);
    dlclose(widgets);
}

}  // namespace
