// The screen widget controller: flow order, merging, and a screen change from resume to damage.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "TestSkip.h"
#include "TestWaitGlib.h"
#include "sr_test_host.h"
#include "srearcons.h"
#include "srfocus.h"
#include "srhost.h"
#include "srreadout.h"
#include "srspeech.h"
#include "srviewheader.h"

namespace {

using srtest::makeWidget;

std::string names(AccessibleWidget** widgets, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += widgets[i]->name;
    return out;
}

TEST(SrFlowOrder, FlowToMovesTargetsBehindTheirSource) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> widgets;  // name, flows to
        const char* order;
    } cases[] = {
        {{{"A", nullptr}, {"B", nullptr}, {"C", nullptr}, {"D", "B"}}, "ACDB"},
        {{{"A", "C"}, {"B", nullptr}, {"C", "D"}, {"D", nullptr}}, "ACDB"},
        {{{"A", "B"}, {"B", "A"}}, "AB"},
        {{{"A", "A"}, {"B", nullptr}}, "AB"},
        {{{"A", "B"}, {"B", nullptr}, {"C", nullptr}}, "ABC"},
        {{{"A", "X"}, {"B", nullptr}}, "AB"},
        {{{"A", nullptr}, {"B", nullptr}}, "AB"},
    };
    for (const Case& c : cases) {
        std::vector<AccessibleWidget*> widgets;
        for (auto [name, to] : c.widgets) {
            std::string a11y = to ? std::string(R"({"aria-flowto":")") + to + "\"}" : "{}";
            widgets.push_back(makeWidget(name, a11y.c_str()));
        }
        AccessibleWidgetList list{widgets.data(), static_cast<int>(widgets.size())};
        orderByFlowTo(&list);
        EXPECT_EQ(names(list.widgets, list.count), c.order);
        for (auto* w : widgets) freeAccessibleWidget(w);
    }
    orderByFlowTo(nullptr);
}

TEST(SrControllerLists, MergeKeepsPositionOrderAndTheExitWidgetLast) {
    srtest::resetController();
    srtest::addAccessible(makeWidget("top", nullptr, 0, 10));
    srtest::addAccessible(makeWidget("Exit-widget", nullptr, 0, 0));
    AccessibleWidget* fresh[] = {makeWidget("mid", nullptr, 0, 10),
                                 makeWidget("low", nullptr, 5, 500),
                                 makeWidget("first", nullptr, 0, 1)};
    AccessibleWidgetList list{fresh, 3};
    sortWidgets(&list);
    mergeWidgets(&list);
    ScreenReaderInfo* info = getScreenReaderInfo();
    EXPECT_EQ(names(info->accessibleWidgets, info->accessibleCount), "firstmidtoplowExit-widget");
    srtest::resetController();
}

TEST(SrControllerLists, MoreThanTheLimitIsTruncated) {
    srtest::resetController();
    std::vector<AccessibleWidget*> many;
    for (int i = 0; i < 1200; ++i) many.push_back(makeWidget("w", nullptr, 0, i));
    AccessibleWidgetList list{many.data(), 1200};
    mergeWidgets(&list);
    EXPECT_EQ(getScreenReaderInfo()->accessibleCount, SR_MAX_WIDGETS);
    srtest::resetController();
}

TEST(SrControllerLists, MoveStopsAtTheDestinationsCapacity) {
    std::vector<AccessibleWidget*> slots(SR_WIDGET_CAPACITY, nullptr);
    AccessibleWidgetList destination{slots.data(), SR_WIDGET_CAPACITY - 2};
    AccessibleWidget* fresh[] = {makeWidget("a", nullptr, 0, 1), makeWidget("b", nullptr, 0, 2),
                                 makeWidget("c", nullptr, 0, 3)};
    AccessibleWidgetList source{fresh, 3};
    moveWidgets(&destination, &source);  // "c" does not fit: it is freed, not written past the end
    EXPECT_EQ(destination.count, SR_WIDGET_CAPACITY);
    EXPECT_EQ(names(slots.data() + SR_WIDGET_CAPACITY - 2, 2), "ab");
    EXPECT_EQ(source.count, 0);
    for (int i = SR_WIDGET_CAPACITY - 2; i < SR_WIDGET_CAPACITY; ++i) freeAccessibleWidget(slots[i]);
}

// Window owners answering "uiQueryHash" at once with the widgets the test gives them.
class Owner {
  public:
    Owner(const char* service, std::string widgets) : peer_(service), widgets_(std::move(widgets)) {
        peer_.answerHash("uiQueryHash",
                         [this](SipcHasharrayHandleStruct* in, SipcHasharrayHandleStruct* out) {
                             ++queries;
                             const char* rs = nullptr;
                             SipcHasharrayGetString(in, 0, "requestString", &rs);
                             int idx = 0;
                             SipcHasharrayAddHash(out, &idx);
                             SipcHasharrayPutString(out, 0, "requestString", rs);
                             std::string value = R"({"all_widget_properties":)" + widgets_ + "}";
                             SipcHasharrayPutString(out, 0, "value", value.c_str());
                             return sipcErrNone;
                         });
    }
    void setWidgets(std::string widgets) { widgets_ = std::move(widgets); }
    int queries = 0;

