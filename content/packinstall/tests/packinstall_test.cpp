// The package daemon: request types and priorities, package requests from the bus, the retry
// rule, the package commands a font scan runs, the font update screen, alerts, suspend deferral,
// reboot and the messaging wrappers.
#include <gtest/gtest.h>
#include <packinstall.h>
#include <plog.h>
#include <sys/stat.h>
#include <syslogcap.h>
#include <unicode/uloc.h>
#include <unistd.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestWait.h"
#include "packinstall_internal.h"

extern "C" int postProcessUpdatePrestepRequestHandle(CpdRequest* request, int status);

namespace {

// An event the daemon sends on the tests' behalf: it reaches the listener after every screen
// event the daemon sent before it.
constexpr const char* kScreenMarker = "cpdTestScreenMarker";

// The services the daemon talks to, played in this process: the screen-module host, the power
// daemon, the chrome's alerts, the application manager, and a listener of the daemon's events.
class Services {
  public:
    Services() {
        shaltor_ = SipcOpen("com.vexo33.shaltor");
        SipcRegisterStringProperty(shaltor_, "load", &Services::getLoad, &Services::setLoad, this);
        SipcRegisterStringProperty(shaltor_, "unload", nullptr, &Services::setUnload, this);
        powerd_ = SipcOpen("com.vexo33.powerd");
        SipcRegisterIntProperty(powerd_, "preventScreenSaver", nullptr, &Services::setInt, this);
        SipcRegisterIntProperty(powerd_, "deferSuspend", nullptr, &Services::setInt, this);
        fluvan_ = SipcOpen("com.vexo33.fluvan");
        SipcRegisterStringProperty(fluvan_, "fluvanAlert", nullptr, &Services::setAlert, this);
        appmgrd_ = SipcOpen("com.vexo33.appmgrd");
        SipcRegisterStringProperty(appmgrd_, "activeApp", &Services::getActive, nullptr, this);
        listener_ = SipcOpen("com.vexo33.cpdscreenlistener");
        for (const char* event : {"showScreen", "hideScreen", kScreenMarker})
            SipcSubscribeExt(listener_, "com.vexo33.voruvidevedo", event, &Services::onEvent, this);
    }
    ~Services() {
        for (SipcHandleStruct* h : {listener_, appmgrd_, fluvan_, powerd_, shaltor_}) SipcClose(h);
    }
    void reset() {
        std::lock_guard lock(mutex_);
        loadedAtCheck = 1;
        announceAtCheck = 0;
        checks = 0;
        loadRequested = unloadRequested = false;
        activeApp = "com.vexo33.booklet.home";
        deferFails = false;
        ints.clear();
        alerts.clear();
        events.clear();
    }
    std::vector<std::string> eventsSeen() {
        std::lock_guard lock(mutex_);
        return events;
    }

    // The shutdown module reports loaded from this check on (0: never).
    int loadedAtCheck = 1;
    // The host announces the loaded module at this check (0: never): a busy host's announcement
    // and its "load" property need not agree in time.
    int announceAtCheck = 0;
    int checks = 0;
    bool loadRequested = false, unloadRequested = false;
    std::string activeApp;
    bool deferFails = false;
    std::vector<std::pair<std::string, int>> ints;  // integer writes, in order
    std::vector<std::string> alerts;

