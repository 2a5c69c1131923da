// The bridge's methods by group: windows and dialogs, screen facts and the chrome state,
// metrics, configuration and capabilities, files and searches, debug commands and log levels.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <plog.h>
#include <time.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

#include "chrome_env.h"

namespace {

using chrometest::pageEval;
using chrometest::pumpUntil;

constexpr const char* kPage = "methods_page";

constexpr const char* kMethodsPage = R"(
var got = [];
nativeBridge.registerClientParamsCallback(function (p) { got.push(p); });
)";

struct Row {
    const char* script;
    const char* expected;
};

class BridgeMethods : public ::testing::Test {
  protected:
    void SetUp() override {
        chrometest::verboseLog();
        chrometest::clearLog();
        chrometest::writePage(kPage, kMethodsPage);
        chrometest::writePage("methods_dialog", kMethodsPage);
        fluvanAlertDialog(kPage, nullptr, nullptr, "dialog");
        ASSERT_NE(fluvanCaseGetByName(kPage), nullptr);
    }
    void TearDown() override {
        fluvanCaseRemove(kPage);
        fluvanCaseRemove("methods_dialog");
        chrometest::keepChromeAlive();
        chrometest::pumpIdle();
        chrometest::verboseLog();
    }
    static void expectRows(std::initializer_list<Row> rows) {
        for (const auto& r : rows) EXPECT_EQ(pageEval(kPage, r.script), r.expected) << r.script;
    }
    static std::string readRoot(const std::string& path) {
        std::ifstream in(chrometest::testRoot() + path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The window manager's chrome state as the chrome sets it.
class FakeWinmgr {
  public:
    FakeWinmgr() : handle_(SipcOpen("com.vexo33.winmgr")) {
        SipcRegisterIntProperty(handle_, "chromeState", nullptr, &FakeWinmgr::set, this);
        SipcStartListener(handle_);
    }
    ~FakeWinmgr() { SipcClose(handle_); }
    int state() const { return state_; }

  private:
    static SipcStatus set(SipcHandleStruct*, const char*, int value, void* data) {
        static_cast<FakeWinmgr*>(data)->state_ = value;
        return 0;
    }
    SipcHandleStruct* handle_;
    std::atomic<int> state_{-1};
};

TEST_F(BridgeMethods, AllSixtyFourMethodsAreInstalled) {
    const char* script = R"((function () {
      var names = ['redraw','flash','createFlashTrigger','clearFlashTrigger','logString',
        'dismissMe','registerClientParamsCallback','setSipcProperty','showDialog',
        'messageFluvanCase','dismissChrome','cancelPendingDismiss','raiseChrome',
        'setIntSipcProperty','subscribeToEvent','registerEventsWatchCallback','getIntSipcProperty',
        'getStringSipcProperty','accessHasharrayProperty','setWindowSize','showMe','hideMe',
        'setAcceptFocus','logDbg','logDbgNum','logInfo','obfus','logWarn','logError','dbgCmd',
        'getVisibilityEvents','showKb','hideKb','logTime','getAppId','getScreenSize',
        'getWindowPosition','setWindowPosition','setWindowTitle','setInterrogateFilesLoaded',
        'devcapInitialize','devcapIsAvailable','devcapGetString','devcapGetInt','checkFileFlag',
        'getDynamicConfigValue','setDynamicConfigValue','getOrientation','getDisplayMode',
        'isDisplayModeLarge','isProdDevice','recordDeviceMetric','recordClickstreamMetricUserOpt',
        'emitDozoRodedir','parsePropertyFilesFromDir','sendSipcEvent','createDemoModeFlagFile',
        'deleteDemoModeFlagFile','getRecentSearches','saveRecentSearches',
        'isTruncationDetectionEnabled','isASREnabled','getPrettyVersion','getFormattedDateTime'];
      var n = 0;
      names.forEach(function (m) { if (typeof nativeBridge[m] === 'function') n++; });
      return names.length + '/' + n;
    })())";
    EXPECT_EQ(pageEval(kPage, script), "64/64");
}

