// Ensure-connection against fake peers on a private bus: prompt levels, events, the shared
// record across two processes, dialog replies and the activity indicator.
#include <conutils.h>
#include <gtest/gtest.h>
#include <private_bus.h>
#include <stdlib.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "TestWait.h"
#include "fake_peers.h"

namespace {

using netconn_testing::CmdAnswer;
using netconn_testing::FakePeers;

constexpr const char* kClient = "com.test.netconn";

std::string g_root;
SipcHandleStruct* g_client = nullptr;
FakePeers* g_peers = nullptr;

// One private bus, test root, set of peers and initialised library for the whole program.
class NetconnEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        char dir[] = "/tmp/netconnXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        g_root = dir;
        std::filesystem::create_directories(g_root + "/var/lock");
        std::filesystem::create_directories(g_root + "/var/local");
        std::filesystem::create_directories(g_root + "/var/log");
        setenv("QZ_TEST_ROOT", g_root.c_str(), 1);
        int old = shmget(6969, 0, 0);
        if (old >= 0) shmctl(old, IPC_RMID, nullptr);
        bus_ = std::make_unique<sipc_testing::PrivateBus>();
        ASSERT_TRUE(bus_->running());
        g_peers = new FakePeers(kClient);
        g_client = SipcOpen(kClient);
        ASSERT_NE(g_client, nullptr);
        ASSERT_EQ(ConInit(g_client), 1);
    }
    void TearDown() override {
        // The library lives as long as the process; only the peers and the segment go.
        delete g_peers;
        int id = shmget(6969, 0, 0);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
        std::filesystem::remove_all(g_root);
    }

  private:
    std::unique_ptr<sipc_testing::PrivateBus> bus_;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new NetconnEnvironment());

// Whether some process waits for the lock on the file, as the kernel's list of locks shows.
bool waitsForLock(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find(" -> ") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

// A value that a callback hands over from another thread, and the wait for it.
class Handover {
  public:
    static void put(int value, void* self) { static_cast<Handover*>(self)->set(value); }
    void set(int value) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            value_ = value;
        }
        changed_.notify_all();
    }
    void reset() { set(-1); }
    // The value handed over, else (the hang guard ran out) -1.
    int wait() {
        std::unique_lock<std::mutex> hold(lock_);
        testwait::on(changed_, hold, [this] { return value_ != -1; });
        return value_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    int value_ = -1;
};

void writePolicy(const std::string& restricted) {
    std::ofstream(g_root + "/var/local/policy.conf")
        << "[policy]\nrestricted_actions=" << restricted << "\n";
}

void forgetResults() {
    sharedData->anyResult = -1;
    sharedData->wifiResult = -1;
}

// Sends interfaceChange and waits until the library has taken it.
void presetInterface(const char* text, int expected) {
    g_peers->sendCmdEvent("interfaceChange", text, text);
    ASSERT_TRUE(testwait::until([expected] { return ConActiveInterface() == expected; }))
        << "active interface " << ConActiveInterface() << ", not " << expected;
}

void setRadio(int on) {
    writePolicy("");
    g_peers->setWireless(on);
    ASSERT_EQ(ConSetWirelessEnabled(on), 1);
}