  private:
    static Services& of(void* data) { return *static_cast<Services*>(data); }
    static SipcStatus getLoad(SipcHandleStruct*, const char*, char* buffer, size_t* size,
                              void* data) {
        Services& s = of(data);
        ++s.checks;
        const bool loaded = s.loadRequested && s.loadedAtCheck != 0 && s.checks >= s.loadedAtCheck;
        snprintf(buffer, *size, "%s", loaded ? "screensaver,shutdown" : "screensaver");
        if (s.loadRequested && s.checks == s.announceAtCheck)
            SipcCreateAndSendEventWithParameters(s.shaltor_, "moduleLoaded", "%s", "shutdown");
        return 0;
    }
    static SipcStatus setLoad(SipcHandleStruct*, const char*, const char* value, void* data) {
        of(data).loadRequested = std::string(value) == "shutdown";
        of(data).checks = 0;
        return 0;
    }
    static SipcStatus setUnload(SipcHandleStruct*, const char*, const char* value, void* data) {
        of(data).unloadRequested = std::string(value) == "shutdown";
        of(data).loadRequested = false;
        return 0;
    }
    static SipcStatus setInt(SipcHandleStruct*, const char* name, int value, void* data) {
        Services& s = of(data);
        if (std::string(name) == "deferSuspend" && s.deferFails) return sipcErrInternal;
        s.ints.emplace_back(name, value);
        return 0;
    }
    static SipcStatus setAlert(SipcHandleStruct*, const char*, const char* value, void* data) {
        of(data).alerts.push_back(value);
        return 0;
    }
    static SipcStatus getActive(SipcHandleStruct*, const char*, char* buffer, size_t* size,
                                void* data) {
        snprintf(buffer, *size, "%s", of(data).activeApp.c_str());
        return 0;
    }
    static void onEvent(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event,
                        void* data) {
        const char* text = nullptr;
        SipcGetStringParam(event, &text);
        std::lock_guard lock(of(data).mutex_);
        of(data).events.push_back(std::string(name) + ":" + (text ? text : ""));
    }
    SipcHandleStruct *shaltor_, *powerd_, *fluvan_, *appmgrd_, *listener_;
    std::mutex mutex_;
    std::vector<std::string> events;
};

// The daemon's start holds its bus service until the process ends and cannot be repeated, so
// the daemon runs once per program (PackageDaemonRun below), also when the tests are repeated.
class PackageDaemonTest : public ::testing::Test {
    friend class PackageDaemonRun;