  private:
    srtest::Peer peer_;
    std::string widgets_;
};

std::string widgetJson(const char* name, int x, int y, const char* a11yExtra,
                       const char* value = "") {
    return std::string(R"({"name":")") + name + R"(","value":")" + value +
           R"(","is_enabled":true,"is_visible":true,"size":{"width":100,"height":40},)"
           R"("position":{"left":)" +
           std::to_string(x) + R"(,"top":)" + std::to_string(y) +
           R"(},"accessibility_data":{"accessible":true,"aria-role":"button")" + a11yExtra + "}}";
}

class SrScreenChange : public ::testing::Test {
  protected:
    static int onReply(ZelmReply* reply) {
        return static_cast<int>(handleWidgetQueryResponse(reply));
    }
    void SetUp() override {
        if (!srtest::useCatalogues()) QZ_SKIP_UNLESS_INSTALLED("no en_US.UTF-8 locale");
        srtest::resetController();
        handleScreenPausedEvent();
        zelmInit(srtest::hostHandle(), onReply);
        registerSsmlTagsParser();
        registerWidgetParsers();
    }
    void TearDown() override {
        for (auto& t : threads_) t.join();
        setlocale(LC_ALL, "C");
        handleScreenPausedEvent();
        clearFocusedWidgetContext();
        deregisterWidgetParser();
        deregisterSsmlTagsParser();
        zelmForgetPendingRequests();
        zelmDeinit();
        srtest::resetController();
        // The last view announced is the reader's own memory: a new process starts without.
        free(viewState.name);
        free(viewState.description);
        viewState = ViewState{nullptr, nullptr, -1, 0};
    }
    void serveWindows(srtest::Peer& wm, std::string json) {
        wm.recordString("visibleWindows", [this, &wm, json](const std::string& target) {
            threads_.emplace_back([&wm, target, json] {
                auto colon = target.find(':');
                SipcSetStringProperty(wm.handle(), target.substr(0, colon).c_str(),
                                      target.substr(colon + 1).c_str(), json.c_str());
            });
        });
    }
    static void post(ScreenReaderEvent event) {
        auto* e = static_cast<ScreenReaderEvent*>(calloc(1, sizeof(ScreenReaderEvent)));
        *e = event;
        mainEventloop(e);
    }
    std::vector<std::thread> threads_;
};

TEST_F(SrScreenChange, OwnersAnswerFocusFollowsFlowAndDamageIsReadOnce) {
    srtest::Peer wm("com.vexo33.winmgr");
    serveWindows(wm, R"([{"name":"L:A_N:app","layer":"A","id":"persistant.app","windowId":11,)"
                     R"("x":0,"y":0,"width":600,"height":700},)"
                     R"({"name":"L:A_N:bar_ZELM:com.vexo33.bar","layer":"D","id":"system",)"
                     R"("windowId":12,"x":0,"y":700,"width":600,"height":100}])");
    Owner app("com.vexo33.ZELMBridge", std::string("[") + widgetJson("A", 0, 0, "") + "," +
                                           widgetJson("B", 0, 100, "") + "," +
                                           widgetJson("C", 0, 200, "") + "," +
                                           widgetJson("D", 0, 300, R"(,"aria-flowto":"B")") + "]");
    Owner bar("com.vexo33.bar", std::string("[") + widgetJson("Menu", 0, 710, "") + "]");
    srtest::EventRecorder speech(srtest::kHostService, "playSnippet");

    ScreenReaderEvent resume{};
    resume.kind = SR_EVENT_RESUMED;
    post(resume);
    EXPECT_EQ(getScreenReaderStatus(), 1);
    // Both answers are parsed on the main loop; the screen is ready once the last one is.
    ASSERT_TRUE(testwait::pumping([] { return getScreenReaderStatus() == 2; }));
    EXPECT_EQ(isScreenWidgetsAvailable(), 1);
    ScreenReaderInfo* info = getScreenReaderInfo();
    EXPECT_EQ(names(info->accessibleWidgets, info->accessibleCount), "ACDBMenu");
    EXPECT_STREQ(getCurrentWidget()->name, "A");
    EXPECT_STREQ(getNextWidget()->name, "C");
    EXPECT_STREQ(getNextWidget()->name, "D");
    EXPECT_STREQ(getNextWidget()->name, "B");

    // The focused widget B changes its text: one query, focus kept on B, and the change is read.
    AccessibleWidget* before = nullptr;
    markWidget(&before, getCurrentWidget());
    app.setWidgets(std::string("[") + widgetJson("A", 0, 0, "") + "," +
                   widgetJson("B", 0, 100, "", "Two") + "," + widgetJson("C", 0, 200, "") + "," +
                   widgetJson("D", 0, 300, R"(,"aria-flowto":"B")") + "]");
    ScreenReaderEvent damage{};
    damage.kind = SR_EVENT_DAMAGE;
    damage.damage = {11, 0, 100, 100, 40};
    int queriesBefore = app.queries;
    post(damage);
    // The answer is parsed on the main loop.
    ASSERT_TRUE(testwait::pumping([] { return isScreenWidgetsAvailable() == 1; }));
    EXPECT_EQ(app.queries, queriesBefore + 1);
    EXPECT_STREQ(getCurrentWidget()->name, "B");
    EXPECT_STREQ(getCurrentWidget()->value, "Two");
    size_t spokenBefore = speech.settled().size();
    widgetDamageHandler(getCurrentWidget(), before);
    clearMarkedWidget(&before);
    speech.waitFor(spokenBefore + 1);
    auto spoken = speech.settled();
    ASSERT_EQ(spoken.size(), spokenBefore + 1);
    EXPECT_NE(spoken.back().at(1).find("Two, button"), std::string::npos) << spoken.back().at(1);

    // A repeated answer is stale and changes nothing.
    ScreenReaderEvent stale{};
    stale.kind = SR_EVENT_QUERY_RESPONSE;
    stale.query.windowId = 11;
    stale.query.requestId = 1;
    EXPECT_EQ(handleQueryResponseEvent(&stale), 0);
    EXPECT_EQ(info->accessibleCount, 5);
}