TEST(ConEnsure, PromptLevelsAndAnswersGiveTheirResults) {
    struct Row {
        const char* what;
        int level;
        int radio;
        const char* restricted;
        CmdAnswer answer;
        const char* turnOn;
        std::vector<std::string> wifi;
        const char* captive;
        int wanActive;  // 1: the WAN is the active interface before the request
        int expected;
        int posts;  // requests to the connection manager
        std::vector<std::string> dialogs;
    };
    const CmdAnswer up{"connectionAvailable", "wifi:HomeNet", "full"};
    const CmdAnswer local{"connectionAvailable", "wifi:HomeNet", "local"};
    const CmdAnswer down{"connectionNotAvailable", "wan", "Failed connecting to Internet"};
    const Row rows[] = {
        {"radio off, never prompt", 0, 0, "", up, "", {}, "", 0, 5, 0, {}},
        {"radio off, policy forbids", 1, 0, "22", up, "", {}, "", 0, 7, 0, {}},
        {"radio off, user declines",
         1,
         0,
         "",
         up,
         "cancel",
         {},
         "",
         0,
         2,
         0,
         {"turnWirelessOnAlert"}},
        {"radio off, user accepts", 1, 0, "", up, "okay", {}, "", 0, 0, 1, {"turnWirelessOnAlert"}},
        {"radio on, connected", 1, 1, "", up, "", {}, "", 0, 0, 1, {}},
        {"no connection, never prompt", 0, 1, "", down, "", {}, "", 0, 1, 1, {}},
        {"no connection, user connects",
         1,
         1,
         "",
         down,
         "",
         {"connected"},
         "",
         0,
         0,
         1,
         {"wifi_wizard_dialog"}},
        {"no connection, user cancels",
         1,
         1,
         "",
         down,
         "",
         {"canceled"},
         "",
         0,
         3,
         1,
         {"wifi_wizard_dialog"}},
        {"no connection, choosing forbidden", 1, 1, "11", down, "", {}, "", 0, 7, 1, {}},
        {"no connection, cancelled on the WAN",
         1,
         1,
         "",
         down,
         "",
         {"canceled"},
         "",
         1,
         0,
         1,
         {"wifi_wizard_dialog"}},
        {"captive, level without login", 2, 1, "", local, "", {}, "", 0, 6, 1, {}},
        {"captive, never prompt", 0, 1, "", local, "", {}, "", 0, 6, 1, {}},
        {"captive, login accepted",
         1,
         1,
         "",
         local,
         "",
         {},
         "okay",
         0,
         6,
         1,
         {"launchCaptivePortalAlert"}},
        {"captive, login cancelled then connected",
         1,
         1,
         "",
         local,
         "",
         {"connected"},
         "cancel",
         0,
         0,
         1,
         {"launchCaptivePortalAlert", "wifi_wizard_dialog"}},
        {"wifi dialog captive then cancelled, then connected",
         1,
         1,
         "",
         down,
         "",
         {"captive", "connected"},
         "cancel",
         0,
         0,
         1,
         {"wifi_wizard_dialog", "launchCaptivePortalAlert", "wifi_wizard_dialog"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setRadio(row.radio);
        presetInterface(row.wanActive ? "wan" : "wifi:HomeNet", row.wanActive ? 1 : 2);
        writePolicy(row.restricted);
        forgetResults();
        g_peers->setAnswer(row.answer);
        g_peers->setReplies(row.turnOn, row.wifi, row.captive);
        int postsBefore = g_peers->ensurePosts();
        size_t dialogsBefore = g_peers->dialogs().size();
        EXPECT_EQ(ConEnsureConnection(row.level), row.expected);
        EXPECT_EQ(g_peers->ensurePosts() - postsBefore, row.posts);
        auto dialogs = g_peers->dialogs();
        EXPECT_EQ(std::vector<std::string>(dialogs.begin() + dialogsBefore, dialogs.end()),
                  row.dialogs);
    }
    writePolicy("");
}

TEST(ConEnsure, CapturedLoginStartsTheBrowserAndCancelDeletesTheProfile) {
    setRadio(1);
    presetInterface("wifi:HomeNet", 2);
    g_peers->setAnswer({"connectionAvailable", "wifi:HomeNet", "local"});
    int starts = g_peers->browserStarts();
    forgetResults();
    g_peers->setReplies("", {}, "okay");
    EXPECT_EQ(ConEnsureConnection(1), 6);
    EXPECT_EQ(g_peers->browserStarts(), starts + 1);

    forgetResults();
    g_peers->setReplies("", {"canceled"}, "cancel");
    EXPECT_EQ(ConEnsureConnection(1), 3);
    auto deleted = g_peers->deletedProfiles();
    ASSERT_FALSE(deleted.empty());
    EXPECT_EQ(deleted.back(), "HomeNet");
}

TEST(ConEnsure, WifiOnlyRequestRefusesTheWanAndAnyRequestKeepsTheError) {
    setRadio(1);
    forgetResults();
    g_peers->setAnswer({"connectionAvailable", "wan", "full"});
    EXPECT_EQ(ConEnsureWifiConnection(0), 1);
    forgetResults();
    g_peers->setAnswer({"connectionNotAvailable", "wan", "WiFi not ready"});
    EXPECT_EQ(ConEnsureConnection(0), 1);
    EXPECT_STREQ(ConLastErrorString(), "WiFi not ready");
    EXPECT_EQ(ConLastErrorCode(), 4);
}

TEST(ConEnsure, RecentSuccessIsReusedOnlyWhileFresh) {
    setRadio(1);
    presetInterface("wifi:HomeNet", 2);
    forgetResults();
    g_peers->setAnswer({"connectionAvailable", "wifi:HomeNet", "full"});
    int posts = g_peers->ensurePosts();
    EXPECT_EQ(ConEnsureConnection(0), 0);
    EXPECT_EQ(ConEnsureConnection(0), 0);  // reused
    EXPECT_EQ(g_peers->ensurePosts(), posts + 1);

    Handover result;
    EXPECT_EQ(ConEnsureConnectionAsync(0, Handover::put, &result), 0);
    EXPECT_EQ(result.wait(), 0);
    EXPECT_EQ(g_peers->ensurePosts(), posts + 1);

    sharedData->anyTime -= 3;  // older than the window
    EXPECT_EQ(ConEnsureConnection(0), 0);
    EXPECT_EQ(g_peers->ensurePosts(), posts + 2);
    sharedData->anyResult = 1;  // a stored failure is never reused
    result.reset();
    EXPECT_EQ(ConEnsureConnectionAsync(0, Handover::put, &result), 1);
    EXPECT_EQ(result.wait(), 0);
    EXPECT_EQ(g_peers->ensurePosts(), posts + 3);
}

TEST(ConEnsure, TwoProcessesShareOneRequest) {
    setRadio(1);
    presetInterface("wifi:HomeNet", 2);
    forgetResults();
    g_peers->setAnswer({"connectionAvailable", "wifi:HomeNet", "full"});
    int posts = g_peers->ensurePosts();
    // The answer to the first process waits until the second is queued behind its request.
    g_peers->holdAnswers();
    pid_t first = sipc_testing::spawn(NETCONN_TEST_PEER, {"com.test.netconn.one", "0"});
    EXPECT_TRUE(testwait::until([&] { return g_peers->ensurePosts() == posts + 1; }));
    pid_t second = sipc_testing::spawn(NETCONN_TEST_PEER, {"com.test.netconn.two", "0"});
    EXPECT_TRUE(
        testwait::until([] { return waitsForLock(g_root + "/var/lock/con_utils_any_lock"); }));
    g_peers->releaseAnswers();
    EXPECT_EQ(sipc_testing::waitExit(first), 0);
    EXPECT_EQ(sipc_testing::waitExit(second), 0);
    EXPECT_EQ(g_peers->ensurePosts(), posts + 1);
    EXPECT_EQ(sharedData->anyResult, 0);
}

TEST(ConState, EventsReachListenersAndFilesAreNotWorldWritable) {
    Handover got;  // the value of the listener's InternetConnected event (kind 3)
    ConSetEventListener(
        [](int kind, void* data, void* user) {
            if (kind == 3) Handover::put(*static_cast<int*>(data), user);
        },
        &got);
    const int cases[][2] = {{1, 2}, {0, 1}, {5, 0}};  // event value, listener's value
    for (const auto& c : cases) {
        got.reset();
        g_peers->sendCmdIntEvent("InternetConnected", c[0]);
        EXPECT_EQ(got.wait(), c[1]) << c[0];
    }
    ConSetEventListener(nullptr, nullptr);

    for (const char* name :
         {"con_utils_any_lock", "con_utils_ui_lock", "con_utils_shared_data_lock"}) {
        struct stat st {};
        ASSERT_EQ(stat((g_root + "/var/lock/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0002, 0u) << name;
    }
    shmid_ds ds{};
    ASSERT_EQ(shmctl(shmget(6969, 0, 0), IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_perm.mode & 0002, 0u);

    EXPECT_EQ(GetErrorCodeFromString(nullptr), 7);
    EXPECT_EQ(GetErrorCodeFromString("Bad password"), 0);
    EXPECT_EQ(GetErrorCodeFromString("something else"), 7);
    EXPECT_EQ(ConIsActionRestricted(2), 0);
    EXPECT_EQ(ConInit(g_client), 1);
}

// Set up again while it holds a handle, the library changes nothing; once its handle is let go,
// the next handle given is taken (the same one again too): the connection manager's events come
// in on it.
TEST(ConState, AfterItsHandleIsLetGoTheNextOneGivenIsTaken) {
    Handover got;  // the listener's value of an InternetConnected event
    ConSetEventListener(
        [](int kind, void* data, void* user) {
            if (kind == 3) Handover::put(*static_cast<int*>(data), user);
        },
        &got);
    auto eventArrives = [&got] {
        got.reset();
        g_peers->sendCmdIntEvent("InternetConnected", 1);
        return got.wait() == 2;
    };
    SipcHandleStruct* other = SipcOpen("com.test.netconn.other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ConInit(other), 1);
    ConReleaseHandle(other);  // not the library's handle: nothing happens
    EXPECT_TRUE(eventArrives());
    ConReleaseHandle(g_client);
    EXPECT_EQ(ConInit(other), 1);
    EXPECT_TRUE(eventArrives());
    ConReleaseHandle(other);
    SipcClose(other);
    EXPECT_EQ(ConInit(g_client), 1);
    EXPECT_TRUE(eventArrives());
    ConSetEventListener(nullptr, nullptr);
}

TEST(ConUi, RepliesFromOthersAreRefusedAndTextsEscaped) {
    SipcHandleStruct* other = SipcOpen("com.test.notchrome");
    EXPECT_EQ(SipcSetStringProperty(other, kClient, "wifiPopupDone", "connected"), 12u);
    SipcClose(other);
    EXPECT_EQ(showWifiDialog(0, 0), showWifiDialog(0, 0));  // no wait: the last answer

    char out[64];
    escapeQuotes("a\"b\\c", out);
    EXPECT_STREQ(out, "a\\\"b\\\\c");

    setActivitySpinner(0, nullptr, 0, 0);
    auto shown = g_peers->indicator();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(),
              std::string("{\"activityIndicator\":{\"action\":\"stop\",\"clientId\":\"") + kClient +
                  "\"}}");
}

}  // namespace

namespace netconn_testing {
FakePeers* peers() {
    return g_peers;
}
std::string testRoot() {
    return g_root;
}
void waitForInterface(const char* text, int expected) {
    presetInterface(text, expected);
}
}  // namespace netconn_testing
