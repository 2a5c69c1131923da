// Chrome cases: roles, scopes and client parameters stashed until the page is ready.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <pagehost.h>

#include <string>
#include <vector>

#include "chrome_env.h"
#include "jsutils.h"

namespace {

class Cases : public ::testing::Test {
  protected:
    void SetUp() override {
        chrometest::verboseLog();
        ctx_ = JSGlobalContextCreateInGroup(pagehost_context_group(), nullptr);
        JSStringRef s =
            JSStringCreateWithUTF8CString("var got = []; function cb(t) { got.push(t); }; cb");
        callback_ = JSEvaluateScript(ctx_, s, nullptr, nullptr, 1, nullptr);
        JSStringRelease(s);
        setAppId(nullptr);
    }
    void TearDown() override {
        fluvanCaseMarkOutOfScope(0);
        fluvanCaseCleanOutOfScope();
        chrometest::keepChromeAlive();
        chrometest::pumpIdle();
        JSGlobalContextRelease(ctx_);
    }
    // Gives the case a page with a registered callback, as the bridge does.
    void attach(FluvanCase* c) {
        c->jsContext = ctx_;
        JSValueProtect(ctx_, callback_);
        c->clientParamsCallback = callback_;
    }
    std::vector<std::string> received() {
        JSStringRef s = JSStringCreateWithUTF8CString("got.join('|')");
        JSValueRef v = JSEvaluateScript(ctx_, s, nullptr, nullptr, 1, nullptr);
        JSStringRelease(s);
        JSStringRef t = JSValueToStringCopy(ctx_, v, nullptr);
        std::string out(JSStringGetMaximumUTF8CStringSize(t), '\0');
        out.resize(JSStringGetUTF8CString(t, out.data(), out.size()) - 1);
        JSStringRelease(t);
        std::vector<std::string> parts;
        size_t start = 0;
        while (!out.empty() && start <= out.size()) {
            size_t bar = out.find('|', start);
            if (bar == std::string::npos) bar = out.size();
            parts.push_back(out.substr(start, bar - start));
            start = bar + 1;
        }
        return parts;
    }
    JSGlobalContextRef ctx_ = nullptr;
    JSValueRef callback_ = nullptr;
};

TEST_F(Cases, RolesStayAndDismissalDependsOnRole) {
    struct Row {
        uint32_t role;
        int pending;
    } rows[] = {{1, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 0}, {7, 0}};
    for (const auto& r : rows) {
        std::string name = "role_case_" + std::to_string(r.role);
        FluvanCase* c = fluvanCaseGetOrCreate(name.c_str(), r.role);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->pendingDismissal, r.pending) << r.role;
        EXPECT_EQ(fluvanCaseGetOrCreate(name.c_str(), 99)->role, r.role);
    }
    EXPECT_EQ(fluvanCaseGetOrCreate("", 1), nullptr);
    EXPECT_EQ(fluvanCaseGetOrCreate(nullptr, 1), nullptr);
}

TEST_F(Cases, ScopeSweepRemovesMarkedRoles) {
    fluvanCaseGetOrCreate("bar_a", 3);
    fluvanCaseGetOrCreate("bar_b", 4);
    fluvanCaseMarkOutOfScope(3);
    fluvanCaseCleanOutOfScope();
    EXPECT_EQ(fluvanCaseGetByName("bar_a"), nullptr);
    EXPECT_NE(fluvanCaseGetByName("bar_b"), nullptr);
    fluvanCaseMarkOutOfScope(0);
    fluvanCaseCleanOutOfScope();
    EXPECT_EQ(fluvanCaseGetCount(), 0);
}

TEST_F(Cases, StashedParamsArriveOldestFirstThenNewOnes) {
    FluvanCase* c = fluvanCaseGetOrCreate("stash_case", 1);
    fluvanCaseUpdateClientParams(c, "{\"n\":1}", nullptr);
    fluvanCaseUpdateClientParams(c, "{\"n\":2}", nullptr);
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 2u);
    attach(c);
    fluvanCaseFlushPendingClientParams(c, 0);
    fluvanCaseUpdateClientParams(c, "{\"n\":3}", nullptr);
    EXPECT_EQ(received(), (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}));
    EXPECT_TRUE(g_queue_is_empty(c->pendingClientParams));
}

// A page's callback that, at the first text it hears, loses its place (its window object is
// cleared) while 64 more texts come for its case.
FluvanCase* s_crowdedCase = nullptr;
std::vector<std::string> s_crowdedHeard;