  protected:
    static void startDaemon() {
        char tmpl[] = "/tmp/cpdroot.XXXXXX";
        root_ = mkdtemp(tmpl);
        for (const char* dir : {"/bin", "/var", "/var/local", "/var/local/system", "/mnt",
                                "/mnt/us", "/mnt/us/system", "/mnt/us/system/fonts"})
            mkdir((root_ + dir).c_str(), 0755);
        // The package commands and "reboot" record their arguments.
        for (const char* tool : {"csp-unbundle", "csp-instbundle", "csp-update-props",
                                 "csp-unbundle-all", "csp-unbundle-vox", "reboot"}) {
            const std::string path = root_ + "/bin/" + tool;
            std::ofstream(path) << "#!/bin/sh\necho \"$(basename \"$0\")${*:+ $*}\" >> '" << root_
                                << "/commands'\nexit ${CPD_TEST_STATUS:-0}\n";
            chmod(path.c_str(), 0755);
        }
        setenv("PATH", (root_ + "/bin:" + getenv("PATH")).c_str(), 1);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        // The font update marker's path comes from the configuration keys.
        std::ofstream(root_ + "/var/local/keydb.conf")
            << "[system/daemon/voruvidevedo]\nFONT_UPDATE_FILE=/var/local/system/font_updating\n";
        g_vexo33_log_mask = 0xffffffffu;
        services_ = new Services;
        ASSERT_EQ(sipc_init(), 0);
    }
    static void endDaemon() {
        sipc_cleanup();
        delete services_;
        (void)!system(("rm -rf '" + root_ + "'").c_str());
    }
    void SetUp() override {
        unlink((root_ + "/commands").c_str());
        syslogcap::clear();
        services_->reset();
    }
    static bool logged(const std::string& text) {
        for (const auto& t : syslogcap::texts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    // Sends the marker from the daemon and waits until the listener has it: the screen events
    // the daemon sent before have all arrived by then.
    static bool screenEventsArrived() {
        if (SipcHelperCreateAndSendEventWithVAListParameters(kScreenMarker, "%s", "end") != 0)
            return false;
        const std::string seen = std::string(kScreenMarker) + ":end";
        return testwait::until([&] { return contains(services_->eventsSeen(), seen); });
    }
    static bool contains(const std::vector<std::string>& all, const std::string& one) {
        return std::find(all.begin(), all.end(), one) != all.end();
    }
    bool exists(const char* devicePath) { return access((root_ + devicePath).c_str(), F_OK) == 0; }
    std::vector<std::string> commands() {
        std::ifstream in(root_ + "/commands");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    static inline std::string root_;
    static inline Services* services_ = nullptr;
};

class PackageDaemonRun : public ::testing::Environment {
  public:
    void SetUp() override { PackageDaemonTest::startDaemon(); }
    void TearDown() override { PackageDaemonTest::endDaemon(); }
};
::testing::Environment* const kPackageDaemonRun =
    ::testing::AddGlobalTestEnvironment(new PackageDaemonRun);

TEST_F(PackageDaemonTest, TypesAndPriorities) {
    struct Case {
        int id, priority, waits;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 1, 1},
                 {6, 2, 0}, {7, 2, 0}, {8, 2, 0}, {9, 2, 0}, {10, 2, 0}};
    for (const auto& c : cases) {
        const CpdRequestType* type = getCpdRequestTypeById(c.id);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->priority, c.priority) << c.id;
        EXPECT_EQ(type->waitForAvailability, c.waits) << c.id;
    }
    EXPECT_EQ(getCpdRequestTypeById(11), nullptr);
    EXPECT_EQ(createRequest("p", "de", -1), nullptr);
    CpdRequest* keyboard = createRequest("/mnt/us/k", "de", CPD_INSTALL_KEYBOARD);
    CpdRequest* rescan = createRequest(nullptr, nullptr, CPD_RESCAN);
    CpdRequest* scan = createRequest(nullptr, nullptr, CPD_FULL_SCAN);
    EXPECT_EQ(requestPriorityComparator(keyboard, rescan), 1);
    EXPECT_EQ(requestPriorityComparator(scan, rescan), -1);
    EXPECT_EQ(requestPriorityComparator(rescan, rescan), 0);
    freeRequest(keyboard);
    freeRequest(rescan);
    freeRequest(scan);
}

TEST_F(PackageDaemonTest, BusRequestsAreChecked) {
    struct Case {
        const char* name;
        const char* value;
        SipcStatus status;
    } cases[] = {
        {"installKeyboard", R"({"path":"/mnt/us/a.kbd","lang":"de"})", 0},
        {"scanFont", R"({"path":"/mnt/us/f.bundle","lang":"ja","workflow":"update"})", 0},
        {"installTts", R"({"path":"/mnt/us/v.vox","lang":"en_US"})", 0},
        {"installKeyboard", R"({"path":"/mnt/us/a.kbd"})", 12},
        {"installKeyboard", "not json", 12},
        {"installOther", R"({"path":"/mnt/us/a","lang":"de"})", 12},
        {"installKeyboard", R"({"path":"/etc/passwd","lang":"de"})", 12},
        {"installKeyboard", R"({"path":"/mnt/us/../../etc/passwd","lang":"de"})", 12},
        {"installKeyboard", R"({"path":"/mnt/us/a.kbd","lang":"de; reboot"})", 12},
    };
    // The requests come over the bus, which names their caller (this process's user).
    SipcHandleStruct* daemon = SipcOpen("com.vexo33.testpackages");
    SipcHandleStruct* client = SipcOpen("com.vexo33.testclient");
    for (const char* name : {"installKeyboard", "scanFont", "installTts", "installOther"})
        SipcRegisterStringProperty(daemon, name, nullptr, prvInstallCpCallback, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(SipcSetStringProperty(client, "com.vexo33.testpackages", c.name, c.value),
                  c.status)
            << c.value;
    SipcClose(client);
    SipcClose(daemon);
    EXPECT_EQ(prvInstallCpCallback(nullptr, "installKeyboard", nullptr, nullptr), 12u);
    // Outside a request the bus cannot name the caller: refused, as is a reboot.
    EXPECT_EQ(prvInstallCpCallback(nullptr, "installKeyboard", cases[0].value, nullptr), 9u);
    EXPECT_EQ(prvRebootDevice(nullptr, "rebootDevice", "1", nullptr), 9u);
}

TEST_F(PackageDaemonTest, AFontScanRunsTheTwoPackageCommands) {
    CpdRequest* request = createRequest("/mnt/us/documents/de.bundle", "de", CPD_SCAN_FONT);
    processCpdRequest(request);
    freeRequest(request);
    const auto ran = commands();
    ASSERT_GE(ran.size(), 3u);
    EXPECT_EQ(ran[0], "csp-unbundle /mnt/us/documents/de.bundle");
    EXPECT_EQ(ran[1], "csp-instbundle /mnt/us/system/fonts/de.font");
    EXPECT_EQ(ran[2], "csp-update-props");
}

int g_runs = 0;
int g_posted = -1;
int alwaysRun(CpdRequest*) {
    return CPD_RUN;
}
int failWith(CpdRequest*) {
    ++g_runs;
    return atoi(getenv("CPD_FAKE_STATUS"));
}
int remember(CpdRequest*, int status) {
    g_posted = status;
    return status;
}

TEST_F(PackageDaemonTest, FailuresAreTriedThreeTimes) {
    const CpdRequestType fake{99, 2, 0, alwaysRun, failWith, remember};
    CpdRequest request{nullptr, nullptr, &fake};
    struct Case {
        const char* status;
        int runs;
    } cases[] = {{"5", 3}, {"0", 1}, {"4", 1}, {"6", 1}, {"1", 1}, {"-1", 3}, {"2", 3}};
    for (const auto& c : cases) {
        std::ofstream(root_ + "/mnt/us/system/fonts/a.bin") << "x";
        setenv("CPD_FAKE_STATUS", c.status, 1);
        g_runs = 0;
        processCpdRequest(&request);
        EXPECT_EQ(g_runs, c.runs) << c.status;
        EXPECT_EQ(g_posted, atoi(c.status)) << c.status;
        // After the last try a status of 2 removes the pending font bins.
        EXPECT_EQ(access((root_ + "/mnt/us/system/fonts/a.bin").c_str(), F_OK) == 0,
                  std::string(c.status) != "2")
            << c.status;
    }
}

TEST_F(PackageDaemonTest, CommandsReportTheirExitStatus) {
    const char* ok[] = {"true", nullptr};
    const char* fail[] = {"false", nullptr};
    const char* missing[] = {"no-such-command-here", nullptr};
    const char* killed[] = {"sh", "-c", "kill -9 $$", nullptr};
    EXPECT_EQ(execSystemCmd(ok), 0);
    EXPECT_EQ(execSystemCmd(fail), 1);
    EXPECT_EQ(execSystemCmd(missing), -1);
    EXPECT_EQ(execSystemCmd(killed), 2);
    EXPECT_EQ(execSystemCmd(nullptr), -1);
}

TEST_F(PackageDaemonTest, ChecksumFollowsTheFontFolder) {
    // The device root lives as long as the daemon: the font this test adds is not there yet.
    unlink((root_ + "/mnt/us/system/fonts/xx.font").c_str());
    ASSERT_EQ(persistDirectoryListingChecksum(), 0);
    EXPECT_EQ(compareChecksum(), 0);
    std::ifstream in(root_ + "/var/local/system/fontBundle.checksum");
    std::string persisted;
    in >> persisted;
    EXPECT_EQ(persisted.size(), 32u);
    std::ofstream(root_ + "/mnt/us/system/fonts/xx.font") << "new font";
    EXPECT_EQ(compareChecksum(), 1);
    EXPECT_EQ(isFirstTimeBoot(), 0);
}

// The font update screen: the marker, the screensaver held off, the shutdown module loaded and
// its screen shown; then all of it undone. The host is busy: its "load" property shows the module
// only from the 17th read, and the daemon waits for the host's announcement instead of reading.
TEST_F(PackageDaemonTest, FontUpdateScreenGoesUpAndDown) {
    services_->loadedAtCheck = 17;
    services_->announceAtCheck = 1;
    ASSERT_EQ(SetFontUpdateScreenVisibility(1), 0);
    EXPECT_EQ(services_->checks, 1);
    EXPECT_TRUE(exists("/var/local/system/font_updating"));
    EXPECT_EQ(services_->ints.at(0), std::make_pair(std::string("preventScreenSaver"), 1));
    // The alert that asked about the update is withdrawn first.
    ASSERT_EQ(services_->alerts.size(), 1u);
    EXPECT_NE(services_->alerts[0].find("\"hide\":true"), std::string::npos);
    ASSERT_TRUE(testwait::until([] { return services_->eventsSeen().size() == 1; }));
    EXPECT_EQ(services_->eventsSeen()[0], "showScreen:fontupdate");
    // Already up: nothing more happens.
    EXPECT_EQ(SetFontUpdateScreenVisibility(1), 0);
    EXPECT_EQ(services_->alerts.size(), 1u);

    services_->loadedAtCheck = 1;
    EXPECT_EQ(SetFontUpdateScreenVisibility(0), 0);
    EXPECT_TRUE(services_->unloadRequested);
    EXPECT_EQ(services_->ints.back(), std::make_pair(std::string("preventScreenSaver"), 0));
    EXPECT_FALSE(exists("/var/local/system/font_updating"));
    ASSERT_TRUE(testwait::until([] { return services_->eventsSeen().size() == 2; }));
    EXPECT_EQ(services_->eventsSeen()[1], "hideScreen:reallyUnmap");
    EXPECT_EQ(SetFontUpdateScreenVisibility(0), 0);
}

// A shutdown module that is never loaded: past the hang guard (shortened here) the screen does
// not go up and nothing is left behind (no marker, no module, no screensaver block).
TEST_F(PackageDaemonTest, AScreenThatCannotGoUpLeavesNothingBehind) {
    services_->loadedAtCheck = 0;
    const int guard = cpd::screenHostGuardMs.exchange(100);
    EXPECT_EQ(showFontUpdateScreen(), 1);
    cpd::screenHostGuardMs = guard;
    EXPECT_EQ(services_->checks, 1);
    EXPECT_TRUE(logged("def:loadShutdownShaltor:status: 0:Shaltor retry count exceeded max limit"));
    EXPECT_TRUE(services_->unloadRequested);
    EXPECT_EQ(services_->ints.back(), std::make_pair(std::string("preventScreenSaver"), 0));
    EXPECT_FALSE(exists("/var/local/system/font_updating"));
    ASSERT_TRUE(screenEventsArrived());
    EXPECT_EQ(services_->eventsSeen(),
              std::vector<std::string>{std::string(kScreenMarker) + ":end"});
}

// An update asks the user unless an application during which no alert is shown is in front;
// the user's answer queues the update or defers it.
TEST_F(PackageDaemonTest, UpdateAlertsAndTheirAnswers) {
    // The alert names the language in the device's language, English here.
    UErrorCode icu = U_ZERO_ERROR;
    uloc_setDefault("en", &icu);
    ASSERT_TRUE(U_SUCCESS(icu));
    CpdRequest request{nullptr, const_cast<char*>("de"), getCpdRequestTypeById(CPD_UPDATE_PRESTEP)};
    services_->activeApp = "com.vexo33.booklet.oobe";
    updatePendingRestartState(0);
    postProcessUpdatePrestepRequestHandle(&request, 0);
    EXPECT_TRUE(services_->alerts.empty());
    EXPECT_EQ(getPendingRestartState(), 2);

    services_->activeApp = "com.vexo33.booklet.home";
    updatePendingRestartState(0);
    postProcessUpdatePrestepRequestHandle(&request, 0);
    ASSERT_EQ(services_->alerts.size(), 1u);
    cJSON* alert = cJSON_Parse(services_->alerts[0].c_str());
    cJSON* params = cJSON_GetObjectItem(alert, "clientParams");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(params, "alertId")),
                 "contentPackageUpdatingFontMessage");
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(params, "show")));
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(params, "replySrc")),
                 "com.vexo33.voruvidevedo");
    cJSON* custom = cJSON_GetArrayItem(cJSON_GetObjectItem(params, "customStrings"), 0);
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(custom, "replaceStr")), "German");
    cJSON_Delete(alert);
    EXPECT_EQ(getPendingRestartState(), 0);

    // The answers arrive as writes of "fontUpdateCallback".
    SipcHandleStruct* chrome = SipcOpen("com.vexo33.cpdchrometest");
    syslogcap::clear();
    EXPECT_EQ(SipcSetStringProperty(chrome, "com.vexo33.voruvidevedo", "fontUpdateCallback",
                                    "updateDefer"),
              0u);
    EXPECT_EQ(getPendingRestartState(), 2);
    EXPECT_FALSE(logged("requestType:8:Inserting"));
    EXPECT_EQ(SipcSetStringProperty(chrome, "com.vexo33.voruvidevedo", "fontUpdateCallback",
                                    "updateRestart"),
              0u);
    EXPECT_TRUE(logged("def:pushCpdRequest:Bp:,Lang:,requestType:8:Inserting"));
    SipcClose(chrome);
}