TEST_F(SrScreenChange, DamageInsideAnIgnoredWidgetSendsNoQuery) {
    srtest::Peer wm("com.vexo33.winmgr");
    serveWindows(wm, R"([{"name":"L:A_N:app","layer":"A","id":"persistant.app","windowId":11,)"
                     R"("x":0,"y":0,"width":600,"height":800}])");
    std::string clock =
        R"({"name":"clock","is_visible":true,"size":{"width":50,"height":20},)"
        R"("position":{"left":500,"top":0},"accessibility_data":{"ignore-damage":true}})";
    Owner app("com.vexo33.ZELMBridge",
              std::string("[") + widgetJson("A", 0, 100, "") + "," + clock + "]");
    ScreenReaderEvent resume{};
    resume.kind = SR_EVENT_RESUMED;
    post(resume);
    ASSERT_TRUE(testwait::pumping([] { return isScreenWidgetsAvailable() == 1; }));
    ASSERT_EQ(getScreenReaderInfo()->ignoreDamageCount, 1);
    EXPECT_EQ(getScreenReaderInfo()->accessibleCount, 1);
    int queries = app.queries;
    ScreenReaderEvent damage{};
    damage.kind = SR_EVENT_DAMAGE;
    damage.damage = {11, 510, 5, 10, 10};
    post(damage);
    // A query is sent while the damage is handled; whatever the main loop has ready is run too.
    testwait::drainMainContext();
    EXPECT_EQ(app.queries, queries);
    EXPECT_EQ(isScreenWidgetsAvailable(), 1);
}

TEST_F(SrScreenChange, DialogTitleIsAnnouncedOncePerView) {
    srtest::Peer wm("com.vexo33.winmgr");
    serveWindows(wm, R"([{"name":"L:D_N:wifi_CD:1_M:true","layer":"D","id":"persistant.app",)"
                     R"("windowId":21,"x":0,"y":0,"width":600,"height":800}])");
    std::string title = R"({"name":"t","value":"Wi-Fi Networks","is_visible":true,)"
                        R"("size":{"width":600,"height":40},"position":{"left":0,"top":0},)"
                        R"("accessibility_data":{"accessible":true,"aria-role":"alertdialog"}})";
    Owner dialog("com.vexo33.ZELMBridge",
                 std::string("[") + title + "," + widgetJson("Join", 0, 100, "") + "]");
    srtest::EventRecorder speech(srtest::kHostService, "playSnippet");
    ScreenReaderEvent resume{};
    resume.kind = SR_EVENT_RESUMED;
    post(resume);
    processEventForViewHeader(&resume, 4);
    ASSERT_TRUE(testwait::pumping([] { return isScreenWidgetsAvailable() == 1; }));
    ScreenReaderEvent answered{};
    answered.kind = SR_EVENT_QUERY_RESPONSE;
    processEventForViewHeader(&answered, 4);
    speech.waitFor(1);
    auto spoken = speech.settled();
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_NE(spoken[0].at(1).find("Wi-Fi Networks dialog"), std::string::npos);
    EXPECT_NE(getViewHeaderSpeechCallbackId(), 0);

    ScreenReaderEvent damage{};
    damage.kind = SR_EVENT_DAMAGE;
    damage.damage = {21, 0, 100, 10, 10};
    processEventForViewHeader(&damage, 4);
    processEventForViewHeader(&answered, 4);  // same dialog: nothing more
    testwait::drainMainContext();
    EXPECT_EQ(speech.settled().size(), 1u);  // behind the recorder's marker
}

}  // namespace