JSValueRef hearAndCrowd(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                        const JSValueRef arguments[], JSValueRef*) {
    char* text = count ? jsutilsGetAllocatedStringFromJsref(context, arguments[0]) : nullptr;
    s_crowdedHeard.emplace_back(text ? text : "");
    g_free(text);
    if (s_crowdedHeard.size() == 1) {
        JSValueUnprotect(context, s_crowdedCase->clientParamsCallback);
        s_crowdedCase->clientParamsCallback = nullptr;
        for (int i = 0; i < 64; ++i)
            fluvanCaseUpdateClientParams(s_crowdedCase, ("n" + std::to_string(i)).c_str(), nullptr);
    }
    return JSValueMakeUndefined(context);
}

// The text the page was hearing is heard once; the stash keeps the newest 64, oldest first.
TEST_F(Cases, StashCrowdedWhileThePageHearsATextKeepsTheNewest) {
    FluvanCase* c = fluvanCaseGetOrCreate("crowded_case", 1);
    for (const char* text : {"1", "2", "3"}) fluvanCaseUpdateClientParams(c, text, nullptr);
    s_crowdedCase = c;
    s_crowdedHeard.clear();
    c->jsContext = ctx_;
    c->clientParamsCallback = JSObjectMakeFunctionWithCallback(ctx_, nullptr, hearAndCrowd);
    JSValueProtect(ctx_, c->clientParamsCallback);
    fluvanCaseFlushPendingClientParams(c, 0);
    EXPECT_EQ(s_crowdedHeard, std::vector<std::string>{"1"});
    ASSERT_EQ(g_queue_get_length(c->pendingClientParams), 64u);
    auto* oldest =
        static_cast<FluvanPendingClientParams*>(g_queue_peek_tail(c->pendingClientParams));
    auto* newest =
        static_cast<FluvanPendingClientParams*>(g_queue_peek_head(c->pendingClientParams));
    EXPECT_STREQ(oldest->clientParams, "n0");
    EXPECT_STREQ(newest->clientParams, "n63");
}

TEST_F(Cases, ExpiredAndForeignEntriesAreDropped) {
    setAppId("app.one");
    FluvanCase* c = fluvanCaseGetOrCreate("expiry_case", 1);
    fluvanCaseUpdateClientParams(c, "old", nullptr);
    fluvanCaseUpdateClientParams(c, "fresh", nullptr);
    fluvanCaseUpdateClientParams(c, "mine", "app.one");
    fluvanCaseUpdateClientParams(c, "theirs", "app.two");
    // The oldest entry is made older than ten seconds; the next stays within them.
    auto* oldest =
        static_cast<FluvanPendingClientParams*>(g_queue_peek_tail(c->pendingClientParams));
    oldest->timestamp -= 10500;
    auto* second =
        static_cast<FluvanPendingClientParams*>(g_queue_peek_nth(c->pendingClientParams, 2));
    second->timestamp -= 9000;
    attach(c);
    fluvanCaseFlushPendingClientParams(c, 0);
    EXPECT_EQ(received(), (std::vector<std::string>{"fresh", "mine"}));
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 1u);  // kept: another application's
    fluvanCaseFlushPendingClientParams(c, 1);
    EXPECT_TRUE(g_queue_is_empty(c->pendingClientParams));
    setAppId(nullptr);
}

TEST_F(Cases, StashIsCappedKeepingTheNewest) {
    FluvanCase* c = fluvanCaseGetOrCreate("flood_case", 1);
    for (int i = 0; i < 500; ++i)
        fluvanCaseUpdateClientParams(c, std::to_string(i).c_str(), nullptr);
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 64u);
    auto* newest =
        static_cast<FluvanPendingClientParams*>(g_queue_peek_head(c->pendingClientParams));
    EXPECT_STREQ(newest->clientParams, "499");
}

TEST_F(Cases, PendingDismissalWithNothingStashedDismissesTheCase) {
    FluvanCase* c = fluvanCaseGetOrCreate("transient_case", 3);
    c->name = g_strdup("transient_case");
    attach(c);
    fluvanCaseFlushPendingClientParams(c, 0);
    g_free(c->name);
    c->name = nullptr;
    chrometest::pumpIdle();
    EXPECT_EQ(fluvanCaseGetByName("transient_case"), nullptr);
    EXPECT_FALSE(chrometest::logLinesWith("pending-fluvancase-delete").empty());
}

}  // namespace