// "readyToSuspend" at level 1 with font work pending defers the suspend and queues the update
// on a thread of its own; another level, nothing pending, or a suspend that cannot be deferred
// change nothing.
TEST_F(PackageDaemonTest, SuspendDefersForPendingFontWork) {
    SipcHandleStruct* sender = SipcOpen("com.vexo33.cpdsuspendtest");
    auto suspend = [&](int level) {
        SipcEventHandleStruct* event = SipcNewEvent(sender, "readyToSuspend");
        SipcAddIntParam(event, level);
        readyToSuspendCallback(nullptr, "readyToSuspend", event, nullptr);
        SipcEventFree(event);
    };
    updatePendingRestartState(0);
    suspend(1);  // no bins, nothing pending
    EXPECT_TRUE(services_->ints.empty());
    std::ofstream(root_ + "/mnt/us/system/fonts/de.bin") << "x";
    suspend(0);
    EXPECT_TRUE(services_->ints.empty());
    services_->deferFails = true;
    suspend(1);
    EXPECT_TRUE(logged("Could not defer suspend."));
    EXPECT_EQ(getPendingRestartState(), 0);
    services_->deferFails = false;
    suspend(1);
    EXPECT_EQ(services_->ints.at(0), std::make_pair(std::string("deferSuspend"), 100));
    ASSERT_TRUE(testwait::until([] { return getPendingRestartState() == 1; }));
    EXPECT_TRUE(logged("def:pushCpdRequest:Bp:,Lang:,requestType:8:Inserting"));
    unlink((root_ + "/mnt/us/system/fonts/de.bin").c_str());
    updatePendingRestartState(0);
    SipcClose(sender);
}