TEST_F(BridgeMethods, WindowsMoveSizeFocusAndRedraw) {
    FluvanCase* c = fluvanCaseGetByName(kPage);
    pageEval(kPage, "nativeBridge.showMe(); nativeBridge.setWindowPosition(10, 20)");
    ASSERT_TRUE(pumpUntil([] {
        return pageEval(kPage, "JSON.stringify(nativeBridge.getWindowPosition())") ==
               "{\"x\":10,\"y\":20}";
    }));
    pageEval(kPage, "nativeBridge.setWindowPosition('a', 40)");
    EXPECT_TRUE(pumpUntil([] {
        return pageEval(kPage, "JSON.stringify(nativeBridge.getWindowPosition())") ==
               "{\"x\":10,\"y\":40}";
    }));
    gint w = 0, h = 0;
    pageEval(kPage, "nativeBridge.setWindowSize(10.9, 20.7)");
    gtk_widget_get_size_request(c->window, &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 20);
    pageEval(kPage, "nativeBridge.setWindowSize('a', 30)");
    gtk_widget_get_size_request(c->window, &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 30);
    pageEval(kPage, "nativeBridge.setWindowSize(5)");
    EXPECT_FALSE(chrometest::logLinesWith("W def:fluvan::Bad Params - expect 2 params").empty());
    pageEval(kPage, "nativeBridge.setAcceptFocus(false)");
    EXPECT_FALSE(gtk_window_get_accept_focus(GTK_WINDOW(c->window)));
    pageEval(kPage, "nativeBridge.setAcceptFocus('yes')");
    EXPECT_FALSE(gtk_window_get_accept_focus(GTK_WINDOW(c->window)));
    pageEval(kPage, "nativeBridge.setAcceptFocus(true)");
    EXPECT_TRUE(gtk_window_get_accept_focus(GTK_WINDOW(c->window)));
    chrometest::clearLog();
    expectRows({
        {"typeof nativeBridge.redraw()", "undefined"},
        {"delete fluvanId; nativeBridge.redraw(); fluvanId = 'gone'; nativeBridge.redraw(); "
         "fluvanId = 'methods_page'",
         "methods_page"},
        {"delete fluvanId; var e = nativeBridge.getVisibilityEvents(); fluvanId = "
         "'methods_page'; e.errorString",
         "invalid params, missing fluvan ID"},
        {"fluvanId = 'gone'; var e = nativeBridge.getVisibilityEvents(); fluvanId = "
         "'methods_page'; e.errorString",
         "no fluvan case with passed in ID"},
        {"typeof nativeBridge.getVisibilityEvents()", "undefined"},
        {"delete fluvanId; var p = nativeBridge.getWindowPosition(); fluvanId = 'methods_page'; "
         "typeof p",
         "undefined"},
    });
    EXPECT_FALSE(chrometest::logLinesWith("W def:no-fluvan-id::").empty());
    EXPECT_FALSE(chrometest::logLinesWith("W def:bad-fluvan-id:id=gone:").empty());
}