// Any value written to "rebootDevice" reboots the device.
TEST_F(PackageDaemonTest, RebootDeviceReboots) {
    SipcHandleStruct* caller = SipcOpen("com.vexo33.cpdreboottest");
    EXPECT_EQ(SipcSetStringProperty(caller, "com.vexo33.voruvidevedo", "rebootDevice", "any"), 0u);
    EXPECT_EQ(commands(), std::vector<std::string>{"reboot"});
    EXPECT_TRUE(logged("def:rebootDevice::Rebooting device to remove tampered fonts"));
    SipcClose(caller);
}

// Each messaging wrapper answers the bus library's status and logs a failure with its text.
TEST_F(PackageDaemonTest, MessagingWrappersLogTheirFailures) {
    int number = 0;
    char* text = nullptr;
    struct Case {
        std::function<SipcStatus()> call;
        const char* line;
    } const cases[] = {
        {[&] { return SipcHelperGetIntProperty("com.vexo33.nosuch", "x", &number); },
         "SipcGetIntProperty failed"},
        {[&] { return SipcHelperGetStringProperty("com.vexo33.nosuch", "x", &text); },
         "SipcGetStringProperty failed"},
        {[] { return SipcHelperSetIntProperty("com.vexo33.nosuch", "x", 1); },
         "SipcSetIntProperty failed"},
        {[] { return SipcHelperSetStringProperty("com.vexo33.nosuch", "x", "v"); },
         "SipcSetStringProperty failed"},
        {[] { return SipcHelperUnsubscribeExt("com.vexo33.nosuch", "never", nullptr); },
         "SipcUnsubscribeExt failed"},
    };
    for (const auto& c : cases) {
        syslogcap::clear();
        const SipcStatus status = c.call();
        EXPECT_NE(status, 0u) << c.line;
        EXPECT_TRUE(logged("def:sipc_error:status=" + std::to_string(status) +
                           ",error=" + SipcGetErrorString(status) + ":" + c.line))
            << c.line;
    }
    EXPECT_EQ(SipcHelperOpenConnection(nullptr), 2);
    EXPECT_TRUE(logged("voruvidevedo:sipc_error:serviceName::Failed to open Sipc connection"));
    // A working call answers 0 and logs nothing of the kind.
    syslogcap::clear();
    EXPECT_EQ(SipcHelperGetIntProperty("com.vexo33.voruvidevedo", "fontsMountedState", &number),
              0u);
    EXPECT_FALSE(logged("sipc_error"));
    EXPECT_EQ(SipcHelperCreateAndSendEventWithVAListParameters("cpdWrapperTest", "%s", "x"), 0u);
}

}  // namespace