TEST_F(BridgeMethods, DialogsOpenOnlyWithTwoTexts) {
    expectRows({
        {"nativeBridge.showDialog('methods_dialog')", "false"},
        {"nativeBridge.showDialog('methods_dialog', 3)", "false"},
        {"nativeBridge.showDialog('methods_dialog', '{\"k\":1}')", "true"},
    });
    EXPECT_FALSE(chrometest::logLinesWith("W def:fluvan::wrong number of params").empty());
    EXPECT_FALSE(chrometest::logLinesWith("W def:fluvan::bad params").empty());
    FluvanCase* dialog = fluvanCaseGetByName("methods_dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role, 6u);
    EXPECT_NE(dialog->window, nullptr);
    EXPECT_EQ(pageEval("methods_dialog", "got.join('|')"), "{\"k\":1}");
}

TEST_F(BridgeMethods, ScreenFactsAndTheChromeState) {
    setOrientation("landscape");
    setDisplayMode(1);
    expectRows({
        {"JSON.stringify(nativeBridge.getScreenSize())", "{\"width\":600,\"height\":800}"},
        {"nativeBridge.getOrientation()", "landscape"},
        {"nativeBridge.getDisplayMode()", "1"},
        {"nativeBridge.isDisplayModeLarge()", "true"},
        {"nativeBridge.isProdDevice()", "true"},
        {"typeof nativeBridge.isTruncationDetectionEnabled()", "boolean"},
    });
    setDisplayMode(0);
    expectRows(
        {{"nativeBridge.getDisplayMode()", "0"}, {"nativeBridge.isDisplayModeLarge()", "false"}});
    FakeWinmgr winmgr;
    pageEval(kPage, "nativeBridge.raiseChrome()");
    EXPECT_EQ(winmgr.state(), 1);
    pageEval(kPage, "nativeBridge.dismissChrome()");
    EXPECT_EQ(winmgr.state(), 0);
}

TEST_F(BridgeMethods, KeyboardRequestsReachTheInputContext) {
    g_vexo33_log_mask = 0xffffffffu;
    pageEval(kPage, "nativeBridge.showKb('email', false); nativeBridge.hideKb()");
    EXPECT_FALSE(chrometest::logLinesWith("P def:fluvan:sending show KB -- delay=").empty());
    EXPECT_FALSE(chrometest::logLinesWith("P def:fluvan:sending hide KB -- delay=").empty());
    EXPECT_TRUE(chrometest::logLinesWith("can not get im context").empty());
    pageEval(kPage, "fluvanId = 'gone'; nativeBridge.hideKb(); fluvanId = 'methods_page'");
    EXPECT_FALSE(
        chrometest::logLinesWith("W def:fluvan::invalid fluvan case, can not hide").empty());
}

TEST_F(BridgeMethods, MetricsAreRecordedOnlyWithValidArguments) {
    g_mkdir_with_parents((chrometest::testRoot() + "/var/log").c_str(), 0755);
    expectRows({
        {"nativeBridge.recordDeviceMetric('p', 's', 'm', 1, {}, 2, 0)", "1"},
        {"nativeBridge.recordDeviceMetric('p', 's', 'm', 1, {}, 0, 3)", "1"},
        {"nativeBridge.recordDeviceMetric('p', 's', 'm', 1, null, 0, 0)", "1"},
        {"nativeBridge.recordDeviceMetric('p', 's', 'm')", "1"},
        {"nativeBridge.recordDeviceMetric('prog', 'src', 'met', 3.9, {k: 'v', n: 1}, 'x', 0)", "0"},
        {"nativeBridge.recordClickstreamMetricUserOpt('p', 's', {})", "1"},
        {"nativeBridge.recordClickstreamMetricUserOpt('p', 's', undefined, {})", "1"},
        {"nativeBridge.recordClickstreamMetricUserOpt('cp', 'cs', {a: 'b'}, {})", "0"},
        {"typeof nativeBridge.emitDozoRodedir('schema', 2.5, {f: 'g'})", "undefined"},
        {"nativeBridge.emitDozoRodedir('schema', 1, null)", "undefined"},
    });
    EXPECT_NE(readRoot("/var/log/metrics_generic").find("prog,src,met,3,"), std::string::npos);
    EXPECT_NE(readRoot("/var/log/metrics_generic").find("k=v"), std::string::npos);
    EXPECT_NE(readRoot("/var/log/non_anonymous_clickstream_metrics").find("cp,cs,a=b"),
              std::string::npos);
    EXPECT_NE(readRoot("/var/log/fast_metrics").find("schema,2,f=g"), std::string::npos);
    EXPECT_FALSE(chrometest::logLinesWith("W def:Invalid metric priority::").empty());
    EXPECT_FALSE(chrometest::logLinesWith("W def:Invalid metric type::").empty());
    EXPECT_FALSE(chrometest::logLinesWith("W def:Exception while parsing fmPayload::").empty());
}

TEST_F(BridgeMethods, CapabilitiesAndConfigurationValues) {
    chrometest::writeRootFile("/var/local/devcaps.conf",
                              "[features]\nwifi=1\n[screen]\ndpi=300\nname=paper\n");
    expectRows({
        {"nativeBridge.devcapInitialize()", "0"},
        {"nativeBridge.devcapIsAvailable('wifi')", "true"},
        {"nativeBridge.devcapIsAvailable('')", "false"},
        {"nativeBridge.devcapGetInt('screen', 'dpi')", "300"},
        {"nativeBridge.devcapGetInt('f')", "0"},
        {"typeof nativeBridge.devcapGetInt('screen', 'none')", "undefined"},
        {"nativeBridge.devcapGetString('screen', 'name')", "paper"},
        {"nativeBridge.devcapGetString('screen', 'none')", "null"},
        {"nativeBridge.devcapGetString('screen')", "null"},
        {"nativeBridge.getDynamicConfigValue('')", "null"},
        {"nativeBridge.getDynamicConfigValue('a', 'b')", "null"},
        {"nativeBridge.getDynamicConfigValue('chrome.none')", "null"},
        {"nativeBridge.setDynamicConfigValue('chrome.key', 'v1'); "
         "nativeBridge.getDynamicConfigValue('chrome.key')",
         "v1"},
    });
    EXPECT_FALSE(
        chrometest::logLinesWith("W def:fluvan::Unable to get dynamic config value").empty());
}

TEST_F(BridgeMethods, RecentSearchesAreKeptPerKey) {
    std::string file = chrometest::testRoot() + "/var/local/recent_searches.json";
    remove(file.c_str());
    expectRows({
        {"nativeBridge.getRecentSearches('k')", ""},
        {"nativeBridge.saveRecentSearches('k', 'v'); nativeBridge.getRecentSearches('k')", "v"},
        {"nativeBridge.saveRecentSearches('k', 'w'); nativeBridge.getRecentSearches('k')", "w"},
        {"nativeBridge.saveRecentSearches('j', 1); nativeBridge.getRecentSearches('j')", ""},
        {"nativeBridge.getRecentSearches('none')", ""},
        {"nativeBridge.getRecentSearches()", ""},
    });
    cJSON* json = cJSON_Parse(readRoot("/var/local/recent_searches.json").c_str());
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(cJSON_GetArraySize(json), 1);
    EXPECT_STREQ(cJSON_GetObjectItem(json, "k")->valuestring, "w");
    cJSON_Delete(json);
    chrometest::writeRootFile("/var/local/recent_searches.json", "not json");
    expectRows(
        {{"nativeBridge.saveRecentSearches('k', 'x'); nativeBridge.getRecentSearches('k')", "x"}});
    EXPECT_FALSE(chrometest::logLinesWith("was not a proper json.").empty());
}

TEST_F(BridgeMethods, TimeVersionAndFlags) {
    char year[8];
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    strftime(year, sizeof year, "%Y", &local);
    remove((chrometest::testRoot() + "/var/local/IN_ASR_MODE").c_str());
    expectRows({
        {"nativeBridge.getFormattedDateTime('%Y')", year},
        {"typeof nativeBridge.getFormattedDateTime('%Y'.repeat(30))", "undefined"},
        {"typeof nativeBridge.getFormattedDateTime('')", "undefined"},
        {"typeof nativeBridge.getFormattedDateTime()", "undefined"},
        {"nativeBridge.isASREnabled()", "false"},
        {"var v = nativeBridge.getPrettyVersion(); v === undefined || typeof v === 'string'",
         "true"},
    });
    chrometest::writeRootFile("/var/local/IN_ASR_MODE", "");
    expectRows({{"nativeBridge.isASREnabled()", "true"}});
    EXPECT_FALSE(chrometest::logLinesWith("No format specified").empty());
}

TEST_F(BridgeMethods, NumberedDebugLinesFollowTheirLevelBit) {
    struct LevelRow {
        uint32_t mask;
        const char* script;
        bool written;
    } rows[] = {
        {0x40, "nativeBridge.logDbgNum(12, 'lvl-x')", true},
        {0x8000, "nativeBridge.logDbgNum(12, 'lvl-x')", false},
        {0x8000, "nativeBridge.logDbgNum(-1, 'lvl-x')", true},
        {0x40, "nativeBridge.logDbgNum(-1, 'lvl-x')", false},
        {0x1000, "nativeBridge.logDbgNum(3.7, 'lvl-', 'x')", true},
        {0x1000, "nativeBridge.logDbgNum('3', 'lvl-x')", false},
        {0x8000, "nativeBridge.logTime('lvl-x')", true},
        {0x4000, "nativeBridge.logTime('lvl-x')", false},
    };
    for (const auto& r : rows) {
        chrometest::clearLog();
        g_vexo33_log_mask = r.mask;
        pageEval(kPage, r.script);
        EXPECT_EQ(!chrometest::logLinesWith("lvl-x").empty(), r.written)
            << r.script << " mask " << r.mask;
    }
}

TEST_F(BridgeMethods, DebugCommandsRunOnlyWhenListed) {
    std::string out = chrometest::testRoot() + "/var/local/dbg_out";
    chrometest::writePage("debug_cmds", "");
    chrometest::writeRootFile("/usr/share/webkit-1.0/fluvan/debug_cmds.json",
                              "{\"x\": \"run x\", \";enter_demo\": \"demo\", \"n\": 1}");
    chrometest::writeRootFile("/usr/bin/scriptExecutor",
                              "#!/bin/sh\necho \"$@\" >> '" + out + "'\n", 0755);
    remove(out.c_str());
    debugCmdsInit();
    expectRows({
        {"nativeBridge.dbgCmd('x', 'a b')", "true"},
        {"nativeBridge.dbgCmd('n')", "false"},
        {"nativeBridge.dbgCmd('rm')", "false"},
        {"nativeBridge.dbgCmd()", "false"},
        {"typeof nativeBridge.createDemoModeFlagFile()", "undefined"},
        {"typeof nativeBridge.deleteDemoModeFlagFile()", "undefined"},
    });
    EXPECT_EQ(dbgCmdExec(nullptr, nullptr), 0);
    ASSERT_TRUE(pumpUntil([&] { return readRoot("/var/local/dbg_out").size() >= 16; }));
    std::string ran = readRoot("/var/local/dbg_out");
    EXPECT_NE(ran.find("x a b\n"), std::string::npos);
    EXPECT_NE(ran.find(";enter_demo\n"), std::string::npos);
    EXPECT_EQ(ran.find("exit_demo"), std::string::npos);
    debugCmdsFree();
    EXPECT_EQ(dbgCmdExec("x", nullptr), 0);
}

}  // namespace
